// SPDX-License-Identifier: GPL-3.0-or-later

// The Compare tab: the flights of every open log, laid over each other from
// their launch, with the records around them up to their neighbours.

#include "ViewSupport.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "CompareTableModel.h"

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
#include <QAbstractItemModelTester>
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

class TestCompare : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void init() { freshLogbook(); }
    void initTestCase();
    void cleanupTestCase();
    void compareMargins_data();
    void compareMargins();
    void compareFlights();
    void compareManyFlights();
    void compareStopsAtNeighbours_data();
    void compareStopsAtNeighbours();
    void compareChecksAndExports();
    void compareSortsByMaxed_data();
    void compareSortsByMaxed();
    void compareTableModel();
};

void TestCompare::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestCompare::cleanupTestCase()
{
    removeCaptures();
}

void TestCompare::compareMargins_data()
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
void TestCompare::compareMargins()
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
void TestCompare::compareFlights()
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
    QVERIFY(openAndWait(window, {sample, trims}));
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
    const QList<QStringList> trimsRows = flightRows(altlogOutput({QStringLiteral("-F"), trims}));
    QCOMPARE(trimsRows.size(), 3);
    QCOMPARE(table->model()->index(2, CompareTableModel::Log).data().toString(), QStringLiteral("trims.log"));
    for (const char *key : {"flight", "duration", "duration_max", "max_height"})
        QCOMPARE(cell(table, 2, key), trimsRows.at(1).at(flightField(key)->textRank));
    QCOMPARE(table->model()->index(2, compare->tableModel()->columnOf("flight") + 1).data().toString(),
        QStringLiteral("10:22:02"));
    for (int r = 0; r < 4; ++r)
        compare->setChecked(r, true);
    const QStringList csv = {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv")};
    const QByteArray sampleFlights = altlogOutput(csv + QStringList {sample});
    const QByteArray trimsFlights = altlogOutput(csv + QStringList {trims});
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
    const QByteArray trimsRecords = altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), trims});
    for (int c = 0; c < 2; ++c) {
        const std::vector<QPointF> expected = fromTheLaunch(trimsRecords, csvLine(trimsFlights, c == 0 ? 1 : 3));
        QVERIFY2(expected.size() > 250 && int(expected.size()) < compare->chart()->plotColumns(),
            qPrintable(
                QStringLiteral("%1 points, %2 columns").arg(expected.size()).arg(compare->chart()->plotColumns())));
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
    const QByteArray higher = altlogOutput(csv + QStringList {QStringLiteral("--above=50.5"), trims});
    QCOMPARE(compare->chart()->points(0).front().x(), -60.0);
    QCOMPARE(rounded(compare->chart()->points(0)), fromTheLaunch(trimsRecords, csvLine(higher, 1)));
    // Two logs at different heights, one with a maximum: each row as altlog
    // writes it for its log, the other's maximum columns left empty.
    window.tab(0)->maxBox()->setValue(2400);
    compare->setChecked(0, true);
    const QByteArray withMax = altlogOutput(csv + QStringList {QStringLiteral("--max=2400"), sample});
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
void TestCompare::compareManyFlights()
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

void TestCompare::compareStopsAtNeighbours_data()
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
void TestCompare::compareStopsAtNeighbours()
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

// Two checked flights never share a colour, however they were checked and
// unchecked; Export flights with nothing checked writes nothing, says so,
// and fails.
void TestCompare::compareChecksAndExports()
{
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("checks-trims.log")), loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {trims}));
    CompareTab *compare = window.showCompare();
    QCOMPARE(compare->tableModel()->rowCount(), 3);

    const QString none = m_dir.filePath(QStringLiteral("none-checked.csv"));
    QVERIFY(!window.exporter()->write(Exporter::Flights, none));
    QVERIFY(!QFile::exists(none));
    QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("no flight is checked")),
        qPrintable(window.statusBar()->currentMessage()));

    compare->setChecked(0, true);
    compare->setChecked(1, true);
    compare->setChecked(0, false);
    compare->setChecked(2, true);
    QCOMPARE(compare->chart()->curveCount(), std::size_t(2));
    const QColor first = compare->chart()->curve(0).pen.color(), second = compare->chart()->curve(1).pen.color();
    QVERIFY2(first != second, qPrintable(first.name()));
}

void TestCompare::compareSortsByMaxed_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("maxed");
    QTest::newRow("descending: proven first, then unknown, then short")
        << int(Qt::DescendingOrder) << QStringList {QStringLiteral("yes"), QStringLiteral("?"), QStringLiteral("no")};
    QTest::newRow("ascending: the reverse")
        << int(Qt::AscendingOrder) << QStringList {QStringLiteral("no"), QStringLiteral("?"), QStringLiteral("yes")};
}

// Sorting by maxed sorts by what it proves, not by its text.
void TestCompare::compareSortsByMaxed()
{
    QFETCH(int, order);
    QFETCH(QStringList, maxed);
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("maxed-trims.log")), loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {trims}));
    // 148 s: the first flight falls short, the second flies it, and the
    // third's bound straddles it.
    window.currentTab()->maxBox()->setValue(148);
    CompareTab *compare = window.showCompare();
    QTableView *table = compare->table();
    table->sortByColumn(compare->tableModel()->columnOf("maxed"), Qt::SortOrder(order));
    QStringList shown;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        shown << cell(table, r, "maxed");
    QCOMPARE(shown, maxed);
}

void TestCompare::compareTableModel()
{
    // Two logs handed by name and model, as the window hands them: the
    // table knows no tab.
    const std::unique_ptr<LogModel> a = modelOf(loggen::trims());
    const std::unique_ptr<LogModel> b = modelOf(loggen::days(2));
    CompareTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<CompareTableModel::Row> rows;
    for (std::size_t i = 0; i < a->flights().size(); ++i)
        rows.push_back({0, i, i == 1});
    for (std::size_t i = 0; i < b->flights().size(); ++i)
        rows.push_back({1, i, false});
    model.setRows({{QStringLiteral("trims.log"), QStringLiteral("/logs/trims.log"), a.get(), 0},
                      {QStringLiteral("days.log"), QStringLiteral("/logs/days.log"), b.get(), 0}},
        std::move(rows), 0);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(
        model.headerData(CompareTableModel::Log, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("log"));
    QCOMPARE(model.headerData(CompareTableModel::Checked, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    QCOMPARE(model.index(3, CompareTableModel::Log).data().toString(), QStringLiteral("days.log"));
    QCOMPARE(model.index(3, CompareTableModel::Log).data(Qt::TextAlignmentRole).toInt(),
        int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.index(3, model.columnOf("flight")).data(Qt::TextAlignmentRole).toInt(),
        int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(1, CompareTableModel::Checked).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.logOf(model.row(4)).path, QStringLiteral("/logs/days.log"));
    // No row past the last, and no header past the last column.
    QVERIFY(!model.setData(model.index(5, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.headerData(model.columnCount(), Qt::Horizontal, Qt::DisplayRole).toString(),
        QString::number(model.columnCount() + 1));
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
