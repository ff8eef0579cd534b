// SPDX-License-Identifier: GPL-3.0-or-later

// The signature before a launch: the raises on hand-made ground tracks, the
// window and whether the log shows it whole, the finder against the plain
// model on random tracks, and the marks a fly-off carries for the jury.

#include "FlightFields.h"
#include "FlightModel.h"
#include "Flights.h"
#include "FlyOff.h"
#include "TrackRecords.h"

#include <QRandomGenerator>

#include <QtTest>

#include <map>

namespace {

// A record a second on a ground at 0 m from from to start, with the
// heights given (tenths over the ground) at their seconds; then a flight of
// a minute at 100 m from start, landed.
Track beforeLaunch(long from, long start, const std::map<long, int> &heights = {})
{
    Track track;
    for (long t = from; t < start; ++t) {
        const auto height = heights.find(t);
        track.push_back({t, height == heights.end() ? 0 : height->second});
    }
    for (long t = start; t < start + 60; ++t)
        track.push_back({t, 1000});
    for (long t = start + 60; t < start + 70; ++t)
        track.push_back({t, 0});
    return track;
}

// Three raises of 2.0 m, one record up each.
const std::map<long, int> threeRaises {{150, 20}, {200, 20}, {250, 20}};

// "count first..last ok", times in seconds: the flight's signature as a
// row states it.
QByteArray signatureOf(const Flight &flight)
{
    QByteArray text = QByteArray::number(flight.raises);
    if (flight.raises)
        text += ' ' + QByteArray::number(flight.firstRaiseClock()) + ".." + QByteArray::number(flight.lastRaiseClock());
    if (flight.signatureWanted)
        text += QByteArray(" ") + signedName(flight.signedOk());
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Track)

class TestSignature : public QObject
{
    Q_OBJECT
private slots:
    void raises_data();
    void raises();
    void againstModel();
    void fields();
    void marks_data();
    void marks();
};

void TestSignature::raises_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<int>("raise");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("flight"); // which flight's signature, from 0
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("note");

    const QByteArray none;
    const QByteArray jury = "no signature: the jury decides";
    QTest::newRow("three raises of 2.0 m")
        << beforeLaunch(0, 400, threeRaises) << 15 << 300 << 3 << 0 << QByteArray("3 150..250 yes") << none;
    QTest::newRow("one raise short of those asked: no, for the jury")
        << beforeLaunch(0, 400, threeRaises) << 15 << 300 << 4 << 0 << QByteArray("3 150..250 no")
        << QByteArray("a signature of 3 raises, 4 asked: the jury decides");
    QTest::newRow("raises of 1.4 m are none with the default of 1.5 m")
        << beforeLaunch(0, 400, {{150, 14}, {200, 14}, {250, 14}}) << 15 << 300 << 3 << 0 << QByteArray("0 no") << jury;
    QTest::newRow("a raise of exactly 1.5 m is one: at least, not above")
        << beforeLaunch(0, 400, {{150, 15}, {200, 15}, {250, 15}}) << 15 << 300 << 3 << 0
        << QByteArray("3 150..250 yes") << none;
    QTest::newRow("--raise=2.5 leaves out raises of 2.0 m")
        << beforeLaunch(0, 400, threeRaises) << 25 << 300 << 3 << 0 << QByteArray("0 no") << jury;
    {
        // ±0.4 m about the ground, every second: 0.8 m over the lowest.
        std::map<long, int> noise;
        for (long t = 0; t < 400; ++t)
            noise[t] = t % 2 ? 4 : -4;
        QTest::newRow("noise of ±0.4 m makes no raise")
            << beforeLaunch(0, 400, noise) << 15 << 300 << 3 << 0 << QByteArray("0 no") << jury;
    }
    QTest::newRow("a raise whose top is 300 s before the start counts")
        << beforeLaunch(0, 400, {{100, 20}}) << 15 << 300 << 1 << 0 << QByteArray("1 100..100 yes") << none;
    QTest::newRow("one whose top is 301 s before it does not")
        << beforeLaunch(0, 400, {{99, 20}}) << 15 << 300 << 1 << 0 << QByteArray("0 no") << jury;
    QTest::newRow("a log beginning 100 s before the start cannot tell") << beforeLaunch(300,
        400) << 15 << 300 << 3 << 0 << QByteArray("0 unknown") << QByteArray("the log begins 100 s before the launch");
    QTest::newRow("one beginning 299 s before, neither")
        << beforeLaunch(101, 400) << 15 << 300 << 3 << 0 << QByteArray("0 unknown")
        << QByteArray("the log begins 299 s before the launch");
    QTest::newRow("one beginning 300 s before shows the window whole")
        << beforeLaunch(100, 400) << 15 << 300 << 3 << 0 << QByteArray("0 no") << jury;
    QTest::newRow("a late log with the raises asked is yes all the same")
        << beforeLaunch(300, 400, {{310, 20}, {320, 20}, {330, 20}}) << 15 << 300 << 3 << 0
        << QByteArray("3 310..330 yes") << none;
    QTest::newRow("two raises run together, not back within half between: one")
        << beforeLaunch(0, 400, {{150, 20}, {151, 8}, {152, 20}}) << 15 << 300 << 2 << 0 << QByteArray("1 150..150 no")
        << QByteArray("a signature of 1 raise, 2 asked: the jury decides");
    {
        // A logger sampling faster than its clock: four records at 150 s.
        Track sameSecond = beforeLaunch(0, 400);
        const auto at
            = std::find_if(sameSecond.begin(), sameSecond.end(), [](const ModelPoint &p) { return p.seconds == 150; });
        sameSecond.insert(at, {{150, 20}, {150, 0}, {150, 20}});
        QTest::newRow("two raises within one second count twice")
            << sameSecond << 15 << 300 << 2 << 0 << QByteArray("2 150..150 yes") << none;
    }
    QTest::newRow("back to 0.7 m is back: two") << beforeLaunch(0, 400, {{150, 20}, {151, 7}, {152, 20}}) << 15 << 300
                                                << 2 << 0 << QByteArray("2 150..152 yes") << none;
    {
        // The model held at 0.8 m, neither down nor up, around a top at 150 s.
        std::map<long, int> up10, up11, down10, down11;
        for (long t = 141; t < 150; ++t)
            up10[t] = up11[t] = 8;
        up11[140] = 8;
        up10[150] = up11[150] = 20;
        for (long t = 151; t < 160; ++t)
            down10[t] = down11[t] = 8;
        down11[160] = 8;
        down10[150] = down11[150] = 20;
        QTest::newRow("up within 10 s") << beforeLaunch(0, 400, up10) << 15 << 300 << 1 << 0
                                        << QByteArray("1 150..150 yes") << none;
        QTest::newRow("up in 11 s is no raise")
            << beforeLaunch(0, 400, up11) << 15 << 300 << 1 << 0 << QByteArray("0 no") << jury;
        QTest::newRow("down within 10 s")
            << beforeLaunch(0, 400, down10) << 15 << 300 << 1 << 0 << QByteArray("1 150..150 yes") << none;
        QTest::newRow("down in 11 s is no raise")
            << beforeLaunch(0, 400, down11) << 15 << 300 << 1 << 0 << QByteArray("0 no") << jury;
    }
    {
        // The logger off for a while on the ground, inside the window.
        const auto gap = [](long seconds) {
            Track track = beforeLaunch(0, 400, threeRaises);
            track.erase(std::remove_if(track.begin(), track.end(),
                            [seconds](const ModelPoint &p) { return p.seconds > 260 && p.seconds < 260 + seconds; }),
                track.end());
            return track;
        };
        QTest::newRow("a minute unseen on the ground is no break")
            << gap(60) << 15 << 300 << 4 << 0 << QByteArray("3 150..250 no")
            << QByteArray("a signature of 3 raises, 4 asked: the jury decides");
        QTest::newRow("61 s unseen breaks the window: the raises before still count")
            << gap(61) << 15 << 300 << 4 << 0 << QByteArray("3 150..250 unknown")
            << QByteArray("the clock breaks 79 s before the launch");
    }
    {
        // A flight from 100 s to 160 s, landed; the next starts at 300 s.
        Track twoFlights = beforeLaunch(0, 100, {{50, 20}, {60, 20}, {70, 20}});
        twoFlights.resize(twoFlights.size() - 10);
        for (long t = 160; t < 300; ++t)
            twoFlights.push_back({t, t == 200 ? 20 : 0});
        for (long t = 300; t < 320; ++t)
            twoFlights.push_back({t, 1000});
        twoFlights.push_back({320, 0});
        QTest::newRow("the window stops at the landing before: whole, and the raises before that flight are its own")
            << twoFlights << 15 << 300 << 3 << 1 << QByteArray("1 200..200 no")
            << QByteArray("a signature of 1 raise, 3 asked: the jury decides");
    }
    {
        // The clock steps back at 3000 s to 1000 s, 100 s before the start.
        Track reset;
        for (long t = 2800; t < 3000; ++t)
            reset.push_back({t, t == 2900 ? 20 : 0});
        const Track after = beforeLaunch(1000, 1100, {{1050, 20}});
        reset.insert(reset.end(), after.begin(), after.end());
        QTest::newRow("a step back of the clock: the raises before it are on another clock")
            << reset << 15 << 300 << 2 << 0 << QByteArray("1 1050..1050 unknown")
            << QByteArray("the clock breaks 100 s before the launch");
    }
}

// The rule on ground tracks a record a second; the finder and the plain
// model agree on each.
void TestSignature::raises()
{
    QFETCH(Track, track);
    QFETCH(int, raise);
    QFETCH(int, window);
    QFETCH(int, wanted);
    QFETCH(int, flight);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, note);

    FlightRules rules;
    rules.raiseTenths = raise;
    rules.signatureSeconds = std::uint32_t(window);
    rules.signatureWanted = std::uint32_t(wanted);
    FlightFinder finder(rules);
    std::vector<Flight> found;
    QVERIFY(findFlights(finder, track, found));
    QVERIFY2(std::size_t(flight) < found.size(), QByteArray::number(quint64(found.size())).constData());
    const Flight &f = found[std::size_t(flight)];
    QCOMPARE(signatureOf(f), signature);
    QCOMPARE(signatureNote(f), note);

    const ModelResult model = modelFlights(track, 50, 500, 0, 0, ModelSignature {raise, window, wanted});
    QCOMPARE(model.flights.size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        QCOMPARE(QByteArray::fromStdString(modelOf(found[i]).describe()),
            QByteArray::fromStdString(model.flights[i].describe()));
}

// Random ground tracks with raises of every kind, noise, gaps, steps back,
// midnight and flights: the finder and the plain model agree on every
// flight's signature.
void TestSignature::againstModel()
{
    QRandomGenerator random(20261215);
    int withRaises = 0;
    for (int run = 0; run < 400; ++run) {
        Track track;
        // An altitude whose low byte would be 63 has no valid record: a
        // tenth higher does.
        const auto push = [&track](long seconds, int tenths) {
            track.push_back({seconds % 86400, (tenths + 8192) % 64 == 63 ? tenths + 1 : tenths});
        };
        long t = random.bounded(2) ? 86000 : long(random.bounded(4000));
        const int ground = random.bounded(-50, 50);
        const int pieces = random.bounded(5, 40);
        for (int piece = 0; piece < pieces; ++piece) {
            const int step = random.bounded(1, 4);
            switch (random.bounded(7)) {
            case 0: // a raise, up and down at random speeds
            case 1: {
                const int up = random.bounded(1, 8), down = random.bounded(1, 8);
                const int top = random.bounded(5, 35);
                for (int i = 0; i <= up; ++i, t += step)
                    push(t, ground + top * i / up);
                for (int i = down - 1; i >= 0; --i, t += step)
                    push(t, ground + top * i / down + random.bounded(-3, 4));
                break;
            }
            case 2: // noise on the ground
                for (int i = random.bounded(1, 40); i > 0; --i, t += step)
                    push(t, ground + random.bounded(-6, 7));
                break;
            case 3: // a flight
                for (int i = random.bounded(1, 30); i > 0; --i, t += step)
                    push(t, ground + random.bounded(50, 900));
                break;
            case 4: // the logger off a while
                t += random.bounded(30, 90);
                break;
            case 5: // a step back
                t = std::max(0L, t - random.bounded(1, 600));
                break;
            default: // still on the ground
                for (int i = random.bounded(1, 100); i > 0; --i, t += step)
                    push(t, ground);
                break;
            }
        }
        FlightRules rules;
        rules.raiseTenths = random.bounded(5, 30);
        rules.signatureSeconds = std::uint32_t(random.bounded(10, 400));
        rules.signatureWanted = std::uint32_t(random.bounded(4));
        FlightFinder finder(rules);
        std::vector<Flight> found;
        QVERIFY(findFlights(finder, track, found));
        const ModelResult model = modelFlights(track, 50, 500, 0, 0,
            ModelSignature {rules.raiseTenths, long(rules.signatureSeconds), long(rules.signatureWanted)});
        QCOMPARE(model.flights.size(), found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            withRaises += found[i].raises > 0;
            QCOMPARE(QByteArray::fromStdString(modelOf(found[i]).describe()),
                QByteArray::fromStdString(model.flights[i].describe()));
        }
    }
    // The tracks must hold raises for the agreement to mean anything.
    QVERIFY2(withRaises > 100, QByteArray::number(withRaises).constData());
}

// The fields exist with the signature's options alone, the verdict with
// --signature=N alone, and read absent where no raise was found.
void TestSignature::fields()
{
    FlightRules rules;
    QCOMPARE(fieldSettings(rules) & (fieldWithSignature | fieldWithSignatureWanted), 0U);
    rules.signatureSeconds = 300;
    QCOMPARE(fieldSettings(rules) & (fieldWithSignature | fieldWithSignatureWanted), fieldWithSignature);
    rules.signatureWanted = 3;
    FlightFinder finder(rules);
    std::vector<Flight> found;
    QVERIFY(findFlights(finder, beforeLaunch(0, 400, {{150, 20}}), found));
    QVERIFY(findFlights(finder, beforeLaunch(1000, 1400), found));
    QCOMPARE(found.size(), std::size_t(2));
    const Flight &one = found[0], &none = found[1];
    QCOMPARE(fieldSettings(one), fieldSettings(rules));
    const FlightField *const first = flightField("signature_first_hours");
    const FlightField *const last = flightField("signature_last_hours");
    const FlightField *const ok = flightField("signature_ok");
    QVERIFY(first && last && ok);
    QCOMPARE(first->csv(one), QByteArray("0.04166667"));
    QCOMPARE(last->text(one), QByteArray("0.04166667"));
    QCOMPARE(first->csv(none), QByteArray());
    QCOMPARE(last->text(none), QByteArray("-"));
    QVERIFY(first->json(none).isNull());
    QCOMPARE(ok->text(one), QByteArray("no"));
    QCOMPARE(ok->csv(none), QByteArray("no"));
    QVERIFY(!hasField(*ok, fieldWithSignature));
    QVERIFY(hasField(*ok, fieldWithSignature | fieldWithSignatureWanted));
    QVERIFY(!hasField(*flightField("signature"), 0));
    // A table sorted by it puts yes first, then unknown, then no.
    Flight yes = one, unknown = one;
    yes.raises = 3;
    unknown.signatureCovered = false;
    QVERIFY(ok->order(yes) > ok->order(unknown));
    QVERIFY(ok->order(unknown) > ok->order(one));
}

void TestSignature::marks_data()
{
    QTest::addColumn<int>("raises");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("startSeen");
    QTest::addColumn<QByteArray>("note");

    QTest::newRow("the raises asked: no mark") << 3 << true << true << QByteArray();
    QTest::newRow("more than asked: no mark") << 5 << false << true << QByteArray();
    QTest::newRow("none in a whole window") << 0 << true << true << QByteArray("no signature: the jury decides");
    QTest::newRow("a late log") << 0 << false << true << QByteArray("the log begins 40 s before the launch");
    QTest::newRow("a start not seen")
        << 1 << true << false
        << QByteArray("the clock broke before this flight's start was seen: the height at the maximum cannot be read; "
                      "the signature cannot be read before a start not seen: the jury decides");
}

// A fly-off marks a signature that is not yes, for the jury, and places
// every flight as it would without one.
void TestSignature::marks()
{
    QFETCH(int, raises);
    QFETCH(bool, covered);
    QFETCH(bool, startSeen);
    QFETCH(QByteArray, note);

    const auto maxed = [](int heightAtMax) {
        Flight f;
        f.roundMaxSeconds = 180;
        f.startSeconds = 1000;
        f.endSeconds = 1200;
        f.landed = f.hasDurationMax = true;
        f.durationMax = 202;
        f.groundTenths = 100;
        f.atRoundMaxTenths = 100 + heightAtMax;
        f.signatureWindow = 300;
        f.signatureWanted = 3;
        f.raises = 3;
        f.signatureCovered = true;
        return f;
    };
    Flight marked = maxed(900);
    marked.raises = std::uint32_t(raises);
    marked.signatureCovered = covered;
    marked.startSeen = startSeen;
    marked.unbrokenSeconds = 40;
    marked.unbrokenFromLogStart = true;
    std::vector<FlyOffEntry> entries {{"a.log", maxed(800)}, {"b.log", marked}, {"c.log", maxed(700)}};
    std::vector<FlyOffEntry> unsigned_ = entries;
    for (FlyOffEntry &entry : unsigned_)
        entry.flight.signatureWanted = entry.flight.signatureWindow = 0;
    rankFlyOff(entries);
    rankFlyOff(unsigned_);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].log, unsigned_[i].log);
        QCOMPARE(entries[i].rank, unsigned_[i].rank);
    }
    const auto b
        = std::find_if(entries.begin(), entries.end(), [](const FlyOffEntry &entry) { return entry.log == "b.log"; });
    QCOMPARE(flyOffNote(*b), note);
}

QTEST_APPLESS_MAIN(TestSignature)
#include "tst_signature.moc"
