// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTS_H
#define FLIGHTS_H

#include "RecordRules.h"

#include <cstdint>
#include <vector>

// The two heights of the flights rule, in tenths, as the altitude bytes give
// them: the rule compares integers only.
struct FlightRules
{
    int aboveTenths = 50;  // a model this far above the ground is in the air
    int spikeTenths = 500; // a lone record this far off both neighbours is corrupt
    // A contest round's maximum flight time, in seconds; 0 for none.
    std::uint32_t roundMaxSeconds = 0;
    // The launch window: seconds from a flight's start in which its highest
    // record is its launch height; 0 for none.
    std::uint32_t launchSeconds = 0;
};

// Valid launch windows: a second to ten minutes.
inline constexpr std::uint32_t minLaunchSeconds = 1;
inline constexpr std::uint32_t maxLaunchSeconds = 600;

// Valid maximums: a second to a day.
inline constexpr std::uint32_t minRoundMaxSeconds = 1;
inline constexpr std::uint32_t maxRoundMaxSeconds = 86400;

// Valid heights: 0.1 to the span of valid altitudes, 1222.2.
inline constexpr int minHeightTenths = 1;
inline constexpr int maxHeightTenths = 12222;

// A record so far in time from both neighbours, the same way, is corrupt too.
inline constexpr std::uint32_t spikeSeconds = 60;
// The ground is the lowest reading of the last ten minutes on the ground.
inline constexpr std::uint32_t groundWindowSeconds = 600;

// One flight, as its record after shows it over.
struct Flight
{
    std::uint64_t number = 0;       // within the log, from 1
    std::uint32_t startSeconds = 0; // the first airborne record
    std::uint32_t endSeconds = 0;   // the last airborne record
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

    // The time it was seen in the air. A flight never spans a step back.
    [[nodiscard]] std::uint32_t duration() const { return endSeconds - startSeconds; }
    [[nodiscard]] int maxHeightTenths() const { return maxTenths - groundTenths; }

    // Whether the log proves the maximum flown: Yes when the airborne
    // records alone span it, No when the most it can have flown falls
    // short, Unknown when its bound straddles the maximum, or it has none.
    enum class Maxed { Yes, No, Unknown };
    [[nodiscard]] Maxed maxed() const
    {
        if (duration() >= roundMaxSeconds)
            return Maxed::Yes;
        if (landed && hasDurationMax && durationMax < roundMaxSeconds)
            return Maxed::No;
        return Maxed::Unknown;
    }
    // The height over the ground when the maximum ran out; only for Yes.
    [[nodiscard]] int heightAtMaxTenths() const { return atRoundMaxTenths - groundTenths; }
    // The launch height over the ground; only with hasLaunch.
    [[nodiscard]] int launchHeightTenths() const { return launchTenths - groundTenths; }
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

// Finds the flights of one log in one pass, in constant memory: it holds one
// valid record back, to know whether it is a spike, and the ground window,
// which keeps at most one entry per altitude value.
//
// Spikes: a valid record with a valid record on each side that it leaves and
// returns to, the opposite ways, by more than the spike height, or by more
// than spikeSeconds. They take no further part. The rest is the track.
//
// On the ground, a track record at or above ground + above starts a flight;
// any other joins the ground window, and the ground becomes the window's
// lowest reading within groundWindowSeconds. In the air, a record earlier
// than the one before ends the flight unlanded and is read again as on the
// ground; one below ground + above lands it and restarts the window; any
// other is one more airborne record. The log's end ends a flight unlanded.
class FlightFinder
{
public:
    // A valid record as the rule sees it.
    struct Point
    {
        std::uint32_t seconds;
        int tenths;
    };

    explicit FlightFinder(FlightRules rules = {})
        : m_rules(rules)
    {}

    // Takes every record of the log in order; calls onFlight(const Flight &)
    // for each flight that this record shows over, and onPoint(const Point &,
    // bool spike) for each valid record once it is known to be a spike or
    // part of the track, in log order, one record late.
    template <typename OnFlight, typename OnPoint>
    void add(const AltData &record, OnFlight &&onFlight, OnPoint &&onPoint);
    template <typename OnFlight>
    void add(const AltData &record, OnFlight &&onFlight)
    {
        add(record, onFlight, [](const Point &, bool) {});
    }
    // The same for a valid record already read, as a viewer keeps it.
    template <typename OnFlight, typename OnPoint>
    void addPoint(const Point &next, OnFlight &&onFlight, OnPoint &&onPoint);

    // The end of the log: the held record is no spike, and a flight in the
    // air ends unlanded.
    template <typename OnFlight, typename OnPoint>
    void finish(OnFlight &&onFlight, OnPoint &&onPoint);
    template <typename OnFlight>
    void finish(OnFlight &&onFlight)
    {
        finish(onFlight, [](const Point &, bool) {});
    }

    [[nodiscard]] std::uint64_t flights() const { return m_flights; }
    // The flights that proved the round's maximum flown.
    [[nodiscard]] std::uint64_t maxes() const { return m_maxes; }
    // Every spike of the log so far.
    [[nodiscard]] std::uint64_t spikes() const { return m_spikes; }
    // The flight in the air as the records taken so far show it, before it
    // is over; nullptr on the ground. A log read live shows it so.
    [[nodiscard]] const Flight *inAir() const { return m_inAir ? &m_flight : nullptr; }
    // The valid record held back for the spike check, if one is.
    [[nodiscard]] bool held(Point &point) const
    {
        if (m_held == 0)
            return false;
        point = m_point;
        return true;
    }

private:
    [[nodiscard]] bool isSpike(const Point &before, const Point &point, const Point &after) const;
    template <typename OnFlight>
    void track(const Point &point, OnFlight &onFlight);
    void onGround(const Point &point, bool stepBack);
    void takeOff(const Point &point);
    void restartWindow(const Point &point);
    template <typename OnFlight>
    void endFlight(bool landed, const Point &after, OnFlight &onFlight, bool logEnd = false);

    FlightRules m_rules;

    // The spike check: the valid records before, at and after the one held.
    int m_held = 0; // 0, 1 or 2 records seen
    Point m_before {};
    Point m_point {};

    bool m_anyTrack = false;
    Point m_lastTrack {};
    int m_ground = 0;
    // Rising altitudes, rising times: the front is the window's lowest.
    // Strictly rising altitudes hold at most one entry per altitude value,
    // 12,223 of them, so a ring of 16,384 never fills: no allocation as it
    // runs.
    static constexpr std::uint32_t windowRing = 16384;
    std::vector<Point> m_window = std::vector<Point>(windowRing);
    std::uint32_t m_windowFront = 0; // the lowest
    std::uint32_t m_windowEnd = 0;   // one past the newest

    bool m_inAir = false;
    Flight m_flight;
    Point m_beforeFlight {}; // the last track record before the take-off
    std::uint64_t m_spikesSinceAirborne = 0;

    std::uint64_t m_flights = 0;
    std::uint64_t m_spikes = 0;
    std::uint64_t m_maxes = 0;
};

inline bool FlightFinder::isSpike(const Point &before, const Point &point, const Point &after) const
{
    // Without short cuts: on a damaged or random log the outcome is a coin
    // toss, and a branch per comparison would be mispredicted half the time.
    const int spike = m_rules.spikeTenths;
    const int a = point.tenths, b = before.tenths, c = after.tenths;
    const bool up = (a - b > spike) & (a - c > spike);
    const bool down = (b - a > spike) & (c - a > spike);
    // Signed: a time may lie either side of its neighbours. A time stamp
    // is at most 933,555 seconds, well inside an int.
    const auto t = int(point.seconds);
    const auto tb = int(before.seconds);
    const auto ta = int(after.seconds);
    const auto gap = int(spikeSeconds);
    const bool later = (t - tb > gap) & (t - ta > gap);
    const bool earlier = (tb - t > gap) & (ta - t > gap);
    return up | down | later | earlier;
}

template <typename OnFlight, typename OnPoint>
void FlightFinder::add(const AltData &record, OnFlight &&onFlight, OnPoint &&onPoint)
{
    if (isValidRecord(record))
        addPoint(Point {secondsOf(record), tenthsOf(record)}, onFlight, onPoint);
}

template <typename OnFlight, typename OnPoint>
void FlightFinder::addPoint(const Point &next, OnFlight &&onFlight, OnPoint &&onPoint)
{
    if (m_held == 0) {
        m_point = next;
        m_held = 1;
        return;
    }
    // The first record has no record before it, so is never a spike.
    const bool spike = m_held == 2 && isSpike(m_before, m_point, next);
    onPoint(static_cast<const Point &>(m_point), spike);
    if (!spike) {
        track(m_point, onFlight);
    } else {
        ++m_spikes;
        ++m_spikesSinceAirborne;
    }
    m_before = m_point;
    m_point = next;
    m_held = 2;
}

template <typename OnFlight, typename OnPoint>
void FlightFinder::finish(OnFlight &&onFlight, OnPoint &&onPoint)
{
    // The last record has no record after it, so is never a spike.
    if (m_held > 0) {
        onPoint(static_cast<const Point &>(m_point), false);
        track(m_point, onFlight);
    }
    m_held = 0;
    if (m_inAir)
        endFlight(false, m_lastTrack, onFlight, true);
}

template <typename OnFlight>
void FlightFinder::track(const Point &point, OnFlight &onFlight)
{
    if (!m_anyTrack) {
        m_anyTrack = true;
        m_ground = point.tenths;
        restartWindow(point);
        m_lastTrack = point;
        return;
    }
    const bool stepBack = point.seconds < m_lastTrack.seconds;
    if (m_inAir) {
        if (stepBack) {
            endFlight(false, point, onFlight);
            onGround(point, true);
        } else if (point.tenths < m_ground + m_rules.aboveTenths) {
            endFlight(true, point, onFlight);
            restartWindow(point);
        } else {
            m_flight.spikes += m_spikesSinceAirborne;
            m_spikesSinceAirborne = 0;
            ++m_flight.records;
            m_flight.endSeconds = point.seconds;
            if (point.tenths > m_flight.maxTenths) {
                m_flight.maxTenths = point.tenths;
                m_flight.maxSeconds = point.seconds;
            }
            // Times never fall within a flight, so this ends as the last
            // record at or before the maximum. A time stamp is at most
            // 933,555 s, a maximum a day: the sum cannot wrap.
            if (point.seconds <= m_flight.startSeconds + m_rules.roundMaxSeconds)
                m_flight.atRoundMaxTenths = point.tenths;
            // The same for the launch window: strictly higher, so that the
            // first record at the top is its time; a record past the window
            // makes it whole.
            if (point.seconds <= m_flight.startSeconds + m_flight.launchWindow) {
                if (point.tenths > m_flight.launchTenths) {
                    m_flight.launchTenths = point.tenths;
                    m_flight.launchAtSeconds = point.seconds;
                }
            } else {
                m_flight.hasLaunch = m_flight.launchWindow != 0;
            }
        }
    } else {
        onGround(point, stepBack);
    }
    m_lastTrack = point;
}

inline void FlightFinder::onGround(const Point &point, bool stepBack)
{
    if (point.tenths >= m_ground + m_rules.aboveTenths) {
        takeOff(point);
        return;
    }
    if (stepBack) {
        restartWindow(point);
        return;
    }
    constexpr std::uint32_t mask = windowRing - 1;
    while (m_windowEnd != m_windowFront && m_window[(m_windowEnd - 1) & mask].tenths >= point.tenths)
        --m_windowEnd;
    m_window[m_windowEnd++ & mask] = point;
    // Within the window: t - 600 <= t' <= t, without going below zero.
    while (m_window[m_windowFront & mask].seconds + groundWindowSeconds < point.seconds)
        ++m_windowFront;
    m_ground = m_window[m_windowFront & mask].tenths;
}

inline void FlightFinder::restartWindow(const Point &point)
{
    m_windowFront = 0;
    m_windowEnd = 1;
    m_window[0] = point;
    m_ground = point.tenths;
}

inline void FlightFinder::takeOff(const Point &point)
{
    m_inAir = true;
    m_beforeFlight = m_lastTrack;
    m_spikesSinceAirborne = 0;
    m_flight = Flight {};
    m_flight.number = ++m_flights;
    m_flight.startSeconds = m_flight.endSeconds = point.seconds;
    m_flight.groundTenths = m_ground;
    m_flight.maxTenths = point.tenths;
    m_flight.maxSeconds = point.seconds;
    m_flight.records = 1;
    m_flight.roundMaxSeconds = m_rules.roundMaxSeconds;
    m_flight.atRoundMaxTenths = point.tenths;
    m_flight.launchWindow = m_rules.launchSeconds;
    m_flight.launchTenths = point.tenths;
    m_flight.launchAtSeconds = point.seconds;
}

template <typename OnFlight>
void FlightFinder::endFlight(bool landed, const Point &after, OnFlight &onFlight, bool logEnd)
{
    m_inAir = false;
    m_flight.landed = landed;
    // A landing or a step back inside the launch window ends it with what
    // was flown; the log's end only where its last record closes it.
    if (m_flight.launchWindow != 0)
        m_flight.hasLaunch
            = m_flight.hasLaunch || !logEnd || m_lastTrack.seconds >= m_flight.startSeconds + m_flight.launchWindow;
    // The most it can have flown: from the last reading before the take-off
    // to the first after the landing. Not when the take-off followed a step
    // back, where the record before is later.
    if (landed && m_beforeFlight.seconds <= m_flight.startSeconds) {
        m_flight.hasDurationMax = true;
        m_flight.durationMax = after.seconds - m_beforeFlight.seconds;
    }
    if (m_rules.roundMaxSeconds != 0 && m_flight.maxed() == Flight::Maxed::Yes)
        ++m_maxes;
    onFlight(static_cast<const Flight &>(m_flight));
}

#endif
