// SPDX-License-Identifier: GPL-3.0-or-later

// A logger read live on a pseudo-terminal: records as they arrive, the
// capture, the port's faults and hang-ups, and one reader a port.

#include "ViewSupport.h"

#include "Termios.h"

#include <QProgressBar>
#include <QSettings>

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
#include "Logbook.h"
#include "LogbookKeeper.h"
#include "MainWindow.h"
#include "PortClaim.h"
#include "PortController.h"
#include "PortDialog.h"
#include "QuitSignals.h"
#include "ViewArguments.h"
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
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
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtSerialPort/QSerialPort>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

class TestLivelink : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveRecordsArrive();
    void liveFlightLands();
    void livePortFails();
    void livePortErrors_data();
    void livePortErrors();
    void liveFollows_data();
    void liveFollows();
    void portSpeed_data();
    void portSpeed();
    void portHeldComesToFront();
    void queueOfAPortAndAFile();
    void liveReconnectAndSave();
    void joinCaptures();
    void portDialog();
    void portClaimedBetweenPrograms();
    void signalLeavesTheLineAsFound_data();
    void signalLeavesTheLineAsFound();
    void signalRescuesBytesOnlyInMemory();
    void rescueWithNowhereToWriteSaysWhy();
    void signalAnswersAnOpenQuestion();
    void signalsAreCaughtUnlessIgnored();
    void signalHandlersAreGivenBack();
    void staleLockFileIsTakenOver();
    void portNames_data();
    void portNames();
    void liveEmptyReadIsNoHangUp();
    void liveCaptureOnAFullDisk();
    void liveWithoutACapture();
    void wholeCaptureIsEnteredWhole();
    void memoryOnlyLogIsDated();
    void cardsOfALiveLog_data();
    void cardsOfALiveLog();
    void bytesOnlyInMemoryAreOffered_data();
    void bytesOnlyInMemoryAreOffered();
    void liveChoosingAFlightStopsFollowing();
    void liveQuietLineShowsTheHeldRecord();
    void liveQuietLineReading_data();
    void liveQuietLineReading();
    void captureNames_data();
    void captureNames();
};

// The real viewer run offscreen, its settings and data in folders of the
// test's own, named by what it is for.
static QProcessEnvironment viewerEnvironment(const QTemporaryDir &dir, const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(name + QStringLiteral("-config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(name + QStringLiteral("-data")));
    return env;
}

void TestLivelink::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
    // What a run killed midway left.
    removeCaptures();
}

void TestLivelink::cleanupTestCase()
{
    removeCaptures();
}

// A logger on a pseudo-terminal, sending slowly in pieces that split
// records: the records reach the model in order as they arrive, through a
// line made raw, and the capture holds exactly the bytes sent, which altlog
// reads to the tab's records.
void TestLivelink::liveRecordsArrive()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    window.ports()->setBaud(115200);
    QVERIFY(openAndWait(window, {pty.path()}));
    LogTab *tab = window.currentTab();
    QVERIFY(tab);
    QVERIFY(tab->link());
    QVERIFY(tab->link()->isOpen());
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
    QVERIFY2(window.statusBar()->currentMessage().startsWith(pty.path() + QStringLiteral(" at 115200 baud")),
        qPrintable(window.statusBar()->currentMessage()));

    tab->disconnectLink();
    const QString capture = tab->link()->capturePath();
    QCOMPARE(fileBytes(capture), QByteArray::fromStdString(sent));
    const QString sentFile = writeFile(m_dir.filePath(QStringLiteral("sent.log")), sent);
    const QByteArray csv = altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), sentFile});
    QCOMPARE(csv.count('\n'), 41);
    QCOMPARE(tab->csvRecords(), csv);
    QCOMPARE(altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), capture}), csv);
}

// A flight that lands while the port is open is in the flights table
// before the input ends, first as in the air.
void TestLivelink::liveFlightLands()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LogTab *tab = window.currentTab();
    QVERIFY(tab);
    // Compare open before the flight: it hears of the landing.
    const CompareTab *compare = window.showCompare();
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
    QTRY_COMPARE_WITH_TIMEOUT(compare->tableModel()->rowCount(), 1, 5000);
    QCOMPARE(cell(compare->table(), 0, "max_height"), cell(tab->flightsTable(), 0, "max_height"));
    QVERIFY(tab->link()->isOpen());
    // The numbers altlog finds in the capture.
    tab->disconnectLink();
    const QList<QStringList> expected = flightRows(altlogOutput({QStringLiteral("-F"), tab->link()->capturePath()}));
    QCOMPARE(expected.size(), 1);
    QCOMPARE(asAltlogRow(tab->flightsTable(), 0), expected.first());
}

// The logger unplugged: the status bar says so in the system's words, what
// arrived stays readable in its tab, and the capture is complete and closed.
void TestLivelink::livePortFails()
{
    auto pty = std::make_unique<Pty>();
    QVERIFY(pty->open());
    const QString slave = pty->path();
    MainWindow window;
    QVERIFY(window.ports()->open(slave, 9600));
    LogTab *tab = window.currentTab();
    const std::string sent = awkwardRecords(10, 0);
    QVERIFY(pty->write(sent));
    QTRY_COMPARE_WITH_TIMEOUT(tab->link()->bytes(), qint64(sent.size()), 5000);
    pty->hangUp();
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

void TestLivelink::livePortErrors_data()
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
void TestLivelink::livePortErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(bool, advice);
    Pty pty;
    QVERIFY(pty.open());
    if (path == QLatin1String("refused")) {
        // root opens anything.
        if (::geteuid() == 0)
            QSKIP("root may open any port");
        path = pty.path();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    }
    MainWindow holder;
    if (path == QLatin1String("busy")) {
        path = pty.path();
        QVERIFY(holder.ports()->open(path, 9600));
    }
    MainWindow window;
    QVERIFY(!window.ports()->open(path, 9600));
    QCOMPARE(window.tabCount(), 0);
    const QString message = window.statusBar()->currentMessage();
    QVERIFY2(message.startsWith(path + QStringLiteral(": ")) && message.size() > path.size() + 2, qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // Made unreadable to all, the device is its owner's alone: no group to
    // join, and the advice says so.
    const QString group = QStringLiteral("'s alone (000): ask your administrator");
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
void TestLivelink::liveFollows_data()
{
    QTest::addColumn<bool>("wheel");
    QTest::newRow("a wheel's zoom stops following") << true;
    QTest::newRow("an arrow key's pan stops following, as the wheel does") << false;
}

void TestLivelink::liveFollows()
{
    QFETCH(bool, wheel);
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(showWithPort(window, pty));
    LogTab *tab = window.currentTab();
    FlightChart *chart = tab->chart();
    const auto shows = [chart](long seconds) { return chart->range().right() >= double(seconds); };
    QVERIFY(pty.write(awkwardRecords(20, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(shows(19 + 13 * 3600L), 5000);
    QVERIFY(pty.write(awkwardRecords(20, 600)));
    QTRY_VERIFY_WITH_TIMEOUT(shows(619 + 13 * 3600L), 5000);

    // A zoom, as the wheel gives it, or a pan by the arrow key: the view
    // stays where it was put.
    const QRectF following = chart->range();
    if (wheel) {
        const QPoint at = chart->rect().center();
        QWheelEvent turn(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart->viewport(), &turn);
    } else {
        QTest::keyClick(chart, Qt::Key_Left);
    }
    const QRectF zoomed = chart->range();
    QVERIFY(zoomed != following);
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
void TestLivelink::liveReconnectAndSave()
{
    // The path a user names, as /dev/serial/by-id/... is: a link to the
    // device, which a logger plugged in again may give another name.
    const QString logger = m_dir.filePath(QStringLiteral("logger"));
    auto first = std::make_unique<Pty>();
    QVERIFY(first->open());
    QVERIFY(QFile::link(first->path(), logger));
    MainWindow window;
    QVERIFY(window.ports()->open(logger, 19200));
    LogTab *before = window.currentTab();
    const std::string sent = awkwardRecords(5, 0);
    // Half a record last: cut short by the hang-up.
    const std::string half = loggen::syncRun() + loggen::record(13, 2, 0, 131, 0).substr(0, 4);
    QVERIFY(first->write(sent + half));
    QTRY_COMPARE_WITH_TIMEOUT(before->link()->bytes(), qint64(sent.size() + half.size()), 5000);
    first->hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!before->link()->isOpen(), 5000);

    Pty second;
    QVERIFY(second.open());
    QVERIFY(QFile::remove(logger));
    QVERIFY(QFile::link(second.path(), logger));
    QVERIFY(window.ports()->reconnect(window.currentTab()));
    QCOMPARE(window.tabCount(), 2);
    LogTab *after = window.currentTab();
    QVERIFY(after != before);
    QVERIFY(after->link()->isOpen());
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
        altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"),
            writeFile(m_dir.filePath(QStringLiteral("more.log")), more)}));
    QCOMPARE(fileBytes(before->link()->capturePath()), QByteArray::fromStdString(sent + half));
    QCOMPARE(fileBytes(after->link()->capturePath()), QByteArray::fromStdString(rest + more));

    // Save received log: the current tab's capture, byte for byte.
    const QString saved = m_dir.filePath(QStringLiteral("saved.log"));
    QVERIFY(window.ports()->saveReceived(window.currentTab(), saved));
    QCOMPARE(fileBytes(saved), QByteArray::fromStdString(rest + more));
}

// Captures of one session, a reconnect cutting a record between them, join
// into one log of every record of each, in the order they were made, with
// no record made of the two halves; File ▸ Join captures opens it.
void TestLivelink::joinCaptures()
{
    const QString folder = m_dir.filePath(QStringLiteral("join"));
    QVERIFY(QDir().mkpath(folder));
    const std::string before = awkwardRecords(5, 0), after = awkwardRecords(3, 60);
    const std::string cut = loggen::record(13, 2, 0, 131, 0);
    const QString first
        = writeFile(folder + QStringLiteral("/pts-1-first.log"), before + loggen::syncRun() + cut.substr(0, 4));
    const QString second = writeFile(folder + QStringLiteral("/pts-1-second.log"), cut.substr(4) + after);
    // Made in that order, whatever their names say.
    const QDateTime made = QDateTime::currentDateTime().addSecs(-600);
    for (const auto &[path, at] : {std::pair {first, made}, std::pair {second, made.addSecs(60)}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(at, QFileDevice::FileModificationTime));
    }
    QString reason;
    const QString joined = PortController::joinCaptures({second, first}, reason);
    QVERIFY2(!joined.isEmpty(), qPrintable(reason));
    QCOMPARE(fileBytes(joined), QByteArray::fromStdString(before + cut.substr(4) + after));
    const QString records = writeFile(m_dir.filePath(QStringLiteral("join-records.log")), before + after);
    QCOMPARE(altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), joined}),
        altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), records}));
    // Never over a file that is there.
    const QString again = PortController::joinCaptures({first, second}, reason);
    QVERIFY2(!again.isEmpty() && again != joined, qPrintable(again));
    QCOMPARE(fileBytes(again), fileBytes(joined));

    // The last capture goes in whole: no capture follows to complete the
    // record its hang-up cut, and the join reads cut short, as it does.
    const QString tail = m_dir.filePath(QStringLiteral("join-tail"));
    QVERIFY(QDir().mkpath(tail));
    const std::string hungUp = after + loggen::syncRun() + cut.substr(0, 4);
    const QString endsCut = PortController::joinCaptures({writeFile(tail + QStringLiteral("/pts-2-a.log"), before),
                                                             writeFile(tail + QStringLiteral("/pts-2-b.log"), hungUp)},
        reason);
    QVERIFY2(!endsCut.isEmpty(), qPrintable(reason));
    QCOMPARE(fileBytes(endsCut), QByteArray::fromStdString(before + hungUp));
    QVERIFY(altlogOutput({QStringLiteral("-s"), endsCut}).contains("ends inside a record"));

    // Refused, nothing written: one capture, or one twice over.
    const QString copy = writeFile(folder + QStringLiteral("/copy.log"), fileBytes(first).toStdString());
    QVERIFY(PortController::joinCaptures({first}, reason).isEmpty());
    QCOMPARE(reason, QStringLiteral("choose two captures or more to join"));
    QVERIFY(PortController::joinCaptures({first, second, copy}, reason).isEmpty());
    QCOMPARE(
        reason, QStringLiteral("%1 and %2 hold the same bytes: a capture cannot be joined to itself").arg(first, copy));
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*-joined*")}, QDir::Files).size(), 2);

    // From the menu: the captures chosen, the join opened as a log.
    MainWindow window;
    QAction *join = nullptr;
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == QStringLiteral("&Join captures..."))
            join = action;
    QVERIFY(join);
    // The two captures chosen where the dialog opens: the captures folder.
    QString openedIn;
    window.ports()->setCapturesChooser([&](const QString &, const QString &in) {
        openedIn = in;
        return QStringList {first, second};
    });
    join->trigger();
    QCOMPARE(openedIn, PortController::captureFolder());
    QTRY_COMPARE_WITH_TIMEOUT(window.tabCount(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 5000);
    QCOMPARE(window.currentTab()->model().summary().records, std::uint64_t(8));
    QVERIFY2(
        window.currentTab()->path().endsWith(QStringLiteral("-joined-3.log")), qPrintable(window.currentTab()->path()));
}

// The port dialog takes any path, listed or not, and the standard speeds.
void TestLivelink::portDialog()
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

void TestLivelink::signalLeavesTheLineAsFound_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, as a session's end or kill sends") << int(SIGTERM);
    QTest::newRow("SIGHUP, as a closed terminal sends") << int(SIGHUP);
    QTest::newRow("SIGINT, as Ctrl-C in its terminal sends") << int(SIGINT);
    QTest::newRow("SIGQUIT, as Ctrl-\\ in its terminal sends") << int(SIGQUIT);
    QTest::newRow("SIGUSR1, which ends a process too") << int(SIGUSR1);
}

// The viewer ended by a signal while it reads a port ends as Quit ends it:
// the line as it found it, exclusive mode off, no lock file left to refuse
// the next reader; then it dies of the signal, as altlog does.
void TestLivelink::signalLeavesTheLineAsFound()
{
    QFETCH(int, signal);
    Pty pty;
    QVERIFY(pty.open());
    const TermiosSnapshot before = TermiosSnapshot::of(pty.slave);
    QProcess viewer;
    viewer.setProcessEnvironment(viewerEnvironment(m_dir, QStringLiteral("signal")));
    viewer.start(QStringLiteral(ALTLOG_VIEW_BINARY), {QStringLiteral("--no-logbook"), pty.path()});
    QTRY_VERIFY_WITH_TIMEOUT(lineIsRaw(pty.master), 20000);
    QVERIFY(pty.write(loggen::entry(12, 30, 15, 129, 10)));
    QVERIFY(::kill(pid_t(viewer.processId()), signal) == 0);
    QVERIFY(viewer.waitForFinished(10000));
    QCOMPARE(viewer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(before.differences(TermiosSnapshot::of(pty.slave)), QString());
    int exclusive = 1;
    QVERIFY(::ioctl(pty.slave, TIOCGEXCL, &exclusive) == 0);
    QCOMPARE(exclusive, 0);
    QCOMPARE(lockFileHolder(QFile::encodeName(pty.path()).toStdString()), pid_t(0));
    const QString lock = QStringLiteral("LCK..") + pty.path().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *folder : {"/var/lock", "/run/lock", "/tmp"})
        QVERIFY2(!QFile::exists(QLatin1String(folder) + QLatin1Char('/') + lock), qPrintable(lock));
}

// Told to end with bytes that no capture holds, the viewer cannot ask: it
// writes them to a file of their own, beside where captures go. (That a
// signal ends the viewer this way is signalLeavesTheLineAsFound's.)
void TestLivelink::signalRescuesBytesOnlyInMemory()
{
    blockCaptures();
    const auto restore = qScopeGuard([] { removeCaptures(); });
    const QString data = QFileInfo(PortController::captureFolder()).path();
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    const std::string sent = awkwardRecords(30, 0);
    QVERIFY(sendAll(pty, *window.currentTab()->link(), sent));
    window.endBySignal();
    QVERIFY(!window.currentTab()->link()->unsaved());
    const QStringList rescued = QDir(data).entryList({QStringLiteral("rescued-*.log")}, QDir::Files);
    QCOMPARE(rescued.size(), 1);
    const QString path = QDir(data).filePath(rescued.first());
    const auto remove = qScopeGuard([&path] { QFile::remove(path); });
    QCOMPARE(fileBytes(path), QByteArray::fromStdString(sent));
}

// With no folder to write them to, the bytes are lost, and the words say
// where it tried, never a reason left empty.
void TestLivelink::rescueWithNowhereToWriteSaysWhy()
{
    blockCaptures();
    const auto restore = qScopeGuard([] { removeCaptures(); });
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    QVERIFY(sendAll(pty, *window.currentTab()->link(), awkwardRecords(5, 0)));
    // Home, the data folder under it and the temporary folder all beneath
    // a plain file, which no folder can be made in.
    const QString file = m_dir.filePath(QStringLiteral("not-a-folder"));
    writeFile(file, "x");
    QVERIFY(QFileInfo(file).isFile());
    const QByteArray home = qgetenv("HOME"), temp = qgetenv("TMPDIR");
    const auto back = qScopeGuard([&home, &temp] {
        qputenv("HOME", home);
        temp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", temp);
    });
    qputenv("HOME", QFile::encodeName(file + QStringLiteral("/home")));
    qputenv("TMPDIR", QFile::encodeName(file + QStringLiteral("/tmp")));
    const QString said = PortController::rescue(window.currentTab());
    QVERIFY2(said.contains(QStringLiteral("were lost: none of ")) && said.contains(file + QStringLiteral("/home could"))
            && said.endsWith(QStringLiteral(" could be written")) && !said.contains(QStringLiteral(",  ")),
        qPrintable(said));
    QVERIFY(window.currentTab()->link()->unsaved());
}

// Told to end while Quit's question is open, the viewer does not wait for
// an answer no one may give: the question goes, the lines are restored and
// the window closes, as Quit would without asking.
void TestLivelink::signalAnswersAnOpenQuestion()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    window.show();
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LiveLink *link = window.currentTab()->link();
    QVERIFY(sendAll(pty, *link, loggen::entry(12, 30, 15, 129, 10)));
    bool stuck = false;
    QString asked;
    // Inside the question's own loop, once it shows: the signal comes.
    QTimer::singleShot(0, &window, [&window, &asked] {
        if (const auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            asked = box->text();
        window.endBySignal();
    });
    // Should the question outlive the signal, the test must not hang on it.
    QTimer::singleShot(20000, &window, [&stuck] {
        if (QWidget *left = QApplication::activeModalWidget()) {
            stuck = true;
            left->close();
        }
    });
    window.close();
    QVERIFY2(asked.startsWith(QStringLiteral("Quit and stop reading these ports?\n")), qPrintable(asked));
    QVERIFY(!stuck);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!window.isVisible());
    QVERIFY(!link->isOpen());
    int exclusive = 1;
    QVERIFY(::ioctl(pty.slave, TIOCGEXCL, &exclusive) == 0);
    QCOMPARE(exclusive, 0);
}

// The viewer catches every signal that would end it with a line left raw,
// as altlog does, but for one its parent ignored (nohup), which stays
// ignored: the dispositions as the system reports them.
void TestLivelink::signalsAreCaughtUnlessIgnored()
{
    Pty pty;
    QVERIFY(pty.open());
    QProcess viewer;
    viewer.setProcessEnvironment(viewerEnvironment(m_dir, QStringLiteral("caught")));
    // As nohup starts it, with USR1 ignored too.
    viewer.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("trap '' HUP USR1; exec \"$0\" \"$@\""),
            QStringLiteral(ALTLOG_VIEW_BINARY), QStringLiteral("--no-logbook"), pty.path()});
    const auto end = qScopeGuard([&viewer] {
        viewer.kill();
        viewer.waitForFinished(10000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(lineIsRaw(pty.master), 20000);
    const auto mask = [&viewer](const char *name) {
        QFile status(QStringLiteral("/proc/%1/status").arg(viewer.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return quint64(0);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(std::strlen(name))).trimmed().toULongLong(nullptr, 16);
        return quint64(0);
    };
    const quint64 caught = mask("SigCgt:"), ignored = mask("SigIgn:");
    const auto bit = [](int signal) { return quint64(1) << (signal - 1); };
    for (const int signal : {SIGHUP, SIGUSR1})
        QVERIFY2((ignored & bit(signal)) && !(caught & bit(signal)), strsignal(signal));
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF})
        QVERIFY2(caught & bit(signal), strsignal(signal));
}

// The handlers go with the viewer's window, so that the signal that ended
// it, raised again, ends the process as it would have; one ignored stays so.
void TestLivelink::signalHandlersAreGivenBack()
{
    std::signal(SIGUSR2, SIG_IGN);
    const auto restore = qScopeGuard([] { std::signal(SIGUSR2, SIG_DFL); });
    const auto handler = [](int signal) {
        struct sigaction now
        {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    {
        const QuitSignals quit;
        QVERIFY(handler(SIGQUIT) != SIG_DFL && handler(SIGQUIT) != SIG_IGN);
        QVERIFY(handler(SIGUSR2) == SIG_IGN);
    }
    QVERIFY(handler(SIGQUIT) == SIG_DFL);
    QVERIFY(handler(SIGTERM) == SIG_DFL);
    QVERIFY(handler(SIGUSR2) == SIG_IGN);
}

// A lock file whose process has ended holds no port: the viewer takes the
// port over, as altlog does, and says nothing of another program.
void TestLivelink::staleLockFileIsTakenOver()
{
    Pty pty;
    QVERIFY(pty.open());
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    const QString lock
        = QStringLiteral("/run/lock/LCK..") + pty.path().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    QFile file(lock);
    if (!file.open(QIODevice::WriteOnly))
        QSKIP("the lock folder /run/lock cannot be written here");
    file.write(QByteArray::number(child).rightJustified(10, ' ') + '\n');
    file.close();
    const auto removeLock = qScopeGuard([&lock] { QFile::remove(lock); });
    MainWindow window;
    QVERIFY2(window.ports()->open(pty.path(), 9600), qPrintable(window.statusBar()->currentMessage()));
    QCOMPARE(window.tabCount(), 1);
    window.ports()->disconnect(window.currentTab());
}

void TestLivelink::portNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("a port in /dev: its device") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("ttyUSB0");
    QTest::newRow("a pseudo-terminal: pts/0, never 0") << QStringLiteral("/dev/pts/0") << QStringLiteral("pts/0");
    QTest::newRow("a link by its id: its own name, not the whole path")
        << QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")
        << QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QTest::newRow("a link outside /dev: its own name")
        << QStringLiteral("/home/anna/logger") << QStringLiteral("logger");
}

// A port's tab and window are titled by a short name of the port; its path
// is the tab's tooltip.
void TestLivelink::portNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE((LinkSettings {path, 9600, QString()}).shortName(), name);
}

// One reader a port: altlog refuses a port the viewer holds and the viewer
// one that altlog holds, whichever came first, with no group advice, and
// either way in (Connect and the command line).
void TestLivelink::portClaimedBetweenPrograms()
{
    Pty pty;
    QVERIFY(pty.open());
    QProcess first;
    first.start(QStringLiteral(ALTLOG_BINARY), {QStringLiteral("-b"), QStringLiteral("115200"), pty.path()});
    QTRY_VERIFY_WITH_TIMEOUT(lineIsRaw(pty.master), 10000);
    // What the first reader set: its speed, raw mode and exclusive mode.
    const TermiosSnapshot before = TermiosSnapshot::of(pty.slave);
    const auto exclusive = [&pty] {
        int on = 0;
        return ::ioctl(pty.slave, TIOCGEXCL, &on) == 0 && on != 0;
    };
    QVERIFY(exclusive());
    MainWindow window;
    QVERIFY(!window.ports()->open(pty.path(), 9600));
    QString message = window.statusBar()->currentMessage();
    QCOMPARE(message, pty.path() + QStringLiteral(": in use by another program"));
    // Refused, the viewer changed nothing of the line the first reads.
    QCOMPARE(before.differences(TermiosSnapshot::of(pty.slave)), QString());
    QVERIFY(exclusive());
    window.openLogs({pty.path()});
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 10000);
    QCOMPARE(window.tabCount(), 0);
    QCOMPARE(window.statusBar()->currentMessage(), message);
    QCOMPARE(before.differences(TermiosSnapshot::of(pty.slave)), QString());
    QVERIFY(exclusive());
    first.terminate();
    QVERIFY(first.waitForFinished(10000));

    // The viewer first: altlog names it, by the process id of Qt's lock
    // file where Qt could write one.
    QVERIFY(window.ports()->open(pty.path(), 9600));
    QProcess second;
    second.start(QStringLiteral(ALTLOG_BINARY), {pty.path()});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    const QString busy = QStringLiteral("altlog: %1: in use by another program").arg(pty.path());
    QVERIFY2(err == busy + QLatin1Char('\n')
            || err == busy + QStringLiteral(" (process %1)\n").arg(QCoreApplication::applicationPid()),
        qPrintable(err));
    // Ended, the viewer lets the port go.
    window.ports()->disconnect(window.currentTab());
    QProcess third;
    third.start(QStringLiteral(ALTLOG_BINARY), {pty.path()});
    QTRY_VERIFY_WITH_TIMEOUT(lineIsRaw(pty.master) && third.state() == QProcess::Running, 10000);
    QVERIFY(pty.write(loggen::entry(12, 30, 15, 129, 10)));
    QVERIFY(third.waitForReadyRead(10000));
    third.terminate();
    QVERIFY(third.waitForFinished(10000));
}

// A read of no bytes is not a hang-up: Qt reports one as a read error when
// another reader of the line took the bytes first. The link reads on; only
// the line's own hang-up ends it.
void TestLivelink::liveEmptyReadIsNoHangUp()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    const LiveLink *link = window.currentTab()->link();
    auto *port = link->findChild<QSerialPort *>();
    QVERIFY(port);
    // What Qt says when its read found nothing, the line still up.
    emit port->errorOccurred(QSerialPort::ReadError);
    QVERIFY2(link->isOpen(), qPrintable(link->failure()));
    QVERIFY(pty.write(loggen::entry(12, 31, 0, 129, 10)));
    QTRY_COMPARE_WITH_TIMEOUT(link->bytes(), qint64(10), 5000);
    // The line's own hang-up, said as such.
    pty.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isOpen(), 5000);
    QCOMPARE(link->failure(), QStringLiteral("the line hung up"));
}

// A capture on a full disk: the port is read on and shown, the capture
// stops with the system's reason, the tab says so and keeps saying it, and
// nothing claims that every byte is kept. Save received log writes every
// byte, and altlog reads the capture to the bytes it holds.
void TestLivelink::liveCaptureOnAFullDisk()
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
    QVERIFY(pty.open());
    LogTab tab(pty.path(), std::make_unique<LogModel>());
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.path(), 9600, full}, refusal), qPrintable(refusal.reason));
    LogbookKeeper keeper(m_dir.filePath(QStringLiteral("full-disk.sqlite")), nullptr);
    keeper.keep(&tab);
    const LiveLink &link = *tab.link();
    QVERIFY(link.captureWhole());
    // More than the disk holds: 20,000 records, 200 kB.
    const std::string sent = awkwardRecords(20000, 0);
    QVERIFY(sendAll(pty, link, sent));
    QVERIFY2(link.isOpen(), qPrintable(link.failure()));
    QVERIFY(!link.captureWhole());
    const qint64 captured = link.capturedBytes();
    QVERIFY2(captured > 0 && captured < qint64(sent.size()),
        qPrintable(QStringLiteral("%1 of %2 bytes captured").arg(captured).arg(sent.size())));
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
    QCOMPARE(tab.csvRecords(), altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), saved}));
    QVERIFY2(tab.liveNote().contains(stopped), qPrintable(tab.liveNote()));
    const QString held = writeFile(m_dir.filePath(QStringLiteral("held.log")), sent.substr(0, std::size_t(captured)));
    QCOMPARE(altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), link.capturePath()}),
        altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), held}));
    // What was sent, each byte once: the logbook's log, and Save received.
    QSqlQuery entered(keeper.logbook()->database());
    QVERIFY(entered.exec(QStringLiteral("SELECT size, digest, cut_short FROM logs")) && entered.next());
    QCOMPARE(entered.value(0).toLongLong(), qint64(sent.size()));
    QCOMPARE(entered.value(1).toString(),
        QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(sent), QCryptographicHash::Sha256).toHex()));
    QCOMPARE(entered.value(2).toInt(), 1);
    MainWindow window;
    const QString kept = m_dir.filePath(QStringLiteral("saved-after-full.log"));
    QVERIFY(window.ports()->saveReceived(&tab, kept));
    QCOMPARE(fileBytes(kept), QByteArray::fromStdString(sent));
}

// A capture that kept every byte is entered whole: not cut short, its
// path the capture's, its size what was sent.
void TestLivelink::wholeCaptureIsEnteredWhole()
{
    freshLogbook();
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LogTab *tab = window.currentTab();
    QVERIFY(tab->link()->captureWhole());
    const std::string sent = awkwardRecords(30, 0);
    QVERIFY(sendAll(pty, *tab->link(), sent));
    window.ports()->disconnect(tab);
    QSqlQuery entered(window.logbook()->logbook()->database());
    QVERIFY(
        entered.exec(QStringLiteral("SELECT l.size, l.cut_short, p.path FROM logs l JOIN paths p ON p.log_id = l.id"))
        && entered.next());
    QCOMPARE(entered.value(0).toLongLong(), qint64(sent.size()));
    QCOMPARE(entered.value(1).toInt(), 0);
    QCOMPARE(entered.value(2).toString(), QFileInfo(tab->link()->capturePath()).absoluteFilePath());
}

// Bytes that no capture could hold are entered too, dated as they are
// entered, when no file says when they were received: a log without a
// date would sort nowhere in the logbook.
void TestLivelink::memoryOnlyLogIsDated()
{
    freshLogbook();
    blockCaptures();
    const auto restore = qScopeGuard([] { removeCaptures(); });
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LogTab *tab = window.currentTab();
    QVERIFY(!tab->link()->captureWhole());
    QVERIFY(sendAll(pty, *tab->link(), awkwardRecords(30, 0)));
    // To the second, as the logbook keeps it.
    QDateTime from = QDateTime::currentDateTime();
    from = from.addMSecs(-from.time().msec());
    window.ports()->disconnect(tab);
    const QDateTime to = QDateTime::currentDateTime();
    QSqlQuery entered(window.logbook()->logbook()->database());
    QVERIFY(entered.exec(QStringLiteral("SELECT logged_on, cut_short FROM logs")) && entered.next());
    const QDateTime dated = QDateTime::fromString(entered.value(0).toString(), Qt::ISODate);
    QVERIFY2(dated >= from && dated <= to,
        qPrintable(QStringLiteral("%1, entered from %2 to %3")
                       .arg(entered.value(0).toString(), from.toString(Qt::ISODate), to.toString(Qt::ISODate))));
    QCOMPARE(entered.value(1).toInt(), 1);
}

// A capture folder that cannot be made does not refuse the port: the tab
// reads and shows, says why no capture was made, and keeps the bytes.
void TestLivelink::liveWithoutACapture()
{
    const QString notAFolder = writeFile(m_dir.filePath(QStringLiteral("not-a-folder")), "x");
    Pty pty;
    QVERIFY(pty.open());
    LogTab tab(pty.path(), std::make_unique<LogModel>());
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.path(), 9600, notAFolder + QStringLiteral("/captures")}, refusal),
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

void TestLivelink::cardsOfALiveLog_data()
{
    QTest::addColumn<bool>("captured");
    QTest::newRow("a whole capture: named, and read again by the command") << true;
    QTest::newRow("no capture: the port, whose bytes are gone once read") << false;
}

// A live log's cards say where its bytes can be read again: its capture
// when it holds them all, else that the port's bytes are gone, and never
// standard input.
void TestLivelink::cardsOfALiveLog()
{
    QFETCH(bool, captured);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    if (!captured)
        blockCaptures();
    const auto restore = qScopeGuard([] { removeCaptures(); });
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LogTab *tab = window.currentTab();
    QCOMPARE(tab->link()->captureWhole(), captured);
    QVERIFY(sendAll(pty, *tab->link(), loggen::trims()));
    window.ports()->disconnect(tab);
    QCOMPARE(tab->model().flights().size(), std::size_t(3));
    const QString pdf = m_dir.filePath(QStringLiteral("live-cards.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    const QString text = pdfText(pdf).simplified();
    QVERIFY2(!text.contains(QStringLiteral("read from standard input")), qPrintable(text));
    if (captured) {
        const QFileInfo capture(tab->link()->capturePath());
        QVERIFY2(text.startsWith(capture.fileName() + QStringLiteral(" — flight 1 of 3")), qPrintable(text));
        // A long path wraps on the page wherever it must.
        QVERIFY2(
            unspaced(text).contains(QStringLiteral("--\\") + unspaced(capture.absoluteFilePath())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("log modified")), qPrintable(text));
    } else {
        QVERIFY2(text.startsWith(pty.path().mid(5) + QStringLiteral(" — flight 1 of 3")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("read from ") + pty.path() + QStringLiteral(", whose bytes are gone")),
            qPrintable(text));
        QVERIFY2(printedCommands(pdfText(pdf)).value(0).endsWith(QStringLiteral(" -- -")), qPrintable(text));
    }
}

void TestLivelink::bytesOnlyInMemoryAreOffered_data()
{
    QTest::addColumn<bool>("quit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("gone");
    const int save = QMessageBox::Save, discard = QMessageBox::Discard, cancel = QMessageBox::Cancel;
    QTest::newRow("closing the tab, Save and a file: written, then closed") << false << save << true << true;
    QTest::newRow("closing the tab, Save but no file: the tab stays") << false << save << false << false;
    QTest::newRow("closing the tab, Discard: given up as chosen") << false << discard << false << true;
    QTest::newRow("closing the tab, Cancel: the tab stays") << false << cancel << false << false;
    QTest::newRow("quitting, Save and a file: written, then quit") << true << save << true << true;
    QTest::newRow("quitting, Cancel: the window stays") << true << cancel << false << false;
}

// Bytes that no capture holds go only where the user chose: closing their
// tab or quitting offers Save, and a save not made keeps them.
void TestLivelink::bytesOnlyInMemoryAreOffered()
{
    QFETCH(bool, quit);
    QFETCH(int, answer);
    QFETCH(bool, chooseFile);
    QFETCH(bool, gone);
    blockCaptures();
    const auto restore = qScopeGuard([] { removeCaptures(); });
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LogTab *tab = window.currentTab();
    QVERIFY(!tab->link()->captureWhole());
    const std::string sent = awkwardRecords(20, 0);
    QVERIFY(sendAll(pty, *tab->link(), sent));
    static int row = 0;
    const QString saved = m_dir.filePath(QStringLiteral("kept-%1.log").arg(++row));
    QString asked;
    DialogAnswers answers({[&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        asked = box->text();
        box->button(QMessageBox::StandardButton(answer))->click();
        return true;
    }});
    // The file the user names, or none: asked for once, after Save.
    int chosen = 0;
    window.ports()->setSavePathChooser([&](const QString &, const QString &) {
        ++chosen;
        return chooseFile ? saved : QString();
    });
    const int tabs = window.tabCount();
    bool closed = false;
    if (quit)
        closed = window.close();
    else // as the tab's close button asks
        emit window.findChild<QTabWidget *>()->tabCloseRequested(window.findChild<QTabWidget *>()->currentIndex());
    QCOMPARE(answers.answered(), std::size_t(1));
    QCOMPARE(chosen, answer == QMessageBox::Save ? 1 : 0);
    QVERIFY2(asked.contains(QStringLiteral("lost unless you save them")), qPrintable(asked));
    if (quit)
        QCOMPARE(closed, gone);
    else
        QCOMPARE(window.tabCount(), gone ? tabs - 1 : tabs);
    if (chooseFile)
        QCOMPARE(fileBytes(saved), QByteArray::fromStdString(sent));
    else
        QVERIFY(!QFile::exists(saved));
    // A window that stayed closes now without a question: nothing unsaved
    // is left once saved, and a cancelled one is given up here.
    if (!gone && !quit) {
        QCOMPARE(tab->link()->unsaved(), true);
        QVERIFY(window.ports()->saveReceived(tab, saved));
        QCOMPARE(tab->link()->unsaved(), false);
    }
}

// Choosing a flight during a download frames it and stays there, as a zoom
// does, until Follow.
void TestLivelink::liveChoosingAFlightStopsFollowing()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(showWithPort(window, pty));
    LogTab *tab = window.currentTab();
    const std::string day = loggen::days(3);
    QVERIFY(sendAll(pty, *tab->link(), day.substr(0, day.size() * 2 / 3)));
    QTRY_VERIFY_WITH_TIMEOUT(tab->flightsTable()->model()->rowCount() >= 2, 5000);
    tab->flightsTable()->selectRow(0);
    const QRectF chosen = tab->chart()->range();
    const Flight first = tab->model().flights().front();
    QVERIFY2(chosen.left() < first.startSeconds && chosen.right() > first.endSeconds,
        qPrintable(QStringLiteral("shown %1 to %2, the flight %3 to %4")
                       .arg(chosen.left())
                       .arg(chosen.right())
                       .arg(first.startSeconds)
                       .arg(first.endSeconds)));
    QVERIFY(sendAll(pty, *tab->link(), day.substr(day.size() * 2 / 3)));
    QTRY_VERIFY_WITH_TIMEOUT(tab->flightsTable()->model()->rowCount() == 3, 5000);
    // Shown, and the range left where the flier put it.
    QTest::qWait(300);
    QCOMPARE(tab->chart()->range(), chosen);
    QTest::keyClick(&window, Qt::Key_F);
    QVERIFY(tab->chart()->range().right() > tab->model().flights().back().endSeconds);
}

// Two seconds without a byte: the record held back for the spike check is
// shown provisionally, and with it the landing it makes; the next record
// decides, as ever, and exports hold only decided records meanwhile.
void TestLivelink::liveQuietLineShowsTheHeldRecord()
{
    Pty pty;
    QVERIFY(pty.open());
    LogTab tab(pty.path(), std::make_unique<LogModel>());
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.path(), 9600, m_dir.filePath(QStringLiteral("quiet"))}, refusal),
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
    // Read whole, not cut to "yes, …" by a column sized for "in the air":
    // the cell, inside the grid, as wide as its text asks.
    const QRect cell = tab.flightsTable()->visualRect(rows->index(0, landed));
    const int wide = tab.flightsTable()->sizeHintForIndex(rows->index(0, landed)).width();
    QVERIFY2(
        cell.width() >= wide, qPrintable(QStringLiteral("landed is %1 px wide for %2 px").arg(cell.width()).arg(wide)));
    // Decided records only: the flight is not a flight yet.
    QVERIFY(tab.model().flights().empty());
    QCOMPARE(tab.csvFlights().count('\n'), 1);

    QVERIFY(sendAll(pty, *tab.link(), logOf({{41, 100}})));
    QTRY_COMPARE_WITH_TIMEOUT(tab.model().flights().size(), std::size_t(1), 5000);
    QCOMPARE(tab.model().provisional(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(rows->index(0, landed).data().toString(), QStringLiteral("yes"), 5000);
}

void TestLivelink::liveQuietLineReading_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QStringList>("landed");
    // An hour into the day: room for the clock to step back half an hour.
    Points ground;
    for (long t = 3600; t < 3610; ++t)
        ground.push_back({t, 100});
    Points air = ground;
    for (long t = 3610; t < 3640; ++t)
        air.push_back({t, 400});
    Points landing = air;
    landing.push_back({3640, 100});
    QTest::newRow("a landing held: one landed, never '1 more'")
        << QByteArray::fromStdString(logOf(landing))
        << QStringLiteral("0 flights and one landed, provisionally, 0 spikes")
        << QStringList {QStringLiteral("yes, provisional")};
    Points aloft = air;
    aloft.push_back({3640, 400});
    QTest::newRow("a record in the air held: one in the air")
        << QByteArray::fromStdString(logOf(aloft))
        << QStringLiteral("0 flights and one in the air, provisionally, 0 spikes")
        << QStringList {QStringLiteral("in the air, provisional")};
    Points back = air;
    back.push_back({3640 - 1800, 400});
    QTest::newRow("a step back in the air held: the flight it ends is over for good, not provisional")
        << QByteArray::fromStdString(logOf(back)) << QStringLiteral("0 flights and 2 more, provisionally, 0 spikes")
        << QStringList {QStringLiteral("no"), QStringLiteral("in the air, provisional")};
}

// What a quiet line's held record would make of the log is read and drawn
// at once: the counts, each flight's landed column, and the chart framing
// the held record and the flights it makes, wherever the clock put them.
void TestLivelink::liveQuietLineReading()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, counts);
    QFETCH(QStringList, landed);
    Pty pty;
    QVERIFY(pty.open());
    LogTab tab(pty.path(), std::make_unique<LogModel>());
    tab.resize(900, 600);
    LinkRefusal refusal;
    QVERIFY2(tab.connectLink({pty.path(), 9600, m_dir.filePath(QStringLiteral("reading"))}, refusal),
        qPrintable(refusal.reason));
    QVERIFY(sendAll(pty, *tab.link(), log.toStdString()));
    QTRY_VERIFY_WITH_TIMEOUT(tab.model().provisional() != nullptr, 2 * LogTab::quietMilliseconds + 2000);
    QCOMPARE(tab.countsText(), counts);
    const QAbstractItemModel *rows = tab.flightsTable()->model();
    int column = -1;
    for (int c = 0; c < rows->columnCount(); ++c)
        if (rows->headerData(c, Qt::Horizontal).toString() == QStringLiteral("landed"))
            column = c;
    QVERIFY(column >= 0);
    QStringList shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown << rows->index(row, column).data().toString();
    QCOMPARE(shown, landed);
    // Drawn while the line is quiet, not only once it is closed: the held
    // record and every flight it makes lie inside the chart's range.
    const LogModel::Provisional &held = *tab.model().provisional();
    const QPointF point(held.record.seconds, held.record.tenths / 10.0);
    // As it follows the line, and as View's Show everything frames it.
    for (const bool everything : {false, true}) {
        if (everything)
            tab.chart()->showEverything();
        const QRectF range = tab.chart()->range();
        QVERIFY2(range.contains(point),
            qPrintable(QStringLiteral("held record at %1 s, %2 m outside %3 to %4 s, %5 to %6 m")
                           .arg(point.x())
                           .arg(point.y())
                           .arg(range.left())
                           .arg(range.right())
                           .arg(range.top())
                           .arg(range.bottom())));
        for (const Flight &flight : held.flights)
            QVERIFY2(range.left() <= double(flight.startClock()) && double(flight.endClock()) <= range.right(),
                qPrintable(QStringLiteral("flight %1 to %2 s outside %3 to %4 s")
                               .arg(flight.startClock())
                               .arg(flight.endClock())
                               .arg(range.left())
                               .arg(range.right())));
    }
    tab.disconnectLink();
}

void TestLivelink::captureNames_data()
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

void TestLivelink::captureNames()
{
    QFETCH(QString, port);
    QFETCH(QString, name);
    QCOMPARE(captureName(port, QStringLiteral("20261214-041300")), name);
}

void TestLivelink::portSpeed_data()
{
    QTest::addColumn<quint32>("asked"); // as --baud gives it; 0 for none
    QTest::addColumn<int>("speed");
    QTest::newRow("--baud=19200 is the speed set, not 9600") << 19200U << int(B19200);
    QTest::newRow("--baud=115200 is the speed set, not 9600") << 115200U << int(B115200);
    QTest::newRow("no --baud and nothing used before: 9600, as the help says") << 0U << int(B9600);
}

// The speed a port is read at is the one asked for, on the line itself,
// and the status bar says the same; a terminal named as a log is opened at
// the window's speed as Port ▸ Connect would.
void TestLivelink::portSpeed()
{
    QFETCH(quint32, asked);
    QFETCH(int, speed);
    QSettings().remove(QStringLiteral("port/baud"));
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    if (asked != 0)
        window.ports()->setBaud(asked);
    QVERIFY(openAndWait(window, {pty.path()}));
    QCOMPARE(window.tabCount(), 1);
    termios line;
    QVERIFY(::tcgetattr(pty.slave, &line) == 0);
    QCOMPARE(int(::cfgetispeed(&line)), speed);
    const QString status = window.statusBar()->currentMessage();
    QVERIFY2(status.contains(QStringLiteral(" at %1 baud").arg(asked != 0 ? asked : 9600U)), qPrintable(status));
}

// A port that a tab reads is read by no second tab: its tab comes to the
// front instead.
void TestLivelink::portHeldComesToFront()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(window.ports()->open(pty.path(), 9600));
    LogTab *live = window.currentTab();
    QVERIFY(openAndWait(window, {sample}));
    QVERIFY(window.currentTab() != live);
    QVERIFY(!window.ports()->open(pty.path(), 9600));
    QCOMPARE(window.tabCount(), 2);
    QCOMPARE(window.currentTab(), live);
    QVERIFY2(window.statusBar()->currentMessage().contains(QStringLiteral("connected in this tab already")),
        qPrintable(window.statusBar()->currentMessage()));
}

// A port and a file asked for at once, as on the command line: both open,
// each in its tab, and the window stops showing that it reads.
void TestLivelink::queueOfAPortAndAFile()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QProgressBar *progress = window.findChild<QProgressBar *>();
    QVERIFY(progress);
    QVERIFY(openAndWait(window, {pty.path(), sample}));
    QCOMPARE(window.tabCount(), 2);
    QVERIFY(window.tab(0)->link());
    QCOMPARE(window.tab(1)->path(), sample);
    QVERIFY(progress->isHidden());
}

QTEST_MAIN(TestLivelink)
#include "tst_livelink.moc"
