// SPDX-License-Identifier: GPL-3.0-or-later

// Serial lines, on pseudo-terminals: read raw, restored as found, never
// made our terminal, claimed for one reader, and reported as they send.

#include "CliFixture.h"
#include "LineSpeeds.h"
#include "PortClaim.h"
#include "Pty.h"
#include "Termios.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QScopeGuard>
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
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

class TestTerminal : public QObject, public CliFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void logIsNeverOurTerminal();
    void terminalBytesPassUnchanged();
    void terminalIsRestored_data();
    void terminalIsRestored();
    void standardInputTerminalIsLeftAlone();
    void terminalWhileRead_data();
    void terminalWhileRead();
    void ignoredHangUpStaysIgnored();
    void earlyBytesAreFlushed();
    void usersOwnTerminalIsLeftAlone_data();
    void usersOwnTerminalIsLeftAlone();
    void liveLogIsReportedAtItsEnd_data();
    void liveLogIsReportedAtItsEnd();
    void otherPtyOnStandardInputIsNotOurs();
    void liveInputIsReportedAtOnce_data();
    void liveInputIsReportedAtOnce();
    void portIsClaimedForOneReader();
    void refusedPortNamesItsGroup();
    void liveLockFileRefusesThePort();
    void adviceIsForDevicesOnly();
    void adviceAfterJoiningTheGroup_data();
    void adviceAfterJoiningTheGroup();
    void adviceForOwnersWithoutNames();
    void zombieLockHolderHoldsNothing();
    void portAdvice_data();
    void portAdvice();
};

void TestTerminal::initTestCase()
{
    QVERIFY(makeLogs());
}

void TestTerminal::cleanupTestCase()
{
    removeLogs();
}

// A session leader that opens a terminal without O_NOCTTY acquires it as
// its controlling terminal, and with it the terminal's signals.
void TestTerminal::logIsNeverOurTerminal()
{
    Pty pty;
    QVERIFY(pty.open());
    Start start;
    start.inChild = [] { ::setsid(); };
    Process p({pty.name}, start);
    QVERIFY(pty.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    // Once the line is out, altlog has the terminal open and waits on it.
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));

    QFile stat(QStringLiteral("/proc/%1/stat").arg(p.pid()));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray fields = stat.readAll();
    // After the command name, which may hold anything: state, ppid, pgrp,
    // session, then the controlling terminal (field 7), 0 for none.
    const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    pty.hangUp();
    QVERIFY(p.endsWithin(10000));
    p.finish();
    QVERIFY(after.size() > 4);
    QCOMPARE(after.at(4), QByteArray("0"));
}

// Bytes that a terminal in cooked mode changes, holds back or acts on, in
// every field: interrupt, end of file, line feed, carriage return, stop and
// start, erase, kill, and more, with 0xFF inside records too.
void TestTerminal::terminalBytesPassUnchanged()
{
    const unsigned char special[]
        = {0x03, 0x04, 0x0A, 0x0D, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x16, 0x17, 0x1A, 0x1C, 0x7F, 0xFF};
    const std::size_t count = sizeof special;
    std::string log;
    for (std::size_t i = 0; i < 3 * count; ++i) {
        loggen::Fields f;
        f.alt1 = special[i % (count - 1)]; // 0xFF would lengthen the sync run
        f.alt2 = special[(i / 2) % count]; // 0x7F and 0xFF: dropped
        f.count1 = special[(i + 1) % count];
        f.count2 = special[(i + 2) % count];
        f.hour = special[(i + 3) % count];
        f.min = special[(i + 4) % count];
        f.sec = special[(i + 5) % count];
        f.flag = special[(i + 6) % count];
        f.crc = special[(i + 7) % count];
        log += loggen::syncRun() + loggen::record(f);
    }
    const QByteArray file = path("special.log");
    QVERIFY(writeFile(file, log));
    const QByteArray report = run({file}).out;
    QVERIFY(report.count('\n') > int(count));

    Pty pty;
    QVERIFY(pty.open());
    Process p({"--baud=9600", pty.name});
    QVERIFY(pty.becomesRaw(10000));
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QCOMPARE(now.c_lflag & (ICANON | ECHO), tcflag_t(0));
    QCOMPARE(now.c_iflag & (ICRNL | IXON), tcflag_t(0));
    QCOMPARE(::cfgetispeed(&now), speed_t(B9600));
    QCOMPARE(::cfgetospeed(&now), speed_t(B9600));

    // In pieces, no newline at the end: every line must come while the
    // master stays open.
    for (std::size_t at = 0; at < log.size(); at += 50) {
        const std::size_t size = std::min<std::size_t>(50, log.size() - at);
        QCOMPARE(::write(pty.master, log.data() + at, size), ssize_t(size));
    }
    QByteArray seen;
    while (seen.count('\n') < report.count('\n')) {
        const QByteArray line = p.readLine(10000);
        if (line.isEmpty())
            break;
        seen += line;
    }
    QCOMPARE(seen, report);

    // The logger unplugged: the run ends, and nothing more is written.
    pty.hangUp();
    QVERIFY(p.endsWithin(5000));
    checkHangUp(p.finish(), pty.name, QByteArray());
}

void TestTerminal::terminalIsRestored_data()
{
    QTest::addColumn<int>("signal"); // 0: the run ends by a write error
    QTest::newRow("SIGINT: Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT: Ctrl-\\, no core") << int(SIGQUIT);
    QTest::newRow("SIGUSR1") << int(SIGUSR1);
    QTest::newRow("SIGALRM") << int(SIGALRM);
    QTest::newRow("SIGUSR2") << int(SIGUSR2);
    QTest::newRow("SIGXCPU: out of CPU time, no core") << int(SIGXCPU);
    QTest::newRow("SIGXFSZ: past the file size limit, no core") << int(SIGXFSZ);
    QTest::newRow("SIGVTALRM") << int(SIGVTALRM);
    QTest::newRow("SIGPROF") << int(SIGPROF);
    QTest::newRow("a closed pipe: SIGPIPE, as in altlog TTY | head -1") << int(SIGPIPE);
    QTest::newRow("a write error") << 0;
}

// However the run ends, the terminal is left byte for byte as it was found,
// speed included, and a signal still ends altlog as that signal.
void TestTerminal::terminalIsRestored()
{
    QFETCH(int, signal);
    Pty pty;
    QVERIFY(pty.open());
    const TermiosSnapshot before = TermiosSnapshot::of(pty.slave);
    QVERIFY(before.taken);
    QVERIFY(::cfgetispeed(&before.settings) != B115200);

    Start start;
    if (signal == 0)
        start.outFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // A core dump would take long and litter the folder.
    start.inChild = [] {
        const rlimit none {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    };
    Process p({"--baud=115200", pty.name}, start);
    if (start.outFd >= 0)
        ::close(start.outFd);
    QVERIFY(pty.becomesRaw(10000));
    if (signal == 0 || signal == SIGPIPE) {
        // A record's line goes to a full disk, or to a reader that is gone.
        if (signal == SIGPIPE)
            p.closeOut();
        const std::string record = loggen::entry(12, 30, 15, 129, 10);
        QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    } else {
        QVERIFY(::kill(p.pid(), signal) == 0);
    }
    QVERIFY(p.endsWithin(10000));
    const Finished f = p.finish();
    if (signal != 0) {
        QCOMPARE(f.signal, signal);
    } else {
        QCOMPARE(f.err, QByteArray("altlog: write error: No space left on device\n"));
        QCOMPARE(f.status, 1);
    }
    const QString changed = before.differences(TermiosSnapshot::of(pty.slave));
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
}

// "-" is the user's own input, even on a terminal: never made raw.
void TestTerminal::standardInputTerminalIsLeftAlone()
{
    Pty pty;
    QVERIFY(pty.open());
    Start start;
    start.inFd = pty.slave;
    Process p({"--baud=9600", "-"}, start);
    QVERIFY(!pty.becomesRaw(500));
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QVERIFY(::cfgetospeed(&now) != B9600);
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

void TestTerminal::terminalWhileRead_data()
{
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<int>("speed");
    // Every rate --baud takes, each with the code the system knows it by,
    // written out here and not taken from altlog's own table: two
    // neighbours swapped there (460800 and 500000) would pass a test that
    // tries one of them.
    const std::pair<const char *, speed_t> rates[] = {{"50", B50}, {"75", B75}, {"110", B110}, {"134", B134},
        {"150", B150}, {"200", B200}, {"300", B300}, {"600", B600}, {"1200", B1200}, {"1800", B1800}, {"2400", B2400},
        {"4800", B4800}, {"9600", B9600}, {"19200", B19200}, {"38400", B38400}, {"57600", B57600}, {"115200", B115200},
        {"230400", B230400}, {"460800", B460800}, {"500000", B500000}, {"576000", B576000}, {"921600", B921600},
        {"1000000", B1000000}, {"1152000", B1152000}, {"1500000", B1500000}, {"2000000", B2000000},
        {"2500000", B2500000}, {"3000000", B3000000}, {"3500000", B3500000}, {"4000000", B4000000}};
    QCOMPARE(std::size(rates), std::size(lineSpeeds));
    for (const auto &[rate, speed] : rates)
        QTest::addRow("%s baud set as its own code, not a neighbour's", rate) << QByteArray(rate) << int(speed);
}

// Every setting that raw mode changes, found the other way: each must be
// as a logger needs it while altlog reads, and as found afterwards.
void TestTerminal::terminalWhileRead()
{
    QFETCH(QByteArray, rate);
    QFETCH(int, speed);
    Pty pty;
    QVERIFY(pty.open());
    termios cooked;
    QVERIFY(::tcgetattr(pty.slave, &cooked) == 0);
    cooked.c_iflag |= IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_cflag = (cooked.c_cflag & ~tcflag_t(CSIZE | CLOCAL)) | CS7 | PARENB | CRTSCTS;
    QVERIFY(::tcsetattr(pty.slave, TCSANOW, &cooked) == 0);
    const TermiosSnapshot before = TermiosSnapshot::of(pty.slave);
    QVERIFY(before.taken);
    QVERIFY2((before.settings.c_cflag & (CRTSCTS | CLOCAL)) == CRTSCTS, "a pty that keeps crtscts -clocal");

    Process p({"--baud=" + rate, pty.name});
    QVERIFY(pty.becomesRaw(10000));
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QCOMPARE(now.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0));
    QCOMPARE(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    QCOMPARE(now.c_cflag & (CSIZE | PARENB | CRTSCTS | CLOCAL), tcflag_t(CS8 | CLOCAL));
    QCOMPARE(int(::cfgetispeed(&now)), speed);
    QCOMPARE(int(::cfgetospeed(&now)), speed);

    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
    const QString changed = before.differences(TermiosSnapshot::of(pty.slave));
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
}

// nohup: a hang-up that the parent ignores must not end the run, nor be
// caught to restore the line and die.
void TestTerminal::ignoredHangUpStaysIgnored()
{
    Pty pty;
    QVERIFY(pty.open());
    Start start;
    start.inChild = [] { std::signal(SIGHUP, SIG_IGN); };
    Process p({pty.name}, start);
    QVERIFY(pty.becomesRaw(10000));
    QVERIFY(::kill(p.pid(), SIGHUP) == 0);
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

// What arrived before the line was raw was read in cooked mode: it is
// dropped, and the first line is that of the first record sent after.
void TestTerminal::earlyBytesAreFlushed()
{
    Pty pty;
    QVERIFY(pty.open());
    // No byte that cooked mode acts on: no end of line, interrupt or erase.
    loggen::Fields early;
    early.hour = 11;
    early.min = 20;
    early.sec = 30;
    early.alt1 = 130;
    early.alt2 = 20;
    early.count1 = early.count2 = early.flag = early.crc = 0x20;
    const std::string before = loggen::syncRun() + loggen::record(early);
    // In the line's queue, not in flight, before altlog opens it.
    QVERIFY(pty.writeCooked(before, 10000));

    Process p({pty.name});
    QVERIFY(pty.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().out, QByteArray());
}

void TestTerminal::usersOwnTerminalIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<bool>("controlling");
    QTest::newRow("/dev/tty, the controlling terminal") << QByteArray("/dev/tty") << true;
    QTest::newRow("/dev/stdin, the device of standard input") << QByteArray("/dev/stdin") << false;
    QTest::newRow("-, standard input") << QByteArray("-") << false;
}

// The keyboard named as a LOG keeps its settings, so that Ctrl-C and Ctrl-D
// still work.
void TestTerminal::usersOwnTerminalIsLeftAlone()
{
    QFETCH(QByteArray, log);
    QFETCH(bool, controlling);
    Pty pty;
    QVERIFY(pty.open());
    const TermiosSnapshot before = TermiosSnapshot::of(pty.slave);
    QVERIFY(before.taken);
    Start start;
    const int slave = pty.slave;
    if (controlling) {
        start.inChild = [slave] {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
        };
    } else {
        start.inFd = slave;
    }
    Process p({"--baud=9600", log}, start);
    // Waiting on the line, in its cooked mode.
    QVERIFY(p.sleepsWithin(10000));
    QVERIFY(!pty.becomesRaw(200));
    const QString changed = before.differences(TermiosSnapshot::of(pty.slave));
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    // Nor claimed: another program may still open it and lock it, which a
    // claim on the user's own terminal would refuse (exclusive mode refuses
    // every open but root's).
    const int other = ::open(pty.name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    QVERIFY2(other >= 0, std::strerror(errno));
    QVERIFY2(::flock(other, LOCK_EX | LOCK_NB) == 0, std::strerror(errno));
    ::close(other);
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    const Finished f = p.finish();
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.signal, SIGTERM);
}

void TestTerminal::liveLogIsReportedAtItsEnd_data()
{
    QTest::addColumn<bool>("pty");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("interrupt");
    for (const bool pty : {true, false})
        for (const char *mode : {"--summary", "--flights"})
            for (const bool interrupt : {true, false})
                QTest::addRow("%s, %s, ended by %s", pty ? "a pty" : "a FIFO", mode, interrupt ? "Ctrl-C" : "a hang-up")
                    << pty << QByteArray(mode) << interrupt;
}

// A live session, ended by Ctrl-C or by the other end going away, still
// gives its summary or its flights, the one in the air included.
void TestTerminal::liveLogIsReportedAtItsEnd()
{
    QFETCH(bool, pty);
    QFETCH(QByteArray, mode);
    QFETCH(bool, interrupt);

    // On the ground at 0.0, then in the air at 100.0, still flying.
    const std::string log = loggen::entry(10, 0, 0, 128, 0) + loggen::entry(10, 0, 10, 128, 0)
        + loggen::entry(10, 0, 20, 143, 40) + loggen::entry(10, 0, 30, 143, 40);
    Pty line;
    QByteArray name = path(QTest::currentDataTag());
    int writer = -1;
    std::unique_ptr<Process> p;
    if (pty) {
        QVERIFY(line.open());
        name = line.name;
        p = std::make_unique<Process>(QByteArrayList {mode, name});
        QVERIFY(line.becomesRaw(10000));
        writer = line.master;
    } else {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        p = std::make_unique<Process>(QByteArrayList {mode, name});
        writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(writer >= 0);
    }
    const qint64 before = p->bytesRead();
    QCOMPARE(::write(writer, log.data(), log.size()), ssize_t(log.size()));
    // Every byte read, and altlog waiting for more.
    QVERIFY(p->readsWithin(before + qint64(log.size()), 10000));
    QVERIFY(p->sleepsWithin(10000));
    if (interrupt)
        QVERIFY(::kill(p->pid(), SIGINT) == 0);
    else if (pty)
        line.hangUp();
    else
        ::close(writer);
    QVERIFY(p->endsWithin(10000));
    const Finished f = p->finish();
    if (!pty && interrupt)
        ::close(writer);

    const QByteArray report = mode == "--summary" ? name
            + "\n"
              "  records         4 valid, 0 dropped, complete\n"
              "  skipped bytes   0\n"
              "  time            first 10.00000000 h, last 10.00833333 h, 0 steps back\n"
              "  first altitude    0.000\n"
              "  lowest            0.000 at 10.00000000 h\n"
              "  highest         100.000 at 10.00555556 h\n"
                                                  : name
            + "\n"
              "  flight        start          end  duration   at most  max height           at    ground  landed\n"
              "       1  10.00555556  10.00833333      0:10         -     100.000  10.00555556     0.000  no\n"
              "  1 flight, 0 spikes\n";
    QCOMPARE(f.out, report);
    if (interrupt) {
        QCOMPARE(f.err, QByteArray());
        QCOMPARE(f.signal, SIGINT);
    } else if (pty) {
        checkHangUp(f, name, report);
    } else {
        QCOMPARE(f.err, QByteArray());
        QCOMPARE(f.status, 0);
    }
}

// A logger behind socat is a pty; that the user's own terminal is a pty too
// makes it no less a logger's line.
void TestTerminal::otherPtyOnStandardInputIsNotOurs()
{
    Pty keyboard;
    QVERIFY(keyboard.open());
    Pty logger;
    QVERIFY(logger.open());
    Start start;
    start.inFd = keyboard.slave;
    Process p({logger.name}, start);
    QVERIFY(logger.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(logger.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(!keyboard.becomesRaw(0));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

void TestTerminal::liveInputIsReportedAtOnce_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("output to a pipe: line by line") << false << QByteArray("text");
    QTest::newRow("output to a file: written out before waiting for input") << true << QByteArray("text");
    QTest::newRow("csv to a pipe: header and line at once") << false << QByteArray("csv");
    QTest::newRow("csv to a file: written out before waiting for input") << true << QByteArray("csv");
}

// A logger feeding a FIFO: the first record's line must come out while the
// tool waits for the rest, not when the log ends.
void TestTerminal::liveInputIsReportedAtOnce()
{
    QFETCH(bool, toFile);
    QFETCH(QByteArray, format);
    const QByteArray fifo = path(QTest::currentDataTag());
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const QByteArray outPath = path("live.out");
    const int outFd = toFile ? ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    const bool csv = format == "csv";
    const QByteArray firstLine
        = csv ? QByteArray("hours,altitude\n12.50416667,7.400\n") : referenceLine(12, 30, 15, 129, 10);
    const QByteArray report = csv ? firstLine + "9.00000000,-819.200\n" : m_report;

    Process p({"--format", format, fifo}, outputTo(outFd));
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const std::string second = loggen::entry(9, 0, 0, 0, 0);
    // The first part ends inside the second record.
    const std::string first = loggen::entry(12, 30, 15, 129, 10) + second.substr(0, 4);
    QCOMPARE(::write(writer, first.data(), first.size()), ssize_t(first.size()));

    QByteArray seen;
    if (toFile) {
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QTRY_COMPARE_WITH_TIMEOUT((seen = written.readAll(), written.seek(0), seen), firstLine, 10000);
    } else {
        while (seen.count('\n') < firstLine.count('\n')) {
            const QByteArray line = p.readLine(10000);
            QVERIFY2(!line.isEmpty(), seen.constData());
            seen += line;
        }
        QCOMPARE(seen, firstLine);
    }

    const std::string rest = second.substr(4);
    QCOMPARE(::write(writer, rest.data(), rest.size()), ssize_t(rest.size()));
    ::close(writer);
    const Finished f = p.finish();
    QCOMPARE(f.status, 0);
    if (toFile) {
        ::close(outFd);
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), report);
    } else {
        QCOMPARE(seen + f.out, report);
    }
}

// A port is read by one altlog at a time: a second is refused and leaves the
// first's line as it is, and the claim ends with the first, by a signal too.
void TestTerminal::portIsClaimedForOneReader()
{
    Pty pty;
    QVERIFY(pty.open());
    Process first({pty.name});
    QVERIFY(pty.becomesRaw(10000));
    termios raw;
    QVERIFY(::tcgetattr(pty.slave, &raw) == 0);
    const Finished second = run({"--baud=1200", pty.name});
    QCOMPARE(second.err, "altlog: " + pty.name + ": in use by another program\n");
    QCOMPARE(second.status, 1);
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QCOMPARE(::cfgetispeed(&now), ::cfgetispeed(&raw));
    QCOMPARE(now.c_lflag, raw.c_lflag);

    QVERIFY(::kill(first.pid(), SIGTERM) == 0);
    QVERIFY(first.endsWithin(10000));
    QCOMPARE(first.finish().signal, SIGTERM);
    // Released: the next reader takes the line and reads it.
    Process third({pty.name});
    QVERIFY(pty.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(third.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(::kill(third.pid(), SIGTERM) == 0);
    QVERIFY(third.endsWithin(10000));
}

// A port the user may not open: the reason, and the device's own group to
// join, not a name taken for granted.
void TestTerminal::refusedPortNamesItsGroup()
{
    if (::geteuid() == 0)
        QSKIP("root may open any port: run as a user to see the refusal");
    Pty pty;
    QVERIFY(pty.open());
    QVERIFY(::chmod(pty.name.constData(), 0) == 0);
    struct stat st;
    QVERIFY(::stat(pty.name.constData(), &st) == 0);
    const passwd *owner = ::getpwuid(st.st_uid);
    QVERIFY(owner);
    const Finished f = run({pty.name});
    QCOMPARE(f.err,
        "altlog: " + pty.name + ": Permission denied; " + pty.name + " is " + QByteArray(owner->pw_name)
            + "'s alone (000): ask your administrator, or add a udev rule for the logger\n");
    QCOMPARE(f.status, 1);
}

// A lock file that names a live process holds the port, as QSerialPort
// and uucp's tools mean it: altlog refuses it, naming that process, and
// reads nothing.
void TestTerminal::liveLockFileRefusesThePort()
{
    Pty pty;
    QVERIFY(pty.open());
    const QByteArray lock = "/run/lock/LCK.." + pty.name.mid(5).replace('/', '_');
    QFile file(QString::fromLocal8Bit(lock));
    if (!file.open(QIODevice::WriteOnly))
        QSKIP("the lock folder /run/lock cannot be written here");
    // This test's own process: alive, and not altlog's.
    file.write(QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + '\n');
    file.close();
    const auto removeLock = qScopeGuard([&file] { file.remove(); });
    const Finished f = run({pty.name});
    QCOMPARE(f.err,
        "altlog: " + pty.name + ": in use by another program (process " + QByteArray::number(qint64(::getpid()))
            + ")\n");
    QCOMPARE(f.status, 1);
    QCOMPARE(f.out, QByteArray());
}

// The advice on a refused open is for a device: a character device the
// user may not open gets it, a plain file with the same mode does not.
void TestTerminal::adviceIsForDevicesOnly()
{
    Pty pty;
    QVERIFY(pty.open());
    QVERIFY(::chmod(pty.name.constData(), 0600) == 0);
    const std::string device = refusedPortAdvice(pty.name.toStdString(), EACCES);
    QVERIFY2(device.find(" is ") != std::string::npos && device.find("(600)") != std::string::npos, device.c_str());
    QCOMPARE(refusedPortAdvice(pty.name.toStdString(), ENOENT), std::string());
    const QByteArray plain = path("mode-600.log");
    QVERIFY(writeFile(plain, loggen::trims()));
    QVERIFY(::chmod(plain.constData(), 0600) == 0);
    QCOMPARE(refusedPortAdvice(plain.toStdString(), EACCES), std::string());
}

void TestTerminal::adviceAfterJoiningTheGroup_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::newRow("the group lists the user: the user's name read, not the owner's") << false;
    QTest::newRow("the group is the user's own: the user's group read too") << true;
}

// The advice read from the system's own records, for a user who is not the
// device's owner and whom the group takes in though this session is not in
// it: the user's name must not be overwritten by the owner's on the way.
void TestTerminal::adviceAfterJoiningTheGroup()
{
    QFETCH(bool, ownGroup);
    Pty pty;
    QVERIFY(pty.open());
    std::vector<gid_t> mine(std::size_t(std::max(0, ::getgroups(0, nullptr))));
    mine.resize(std::size_t(std::max(0, ::getgroups(int(mine.size()), mine.data()))));
    const auto ours
        = [&mine](gid_t gid) { return gid == ::getegid() || std::find(mine.begin(), mine.end(), gid) != mine.end(); };
    // A user other than this one, and a group of theirs that this process
    // is not in: one that lists them (ssl-cert lists postgres where
    // PostgreSQL is installed), or their own.
    gid_t joined = 0;
    uid_t member = 0;
    QByteArray groupName;
    if (ownGroup) {
        ::setpwent();
        while (const passwd *user = ::getpwent())
            if (user->pw_uid != ::geteuid() && !ours(user->pw_gid)) {
                member = user->pw_uid;
                joined = user->pw_gid;
                break;
            }
        ::endpwent();
        if (const group *g = member != 0 ? ::getgrgid(joined) : nullptr)
            groupName = g->gr_name;
    } else {
        ::setgrent();
        while (const group *g = ::getgrent()) {
            if (ours(g->gr_gid))
                continue;
            for (char *const *name = g->gr_mem; name && *name && groupName.isEmpty(); ++name)
                if (const passwd *user = ::getpwnam(*name); user && user->pw_uid != ::geteuid()) {
                    joined = g->gr_gid;
                    member = user->pw_uid;
                    groupName = g->gr_name;
                }
            if (!groupName.isEmpty())
                break;
        }
        ::endgrent();
    }
    if (groupName.isEmpty())
        QSKIP("no user here has such a group");
    if (::chown(pty.name.constData(), ::geteuid(), joined) != 0 || ::chmod(pty.name.constData(), 0660) != 0)
        QSKIP("the pseudo-terminal cannot be given to another group here");
    QCOMPARE(QByteArray::fromStdString(refusedPortAdvice(pty.name.toStdString(), EACCES, member)),
        "you were added to the group " + groupName + " that may use " + pty.name
            + " after this session began: log out and in again");
}

// A device whose owner and group have no names is told by their numbers,
// never by an empty name.
void TestTerminal::adviceForOwnersWithoutNames()
{
    Pty pty;
    QVERIFY(pty.open());
    // Ids no system gives out below the nobody of 65534.
    const uid_t owner = 54321;
    const gid_t group = 54322;
    if (::getpwuid(owner) || ::getgrgid(group))
        QSKIP("the ids chosen have names here");
    if (::chown(pty.name.constData(), owner, group) != 0 || ::chmod(pty.name.constData(), 0600) != 0)
        QSKIP("the pseudo-terminal cannot be given away here");
    QCOMPARE(QByteArray::fromStdString(refusedPortAdvice(pty.name.toStdString(), EACCES)),
        pty.name + " is 54321's alone (600): ask your administrator, or add a udev rule for the logger");
    QCOMPARE(QByteArray::fromStdString(deviceGroup(pty.name.toStdString())), QByteArray("54322"));
}

// A lock file naming a process that has ended but is not yet reaped (a
// zombie, which kill() still finds) holds no port.
void TestTerminal::zombieLockHolderHoldsNothing()
{
    Pty pty;
    QVERIFY(pty.open());
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    const auto reap = qScopeGuard([child] { ::waitpid(child, nullptr, 0); });
    const QString stat = QStringLiteral("/proc/%1/stat").arg(child);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&stat] {
            QFile file(stat);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(") Z ");
        }(),
        10000);
    QCOMPARE(::kill(child, 0), 0);
    const QByteArray lock = "/run/lock/LCK.." + pty.name.mid(5).replace('/', '_');
    QFile file(QString::fromLocal8Bit(lock));
    if (!file.open(QIODevice::WriteOnly))
        QSKIP("the lock folder /run/lock cannot be written here");
    file.write(QByteArray::number(qint64(child)).rightJustified(10, ' ') + '\n');
    file.close();
    const auto removeLock = qScopeGuard([&file] { file.remove(); });
    QCOMPARE(lockFileHolder(pty.name.toStdString()), pid_t(0));
    // altlog takes the port: it makes the line raw, where it would refuse.
    Process p({pty.name});
    QVERIFY(pty.becomesRaw(10000));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

void TestTerminal::portAdvice_data()
{
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QByteArray>("advice");

    const QByteArray join = "serial ports such as /dev/ttyUSB0 belong to the group dialout: join it with 'sudo "
                            "adduser $USER dialout', then log out and in again";
    const QByteArray ask = ": ask your administrator, or add a udev rule for the logger";
    QTest::newRow("660 dialout, not in it: join it") << 0660U << QByteArray("dialout") << false << false << join;
    QTest::newRow("600 root:root: the owner's alone, no group to join")
        << 0600U << QByteArray("root") << false << false << "/dev/ttyUSB0 is root's alone (600)" + ask;
    QTest::newRow("620 root:tty: a group that may only write is none to join")
        << 0620U << QByteArray("tty") << false << false << "/dev/ttyUSB0 is root's alone (620)" + ask;
    QTest::newRow("640: a group that may only read is none to join")
        << 0640U << QByteArray("dialout") << false << false << "/dev/ttyUSB0 is root's alone (640)" + ask;
    QTest::newRow("660 dialout, already in it: no group to join")
        << 0660U << QByteArray("dialout") << true << true
        << "/dev/ttyUSB0 is root's and the group dialout's (660)" + ask;
    QTest::newRow("660 dialout, joined since the session began: log out and in")
        << 0660U << QByteArray("dialout") << false << true
        << QByteArray("you were added to the group dialout that may use /dev/ttyUSB0 after this session began: log "
                      "out and in again");
    QTest::newRow("666: anyone may, nothing to advise")
        << 0666U << QByteArray("dialout") << false << false << QByteArray();
}

// The advice for a port refused to the user is true: a group to join only
// when it may read and write the device and the user is not in it.
void TestTerminal::portAdvice()
{
    QFETCH(unsigned, mode);
    QFETCH(QByteArray, group);
    QFETCH(bool, inGroup);
    QFETCH(bool, listed);
    QFETCH(QByteArray, advice);
    QCOMPARE(
        QByteArray::fromStdString(portAccessAdvice("/dev/ttyUSB0", mode, "root", group.toStdString(), inGroup, listed)),
        advice);
}

QTEST_APPLESS_MAIN(TestTerminal)
#include "tst_terminal.moc"
