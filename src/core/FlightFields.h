// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTFIELDS_H
#define FLIGHTFIELDS_H

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
    // The settings it exists under (fieldWithMax, fieldWithLaunch, ...); 0
    // for always.
    unsigned setting;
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

extern const std::array<FlightField, 29> flightFields;

// The entry of key; nullptr for none.
const FlightField *flightField(const char *key);

// The fields a jury reads on its sheet and results page, by key, in the
// order they show them; each where the ranking's settings have it. The
// csv beside them carries every field.
extern const std::array<const char *, 8> juryFieldKeys;

// The settings a field may need: a round's maximum (--max), a launch window
// (--launch).
inline constexpr unsigned fieldWithMax = 1;
inline constexpr unsigned fieldWithLaunch = 2;
// And the altitude fly-off's ranking (--rank).
inline constexpr unsigned fieldWithRank = 4;
// And a ranking read with the organisers' roster (--roster): the
// competitor's fields follow the flight's.
inline constexpr unsigned fieldWithRoster = 8;

// And the signature before a launch (--raise, --signature-window,
// --signature), and the number of raises a round asks (--signature=N).
inline constexpr unsigned fieldWithSignature = 16;
inline constexpr unsigned fieldWithSignatureWanted = 32;
// And the phases (--phases).
inline constexpr unsigned fieldWithPhases = 64;
// And a roster with a column of FAI IDs.
inline constexpr unsigned fieldWithFaiId = 128;

// The settings of a flight, or of the rule that found it.
struct FlightRules;
unsigned fieldSettings(const FlightRules &rules);
unsigned fieldSettings(const Flight &flight);

// Whether a row under settings has the field: those of a setting only with
// it.
inline bool hasField(const FlightField &field, unsigned settings)
{
    return (field.setting & settings) == field.setting;
}

// One of a competitor's fields, named once as a flight's are: every
// ranking's output walks the table after the flight's fields.
struct Competitor;
struct CompetitorField
{
    const char *key;   // csv's header and json's key; the table's order is csv's
    const char *label; // the text table's heading, the sheet's and the page's
    // The text table's width, right aligned; 0: the name, which is as wide
    // as the longest and stands left aligned before the log.
    int textWidth;
    // The settings it exists under beside fieldWithRoster; 0 for always.
    unsigned setting;
    QByteArray (*text)(const Competitor &competitor);
    QByteArray (*csv)(const Competitor &competitor);
    QJsonValue (*json)(const Competitor &competitor);
};

extern const std::array<CompetitorField, 5> competitorFields;

// Whether a ranking under settings has the competitor's field.
inline bool hasField(const CompetitorField &field, unsigned settings)
{
    return (settings & fieldWithRoster) != 0 && (field.setting & settings) == field.setting;
}

// And the jury's notes as a field, with the juniors' places (--notes); and
// each ranked log's SHA-256 (--sha256).
inline constexpr unsigned fieldWithNotes = 256;
inline constexpr unsigned fieldWithSha256 = 512;

// One of a ranked row's own fields, neither its flight's nor its
// competitor's, named once likewise: every ranking's output walks the
// table after the competitor's fields.
struct FlyOffEntry;
struct EntryField
{
    // Where the text table and the results page put it: after the rank
    // (the place); beside the log (text before it, as the log and its note
    // end the row; the page after it); or nowhere, for the note, which
    // both write for the jury already.
    enum class Place : std::uint8_t { AfterRank, BesideLog, None };

    const char *key;   // csv's header and json's key; the table's order is csv's
    const char *label; // the text table's heading and the page's
    // The settings it exists under, all of them.
    unsigned setting;
    Place place;
    int textWidth; // right aligned
    // As text and the page write it: "-" when absent.
    QByteArray (*text)(const FlyOffEntry &entry);
    // As csv writes it: empty when absent.
    QByteArray (*csv)(const FlyOffEntry &entry);
    // As json writes it: null when absent.
    QJsonValue (*json)(const FlyOffEntry &entry);
};

extern const std::array<EntryField, 3> entryFields;

inline bool hasField(const EntryField &field, unsigned settings)
{
    return (field.setting & settings) == field.setting;
}

// The flights' csv header, "log," then the keys.
QByteArray csvFlightsHeader(unsigned settings);

// One phase of a flight as --phases=table lists it: its flight, kind,
// start and end (stamps as printed), seconds, and height change, positive
// upward, with its rate.
enum class PhaseKind : std::uint8_t;
struct PhaseRow
{
    std::uint64_t flight;
    PhaseKind kind;
    bool first; // the flight's first phase
    std::uint32_t startSeconds;
    std::uint32_t endSeconds;
    std::uint32_t duration;
    int heightChangeTenths;
    [[nodiscard]] bool hasRate() const { return duration > 0; }
    [[nodiscard]] double rate() const { return heightChangeTenths / 10.0 / duration; }
};
class PhaseFinder;
// The rows of the phases the finder gives for flight.
std::vector<PhaseRow> phaseRows(const Flight &flight, const PhaseFinder &phases);

// A phase's numbers, named once: every format's phases table walks it,
// after "log".
struct PhaseField
{
    const char *key;   // csv's header and json's key
    const char *label; // the text table's heading
    int textWidth;     // right aligned
    QByteArray (*text)(const PhaseRow &row);
    QByteArray (*csv)(const PhaseRow &row);
    QJsonValue (*json)(const PhaseRow &row);
};
extern const std::array<PhaseField, 7> phaseFields;
QByteArray csvPhasesHeader(unsigned settings);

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
