// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightFinder.h"

// Opens a flight at the record that reached the height limit, or that followed a break in the air.
// Its maximum, launch and end values all start from this one record, and track updates them until
// endFlight reports the flight. The ground window stays as it is, so the landing is judged against
// the same ground.
void FlightFinder::takeOff(const Point &point, bool seen, RaiseCounter::Gap gap)
{
    m_inAir = true;
    // track moves m_lastTrack on only after this returns, so it is still the record before the
    // take-off, from which endFlight measures durationMax.
    m_beforeFlight = m_lastTrack;
    m_spikesSinceAirborne = 0;
    m_flight = Flight {};
    m_flight.number = ++m_flights;
    m_flight.startSeen = seen;
    m_flight.startSeconds = m_flight.endSeconds = stampOf(point.seconds);
    m_flight.startDay = m_flight.endDay = day();
    m_flight.groundTenths = m_window.ground();
    m_flight.maxTenths = point.tenths;
    m_flight.maxSeconds = m_flight.startSeconds;
    m_flight.maxDay = m_flight.startDay;
    m_flight.records = 1;
    m_flight.roundMaxSeconds = m_rules.roundMaxSeconds;
    m_flight.atRoundMaxTenths = point.tenths;
    m_flight.launchWindow = m_rules.launchSeconds;
    m_flight.launchTenths = point.tenths;
    m_flight.launchAtSeconds = m_flight.startSeconds;
    m_flight.launchAtDay = m_flight.startDay;
    // A continued time is below 2^25 s, a maximum a day: the sums cannot
    // wrap.
    m_maxEnds = point.seconds + m_rules.roundMaxSeconds;
    m_launchEnds = point.seconds + m_rules.launchSeconds;
    if (m_raises)
        m_raises->takeOff(m_flight, point, gap);
    if (m_phases)
        m_phases->start(point, day());
}
