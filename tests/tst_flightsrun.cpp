// SPDX-License-Identifier: GPL-3.0-or-later

// altlog -F end to end: the flights of generated logs against the reference
// rule, reported as they land.

#include "CliFixture.h"
#include "LogGen.h"
#include "Pty.h"
#include "Termios.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Runs altlog as a separate process and compares its standard output, byte for byte, with flights
// whose times and heights can be worked out by hand. The data function writes small generated logs
// and builds rows of arguments and expected text, which one test function runs in turn. Two more
// tests build their own input: one feeds a FIFO to see when a row appears, the other flies twice
// in one log to see that nothing carries over. The logs made at the start are shared by the rows
// and removed at the end.
class TestFlightsrun : public QObject, public CliFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void flights_data();
    void flights();
    void flightsAreReportedAsTheyLand();
    void heightAtMaxOfEachFlight();
};

void TestFlightsrun::initTestCase()
{
    // Qt Test runs no test function after a failed initTestCase(), so a failure here stops the run
    // before a row is built on logs that could not be written.
    QVERIFY(makeLogs());
}

void TestFlightsrun::cleanupTestCase()
{
    removeLogs();
}

// Qt Test calls this once, before the first row of flights(), so the logs written here are on disk
// for every row. Expected texts are joined from shared pieces, header first and then row, so a
// changed column has to be changed in each piece that holds it.
void TestFlightsrun::flights_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("out");

    // The sample's one flight, its corrupt record a spike, not a landing.
    const QByteArray sample = "examples/flight.log";
    // The height is above the ground, not the altitude: 395.0 m at the top less 37.7 m of ground
    // gives 357.3 m. The duration is the time between the start and end shown, 0.69888889 h or
    // 2516 s, and "at most" allows 8 s more.
    const QByteArray table = "examples/flight.log\n"
                             "  flight        start          end  duration   at most  max height           at    "
                             "ground  landed\n"
                             "       1  10.23222222  10.93111111     41:56     42:04     357.300  10.57555556    "
                             "37.700  yes\n"
                             "  1 flight, 1 spike\n";
    QTest::newRow("text: the sample's table") << QByteArrayList {"-F", sample} << table;
    QTest::newRow("text: a log with no flight has no header, and a blank line parts the logs")
        << QByteArrayList {"--flights", sample, m_log} << table + "\n" + m_log + "\n  0 flights, 0 spikes\n";
    // The second log has no flight and so adds no line; the header still comes once for the whole
    // run, not once a log.
    QTest::newRow("csv: the header once, a row per flight")
        << QByteArrayList {"-F", "-f", "csv", sample, m_log}
        << QByteArray("log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                      "max_altitude_hours,max_height,records,spikes\n"
                      "examples/flight.log,1,10.23222222,10.93111111,2516,2524,1,37.700,395.000,10.57555556,357.300,"
                      "620,1\n");
    // JSON sorts its keys by name and drops trailing zeros, 37.7 where csv writes 37.700, so the
    // two formats share no expected text.
    QTest::newRow("json: one object a flight, keys in order")
        << QByteArrayList {"-F", "-f", "json", sample}
        << QByteArray("{\"duration\":2516,\"duration_max\":2524,\"end_hours\":10.93111111,\"flight\":1,"
                      "\"ground\":37.7,\"landed\":1,\"log\":\"examples/flight.log\",\"max_altitude\":395,"
                      "\"max_altitude_hours\":10.57555556,\"max_height\":357.3,\"records\":620,\"spikes\":1,"
                      "\"start_hours\":10.23222222}\n");
    // The highest point is 357.3 m above the ground, below the 400 asked, so no flight is left.
    // The spike is counted all the same.
    QTest::newRow("--above above the flight: no flight")
        << QByteArrayList {"-F", "--above=400", sample} << QByteArray("examples/flight.log\n  0 flights, 1 spike\n");

    // A round at the sample: seen aloft 41:56 (2516 s), at most 42:04 (2524 s).
    const QByteArray maxHeader = "  flight        start          end  duration   at most  max height           at    "
                                 "ground  landed   maxed   height at max\n";
    // Left without its line end, so that each --max row can add its own maxed and height columns.
    const QByteArray maxRow = "       1  10.23222222  10.93111111     41:56     42:04     357.300  10.57555556    "
                              "37.700     yes";
    // 2400 s is within the 2516 s seen aloft, so the maximum was certainly reached and a height
    // can be given for it.
    QTest::newRow("--max=2400, text: maxed, its height at the max, and the count of maxes")
        << QByteArrayList {"-F", "--max=2400", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "     yes          82.600\n  1 flight, 1 spike, 1 max\n";
    // 2520 s lies between the 2516 s seen and the 2524 s possible, so the records cannot settle
    // it. An undecided flight is not counted among the maxes.
    QTest::newRow("--max=2520, text: the bound straddles it, ? and -")
        << QByteArrayList {"-F", "--max=2520", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "       ?               -\n  1 flight, 1 spike, 0 maxes\n";
    // 2600 s is beyond even the 2524 s possible, so the answer is a plain no, kept distinct from
    // the question mark above.
    QTest::newRow("--max=2600, text: certainly down before it")
        << QByteArrayList {"-F", "--max=2600", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "      no               -\n  1 flight, 1 spike, 0 maxes\n";
    const QByteArray csvHeader = "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                                 "max_altitude_hours,max_height,records,spikes,max,maxed,height_at_max\n";
    // Ends in a comma: each row below appends max, maxed and height_at_max. Csv spells the
    // undecided case "unknown" and leaves a missing height empty, where text prints "?" and "-".
    const QByteArray csvRow
        = "examples/flight.log,1,10.23222222,10.93111111,2516,2524,1,37.700,395.000,10.57555556,357.300,620,1,";
    QTest::newRow("--max=2400, csv") << QByteArrayList {"-F", "-f", "csv", "--max=2400", sample}
                                     << csvHeader + csvRow + "2400,yes,82.600\n";
    QTest::newRow("--max=2520, csv: the height empty")
        << QByteArrayList {"-F", "-f", "csv", "--max=2520", sample} << csvHeader + csvRow + "2520,unknown,\n";
    QTest::newRow("--max=2600, csv") << QByteArrayList {"-F", "-f", "csv", "--max=2600", sample}
                                     << csvHeader + csvRow + "2600,no,\n";
    // The object is cut in two where the --max keys fall in name order: height_at_max and max go
    // between this piece and jsonEnd, and maxed after jsonEnd. A new key has to go in at its
    // sorted place.
    const QByteArray json = "{\"duration\":2516,\"duration_max\":2524,\"end_hours\":10.93111111,\"flight\":1,"
                            "\"ground\":37.7,";
    const QByteArray jsonEnd = "\"max_altitude\":395,\"max_altitude_hours\":10.57555556,\"max_height\":357.3,";
    QTest::newRow("--max=2400, json") << QByteArrayList {"-F", "-f", "json", "--max=2400", sample}
                                      << json
            + "\"height_at_max\":82.6,\"landed\":1,\"log\":\"examples/flight.log\",\"max\":2400," + jsonEnd
            + "\"maxed\":\"yes\",\"records\":620,\"spikes\":1,\"start_hours\":10.23222222}\n";
    QTest::newRow("--max=2520, json: the height null")
        << QByteArrayList {"-F", "-f", "json", "--max=2520", sample}
        << json + "\"height_at_max\":null,\"landed\":1,\"log\":\"examples/flight.log\",\"max\":2520," + jsonEnd
            + "\"maxed\":\"unknown\",\"records\":620,\"spikes\":1,\"start_hours\":10.23222222}\n";
    QTest::newRow("--max=2600, json") << QByteArrayList {"-F", "-f", "json", "--max=2600", sample}
                                      << json
            + "\"height_at_max\":null,\"landed\":1,\"log\":\"examples/flight.log\",\"max\":2600," + jsonEnd
            + "\"maxed\":\"no\",\"records\":620,\"spikes\":1,\"start_hours\":10.23222222}\n";
    // Expects the same text as --max=2400 in full. Another long option beginning with m would make
    // the abbreviation ambiguous and fail this row.
    QTest::newRow("--m abbreviates --max, the only m")
        << QByteArrayList {"-F", "--m=2400", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "     yes          82.600\n  1 flight, 1 spike, 1 max\n";
    // Without --flights the expected output is the ordinary report, so --max must neither switch
    // the flights on nor be an error.
    QTest::newRow("--max without --flights changes nothing") << QByteArrayList {"--max=180", m_log} << m_report;

    // The signature: a ground at 0 m a record a second from 0:00:00, raises
    // of 2.0 m topping 301 s and 299 s before a minute's flight at 400 s.
    std::string raised;
    // One set of fields serves all three generated logs; each pass sets both time and altitude, so
    // neither is left over from the record or log before.
    loggen::Fields f;
    for (long t = 0; t < 470; ++t) {
        loggen::setTime(f, t);
        // The raises are single records at 99 s and 101 s, which is 301 s and 299 s before the
        // first record aloft at 400 s. They stand on either side of the 300 s window, with a
        // ground record between them so that they count as two.
        loggen::setAltitude(f, t >= 400 && t < 460 ? 100.0 : t == 99 || t == 101 ? 2.0 : 0.0);
        raised += loggen::syncRun() + loggen::record(f);
    }
    const QByteArray raises = path("raises.log");
    QVERIFY(writeFile(raises, raised));
    // No line end here: signature_ok is a further column, present when a number of raises is asked
    // for, so each row finishes the header itself.
    const QByteArray sigCsv = "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                              "max_altitude_hours,max_height,records,spikes,signature,signature_first_hours,"
                              "signature_last_hours";
    // Aloft from 400 s to 459 s: 60 records, 59 s seen. The ground records on either side, at 399
    // s and 460 s, bound it at 61 s.
    const QByteArray sigRow = raises + ",1,0.11111111,0.12750000,59,61,1,0.000,100.000,0.11111111,100.000,60,0,";
    QTest::newRow("--signature=1 alone: the default window of 300 s takes the raise 299 s before, not 301 s")
        << QByteArrayList {"-F", "-f", "csv", "--signature=1", raises}
        << sigCsv + ",signature_ok\n" + sigRow + "1,0.02805556,0.02805556,yes\n";
    // A window of 302 s reaches back to 98 s and takes both raises: the first at 99 s, 0.02750000
    // h, the last at 101 s, 0.02805556 h.
    QTest::newRow("--signature-window=302 alone: both, and no verdict without a number asked") << QByteArrayList {
        "-F", "-f", "csv", "--signature-window=302", raises} << sigCsv + "\n" + sigRow + "2,0.02750000,0.02805556\n";
    // The raises top exactly 2.0 m, so a raise equal to the height asked counts. The default
    // window still leaves out the one 301 s before.
    QTest::newRow("--raise alone counts with the defaults; text's columns last")
        << QByteArrayList {"-F", "--raise=2.0", raises}
        << raises
            + "\n  flight        start          end  duration   at most  max height           at    ground  landed  "
              "signature  first raise   last raise\n       1   0.11111111   0.12750000      0:59      1:01     "
              "100.000   0.11111111     0.000     yes          1   0.02805556   0.02805556\n  1 flight, 0 spikes\n";
    // The phases: 30 s on the ground at 0 m, a climb at 3 m/s to 120 m at
    // 0:01:10, a glide at 0.6 m/s for 100 s, the dethermaliser at 3 m/s
    // from 60 m, landing at 0:03:09.
    std::string phased;
    // The climb passes 3.0 m at 31 s and 6.0 m at 32 s, and the flight is expected to start at 32
    // s. On the way down 6.0 m at 188 s is the last record aloft and 3.0 m at 189 s is down. That
    // gives 156 s seen and 158 s at most, from 157 records.
    for (long t = 0; t < 220; ++t) {
        loggen::setTime(f, t);
        const double h = t < 30 ? 0
            : t <= 70           ? 3.0 * double(t - 30)
            : t <= 170          ? 120 - 0.6 * double(t - 70)
                                : std::max(0.0, 60 - 3.0 * double(t - 170));
        loggen::setAltitude(f, h);
        phased += loggen::syncRun() + loggen::record(f);
    }
    const QByteArray phases = path("phases.log");
    QVERIFY(writeFile(phases, phased));
    // The same flight a minute before midnight: its climb ends, its glide
    // and dt run, on the next day.
    std::string lateFlight;
    for (long t = 0; t < 220; ++t) {
        // Starts at 23:59:00 and wraps to 0 after 60 records. Take-off at 32 s falls at 86372 s,
        // 23.99222222 h, and the climb's end at 70 s falls at 10 s of the next day, 0.00277778 h.
        loggen::setTime(f, (t + 86340) % 86400);
        const double h = t < 30 ? 0
            : t <= 70           ? 3.0 * double(t - 30)
            : t <= 170          ? 120 - 0.6 * double(t - 70)
                                : std::max(0.0, 60 - 3.0 * double(t - 170));
        loggen::setAltitude(f, h);
        lateFlight += loggen::syncRun() + loggen::record(f);
    }
    const QByteArray late = path("phases at midnight.log");
    QVERIFY(writeFile(late, lateFlight));
    QTest::newRow("--phases, csv: the glide's sink, its 99 s, no lift, the dt from 60 m at 3 m/s")
        << QByteArrayList {"-f", "csv", "--phases", phases}
        << "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,max_altitude_hours,"
           "max_height,records,spikes,glide_sink,glide_seconds,lift_seconds,dt_hours,dt_height,dt_sink\n"
            + phases
            + ",1,0.00888889,0.05222222,156,158,1,0.000,120.000,0.01944444,120.000,157,0,0.600,99,0,"
              "0.04722222,60.000,3.000\n";
    // The climb counts from the first record aloft, not from the ground: 6.0 m at 32 s to 120 m at
    // 70 s is 114 m in 38 s, 3 m/s. The dt likewise stops at the last record aloft, 60 m down to
    // 6.0 m in 18 s. Each end time is the next row's start.
    QTest::newRow("--phases=table: a row a phase, each from where the last ended")
        << QByteArrayList {"--phases=table", phases}
        << phases
            + "\n  flight   kind        start          end  duration  height change     rate\n"
              "       1  climb   0.00888889   0.01944444      0:38        114.000    3.000\n"
              "       1  glide   0.01944444   0.04722222      1:40        -60.000   -0.600\n"
              "       1     dt   0.04722222   0.05222222      0:18        -54.000   -3.000\n"
              "  1 flight, 0 spikes\n";
    // Same durations, changes and rates as the row above. The climb ends at a smaller clock time
    // than it starts, so a duration taken as end less start without the day's wrap would come out
    // negative.
    QTest::newRow("--phases=table across midnight: each phase's times of its own day, not past 24 hours")
        << QByteArrayList {"--phases=table", late}
        << late
            + "\n  flight   kind        start          end  duration  height change     rate\n"
              "       1  climb  23.99222222   0.00277778      0:38        114.000    3.000\n"
              "       1  glide   0.00277778   0.03055556      1:40        -60.000   -0.600\n"
              "       1     dt   0.03055556   0.03555556      0:18        -54.000   -3.000\n"
              "  1 flight, 0 spikes\n";
    // The flight starts at 0:00:32, inside the window from 0:00:30, so all three phases are kept
    // with the same figures as the table's. Each phase is an object on a line of its own.
    QTest::newRow("--phases=table, json: the keys of a phase")
        << QByteArrayList {"-f", "json", "--phases=table", "--from=0:00:30", phases}
        << "{\"duration\":38,\"end_hours\":0.01944444,\"flight\":1,\"height_change\":114,\"kind\":\"climb\",\"log\":\""
            + phases
            + "\",\"rate\":3,\"start_hours\":0.00888889}\n"
              "{\"duration\":100,\"end_hours\":0.04722222,\"flight\":1,\"height_change\":-60,\"kind\":\"glide\","
              "\"log\":\""
            + phases
            + "\",\"rate\":-0.6,\"start_hours\":0.01944444}\n"
              "{\"duration\":18,\"end_hours\":0.05222222,\"flight\":1,\"height_change\":-54,\"kind\":\"dt\",\"log\":\""
            + phases + "\",\"rate\":-3,\"start_hours\":0.04722222}\n";
    // 2.0 m is short of 2.1 m, so the count is 0. The two times are null rather than left out,
    // which keeps the set of keys the same whatever the count.
    QTest::newRow("--raise above the raises: none, their times absent")
        << QByteArrayList {"-F", "-f", "json", "--raise=2.1", raises}
        << "{\"duration\":59,\"duration_max\":61,\"end_hours\":0.1275,\"flight\":1,\"ground\":0,\"landed\":1,"
           "\"log\":\""
            + raises
            + "\",\"max_altitude\":100,\"max_altitude_hours\":0.11111111,\"max_height\":100,\"records\":60,"
              "\"signature\":0,\"signature_first_hours\":null,\"signature_last_hours\":null,\"spikes\":0,"
              "\"start_hours\":0.11111111}\n";
}

void TestFlightsrun::flights()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, out);
    const QByteArray here = QDir::currentPath().toLocal8Bit();
    // The sample is named by a relative path, which altlog also prints, so it has to run from the
    // source folder for the file to be found and the text to match.
    QVERIFY(QDir::setCurrent(QStringLiteral(ALTLOG_SOURCE_DIR)));
    const Finished f = run(args);
    // Put back before the comparisons: a failed QCOMPARE returns at once and would leave the later
    // tests in the wrong folder.
    QDir::setCurrent(QString::fromLocal8Bit(here));
    // Errors are compared first, so that a refused option shows its message instead of a bare
    // mismatch of output or status.
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, 0);
}

// A logger feeding a FIFO: a flight's row comes out once the record after
// its landing shows that the landing is no spike, not when the log ends.
void TestFlightsrun::flightsAreReportedAsTheyLand()
{
    const QByteArray fifo = path("flights.fifo");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    Process p({"-F", "-f", "csv", fifo});
    // Opening a FIFO for writing blocks until something opens it for reading, so altlog has to be
    // started before this line.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    // 0.0 m on the ground, 100.0 m in the air.
    const std::string flight = loggen::entry(10, 0, 0, 128, 0) + loggen::entry(10, 0, 10, 128, 0)
        + loggen::entry(10, 0, 20, 143, 40) + loggen::entry(10, 0, 30, 143, 40) + loggen::entry(10, 0, 40, 128, 0)
        + loggen::entry(10, 0, 50, 128, 0);
    // The last record, at 10:00:50, is what confirms the landing at 10:00:40. Without it the row
    // would not be due while the FIFO is open.
    QCOMPARE(::write(writer, flight.data(), flight.size()), ssize_t(flight.size()));

    QByteArray seen;
    // Aloft at 10:00:20 and 10:00:30, so 10 s seen. The ground records at 10:00:10 and 10:00:40
    // bound it at 30 s.
    const QByteArray want = "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                            "max_altitude_hours,max_height,records,spikes\n"
        + fifo + ",1,10.00555556,10.00833333,10,30,1,0.000,100.000,10.00555556,100.000,2,0\n";
    // Reads the header and the one row while the writer is still open. Closing it earlier would
    // end the log, and a row held back until then would pass unnoticed. An empty read fails with
    // what had come so far.
    while (seen.count('\n') < 2) {
        const QByteArray line = p.readLine(10000);
        QVERIFY2(!line.isEmpty(), seen.constData());
        seen += line;
    }
    QCOMPARE(seen, want);
    ::close(writer);
    const Finished f = p.finish();
    QCOMPARE(f.status, 0);
    // Nothing may follow the end of the log: the flight was already reported and must not come out
    // a second time.
    QCOMPARE(f.out, QByteArray());
}

// Each flight's own height where the maximum ran out: under --max=1, with
// records 4 s apart, only a flight's take-off record lies within it, so a
// take-off that did not reset the height would give the second flight the
// first's.
void TestFlightsrun::heightAtMaxOfEachFlight()
{
    std::string log;
    int t = 36000;
    const auto at = [&log, &t](int tenths) {
        // The reverse of the logger's coding: tenths of a metre offset by 8192, split into a high
        // part and a low part of 6 bits. 100 tenths become 8292, written as 129 and 36.
        const int raw = tenths + 8192;
        log += loggen::entry(t / 3600, t / 60 % 60, t % 60, raw / 64, raw % 64);
        t += 4;
    };
    // Ground at 10.0 m, then flights taking off at 30.0 m and 70.0 m. The later records of each
    // flight differ from its first, so a height taken from the wrong one shows: the first flight
    // would give 40 or 30 instead of 20.
    for (const int tenths : {100, 100, 100, 100, 300, 500, 400, 100, 100, 100, 100, 700, 900, 800, 100, 100})
        at(tenths);
    // The local name hides the fixture's path(), hence the explicit this.
    const QByteArray path = this->path("two-at-max.log");
    QVERIFY(writeFile(path, log));
    const Finished f = run({"-F", "-f", "csv", "--max=1", path});
    QCOMPARE(f.status, 0);
    const QList<QByteArray> lines = f.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // Found by its heading, so that columns added before it do not break the test.
    const int column = int(lines.at(0).split(',').indexOf("height_at_max"));
    QVERIFY(column >= 0);
    // 30.0 m less the 10.0 m ground; the second flight's is 70.0 less 10.0. A height carried over
    // from the first would show 20.000 again.
    QCOMPARE(lines.at(1).split(',').value(column), QByteArray("20.000"));
    QCOMPARE(lines.at(2).split(',').value(column), QByteArray("60.000"));
}

// No application object is made, as nothing here needs an event loop. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(TestFlightsrun)
#include "tst_flightsrun.moc"
