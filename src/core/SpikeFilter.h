// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SPIKEFILTER_H
#define SPIKEFILTER_H

#include "FlightRules.h"

#include <cstdint>

// A record so far in time from both neighbours, the same way, is corrupt too.
inline constexpr std::uint32_t spikeSeconds = 60;

// The first part of the flights rule. A spike is a valid record with a
// valid record on each side that it leaves and returns to, the opposite
// ways, by more than the spike height, or by more than spikeSeconds. To
// know, it holds one record back: each is decided one record late, the
// first and the last never spikes.
class SpikeFilter
{
public:
    explicit SpikeFilter(int spikeTenths)
        : m_spikeTenths(spikeTenths)
    {}

    // Takes the next valid record, and calls decided(const RulePoint &,
    // bool spike) for the one held before it, if any.
    template <typename Decided>
    void add(const RulePoint &next, Decided &&decided)
    {
        if (m_held == 0) {
            m_point = next;
            m_held = 1;
            return;
        }
        // The first record has no record before it, so is never a spike.
        const bool spike = m_held == 2 && isSpike(m_before, m_point, next);
        decided(static_cast<const RulePoint &>(m_point), spike);
        m_before = m_point;
        m_point = next;
        m_held = 2;
    }
    // The log's end: the held record has no record after it, so is never
    // a spike.
    template <typename Decided>
    void finish(Decided &&decided)
    {
        if (m_held > 0)
            decided(static_cast<const RulePoint &>(m_point), false);
        m_held = 0;
    }
    // The record held back, if one is.
    [[nodiscard]] bool held(RulePoint &point) const
    {
        if (m_held == 0)
            return false;
        point = m_point;
        return true;
    }

private:
    [[nodiscard]] bool isSpike(const RulePoint &before, const RulePoint &point, const RulePoint &after) const
    {
        // Without short cuts: on a damaged or random log the outcome is a
        // coin toss, and a branch per comparison would be mispredicted half
        // the time.
        const int spike = m_spikeTenths;
        const int a = point.tenths, b = before.tenths, c = after.tenths;
        const bool up = (a - b > spike) & (a - c > spike);
        const bool down = (b - a > spike) & (c - a > spike);
        // Signed: a time may lie either side of its neighbours. A time
        // stamp is at most 933,555 seconds, well inside an int.
        const auto t = int(point.seconds);
        const auto tb = int(before.seconds);
        const auto ta = int(after.seconds);
        const auto gap = int(spikeSeconds);
        const bool later = (t - tb > gap) & (t - ta > gap);
        const bool earlier = (tb - t > gap) & (ta - t > gap);
        return up | down | later | earlier;
    }

    int m_spikeTenths;
    int m_held = 0; // 0, 1 or 2 records seen
    RulePoint m_before {};
    RulePoint m_point {};
};

#endif
