// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef GROUNDWINDOW_H
#define GROUNDWINDOW_H

#include "FlightRules.h"

#include <cstdint>
#include <vector>

// The ground is the lowest reading of the last ten minutes on the ground.
inline constexpr std::uint32_t groundWindowSeconds = 600;

// The second part of the flights rule: the ground under a model on the
// ground, the lowest of its track records within groundWindowSeconds, in
// constant memory. A window of rising altitudes at rising times, whose
// front is the lowest: strictly rising altitudes hold at most one entry
// per altitude value, 12,223 of them, so a ring of 16,384 never fills and
// nothing is allocated as it runs.
class GroundWindow
{
public:
    // The window holds point alone: after a landing, a step back of the
    // clock, or the first record.
    void restart(const RulePoint &point);
    // One more record on the ground. Inline: it runs for every one.
    void add(const RulePoint &point)
    {
        constexpr std::uint32_t mask = ring - 1;
        while (m_end != m_front && m_window[(m_end - 1) & mask].tenths >= point.tenths)
            --m_end;
        m_window[m_end++ & mask] = point;
        // Within the window: t - 600 <= t' <= t, without going below zero.
        while (m_window[m_front & mask].seconds + groundWindowSeconds < point.seconds)
            ++m_front;
        m_ground = m_window[m_front & mask].tenths;
    }
    [[nodiscard]] int ground() const { return m_ground; }

private:
    static constexpr std::uint32_t ring = 16384;
    std::vector<RulePoint> m_window = std::vector<RulePoint>(ring);
    std::uint32_t m_front = 0; // the lowest
    std::uint32_t m_end = 0;   // one past the newest
    int m_ground = 0;
};

#endif
