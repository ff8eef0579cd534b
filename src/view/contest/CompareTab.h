// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef COMPARETAB_H
#define COMPARETAB_H

#include "CompareTableModel.h"
#include "FlyOffRound.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CompareChart;
class LogModel;
class FlyOffPanel;
class QTabWidget;
class QSortFilterProxyModel;
class QTableView;

// The Compare tab: the table of every open log's flights, and the checked
// ones laid over each other in a CompareChart.
class CompareTab : public QWidget
{
    Q_OBJECT

public:
    explicit CompareTab(QWidget *parent = nullptr);
    ~CompareTab() override;

    // The open logs, in the order of their tabs: the table anew. A flight
    // stays checked while its log is open and its top record is still in
    // the air: a change of the heights may renumber the flights, or move
    // their launch and landing, but seldom grounds a top. entered are the
    // same logs as the fly-off ranks them: a port's as its capture holds it.
    void setLogs(std::vector<ComparedLog> logs, std::vector<FlyOffLog> entered);

    [[nodiscard]] CompareChart *chart() const { return m_chart; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] CompareTableModel *tableModel() const { return m_model; }
    // Fly-off order: the open logs' flights ranked as an altitude fly-off.
    [[nodiscard]] FlyOffPanel *flyOff() const { return m_flyOff; }
    // Shows Fly-off order rather than the flights.
    void showFlyOff();
    // Shows the flight of the fly-off's entry (its row in Fly-off order)
    // among the checked curves; false for no such entry.
    bool showRanked(int entry);
    // Checks or unchecks the flight in row of the table as it is shown.
    void setChecked(int row, bool checked);

    // The checked flights as altlog -F -f csv writes each with its log's
    // heights, in the table's order; empty when none is checked.
    [[nodiscard]] QByteArray csvChecked() const;

private:
    // A log, and the place of a flight's top among its valid records, which
    // no change of the heights moves.
    using Key = std::pair<const LogModel *, std::size_t>;
    [[nodiscard]] static Key keyOf(const LogModel *model, std::size_t flight);
    [[nodiscard]] Key keyOf(const CompareTableModel::Row &row) const;
    // The checked rows' curves anew.
    void showChecked(bool refit);
    [[nodiscard]] std::vector<int> checkedRows() const; // in the table's order, as model rows

    CompareTableModel *m_model;
    QSortFilterProxyModel *m_sorted;
    QTableView *m_table;
    CompareChart *m_chart;
    QTabWidget *m_lower;
    FlyOffPanel *m_flyOff;
    // The flights checked, each with its place in the palette, which it
    // keeps while checked.
    std::map<Key, std::size_t> m_checked;
};

#endif
