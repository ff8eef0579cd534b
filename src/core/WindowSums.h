// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef WINDOWSUMS_H
#define WINDOWSUMS_H

#include "FlightRules.h"

#include <cstdint>
#include <limits>

// A least-squares slope as its two terms, kept apart so that a rate can be
// held against a bound without a division.
struct Slope
{
    double rise = 0;
    double across = 0; // 0 without two times

    [[nodiscard]] bool known() const { return across > 0; }
    // Tenths a second; NaN without two times.
    [[nodiscard]] double rate() const { return known() ? rise / across : std::numeric_limits<double>::quiet_NaN(); }
    // Faster than the bound, which the rate is not known to be.
    [[nodiscard]] bool above(double bound) const { return rise > bound * across; }
};

// Sums over a window of records, in integers modulo 2^64: a slope's terms
// do not change when every time moves by the same amount, so they come out
// exact from sums of the records' own times, however far those sums wrap,
// and no running sum of doubles drifts over millions of records.
struct WindowSums
{
    std::uint64_t n = 0;
    std::uint64_t t = 0;
    std::uint64_t tt = 0;
    std::uint64_t y = 0; // tenths
    std::uint64_t ty = 0;

    void add(const RulePoint &point)
    {
        const std::uint64_t time = point.seconds;
        const auto tenths = std::uint64_t(std::int64_t(point.tenths));
        ++n;
        t += time;
        tt += time * time;
        y += tenths;
        ty += time * tenths;
    }
    WindowSums operator-(const WindowSums &other) const
    {
        return {n - other.n, t - other.t, tt - other.tt, y - other.y, ty - other.ty};
    }
    void remove(const RulePoint &point)
    {
        const std::uint64_t time = point.seconds;
        const auto tenths = std::uint64_t(std::int64_t(point.tenths));
        --n;
        t -= time;
        tt -= time * time;
        y -= tenths;
        ty -= time * tenths;
    }
    // The least-squares slope of a window about centre, as its two terms.
    [[nodiscard]] Slope slope(std::uint32_t centre) const
    {
        if (n < 2)
            return {};
        // Times within a window of each other and tenths within the valid
        // range keep the terms below 2^63 up to a million records a window;
        // past that, as doubles of the sums about the centre.
        if (n < (std::uint64_t(1) << 20)) {
            const auto across = std::int64_t(n * tt - t * t);
            return across > 0 ? Slope {double(std::int64_t(n * ty - t * y)), double(across)} : Slope {};
        }
        const std::uint64_t c = centre;
        const auto u = double(std::int64_t(t - n * c));
        const auto uu = double(std::int64_t(tt - 2 * c * t + n * c * c));
        const auto uy = double(std::int64_t(ty - c * y));
        const auto count = double(n);
        const double across = count * uu - u * u;
        if (across <= 0)
            return {};
        return {count * uy - u * double(std::int64_t(y)), across};
    }
};

#endif
