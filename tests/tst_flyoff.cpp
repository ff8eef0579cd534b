// SPDX-License-Identifier: GPL-3.0-or-later

// Compare's Fly-off order and the jury's sheet: the viewer ranks the open
// logs' flights as altlog --rank does, refuses logs read otherwise, and
// prints a sheet whose command line gives the same table.

#include "ViewSupport.h"

#include "CompareTab.h"
#include "Exporter.h"
#include "FlyOffPanel.h"
#include "FlyOffRound.h"
#include "LiveLink.h"
#include "LogTab.h"
#include "TimeText.h"

#include <QSpinBox>
#include <QStatusBar>
#include <sys/stat.h>

namespace {

// What the round's printed command line writes when a shell runs it, with
// csv asked for.
QByteArray csvOfCommand(const FlyOffRound &round)
{
    QString command = round.command();
    command.replace(QStringLiteral("altlog -F"), QStringLiteral("%1 -f csv -F").arg(QStringLiteral(ALTLOG_BINARY)));
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(30000);
    return shell.readAllStandardOutput();
}

} // namespace

class TestFlyoff : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rankingAsAltlog_data();
    void rankingAsAltlog();
    void settingsThatDifferRankNothing_data();
    void settingsThatDifferRankNothing();
    void sheet();
    void sheetWindowInMinutes();
    void liveLogRanksNothing();
    void launchesThatDifferRank();
    void windowThatIsNoTime();
    void streamsKeptApart();
    void oneLogTwice();

private:
    // Two logs of three flights each, open in window with a maximum of
    // max seconds, and Compare's Fly-off order shown.
    CompareTab *openRound(MainWindow &window, int max);
    QStringList m_logs;
};

void TestFlyoff::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
    // Two fliers' loggers: the same morning, in bytes that differ (Bert's
    // began with a stray byte), so that neither is the other's copy.
    m_logs << writeFile(m_dir.filePath(QStringLiteral("anna.log")), loggen::trims())
           << writeFile(m_dir.filePath(QStringLiteral("bert's trims.log")), '\x00' + loggen::trims());
}

void TestFlyoff::cleanupTestCase()
{
    removeCaptures();
}

CompareTab *TestFlyoff::openRound(MainWindow &window, int max)
{
    if (!openAndWait(window, m_logs) || window.tabCount() != 2)
        return nullptr;
    for (int i = 0; i < 2; ++i)
        window.tab(i)->maxBox()->setValue(max);
    CompareTab *compare = window.showCompare();
    compare->showFlyOff();
    return compare;
}

void TestFlyoff::rankingAsAltlog_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("every flight: places shared, unproven and short ones") << QString() << QString();
    QTest::newRow("a start window holding one flight of each log")
        << QStringLiteral("10:20:00") << QStringLiteral("10:30:00");
    QTest::newRow("a window's first second is in it: a flight starting at 10:22:02")
        << QStringLiteral("10:22:02") << QString();
    QTest::newRow("a window across midnight") << QStringLiteral("23:00:00") << QStringLiteral("10:10:00");
}

// The order, the ranks and the csv export are altlog -F -f csv --rank's of
// the same logs with the same settings and window.
void TestFlyoff::rankingAsAltlog()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    QVERIFY(compare->flyOff()->setWindow(from, to));
    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QStringList args {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=148"),
        QStringLiteral("--rank")};
    if (!from.isEmpty())
        args << QStringLiteral("--from=") + from;
    if (!to.isEmpty())
        args << QStringLiteral("--to=") + to;
    args << QStringLiteral("--");
    for (const QString &log : std::as_const(m_logs))
        args << QFileInfo(log).absoluteFilePath();
    const QByteArray expected = altlogOutput(args);
    QVERIFY(expected.count('\n') > 1);
    QCOMPARE(round.csv(), expected);
    // The table shows the same order: each row's rank and flight.
    const QList<QByteArray> lines = expected.trimmed().split('\n');
    const QAbstractItemModel *model = compare->flyOff()->table()->model();
    QCOMPARE(model->rowCount(), int(lines.size()) - 1);
    for (int r = 0; r + 1 < int(lines.size()); ++r) {
        const QList<QByteArray> fields = lines.at(r + 1).split(',');
        const QString rank = fields.at(0).isEmpty() ? QStringLiteral("-") : QString::fromUtf8(fields.at(0));
        QCOMPARE(model->index(r, FlyOffTableModel::Rank).data().toString(), rank);
        QCOMPARE(model->index(r, compare->flyOff()->tableModel()->columnOf("flight")).data().toString(),
            QString::fromUtf8(fields.at(2)));
    }
    // Exported as the jury keeps it.
    const QString csv = m_dir.filePath(QStringLiteral("round.csv"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffCsv, csv));
    QCOMPARE(fileBytes(csv), expected);
}

void TestFlyoff::settingsThatDifferRankNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("maxima that differ") << QStringLiteral("max") << 120 << QStringLiteral("Max");
    QTest::newRow("in-the-air heights that differ") << QStringLiteral("above") << 8 << QStringLiteral("In the air");
    QTest::newRow("no maximum in any log") << QStringLiteral("none") << 0 << QStringLiteral("maximum");
}

// Logs read with other settings are not ranked together: Fly-off order
// says which setting and each log's value, ranks nothing, and the sheet is
// refused with the same words.
void TestFlyoff::settingsThatDifferRankNothing()
{
    QFETCH(QString, box);
    QFETCH(int, value);
    QFETCH(QString, named);
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    if (box == QLatin1String("max")) {
        window.tab(1)->maxBox()->setValue(value);
    } else if (box == QLatin1String("above")) {
        window.tab(1)->aboveBox()->setValue(value);
    } else {
        window.tab(0)->maxBox()->setValue(0);
        window.tab(1)->maxBox()->setValue(0);
    }
    const QString refusal = compare->flyOff()->round().refusal();
    QVERIFY2(refusal.contains(named), qPrintable(refusal));
    if (box != QLatin1String("none"))
        QVERIFY2(refusal.contains(QStringLiteral("anna.log")) && refusal.contains(QStringLiteral("bert's trims.log")),
            qPrintable(refusal));
    QCOMPARE(compare->flyOff()->message(), refusal);
    QCOMPARE(compare->flyOff()->table()->model()->rowCount(), 0);
    const QString sheet = m_dir.filePath(QStringLiteral("refused.pdf"));
    QVERIFY(!window.exporter()->write(Exporter::FlyOffSheet, sheet));
    QVERIFY(!QFile::exists(sheet));
    QVERIFY2(window.statusBar()->currentMessage().contains(refusal), qPrintable(window.statusBar()->currentMessage()));
    // Set alike again: the round ranks, and its refusal leaves the status
    // bar.
    for (int i = 0; i < 2; ++i) {
        window.tab(i)->maxBox()->setValue(148);
        window.tab(i)->aboveBox()->setValue(5.0);
    }
    QVERIFY2(compare->flyOff()->round().refusal().isEmpty(), qPrintable(compare->flyOff()->round().refusal()));
    QVERIFY2(!window.statusBar()->currentMessage().contains(refusal), qPrintable(window.statusBar()->currentMessage()));
}

// The sheet: the ranking in its order on the first page, the command line
// that a shell runs to the same table, then a card a ranked flight.
void TestFlyoff::sheet()
{
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffSheet, pdf));
    // Taken after the export, which may rank the round anew.
    const FlyOffRound &round = compare->flyOff()->round();
    const QString first = pdfText(pdf, 1);
    QVERIFY2(first.contains(QStringLiteral("Altitude fly-off")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("Round's maximum: 2:28 (148 s)")), qPrintable(first));
    // The ranks and flights in the order of the ranking.
    QStringList order;
    for (const QString &line : first.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() > 3 && (words.at(0) == QLatin1String("-") || words.at(0).toInt() > 0)
            && words.contains(QStringLiteral("anna.log")) != words.contains(QStringLiteral("bert's")))
            order << words.at(0);
    }
    QStringList expected;
    for (const FlyOffEntry &entry : round.entries())
        expected << (entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-"));
    QCOMPARE(order, expected);
    // The printed command, run by a shell, with csv asked for: the same
    // table.
    QVERIFY2(unspaced(first).contains(unspaced(round.command())), qPrintable(first));
    QCOMPARE(csvOfCommand(round), round.csv());
    // A card a flight with a place, after the first page; none for the
    // unproven.
    const auto placed = std::count_if(
        round.entries().begin(), round.entries().end(), [](const FlyOffEntry &entry) { return entry.rank != 0; });
    QVERIFY2(placed > 0 && placed < std::ptrdiff_t(round.entries().size()), qPrintable(QString::number(placed)));
    const QString all = pdfText(pdf);
    QCOMPARE(int(all.count(QLatin1Char('\f'))), 1 + int(placed));
    QVERIFY2(pdfText(pdf, 2).contains(QStringLiteral("flight 2 of 3")), qPrintable(pdfText(pdf, 2)));
}

// The round's start window prints as the clock reads it, on the sheet and
// in its command line, which altlog reads to the same table.
void TestFlyoff::sheetWindowInMinutes()
{
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    QVERIFY(compare->flyOff()->setWindow(QStringLiteral("10:05:00"), QStringLiteral("10:45:00")));
    const QString pdf = m_dir.filePath(QStringLiteral("window.pdf"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffSheet, pdf));
    const FlyOffRound &round = compare->flyOff()->round();
    const QString first = pdfText(pdf, 1);
    for (const char *time : {"10:05:00", "10:45:00"})
        QVERIFY2(first.contains(QLatin1String(time)), qPrintable(first));
    QVERIFY2(round.command().contains(QStringLiteral("--from=10:05:00"))
            && round.command().contains(QStringLiteral("--to=10:45:00")),
        qPrintable(round.command()));
    QCOMPARE(csvOfCommand(round), round.csv());
}

// A log still read from its port has flights yet to come: nothing is
// ranked until it is disconnected, and then its capture is ranked.
void TestFlyoff::liveLogRanksNothing()
{
    Pty pty;
    QVERIFY(pty.open());
    MainWindow window;
    QVERIFY(openAndWait(window, {m_logs.first(), pty.path()}));
    QCOMPARE(window.tabCount(), 2);
    LogTab *live = window.tab(1);
    QVERIFY(live->link());
    // Another flier's: the same bytes as the open log would rank nothing.
    QVERIFY(sendAll(pty, *live->link(), '\x00' + loggen::trims()));
    for (int i = 0; i < 2; ++i)
        window.tab(i)->maxBox()->setValue(148);
    CompareTab *compare = window.showCompare();
    QVERIFY2(compare->flyOff()->round().refusal().contains(QStringLiteral("still being read")),
        qPrintable(compare->flyOff()->round().refusal()));
    QCOMPARE(compare->flyOff()->table()->model()->rowCount(), 0);
    live->disconnectLink();
    compare = window.showCompare();
    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QCOMPARE(round.entries().size(), std::size_t(6));
    QVERIFY(round.command().contains(live->link()->capturePath()));
    QVERIFY(round.reproducible());
}

// A launch window changes no place: logs read with different ones are
// ranked without the launch's columns, and the command line leaves it out,
// so that it prints the same table.
void TestFlyoff::launchesThatDifferRank()
{
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    window.tab(0)->launchBox()->setValue(20);
    window.tab(1)->launchBox()->setValue(10);
    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QCOMPARE(round.entries().size(), std::size_t(6));
    QCOMPARE(round.settings() & fieldWithLaunch, 0U);
    QVERIFY2(!round.command().contains(QStringLiteral("--launch")), qPrintable(round.command()));
    QVERIFY2(!round.csv().contains("launch"), round.csv().constData());
    QCOMPARE(csvOfCommand(round), round.csv());
    // Alike again: the launch's columns are back.
    window.tab(1)->launchBox()->setValue(20);
    QCOMPARE(compare->flyOff()->round().settings() & fieldWithLaunch, fieldWithLaunch);
}

// A window end typed wrongly leaves no ranking standing: the page says it
// is no clock time, and nothing is exported until it is one.
void TestFlyoff::windowThatIsNoTime()
{
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    QVERIFY(compare->flyOff()->setWindow(QStringLiteral("10:20:00"), QStringLiteral("10:30:00")));
    QCOMPARE(compare->flyOff()->round().entries().size(), std::size_t(2));
    QVERIFY(!compare->flyOff()->setWindow(QStringLiteral("10:00:00"), QStringLiteral("9:45")));
    const QString refusal = compare->flyOff()->round().refusal();
    QVERIFY2(refusal.contains(QStringLiteral("\"9:45\" is not a clock time")), qPrintable(refusal));
    QCOMPARE(compare->flyOff()->message(), refusal);
    QCOMPARE(compare->flyOff()->table()->model()->rowCount(), 0);
    const QString csv = m_dir.filePath(QStringLiteral("no-window.csv"));
    QVERIFY(!window.exporter()->write(Exporter::FlyOffCsv, csv));
    QVERIFY(!QFile::exists(csv));
    QVERIFY(compare->flyOff()->setWindow(QStringLiteral("10:00:00"), QStringLiteral("10:25:00")));
    QCOMPARE(compare->flyOff()->round().entries().size(), std::size_t(4));
    QVERIFY(window.exporter()->write(Exporter::FlyOffCsv, csv));
}

// Two logs read from FIFOs have no path to tell them by: each is an entry
// of its own, its rows, cards and csv lines its own flights, named as the
// FIFO it came from.
void TestFlyoff::streamsKeptApart()
{
    const QString anna = m_dir.filePath(QStringLiteral("anna")), ben = m_dir.filePath(QStringLiteral("ben"));
    // Ben flew an hour later: every flight of his starts at another time.
    const QString annaLog = writeFile(m_dir.filePath(QStringLiteral("anna.bytes")), loggen::trims());
    const QString benLog = writeFile(m_dir.filePath(QStringLiteral("ben.bytes")), loggen::trims(3600));
    QProcess writers[2];
    const QString fifos[2] = {anna, ben}, sources[2] = {annaLog, benLog};
    for (int i = 0; i < 2; ++i) {
        QVERIFY(::mkfifo(QFile::encodeName(fifos[i]).constData(), 0600) == 0);
        writers[i].start(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""), QStringLiteral("sh"), sources[i], fifos[i]});
    }
    MainWindow window;
    QVERIFY(openAndWait(window, {anna, ben}));
    for (QProcess &writer : writers)
        QTRY_COMPARE_WITH_TIMEOUT(writer.state(), QProcess::NotRunning, 20000);
    QCOMPARE(window.tabCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(window.tab(i)->isStream());
        window.tab(i)->maxBox()->setValue(148);
    }
    CompareTab *compare = window.showCompare();
    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QCOMPARE(round.entries().size(), std::size_t(6));
    const QList<QByteArray> lines = round.csv().trimmed().split('\n');
    QCOMPARE(int(lines.size()), 7);
    const QAbstractItemModel *table = compare->flyOff()->table()->model();
    for (std::size_t row = 0; row < round.entries().size(); ++row) {
        const FlyOffEntry &entry = round.entries()[row];
        const FlyOffLog &log = round.logOf(row);
        const Flight &source = log.model->flights()[round.flightOf(row)];
        QCOMPARE(source.number, entry.flight.number);
        QCOMPARE(source.startSeconds, entry.flight.startSeconds);
        const QString name = log.path == anna ? QStringLiteral("fifo anna") : QStringLiteral("fifo ben");
        QCOMPARE(table->index(int(row), FlyOffTableModel::Log).data().toString(), name);
        QCOMPARE(lines.at(int(row) + 1).split(',').at(1), name.toUtf8());
        // Ben's flights start an hour after Anna's.
        QCOMPARE(source.startSeconds >= 11 * 3600, log.path == ben);
    }
    // The sheet says that its command line cannot read those bytes again,
    // and each card is its row's flight.
    QVERIFY(!round.reproducible());
    const QString pdf = m_dir.filePath(QStringLiteral("streams.pdf"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffSheet, pdf));
    QVERIFY2(pdfText(pdf, 1).contains(QStringLiteral("cannot reproduce it")), qPrintable(pdfText(pdf, 1)));
    const FlyOffRound &printed = compare->flyOff()->round();
    int page = 2;
    for (std::size_t row = 0; row < printed.entries().size(); ++row) {
        if (printed.entries()[row].rank == 0)
            continue;
        const QString card = pdfText(pdf, page++);
        const QString start = clockTime(printed.entries()[row].flight.startSeconds);
        QVERIFY2(card.contains(start), qPrintable(start + QStringLiteral(" not on\n") + card));
        QVERIFY2(card.contains(QFileInfo(printed.logOf(row).path).absoluteFilePath()), qPrintable(card));
    }
}

// One log open in two tabs would rank each of its flights twice: the round
// is refused, naming both, until one is closed.
void TestFlyoff::oneLogTwice()
{
    const QString copy = m_dir.filePath(QStringLiteral("anna again.log"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_logs.first(), copy));
    MainWindow window;
    QVERIFY(openAndWait(window, {m_logs.first(), m_logs.last(), copy}));
    QCOMPARE(window.tabCount(), 3);
    for (int i = 0; i < 3; ++i)
        window.tab(i)->maxBox()->setValue(148);
    CompareTab *compare = window.showCompare();
    const QString refusal = compare->flyOff()->round().refusal();
    QVERIFY2(refusal.contains(QStringLiteral("anna.log and anna again.log hold the same log")), qPrintable(refusal));
    QCOMPARE(compare->flyOff()->table()->model()->rowCount(), 0);
}

QTEST_MAIN(TestFlyoff)
#include "tst_flyoff.moc"
