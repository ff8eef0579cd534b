// SPDX-License-Identifier: GPL-3.0-or-later

// The flights rule on small hand-made tracks, the heights that set it, and
// the flights table's layout.

#include "CommandLine.h"
#include "CsvFormat.h"
#include "FlightFields.h"
#include "FlightModel.h"
#include "Flights.h"
#include "FlyOff.h"
#include "JsonFormat.h"
#include "TextFormat.h"
#include "TrackRecords.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

namespace {

// Gives a finder's flight the same text that the plain model writes, by way of modelOf. Both sides
// of a test can then be compared as strings, and a failed comparison prints the whole flight.
QByteArray describe(const Flight &flight)
{
    return QByteArray::fromStdString(modelOf(flight).describe());
}

} // namespace

// Lets a Track and a list of flights pass through addColumn and QFETCH as test data. The macro has
// to stand at global scope, so it comes after the unnamed namespace is closed and before the first
// test that uses it.
Q_DECLARE_METATYPE(Track)
Q_DECLARE_METATYPE(std::vector<Flight>)

class TestFlights : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs the private slots as tests; a slot named with _data fills the rows for the slot
    // of the same name, which then runs once for each row. Renaming one of a pair without the
    // other leaves the test without its rows.
    void rule_data();
    void rule();
    void heights_data();
    void heights();
    void textRows_data();
    void textRows();
    void heightsPastAThousand();
    void everyFieldOnce_data();
    void everyFieldOnce();
    void absentMost_data();
    void absentMost();
    void roundMax_data();
    void roundMax();
    void launch_data();
    void launch();
    void flyOff_data();
    void flyOff();
    void clock_data();
    void clock();
    void clockStamps();
    void clockDays();
};

// Times in seconds, altitudes and heights in tenths.
void TestFlights::rule_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<int>("above");
    QTest::addColumn<int>("spike");
    // The expected flights in the order they are reported, each as describe() writes it, so a row
    // also fixes the ground, the top, the record count and the landing.
    QTest::addColumn<QByteArrayList>("flights");
    // The total over the whole log, which can be larger than the sum of the flights' own spikes
    // when a spike lies outside a flight.
    QTest::addColumn<int>("spikes");

    // With the ground at 0 and above at 50, 49 stays on the ground and 50 is airborne. The flight
    // is seen from 20 to 30; max is the longest it can have lasted, from the last ground record
    // before it (10) to the first after it (40), so 30.
    QTest::newRow("threshold in tenths: ground + above starts, one tenth less lands, one less starts nothing")
        << Track {{0, 0}, {10, 49}, {20, 50}, {30, 60}, {40, 49}, {50, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 30 max 30 landed ground 0 top 60@30 records 2 spikes 0"} << 0;
    // 4000 stands between 1100 and 1200, and -3000 between 1200 and 1300, each more than 500 away
    // from both neighbours. Dropping them leaves the five records at 20, 30, 50, 70 and 80, and
    // the flight can have lasted from 10 to 90.
    QTest::newRow("altitude spikes up and down in mid-flight: no landing, one flight, both counted")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1100}, {40, 4000}, {50, 1200}, {60, -3000}, {70, 1300}, {80, 1300},
               {90, 0}, {100, 0}}
        << 50 << 500 << QByteArrayList {"start 20 end 80 max 80 landed ground 0 top 1300@70 records 5 spikes 2"} << 2;
    // The record at 5000 lies far later than its neighbours at 30 and 40. If it were kept as
    // track, going on to 40 would look like the clock stepping back and would cut the flight in
    // two.
    QTest::newRow("a time-only spike is no step back that ends the flight")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {5000, 1010}, {40, 1020}, {50, 0}, {60, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 40 max 40 landed ground 0 top 1020@40 records 3 spikes 1"} << 1;
    // A spike has to differ from both neighbours. The record at 40 is 1000 below the one before it
    // but level with the one after it, so it is track and ends the flight.
    QTest::newRow("a one-way fast descent is a landing, not a spike")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 0}, {50, 0}, {60, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 30 max 30 landed ground 0 top 1000@20 records 2 spikes 0"} << 0;
    // A spike is judged against a neighbour on each side, which the first and last records lack.
    // The 3000 at 0 is therefore a ground reading, soon replaced by the lower 0, and the 3000 at
    // 40 starts a flight of one record.
    QTest::newRow("the first and the last record are never spikes")
        << Track {{0, 3000}, {10, 0}, {20, 0}, {30, 0}, {40, 3000}} << 50 << 500
        << QByteArrayList {"start 40 end 40 max - in air ground 0 top 3000@40 records 1 spikes 0"} << 0;
    // The lowest reading is 60, at 20 seconds, so 110 is exactly 50 over it and starts the flight.
    // Measured from the first reading of 100, it would be only 10 over. The landing at 60 is 40
    // over the ground.
    QTest::newRow("the ground follows the lowest reading before the launch")
        << Track {{0, 100}, {10, 80}, {20, 60}, {30, 70}, {40, 110}, {50, 200}, {60, 100}, {70, 100}} << 50 << 500
        << QByteArrayList {"start 40 end 50 max 30 landed ground 60 top 200@50 records 2 spikes 0"} << 0;
    // Each sample rises by only 20, but the height is measured over the lowest ground reading: 40
    // is still on the ground and 60 is 60 over it, so the flight starts at 30.
    QTest::newRow("a slow climb, less than above a sample, still starts a flight")
        << Track {{0, 0}, {10, 20}, {20, 40}, {30, 60}, {40, 80}, {50, 30}, {60, 30}} << 50 << 500
        << QByteArrayList {"start 30 end 40 max 30 landed ground 0 top 80@40 records 2 spikes 0"} << 0;
    {
        // 6 m in 40 minutes, a reading a minute: the weather, not a flight.
        Track slow;
        // The altitude rises a tenth every 40 seconds, 60 tenths in all but only 15 in 600
        // seconds. Old low readings leave the ground's window before the height over it can reach
        // 50.
        for (long t = 0; t <= 2400; t += 60)
            slow.push_back({t, int(t / 40)});
        QTest::newRow("a ground drifting up over a long wait starts no flight")
            << slow << 50 << 500 << QByteArrayList {} << 0;
        Track fast;
        // Four times as fast: 48 at 480 seconds is still on the ground and 54 at 540 is airborne,
        // while the reading of 0 from the start is still within the window.
        for (long t = 0; t <= 600; t += 60)
            fast.push_back({t, int(t / 10)});
        QTest::newRow("the same drift within 600 seconds does")
            << fast << 50 << 500
            << QByteArrayList {"start 540 end 600 max - in air ground 0 top 60@600 records 2 spikes 0"} << 0;
    }
    // By 1300 the readings below 30 are more than 600 seconds old, so the second flight stands
    // over a ground of 30, not 0. That also makes 40 at 1330 a landing, only 10 over the ground.
    QTest::newRow("two flights, the ground drifting up between them")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 0}, {100, 10}, {400, 20}, {700, 30}, {1000, 30},
               {1300, 30}, {1310, 1000}, {1320, 1000}, {1330, 40}, {1340, 40}}
        << 50 << 500
        << QByteArrayList {"start 20 end 30 max 30 landed ground 0 top 1000@20 records 2 spikes 0",
               "start 1310 end 1320 max 30 landed ground 30 top 1000@1310 records 2 spikes 0"}
        << 0;
    // The step from 40 to 5 ends the first flight without a landing. The next one begins in the
    // air, so its launch was not seen: it is marked unseen, has no max, and keeps the ground of 0
    // known from before the step.
    QTest::newRow("the clock steps back in the air: not landed, the next flight at once, with no most")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 1000}, {5, 1000}, {15, 1000}, {25, 0}, {35, 0}} << 50
        << 500
        << QByteArrayList {"start 20 end 40 max - in air ground 0 top 1000@20 records 3 spikes 0",
               "unseen start 5 end 15 max - landed ground 0 top 1000@5 records 2 spikes 0"}
        << 0;
    QTest::newRow("a log that ends in the air")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1200}} << 50 << 500
        << QByteArrayList {"start 20 end 30 max - in air ground 0 top 1200@30 records 2 spikes 0"} << 0;
    QTest::newRow("a tie at the top keeps the first")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1200}, {40, 1200}, {50, 1100}, {60, 0}, {70, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 50 max 50 landed ground 0 top 1200@30 records 4 spikes 0"} << 0;
    QTest::newRow("a log with no flight") << Track {{0, 0}, {10, 10}, {20, 0}} << 50 << 500 << QByteArrayList {} << 0;
    // The two readings of 2000 are removed before flights are looked for. They raise the finder's
    // total to 2, while the flight between them keeps a count of 0.
    QTest::newRow("spikes before the launch and after the landing belong to no flight")
        << Track {{0, 0}, {10, 0}, {20, 2000}, {30, 0}, {40, 0}, {50, 1000}, {60, 1000}, {70, 0}, {80, 0}, {90, 2000},
               {100, 0}, {110, 0}}
        << 50 << 500 << QByteArrayList {"start 50 end 60 max 30 landed ground 0 top 1000@50 records 2 spikes 0"} << 2;
    // The rule's boundaries, each at the exact value and one step past it.
    QTest::newRow("exactly the spike height above both neighbours is no spike: a one-record flight")
        << Track {{0, 0}, {10, 0}, {20, 500}, {30, 0}, {40, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 20 max 20 landed ground 0 top 500@20 records 1 spikes 0"} << 0;
    // A spike must be more than the spike height away: 500 over both neighbours is still track,
    // and 501 is not.
    QTest::newRow("one tenth more than the spike height above both is a spike")
        << Track {{0, 0}, {10, 0}, {20, 501}, {30, 0}, {40, 0}} << 50 << 500 << QByteArrayList {} << 1;
    // The stamp 100 is earlier than both 1030 and 1040, so that one record is dropped and the
    // clock runs on. A step back is kept by the records that follow it; here the next record is
    // back on the old clock.
    QTest::newRow("a record far earlier than both neighbours in mid-flight is a spike, not a step back")
        << Track {{1000, 0}, {1010, 0}, {1020, 1000}, {1030, 1000}, {100, 1000}, {1040, 1000}, {1050, 0}, {1060, 0}}
        << 50 << 500 << QByteArrayList {"start 1020 end 1040 max 40 landed ground 0 top 1000@1020 records 3 spikes 1"}
        << 1;
    // The record at 91 is 61 seconds later than the 30 on either side of it. The two records at 30
    // remain, which makes three track records with the one at 20.
    QTest::newRow("61 seconds later than both neighbours is a time spike")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {91, 1000}, {30, 1000}, {40, 0}, {50, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 30 max 30 landed ground 0 top 1000@20 records 3 spikes 1"} << 1;
    // Here the stray record is exactly 60 seconds later than both neighbours and stays in the
    // track. Going from it back to 30 is then a true step back, which splits the flight into a
    // part left in the air and an unseen one.
    QTest::newRow("60 seconds later than both is track: the clock then steps back in the air")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {90, 1000}, {30, 1000}, {40, 0}, {50, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 90 max - in air ground 0 top 1000@20 records 3 spikes 0",
               "unseen start 30 end 30 max - landed ground 0 top 1000@30 records 1 spikes 0"}
        << 0;
    QTest::newRow("two records in the same second aloft are no step back")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {30, 1100}, {40, 1000}, {50, 0}, {60, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 40 max 40 landed ground 0 top 1100@30 records 4 spikes 0"} << 0;
    // The dip to 50 lies exactly on the threshold, and the same comparison serves for staying up
    // as for taking off, so it is no landing. A reading of 49 there would end the flight at 20.
    QTest::newRow("exactly above over the ground, aloft, keeps the flight in the air")
        << Track {{0, 0}, {10, 0}, {20, 300}, {30, 50}, {40, 300}, {50, 0}, {60, 0}} << 50 << 500
        << QByteArrayList {"start 20 end 40 max 40 landed ground 0 top 300@20 records 3 spikes 0"} << 0;
    // Landing at 49 makes 49 the new ground, so 80 is only 31 over it. With the old ground of 0
    // kept, 80 would start a second flight.
    QTest::newRow("the ground restarts at the landing: 4.9 then 8.0 is no new take-off")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 49}, {50, 80}, {60, 80}} << 50 << 500
        << QByteArrayList {"start 20 end 30 max 30 landed ground 0 top 1000@20 records 2 spikes 0"} << 0;
    // At the last ground record, 600, the reading from 0 is exactly 600 seconds old and still
    // counts, so the ground is 0 and 55 takes off. The age is taken at that ground record, not at
    // the take-off at 610.
    QTest::newRow("a ground reading exactly 600 seconds old is still in the window")
        << Track {{0, 0}, {300, 40}, {600, 40}, {610, 55}, {620, 0}, {630, 0}} << 50 << 500
        << QByteArrayList {"start 610 end 610 max 20 landed ground 0 top 55@610 records 1 spikes 0"} << 0;
    // One second more and the reading of 0 is gone. The ground is then 40, and 55 is only 15 over
    // it, too little for a flight.
    QTest::newRow("601 seconds old it has left the window")
        << Track {{0, 0}, {300, 40}, {601, 40}, {611, 55}, {621, 0}, {631, 0}} << 50 << 500 << QByteArrayList {} << 0;
    // With above at 100, the readings of 60 stay on the ground. With the spike height at 300, the
    // 500 is 440 over both neighbours and is dropped. Rules of 50 and 500 would find a flight here
    // instead.
    QTest::newRow("the heights are the caller's: a higher above and a lower spike") << Track {{0, 0}, {10, 0}, {20, 60},
        {30, 60}, {40, 500}, {50, 60}, {60, 0}} << 100 << 300 << QByteArrayList {} << 1;
}

// Feeds a track to the finder record by record, through the callback, and then gives the same
// track to the plain model. Both are compared with the row's expected text, not just with each
// other, so a mistake common to both still fails.
void TestFlights::rule()
{
    QFETCH(Track, track);
    QFETCH(int, above);
    QFETCH(int, spike);
    QFETCH(QByteArrayList, flights);
    QFETCH(int, spikes);

    FlightFinder finder(FlightRules {above, spike});
    QByteArrayList found;
    const auto onFlight = [&found](const Flight &flight) { found << describe(flight); };
    // A record the finder must ignore. It is added after each valid one, so it stands between
    // every two neighbours of the track; if it took part in the spike test or in the ground, the
    // rows would come out differently.
    AltData invalid;
    invalid.Alt1 = 191;
    for (const ModelPoint &point : track) {
        AltData record;
        // A track can ask for an altitude that no valid record can hold. Stopping here shows that
        // the row itself is at fault, rather than letting the finder pass over the record and fail
        // further down.
        QVERIFY2(makeRecord(point, record), "no valid record holds this altitude");
        finder.add(record, onFlight);
        // Invalid records take no part, not even as a neighbour.
        finder.add(invalid, onFlight);
    }
    // A record needs its next neighbour before it can be judged, and a flight may still be in the
    // air when the log ends. Both are settled only here, so the list and the counts are read after
    // this call.
    finder.finish(onFlight);
    QCOMPARE(found, flights);
    QCOMPARE(finder.spikes(), std::uint64_t(spikes));
    QCOMPARE(finder.flights(), std::uint64_t(flights.size()));

    // The fuzz target trusts the plain model: it must read these tracks alike.
    const ModelResult model = modelFlights(track, above, spike);
    QByteArrayList modelFound;
    for (const ModelFlight &flight : model.flights)
        modelFound << QByteArray::fromStdString(flight.describe());
    QCOMPARE(modelFound, flights);
    QCOMPARE(model.spikes, long(spikes));
}

// Heights are typed as text in metres and read into whole tenths, at most one decimal. The
// accepted range runs from 1 to 12222 tenths, with a row at each end and one just outside it.
void TestFlights::heights_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("tenths"); // -1: refused

    QTest::newRow("whole metres") << QByteArray("5") << 50;
    QTest::newRow("one decimal") << QByteArray("5.5") << 55;
    QTest::newRow("the smallest") << QByteArray("0.1") << 1;
    // Valid altitudes run from -819.2 to 403.0 metres, a span of 12222 tenths. No greater height
    // over the ground can occur in a log.
    QTest::newRow("the span of valid altitudes") << QByteArray("1222.2") << 12222;
    QTest::newRow("leading zeros are digits") << QByteArray("007.0") << 70;
    QTest::newRow("zero: nothing would be on the ground") << QByteArray("0") << -1;
    QTest::newRow("zero with a decimal") << QByteArray("0.0") << -1;
    QTest::newRow("just past the span") << QByteArray("1222.3") << -1;
    QTest::newRow("no digit before the point") << QByteArray(".5") << -1;
    QTest::newRow("no digit after the point") << QByteArray("5.") << -1;
    QTest::newRow("two decimals: finer than the log") << QByteArray("5.25") << -1;
    QTest::newRow("a sign") << QByteArray("+5") << -1;
    QTest::newRow("a minus") << QByteArray("-5") << -1;
    QTest::newRow("a decimal comma") << QByteArray("5,0") << -1;
    QTest::newRow("a unit") << QByteArray("5m") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("a space") << QByteArray(" 5") << -1;
    // A text too long for an int must be refused before the value overflows, since signed overflow
    // is undefined in C++ and could give any result.
    QTest::newRow("digits enough to overflow an int") << QByteArray("99999999999999999999") << -1;
    // Scaled to tenths this is 4294967300, which is 2 to the power 32 plus 4. Kept in 32 bits it
    // would come out as 4, a height within the range, so a range check made only after scaling
    // would accept it.
    QTest::newRow("digits that wrap an int to a valid 0.4 once scaled: refused, not 0.4")
        << QByteArray("429496730") << -1;
    QTest::newRow("digits that wrap an int to 0.4 after the point") << QByteArray("429496729.6") << -1;
}

void TestFlights::heights()
{
    QFETCH(QByteArray, text);
    QFETCH(int, tenths);
    // Starts at a value that is no height, so a parse that reports success without writing a
    // result fails the comparison below. After a refusal only the return value is checked, not
    // what was left here.
    int parsed = -1;
    const bool ok = parseHeight(text.constData(), parsed);
    QCOMPARE(ok, tenths >= 0);
    if (ok)
        QCOMPARE(parsed, tenths);
}

void TestFlights::textRows_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("hasMax");
    QTest::addColumn<QByteArray>("row");

    // 65 seconds after 10 hours is 10.01805556 hours. The maximum height is 111 over a ground of
    // -12, so 123 tenths, printed as 12.300. hasMax also sets landed in this test, which is why
    // the row ends in no.
    QTest::newRow("under an hour: m:ss, and no most: a dash")
        << 10 << 65 << false
        << QByteArray(
               "       1  10.00000000  10.01805556      1:05         -      12.300  10.00000000    -1.200  no\n");
    // 3662 seconds print as 1:01:02, and the ten more of the longest duration as 1:01:12. The
    // hours have three digits before the point and push the rest of the row to the right instead
    // of losing a digit.
    QTest::newRow("an hour of 100 or more and an hour aloft widen the row, never cut")
        << 200 << 3600 + 62 << true
        << QByteArray(
               "       1  200.00000000  201.01722222   1:01:02   1:01:12      12.300  200.00000000    -1.200  yes\n");
}

void TestFlights::textRows()
{
    QFETCH(int, hour);
    QFETCH(int, duration);
    QFETCH(bool, hasMax);
    QFETCH(QByteArray, row);

    // Filled in by hand instead of by the finder, so that a row can have an hour or a duration
    // that would take a very long track to reach. Fields not set here keep their defaults.
    Flight flight;
    flight.number = 1;
    flight.startSeconds = flight.maxSeconds = std::uint32_t(hour) * 3600;
    flight.endSeconds = flight.startSeconds + std::uint32_t(duration);
    flight.hasDurationMax = hasMax;
    flight.durationMax = std::uint32_t(duration) + 10;
    flight.landed = hasMax;
    flight.groundTenths = -12;
    flight.maxTenths = 111;
    const QByteArray header = "  flight        start          end  duration   at most  max height           at    "
                              "ground  landed\n";
    // The heading is part of the text of flight number 1 only; the same flight with number 2 gives
    // the row alone. Flights therefore have to be numbered from 1 in each log for the table to
    // have its heading.
    QCOMPARE(textFlightRow("x.log", flight), header + row);
    flight.number = 2;
    // Seven spaces before a 1 occur only at the flight number in these rows, so the replacement
    // leaves the other columns alone.
    QCOMPARE(textFlightRow("x.log", flight), QByteArray(row).replace("       1", "       2"));
}

// A flight from the lowest valid altitude to the highest climbs 1222.2 m:
// four digits before the point, in every layout.
void TestFlights::heightsPastAThousand()
{
    // The spike height of 20000 is more than the whole span of 12222, so no record here can be a
    // spike by altitude. The maximum of one second is reached by the flight from 20 to 21 and
    // brings in the height at the maximum, which is checked as well.
    FlightFinder finder(FlightRules {50, 20000, 1});
    std::vector<Flight> found;
    QVERIFY(
        findFlights(finder, Track {{0, -8192}, {10, -8192}, {20, 4030}, {21, 4030}, {30, -8192}, {40, -8192}}, found));
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(flightField("max_height")->text(found[0]), QByteArray("1222.200"));
    QCOMPARE(flightField("height_at_max")->text(found[0]), QByteArray("1222.200"));
    QVERIFY(csvFlightRow("x", found[0]).contains(",1222.200,"));
    QVERIFY(jsonFlight("x", found[0]).contains("\"max_height\":1222.2,"));
    QCOMPARE(textFlightRow("x", found[0]).split('\n').at(1),
        QByteArray(
            "       1   0.00555556   0.00583333      0:01      0:20    1222.200   0.00555556  -819.200     yes     "
            "yes        1222.200"));
}

void TestFlights::everyFieldOnce_data()
{
    // A set of bits, which can be joined with |, saying which optional groups of fields an output
    // has.
    QTest::addColumn<unsigned>("settings");
    QTest::newRow("no setting: the fields of settings are left out") << 0U;
    QTest::newRow("a maximum: its fields are there") << fieldWithMax;
    QTest::newRow("a launch window: its fields are there, after landed") << fieldWithLaunch;
    QTest::newRow("both: the launch's after the maximum's") << (fieldWithMax | fieldWithLaunch);
}

// Every field of the table, once, in each layout: text's header and row in
// the text table's order, csv's in the table's, json's keys; and the
// maximum's fields only with one. A field added to the table is a column of
// every output.
void TestFlights::everyFieldOnce()
{
    QFETCH(unsigned, settings);
    // Turns the row's bits into rules: each setting is 10 seconds when wanted and 0, meaning off,
    // when not. The row and json functions get only the flight, so what they print has to agree
    // with the header made from the same bits.
    FlightFinder finder(
        FlightRules {50, 500, (settings & fieldWithMax) ? 10U : 0U, (settings & fieldWithLaunch) ? 10U : 0U});
    std::vector<Flight> found;
    QVERIFY(findFlights(finder, Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1200}, {40, 0}, {50, 0}}, found));
    QCOMPARE(found.size(), std::size_t(1));
    const Flight &flight = found.front();

    // The expected columns are taken from flightFields itself: csv in the table's order, and text
    // only the fields with a textRank of 0 or more, sorted by it below. A new field needs no
    // change here.
    std::vector<const FlightField *> text, csv;
    for (const FlightField &field : flightFields) {
        if (!hasField(field, settings))
            continue;
        csv.push_back(&field);
        if (field.textRank >= 0)
            text.push_back(&field);
    }
    std::sort(
        text.begin(), text.end(), [](const FlightField *a, const FlightField *b) { return a->textRank < b->textRank; });

    // Text: the columns are parted by two spaces or more, the headings by
    // the table's labels.
    const QList<QByteArray> lines = textFlightRow("x.log", flight).split('\n');
    QByteArray heading;
    for (const FlightField *field : text)
        heading += QByteArray("  ") + field->label;
    // Both sides have their runs of spaces reduced to one, so this compares the labels and their
    // order, not the column widths.
    QCOMPARE(lines.at(0).simplified(), heading.simplified());
    // Splitting at single spaces works because no value in this row contains one. The count is
    // checked next, so that the loop cannot read past the end if that changes.
    const QList<QByteArray> values = lines.at(1).simplified().split(' ');
    QCOMPARE(int(values.size()), int(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i)
        QCOMPARE(values.at(int(i)), text[i]->text(flight));

    // The header and the row both begin with the log's name, which is not in the field table. That
    // is why the sizes differ by one and field i stands in column i + 1.
    const QList<QByteArray> keys = csvFlightsHeader(settings).trimmed().split(',');
    const QList<QByteArray> row = csvFlightRow("x.log", flight).trimmed().split(',');
    QCOMPARE(int(keys.size()), int(csv.size() + 1));
    QCOMPARE(int(row.size()), int(keys.size()));
    QCOMPARE(keys.at(0), QByteArray("log"));
    for (std::size_t i = 0; i < csv.size(); ++i) {
        QCOMPARE(keys.at(int(i + 1)), QByteArray(csv[i]->key));
        QCOMPARE(row.at(int(i + 1)), csv[i]->csv(flight));
        QCOMPARE(int(keys.count(csv[i]->key)), 1);
    }

    const QJsonObject json = QJsonDocument::fromJson(jsonFlight("x.log", flight)).object();
    // A json object holds each key once, so two fields that share a key would make it smaller than
    // the table and fail here.
    QCOMPARE(int(json.size()), int(csv.size() + 1));
    for (const FlightField *field : csv)
        QCOMPARE(json.value(QLatin1String(field->key)), field->json(flight));
    // Keys sorted, as QJsonObject writes them.
    QStringList sorted = json.keys();
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(json.keys(), sorted);
}

void TestFlights::absentMost_data()
{
    QTest::addColumn<Track>("track");
    // Needed because the flight of interest is not always the first: in the row with a step back
    // it is the second one, at index 1.
    QTest::addColumn<int>("flight"); // its index among the flights found
    QTest::addColumn<bool>("landed");
    QTest::addColumn<QByteArray>("csvMost"); // empty: absent

    QTest::newRow("landed: the most is written")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 0}, {50, 0}} << 0 << true << QByteArray("30");
    // From the last ground record at 10 to the end of the log at 30 there are 20 seconds, but the
    // flight went on for an unknown time after that, so 20 would be no upper limit.
    QTest::newRow("ended in the air: no most, though a number is at hand")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1200}} << 0 << false << QByteArray();
    QTest::newRow("landed, but launched right after a step back: no most")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 1000}, {5, 1000}, {15, 1000}, {25, 0}, {35, 0}} << 1
        << true << QByteArray();
}

// duration_max is empty in csv and null in json exactly when the flight has
// none, whether it landed or not.
void TestFlights::absentMost()
{
    QFETCH(Track, track);
    QFETCH(int, flight);
    QFETCH(bool, landed);
    QFETCH(QByteArray, csvMost);

    std::vector<Flight> found;
    FlightFinder finder;
    QVERIFY(findFlights(finder, track, found));
    // Keeps the index below within the list when the finder reports fewer flights than the row
    // expects.
    QVERIFY(std::size_t(flight) < found.size());
    const Flight &f = found[std::size_t(flight)];
    QCOMPARE(f.landed, landed);

    const QByteArrayList csv = csvFlightRow("x.log", f).trimmed().split(',');
    const QByteArrayList header = csvFlightsHeader(0).trimmed().split(',');
    QCOMPARE(csv.size(), header.size());
    // The column is found through the header, so fields added before it do not move the check to
    // another value. The header has to be made with the same settings as the finder, here none.
    QCOMPARE(csv[header.indexOf("duration_max")], csvMost);
    QCOMPARE(csv[header.indexOf("landed")], QByteArray(landed ? "1" : "0"));

    QJsonParseError error {};
    const QJsonObject json = QJsonDocument::fromJson(jsonFlight("x.log", f), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Tells a key written as null from a key left out: an absent most still has its place in the
    // object.
    QVERIFY(json.contains(QStringLiteral("duration_max")));
    if (csvMost.isEmpty())
        QVERIFY(json.value(QStringLiteral("duration_max")).isNull());
    else
        QCOMPARE(json.value(QStringLiteral("duration_max")).toDouble(), csvMost.toDouble());
}

namespace {

// On the ground at 0.0 every step seconds from 0, in the air from t = 100
// for seen seconds, then landed (or not), and one more ground record. Aloft
// the altitude rises from 25.6 by a tenth a second, so that each record
// tells its time; it skips the tenths whose low byte would be 63, which no
// valid record holds: the height at k seconds is 256 + k + k / 63 tenths.
Track roundTrack(long step, long seen, bool landed)
{
    Track track;
    for (long t = 0; t < 100; t += step)
        track.push_back({t, 0});
    // One extra tenth is added for every 63 seconds: 62 seconds in gives 318, 63 seconds gives
    // 320, and 319 is skipped.
    for (long t = 100; t <= 100 + seen; t += step)
        track.push_back({t, int(256 + (t - 100) + (t - 100) / 63)});
    if (landed) {
        // The first sampling time after the last airborne record. For a step of 4 and 80 seconds
        // seen, that is 184. For 82 seconds seen, the last airborne record is at 180, and the 2
        // left over are taken off to give 184 again.
        const long down = 100 + seen + step - (seen % step ? seen % step : 0);
        track.push_back({down, 0});
        track.push_back({down + step, 0});
    }
    return track;
}

} // namespace

void TestFlights::roundMax_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<int>("max");
    // yes when the time seen in the air reaches the maximum, no when even the longest possible
    // time falls short of it, and unknown in between. The height that follows a yes is over the
    // ground, in tenths.
    QTest::addColumn<QByteArray>("maxed"); // and " at TENTHS" for yes

    // Sampled every second: duration = seen, the most = seen + 2.
    QTest::newRow("seen one second short of the max: the bound straddles it, unknown")
        << roundTrack(1, 179, true) << 180 << QByteArray("unknown");
    // The record at 280 seconds is 180 into the flight, and its height is 256 + 180 + 2 = 438.
    QTest::newRow("seen exactly the max: yes, the height of the record at it")
        << roundTrack(1, 180, true) << 180 << QByteArray("yes at 438");
    QTest::newRow("seen one second over: yes, still the record at the max, not the last")
        << roundTrack(1, 181, true) << 180 << QByteArray("yes at 438");
    // 177 seconds are seen, from the last ground record at 99 to the landing at 278 there are 179,
    // and 179 cannot reach 180. One second more makes the longest time 180, which might just have
    // been flown, so the next row is unknown.
    QTest::newRow("the most one second short: no") << roundTrack(1, 177, true) << 180 << QByteArray("no");
    QTest::newRow("the most equal to the max: unknown") << roundTrack(1, 178, true) << 180 << QByteArray("unknown");
    QTest::newRow("ended in the air short of the max: unknown, never no")
        << roundTrack(1, 100, false) << 180 << QByteArray("unknown");
    QTest::newRow("ended in the air past the max: yes") << roundTrack(1, 200, false) << 180 << QByteArray("yes at 438");
    // Every 4 s: airborne at 100, 104, ..., none at 100 + 62.
    QTest::newRow("between two records the earlier is taken")
        << roundTrack(4, 80, true) << 62 << QByteArray("yes at 316");
    QTest::newRow("every 4 s, a record exactly at the max")
        << roundTrack(4, 80, true) << 64 << QByteArray("yes at 321");
    {
        Track spiked = roundTrack(1, 200, true);
        // With a record each second, the index equals the time, so this is the one at 280. Raised
        // by 1000 it exceeds the spike height of 500 and is dropped; the record at 279 then gives
        // 256 + 179 + 2 = 437.
        spiked[100 + 180].tenths += 1000; // the record at the max
        QTest::newRow("a spike at the max is not the track: the record before it")
            << spiked << 180 << QByteArray("yes at 437");
    }
    // The last flight is seen from 5 to 15 and lands at 25, all less than 21 seconds. The answer
    // is still not no, because the flight was already in the air when its first record came.
    QTest::newRow("launched right after a step back, landed short: no most, unknown")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 1000}, {5, 1000}, {15, 1000}, {25, 0}, {35, 0}} << 21
        << QByteArray("unknown");
}

// Whether a flight proves the round's maximum, and its height when the
// maximum ran out: the finder, and the plain model the fuzz target trusts.
void TestFlights::roundMax()
{
    QFETCH(Track, track);
    QFETCH(int, max);
    QFETCH(QByteArray, maxed);

    FlightFinder finder(FlightRules {50, 500, std::uint32_t(max)});
    std::vector<Flight> found;
    QVERIFY(findFlights(finder, track, found));
    QVERIFY(!found.empty());
    // The last flight is the one tested; in the row with a step back, an earlier one comes before
    // it. A negative heightAtMax means that there is no height to show.
    const ModelFlight got = modelOf(found.back());
    QCOMPARE(QByteArray::fromStdString(
                 got.maxed + (got.heightAtMax < 0 ? std::string() : " at " + std::to_string(got.heightAtMax))),
        maxed);
    QCOMPARE(finder.maxes(), std::uint64_t(maxed.startsWith("yes") ? 1 : 0));

    const ModelResult model = modelFlights(track, 50, 500, max);
    QVERIFY(!model.flights.empty());
    QCOMPARE(QByteArray::fromStdString(model.flights.back().describe()), QByteArray::fromStdString(got.describe()));
}

// Makes a main function without an application object, as these tests need no event loop. It can
// stand before the remaining test bodies because the class above already declares them.
QTEST_APPLESS_MAIN(TestFlights)
#include "tst_flights.moc"

void TestFlights::launch_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<int>("window");
    QTest::addColumn<QByteArray>("launch"); // "TENTHS@SECONDS" over the ground, or "-" for absent

    // Ground at 0, launched at 100 s; a record a second.
    const auto climb = [](long peakAt, int peak, long lastAirborne, bool landed) {
        // Two ground records come first, so the record at 100 + k seconds has index 2 + k. The
        // rows below use this to change single records.
        Track track {{90, 0}, {95, 0}};
        for (long t = 100; t <= lastAirborne; ++t)
            track.push_back({t, t == peakAt ? peak : 200});
        if (landed)
            track.push_back({lastAirborne + 1, 0});
        return track;
    };
    // The window is the 10 seconds from the launch at 100, and 110 is still part of it. With the
    // peak at 111 in the next row, the best left is the level 200, first reached at 100.
    QTest::newRow("the peak at the window's last second counts")
        << climb(110, 900, 200, true) << 10 << QByteArray("900@110");
    QTest::newRow("a peak one second after the window does not")
        << climb(111, 900, 200, true) << 10 << QByteArray("200@100");
    {
        Track spiked = climb(105, 900, 200, true);
        spiked[2 + 5].tenths = 3600; // a lone jump of 340 m at 105 s
        QTest::newRow("a spike in the window is left out") << spiked << 10 << QByteArray("200@100");
    }
    QTest::newRow("a flight shorter than the window: what it flew")
        << climb(103, 700, 105, true) << 20 << QByteArray("700@103");
    // The window would run to 120 but the log stops at 105 with the model up, so a greater height
    // may have followed and none is given. The next row stops at 120 exactly, when the whole
    // window has been seen.
    QTest::newRow("the log ends inside the window in the air: absent")
        << climb(103, 700, 105, false) << 20 << QByteArray("-");
    QTest::newRow("the log ends on the window's last second in the air: whole")
        << climb(103, 700, 120, false) << 20 << QByteArray("700@103");
    QTest::newRow("the log ends inside the window, landed: what it flew")
        << climb(103, 700, 105, true) << 20 << QByteArray("700@103");
    {
        Track twice = climb(103, 700, 200, true);
        twice[2 + 6].tenths = 700; // 106 s, as high
        QTest::newRow("equal heights: the first counts") << twice << 20 << QByteArray("700@103");
    }
    {
        // The clock steps back at 106 s in the air: the flight ends there.
        Track stepped = climb(103, 700, 105, false);
        // These ground records lie on an earlier clock. The flight is over but the log goes on, so
        // the peak of 700 at 103 is given instead of being left out.
        stepped.push_back({50, 0});
        stepped.push_back({51, 0});
        QTest::newRow("a step back inside the window: what it flew") << stepped << 20 << QByteArray("700@103");
    }
}

// The launch height: the first highest track record from a flight's start
// to the window's end, both included, over the ground; absent only when the
// log ends inside the window with the model in the air. The finder and the
// plain model agree.
void TestFlights::launch()
{
    QFETCH(Track, track);
    QFETCH(int, window);
    QFETCH(QByteArray, launch);

    // The spike height is 3000 here, not 500, because the peaks are single records 500 or 700 over
    // their neighbours and would otherwise be dropped. The jump to 3600 is 3400 over its
    // neighbours and is still a spike.
    FlightFinder finder(FlightRules {50, 3000, 0, std::uint32_t(window)});
    std::vector<Flight> found;
    QVERIFY(findFlights(finder, track, found));
    QVERIFY(!found.empty());
    const Flight &first = found.front();
    QCOMPARE(first.launchWindow, std::uint32_t(window));
    const QByteArray got = first.hasLaunch
        ? QByteArray::number(first.launchHeightTenths()) + '@' + QByteArray::number(first.launchAtSeconds)
        : QByteArray("-");
    QCOMPARE(got, launch);
    // The csv field is empty exactly when the flight has no launch height, so a missing one cannot
    // be read as 0.
    QCOMPARE(flightField("launch_height")->csv(first).isEmpty(), !first.hasLaunch);

    const ModelResult model = modelFlights(track, 50, 3000, 0, window);
    QVERIFY(!model.flights.empty());
    QCOMPARE(QByteArray::fromStdString(model.flights.front().describe()),
        QByteArray::fromStdString(modelOf(first).describe()));
}

namespace {

// A flight of a fly-off at a maximum of 180 s: maxed with the height at the
// maximum in tenths, or not, landed having flown at most durationMax.
Flight flyOffFlight(int heightAtMax, std::uint32_t duration, std::uint32_t durationMax, bool landed = true)
{
    Flight f;
    f.roundMaxSeconds = 180;
    f.startSeconds = 1000;
    f.endSeconds = 1000 + duration;
    f.landed = landed;
    f.hasDurationMax = landed;
    f.durationMax = durationMax;
    // The ground is not 0, so the stored altitude at the maximum differs from the height over the
    // ground. A ranking made with the altitude would round another number and show up in the rows.
    f.groundTenths = 100;
    f.atRoundMaxTenths = 100 + heightAtMax;
    return f;
}

} // namespace

void TestFlights::flyOff_data()
{
    QTest::addColumn<std::vector<Flight>>("flights");
    QTest::addColumn<QByteArray>("ranking"); // each flight's index as given, with its rank ("-" none)

    // 300 seconds seen in the air is past the maximum of 180, so all four are ranked by their
    // height at the maximum, which is the number in each name, in tenths.
    const Flight maxed826 = flyOffFlight(826, 300, 302), maxed834 = flyOffFlight(834, 300, 302),
                 maxed845 = flyOffFlight(845, 300, 302), maxed855 = flyOffFlight(855, 300, 302);
    // Neither proves anything about 180 seconds: one was seen for 179 and could have flown 181,
    // the other was still in the air when its log ended. The two in the next line could have flown
    // 152 and 172 at most, so they are proven short.
    const Flight unknown = flyOffFlight(0, 179, 181), unknownInAir = flyOffFlight(0, 100, 0, false);
    const Flight no150 = flyOffFlight(0, 150, 152), no170 = flyOffFlight(0, 170, 172);
    QTest::newRow("one flight") << std::vector<Flight> {maxed826} << QByteArray("0:1");
    // 82.6 and 83.4 both round to 83 and share place 2, in the order given, though 83.4 is higher.
    // 84.5 rounds to 85 and comes first.
    QTest::newRow("82.6 and 83.4 m round alike: a shared place, the next skipped, the measured no tie-break")
        << std::vector<Flight> {maxed826, maxed834, maxed845} << QByteArray("2:1 0:2 1:2");
    // 84.5 and 85.0 both count as 85 and share place 1, so 83.4 comes next with place 3, not 2.
    QTest::newRow("84.5 m rounds up, away from zero: tied with 85.0 m")
        << std::vector<Flight> {maxed834, maxed845, flyOffFlight(850, 300, 302)} << QByteArray("1:1 2:1 0:3");
    QTest::newRow("84.4 m rounds down: below 84.5 m")
        << std::vector<Flight> {flyOffFlight(844, 300, 302), maxed845, maxed855} << QByteArray("2:1 1:2 0:3");
    QTest::newRow("unproven flights take no place and keep their order")
        << std::vector<Flight> {unknownInAir, maxed826, unknown} << QByteArray("1:1 0:- 2:-");
    // The two maxed flights take places 1 and 2. The unproven one is listed next but uses up no
    // number, so 170 seconds gets place 3 and 150 seconds place 4.
    QTest::newRow("without a max: by duration, their places after the maxed ones'")
        << std::vector<Flight> {no150, unknown, maxed826, no170, maxed845} << QByteArray("4:1 2:2 1:- 3:3 0:4");
    // Their longest possible durations differ, 152 and 151, but the ranking goes by the 150
    // seconds seen, so they tie.
    QTest::newRow("equal durations share a place")
        << std::vector<Flight> {no150, flyOffFlight(0, 150, 151), no170} << QByteArray("2:1 0:2 1:2");
    Flight unseen = maxed845;
    unseen.startSeen = false;
    QTest::newRow("a maxed flight whose start was not seen has no height to rank by: unproven, in order")
        << std::vector<Flight> {unknown, unseen, maxed826} << QByteArray("2:1 0:- 1:-");
}

// The altitude fly-off's ranking, by the rule: maxed by rounded height,
// then the unproven without a place, then the rest by duration; ties share
// a place and skip the next; a stable order otherwise.
void TestFlights::flyOff()
{
    QFETCH(std::vector<Flight>, flights);
    QFETCH(QByteArray, ranking);
    std::vector<FlyOffEntry> entries;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        // The number is set to the flight's place in the input before the entry is made, so that
        // each flight can still be told apart once the entries have been reordered.
        flights[i].number = i;
        entries.push_back({"x.log", flights[i]});
    }
    // Reorders the entries in place and gives each its rank; a rank of 0 stands for no place and
    // is shown as a dash.
    rankFlyOff(entries);
    QByteArrayList got;
    for (const FlyOffEntry &entry : entries)
        got << QByteArray::number(quint64(entry.flight.number)) + ':'
                + (entry.rank ? QByteArray::number(quint64(entry.rank)) : QByteArray("-"));
    QCOMPARE(got.join(' '), ranking);
    // Every unproven row says why; one whose start was not seen, that.
    for (const FlyOffEntry &entry : entries) {
        const QByteArray note = flyOffNote(entry);
        if (!entry.flight.startSeen)
            QCOMPARE(note,
                QByteArray("the clock broke before this flight's start was seen: the height at the maximum cannot be "
                           "read"));
        else
            QCOMPARE(note.startsWith("the log cannot prove"), entry.rank == 0);
    }
    const FlyOffCounts counts = countFlyOff(entries);
    QCOMPARE(counts.unproven,
        std::uint64_t(std::count_if(entries.begin(), entries.end(), [](const FlyOffEntry &e) { return e.rank == 0; })));
}

// Midnight and breaks of the clock, a maximum of 60 s and, where given, a
// launch window. Times are on the continued clock: a day more past
// midnight. The finder and the plain model agree with the flights listed.
void TestFlights::clock_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<int>("launch");
    QTest::addColumn<QByteArrayList>("flights");

    // 0:00:00 becomes 86400, so the stamps run on from 86390. The maximum runs out at 86380 + 60 =
    // 86440, which is the record stamped 40, with a height of 1500.
    QTest::newRow("across midnight, landed: one flight, its height at the max a minute after its start")
        << Track {{86360, 0}, {86370, 0}, {86380, 1000}, {86390, 1100}, {0, 1200}, {10, 1300}, {20, 1400}, {30, 1500},
               {40, 1500}, {50, 0}, {60, 0}}
        << 0
        << QByteArrayList {"start 86380 end 86440 max 80 landed ground 0 top 1500@86430 records 7 spikes 0 maxed "
                           "yes at 1500"};
    QTest::newRow("across midnight, in the air at the log's end: one flight, not two")
        << Track {{86380, 0}, {86390, 0}, {0, 1000}, {30, 1000}} << 0
        << QByteArrayList {"start 86400 end 86430 max - in air ground 0 top 1000@86400 records 2 spikes 0 maxed "
                           "unknown"};
    QTest::newRow("23:59:59 to 0:00:59 is midnight, 60 s on")
        << Track {{86379, 0}, {86389, 0}, {86399, 1000}, {59, 1000}, {69, 0}, {79, 0}} << 0
        << QByteArrayList {"start 86399 end 86459 max 80 landed ground 0 top 1000@86399 records 2 spikes 0 maxed "
                           "yes at 1000"};
    // The stamp 59 would be 86459, which is 61 seconds after 86398 and too far for one flight. The
    // clock starts over instead, and the second flight keeps 59 as its time.
    QTest::newRow("23:59:58 to 0:00:59 is 61 s: a reset, the flight after it not seen to start")
        << Track {{86378, 0}, {86388, 0}, {86398, 1000}, {59, 1000}, {69, 0}, {79, 0}} << 0
        << QByteArrayList {"start 86398 end 86398 max - in air ground 0 top 1000@86398 records 1 spikes 0 maxed "
                           "unknown",
               "unseen start 59 end 59 max - landed ground 0 top 1000@59 records 1 spikes 0 maxed unknown"};
    // 82799 is 22:59:59, one second before 23:00:00. The stamp 10 is not carried on to 86410, so
    // the times after it belong to a new clock.
    QTest::newRow("a step back from before 23:00:00 is a reset, not midnight")
        << Track {{82780, 0}, {82790, 0}, {82799, 1000}, {10, 1000}, {20, 0}, {30, 0}} << 0
        << QByteArrayList {"start 82799 end 82799 max - in air ground 0 top 1000@82799 records 1 spikes 0 maxed "
                           "unknown",
               "unseen start 10 end 10 max - landed ground 0 top 1000@10 records 1 spikes 0 maxed unknown"};
    // 3600 is exactly 1:00:00, already too late to count as just past midnight, so it stays 3600.
    QTest::newRow("a step back to 1:00:00 is a reset, not midnight")
        << Track {{86380, 0}, {86390, 0}, {86399, 1000}, {3600, 1000}, {3610, 0}, {3620, 0}} << 0
        << QByteArrayList {"start 86399 end 86399 max - in air ground 0 top 1000@86399 records 1 spikes 0 maxed "
                           "unknown",
               "unseen start 3600 end 3600 max - landed ground 0 top 1000@3600 records 1 spikes 0 maxed unknown"};
    // From 30 to 91 is 61 seconds with both records aloft, long enough for an unseen landing and
    // launch. The flight is cut there, but the clock has not gone back and the times run on.
    QTest::newRow("61 s forward in the air: a break, the piece after it not seen to start")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {91, 1000}, {101, 1000}, {111, 0}, {121, 0}} << 0
        << QByteArrayList {"start 20 end 30 max - in air ground 0 top 1000@20 records 2 spikes 0 maxed unknown",
               "unseen start 91 end 101 max - landed ground 0 top 1000@91 records 2 spikes 0 maxed unknown"};
    QTest::newRow("60 s forward in the air: one flight")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {90, 1000}, {100, 1000}, {110, 0}, {120, 0}} << 0
        << QByteArrayList {"start 20 end 100 max 100 landed ground 0 top 1000@20 records 4 spikes 0 maxed yes at "
                           "1000"};
    // After the gap of 170 seconds the model is on the ground, so the flight has landed somewhere
    // in between. It is seen for 10 seconds and can have lasted up to 190, which leaves the
    // maximum of 60 unknown.
    QTest::newRow("a jump of any length before a record on the ground is a landing")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {200, 0}, {210, 0}} << 0
        << QByteArrayList {"start 20 end 30 max 190 landed ground 0 top 1000@20 records 2 spikes 0 maxed unknown"};
    // The second piece is aloft from 500 to 560, so it proves the 60 seconds on its own. When the
    // flight really began is not known, so neither is the moment the maximum ran out, and yes
    // stands without a height.
    QTest::newRow("a step back in the air, then a piece aloft for the max: maxed, no height at it")
        << Track {{1000, 0}, {1010, 0}, {1020, 1000}, {1030, 1000}, {500, 1000}, {510, 1100}, {520, 1200}, {530, 1200},
               {540, 1200}, {550, 1200}, {560, 1200}, {570, 0}, {580, 0}}
        << 0
        << QByteArrayList {"start 1020 end 1030 max - in air ground 0 top 1000@1020 records 2 spikes 0 maxed unknown",
               "unseen start 500 end 560 max - landed ground 0 top 1200@520 records 7 spikes 0 maxed yes"};
    QTest::newRow("a piece after a break maxed: no height at the max, nor a launch height")
        << Track {{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {200, 1000}, {210, 1000}, {220, 1000}, {230, 1000},
               {240, 1000}, {250, 1000}, {260, 1000}, {270, 0}, {280, 0}}
        << 10
        << QByteArrayList {"start 20 end 30 max - in air ground 0 top 1000@20 records 2 spikes 0 maxed unknown "
                           "launch 10 1000@20",
               "unseen start 200 end 260 max - landed ground 0 top 1000@200 records 7 spikes 0 maxed yes launch 10 -"};
    // The reading of 0 at 86100 is 500 seconds old at the last ground record, 86600, so 55 is a
    // take-off over a ground of 0. Had the readings been dropped at midnight, the ground would be
    // 40 and 55 no flight.
    QTest::newRow("the ground's ten minutes run across midnight")
        << Track {{86100, 0}, {86340, 40}, {86399, 40}, {30, 40}, {80, 40}, {140, 40}, {200, 40}, {210, 55}, {220, 0},
               {230, 0}}
        << 0
        << QByteArrayList {"start 86610 end 86610 max 20 landed ground 0 top 55@86610 records 1 spikes 0 maxed no"};
}

// Checks the finder's own list, its count of maxed flights and the plain model against the row. A
// maximum of 60 seconds is set in each row; a launch value of 0 turns that window off.
void TestFlights::clock()
{
    QFETCH(Track, track);
    QFETCH(int, launch);
    QFETCH(QByteArrayList, flights);

    FlightFinder finder(FlightRules {50, 500, 60, std::uint32_t(launch)});
    std::vector<Flight> found;
    QVERIFY(findFlights(finder, track, found));
    QByteArrayList got;
    std::uint64_t maxes = 0;
    for (const Flight &flight : found) {
        got << describe(flight);
        // Adds 1 for a flight that proves the maximum and 0 for any other, giving a count to hold
        // against the finder's.
        maxes += flight.maxed() == Flight::Maxed::Yes;
    }
    QCOMPARE(got, flights);
    QCOMPARE(finder.maxes(), maxes);
    QByteArrayList model;
    for (const ModelFlight &flight : modelFlights(track, 50, 500, 60, launch).flights)
        model << QByteArray::fromStdString(flight.describe());
    QCOMPARE(model, flights);
    // What no start was seen for is absent from every output.
    for (const Flight &flight : found) {
        if (flight.startSeen)
            continue;
        // These four depend on the moment of launch. They are empty in the csv even when the
        // flight is otherwise proven to have reached the maximum.
        for (const char *key : {"duration_max", "height_at_max", "height_at_max_rounded", "launch_height"})
            QCOMPARE(flightField(key)->csv(flight), QByteArray());
    }
}

// A log passes midnight at most maxClockDays times from a reset: the next
// midnight starts the days again, a reset like any other step back.
void TestFlights::clockDays()
{
    LogClock clock;
    // next() takes a stamp of the day and returns the time on the continued clock. At first the
    // two are equal, and 86399 is the last second of a day.
    std::uint32_t last = clock.next(86399);
    for (std::uint32_t day = 1; day <= maxClockDays; ++day) {
        const std::uint32_t passed = clock.next(0);
        QCOMPARE(passed, day * daySeconds);
        // From 23:59:59 to 0:00:00 the continued clock moves on by exactly one second, with
        // nothing lost or counted twice as a day is added.
        QCOMPARE(passed, last + 1);
        last = clock.next(86399);
    }
    QCOMPARE(clock.days(), maxClockDays);
    // One midnight too many: the result falls back to 0 and the count of days begins again. The
    // last line shows that the next midnight gives one day, as it did the first time.
    QCOMPARE(clock.next(0), 0U);
    QCOMPARE(clock.next(86399), 86399U);
    QCOMPARE(clock.next(0), daySeconds);
}

// Outputs print the times as the log stamps them, and the duration on the
// clock that runs on past midnight.
void TestFlights::clockStamps()
{
    FlightFinder finder(FlightRules {50, 500, 60});
    std::vector<Flight> found;
    QVERIFY(findFlights(finder,
        Track {{86360, 0}, {86370, 0}, {86380, 1000}, {86390, 1100}, {0, 1200}, {10, 1300}, {20, 1400}, {30, 1500},
            {40, 1500}, {50, 0}, {60, 0}},
        found));
    QCOMPARE(found.size(), std::size_t(1));
    const Flight &f = found.front();
    // 86380 / 3600 is 23.99444444. The flight ends at 86440 on the continued clock, which the log
    // stamped as 40 seconds, so the end prints as 0.01111111 and is smaller than the start.
    QCOMPARE(flightField("start_hours")->csv(f), QByteArray("23.99444444"));
    QCOMPARE(flightField("end_hours")->csv(f), QByteArray("0.01111111"));
    QCOMPARE(flightField("max_altitude_hours")->csv(f), QByteArray("0.00833333"));
    // Taken on the continued clock, 86440 - 86380. The difference of the two printed hours would
    // be negative.
    QCOMPARE(flightField("duration")->csv(f), QByteArray("60"));
    QCOMPARE(flightField("duration_max")->csv(f), QByteArray("80"));
    QCOMPARE(flightField("height_at_max")->csv(f), QByteArray("150.000"));
}
