// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTSTABLEMODEL_H
#define FLIGHTSTABLEMODEL_H

#include "FlightColumn.h"

#include <QAbstractTableModel>
#include <vector>

// A log's flights, with the values of altlog -F's table: first what a flier
// reads (the flight, its start as a clock time, duration, at most, max
// height, landed, and a round's maximum), then the hours and the rest. It
// reads the flights where they are kept: a change of the heights resets it
// once, and a cell is made only when the view shows it.
class FlightsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlightsTableModel(QObject *parent = nullptr);

    // flights must outlive the model or be replaced; nullptr for none.
    // settings add the columns of a round's maximum and a launch window.
    void setFlights(const std::vector<Flight> *flights, unsigned settings = 0);
    // A log still being read: the flights found since, and a last row for
    // a flight in the air (nullptr for none), which must stay valid until
    // the next call; provisional: that flight is how the log would end if
    // the line stayed quiet. Rows are added, not the table made anew.
    void grow(std::vector<const Flight *> shownAfter, bool provisional = false);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The column that shows key as its value (not as a clock time); -1 for
    // none.
    [[nodiscard]] int columnOf(const char *key) const;

private:
    const std::vector<Flight> *m_flights = nullptr;
    std::vector<FlightColumn> m_columns;
    std::vector<const Flight *> m_shownAfter;
    bool m_provisional = false;
    int m_rows = 0;
    unsigned m_settings = 0;
};

#endif
