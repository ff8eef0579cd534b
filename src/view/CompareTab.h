// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef COMPARETAB_H
#define COMPARETAB_H

#include "TableModels.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CompareChart;
class LogTab;
class QSortFilterProxyModel;
class QTableView;

// The flights of every open log, in the order of the tabs and then of the
// flights, each with a check box. A cell is made only when the view shows
// it, from the flights where their logs keep them.
class CompareTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        const LogTab *tab;
        std::size_t flight; // its index in the log
        bool checked;
    };
    // The two columns before the flights' fields.
    enum Column { Checked, Log, FirstField };
    // The role a column sorts by: numbers, not their text.
    static constexpr int sortRole = Qt::UserRole;

    explicit CompareTableModel(QObject *parent = nullptr);

    // settings show the columns of a round's maximum and a launch window.
    void setRows(std::vector<Row> rows, unsigned settings);
    [[nodiscard]] const Row &row(int i) const { return m_rows[std::size_t(i)]; }
    // The column that shows key as its value; -1 for none.
    [[nodiscard]] int columnOf(const char *key) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The user checked or unchecked row.
    void checkToggled(int row, bool checked);

private:
    std::vector<Row> m_rows;
    unsigned m_settings = 0;
    std::vector<FlightColumn> m_columns; // after Checked and Log
};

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
    // their launch and landing, but seldom grounds a top.
    void setLogs(const std::vector<const LogTab *> &logs);

    [[nodiscard]] CompareChart *chart() const { return m_chart; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] CompareTableModel *tableModel() const { return m_model; }
    // Checks or unchecks the flight in row of the table as it is shown.
    void setChecked(int row, bool checked);

    // The checked flights as altlog -F -f csv writes each with its log's
    // heights, in the table's order; empty when none is checked.
    [[nodiscard]] QByteArray csvChecked() const;

private:
    // A log, and the place of a flight's top among its valid records, which
    // no change of the heights moves.
    using Key = std::pair<const LogTab *, std::size_t>;
    [[nodiscard]] Key keyOf(const CompareTableModel::Row &row) const;
    // The checked rows' curves anew.
    void showChecked(bool refit);
    [[nodiscard]] std::vector<int> checkedRows() const; // in the table's order, as model rows

    CompareTableModel *m_model;
    QSortFilterProxyModel *m_sorted;
    QTableView *m_table;
    CompareChart *m_chart;
    // The flights checked, each with its place in the palette, which it
    // keeps while checked.
    std::map<Key, std::size_t> m_checked;
};

#endif
