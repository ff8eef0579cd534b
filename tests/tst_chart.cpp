// SPDX-License-Identifier: GPL-3.0-or-later

// The log's chart as a flier moves it: its labels, its zoom and its frame.

#include "ViewSupport.h"

#include "LogScanner.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "Decimation.h"
#include "Exporter.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "FlightShading.h"
#include "LiveLink.h"
#include "LogLoader.h"
#include "LogModel.h"
#include "LogTab.h"
#include "MainWindow.h"
#include "PlotDrawing.h"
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

class TestChart : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void offChartMarks_data();
    void offChartMarks();
    void spikeDrawnWhereItLies();
    void altitudeLabels_data();
    void altitudeLabels();
    void showEverything();
    void zoomOutStops();
    void flightInTheAirIsShaded();
    void acrossMidnight();
    void shortFlightKeepsAPixel_data();
    void shortFlightKeepsAPixel();
    void phasesShadedApart_data();
    void phasesShadedApart();
    void readoutKeepsOffTheMaxLabel();
    void raisesAreTicked();
    void launchPeakPastMidnight();
};

void TestChart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestChart::cleanupTestCase()
{
    removeCaptures();
}

void TestChart::altitudeLabels_data()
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
void TestChart::altitudeLabels()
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
void TestChart::showEverything()
{
    const auto model = modelOf(logOf({{36000, 100}, {36010, 110}, {36020, -8000}, {36030, 120}, {36040, 130}}));
    QCOMPARE(model->spikeCount(), std::uint64_t(1));
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(model.get());
    QVERIFY(chart.range().top() > -100);
    chart.showEverything();
    QVERIFY2(chart.range().top() < -800 && chart.range().bottom() > 13,
        qPrintable(QStringLiteral("altitudes %1 to %2").arg(chart.range().top()).arg(chart.range().bottom())));
}

// Zooming out stops where Show Everything frames the log, in the log's chart
// and in Compare's, and no range lays out more time labels than the axis has
// room for: each notch past that once cost seconds more.
void TestChart::zoomOutStops()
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

// A flight still in the air, as a log read live shows it, is shaded as a
// landed one is: the chart's pixels over its span carry the tint, those
// over the ground before it do not.
// A log whose clock passes midnight in a flight is drawn on one time axis
// that runs on past it, labelled with the next day's clock times, the
// flight one line, not two slivers at the ends of a day.
void TestChart::acrossMidnight()
{
    // The trims morning moved so that its second flight, launched at
    // 23:59:02, lands after midnight.
    const auto model = modelOf(loggen::trims(23 * 3600 + 59 * 60 + 2 - (10 * 3600 + 22 * 60 + 2)));
    QCOMPARE(model->flights().size(), std::size_t(3));
    QVERIFY(model->passedMidnight());
    QCOMPARE(model->track().pieces(), std::size_t(1));
    const Flight &across = model->flights()[1];
    QCOMPARE(across.startSeconds, std::uint32_t(23 * 3600 + 59 * 60 + 2));
    QCOMPARE(across.endClock() - across.startClock(), std::uint32_t(184));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.showFlight(1);
    QVERIFY2(chart.range().width() < 600, qPrintable(QString::number(chart.range().width())));
    const QStringList labels = chart.timeLabels();
    QVERIFY2(labels.size() >= 3, qPrintable(labels.join(QLatin1Char(' '))));
    QVERIFY2(labels.first().startsWith(QStringLiteral("23:")) && labels.last().startsWith(QStringLiteral("0:0")),
        qPrintable(labels.join(QLatin1Char(' '))));
    QVERIFY2(!labels.join(QLatin1Char(' ')).contains(QStringLiteral("24:")), qPrintable(labels.join(QLatin1Char(' '))));
    const Plot plot = plotOf(*model, chart.range().left(), chart.range().right(), chart.plotColumns());
    QCOMPARE(plot.lines.size(), std::size_t(1));
    // The records keep their stamps for every output.
    QVERIFY(model->csvRecords().contains("\n0.00000000,"));
}

void TestChart::flightInTheAirIsShaded()
{
    Points climb;
    for (long t = 0; t < 20; ++t)
        climb.push_back({36000 + t, 100});
    for (long t = 20; t < 60; ++t)
        climb.push_back({36000 + t, 100 + 50 * int(t - 19)});
    // Read as a live link reads, with no end: the flight is not over.
    LogModel model;
    LogScanner scanner;
    const std::string bytes = logOf(climb);
    scanner.feed(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
        [&model](const AltData &record) { model.append(record); });
    QVERIFY(model.flights().empty());
    bool provisional = true;
    QCOMPARE(model.flightsShownAfter(provisional).size(), std::size_t(1));
    QVERIFY(!provisional);
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(&model);
    chart.setRange(35990, 36070, 0, 300);
    const QImage image = chart.viewport()->grab().toImage();
    // High over the curve, where only the shading can be.
    const QColor inAir = image.pixelColor(viewPoint(chart, 36045, 280));
    const QColor ground = image.pixelColor(viewPoint(chart, 36005, 280));
    QVERIFY2(inAir.red() > 230 && inAir.blue() < 220, qPrintable(inAir.name()));
    QCOMPARE(ground.name(), QStringLiteral("#ffffff"));
}

void TestChart::shortFlightKeepsAPixel_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<int>("column");
    // A plot of 100 pixels over 100,000 s: a pixel is 1000 s.
    QTest::newRow("one record, on a pixel's left edge") << 50000.0 << 50000.0 << 50;
    QTest::newRow("ten seconds inside a pixel") << 50400.0 << 50410.0 << 50;
    QTest::newRow("one record, the plot's last second") << 100000.0 << 100000.0 << 99;
}

// A flight shorter than a pixel is shaded a pixel wide, however far out the
// view: it shows, and no more than it.
void TestChart::shortFlightKeepsAPixel()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(int, column);
    QChart chart;
    QImage image(100, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    FlightShading::paint(painter, {&chart, QRectF(0, 0, 100, 10), QRectF(0, 0, 100000, 10)}, {{start, end}}, false);
    painter.end();
    QStringList shaded;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, 5) != QColor(Qt::white))
            shaded << QString::number(x);
    QCOMPARE(shaded, QStringList {QString::number(column)});
}

void TestChart::phasesShadedApart_data()
{
    QTest::addColumn<bool>("print");
    QTest::newRow("on screen: a tint each") << false;
    QTest::newRow("on paper: a hatch each") << true;
}

// Lift and the dethermaliser, over a flight's shading, each look their own
// and neither the flight's: a dt in lift's tint reads as a thermal.
void TestChart::phasesShadedApart()
{
    QFETCH(bool, print);
    QChart chart;
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A pixel a second; lift 10 to 40 s, the flight alone 40 to 60, the dt
    // 60 to 90.
    const ChartFrame frame {&chart, QRectF(0, 0, 100, 20), QRectF(0, 0, 100, 20)};
    FlightShading::paint(painter, frame, {{0, 100}}, print);
    FlightShading::paintPhases(painter, frame, {{10, 40}}, {{60, 90}}, print);
    painter.end();
    // Whole hatch cells, away from the outlines paper draws round each span.
    const auto patch = [&image](int x) { return image.copy(x, 8, 8, 8); };
    const QImage lift = patch(24), flight = patch(48), dt = patch(72);
    const auto name = [&image](int x) { return image.pixelColor(x, 8).name(); };
    const QString seen = QStringLiteral("lift %1, flight %2, dt %3").arg(name(24), name(48), name(72));
    QVERIFY2(lift != dt, qPrintable(seen));
    QVERIFY2(lift != flight, qPrintable(seen));
    QVERIFY2(dt != flight, qPrintable(seen));
}

// The marks' readout never covers the maximum's label: where the curve
// fills the top, it goes to the bottom, but not over the label.
void TestChart::readoutKeepsOffTheMaxLabel()
{
    Points points;
    for (long t = 0; t < 5; ++t)
        points.push_back({36000 + t, 0});
    for (long t = 5; t < 300; ++t)
        points.push_back({36000 + t, 1000});
    const auto model = modelOf(logOf(points));
    FlightRules rules;
    rules.roundMaxSeconds = 150;
    model->setRules(rules);
    QCOMPARE(model->flights().size(), std::size_t(1));
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(model.get());
    chart.setMaxLine(0);
    chart.setRange(36100, 36180, 0, 104);
    const QImage bare = chart.viewport()->grab().toImage();
    chart.setMark(0, 110);
    chart.setMark(1, 120);
    QVERIFY(!chart.marks().readoutLines().isEmpty());
    const QImage marked = chart.viewport()->grab().toImage();
    const QPoint line = viewPoint(chart, 36155, 0);
    const QPoint right = viewPoint(chart, 36180, 0);
    int differ = 0, onLabel = 0, label = 0;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x) {
            const bool changed = bare.pixel(x, y) != marked.pixel(x, y);
            differ += changed;
            // The label: at the foot of the line, right of it.
            if (x > line.x() + 2 && x < right.x() && y > line.y() - 40 && y < line.y()) {
                label += bare.pixelColor(x, y) != QColor(Qt::white) && bare.pixelColor(x, y).red() < 100;
                onLabel += changed;
            }
        }
    QVERIFY2(label > 20, qPrintable(QString::number(label)));
    QVERIFY2(differ > 200, qPrintable(QString::number(differ)));
    QCOMPARE(onLabel, 0);
}

void TestChart::offChartMarks_data()
{
    QTest::addColumn<QList<QPointF>>("spikes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("marks"); // seconds:metres:edge, in order
    // The chart shows 100 to 200 s, 0 to 50 m.
    QTest::newRow("a spike inside the frame is drawn, not marked") << QList<QPointF> {{150, 40}} << 0 << QString();
    QTest::newRow("above the top: marked at the top with its height")
        << QList<QPointF> {{150, 412.5}} << 1 << QStringLiteral("150:412.5:above");
    QTest::newRow("below the bottom: marked at the bottom")
        << QList<QPointF> {{120, -30}} << 1 << QStringLiteral("120:-30:below");
    QTest::newRow("on the top edge itself is inside") << QList<QPointF> {{150, 50}} << 0 << QString();
    QTest::newRow("on the bottom edge itself is inside") << QList<QPointF> {{150, 0}} << 0 << QString();
    QTest::newRow("off the seconds shown: not this chart's")
        << QList<QPointF> {{99, 400}, {201, 400}} << 0 << QString();
    QTest::newRow("at the first and the last second shown")
        << QList<QPointF> {{100, 400}, {200, -1}} << 2 << QStringLiteral("100:400:above 200:-1:below");
    QList<QPointF> many;
    QStringList twenty;
    for (int i = 0; i < 20; ++i) {
        many << QPointF(100 + i, 300);
        twenty << QStringLiteral("%1:300:above").arg(100 + i);
    }
    QTest::newRow("exactly twenty: each marked, none counted instead") << many << 20 << twenty.join(QLatin1Char(' '));
    many << QPointF(120, 300);
    QTest::newRow("more than twenty: counted, none marked") << many << 21 << QString();
}

// A spike a card counts must show on its chart: beyond the frame, an
// arrow at the edge with its height; a log of garbage is counted instead.
void TestChart::offChartMarks()
{
    QFETCH(QList<QPointF>, spikes);
    QFETCH(int, count);
    QFETCH(QString, marks);
    Plot plot;
    plot.spikes.assign(spikes.begin(), spikes.end());
    std::size_t counted = 99;
    const std::vector<OffChartMark> found
        = ::offChartMarks(plot, QRectF(QPointF(100, 0), QPointF(200, 50)), 20, counted);
    QCOMPARE(int(counted), count);
    QStringList seen;
    for (const OffChartMark &mark : found)
        seen << QStringLiteral("%1:%2:%3")
                    .arg(mark.seconds)
                    .arg(mark.metres)
                    .arg(mark.above ? QStringLiteral("above") : QStringLiteral("below"));
    QCOMPARE(seen.join(QLatin1Char(' ')), marks);
}

// A spike is drawn at its own time and height: a round dot on screen, a
// square on paper, which black and white tells from the line.
void TestChart::spikeDrawnWhereItLies()
{
    const auto model = modelOf(logOf({{36000, 100}, {36010, 100}, {36020, 3000}, {36030, 100}, {36040, 100}}));
    QCOMPARE(model->spikeCount(), std::uint64_t(1));
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(model.get());
    chart.setRange(35990, 36050, 0, 400);
    // The spike's red: red well over green and blue.
    const auto red = [](const QColor &c) { return c.red() - c.green() > 80 && c.red() - c.blue() > 80; };
    const auto look = [&](bool print) {
        chart.setPrintStyle(print);
        const QImage image = chart.viewport()->grab().toImage();
        // Where it lies once the chart is laid out.
        const QPoint spike = viewPoint(chart, 36020, 300);
        int redAround = 0;
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
                redAround += red(image.pixelColor(spike + QPoint(dx, dy)));
        return std::pair {red(image.pixelColor(spike)), redAround};
    };
    const auto [roundCentre, round] = look(false);
    const auto [squareCentre, square] = look(true);
    const QString seen = QStringLiteral("screen %1 pixels, paper %2").arg(round).arg(square);
    QVERIFY2(roundCentre && squareCentre, qPrintable(seen));
    // A square of 6 pixels covers its corners, a dot of 6 does not.
    QVERIFY2(square > round, qPrintable(seen));
}

// Each raise of a signature is a tick over its top, the rule's own
// raises: counted anew with other settings, and none without a signature.
void TestChart::raisesAreTicked()
{
    Points points;
    for (long t = 0; t < 200; ++t)
        points.push_back({36000 + t, t == 50 || t == 120 ? 20 : 0});
    for (long t = 200; t < 260; ++t)
        points.push_back({36000 + t, 1000});
    const auto model = modelOf(logOf(points));
    QVERIFY(model->raises().empty());
    FlightRules rules;
    rules.signatureSeconds = 300;
    rules.signatureWanted = 2;
    model->setRules(rules);
    QCOMPARE(model->raises().size(), std::size_t(2));
    QCOMPARE(model->raises()[0].clock, 36050U);
    QCOMPARE(model->raises()[1].tenths, 20);
    QCOMPARE(model->flights().at(0).raises, 2U);
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(model.get());
    chart.setRange(36000, 36200, -5, 10);
    const QImage image = chart.viewport()->grab().toImage();
    // Within a pixel or two of the top's column: the tick is antialiased.
    const auto orange = [&image](QPoint at) {
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -14; dy <= -4; ++dy) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                if (c.red() > 180 && c.green() > 60 && c.green() < 120 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    QVERIFY(orange(viewPoint(chart, 36050, 2)));
    QVERIFY(orange(viewPoint(chart, 36120, 2)));
    QVERIFY(!orange(viewPoint(chart, 36085, 2)));
    rules.raiseTenths = 25;
    model->setRules(rules);
    QVERIFY(model->raises().empty());
}

// A launch peak past midnight is drawn where its record is, on the
// continued clock, not a day earlier; and only where a flight has one.
void TestChart::launchPeakPastMidnight()
{
    Points points;
    for (long t = 86340; t < 86395; ++t)
        points.push_back({t, 0});
    // Launched at 23:59:55, the top at 0:00:05.
    for (long t = 86395; t < 86480; ++t)
        points.push_back({t % 86400, t == 86405 ? 600 : 300});
    for (long t = 86480; t < 86490; ++t)
        points.push_back({t % 86400, 0});
    const auto model = modelOf(logOf(points));
    FlightRules rules;
    rules.launchSeconds = 20;
    model->setRules(rules);
    QCOMPARE(model->flights().size(), std::size_t(1));
    QVERIFY(model->flights()[0].hasLaunch);
    QCOMPARE(model->flights()[0].launchAtClock(), 86405U);
    FlightChart chart;
    chart.resize(800, 500);
    chart.setModel(model.get());
    chart.setRange(86380, 86430, 0, 70);
    const QImage image = chart.viewport()->grab().toImage();
    // The triangle's purple, just over the peak.
    const auto purple = [&image](QPoint at) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -11; dy <= -4; ++dy) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                if (c.red() > 80 && c.red() < 130 && c.green() < 90 && c.blue() > 120)
                    return true;
            }
        return false;
    };
    QVERIFY(purple(viewPoint(chart, 86405, 60)));
    QVERIFY(!purple(viewPoint(chart, 86395, 30)));
}

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
