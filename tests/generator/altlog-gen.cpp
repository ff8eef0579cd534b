// SPDX-License-Identifier: GPL-3.0-or-later

// altlog-gen: writes altitude logs for the tests, the sample and the benchmark.

#include "LogGen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace loggen;

namespace {

// Returns the exit status for a bad command line, so that main can end with return usage(). Status
// 1 is kept for output that could not be written.
int usage()
{
    std::fputs("usage: altlog-gen flight\n"
               "       altlog-gen dense COUNT\n"
               "       altlog-gen phases COUNT SEED INTERVAL\n"
               "       altlog-gen sparse BYTES SPACING\n"
               "       altlog-gen mixed COUNT SEED\n"
               "       altlog-gen huge FILE SIZE OFFSET\n"
               "       altlog-gen days FLIGHTS\n"
               "       altlog-gen day FLIGHTS\n"
               "       altlog-gen trims [SHIFT]\n"
               "       altlog-gen signed RAISES\n"
               "       altlog-gen track SECONDS:METRES...\n"
               "Writes an altitude log to standard output (huge: to FILE, as a sparse file).\n"
               "trims SHIFT moves every time stamp by SHIFT seconds, across midnight.\n",
        stderr);
    return 2;
}

// Collects output and writes it in large pieces.
class Out
{
public:
    // Also runs when main returns early. After a bad track point, the good points before it are
    // still written.
    ~Out() { flush(); }
    void put(const std::string &bytes)
    {
        m_buffer += bytes;
        // The limit is checked after the append, so a piece is never split and the buffer can pass
        // 1 MiB by the size of the last one.
        if (m_buffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size()) {
            std::perror("altlog-gen: write error");
            // std::exit does not destroy main's Out, so the destructor does not try the failed
            // buffer a second time.
            std::exit(1);
        }
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

// A climb from the airfield, a soaring hour near the top of the range, a
// descent and a landing, sampled every 4 seconds, with what a real logger
// adds: a few corrupt records, stray bytes and doubled sync bytes.
void flight(Out &out)
{
    Random random(2026);
    const long start = 10 * 3600 + 12 * 60; // 10:12:00
    const double field = 38.0;
    const double top = 392.0;
    // Seconds in each phase. With the ground time at both ends they add up to 2760, which gives
    // 691 samples, both ends included.
    const long ground = 90, climb = 300, soar = 1800, descent = 480;
    for (long t = 0; t <= ground + climb + soar + descent + ground; t += 4) {
        double height;
        // Each branch counts time from the start of its own phase. The half cosines start and end
        // level: the climb is at 38 m at t = 90, 215 m at t = 240 and nears 392 m at t = 390.
        if (t < ground)
            height = field;
        else if (t < ground + climb)
            height = field + (top - field) * (1 - std::cos(M_PI * (t - ground) / climb)) / 2;
        else if (t < ground + climb + soar)
            height = top - 50 * (1 - std::cos(2 * M_PI * (t - ground - climb) / 900.0)) / 2
                - 6 * std::sin(2 * M_PI * (t - ground - climb) / 170.0);
        else if (t < ground + climb + soar + descent)
            height = field + (top - field) * (1 + std::cos(M_PI * (t - ground - climb - soar) / descent)) / 2;
        else
            height = field;
        // Draws of 0 to 6 become -0.3 to 0.3 m. The cast comes before the subtraction so that the
        // result can go negative.
        height += (int(random.below(7)) - 3) * 0.1;

        Fields f;
        setTime(f, start + t);
        setAltitude(f, height);
        // The sample number, high byte first: t = 2000 is sample 500, stored as 1 and 244. The
        // divisor must match the loop's step.
        f.count1 = std::uint8_t(t / 4 >> 8);
        f.count2 = std::uint8_t(t / 4);
        // A random byte, not computed from the other fields.
        f.crc = std::uint8_t(random.next());
        // One draw picks the disturbance from separate bands, so a sample gets at most one: 0 and
        // 1 corrupt the altitude, 2 to 4 put stray bytes before the record, 5 to 7 lengthen the
        // sync run.
        const unsigned what = random.below(100);
        if (what < 2) // corrupt altitude bytes: dropped by the tool
            f.alt1 = std::uint8_t(191 + random.below(65));
        if (what >= 2 && what < 5)
            out.put(stray(1 + random.below(12), random));
        out.put(syncRun(what >= 5 && what < 8 ? 2 + random.below(4) : 1) + record(f));
    }
}

void dense(Out &out, unsigned long count)
{
    Random random(1);
    Fields f;
    for (unsigned long i = 0; i < count; ++i) {
        // One record a second; record 86400 starts again at midnight.
        setTime(f, long(i % 86400));
        // Stays below 191, the value at which a record counts as corrupt in flight().
        f.alt1 = std::uint8_t(random.below(191));
        f.alt2 = std::uint8_t(random.below(63));
        out.put(syncRun() + record(f));
    }
}

void sparse(Out &out, unsigned long long bytes, unsigned long spacing)
{
    // Each step keeps 10 bytes for the sync run and record. With less, size - 10 below would wrap
    // round to a huge count.
    if (spacing < 10) {
        std::fputs("altlog-gen: SPACING must be at least 10\n", stderr);
        std::exit(2);
    }
    Random random(2);
    Fields f;
    unsigned long n = 0;
    // Each step fills one spacing, stray bytes first and the record at its end. BYTES 105 with
    // SPACING 50 gives two full steps, then 5 stray bytes.
    for (unsigned long long written = 0; written < bytes; written += spacing, ++n) {
        const unsigned long size = bytes - written < spacing ? (unsigned long)(bytes - written) : spacing;
        if (size < 10) {
            out.put(stray(size, random));
            break;
        }
        setTime(f, long(n % 86400));
        f.alt1 = std::uint8_t(random.below(191));
        f.alt2 = std::uint8_t(random.below(63));
        out.put(stray(size - 10, random) + syncRun() + record(f));
    }
}

// One valid record per point, as a test or a seed spells a track out.
int track(Out &out, int count, char *points[])
{
    for (int i = 0; i < count; ++i) {
        char *end = nullptr;
        const long seconds = std::strtol(points[i], &end, 10);
        // strtol leaves end at the first character it did not use: for 120:35.5 that is the colon,
        // and with no digits it is the start of the text.
        if (end == points[i] || *end != ':' || seconds < 0) {
            std::fprintf(stderr, "altlog-gen: not SECONDS:METRES: %s\n", points[i]);
            return 2;
        }
        Fields f;
        setTime(f, seconds);
        setAltitude(f, std::strtod(end + 1, nullptr));
        out.put(syncRun() + record(f));
    }
    return 0;
}

int huge(const char *path, unsigned long long size, unsigned long long offset)
{
    const std::string bytes = entry(12, 30, 15, 129, 10);
    // A record reaching past SIZE would make pwrite lengthen the file.
    if (offset + bytes.size() > size) {
        std::fputs("altlog-gen: OFFSET leaves no room for the record\n", stderr);
        return 2;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The order matters: ftruncate stretches the emptied file to SIZE as one hole, then pwrite
    // fills in just the record. close is checked too, as some file systems report a failed write
    // only there.
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0
        || ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)) != ssize_t(bytes.size()) || ::close(fd) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    Out out;
    if (mode == "flight" && argc == 2)
        flight(out);
    else if (mode == "dense" && argc == 3)
        dense(out, std::strtoul(argv[2], nullptr, 10));
    else if (mode == "sparse" && argc == 4)
        sparse(out, std::strtoull(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10));
    else if (mode == "mixed" && argc == 4)
        out.put(mixed(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10)));
    else if (mode == "trims" && (argc == 2 || argc == 3))
        out.put(trims(argc == 3 ? std::strtol(argv[2], nullptr, 10) % 86400 + 86400 : 0));
    else if (mode == "signed" && argc == 3)
        out.put(signedFlight(std::strtoul(argv[2], nullptr, 10)));
    else if (mode == "phases" && argc == 5) {
        // Flights whose phases are known, back to back from 9:00; the
        // truth on standard error, a csv line a flight.
        loggen::Random random(std::strtoul(argv[3], nullptr, 10));
        // Zero, a negative number or text that is no number becomes 1.
        const long interval = std::max(1L, std::strtol(argv[4], nullptr, 10));
        long at = 9 * 3600;
        std::fputs("flight,start_hours,sink,thermals,dt_hours,dt_sink\n", stderr);
        for (unsigned long i = 1; i <= std::strtoul(argv[2], nullptr, 10); ++i) {
            loggen::PhasedTruth truth;
            out.put(loggen::phasedFlight(random, interval, at, truth));
            // Joined with spaces, so that several thermals stay in one csv field, as in 100-160
            // 400-520.
            std::string thermals;
            for (const auto &[from, to] : truth.thermals)
                thermals += (thermals.empty() ? "" : " ") + std::to_string(from) + "-" + std::to_string(to);
            std::fprintf(stderr, "%lu,%.8f,%.3f,%s,%.8f,%.3f\n", i, truth.start / 3600.0, truth.sink, thermals.c_str(),
                truth.dtAt / 3600.0, truth.dtSink);
            // The next flight starts 90 seconds after this landing, so flights never overlap.
            at = truth.landing + 30 + 60;
        }
    } else if (mode == "days" && argc == 3)
        out.put(days(std::strtoul(argv[2], nullptr, 10)));
    else if (mode == "day" && argc == 3)
        out.put(day(std::strtoul(argv[2], nullptr, 10)));
    else if (mode == "track" && argc >= 3) {
        if (const int status = track(out, argc - 2, argv + 2))
            return status;
    } else if (mode == "huge" && argc == 5)
        return huge(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
    else
        return usage();
    // Must come before fflush: what Out still holds has not reached stdout yet.
    out.flush();
    // fwrite may only have filled stdio's own buffer, so a full disk can first show here.
    if (std::fflush(stdout) != 0) {
        std::perror("altlog-gen: write error");
        return 1;
    }
    return 0;
}
