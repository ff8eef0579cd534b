// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the whole conversion, from an arbitrary log read in
// blocks of an arbitrary size, against the plain byte-at-a-time reading of
// the format in Reference.h: the text, csv and json lines and every field of
// the summary; and the flights found in the same blocks, against the plain
// model of the rule in FlightModel.h. Any difference aborts.
//
// Input: two bytes of block size (0 means the default, and the default
// heights; any other value sets the heights too), then the log.

#include "FlightModel.h"
#include "Flights.h"
#include "Formats.h"
#include "LogReader.h"
#include "LogScanner.h"
#include "OutputBuffer.h"
#include "PhaseModel.h"
#include "Reference.h"
#include "Summary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memoryFile(const char *name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

std::string describe(const Flight &flight)
{
    return modelOf(flight).describe();
}

void checkFlights(const std::uint8_t *data, std::size_t size, std::size_t blockSize)
{
    FlightRules rules;
    if (blockSize != 0) {
        // Small heights, so that flights and spikes abound in random bytes.
        rules.aboveTenths = int(1 + blockSize % 97);
        rules.spikeTenths = int(1 + blockSize % 1013);
        // Odd sizes set a short maximum too, so that flights span it often.
        rules.roundMaxSeconds = blockSize % 2 ? std::uint32_t(1 + blockSize % 181) : 0;
        // And a launch window for sizes not divisible by 3, short enough
        // that random flights end inside it as often as past it.
        rules.launchSeconds = blockSize % 3 ? std::uint32_t(1 + blockSize % 31) : 0;
        // And the signature for sizes not divisible by 5: raises below the
        // height of a flight, windows short enough to start after a break.
        if (blockSize % 5) {
            rules.raiseTenths = 1 + int(blockSize % 7) % std::max(1, rules.aboveTenths - 1);
            rules.signatureSeconds = std::uint32_t(1 + blockSize % 97);
            rules.signatureWanted = std::uint32_t(blockSize % 4);
        }
        // And the phases for sizes not divisible by 7.
        rules.phases = blockSize % 7 != 0;
    }
    std::string got;
    std::string phasesGot, phasesWant;
    FlightFinder finder(rules);
    const auto onFlight = [&](const Flight &flight) {
        got += describe(flight) + '\n';
        const PhaseFinder *phases = finder.phases();
        if (!phases)
            return;
        // The path the phases are read from is the flight's track, which
        // the model of the flights checks; the phases tile it in order.
        const std::vector<RulePoint> &path = phases->path();
        const std::vector<Phase> &cut = phases->phases();
        bool tiled = path.size() == flight.records && path.front().seconds == flight.startClock()
            && path.back().seconds == flight.endClock() && !cut.empty() && cut.front().first == 0
            && cut.back().last == path.size() - 1;
        for (std::size_t i = 1; i < cut.size(); ++i)
            tiled = tiled && cut[i].first == cut[i - 1].last && cut[i].first <= cut[i].last;
        if (!tiled) {
            std::fprintf(
                stderr, "the phases do not tile flight %llu\n", static_cast<unsigned long long>(flight.number));
            std::abort();
        }
        ModelPhases m;
        for (const Phase &phase : cut)
            m.phases.push_back({phaseKindName(phase.kind), phase.first, phase.last});
        m.hasGlideSink = flight.hasGlideSink;
        m.glideSink = flight.glideSinkMillis;
        m.glideSeconds = flight.glideSeconds;
        m.liftSeconds = flight.liftSeconds;
        m.hasDt = flight.hasDt;
        for (const Phase &phase : cut)
            if (phase.kind == PhaseKind::Dt)
                m.dt = phase.first;
        m.dtSink = flight.hasDt ? flight.dtSinkMillis : 0;
        phasesGot += m.describe() + '\n';
        std::vector<PhasePoint> points;
        for (const RulePoint &p : path)
            points.push_back({long(p.seconds), p.tenths});
        phasesWant
            += modelPhases(points, flight.startSeen, flight.landed, flight.hasLaunch ? long(flight.launchAtClock()) : 0)
                   .describe()
            + '\n';
    };
    LogScanner scanner;
    const std::size_t step = blockSize == 0 ? size : blockSize;
    for (std::size_t at = 0; at < size; at += step)
        scanner.feed(
            data + at, std::min(step, size - at), [&](const AltData &record) { finder.add(record, onFlight); });
    finder.finish(onFlight);

    std::vector<ModelPoint> points;
    for (const ReferenceRecord &record : referenceRecords(data, size))
        if (record.valid())
            points.push_back({record.seconds(), record.tenths()});
    const ModelResult model = modelFlights(points, rules.aboveTenths, rules.spikeTenths, long(rules.roundMaxSeconds),
        long(rules.launchSeconds),
        ModelSignature {rules.raiseTenths, long(rules.signatureSeconds), long(rules.signatureWanted)});
    std::string want;
    std::uint64_t maxes = 0;
    for (const ModelFlight &flight : model.flights) {
        want += flight.describe() + '\n';
        maxes += flight.maxed == "yes";
    }
    if (phasesGot != phasesWant) {
        std::fprintf(
            stderr, "phases differ from the model\n--- got\n%s--- want\n%s", phasesGot.c_str(), phasesWant.c_str());
        std::abort();
    }
    if (got != want || finder.spikes() != std::uint64_t(model.spikes) || finder.maxes() != maxes) {
        std::fprintf(stderr,
            "above %d, spike %d: flights differ from the model (%llu spikes, model %ld)\n--- got\n%s--- want\n%s",
            rules.aboveTenths, rules.spikeTenths, static_cast<unsigned long long>(finder.spikes()), model.spikes,
            got.c_str(), want.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t blockSize = std::size_t(data[0]) << 8 | data[1];
    data += 2;
    size -= 2;

    static const int in = memoryFile("log");
    static const int out = memoryFile("report");
    if (ftruncate(in, 0) != 0 || pwrite(in, data, size, 0) != ssize_t(size))
        std::abort();
    LogReader reader(blockSize == 0 ? defaultBlockSize : blockSize);

    // Reads the whole log with read, and returns what it wrote.
    const auto output = [&](const auto &read) {
        if (ftruncate(out, 0) != 0 || lseek(out, 0, SEEK_SET) != 0 || lseek(in, 0, SEEK_SET) != 0)
            std::abort();
        OutputBuffer buffer(out, OutputBuffer::Mode::Block);
        const ReadResult result = read(buffer);
        if (result.readError != 0 || result.writeError != 0 || !buffer.flush())
            std::abort();
        std::string written(std::size_t(lseek(out, 0, SEEK_END)), '\0');
        if (pread(out, written.data(), written.size(), 0) != ssize_t(written.size()))
            std::abort();
        return written;
    };
    const auto check = [blockSize](const char *what, const std::string &got, const std::string &want) {
        if (got != want) {
            std::fprintf(stderr, "block size %zu: %s differs from the model\n--- got\n%s--- want\n%s", blockSize, what,
                got.c_str(), want.c_str());
            std::abort();
        }
    };

    check("text report", output([&](OutputBuffer &b) { return reader.report(in, b, textFormat); }),
        referenceReport(data, size));
    check("csv", output([&](OutputBuffer &b) { return reader.report(in, b, csvFormat); }),
        referenceLines(data, size, false));
    check("json", output([&](OutputBuffer &b) { return reader.report(in, b, jsonFormat); }),
        referenceLines(data, size, true));
    LogSummary summary;
    output([&](OutputBuffer &b) { return reader.summarize(in, b, summary); });
    check("summary", csvSummaryRow("log", summary).toStdString(), referenceSummaryRow("log", data, size));
    checkFlights(data, size, blockSize);
    return 0;
}
