// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTCOLUMN_H
#define FLIGHTCOLUMN_H

#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

struct Flight;
struct FlightField;

// A column of a table of flights: a field of the core's table, shown as
// its value or, for a time, as a clock time.
struct FlightColumn
{
    const FlightField *field;
    bool clock = false;

    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString text(const Flight &flight) const;
};

// The columns named by key, with their form, in order; those of a setting
// (a round's maximum, a launch window) only under settings. A key that
// names no field is left out.
std::vector<FlightColumn> flightColumns(
    std::initializer_list<std::pair<const char *, bool>> columns, unsigned settings);

// The place among columns of the one that shows key as its value (not as a
// clock time); -1 for none.
int columnOfKey(const std::vector<FlightColumn> &columns, const char *key);

#endif
