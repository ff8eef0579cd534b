// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOff.h"

#include <algorithm>
#include <cstring>

// Ranks the flights of an altitude fly-off, words the remarks its rows carry, and reads the clock
// times that bound a start window. The ranking, the counts and the row's remark share one split of
// the flights into maxed, unproven and short. Ranking reorders the caller's vector in place and
// then writes the places; counts and remarks do not depend on it. A clock time that is refused
// leaves seconds untouched.
bool parseClockTime(const char *text, std::uint32_t &seconds)
{
    // H:MM:SS, H of one to three digits.
    const char *colon = std::strchr(text, ':');
    if (!colon)
        return false;
    const auto hourDigits = std::size_t(colon - text);
    // Digits must fill everything before the colon: strtoul alone would also take a leading space
    // or sign.
    if (hourDigits == 0 || hourDigits > 3 || std::strspn(text, "0123456789") != hourDigits)
        return false;
    // The length comes first, so that colon[3] and colon + 4 lie inside the text: ":02:03" is 6
    // characters.
    if (std::strlen(colon) != 6 || colon[3] != ':' || std::strspn(colon + 1, "0123456789") != 2
        || std::strspn(colon + 4, "0123456789") != 2)
        return false;
    const unsigned long hours = std::strtoul(text, nullptr, 10);
    const unsigned long minutes = std::strtoul(colon + 1, nullptr, 10);
    const unsigned long secs = std::strtoul(colon + 4, nullptr, 10);
    // The largest time, 255:59:59, is 921599 s and fits easily.
    if (hours > 255 || minutes > 59 || secs > 59)
        return false;
    seconds = std::uint32_t(hours * 3600 + minutes * 60 + secs);
    return true;
}

namespace {

// The rule's three groups, in the order they are listed. A flight whose
// start was not seen has no height at the maximum to rank by, nor a proof
// that it came down before it: the timekeeper decides.
int group(const Flight &flight)
{
    if (!flight.startSeen)
        return 1;
    switch (flight.maxed()) {
    case Flight::Maxed::Yes:
        return 0;
    case Flight::Maxed::Unknown:
        return 1;
    case Flight::Maxed::No:
        break;
    }
    return 2;
}

// Places the entries taken, in their ranked order, into place: each a
// place of its own, or the one before's where they tie; none for the
// unproven.
template <typename Take>
void placeRanked(std::vector<FlyOffEntry> &entries, std::uint64_t FlyOffEntry::*place, const Take &take)
{
    std::uint64_t placed = 0;
    const FlyOffEntry *before = nullptr;
    for (FlyOffEntry &entry : entries) {
        if (!take(entry))
            continue;
        const int g = group(entry.flight);
        const FlyOffEntry *last = before;
        before = &entry;
        if (g == 1) {
            entry.*place = 0;
            continue;
        }
        ++placed;
        // The place of the one before when they tie, else this one's own.
        const bool tie = last && group(last->flight) == g
            && (g == 0
                    ? roundedMetres(last->flight.heightAtMaxTenths()) == roundedMetres(entry.flight.heightAtMaxTenths())
                    : last->flight.duration() == entry.flight.duration());
        entry.*place = tie ? last->*place : placed;
    }
}

} // namespace

void rankFlyOff(std::vector<FlyOffEntry> &entries)
{
    // The rounded height alone decides among the maxed: the measured one is
    // shown beside it, never used to split a tie.
    std::stable_sort(entries.begin(), entries.end(), [](const FlyOffEntry &a, const FlyOffEntry &b) {
        const int ga = group(a.flight), gb = group(b.flight);
        if (ga != gb)
            return ga < gb;
        if (ga == 0)
            return roundedMetres(a.flight.heightAtMaxTenths()) > roundedMetres(b.flight.heightAtMaxTenths());
        if (ga == 2)
            return a.flight.duration() > b.flight.duration();
        return false;
    });
    placeRanked(entries, &FlyOffEntry::rank, [](const FlyOffEntry &) { return true; });
}

void rankJuniors(std::vector<FlyOffEntry> &entries)
{
    for (FlyOffEntry &entry : entries)
        entry.juniorRank = 0;
    placeRanked(entries, &FlyOffEntry::juniorRank, [](const FlyOffEntry &entry) { return entry.competitor.junior; });
}

FlyOffCounts countFlyOff(const std::vector<FlyOffEntry> &entries)
{
    FlyOffCounts counts;
    for (const FlyOffEntry &entry : entries) {
        const int g = group(entry.flight);
        counts.ranked += g == 0;
        counts.unproven += g == 1;
        counts.withoutMax += g == 2;
    }
    return counts;
}

QByteArray signatureNote(const Flight &flight)
{
    if (flight.signatureWanted == 0)
        return {};
    switch (flight.signedOk()) {
    case Flight::Signed::Yes:
        return {};
    case Flight::Signed::No:
        // With 2 raises of 3 asked this gives "a signature of 2 raises, 3 asked: the jury
        // decides".
        return flight.raises == 0
            ? QByteArray("no signature: the jury decides")
            : "a signature of " + QByteArray::number(flight.raises) + (flight.raises == 1 ? " raise, " : " raises, ")
                + QByteArray::number(flight.signatureWanted) + " asked: the jury decides";
    case Flight::Signed::Unknown:
        break;
    }
    if (!flight.startSeen)
        return "the signature cannot be read before a start not seen: the jury decides";
    return (flight.unbrokenFromLogStart ? "the log begins " : "the clock breaks ")
        + QByteArray::number(flight.unbrokenSeconds) + " s before the launch";
}

QByteArray flyOffNote(const FlyOffEntry &entry)
{
    QByteArray note;
    // Skips empty remarks, so that a flight with no signature note leaves no stray "; ".
    const auto add = [&note](const QByteArray &more) {
        if (!more.isEmpty())
            note += (note.isEmpty() ? "" : "; ") + more;
    };
    // Must be tested first: group also gives 1 for a start not seen, and the row would otherwise
    // carry the wrong reason.
    if (!entry.flight.startSeen)
        add("the clock broke before this flight's start was seen: the height at the maximum cannot be read");
    else if (group(entry.flight) == 1)
        add("the log cannot prove the maximum: the timekeeper's time decides");
    add(signatureNote(entry.flight));
    if (entry.ofLog > 1)
        add(QByteArray::number(quint64(entry.ofLog)) + " flights of this log in the window");
    return note;
}
