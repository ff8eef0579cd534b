// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightFields.h"

#include "Digits.h"
#include "Flights.h"
#include "FlyOff.h"
#include "PhaseFinder.h"
#include "Roster.h"
#include "Summary.h"
#include "TextFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// Defines the output columns for flights, competitors, fly-off entries, phases and log summaries
// as constant tables. A table row pairs a key with small functions that print one value as
// readable text, as a CSV field or as JSON, and flight columns add a number to sort by. Missing
// values keep one convention: mostly "-" in text, an empty field in CSV, null in JSON. The CSV
// headers are built by walking the same tables, so a column's place in its table is its place in
// the header. The fieldSettings functions turn rules or a flight into the bits that choose the
// optional columns.
constexpr std::int64_t absent = std::numeric_limits<std::int64_t>::min();

// Plain decimal digits with no grouping, shared by the text and CSV functions of the counting
// columns.
QByteArray number(std::uint64_t n)
{
    // The cast picks one overload: std::uint64_t is unsigned long on some platforms, which matches
    // none of Qt 5's number() overloads exactly and would make the call ambiguous.
    return QByteArray::number(quint64(n));
}

// Counts go in as doubles, exact up to 2^53, where Qt 5 would store them
// anyway.
QJsonValue count(std::uint64_t n)
{
    return {double(n)};
}

// The rounded values, so that the writer's shortest form shows the same
// digits as the report.
QJsonValue hours(std::uint32_t seconds)
{
    // One second is 250000/9 units of 1e-8 hours, 27777.78, rounded to 27778, so the value is
    // 0.00027778. Dividing seconds by 3600 here would show more digits than the report prints.
    return {Hours(seconds).value()};
}

// Takes tenths of a metre and gives metres as a JSON number.
QJsonValue altitude(int tenths)
{
    // 825 tenths become 82.5. The text form of the same altitude is "82.500": equal in value,
    // since the last two decimals of the text are fixed zeros.
    return {Altitude(tenths).value()};
}

// The text twin of hours(): both take their decimals from hourFractionUnits, so a time reads the
// same in JSON and in text.
QByteArray hoursText(std::uint32_t seconds)
{
    // 3661 seconds split into hour 1 and second 61. That second is 1694444.44 units of 1e-8 hours,
    // so the result is "1.01694444".
    return digitsOf(Hours(seconds));
}

// The text twin of altitude(), used for altitudes, heights over the ground and height changes
// alike; the value may be negative.
QByteArray altitudeText(int tenths)
{
    // The sign is written apart from the digits, so it survives a whole part of zero: -5 tenths
    // give "-0.500".
    return digitsOf(Altitude(tenths));
}

// A rate in m/s × 1000 as m/s with three decimals, whatever the locale.
QByteArray rateText(int millis)
{
    // Dividing by 1000.0 and not 1000 keeps the fraction: 350 gives "0.350", where integer
    // division would give 0. The 'f' format rules out an exponent for small rates.
    return QByteArray::number(millis / 1000.0, 'f', 3);
}

// The JSON twin of rateText(): the same thousandths, as a number in m/s.
QJsonValue rate(int millis)
{
    // The input is already whole thousandths, so no rounding is needed for the number to agree
    // with the three decimals of the text: 350 is 0.35 here.
    return {millis / 1000.0};
}

// Guards the height columns at the maximum, and is stricter than Flight::maxed(). A flight whose
// start was not seen can still be "yes" in the maxed column while its height at the maximum stays
// absent.
bool maxed(const Flight &f)
{
    // With a maximum of 0 this holds for any flight whose start was seen, as its duration is at
    // least 0. The answer therefore means something only where a maximum is set, which is why the
    // columns that use it carry fieldWithMax.
    return f.hasHeightAtMax();
}

} // namespace

// clang-format off
const std::array<FlightField, 29> flightFields {{
    {"flight", "flight", "flight", 0, 6, 6, 0,
        [](const Flight &f) { return number(f.number); },
        [](const Flight &f) { return number(f.number); },
        [](const Flight &f) { return count(f.number); },
        [](const Flight &f) { return std::int64_t(f.number); },
        nullptr},
    {"start_hours", "start", "start (h)", 1, 11, 11, 0,
        [](const Flight &f) { return hoursText(f.startSeconds); },
        [](const Flight &f) { return hoursText(f.startSeconds); },
        [](const Flight &f) { return hours(f.startSeconds); },
        [](const Flight &f) { return std::int64_t(f.startSeconds); },
        [](const Flight &f) { return f.startSeconds; }},
    {"end_hours", "end", "end (h)", 2, 11, 11, 0,
        [](const Flight &f) { return hoursText(f.endSeconds); },
        [](const Flight &f) { return hoursText(f.endSeconds); },
        [](const Flight &f) { return hours(f.endSeconds); },
        [](const Flight &f) { return std::int64_t(f.endSeconds); },
        [](const Flight &f) { return f.endSeconds; }},
    {"duration", "duration", "duration", 3, 8, 8, 0,
        [](const Flight &f) { return textDuration(f.duration()); },
        [](const Flight &f) { return number(f.duration()); },
        [](const Flight &f) { return count(f.duration()); },
        [](const Flight &f) { return std::int64_t(f.duration()); },
        nullptr},
    // The most it can have flown: absent when it did not land, or its start
    // was not seen.
    {"duration_max", "at most", "at\nmost", 4, 8, 8, 0,
        [](const Flight &f) { return f.hasDurationMax ? textDuration(f.durationMax) : QByteArray("-"); },
        [](const Flight &f) { return f.hasDurationMax ? number(f.durationMax) : QByteArray(); },
        [](const Flight &f) { return f.hasDurationMax ? count(f.durationMax) : QJsonValue(QJsonValue::Null); },
        // Without a bound it sorts as the longest it can have been.
        [](const Flight &f) {
            // The opposite end from absent: with no upper bound the flight may have been longer
            // than any other, so it takes the largest key. A real bound is a 32-bit count of
            // seconds and cannot reach it.
            return f.hasDurationMax ? std::int64_t(f.durationMax) : std::numeric_limits<std::int64_t>::max();
        },
        nullptr},
    {"landed", "landed", "landed", 8, 6, 0, 0,
        [](const Flight &f) { return f.landed ? QByteArray("yes") : QByteArray("no"); },
        [](const Flight &f) { return f.landed ? QByteArray("1") : QByteArray("0"); },
        [](const Flight &f) { return QJsonValue(f.landed ? 1 : 0); },
        [](const Flight &f) { return std::int64_t(f.landed ? 1 : 0); },
        nullptr},
    {"ground", "ground", "ground", 7, 8, 8, 0,
        [](const Flight &f) { return altitudeText(f.groundTenths); },
        [](const Flight &f) { return altitudeText(f.groundTenths); },
        [](const Flight &f) { return altitude(f.groundTenths); },
        [](const Flight &f) { return std::int64_t(f.groundTenths); },
        nullptr},
    {"max_altitude", "max altitude", "max altitude", -1, 0, 0, 0,
        [](const Flight &f) { return altitudeText(f.maxTenths); },
        [](const Flight &f) { return altitudeText(f.maxTenths); },
        [](const Flight &f) { return altitude(f.maxTenths); },
        [](const Flight &f) { return std::int64_t(f.maxTenths); },
        nullptr},
    {"max_altitude_hours", "at", "top at (h)", 6, 11, 11, 0,
        [](const Flight &f) { return hoursText(f.maxSeconds); },
        [](const Flight &f) { return hoursText(f.maxSeconds); },
        [](const Flight &f) { return hours(f.maxSeconds); },
        [](const Flight &f) { return std::int64_t(f.maxSeconds); },
        [](const Flight &f) { return f.maxSeconds; }},
    {"max_height", "max height", "max\nheight", 5, 10, 10, 0,
        [](const Flight &f) { return altitudeText(f.maxHeightTenths()); },
        [](const Flight &f) { return altitudeText(f.maxHeightTenths()); },
        [](const Flight &f) { return altitude(f.maxHeightTenths()); },
        [](const Flight &f) { return std::int64_t(f.maxHeightTenths()); },
        nullptr},
    {"records", "records", "records", -1, 0, 0, 0,
        [](const Flight &f) { return number(f.records); },
        [](const Flight &f) { return number(f.records); },
        [](const Flight &f) { return count(f.records); },
        [](const Flight &f) { return std::int64_t(f.records); },
        nullptr},
    {"spikes", "spikes", "spikes", -1, 0, 0, 0,
        [](const Flight &f) { return number(f.spikes); },
        [](const Flight &f) { return number(f.spikes); },
        [](const Flight &f) { return count(f.spikes); },
        [](const Flight &f) { return std::int64_t(f.spikes); },
        nullptr},
    {"max", "max", "max (s)", -1, 0, 0, fieldWithMax,
        [](const Flight &f) { return number(f.roundMaxSeconds); },
        [](const Flight &f) { return number(f.roundMaxSeconds); },
        [](const Flight &f) { return count(f.roundMaxSeconds); },
        [](const Flight &f) { return std::int64_t(f.roundMaxSeconds); },
        nullptr},
    // Yes, no, or unknown when the log cannot prove it: "?" in text.
    {"maxed", "maxed", "maxed", 9, 6, 6, fieldWithMax,
        [](const Flight &f) {
            // With a maximum of 180 s, a landed flight seen for 178 s that can have flown at most
            // 179 s is "no". If it can have flown 182 s, the bound straddles the maximum and the
            // cell is "?". The CSV and JSON functions write "unknown" for that case, through
            // maxedName.
            return f.maxed() == Flight::Maxed::Yes ? QByteArray("yes")
                : f.maxed() == Flight::Maxed::No   ? QByteArray("no")
                                                   : QByteArray("?");
        },
        [](const Flight &f) { return QByteArray(maxedName(f.maxed())); },
        [](const Flight &f) { return QJsonValue(QLatin1String(maxedName(f.maxed()))); },
        // Sorted down: yes, unknown, no.
        [](const Flight &f) {
            // The unproven flight gets the middle value because it may turn out to be either.
            return std::int64_t(f.maxed() == Flight::Maxed::Yes ? 2 : f.maxed() == Flight::Maxed::Unknown ? 1 : 0);
        },
        nullptr},
    {"height_at_max", "height at max", "height\nat max", 10, 14, 14, fieldWithMax,
        [](const Flight &f) { return maxed(f) ? altitudeText(f.heightAtMaxTenths()) : QByteArray("-"); },
        [](const Flight &f) { return maxed(f) ? altitudeText(f.heightAtMaxTenths()) : QByteArray(); },
        [](const Flight &f) { return maxed(f) ? altitude(f.heightAtMaxTenths()) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return maxed(f) ? std::int64_t(f.heightAtMaxTenths()) : absent; },
        nullptr},
    // As the altitude fly-off scores it: rounded to the metre, half away
    // from zero; in its ranking alone.
    {"height_at_max_rounded", "rounded", "rounded", 11, 7, 7, fieldWithMax | fieldWithRank,
        [](const Flight &f) { return maxed(f) ? QByteArray::number(roundedMetres(f.heightAtMaxTenths())) : QByteArray("-"); },
        [](const Flight &f) { return maxed(f) ? QByteArray::number(roundedMetres(f.heightAtMaxTenths())) : QByteArray(); },
        [](const Flight &f) {
            // Both arms are wrapped because an int and the bare Null enumerator would otherwise
            // merge into an int, and a missing height would come out as the number 0. A real
            // height of 824 tenths gives 82, and one of 0 stays 0, distinct from null.
            return maxed(f) ? QJsonValue(roundedMetres(f.heightAtMaxTenths())) : QJsonValue(QJsonValue::Null);
        },
        [](const Flight &f) { return maxed(f) ? std::int64_t(roundedMetres(f.heightAtMaxTenths())) : absent; },
        nullptr},
    // The launch window in seconds, and the highest track record in it over
    // the ground with its time: absent while the window is not whole (the
    // log ended inside it, the flight still in the air).
    {"launch", "launch window", "launch\nwindow (s)", -1, 0, 0, fieldWithLaunch,
        [](const Flight &f) { return number(f.launchWindow); },
        [](const Flight &f) { return number(f.launchWindow); },
        [](const Flight &f) { return count(f.launchWindow); },
        [](const Flight &f) { return std::int64_t(f.launchWindow); },
        nullptr},
    {"launch_height", "launch height", "launch\nheight", 12, 13, 13, fieldWithLaunch,
        [](const Flight &f) { return f.hasLaunch ? altitudeText(f.launchHeightTenths()) : QByteArray("-"); },
        [](const Flight &f) { return f.hasLaunch ? altitudeText(f.launchHeightTenths()) : QByteArray(); },
        [](const Flight &f) { return f.hasLaunch ? altitude(f.launchHeightTenths()) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.hasLaunch ? std::int64_t(f.launchHeightTenths()) : absent; },
        nullptr},
    {"launch_height_hours", "launch at", "launch\nat (h)", 13, 11, 11, fieldWithLaunch,
        [](const Flight &f) { return f.hasLaunch ? hoursText(f.launchAtSeconds) : QByteArray("-"); },
        [](const Flight &f) { return f.hasLaunch ? hoursText(f.launchAtSeconds) : QByteArray(); },
        [](const Flight &f) { return f.hasLaunch ? hours(f.launchAtSeconds) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.hasLaunch ? std::int64_t(f.launchAtSeconds) : absent; },
        [](const Flight &f) { return f.launchAtSeconds; }},
    // The signature: the raises counted in the window before the start,
    // with the times of the first and the last; and whether they are the
    // number the round asks for, "?" in text when the log cannot tell.
    {"signature", "signature", "signature", 14, 9, 9, fieldWithSignature,
        [](const Flight &f) { return number(f.raises); },
        [](const Flight &f) { return number(f.raises); },
        [](const Flight &f) { return count(f.raises); },
        [](const Flight &f) { return std::int64_t(f.raises); },
        nullptr},
    {"signature_first_hours", "first raise", "first\nraise (h)", 15, 11, 11, fieldWithSignature,
        [](const Flight &f) { return f.raises ? hoursText(f.firstRaiseSeconds) : QByteArray("-"); },
        [](const Flight &f) { return f.raises ? hoursText(f.firstRaiseSeconds) : QByteArray(); },
        [](const Flight &f) { return f.raises ? hours(f.firstRaiseSeconds) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.raises ? std::int64_t(f.firstRaiseClock()) : absent; },
        [](const Flight &f) { return f.firstRaiseSeconds; }},
    {"signature_last_hours", "last raise", "last\nraise (h)", 16, 11, 11, fieldWithSignature,
        [](const Flight &f) { return f.raises ? hoursText(f.lastRaiseSeconds) : QByteArray("-"); },
        [](const Flight &f) { return f.raises ? hoursText(f.lastRaiseSeconds) : QByteArray(); },
        [](const Flight &f) { return f.raises ? hours(f.lastRaiseSeconds) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.raises ? std::int64_t(f.lastRaiseClock()) : absent; },
        [](const Flight &f) { return f.lastRaiseSeconds; }},
    {"signature_ok", "signature ok", "signature\nok", 17, 12, 12, fieldWithSignature | fieldWithSignatureWanted,
        [](const Flight &f) {
            // Enough raises give "yes" even if the log covers only part of the window, since more
            // log could only add to them. Too few give "no" only with the start seen and the whole
            // window covered. With 3 wanted and 2 found by a logger switched on late, the cell is
            // "?".
            return f.signedOk() == Flight::Signed::Yes ? QByteArray("yes")
                : f.signedOk() == Flight::Signed::No   ? QByteArray("no")
                                                       : QByteArray("?");
        },
        [](const Flight &f) { return QByteArray(signedName(f.signedOk())); },
        [](const Flight &f) { return QJsonValue(QLatin1String(signedName(f.signedOk()))); },
        // Sorted down: yes, unknown, no.
        [](const Flight &f) {
            // The same scale as the maxed column, so that both sort alike.
            return std::int64_t(f.signedOk() == Flight::Signed::Yes ? 2 : f.signedOk() == Flight::Signed::Unknown ? 1 : 0);
        },
        nullptr},
    // The phases: the glide's still-air sink in m/s, downward, absent with
    // too little glide, and the seconds of glide it rests on; the seconds
    // in lift; the dethermaliser's start and its sink, absent without one.
    {"glide_sink", "glide sink", "glide\nsink (m/s)", 18, 10, 10, fieldWithPhases,
        [](const Flight &f) { return f.hasGlideSink ? rateText(f.glideSinkMillis) : QByteArray("-"); },
        [](const Flight &f) { return f.hasGlideSink ? rateText(f.glideSinkMillis) : QByteArray(); },
        [](const Flight &f) { return f.hasGlideSink ? rate(f.glideSinkMillis) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.hasGlideSink ? std::int64_t(f.glideSinkMillis) : absent; },
        nullptr},
    {"glide_seconds", "glide time", "glide\ntime", 19, 10, 10, fieldWithPhases,
        [](const Flight &f) { return textDuration(f.glideSeconds); },
        [](const Flight &f) { return number(f.glideSeconds); },
        [](const Flight &f) { return count(f.glideSeconds); },
        [](const Flight &f) { return std::int64_t(f.glideSeconds); },
        nullptr},
    {"lift_seconds", "lift time", "lift\ntime", 20, 9, 9, fieldWithPhases,
        [](const Flight &f) { return textDuration(f.liftSeconds); },
        [](const Flight &f) { return number(f.liftSeconds); },
        [](const Flight &f) { return count(f.liftSeconds); },
        [](const Flight &f) { return std::int64_t(f.liftSeconds); },
        nullptr},
    {"dt_hours", "dt at", "dt at (h)", 21, 11, 11, fieldWithPhases,
        [](const Flight &f) { return f.hasDt ? hoursText(f.dtSeconds) : QByteArray("-"); },
        [](const Flight &f) { return f.hasDt ? hoursText(f.dtSeconds) : QByteArray(); },
        [](const Flight &f) { return f.hasDt ? hours(f.dtSeconds) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.hasDt ? std::int64_t(f.dtClock()) : absent; },
        [](const Flight &f) { return f.dtSeconds; }},
    {"dt_height", "dt height", "dt\nheight", 22, 10, 10, fieldWithPhases,
        [](const Flight &f) { return f.hasDt ? altitudeText(f.dtHeightTenths()) : QByteArray("-"); },
        [](const Flight &f) { return f.hasDt ? altitudeText(f.dtHeightTenths()) : QByteArray(); },
        [](const Flight &f) { return f.hasDt ? altitude(f.dtHeightTenths()) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.hasDt ? std::int64_t(f.dtHeightTenths()) : absent; },
        nullptr},
    {"dt_sink", "dt sink", "dt sink\n(m/s)", 23, 8, 8, fieldWithPhases,
        [](const Flight &f) { return f.hasDt ? rateText(f.dtSinkMillis) : QByteArray("-"); },
        [](const Flight &f) { return f.hasDt ? rateText(f.dtSinkMillis) : QByteArray(); },
        [](const Flight &f) { return f.hasDt ? rate(f.dtSinkMillis) : QJsonValue(QJsonValue::Null); },
        [](const Flight &f) { return f.hasDt ? std::int64_t(f.dtSinkMillis) : absent; },
        nullptr},
}};
// clang-format on

const std::array<const char *, 8> juryFieldKeys {"flight", "start_hours", "duration", "maxed", "height_at_max",
    "height_at_max_rounded", "launch_height", "signature"};

// Looks a flight column up by its exact key, case included; "max" does not find "maxed". The key
// must not be null, as it goes straight to strcmp. The result points into the constant table, so
// the caller must not free it.
const FlightField *flightField(const char *key)
{
    // The search compares the characters, not the pointers, so a key built at run time matches
    // too. Keys in the table are unique, and a new column must keep them so, or the later of two
    // equal keys could never be found.
    for (const FlightField &field : flightFields)
        if (std::strcmp(field.key, key) == 0)
            return &field;
    // An unknown key is an ordinary outcome, which the caller has to test for before using the
    // result.
    return nullptr;
}

// The column bits for a whole run, from the rules it was started with. A rule of 0 counts as
// switched off.
unsigned fieldSettings(const FlightRules &rules)
{
    // The parentheses matter: ?: binds more loosely than |, so without them the later terms would
    // fall into the else arm of the first. Rules with a maximum of 180 s and phases on, and the
    // rest 0, give fieldWithMax | fieldWithPhases. The rank, notes, roster, FAI ID and checksum
    // bits do not come from the rules, so a caller that wants those columns has to add them.
    return (rules.roundMaxSeconds != 0 ? fieldWithMax : 0U) | (rules.launchSeconds != 0 ? fieldWithLaunch : 0U)
        | (rules.signatureSeconds != 0 ? fieldWithSignature : 0U)
        | (rules.signatureWanted != 0 ? fieldWithSignatureWanted : 0U) | (rules.phases ? fieldWithPhases : 0U);
}

// The same bits read back from a single flight, which carries the settings it was measured with.
// Both overloads must map a setting to the same bit, or a row could have other columns than a
// header made from the rules.
unsigned fieldSettings(const Flight &flight)
{
    // These fields tell what was looked for, not what was found. A flight with phasesFound set but
    // no glide or dethermaliser still has the phase columns, with absent values in them.
    return (flight.roundMaxSeconds != 0 ? fieldWithMax : 0U) | (flight.launchWindow != 0 ? fieldWithLaunch : 0U)
        | (flight.signatureWindow != 0 ? fieldWithSignature : 0U)
        | (flight.signatureWanted != 0 ? fieldWithSignatureWanted : 0U) | (flight.phasesFound ? fieldWithPhases : 0U);
}

// clang-format off
const std::array<CompetitorField, 5> competitorFields {{
    {"number", "number", 6, 0,
        [](const Competitor &c) { return c.number.toUtf8(); },
        [](const Competitor &c) { return c.number.toUtf8(); },
        [](const Competitor &c) { return QJsonValue(c.number); }},
    {"name", "name", 0, 0,
        [](const Competitor &c) { return c.name.toUtf8(); },
        [](const Competitor &c) { return c.name.toUtf8(); },
        [](const Competitor &c) { return QJsonValue(c.name); }},
    {"nation", "nation", 7, 0,
        [](const Competitor &c) { return c.nation.isEmpty() ? QByteArray("-") : c.nation.toUtf8(); },
        [](const Competitor &c) { return c.nation.toUtf8(); },
        [](const Competitor &c) { return QJsonValue(c.nation); }},
    // The FAI ID beside the name and nation, as results of FAI events
    // give it: text as the roster writes it, no number, so that leading
    // zeros stay.
    {"fai_id", "fai id", 8, fieldWithFaiId,
        [](const Competitor &c) { return c.faiId.isEmpty() ? QByteArray("-") : c.faiId.toUtf8(); },
        [](const Competitor &c) { return c.faiId.toUtf8(); },
        [](const Competitor &c) { return QJsonValue(c.faiId); }},
    {"junior", "junior", 7, 0,
        [](const Competitor &c) { return c.junior ? QByteArray("yes") : QByteArray("-"); },
        [](const Competitor &c) { return c.junior ? QByteArray("yes") : QByteArray(); },
        [](const Competitor &c) { return QJsonValue(c.junior); }},
}};
// clang-format on

// clang-format off
const std::array<EntryField, 3> entryFields {{
    // The row's place among the junior rows; none for another's, or an
    // unproven flight.
    {"junior_rank", "junior rank", fieldWithNotes | fieldWithRoster, EntryField::Place::AfterRank, 11,
        [](const FlyOffEntry &e) { return e.juniorRank ? number(e.juniorRank) : QByteArray("-"); },
        [](const FlyOffEntry &e) { return e.juniorRank ? number(e.juniorRank) : QByteArray(); },
        [](const FlyOffEntry &e) { return e.juniorRank ? count(e.juniorRank) : QJsonValue(QJsonValue::Null); }},
    // The jury's words on the row, as the text table and the page give
    // them, joined by "; ".
    {"note", "note", fieldWithNotes, EntryField::Place::None, 0,
        [](const FlyOffEntry &e) { const QByteArray note = flyOffNote(e); return note.isEmpty() ? QByteArray("-") : note; },
        [](const FlyOffEntry &e) { return flyOffNote(e); },
        [](const FlyOffEntry &e) {
            // Kept in a local so that the test for emptiness and the value use one and the same
            // note, built once.
            const QByteArray note = flyOffNote(e);
            // The note is bytes in UTF-8 and a JSON string is a QString, so it is decoded here;
            // the CSV function passes the bytes on as they are.
            return note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromUtf8(note));
        }},
    // What ties the posted results to the files handed in: sha256sum of
    // the log gives the same 64 hex digits.
    {"log_sha256", "log sha256", fieldWithSha256, EntryField::Place::BesideLog, 64,
        [](const FlyOffEntry &e) { return e.logSha256.isEmpty() ? QByteArray("-") : e.logSha256; },
        [](const FlyOffEntry &e) { return e.logSha256; },
        [](const FlyOffEntry &e) {
            // Hex digits are plain ASCII, so Latin-1 decoding keeps them unchanged. An entry
            // without a checksum gives null, not an empty string.
            return e.logSha256.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromLatin1(e.logSha256));
        }},
}};
// clang-format on

QByteArray csvFlightsHeader(unsigned settings)
{
    // The fold starts from "log", the column that precedes every field, so each name can be added
    // with its comma in front and no first-column case is needed.
    QByteArray header = std::accumulate(flightFields.begin(), flightFields.end(), QByteArray("log"),
        [settings](const QByteArray &line, const FlightField &field) {
            // A field that is not selected returns the line as it was, comma included, so it
            // leaves no empty name behind.
            return hasField(field, settings) ? line + ',' + field.key : line;
        });
    // The competitor's columns follow the flight's, and the entry's come last. Rows written under
    // this header must keep that order and use the same settings, or values land under the wrong
    // names. The comma is made a QByteArray first because a char plus a const char pointer would
    // only move the pointer.
    for (const CompetitorField &field : competitorFields)
        if (hasField(field, settings))
            header += QByteArray(",") + field.key;
    // Entry columns go at the end in table order, whatever their Place says: junior_rank is marked
    // AfterRank, yet in this header it comes after the flight and competitor columns.
    for (const EntryField &field : entryFields)
        if (hasField(field, settings))
            header += QByteArray(",") + field.key;
    // The line end is added once, after the last group, so the result is a complete line even when
    // the optional groups add nothing.
    return header + '\n';
}

// Turns the phases cut from one flight into printable rows, in the same order. Only the number is
// taken from the flight, so the finder must hold the phases of that same flight; nothing here
// checks it.
std::vector<PhaseRow> phaseRows(const Flight &flight, const PhaseFinder &phases)
{
    const std::vector<RulePoint> &path = phases.path();
    // A phase's first and last are indexes into path, so the two must come from the same state of
    // the finder.
    const std::vector<Phase> &cut = phases.phases();
    // The path runs on the continued clock, while rows show the log's own stamps, so the midnights
    // passed by that record are taken off again. A record at daySeconds + 10 with one midnight
    // passed is stamped 10.
    const auto stamp = [&](std::size_t record) { return path[record].seconds - phases.dayOf(record) * daySeconds; };
    // Sized beforehand because transform overwrites elements that already exist and does not
    // append.
    std::vector<PhaseRow> rows(cut.size());
    // The phase is taken by reference on purpose: the row's test for the first phase compares
    // addresses, and a copy would never match.
    std::transform(cut.begin(), cut.end(), rows.begin(), [&](const Phase &phase) {
        // With no phases this is never run, so front() is not called on an empty list. Duration is
        // taken from the path and not from the stamps: a phase from 5 s before midnight to 10 s
        // after it lasts 15 s, though its end stamp is smaller than its start stamp. The height
        // change is signed: from 1200 to 950 tenths is -250, printed "-25.000".
        return PhaseRow {flight.number, phase.kind, &phase == &cut.front(), stamp(phase.first), stamp(phase.last),
            path[phase.last].seconds - path[phase.first].seconds, path[phase.last].tenths - path[phase.first].tenths};
    });
    return rows;
}

// clang-format off
const std::array<PhaseField, 7> phaseFields {{
    {"flight", "flight", 6,
        [](const PhaseRow &r) { return number(r.flight); },
        [](const PhaseRow &r) { return number(r.flight); },
        [](const PhaseRow &r) { return count(r.flight); }},
    {"kind", "kind", 5,
        [](const PhaseRow &r) { return QByteArray(phaseKindName(r.kind)); },
        [](const PhaseRow &r) { return QByteArray(phaseKindName(r.kind)); },
        [](const PhaseRow &r) { return QJsonValue(QLatin1String(phaseKindName(r.kind))); }},
    {"start_hours", "start", 11,
        [](const PhaseRow &r) { return hoursText(r.startSeconds); },
        [](const PhaseRow &r) { return hoursText(r.startSeconds); },
        [](const PhaseRow &r) { return hours(r.startSeconds); }},
    {"end_hours", "end", 11,
        [](const PhaseRow &r) { return hoursText(r.endSeconds); },
        [](const PhaseRow &r) { return hoursText(r.endSeconds); },
        [](const PhaseRow &r) { return hours(r.endSeconds); }},
    {"duration", "duration", 8,
        [](const PhaseRow &r) { return textDuration(r.duration); },
        [](const PhaseRow &r) { return number(r.duration); },
        [](const PhaseRow &r) { return count(r.duration); }},
    {"height_change", "height change", 13,
        [](const PhaseRow &r) { return altitudeText(r.heightChangeTenths); },
        [](const PhaseRow &r) { return altitudeText(r.heightChangeTenths); },
        [](const PhaseRow &r) { return altitude(r.heightChangeTenths); }},
    // m/s, upward as the marks' readout counts it; absent for a phase of
    // no time.
    {"rate", "rate", 7,
        [](const PhaseRow &r) { return r.hasRate() ? QByteArray::number(r.rate(), 'f', 3) : QByteArray("-"); },
        [](const PhaseRow &r) { return r.hasRate() ? QByteArray::number(r.rate(), 'f', 3) : QByteArray(); },
        [](const PhaseRow &r) {
            // The rate goes through its three-decimal text and back, so that JSON shows the digits
            // CSV does: a fall of 1 m in 3 s is -0.333, not -0.3333333333333333. A phase that
            // lasts no time has no rate, and null keeps it apart from a level phase with rate 0.
            return r.hasRate() ? QJsonValue(QByteArray::number(r.rate(), 'f', 3).toDouble()) : QJsonValue(QJsonValue::Null);
        }},
}};
// clang-format on

QByteArray csvPhasesHeader(unsigned)
{
    // The settings are ignored, as no phase column is optional. The line is:
    // log,flight,kind,start_hours,end_hours,duration,height_change,rate.
    return std::accumulate(phaseFields.begin(), phaseFields.end(), QByteArray("log"),
               [](const QByteArray &header, const PhaseField &field) { return header + ',' + field.key; })
        + '\n';
}

namespace {

// A record's value, absent when the log has none.
template <typename Value>
QByteArray ifAny(const LogSummary &s, const Value &value)
{
    // The test is on the record count and not on the value, since 0 is a valid time and altitude:
    // a real 0 prints "0.000" and a log without records leaves the field empty. Value is Hours or
    // Altitude, and digitsOf takes the buffer size from its maxLength.
    return s.records > 0 ? digitsOf(value) : QByteArray();
}

// The JSON counterpart of ifAny() for times, with null in place of the empty field.
QJsonValue hoursIfAny(const LogSummary &s, std::uint32_t seconds)
{
    // Both arms are QJsonValue already, so the null stays a null and is not turned into a number.
    return s.records > 0 ? hours(seconds) : QJsonValue(QJsonValue::Null);
}

// The same for altitudes; it takes tenths, not metres.
QJsonValue altitudeIfAny(const LogSummary &s, int tenths)
{
    // Must use the same condition as the CSV side, or one log could show a value in one format and
    // none in the other.
    return s.records > 0 ? altitude(tenths) : QJsonValue(QJsonValue::Null);
}

} // namespace

// clang-format off
const std::array<SummaryField, 12> summaryFields {{
    {"records",
        [](const LogSummary &s) { return number(s.records); },
        [](const LogSummary &s) { return count(s.records); }},
    {"dropped",
        [](const LogSummary &s) { return number(s.dropped); },
        [](const LogSummary &s) { return count(s.dropped); }},
    {"cut",
        [](const LogSummary &s) { return s.cut ? QByteArray("1") : QByteArray("0"); },
        [](const LogSummary &s) { return QJsonValue(s.cut ? 1 : 0); }},
    {"skipped_bytes",
        [](const LogSummary &s) { return number(s.skippedBytes); },
        [](const LogSummary &s) { return count(s.skippedBytes); }},
    {"first_hours",
        [](const LogSummary &s) { return ifAny(s, Hours(s.firstSeconds)); },
        [](const LogSummary &s) { return hoursIfAny(s, s.firstSeconds); }},
    {"last_hours",
        [](const LogSummary &s) { return ifAny(s, Hours(s.lastSeconds)); },
        [](const LogSummary &s) { return hoursIfAny(s, s.lastSeconds); }},
    {"steps_back",
        [](const LogSummary &s) { return number(s.stepsBack); },
        [](const LogSummary &s) { return count(s.stepsBack); }},
    {"first_altitude",
        [](const LogSummary &s) { return ifAny(s, Altitude(s.firstTenths)); },
        [](const LogSummary &s) { return altitudeIfAny(s, s.firstTenths); }},
    {"min_altitude",
        [](const LogSummary &s) { return ifAny(s, Altitude(s.minTenths)); },
        [](const LogSummary &s) { return altitudeIfAny(s, s.minTenths); }},
    {"min_altitude_hours",
        [](const LogSummary &s) { return ifAny(s, Hours(s.minSeconds)); },
        [](const LogSummary &s) { return hoursIfAny(s, s.minSeconds); }},
    {"max_altitude",
        [](const LogSummary &s) { return ifAny(s, Altitude(s.maxTenths)); },
        [](const LogSummary &s) { return altitudeIfAny(s, s.maxTenths); }},
    {"max_altitude_hours",
        [](const LogSummary &s) { return ifAny(s, Hours(s.maxSeconds)); },
        [](const LogSummary &s) { return hoursIfAny(s, s.maxSeconds); }},
}};
// clang-format on

QByteArray csvSummaryHeader()
{
    // A summary has no optional columns, so unlike the flights header this takes no settings and
    // lists the whole table. A log without records still fills the count columns, such as records
    // and dropped; only its times and altitudes are left empty.
    return std::accumulate(summaryFields.begin(), summaryFields.end(), QByteArray("log"),
               [](const QByteArray &header, const SummaryField &field) { return header + ',' + field.key; })
        + '\n';
}
