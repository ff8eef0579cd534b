// SPDX-License-Identifier: GPL-3.0-or-later

// The flight cards: a PDF page per flight, read back with poppler.

#include "ViewSupport.h"

#include "CardText.h"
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
// Loads logs into a MainWindow, exports their flight cards through its exporter and reads the PDF
// back with pdfinfo and pdftotext. What the pages say is held to fixed figures, to the window's
// own state and to what altlog prints for the same log and settings. The tests share one temporary
// folder and one logbook, which have to be in place before the first window opens, so their files
// have names of their own. Later exports in a test overwrite its PDF, so the text must be read
// again after each write.
QT_CHARTS_USE_NAMESPACE
#endif

class TestCards : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void flightCards();
    void cardMarksAndMax();
    // Qt Test ties this to cardCommandLine by the _data suffix: it is not run as a test itself,
    // but fills the table whose rows cardCommandLine runs through one by one.
    void cardCommandLine_data();
    void cardCommandLine();
    void cardOfAStream();
};

// Qt Test runs this once before the first test, and a failure here keeps the tests from running.
void TestCards::initTestCase()
{
    // Checked first, as the logbook's path is built from this folder.
    QVERIFY(m_dir.isValid());
    useTestFolders();
}

void TestCards::cleanupTestCase()
{
    // The temporary folder removes itself with the fixture; the captures folder is looked up
    // through PortController instead, so it is cleared by hand.
    removeCaptures();
}

// A card per flight as PDF: its numbers as altlog -F prints them, the
// command line, the version, on A4; chosen flights in order; a folder that
// cannot be written named with its reason.
void TestCards::flightCards()
{
    // Without the tool poppler() gives empty bytes, and the checks below would fail for a reason
    // that has nothing to do with the cards.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    // The title's date, known: the log's time and the zone are the test's.
    qputenv("TZ", "UTC");
    // Makes the C library read TZ again. The modification time set below is 12:00:05 UTC and must
    // print as 12:00:05; in a zone two hours ahead it would print as 14:00:05.
    tzset();
    // The space in the name makes quoting matter: the command line expected below has the path in
    // single quotes.
    const QString log = m_dir.filePath(QStringLiteral("card flight.log"));
    // A copy, so that the sample's own modification time stays as it is.
    QVERIFY(QFile::copy(sample, log));
    {
        // setFileTime needs an open file, and ReadWrite opens it without truncating it. The block
        // closes it before the window reads the log.
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(
            QDateTime(QDate(2026, 6, 1), QTime(12, 0, 5), Qt::UTC), QFileDevice::FileModificationTime));
    }
    MainWindow window;
    QVERIFY(openAndWait(window, {log}));
    const QString pdf = m_dir.filePath(QStringLiteral("cards.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    const QByteArray info = poppler(QStringLiteral("pdfinfo"), {pdf});
    // The page count as text, or an empty string if pdfinfo failed, which then matches no expected
    // count. Multiline mode lets ^ and $ find the one line among the others pdfinfo prints.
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
    // The figures hang together: 10:13:56 is 10 + 836 / 3600 = 10.23222222 h, from there to
    // 10:55:52 is 41:56, and 395.000 less 357.300 is the height of 37.700.
    for (const QString &want : {QStringLiteral("card flight.log — flight 1 of 1"),
             QStringLiteral("log modified 2026-06-01 12:00:05"), QStringLiteral("start 10:13:56 10.23222222 h"),
             QStringLiteral("end 10:55:52 10.93111111 h"), QStringLiteral("41:56"), QStringLiteral("42:04"),
             QStringLiteral("357.300"), QStringLiteral("395.000"), QStringLiteral("37.700"), QStringLiteral("620"),
             QStringLiteral("altlog-view " ALTLOG_VERSION), QStringLiteral("page 1")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" not in:\n") + text));
    // One argument a line, as a shell reads it back.
    QCOMPARE(printedCommands(pdfText(pdf)),
        QStringList {QStringLiteral("altlog -F --above=5.0 --spike=50.0 -- '") + log + QLatin1Char('\'')});

    // Five flights, three chosen: three pages, in the table's order.
    const QString days = m_dir.filePath(QStringLiteral("days5.log"));
    QFile file(days);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(loggen::days(5)));
    // Flushes QFile's buffer; the window could otherwise read a log cut short.
    file.close();
    QVERIFY(openAndWait(window, {days}));
    QTableView *table = window.currentTab()->flightsTable();
    // Picked out of order on purpose, so that pages following the order of selection would show.
    // Select without Clear adds each row to those before. Rows count from 0, so 4, 0 and 2 are
    // flights 5, 1 and 3.
    for (const int r : {4, 0, 2})
        table->selectionModel()->select(
            table->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    QCOMPARE(pages(poppler(QStringLiteral("pdfinfo"), {pdf})), QStringLiteral("3"));
    const QString chosen = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    const auto first = chosen.indexOf(QStringLiteral("flight 1 of 5")),
               third = chosen.indexOf(QStringLiteral("flight 3 of 5")),
               fifth = chosen.indexOf(QStringLiteral("flight 5 of 5"));
    // indexOf gives -1 for a missing title, so the rising chain from 0 proves that the three are
    // there as well as in order.
    QVERIFY2(first >= 0 && first < third && third < fifth, qPrintable(chosen));
    QVERIFY(!chosen.contains(QStringLiteral("flight 2 of 5")));

    // A missing folder fails for root too, where one without write permission would not.
    const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder/cards.pdf"));
    QVERIFY(!window.exporter()->write(Exporter::Cards, nowhere));
    QVERIFY2(window.statusBar()->currentMessage().startsWith(nowhere + QStringLiteral(": ")),
        qPrintable(window.statusBar()->currentMessage()));
}

// Cards a jury can trust: marks only on the card of the flight they lie
// in, the readout only where both do, the settings line whole, and with a
// maximum its line on the chart and the height there measured and rounded.
void TestCards::cardMarksAndMax()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    const QString trims = writeFile(m_dir.filePath(QStringLiteral("cards-trims.log")), loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {trims}));
    LogTab *tab = window.currentTab();
    // The page loops below and the rows taken from altlog's output count on three flights.
    QCOMPARE(tab->model().flights().size(), std::size_t(3));
    tab->maxBox()->setValue(120);
    // A and B on flight 1's first and top records.
    const LogModel &model = tab->model();
    FlightChart *chart = tab->chart();
    // Marks are set by an index among the valid records, while flights give theirs along the
    // track, hence the conversion. Mark 0 is A and mark 1 is B.
    chart->setMark(0, long(model.validIndexOfTrack(model.flightTrack(0).first)));
    chart->setMark(1, long(model.validIndexOfTrack(model.flightTop(0))));
    // Shows that the chart does have a measurement now; without it, finding none on pages 2 and 3
    // would prove nothing.
    const QString readout = chart->marks().readoutLines().last();
    QVERIFY2(readout.startsWith(QStringLiteral("Δt")), qPrintable(readout));

    const QString pdf = m_dir.filePath(QStringLiteral("trims-cards.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    // Row 0 is the CSV's header, so the row of a flight has the same number as its page.
    const QList<QByteArray> rows = altlogOutput(
        {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=120"), trims})
                                       .split('\n');
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(pdf, page);
        const QString flat = text.simplified();
        // The card of another flight would carry flight 1's measurement.
        QCOMPARE(flat.contains(QStringLiteral("Δt")), page == 1);
        // The letter must stand alone before a time such as 0:01:30, so an A inside a word or a
        // paper size is not taken for the mark.
        QCOMPARE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)A\\s+\\d+:\\d\\d:\\d\\d"))), page == 1);
        QVERIFY2(flat.contains(QStringLiteral("the round's maximum is 120 s")), qPrintable(flat));
        // The maximum's line, labelled with the height there, and the
        // height measured and rounded among the numbers.
        const QList<QByteArray> fields = rows.at(page).split(',');
        // Taken from the end of the row: the height at the maximum is the last field and the yes
        // checked below is the one before it.
        const double heightAtMax = fields.at(fields.size() - 1).toDouble();
        QVERIFY2(fields.at(fields.size() - 2) == "yes", rows.at(page).constData());
        // 120 s is labelled 2:00, with the height to one decimal, while the numbers further down
        // must repeat altlog's field digit for digit.
        const QString label = QStringLiteral("max 2:00: %1 m").arg(QString::number(heightAtMax, 'f', 1));
        QVERIFY2(flat.contains(label), qPrintable(label + QStringLiteral(" not in:\n") + flat));
        const QString numbers = QStringLiteral("height at max %1").arg(QString::fromLatin1(fields.last()));
        QVERIFY2(flat.contains(numbers), qPrintable(numbers + QStringLiteral(" not in:\n") + flat));
        // lround takes halves away from zero: 37.4 gives 37 and 37.5 gives 38.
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

void TestCards::cardCommandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name beginning with - is read as an option without --") << QStringLiteral("-trim.log");
    QTest::newRow("a quote in the name ends a quoted word") << QStringLiteral("Tom's trim.log");
}

// The card's command line, pasted into a shell in another folder, prints the
// card's flights with the card's settings.
void TestCards::cardCommandLine()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    QFETCH(QString, name);
    const QString log = writeFile(m_dir.filePath(name), loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {log}));
    LogTab *tab = window.currentTab();
    // Both settings are given outright, as the rows load the same bytes and share a logbook, which
    // can bring back settings an earlier test gave them.
    tab->maxBox()->setValue(150);
    tab->aboveBox()->setValue(6.5);
    const QString command = altlogCommand(tab->path(), false, tab->model());
    QVERIFY2(command.contains(QStringLiteral("--max=150")), qPrintable(command));
    const QString pdf = m_dir.filePath(QStringLiteral("command.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    QCOMPARE(printedCommands(pdfText(pdf, 1)), QStringList {command});

    QProcess shell;
    // From the root folder a relative path in the command would not find the log.
    shell.setWorkingDirectory(QDir::rootPath());
    QString run = command;
    // Swaps the leading word alone for the binary under test, so a path that also contains altlog
    // is left as it is.
    run.replace(0, int(std::strlen("altlog")), QStringLiteral(ALTLOG_BINARY));
    // Run through sh -c, so that the quoting is undone by a real shell, as when pasted.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), run});
    QVERIFY(shell.waitForFinished(20000));
    // Compared before the exit code, so that a failure shows what the shell or altlog complained
    // of.
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    // The same settings passed as separate arguments, with no shell between, so a quoting mistake
    // cannot affect both sides.
    const QByteArray expected = altlogOutput(
        {QStringLiteral("-F"), QStringLiteral("--above=6.5"), QStringLiteral("--max=150"), QStringLiteral("--"), log});
    // Two empty outputs would compare equal; this makes sure there is something to compare.
    QVERIFY(expected.contains("flights"));
    QCOMPARE(shell.readAllStandardOutput(), expected);
}

// A log that no path gives again: its card says where it came from, and its
// command line reads standard input.
void TestCards::cardOfAStream()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/test installs it");
    const QString fifo = m_dir.filePath(QStringLiteral("card.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess writer;
    // Opening a FIFO to write blocks until a reader opens it, so the writing is left to another
    // process. The word after the script becomes $0, the sample $1 and the FIFO $2, which spares
    // quoting the paths inside the script.
    writer.start(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""), QStringLiteral("sh"), sample, fifo});
    MainWindow window;
    QVERIFY(openAndWait(window, {fifo}));
    // The writer must be gone before the test ends, as destroying a QProcess kills one still
    // running.
    QTRY_COMPARE_WITH_TIMEOUT(writer.state(), QProcess::NotRunning, 20000);
    QVERIFY(window.currentTab()->isStream());
    const QString pdf = m_dir.filePath(QStringLiteral("fifo.pdf"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    QString text = pdfText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("read from ") + fifo), qPrintable(text));
    // A FIFO's bytes are gone once read, so the command names - and not the path.
    QCOMPARE(printedCommands(pdfText(pdf)), QStringList {QStringLiteral("altlog -F --above=5.0 --spike=50.0 -- -")});
    QVERIFY2(!text.contains(QStringLiteral("log modified")), qPrintable(text));

    // Standard input: "-", as altlog reads it.
    const QByteArray bytes = fileBytes(sample);
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    // Kept so that the real standard input can be put back once the log is read.
    const int savedStdin = ::dup(STDIN_FILENO);
    QVERIFY(::dup2(pipeFds[0], STDIN_FILENO) == STDIN_FILENO);
    ::close(pipeFds[0]);
    // Not openAndWait: the reader sees the end of its input once the write end is closed below, so
    // waiting here would run into the timeout.
    window.openLogs({QStringLiteral("-")});
    // More than a pipe holds, so the reader must be reading as it comes.
    qint64 written = 0;
    // A write may take fewer bytes than offered, so the loop goes on from where it stopped. It
    // blocks while the pipe is full, and no event loop runs here meanwhile, so the loader has to
    // read without this thread's help.
    while (written < bytes.size()) {
        const ssize_t n = ::write(pipeFds[1], bytes.constData() + written, std::size_t(bytes.size() - written));
        QVERIFY(n > 0);
        written += n;
    }
    ::close(pipeFds[1]);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    // Put back after loading has ended; any sooner, the reader could go on from the real standard
    // input in the middle of the log.
    QVERIFY(::dup2(savedStdin, STDIN_FILENO) == STDIN_FILENO);
    ::close(savedStdin);
    LogTab *tab = window.currentTab();
    QCOMPARE(tab->path(), QStringLiteral("-"));
    QCOMPARE(window.windowTitle(), QStringLiteral("standard input — altlog-view"));
    // The rows carry the log's name, so the sample's path in altlog's output is replaced by the -
    // that the tab was opened with.
    QCOMPARE(tab->csvFlights(),
        altlogOutput({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), sample})
            .replace(QFile::encodeName(sample), "-"));
    QVERIFY(window.exporter()->write(Exporter::Cards, pdf));
    text = pdfText(pdf).simplified();
    QVERIFY2(text.contains(QStringLiteral("standard input — flight 1 of 1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("read from standard input")), qPrintable(text));
    QCOMPARE(printedCommands(pdfText(pdf)), QStringList {QStringLiteral("altlog -F --above=5.0 --spike=50.0 -- -")});
}

// Windows and charts need a QApplication, which this main creates before it runs the tests.
QTEST_MAIN(TestCards)
#include "tst_cards.moc"
