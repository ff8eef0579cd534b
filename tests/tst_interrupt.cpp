// SPDX-License-Identifier: GPL-3.0-or-later

// Ctrl-C and the other ends of a run: what was read is reported, and the
// run ends as the signal asks.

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

class TestInterrupt : public QObject, public CliFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void interruptBySource_data();
    void interruptBySource();
    void interruptAfterLiveLogEnded();
    void fifoWaitsForALateWriter();
};

void TestInterrupt::initTestCase()
{
    QVERIFY(makeLogs());
}

void TestInterrupt::cleanupTestCase()
{
    removeLogs();
}

void TestInterrupt::interruptBySource_data()
{
    QTest::addColumn<QByteArray>("log"); // empty: a large sparse file
    QTest::addColumn<bool>("reported");
    QTest::newRow("/dev/zero, always ready: ends within a block, its summary out") << QByteArray("/dev/zero") << true;
    QTest::newRow("a large regular file: ends at once, as SIGINT always does, no summary") << QByteArray() << false;
}

// Ctrl-C ends a live log as its end would, even when the source never
// makes altlog wait; a regular file is no live log, and SIGINT acts as usual.
void TestInterrupt::interruptBySource()
{
    QFETCH(QByteArray, log);
    QFETCH(bool, reported);
    if (log.isEmpty()) {
        // 64 GiB of holes: minutes to read, no room on the disk.
        log = path("holes.log");
        const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, off_t(64) << 30) == 0);
        ::close(fd);
    }
    Process p({"--summary", log});
    // Well into the log, and still reading.
    QVERIFY(p.readsWithin(qint64(16) << 20, 10000));
    QVERIFY(::kill(p.pid(), SIGINT) == 0);
    QVERIFY(p.endsWithin(5000));
    const Finished f = p.finish();
    QCOMPARE(f.signal, SIGINT);
    QCOMPARE(f.err, QByteArray());
    if (reported)
        QVERIFY2(f.out.startsWith(log + "\n  records         0 valid, 0 dropped, complete\n  skipped bytes   "),
            f.out.constData());
    else
        QCOMPARE(f.out, QByteArray());
    if (log != "/dev/zero")
        ::unlink(log.constData());
}

// Once a live log has ended, Ctrl-C acts again at once: here while altlog
// waits in open for the next FIFO's writer.
void TestInterrupt::interruptAfterLiveLogEnded()
{
    const QByteArray first = path("first.fifo");
    const QByteArray second = path("second.fifo");
    QVERIFY(::mkfifo(first.constData(), 0600) == 0);
    QVERIFY(::mkfifo(second.constData(), 0600) == 0);
    Process p({first, second});
    const int writer = ::open(first.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(writer, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    ::close(writer);
    QVERIFY(p.waitsIn(SYS_openat, 10000));
    QVERIFY(::kill(p.pid(), SIGINT) == 0);
    QVERIFY(p.endsWithin(5000));
    QCOMPARE(p.finish().signal, SIGINT);
    ::unlink(first.constData());
    ::unlink(second.constData());
}

// A FIFO whose logger starts after altlog: altlog waits in open for the
// writer, and reads what it sends, never an empty log at once.
void TestInterrupt::fifoWaitsForALateWriter()
{
    const QByteArray fifo = path("late.fifo");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    Process p({fifo});
    QVERIFY2(p.waitsIn(SYS_openat, 10000), "altlog did not wait in open for the FIFO's writer");
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(writer, record.data(), record.size()), ssize_t(record.size()));
    ::close(writer);
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().status, 0);
    ::unlink(fifo.constData());
}

QTEST_APPLESS_MAIN(TestInterrupt)
#include "tst_interrupt.moc"
