// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef COMPARETABLEMODEL_H
#define COMPARETABLEMODEL_H

#include "FlightColumn.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

class LogModel;

// An open log as Compare lists it: what names it, where its flights are
// kept, and the settings its fields were read with. The model must outlive
// the rows that name it.
struct ComparedLog
{
    QString name; // as its tab names it
    QString path; // as opened
    const LogModel *model;
    unsigned settings; // fieldSettings of its rules
};

// The flights of every open log, in the order of the tabs and then of the
// flights, each with a check box. A cell is made only when the view shows
// it, from the flights where their logs keep them.
class CompareTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        std::size_t log;    // its index among the logs
        std::size_t flight; // its index in the log
        bool checked;
    };
    // The two columns before the flights' fields.
    enum Column { Checked, Log, FirstField };
    // The role a column sorts by: numbers, not their text.
    static constexpr int sortRole = Qt::UserRole;

    explicit CompareTableModel(QObject *parent = nullptr);

    // settings show the columns of a round's maximum and a launch window.
    void setRows(std::vector<ComparedLog> logs, std::vector<Row> rows, unsigned settings);
    [[nodiscard]] const Row &row(int i) const { return m_rows[std::size_t(i)]; }
    [[nodiscard]] const ComparedLog &logOf(const Row &row) const { return m_logs[row.log]; }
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
    std::vector<ComparedLog> m_logs;
    std::vector<Row> m_rows;
    unsigned m_settings = 0;
    std::vector<FlightColumn> m_columns; // after Checked and Log
};

#endif
