// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TEXTFORMAT_H
#define TEXTFORMAT_H

#include "Digits.h"
#include "Format.h"

struct AltData;

// Spaces up to width, for a value of the given length; returns the end.
inline char *padTo(char *out, std::size_t length, std::size_t width)
{
    for (; length < width; ++length)
        *out++ = ' ';
    return out;
}

// The report's column widths. A longer value is written whole, never cut.
inline constexpr std::size_t hoursWidth = 11;
inline constexpr std::size_t altitudeWidth = 8;

// The longest line: a time of 100 hours or more is 12 characters, the
// altitude column is 8, then the newline.
inline constexpr std::size_t maxReportLineSize = Hours::maxLength + Altitude::maxLength + 1;

// Writes the report line of a valid record, newline included, to out, which
// has room for maxReportLineSize bytes; returns the number of bytes written.
// The output is the same in every locale.
std::size_t formatReportLine(const AltData &altData, char *out);

// A block for a person to read at a glance: the log's name, then labelled,
// aligned lines. Blocks are separated by a blank line.
QByteArray textSummary(const QByteArray &log, const LogSummary &summary);

// The flights as a table for people: the log's name, a header before the
// first row, a row per flight as it ends, and a closing count.
QByteArray textFlightsBegin(const QByteArray &log);
QByteArray textFlightRow(const QByteArray &log, const Flight &flight);
QByteArray textFlightsEnd(std::uint64_t flights, std::uint64_t spikes, bool withMax = false, std::uint64_t maxes = 0);

// An altitude fly-off as one table: the rank first ("-" for none), the
// flight's columns, its log last, named whole, with a word for the jury
// where one is due; and a closing count of the ranked, the unproven and
// those without a max.
QByteArray textFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings);

// One phase of a flight (--phases=table): a row under the phases' heading,
// which the first phase of a log's first flight brings.
QByteArray textPhaseRow(const QByteArray &log, const PhaseRow &row);

// A duration as m:ss under an hour and h:mm:ss from an hour on.
QByteArray textDuration(std::uint32_t seconds);

// "PATH:", as grep -H writes it.
QByteArray textLogField(const QByteArray &log);

// The report for people: fixed columns, no header.
inline constexpr Format textFormat = Format::named("text")
                                         .records(formatReportLine, maxReportLineSize)
                                         .summaries(textSummary, "\n")
                                         .flights(textFlightRow, nullptr, textFlightsBegin, textFlightsEnd)
                                         .phases(textPhaseRow)
                                         .withLog(textLogField, 0)
                                         .flyOffs(textFlyOff);

#endif
