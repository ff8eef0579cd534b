// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGGEN_H
#define LOGGEN_H

// Builds altitude logs byte by byte: the only source of the project's test
// fixtures, sample log and benchmark logs. It spells out the record layout on
// its own, apart from the tool's sources, so that a fixture is an independent
// statement of the format.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace loggen {

constexpr unsigned char sync = 0xFF;

struct Fields
{
    std::uint8_t alt1 = 128, alt2 = 0; // altitude 0.0
    std::uint8_t hour = 0, min = 0, sec = 0;
    std::uint8_t count1 = 0, count2 = 0, flag = 0, crc = 0;
};

// The nine record bytes, without sync bytes.
inline std::string record(const Fields &f)
{
    const unsigned char bytes[9] = {f.alt1, f.alt2, f.count1, f.count2, f.hour, f.min, f.sec, f.flag, f.crc};
    return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

inline std::string record(int hour, int min, int sec, int alt1, int alt2)
{
    Fields f;
    f.hour = std::uint8_t(hour);
    f.min = std::uint8_t(min);
    f.sec = std::uint8_t(sec);
    f.alt1 = std::uint8_t(alt1);
    f.alt2 = std::uint8_t(alt2);
    return record(f);
}

inline std::string syncRun(std::size_t count = 1)
{
    return std::string(count, char(sync));
}

// One sync byte and a record: the common case.
inline std::string entry(int hour, int min, int sec, int alt1, int alt2)
{
    return syncRun() + record(hour, min, sec, alt1, alt2);
}

// Deterministic bytes, so that logs are the same on every machine.
class Random
{
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed * 2862933555777941757ULL + 3037000493ULL)
    {}
    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(m_state >> 33);
    }
    unsigned below(unsigned n) { return next() % n; }

private:
    std::uint64_t m_state;
};

// Bytes that hold no sync byte: what a logger leaves between records.
inline std::string stray(std::size_t count, Random &random)
{
    std::string bytes(count, '\0');
    for (char &c : bytes)
        c = char(random.below(255));
    return bytes;
}

// The altitude bytes for an altitude in metres, kept inside the valid range.
inline void setAltitude(Fields &f, double metres)
{
    long tenths = std::lround(metres * 10) + 8192;
    if (tenths < 0)
        tenths = 0;
    if (tenths > 190 * 64 + 62)
        tenths = 190 * 64 + 62;
    f.alt1 = std::uint8_t(tenths / 64);
    f.alt2 = std::uint8_t(tenths % 64);
    if (f.alt2 == 63) // the one in-range bracket that is not a valid pair
        f.alt2 = 62;
}

inline void setTime(Fields &f, long secondsOfDay)
{
    f.hour = std::uint8_t(secondsOfDay / 3600 % 24);
    f.min = std::uint8_t(secondsOfDay / 60 % 60);
    f.sec = std::uint8_t(secondsOfDay % 60);
}

// Days of flying, flight after flight from 08:00 to 20:00, the next day's
// clock starting again: a field at 38.0 m, and flight i a climb to
// 50 + (i % 10) * 20 metres over it in four steps, a glide, a descent and a
// landing, 15 records in 43 seconds, sampled with no noise, so that the
// flights are known: every one at the default heights, and 7 in 10 (the
// tops from 110 m) from 100 m.
inline constexpr double daysField = 38.0;
inline double daysTop(unsigned long flight)
{
    return daysField + 50 + double(flight % 10) * 20;
}

inline std::string days(unsigned long flights)
{
    std::string log;
    log.reserve(flights * 15 * 10);
    long t = 8 * 3600;
    Fields f;
    const auto put = [&](double metres, long step) {
        setTime(f, t % 86400);
        setAltitude(f, metres);
        log += syncRun() + record(f);
        t += step;
    };
    for (unsigned long i = 0; i < flights; ++i) {
        if (t % 86400 > 20 * 3600)
            t += 86400 - t % 86400 + 8 * 3600;
        const double top = daysTop(i), height = top - daysField;
        for (int k = 0; k < 3; ++k)
            put(daysField, 2);
        for (int k = 1; k <= 4; ++k)
            put(daysField + height * k / 4, 2);
        for (int k = 0; k < 5; ++k)
            put(top - 2 * k, 4);
        for (int k = 1; k <= 3; ++k)
            put(top - 8 - (height - 8) * k / 3, 3);
    }
    return log;
}

// A day of flying logged at a record a second, 00:00:00 to 23:59:59: the
// flights spread evenly over it, each a climb to daysTop over ten seconds,
// a glide of a metre in eight seconds and a landing, the field at
// daysField with the sensor's tenth of noise between them. A logger left
// running from a morning's first launch to the evening's last.
inline std::string day(unsigned long flights)
{
    std::string log;
    log.reserve(86400 * 10);
    Fields f;
    const long spacing = flights == 0 ? 86400 : std::max(1L, 86400 / long(flights));
    for (long t = 0; t < 86400; ++t) {
        const auto flight = static_cast<unsigned long>(t / spacing);
        const long into = t % spacing - spacing / 4;
        double metres = daysField + double(t % 3) / 10;
        if (flight < flights && into >= 0) {
            const double top = daysTop(flight);
            const long glide = long((top - daysField) * 8);
            if (into < 10)
                metres = daysField + (top - daysField) * double(into + 1) / 10;
            else if (into < 10 + glide)
                metres = top - double(into - 10) / 8;
        }
        setTime(f, t);
        setAltitude(f, metres);
        log += syncRun() + record(f);
    }
    return log;
}

// A morning of trimming: three towline flights from a field at daysField,
// twenty minutes apart, a record a second. Each climbs for a minute, glides
// with the trim of that flight, and lands; the second sinks slowest and
// finds a little lift. The ground before and after each is still for two
// minutes, with the sensor's tenth of noise. shift moves every stamp by so
// many seconds, past midnight into the next day's 0:00:00 on: a logger whose
// clock runs on another time zone's.
inline std::string trims(long shift = 0)
{
    std::string log;
    Fields f;
    const auto put = [&](long t, double metres) {
        setTime(f, (t + shift) % 86400);
        setAltitude(f, metres);
        log += syncRun() + record(f);
    };
    struct Trim
    {
        double top;  // metres over the field at the end of the climb
        double sink; // metres a second in the glide
        double lift; // metres of a bubble of lift, a minute into the glide
    };
    const Trim trimsFlown[] = {{52.0, 0.62, 0.0}, {55.0, 0.44, 6.0}, {50.0, 0.51, 2.0}};
    long t = 10 * 3600;
    for (const Trim &trim : trimsFlown) {
        for (int k = 0; k < 120; ++k)
            put(t++, daysField + (k % 3 == 1 ? 0.1 : 0.0));
        for (int k = 1; k <= 60; ++k)
            put(t++, daysField + trim.top * (1 - (1 - k / 60.0) * (1 - k / 60.0)));
        double height = trim.top;
        for (int k = 1; height > 0.3; ++k) {
            height -= trim.sink;
            // The bubble: 40 s of rising air, lifting by trim.lift in all.
            if (k > 60 && k <= 100)
                height += trim.lift / 40;
            put(t++, daysField + std::max(0.0, height));
        }
        for (int k = 0; k < 120; ++k)
            put(t++, daysField + (k % 4 == 2 ? 0.1 : 0.0));
        t += 20 * 60 - (t - 10 * 3600) % (20 * 60);
    }
    return log;
}

// A fly-off's flight with its signature: from 9:00:00 the model waits on a
// field at daysField for five minutes, a record a second with the sensor's
// tenth of noise; raises times, 40 s apart from 9:02:00, the flier lifts it
// 2.0 m in two seconds and back in two; at 9:05:00 it climbs for a minute
// to 80 m, glides at 0.5 m a second to the ground and stays there two
// minutes.
inline std::string signedFlight(unsigned long raises)
{
    std::string log;
    Fields f;
    long t = 9 * 3600;
    const auto put = [&](double metres) {
        setTime(f, t++);
        setAltitude(f, metres);
        log += syncRun() + record(f);
    };
    for (long k = 0; k < 300; ++k) {
        const long into = k - 120;
        const long raise = into >= 0 ? into / 40 : -1;
        const long at = into >= 0 ? into % 40 : 99;
        double lifted = 0;
        if (raise >= 0 && static_cast<unsigned long>(raise) < raises && at <= 4)
            lifted = at <= 2 ? 1.0 * double(at) : 2.0 - 1.0 * double(at - 2);
        put(daysField + lifted + (k % 3 == 1 ? 0.1 : 0.0));
    }
    for (int k = 1; k <= 60; ++k)
        put(daysField + 80.0 * (1 - (1 - k / 60.0) * (1 - k / 60.0)));
    for (double height = 80.0 - 0.5; height > 0.0; height -= 0.5)
        put(daysField + height);
    for (int k = 0; k < 120; ++k)
        put(daysField + (k % 4 == 2 ? 0.1 : 0.0));
    return log;
}

// Everything the scan must cope with, in random order: records with any
// field values (valid or not), stray bytes, long sync runs, and for odd seeds
// a last record cut short.
inline std::string mixed(unsigned long count, unsigned long seed)
{
    Random random(seed);
    std::string log;
    for (unsigned long i = 0; i < count; ++i) {
        Fields f;
        f.hour = std::uint8_t(random.below(256));
        f.min = std::uint8_t(random.below(256));
        f.sec = std::uint8_t(random.below(256));
        f.alt1 = std::uint8_t(random.below(255)); // 0xFF would lengthen the sync run
        f.alt2 = std::uint8_t(random.below(64));
        f.count1 = std::uint8_t(random.below(256));
        f.count2 = std::uint8_t(random.below(256));
        f.flag = std::uint8_t(random.below(256));
        f.crc = std::uint8_t(random.below(256));
        switch (random.below(5)) {
        case 0:
            log += stray(random.below(20), random);
            break;
        case 1:
            log += syncRun(2 + random.below(30));
            break;
        default:
            break;
        }
        log += syncRun() + record(f);
    }
    if (seed % 2)
        log += syncRun() + record(1, 2, 3, 128, 0).substr(0, 1 + seed % 8);
    return log;
}

// A flight whose phases are known: on the ground at daysField, a climb at
// 3 m/s, a glide at a still-air sink of 0.3 to 0.9 m/s with none, one or
// two thermals (20 to 60 s, climbing 0.3 to 1.5 m/s), then the
// dethermaliser, descending 2.5 to 6 times the glide's sink (at least
// 1.5 m/s) to the ground, and a while on the ground. A record every
// interval seconds, each read with noise of up to ±0.3 m and rounded to
// the logger's 0.1 m.
struct PhasedTruth
{
    double sink;                                 // m/s, downward
    std::vector<std::pair<long, long>> thermals; // seconds of the day, from and to
    long dtAt;                                   // seconds of the day
    double dtSink;                               // m/s, downward
    long start, landing;                         // the climb's first second, the ground's first again
};

inline std::string phasedFlight(Random &random, long interval, long startOfDay, PhasedTruth &truth)
{
    const auto uniform = [&random](double lo, double hi) { return lo + (hi - lo) * random.below(10001) / 10000.0; };
    truth = PhasedTruth {};
    truth.sink = uniform(0.3, 0.9);
    const double climbTop = uniform(80, 150);
    const long climbSeconds = long(climbTop / 3.0);
    long glideSeconds = long(uniform(90, 240));
    const int thermals = int(random.below(3));
    std::vector<std::pair<long, long>> planned; // seconds into the glide
    std::vector<double> strengths;
    long at = 20;
    for (int i = 0; i < thermals; ++i) {
        const long length = long(uniform(20, 60));
        at += long(uniform(15, 60));
        planned.push_back({at, at + length});
        strengths.push_back(uniform(0.3, 1.5));
        at += length;
    }
    glideSeconds = std::max(glideSeconds, at + long(uniform(30, 60)));
    truth.dtSink = std::max(1.5, truth.sink * uniform(2.5, 6.0));
    // The height over the ground along the glide, kept above 20 m.
    const auto heightAt = [&](double into) {
        double h = climbTop - truth.sink * into;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            const double from = double(planned[i].first), to = double(planned[i].second);
            if (into > from)
                h += (strengths[i] + truth.sink) * (std::min(into, to) - from);
        }
        return h;
    };
    for (long t = 0; t <= glideSeconds; ++t)
        if (heightAt(double(t)) < 20) {
            glideSeconds = t;
            break;
        }
    while (!planned.empty() && planned.back().second + 10 > glideSeconds) {
        planned.pop_back();
        strengths.pop_back();
    }
    const double dtHeight = heightAt(double(glideSeconds));
    const long dtSeconds = long(std::ceil(dtHeight / truth.dtSink));
    const long ground = 30;
    truth.start = startOfDay + ground;
    const long glideStart = truth.start + climbSeconds;
    truth.dtAt = glideStart + glideSeconds;
    truth.landing = truth.dtAt + dtSeconds;
    for (const auto &[from, to] : planned)
        truth.thermals.push_back({glideStart + from, glideStart + to});
    const auto heightOf = [&](long t) {
        if (t < truth.start || t >= truth.landing)
            return 0.0;
        if (t < glideStart)
            return climbTop * double(t - truth.start) / double(climbSeconds);
        if (t < truth.dtAt)
            return heightAt(double(t - glideStart));
        return std::max(0.0, dtHeight - truth.dtSink * double(t - truth.dtAt));
    };
    std::string log;
    Fields f;
    for (long t = startOfDay; t < truth.landing + ground; t += interval) {
        setTime(f, t);
        const double noise = (uniform(-0.15, 0.15) + uniform(-0.15, 0.15));
        setAltitude(f, daysField + heightOf(t) + noise);
        log += syncRun() + record(f);
    }
    return log;
}

} // namespace loggen

#endif
