// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FORMAT_H
#define FORMAT_H

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include <vector>

struct AltData;
struct Flight;
struct FlyOffEntry;
struct LogSummary;
struct PhaseRow;

// For a layout with nothing to write at that point.
inline QByteArray noFlightsBegin(const QByteArray &)
{
    return {};
}
inline QByteArray noFlightsEnd(std::uint64_t, std::uint64_t, bool, std::uint64_t)
{
    return {};
}

// One output format: everything that differs between text, csv and json.
// Each format's source defines its entry, filled by name through the
// setters below, which C++17 needs in place of designated initialisers;
// Formats.h gathers them.
struct Format
{
    const char *name = nullptr; // as --format takes it

    // Writes the line of a valid record, newline included, into out, which
    // has room for maxLineSize bytes; returns the number of bytes written.
    std::size_t (*recordLine)(const AltData &altData, char *out) = nullptr;
    std::size_t maxLineSize = 0;

    // Written once for the whole run, before the first log; nullptr for none.
    const char *recordHeader = nullptr;
    QByteArray (*summaryHeader)() = nullptr;

    // One log's summary, newline included.
    QByteArray (*summary)(const QByteArray &log, const LogSummary &summary) = nullptr;
    // Goes between two logs' blocks of summary or flights.
    const char *blockSeparator = "";

    // The flights layout. Each part ends in a newline or is empty.
    // Once for the run, with the columns of the settings given (a round's
    // maximum, a launch window); nullptr for none.
    QByteArray (*flightsHeader)(unsigned settings) = nullptr;
    QByteArray (*flightsBegin)(const QByteArray &log) = noFlightsBegin;
    // The row carries the maximum's columns when the flight has a maximum.
    QByteArray (*flightRow)(const QByteArray &log, const Flight &flight) = nullptr;
    // maxes is counted only withMax.
    QByteArray (*flightsEnd)(std::uint64_t flights, std::uint64_t spikes, bool withMax, std::uint64_t maxes)
        = noFlightsEnd;

    // The phases table (--phases=table), in place of the flights' rows: a
    // row a phase; the header, begin and end are the flights'.
    QByteArray (*phaseRow)(const QByteArray &log, const PhaseRow &row) = nullptr;
    QByteArray (*phasesHeader)(unsigned settings) = nullptr;
    // Records with their log's name (--with-log): the header, and the field
    // that goes before each line, rendered once per log. It stands in for
    // the first logFieldReplaces bytes of the record line.
    const char *recordHeaderWithLog = nullptr;
    QByteArray (*logField)(const QByteArray &log) = nullptr;
    std::size_t logFieldReplaces = 0;

    // An altitude fly-off (--rank): the whole table of the ranked flights
    // of every log, its header and closing words included, with the columns
    // of settings.
    QByteArray (*flyOff)(const std::vector<FlyOffEntry> &entries, unsigned settings) = nullptr;

    static constexpr Format named(const char *formatName)
    {
        Format format;
        format.name = formatName;
        return format;
    }
    constexpr Format records(
        std::size_t (*line)(const AltData &, char *), std::size_t maxSize, const char *header = nullptr) const
    {
        Format format = *this;
        format.recordLine = line;
        format.maxLineSize = maxSize;
        format.recordHeader = header;
        return format;
    }
    constexpr Format summaries(QByteArray (*block)(const QByteArray &, const LogSummary &), const char *separator,
        QByteArray (*header)() = nullptr) const
    {
        Format format = *this;
        format.summary = block;
        format.blockSeparator = separator;
        format.summaryHeader = header;
        return format;
    }
    constexpr Format flights(QByteArray (*row)(const QByteArray &, const Flight &),
        QByteArray (*header)(unsigned) = nullptr, QByteArray (*begin)(const QByteArray &) = noFlightsBegin,
        QByteArray (*end)(std::uint64_t, std::uint64_t, bool, std::uint64_t) = noFlightsEnd) const
    {
        Format format = *this;
        format.flightRow = row;
        format.flightsHeader = header;
        format.flightsBegin = begin;
        format.flightsEnd = end;
        return format;
    }
    constexpr Format phases(
        QByteArray (*row)(const QByteArray &, const PhaseRow &), QByteArray (*header)(unsigned) = nullptr) const
    {
        Format format = *this;
        format.phaseRow = row;
        format.phasesHeader = header;
        return format;
    }
    constexpr Format flyOffs(QByteArray (*table)(const std::vector<FlyOffEntry> &, unsigned)) const
    {
        Format format = *this;
        format.flyOff = table;
        return format;
    }
    constexpr Format withLog(
        QByteArray (*field)(const QByteArray &), std::size_t replaces, const char *header = nullptr) const
    {
        Format format = *this;
        format.logField = field;
        format.logFieldReplaces = replaces;
        format.recordHeaderWithLog = header;
        return format;
    }
};

#endif
