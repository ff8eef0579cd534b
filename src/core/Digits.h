// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DIGITS_H
#define DIGITS_H

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The printed digits of both columns. Every format and the summary write
// them through here, so that a time or an altitude reads the same wherever
// it appears.
namespace digits {

// "00" to "99", so that digits go out two at a time.
inline constexpr char pairs[] = "00010203040506070809"
                                "10111213141516171819"
                                "20212223242526272829"
                                "30313233343536373839"
                                "40414243444546474849"
                                "50515253545556575859"
                                "60616263646566676869"
                                "70717273747576777879"
                                "80818283848586878889"
                                "90919293949596979899";

inline void putPair(char *out, unsigned value)
{
    std::memcpy(out, pairs + std::size_t {2} * value, 2);
}

inline std::size_t count(unsigned value)
{
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

// Writes value (below 10000) with no leading zeros; returns the end. Four
// digits: a height, an altitude less the ground, reaches 1222.2.
inline char *putSmall(char *out, unsigned value)
{
    if (value < 10) {
        out[0] = char('0' + value);
        return out + 1;
    }
    if (value < 100) {
        putPair(out, value);
        return out + 2;
    }
    if (value < 1000) {
        out[0] = char('0' + value / 100);
        putPair(out + 1, value % 100);
        return out + 3;
    }
    putPair(out, value / 100);
    putPair(out + 2, value % 100);
    return out + 4;
}

} // namespace digits

// The 8 decimals of every second of an hour. Shifting a time by an hour
// shifts its exact value by exactly 1e8 units, so the rounded decimals depend
// on the second within the hour alone: one table of 3600 entries (28 KiB,
// within the first-level cache) replaces a chain of divisions per line.
struct HourFractions
{
    char digits[3600][8];
};

// The second within an hour in units of 1e-8 hours, rounded: see Hours.
constexpr unsigned hourFractionUnits(unsigned second)
{
    return (second * 500000u + 9u) / 18u;
}

constexpr HourFractions makeHourFractions()
{
    HourFractions table {};
    for (unsigned second = 0; second < 3600; ++second) {
        unsigned units = hourFractionUnits(second);
        for (int i = 7; i >= 0; --i) {
            table.digits[second][i] = char('0' + units % 10);
            units /= 10;
        }
    }
    return table;
}

inline constexpr HourFractions hourFractions = makeHourFractions();

// A time in hours, rounded to 8 decimals.
struct Hours
{
    unsigned whole;
    unsigned second; // within the hour

    // The exact value is seconds / 3600, so in units of 1e-8 hours it is
    // seconds * 250000 / 9. Its fraction is a ninth (k/9), never a half, and
    // at least 1/18 of a unit away from one: far more than the few ulps by
    // which the double sum Hour + Min/60 + Sec/3600 can stray, so rounding
    // the exact value gives the same digits as printing that double. The
    // last second of an hour rounds to .99972222, so rounding never carries
    // into the whole hours.
    explicit Hours(std::uint32_t seconds)
        : whole(seconds / 3600)
        , second(seconds % 3600)
    {}

    // "259.32083333" at the most: 12 characters.
    static constexpr std::size_t maxLength = 12;

    [[nodiscard]] std::size_t length() const { return digits::count(whole) + 9; }

    // The rounded value as a double: the nearest double to the digits printed.
    [[nodiscard]] double value() const { return (whole * 100000000.0 + hourFractionUnits(second)) / 100000000.0; }

    // Writes the digits, unpadded; returns the end.
    char *put(char *out) const
    {
        out = digits::putSmall(out, whole);
        *out = '.';
        std::memcpy(out + 1, hourFractions.digits[second], 8);
        return out + 9;
    }
};

// An altitude, a whole number of tenths, printed with 3 decimals.
struct Altitude
{
    int tenths;

    explicit Altitude(int tenthsOfMetre)
        : tenths(tenthsOfMetre)
    {}

    // "-819.200" at the most, and a height "1222.200": 8 characters.
    static constexpr std::size_t maxLength = 8;

    [[nodiscard]] std::size_t length() const
    {
        return (tenths < 0) + digits::count(unsigned(tenths < 0 ? -tenths : tenths) / 10) + 4;
    }

    [[nodiscard]] double value() const { return tenths / 10.0; }

    char *put(char *out) const
    {
        const bool negative = tenths < 0;
        const auto magnitude = unsigned(negative ? -tenths : tenths);
        if (negative)
            *out++ = '-';
        out = digits::putSmall(out, magnitude / 10);
        out[0] = '.';
        out[1] = char('0' + magnitude % 10);
        out[2] = '0';
        out[3] = '0';
        return out + 4;
    }
};

// The digits of an Hours or Altitude, unpadded, for the layouts that are
// built as text rather than straight into the output buffer.
template <typename Value>
QByteArray digitsOf(const Value &value)
{
    char text[Value::maxLength];
    return QByteArray(text, int(value.put(text) - text));
}

#endif
