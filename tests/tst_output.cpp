// SPDX-License-Identifier: GPL-3.0-or-later

// What altlog writes and how: every write checked, the formats as recorded,
// pipes, standard input, and logs past 4 GiB.

#include "CliFixture.h"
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

// Runs altlog as a child process on prepared descriptors, limits and environments, then compares
// its output bytes, its messages and its exit status with what they should be. Qt Test pairs slots
// by name: a slot ending in _data fills a table, and the slot without that ending runs once for
// each row. The logs and reference reports shared by the tests come from the fixture and are set
// up in initTestCase, before a table is built from them. In the usual path a Start describes the
// child's descriptors, Process launches it, and finish() yields the Finished that is checked;
// run() does this in one call. The parent must close its own copies of the pipe ends it handed
// over, or the other side never sees end of file.
class TestOutput : public QObject, public CliFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void writeErrorIsFatal_data();
    void writeErrorIsFatal();
    void closedPipe_data();
    void closedPipe();
    void closingStandardOutput_data();
    void closingStandardOutput();
    void nonBlockingDescriptors_data();
    void nonBlockingDescriptors();
    void writesPerMode_data();
    void writesPerMode();
    void withLog_data();
    void withLog();
    void messagesKeepTheirPlace_data();
    void messagesKeepTheirPlace();
    void outputsAsRecorded_data();
    void outputsAsRecorded();
    void pastFourGiB();
    void pipeReadsLikeFile();
    void standardInputAsItStands_data();
    void standardInputAsItStands();
    void readErrorAfterData_data();
    void readErrorAfterData();
};

void TestOutput::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs against logs that
    // were not made.
    QVERIFY(makeLogs());
}

void TestOutput::cleanupTestCase()
{
    removeLogs();
}

// Each row names one way for output to fail and the single message expected. The comparison is
// exact, so a second message, or a message about anything but the write, fails the row.
void TestOutput::writeErrorIsFatal_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<int>("fileSizeLimit"); // output to a regular file that takes this many bytes; 0: /dev/full
    QTest::addColumn<bool>("live");         // the log comes on standard input, which stays open
    QTest::addColumn<QByteArray>("err");

    const QByteArray noSpace = "altlog: write error: No space left on device\n";
    const QByteArray tooLarge = "altlog: write error: File too large\n";
    QTest::newRow("report") << QByteArrayList {m_log} << 0 << false << noSpace;
    QTest::newRow("summary") << QByteArrayList {"-s", m_log} << 0 << false << noSpace;
    // The missing log stands between two good ones. If the run went on after the first summary
    // failed to flush, stderr would also hold a "No such file" line for it.
    QTest::newRow("a failed flush before the next log stops the run: no message for a later log")
        << QByteArrayList {"-s", m_log, path("missing.log"), m_log} << 0 << false << noSpace;
    QTest::newRow("--help") << QByteArrayList {"--help"} << 0 << false << noSpace;
    QTest::newRow("--version") << QByteArrayList {"--version"} << 0 << false << noSpace;
    QTest::newRow("input still open: the run stops at once rather than read on")
        << QByteArrayList {"-"} << 0 << true << noSpace;
    // The whole report goes out in the last write, which the limit cuts
    // short: the rest must be retried to meet the error, not taken as done.
    QTest::newRow("a short last write is continued to its error, not taken as done")
        << QByteArrayList {m_log} << 30 << false << tooLarge;
    // Past the output buffer: the write that makes room for the next line
    // fails, and the run stops there.
    QTest::newRow("block writes into a file that fills up: the flush that makes room fails")
        << QByteArrayList {m_big} << 200000 << false << tooLarge;
}

// Points standard output at a target that refuses data, then checks the message, exit status 1
// and, for a limited file, the bytes that got in before the error.
void TestOutput::writeErrorIsFatal()
{
    QFETCH(QByteArrayList, args);
    QFETCH(int, fileSizeLimit);
    QFETCH(bool, live);
    QFETCH(QByteArray, err);

    const QByteArray outPath = path("limited.out");
    Start start;
    // The kernel fails every non-empty write to /dev/full with ENOSPC, so this needs no disk that
    // is really full.
    start.outFd = fileSizeLimit > 0 ? ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                                    : ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    QVERIFY(start.outFd >= 0);
    if (fileSizeLimit > 0) {
        // The limit is set through the child hook so that it binds altlog alone; the test process
        // still has files of its own to write.
        start.inChild = [fileSizeLimit] {
            const rlimit size {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
            // Crossing the limit raises SIGXFSZ, which by default kills the process. With the
            // signal ignored, a disposition that survives exec, write() returns EFBIG instead and
            // altlog can report it.
            std::signal(SIGXFSZ, SIG_IGN);
        };
    }
    int in[2] = {-1, -1};
    if (live) {
        QVERIFY(::pipe2(in, O_CLOEXEC) == 0);
        start.inFd = in[0];
    }
    Process p(args, start);
    ::close(start.outFd);
    if (live) {
        ::close(in[0]);
        // One whole record gives altlog a line to print. Without it there would be nothing to
        // write, no error to meet, and the run would rightly wait for more input.
        const std::string record = loggen::entry(12, 30, 15, 129, 10);
        QCOMPARE(::write(in[1], record.data(), record.size()), ssize_t(record.size()));
    }
    // The wait comes before in[1] is closed. With the writer still open altlog cannot see end of
    // input, so ending within 10 seconds can only come from the failed write.
    const bool ended = p.endsWithin(10000);
    if (live)
        ::close(in[1]);
    QVERIFY2(ended, "altlog went on after its output failed");
    const Finished f = p.finish();
    QCOMPARE(f.err, err);
    QCOMPARE(f.status, 1);
    if (fileSizeLimit > 0) {
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray &report = args.first() == m_log ? m_report : m_bigReport;
        // The file must hold an exact prefix of the report. With a limit of 30 that is its first
        // 30 bytes: the short write was accepted up to the limit, and only its continuation
        // failed.
        QCOMPARE(written.readAll(), report.left(fileSizeLimit));
    }
}

void TestOutput::closedPipe_data()
{
    QTest::addColumn<bool>("ignored");
    QTest::newRow("SIGPIPE at its default: the run ends quietly, as other filters do") << false;
    QTest::newRow("SIGPIPE ignored by the parent: a write error, as with cat") << true;
}

// Reads one line, closes the reading end and looks at how altlog ends. It needs the big log: the
// report is far larger than a pipe holds, so writes are still to come when the reader goes away.
void TestOutput::closedPipe()
{
    QFETCH(bool, ignored);
    Start start;
    // An ignored signal stays ignored across exec, which is how a parent's choice reaches altlog.
    // The write then fails with EPIPE instead of killing the process.
    if (ignored)
        start.inChild = [] { std::signal(SIGPIPE, SIG_IGN); };
    Process p({m_big}, start);
    // Waiting for the first line shows that altlog is already writing, so the pipe breaks in the
    // middle of the report and not before it starts.
    QCOMPARE(p.readLine(10000), referenceLine(0, 0, 0, 129, 10));
    p.closeOut();
    const Finished f = p.finish();
    if (ignored) {
        QCOMPARE(f.err, QByteArray("altlog: write error: Broken pipe\n"));
        QCOMPARE(f.status, 1);
    } else {
        QCOMPARE(f.err, QByteArray());
        // The child must have been killed by the signal itself, which a shell or a parent can tell
        // apart from an ordinary exit status.
        QCOMPARE(f.signal, SIGPIPE);
    }
}

void TestOutput::closingStandardOutput_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<bool>("neverOpen"); // else open, but its close fails with EIO
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    const QByteArray ioError = "altlog: write error: Input/output error\n";
    // The expected output is the whole report although the status is 1: each write succeeded, and
    // the error appears only when the descriptor is closed.
    QTest::newRow("a deferred error shows at close: reported, never a quiet short file")
        << QByteArrayList {m_log} << false << m_report << ioError << 1;
    QTest::newRow("--version: checked at close too")
        << QByteArrayList {"--version"} << false << QByteArray("altlog " ALTLOG_VERSION "\n") << ioError << 1;
    // Closing a descriptor that was never open fails with EBADF. As nothing was to be written,
    // nothing was lost, and that error must stay silent.
    QTest::newRow("never open and never written: no error")
        << QByteArrayList {m_noRecords} << true << QByteArray() << QByteArray() << 0;
    QTest::newRow("never open, but lines to write: a write error")
        << QByteArrayList {m_log} << true << QByteArray() << QByteArray("altlog: write error: Bad file descriptor\n")
        << 1;
}

void TestOutput::closingStandardOutput()
{
    QFETCH(QByteArrayList, args);
    QFETCH(bool, neverOpen);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    Start start;
    if (neverOpen) {
        // With descriptor 1 free, a log opened later may be given that number, as open() takes the
        // lowest one free. Writing to a descriptor opened only for reading gives EBADF too, so the
        // expected message holds either way.
        start.inChild = [] { ::close(1); };
    } else {
        // The sanitizer runtime would otherwise refuse to start behind a
        // preloaded library.
        start.env = {"LD_PRELOAD=" ALTLOG_FAILCLOSE, "ALTLOG_TEST_CLOSE_ERRNO=" + QByteArray::number(EIO),
            "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    const Finished f = run(args, start);
    // stderr is compared first, so that a failing row shows altlog's own message before a mismatch
    // in output or status.
    QCOMPARE(f.err, err);
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, status);
}

void TestOutput::nonBlockingDescriptors_data()
{
    QTest::addColumn<bool>("input");
    QTest::newRow("standard output left non-blocking: waits for the reader") << false;
    QTest::newRow("- left non-blocking: waits for the writer") << true;
}

// Whoever started altlog may have set O_NONBLOCK on the descriptions it
// shares with it; the report must come out whole all the same.
void TestOutput::nonBlockingDescriptors()
{
    QFETCH(bool, input);
    const std::string log = loggen::mixed(20000, 5);
    const QByteArray report = QByteArray::fromStdString(referenceReport(log));
    // The size matters to the output case: 4 * 65536 is 262,144 bytes, four times the usual
    // capacity of a Linux pipe, so altlog must run into a full pipe.
    QVERIFY(report.size() > 4 * 65536); // more than a pipe holds

    QByteArray got;
    Finished f;
    if (input) {
        int in[2];
        QVERIFY(::pipe2(in, O_CLOEXEC) == 0);
        // O_NONBLOCK belongs to the open file description, which the child shares through its
        // inherited descriptor. The writing end is a separate description and stays blocking, so
        // the writes below still wait for room.
        QVERIFY(::fcntl(in[0], F_SETFL, O_NONBLOCK) == 0);
        const QByteArray outPath = path("nonblocking.out");
        Start start;
        start.inFd = in[0];
        // Output goes to a file because this test reads nothing until all input is written; with
        // an unread output pipe both sides could end up waiting on each other.
        start.outFd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(start.outFd >= 0);
        Process p({"-"}, start);
        ::close(in[0]);
        ::close(start.outFd);
        // Pauses between pieces, so that altlog finds the pipe empty.
        for (std::size_t at = 0; at < log.size(); at += 4000) {
            // The last piece holds what is left: a log of 10,000 bytes would go out as 4000, 4000
            // and 2000.
            const std::size_t size = std::min<std::size_t>(4000, log.size() - at);
            QCOMPARE(::write(in[1], log.data() + at, size), ssize_t(size));
            QTest::qSleep(2);
        }
        ::close(in[1]);
        f = p.finish();
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        got = written.readAll();
    } else {
        const QByteArray file = path("nonblocking.log");
        QVERIFY(writeFile(file, log));
        int out[2];
        QVERIFY(::pipe2(out, O_CLOEXEC) == 0);
        // Only the end altlog writes to is non-blocking; the read loop below can still simply wait
        // for data.
        QVERIFY(::fcntl(out[1], F_SETFL, O_NONBLOCK) == 0);
        Process p({file}, outputTo(out[1]));
        ::close(out[1]);
        QTest::qSleep(300); // the pipe fills, and altlog's writes meet EAGAIN
        char buffer[4096];
        ssize_t n;
        // read() returns 0 once the last writing end is closed. The pipe is drained before
        // finish() because altlog cannot end while part of its report has no room.
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, int(n));
        ::close(out[0]);
        f = p.finish();
    }
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    QCOMPARE(got, report);
}

void TestOutput::writesPerMode_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("into a file: a write per 128 KiB block") << true;
    QTest::newRow("into a pipe: a write per line, for a live reader") << false;
}

// Counted by the system: 100,000 lines into a file are a few block writes,
// and into a pipe one write a line.
void TestOutput::writesPerMode()
{
    QFETCH(bool, toFile);
    Start start;
    if (toFile)
        start.outFd = ::open(path("blocks.out").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Without an outFd the output comes back through the fixture's own pipe, which is what the
    // second row measures.
    Process p({m_big}, start);
    if (toFile)
        ::close(start.outFd);
    const Finished f = p.finish();
    QCOMPARE(f.status, 0);
    // The reference report gives the number of lines, so the expected number of writes does not
    // depend on what altlog printed.
    const qint64 lines = m_bigReport.count('\n');
    // The kernel shows a finished child's counters to root alone.
    if (f.writes < 0)
        QSKIP("/proc/PID/io of a finished child is not readable for this user");
    // A count of zero would satisfy the upper bound below without having measured anything.
    QVERIFY(f.writes > 0);
    // A report of 2,000,000 bytes divided by 131,072 is about 15.3, so 16 writes. One write a line
    // would be about 100,000, far beyond the bound of 20.
    if (toFile) {
        // 2 MB in 128 KiB blocks: 16, and a few to spare.
        QVERIFY2(f.writes <= 20, QByteArray::number(f.writes).constData());
    } else {
        QCOMPARE(f.out, m_bigReport);
        // Equality, not a bound: a line split over two writes, or two lines joined in one, changes
        // the count even when the bytes are right.
        QCOMPARE(f.writes, lines);
    }
}

void TestOutput::withLog_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("out");

    // The comma in the file name is what makes the csv row need quotes. The json row uses the same
    // file to show that a comma gets no escape there.
    const QByteArray comma = path("a,b.log");
    QVERIFY(writeFile(comma, loggen::entry(12, 30, 15, 129, 10)));
    // Standard input is the same two-record log as the named file, so four lines are expected: two
    // under the path and two under "-".
    QTest::newRow("text: PATH: before each line, as grep -H; standard input as -")
        << QByteArrayList {"-H", m_log, "-"}
        << m_log + ":" + referenceLine(12, 30, 15, 129, 10) + m_log + ":" + referenceLine(9, 0, 0, 0, 0)
            + "-:" + referenceLine(12, 30, 15, 129, 10) + "-:" + referenceLine(9, 0, 0, 0, 0);
    // The hours column can be checked by hand: 12 + 30/60 + 15/3600 = 12.50416667.
    QTest::newRow("csv: a first column log, quoted where a comma would split it")
        << QByteArrayList {"--with-log", "-f", "csv", m_log, comma}
        << "log,hours,altitude\n" + m_log + ",12.50416667,7.400\n" + m_log + ",9.00000000,-819.200\n\"" + comma
            + "\",12.50416667,7.400\n";
    QTest::newRow("json: a log key first, standard input as -")
        << QByteArrayList {"-H", "-f", "json", "-"}
        << QByteArray("{\"log\":\"-\",\"hours\":12.50416667,\"altitude\":7.400}\n"
                      "{\"log\":\"-\",\"hours\":9.00000000,\"altitude\":-819.200}\n");
    QTest::newRow("json: escaped as QJsonDocument escapes") << QByteArrayList {
        "-H", "-f", "json", comma} << "{\"log\":\"" + comma + "\",\"hours\":12.50416667,\"altitude\":7.400}\n";
    // The expected text is the output of a run without -H, made while the table is built, so this
    // row compares two runs and not a fixed string.
    QTest::newRow("with --summary it changes nothing")
        << QByteArrayList {"-H", "-s", "-f", "csv", comma} << run({"-s", "-f", "csv", comma}).out;
}

void TestOutput::withLog()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, out);
    // Standard input is the log with two records.
    Start start;
    // Opened anew for each row, because a read moves the offset and a second row would otherwise
    // start at the end of the log. Rows without "-" leave it unread.
    start.inFd = ::open(m_log.constData(), O_RDONLY | O_CLOEXEC);
    const Finished f = run(args, start);
    ::close(start.inFd);
    QCOMPARE(f.err, QByteArray());
    if (args.contains("-") && args.contains("json"))
        QCOMPARE(f.out,
            QByteArray("{\"log\":\"-\",\"hours\":12.50416667,\"altitude\":7.400}\n"
                       "{\"log\":\"-\",\"hours\":9.00000000,\"altitude\":-819.200}\n"));
    else
        QCOMPARE(f.out, out);
    QCOMPARE(f.status, 0);
}

void TestOutput::messagesKeepTheirPlace_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("merged");

    const QByteArray missing = path("missing.log");
    const QByteArray noFile = "altlog: " + missing + ": No such file or directory\n";
    // The two failures differ in kind: the missing log fails at open, while /proc/self/mem opens
    // but fails at its first read, as nothing is mapped at address 0. Both messages must fall
    // between the reports of their neighbours.
    const QByteArray mixed = m_report + noFile + m_report + "altlog: /proc/self/mem: Input/output error\n" + m_report;
    const QByteArrayList logs = {m_log, missing, m_log, "/proc/self/mem", m_log};
    QTest::newRow("output to a pipe") << false << logs << mixed;
    QTest::newRow("output to a file: held lines go out before the message") << true << logs << mixed;
    QTest::newRow("csv into a file: the header goes out before the first open")
        << true << QByteArrayList {"-f", "csv", missing} << "hours,altitude\n" + noFile;
    QTest::newRow("summary into a file: the block goes out before the next open")
        << true << QByteArrayList {"-s", m_log, missing} << run({"-s", m_log}).out + noFile;
}

// Under 2>&1 the message stands where the failed log would have printed.
void TestOutput::messagesKeepTheirPlace()
{
    QFETCH(bool, toFile);
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, merged);
    const QByteArray outPath = path("merged.out");
    int fds[2] = {-1, -1};
    if (toFile)
        fds[1] = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    else
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
    QVERIFY(fds[1] >= 0);

    Start start;
    start.outFd = fds[1];
    // Both streams share one description, so the order of bytes in it is the order in which altlog
    // wrote them. Held output flushed after a message would show up out of place.
    start.errToOut = true;
    Process p(args, start);
    ::close(fds[1]);
    QByteArray seen;
    if (toFile) {
        // The file is complete only when the child has ended, so finish() comes before the read;
        // the pipe branch reads to end of file first. The status is 1 even where later logs were
        // reported in full.
        QCOMPARE(p.finish().status, 1);
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        seen = written.readAll();
    } else {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, int(got));
        ::close(fds[0]);
        QCOMPARE(p.finish().status, 1);
    }
    QCOMPARE(seen, merged);
}

void TestOutput::outputsAsRecorded_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("digest");
    QFile table(QStringLiteral(ALTLOG_SOURCE_DIR "/tests/outputs/digests.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    while (!table.atEnd()) {
        // The three tab-separated fields are log names, options and digest. trimmed() takes off
        // the line end, which would otherwise become part of the digest.
        const QList<QByteArray> fields = table.readLine().trimmed().split('\t');
        // Lines with another number of fields, such as blank ones, make no row.
        if (fields.size() != 3)
            continue;
        // Options go before the logs: "flight.log", "--summary" runs as altlog --summary
        // flight.log. Splitting at single spaces means that no option or file name in the table
        // can contain one.
        const QByteArrayList args = fields.at(1).split(' ') + fields.at(0).split(' ');
        QTest::newRow((fields.at(0) + ' ' + fields.at(1)).constData()) << args << fields.at(2);
    }
}

// Every byte altlog writes, in every format and with each set of options,
// for the generator's logs, as tests/outputs/make-digests recorded it: a
// change inside (the table of a flight's fields, the format records) must
// change no byte that a caller or a stored file relies on.
void TestOutput::outputsAsRecorded()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, digest);
    // Static, because this function runs once per row: the first row makes the logs and later rows
    // reuse them.
    static QTemporaryDir logs;
    static bool made = false;
    if (!made) {
        QVERIFY(logs.isValid());
        const auto generate = [](const QStringList &mode, const QString &file) {
            QProcess gen;
            gen.setStandardOutputFile(file);
            gen.start(QStringLiteral(ALTLOG_GEN_BINARY), mode);
            // False when the generator cannot start, takes longer than 60 seconds or exits with an
            // error, so no digest is taken from a partly written log.
            return gen.waitForFinished(60000) && gen.exitCode() == 0;
        };
        QVERIFY(QFile::copy(
            QStringLiteral(ALTLOG_SOURCE_DIR "/examples/flight.log"), logs.filePath(QStringLiteral("flight.log"))));
        QVERIFY(generate({QStringLiteral("trims")}, logs.filePath(QStringLiteral("trims.log"))));
        QVERIFY(generate({QStringLiteral("days"), QStringLiteral("20")}, logs.filePath(QStringLiteral("days.log"))));
        QVERIFY(generate({QStringLiteral("mixed"), QStringLiteral("3000"), QStringLiteral("7")},
            logs.filePath(QStringLiteral("mixed.log"))));
        QVERIFY(
            generate({QStringLiteral("dense"), QStringLiteral("3000")}, logs.filePath(QStringLiteral("dense.log"))));
        // The roster make-digests writes, byte for byte.
        QFile roster(logs.filePath(QStringLiteral("roster.csv")));
        QVERIFY(roster.open(QIODevice::WriteOnly));
        // The digests depend on these exact bytes, so names outside ASCII are spelled as UTF-8
        // escapes and cannot change with the encoding of the source. The quoted first name also
        // puts a comma inside a field.
        QVERIFY(roster.write("number,name,nation,junior,log\n7,\"Smith, Anna\",USA,yes,trims.log\n"
                             "12,\xce\x92\xce\xb1\xcf\x83\xce\xaf\xce\xbb\xce\xb7\xcf\x82 "
                             "\xce\xa0\xce\xb1\xcf\x80\xce\xb1\xce\xb4\xcf\x8c\xcf\x80\xce\xbf\xcf\x85"
                             "\xce\xbb\xce\xbf\xcf\x82,GRE,,days.log\n3,Zo\xc3\xab O'Brien,IRL,yes,mixed.log\n")
            > 0);
        roster.close();
        // Set only after every file is in place; a failed check above returns early and leaves it
        // false.
        made = true;
    }
    QStringList arguments;
    // Splitting an empty options field yields one empty string. Passed on, it would reach altlog
    // as an argument naming a file "", so it is dropped.
    for (const QByteArray &arg : args)
        if (!arg.isEmpty())
            arguments << QString::fromUtf8(arg);
    QProcess altlog;
    // Run inside the directory, altlog gets bare names such as days.log. With full paths, output
    // that shows a log's name would contain the random directory name, and its digest would differ
    // on each run.
    altlog.setWorkingDirectory(logs.path());
    altlog.start(QStringLiteral(ALTLOG_BINARY), arguments);
    QVERIFY(altlog.waitForFinished(60000));
    QCOMPARE(altlog.exitCode(), 0);
    const QByteArray out = altlog.readAllStandardOutput();
    // toHex() gives lower-case digits, so the table must hold them in lower case as well. A
    // mismatch tells only that some byte changed, not which one.
    QCOMPARE(QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex(), digest);
}

// Offsets past 4 GiB: a sparse file, so that it takes no disk.
void TestOutput::pastFourGiB()
{
    const QByteArray huge = path("huge.log");
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    // off_t(4) makes the shift 64-bit; a plain int would overflow. The offset is 4,294,971,392,
    // and cut to 32 bits it would be 4096, inside the hole, where no record would be found.
    const off_t offset = (off_t(4) << 30) + 4096;
    const int fd = ::open(huge.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    // Extending the file leaves a hole that reads as zeros, both before the record and after it.
    // Exactly one line is expected, so the zeros must produce none.
    QVERIFY(::ftruncate(fd, offset + 65536) == 0);
    QCOMPARE(::pwrite(fd, record.data(), record.size(), offset), ssize_t(record.size()));
    ::close(fd);

    const Finished f = run({huge});
    QCOMPARE(f.status, 0);
    QCOMPARE(f.out, referenceLine(12, 30, 15, 129, 10));
}

// Standard input as the log: no seeking, reads of any size, the same result
// as the file.
void TestOutput::pipeReadsLikeFile()
{
    const std::string log = loggen::mixed(50000, 3);
    const QByteArray file = path("mixed.log");
    QVERIFY(writeFile(file, log));
    const QByteArray report = QByteArray::fromStdString(referenceReport(log));
    // Makes sure the log is long enough to be read in many pieces; a short one could pass without
    // a read ever ending inside a record.
    QVERIFY(report.count('\n') > 10000);

    const Finished fromFile = run({file});
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, report);

    // Output to a file, so that the tool never waits on us while we write.
    const QByteArray outPath = path("mixed.out");
    const int outFd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int in[2];
    QVERIFY(outFd >= 0);
    QVERIFY(::pipe2(in, O_CLOEXEC) == 0);
    Start start;
    start.outFd = outFd;
    start.inFd = in[0];
    // Opened by its name here, unlike the "-" of the other tests; on Linux this path leads to the
    // pipe on descriptor 0.
    Process p({"/dev/stdin"}, start);
    ::close(in[0]);
    // Odd-sized writes, so that reads end anywhere in a record or a run.
    for (std::size_t at = 0; at < log.size(); at += 997) {
        // 997 is odd, so the ends of the pieces drift against any even record or block size and do
        // not keep falling on the same boundary.
        const std::size_t size = std::min<std::size_t>(997, log.size() - at);
        QCOMPARE(::write(in[1], log.data() + at, size), ssize_t(size));
    }
    ::close(in[1]);
    const Finished fromPipe = p.finish();
    ::close(outFd);
    QCOMPARE(fromPipe.status, 0);
    QFile written(QFile::decodeName(outPath));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), report);
}

void TestOutput::standardInputAsItStands_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("a pipe") << "pipe" << QByteArrayList {"-"} << m_report;
    QTest::newRow("a socket, where /dev/stdin cannot be opened") << "socket" << QByteArrayList {"-"} << m_report;
    QTest::newRow("a regular file: read from where the caller left it, not from byte 0")
        << "file" << QByteArrayList {"-"} << m_report;
    // A "-" after "--" still means standard input. The first turn consumes it and the second finds
    // end of file at once, so one report is expected, not two.
    QTest::newRow("named twice: read twice, the second time at its end")
        << "file" << QByteArrayList {"-", "--", "-"} << m_report;
    QTest::newRow("between files, in its turn")
        << "pipe" << QByteArrayList {m_log, "-", m_log} << m_report + m_report + m_report;
}

void TestOutput::standardInputAsItStands()
{
    QFETCH(QString, source);
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, out);

    QFile logFile(QFile::decodeName(m_log));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray log = logFile.readAll();
    int in = -1;
    if (source == QLatin1String("file")) {
        // A record ahead of the offset, which must not be reported.
        const QByteArray at = path("offset.log");
        // Its time, 1:02:03, occurs nowhere in the expected report, so a run that went back to
        // byte 0 would print an extra first line.
        const std::string before = loggen::entry(1, 2, 3, 128, 0);
        QVERIFY(writeFile(at, before + log.toStdString()));
        in = ::open(at.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(in >= 0);
        // The offset is part of the open file description, so the child inherits it with the
        // descriptor and starts after the first record.
        QCOMPARE(::lseek(in, off_t(before.size()), SEEK_SET), off_t(before.size()));
    } else {
        int ends[2];
        if (source == QLatin1String("socket"))
            QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        else
            QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        // Small enough for the kernel's buffer: written whole before the run.
        QCOMPARE(::write(ends[1], log.constData(), size_t(log.size())), ssize_t(log.size()));
        ::close(ends[1]);
        in = ends[0];
    }
    Start start;
    start.inFd = in;
    const Finished f = run(args, start);
    ::close(in);
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, 0);
}

void TestOutput::readErrorAfterData_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("--summary: the summary of what was read, then the message") << QByteArray("--summary");
    QTest::newRow("--flights: the flights and their count line, then the message") << QByteArray("--flights");
}

// A read that fails after the log gave bytes still reports what it gave.
void TestOutput::readErrorAfterData()
{
    QFETCH(QByteArray, mode);
    const QByteArray log = path("fails.log");
    QFile sample(QStringLiteral(ALTLOG_SOURCE_DIR "/examples/flight.log"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    // With everything delivered by the first read, the later failure can cost no data, and the
    // output must equal that of an undisturbed run.
    QVERIFY(bytes.size() < 65536); // one read takes it whole
    QVERIFY(writeFile(log, bytes.toStdString()));
    const Finished whole = run({mode, log});
    QCOMPARE(whole.status, 0);
    // Checks the baseline itself. Without this, two runs that both printed nothing useful would
    // agree and pass.
    QVERIFY(whole.out.contains(mode == "--summary" ? "681 valid" : "1 flight, 1 spike"));

    Start start;
    // The preloaded library learns from the environment which log is to fail. The last variable
    // lets a sanitizer build start although another library is loaded ahead of its runtime.
    start.env = {"LD_PRELOAD=" ALTLOG_FAILREAD, "ALTLOG_TEST_FAILREAD=" + log, "ASAN_OPTIONS=verify_asan_link_order=0"};
    const Finished f = run({mode, log}, start);
    QCOMPARE(f.out, whole.out);
    QCOMPARE(f.err, "altlog: " + log + ": Input/output error\n");
    // Complete output does not excuse the failed read: the caller must still learn from the status
    // that the log may have held more.
    QCOMPARE(f.status, 1);
}

// Supplies main() without an application object. QProcess works here because the tests use its
// blocking waits and need no event loop.
QTEST_APPLESS_MAIN(TestOutput)
#include "tst_output.moc"
