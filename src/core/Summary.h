// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SUMMARY_H
#define SUMMARY_H

#include "RecordRules.h"

#include <cstdint>

// What one pass over a log found, in constant memory: the counts, and the
// first, last and extreme valid records by their exact seconds and tenths.
// The formats turn these into digits as the report would.
struct LogSummary
{
    std::uint64_t records = 0; // valid: the ones the report prints
    std::uint64_t dropped = 0; // left out by the range check
    std::uint64_t skippedBytes = 0;
    std::uint64_t stepsBack = 0;
    bool cut = false;

    // Meaningful once records > 0.
    std::uint32_t firstSeconds = 0;
    std::uint32_t lastSeconds = 0;
    int firstTenths = 0;
    int minTenths = 0;
    std::uint32_t minSeconds = 0;
    int maxTenths = 0;
    std::uint32_t maxSeconds = 0;

    void add(const AltData &altData);
};

inline void LogSummary::add(const AltData &altData)
{
    if (!isValidRecord(altData)) {
        ++dropped;
        return;
    }
    const std::uint32_t seconds = secondsOf(altData);
    const int tenths = tenthsOf(altData);
    if (records++ == 0) {
        firstSeconds = lastSeconds = minSeconds = maxSeconds = seconds;
        firstTenths = minTenths = maxTenths = tenths;
        return;
    }
    stepsBack += seconds < lastSeconds;
    lastSeconds = seconds;
    // Strictly: a tie keeps the first record that reached the extreme.
    if (tenths < minTenths) {
        minTenths = tenths;
        minSeconds = seconds;
    }
    if (tenths > maxTenths) {
        maxTenths = tenths;
        maxSeconds = seconds;
    }
}

#endif
