// SPDX-License-Identifier: GPL-3.0-or-later

// What the viewer holds of a log: the records altlog reports, their time
// index, and what a failed read keeps.

#include "ViewSupport.h"

#include "BlockSize.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "Decimation.h"
#include "Exporter.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "LiveLink.h"
#include "LoadQueue.h"
#include "LogLoader.h"
#include "LogModel.h"
#include "LogScanner.h"
#include "LogTab.h"
#include "MainWindow.h"
#include "PortClaim.h"
#include "PortController.h"
#include "PortDialog.h"
#include "ViewArguments.h"
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtSerialPort/QSerialPort>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

class TestModel : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void modelHoldsWhatAltlogReports();
    void timeIndex();
    void failedReadKeepsWhatWasRead();
    void manyFlightsChangeHeights();
    void progressEndsAtTheSize();
    void provisionalKeepsEveryFlight();
};

void TestModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestModel::cleanupTestCase()
{
    removeCaptures();
}

// The sample as the command line reads it: the same records, in order, the
// same spike and the same flight.
void TestModel::modelHoldsWhatAltlogReports()
{
    QFile file(sample);
    QVERIFY(file.open(QIODevice::ReadOnly));
    LogModel model;
    const std::atomic<bool> cancel {false};
    const LoadResult result = loadLog(file, model, cancel);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.bytes, file.size());
    QCOMPARE(model.csvRecords(), altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    QCOMPARE(model.csvFlights(QFile::encodeName(sample)),
        altlogOutput({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    QCOMPARE(model.spikeCount(), std::uint64_t(1));
    QCOMPARE(model.spikes().size(), std::size_t(1));
    QCOMPARE(model.spikes().at(0).tenths, std::int16_t(-8000));
    QCOMPARE(model.recordCount(), model.records().size());
    // 8 bytes a record, a bit to tell the curves apart; a piece and a
    // flight or two.
    QVERIFY(model.bytes() <= model.recordCount() * 9 + 512);
}

// The extremes of any time range, whatever order the seconds came in.
void TestModel::timeIndex()
{
    TimeIndex index;
    std::vector<std::pair<std::uint32_t, std::int16_t>> added;
    for (int i = 0; i < 40000; ++i) {
        // Seconds scattered over three pages and back, as steps back do.
        const auto second = std::uint32_t((i * 7919L) % 12000 + (i % 3 == 0 ? 0 : 30000));
        const auto tenths = std::int16_t((i * 104729L) % 20001 - 10000);
        index.add(second, tenths);
        added.emplace_back(second, tenths);
    }
    for (const auto &range : {std::pair<std::uint64_t, std::uint64_t> {0, 1000000}, {5, 6}, {63, 65}, {4095, 4097},
             {1000, 33000}, {12000, 30000}, {30001, 30064}}) {
        TimeIndex::Pair got;
        const bool any = index.range(range.first, range.second, got);
        std::int16_t low = std::numeric_limits<std::int16_t>::max(), high = std::numeric_limits<std::int16_t>::min();
        for (const auto &a : added) {
            if (a.first >= range.first && a.first < range.second) {
                low = std::min(low, a.second);
                high = std::max(high, a.second);
            }
        }
        QCOMPARE(any, low <= high);
        if (any) {
            QCOMPARE(got.first, low);
            QCOMPARE(got.second, high);
        }
    }
}

// A card that fails partway: what was read before the error stays.
void TestModel::failedReadKeepsWhatWasRead()
{
    const std::string log = logOf({{0, 10}, {10, 20}, {20, 30}, {30, 40}});
    FailingDevice device(QByteArray::fromStdString(log), 25); // two records and a bit
    LogModel model;
    const std::atomic<bool> cancel {false};
    const LoadResult result = loadLog(device, model, cancel);
    QCOMPARE(result.error, QStringLiteral("Input/output error"));
    QCOMPARE(result.bytes, qint64(25));
    QCOMPARE(model.records().size(), std::size_t(2));
    QCOMPARE(model.summary().cut, true);
}

// A quiet line whose held record ends one flight in the air and starts
// another (the clock stepped back while high): the provisional reading
// shows both, as the log's end would, and the next record decides.
void TestModel::provisionalKeepsEveryFlight()
{
    Points log;
    for (long t = 0; t < 10; ++t)
        log.push_back({t, 100});
    for (long t = 10; t < 40; ++t)
        log.push_back({t, 400});
    log.push_back({5, 400});
    LogModel model;
    LogScanner scanner;
    const std::string bytes = logOf(log);
    scanner.feed(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
        [&model](const AltData &record) { model.append(record); });
    model.settle();
    bool provisional = false;
    const auto shown = model.flightsShownAfter(provisional);
    QVERIFY(provisional);
    QCOMPARE(shown.size(), std::size_t(2));
    QCOMPARE(shown[0]->number, std::uint64_t(1));
    QCOMPARE(shown[0]->endSeconds, std::uint32_t(39));
    QCOMPARE(shown[1]->number, std::uint64_t(2));
    QVERIFY(!shown[1]->startSeen);
    // The log's end says the same.
    LogModel ended;
    scanner = LogScanner();
    scanner.feed(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
        [&ended](const AltData &record) { ended.append(record); });
    ended.finish(0, false);
    QCOMPARE(ended.flights().size(), shown.size());
}

// 100,000 flights: a change of the heights gives the rows anew. The days'
// flights reach 50 to 230 m over the field, ten heights in turn.
void TestModel::manyFlightsChangeHeights()
{
    LogTab tab(QStringLiteral("days.log"), modelOf(loggen::days(100000)));
    tab.resize(1200, 700);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QAbstractItemModel *rows = tab.flightsTable()->model();
    QCOMPARE(rows->rowCount(), 100000);
    QCOMPARE(row(tab.flightsTable(), 0).first(), QStringLiteral("1"));
    QCOMPARE(row(tab.flightsTable(), 99999).at(4), QStringLiteral("230.000"));

    // From 100 m, the flights that climbed 110 m or more: 7 in 10.
    tab.aboveBox()->setValue(100);
    QCOMPARE(rows->rowCount(), 70000);
    QCOMPARE(row(tab.flightsTable(), 0).mid(0, 8),
        QStringList({QStringLiteral("1"), QStringLiteral("8:02:21"), QStringLiteral("0:18"), QStringLiteral("0:24"),
            QStringLiteral("110.000"), QStringLiteral("yes"), QStringLiteral("8.03916667"),
            QStringLiteral("8.04416667")}));
    QCOMPARE(row(tab.flightsTable(), 69999).at(0), QStringLiteral("70000"));
    tab.aboveBox()->setValue(5);
    QCOMPARE(rows->rowCount(), 100000);
}

// The progress of a read of many blocks counts every byte read so far, and
// ends at the file's size.
void TestModel::progressEndsAtTheSize()
{
    const QString path = m_dir.filePath(QStringLiteral("blocks.log"));
    std::string log;
    for (int i = 0; i < 40000; ++i)
        log += loggen::entry(i / 3600 % 24, i / 60 % 60, i % 60, 129, 10);
    writeFile(path, log);
    QVERIFY(log.size() > 3 * ioBlockSize);
    LogModel model;
    const LoadCanceller cancel;
    QString openError;
    std::vector<qint64> seen;
    const LoadResult result
        = loadPath(path, model, cancel, openError, [&seen](qint64 bytes) { seen.push_back(bytes); });
    QVERIFY2(openError.isEmpty(), qPrintable(openError));
    QVERIFY(seen.size() > 3);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.back(), qint64(log.size()));
    QCOMPARE(result.bytes, qint64(log.size()));
    // The bar, in its own steps: full at the last byte, half way at half.
    QCOMPARE(LoadQueue::progressOf(seen.back(), qint64(log.size())), LoadQueue::progressSteps);
    QCOMPARE(LoadQueue::progressOf(qint64(log.size()) / 2, qint64(log.size())), LoadQueue::progressSteps / 2);
}

QTEST_MAIN(TestModel)
#include "tst_model.moc"
