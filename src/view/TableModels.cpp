// SPDX-License-Identifier: GPL-3.0-or-later

#include "TableModels.h"

#include "CsvFormat.h"
#include "FlightChart.h"
#include "Flights.h"
#include "Summary.h"
#include "TextFormat.h"

#include <QHeaderView>
#include <QTableView>
#include <iterator>

namespace {

// What a flier reads first, then the round's maximum, then the hours and
// the rest. Each is a field of altlog -F's table, by its place there, or
// the start as a clock time.
enum Column { Number, StartClock, Duration, AtMost, MaxHeight, Landed, Maxed, HeightAtMax, Start, End, At, Ground };
constexpr int fieldOf[] = {0, -1, 3, 4, 5, 8, -1, -1, 1, 2, 6, 7};

} // namespace

QTableView *tableView(QAbstractItemModel *model, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    return table;
}

FlightsTableModel::FlightsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers {tr("flight"), tr("start"), tr("duration"), tr("at most"), tr("max height"), tr("landed"), tr("maxed"),
          tr("height at max"), tr("start (h)"), tr("end (h)"), tr("top at (h)"), tr("ground")}
{}

int FlightsTableModel::columnOf(int column) const
{
    // Without a maximum its two columns are left out.
    return m_withMax || column < Maxed ? column : column + 2;
}

void FlightsTableModel::setFlights(const std::vector<Flight> *flights, bool withMax)
{
    beginResetModel();
    m_flights = flights;
    m_inAir = nullptr;
    m_rows = flights ? int(flights->size()) : 0;
    m_withMax = withMax;
    endResetModel();
}

void FlightsTableModel::grow(const Flight *inAir)
{
    if (!m_flights)
        return;
    const int rows = int(m_flights->size()) + (inAir ? 1 : 0);
    if (rows < m_rows) {
        setFlights(m_flights, m_withMax);
        m_inAir = inAir;
        return;
    }
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_inAir = inAir;
        const int before = m_rows;
        m_rows = rows;
        endInsertRows();
        // The row that was in the air now holds the flight as it ended.
        if (before > 0)
            emit dataChanged(index(before - 1, 0), index(before - 1, columnCount() - 1));
        return;
    }
    m_inAir = inAir;
    if (rows > 0)
        emit dataChanged(index(rows - 1, 0), index(rows - 1, columnCount() - 1));
}

int FlightsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int FlightsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size()) - (m_withMax ? 0 : 2);
}

QVariant FlightsTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_flights || !index.isValid() || index.row() >= m_rows)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The values of altlog -F's table, so that both read the same.
    const bool inAir = std::size_t(index.row()) >= m_flights->size();
    const Flight &flight = inAir ? *m_inAir : (*m_flights)[std::size_t(index.row())];
    const int column = columnOf(index.column());
    if (column < 0 || column >= int(std::size(fieldOf)))
        return {};
    // A flight not over yet: what it has flown so far.
    if (inAir && column == Landed)
        return tr("in the air");
    if (column == StartClock)
        return clockTime(flight.startSeconds);
    if (column == Maxed || column == HeightAtMax)
        return QString::fromUtf8(textMaxFields(flight)[column == Maxed ? 0 : 1]);
    return QString::fromUtf8(textFlightFields(flight)[std::size_t(fieldOf[column])]);
}

QVariant FlightsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_headers.at(columnOf(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

SummaryTableModel::SummaryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void SummaryTableModel::setSummary(const QByteArray &log, const LogSummary &summary)
{
    beginResetModel();
    m_rows.clear();
    // The fields and values of altlog --summary -f csv, so that both read
    // the same.
    const QList<QByteArray> names = QByteArray(csvSummaryHeader).trimmed().split(',');
    const QList<QByteArray> values = csvSummaryRow(log, summary).chopped(1).split(',');
    // The log's name may hold commas: take the values from the right.
    const int skip = int(values.size() - names.size());
    for (int i = 1; i < names.size(); ++i) {
        const QString value = QString::fromUtf8(values.at(i + skip));
        m_rows.emplace_back(QString::fromUtf8(names.at(i)).replace(QLatin1Char('_'), QLatin1Char(' ')),
            value.isEmpty() ? QStringLiteral("-") : value);
    }
    endResetModel();
}

int SummaryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SummaryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SummaryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const auto &row = m_rows[std::size_t(index.row())];
    return index.column() == 0 ? row.first : row.second;
}

QVariant SummaryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? tr("field") : tr("value");
    return QAbstractTableModel::headerData(section, orientation, role);
}
