// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTFINDER_H
#define FLIGHTFINDER_H

#include "Flight.h"
#include "FlightRules.h"
#include "GroundWindow.h"
#include "LogClock.h"
#include "PhaseFinder.h"
#include "RaiseCounter.h"
#include "RecordRules.h"
#include "SpikeFilter.h"

#include <cstdint>
#include <optional>

// Finds the flights of one log in one pass, in constant memory: it holds one
// valid record back, to know whether it is a spike, and the ground window,
// which keeps at most one entry per altitude value.
//
// Spikes (SpikeFilter) take no further part. The rest is the track.
//
// The track's times are read on the continued clock (LogClock): midnight
// is no step back, and a reset always is.
//
// On the ground, a track record at or above ground + above starts a flight;
// any other joins the ground window, and the ground becomes the window's
// lowest reading within groundWindowSeconds (GroundWindow). In the air, a
// record earlier than the one before ends the flight unlanded and is read
// again as on the ground; one below ground + above lands it and restarts the
// window; one more than spikeSeconds after the one before ends the flight
// unlanded, the clock broken, and starts another there; any other is one
// more airborne record. The log's end ends a flight unlanded. A flight that
// starts at the first record after a step back or a break in the air was
// not seen to start (Flight::startSeen).
//
// With a signature window, the ground's records pass to a RaiseCounter too,
// which gives each flight the raises before its start.
class FlightFinder
{
public:
    using Point = RulePoint;

    explicit FlightFinder(FlightRules rules = {})
        : m_rules(rules)
        , m_filter(rules.spikeTenths)
    {
        if (rules.signatureSeconds != 0)
            m_raises.emplace(rules);
        if (rules.phases)
            m_phases.emplace();
    }

    // Takes every record of the log in order; calls onFlight(const Flight &)
    // for each flight that this record shows over, and onPoint(const Point &,
    // bool spike, std::uint32_t day) for each valid record once it is known
    // to be a spike or part of the track, in log order, one record late,
    // with the midnights the clock had passed there: on the continued clock
    // it stands at point.seconds + day * daySeconds.
    template <typename OnFlight, typename OnPoint>
    void add(const AltData &record, OnFlight &&onFlight, OnPoint &&onPoint);
    template <typename OnFlight>
    void add(const AltData &record, OnFlight &&onFlight)
    {
        add(record, onFlight, [](const Point &, bool, std::uint32_t) {});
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
        finish(onFlight, [](const Point &, bool, std::uint32_t) {});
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
    [[nodiscard]] bool held(Point &point) const { return m_filter.held(point); }
    // The raises on the ground; nullptr when no signature is counted.
    [[nodiscard]] const RaiseCounter *raises() const { return m_raises ? &*m_raises : nullptr; }
    // The phases of the flight onFlight is given, while it runs; nullptr
    // when phases are not looked for.
    [[nodiscard]] const PhaseFinder *phases() const { return m_phases ? &*m_phases : nullptr; }

private:
    template <typename OnFlight>
    void track(const Point &point, OnFlight &onFlight);
    void onGround(const Point &point, bool stepBack);
    void takeOff(const Point &point, bool seen, RaiseCounter::Gap gap);
    // The track record being read, on the continued clock: its day and
    // its stamp.
    [[nodiscard]] std::uint8_t day() const { return std::uint8_t(m_clock.days()); }
    [[nodiscard]] std::uint32_t stampOf(std::uint32_t continued) const { return continued - m_clock.offset(); }
    template <typename OnFlight>
    void endFlight(bool landed, const Point &after, OnFlight &onFlight, bool logEnd = false);

    FlightRules m_rules;
    SpikeFilter m_filter;
    LogClock m_clock; // over the track's stamps
    GroundWindow m_window;
    std::optional<RaiseCounter> m_raises;
    std::optional<PhaseFinder> m_phases;

    bool m_anyTrack = false;
    Point m_lastTrack {}; // on the continued clock

    bool m_inAir = false;
    Flight m_flight;
    Point m_beforeFlight {}; // the last track record before the take-off
    // On the continued clock: when the flight's maximum and its launch
    // window run out.
    std::uint32_t m_maxEnds = 0;
    std::uint32_t m_launchEnds = 0;
    std::uint64_t m_spikesSinceAirborne = 0;

    std::uint64_t m_flights = 0;
    std::uint64_t m_spikes = 0;
    std::uint64_t m_maxes = 0;
};

template <typename OnFlight, typename OnPoint>
void FlightFinder::add(const AltData &record, OnFlight &&onFlight, OnPoint &&onPoint)
{
    if (isValidRecord(record))
        addPoint(Point {secondsOf(record), tenthsOf(record)}, onFlight, onPoint);
}

template <typename OnFlight, typename OnPoint>
void FlightFinder::addPoint(const Point &next, OnFlight &&onFlight, OnPoint &&onPoint)
{
    m_filter.add(next, [&](const Point &point, bool spike) {
        if (!spike) {
            const Point continued {m_clock.next(point.seconds), point.tenths};
            onPoint(point, false, m_clock.days());
            track(continued, onFlight);
        } else {
            onPoint(point, true, m_clock.days());
            ++m_spikes;
            ++m_spikesSinceAirborne;
        }
    });
}

template <typename OnFlight, typename OnPoint>
void FlightFinder::finish(OnFlight &&onFlight, OnPoint &&onPoint)
{
    m_filter.finish([&](const Point &point, bool) {
        const Point continued {m_clock.next(point.seconds), point.tenths};
        onPoint(point, false, m_clock.days());
        track(continued, onFlight);
    });
    if (m_inAir)
        endFlight(false, m_lastTrack, onFlight, true);
}

template <typename OnFlight>
void FlightFinder::track(const Point &point, OnFlight &onFlight)
{
    if (!m_anyTrack) {
        m_anyTrack = true;
        m_window.restart(point);
        if (m_raises)
            m_raises->onGround(point, stampOf(point.seconds), day(), point.tenths, RaiseCounter::Gap::Reset);
        m_lastTrack = point;
        return;
    }
    const bool stepBack = point.seconds < m_lastTrack.seconds;
    if (m_inAir) {
        if (stepBack) {
            endFlight(false, point, onFlight);
            onGround(point, true);
        } else if (point.tenths < m_window.ground() + m_rules.aboveTenths) {
            endFlight(true, point, onFlight);
            m_window.restart(point);
            if (m_raises)
                m_raises->landed(point,
                    point.seconds - m_lastTrack.seconds > spikeSeconds ? RaiseCounter::Gap::Unseen
                                                                       : RaiseCounter::Gap::None);
        } else if (point.seconds - m_lastTrack.seconds > spikeSeconds) {
            // Nothing was seen of the time between: the clock broke.
            endFlight(false, point, onFlight);
            takeOff(point, false, RaiseCounter::Gap::Unseen);
        } else {
            m_flight.spikes += m_spikesSinceAirborne;
            m_spikesSinceAirborne = 0;
            ++m_flight.records;
            if (m_phases)
                m_phases->add(point, day());
            m_flight.endSeconds = stampOf(point.seconds);
            m_flight.endDay = day();
            if (point.tenths > m_flight.maxTenths) {
                m_flight.maxTenths = point.tenths;
                m_flight.maxSeconds = m_flight.endSeconds;
                m_flight.maxDay = m_flight.endDay;
            }
            // Times never fall within a flight, so this ends as the last
            // record at or before the maximum.
            if (point.seconds <= m_maxEnds)
                m_flight.atRoundMaxTenths = point.tenths;
            // The same for the launch window: strictly higher, so that the
            // first record at the top is its time; a record past the window
            // makes it whole.
            if (point.seconds <= m_launchEnds) {
                if (point.tenths > m_flight.launchTenths) {
                    m_flight.launchTenths = point.tenths;
                    m_flight.launchAtSeconds = m_flight.endSeconds;
                    m_flight.launchAtDay = m_flight.endDay;
                }
            } else {
                m_flight.hasLaunch = m_flight.launchWindow != 0 && m_flight.startSeen;
            }
        }
    } else {
        onGround(point, stepBack);
    }
    m_lastTrack = point;
}

inline void FlightFinder::onGround(const Point &point, bool stepBack)
{
    if (!m_raises) {
        // The common case, as lean as it was.
        if (point.tenths >= m_window.ground() + m_rules.aboveTenths)
            takeOff(point, !stepBack, RaiseCounter::Gap::None);
        else if (stepBack)
            m_window.restart(point);
        else
            m_window.add(point);
        return;
    }
    const RaiseCounter::Gap gap = stepBack                   ? RaiseCounter::Gap::Reset
        : point.seconds - m_lastTrack.seconds > spikeSeconds ? RaiseCounter::Gap::Unseen
                                                             : RaiseCounter::Gap::None;
    const int ground = m_window.ground();
    if (point.tenths >= ground + m_rules.aboveTenths) {
        takeOff(point, !stepBack, gap);
        return;
    }
    if (stepBack)
        m_window.restart(point);
    else
        m_window.add(point);
    m_raises->onGround(point, stampOf(point.seconds), day(), stepBack ? point.tenths : ground, gap);
}

template <typename OnFlight>
void FlightFinder::endFlight(bool landed, const Point &after, OnFlight &onFlight, bool logEnd)
{
    m_inAir = false;
    m_flight.landed = landed;
    // A landing or a step back inside the launch window ends it with what
    // was flown; the log's end only where its last record closes it.
    if (m_flight.launchWindow != 0)
        m_flight.hasLaunch = m_flight.startSeen
            && (m_flight.hasLaunch || !logEnd || m_lastTrack.seconds >= m_flight.startClock() + m_flight.launchWindow);
    // The most it can have flown: from the last reading before the take-off
    // to the first after the landing. Not when the take-off was not seen,
    // where the record before says nothing of it.
    if (landed && m_flight.startSeen) {
        m_flight.hasDurationMax = true;
        m_flight.durationMax = after.seconds - m_beforeFlight.seconds;
    }
    if (m_rules.roundMaxSeconds != 0 && m_flight.maxed() == Flight::Maxed::Yes)
        ++m_maxes;
    if (m_phases)
        m_phases->finish(m_flight, m_flight.hasLaunch ? m_flight.launchAtClock() : 0);
    onFlight(static_cast<const Flight &>(m_flight));
}

#endif
