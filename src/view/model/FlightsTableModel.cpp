// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightsTableModel.h"

#include "FlightFields.h"
#include "Flights.h"

#include <algorithm>
#include <cstring>

FlightsTableModel::FlightsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    setFlights(nullptr);
}

int FlightsTableModel::columnOf(const char *key) const
{
    return columnOfKey(m_columns, key);
}

void FlightsTableModel::setFlights(const std::vector<Flight> *flights, unsigned settings)
{
    beginResetModel();
    m_flights = flights;
    m_shownAfter.clear();
    m_rows = flights ? int(flights->size()) : 0;
    m_settings = settings;
    // What a flier reads first: the flight, its start as a clock time, how
    // long it flew and how high, and with a maximum whether it was flown
    // and the height there; then whether it landed, and the hours.
    m_columns = flightColumns(
        {{"flight", false}, {"start_hours", true}, {"duration", false}, {"duration_max", false}, {"max_height", false},
            {"maxed", false}, {"height_at_max", false}, {"launch_height", false}, {"launch_height_hours", true},
            {"signature", false}, {"signature_ok", false}, {"signature_first_hours", true}, {"glide_sink", false},
            {"lift_seconds", false}, {"dt_hours", true}, {"dt_sink", false}, {"landed", false}, {"start_hours", false},
            {"end_hours", false}, {"max_altitude_hours", false}, {"ground", false}},
        settings);
    endResetModel();
}

void FlightsTableModel::grow(std::vector<const Flight *> shownAfter, bool provisional)
{
    m_provisional = provisional;
    if (!m_flights)
        return;
    const int rows = int(m_flights->size() + shownAfter.size());
    if (rows < m_rows) {
        setFlights(m_flights, m_settings);
        if (!shownAfter.empty()) {
            beginInsertRows({}, m_rows, rows - 1);
            m_shownAfter = std::move(shownAfter);
            m_rows = rows;
            endInsertRows();
        }
        return;
    }
    // The rows shown after the flights before may now hold other flights,
    // or the same as they ended.
    const int changedFrom = std::max(0, m_rows - int(m_shownAfter.size()) - 1);
    const int before = m_rows;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_shownAfter = std::move(shownAfter);
        m_rows = rows;
        endInsertRows();
    } else {
        m_shownAfter = std::move(shownAfter);
    }
    if (before > changedFrom)
        emit dataChanged(index(changedFrom, 0), index(before - 1, columnCount() - 1));
}

int FlightsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int FlightsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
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
    const Flight &flight
        = inAir ? *m_shownAfter[std::size_t(index.row()) - m_flights->size()] : (*m_flights)[std::size_t(index.row())];
    if (std::size_t(index.column()) >= m_columns.size())
        return {};
    const FlightColumn &column = m_columns[std::size_t(index.column())];
    // A flight not over yet: what it has flown so far.
    if (inAir && std::strcmp(column.field->key, "landed") == 0) {
        if (!m_provisional)
            return tr("in the air");
        // The quiet line's reading, until a record decides it. A flight
        // before the last that did not land was ended by a step back of the
        // clock, which no later record undoes: it reads as it will stay.
        if (!flight.landed && &flight != m_shownAfter.back())
            return column.text(flight);
        return flight.landed ? tr("yes, provisional") : tr("in the air, provisional");
    }
    return column.text(flight);
}

QVariant FlightsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[std::size_t(section)].heading();
    return QAbstractTableModel::headerData(section, orientation, role);
}
