// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef MEDIAN_H
#define MEDIAN_H

#include <cstddef>
#include <utility>
#include <vector>

// The median of values (the mean of the two middle ones for an even count),
// reordering them; values is not empty and holds no NaN. A selection whose
// partitions move every value and step on by a comparison's result, never
// branching on it: the glide's slopes are noise about the sink, a guess the
// processor would lose at every other value, and std::nth_element took a
// fifth of the phases' time on short flights.
inline double medianOf(std::vector<double> &values)
{
    double *const a = values.data();
    const std::size_t middle = values.size() / 2;
    std::size_t lo = 0;
    std::size_t hi = values.size(); // the middle lies in [lo, hi)
    while (hi - lo > 1) {
        // The median of three for a pivot, so that sorted runs do not
        // cost a pass a value.
        const double x = a[lo], y = a[lo + (hi - lo) / 2], z = a[hi - 1];
        const double pivot = x < y ? (y < z ? y : (x < z ? z : x)) : (x < z ? x : (y < z ? z : y));
        // [lo, less) below the pivot.
        std::size_t less = lo;
        for (std::size_t i = lo; i < hi; ++i) {
            const double v = a[i];
            a[i] = a[less];
            a[less] = v;
            less += v < pivot ? 1 : 0;
        }
        if (middle < less) {
            hi = less;
            continue;
        }
        // Values below the pivot went before the middle: the rest holds it.
        if (less > lo) {
            lo = less;
            continue;
        }
        // None below the pivot, the least: the values equal to it set apart,
        // so that a pass takes one at least even when all are equal.
        std::size_t same = less;
        for (std::size_t i = less; i < hi; ++i) {
            const double v = a[i];
            a[i] = a[same];
            a[same] = v;
            same += v <= pivot ? 1 : 0;
        }
        if (middle < same)
            break;
        lo = same;
    }
    const double upper = a[middle];
    if (values.size() % 2 != 0)
        return upper;
    // Every value before the middle is at most it: the largest of them is
    // the lower middle.
    double lower = a[0];
    for (std::size_t i = 1; i < middle; ++i)
        lower = lower < a[i] ? a[i] : lower;
    return (lower + upper) / 2;
}

#endif
