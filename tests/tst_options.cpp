// SPDX-License-Identifier: GPL-3.0-or-later

// The command line's options and operands: what it takes, what it refuses,
// and what it says of each.

#include "CliFixture.h"
#include "CommandLine.h"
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
#include <getopt.h>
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

// Runs altlog as a child process with chosen arguments and compares its exit status, standard
// output and standard error with what the tests expect, mostly byte for byte. The logs shared by
// the tests are made once before the first test and removed after the last; tests that need other
// logs write their own into the same folder. Table-driven tests take their rows from the slot of
// the same name ending in _data. Where altlog could wait without end, on a terminal or a FIFO, the
// test starts it through Process and limits the wait instead of calling run. Status 2 stands for a
// usage error, 1 for a log that could not be read or used, 0 for success.
class TestOptions : public QObject, public CliFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test pairs the slots by name: the one ending in _data fills the table, and the other then
    // runs once for each row. Renaming one without the other leaves the test without its rows.
    void statusAndMessages_data();
    void statusAndMessages();
    void help();
    void helpListsEveryOption();
    void abbreviationsAsTheyWere_data();
    void abbreviationsAsTheyWere();
    void refusedSettings_data();
    void refusedSettings();
    void namesThatLookLikeOptions();
    void namesWithControlCharacters_data();
    void namesWithControlCharacters();
    void startWindow_data();
    void startWindow();
    void rankRefusesAPort();
    void rankRefusesOneLogTwice_data();
    void rankRefusesOneLogTwice();
    void rankAcrossMidnight();
    void rankRefusesAFifoTwice();
    void rankAloneListsFlights();
    void juryNoteCountsTheLogsFlights();
    void windowLeavingNoFlightSaysSo();
    void launchHeightOverTheGround_data();
    void launchHeightOverTheGround();
    void decimalCommaLocale();
};

// Qt Test calls this before any test, and a failure here keeps the tests from running, so they can
// take m_log, m_report and m_noRecords as given.
void TestOptions::initTestCase()
{
    QVERIFY(makeLogs());
}

void TestOptions::cleanupTestCase()
{
    removeLogs();
}

// Each row gives the arguments, then the status, standard output and standard error expected of
// that run. The files a row names are written while the table is built, so they exist before the
// first row runs.
void TestOptions::statusAndMessages_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray missing = path("missing.log");
    const QByteArray dir = QFile::encodeName(m_dir.path());
    // The name holds bytes that are not UTF-8, so it is kept as bytes throughout and never passes
    // through a QString here.
    const QByteArray oddName = path(m_oddName);
    QVERIFY(writeFile(oddName, loggen::entry(12, 30, 15, 129, 10)));
    const QByteArray noRecords = m_noRecords;

    const QByteArray tryHelp = "Try 'altlog --help' for more information.\n";
    // The --help rows compare with what --help itself prints. The check on its first word matters:
    // an empty text would let those rows pass with nothing printed. The wording is tested in
    // help().
    const QByteArray help = run({"--help"}).out;
    QVERIFY(help.startsWith("usage: "));

    // No LOG given does not mean reading standard input, which has to be named with "-"; the run
    // ends as a usage error.
    QTest::newRow("no LOG: usage error, not a silent success")
        << QByteArrayList {} << 2 << QByteArray() << "altlog: no LOG given\n" + tryHelp;
    QTest::newRow("options but no LOG: usage error")
        << QByteArrayList {"-s", "--format=csv"} << 2 << QByteArray() << "altlog: no LOG given\n" + tryHelp;
    QTest::newRow("--version prints the project's version")
        << QByteArrayList {"--version"} << 0 << QByteArray("altlog " ALTLOG_VERSION "\n") << QByteArray();
    // The missing LOG stands first, yet no message about it is expected: options are taken from
    // anywhere in the line before a LOG is opened.
    QTest::newRow("--version after a LOG: printed, the LOG not read")
        << QByteArrayList {missing, "--version"} << 0 << QByteArray("altlog " ALTLOG_VERSION "\n") << QByteArray();
    // Options are taken from left to right and --help ends the run where it is met, so the unknown
    // --bogus behind it is not reported.
    QTest::newRow("--help anywhere: printed before any LOG is opened")
        << QByteArrayList {missing, "-s", "--help", "--bogus"} << 0 << help << QByteArray();
    QTest::newRow("unique abbreviation of a long option") << QByteArrayList {"--he"} << 0 << help << QByteArray();
    QTest::newRow("unknown long option: named as given, exit 2, nothing on stdout") << QByteArrayList {
        m_log, "--bogus=1"} << 2 << QByteArray() << "altlog: unrecognized option '--bogus=1'\n" + tryHelp;
    QTest::newRow("unknown short option")
        << QByteArrayList {"-x", m_log} << 2 << QByteArray() << "altlog: invalid option -- 'x'\n" + tryHelp;
    // In the cluster "-xs" the unknown letter comes first, and in "-sx" of the next row it comes
    // after one that is taken. Both runs must name x alone and print no report.
    QTest::newRow("unknown short option inside a cluster after a long option") << QByteArrayList {
        "--summary", "-xs", m_log} << 2 << QByteArray() << "altlog: invalid option -- 'x'\n" + tryHelp;
    QTest::newRow("unknown short option at the end of a cluster") << QByteArrayList {
        "--summary", "-sx", m_log} << 2 << QByteArray() << "altlog: invalid option -- 'x'\n" + tryHelp;
    QTest::newRow("unknown format: the formats are listed") << QByteArrayList {"-f", "xml",
        m_log} << 2 << QByteArray() << "altlog: unknown format 'xml' (text, csv, json; html with --rank)\n" + tryHelp;
    QTest::newRow("format names are exact: no abbreviation, no case folding") << QByteArrayList {"--format=CSV",
        m_log} << 2 << QByteArray() << "altlog: unknown format 'CSV' (text, csv, json; html with --rank)\n" + tryHelp;
    QTest::newRow("--format without its value") << QByteArrayList {m_log, "--format"} << 2 << QByteArray()
                                                << "altlog: option '--format' requires an argument\n" + tryHelp;
    QTest::newRow("-f without its value") << QByteArrayList {m_log, "-f"} << 2 << QByteArray()
                                          << "altlog: option requires an argument -- 'f'\n" + tryHelp;
    // The message names --summary in full although the argument was the abbreviation --summ.
    // abbreviationsAsTheyWere relies on this to learn which option a prefix stands for.
    QTest::newRow("a value given to an option that takes none: its full name") << QByteArrayList {
        "--summ=yes", m_log} << 2 << QByteArray() << "altlog: option '--summary' doesn't allow an argument\n" + tryHelp;
    // 12345 is a well-formed number, so this row reaches the lookup of the speed, while the next
    // three fail because the value is not made of digits alone.
    QTest::newRow("a speed the system does not know") << QByteArrayList {"--baud=12345", m_log} << 2 << QByteArray()
                                                      << "altlog: unsupported speed '12345'\n" + tryHelp;
    QTest::newRow("a speed that is not a number") << QByteArrayList {"-b", "9600baud", m_log} << 2 << QByteArray()
                                                  << "altlog: unsupported speed '9600baud'\n" + tryHelp;
    QTest::newRow("a speed with a suffix: the digit check") << QByteArrayList {
        "-b", "9600x", m_log} << 2 << QByteArray() << "altlog: unsupported speed '9600x'\n" + tryHelp;
    QTest::newRow("a speed with a sign: the digit check") << QByteArrayList {"--baud=+9600", m_log} << 2 << QByteArray()
                                                          << "altlog: unsupported speed '+9600'\n" + tryHelp;
    QTest::newRow("--baud on a LOG that is not a terminal changes nothing")
        << QByteArrayList {"--baud=9600", m_log} << 0 << m_report << QByteArray();
    // The later --format counts even though it is abbreviated and stands after the LOG, and the
    // json asked for earlier leaves no trace in the output.
    QTest::newRow("the last --format wins")
        << QByteArrayList {"-f", "json", m_log, "--fo=text"} << 0 << m_report << QByteArray();
    QTest::newRow("missing log: the system's reason")
        << QByteArrayList {missing} << 1 << QByteArray() << "altlog: " + missing + ": No such file or directory\n";
    QTest::newRow("a directory is not a log")
        << QByteArrayList {dir} << 1 << QByteArray() << "altlog: " + dir + ": Is a directory\n";
    // On Linux this file opens, but a read at offset 0 fails with EIO because nothing is mapped at
    // address 0. That gives a read error after a good open without any special device.
    QTest::newRow("read error after a successful open") << QByteArrayList {"/proc/self/mem"} << 1 << QByteArray()
                                                        << QByteArray("altlog: /proc/self/mem: Input/output error\n");
    QTest::newRow("name that is not UTF-8 opens byte for byte")
        << QByteArrayList {oddName} << 0 << referenceLine(12, 30, 15, 129, 10) << QByteArray();
    // The byte 0xff is valid nowhere in UTF-8, so a message that went through a text conversion
    // would not come out equal.
    QTest::newRow("name that is not UTF-8 is reported byte for byte") << QByteArrayList {
        missing + "\xff"} << 1 << QByteArray() << "altlog: " + missing + "\xff: No such file or directory\n";
    QTest::newRow("several logs: every one reported, in order")
        << QByteArrayList {m_log, oddName, m_log} << 0 << m_report + referenceLine(12, 30, 15, 129, 10) + m_report
        << QByteArray();
    QTest::newRow("a failed log in the middle: the others still print, exit 1") << QByteArrayList {
        m_log, missing, m_log} << 1 << m_report + m_report << "altlog: " + missing + ": No such file or directory\n";
    {
        // Together these two would hold a record across the seam.
        const std::string whole = loggen::entry(10, 0, 0, 128, 0);
        // A record is ten bytes: head.log ends with the first six of the 10:00:00 record and
        // tail.log begins with its last four. If the scanner kept its state between logs, a third
        // line for 10:00:00 would appear; the expected report has only 12:30:15 and 9:00:00.
        const QByteArray head = path("head.log");
        const QByteArray tail = path("tail.log");
        QVERIFY(writeFile(head, loggen::entry(12, 30, 15, 129, 10) + whole.substr(0, 6)));
        QVERIFY(writeFile(tail, whole.substr(6) + loggen::entry(9, 0, 0, 0, 0)));
        QTest::newRow("each log is scanned on its own: no record runs from one into the next")
            << QByteArrayList {head, tail} << 0 << m_report << QByteArray();
    }
    // The header goes out even though the only log fails, so a reader of the csv finds the column
    // names on a run with status 1 too.
    QTest::newRow("csv: one header for the run, even when no log can be read") << QByteArrayList {"--format=csv",
        missing} << 1 << QByteArray("hours,altitude\n") << "altlog: " + missing + ": No such file or directory\n";
    // How the values come about: 12:30:15 is 12 + 30/60 + 15/3600 = 12.50416667 hours. The height
    // bytes 129 and 10 give 129 * 64 + 10 = 8266, less 8192 is 74 tenths, so 7.400. The bytes 0
    // and 0 give -8192 tenths, so -819.200.
    QTest::newRow("csv over several logs: one header, then every row")
        << QByteArrayList {"-fcsv", m_log, m_log} << 0
        << QByteArray(
               "hours,altitude\n12.50416667,7.400\n9.00000000,-819.200\n12.50416667,7.400\n9.00000000,-819.200\n")
        << QByteArray();
    // First and last follow the order in the log, not the clock: the record of 12:30:15 comes
    // before that of 9:00:00, which makes one step back. A log without a valid record still gets
    // its block, with dashes for the values it cannot have, while the log that cannot be opened
    // gets none.
    QTest::newRow("summary: a block per readable log, none for the failed one, blank line between")
        << QByteArrayList {"-s", m_log, missing, noRecords} << 1
        << m_log
            + "\n"
              "  records         2 valid, 1 dropped, complete\n"
              "  skipped bytes   0\n"
              "  time            first 12.50416667 h, last 9.00000000 h, 1 step back\n"
              "  first altitude    7.400\n"
              "  lowest         -819.200 at 9.00000000 h\n"
              "  highest           7.400 at 12.50416667 h\n"
              "\n"
            + noRecords
            + "\n"
              "  records         0 valid, 1 dropped, complete\n"
              "  skipped bytes   0\n"
              "  time            -, 0 steps back\n"
              "  first altitude        -\n"
              "  lowest                -\n"
              "  highest               -\n"
        << "altlog: " + missing + ": No such file or directory\n";
    // The same figures as in the text block, in one row: 2 records, 1 dropped, not cut, no skipped
    // bytes. The times of the lowest and highest record follow their heights.
    QTest::newRow("summary in csv: the header, then a row per log")
        << QByteArrayList {m_log, "--summary", "-f", "csv"} << 0
        << "log,records,dropped,cut,skipped_bytes,first_hours,last_hours,steps_back,first_altitude,min_altitude,"
           "min_altitude_hours,max_altitude,max_altitude_hours\n"
            + m_log + ",2,1,0,0,12.50416667,9.00000000,1,7.400,-819.200,9.00000000,7.400,12.50416667\n"
        << QByteArray();
    QTest::newRow("--summary and --flights together: a usage error") << QByteArrayList {
        "-s", "-F", m_log} << 2 << QByteArray() << "altlog: --summary and --flights cannot be combined\n" + tryHelp;
    // Values are checked as options are parsed, whether or not another option makes use of them.
    // The height must have a digit before its point.
    QTest::newRow("a height is checked even without --flights")
        << QByteArrayList {"--above=.5", m_log} << 2 << QByteArray() << "altlog: invalid height '.5'\n" + tryHelp;
    QTest::newRow("--spike: the same check") << QByteArrayList {"--spike=1222.3", m_log} << 2 << QByteArray()
                                             << "altlog: invalid height '1222.3'\n" + tryHelp;
    QTest::newRow("--above without its value") << QByteArrayList {m_log, "--above"} << 2 << QByteArray()
                                               << "altlog: option '--above' requires an argument\n" + tryHelp;
    // The counterpart of the rows above: heights that pass the check leave the plain report
    // untouched, because only the listing of flights uses them.
    QTest::newRow("a good height without --flights changes nothing")
        << QByteArrayList {"--above=2.5", "--spike=10", m_log} << 0 << m_report << QByteArray();
    // A prefix that several options share is refused and not settled in favour of one of them.
    // Here and in the next row the message repeats the prefix as given, since there is no single
    // full name to show.
    QTest::newRow("--s fits --summary and --spike")
        << QByteArrayList {"--s", m_log} << 2 << QByteArray() << "altlog: option '--s' is ambiguous\n" + tryHelp;
    QTest::newRow("--f fits --format and --flights")
        << QByteArrayList {"--f=csv", m_log} << 2 << QByteArray() << "altlog: option '--f' is ambiguous\n" + tryHelp;
    // 0 and 86401 lie one outside the accepted range of 1 to 86400 and 999999 lies far outside it;
    // the others are not plain digits. Writing the value after '=' lets an empty one and one that
    // begins with '-' reach the option as its value.
    for (const char *bad : {"0", "3.5", "+180", "180s", "86401", "", "-1", "0x10", "999999"})
        QTest::addRow("invalid maximum '%s': usage error", bad)
            << QByteArrayList {QByteArray("--max=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid maximum '") + bad + "'\nTry 'altlog --help' for more information.\n";
    // 86400 is 24 * 3600, the last value taken, where 86401 in the rows above is refused. The next
    // row does the same for the lower end.
    QTest::newRow("the largest maximum, a day")
        << QByteArrayList {"--max=86400", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("the smallest maximum, a second")
        << QByteArrayList {"--max=1", m_log} << 0 << m_report << QByteArray();
    // A log that can be read but holds nothing valid prints nothing and is no error. Status 1 is
    // kept for logs that fail.
    QTest::newRow("no valid record is still success")
        << QByteArrayList {noRecords} << 0 << QByteArray() << QByteArray();
    for (const char *bad : {"0", "601", "+20", "20s", ""})
        QTest::addRow("invalid launch window '%s': usage error", bad) << QByteArrayList {QByteArray("--launch=") + bad,
            m_log} << 2 << QByteArray() << QByteArray("altlog: invalid launch window '") + bad + "'\n" + tryHelp;
    // 0.4 and 5.0 lie one tenth outside the range. 2.55 has a second decimal, and 2,0 uses a
    // comma, which is not taken as a decimal point.
    for (const char *bad : {"0.4", "5.0", "2.55", "2,0", ""})
        QTest::addRow("invalid raise '%s': usage error with the range", bad)
            << QByteArrayList {QByteArray("--raise=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid raise '") + bad + "' (0.5 to 4.9)\n" + tryHelp;
    // 9 and 3601 are one second outside the range on either side; the rows that accept 10 and 3600
    // follow below. The same pattern holds for the count of raises, with 0 and 100 against 1 and
    // 99.
    for (const char *bad : {"9", "3601", "300s", ""})
        QTest::addRow("invalid signature window '%s': usage error with the range", bad)
            << QByteArrayList {QByteArray("--signature-window=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid signature window '") + bad + "' (10 to 3600 seconds)\n" + tryHelp;
    for (const char *bad : {"0", "100", "-1", ""})
        QTest::addRow("invalid signature '%s': usage error with the range", bad)
            << QByteArrayList {QByteArray("--signature=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid signature '") + bad + "' (1 to 99 raises)\n" + tryHelp;
    // The upper ends of the three ranges together. The raise of 4.9 must also lie below the height
    // that applies when --above is not given, or the run would be refused as in the rows after the
    // next.
    QTest::newRow("the widest raise, window and count take, without --flights nothing changes") << QByteArrayList {
        "--raise=4.9", "--signature-window=3600", "--signature=99", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("the narrowest take too") << QByteArrayList {"--raise=0.5", "--signature-window=10", "--signature=1",
        m_log} << 0 << m_report << QByteArray();
    // Equal is already too high: a raise has to be strictly below --above, so 2.0 against 2.0 is
    // refused while 1.9 against 2.0, further down, is taken.
    QTest::newRow("a raise as high as --above would start a flight: refused")
        << QByteArrayList {"--above=2.0", "--raise=2.0", m_log} << 2 << QByteArray()
        << "altlog: --raise must be below --above: a raise that high starts a flight\n" + tryHelp;
    // --raise is not given here, but asking for a signature brings its default of 1.5 into play,
    // and 1.5 is not below 1.5.
    QTest::newRow("a signature's default raise, 1.5, as high as --above: refused")
        << QByteArrayList {"--above=1.5", "--signature=3", m_log} << 2 << QByteArray()
        << "altlog: --raise must be below --above: a raise that high starts a flight\n" + tryHelp;
    QTest::newRow("a raise just below --above is taken")
        << QByteArrayList {"--above=2.0", "--raise=1.9", m_log} << 0 << m_report << QByteArray();
    // The same --above as in the refused row, without --signature: the raise's default is not held
    // against --above unless a signature option is given.
    QTest::newRow("without a signature option --above may be as low as the raise's default")
        << QByteArrayList {"--above=1.5", m_log} << 0 << m_report << QByteArray();
    // An empty value after '=' is refused although --phases alone is allowed: "nothing" in the
    // message means leaving out the value together with its '='. The word must also match in case.
    for (const char *bad : {"tables", "", "TABLE", "rows"})
        QTest::addRow("invalid phases '%s': usage error naming what it takes", bad)
            << QByteArrayList {QByteArray("--phases=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid phases '") + bad + "' (table, or nothing)\n" + tryHelp;
    // --max is given so that the refusal comes from the table of phases and not from a ranking
    // without its maximum, which the last --rank row covers.
    QTest::newRow("a table of phases is no ranking: refused with --rank")
        << QByteArrayList {"--phases=table", "--rank", "--max=120", m_log} << 2 << QByteArray()
        << "altlog: --phases=table lists phases, not a ranking: give --phases with --rank\n" + tryHelp;
    // Each value breaks one rule: no seconds, minutes or seconds of 60, an hour above 255, minutes
    // or seconds of one digit, a sign. The message names the option because --from and --to take
    // the same form.
    for (const char *bad : {"10:00", "0:60:00", "0:00:60", "256:00:00", "1:2:03", "1:02:3", "-1:00:00", "1000:00:00"})
        QTest::addRow("invalid clock time '%s': usage error naming the option", bad)
            << QByteArrayList {QByteArray("--to=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid time '") + bad + "' for --to (H:MM:SS, hours 0 to 255)\n" + tryHelp;
    // Hours run to 255 and not to 23, so 255:59:59 is the last time the option takes.
    QTest::newRow("the latest clock time, hour 255, changes nothing without --flights")
        << QByteArrayList {"--from=255:59:59", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("--rank without --max says why")
        << QByteArrayList {"--rank", m_log} << 2 << QByteArray()
        << "altlog: --rank needs --max: a fly-off ranks by the height at the round's maximum\n" + tryHelp;
    // The file is written before its permissions are taken away, since it could not be opened for
    // writing afterwards. For root the row is left out, because the open would succeed and the
    // expected message never come.
    if (geteuid() != 0) { // root reads whatever the permissions say
        const QByteArray locked = path("locked.log");
        QVERIFY(writeFile(locked, loggen::entry(1, 0, 0, 128, 0)));
        QVERIFY(::chmod(locked.constData(), 0) == 0);
        QTest::newRow("no permission") << QByteArrayList {locked} << 1 << QByteArray()
                                       << "altlog: " + locked + ": Permission denied\n";
    }
}

// Standard error is compared first. QCOMPARE leaves the function at the first difference, so a
// failing row shows altlog's own message before a bare mismatch of output or status.
void TestOptions::statusAndMessages()
{
    QFETCH(QByteArrayList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const Finished f = run(args);
    QCOMPARE(f.err, err);
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, status);
}

// Checks that the help names these options and terms, without fixing its full text. A phrase such
// as "decimal hours" is searched as it stands, so the help must not break it over two lines.
void TestOptions::help()
{
    const Finished f = run({"--help"});
    QCOMPARE(f.status, 0);
    QCOMPARE(f.err, QByteArray());
    QVERIFY(f.out.startsWith("usage: altlog [OPTION]... LOG...\n"));
    for (const char *part :
        {"decimal hours", "altitude", "--format=FORMAT", "csv", "json", "--summary", "standard input", "--flights",
            "--above=HEIGHT", "--spike=HEIGHT", "--notes", "junior_rank", "--only-juniors", "--sha256", "log_sha256",
            "the SHA-256 of", "fai_id", "a csv in UTF-8", "tabs", "Exit status", "Example"})
        QVERIFY2(f.out.contains(part), part);
}

// Every option the parser takes is in --help's option column, spelled as
// it is taken: its value after '=' where it needs one, in brackets where it
// may have one, none where it takes none, and its letter before it. The
// column is what scripts/run reads altlog's options from.
void TestOptions::helpListsEveryOption()
{
    const Finished f = run({"--help"});
    QCOMPARE(f.status, 0);
    // Each option-column line's options: its words up to the first that
    // is no option ("--launch=SECONDS a launch window ...").
    QMap<QByteArray, QByteArray> listed; // --name and how it is spelled
    // The short letter for each long name, 0 where it has none.
    QMap<QByteArray, char> letters;
    for (const QByteArray &line : f.out.split('\n')) {
        // An option line starts with '-' after at most six characters of indentation. Where the
        // trimmed line starts with '-', the first '-' in the line marks its indentation, so a
        // description carried over to a deeper column is passed over even if it begins with an
        // option's name.
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith('-') || line.indexOf('-') > 6)
            continue;
        // Holds a short letter until the long name after it claims it. It starts at 0 on each
        // line, so no letter is carried over from the line before.
        char letter = 0;
        // Two spaces in a row give an empty word, which does not start with '-', so the gap before
        // the description ends the options just as a plain word does.
        for (QByteArray word : trimmed.split(' ')) {
            if (!word.startsWith('-'))
                break;
            if (word.endsWith(','))
                word.chop(1);
            // A dash and one character is a short option: "-f," loses its comma above and leaves
            // 'f' for the long name that follows.
            if (word.size() == 2) {
                letter = word[1];
                continue;
            }
            // Splits the name from the way its value is spelled: "--above=HEIGHT" gives "--above"
            // and "=HEIGHT". A name with an optional value is cut at '[', so that the bracket
            // stays with the value.
            int end = 0; // the name's end: its value, or the word's end
            while (end < word.size() && word[end] != '=' && word[end] != '[')
                ++end;
            listed.insert(word.left(end), word.mid(end));
            letters.insert(word.left(end), letter);
            // The letter belongs to one long name; a second long name on the same line is recorded
            // without it.
            letter = 0;
        }
    }
    const std::vector<OptionEntry> entries = optionEntries();
    // Keeps the loop below from passing on an empty or nearly empty table.
    QVERIFY(entries.size() > 20);
    for (const OptionEntry &entry : entries) {
        const QByteArray name = QByteArray("--") + entry.name;
        QVERIFY2(listed.contains(name), name.constData());
        const QByteArray value = listed.value(name);
        // The three kinds are getopt's own constants. A required value needs a word after its '=',
        // since a bare '=' would not tell the reader what to give.
        if (entry.hasValue == no_argument)
            QVERIFY2(value.isEmpty(), (name + value).constData());
        else if (entry.hasValue == required_argument)
            QVERIFY2(value.startsWith('=') && value.size() > 1, (name + value).constData());
        else
            QVERIFY2(value.startsWith("[=") && value.endsWith(']'), (name + value).constData());
        // Also covers options without a letter: both sides must then be 0. A letter that the help
        // shows but the parser does not give, or the reverse, fails here.
        QCOMPARE(letters.value(name), entry.letter);
    }
    // And nothing listed that the parser does not take.
    QCOMPARE(std::size_t(listed.size()), entries.size());
}

// One row for each long option. The argument kind decides how the test provokes a message, and
// known decides against which set of options a prefix has to be unique.
void TestOptions::abbreviationsAsTheyWere_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<char>("argument"); // n: none, r: required, o: optional
    QTest::addColumn<bool>("known");    // one of the options before --notes, --only-juniors and --sha256
    // The long options as they stood before those three were added: every
    // prefix that was theirs alone must still be.
    const std::vector<std::pair<const char *, char>> known {{"format", 'r'}, {"summary", 'n'}, {"flights", 'n'},
        {"with-log", 'n'}, {"above", 'r'}, {"spike", 'r'}, {"max", 'r'}, {"launch", 'r'}, {"raise", 'r'},
        {"signature-window", 'r'}, {"signature", 'r'}, {"phases", 'o'}, {"rank", 'n'}, {"from", 'r'}, {"to", 'r'},
        {"roster", 'r'}, {"contest", 'r'}, {"class", 'r'}, {"round", 'r'}, {"date", 'r'}, {"jury", 'r'}, {"baud", 'r'},
        {"help", 'n'}, {"version", 'n'}};
    for (const auto &[name, argument] : known)
        QTest::addRow("every prefix --%s alone had still means it", name) << QByteArray(name) << argument << true;
    // All three take no value, so they share the kind 'n'. They are tested against today's full
    // set, because they had no prefixes of their own before.
    for (const char *name : {"notes", "only-juniors", "sha256"})
        QTest::addRow("--%s from its shortest unique prefix", name) << QByteArray(name) << 'n' << false;
}

// getopt_long takes any unique prefix of a long option: one added must not
// make a prefix that a script uses today ambiguous, nor take it over.
// Each prefix is read back through the option's own message, which names
// it in full.
void TestOptions::abbreviationsAsTheyWere()
{
    QFETCH(QByteArray, name);
    QFETCH(char, argument);
    QFETCH(bool, known);
    // The same names as in the list of the data function. An option added to one belongs in the
    // other: uniqueness is counted over this list, and a name absent here would have its prefixes
    // skipped instead of tried.
    static const QByteArrayList before {"format", "summary", "flights", "with-log", "above", "spike", "max", "launch",
        "raise", "signature-window", "signature", "phases", "rank", "from", "to", "roster", "contest", "class", "round",
        "date", "jury", "baud", "help", "version"};
    // The new ones' prefixes are checked against every option today.
    static const QByteArrayList now = before + QByteArrayList {"notes", "only-juniors", "sha256"};
    // For an older option the prefix need only have been unique among the older ones, and it is
    // then run against the altlog of today. A newer option that takes such a prefix or makes it
    // ambiguous changes the message and fails the test.
    const QByteArrayList &among = known ? before : now;
    const QByteArray tryHelp = "Try 'altlog --help' for more information.\n";
    int tried = 0;
    // Traced for "signature": "s" to "signatur" fit signature-window as well and are skipped, so
    // only the full name is tried. For "signature-window" the prefixes from "signature-" on are
    // tried.
    for (int length = 1; length <= name.size(); ++length) {
        const QByteArray prefix = name.left(length);
        const auto fits
            = std::count_if(among.begin(), among.end(), [&](const QByteArray &o) { return o.startsWith(prefix); });
        // An exact name is that option's, whatever else it begins.
        if (prefix != name && fits != 1)
            continue;
        ++tried;
        QByteArrayList args;
        QByteArray want;
        // Each kind of option is misused in the way that makes altlog refuse it by its full name,
        // so nothing but the message is needed to see which option a prefix reached.
        switch (argument) {
        case 'r':
            // The prefix comes last, so that no argument follows which could be taken as its
            // value.
            args = {m_log, "--" + prefix};
            want = "altlog: option '--" + name + "' requires an argument\n" + tryHelp;
            break;
        case 'o':
            // An option with an optional value would be accepted alone, so it gets a value that it
            // must refuse.
            args = {"--" + prefix + "=bogus", m_log};
            want = "altlog: invalid " + name + " 'bogus' (table, or nothing)\n" + tryHelp;
            break;
        default:
            args = {"--" + prefix + "=x", m_log};
            want = "altlog: option '--" + name + "' doesn't allow an argument\n" + tryHelp;
        }
        const Finished f = run(args);
        // Compared through QVERIFY2 instead of QCOMPARE so that a failure shows which prefix was
        // tried, beside the message altlog gave.
        QVERIFY2(f.err == want, ("--" + prefix + ": " + f.err).constData());
        QCOMPARE(f.status, 2);
    }
    QVERIFY(tried > 0);
    // The four that the house's scripts and guides abbreviate.
    if (name == "with-log" || name == "to" || name == "jury" || name == "above")
        QVERIFY2(tried == name.size(), name.constData());
}

// Each row gives the word that tells the preloaded library which setting to refuse, and the reason
// altlog must then print. Hardware flow control that stays on is reported as raw mode not
// accepted, the same as a device that stays cooked.
void TestOptions::refusedSettings_data()
{
    QTest::addColumn<QByteArray>("refuse");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("a speed the device does not take") << QByteArray("speed") << QByteArray("speed 9600 not accepted");
    QTest::newRow("a device that stays cooked") << QByteArray("raw") << QByteArray("raw mode not accepted");
    QTest::newRow("a device that keeps hardware flow control: it would never deliver a byte")
        << QByteArray("crtscts") << QByteArray("raw mode not accepted");
}

// A device that takes some settings and not others is named with what it
// refused, not with an errno that no call returned; it is not read, and is
// left as found.
void TestOptions::refusedSettings()
{
    QFETCH(QByteArray, refuse);
    QFETCH(QByteArray, reason);
    Pty pty;
    QVERIFY(pty.open());
    // Taken before altlog touches the terminal, for the comparison at the end. The pty stays open
    // in the test throughout, so its settings can still be read once altlog has ended.
    const TermiosSnapshot before = TermiosSnapshot::of(pty.slave);
    QVERIFY(before.taken);
    Start start;
    // The shim comes before the sanitizer runtime in an ASan build.
    start.env
        = {"LD_PRELOAD=" ALTLOG_REFUSETTY, "ALTLOG_TEST_REFUSE=" + refuse, "ASAN_OPTIONS=verify_asan_link_order=0"};
    // The terminal comes before a plain log, so the expected output also shows that altlog goes on
    // to the next log after the refusal.
    Process p({"--baud=9600", pty.name, m_log}, start);
    // A line taken as raw would be read until it hangs up.
    QVERIFY2(p.endsWithin(10000), "the refused line was read, not skipped");
    const Finished f = p.finish();
    QCOMPARE(f.err, "altlog: " + pty.name + ": " + reason + "\n");
    // Only the plain log's report: nothing from the refused terminal, and nothing lost from the
    // log behind it.
    QCOMPARE(f.out, m_report);
    QCOMPARE(f.status, 1);
    // altlog may have changed some settings before it noticed the refusal; whatever it changed
    // must be back as it was.
    const QString changed = before.differences(TermiosSnapshot::of(pty.slave));
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
}

// A log whose name starts with '-' is reached with "--" or "./".
void TestOptions::namesThatLookLikeOptions()
{
    // The working directory belongs to the whole test process. It is kept here and restored before
    // the first check on the results, because a failing check returns at once and would leave the
    // later tests in the wrong folder.
    const QByteArray previous = QDir::currentPath().toUtf8();
    QVERIFY(::chdir(QFile::encodeName(m_dir.path()).constData()) == 0);
    // The outcome is stored and checked only after the return to the old folder, for the same
    // reason.
    const bool written
        = writeFile("-x", loggen::entry(12, 30, 15, 129, 10)) && writeFile("-", loggen::entry(9, 0, 0, 0, 0));
    const Finished afterDashes = run({"--", "-x"});
    // A bare "-" names standard input, so a file of that name is reached only through a path.
    const Finished dotSlash = run({"./-"});
    // The same argument as after "--", but without it: it is read as an option and refused,
    // although a file of that name exists.
    const Finished asOption = run({"-x"});
    QVERIFY(::chdir(previous.constData()) == 0);

    QVERIFY(written);
    QCOMPARE(afterDashes.out, referenceLine(12, 30, 15, 129, 10));
    QCOMPARE(afterDashes.status, 0);
    QCOMPARE(dotSlash.out, referenceLine(9, 0, 0, 0, 0));
    QCOMPARE(dotSlash.status, 0);
    QCOMPARE(asOption.status, 2);
    QCOMPARE(asOption.out, QByteArray());
}

// Names are shown in the shell's quoting: plain stretches in single quotes and each control byte
// in a $'...' of its own. Newline, tab and carriage return have their letter escapes; the others
// take three octal digits, so 0x1b is \033, 0x1f is \037 and 0x7f is \177.
void TestOptions::namesWithControlCharacters_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a newline, a tab and a carriage return stand as such")
        << QByteArray("nope\n\t\r.log") << QByteArray("'nope'$'\\n'$'\\t'$'\\r''.log'");
    QTest::newRow("escape, in octal: it would move the cursor")
        << QByteArray("\x1b[2Jx.log") << QByteArray("$'\\033''[2Jx.log'");
    QTest::newRow("0x1f, the last control byte below the space, in octal")
        << QByteArray("a\x1f.log") << QByteArray("'a'$'\\037''.log'");
    // A single quote cannot stand inside single quotes, so the quoted stretch is closed, \' is
    // written and a new stretch opened: it's becomes 'it'\''s'.
    QTest::newRow("delete, and a quote beside it") << QByteArray("it's\x7f") << QByteArray("'it'\\''s'$'\\177'");
    QTest::newRow("a name with no control byte is shown as it is")
        << QByteArray("it's \xff.log") << QByteArray("it's \xff.log");
}

// A name must not break a message or a text layout over lines, nor move
// the cursor.
void TestOptions::namesWithControlCharacters()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);
    // Run in the folder, so that the name is the whole path.
    const QByteArray dir = QFile::encodeName(m_dir.path());
    Start here;
    // Runs in the child before altlog starts, so the test's own working directory stays as it is.
    // _exit ends the child without the exit handlers and buffered output copied from the test
    // process, and 126 then shows as the status.
    here.inChild = [dir] {
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
    };
    // This run must come before the file is written below, since it expects the open to fail.
    const Finished missing = run({name}, here);
    QCOMPARE(missing.err, "altlog: " + shown + ": No such file or directory\n");

    const QByteArray file = dir + '/' + name;
    QVERIFY(writeFile(file, loggen::entry(12, 30, 15, 129, 10)));
    const Finished summary = run({"-s", name}, here);
    QVERIFY2(summary.out.startsWith(shown + "\n  records "), summary.out.constData());
    // One record makes no flight, so the listing is the name's line and the closing count. The
    // name is the only part that could break the layout.
    QCOMPARE(run({"-F", name}, here).out, shown + "\n  0 flights, 0 spikes\n");
    // With -H the name stands before the line, followed by a colon, in the same quoted form as in
    // messages.
    QCOMPARE(run({"-H", name}, here).out, shown + ":" + referenceLine(12, 30, 15, 129, 10));
    // csv and json keep their own quoting.
    QVERIFY(run({"-H", "-f", "csv", name}, here).out.contains(name));
    ::unlink(file.constData());
}

void TestOptions::startWindow_data()
{
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<QByteArray>("flights"); // the flights' numbers kept, in order

    // The trims morning: flights starting 10:02:02, 10:22:02 and 10:42:03.
    QTest::newRow("--from at a flight's exact start keeps it")
        << QByteArrayList {"--from=10:22:02"} << QByteArray("2 3");
    // Flight 2 starts at 10:22:02, one second before this window opens, so only flight 3 is left.
    // Together with the row above it fixes the edge to the second; the two --to rows do the same
    // at the other end.
    QTest::newRow("--from a second later leaves it out") << QByteArrayList {"--from=10:22:03"} << QByteArray("3");
    QTest::newRow("--to at a flight's exact start keeps it") << QByteArrayList {"--to=10:22:02"} << QByteArray("1 2");
    QTest::newRow("--to a second earlier leaves it out") << QByteArrayList {"--to=10:22:01"} << QByteArray("1");
    // Kept are starts from 10:40:00 on or up to 10:05:00: flight 3 at 10:42:03 and flight 1 at
    // 10:02:02, but not flight 2 at 10:22:02.
    QTest::newRow("a --to earlier than --from spans midnight: the two ends")
        << QByteArrayList {"--from=10:40:00", "--to=10:05:00"} << QByteArray("1 3");
    // Only a --to that is earlier than --from spans midnight. Equal times make a window of one
    // second, which holds the start of flight 2.
    QTest::newRow("--from equal to --to: only the flights starting at that second, not a whole day")
        << QByteArrayList {"--from=10:22:02", "--to=10:22:02"} << QByteArray("2");
    // Flight 1 is left out by its start at 10:02:02. The rows come in the order of the ranking, so
    // this also expects flight 2 ahead of flight 3.
    QTest::newRow("ranked: the window before the ranking")
        << QByteArrayList {"--rank", "--max=120", "--from=10:20:00"} << QByteArray("2 3");
}

// --from and --to keep the flights whose start lies in the window, both ends
// included, ranked or not.
void TestOptions::startWindow()
{
    QFETCH(QByteArrayList, options);
    QFETCH(QByteArray, flights);
    const QByteArray trims = path("window-trims.log");
    QVERIFY(writeFile(trims, loggen::trims()));
    const Finished f = run(QByteArrayList {"-F", "-f", "csv"} + options + QByteArrayList {trims});
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    const QList<QByteArray> lines = f.out.trimmed().split('\n');
    // The column is found by its name in the header, so that columns added to the csv do not shift
    // the values read here.
    const int column = int(lines.at(0).split(',').indexOf("flight"));
    QByteArrayList kept;
    for (int i = 1; i < int(lines.size()); ++i)
        kept << lines.at(i).split(',').at(column);
    QCOMPARE(kept.join(' '), flights);
}

// A fly-off ranks once every log is read: a terminal, which may never end,
// is refused, saying why, and the logs that do end are ranked.
void TestOptions::rankRefusesAPort()
{
    // Nothing is written to this pty and its other end stays open, so a run that read it would get
    // neither data nor an end.
    Pty pty;
    QVERIFY(pty.open());
    const Finished f = run({"--rank", "--max=60", pty.name, m_log});
    QCOMPARE(
        f.err, "altlog: " + pty.name + ": a terminal may never end, and --rank ranks once every log has been read\n");
    QCOMPARE(f.status, 1);
    // The count before "ranked" is left open; what matters is that the ranking's closing line is
    // there, so the second log was still handled after the refusal.
    QVERIFY2(f.out.endsWith("ranked, 0 unproven, 0 without a max\n"), f.out.constData());
}

// Each row names logs that the test writes into one folder. An err that is not empty means the run
// must be refused with just that text, and an empty one that the logs are ranked together.
void TestOptions::rankRefusesOneLogTwice_data()
{
    QTest::addColumn<QByteArrayList>("logs"); // in the folder; "-" standard input
    QTest::addColumn<QByteArray>("err");      // empty: ranked

    const QByteArray tryHelp = "Try 'altlog --help' for more information.\n";
    QTest::newRow("a log named twice: its flights would take two places each")
        << QByteArrayList {"a.log", "b.log", "a.log"} << "altlog: a.log and a.log hold the same log\n" + tryHelp;
    QTest::newRow("a copy under another name")
        << QByteArrayList {"a.log", "copy.log"} << "altlog: a.log and copy.log hold the same log\n" + tryHelp;
    QTest::newRow("a hard link: one file by its device and inode")
        << QByteArrayList {"a.log", "link.log"} << "altlog: a.log and link.log hold the same log\n" + tryHelp;
    // Here the check goes by the argument alone: what has been read from standard input cannot be
    // read a second time, so there are no contents to compare.
    QTest::newRow("standard input named twice") << QByteArrayList {
        "-", "a.log", "-"} << "altlog: standard input (-) is named twice: it can be read once\n" + tryHelp;
    // Logs with nothing valid in them have no flights that could be placed twice, so being equal
    // is no reason to refuse them.
    QTest::newRow("two logs without a valid record are not compared")
        << QByteArrayList {"a.log", "empty.log", "none.log"} << QByteArray();
    QTest::newRow("two empty logs are two logs without a flight, not one log twice")
        << QByteArrayList {"a.log", "empty.log", "empty too.log"} << QByteArray();
    QTest::newRow("two logs of the same bytes and no valid record, likewise")
        << QByteArrayList {"none.log", "a.log", "none too.log"} << QByteArray();
    QTest::newRow("two loggers' logs of one morning, a record's byte apart")
        << QByteArrayList {"a.log", "b.log"} << QByteArray();
    const QByteArray sameFlights = " hold the same flights: the same valid records, in other bytes\n" + tryHelp;
    QTest::newRow("the same records re-saved with two stray bytes and one more sync byte")
        << QByteArrayList {"a.log", "b.log", "resaved.log"} << "altlog: a.log and resaved.log" + sameFlights;
    // Neither log has the bytes of a.log. The two are matched with each other through their valid
    // records, with b.log standing between them.
    QTest::newRow("a stray byte between records: the same records still") << QByteArrayList {
        "resaved.log", "b.log", "between.log"} << "altlog: resaved.log and between.log" + sameFlights;
    QTest::newRow("a record left out as invalid makes no other flights")
        << QByteArrayList {"invalid.log", "a.log"} << "altlog: invalid.log and a.log" + sameFlights;
    QTest::newRow("one valid record more is another log") << QByteArrayList {"a.log", "more.log"} << QByteArray();
    // The first two logs already hold the same flights, yet the message names a.log and copy.log:
    // equal bytes are looked for across all logs before equal records are.
    QTest::newRow("the same bytes are told as one log, before their records") << QByteArrayList {
        "resaved.log", "a.log", "copy.log"} << "altlog: a.log and copy.log hold the same log\n" + tryHelp;
}

// A fly-off never ranks one flier's log twice: the same file, or the same
// bytes under two names, is refused with both names and a usage status, and
// nothing is ranked.
void TestOptions::rankRefusesOneLogTwice()
{
    QFETCH(QByteArrayList, logs);
    QFETCH(QByteArray, err);
    const QByteArray dir = path("twice");
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(dir)));
    const std::string trims = loggen::trims();
    QVERIFY(writeFile(dir + "/a.log", trims));
    // The last record's last byte, carried and never read, apart.
    QVERIFY(writeFile(dir + "/b.log", trims.substr(0, trims.size() - 1) + char(trims.back() ^ 1)));
    QVERIFY(writeFile(dir + "/resaved.log", "\x12\x34" + loggen::syncRun() + trims));
    std::string between = trims;
    // Dividing by ten and multiplying again rounds the middle down to the start of a record: a
    // size of 1230 gives 615, then 61, then 610. The stray byte so lands between two records and
    // damages neither.
    between.insert(between.size() / 2 / 10 * 10, "\x07");
    QVERIFY(writeFile(dir + "/between.log", between));
    // The added record is invalid and is left out, so the valid records are those of a.log. The
    // record added to more.log on the next line is valid and makes it a different log.
    QVERIFY(writeFile(dir + "/invalid.log", trims + loggen::entry(11, 0, 0, 191, 0)));
    QVERIFY(writeFile(dir + "/more.log", trims + loggen::entry(11, 0, 0, 128, 0)));
    QVERIFY(writeFile(dir + "/copy.log", loggen::trims()));
    QVERIFY(writeFile(dir + "/empty.log", std::string()));
    QVERIFY(writeFile(dir + "/none.log", loggen::entry(1, 0, 0, 191, 0)));
    QVERIFY(writeFile(dir + "/empty too.log", std::string()));
    QVERIFY(writeFile(dir + "/none too.log", loggen::entry(1, 0, 0, 191, 0)));
    ::unlink((dir + "/link.log").constData());
    // The test runs once for each row in the same folder. The link of the row before is removed
    // first, because link() fails when the new name already exists.
    QCOMPARE(::link((dir + "/a.log").constData(), (dir + "/link.log").constData()), 0);
    // altlog runs inside the folder, so the messages carry the short names that the table expects.
    Start here;
    here.inChild = [dir] {
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
    };
    const Finished f = run(QByteArrayList {"--rank", "--max=120"} + logs, here);
    QCOMPARE(f.err, err);
    if (err.isEmpty()) {
        QCOMPARE(f.status, 0);
        QVERIFY2(f.out.contains(" ranked, "), f.out.constData());
    } else {
        // A refusal is a usage error with nothing on standard output, so no partial ranking can be
        // taken for a result.
        QCOMPARE(f.status, 2);
        QCOMPARE(f.out, QByteArray());
    }
}

// A flight across midnight is one flight, ranked on the height a maximum
// after its launch: the same as the same flight flown before midnight.
void TestOptions::rankAcrossMidnight()
{
    // Flight 2 of the trims morning climbs from 10:22:02; moved to start at
    // 23:59:02, it lands after midnight.
    const long shift = 23 * 3600 + 59 * 60 + 2 - (10 * 3600 + 22 * 60 + 2);
    // The shift is 86342 - 37322 = 49020 seconds, or 13:37:00. It moves the start of flight 1 from
    // 10:02:02 to 23:39:02 and that of flight 3 from 10:42:03 to 0:19:03 after midnight, so only
    // flight 2 crosses it.
    const QByteArray before = path("morning.log"), across = path("midnight.log");
    QVERIFY(writeFile(before, loggen::trims()));
    QVERIFY(writeFile(across, loggen::trims(shift)));
    // Reduces the ranked csv to the columns that do not depend on the time of day. Start and
    // landing times differ between the two logs by design and are left out.
    const auto rows = [](const QByteArray &log) {
        const Finished f = run({"-F", "-f", "csv", "--max=120", "--launch=20", "--rank", log});
        QList<QByteArray> lines = f.out.trimmed().split('\n');
        const QList<QByteArray> keys = lines.takeFirst().split(',');
        QByteArrayList kept;
        // The list is not const, and a range-for over it could make Qt copy it first; as_const
        // prevents that.
        for (const QByteArray &line : std::as_const(lines)) {
            const QList<QByteArray> values = line.split(',');
            QByteArray row;
            for (const char *key : {"rank", "flight", "duration", "duration_max", "max_height", "maxed",
                     "height_at_max", "height_at_max_rounded", "launch_height"})
                row += values.at(int(keys.indexOf(key))) + ' ';
            kept << row;
        }
        return kept;
    };
    const QByteArrayList morning = rows(before), midnight = rows(across);
    // Checked before the comparison, since two empty lists would also be equal.
    QCOMPARE(morning.size(), 3);
    QCOMPARE(midnight, morning);
    // Flight 2 starts at 23:59:02, which is 23.98388889 hours, and flies 3:04. It lands at
    // 0:02:06, or 126 / 3600 = 0.03500000 hours, and the duration must not come out negative or a
    // day long.
    const Finished text = run({"-F", "--max=120", across});
    QVERIFY2(text.out.contains("       2  23.98388889   0.03500000      3:04      3:06"), text.out.constData());
}

// One FIFO named twice is one file: refused before it is read, where a
// second read would wait for a writer that never comes.
void TestOptions::rankRefusesAFifoTwice()
{
    const QByteArray fifo = path("twice.fifo");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    // Nobody writes to this FIFO, and opening one to read normally waits for a writer. Process
    // with a time limit turns such a wait into a failure instead of a test that hangs.
    Process p({"--rank", "--max=120", fifo, fifo});
    QVERIFY2(p.endsWithin(10000), "altlog waited on the FIFO");
    const Finished f = p.finish();
    QCOMPARE(f.status, 2);
    QVERIFY2(f.err.startsWith("altlog: " + fifo + " and " + fifo + " hold the same log\n"), f.err.constData());
    ::unlink(fifo.constData());
}

// --rank is a list of flights: without -F it ranks them all the same.
void TestOptions::rankAloneListsFlights()
{
    const QByteArray trims = path("rank-alone.log");
    QVERIFY(writeFile(trims, loggen::trims()));
    const Finished alone = run({"--rank", "--max=120", trims});
    QCOMPARE(alone.err, QByteArray());
    QCOMPARE(alone.status, 0);
    // Comparing with the run that has -F shows that --rank alone lists the same flights. The
    // checks before it make sure that the output is not merely the same error twice.
    QCOMPARE(alone.out, run({"-F", "--rank", "--max=120", trims}).out);
    QVERIFY2(alone.out.endsWith("3 ranked, 0 unproven, 0 without a max\n"), alone.out.constData());
}

// The jury's note counts the flights of each row's own log in the window:
// two logs with two and three flights there, none told the other's count.
void TestOptions::juryNoteCountsTheLogsFlights()
{
    // Shifted by an hour, the late log has its flights at 11:02:02, 11:22:02 and 11:42:03, all
    // inside a window from 10:20:00. Of the early log only those at 10:22:02 and 10:42:03 are
    // inside.
    const QByteArray early = path("jury-early.log");
    const QByteArray late = path("jury-late.log");
    QVERIFY(writeFile(early, loggen::trims()));
    QVERIFY(writeFile(late, loggen::trims(3600)));
    const Finished f = run({"-F", "--rank", "--max=120", "--from=10:20:00", early, late});
    QCOMPARE(f.status, 0);
    const QList<QByteArray> lines = f.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 7);
    for (int i = 1; i < 6; ++i) {
        const QByteArray &line = lines.at(i);
        // Each row carries the path of its log, which tells the two apart whatever order the
        // ranking puts them in.
        const QByteArray want
            = line.contains(late) ? "3 flights of this log in the window" : "2 flights of this log in the window";
        QVERIFY2(line.contains(want), line.constData());
    }
}

// A log whose flights all start before the window closes with "0 flights",
// not the count it holds.
void TestOptions::windowLeavingNoFlightSaysSo()
{
    const QByteArray trims = path("window-none.log");
    QVERIFY(writeFile(trims, loggen::trims()));
    // The last flight starts at 10:42:03, before this window opens. The run still succeeds and
    // names the log above its count.
    const Finished f = run({"-F", "--from=10:50:00", trims});
    QCOMPARE(f.status, 0);
    QVERIFY2(f.out.endsWith("\n  0 flights, 0 spikes\n"), f.out.constData());
}

// In the csv a value that cannot be given is an empty cell, so the two together leave only the
// comma between them, while json writes null. The time 10.00083333 is 10:00:03, the second of the
// highest record: 3 / 3600 = 0.00083333.
void TestOptions::launchHeightOverTheGround_data()
{
    QTest::addColumn<bool>("endsInAir");
    QTest::addColumn<QByteArray>("csvHeight");  // launch_height, then launch_height_hours
    QTest::addColumn<QByteArray>("jsonHeight"); // as json writes both
    QTest::newRow("a launch seen whole: the height over the ground, 70.0 m less 38.0 m")
        << false << QByteArray("32.000,10.00083333")
        << QByteArray("\"launch_height\":32,\"launch_height_hours\":10.00083333");
    QTest::newRow("the log ends inside the window in the air: no launch height, nor its time")
        << true << QByteArray(",") << QByteArray("\"launch_height\":null,\"launch_height_hours\":null");
}

// --launch writes the launch height over the ground in csv and json alike,
// and nothing for a launch the log did not see whole.
void TestOptions::launchHeightOverTheGround()
{
    QFETCH(bool, endsInAir);
    QFETCH(QByteArray, csvHeight);
    QFETCH(QByteArray, jsonHeight);
    std::string bytes;
    int second = 0;
    // Appends one record a second at a fixed height and keeps second running between calls, so
    // that the calls join without a gap. 38.0 m is 380 tenths, plus 8192 is 8572, stored as 133
    // and 60, since 133 * 64 + 60 = 8572.
    const auto at = [&](int tenths, int seconds) {
        for (int i = 0; i < seconds; ++i, ++second) {
            const int raw = tenths + 8192;
            bytes += loggen::entry(10, second / 60, second % 60, raw / 64, raw % 64);
        }
    };
    // Three seconds on the ground at 38.0 m give the level the height is measured from. The peak
    // of 70.0 m follows at 10:00:03, then level flight at 60.0 m.
    at(380, 3);
    at(700, 1);
    // Five seconds bring the log to 10:00:08, well inside the 20 seconds of the launch window.
    // Forty seconds carry the flight past the window, and the records at 38.0 m after them land
    // it.
    at(600, endsInAir ? 5 : 40);
    if (!endsInAir)
        at(380, 5);
    const QByteArray log = path(endsInAir ? "launch-cut.log" : "launch-whole.log");
    QVERIFY(writeFile(log, bytes));
    const Finished csv = run({"-F", "-f", "csv", "--launch=20", log});
    QCOMPARE(csv.status, 0);
    const QList<QByteArray> lines = csv.out.trimmed().split('\n');
    // The header and a single flight: the log that ends in the air still lists its flight, only
    // without a launch height.
    QCOMPARE(lines.size(), 2);
    // The height's column is found by name, and its time must be the column right after it, which
    // the next line checks before both cells are read.
    const int column = int(lines.at(0).split(',').indexOf("launch_height"));
    QCOMPARE(lines.at(0).split(',').at(column + 1), QByteArray("launch_height_hours"));
    const QList<QByteArray> cells = lines.at(1).split(',');
    QCOMPARE(cells.at(column) + ',' + cells.at(column + 1), csvHeight);
    const Finished json = run({"-F", "-f", "json", "--launch=20", log});
    QCOMPARE(json.status, 0);
    QVERIFY2(json.out.contains(jsonHeight), json.out.constData());
}

// A locale that writes 7,400 for 7.400 must change nothing in the report, where a decimal comma
// would also break the csv.
void TestOptions::decimalCommaLocale()
{
    // Only asks whether the system has the locale: setlocale returns null if not. With CI set this
    // is a failure, so that the test cannot drop out there unnoticed; elsewhere it is skipped.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("de_DE.UTF-8 is missing; the test set-up generates it");
        QSKIP("de_DE.UTF-8 is not installed here");
    }
    // Puts the test process back to plain formatting. altlog gets the German locale through its
    // environment instead.
    std::setlocale(LC_ALL, "C");
    Start start;
    start.env = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    const Finished f = run({m_log}, start);
    QCOMPARE(f.status, 0);
    QCOMPARE(f.out, m_report);
}

// The tests only start processes and read what they print, so no application object is created.
QTEST_APPLESS_MAIN(TestOptions)
#include "tst_options.moc"
