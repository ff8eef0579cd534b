// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RAISECOUNTER_H
#define RAISECOUNTER_H

#include "Flight.h"
#include "FlightRules.h"

#include <cstdint>
#include <vector>

// The signature before a launch: counts the raises of a model on the
// ground, for the flights finder, in constant memory. Times are on the
// continued clock; heights are a record's tenths over the ground the flights
// rule compares it with.
//
// A record is low when twice its height is at most the raise, high when
// its height is at least the raise. A raise is a low record, then records
// none of them low and at least one high, then a low record, with no break
// between; its time is the first highest of those between, which lies at
// most raiseSeconds after the first low record and before the second.
//
// A break is a step back of the clock that is no midnight, or more than a
// minute unseen between two track records. The raises of a flight are
// those of the window before its start; the window is covered when the log
// ran unbroken from its start on, or from the landing of the flight before.
class RaiseCounter
{
public:
    // What lies between a record and the one before.
    enum class Gap { None, Unseen, Reset };

    struct Raise
    {
        std::uint32_t clock; // on the continued clock
        std::uint32_t stamp; // as logged
        std::uint8_t day;
        int tenths; // the altitude
    };

    explicit RaiseCounter(const FlightRules &rules);

    // A track record on the ground, compared with ground; gap says what lies
    // before it (Reset for the log's first record).
    void onGround(const RulePoint &point, std::uint32_t stamp, std::uint8_t day, int ground, Gap gap);
    // A landing at point, gap after the record before: the next window
    // stops there.
    void landed(const RulePoint &point, Gap gap);
    // A flight starting at point: fills its signature, and starts afresh.
    void takeOff(Flight &flight, const RulePoint &point, Gap gap);

    // Every raise found so far, and the last: a viewer marks them.
    [[nodiscard]] std::uint64_t found() const { return m_found; }
    [[nodiscard]] const Raise &last() const { return m_last; }

private:
    void broken(const RulePoint &point, Gap gap);
    // The raises that lie within the window before at.
    void dropBefore(std::uint32_t at);

    int m_raise;
    std::uint32_t m_window;
    std::uint32_t m_wanted;

    // Since the last low record.
    bool m_haveLow = false;
    std::uint32_t m_lowAt = 0;
    bool m_lifted = false; // records since it, none low
    Raise m_peak {};
    int m_peakHeight = 0;

    // The raises of the window, one entry per second with their count: at
    // most window + 1 seconds, so a ring the next power of two above the
    // longest window never fills.
    struct Second
    {
        Raise raise; // the first of its second
        std::uint32_t count;
    };
    static constexpr std::uint32_t ring = 4096;
    static_assert(ring > maxSignatureSeconds + 1);
    std::vector<Second> m_seconds;
    std::uint32_t m_front = 0;
    std::uint32_t m_end = 0;
    std::uint32_t m_count = 0;

    // Unbroken since: the log's first record or the last break; or since a
    // landing.
    bool m_any = false; // a record seen
    std::uint32_t m_unbrokenFrom = 0;
    bool m_fromLogStart = true;
    bool m_sinceLanding = false;

    std::uint64_t m_found = 0;
    Raise m_last {};
};

#endif
