// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the viewer's model, driven as the viewer drives it and
// checked after every step against plain references. A log arrives in
// blocks of the sizes the input chooses, as a live line feeds it, with the
// flights rule's heights changed on the way; the plot is taken over any
// range at any width; marks are set on any record and must keep naming it.
// Any difference aborts; ASan catches any read outside the model.
//
// Input: one byte n, then n bytes of script, then the log. Each step of the
// script is an operation byte and its argument bytes (missing ones read 0):
//   0 feed    size: the next size + 1 bytes of the log
//   1 rules   above, spike, max, launch
//   2 view    from, to (two bytes each, over the log's time and beyond),
//             width (two bytes, 1 to 4,000 columns), and a byte whose bits
//             put from (1) and to (2) on whole seconds and keep the width
//             under 65 (4)
//   3 mark    which, record (two bytes, any valid record)
//   4 settle  the line went quiet: the provisional reading
//   5 finish  the log's end
//   6 flights the flights and their margins
// The rest of the log is fed at the script's end, and the model finished
// and checked once more.

#include "Decimation.h"
#include "FlightModel.h"
#include "Flights.h"
#include "LogModel.h"
#include "LogScanner.h"
#include "Marks.h"
#include "PlotReference.h"
#include "RecordRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "fuzz_view: %s\n", what.c_str());
    std::abort();
}

struct Script
{
    const std::uint8_t *at;
    const std::uint8_t *end;

    [[nodiscard]] bool done() const { return at >= end; }
    std::uint8_t byte() { return at < end ? *at++ : 0; }
    unsigned word() { return unsigned(byte()) << 8 | byte(); }
};

// The model as the viewer holds a log read live, with what it was fed.
struct Run
{
    LogModel model;
    LogScanner scanner;
    Marks marks;
    std::string fed;
    bool finished = false;
    // The valid record each mark was set on, as the reference reads it.
    long marked[2] = {-1, -1};
};

// The valid records of the bytes fed, read by the core's scanner alone.
std::vector<ModelPoint> validPoints(const std::string &bytes)
{
    std::vector<ModelPoint> points;
    LogScanner scanner;
    scanner.feed(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), [&](const AltData &record) {
        if (isValidRecord(record))
            points.push_back({long(secondsOf(record)), tenthsOf(record)});
    });
    return points;
}

std::string describe(const Flight &flight)
{
    return modelOf(flight).describe();
}

// The records placed: every valid record, but for one still held back for
// the spike check while the log is read. Each flight as the plain rule
// finds it, or for a log still read, as the finder has shown it over.
void checkRecordsAndFlights(const Run &run)
{
    const std::vector<ModelPoint> points = validPoints(run.fed);
    const std::vector<ViewRecord> placed = run.model.records();
    const std::size_t want = run.finished || points.empty() ? points.size() : points.size() - 1;
    if (placed.size() != want)
        fail(std::to_string(placed.size()) + " records placed of " + std::to_string(points.size()) + " valid, "
            + (run.finished ? "finished" : "still read"));
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (long(placed[i].stamp()) != points[i].seconds || placed[i].tenths != points[i].tenths)
            fail("record " + std::to_string(i) + " is not the scanner's");
    const FlightRules rules = run.model.rules();
    std::string got, expected;
    for (const Flight &flight : run.model.flights())
        got += describe(flight) + '\n';
    if (run.finished) {
        const ModelResult plain = modelFlights(
            points, rules.aboveTenths, rules.spikeTenths, long(rules.roundMaxSeconds), long(rules.launchSeconds));
        for (const ModelFlight &flight : plain.flights)
            expected += flight.describe() + '\n';
        const auto spikes = std::count_if(placed.begin(), placed.end(), [](const ViewRecord &r) { return r.spike; });
        if (spikes != plain.spikes)
            fail("spikes " + std::to_string(spikes) + ", the plain rule " + std::to_string(plain.spikes));
    } else {
        FlightFinder finder(rules);
        for (const ModelPoint &p : points)
            finder.addPoint(
                {std::uint32_t(p.seconds), p.tenths},
                [&](const Flight &flight) { expected += describe(flight) + '\n'; },
                [](const RulePoint &, bool, std::uint32_t) {});
    }
    if (got != expected)
        fail("flights differ\n--- model\n" + got + "--- reference\n" + expected);
}

// Each mark names the record it was set on, or is cleared once that record
// became a spike; the readout holds a line a mark and one between them.
void checkMarks(const Run &run)
{
    const std::vector<ViewRecord> placed = run.model.records();
    int onTrack = 0;
    for (int which = 0; which < 2; ++which) {
        const long valid = run.marks.at(which);
        const ViewRecord *record = run.marks.record(which);
        if (valid < 0) {
            if (record)
                fail("a cleared mark names a record");
            continue;
        }
        if (valid != run.marked[which])
            fail("mark " + std::to_string(which) + " moved from record " + std::to_string(run.marked[which]) + " to "
                + std::to_string(valid));
        if (std::size_t(valid) >= placed.size())
            fail("a mark beyond the records placed");
        const ViewRecord &want = placed[std::size_t(valid)];
        if (want.spike != (record == nullptr))
            fail("mark " + std::to_string(which) + (want.spike ? " on a spike names a record" : " lost its record"));
        if (record && (record->seconds != want.seconds || record->tenths != want.tenths))
            fail("mark " + std::to_string(which) + " names another record");
        onTrack += record != nullptr;
    }
    const auto lines = run.marks.readoutLines().size();
    if (lines != (onTrack == 2 ? 3 : onTrack))
        fail("a readout of " + std::to_string(lines) + " lines for " + std::to_string(onTrack) + " marks");
}

// Each flight's airborne records lie in one piece of the track, and its
// margins hold them, within a piece, never into another flight's.
void checkFlightTracks(const LogModel &model)
{
    const Series &track = model.track();
    const auto &flights = model.flights();
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight &flight = flights[i];
        const auto [first, end] = model.flightTrack(i);
        if (end <= first || end > track.size() || end - first != flight.records)
            fail("flight " + std::to_string(i) + ": its records are not where the track holds them");
        if (track.at(first).seconds != flight.startClock() || track.at(end - 1).seconds != flight.endClock()
            || track.pieceOf(first) != track.pieceOf(end - 1))
            fail("flight " + std::to_string(i) + ": its track does not begin and end with it");
        const auto [from, to] = flightWithMargins(model, i, 60);
        if (from > first || to < end || to > track.size() || track.pieceOf(from) != track.pieceOf(to - 1))
            fail("flight " + std::to_string(i) + ": its margins do not hold it in one piece");
        if (track.at(from).seconds + 60 < flight.startClock() || track.at(to - 1).seconds > flight.endClock() + 60)
            fail("flight " + std::to_string(i) + ": a margin longer than a minute");
        for (std::size_t j = 0; j < flights.size(); ++j) {
            if (j == i)
                continue;
            const auto [otherFirst, otherEnd] = model.flightTrack(j);
            if (otherFirst < to && from < otherEnd)
                fail("flight " + std::to_string(i) + ": its margins run into flight " + std::to_string(j));
        }
    }
}

void feed(Run &run, const std::uint8_t *data, std::size_t size)
{
    run.fed.append(reinterpret_cast<const char *>(data), size);
    run.scanner.feed(data, size, [&run](const AltData &record) { run.model.append(record); });
    run.model.noteScan(run.scanner.skippedBytes(), run.scanner.insideRecord());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t scriptSize = std::min<std::size_t>(data[0], size - 1);
    Script script {data + 1, data + 1 + scriptSize};
    const std::uint8_t *log = data + 1 + scriptSize;
    const std::uint8_t *logEnd = data + size;

    Run run;
    run.marks.setModel(&run.model);
    while (!script.done()) {
        switch (script.byte() % 7) {
        case 0: {
            if (run.finished)
                break;
            const std::size_t n = std::min<std::size_t>(std::size_t(script.byte()) + 1, std::size_t(logEnd - log));
            feed(run, log, n);
            log += n;
            break;
        }
        case 1: {
            FlightRules rules;
            rules.aboveTenths = 1 + script.byte() % 200;
            rules.spikeTenths = 1 + script.byte() * 4;
            rules.roundMaxSeconds = script.byte();
            rules.launchSeconds = script.byte() % 61;
            run.model.setRules(rules);
            for (const QString &letter : run.marks.modelChanged())
                run.marked[letter == QLatin1String("A") ? 0 : 1] = -1;
            break;
        }
        case 2: {
            const auto records = run.model.records();
            long first = 0, last = 0;
            if (!records.empty()) {
                first = std::min_element(records.begin(), records.end(), [](auto &a, auto &b) {
                    return a.seconds < b.seconds;
                })->seconds;
                last = std::max_element(records.begin(), records.end(), [](auto &a, auto &b) {
                    return a.seconds < b.seconds;
                })->seconds;
            }
            // Over the log's time, a quarter of it beyond each end, and one
            // second at the finest.
            const double span = double(last - first) + 2;
            const auto at = [&](unsigned word) { return double(first) - span / 4 + span * 1.5 * word / 65535.0; };
            double x0 = at(script.word());
            double x1 = at(script.word());
            const unsigned columns = script.word();
            // Edges on whole seconds, where a record can stand on them, and
            // few columns, where a piece has more records than columns.
            const unsigned flags = script.byte();
            if (flags & 1)
                x0 = std::round(x0);
            if (flags & 2)
                x1 = std::round(x1);
            const int width = 1 + int(flags & 4 ? columns % 64 : columns % 4000);
            const Plot plot = plotOf(run.model, x0, x1, width);
            const std::string difference = plotDifference(run.model, plot, x0, x1, width);
            if (!difference.empty())
                fail("the plot of " + std::to_string(x0) + " to " + std::to_string(x1) + " in " + std::to_string(width)
                    + " columns: " + difference);
            break;
        }
        case 3: {
            const int which = script.byte() % 2;
            const auto placed = run.model.records().size();
            const unsigned pick = script.word();
            if (placed == 0)
                break;
            const long valid = long(pick % placed);
            run.marks.set(which, valid);
            run.marked[which] = valid;
            break;
        }
        case 4:
            run.model.settle();
            break;
        case 5:
            if (!run.finished) {
                run.model.finish(run.scanner.skippedBytes(), run.scanner.insideRecord());
                run.finished = true;
            }
            break;
        default:
            checkFlightTracks(run.model);
            break;
        }
        checkRecordsAndFlights(run);
        checkMarks(run);
    }
    if (!run.finished) {
        feed(run, log, std::size_t(logEnd - log));
        run.model.finish(run.scanner.skippedBytes(), run.scanner.insideRecord());
        run.finished = true;
    }
    checkRecordsAndFlights(run);
    checkMarks(run);
    checkFlightTracks(run.model);
    return 0;
}
