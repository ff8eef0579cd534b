// SPDX-License-Identifier: GPL-3.0-or-later

#include "CompareTab.h"

#include "CompareChart.h"
#include "CsvFormat.h"
#include "LogModel.h"
#include "LogTab.h"
#include "TableModels.h"
#include "TextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <numeric>

namespace {

QString logName(const LogTab *tab)
{
    return tab->name();
}

// The columns a log's flights have: a maximum's, a launch window's.
unsigned settingsOf(const LogTab *tab)
{
    return fieldSettings(tab->model().rules().roundMaxSeconds, tab->model().rules().launchSeconds);
}

} // namespace

CompareTableModel::CompareTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    setRows({}, 0);
}

void CompareTableModel::setRows(std::vector<Row> rows, unsigned settings)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_settings = settings;
    m_columns = flightColumns(
        {{"flight", false}, {"start_hours", true}, {"duration", false}, {"duration_max", false}, {"max_height", false},
            {"maxed", false}, {"height_at_max", false}, {"launch_height", false}, {"launch_height_hours", true}},
        settings);
    endResetModel();
}

int CompareTableModel::columnOf(const char *key) const
{
    const int column = columnOfKey(m_columns, key);
    return column < 0 ? -1 : FirstField + column;
}

int CompareTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CompareTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FirstField + int(m_columns.size());
}

QVariant CompareTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    const Row &shown = m_rows[std::size_t(index.row())];
    const int column = index.column();
    if (column == Checked) {
        if (role == Qt::CheckStateRole)
            return shown.checked ? Qt::Checked : Qt::Unchecked;
        if (role == sortRole)
            return shown.checked ? 1 : 0;
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return column == Log ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != sortRole)
        return {};
    const bool sorting = role == sortRole;
    if (column == Log)
        return logName(shown.tab);
    if (column < FirstField || std::size_t(column - FirstField) >= m_columns.size())
        return {};
    const FlightColumn &shownColumn = m_columns[std::size_t(column - FirstField)];
    const Flight &flight = shown.tab->model().flights()[shown.flight];
    // A log without a maximum, or a launch window, has none of its fields:
    // empty, and sorted below every value.
    if (!hasField(*shownColumn.field, settingsOf(shown.tab)))
        return sorting ? QVariant(qlonglong(std::numeric_limits<qlonglong>::min())) : QVariant(QString());
    // The values of altlog -F's table, so that both read the same; sorted
    // by the numbers.
    return sorting ? QVariant(qlonglong(shownColumn.field->order(flight))) : QVariant(shownColumn.text(flight));
}

bool CompareTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Checked || role != Qt::CheckStateRole
        || std::size_t(index.row()) >= m_rows.size())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    Row &changed = m_rows[std::size_t(index.row())];
    if (changed.checked == checked)
        return true;
    changed.checked = checked;
    emit dataChanged(index, index, {Qt::CheckStateRole, sortRole});
    emit checkToggled(index.row(), checked);
    return true;
}

Qt::ItemFlags CompareTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == Checked ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant CompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
        if (section < FirstField)
            return section == Log ? tr("log") : QString();
        return m_columns[std::size_t(section - FirstField)].heading();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

CompareTab::CompareTab(QWidget *parent)
    : QWidget(parent)
    , m_model(new CompareTableModel(this))
    , m_sorted(new QSortFilterProxyModel(this))
    , m_table(tableView(m_sorted, this))
    , m_chart(new CompareChart(this))
{
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(CompareTableModel::sortRole);
    m_table->setSortingEnabled(true);
    // The tabs' order until a header is clicked.
    m_table->sortByColumn(-1, Qt::AscendingOrder);

    // The table under the chart, the window's whole width: a row holds the
    // log's name and nine columns, which beside the chart would not fit.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_table);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({420, 280});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_model, &CompareTableModel::checkToggled, this, [this](int row, bool checked) {
        const Key key = keyOf(m_model->row(row));
        if (checked) {
            // The first colour that no checked flight has.
            std::vector<bool> taken(m_checked.size() + 1);
            for (const auto &entry : m_checked)
                if (entry.second < taken.size())
                    taken[entry.second] = true;
            m_checked[key] = std::size_t(std::find(taken.begin(), taken.end(), false) - taken.begin());
        } else {
            m_checked.erase(key);
        }
        showChecked(true);
    });
    // The curves and the legend follow the table's order.
    connect(m_sorted, &QSortFilterProxyModel::layoutChanged, this, [this] { showChecked(false); });
}

CompareTab::~CompareTab()
{
    // The chart lets go of the logs before they may go.
    m_chart->setCurves({}, false);
}

CompareTab::Key CompareTab::keyOf(const CompareTableModel::Row &row) const
{
    const LogModel &model = row.tab->model();
    return {row.tab, model.validIndexOfTrack(model.flightTop(row.flight))};
}

void CompareTab::setLogs(const std::vector<const LogTab *> &logs)
{
    // Each checked flight found again by its top: a look-up per check, not
    // a pass over every flight's records.
    std::map<std::pair<const LogTab *, std::size_t>, std::size_t> checkedFlights; // log, flight: colour
    std::map<Key, std::size_t> kept;
    for (const auto &[key, colour] : m_checked) {
        if (std::find(logs.begin(), logs.end(), key.first) == logs.end())
            continue;
        const LogModel &model = key.first->model();
        const long top = model.trackIndexOfValid(key.second);
        const long flight = top < 0 ? -1 : model.flightOfTrack(std::size_t(top));
        if (flight < 0)
            continue;
        // Its new top, which a change of the spike height may have moved.
        const CompareTableModel::Row row {key.first, std::size_t(flight), true};
        if (checkedFlights.emplace(std::pair(key.first, std::size_t(flight)), colour).second)
            kept.emplace(keyOf(row), colour);
    }
    m_checked = std::move(kept);
    std::vector<CompareTableModel::Row> rows;
    unsigned settings = 0;
    for (const LogTab *tab : logs) {
        settings |= settingsOf(tab);
        const auto &flights = tab->model().flights();
        for (std::size_t i = 0; i < flights.size(); ++i)
            rows.push_back({tab, i, checkedFlights.count({tab, i}) != 0});
    }
    // The chart first lets go of curves whose log may be gone.
    m_chart->setCurves({}, false);
    m_model->setRows(std::move(rows), settings);
    m_table->resizeColumnsToContents();
    showChecked(false);
}

void CompareTab::setChecked(int row, bool checked)
{
    m_sorted->setData(
        m_sorted->index(row, CompareTableModel::Checked), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

std::vector<int> CompareTab::checkedRows() const
{
    std::vector<int> rows;
    if (m_checked.empty())
        return rows;
    // A pass over the table, in its order: a check costs in proportion to
    // the flights listed, not to their records.
    for (int i = 0; i < m_sorted->rowCount(); ++i) {
        const int row = m_sorted->mapToSource(m_sorted->index(i, 0)).row();
        if (m_model->row(row).checked)
            rows.push_back(row);
    }
    return rows;
}

void CompareTab::showChecked(bool refit)
{
    std::vector<CompareCurve> curves;
    for (const int row : checkedRows()) {
        const CompareTableModel::Row &r = m_model->row(row);
        const Flight &flight = r.tab->model().flights()[r.flight];
        curves.push_back({&r.tab->model(), r.flight, QStringLiteral("%1 #%2").arg(logName(r.tab)).arg(flight.number),
            comparePen(m_checked.at(keyOf(r)))});
    }
    m_chart->setCurves(std::move(curves), refit);
}

QByteArray CompareTab::csvChecked() const
{
    const std::vector<int> rows = checkedRows();
    if (rows.empty())
        return {};
    const unsigned settings = std::accumulate(rows.begin(), rows.end(), 0U,
        [this](unsigned all, int row) { return all | settingsOf(m_model->row(row).tab); });
    QByteArray text = csvFlightsHeader(settings);
    // A log without a maximum leaves its columns empty.
    for (const int row : rows) {
        const CompareTableModel::Row &r = m_model->row(row);
        text += csvFlightRow(QFile::encodeName(r.tab->path()), r.tab->model().flights()[r.flight], settings);
    }
    return text;
}
