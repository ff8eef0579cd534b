// SPDX-License-Identifier: GPL-3.0-or-later

#include "CaptureJoin.h"
#include "LogGen.h"
#include "LogReader.h"
#include "OutputBuffer.h"
#include "Reference.h"
#include "Summary.h"
#include "TextFormat.h"

#include <QTemporaryFile>
#include <QtTest>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace loggen;

namespace {

struct Line
{
    int hour, min, sec, alt1, alt2;
};

QByteArray bytes(const std::string &s)
{
    return QByteArray(s.data(), int(s.size()));
}

std::string entry(const Line &l)
{
    return loggen::entry(l.hour, l.min, l.sec, l.alt1, l.alt2);
}

std::string record(const Line &l)
{
    return loggen::record(l.hour, l.min, l.sec, l.alt1, l.alt2);
}

QByteArray expected(std::initializer_list<Line> lines)
{
    ReferenceFormatter reference;
    QByteArray out;
    for (const Line &l : lines)
        out += QByteArray::fromStdString(reference.line(l.hour, l.min, l.sec, l.alt1, l.alt2));
    return out;
}

const Line a {12, 30, 15, 129, 10};
const Line b {9, 0, 0, 0, 0};
const Line c {23, 59, 59, 190, 62};

} // namespace

class TestScan : public QObject
{
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
    void readErrorKeepsLinesDecoded();
    void joinedLength_data();
    void joinedLength();
    void readErrorOnAFileKeepsLinesDecoded();
};

void TestScan::scan_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<qulonglong>("skipped");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<qulonglong>("blockSize");

    Random random(7);
    struct Row
    {
        const char *name;
        std::string log;
        QByteArray report;
        qulonglong skipped; // bytes outside sync runs and records
        bool cut;
    };
    std::vector<Row> rows;
    const auto row = [&rows](const char *name, const std::string &log, const QByteArray &report, qulonglong skipped = 0,
                         bool cut = false) {
        rows.push_back({name, log, report, skipped, cut});
    };

    row("empty log: nothing to report", "", {});
    row("only 0xFF: a run that never ends holds no record", syncRun(40), {});
    row("no 0xFF: bytes below 0xFF never start a record", stray(300, random), {}, 300);
    row("junk before the first sync byte is skipped", stray(37, random) + entry(a), expected({a}), 37);
    row("long run of 0xFF: the record starts at the first other byte", syncRun(300) + record(a), expected({a}));
    row("records back to back", entry(a) + entry(b) + entry(c), expected({a, b, c}));
    row("stray bytes between records", entry(a) + stray(5, random) + entry(b) + stray(1, random) + entry(c),
        expected({a, b, c}), 6);
    {
        Fields f;
        f.hour = 12;
        f.min = 30;
        f.sec = 15;
        f.alt1 = 129;
        f.alt2 = 10;
        f.count1 = f.count2 = f.flag = f.crc = 0xFF;
        row("0xFF inside a record is data, and the search resumes after its nine bytes",
            syncRun() + loggen::record(f) + record(b) + entry(c), expected({a, c}), 9);
    }
    {
        // Five bytes, then the next record's sync byte is swallowed as the
        // sixth: Min reads 255 and Sec reads that record's Alt1.
        const std::string shortRecord = loggen::record(1, 0, 0, 128, 0).substr(0, 5);
        row("a short record swallows the next sync byte; the search goes on inside that record",
            syncRun() + shortRecord + entry(a) + entry(b), expected({{1, 255, a.alt1, 128, 0}, b}), 6);
    }
    {
        // Were the search to resume right after the sync run of a dropped
        // record, the 0xFF in its Count1 would start a record of its own.
        const std::string dropped = loggen::record(0, 0, 0, 191, 0);
        std::string bad = dropped;
        bad[2] = char(0xFF);
        bad[3] = char(128);
        row("a dropped record still consumes nine bytes", syncRun() + bad + entry(a), expected({a}));
    }
    row("trailing 0xFF bytes give no line", entry(a) + syncRun(3), expected({a}));
    row("a record cut by the end of the log is dropped, and counted as cut",
        entry(a) + syncRun() + record(b).substr(0, 5), expected({a}), 0, true);
    row("a log ending right after its sync byte is not cut", entry(a) + syncRun(), expected({a}));
    row("filter: 190/62 kept, 190/63 and 191/0 dropped",
        entry(c) + loggen::entry(1, 0, 0, 190, 63) + loggen::entry(2, 0, 0, 191, 0) + entry(b), expected({c, b}));

    for (const std::size_t blockSize :
        {std::size_t(1), std::size_t(2), std::size_t(9), std::size_t(10), defaultBlockSize}) {
        for (const Row &r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 [block %2]").arg(QLatin1String(r.name)).arg(blockSize)))
                << bytes(r.log) << r.report << r.skipped << r.cut << qulonglong(blockSize);
    }
}

void TestScan::scan()
{
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, report);
    QFETCH(qulonglong, skipped);
    QFETCH(bool, cut);
    QFETCH(qulonglong, blockSize);

    QTemporaryFile in;
    QTemporaryFile out;
    QVERIFY(in.open());
    QVERIFY(out.open());
    QCOMPARE(in.write(log), qint64(log.size()));
    QVERIFY(in.flush());
    QVERIFY(in.seek(0));

    LogReader reader {std::size_t(blockSize)};
    OutputBuffer buffer(out.handle(), OutputBuffer::Mode::Block);
    const ReadResult result = reader.report(in.handle(), buffer, textFormat);
    QCOMPARE(result.readError, 0);
    QCOMPARE(result.writeError, 0);
    QFile written(out.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), report);

    // The summary's pass over the same bytes finds the same records, and
    // accounts for every byte that is neither a sync byte nor in a record.
    QVERIFY(in.seek(0));
    LogSummary summary;
    const ReadResult counted = reader.summarize(in.handle(), buffer, summary);
    QCOMPARE(counted.readError, 0);
    QCOMPARE(qulonglong(summary.records), qulonglong(report.count('\n')));
    QCOMPARE(qulonglong(summary.skippedBytes), skipped);
    QCOMPARE(summary.cut, cut);
}

// A source that fails part-way: a socket whose peer vanishes with data of
// ours unread, which the next read after the queued bytes reports as
// ECONNRESET. A socket may make a read wait, so the lines decoded before it
// are written out before each read; they must all be there.
void TestScan::joinedLength_data()
{
    QTest::addColumn<QByteArray>("capture");
    QTest::addColumn<int>("kept");
    const QByteArray whole = QByteArray::fromStdString(loggen::entry(10, 0, 0, 2, 0) + loggen::entry(10, 0, 1, 2, 1));
    const QByteArray sync(3, char(0xFF));
    QTest::newRow("ends after a record: every byte") << whole << int(whole.size());
    QTest::newRow("ends in skipped bytes: every byte, none can start a record")
        << whole + QByteArray("ab") << int(whole.size() + 2);
    QTest::newRow("ends in a run of sync bytes: the run left for no record") << whole + sync << int(whole.size());
    QTest::newRow("ends eight bytes into a record: the run and the eight left")
        << whole + sync + QByteArray(8, '\x01') << int(whole.size());
    QTest::newRow("ends a byte into a record: the run and the byte left")
        << whole + sync + QByteArray(1, '\x01') << int(whole.size());
    QTest::newRow("a 0xFF inside the cut record is the record's")
        << whole + sync + QByteArray("\x01\xFF\x02", 3) << int(whole.size());
    QTest::newRow("skipped bytes before the cut record stay")
        << whole + QByteArray("ab") + sync + QByteArray(2, '\x01') << int(whole.size() + 2);
    QTest::newRow("nothing but a cut record: nothing") << sync + QByteArray(4, '\x01') << 0;
}

// A capture that another follows gives a join every byte but a record it
// cuts short, and the sync bytes before it: the next capture's first bytes
// must not complete it.
void TestScan::joinedLength()
{
    QFETCH(QByteArray, capture);
    QFETCH(int, kept);
    const auto *data = reinterpret_cast<const unsigned char *>(capture.constData());
    QCOMPARE(int(::joinedLength(data, std::size_t(capture.size()))), kept);
    // Fed a byte at a time, as a line delivers it, the scanner owes the same.
    LogScanner scanner;
    for (int i = 0; i < capture.size(); ++i)
        scanner.feed(data + i, 1, [](const AltData &) {});
    QCOMPARE(int(capture.size() - int(scanner.pendingBytes())), kept);
}

void TestScan::readErrorKeepsLinesDecoded()
{
    int ends[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    const std::string log = entry(a) + entry(b) + syncRun() + record(c).substr(0, 4);
    QCOMPARE(::write(ends[1], log.data(), log.size()), ssize_t(log.size()));
    QCOMPARE(::write(ends[0], "x", 1), ssize_t(1)); // left unread by the peer
    ::close(ends[1]);

    QTemporaryFile out;
    QVERIFY(out.open());
    OutputBuffer buffer(out.handle(), OutputBuffer::Mode::Block);
    const ReadResult result = LogReader(10).report(ends[0], buffer, textFormat);
    ::close(ends[0]);

    QCOMPARE(result.readError, ECONNRESET);
    QCOMPARE(result.writeError, 0);
    QFile written(out.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected({a, b}));
}

// A regular file that fails part-way: this process's own memory through
// /proc/self/mem, from a page that holds a log up to a page that is no
// longer mapped. The first read returns the log, the next fails with EIO.
// Nothing waits on a regular file, so the lines are still held in the output
// buffer when the error comes, and must go out all the same.
void TestScan::readErrorOnAFileKeepsLinesDecoded()
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    void *mapped = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(mapped != MAP_FAILED);
    auto *base = static_cast<unsigned char *>(mapped);
    const std::string log = entry(a) + entry(b) + syncRun() + record(c).substr(0, 4);
    std::memcpy(base + page - log.size(), log.data(), log.size()); // zeros before it: skipped
    QVERIFY(::munmap(base + page, page) == 0);

    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    QVERIFY(mem >= 0);
    QCOMPARE(::lseek(mem, off_t(reinterpret_cast<std::uintptr_t>(base)), SEEK_SET),
        off_t(reinterpret_cast<std::uintptr_t>(base)));
    QTemporaryFile out;
    QVERIFY(out.open());
    OutputBuffer buffer(out.handle(), OutputBuffer::Mode::Block);
    const ReadResult result = LogReader().report(mem, buffer, textFormat);
    ::close(mem);
    ::munmap(base, page);

    QCOMPARE(result.readError, EIO);
    QCOMPARE(result.writeError, 0);
    QFile written(out.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected({a, b}));
}

QTEST_APPLESS_MAIN(TestScan)
#include "tst_scan.moc"
