// SPDX-License-Identifier: GPL-3.0-or-later

#include "TableModels.h"

#include "CsvFormat.h"
#include "FlightChart.h"
#include "Flights.h"
#include "Summary.h"
#include "TextFormat.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <iterator>
#include <numeric>

namespace {

// What a flier reads first, then the round's maximum, then the hours and
// the rest. Each is a field of altlog -F's table, by its place there, or
// the start as a clock time.
enum Column { Number, StartClock, Duration, AtMost, MaxHeight, Maxed, HeightAtMax, Landed, Start, End, At, Ground };
constexpr int fieldOf[] = {0, -1, 3, 4, 5, -1, -1, 8, 1, 2, 6, 7};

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

void widenToShow(QSplitter *splitter, int pane, const QTableView *table, int lastColumn, double share)
{
    if (!splitter->isVisible() || lastColumn >= table->model()->columnCount())
        return;
    const int right
        = table->horizontalHeader()->sectionPosition(lastColumn) + table->horizontalHeader()->sectionSize(lastColumn);
    const int missing = right - table->viewport()->width();
    if (missing <= 0)
        return;
    QList<int> sizes = splitter->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    const int wanted = std::min(sizes[pane] + missing, int(total * share));
    if (wanted <= sizes[pane])
        return;
    // The other panes give the room, in proportion.
    const int others = total - sizes[pane];
    const int give = wanted - sizes[pane];
    for (int i = 0; i < sizes.size(); ++i)
        if (i != pane && others > 0)
            sizes[i] -= give * sizes[i] / others;
    sizes[pane] = wanted;
    splitter->setSizes(sizes);
}

FlightsTableModel::FlightsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    // The long headings in two lines: a column as wide as its heading in
    // one would push the maximum's columns out of a 1024-wide window.
    , m_headers {tr("flight"), tr("start"), tr("duration"), tr("at\nmost"), tr("max\nheight"), tr("maxed"),
          tr("height\nat max"), tr("landed"), tr("start (h)"), tr("end (h)"), tr("top at (h)"), tr("ground")}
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

void FlightsTableModel::grow(const Flight *inAir, bool provisional)
{
    m_provisional = provisional;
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
    if (inAir && column == Landed) {
        if (!m_provisional)
            return tr("in the air");
        // The quiet line's reading, until a record decides it.
        return flight.landed ? tr("yes, provisional") : tr("in the air, provisional");
    }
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

void SummaryTableModel::setSummary(const LogSummary &summary, std::uint64_t spikes)
{
    beginResetModel();
    m_rows.clear();
    const auto metres = [](int tenths) { return tr("%1 m").arg(QString::number(tenths / 10.0, 'f', 1)); };
    const auto count = [](std::uint64_t n) { return QString::number(quint64(n)); };
    // What altlog --summary counts, in a flier's words and clock times.
    m_rows.emplace_back(tr("records"), count(summary.records));
    m_rows.emplace_back(tr("left out (out of range)"), count(summary.dropped));
    m_rows.emplace_back(tr("bytes skipped"), count(summary.skippedBytes));
    m_rows.emplace_back(tr("cut short at the end"), summary.cut ? tr("yes") : tr("no"));
    m_rows.emplace_back(tr("clock steps back"), count(summary.stepsBack));
    const bool any = summary.records > 0;
    const QString none = QStringLiteral("-");
    m_rows.emplace_back(tr("first record"),
        any ? tr("%1   %2").arg(clockTime(summary.firstSeconds), metres(summary.firstTenths)) : none);
    m_rows.emplace_back(tr("last record"), any ? clockTime(summary.lastSeconds) : none);
    // The extremes are of every record: a spike far off is one of them, so
    // the spikes stand beside them.
    m_rows.emplace_back(
        tr("lowest record"), any ? tr("%1 at %2").arg(metres(summary.minTenths), clockTime(summary.minSeconds)) : none);
    m_rows.emplace_back(tr("highest record"),
        any ? tr("%1 at %2").arg(metres(summary.maxTenths), clockTime(summary.maxSeconds)) : none);
    m_rows.emplace_back(tr("spikes among them"), count(spikes));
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
        return section == 0 ? tr("what") : tr("value");
    return QAbstractTableModel::headerData(section, orientation, role);
}
