// SPDX-License-Identifier: GPL-3.0-or-later

// What the chart draws at any zoom: every record altlog reports, thinned per
// pixel column to its lowest and highest, as lines that never join across a
// step back of the clock.

#include "ViewSupport.h"

#include "PlotReference.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "Decimation.h"
#include "Exporter.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "LiveLink.h"
#include "LogLoader.h"
#include "LogModel.h"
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

class TestDecimation : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void decimation_data();
    void decimation();
    void plotsByHand_data();
    void plotsByHand();
    void spikesThinnedPastTwoAColumn_data();
    void spikesThinnedPastTwoAColumn();
    void heightsKeepEveryRecord();
    void drawnPointsAreAltlogsRecords_data();
    void drawnPointsAreAltlogsRecords();
};

void TestDecimation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestDecimation::cleanupTestCase()
{
    removeCaptures();
}

void TestDecimation::decimation_data()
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

    // Garbage: a spike now and then, the clock stepping back at every
    // other record, so that each spike lies in a piece of its own.
    Points garbage;
    for (long t = 0; t < 3000; ++t)
        garbage.push_back({(t % 2 ? 5000 : 0) + t, t % 3 == 0 ? 100 : (t % 3 == 1 ? 102 : 2000 + int(t % 500))});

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
    QTest::newRow("spikes one a piece, more than two a column: thinned") << garbage << -1.0 << 8100.0 << 300;
    QTest::newRow("spikes one a piece, two a column: every one drawn") << garbage << 4000.0 << 4010.0 << 5;
}

// Every pixel column shows its lowest and highest track record and its
// lowest and highest spike, and no line runs back across a step back.
void TestDecimation::decimation()
{
    QFETCH(Points, points);
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(int, columns);
    const auto model = modelOf(logOf(points));
    const Plot plot = plotOf(*model, x0, x1, columns);
    const std::string difference = plotDifference(*model, plot, x0, x1, columns);
    QVERIFY2(difference.empty(), difference.c_str());
}

void TestDecimation::plotsByHand_data()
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
void TestDecimation::plotsByHand()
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

void TestDecimation::spikesThinnedPastTwoAColumn_data()
{
    QTest::addColumn<QList<int>>("spikeSeconds");
    QTest::addColumn<int>("drawn");
    // Two columns over [0, 40]: 1, 4, 7 and 10 lie in the first, 24 in the
    // second; spikes two apart would make the record between them one too.
    QTest::newRow("two a column in all: every spike drawn, none thinned") << QList<int> {1, 4, 7, 24} << 4;
    QTest::newRow("one more than two a column: each column its lowest and highest")
        << QList<int> {1, 4, 7, 10, 24} << 3;
}

// Spikes are drawn one by one up to two a column, and thinned only past
// that: the middle spike of a column goes only when there are too many.
void TestDecimation::spikesThinnedPastTwoAColumn()
{
    QFETCH(QList<int>, spikeSeconds);
    QFETCH(int, drawn);
    Points points;
    for (long t = 0; t <= 40; ++t) {
        const bool spike = spikeSeconds.contains(int(t));
        points.push_back({t, spike ? 2000 + 50 * int(t) : 100});
    }
    const auto model = modelOf(logOf(points));
    QCOMPARE(model->spikes().size(), std::size_t(spikeSeconds.size()));
    const Plot plot = plotOf(*model, 0, 40, 2);
    QCOMPARE(int(plot.spikes.size()), drawn);
    const std::string difference = plotDifference(*model, plot, 0, 40, 2);
    QVERIFY2(difference.empty(), difference.c_str());
}

// A change of height rebuilds the curves from the records kept: none is
// lost, the last included, and a flight still in the air at the log's end
// stays, in the chart and in the exports.
void TestDecimation::heightsKeepEveryRecord()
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

void TestDecimation::drawnPointsAreAltlogsRecords_data()
{
    QTest::addColumn<double>("from"); // seconds of the day
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("columns");
    QTest::newRow("a minute at the launch, fewer records than columns") << 36900.0 << 36960.0 << 800;
    QTest::newRow("ten minutes, about as many records as columns") << 36730.0 << 37330.0 << 700;
    QTest::newRow("edges between records, half-seconds") << 37000.5 << 37100.5 << 300;
}

// What the chart draws of a range with no more records than columns is
// altlog's own records there, every one, and one beyond each edge.
void TestDecimation::drawnPointsAreAltlogsRecords()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, columns);
    QFile file(sample);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto model = modelOf(file.readAll().toStdString());
    std::vector<QPointF> expected;
    for (const QByteArray &line :
        altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), sample}).split('\n').mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() != 2)
            continue;
        const double seconds = double(std::lround(fields.at(0).toDouble() * 3600));
        if (seconds >= from && seconds <= to)
            expected.emplace_back(seconds, fields.at(1).toDouble());
    }
    QVERIFY2(
        !expected.empty() && expected.size() <= std::size_t(columns), qPrintable(QString::number(expected.size())));
    const Plot plot = plotOf(*model, from, to, columns);
    std::vector<QPointF> drawn = plot.spikes;
    for (const auto &line : plot.lines)
        for (const QPointF &p : line)
            if (p.x() >= from && p.x() <= to)
                drawn.push_back(p);
    const auto byTime
        = [](const QPointF &a, const QPointF &b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); };
    std::sort(drawn.begin(), drawn.end(), byTime);
    std::sort(expected.begin(), expected.end(), byTime);
    QCOMPARE(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        QCOMPARE(drawn[i].x(), expected[i].x());
        QCOMPARE(std::round(drawn[i].y() * 10) / 10, std::round(expected[i].y() * 10) / 10);
    }
    // And the line runs on to the records beyond each edge.
    QVERIFY(!plot.lines.empty());
    QVERIFY2(plot.lines.front().front().x() < from, qPrintable(QString::number(plot.lines.front().front().x())));
    QVERIFY2(plot.lines.back().back().x() > to, qPrintable(QString::number(plot.lines.back().back().x())));
}

QTEST_MAIN(TestDecimation)
#include "tst_decimation.moc"
