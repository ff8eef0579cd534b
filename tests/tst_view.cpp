// SPDX-License-Identifier: GPL-3.0-or-later

// The viewer, offscreen: what it draws at any zoom, what it holds of a log,
// what it says when a log fails, and what it measures, shows and writes.

#include "CompareChart.h"
#include "CompareTab.h"
#include "Decimation.h"
#include "Exporter.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "LiveLink.h"
#include "LogGen.h"
#include "LogLoader.h"
#include "LogModel.h"
#include "LogTab.h"
#include "MainWindow.h"
#include "PortClaim.h"
#include "PortController.h"
#include "PortDialog.h"
#include "TableModels.h"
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

namespace {

struct Point
{
    long seconds;
    int tenths;
};
using Points = std::vector<Point>;

std::string logOf(const Points &points)
{
    std::string log;
    for (const Point &p : points) {
        const int raw = p.tenths + 8192;
        log += loggen::entry(int(p.seconds / 3600), int(p.seconds / 60 % 60), int(p.seconds % 60), raw / 64, raw % 64);
    }
    return log;
}

std::unique_ptr<LogModel> modelOf(const std::string &log)
{
    auto model = std::make_unique<LogModel>();
    QByteArray bytes = QByteArray::fromStdString(log);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::atomic<bool> cancel {false};
    loadLog(buffer, *model, cancel);
    return model;
}

// A device that gives its bytes, then fails, as a card with a bad sector.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray bytes, qint64 failAt)
        : m_bytes(std::move(bytes))
        , m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (m_at >= m_failAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(size, m_failAt - m_at);
        std::memcpy(data, m_bytes.constData() + m_at, std::size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
    qint64 m_at = 0;
};

QByteArray altlog(const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(ALTLOG_SOURCE_DIR));
    process.start(QStringLiteral(ALTLOG_BINARY), args);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

const QString sample = QStringLiteral(ALTLOG_SOURCE_DIR "/examples/flight.log");

// Where a value lands in the chart's viewport.
QPoint viewPoint(FlightChart &chart, double seconds, double altitude)
{
    return chart.mapFromScene(chart.chart()->mapToScene(chart.chart()->mapToPosition(QPointF(seconds, altitude))));
}

// A chart of model in a window of its own, on screen before it is clicked.
bool shown(FlightChart &chart, const LogModel *model)
{
    chart.resize(800, 500);
    chart.show();
    chart.setModel(model);
    return QTest::qWaitForWindowExposed(&chart);
}

QStringList row(QTableView *table, int r)
{
    QStringList values;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        values << table->model()->index(r, c).data().toString();
    return values;
}

// The cell of a flights or Compare table that shows key's value: found by
// the field's key, never by a place, which a new column would move.
QString cell(QTableView *table, int r, const char *key)
{
    const QAbstractItemModel *model = table->model();
    int column = -1;
    if (const auto *flights = qobject_cast<const FlightsTableModel *>(model))
        column = flights->columnOf(key);
    else if (const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(model))
        column = qobject_cast<const CompareTableModel *>(proxy->sourceModel())->columnOf(key);
    return column < 0 ? QStringLiteral("<no %1>").arg(QLatin1String(key)) : model->index(r, column).data().toString();
}

// A row of the flights table in the order of altlog -F's text table.
QStringList asAltlogRow(QTableView *table, int r)
{
    std::vector<const FlightField *> text;
    for (const FlightField &field : flightFields)
        if (field.textRank >= 0 && field.setting == 0)
            text.push_back(&field);
    std::sort(
        text.begin(), text.end(), [](const FlightField *a, const FlightField *b) { return a->textRank < b->textRank; });
    QStringList values;
    for (const FlightField *field : text)
        values << cell(table, r, field->key);
    return values;
}

// The rows of altlog -F's text table: fields parted by two spaces or more.
QList<QStringList> flightRows(const QByteArray &table)
{
    QList<QStringList> rows;
    const QList<QByteArray> lines = table.split('\n');
    for (int i = 2; i + 2 < lines.size(); ++i)
        rows << QString::fromUtf8(lines.at(i)).trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(std::vector<std::vector<QPointF>>)

namespace {

long secondsOfHours(const QByteArray &hours)
{
    return std::lround(hours.toDouble() * 3600);
}

// What a flight's curve in the Compare tab must show, from altlog's own
// output: every record of recordsCsv (altlog -f csv) from a minute before
// the flight's start to a minute after its end, at its time from the start
// and its height over the ground of flightCsv (a row of altlog -F -f csv).
// For a log whose clock never steps back near the flight.
std::vector<QPointF> fromTheLaunch(const QByteArray &recordsCsv, const QByteArray &flightCsv)
{
    const QList<QByteArray> flight = flightCsv.split(',');
    const long start = secondsOfHours(flight.at(2)), end = secondsOfHours(flight.at(3));
    const double ground = flight.at(7).toDouble();
    std::vector<QPointF> points;
    for (const QByteArray &line : recordsCsv.split('\n').mid(1)) {
        const QList<QByteArray> record = line.split(',');
        if (record.size() != 2)
            continue;
        const long t = secondsOfHours(record.at(0));
        if (t >= start - 60 && t <= end + 60)
            points.emplace_back(double(t - start), std::round((record.at(1).toDouble() - ground) * 10) / 10);
    }
    return points;
}

std::vector<QPointF> rounded(std::vector<QPointF> points)
{
    for (QPointF &p : points)
        p.setY(std::round(p.y() * 10) / 10);
    return points;
}

QByteArray csvLine(const QByteArray &csv, int line)
{
    return csv.split('\n').at(line) + '\n';
}

} // namespace

class TestView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void decimation_data();
    void decimation();
    void modelHoldsWhatAltlogReports();
    void timeIndex();
    void failedReadKeepsWhatWasRead();
    void openErrors();
    void marks_data();
    void marks();
    void clicksNeedARecord();
    void altitudeLabels_data();
    void altitudeLabels();
    void showEverything();
    void commandLine_data();
    void commandLine();
    void plotsByHand_data();
    void plotsByHand();
    void tabStates();
    void heightsKeepEveryRecord();
    void summaryOfACommaPath();
    void nearerRecordBeyondTheEdge();
    void flightCards();
    void doubleClickLeavesNoMark();
    void panels();
    void heightsChangeTheFlights();
    void exports();
    void dropOpens();
    void marksFollowTheirRecords();
    void cancelWaitingFifo();
    void manyFlightsChangeHeights();
    void windowTitle();
    void compareMargins_data();
    void compareMargins();
    void compareFlights();
    void compareManyFlights();
    void liveRecordsArrive();
    void liveFlightLands();
    void livePortFails();
    void livePortErrors_data();
    void livePortErrors();
    void liveFollows();
    void liveReconnectAndSave();
    void portDialog();
    void cardMarksAndMax();
    void cardCommandLine_data();
    void cardCommandLine();
    void cardOfAStream();
    void compareStopsAtNeighbours_data();
    void compareStopsAtNeighbours();
    void zoomOutStops();
    void readoutAcrossAStepBack_data();
    void readoutAcrossAStepBack();
    void logOperands_data();
    void logOperands();
    void columnsFitAt1024();
    void portClaimedBetweenPrograms();
    void liveEmptyReadIsNoHangUp();
    void liveCaptureOnAFullDisk();
    void liveWithoutACapture();
    void liveChoosingAFlightStopsFollowing();
    void liveQuietLineShowsTheHeldRecord();
    void launchColumns();
    void captureNames_data();
    void captureNames();

private:
    QTemporaryDir m_dir;
};

void TestView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Recent files and captures go to folders of the test's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestView::cleanupTestCase()
{
    // The captures of the live tests, in the test's own data folder.
    QDir(PortController::captureFolder()).removeRecursively();
}

void TestView::decimation_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<int>("columns");

    Points upSpike, downSpike;
    for (long t = 0; t < 100; ++t) {
        upSpike.push_back({t, t == 50 ? 3000 : 100});
        downSpike.push_back({t, t == 50 ? -3000 : 100});
    }
    Points stepBack;
    for (long t = 0; t < 60; ++t)
        stepBack.push_back({1000 + t, 10 * int(t)});
    for (long t = 0; t < 60; ++t)
        stepBack.push_back({1030 + t, 500 - 10 * int(t)});
    Points many;
    for (long t = 0; t < 20000; ++t)
        many.push_back({t, int((t * 7919) % 4001) - 1000 + (t % 977 == 0 ? 2500 : 0)});

    QTest::newRow("a lone spike up, whole log in few columns") << upSpike << -1.0 << 100.0 << 7;
    QTest::newRow("a lone spike up, zoomed far from it") << upSpike << 10.0 << 20.0 << 7;
    QTest::newRow("a lone spike up, zoomed onto it") << upSpike << 49.5 << 50.5 << 200;
    QTest::newRow("a lone spike down, whole log") << downSpike << -1.0 << 100.0 << 3;
    QTest::newRow("a step back, pieces overlapping in time") << stepBack << 990.0 << 1100.0 << 11;
    QTest::newRow("a step back, more columns than records") << stepBack << 990.0 << 1100.0 << 1000;
    QTest::newRow("one record") << Points {{100, 50}} << 0.0 << 200.0 << 50;
    QTest::newRow("two records") << Points {{100, 50}, {160, -20}} << 0.0 << 200.0 << 50;
    QTest::newRow("more records than pixels") << many << 0.0 << 20000.0 << 640;
    QTest::newRow("more records than pixels, zoomed in") << many << 5000.0 << 6500.0 << 97;
}

// Every pixel column shows its lowest and highest track record and its
// lowest and highest spike, and no line runs back across a step back.
void TestView::decimation()
{
    QFETCH(Points, points);
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(int, columns);
    const auto model = modelOf(logOf(points));
    const Plot plot = plotOf(*model, x0, x1, columns);

    const double width = (x1 - x0) / columns;
    const auto columnOf = [&](double x) { return std::min(columns - 1, int(std::floor((x - x0) / width))); };
    struct Extremes
    {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
    };
    const auto count = static_cast<std::size_t>(columns);
    std::vector<Extremes> trackWant(count), spikeWant(count), trackGot(count), spikeGot(count);
    for (const ViewRecord &r : model->records()) {
        if (r.seconds < x0 || r.seconds > x1)
            continue;
        Extremes &e = (r.spike ? spikeWant : trackWant)[std::size_t(columnOf(r.seconds))];
        e.min = std::min(e.min, r.tenths / 10.0);
        e.max = std::max(e.max, r.tenths / 10.0);
    }
    const auto see = [&](std::vector<Extremes> &got, const QPointF &p) {
        if (p.x() < x0 || p.x() > x1)
            return; // a point beyond the edge, that a line runs to
        Extremes &e = got[std::size_t(columnOf(p.x()))];
        e.min = std::min(e.min, p.y());
        e.max = std::max(e.max, p.y());
    };
    for (const auto &line : plot.lines) {
        QVERIFY(line.size() <= std::size_t(2 * columns + 2));
        for (std::size_t i = 0; i < line.size(); ++i) {
            see(trackGot, line[i]);
            // A line never runs back in time: that would join a step back.
            if (i > 0)
                QVERIFY2(line[i].x() >= line[i - 1].x(), "a line joined across a step back");
        }
    }
    for (const QPointF &p : plot.spikes)
        see(spikeGot, p);
    for (int c = 0; c < columns; ++c) {
        const auto i = std::size_t(c);
        QCOMPARE(trackGot[i].min, trackWant[i].min);
        QCOMPARE(trackGot[i].max, trackWant[i].max);
        QCOMPARE(spikeGot[i].min, spikeWant[i].min);
        QCOMPARE(spikeGot[i].max, spikeWant[i].max);
    }
}

// The sample as the command line reads it: the same records, in order, the
// same spike and the same flight.
void TestView::modelHoldsWhatAltlogReports()
{
    QFile file(sample);
    QVERIFY(file.open(QIODevice::ReadOnly));
    LogModel model;
    const std::atomic<bool> cancel {false};
    const LoadResult result = loadLog(file, model, cancel);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.bytes, file.size());
    QCOMPARE(model.csvRecords(), altlog({QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    QCOMPARE(model.csvFlights(QFile::encodeName(sample)),
        altlog({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    QCOMPARE(model.spikeCount(), std::uint64_t(1));
    QCOMPARE(model.spikes().size(), std::size_t(1));
    QCOMPARE(model.spikes().at(0).tenths, std::int16_t(-8000));
    QCOMPARE(model.recordCount(), model.records().size());
    // 8 bytes a record, a bit to tell the curves apart; a piece and a
    // flight or two.
    QVERIFY(model.bytes() <= model.recordCount() * 9 + 512);
}

// The extremes of any time range, whatever order the seconds came in.
void TestView::timeIndex()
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
void TestView::failedReadKeepsWhatWasRead()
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

// A log that cannot be opened is named with its reason, and the other tabs
// stay.
void TestView::openErrors()
{
    MainWindow window;
    window.openLogs({sample});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(window.tabCount(), 1);

    const QString missing = m_dir.filePath(QStringLiteral("missing.log"));
    window.openLogs({missing});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(window.tabCount(), 1);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(missing + QStringLiteral(": No such file")),
        qPrintable(window.statusBar()->currentMessage()));

    window.openLogs({m_dir.path()});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(window.tabCount(), 1);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(m_dir.path() + QStringLiteral(": ")),
        qPrintable(window.statusBar()->currentMessage()));
}

void TestView::marks_data()
{
    QTest::addColumn<int>("a"); // the record clicked for A, or -1
    QTest::addColumn<int>("b"); // shift-clicked for B, or -1
    QTest::addColumn<QStringList>("readout");
    const QString a0 = QStringLiteral("A  10:00:00  10.0 m"), b2 = QStringLiteral("B  10:01:40  35.0 m");
    QTest::newRow("A alone: its clock time and altitude") << 0 << -1 << QStringList {a0};
    QTest::newRow("A before B: 1:40, 25.0 up, 0.25 a second")
        << 0 << 2 << QStringList {a0, b2, QStringLiteral("Δt 1:40   Δh +25.0 m   0.25 m/s")};
    QTest::newRow("B before A: the same difference and rate, earlier to later")
        << 2 << 0
        << QStringList {QStringLiteral("A  10:01:40  35.0 m"), QStringLiteral("B  10:00:00  10.0 m"),
               QStringLiteral("Δt 1:40   Δh +25.0 m   0.25 m/s")};
    QTest::newRow("both on one record: no rate, never nan")
        << 1 << 1
        << QStringList {QStringLiteral("A  10:00:50  20.0 m"), QStringLiteral("B  10:00:50  20.0 m"),
               QStringLiteral("Δt 0:00   Δh 0.0 m   -")};
    QTest::newRow("a fall too slow to show in two decimals: 0.00, never -0.00")
        << 4 << 5
        << QStringList {QStringLiteral("A  10:03:20  37.0 m"), QStringLiteral("B  10:05:00  36.9 m"),
               QStringLiteral("Δt 1:40   Δh -0.1 m   0.00 m/s")};
}

// Clicks on a small climb, and the readout box that they fill.
void TestView::marks()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QStringList, readout);
    const Points points {{36000, 100}, {36050, 200}, {36100, 350}, {36150, 360}, {36200, 370}, {36300, 369}};
    const auto model = modelOf(logOf(points));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    // Focus first: the click that gives it marks nothing.
    chart.setFocus(Qt::OtherFocusReason);
    const auto at = [&](int i) {
        return viewPoint(chart, double(points[std::size_t(i)].seconds), points[std::size_t(i)].tenths / 10.0);
    };
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, at(a));
    if (b >= 0)
        QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(b));
    // Places among the valid records.
    QCOMPARE(chart.marks().at(0), long(a));
    QCOMPARE(chart.marks().at(1), long(b));
    QCOMPARE(chart.marks().readoutLines(), readout);
    chart.clearMarks();
    QCOMPARE(chart.marks().at(0), -1L);
    QCOMPARE(chart.marks().readoutLines(), QStringList());
}

// A click needs a record within reach: in an empty place it marks nothing,
// and the click that gives the chart the keyboard marks nothing either.
void TestView::clicksNeedARecord()
{
    const auto model = modelOf(logOf({{36000, 100}, {36600, 100}, {37200, 2000}}));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.setFocus(Qt::OtherFocusReason);
    // Midway in time and height between the records: hundreds of pixels off.
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(chart, 36900, 100.0));
    QCOMPARE(chart.marks().at(0), -1L);
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(chart, 36600, 10.0));
    QCOMPARE(chart.marks().at(0), 1L);

    chart.clearMarks();
    chart.clearFocus();
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(chart, 36600, 10.0));
    QVERIFY(chart.hasFocus());
    QCOMPARE(chart.marks().at(0), -1L);
}

void TestView::altitudeLabels_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("labels"); // empty: only checked to be whole and distinct
    QTest::newRow("the whole range: whole metres") << 0.0 << 400.0 << QStringList();
    QTest::newRow("a few metres: whole or halves, each label its own") << 35.0 << 40.0 << QStringList();
    QTest::newRow("half a metre of ground noise: tenths")
        << 37.65 << 38.15
        << QStringList {QStringLiteral("37.7"), QStringLiteral("37.8"), QStringLiteral("37.9"), QStringLiteral("38.0"),
               QStringLiteral("38.1")};
}

// The altitude axis never repeats a label: its decimals follow the ticks.
void TestView::altitudeLabels()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QStringList, labels);
    const auto model = modelOf(logOf({{36000, 379}, {36010, 380}}));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.setRange(36000, 36010, low, high);
    const QStringList shown = chart.altitudeLabels();
    QVERIFY2(shown.size() >= 3, qPrintable(shown.join(QLatin1Char(' '))));
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    if (!labels.isEmpty())
        QCOMPARE(shown, labels);
    if (high - low > 100)
        QVERIFY2(!shown.join(QString()).contains(QLatin1Char('.')), qPrintable(shown.join(QLatin1Char(' '))));
}

// Show Everything frames the spikes too, which Fit leaves out.
void TestView::showEverything()
{
    const auto model = modelOf(logOf({{36000, 100}, {36010, 110}, {36020, -8000}, {36030, 120}, {36040, 130}}));
    QCOMPARE(model->spikeCount(), std::uint64_t(1));
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(model.get());
    QVERIFY(chart.range().top() > -100);
    chart.showEverything();
    QVERIFY(chart.range().top() < -800 && chart.range().bottom() > 13);
}

// The command line, before any window: a mistyped option, and no display.
void TestView::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QString>("x11"); // DISPLAY, when set
    const QByteArray tryHelp = "Try 'altlog-view --help' for more information.\n";
    QTest::newRow("an unknown option is a usage error, not a log")
        << QStringList {QStringLiteral("-x")} << true << 2 << "altlog-view: unknown option '-x'\n" + tryHelp
        << QString();
    QTest::newRow("an unknown long option") << QStringList {sample, QStringLiteral("--nope")} << true << 2
                                            << "altlog-view: unknown option '--nope'\n" + tryHelp << QString();
    QTest::newRow("a speed that is no standard rate")
        << QStringList {QStringLiteral("--baud=9601"), sample} << true << 2
        << "altlog-view: unsupported speed '9601'\n" + tryHelp << QString();
    QTest::newRow("a speed with a sign") << QStringList {QStringLiteral("--baud"), QStringLiteral("+9600")} << true << 2
                                         << "altlog-view: unsupported speed '+9600'\n" + tryHelp << QString();
    QTest::newRow("--baud without its value")
        << QStringList {QStringLiteral("--baud")} << true << 2
        << "altlog-view: option '--baud' requires an argument\n" + tryHelp << QString();
    QTest::newRow("no display: said plainly, not Qt's abort")
        << QStringList {sample} << false << 1
        << QByteArray("altlog-view: no display to open (DISPLAY and WAYLAND_DISPLAY are not set)\n") << QString();
    QTest::newRow("--version needs no display")
        << QStringList {QStringLiteral("--version")} << false << 0 << QByteArray() << QString();
    QTest::newRow("a display that cannot be reached: one line, not Qt's abort")
        << QStringList {sample} << false << 1 << QByteArray("altlog-view: cannot open the display ':987'\n")
        << QStringLiteral(":987");
    QTest::newRow("-platform without its value: the same, not an abort")
        << QStringList {QStringLiteral("-platform")} << false << 1
        << QByteArray("altlog-view: cannot open the display ':987'\n") << QStringLiteral(":987");
    QTest::newRow("a name beginning with - is an option")
        << QStringList {QStringLiteral("-trim.log")} << true << 2
        << "altlog-view: unknown option '-trim.log'\n" + tryHelp << QString();
    QTest::newRow("after --, a name beginning with - is a log: no usage error")
        << QStringList {QStringLiteral("--"), QStringLiteral("-trim.log")} << false << 1
        << QByteArray("altlog-view: no display to open (DISPLAY and WAYLAND_DISPLAY are not set)\n") << QString();
}

void TestView::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QFETCH(QString, x11);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!x11.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), x11);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ALTLOG_VIEW_BINARY), args);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(), err);
    QCOMPARE(process.exitCode(), status);
}

void TestView::doubleClickLeavesNoMark()
{
    const auto model = modelOf(logOf({{36000, 100}, {36050, 200}, {36100, 350}}));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.setRange(36040, 36110, 0, 50);
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(chart, 36050, 20.0));
    QCOMPARE(chart.marks().at(0), -1L);
    QCOMPARE(chart.marks().at(1), -1L);
    // And it fits: the whole track is in view again.
    QVERIFY(chart.range().left() < 36000 && chart.range().right() > 36100);
}

// The side panel shows what the command line prints, field by field.
void TestView::panels()
{
    MainWindow window;
    window.openLogs({sample});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    LogTab *tab = window.currentTab();
    QVERIFY(tab);

    // What altlog --summary counts, in a flier's words and clock times.
    const QList<QByteArray> values = altlog({QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("csv"), sample})
                                         .split('\n')
                                         .at(1)
                                         .split(',');
    const auto clock = [](const QByteArray &hours) { return clockTime(double(secondsOfHours(hours))); };
    const auto metres = [](const QByteArray &altitude) {
        return QString::number(altitude.toDouble(), 'f', 1) + QStringLiteral(" m");
    };
    const QStringList want[] = {{QStringLiteral("records"), QString::fromUtf8(values.at(1))},
        {QStringLiteral("left out (out of range)"), QString::fromUtf8(values.at(2))},
        {QStringLiteral("bytes skipped"), QString::fromUtf8(values.at(4))},
        {QStringLiteral("cut short at the end"), values.at(3) == "0" ? QStringLiteral("no") : QStringLiteral("yes")},
        {QStringLiteral("clock steps back"), QString::fromUtf8(values.at(7))},
        {QStringLiteral("first record"), clock(values.at(5)) + QStringLiteral("   ") + metres(values.at(8))},
        {QStringLiteral("last record"), clock(values.at(6))},
        {QStringLiteral("lowest record"), metres(values.at(9)) + QStringLiteral(" at ") + clock(values.at(10))},
        {QStringLiteral("highest record"), metres(values.at(11)) + QStringLiteral(" at ") + clock(values.at(12))},
        {QStringLiteral("spikes among them"), QStringLiteral("1")}};
    QTableView *summary = tab->summaryTable();
    QCOMPARE(summary->model()->rowCount(), int(std::size(want)));
    for (int r = 0; r < int(std::size(want)); ++r)
        QCOMPARE(row(summary, r), want[r]);

    // The sample's one flight, as a flier reads it, then the hours.
    QCOMPARE(tab->flightsTable()->model()->rowCount(), 1);
    QCOMPARE(row(tab->flightsTable(), 0),
        QStringList({QStringLiteral("1"), QStringLiteral("10:13:56"), QStringLiteral("41:56"), QStringLiteral("42:04"),
            QStringLiteral("357.300"), QStringLiteral("yes"), QStringLiteral("10.23222222"),
            QStringLiteral("10.93111111"), QStringLiteral("10.57555556"), QStringLiteral("37.700")}));
}

// A height set in the panel gives the flights that altlog -F --above gives.
void TestView::heightsChangeTheFlights()
{
    MainWindow window;
    window.openLogs({sample});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    LogTab *tab = window.currentTab();
    QVERIFY(tab);
    for (const char *above : {"300", "340", "400", "5"}) {
        tab->aboveBox()->setValue(QByteArray(above).toDouble());
        const QList<QStringList> flights
            = flightRows(altlog({QStringLiteral("-F"), QStringLiteral("--above=") + QLatin1String(above), sample}));
        QCOMPARE(tab->flightsTable()->model()->rowCount(), int(flights.size()));
        for (int r = 0; r < flights.size(); ++r)
            QCOMPARE(asAltlogRow(tab->flightsTable(), r), flights.at(r));
    }
    tab->spikeBox()->setValue(1000);
    QCOMPARE(tab->model().spikeCount(), std::uint64_t(1)); // the -800 record jumps more than 1000 m
    tab->spikeBox()->setValue(0.5);
    QVERIFY(tab->model().spikeCount() > 1);

    // A round's maximum: the table's two more columns, and the export that
    // altlog -F -f csv --max writes.
    tab->spikeBox()->setValue(50);
    tab->maxBox()->setValue(2400);
    // Beside the heights, where a flier reads them first.
    QCOMPARE(cell(tab->flightsTable(), 0, "maxed"), QStringLiteral("yes"));
    QCOMPARE(cell(tab->flightsTable(), 0, "height_at_max"), QStringLiteral("82.600"));
    QCOMPARE(cell(tab->flightsTable(), 0, "landed"), QStringLiteral("yes"));
    QCOMPARE(tab->csvFlights(),
        altlog(
            {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=2400"), sample}));
    tab->maxBox()->setValue(0);
    QCOMPARE(tab->flightsTable()->model()->columnCount(), 10);
}

// The files written are altlog's bytes; one that cannot be written says why.
void TestView::exports()
{
    MainWindow window;
    window.openLogs({sample});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    const QString records = m_dir.filePath(QStringLiteral("records.csv"));
    const QString flights = m_dir.filePath(QStringLiteral("flights.csv"));
    const QString picture = m_dir.filePath(QStringLiteral("chart.png"));
    QVERIFY(window.exporter()->write(Exporter::Records, records));
    QVERIFY(window.exporter()->write(Exporter::Flights, flights));
    QVERIFY(window.exporter()->write(Exporter::Picture, picture));
    QFile r(records), f(flights);
    QVERIFY(r.open(QIODevice::ReadOnly) && f.open(QIODevice::ReadOnly));
    QCOMPARE(r.readAll(), altlog({QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    QCOMPARE(f.readAll(), altlog({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    const QImage image(picture);
    QCOMPARE(image.size(), window.currentTab()->chart()->size());

    const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder/x.csv"));
    QVERIFY(!window.exporter()->write(Exporter::Records, nowhere));
    QVERIFY2(window.statusBar()->currentMessage().startsWith(nowhere + QStringLiteral(": ")),
        qPrintable(window.statusBar()->currentMessage()));
}

void TestView::dropOpens()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sample)});
    // As a drag arrives: it enters, then drops.
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(window.tabCount(), 1);
    QCOMPARE(window.currentTab()->path(), sample);
}

// A mark names its record among the log's valid records: a change of the
// heights that rebuilds the track leaves it there, or clears it when its
// record became a spike, and the readout follows.
void TestView::marksFollowTheirRecords()
{
    // 0.0, a climb to the top at 30 s, then down; at a spike height of 0.1
    // only the top leaves both neighbours the opposite ways.
    LogTab tab(QStringLiteral("climb.log"),
        modelOf(logOf({{0, 0}, {10, 0}, {20, 100}, {30, 300}, {40, 250}, {50, 100}, {60, 0}, {70, 0}})));
    tab.resize(1000, 600);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    FlightChart *chart = tab.chart();
    QSignalSpy readouts(chart, &FlightChart::marksChanged);
    QSignalSpy notices(chart, &FlightChart::notice);
    chart->setMark(0, 2);
    chart->setMark(1, 3);
    QCOMPARE(chart->marks().readoutLines().last(), QStringLiteral("Δt 0:10   Δh +20.0 m   2.00 m/s"));

    tab.spikeBox()->setValue(0.1);
    QCOMPARE(tab.model().spikeCount(), std::uint64_t(1));
    QCOMPARE(chart->marks().at(0), 2L);
    QCOMPARE(chart->marks().at(1), -1L);
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.last().at(0).toString().contains(QStringLiteral("Mark B cleared")));
    QCOMPARE(readouts.last().at(0).toString(), QStringLiteral("A  0:00:20  10.0 m"));
    // The redraw reads the marks through the rebuilt track (ASan watches).
    QVERIFY(!chart->grab().isNull());

    // A mark past the spike: its place in the track moved, its record not.
    chart->setMark(1, 7);
    const QString readout = QStringLiteral("A  0:00:20  10.0 m\nB  0:01:10  0.0 m\nΔt 0:50   Δh -10.0 m   -0.20 m/s");
    QCOMPARE(chart->marks().readout(), readout);
    tab.spikeBox()->setValue(50);
    QCOMPARE(tab.model().spikeCount(), std::uint64_t(0));
    QCOMPARE(chart->marks().readout(), readout);
    for (const double above : {0.1, 25.0, 5.0}) {
        tab.aboveBox()->setValue(above);
        QCOMPARE(chart->marks().at(0), 2L);
        QCOMPARE(chart->marks().at(1), 7L);
        QCOMPARE(readouts.last().at(0).toString(), readout);
    }
    QCOMPARE(notices.count(), 1);
    QVERIFY(!chart->grab().isNull());
}

// A FIFO with no writer: Cancel ends the wait in open and in read, and a
// window closed meanwhile does not wait for its reader.
void TestView::cancelWaitingFifo()
{
    const QString fifo = m_dir.filePath(QStringLiteral("nowriter.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    {
        MainWindow window;
        window.openLogs({fifo});
        QVERIFY(window.isLoading());
        QPushButton *cancel = nullptr;
        for (QPushButton *button : window.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 5000);
        QCOMPARE(window.tabCount(), 0);
        QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("cancelled")),
            qPrintable(window.statusBar()->currentMessage()));
    }
    QElapsedTimer timer;
    timer.start();
    {
        MainWindow window;
        window.openLogs({fifo});
        QVERIFY(window.isLoading());
    }
    // Gone with its window; a wait for the writer would never end.
    QVERIFY2(timer.elapsed() < 5000, "the window waited for its reader");
}

// 100,000 flights: a change of the heights gives the rows anew. The days'
// flights reach 50 to 230 m over the field, ten heights in turn.
void TestView::manyFlightsChangeHeights()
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

// The title names the current tab's log.
void TestView::windowTitle()
{
    const QString other = m_dir.filePath(QStringLiteral("other.log"));
    QVERIFY(QFile::copy(sample, other));
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("altlog-view"));
    window.openLogs({sample, other});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(window.windowTitle(), QStringLiteral("other.log — altlog-view"));
    window.findChild<QTabWidget *>()->setCurrentIndex(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("flight.log — altlog-view"));
    window.findChild<QTabWidget *>()->tabCloseRequested(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("other.log — altlog-view"));
    window.findChild<QTabWidget *>()->tabCloseRequested(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("altlog-view"));
}

using Lines = std::vector<std::vector<QPointF>>;

void TestView::plotsByHand_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("zoomed in: the line runs on to the records beyond both edges") << Points {{0, 100}, {100, 200},
        {200, 300}} << 50.0 << 150.0 << Lines {{QPointF(0, 10), QPointF(100, 20), QPointF(200, 30)}};
    QTest::newRow("two records in one second: one line, a vertical step between them") << Points {{100, 100},
        {100, 500}, {110, 200}} << 90.0 << 120.0 << Lines {{QPointF(100, 10), QPointF(100, 50), QPointF(110, 20)}};
    QTest::newRow("a step back of the clock: two lines, never one run back")
        << Points {{100, 100}, {110, 200}, {105, 300}, {115, 400}} << 90.0 << 120.0
        << Lines {{QPointF(100, 10), QPointF(110, 20)}, {QPointF(105, 30), QPointF(115, 40)}};
}

// What the chart draws, stated by hand for records fewer than its columns.
void TestView::plotsByHand()
{
    QFETCH(Points, points);
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(Lines, lines);
    const auto model = modelOf(logOf(points));
    const Plot plot = plotOf(*model, x0, x1, 300);
    Lines drawn;
    for (const auto &line : plot.lines)
        if (!line.empty())
            drawn.push_back(line);
    QCOMPARE(drawn, lines);
    QVERIFY(plot.spikes.empty());
}

// A good log opens as a plain tab with no warning; a read that fails gets
// "(incomplete)" and a warning that names the reason.
void TestView::tabStates()
{
    MainWindow window;
    window.openLogs({sample});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    auto *tabs = window.findChild<QTabWidget *>();
    QCOMPARE(tabs->tabText(0), QStringLiteral("flight.log"));
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 0);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Read ") + sample);

    // Opens, then fails at its first read: address 0 of this process.
    window.openLogs({QStringLiteral("/proc/self/mem")});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("mem (incomplete)"));
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);
    QCOMPARE(window.statusBar()->currentMessage(),
        QStringLiteral("/proc/self/mem: Input/output error; showing what was read before the error"));
}

// A change of height rebuilds the curves from the records kept: none is
// lost, the last included, and a flight still in the air at the log's end
// stays, in the chart and in the exports.
void TestView::heightsKeepEveryRecord()
{
    // On the ground at 0.0, then up to 100.0 and still there at the end.
    LogTab tab(QStringLiteral("aloft.log"), modelOf(logOf({{0, 0}, {10, 0}, {20, 1000}, {30, 1000}, {40, 1000}})));
    const QByteArray records = "hours,altitude\n"
                               "0.00000000,0.000\n0.00277778,0.000\n0.00555556,100.000\n"
                               "0.00833333,100.000\n0.01111111,100.000\n";
    const QByteArray flights = "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                               "max_altitude_hours,max_height,records,spikes\n"
                               "aloft.log,1,0.00555556,0.01111111,20,,0,0.000,100.000,0.00555556,100.000,3,0\n";
    QCOMPARE(tab.csvRecords(), records);
    QCOMPARE(tab.csvFlights(), flights);
    for (const double above : {20.0, 5.0}) {
        tab.aboveBox()->setValue(above);
        QCOMPARE(tab.model().track().size(), std::size_t(5));
        QCOMPARE(tab.model().track().at(4).seconds, std::uint32_t(40));
        QCOMPARE(tab.csvRecords(), records);
        QCOMPARE(tab.csvFlights(), flights);
        QCOMPARE(tab.flightsTable()->model()->rowCount(), 1);
        QCOMPARE(row(tab.flightsTable(), 0).at(5), QStringLiteral("no"));
    }
    // The chart draws the last record too.
    const Plot plot = plotOf(tab.model(), 0, 50, 100);
    QCOMPARE(plot.lines.size(), std::size_t(1));
    QCOMPARE(plot.lines[0].back(), QPointF(40, 100));
}

// The summary panel of a log whose name holds a comma, stated by hand.
void TestView::summaryOfACommaPath()
{
    const QString comma = m_dir.filePath(QStringLiteral("a,b.log"));
    QVERIFY(QFile::copy(sample, comma));
    MainWindow window;
    window.openLogs({comma});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QTableView *summary = window.currentTab()->summaryTable();
    const QStringList want[] = {{QStringLiteral("records"), QStringLiteral("681")},
        {QStringLiteral("left out (out of range)"), QStringLiteral("9")},
        {QStringLiteral("bytes skipped"), QStringLiteral("126")},
        {QStringLiteral("cut short at the end"), QStringLiteral("no")},
        {QStringLiteral("clock steps back"), QStringLiteral("1")},
        {QStringLiteral("first record"), QStringLiteral("10:12:00   37.8 m")},
        {QStringLiteral("last record"), QStringLiteral("10:58:00")},
        {QStringLiteral("lowest record"), QStringLiteral("-800.0 m at 16:12:00")},
        {QStringLiteral("highest record"), QStringLiteral("395.0 m at 10:34:32")},
        {QStringLiteral("spikes among them"), QStringLiteral("1")}};
    QCOMPARE(summary->model()->rowCount(), int(std::size(want)));
    for (int r = 0; r < int(std::size(want)); ++r)
        QCOMPARE(row(summary, r), want[r]);
}

// The nearer record wins for a hover and a mark, also when it lies past the
// view's right edge.
void TestView::nearerRecordBeyondTheEdge()
{
    const auto model = modelOf(logOf({{36000, 100}, {36985, 100}, {37008, 100}}));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.setFocus(Qt::OtherFocusReason);
    chart.setRange(36000, 37000, 0, 20);
    QSignalSpy hovers(&chart, &FlightChart::hovered);
    const QPoint edge = viewPoint(chart, 36999, 10.0);
    QTest::mouseMove(chart.viewport(), edge);
    QTRY_VERIFY(!hovers.isEmpty());
    // A clock time and metres, as the readout says them.
    QCOMPARE(hovers.last().at(0).toString(), QStringLiteral("10:16:48  10.0 m"));
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    QCOMPARE(chart.marks().at(0), 2L);
    // Over empty space, far from every record, the hover says nothing.
    QTest::mouseMove(chart.viewport(), viewPoint(chart, 36500, 18.0));
    QTRY_COMPARE(hovers.last().at(0).toString(), QString());
}

namespace {

QByteArray poppler(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

// A card per flight as PDF: its numbers as altlog -F prints them, the
// command line, the version, on A4; chosen flights in order; a folder that
// cannot be written named with its reason.
void TestView::flightCards()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    // The title's date, known: the log's time and the zone are the test's.
    qputenv("TZ", "UTC");
    tzset();
    const QString log = m_dir.filePath(QStringLiteral("card flight.log"));
    QVERIFY(QFile::copy(sample, log));
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(
            QDateTime(QDate(2026, 6, 1), QTime(12, 0, 5), Qt::UTC), QFileDevice::FileModificationTime));
    }
    MainWindow window;
    window.openLogs({log});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    const QString pdf = m_dir.filePath(QStringLiteral("cards.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    const QByteArray info = poppler(QStringLiteral("pdfinfo"), {pdf});
    const auto pages = [](const QByteArray &pdfInfo) {
        return QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(pdfInfo))
            .captured(1);
    };
    QCOMPARE(pages(info), QStringLiteral("1"));
    QVERIFY2(info.contains("(A4)"), info.constData());
    // Words in their order, however the layout spaces them.
    const QString text
        = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
              .simplified();
    for (const QString &want : {QStringLiteral("card flight.log — flight 1 of 1"),
             QStringLiteral("log modified 2026-06-01 12:00:05"), QStringLiteral("start 10:13:56 10.23222222 h"),
             QStringLiteral("end 10:55:52 10.93111111 h"), QStringLiteral("41:56"), QStringLiteral("42:04"),
             QStringLiteral("357.300"), QStringLiteral("395.000"), QStringLiteral("37.700"), QStringLiteral("620"),
             QStringLiteral("altlog -F --above=5.0 --spike=50.0 -- '") + log + QLatin1Char('\''),
             QStringLiteral("altlog-view " ALTLOG_VERSION), QStringLiteral("page 1")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" not in:\n") + text));

    // Five flights, three chosen: three pages, in the table's order.
    const QString days = m_dir.filePath(QStringLiteral("days5.log"));
    QFile file(days);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(loggen::days(5)));
    file.close();
    window.openLogs({days});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QTableView *table = window.currentTab()->flightsTable();
    for (const int r : {4, 0, 2})
        table->selectionModel()->select(
            table->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    QCOMPARE(pages(poppler(QStringLiteral("pdfinfo"), {pdf})), QStringLiteral("3"));
    const QString chosen = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    const auto first = chosen.indexOf(QStringLiteral("flight 1 of 5")),
               third = chosen.indexOf(QStringLiteral("flight 3 of 5")),
               fifth = chosen.indexOf(QStringLiteral("flight 5 of 5"));
    QVERIFY2(first >= 0 && first < third && third < fifth, qPrintable(chosen));
    QVERIFY(!chosen.contains(QStringLiteral("flight 2 of 5")));

    const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder/cards.pdf"));
    QVERIFY(!window.exporter()->write(Exporter::Cards, nowhere));
    QVERIFY2(window.statusBar()->currentMessage().startsWith(nowhere + QStringLiteral(": ")),
        qPrintable(window.statusBar()->currentMessage()));
}

QTEST_MAIN(TestView)
#include "tst_view.moc"

void TestView::compareMargins_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<long>("firstShown"); // seconds from the launch
    QTest::addColumn<long>("lastShown");

    // A launch at 1000 s from 10 m to 60 m, a glide, the last airborne
    // record at 1099 s and a landing at 1100 s.
    const auto flight = [](long groundFrom, long groundTo) {
        Points points;
        for (long t = groundFrom; t < 1000; ++t)
            points.push_back({t, 100});
        for (long t = 1000; t <= 1010; ++t)
            points.push_back({t, 200 + 40 * int(t - 1000)});
        for (long t = 1011; t < 1100; ++t)
            points.push_back({t, 600 - 5 * int(t - 1010)});
        for (long t = 1100; t <= groundTo; ++t)
            points.push_back({t, 100});
        return points;
    };
    QTest::newRow("records 60 s out are drawn, 61 s out not") << flight(900, 1200) << -60L << 159L;
    QTest::newRow("the log begins 59 s before the launch") << flight(941, 1200) << -59L << 159L;
    QTest::newRow("the log ends 59 s after the last airborne record") << flight(900, 1158) << -60L << 158L;
    Points before;
    for (long t = 2000; t <= 2010; ++t)
        before.push_back({t, 100});
    const Points after = flight(980, 1200);
    before.insert(before.end(), after.begin(), after.end());
    QTest::newRow("a step back 20 s before the launch stops the margin") << before << -20L << 159L;
    // No landing: the log ends with the last airborne record, or its clock
    // steps back while the model is in the air.
    QTest::newRow("still in the air at the log's end") << flight(900, 1099) << -60L << 99L;
    Points stepInTheAir = flight(900, 1099);
    for (long t = 500; t <= 520; ++t)
        stepInTheAir.push_back({t, 100});
    QTest::newRow("a step back in the air ends the flight") << stepInTheAir << -60L << 99L;
    Points stepAfter = flight(900, 1110);
    for (long t = 500; t <= 520; ++t)
        stepAfter.push_back({t, 100});
    QTest::newRow("a step back 11 s after the last airborne record stops it") << stepAfter << -60L << 110L;
}

// A flight is drawn from a minute before its launch to a minute after its
// last airborne record, but never across a step back of the clock.
void TestView::compareMargins()
{
    QFETCH(Points, points);
    QFETCH(long, firstShown);
    QFETCH(long, lastShown);
    const auto model = modelOf(logOf(points));
    QCOMPARE(model->flights().size(), std::size_t(1));
    const Flight &flight = model->flights().front();
    QCOMPARE(flight.startSeconds, 1000U);
    QCOMPARE(flight.endSeconds, 1099U);
    // Its airborne records, whatever ended it: a landing, a step back, or
    // the log's end.
    const auto [first, end] = model->flightTrack(0);
    QCOMPARE(model->track().at(first).seconds, 1000U);
    QCOMPARE(model->track().at(end - 1).seconds, 1099U);
    QCOMPARE(end - first, std::size_t(flight.records));
    const auto [from, to] = flightWithMargins(*model, 0, CompareChart::marginSeconds);
    QCOMPARE(long(model->track().at(from).seconds) - 1000, firstShown);
    QCOMPARE(long(model->track().at(to - 1).seconds) - 1000, lastShown);
}

// The Compare tab over two logs: the flights of both with the command
// line's numbers, curves of the flights' own records from their launch,
// and rows, curves and exports that follow each log's heights and tabs.
void TestView::compareFlights()
{
    const QString trims = m_dir.filePath(QStringLiteral("trims.log"));
    {
        QFile file(trims);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(loggen::trims()));
    }
    MainWindow window;
    window.resize(1400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openLogs({sample, trims});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    auto *tabs = window.findChild<QTabWidget *>();

    // Ctrl+K opens one Compare tab, and later brings it to the front.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    CompareTab *compare = window.compareTab();
    QVERIFY(compare);
    tabs->setCurrentIndex(0);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(window.compareTab(), compare);
    QCOMPARE(tabs->currentWidget(), compare);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(window.windowTitle(), QStringLiteral("Compare — altlog-view"));

    // Both logs' flights, with altlog -F's values.
    QTableView *table = compare->table();
    QCOMPARE(table->model()->rowCount(), 4);
    const QList<QStringList> trimsRows = flightRows(altlog({QStringLiteral("-F"), trims}));
    QCOMPARE(trimsRows.size(), 3);
    QCOMPARE(table->model()->index(2, CompareTableModel::Log).data().toString(), QStringLiteral("trims.log"));
    for (const char *key : {"flight", "duration", "duration_max", "max_height"})
        QCOMPARE(cell(table, 2, key), trimsRows.at(1).at(flightField(key)->textRank));
    QCOMPARE(table->model()->index(2, compare->tableModel()->columnOf("flight") + 1).data().toString(),
        QStringLiteral("10:22:02"));
    for (int r = 0; r < 4; ++r)
        compare->setChecked(r, true);
    const QStringList csv = {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv")};
    const QByteArray sampleFlights = altlog(csv + QStringList {sample});
    const QByteArray trimsFlights = altlog(csv + QStringList {trims});
    QCOMPARE(compare->csvChecked(), sampleFlights + trimsFlights.mid(trimsFlights.indexOf('\n') + 1));
    QCOMPARE(compare->chart()->curveCount(), std::size_t(4));
    QCOMPARE(compare->chart()->curve(3).name, QStringLiteral("trims.log #3"));

    // Sorted by a header: the export follows the table's order.
    table->sortByColumn(compare->tableModel()->columnOf("max_height"), Qt::DescendingOrder);
    QCOMPARE(compare->csvChecked(),
        csvLine(sampleFlights, 0) + csvLine(sampleFlights, 1) + csvLine(trimsFlights, 2) + csvLine(trimsFlights, 1)
            + csvLine(trimsFlights, 3));
    table->sortByColumn(-1, Qt::AscendingOrder);
    QCOMPARE(row(table, 0).at(1), QStringLiteral("flight.log"));

    // Two flights checked: each curve is its flight's records from the
    // launch, a minute of ground on each side.
    compare->setChecked(0, false);
    compare->setChecked(2, false);
    QCOMPARE(compare->chart()->curveCount(), std::size_t(2));
    const QByteArray trimsRecords = altlog({QStringLiteral("-f"), QStringLiteral("csv"), trims});
    for (int c = 0; c < 2; ++c) {
        const std::vector<QPointF> expected = fromTheLaunch(trimsRecords, csvLine(trimsFlights, c == 0 ? 1 : 3));
        QVERIFY(expected.size() > 250 && int(expected.size()) < compare->chart()->plotColumns());
        QCOMPARE(expected.front().x(), -60.0);
        QCOMPARE(rounded(compare->chart()->points(std::size_t(c))), expected);
    }
    // Distinct colours.
    QVERIFY(compare->chart()->curve(0).pen.color() != compare->chart()->curve(1).pen.color());

    // Other heights in one log's panel: its rows and its curve anew. Its
    // first flight keeps its check; its third, below the new height, goes.
    window.tab(1)->aboveBox()->setValue(50.5);
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(compare->chart()->curveCount(), std::size_t(1));
    const QByteArray higher = altlog(csv + QStringList {QStringLiteral("--above=50.5"), trims});
    QCOMPARE(compare->chart()->points(0).front().x(), -60.0);
    QCOMPARE(rounded(compare->chart()->points(0)), fromTheLaunch(trimsRecords, csvLine(higher, 1)));
    // Two logs at different heights, one with a maximum: each row as altlog
    // writes it for its log, the other's maximum columns left empty.
    window.tab(0)->maxBox()->setValue(2400);
    compare->setChecked(0, true);
    const QByteArray withMax = altlog(csv + QStringList {QStringLiteral("--max=2400"), sample});
    QByteArray trimsRow = csvLine(higher, 1);
    trimsRow.insert(trimsRow.size() - 1, ",,,");
    QCOMPARE(compare->csvChecked(), withMax + trimsRow);
    QCOMPARE(table->model()->columnCount(), 9);
    QCOMPARE(cell(table, 1, "maxed"), QString());
    QCOMPARE(cell(table, 1, "height_at_max"), QString());

    // Closing a log takes its flights out of the table and the chart.
    tabs->tabCloseRequested(0);
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(compare->chart()->curveCount(), std::size_t(1));
    QCOMPARE(compare->chart()->curve(0).name, QStringLiteral("trims.log #1"));
    QCOMPARE(compare->csvChecked(), csvLine(higher, 0) + csvLine(higher, 1));
    QCOMPARE(table->model()->columnCount(), 7);

    // The picture and the checked flights are the Compare tab's exports.
    const QString picture = m_dir.filePath(QStringLiteral("compare.png"));
    const QString flights = m_dir.filePath(QStringLiteral("compare.csv"));
    QVERIFY(window.exporter()->write(Exporter::Picture, picture));
    QCOMPARE(QImage(picture).size(), compare->chart()->size());
    QVERIFY(window.exporter()->write(Exporter::Flights, flights));
    QFile written(flights);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), compare->csvChecked());
}

// A hundred thousand flights in the Compare tab: listed, checked, sorted,
// and listed anew with other heights, each in proportion to the flights.
void TestView::compareManyFlights()
{
    const QString days = m_dir.filePath(QStringLiteral("days.log"));
    {
        QFile file(days);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(loggen::days(100000)));
    }
    MainWindow window;
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openLogs({days});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 60000);
    CompareTab *compare = window.showCompare();
    QTableView *table = compare->table();
    QCOMPARE(table->model()->rowCount(), 100000);
    compare->setChecked(99999, true);
    table->sortByColumn(compare->tableModel()->columnOf("max_height"), Qt::DescendingOrder);
    QCOMPARE(cell(table, 0, "max_height"), QStringLiteral("230.000"));
    // From 100 m 7 flights in 10 are left; the last keeps its check.
    window.tab(0)->aboveBox()->setValue(100);
    QCOMPARE(table->model()->rowCount(), 70000);
    QCOMPARE(compare->chart()->curveCount(), std::size_t(1));
    QCOMPARE(compare->chart()->curve(0).name, QStringLiteral("days.log #70000"));
}

namespace {

// A pseudo-terminal pair: the test is the logger on the master side, the
// viewer opens the slave's path as it would a serial port.
struct Pty
{
    int master = -1;
    QString slave;

    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    bool write(const std::string &bytes) const
    {
        return ::write(master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
};

// A window on screen at 1200 by 700 with the pseudo-terminal's slave open
// as a port in its current tab.
bool showWithPort(MainWindow &window, const Pty &pty)
{
    if (pty.slave.isEmpty())
        return false;
    window.resize(1200, 700);
    window.show();
    return QTest::qWaitForWindowExposed(&window) && window.ports()->open(pty.slave, 9600);
}

// Records whose bytes a cooked line would change or act on: 0x03 (Ctrl-C),
// 0x04 (Ctrl-D), 0x0D (a carriage return), 0x11 and 0x13 (XON, XOFF) and
// 0x7F (delete), in the time, the altitude and the bytes the rule ignores,
// behind runs of up to four sync bytes.
std::string awkwardRecords(int count, int fromSecond)
{
    static const std::uint8_t awkward[] = {0x03, 0x04, 0x0D, 0x11, 0x13, 0x7F};
    std::string log;
    for (int i = 0; i < count; ++i) {
        const int t = fromSecond + i;
        loggen::Fields f;
        f.hour = 0x0D;
        f.min = std::uint8_t(t / 60 % 60);
        f.sec = std::uint8_t(t % 60);
        f.alt1 = std::uint8_t(130 + i % 2);
        f.alt2 = awkward[i % 4];
        f.count1 = awkward[i % 6];
        f.count2 = awkward[(i + 1) % 6];
        f.flag = awkward[(i + 2) % 6];
        f.crc = 0x7F;
        log += loggen::syncRun(std::size_t(1 + i % 4)) + loggen::record(f);
    }
    return log;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

} // namespace

// A logger on a pseudo-terminal, sending slowly in pieces that split
// records: the records reach the model in order as they arrive, through a
// line made raw, and the capture holds exactly the bytes sent, which altlog
// reads to the tab's records.
void TestView::liveRecordsArrive()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    MainWindow window;
    window.ports()->setBaud(115200);
    window.openLogs({pty.slave});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    LogTab *tab = window.currentTab();
    QVERIFY(tab && tab->link() && tab->link()->isOpen());
    QCOMPARE(tab->link()->baud(), 115200U);
    QVERIFY(tab->link()->capturePath().startsWith(PortController::captureFolder()));

    const std::string sent = awkwardRecords(40, 600);
    // 7 bytes at a time: every record is split, some sync runs too.
    std::size_t complete = 0;      // records whose last byte has been sent
    std::vector<std::size_t> ends; // where each record's last byte is
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (i >= 9 && std::uint8_t(sent[i - 9]) == 0xFF && (i == sent.size() - 1 || std::uint8_t(sent[i + 1]) == 0xFF))
            ends.push_back(i);
    QCOMPARE(ends.size(), std::size_t(40));
    for (std::size_t at = 0; at < sent.size(); at += 7) {
        // Other heights while it reads: the record held back for the spike
        // check must not be lost.
        if (at == 147)
            tab->aboveBox()->setValue(20);
        const std::string piece = sent.substr(at, 7);
        QVERIFY(pty.write(piece));
        while (complete < ends.size() && ends[complete] < at + piece.size())
            ++complete;
        QTRY_COMPARE_WITH_TIMEOUT(tab->model().summary().records, std::uint64_t(complete), 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(tab->link()->bytes(), qint64(sent.size()), 5000);
    // The status bar counts them.
    QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().contains(QStringLiteral("40 records")), 5000);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(pty.slave + QStringLiteral(" at 115200 baud")),
        qPrintable(window.statusBar()->currentMessage()));

    tab->disconnectLink();
    const QString capture = tab->link()->capturePath();
    QCOMPARE(fileBytes(capture), QByteArray::fromStdString(sent));
    const QString sentFile = writeFile(m_dir.filePath(QStringLiteral("sent.log")), sent);
    const QByteArray csv = altlog({QStringLiteral("-f"), QStringLiteral("csv"), sentFile});
    QCOMPARE(csv.count('\n'), 41);
    QCOMPARE(tab->csvRecords(), csv);
    QCOMPARE(altlog({QStringLiteral("-f"), QStringLiteral("csv"), capture}), csv);
}

// A flight that lands while the port is open is in the flights table
// before the input ends, first as in the air.
void TestView::liveFlightLands()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.slave, 9600));
    LogTab *tab = window.currentTab();
    QVERIFY(tab);
    QAbstractItemModel *flights = tab->flightsTable()->model();
    Points ground, climb, landing;
    for (long t = 0; t < 20; ++t)
        ground.push_back({36000 + t, 380});
    for (long t = 20; t < 40; ++t)
        climb.push_back({36000 + t, 380 + 100 * int(t - 19)});
    // Down, landed, and a record after the landing: the rule holds one back.
    for (long t = 40; t < 50; ++t)
        landing.push_back({36000 + t, 2380 - 200 * int(t - 39)});
    landing.push_back({36050, 380});
    landing.push_back({36051, 381});
    QVERIFY(pty.write(logOf(ground) + logOf(climb)));
    QTRY_COMPARE_WITH_TIMEOUT(flights->rowCount(), 1, 5000);
    QCOMPARE(cell(tab->flightsTable(), 0, "landed"), QStringLiteral("in the air"));
    QVERIFY(pty.write(logOf(landing)));
    QTRY_COMPARE_WITH_TIMEOUT(cell(tab->flightsTable(), 0, "landed"), QStringLiteral("yes"), 5000);
    QCOMPARE(flights->rowCount(), 1);
    QVERIFY(tab->link()->isOpen());
    // The numbers altlog finds in the capture.
    tab->disconnectLink();
    const QList<QStringList> expected = flightRows(altlog({QStringLiteral("-F"), tab->link()->capturePath()}));
    QCOMPARE(expected.size(), 1);
    QCOMPARE(asAltlogRow(tab->flightsTable(), 0), expected.first());
}

// The logger unplugged: the status bar says so in the system's words, what
// arrived stays readable in its tab, and the capture is complete and closed.
void TestView::livePortFails()
{
    auto pty = std::make_unique<Pty>();
    QVERIFY(!pty->slave.isEmpty());
    const QString slave = pty->slave;
    MainWindow window;
    QVERIFY(window.ports()->open(slave, 9600));
    LogTab *tab = window.currentTab();
    const std::string sent = awkwardRecords(10, 0);
    QVERIFY(pty->write(sent));
    QTRY_COMPARE_WITH_TIMEOUT(tab->link()->bytes(), qint64(sent.size()), 5000);
    pty->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!tab->link()->isOpen(), 5000);
    QVERIFY(!tab->link()->failure().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().startsWith(slave + QStringLiteral(": ")), 5000);
    QVERIFY2(window.statusBar()->currentMessage().contains(tab->link()->capturePath()),
        qPrintable(window.statusBar()->currentMessage()));
    QCOMPARE(window.tabCount(), 1);
    QCOMPARE(tab->model().summary().records, std::uint64_t(10));
    QCOMPARE(tab->model().recordCount(), std::size_t(10));
    QCOMPARE(fileBytes(tab->link()->capturePath()), QByteArray::fromStdString(sent));
    // Closing the tab keeps the capture, and says where.
    const QString capture = tab->link()->capturePath();
    window.findChild<QTabWidget *>()->tabCloseRequested(0);
    QCOMPARE(window.tabCount(), 0);
    QVERIFY(QFile::exists(capture));
    QVERIFY(window.statusBar()->currentMessage().contains(capture));
}

void TestView::livePortErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("advice"); // the message names the device's group to join

    QTest::newRow("a port that is not there")
        << QStringLiteral("/dev/ttyNOSUCHPORT") << QStringLiteral("No such file") << false;
    QTest::newRow("a file that is no terminal")
        << writeFile(m_dir.filePath(QStringLiteral("plain.log")), "plain") << QString() << false;
    QTest::newRow("a port refused to the user") << QStringLiteral("refused") << QStringLiteral("ermission") << true;
    // Qt calls a lock held elsewhere a permission error: no group advice.
    QTest::newRow("a port that another program reads")
        << QStringLiteral("busy") << QStringLiteral("in use by another program") << false;
}

// A port that cannot be opened is named with the system's reason; only a
// refusal tells how Debian gives a user the serial ports.
void TestView::livePortErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(bool, advice);
    Pty pty;
    if (path == QLatin1String("refused")) {
        // root opens anything.
        if (::geteuid() == 0)
            QSKIP("root may open any port");
        path = pty.slave;
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    }
    MainWindow holder;
    if (path == QLatin1String("busy")) {
        path = pty.slave;
        QVERIFY(holder.ports()->open(path, 9600));
    }
    MainWindow window;
    QVERIFY(!window.ports()->open(path, 9600));
    QCOMPARE(window.tabCount(), 0);
    const QString message = window.statusBar()->currentMessage();
    QVERIFY2(message.startsWith(path + QStringLiteral(": ")) && message.size() > path.size() + 2, qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    const QString group = QStringLiteral("belong to the group %1.")
                              .arg(QString::fromStdString(deviceGroup(QFile::encodeName(path).toStdString())));
    QCOMPARE(message.contains(group), advice);
    // Named on the command line, a refused port is a port too, with the
    // same advice, not a file that cannot be read.
    if (advice) {
        window.openLogs({path});
        QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 10000);
        QCOMPARE(window.tabCount(), 0);
        QVERIFY2(
            window.statusBar()->currentMessage().contains(group), qPrintable(window.statusBar()->currentMessage()));
    }
}

// A live tab's view follows the newest record until the user zooms; then
// it stays put, and View > Follow (F) brings the following back.
void TestView::liveFollows()
{
    Pty pty;
    MainWindow window;
    QVERIFY(showWithPort(window, pty));
    LogTab *tab = window.currentTab();
    FlightChart *chart = tab->chart();
    const auto shows = [chart](long seconds) { return chart->range().right() >= double(seconds); };
    QVERIFY(pty.write(awkwardRecords(20, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(shows(19 + 13 * 3600L), 5000);
    QVERIFY(pty.write(awkwardRecords(20, 600)));
    QTRY_VERIFY_WITH_TIMEOUT(shows(619 + 13 * 3600L), 5000);

    // A zoom, as the wheel gives it: the view stays where it was put.
    const QPoint at = chart->rect().center();
    QWheelEvent wheel(
        at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &wheel);
    const QRectF zoomed = chart->range();
    QVERIFY(!shows(619 + 13 * 3600L));
    QVERIFY(pty.write(awkwardRecords(20, 1200)));
    // The tab has shown them: its status counts them.
    QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().contains(QStringLiteral(" 60 records")), 5000);
    QCOMPARE(chart->range(), zoomed);
    QTest::keyClick(&window, Qt::Key_F);
    QVERIFY(shows(1218 + 13 * 3600L));
    QVERIFY(pty.write(awkwardRecords(20, 1800)));
    QTRY_VERIFY_WITH_TIMEOUT(shows(1818 + 13 * 3600L), 5000);
}

// After the line hung up, Reconnect opens the same path again into a new
// tab with a new capture, and no record is joined across the gap; Save
// received log writes a capture's bytes.
void TestView::liveReconnectAndSave()
{
    // The path a user names, as /dev/serial/by-id/... is: a link to the
    // device, which a logger plugged in again may give another name.
    const QString logger = m_dir.filePath(QStringLiteral("logger"));
    auto first = std::make_unique<Pty>();
    QVERIFY(QFile::link(first->slave, logger));
    MainWindow window;
    QVERIFY(window.ports()->open(logger, 19200));
    LogTab *before = window.currentTab();
    const std::string sent = awkwardRecords(5, 0);
    // Half a record last: cut short by the hang-up.
    const std::string half = loggen::syncRun() + loggen::record(13, 2, 0, 131, 0).substr(0, 4);
    QVERIFY(first->write(sent + half));
    QTRY_COMPARE_WITH_TIMEOUT(before->link()->bytes(), qint64(sent.size() + half.size()), 5000);
    first->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!before->link()->isOpen(), 5000);

    const Pty second;
    QVERIFY(QFile::remove(logger) && QFile::link(second.slave, logger));
    QVERIFY(window.ports()->reconnect(window.currentTab()));
    QCOMPARE(window.tabCount(), 2);
    LogTab *after = window.currentTab();
    QVERIFY(after != before && after->link()->isOpen());
    QCOMPARE(after->link()->baud(), 19200U);
    QVERIFY(after->link()->capturePath() != before->link()->capturePath());
    // The rest of the cut record, then whole ones: the rest is no record.
    const std::string rest = loggen::record(13, 2, 0, 131, 0).substr(4);
    const std::string more = awkwardRecords(3, 60);
    QVERIFY(second.write(rest + more));
    QTRY_COMPARE_WITH_TIMEOUT(after->link()->bytes(), qint64(rest.size() + more.size()), 5000);
    after->disconnectLink();
    QCOMPARE(before->model().summary().records, std::uint64_t(5));
    QCOMPARE(after->model().summary().records, std::uint64_t(3));
    QCOMPARE(after->csvRecords(),
        altlog({QStringLiteral("-f"), QStringLiteral("csv"),
            writeFile(m_dir.filePath(QStringLiteral("more.log")), more)}));
    QCOMPARE(fileBytes(before->link()->capturePath()), QByteArray::fromStdString(sent + half));
    QCOMPARE(fileBytes(after->link()->capturePath()), QByteArray::fromStdString(rest + more));

    // Save received log: the current tab's capture, byte for byte.
    const QString saved = m_dir.filePath(QStringLiteral("saved.log"));
    QVERIFY(window.ports()->saveReceived(window.currentTab(), saved));
    QCOMPARE(fileBytes(saved), QByteArray::fromStdString(rest + more));
}

// The port dialog takes any path, listed or not, and the standard speeds.
void TestView::portDialog()
{
    PortDialog dialog(QStringLiteral("/dev/pts/99"), 57600);
    QCOMPARE(dialog.path(), QStringLiteral("/dev/pts/99"));
    QCOMPARE(dialog.baud(), 57600U);
    QCOMPARE(dialog.speedBox()->count(), 30);
    QCOMPARE(dialog.speedBox()->itemText(0), QStringLiteral("50"));
    QCOMPARE(dialog.speedBox()->itemText(29), QStringLiteral("4000000"));
    dialog.portBox()->setEditText(QStringLiteral(" /dev/ttyACM0 "));
    QCOMPARE(dialog.path(), QStringLiteral("/dev/ttyACM0"));
    // A speed it does not know falls back to 9600.
    const PortDialog other(QString(), 12345);
    QCOMPARE(other.baud(), 9600U);
}

namespace {

// The text of a PDF's page, or of all its pages with page 0.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args {QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return QString::fromUtf8(poppler(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")));
}

// A line of text as a comparison sees it whatever the layout wrapped.
QString unspaced(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

// Cards a jury can trust: marks only on the card of the flight they lie
// in, the readout only where both do, the settings line whole, and with a
// maximum its line on the chart and the height there measured and rounded.
void TestView::cardMarksAndMax()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("cards-trims.log")), loggen::trims());
    MainWindow window;
    window.openLogs({trims});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    LogTab *tab = window.currentTab();
    QCOMPARE(tab->model().flights().size(), std::size_t(3));
    tab->maxBox()->setValue(120);
    // A and B on flight 1's first and top records.
    const LogModel &model = tab->model();
    FlightChart *chart = tab->chart();
    chart->setMark(0, long(model.validIndexOfTrack(model.flightTrack(0).first)));
    chart->setMark(1, long(model.validIndexOfTrack(model.flightTop(0))));
    const QString readout = chart->marks().readoutLines().last();
    QVERIFY2(readout.startsWith(QStringLiteral("Δt")), qPrintable(readout));

    const QString pdf = m_dir.filePath(QStringLiteral("trims-cards.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    const QList<QByteArray> rows = altlog(
        {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=120"), trims})
                                       .split('\n');
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(pdf, page);
        const QString flat = text.simplified();
        // The card of another flight would carry flight 1's measurement.
        QCOMPARE(flat.contains(QStringLiteral("Δt")), page == 1);
        QCOMPARE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)A\\s+\\d+:\\d\\d:\\d\\d"))), page == 1);
        QVERIFY2(flat.contains(QStringLiteral("the round's maximum is 120 s")), qPrintable(flat));
        // The maximum's line, labelled with the height there, and the
        // height measured and rounded among the numbers.
        const QList<QByteArray> fields = rows.at(page).split(',');
        const double heightAtMax = fields.at(fields.size() - 1).toDouble();
        QVERIFY2(fields.at(fields.size() - 2) == "yes", rows.at(page).constData());
        const QString label = QStringLiteral("max 2:00: %1 m").arg(QString::number(heightAtMax, 'f', 1));
        QVERIFY2(flat.contains(label), qPrintable(label + QStringLiteral(" not in:\n") + flat));
        const QString numbers = QStringLiteral("height at max %1").arg(QString::fromLatin1(fields.last()));
        QVERIFY2(flat.contains(numbers), qPrintable(numbers + QStringLiteral(" not in:\n") + flat));
        const QString rounded = QStringLiteral("rounded %1 m").arg(std::lround(heightAtMax));
        QVERIFY2(flat.contains(rounded), qPrintable(rounded + QStringLiteral(" not in:\n") + flat));
    }

    // B on flight 2: each card shows its own mark, and neither a readout.
    chart->setMark(1, long(model.validIndexOfTrack(model.flightTop(1))));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY2(!text.contains(QStringLiteral("Δt")), qPrintable(text));
        QCOMPARE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)A\\s+\\d+:\\d\\d:\\d\\d"))), page == 1);
        QCOMPARE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)B\\s+\\d+:\\d\\d:\\d\\d"))), page == 2);
    }
}

void TestView::cardCommandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name beginning with - is read as an option without --") << QStringLiteral("-trim.log");
    QTest::newRow("a quote in the name ends a quoted word") << QStringLiteral("Tom's trim.log");
}

// The card's command line, pasted into a shell in another folder, prints the
// card's flights with the card's settings.
void TestView::cardCommandLine()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    QFETCH(QString, name);
    const QString log = writeFile(m_dir.filePath(name), loggen::trims());
    MainWindow window;
    window.openLogs({log});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    LogTab *tab = window.currentTab();
    tab->maxBox()->setValue(150);
    tab->aboveBox()->setValue(6.5);
    const QString command = altlogCommand(tab->path(), false, tab->model());
    QVERIFY2(command.contains(QStringLiteral("--max=150")), qPrintable(command));
    const QString pdf = m_dir.filePath(QStringLiteral("command.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    QVERIFY2(unspaced(pdfText(pdf, 1)).contains(unspaced(command)), qPrintable(command));

    QProcess shell;
    shell.setWorkingDirectory(QDir::rootPath());
    QString run = command;
    run.replace(0, int(std::strlen("altlog")), QStringLiteral(ALTLOG_BINARY));
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), run});
    QVERIFY(shell.waitForFinished(20000));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    const QByteArray expected = altlog(
        {QStringLiteral("-F"), QStringLiteral("--above=6.5"), QStringLiteral("--max=150"), QStringLiteral("--"), log});
    QVERIFY(expected.contains("flights"));
    QCOMPARE(shell.readAllStandardOutput(), expected);
}

// A log that no path gives again: its card says where it came from, and its
// command line reads standard input.
void TestView::cardOfAStream()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    const QString fifo = m_dir.filePath(QStringLiteral("card.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess writer;
    writer.start(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""), QStringLiteral("sh"), sample, fifo});
    MainWindow window;
    window.openLogs({fifo});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(writer.state(), QProcess::NotRunning, 20000);
    QVERIFY(window.currentTab()->isStream());
    const QString pdf = m_dir.filePath(QStringLiteral("fifo.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    QString text = pdfText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("read from ") + fifo), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("altlog -F --above=5.0 --spike=50.0 -- - ")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("log modified")), qPrintable(text));

    // Standard input: "-", as altlog reads it.
    const QByteArray bytes = fileBytes(sample);
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    const int savedStdin = ::dup(STDIN_FILENO);
    QVERIFY(::dup2(pipeFds[0], STDIN_FILENO) == STDIN_FILENO);
    ::close(pipeFds[0]);
    window.openLogs({QStringLiteral("-")});
    // More than a pipe holds, so the reader must be reading as it comes.
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(pipeFds[1], bytes.constData() + written, std::size_t(bytes.size() - written));
        QVERIFY(n > 0);
        written += n;
    }
    ::close(pipeFds[1]);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QVERIFY(::dup2(savedStdin, STDIN_FILENO) == STDIN_FILENO);
    ::close(savedStdin);
    LogTab *tab = window.currentTab();
    QCOMPARE(tab->path(), QStringLiteral("-"));
    QCOMPARE(window.windowTitle(), QStringLiteral("standard input — altlog-view"));
    QCOMPARE(tab->csvFlights(),
        altlog({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), sample})
            .replace(QFile::encodeName(sample), "-"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    text = pdfText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("standard input — flight 1 of 1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("read from standard input")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("altlog -F --above=5.0 --spike=50.0 -- - ")), qPrintable(text));
}

void TestView::compareStopsAtNeighbours_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<long>("firstShown"); // the middle flight's, in seconds
    QTest::addColumn<long>("lastShown");

    // Three flights of 30 s at 20 m: launched at 1000, 1100 and 1200 s.
    const auto day = [](long gap) {
        Points points;
        for (long launch : {1000L, 1000L + 30 + gap, 1000L + 2 * (30 + gap)}) {
            for (long t = launch - gap / 2; t < launch; ++t)
                points.push_back({t, 0});
            for (long t = launch; t < launch + 30; ++t)
                points.push_back({t, 200});
            for (long t = launch + 30; t < launch + 30 + gap - gap / 2; ++t)
                points.push_back({t, 0});
        }
        return points;
    };
    // A gap of 40 s: the middle flight runs 1070 to 1099 s; its neighbours'
    // last airborne record is 1029 s, their next first 1140 s.
    QTest::newRow("neighbours 40 s off: the margins stop short of them") << day(40) << 1030L << 1139L;
    QTest::newRow("neighbours 200 s off: a minute each side") << day(200) << 1230L - 60 << 1259L + 60;
}

// A flight's curve in Compare holds its own records: its margins stop where
// a neighbouring flight's airborne records begin, as they stop at a step
// back, so that neither its colour nor a hover names another flight's.
void TestView::compareStopsAtNeighbours()
{
    QFETCH(Points, points);
    QFETCH(long, firstShown);
    QFETCH(long, lastShown);
    const auto model = modelOf(logOf(points));
    QCOMPARE(model->flights().size(), std::size_t(3));
    const auto [from, to] = flightWithMargins(*model, 1, CompareChart::marginSeconds);
    QCOMPARE(long(model->track().at(from).seconds), firstShown);
    QCOMPARE(long(model->track().at(to - 1).seconds), lastShown);
    for (std::size_t i = from; i < to; ++i) {
        const long flight = model->flightOfTrack(i);
        QVERIFY2(flight == -1 || flight == 1, qPrintable(QString::number(i)));
    }
}

// Zooming out stops where Show Everything frames the log, in the log's chart
// and in Compare's, and no range lays out more time labels than the axis has
// room for: each notch past that once cost seconds more.
void TestView::zoomOutStops()
{
    const auto model = modelOf(fileBytes(sample).toStdString());
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    const QRectF widest = chart.widestRange();
    QVERIFY(!widest.isNull());
    const QPoint middle = chart.viewport()->rect().center();
    const auto notchesOut = [](ZoomChart &zoomed, const QPoint &at, int notches, Qt::KeyboardModifiers modifiers) {
        for (int i = 0; i < notches; ++i) {
            QWheelEvent wheel(at, zoomed.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(zoomed.viewport(), &wheel);
        }
    };
    notchesOut(chart, middle, 80, Qt::NoModifier);
    QCOMPARE(chart.range().left(), widest.left());
    QCOMPARE(chart.range().right(), widest.right());
    notchesOut(chart, middle, 80, Qt::ControlModifier);
    QCOMPARE(chart.range().top(), widest.top());
    QCOMPARE(chart.range().bottom(), widest.bottom());
    // A range set however wide: a label every 45 pixels at most.
    chart.setRange(0, 1e9, 0, 400);
    const int most = chart.plotColumns() / 45 + 2;
    QVERIFY2(chart.timeLabels().size() <= most, qPrintable(chart.timeLabels().join(QLatin1Char(' '))));
    QVERIFY(chart.timeLabels().size() >= 3);

    // Compare's chart stops where it frames its curves.
    CompareChart compare;
    compare.resize(800, 500);
    compare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compare));
    compare.setCurves({{model.get(), 0, QStringLiteral("flight"), comparePen(0)}}, true);
    const QRectF framed = compare.range();
    notchesOut(compare, compare.viewport()->rect().center(), 80, Qt::NoModifier);
    QCOMPARE(compare.range().left(), framed.left());
    QCOMPARE(compare.range().right(), framed.right());
    compare.setCurves({}, false);
}

void TestView::readoutAcrossAStepBack_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<long>("markA"); // among the valid records
    QTest::addColumn<long>("markB");
    QTest::addColumn<QString>("measured");

    // Midnight: 23:59:59 at 6.0 m, then 0:00:03 on.
    const Points midnight = {{86380, 380}, {86385, 380}, {86390, 380}, {86395, 380}, {86399, 600}, {3, 630}, {8, 680},
        {13, 730}, {18, 780}, {23, 830}};
    const QString overMidnight = QStringLiteral("Δt 0:19   Δh +18.0 m   0.95 m/s");
    QTest::newRow("midnight: the logger's day begins again, not a day back") << midnight << 4L << 8L << overMidnight;
    QTest::newRow("B set on the earlier record: the log's order, not the clock's")
        << midnight << 8L << 4L << overMidnight;
    Points sixty = midnight, sixtyOne = midnight;
    for (std::size_t i = 5; i < midnight.size(); ++i) {
        sixty[i].seconds += 56;
        sixtyOne[i].seconds += 57;
    }
    QTest::newRow("60 s across midnight is still midnight")
        << sixty << 4L << 5L << QStringLiteral("Δt 1:00   Δh +3.0 m   0.05 m/s");
    QTest::newRow("61 s across midnight is a reset")
        << sixtyOne << 4L << 5L << QStringLiteral("Δh +3.0 m   the clock was reset between the marks");
    const Points reset = {{43200, 100}, {43210, 110}, {5, 120}, {15, 130}};
    QTest::newRow("a step back at noon: the clock was reset")
        << reset << 0L << 3L << QStringLiteral("Δh +3.0 m   the clock was reset between the marks");
    QTest::newRow("no step back between the marks: as ever")
        << reset << 2L << 3L << QStringLiteral("Δt 0:10   Δh +1.0 m   0.10 m/s");
}

// The readout measures in the log's order, across midnight, and says so
// when the clock was reset between the marks rather than give a wrong time.
void TestView::readoutAcrossAStepBack()
{
    QFETCH(Points, points);
    QFETCH(long, markA);
    QFETCH(long, markB);
    QFETCH(QString, measured);
    const auto model = modelOf(logOf(points));
    QCOMPARE(model->spikeCount(), std::uint64_t(0));
    FlightChart chart;
    chart.setModel(model.get());
    chart.setMark(0, markA);
    chart.setMark(1, markB);
    QCOMPARE(chart.marks().readoutLines().size(), 3);
    QCOMPARE(chart.marks().readoutLines().last(), measured);
}

void TestView::logOperands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("logs");
    const QString a = QStringLiteral("a.log");
    QTest::newRow("after --, a name beginning with - is a log")
        << QStringList {QStringLiteral("--"), QStringLiteral("-trim.log")} << QStringList {QStringLiteral("-trim.log")};
    QTest::newRow("- is standard input, a log")
        << QStringList {QStringLiteral("-")} << QStringList {QStringLiteral("-")};
    QTest::newRow("--baud's value apart is no log")
        << QStringList {QStringLiteral("--baud"), QStringLiteral("9600"), a} << QStringList {a};
    QTest::newRow("--baud=RATE is no log") << QStringList {QStringLiteral("--baud=9600"), a} << QStringList {a};
    QTest::newRow("-- after -- is a log")
        << QStringList {QStringLiteral("--"), QStringLiteral("--")} << QStringList {QStringLiteral("--")};
}

void TestView::logOperands()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, logs);
    QCOMPARE(::logOperands(QStringList {QStringLiteral("altlog-view")} + args), logs);
}

// At 1024 by 700, with a maximum set, what a flier reads first is in view:
// in the flights table flight to height at max, in Compare the log to the
// height at max.
void TestView::columnsFitAt1024()
{
    MainWindow window;
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openLogs({sample});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    window.currentTab()->maxBox()->setValue(2400);
    const auto inView = [](QTableView *table, int lastColumn) {
        const int right = table->columnViewportPosition(lastColumn) + table->columnWidth(lastColumn);
        return QStringLiteral("%1 of %2").arg(right).arg(table->viewport()->width());
    };
    const auto fits = [](QTableView *table, int lastColumn) {
        return table->columnViewportPosition(lastColumn) >= 0
            && table->columnViewportPosition(lastColumn) + table->columnWidth(lastColumn) <= table->viewport()->width();
    };
    QTableView *flights = window.currentTab()->flightsTable();
    QCOMPARE(flights->model()->headerData(6, Qt::Horizontal).toString().simplified(), QStringLiteral("height at max"));
    QTRY_VERIFY2(fits(flights, 6), qPrintable(inView(flights, 6)));
    CompareTab *compare = window.showCompare();
    QTableView *table = compare->table();
    QTRY_VERIFY2(fits(table, compare->tableModel()->columnOf("height_at_max")),
        qPrintable(inView(table, compare->tableModel()->columnOf("height_at_max"))));
}

namespace {

// Whether the line of the pseudo-terminal has been made raw by its reader.
bool lineIsRaw(int master)
{
    termios now;
    return ::tcgetattr(master, &now) == 0 && !(now.c_lflag & ICANON);
}

} // namespace

// One reader a port: altlog refuses a port the viewer holds and the viewer
// one that altlog holds, whichever came first, with no group advice, and
// either way in (Connect and the command line).
void TestView::portClaimedBetweenPrograms()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    QProcess first;
    first.start(QStringLiteral(ALTLOG_BINARY), {pty.slave});
    QTRY_VERIFY_WITH_TIMEOUT(lineIsRaw(pty.master), 10000);
    MainWindow window;
    QVERIFY(!window.ports()->open(pty.slave, 9600));
    QString message = window.statusBar()->currentMessage();
    QCOMPARE(message, pty.slave + QStringLiteral(": in use by another program"));
    window.openLogs({pty.slave});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 10000);
    QCOMPARE(window.tabCount(), 0);
    QCOMPARE(window.statusBar()->currentMessage(), message);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));

    // The viewer first: altlog names it, by the process id of Qt's lock
    // file where Qt could write one.
    QVERIFY(window.ports()->open(pty.slave, 9600));
    QProcess second;
    second.start(QStringLiteral(ALTLOG_BINARY), {pty.slave});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    const QString busy = QStringLiteral("altlog: %1: in use by another program").arg(pty.slave);
    QVERIFY2(err == busy + QLatin1Char('\n')
            || err == busy + QStringLiteral(" (process %1)\n").arg(QCoreApplication::applicationPid()),
        qPrintable(err));
    // Ended, the viewer lets the port go.
    window.ports()->disconnect(window.currentTab());
    QProcess third;
    third.start(QStringLiteral(ALTLOG_BINARY), {pty.slave});
    QTRY_VERIFY_WITH_TIMEOUT(lineIsRaw(pty.master) && third.state() == QProcess::Running, 10000);
    QVERIFY(pty.write(loggen::entry(12, 30, 15, 129, 10)));
    QVERIFY(third.waitForReadyRead(10000));
    third.terminate();
    QVERIFY(third.waitForFinished(10000));
}

// A read of no bytes is not a hang-up: Qt reports one as a read error when
// another reader of the line took the bytes first. The link reads on; only
// the line's own hang-up ends it.
void TestView::liveEmptyReadIsNoHangUp()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.slave, 9600));
    const LiveLink *link = window.currentTab()->link();
    auto *port = link->findChild<QSerialPort *>();
    QVERIFY(port);
    // What Qt says when its read found nothing, the line still up.
    emit port->errorOccurred(QSerialPort::ReadError);
    QVERIFY2(link->isOpen(), qPrintable(link->failure()));
    QVERIFY(pty.write(loggen::entry(12, 31, 0, 129, 10)));
    QTRY_COMPARE_WITH_TIMEOUT(link->bytes(), qint64(10), 5000);
    // The line's own hang-up, said as such.
    pty.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isOpen(), 5000);
    QCOMPARE(link->failure(), QStringLiteral("the line hung up"));
}

namespace {

// Sends bytes to the pseudo-terminal in pieces that its buffer takes, each
// once the link has read the one before.
bool sendAll(const Pty &pty, const LiveLink &link, const std::string &bytes)
{
    const qint64 before = link.bytes();
    for (std::size_t at = 0; at < bytes.size(); at += 2048) {
        if (!pty.write(bytes.substr(at, 2048)))
            return false;
        const qint64 want = before + qint64(std::min(bytes.size(), at + 2048));
        QElapsedTimer waited;
        waited.start();
        while (link.bytes() < want && waited.elapsed() < 10000)
            QTest::qWait(5);
        if (link.bytes() < want)
            return false;
    }
    return true;
}

} // namespace

// A capture on a full disk: the port is read on and shown, the capture
// stops with the system's reason, the tab says so and keeps saying it, and
// nothing claims that every byte is kept. Save received log writes every
// byte, and altlog reads the capture to the bytes it holds.
void TestView::liveCaptureOnAFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("mounting a 64 KiB tmpfs for a full disk needs root");
    const QString full = m_dir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(full));
    QProcess mount;
    mount.start(QStringLiteral("mount"),
        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
            QStringLiteral("tmpfs"), full});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("this system does not let the test mount a tmpfs");
    const auto unmount = qScopeGuard([&full] { QProcess::execute(QStringLiteral("umount"), {full}); });

    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    LogTab tab(pty.slave, std::make_unique<LogModel>());
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.slave, 9600, full}, refusal), qPrintable(refusal.reason));
    const LiveLink &link = *tab.link();
    QVERIFY(link.captureWhole());
    // More than the disk holds: 20,000 records, 200 kB.
    const std::string sent = awkwardRecords(20000, 0);
    QVERIFY(sendAll(pty, link, sent));
    QVERIFY2(link.isOpen(), qPrintable(link.failure()));
    QVERIFY(!link.captureWhole());
    const qint64 captured = link.capturedBytes();
    QVERIFY(captured > 0 && captured < qint64(sent.size()));
    QCOMPARE(QFileInfo(link.capturePath()).size(), captured);
    const QString stopped
        = QStringLiteral("the capture stopped at %1 bytes: No space left on device").arg(QLocale().toString(captured));
    QCOMPARE(link.captureFailure(), stopped);
    QVERIFY2(tab.liveNote().contains(stopped), qPrintable(tab.liveNote()));
    QVERIFY2(tab.liveNote().contains(QStringLiteral("kept in memory")), qPrintable(tab.liveNote()));
    QVERIFY2(!tab.liveStatus().contains(QStringLiteral("every byte is kept")), qPrintable(tab.liveStatus()));
    // Every byte received, and the capture its first bytes.
    QByteArray received;
    QString reason;
    QVERIFY2(link.receivedBytes(received, reason), qPrintable(reason));
    QCOMPARE(received, QByteArray::fromStdString(sent));
    QCOMPARE(fileBytes(link.capturePath()), received.left(int(captured)));
    // The tab shows every record, as altlog reads all the bytes; and the
    // capture is a log of the bytes it holds.
    tab.disconnectLink();
    const QString saved = writeFile(m_dir.filePath(QStringLiteral("received.log")), sent);
    QCOMPARE(tab.csvRecords(), altlog({QStringLiteral("-f"), QStringLiteral("csv"), saved}));
    QVERIFY2(tab.liveNote().contains(stopped), qPrintable(tab.liveNote()));
    const QString held = writeFile(m_dir.filePath(QStringLiteral("held.log")), sent.substr(0, std::size_t(captured)));
    QCOMPARE(altlog({QStringLiteral("-f"), QStringLiteral("csv"), link.capturePath()}),
        altlog({QStringLiteral("-f"), QStringLiteral("csv"), held}));
}

// A capture folder that cannot be made does not refuse the port: the tab
// reads and shows, says why no capture was made, and keeps the bytes.
void TestView::liveWithoutACapture()
{
    const QString notAFolder = writeFile(m_dir.filePath(QStringLiteral("not-a-folder")), "x");
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    LogTab tab(pty.slave, std::make_unique<LogModel>());
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.slave, 9600, notAFolder + QStringLiteral("/captures")}, refusal),
        qPrintable(refusal.reason));
    const LiveLink &link = *tab.link();
    QVERIFY(!link.captureWhole());
    QVERIFY2(link.captureFailure().startsWith(QStringLiteral("no capture could be made")),
        qPrintable(link.captureFailure()));
    QVERIFY2(link.captureFailure().endsWith(QStringLiteral(": Not a directory")), qPrintable(link.captureFailure()));
    const std::string sent = awkwardRecords(50, 0);
    QVERIFY(sendAll(pty, link, sent));
    QTRY_COMPARE_WITH_TIMEOUT(tab.model().summary().records, std::uint64_t(50), 5000);
    QByteArray received;
    QString reason;
    QVERIFY(link.receivedBytes(received, reason));
    QCOMPARE(received, QByteArray::fromStdString(sent));
    QVERIFY2(!tab.liveStatus().contains(QStringLiteral("every byte is kept")), qPrintable(tab.liveStatus()));
}

// Choosing a flight during a download frames it and stays there, as a zoom
// does, until Follow.
void TestView::liveChoosingAFlightStopsFollowing()
{
    Pty pty;
    MainWindow window;
    QVERIFY(showWithPort(window, pty));
    LogTab *tab = window.currentTab();
    const std::string day = loggen::days(3);
    QVERIFY(sendAll(pty, *tab->link(), day.substr(0, day.size() * 2 / 3)));
    QTRY_VERIFY_WITH_TIMEOUT(tab->flightsTable()->model()->rowCount() >= 2, 5000);
    tab->flightsTable()->selectRow(0);
    const QRectF chosen = tab->chart()->range();
    const Flight first = tab->model().flights().front();
    QVERIFY(chosen.left() < first.startSeconds && chosen.right() > first.endSeconds);
    QVERIFY(sendAll(pty, *tab->link(), day.substr(day.size() * 2 / 3)));
    QTRY_VERIFY_WITH_TIMEOUT(tab->flightsTable()->model()->rowCount() == 3, 5000);
    // Shown, and the range left where the flier put it.
    QTest::qWait(300);
    QCOMPARE(tab->chart()->range(), chosen);
    QTest::keyClick(&window, Qt::Key_F);
    QVERIFY(tab->chart()->range().right() > tab->model().flights().back().endSeconds);
}

void TestView::captureNames_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("name");
    const QString stamp = QStringLiteral("20261214-041300");
    QTest::newRow("a port under /dev") << QStringLiteral("/dev/ttyUSB0")
                                       << QStringLiteral("ttyUSB0-20261214-041300.log");
    QTest::newRow("a pseudo-terminal") << QStringLiteral("/dev/pts/3") << QStringLiteral("pts-3-20261214-041300.log");
    QTest::newRow("a path outside /dev would begin with -, an option to altlog")
        << QStringLiteral("/run/user/1000/logger") << QStringLiteral("run-user-1000-logger-20261214-041300.log");
    QTest::newRow("a relative name beginning with -")
        << QStringLiteral("-port") << QStringLiteral("port-20261214-041300.log");
}

void TestView::captureNames()
{
    QFETCH(QString, port);
    QFETCH(QString, name);
    QCOMPARE(captureName(port, QStringLiteral("20261214-041300")), name);
}

// Two seconds without a byte: the record held back for the spike check is
// shown provisionally, and with it the landing it makes; the next record
// decides, as ever, and exports hold only decided records meanwhile.
void TestView::liveQuietLineShowsTheHeldRecord()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    LogTab tab(pty.slave, std::make_unique<LogModel>());
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.slave, 9600, m_dir.filePath(QStringLiteral("quiet"))}, refusal),
        qPrintable(refusal.reason));
    // The ground, a launch, and the landing as the last record sent.
    Points flight;
    for (long t = 0; t < 10; ++t)
        flight.push_back({t, 100});
    for (long t = 10; t < 40; ++t)
        flight.push_back({t, 400});
    flight.push_back({40, 100});
    QVERIFY(sendAll(pty, *tab.link(), logOf(flight)));
    const QAbstractItemModel *rows = tab.flightsTable()->model();
    int landed = -1;
    for (int c = 0; c < rows->columnCount(); ++c)
        if (rows->headerData(c, Qt::Horizontal).toString() == QStringLiteral("landed"))
            landed = c;
    QVERIFY(landed >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(rows->index(0, landed).data().toString(), QStringLiteral("in the air"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(tab.model().provisional() != nullptr, 2 * LogTab::quietMilliseconds + 2000);
    QCOMPARE(tab.model().provisional()->record.seconds, 40U);
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, landed).data().toString(), QStringLiteral("yes, provisional"));
    // Decided records only: the flight is not a flight yet.
    QVERIFY(tab.model().flights().empty());
    QCOMPARE(tab.csvFlights().count('\n'), 1);

    QVERIFY(sendAll(pty, *tab.link(), logOf({{41, 100}})));
    QTRY_COMPARE_WITH_TIMEOUT(tab.model().flights().size(), std::size_t(1), 5000);
    QCOMPARE(tab.model().provisional(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(rows->index(0, landed).data().toString(), QStringLiteral("yes"), 5000);
}

// The launch window in a tab: its columns in the flights table and Compare,
// and the csv export, as altlog -F --launch gives them; the card's command
// line carries it.
void TestView::launchColumns()
{
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("launch-trims.log")), loggen::trims());
    MainWindow window;
    window.openLogs({trims});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    LogTab *tab = window.currentTab();
    tab->launchBox()->setValue(20);
    const QByteArray csv = altlog(
        {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--launch=20"), trims});
    QCOMPARE(tab->csvFlights(), csv);
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    const QList<QByteArray> keys = lines.at(0).split(',');
    QCOMPARE(tab->flightsTable()->model()->rowCount(), int(lines.size()) - 1);
    CompareTab *compare = window.showCompare();
    for (int r = 0; r + 1 < int(lines.size()); ++r) {
        const QList<QByteArray> values = lines.at(r + 1).split(',');
        const QString height = QString::fromUtf8(values.at(int(keys.indexOf("launch_height"))));
        QVERIFY(!height.isEmpty());
        QCOMPARE(cell(tab->flightsTable(), r, "launch_height"), height);
        QCOMPARE(cell(compare->table(), r, "launch_height"), height);
    }
    compare->setChecked(0, true);
    QCOMPARE(compare->csvChecked(), csvLine(csv, 0) + csvLine(csv, 1));
    QVERIFY(altlogCommand(tab->path(), false, tab->model()).contains(QStringLiteral(" --launch=20 -- ")));
}
