// SPDX-License-Identifier: GPL-3.0-or-later

// The phases rule: hand-made flights at each phase's edges, the finder held
// to the plain model of tests/PhaseModel.h, and the generator's flights of
// known truth read to the accuracy docs/rules.md states.

#include "LogGen.h"
#include "PhaseModel.h"

#include "FlightFields.h"
#include "FlightFinder.h"
#include "Median.h"
#include "WindowSums.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stretch of a hand-made flight: seconds at a rate, m/s upward.
struct Stretch
{
    long seconds;
    double rate;
};

struct Found
{
    Flight flight;
    std::vector<Phase> phases;
    std::vector<RulePoint> path;
};

// The flights the finder finds, with their phases, over records of
// (seconds, tenths).
std::vector<Found> findPhases(const std::vector<RulePoint> &records, FlightRules rules = {})
{
    rules.phases = true;
    FlightFinder finder(rules);
    std::vector<Found> found;
    const auto onFlight = [&](const Flight &flight) {
        found.push_back({flight, finder.phases()->phases(), finder.phases()->path()});
    };
    for (const RulePoint &point : records)
        finder.addPoint(point, onFlight, [](const RulePoint &, bool, std::uint32_t) {});
    finder.finish(onFlight);
    return found;
}

// The valid records of a generator's log.
std::vector<RulePoint> recordsOf(const std::string &log)
{
    std::vector<RulePoint> records;
    for (std::size_t at = 0; at + 10 <= log.size(); at += 10) {
        const auto *b = reinterpret_cast<const unsigned char *>(log.data() + at + 1);
        records.push_back({std::uint32_t(b[4] * 3600 + b[5] * 60 + b[6]), b[0] * 64 + b[1] - 8192});
    }
    return records;
}

// A flight from 10:00:00 at 38.0 m: 30 s on the ground, then the
// stretches, a record every interval seconds, noiseless; then, when it is
// down, 30 s on the ground again.
std::vector<RulePoint> flightOf(const std::vector<Stretch> &stretches, long interval = 1)
{
    std::vector<RulePoint> records;
    long t = 36000;
    double height = 0;
    const auto put = [&](long at, double metres) {
        records.push_back({std::uint32_t(at), 380 + int(std::lround(std::max(0.0, metres) * 10))});
    };
    for (; t < 36030; t += interval)
        put(t, 0);
    long from = t;
    for (const Stretch &stretch : stretches) {
        for (; t < from + stretch.seconds; t += interval)
            put(t, height + stretch.rate * double(t - from));
        height += stretch.rate * double(stretch.seconds);
        from += stretch.seconds;
    }
    if (height <= 0)
        for (const long end = t + 30; t < end; t += interval)
            put(t, 0);
    return records;
}

std::string kindsOf(const std::vector<Phase> &phases)
{
    std::string kinds;
    for (const Phase &phase : phases)
        kinds += (kinds.empty() ? "" : " ") + std::string(phaseKindName(phase.kind));
    return kinds;
}

std::string describe(const Found &found)
{
    ModelPhases m;
    for (const Phase &phase : found.phases)
        m.phases.push_back({phaseKindName(phase.kind), phase.first, phase.last});
    m.hasGlideSink = found.flight.hasGlideSink;
    m.glideSink = found.flight.glideSinkMillis;
    m.glideSeconds = found.flight.glideSeconds;
    m.liftSeconds = found.flight.liftSeconds;
    m.sinkSeconds = found.flight.sinkSeconds;
    m.hasDt = found.flight.hasDt;
    if (m.hasDt) {
        for (const Phase &phase : found.phases)
            if (phase.kind == PhaseKind::Dt)
                m.dt = phase.first;
        m.dtSink = found.flight.dtSinkMillis;
    }
    return m.describe();
}

// The model's phases of a flight's whole airborne track, when the finder
// kept only some of it.
std::string modelOfTrack(const Found &found, const std::vector<RulePoint> &track)
{
    std::vector<PhasePoint> points;
    for (const RulePoint &p : track)
        points.push_back({long(p.seconds), p.tenths});
    const Flight &f = found.flight;
    return modelPhases(points, f.startSeen, f.landed, f.hasLaunch ? long(f.launchAtClock()) : 0).describe();
}

std::string modelOf(const Found &found)
{
    std::vector<PhasePoint> path;
    for (const RulePoint &p : found.path)
        path.push_back({long(p.seconds), p.tenths});
    const Flight &f = found.flight;
    return modelPhases(path, f.startSeen, f.landed, f.hasLaunch ? long(f.launchAtClock()) : 0).describe();
}

} // namespace

Q_DECLARE_METATYPE(std::vector<RulePoint>)
Q_DECLARE_METATYPE(std::vector<double>)

class TestPhases : public QObject
{
    Q_OBJECT

private slots:
    void handMade_data();
    void handMade();
    void climbEnds_data();
    void climbEnds();
    void dtAfterMidnight();
    void flightFromTheClocksFirstSeconds();
    void crowdedWindows_data();
    void crowdedWindows();
    void medianAsSorted_data();
    void medianAsSorted();
    void longFlightKeepsEveryStep_data();
    void longFlightKeepsEveryStep();
    void finderAgreesWithTheModel();
    void flightsBackToBack();
    void generatorTruth();
    void knownTruth_data();
    void knownTruth();
    void fieldsOnlyWithPhases();
};

void TestPhases::handMade_data()
{
    QTest::addColumn<std::vector<RulePoint>>("records");
    QTest::addColumn<int>("flight");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("glideSink"); // m/s × 1000; -1 for none, -2 for any
    QTest::addColumn<int>("dtSink");    // m/s × 1000; -1 for none

    const Stretch climb {40, 3.0};
    const Stretch glide {60, -0.6};
    QTest::newRow("a thermal of 25 s is lift between two glides")
        << flightOf({climb, glide, {25, 0.5}, glide, {40, -3.0}}) << 0 << "climb glide lift glide dt" << 600 << 3000;
    QTest::newRow("a thermal of 10 s, shorter than the 20 s lift asks, is glide")
        << flightOf({climb, glide, {10, 0.5}, glide, {40, -3.0}}) << 0 << "climb glide dt" << 600 << 3000;
    QTest::newRow("sinking at a third of the glide's sink is lift")
        << flightOf({climb, glide, {30, -0.2}, glide, {40, -3.0}}) << 0 << "climb glide lift glide dt" << 600 << 3000;
    QTest::newRow("sinking at two thirds of it is glide")
        << flightOf({climb, glide, {30, -0.4}, glide, {40, -3.0}}) << 0 << "climb glide dt" << -2 << 3000;
    QTest::newRow("a dt over the last four records")
        << flightOf({climb, {170, -0.6}, {4, -4.5}}) << 0 << "climb glide dt" << 600 << 4500;
    QTest::newRow("a descent 1.3 times the glide's is no dt")
        << flightOf({climb, {60, -0.6}, {120, -0.8}}) << 0 << "climb glide" << -2 << -1;
    QTest::newRow("a flight all climb: the log ends on the way up")
        << flightOf({{40, 2.0}}) << 0 << "climb" << -1 << -1;
    QTest::newRow("ending in the air: no dt however steep the end")
        << flightOf({climb, {90, -0.6}, {10, -3.0}}) << 0 << "climb glide" << 600 << -1;
    QTest::newRow("at two seconds a record")
        << flightOf({climb, glide, {30, 0.5}, glide, {40, -3.0}}, 2) << 0 << "climb glide lift glide dt" << 600 << 3000;
    // The dt found before the glide's sink is guessed: never the dt's own
    // rate, however long it descends.
    QTest::newRow("a long thermal, then a dt from high up: the sink is the glide's, not the dt's")
        << flightOf({{60, 3.0}, {30, -0.45}, {90, 1.0}, {30, -0.45}, {100, -2.5}}) << 0 << "climb glide lift glide dt"
        << 450 << 2500;
    QTest::newRow("a dt straight from the top: no glide sink, the descent is the dt")
        << flightOf({{40, 3.0}, {60, -2.5}}) << 0 << "climb dt" << -1 << 2500;
    // The dt's bounds: 1.5 m/s, and 2.5 times the glide's sink.
    QTest::newRow("a descent at 1.6 m/s to the end, 4 times the sink, is a dt")
        << flightOf({{40, 3.0}, {200, -0.4}, {26, -1.6}}) << 0 << "climb glide dt" << 400 << 1600;
    QTest::newRow("a descent of exactly 1.5 m/s, at least what a dt asks, is a dt")
        << flightOf({{40, 3.0}, {200, -0.4}, {27, -1.5}}) << 0 << "climb glide dt" << 400 << 1500;
    QTest::newRow("a descent of exactly 2.5 times the sink, at least what a dt asks, is a dt")
        << flightOf({{60, 3.0}, {150, -0.8}, {30, -2.0}}) << 0 << "climb glide dt" << 800 << 2000;
    QTest::newRow("at 1.4 m/s, 3.5 times the sink, it is no dt: sinking air to the end")
        << flightOf({{40, 3.0}, {200, -0.4}, {30, -1.4}}) << 0 << "climb glide sink" << 400 << -1;
    QTest::newRow("a descent 2.6 times the sink (2.1 m/s) is a dt")
        << flightOf({{60, 3.0}, {150, -0.8}, {29, -2.1}}) << 0 << "climb glide dt" << 800 << 2100;
    QTest::newRow("2.4 times the sink (1.9 m/s) is no dt: sinking air to the end")
        << flightOf({{60, 3.0}, {150, -0.8}, {32, -1.9}}) << 0 << "climb glide sink" << 800 << -1;
    // Sinking air: more than half the sink below it, for 20 s.
    QTest::newRow("sinking air at 1.6 times the glide's sink is sink, the still-air sink kept")
        << flightOf({{50, 3.0}, glide, {60, -0.96}, glide, {40, -3.0}}) << 0 << "climb glide sink glide dt" << 600
        << 3000;
    QTest::newRow("at 1.4 times it is glide")
        << flightOf({{50, 3.0}, glide, {60, -0.84}, glide, {40, -3.0}}) << 0 << "climb glide dt" << -2 << 3000;
    QTest::newRow("sinking air of 10 s, shorter than the 20 s it asks, is glide")
        << flightOf({climb, glide, {10, -1.2}, glide, {40, -3.0}}) << 0 << "climb glide dt" << 600 << 3000;
    // The clock breaks in the air: the second flight's start is not seen,
    // so it has no climb.
    std::vector<RulePoint> broken = flightOf({climb, {40, -0.6}});
    const std::uint32_t resume = broken.back().seconds + 70;
    const int at = broken.back().tenths;
    for (long i = 0; i < 150; ++i)
        broken.push_back({resume + std::uint32_t(i), at - int(i < 100 ? 6 * i : 600 + 30 * (i - 100))});
    for (long i = 0; i < 30; ++i)
        broken.push_back({resume + 150 + std::uint32_t(i), 380});
    QTest::newRow("a start not seen has no climb") << broken << 1 << "glide dt" << 600 << 3000;
}

void TestPhases::handMade()
{
    QFETCH(std::vector<RulePoint>, records);
    QFETCH(int, flight);
    QFETCH(QString, kinds);
    QFETCH(int, glideSink);
    QFETCH(int, dtSink);
    const std::vector<Found> found = findPhases(records);
    QVERIFY2(std::size_t(flight) < found.size(), qPrintable(QString::number(found.size())));
    const Found &f = found[std::size_t(flight)];
    QCOMPARE(QString::fromStdString(kindsOf(f.phases)), kinds);
    if (glideSink == -2)
        QVERIFY(f.flight.hasGlideSink);
    else
        QCOMPARE(f.flight.hasGlideSink ? f.flight.glideSinkMillis : -1, glideSink);
    QCOMPARE(f.flight.hasDt ? f.flight.dtSinkMillis : -1, dtSink);
    QCOMPARE(QString::fromStdString(describe(f)), QString::fromStdString(modelOf(f)));
    // The phases tile the flight: each starts where the one before ended.
    QCOMPARE(f.phases.front().first, std::size_t(0));
    QCOMPARE(f.phases.back().last, f.path.size() - 1);
    for (std::size_t i = 1; i < f.phases.size(); ++i)
        QCOMPARE(f.phases[i].first, f.phases[i - 1].last);
}

void TestPhases::climbEnds_data()
{
    QTest::addColumn<double>("fall"); // metres below the first top
    QTest::addColumn<int>("top");     // the climb's last record, tenths over the ground

    // A climb to 120 m, a dip, a climb on to 130 m, a glide and the dt.
    QTest::newRow("a fall of 2.0 m ends the climb at the first top") << 2.0 << 1200;
    QTest::newRow("a fall of 1.9 m does not: the climb goes on to the second") << 1.9 << 1300;
}

void TestPhases::climbEnds()
{
    QFETCH(double, fall);
    QFETCH(int, top);
    const std::vector<RulePoint> records
        = flightOf({{40, 3.0}, {1, -fall}, {4, (10 + fall) / 4}, {60, -0.6}, {40, -3.0}});
    const std::vector<Found> found = findPhases(records);
    QCOMPARE(found.size(), std::size_t(1));
    const Found &f = found.front();
    QCOMPARE(f.phases.front().kind, PhaseKind::Climb);
    QCOMPARE(f.path[f.phases.front().last].tenths - f.flight.groundTenths, top);
    QCOMPARE(QString::fromStdString(describe(f)), QString::fromStdString(modelOf(f)));
}

void TestPhases::dtAfterMidnight()
{
    // Launched at 23:58:30, the dt at 00:02:00: the dt's time is the next
    // day's, not a second count past 24 hours nor a time of the day before.
    std::vector<RulePoint> records = flightOf({{40, 3.0}, {170, -0.6}, {40, -3.0}});
    const std::uint32_t shift = 86400 - 120 - records.front().seconds;
    for (RulePoint &p : records)
        p.seconds = (p.seconds + shift) % 86400;
    const std::vector<Found> found = findPhases(records);
    QCOMPARE(found.size(), std::size_t(1));
    const Flight &f = found.front().flight;
    QVERIFY(f.hasDt);
    QCOMPARE(int(f.startDay), 0);
    QCOMPARE(int(f.dtDay), 1);
    QCOMPARE(f.dtSeconds, std::uint32_t(120));
    QCOMPARE(f.dtSinkMillis, 3000);
    QCOMPARE(describe(found.front()), modelOf(found.front()));
}

void TestPhases::flightFromTheClocksFirstSeconds()
{
    // A flight in the air from 00:00:00 whose start was not seen (a log
    // begun in the air): its first seconds lie within the rate's window of
    // the clock's zero, where the window's reach before them must not wrap.
    PhaseFinder finder;
    std::vector<RulePoint> path;
    for (std::uint32_t t = 0; t < 150; ++t)
        path.push_back({t, 1380 - int(t < 100 ? 6 * t : 600 + 30 * (t - 100))});
    finder.start(path.front(), 0);
    for (std::size_t i = 1; i < path.size(); ++i)
        finder.add(path[i], 0);
    Flight flight;
    flight.startSeen = false;
    flight.landed = true;
    finder.finish(flight, 0);
    const Found found {flight, finder.phases(), finder.path()};
    QCOMPARE(QString::fromStdString(kindsOf(found.phases)), QStringLiteral("glide dt"));
    QCOMPARE(flight.glideSinkMillis, 600);
    QCOMPARE(flight.dtSeconds, std::uint32_t(100));
    QCOMPARE(describe(found), modelOf(found));
}

void TestPhases::crowdedWindows_data()
{
    QTest::addColumn<std::uint64_t>("records");
    QTest::newRow("just under a million records a window: the sums in integers") << (std::uint64_t(1) << 20) - 1;
    QTest::newRow("past it: the sums about the centre as doubles") << (std::uint64_t(1) << 20) + 7;
}

void TestPhases::crowdedWindows()
{
    // A logger that stamps tens of thousands of records a second, 200 days
    // into a continued clock so that the sums of the times wrap many times
    // over: the window's slope is still the line's, 0.3 m/s.
    QFETCH(std::uint64_t, records);
    const std::uint32_t centre = 200 * 86400 + 12345;
    WindowSums sums;
    for (std::uint64_t i = 0; i < records; ++i) {
        const auto offset = std::int64_t(i % 21) - 10;
        sums.add({std::uint32_t(std::int64_t(centre) + offset), 500 + 3 * int(offset)});
    }
    const Slope slope = sums.slope(centre);
    QVERIFY(slope.known());
    QVERIFY2(std::abs(slope.rate() - 3.0) < 1e-9, qPrintable(QString::number(slope.rate(), 'g', 17)));
    QVERIFY(slope.above(2.999) && !slope.above(3.001));
}

void TestPhases::medianAsSorted_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::newRow("one value") << std::vector<double> {-0.6};
    QTest::newRow("two: their mean, not the larger") << std::vector<double> {-0.8, -0.4};
    QTest::newRow("odd, sorted") << std::vector<double> {-9, -7, -6, -5, -1};
    QTest::newRow("even, reversed: the lower middle before it") << std::vector<double> {4, 3, 2, 1, 0, -1};
    QTest::newRow("all equal, as a noiseless glide's: the pass never ends on a partition by < alone")
        << std::vector<double>(1000, -6.0);
    QTest::newRow("the middle among its equals") << std::vector<double> {-6, -5, -6, -7, -6, -6, -8, -6, -4};
    QTest::newRow("even, the two middles either side of a run of equals")
        << std::vector<double> {-3, -6, -6, -6, -2, -6, -6, -1};
    loggen::Random random(5);
    for (const std::size_t size : {std::size_t(255), std::size_t(256), std::size_t(4096), std::size_t(4097)}) {
        std::vector<double> values;
        for (std::size_t i = 0; i < size; ++i)
            values.push_back(double(int(random.below(41)) - 30) / double(1 + random.below(3)));
        QTest::newRow(qPrintable(QStringLiteral("%1 slopes of small steps, many equal").arg(size))) << values;
    }
}

void TestPhases::medianAsSorted()
{
    // The selection against a full sort: the same value, bit for bit.
    QFETCH(std::vector<double>, values);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size() / 2;
    const double want = sorted.size() % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
    std::vector<double> work = values;
    QCOMPARE(medianOf(work), want);
    std::sort(work.begin(), work.end());
    QVERIFY2(work == sorted, "the values are not the same values reordered");
}

void TestPhases::longFlightKeepsEveryStep_data()
{
    QTest::addColumn<std::size_t>("records");
    QTest::addColumn<std::size_t>("step");
    QTest::addColumn<std::size_t>("kept");
    QTest::newRow("65,536 records: all kept, not halved at the bound")
        << std::size_t(65536) << std::size_t(1) << std::size_t(65536);
    QTest::newRow("65,537: every second record, the last on a step")
        << std::size_t(65537) << std::size_t(2) << std::size_t(32769);
    QTest::newRow("65,538: the last between two steps kept as well")
        << std::size_t(65538) << std::size_t(2) << std::size_t(32770);
    QTest::newRow("131,071: every second record keeps 65,536, the bound")
        << std::size_t(131071) << std::size_t(2) << std::size_t(65536);
    QTest::newRow("131,072: every fourth, the step a power of two")
        << std::size_t(131072) << std::size_t(4) << std::size_t(32769);
}

void TestPhases::longFlightKeepsEveryStep()
{
    // A flight of a record a second, launched at 10:06:40 so that midnight
    // falls 50,000 records in, past the place of any kept record: cycles
    // of glide and lift, then a dt over its last 25 s. The finder keeps
    // every step-th record and the last; its phases are the model's over
    // the whole track, and the dt's day is that of its place in the flight.
    QFETCH(std::size_t, records);
    QFETCH(std::size_t, step);
    QFETCH(std::size_t, kept);
    const std::uint32_t start = 86400 - 50000;
    std::vector<RulePoint> track;
    double height = 0;
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t toEnd = records - 1 - i;
        const double rate = i < 40 ? 3.0 : toEnd < 25 ? -3.0 : (i - 40) % 100 < 60 ? -0.6 : 0.9;
        track.push_back({start + std::uint32_t(i), 380 + int(std::lround(height * 10)) + int(i * 7 % 5) - 2});
        height = std::max(0.0, height + rate);
    }
    PhaseFinder finder;
    finder.start(track.front(), 0);
    for (std::size_t i = 1; i < track.size(); ++i)
        finder.add(track[i], std::uint8_t(track[i].seconds / daySeconds));
    Flight flight;
    flight.startSeen = true;
    flight.landed = true;
    finder.finish(flight, 0);
    const std::vector<RulePoint> &path = finder.path();
    QCOMPARE(path.size(), kept);
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        QVERIFY2(path[i].seconds == track[i * step].seconds && path[i].tenths == track[i * step].tenths,
            qPrintable(QStringLiteral("kept record %1 is not record %2").arg(i).arg(i * step)));
    QCOMPARE(path.back().seconds, track.back().seconds);
    QVERIFY(flight.hasDt);
    QCOMPARE(int(flight.dtDay), 1);
    const long dtError = long(flight.dtClock()) - long(start + records - 25);
    QVERIFY2(std::labs(dtError) <= long(step) + 3, qPrintable(QStringLiteral("dt off by %1 s").arg(dtError)));
    const Found found {flight, finder.phases(), path};
    QCOMPARE(describe(found), modelOfTrack(found, track));
    // The next flight on the same finder starts again at every record.
    finder.start(track.front(), 0);
    for (std::size_t i = 1; i < 300; ++i)
        finder.add(track[i], 0);
    QCOMPARE(finder.path().size(), std::size_t(300));
    QCOMPARE(finder.path().back().seconds, track[299].seconds);
}

void TestPhases::finderAgreesWithTheModel()
{
    // The generator's flights, with breaks of the clock, a stretch of the
    // same second and a spike now and then cut into some of them.
    loggen::Random random(7);
    int flights = 0, withDt = 0, withLift = 0;
    for (int round = 0; round < 120; ++round) {
        loggen::PhasedTruth truth;
        // Records 1, 2, 3 and 5 s apart: at 5 s a glide of three records is
        // the shortest that counts for the sink.
        const long interval = round % 8 == 7 ? 5 : 1 + round % 3;
        const std::string log = loggen::phasedFlight(random, interval, 36000, truth);
        std::vector<RulePoint> records;
        for (std::size_t at = 0; at + 10 <= log.size(); at += 10) {
            const auto *b = reinterpret_cast<const unsigned char *>(log.data() + at + 1);
            records.push_back({std::uint32_t(b[4] * 3600 + b[5] * 60 + b[6]), b[0] * 64 + b[1] - 8192});
        }
        // A break of 40 records, or of the second half of a flight too
        // short for that: never past the track's end.
        if (round % 4 == 1)
            records.erase(records.begin() + long(records.size() / 2),
                records.begin() + long(std::min(records.size(), records.size() / 2 + 40)));
        if (round % 4 == 2)
            for (std::size_t i = records.size() / 3; i < records.size() / 3 + 5; ++i)
                records[i].seconds = records[records.size() / 3].seconds;
        if (round % 4 == 3)
            records.resize(records.size() * 3 / 4);
        FlightRules rules;
        rules.launchSeconds = round % 5 == 0 ? 20 : 0;
        for (const Found &f : findPhases(records, rules)) {
            ++flights;
            withDt += f.flight.hasDt;
            withLift += f.flight.liftSeconds > 0;
            QCOMPARE(QString::fromStdString(describe(f)), QString::fromStdString(modelOf(f)));
        }
    }
    // Long flights, thermal after glide: the medians read from samples, as
    // the rule bounds them; the rates read from running sums kept for every
    // record (five and a half hours at a second a record), and from a
    // sliding window where that would cost too much memory (a record every
    // five seconds; twenty hours at a second a record).
    struct Long
    {
        const char *name;
        std::uint32_t cycles;
        long interval;
    };
    for (const Long &l : {Long {"5.5 h at 1 s", 200, 1}, Long {"5.5 h at 5 s", 200, 5}, Long {"20 h at 1 s", 720, 1}}) {
        std::vector<Stretch> day {{40, 3.0}};
        for (std::uint32_t i = 0; i < l.cycles; ++i) {
            day.push_back({60, -0.6});
            day.push_back({40, 0.9});
        }
        day.push_back({60, -3.0});
        std::vector<RulePoint> noisy = flightOf(day, l.interval);
        for (std::size_t i = 0; i < noisy.size(); ++i)
            noisy[i].tenths += int(i * 7 % 5) - 2; // up to 0.2 m, so that each pair's slope differs
        const std::vector<Found> longFlight = findPhases(noisy);
        QVERIFY2(longFlight.size() == 1, l.name);
        QVERIFY2(longFlight.front().flight.hasDt && longFlight.front().flight.liftSeconds > 35 * l.cycles, l.name);
        QCOMPARE(describe(longFlight.front()), modelOf(longFlight.front()));
    }
    // The comparison covered every kind of phase.
    QVERIFY2(withDt > 40 && withLift > 40,
        qPrintable(QStringLiteral("%1 flights, %2 with a dt, %3 with lift").arg(flights).arg(withDt).arg(withLift)));
}

void TestPhases::flightsBackToBack()
{
    // The generator's flights back to back in one log, as altlog-gen
    // phases writes them: each flight's phases its own, nothing kept from
    // the flight before (its short lift and sinking air, its runs).
    loggen::Random random(11);
    std::string log;
    long at = 9 * 3600;
    for (int i = 0; i < 30; ++i) {
        loggen::PhasedTruth truth;
        log += loggen::phasedFlight(random, loggen::PhasedKind(i % 9), 1 + i % 2, at, truth);
        at = truth.landing + 90;
    }
    std::vector<RulePoint> records = recordsOf(log);
    // And a flight with a bump of lift too short to be a phase, then one
    // without: the second's glide whole.
    for (const std::vector<Stretch> &stretches :
        {std::vector<Stretch> {{40, 3.0}, {60, -0.6}, {10, 0.5}, {60, -0.6}, {40, -3.0}},
            std::vector<Stretch> {{40, 3.0}, {130, -0.6}, {40, -3.0}}}) {
        const std::uint32_t after = records.back().seconds + 60 - 36000;
        for (RulePoint point : flightOf(stretches)) {
            point.seconds += after;
            records.push_back(point);
        }
    }
    const std::vector<Found> found = findPhases(records);
    QCOMPARE(found.size(), std::size_t(32));
    QVERIFY2(found.back().flight.glideSeconds >= 120, qPrintable(QString::fromStdString(describe(found.back()))));
    for (const Found &f : found)
        QCOMPARE(QString::fromStdString(describe(f)), QString::fromStdString(modelOf(f)));
}

void TestPhases::generatorTruth()
{
    loggen::Random random(2026);
    std::vector<double> sinkErrors, dtErrors, calmLift;
    int thermals = 0, missed = 0;
    for (int i = 0; i < 200; ++i) {
        loggen::PhasedTruth truth;
        const long interval = i < 100 ? 1 : 2;
        const std::string log = loggen::phasedFlight(random, interval, 36000, truth);
        std::vector<RulePoint> records;
        for (std::size_t at = 0; at + 10 <= log.size(); at += 10) {
            const auto *b = reinterpret_cast<const unsigned char *>(log.data() + at + 1);
            records.push_back({std::uint32_t(b[4] * 3600 + b[5] * 60 + b[6]), b[0] * 64 + b[1] - 8192});
        }
        const std::vector<Found> found = findPhases(records);
        QCOMPARE(found.size(), std::size_t(1));
        const Found &f = found.front();
        sinkErrors.push_back(f.flight.hasGlideSink ? std::abs(f.flight.glideSinkMillis / 1000.0 - truth.sink) : 99);
        dtErrors.push_back(f.flight.hasDt ? std::abs(double(f.flight.dtClock()) - double(truth.dtAt)) : 99);
        if (truth.thermals.empty())
            calmLift.push_back(f.flight.liftSeconds);
        for (const std::pair<long, long> &thermal : truth.thermals) {
            ++thermals;
            const bool overlapped = std::any_of(f.phases.begin(), f.phases.end(), [&](const Phase &phase) {
                const long from = long(f.path[phase.first].seconds), to = long(f.path[phase.last].seconds);
                return phase.kind == PhaseKind::Lift && from < thermal.second && to > thermal.first;
            });
            missed += !overlapped;
        }
    }
    const auto quantile = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    const auto share = [](const std::vector<double> &v, double within) {
        return double(std::count_if(v.begin(), v.end(), [within](double e) { return e <= within; })) / double(v.size());
    };
    // The distribution docs/rules.md reports.
    qInfo("glide sink error, m/s: median %.3f, 95th %.3f, largest %.3f; within 0.05: %.1f %%",
        quantile(sinkErrors, 0.5), quantile(sinkErrors, 0.95), quantile(sinkErrors, 1), 100 * share(sinkErrors, 0.05));
    qInfo("dt start error, s: median %.0f, 95th %.0f, largest %.0f; within 3 s: %.1f %%", quantile(dtErrors, 0.5),
        quantile(dtErrors, 0.95), quantile(dtErrors, 1), 100 * share(dtErrors, 3));
    qInfo("lift on %d flights without thermals, s: median %.0f, 95th %.0f, largest %.0f", int(calmLift.size()),
        quantile(calmLift, 0.5), quantile(calmLift, 0.95), quantile(calmLift, 1));
    QVERIFY2(share(sinkErrors, 0.05) >= 0.95, qPrintable(QString::number(share(sinkErrors, 0.05))));
    QVERIFY2(share(dtErrors, 3) >= 0.95, qPrintable(QString::number(share(dtErrors, 3))));
    QVERIFY2(thermals > 100 && missed == 0, qPrintable(QStringLiteral("%1 of %2 missed").arg(missed).arg(thermals)));
    QVERIFY2(calmLift.size() > 40 && share(calmLift, 10) >= 0.95, qPrintable(QString::number(share(calmLift, 10))));
}

void TestPhases::knownTruth_data()
{
    QTest::addColumn<int>("kind");
    // Each kind of flight a reading of the phases got wrong, 40 flights of
    // it, half at a record a second and half at two.
    QTest::newRow("a long thermal, then a dt from high up: the dt's descent is not the glide's sink")
        << int(loggen::PhasedKind::LongThermal);
    QTest::newRow("a dt longer than the glide: the sink from the glide alone") << int(loggen::PhasedKind::LongDt);
    QTest::newRow("a dt from the top: no glide sink, the descent is the dt") << int(loggen::PhasedKind::DtFromTop);
    QTest::newRow("sinking air mid-glide: a sink phase, the still-air sink kept")
        << int(loggen::PhasedKind::SinkMidGlide);
    QTest::newRow("sinking air just after the launch") << int(loggen::PhasedKind::SinkAfterLaunch);
    QTest::newRow("sinking air just before the dt: the dt where it begins") << int(loggen::PhasedKind::SinkBeforeDt);
    QTest::newRow("a buoyant glide: air rising at less than the sink is lift") << int(loggen::PhasedKind::Buoyant);
    QTest::newRow("a thermal off the launch, read with --launch") << int(loggen::PhasedKind::ThermalOffLaunch);
    QTest::newRow("the mixed flights: edges of every thermal") << int(loggen::PhasedKind::Mixed);
}

void TestPhases::knownTruth()
{
    QFETCH(int, kind);
    loggen::Random random(79 + std::uint64_t(kind));
    std::vector<double> sinkErrors, dtErrors, edgeErrors;
    QStringList wrong;
    int wrongFlights = 0;
    for (int i = 0; i < 40; ++i) {
        const auto wrongBefore = wrong.size();
        loggen::PhasedTruth truth;
        const long interval = i < 20 ? 1 : 2;
        const std::string log = loggen::phasedFlight(random, loggen::PhasedKind(kind), interval, 36000, truth);
        FlightRules rules;
        // The window from the first record 5 m up, two seconds into the
        // climb, to its top.
        if (kind == int(loggen::PhasedKind::ThermalOffLaunch))
            rules.launchSeconds = std::uint32_t(truth.climbSeconds - 2);
        const std::vector<Found> found = findPhases(recordsOf(log), rules);
        QCOMPARE(found.size(), std::size_t(1));
        const Found &f = found.front();
        const QString flight = QStringLiteral("flight %1 (%2)").arg(i).arg(QString::fromStdString(describe(f)));
        if (truth.glides) {
            const double error = f.flight.hasGlideSink ? std::abs(f.flight.glideSinkMillis / 1000.0 - truth.sink) : 99;
            sinkErrors.push_back(error);
            if (error > 0.05)
                wrong << QStringLiteral("%1: sink %2 for %3").arg(flight).arg(f.flight.glideSinkMillis).arg(truth.sink);
        } else if (f.flight.hasGlideSink) {
            wrong << QStringLiteral("%1: a sink of %2 with no glide").arg(flight).arg(f.flight.glideSinkMillis);
        }
        const double dtError = f.flight.hasDt ? std::abs(double(f.flight.dtClock()) - double(truth.dtAt)) : 99;
        dtErrors.push_back(dtError);
        if (dtError > 3)
            wrong << QStringLiteral("%1: dt %2 s off").arg(flight).arg(dtError);
        // Each stretch of rising and of sinking air a phase of its own,
        // both edges within 3 s, and no other.
        for (const char *air : {"lift", "sink"}) {
            const auto &spans = std::strcmp(air, "lift") == 0 ? truth.thermals : truth.sinking;
            std::vector<std::pair<long, long>> seen;
            for (const Phase &phase : f.phases)
                if (std::strcmp(phaseKindName(phase.kind), air) == 0)
                    seen.emplace_back(long(f.path[phase.first].seconds), long(f.path[phase.last].seconds));
            if (seen.size() != spans.size()) {
                wrong << QStringLiteral("%1: %2 %3 phases for %4")
                             .arg(flight)
                             .arg(seen.size())
                             .arg(QLatin1String(air))
                             .arg(spans.size());
                continue;
            }
            for (std::size_t k = 0; k < seen.size(); ++k) {
                const double error = double(
                    std::max(std::labs(seen[k].first - spans[k].first), std::labs(seen[k].second - spans[k].second)));
                edgeErrors.push_back(error);
                if (error > 3)
                    wrong << QStringLiteral("%1: a %2 edge %3 s off").arg(flight, QLatin1String(air)).arg(error);
            }
        }
        wrongFlights += wrong.size() > wrongBefore ? 1 : 0;
    }
    const auto quantile = [](std::vector<double> v, double q) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    qInfo("sink error, m/s: median %.3f, largest %.3f; dt, s: median %.0f, largest %.0f; edges, s: median %.0f, "
          "largest %.0f; %d of 40 flights wrong",
        quantile(sinkErrors, 0.5), quantile(sinkErrors, 1), quantile(dtErrors, 0.5), quantile(dtErrors, 1),
        quantile(edgeErrors, 0.5), quantile(edgeErrors, 1), wrongFlights);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestPhases::fieldsOnlyWithPhases()
{
    // Without phases a flight has none of their fields, so that every
    // output stays as it was.
    const std::vector<RulePoint> records = flightOf({{30, 3.0}, {60, -0.6}, {40, -3.0}});
    FlightFinder plain;
    std::vector<Flight> flights;
    for (const RulePoint &point : records)
        plain.addPoint(
            point, [&](const Flight &f) { flights.push_back(f); }, [](const RulePoint &, bool, std::uint32_t) {});
    plain.finish([&](const Flight &f) { flights.push_back(f); });
    QCOMPARE(flights.size(), std::size_t(1));
    QCOMPARE(fieldSettings(flights.front()) & fieldWithPhases, 0U);
    const Found found = findPhases(records).front();
    QCOMPARE(fieldSettings(found.flight) & fieldWithPhases, fieldWithPhases);
    // The dt's start as a time and a height over the ground.
    QCOMPARE(QByteArray(flightField("dt_hours")->text(found.flight)), QByteArray("10.03333333"));
    QCOMPARE(QByteArray(flightField("dt_height")->text(found.flight)), QByteArray("54.000"));
    QCOMPARE(QByteArray(flightField("glide_sink")->csv(found.flight)), QByteArray("0.600"));
}

QTEST_APPLESS_MAIN(TestPhases)
#include "tst_phases.moc"
