// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightColumn.h"

#include "FlightFields.h"
#include "TimeText.h"

#include <cstring>

// Turns keys into table columns that carry a looked-up field and a form, so that heading and cell
// text need no further lookup.
QString FlightColumn::heading() const
{
    return QString::fromUtf8(clock ? field->label : field->viewLabel);
}

QString FlightColumn::text(const Flight &flight) const
{
    return clock ? clockTime(field->seconds(flight)) : QString::fromUtf8(field->text(flight));
}

std::vector<FlightColumn> flightColumns(std::initializer_list<std::pair<const char *, bool>> columns, unsigned settings)
{
    std::vector<FlightColumn> shown;
    // Clock form is kept only for a field with a seconds function, since text() calls it
    // unchecked.
    for (const auto &[key, clock] : columns)
        if (const FlightField *field = flightField(key); field && hasField(*field, settings))
            shown.push_back({field, clock && field->seconds});
    return shown;
}

int columnOfKey(const std::vector<FlightColumn> &columns, const char *key)
{
    // A key may be listed in both forms, as start_hours is; the clock one is passed over.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].clock && std::strcmp(columns[i].field->key, key) == 0)
            return int(i);
    return -1;
}
