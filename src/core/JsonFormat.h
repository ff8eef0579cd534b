// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef JSONFORMAT_H
#define JSONFORMAT_H

#include "Digits.h"
#include "Format.h"

struct AltData;

// JSON Lines. A record's object carries no strings, so it is written
// directly, with the report's own digits.
inline constexpr char jsonHoursKey[] = "{\"hours\":";
inline constexpr char jsonAltitudeKey[] = ",\"altitude\":";
inline constexpr char jsonEnd[] = "}\n";

// {"hours":259.32083333,"altitude":-819.200} and the newline.
inline constexpr std::size_t maxJsonLineSize = sizeof jsonHoursKey - 1 + Hours::maxLength + sizeof jsonAltitudeKey - 1
    + Altitude::maxLength + sizeof jsonEnd - 1;

std::size_t formatJsonLine(const AltData &altData, char *out);

// One compact object for one log, newline included. The path is a string
// from the user, so QJsonDocument escapes it.
QByteArray jsonSummary(const QByteArray &log, const LogSummary &summary);

// One compact object for one flight; duration_max is null where there is
// none. With a round's maximum, also max, maxed and height_at_max, null
// where the maximum is not proved flown.
QByteArray jsonFlight(const QByteArray &log, const Flight &flight);

// {"log":"PATH", escaped by QJsonDocument, in place of the record's "{".
QByteArray jsonLogField(const QByteArray &log);

// One phase of a flight (--phases=table) as an object, its log first.
QByteArray jsonPhase(const QByteArray &log, const PhaseRow &row);

// An altitude fly-off: an object per flight in the ranking's order, with a
// "rank" key, null for none.
QByteArray jsonFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings);

// No header: every line stands on its own.
inline constexpr Format jsonFormat = Format::named("json")
                                         .records(formatJsonLine, maxJsonLineSize)
                                         .summaries(jsonSummary, "")
                                         .flights(jsonFlight)
                                         .phases(jsonPhase)
                                         .withLog(jsonLogField, 1)
                                         .flyOffs(jsonFlyOff);

#endif
