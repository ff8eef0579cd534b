// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TRACKRECORDS_H
#define TRACKRECORDS_H

// Hand-made tracks run through the flights finder, record by record, as a
// log would give them.

#include "FlightModel.h"
#include "Flights.h"

#include <vector>

using Track = std::vector<ModelPoint>;

// A valid record at seconds with the altitude in tenths. An altitude whose
// low byte would be 63 has no valid record.
inline bool makeRecord(const ModelPoint &point, AltData &record)
{
    const int raw = point.tenths + 8192;
    record.Alt1 = quint8(raw / 64);
    record.Alt2 = quint8(raw % 64);
    record.Hour = quint8(point.seconds / 3600);
    record.Min = quint8(point.seconds / 60 % 60);
    record.Sec = quint8(point.seconds % 60);
    return isValidRecord(record) && secondsOf(record) == std::uint32_t(point.seconds)
        && tenthsOf(record) == point.tenths;
}

// Runs finder over track to its end, into found; false if a point has no
// valid record.
inline bool findFlights(FlightFinder &finder, const Track &track, std::vector<Flight> &found)
{
    const auto onFlight = [&found](const Flight &f) { found.push_back(f); };
    for (const ModelPoint &point : track) {
        AltData record;
        if (!makeRecord(point, record))
            return false;
        finder.add(record, onFlight);
    }
    finder.finish(onFlight);
    return true;
}

#endif
