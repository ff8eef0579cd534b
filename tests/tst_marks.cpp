// SPDX-License-Identifier: GPL-3.0-or-later

// The marks A and B and their readout: set by a click on a record, kept
// on their records through a change of the heights, measured across midnight.

#include "ViewSupport.h"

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

class TestMarks : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void marks_data();
    void marks();
    void clicksNeedARecord();
    void marksFollowTheirRecords();
    void nearerRecordBeyondTheEdge();
    void readoutAcrossAStepBack_data();
    void readoutAcrossAStepBack();
    // Last: QTest keeps a double click's button state, which makes the next
    // test's pointer moves drags.
    void doubleClickLeavesNoMark();
};

void TestMarks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestMarks::cleanupTestCase()
{
    removeCaptures();
}

void TestMarks::marks_data()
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
void TestMarks::marks()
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
void TestMarks::clicksNeedARecord()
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

void TestMarks::doubleClickLeavesNoMark()
{
    const auto model = modelOf(logOf({{36000, 100}, {36050, 200}, {36100, 350}}));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.setRange(36040, 36110, 0, 50);
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(chart, 36050, 20.0));
    QCOMPARE(chart.marks().at(0), -1L);
    QCOMPARE(chart.marks().at(1), -1L);
    // And it fits: the whole track is in view again.
    QVERIFY2(chart.range().left() < 36000 && chart.range().right() > 36100,
        qPrintable(QStringLiteral("shown %1 to %2").arg(chart.range().left()).arg(chart.range().right())));
}

// A mark names its record among the log's valid records: a change of the
// heights that rebuilds the track leaves it there, or clears it when its
// record became a spike, and the readout follows.
void TestMarks::marksFollowTheirRecords()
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

// The nearer record wins for a hover and a mark, also when it lies past the
// view's right edge.
void TestMarks::nearerRecordBeyondTheEdge()
{
    const auto model = modelOf(logOf({{36000, 100}, {36985, 100}, {37008, 100}}));
    FlightChart chart;
    QVERIFY(shown(chart, model.get()));
    chart.setFocus(Qt::OtherFocusReason);
    chart.setRange(36000, 37000, 0, 20);
    QSignalSpy hovers(&chart, &FlightChart::hovered);
    const QPoint edge = viewPoint(chart, 36999, 10.0);
    // From elsewhere: a pointer already where a test before left it moves
    // nowhere, and nothing is hovered.
    QTest::mouseMove(chart.viewport(), edge - QPoint(40, 40));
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

void TestMarks::readoutAcrossAStepBack_data()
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
void TestMarks::readoutAcrossAStepBack()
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

QTEST_MAIN(TestMarks)
#include "tst_marks.moc"
