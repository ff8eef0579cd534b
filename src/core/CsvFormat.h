// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include "Digits.h"
#include "FlightFields.h"
#include "Format.h"

struct AltData;

// Comma-separated values: the report's digits with no padding, one header
// line for the whole run, LF line ends.
inline constexpr char csvReportHeader[] = "hours,altitude\n";

// "259.32083333,-819.200" and the newline.
inline constexpr std::size_t maxCsvLineSize = Hours::maxLength + 1 + Altitude::maxLength + 1;

std::size_t formatCsvLine(const AltData &altData, char *out);
// The same line from a record's seconds and tenths, as a viewer keeps them.
std::size_t formatCsvLine(std::uint32_t seconds, int tenths, char *out);

// One row for one log; empty fields where there is no valid record.
QByteArray csvSummaryRow(const QByteArray &log, const LogSummary &summary);

// One row for one flight; duration_max is empty where there is none, and
// height_at_max where the maximum is not proved flown.
QByteArray csvFlightRow(const QByteArray &log, const Flight &flight);
// The same in a table whose columns are those of settings, whatever the
// flight's: a flight without a maximum, or a launch window, leaves those
// columns empty.
QByteArray csvFlightRow(const QByteArray &log, const Flight &flight, unsigned settings);

inline constexpr char csvReportHeaderWithLog[] = "log,hours,altitude\n";

// The log as the first field, quoted where a reader would split it.
QByteArray csvLogField(const QByteArray &log);

// One phase of a flight (--phases=table), after its log.
QByteArray csvPhaseRow(const QByteArray &log, const PhaseRow &row);

// An altitude fly-off: a header with rank first, before log, then a row per
// flight in the ranking's order, the rank empty for none.
QByteArray csvFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings);

inline constexpr Format csvFormat = Format::named("csv")
                                        .records(formatCsvLine, maxCsvLineSize, csvReportHeader)
                                        .summaries(csvSummaryRow, "", csvSummaryHeader)
                                        .flights(csvFlightRow, csvFlightsHeader)
                                        .phases(csvPhaseRow, csvPhasesHeader)
                                        .withLog(csvLogField, 0, csvReportHeaderWithLog)
                                        .flyOffs(csvFlyOff);

#endif
