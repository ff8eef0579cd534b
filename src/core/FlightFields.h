// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTFIELDS_H
#define FLIGHTFIELDS_H

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

struct Flight;

// One number of a flight, named once. Every output walks the table below:
// altlog -F's text, csv and json, the viewer's flights and Compare tables,
// their csv, the flight cards and the tests; none names a column by its
// place. A new number is its computation in the flights rule, one entry
// here, and its documentation.
struct FlightField
{
    // As csv's header and json's keys name it; the order of the table is
    // csv's.
    const char *key;
    // As people read it: the text table's heading, the card's and the
    // viewer's name for it.
    const char *label;
    // The viewer's heading for its value where the viewer says it
    // otherwise: two lines for a long one, "(h)" for decimal hours beside
    // the clock time it also shows.
    const char *viewLabel;
    // The text table: its place there (-1: not in it), its width, right
    // aligned, and its width when it ends the row.
    int textRank;
    int textWidth;
    int textWidthLast;
    // Only with a round's maximum (--max).
    bool withMax;
    // The value as text and the cards write it: "-" when absent.
    QByteArray (*text)(const Flight &flight);
    // As csv writes it: empty when absent.
    QByteArray (*csv)(const Flight &flight);
    // As json writes it: null when absent.
    QJsonValue (*json)(const Flight &flight);
    // For sorting a table: the number as it compares, absent lowest.
    std::int64_t (*order)(const Flight &flight);
    // A time of day, which the viewer shows as a clock time: its seconds;
    // nullptr for a number that is no time.
    std::uint32_t (*seconds)(const Flight &flight);
};

extern const std::array<FlightField, 15> flightFields;

// The entry of key; nullptr for none.
const FlightField *flightField(const char *key);

// Whether a flight's row has the field: those of a maximum only with one.
inline bool hasField(const FlightField &field, bool withMax)
{
    return !field.withMax || withMax;
}

// The flights' csv header, "log," then the keys.
QByteArray csvFlightsHeader(bool withMax);

// The summary's numbers, walked by csv and json likewise.
struct LogSummary;
struct SummaryField
{
    const char *key;
    // Empty, or null, when the log has no valid record and the field is one
    // of a record's.
    QByteArray (*csv)(const LogSummary &summary);
    QJsonValue (*json)(const LogSummary &summary);
};

extern const std::array<SummaryField, 12> summaryFields;

// The summary's csv header, "log," then the keys.
QByteArray csvSummaryHeader();

#endif
