// SPDX-License-Identifier: GPL-3.0-or-later

// A log's tables: its flights as altlog -F prints them, its summary, and
// their columns as a flier reads them.

#include "ViewSupport.h"

#include <QAbstractItemModelTester>

#include "CardText.h"
#include "CompareChart.h"
#include "CompareTab.h"
#include "Decimation.h"
#include "Exporter.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "FlightsTableModel.h"
#include "LiveLink.h"
#include "LogLoader.h"
#include "LogModel.h"
#include "LogTab.h"
#include "MainWindow.h"
#include "PortClaim.h"
#include "PortController.h"
#include "PortDialog.h"
#include "TableView.h"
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
#include <QSplitter>
#include <QStandardItemModel>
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

class TestTables : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void panels();
    void heightsChangeTheFlights();
    void summaryOfACommaPath();
    void columnsFitAt1024();
    void widenToShow_data();
    void widenToShow();
    void launchColumns();
    void phasesColumns();
    void modelsKeepQtsRules();
};

void TestTables::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestTables::cleanupTestCase()
{
    removeCaptures();
}

// The side panel shows what the command line prints, field by field.
void TestTables::panels()
{
    MainWindow window;
    QVERIFY(openAndWait(window, {sample}));
    LogTab *tab = window.currentTab();
    QVERIFY(tab);

    // What altlog --summary counts, in a flier's words and clock times.
    const QList<QByteArray> values
        = altlogOutput({QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("csv"), sample})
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
void TestTables::heightsChangeTheFlights()
{
    MainWindow window;
    QVERIFY(openAndWait(window, {sample}));
    LogTab *tab = window.currentTab();
    QVERIFY(tab);
    for (const char *above : {"300", "340", "400", "5"}) {
        tab->aboveBox()->setValue(QByteArray(above).toDouble());
        const QList<QStringList> flights = flightRows(
            altlogOutput({QStringLiteral("-F"), QStringLiteral("--above=") + QLatin1String(above), sample}));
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
        altlogOutput(
            {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=2400"), sample}));
    tab->maxBox()->setValue(0);
    QCOMPARE(tab->flightsTable()->model()->columnCount(), 10);
}

// The summary panel of a log whose name holds a comma, stated by hand.
void TestTables::summaryOfACommaPath()
{
    const QString comma = m_dir.filePath(QStringLiteral("a,b.log"));
    QVERIFY(QFile::copy(sample, comma));
    MainWindow window;
    QVERIFY(openAndWait(window, {comma}));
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

// At 1024 by 700, with a maximum set, what a flier reads first is in view:
// in the flights table flight to height at max, in Compare the log to the
// height at max.
void TestTables::columnsFitAt1024()
{
    MainWindow window;
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(openAndWait(window, {sample}));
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

void TestTables::widenToShow_data()
{
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<double>("share");
    QTest::addColumn<QString>("pane");
    // Six columns of 100 px in a pane of about 300 of 1000.
    QTest::newRow("a column cut off: widened to its right edge, not its left")
        << 3 << 0.8 << QStringLiteral("to the edge");
    QTest::newRow("an edge past the share: widened to the share, no more")
        << 5 << 0.5 << QStringLiteral("at the share");
    QTest::newRow("a column in view already: never narrowed") << 1 << 0.8 << QStringLiteral("as it was");
    QTest::newRow("a column the model lacks: left alone") << 6 << 0.8 << QStringLiteral("as it was");
}

// A table's pane widened until the columns a flier reads first are in
// view, whole, within its share of the splitter.
void TestTables::widenToShow()
{
    QFETCH(int, lastColumn);
    QFETCH(double, share);
    QFETCH(QString, pane);
    QStandardItemModel model(1, 6);
    QSplitter splitter;
    splitter.addWidget(new QWidget);
    QTableView *table = tableView(&model, &splitter);
    splitter.addWidget(table);
    for (int c = 0; c < model.columnCount(); ++c)
        table->setColumnWidth(c, 100);
    splitter.resize(1000, 300);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    splitter.setSizes({700, 300});
    const int before = splitter.sizes().at(1), total = splitter.sizes().at(0) + before;
    ::widenToShow(&splitter, 1, table, lastColumn, share);
    if (pane == QLatin1String("as it was")) {
        QCOMPARE(splitter.sizes().at(1), before);
    } else if (pane == QLatin1String("at the share")) {
        QCOMPARE(splitter.sizes().at(1), int(total * share));
    } else {
        QTRY_COMPARE(
            table->columnViewportPosition(lastColumn) + table->columnWidth(lastColumn), table->viewport()->width());
    }
}

// The launch window in a tab: its columns in the flights table and Compare,
// and the csv export, as altlog -F --launch gives them; the card's command
// line carries it.
void TestTables::launchColumns()
{
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("launch-trims.log")), loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {trims}));
    LogTab *tab = window.currentTab();
    tab->launchBox()->setValue(20);
    const QByteArray csv = altlogOutput(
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

// Phases ticked in a tab: the glide's sink in the flights table and
// Compare, and the csv export, as altlog --phases gives them; lift and the
// dethermaliser shaded apart on the chart; the card's command line asks
// for them.
void TestTables::phasesColumns()
{
    loggen::Random random(3);
    std::string log;
    long at = 9 * 3600;
    int dts = 0;
    for (int i = 0; i < 3; ++i) {
        loggen::PhasedTruth truth;
        log += loggen::phasedFlight(random, 1, at, truth);
        at = truth.landing + 90;
    }
    const QString phased = writeFile(m_dir.filePath(QStringLiteral("phased.log")), log);
    MainWindow window;
    QVERIFY(openAndWait(window, {phased}));
    LogTab *tab = window.currentTab();
    QCOMPARE(tab->flightsTable()->model()->rowCount(), 3);
    QVERIFY(tab->model().phaseSpans().empty());
    tab->phasesBox()->setChecked(true);
    const QByteArray csv
        = altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--phases"), phased});
    QCOMPARE(tab->csvFlights(), csv);
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    const QList<QByteArray> keys = lines.at(0).split(',');
    CompareTab *compare = window.showCompare();
    for (int r = 0; r < 3; ++r) {
        const QList<QByteArray> values = lines.at(r + 1).split(',');
        const QString sink = QString::fromUtf8(values.at(int(keys.indexOf("glide_sink"))));
        QVERIFY(!sink.isEmpty());
        QCOMPARE(cell(tab->flightsTable(), r, "glide_sink"), sink);
        QCOMPARE(cell(compare->table(), r, "glide_sink"), sink);
        dts += !values.at(int(keys.indexOf("dt_sink"))).isEmpty();
    }
    QVERIFY(dts > 0);
    QCOMPARE(int(std::count_if(tab->model().phaseSpans().begin(), tab->model().phaseSpans().end(),
                 [](const LogModel::PhaseSpan &span) { return span.kind == PhaseKind::Dt; })),
        dts);
    QVERIFY(altlogCommand(tab->path(), false, tab->model()).contains(QStringLiteral(" --phases -- ")));
    tab->phasesBox()->setChecked(false);
    QVERIFY(tab->model().phaseSpans().empty());
    QCOMPARE(qobject_cast<const FlightsTableModel *>(tab->flightsTable()->model())->columnOf("glide_sink"), -1);
}

// The three table models, as Qt's model tester checks them, through what
// changes them: other heights, a maximum and a launch window, flights found
// as a live log grows and its flight in the air, Compare's checks, and a
// log closed under Compare.
void TestTables::modelsKeepQtsRules()
{
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("tester-trims.log")), loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {trims, sample}));
    CompareTab *compare = window.showCompare();
    LogTab *tab = window.tab(0);
    QAbstractItemModelTester flights(
        tab->flightsTable()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester summary(
        tab->summaryTable()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester compared(compare->tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    tab->maxBox()->setValue(120);
    tab->launchBox()->setValue(20);
    tab->aboveBox()->setValue(12.5);
    QVERIFY(compare->tableModel()->rowCount() > 1);
    compare->setChecked(0, true);
    compare->setChecked(1, true);
    compare->setChecked(0, false);
    tab->maxBox()->setValue(0);
    delete window.tab(1);
    QVERIFY(!QTest::currentTestFailed());

    // A log read live: rows added as flights land, and the one in the air.
    const auto model = modelOf(loggen::trims());
    const std::vector<Flight> &found = model->flights();
    QVERIFY(found.size() > 2);
    std::vector<Flight> landed;
    FlightsTableModel growing;
    QAbstractItemModelTester grows(&growing, QAbstractItemModelTester::FailureReportingMode::QtTest);
    growing.setFlights(&landed);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Flight &flight = found[i];
        growing.grow({&flight}, true);
        growing.grow({&flight}, false);
        // A quiet line whose held record ends this flight and starts the
        // next: both shown.
        if (i + 1 < found.size()) {
            growing.grow({&flight, &found[i + 1]}, true);
            QCOMPARE(growing.rowCount(), int(landed.size()) + 2);
            QCOMPARE(growing.index(int(landed.size()) + 1, 0).data().toString(),
                QString::number(quint64(found[i + 1].number)));
        }
        // The row shown after the flights becomes the flight as it
        // ended: a view must hear that it changed.
        growing.grow({&flight}, true);
        QSignalSpy changed(&growing, &QAbstractItemModel::dataChanged);
        landed.push_back(flight);
        growing.grow({});
        QCOMPARE(growing.rowCount(), int(landed.size()));
        const int row = int(landed.size()) - 1;
        QVERIFY2(std::any_of(changed.begin(), changed.end(),
                     [row](const QList<QVariant> &args) {
                         return args.at(0).toModelIndex().row() <= row && args.at(1).toModelIndex().row() >= row;
                     }),
            qPrintable(QString::number(changed.size())));
    }
    growing.setFlights(nullptr);
    QCOMPARE(growing.rowCount(), 0);
}

QTEST_MAIN(TestTables)
#include "tst_tables.moc"
