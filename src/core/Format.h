// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FORMAT_H
#define FORMAT_H

#include <QByteArray>
#include <cstddef>
#include <cstdint>

struct AltData;
struct Flight;
struct LogSummary;

// One output format: everything that differs between text, csv and json.
// Each format's source defines its entry; Formats.h gathers them.
struct Format
{
    const char *name; // as --format takes it

    // Writes the line of a valid record, newline included, into out, which
    // has room for maxLineSize bytes; returns the number of bytes written.
    std::size_t (*recordLine)(const AltData &altData, char *out);
    std::size_t maxLineSize;

    // Written once for the whole run, before the first log; nullptr for none.
    const char *recordHeader;
    const char *summaryHeader;

    // One log's summary, newline included.
    QByteArray (*summary)(const QByteArray &log, const LogSummary &summary);
    // Goes between two logs' blocks of summary or flights.
    const char *blockSeparator;

    // The flights layout. Each part ends in a newline or is empty.
    const char *flightsHeader;        // once for the run; nullptr for none
    const char *flightsHeaderWithMax; // the same with a round's maximum set
    QByteArray (*flightsBegin)(const QByteArray &log);
    // The row carries the maximum's columns when the flight has a maximum.
    QByteArray (*flightRow)(const QByteArray &log, const Flight &flight);
    // maxes is counted only withMax.
    QByteArray (*flightsEnd)(std::uint64_t flights, std::uint64_t spikes, bool withMax, std::uint64_t maxes);

    // Records with their log's name (--with-log): the header, and the field
    // that goes before each line, rendered once per log. It stands in for
    // the first logFieldReplaces bytes of the record line.
    const char *recordHeaderWithLog;
    QByteArray (*logField)(const QByteArray &log);
    std::size_t logFieldReplaces;
};

// For a layout with nothing to write at that point.
inline QByteArray noFlightsBegin(const QByteArray &)
{
    return {};
}
inline QByteArray noFlightsEnd(std::uint64_t, std::uint64_t, bool, std::uint64_t)
{
    return {};
}

#endif
