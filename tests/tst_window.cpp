// SPDX-License-Identifier: GPL-3.0-or-later

// The window: logs opened, read off the interface thread and cancelled,
// the viewer's command line, tabs, titles and exports.

#include "ViewSupport.h"

#include "LoadQueue.h"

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
#include "RecentFiles.h"
#include "ViewArguments.h"
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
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

class TestWindow : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void openErrors();
    void commandLine_data();
    void commandLine();
    void tabStates();
    void exports();
    void dropOpens();
    void cancelWaitingFifo();
    void windowTitle();
    void logOperands_data();
    void logOperands();
    void recentListsALogOnce();
};

void TestWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestWindow::cleanupTestCase()
{
    removeCaptures();
}

// A log that cannot be opened is named with its reason, and the other tabs
// stay.
void TestWindow::openErrors()
{
    MainWindow window;
    QVERIFY(openAndWait(window, {sample}));
    QCOMPARE(window.tabCount(), 1);

    const QString missing = m_dir.filePath(QStringLiteral("missing.log"));
    QVERIFY(openAndWait(window, {missing}));
    QCOMPARE(window.tabCount(), 1);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(missing + QStringLiteral(": No such file")),
        qPrintable(window.statusBar()->currentMessage()));

    QVERIFY(openAndWait(window, {m_dir.path()}));
    QCOMPARE(window.tabCount(), 1);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(m_dir.path() + QStringLiteral(": ")),
        qPrintable(window.statusBar()->currentMessage()));
}

// The command line, before any window: a mistyped option, and no display.
void TestWindow::commandLine_data()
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
    // The way out names the command as it was given, under xvfb-run.
    const QByteArray noDisplay = "altlog-view: no display to open (DISPLAY and WAYLAND_DISPLAY are not set); run it "
                                 "under a virtual one: xvfb-run -a " ALTLOG_VIEW_BINARY " ";
    QTest::newRow("no display: said plainly, not Qt's abort, with the way out") << QStringList {
        sample} << false << 1 << noDisplay + QFile::encodeName(sample) + '\n' << QString();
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
    QTest::newRow("a password in the logbook's URL: refused, without a display, and not echoed")
        << QStringList {QStringLiteral("--logbook=postgresql://club:secret@db.example.org/season")} << false << 2
        << QByteArray("altlog-view: postgresql://club:***@db.example.org/season: a password does not go in the URL, "
                      "where the shell's history and the settings would keep it: put it in ~/.pgpass, or name a "
                      "service= from ~/.pg_service.conf\n")
        << QString();
    QTest::newRow("a URL of another kind is no path whose folders are made")
        << QStringList {QStringLiteral("--logbook=https://example.org/logbook.sqlite")} << true << 2
        << QByteArray("altlog-view: https://example.org/logbook.sqlite: a URL that names no logbook: give a file, "
                      "or postgresql://host/database\n")
        << QString();
    QTest::newRow("after --, a name beginning with - is a log: no usage error")
        << QStringList {QStringLiteral("--"), QStringLiteral("-trim.log")} << false << 1 << noDisplay + "-- -trim.log\n"
        << QString();
    QTest::newRow("the way out quotes what a shell would split")
        << QStringList {QStringLiteral("--"), QStringLiteral("it's a log.log")} << false << 1
        << noDisplay + "-- 'it'\\''s a log.log'\n"
        << QString();
}

void TestWindow::commandLine()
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
    QVERIFY2(!QFileInfo::exists(QStringLiteral("https:")), "a URL was taken for a path and its folder made");
}

// A good log opens as a plain tab with no warning; a read that fails gets
// "(incomplete)" and a warning that names the reason.
void TestWindow::tabStates()
{
    MainWindow window;
    QVERIFY(openAndWait(window, {sample}));
    auto *tabs = window.findChild<QTabWidget *>();
    QCOMPARE(tabs->tabText(0), QStringLiteral("flight.log"));
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 0);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Read ") + sample);

    // Opens, then fails at its first read: address 0 of this process.
    QVERIFY(openAndWait(window, {QStringLiteral("/proc/self/mem")}));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("mem (incomplete)"));
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);
    QCOMPARE(window.statusBar()->currentMessage(),
        QStringLiteral("/proc/self/mem: Input/output error; showing what was read before the error"));
}

// The files written are altlog's bytes; one that cannot be written says why.
void TestWindow::exports()
{
    MainWindow window;
    QVERIFY(openAndWait(window, {sample}));
    const QString records = m_dir.filePath(QStringLiteral("records.csv"));
    const QString flights = m_dir.filePath(QStringLiteral("flights.csv"));
    const QString picture = m_dir.filePath(QStringLiteral("chart.png"));
    QVERIFY(window.exporter()->write(Exporter::Records, records));
    QVERIFY(window.exporter()->write(Exporter::Flights, flights));
    QVERIFY(window.exporter()->write(Exporter::Picture, picture));
    QFile r(records), f(flights);
    QVERIFY(r.open(QIODevice::ReadOnly));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(r.readAll(), altlogOutput({QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    QCOMPARE(f.readAll(), altlogOutput({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), sample}));
    const QImage image(picture);
    QCOMPARE(image.size(), window.currentTab()->chart()->size());

    const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder/x.csv"));
    QVERIFY(!window.exporter()->write(Exporter::Records, nowhere));
    QVERIFY2(window.statusBar()->currentMessage().startsWith(nowhere + QStringLiteral(": ")),
        qPrintable(window.statusBar()->currentMessage()));
}

void TestWindow::dropOpens()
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

// A FIFO with no writer: Cancel ends the wait in open and in read, and a
// window closed meanwhile does not wait for its reader.
void TestWindow::cancelWaitingFifo()
{
    const QString fifo = m_dir.filePath(QStringLiteral("nowriter.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    {
        MainWindow window;
        window.openLogs({fifo});
        QVERIFY(window.isLoading());
        // Cancel once the reader waits in poll for the writer, not before.
        QTRY_VERIFY_WITH_TIMEOUT(window.loads()->isWaiting(), 5000);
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

// The title names the current tab's log.
void TestWindow::windowTitle()
{
    const QString other = m_dir.filePath(QStringLiteral("other.log"));
    QVERIFY(QFile::copy(sample, other));
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("altlog-view"));
    QVERIFY(openAndWait(window, {sample, other}));
    QCOMPARE(window.windowTitle(), QStringLiteral("other.log — altlog-view"));
    window.findChild<QTabWidget *>()->setCurrentIndex(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("flight.log — altlog-view"));
    window.findChild<QTabWidget *>()->tabCloseRequested(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("other.log — altlog-view"));
    window.findChild<QTabWidget *>()->tabCloseRequested(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("altlog-view"));
}

void TestWindow::logOperands_data()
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

void TestWindow::logOperands()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, logs);
    QCOMPARE(::logOperands(QStringList {QStringLiteral("altlog-view")} + args), logs);
}

// File ▸ Open Recent: a log opened again moves to the top, listed once,
// by its absolute path, and eight at most.
void TestWindow::recentListsALogOnce()
{
    QSettings().remove(QStringLiteral("recentFiles"));
    QMenu menu;
    RecentFiles recent(&menu);
    QVERIFY(!menu.isEnabled());
    const QString a = m_dir.filePath(QStringLiteral("a.log")), b = m_dir.filePath(QStringLiteral("b.log"));
    recent.remember(a);
    recent.remember(b);
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    recent.remember(QStringLiteral("a.log"));
    QDir::setCurrent(before);
    const auto shown = [&menu] {
        QStringList paths;
        for (const QAction *action : menu.actions())
            paths << action->text();
        return paths;
    };
    QCOMPARE(shown(), QStringList({a, b}));
    for (int i = 0; i < 8; ++i)
        recent.remember(m_dir.filePath(QStringLiteral("%1.log").arg(i)));
    QCOMPARE(shown().size(), 8);
    QCOMPARE(shown().first(), m_dir.filePath(QStringLiteral("7.log")));
    QVERIFY(!shown().contains(a));
    QSignalSpy chosen(&recent, &RecentFiles::chosen);
    menu.actions().first()->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), m_dir.filePath(QStringLiteral("7.log")));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
