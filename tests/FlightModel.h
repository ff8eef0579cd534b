// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTMODEL_H
#define FLIGHTMODEL_H

// The flights rule read plainly, written apart from the streaming finder:
// the whole list of valid records in memory, spikes marked by looking both
// ways, and the ground window searched afresh for every record. The finder
// must agree with it on every log.

#include "Flights.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct ModelPoint
{
    long seconds;
    int tenths;
};

// Times are on the continued clock: the stamp plus a day for each midnight
// the clock passed since it was last reset.
struct ModelFlight
{
    long start = 0, end = 0;
    bool startSeen = true;
    long durationMax = -1; // -1: none
    bool landed = false;
    int ground = 0;
    int top = 0;
    long topAt = 0;
    long records = 0;
    long spikes = 0;
    std::string maxed;      // yes, no or unknown; empty with no maximum set
    long heightAtMax = -1;  // tenths over the ground, for yes alone
    long launch = 0;        // the launch window; 0 for none
    bool hasLaunch = false; // the window whole
    long launchHeight = 0;  // tenths over the ground
    long launchAt = 0;
    // The signature: the window (0 for none), the raises in it with the
    // first and the last, whether the log shows it whole, else since when;
    // and the raises asked (0 for none) with the verdict.
    long signatureWindow = 0;
    long raises = 0;
    long firstRaise = 0, lastRaise = 0;
    bool covered = false;
    long unbroken = 0;
    bool fromLogStart = false;
    long wanted = 0;
    std::string signatureOk;

    [[nodiscard]] std::string signature() const
    {
        if (signatureWindow == 0)
            return {};
        return " signature " + std::to_string(raises)
            + (raises ? " " + std::to_string(firstRaise) + ".." + std::to_string(lastRaise) : std::string())
            + (covered ? " covered" : " uncovered") + " unbroken " + std::to_string(unbroken)
            + (fromLogStart ? " from the log's start" : " from a break")
            + (wanted ? " ok " + signatureOk + " of " + std::to_string(wanted) : std::string());
    }

    [[nodiscard]] std::string describe() const
    {
        return std::string(startSeen ? "" : "unseen ") + "start " + std::to_string(start) + " end "
            + std::to_string(end) + " max " + (durationMax < 0 ? std::string("-") : std::to_string(durationMax))
            + (landed ? " landed" : " in air") + " ground " + std::to_string(ground) + " top " + std::to_string(top)
            + "@" + std::to_string(topAt) + " records " + std::to_string(records) + " spikes " + std::to_string(spikes)
            + (maxed.empty()
                    ? std::string()
                    : " maxed " + maxed + (heightAtMax < 0 ? std::string() : " at " + std::to_string(heightAtMax)))
            + (launch == 0 ? std::string()
                           : " launch " + std::to_string(launch)
                        + (hasLaunch ? " " + std::to_string(launchHeight) + "@" + std::to_string(launchAt)
                                     : std::string(" -")))
            + signature();
    }
};

struct ModelResult
{
    std::vector<ModelFlight> flights;
    long spikes = 0;
};

// The finder's flight in the model's words, so that the two compare.
inline ModelFlight modelOf(const Flight &flight)
{
    ModelFlight m;
    m.start = flight.startClock();
    m.end = flight.endClock();
    m.startSeen = flight.startSeen;
    m.durationMax = flight.hasDurationMax ? long(flight.durationMax) : -1;
    m.landed = flight.landed;
    m.ground = flight.groundTenths;
    m.top = flight.maxTenths;
    m.topAt = flight.maxClock();
    m.records = long(flight.records);
    m.spikes = long(flight.spikes);
    if (flight.roundMaxSeconds != 0) {
        m.maxed = maxedName(flight.maxed());
        if (flight.hasHeightAtMax())
            m.heightAtMax = flight.heightAtMaxTenths();
    }
    m.launch = flight.launchWindow;
    if (flight.launchWindow != 0 && flight.hasLaunch) {
        m.hasLaunch = true;
        m.launchHeight = flight.launchHeightTenths();
        m.launchAt = flight.launchAtClock();
    }
    m.signatureWindow = flight.signatureWindow;
    if (flight.signatureWindow != 0) {
        m.raises = flight.raises;
        if (flight.raises) {
            m.firstRaise = flight.firstRaiseClock();
            m.lastRaise = flight.lastRaiseClock();
        }
        m.covered = flight.signatureCovered;
        m.unbroken = flight.unbrokenSeconds;
        m.fromLogStart = flight.unbrokenFromLogStart;
        m.wanted = flight.signatureWanted;
        if (flight.signatureWanted)
            m.signatureOk = signedName(flight.signedOk());
    }
    return m;
}

// The signature's settings: the raise in tenths, the window in seconds (0
// for none), the raises asked (0 for none).
struct ModelSignature
{
    int raise = 15;
    long window = 0;
    long wanted = 0;
};

// The signature read plainly, over the whole track at once: a break lies
// between two track records when the clock steps back or more than 60 s
// pass; a raise lies between two low records of the ground with only ground
// records between them, none low and one at least high, and no break; its
// peak is the first highest of them, at most 10 s from each low record.
inline void modelSignatures(ModelResult &result, const std::vector<ModelPoint> &on,
    const std::vector<std::size_t> &track, const std::vector<bool> &onGroundAt, const std::vector<bool> &landingAt,
    const std::vector<bool> &startAt, const std::vector<int> &groundAt, const ModelSignature &signature)
{
    const auto t = [&](std::size_t k) { return on[track[k]].seconds; };
    const auto height = [&](std::size_t k) { return on[track[k]].tenths - groundAt[k]; };
    const auto low = [&](std::size_t k) { return 2 * height(k) <= signature.raise; };
    std::vector<bool> breakAt(track.size(), false), resetAt(track.size(), false);
    breakAt[0] = resetAt[0] = true;
    for (std::size_t k = 1; k < track.size(); ++k) {
        resetAt[k] = t(k) < t(k - 1);
        breakAt[k] = resetAt[k] || t(k) - t(k - 1) > 60;
    }
    std::vector<std::size_t> peaks;
    for (std::size_t a = 0; a < track.size(); ++a) {
        if (!onGroundAt[a] || !low(a))
            continue;
        std::size_t b = a + 1;
        while (b < track.size() && onGroundAt[b] && !breakAt[b] && !landingAt[b] && !low(b))
            ++b;
        if (b == a + 1 || b == track.size() || !onGroundAt[b] || breakAt[b] || landingAt[b])
            continue;
        std::size_t peak = a + 1;
        for (std::size_t k = a + 1; k < b; ++k)
            if (height(k) > height(peak))
                peak = k;
        if (height(peak) >= signature.raise && t(peak) - t(a) <= 10 && t(b) - t(peak) <= 10)
            peaks.push_back(peak);
    }
    std::size_t flight = 0;
    for (std::size_t k = 0; k < track.size(); ++k) {
        if (!startAt[k])
            continue;
        ModelFlight &f = result.flights[flight++];
        f.signatureWindow = signature.window;
        f.wanted = signature.wanted;
        // Back from the start to the last break, the last reset, the last
        // landing and the start before.
        std::size_t lastBreak = k, lastReset = k, lastLanding = track.size(), previousStart = track.size();
        while (!breakAt[lastBreak])
            --lastBreak;
        while (!resetAt[lastReset])
            --lastReset;
        for (std::size_t j = k; j-- > 0;) {
            if (landingAt[j] && lastLanding == track.size())
                lastLanding = j;
            if (startAt[j]) {
                previousStart = j;
                break;
            }
        }
        for (const std::size_t p : peaks)
            if (p < k && p >= lastReset && (previousStart == track.size() || p > previousStart)
                && t(p) >= t(k) - signature.window) {
                if (f.raises++ == 0)
                    f.firstRaise = t(p);
                f.lastRaise = t(p);
            }
        f.unbroken = t(k) - t(lastBreak);
        f.fromLogStart = lastBreak == 0;
        f.covered = (lastLanding != track.size() && lastLanding >= lastBreak) || f.unbroken >= signature.window;
        if (signature.wanted)
            f.signatureOk = f.raises >= signature.wanted ? "yes" : f.startSeen && f.covered ? "no" : "unknown";
    }
}

// roundMax: a contest round's maximum in seconds, 0 for none; launch: the
// launch window in seconds, 0 for none.
inline ModelResult modelFlights(const std::vector<ModelPoint> &points, int above, int spike, long roundMax = 0,
    long launch = 0, ModelSignature signature = {})
{
    ModelResult result;
    const std::size_t n = points.size();
    std::vector<bool> isSpike(n, false);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const ModelPoint &b = points[i - 1], &p = points[i], &a = points[i + 1];
        const bool up = p.tenths - b.tenths > spike && p.tenths - a.tenths > spike;
        const bool down = b.tenths - p.tenths > spike && a.tenths - p.tenths > spike;
        const bool later = p.seconds - b.seconds > 60 && p.seconds - a.seconds > 60;
        const bool earlier = b.seconds - p.seconds > 60 && a.seconds - p.seconds > 60;
        isSpike[i] = up || down || later || earlier;
        result.spikes += isSpike[i];
    }

    std::vector<std::size_t> track;
    for (std::size_t i = 0; i < n; ++i)
        if (!isSpike[i])
            track.push_back(i);
    if (track.empty())
        return result;

    // The clock, continued over the track: a step back from 23:00:00 or
    // later to before 1:00:00, landing at most a minute after the earlier
    // time a day on, passed midnight (at most 255 times since a reset); any
    // other step back is a reset, after which days count from 0 again.
    std::vector<ModelPoint> on(points);
    long days = 0;
    for (std::size_t k = 1; k < track.size(); ++k) {
        const long earlier = points[track[k - 1]].seconds, later = points[track[k]].seconds;
        if (later < earlier) {
            const long gap = later + 86400 - earlier;
            days = earlier >= 82800 && later < 3600 && gap >= 0 && gap <= 60 && days < 255 ? days + 1 : 0;
        }
        on[track[k]].seconds = later + days * 86400;
    }

    // For the signature, per track record: on the ground, with the ground
    // it was compared with; a landing; a flight's first record.
    std::vector<bool> onGroundAt(track.size(), false), landingAt(track.size(), false), startAt(track.size(), false);
    std::vector<int> groundAt(track.size(), 0);
    onGroundAt[0] = true;
    groundAt[0] = on[track[0]].tenths;

    int ground = on[track[0]].tenths;
    std::vector<ModelPoint> window {on[track[0]]};
    const auto joinWindow = [&](const ModelPoint &p) {
        window.push_back(p);
        int lowest = p.tenths;
        for (const ModelPoint &w : window)
            if (w.seconds >= p.seconds - 600 && w.seconds <= p.seconds)
                lowest = std::min(lowest, w.tenths);
        ground = lowest;
    };
    bool inAir = false;
    ModelFlight flight;
    long before = 0;
    std::size_t firstAirborne = 0, lastAirborne = 0;
    const auto close = [&](bool landed, long after, bool logEnd = false) {
        flight.landed = landed;
        if (landed && flight.startSeen)
            flight.durationMax = after - before;
        for (std::size_t i = firstAirborne; i <= lastAirborne; ++i)
            flight.spikes += isSpike[i];
        if (roundMax > 0) {
            // As a jury reads it: seen aloft for the whole maximum, or
            // certainly down before it; and the height of the last airborne
            // reading when it ran out.
            const long seen = flight.end - flight.start;
            flight.maxed = seen >= roundMax                                          ? "yes"
                : landed && flight.durationMax >= 0 && flight.durationMax < roundMax ? "no"
                                                                                     : "unknown";
            // From a start not seen, no height can be read at the maximum.
            if (flight.maxed == "yes" && flight.startSeen)
                for (std::size_t i = firstAirborne; i <= lastAirborne; ++i)
                    if (!isSpike[i] && on[i].seconds <= flight.start + roundMax)
                        flight.heightAtMax = on[i].tenths - flight.ground;
        }
        // The launch: the first highest track record of the window, whole
        // unless the log ended before its last second.
        flight.launch = launch;
        if (launch > 0 && flight.startSeen && (!logEnd || on[lastAirborne].seconds >= flight.start + launch)) {
            flight.hasLaunch = true;
            long top = -1000000;
            for (std::size_t i = firstAirborne; i <= lastAirborne; ++i)
                if (!isSpike[i] && on[i].seconds <= flight.start + launch && on[i].tenths > top) {
                    top = on[i].tenths;
                    flight.launchAt = on[i].seconds;
                }
            flight.launchHeight = top - flight.ground;
        }
        result.flights.push_back(flight);
        inAir = false;
    };
    const auto onGround = [&](std::size_t k, bool stepBack) {
        const ModelPoint &p = on[track[k]];
        groundAt[k] = stepBack ? p.tenths : ground;
        if (p.tenths >= ground + above) {
            startAt[k] = true;
            inAir = true;
            flight = ModelFlight {};
            // In the air at the first record after a reset: the launch lay
            // somewhere the clock does not tell.
            flight.startSeen = !stepBack;
            flight.start = flight.end = flight.topAt = p.seconds;
            flight.top = p.tenths;
            flight.ground = ground;
            flight.records = 1;
            before = on[track[k - 1]].seconds;
            firstAirborne = lastAirborne = track[k];
        } else if (stepBack) {
            onGroundAt[k] = true;
            window.assign(1, p);
            ground = p.tenths;
        } else {
            onGroundAt[k] = true;
            joinWindow(p);
        }
    };
    for (std::size_t k = 1; k < track.size(); ++k) {
        const ModelPoint &p = on[track[k]];
        const bool stepBack = p.seconds < on[track[k - 1]].seconds;
        if (!inAir) {
            onGround(k, stepBack);
        } else if (stepBack) {
            close(false, 0);
            onGround(k, true);
        } else if (p.tenths < ground + above) {
            close(true, p.seconds);
            onGroundAt[k] = landingAt[k] = true;
            groundAt[k] = p.tenths;
            window.assign(1, p);
            ground = p.tenths;
        } else if (p.seconds - on[track[k - 1]].seconds > 60) {
            // A minute unseen in the air: the clock broke there.
            close(false, 0);
            onGround(k, true);
        } else {
            ++flight.records;
            flight.end = p.seconds;
            lastAirborne = track[k];
            if (p.tenths > flight.top) {
                flight.top = p.tenths;
                flight.topAt = p.seconds;
            }
        }
    }
    if (inAir)
        close(false, 0, true);
    if (signature.window > 0)
        modelSignatures(result, on, track, onGroundAt, landingAt, startAt, groundAt, signature);
    return result;
}

#endif
