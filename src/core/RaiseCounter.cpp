// SPDX-License-Identifier: GPL-3.0-or-later

#include "RaiseCounter.h"

RaiseCounter::RaiseCounter(const FlightRules &rules)
    : m_raise(rules.raiseTenths)
    , m_window(rules.signatureSeconds)
    , m_wanted(rules.signatureWanted)
    , m_seconds(ring)
{}

void RaiseCounter::broken(const RulePoint &point, Gap gap)
{
    // No raise spans a break: none ends before the next low record, which
    // starts the next lift afresh.
    m_haveLow = false;
    m_unbrokenFrom = point.seconds;
    m_fromLogStart = !m_any;
    m_sinceLanding = false;
    // After a reset the continued clock starts again below the raises held:
    // their times no longer compare with a start's.
    if (gap == Gap::Reset) {
        m_front = m_end;
        m_count = 0;
    }
}

void RaiseCounter::onGround(const RulePoint &point, std::uint32_t stamp, std::uint8_t day, int ground, Gap gap)
{
    if (gap != Gap::None)
        broken(point, gap);
    m_any = true;
    const int height = point.tenths - ground;
    if (2 * height <= m_raise) {
        if (m_lifted && m_haveLow && m_peakHeight >= m_raise && m_peak.clock - m_lowAt <= raiseSeconds
            && point.seconds - m_peak.clock <= raiseSeconds) {
            ++m_found;
            m_last = m_peak;
            dropBefore(m_peak.clock);
            constexpr std::uint32_t mask = ring - 1;
            if (m_end != m_front && m_seconds[(m_end - 1) & mask].raise.clock == m_peak.clock)
                ++m_seconds[(m_end - 1) & mask].count;
            else
                m_seconds[m_end++ & mask] = Second {m_peak, 1};
            ++m_count;
        }
        m_haveLow = true;
        m_lowAt = point.seconds;
        m_lifted = false;
    } else if (!m_lifted || height > m_peakHeight) {
        m_lifted = true;
        m_peak = Raise {point.seconds, stamp, day, point.tenths};
        m_peakHeight = height;
    }
}

void RaiseCounter::dropBefore(std::uint32_t at)
{
    constexpr std::uint32_t mask = ring - 1;
    while (m_front != m_end && m_seconds[m_front & mask].raise.clock + m_window < at) {
        m_count -= m_seconds[m_front & mask].count;
        ++m_front;
    }
}

void RaiseCounter::landed(const RulePoint &point, Gap gap)
{
    if (gap != Gap::None)
        broken(point, gap);
    m_haveLow = true;
    m_lowAt = point.seconds;
    m_lifted = false;
    m_sinceLanding = true;
}

void RaiseCounter::takeOff(Flight &flight, const RulePoint &point, Gap gap)
{
    if (gap != Gap::None)
        broken(point, gap);
    dropBefore(point.seconds);
    constexpr std::uint32_t mask = ring - 1;
    flight.signatureWindow = m_window;
    flight.signatureWanted = m_wanted;
    flight.raises = m_count;
    if (m_count > 0) {
        const Raise &oldest = m_seconds[m_front & mask].raise;
        const Raise &newest = m_seconds[(m_end - 1) & mask].raise;
        flight.firstRaiseSeconds = oldest.stamp;
        flight.firstRaiseDay = oldest.day;
        flight.lastRaiseSeconds = newest.stamp;
        flight.lastRaiseDay = newest.day;
    }
    flight.unbrokenSeconds = point.seconds - m_unbrokenFrom;
    flight.unbrokenFromLogStart = m_fromLogStart;
    flight.signatureCovered = m_sinceLanding || flight.unbrokenSeconds >= m_window;
    // The raises after it are the next flight's. The ground comes back by
    // a landing or after a break, which both start the lift afresh.
    m_front = m_end;
    m_count = 0;
}
