// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLYOFF_H
#define FLYOFF_H

#include "Flights.h"
#include "Roster.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A fly-off's start window: the flights whose start lies in it, both ends
// included, the times compared with the log's stamps as they stand. A to
// earlier than from wraps across midnight; either end may be left out.
struct StartWindow
{
    std::optional<std::uint32_t> from;
    std::optional<std::uint32_t> to;

    [[nodiscard]] bool any() const { return from || to; }
    [[nodiscard]] bool holds(std::uint32_t start) const
    {
        if (from && to && *to < *from)
            return start >= *from || start <= *to;
        return (!from || start >= *from) && (!to || start <= *to);
    }
};

// A clock time as --from and --to take it, H:MM:SS with hours 0 to 255 (a
// logger does not check its clock): its seconds; false for anything else.
bool parseClockTime(const char *text, std::uint32_t &seconds);

// A flight entered in an altitude fly-off, with its log.
struct FlyOffEntry
{
    QByteArray log;
    Flight flight;
    // Where it was placed: 0 for none (the log cannot prove the maximum).
    std::uint64_t rank = 0;
    // More than one flight of its log in the window: how many, for the jury
    // to decide; 1 otherwise.
    std::uint64_t ofLog = 1;
    // The caller's own index, carried through the ranking: two logs may
    // bear one name (two streams), so a name does not find the flight.
    std::size_t source = 0;
    // Who flew it, where a roster was read; empty otherwise.
    Competitor competitor = {};
    // Its place among the junior rows, by the same rule (rankJuniors); 0
    // for none: not a junior's, or unproven.
    std::uint64_t juniorRank = 0;
    // The SHA-256 of its log's bytes in hex, where it was asked for; the
    // same digest sha256sum prints for the file handed in.
    QByteArray logSha256 = {};
};

// The flights' ranks as the altitude fly-off scores them: those that proved
// the maximum by their height at it rounded to the metre, highest first,
// equal heights sharing a place and the next places skipped (1, 2, 2, 4);
// then those the log cannot prove (no place: the timekeeper decides); then
// those that certainly came down before, by duration, longest first, their
// places running on after the maxed ones'. A stable order: within a shared
// place and among the unproven, the logs' order and each log's flights'.
void rankFlyOff(std::vector<FlyOffEntry> &entries);

// Each junior row's place among the junior rows of entries ranked by
// rankFlyOff, by the same rule: the ranking counts flights, so a junior's
// log with two flights in the window has two rows; equal heights share a
// place. Other rows get none.
void rankJuniors(std::vector<FlyOffEntry> &entries);

// How many entries were placed, unproven, and without a max.
struct FlyOffCounts
{
    std::uint64_t ranked = 0;
    std::uint64_t unproven = 0;
    std::uint64_t withoutMax = 0;
};
FlyOffCounts countFlyOff(const std::vector<FlyOffEntry> &entries);

// The signature's mark for the jury where it is not the raises asked: "no
// signature: the jury decides", "the log begins 100 s before the launch";
// empty for none. It changes no place: the jury decides.
QByteArray signatureNote(const Flight &flight);

// The words a row carries for the jury: "the log cannot prove the maximum:
// the timekeeper's time decides", "2 flights of this log in the window";
// empty for none.
QByteArray flyOffNote(const FlyOffEntry &entry);

#endif
