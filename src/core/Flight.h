// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHT_H
#define FLIGHT_H

#include "LogClock.h"

#include <cstdint>

// One flight, as its record after shows it over.
struct Flight
{
    std::uint64_t number = 0; // within the log, from 1
    // Times are the log's stamps, as printed; each with the midnights the
    // clock had passed there (LogClock), for the continued clock.
    std::uint32_t startSeconds = 0; // the first airborne record
    std::uint32_t endSeconds = 0;   // the last airborne record
    std::uint8_t startDay = 0;
    std::uint8_t endDay = 0;
    std::uint8_t maxDay = 0;
    std::uint8_t launchAtDay = 0;
    // False when the log shows it in the air at the first record after a
    // break of the clock: its launch was not seen, so nothing is read from
    // its start.
    bool startSeen = true;
    bool hasDurationMax = false;
    std::uint32_t durationMax = 0; // seconds from the record before to the record after
    bool landed = false;
    int groundTenths = 0;
    int maxTenths = 0;
    std::uint32_t maxSeconds = 0;
    std::uint64_t records = 0; // airborne track records
    std::uint64_t spikes = 0;  // between the first and the last airborne record
    // The round's maximum (0: none), and the altitude of the last airborne
    // record at or before startSeconds + roundMaxSeconds.
    std::uint32_t roundMaxSeconds = 0;
    int atRoundMaxTenths = 0;
    // The launch window (0: none), and the first highest track record from
    // startSeconds to startSeconds + launchWindow, both ends included;
    // hasLaunch once the window is whole: the flight flew past it, or
    // ended inside it by landing or a step back, not by the log's end.
    std::uint32_t launchWindow = 0;
    bool hasLaunch = false;
    int launchTenths = 0;
    std::uint32_t launchAtSeconds = 0;
    // The signature (0: not counted): the raises whose highest record lies
    // in the signatureWindow seconds before the start, with the stamps of
    // the first and the last; and the number the round asks (0: none).
    std::uint32_t signatureWindow = 0;
    std::uint32_t signatureWanted = 0;
    std::uint32_t raises = 0;
    std::uint32_t firstRaiseSeconds = 0;
    std::uint32_t lastRaiseSeconds = 0;
    std::uint8_t firstRaiseDay = 0;
    std::uint8_t lastRaiseDay = 0;
    // Whether the log shows the whole window: unbroken since its first
    // second, or since the landing of the flight before. When not, how long
    // it ran unbroken before the start, and whether that began with the log
    // (else with a break of the clock).
    bool signatureCovered = false;
    std::uint32_t unbrokenSeconds = 0;
    bool unbrokenFromLogStart = false;
    // The phases (phasesFound: they were looked for): the glide's
    // still-air sink, m/s × 1000 downward, and the seconds of glide it
    // rests on; the seconds in lift; and the dethermaliser's start, its
    // stamp and altitude, and its sink, m/s × 1000 downward.
    bool phasesFound = false;
    bool hasGlideSink = false;
    int glideSinkMillis = 0;
    std::uint32_t glideSeconds = 0;
    std::uint32_t liftSeconds = 0;
    bool hasDt = false;
    std::uint32_t dtSeconds = 0;
    std::uint8_t dtDay = 0;
    int dtTenths = 0;
    int dtSinkMillis = 0;

    // On the continued clock, on which a flight never steps back.
    [[nodiscard]] std::uint32_t startClock() const { return startSeconds + startDay * daySeconds; }
    [[nodiscard]] std::uint32_t endClock() const { return endSeconds + endDay * daySeconds; }
    [[nodiscard]] std::uint32_t maxClock() const { return maxSeconds + maxDay * daySeconds; }
    [[nodiscard]] std::uint32_t launchAtClock() const { return launchAtSeconds + launchAtDay * daySeconds; }
    [[nodiscard]] std::uint32_t firstRaiseClock() const { return firstRaiseSeconds + firstRaiseDay * daySeconds; }
    [[nodiscard]] std::uint32_t dtClock() const { return dtSeconds + dtDay * daySeconds; }
    [[nodiscard]] int dtHeightTenths() const { return dtTenths - groundTenths; }
    [[nodiscard]] std::uint32_t lastRaiseClock() const { return lastRaiseSeconds + lastRaiseDay * daySeconds; }
    // The time it was seen in the air.
    [[nodiscard]] std::uint32_t duration() const { return endClock() - startClock(); }
    [[nodiscard]] int maxHeightTenths() const { return maxTenths - groundTenths; }

    // Whether the log proves the maximum flown: Yes when the airborne
    // records alone span it, No when the most it can have flown falls
    // short, Unknown when its bound straddles the maximum, or it has none
    // (never No for a flight whose start was not seen: it has none).
    enum class Maxed { Yes, No, Unknown };
    [[nodiscard]] Maxed maxed() const
    {
        if (duration() >= roundMaxSeconds)
            return Maxed::Yes;
        if (landed && hasDurationMax && durationMax < roundMaxSeconds)
            return Maxed::No;
        return Maxed::Unknown;
    }
    // Whether the height at the maximum can be read: a maximum proved from
    // a start that was seen.
    [[nodiscard]] bool hasHeightAtMax() const { return startSeen && maxed() == Maxed::Yes; }
    // The height over the ground when the maximum ran out; only with
    // hasHeightAtMax.
    [[nodiscard]] int heightAtMaxTenths() const { return atRoundMaxTenths - groundTenths; }
    // The launch height over the ground; only with hasLaunch, which a
    // flight whose start was not seen never has.
    [[nodiscard]] int launchHeightTenths() const { return launchTenths - groundTenths; }

    // Whether the signature holds the raises asked: Yes when enough were
    // found, No when the log shows the whole window before a start it saw
    // and too few, Unknown when it does not (the logger switched on late, a
    // break of the clock, a start not seen).
    enum class Signed { Yes, No, Unknown };
    [[nodiscard]] Signed signedOk() const
    {
        if (raises >= signatureWanted)
            return Signed::Yes;
        return startSeen && signatureCovered ? Signed::No : Signed::Unknown;
    }
};

// Tenths rounded to whole metres, half away from zero, as an altitude
// fly-off scores the height at the maximum: 82.5 m is 83, -82.5 m is -83.
inline constexpr int roundedMetres(int tenths)
{
    return tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10);
}

// "yes", "no" or "unknown", as csv and json write it.
inline const char *maxedName(Flight::Maxed maxed)
{
    return maxed == Flight::Maxed::Yes ? "yes" : maxed == Flight::Maxed::No ? "no" : "unknown";
}

inline const char *signedName(Flight::Signed ok)
{
    return ok == Flight::Signed::Yes ? "yes" : ok == Flight::Signed::No ? "no" : "unknown";
}

#endif
