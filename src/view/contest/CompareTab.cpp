// SPDX-License-Identifier: GPL-3.0-or-later

#include "CompareTab.h"

#include "CompareChart.h"
#include "CsvFormat.h"
#include "FlyOffPanel.h"
#include "LogModel.h"
#include "TableView.h"
#include "TextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <numeric>

CompareTab::CompareTab(QWidget *parent)
    : QWidget(parent)
    , m_model(new CompareTableModel(this))
    , m_sorted(new QSortFilterProxyModel(this))
    , m_table(tableView(m_sorted, this))
    , m_chart(new CompareChart(this))
    , m_lower(new QTabWidget(this))
    , m_flyOff(new FlyOffPanel(this))
{
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(CompareTableModel::sortRole);
    m_table->setSortingEnabled(true);
    // The tabs' order until a header is clicked.
    m_table->sortByColumn(-1, Qt::AscendingOrder);

    // The table under the chart, the window's whole width: a row holds the
    // log's name and nine columns, which beside the chart would not fit.
    // Under it, the flights to compare, and their order in a fly-off.
    m_lower->addTab(m_table, tr("Flights"));
    m_lower->addTab(m_flyOff, tr("Fly-off order"));
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_lower);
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
    // A jury looks at a ranked flight: its curve, checked among the others.
    connect(
        m_flyOff->table(), &QTableView::clicked, this, [this](const QModelIndex &index) { showRanked(index.row()); });
}

CompareTab::~CompareTab()
{
    // The chart lets go of the logs before they may go.
    m_chart->setCurves({}, false);
}

CompareTab::Key CompareTab::keyOf(const LogModel *model, std::size_t flight)
{
    return {model, model->validIndexOfTrack(model->flightTop(flight))};
}

CompareTab::Key CompareTab::keyOf(const CompareTableModel::Row &row) const
{
    return keyOf(m_model->logOf(row).model, row.flight);
}

void CompareTab::showFlyOff()
{
    m_lower->setCurrentWidget(m_flyOff);
}

void CompareTab::setLogs(std::vector<ComparedLog> logs, std::vector<FlyOffLog> entered)
{
    // Each checked flight found again by its top: a look-up per check, not
    // a pass over every flight's records.
    std::map<std::pair<const LogModel *, std::size_t>, std::size_t> checkedFlights; // log, flight: colour
    std::map<Key, std::size_t> kept;
    for (const auto &[key, colour] : m_checked) {
        const LogModel *model = key.first;
        if (std::none_of(logs.begin(), logs.end(), [model](const ComparedLog &log) { return log.model == model; }))
            continue;
        const long top = model->trackIndexOfValid(key.second);
        const long flight = top < 0 ? -1 : model->flightOfTrack(std::size_t(top));
        if (flight < 0)
            continue;
        // Its new top, which a change of the spike height may have moved.
        if (checkedFlights.emplace(std::pair(model, std::size_t(flight)), colour).second)
            kept.emplace(keyOf(model, std::size_t(flight)), colour);
    }
    m_checked = std::move(kept);
    std::vector<CompareTableModel::Row> rows;
    unsigned settings = 0;
    for (std::size_t log = 0; log < logs.size(); ++log) {
        const LogModel *model = logs[log].model;
        settings |= logs[log].settings;
        const std::size_t flights = model->flights().size();
        for (std::size_t i = 0; i < flights; ++i)
            rows.push_back({log, i, checkedFlights.count({model, i}) != 0});
    }
    // The chart first lets go of curves whose log may be gone.
    m_chart->setCurves({}, false);
    m_model->setRows(std::move(logs), std::move(rows), settings);
    m_table->resizeColumnsToContents();
    showChecked(false);
    m_flyOff->setLogs(std::move(entered));
}

bool CompareTab::showRanked(int entry)
{
    const FlyOffRound &round = m_flyOff->round();
    if (entry < 0 || std::size_t(entry) >= round.entries().size())
        return false;
    const LogModel *model = round.logOf(std::size_t(entry)).model;
    const std::size_t flight = round.flightOf(std::size_t(entry));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const CompareTableModel::Row &r = m_model->row(row);
        if (m_model->logOf(r).model != model || r.flight != flight)
            continue;
        if (!r.checked)
            setChecked(m_sorted->mapFromSource(m_model->index(row, 0)).row(), true);
        return true;
    }
    return false;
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
        const ComparedLog &log = m_model->logOf(r);
        const Flight &flight = log.model->flights()[r.flight];
        curves.push_back({log.model, r.flight, QStringLiteral("%1 #%2").arg(log.name).arg(flight.number),
            comparePen(m_checked.at(keyOf(r)))});
    }
    // The round's maximum, where every flight shown was read with one.
    std::uint32_t max = 0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const std::uint32_t own = curves[i].model->rules().roundMaxSeconds;
        max = i == 0 || own == max ? own : 0;
        if (max == 0)
            break;
    }
    m_chart->setMaxLine(max);
    m_chart->setCurves(std::move(curves), refit);
}

QByteArray CompareTab::csvChecked() const
{
    const std::vector<int> rows = checkedRows();
    if (rows.empty())
        return {};
    const unsigned settings = std::accumulate(rows.begin(), rows.end(), 0U,
        [this](unsigned all, int row) { return all | m_model->logOf(m_model->row(row)).settings; });
    QByteArray text = csvFlightsHeader(settings);
    // A log without a maximum leaves its columns empty.
    for (const int row : rows) {
        const CompareTableModel::Row &r = m_model->row(row);
        const ComparedLog &log = m_model->logOf(r);
        text += csvFlightRow(QFile::encodeName(log.path), log.model->flights()[r.flight], settings);
    }
    return text;
}
