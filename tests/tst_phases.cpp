// SPDX-License-Identifier: GPL-3.0-or-later

// The phases rule: hand-made flights at each phase's edges, the finder held
// to the plain model of tests/PhaseModel.h, and the generator's flights of
// known truth read to the accuracy docs/rules.md states.

#include "LogGen.h"
#include "PhaseModel.h"

#include "FlightFields.h"
#include "FlightFinder.h"
#include "WindowSums.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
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
    m.hasDt = found.flight.hasDt;
    if (m.hasDt) {
        for (const Phase &phase : found.phases)
            if (phase.kind == PhaseKind::Dt)
                m.dt = phase.first;
        m.dtSink = found.flight.dtSinkMillis;
    }
    return m.describe();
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
    void finderAgreesWithTheModel();
    void generatorTruth();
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
    QCOMPARE(describe(f), modelOf(f));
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
    QCOMPARE(describe(f), modelOf(f));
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
        if (round % 4 == 1)
            records.erase(records.begin() + long(records.size() / 2), records.begin() + long(records.size() / 2 + 40));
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
            QCOMPARE(describe(f), modelOf(f));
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
