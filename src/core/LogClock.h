// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGCLOCK_H
#define LOGCLOCK_H

#include <cstdint>

// A logger's clock as the rules read it: its stamps, and a clock that runs
// on past midnight. A logger whose clock runs on UTC passes midnight in the
// flying day wherever UTC midnight falls in daylight, and its next stamp is
// 0:00:xx. Counted 24 hours more from there, a flight across midnight is one
// flight, its durations and its maximum read across it.

inline constexpr std::uint32_t daySeconds = 86400;
// Midnight is a step of at most this many seconds forward, across it: the
// longest gap between two records of one flight.
inline constexpr std::uint32_t midnightGapSeconds = 60;
// The days a log can run on: a log passing midnight more often than this is
// no logger's, and its further midnights are read as clock resets. It keeps
// every continued time below 2^25 seconds.
inline constexpr std::uint32_t maxClockDays = 255;

// Whether the clock stepping back from earlier to later passed midnight:
// earlier at or after 23:00:00, later before 1:00:00, and later 24 hours on
// at most a minute after earlier.
inline constexpr bool passesMidnight(std::uint32_t earlier, std::uint32_t later)
{
    return earlier >= 23 * 3600 && later < 3600 && later + daySeconds >= earlier
        && later + daySeconds <= earlier + midnightGapSeconds;
}

// The continued clock over a log's records in order: each stamp plus 24
// hours for every midnight passed before it. Any other step back is a reset:
// the day count starts again at 0, so that a reset always steps back on the
// continued clock too, and only a reset does.
class LogClock
{
public:
    // The next record's stamp; returns its continued seconds. Inline: it
    // runs for every record of the track, and the clock seldom steps back.
    std::uint32_t next(std::uint32_t stamp)
    {
        // The first record: nothing is earlier than 0.
        if (stamp < m_last)
            stepBack(stamp);
        m_last = stamp;
        return stamp + m_offset;
    }
    // Midnights passed since the last reset, as the last record stands.
    [[nodiscard]] std::uint32_t days() const { return m_days; }
    // What they add to a stamp, in seconds.
    [[nodiscard]] std::uint32_t offset() const { return m_offset; }

private:
    void stepBack(std::uint32_t stamp)
    {
        m_days = passesMidnight(m_last, stamp) && m_days < maxClockDays ? m_days + 1 : 0;
        m_offset = m_days * daySeconds;
    }

    std::uint32_t m_last = 0;
    std::uint32_t m_days = 0;
    std::uint32_t m_offset = 0; // m_days * daySeconds
};

#endif
