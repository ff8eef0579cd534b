// SPDX-License-Identifier: GPL-3.0-or-later

#include "CompareTableModel.h"

#include "FlightFields.h"
#include "Flights.h"
#include "LogModel.h"

#include <limits>

// Lists flights from several logs as one flat table, holding only indexes to them. setRows
// replaces logs, rows and columns together; data then follows a row's log index to its LogModel
// and its flight index to the flight. Neither index is checked there, so when a log's flights
// change, setRows must be called again before the view reads more cells. A tick goes the other
// way, through setData and out by checkToggled.
CompareTableModel::CompareTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Goes through setRows so that the columns are built by the same code before a log is open.
    setRows({}, {}, 0);
}

void CompareTableModel::setRows(std::vector<ComparedLog> logs, std::vector<Row> rows, unsigned settings)
{
    // Rows and columns may both change in number, so the view is told of a reset, and all four
    // members change inside it.
    beginResetModel();
    m_logs = std::move(logs);
    m_rows = std::move(rows);
    m_settings = settings;
    m_columns
        = flightColumns({{"flight", false}, {"start_hours", true}, {"duration", false}, {"duration_max", false},
                            {"max_height", false}, {"maxed", false}, {"height_at_max", false}, {"launch_height", false},
                            {"launch_height_hours", true}, {"signature", false}, {"signature_ok", false},
                            {"glide_sink", false}, {"lift_seconds", false}, {"dt_sink", false}},
            settings);
    endResetModel();
}

int CompareTableModel::columnOf(const char *key) const
{
    const int column = columnOfKey(m_columns, key);
    // The -1 is passed on by itself: added to FirstField, which is 2, it would come out as 1, the
    // Log column.
    return column < 0 ? -1 : FirstField + column;
}

int CompareTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a cell has no children, so a valid parent has no rows, and columnCount answers
    // alike.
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
    // Alignment is answered before the role test below, which lets through only text and sort
    // values.
    if (role == Qt::TextAlignmentRole)
        return column == Log ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != sortRole)
        return {};
    const bool sorting = role == sortRole;
    if (column == Log)
        return logOf(shown).name;
    if (column < FirstField || std::size_t(column - FirstField) >= m_columns.size())
        return {};
    // The columns follow the settings given to setRows, which CompareTab joins from all its logs,
    // so a column may be shown that this row's own log has no values for.
    const FlightColumn &shownColumn = m_columns[std::size_t(column - FirstField)];
    const Flight &flight = logOf(shown).model->flights()[shown.flight];
    // A log without a maximum, or a launch window, has none of its fields:
    // empty, and sorted below every value.
    if (!hasField(*shownColumn.field, logOf(shown).settings))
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
    // Only a full tick counts; a partial one is read as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    Row &changed = m_rows[std::size_t(index.row())];
    // Setting the state a row already has succeeds without a signal, so listeners hear of real
    // changes only.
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
        // The tick column has an empty heading. Fields start at FirstField, so section 2 reads
        // m_columns[0].
        if (section < FirstField)
            return section == Log ? tr("log") : QString();
        return m_columns[std::size_t(section - FirstField)].heading();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
