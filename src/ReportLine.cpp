#include "ReportLine.h"

#include <cstdint>
#include <cstring>

double timeInHours(const AltData &altData)
{
    return altData.Hour + altData.Min / 60.0 + altData.Sec / 3600.0;
}

double altitude(const AltData &altData)
{
    return (altData.Alt1 * 64 + altData.Alt2 - 8192) / 10.0;
}

namespace {

// "00" to "99", so that digits go out two at a time.
constexpr char digitPairs[] = "00010203040506070809"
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
    std::memcpy(out, digitPairs + std::size_t {2} * value, 2);
}

// Writes value (below 1000) with no leading zeros; returns its length.
inline std::size_t putSmall(char *out, unsigned value)
{
    if (value < 10) {
        out[0] = char('0' + value);
        return 1;
    }
    if (value < 100) {
        putPair(out, value);
        return 2;
    }
    out[0] = char('0' + value / 100);
    putPair(out + 1, value % 100);
    return 3;
}

inline std::size_t digitCount(unsigned value)
{
    return value < 10 ? 1 : value < 100 ? 2 : 3;
}

} // namespace

std::size_t formatReportLine(const AltData &altData, char *out)
{
    char *p = out;

    // Time, fixed to 8 decimals in a field of 11. The exact value is
    // seconds / 3600, so in units of 1e-8 hours it is seconds * 250000 / 9.
    // Its fraction is a ninth (k/9), never a half, and at least 1/18 of a
    // unit away from one: far more than the few ulps by which the double sum
    // can stray, so rounding the exact value gives the same digits as
    // printing the double.
    const std::uint64_t seconds = altData.Hour * 3600u + altData.Min * 60u + altData.Sec;
    const std::uint64_t units = (seconds * 500000u + 9u) / 18u; // round(seconds * 250000 / 9)
    const auto hours = unsigned(units / 100000000u);
    const auto frac = unsigned(units % 100000000u);
    const std::size_t hourWidth = digitCount(hours) + 9;
    for (std::size_t pad = hourWidth; pad < 11; ++pad)
        *p++ = ' ';
    p += putSmall(p, hours);
    *p++ = '.';
    // Two independent halves rather than one chain of divisions by 100.
    const unsigned high = frac / 10000;
    const unsigned low = frac % 10000;
    putPair(p, high / 100);
    putPair(p + 2, high % 100);
    putPair(p + 4, low / 100);
    putPair(p + 6, low % 100);
    p += 8;

    // Altitude, a whole number of tenths, fixed to 3 decimals in a field of 8.
    const int tenths = altData.Alt1 * 64 + altData.Alt2 - 8192;
    const bool negative = tenths < 0;
    const auto magnitude = unsigned(negative ? -tenths : tenths);
    const unsigned whole = magnitude / 10;
    const std::size_t altWidth = negative + digitCount(whole) + 4;
    for (std::size_t pad = altWidth; pad < 8; ++pad)
        *p++ = ' ';
    if (negative)
        *p++ = '-';
    p += putSmall(p, whole);
    p[0] = '.';
    p[1] = char('0' + magnitude % 10);
    p[2] = '0';
    p[3] = '0';
    p[4] = '\n';
    p += 5;

    return std::size_t(p - out);
}
