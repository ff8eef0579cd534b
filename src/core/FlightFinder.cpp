// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightFinder.h"

void FlightFinder::takeOff(const Point &point)
{
    m_inAir = true;
    m_beforeFlight = m_lastTrack;
    m_spikesSinceAirborne = 0;
    m_flight = Flight {};
    m_flight.number = ++m_flights;
    m_flight.startSeconds = m_flight.endSeconds = point.seconds;
    m_flight.groundTenths = m_window.ground();
    m_flight.maxTenths = point.tenths;
    m_flight.maxSeconds = point.seconds;
    m_flight.records = 1;
    m_flight.roundMaxSeconds = m_rules.roundMaxSeconds;
    m_flight.atRoundMaxTenths = point.tenths;
    m_flight.launchWindow = m_rules.launchSeconds;
    m_flight.launchTenths = point.tenths;
    m_flight.launchAtSeconds = point.seconds;
}
