// SPDX-License-Identifier: GPL-3.0-or-later

// Compare's Fly-off order and the jury's sheet: the viewer ranks the open
// logs' flights as altlog --rank does, refuses logs read otherwise, and
// prints a sheet whose command line gives the same table.

#include "HtmlShape.h"
#include "ViewSupport.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "Exporter.h"
#include "FlyOffPanel.h"
#include "FlyOffRound.h"
#include "FlyOffTableModel.h"
#include "LiveLink.h"
#include "LogTab.h"
#include "TextFormat.h"
#include "TimeText.h"

#include "FlyOffSheet.h"
#include "RoundDialog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>

#include <QSpinBox>
#include <QStatusBar>
#include <sys/stat.h>

namespace {

// What a command printed on paper writes when a shell runs it as it
// stands, altlog found on the PATH by its name.
QByteArray outputOfPrinted(const QString &command)
{
    QTemporaryDir bin;
    QFile::link(QStringLiteral(ALTLOG_BINARY), bin.filePath(QStringLiteral("altlog")));
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path() + QStringLiteral(":/usr/bin:/bin"));
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(30000);
    return shell.readAllStandardOutput();
}

// Each word pdftotext finds on each page, with its box, in points.
struct PdfWord
{
    int page;
    QSizeF pageSize; // landscape or upright
    QRectF box;
    QString text;
};
struct PdfPages
{
    std::vector<PdfWord> words;
};
PdfPages pdfWords(const QString &pdf)
{
    const QString html
        = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    PdfPages pages;
    int page = 0;
    QSizeF size;
    const QRegularExpression pageTag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        if (const auto match = pageTag.match(line); match.hasMatch()) {
            ++page;
            size = QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
        } else if (const auto word = wordTag.match(line); word.hasMatch()) {
            pages.words.push_back({page, size,
                QRectF(QPointF(word.captured(1).toDouble(), word.captured(2).toDouble()),
                    QPointF(word.captured(3).toDouble(), word.captured(4).toDouble())),
                word.captured(5)});
        }
    }
    return pages;
}

// The writer's margins: 15 mm all round.
constexpr double pageMargin = 15 / 25.4 * 72;

// Whatever a PDF draws outside its margins: each word pdftotext finds
// there, and each page whose picture (at a pixel a point) has ink there, a
// rule or a chart's as much as a word's. Empty when all is inside.
QStringList offThePage(const QString &pdf)
{
    QStringList faults;
    const PdfPages pages = pdfWords(pdf);
    int pageCount = 0;
    for (const PdfWord &word : pages.words) {
        pageCount = std::max(pageCount, word.page);
        const QRectF inside(QPointF(pageMargin, pageMargin), word.pageSize - 2 * QSizeF(pageMargin, pageMargin));
        if (!inside.adjusted(-1, -1, 1, 1).contains(word.box))
            faults << QStringLiteral("page %1: '%2' at %3,%4 to %5,%6 on a page of %7 by %8")
                          .arg(word.page)
                          .arg(word.text)
                          .arg(word.box.left())
                          .arg(word.box.top())
                          .arg(word.box.right())
                          .arg(word.box.bottom())
                          .arg(word.pageSize.width())
                          .arg(word.pageSize.height());
    }
    QTemporaryDir pictures;
    poppler(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"), pdf,
            pictures.filePath(QStringLiteral("p"))});
    const QFileInfoList files = QDir(pictures.path()).entryInfoList(QDir::Files, QDir::Name);
    if (files.size() != pageCount)
        faults << QStringLiteral("%1 pages, %2 pictures of them").arg(pageCount).arg(files.size());
    for (const QFileInfo &file : files) {
        const QImage image = QImage(file.filePath()).convertToFormat(QImage::Format_Grayscale8);
        // A pixel on the margin's line may hold the edge of what is inside.
        const int left = int(pageMargin) - 1, top = left, right = image.width() - left - 1,
                  bottom = image.height() - top - 1;
        QString ink;
        for (int y = 0; y < image.height() && ink.isEmpty(); ++y) {
            const uchar *line = image.constScanLine(y);
            const bool inside = y >= top && y <= bottom;
            for (int x = 0; x < image.width() && ink.isEmpty(); x = inside && x == left - 1 ? right + 1 : x + 1)
                if (line[x] < 250) // a hairline is a faint grey
                    ink = QStringLiteral("%1: ink at %2,%3 on a page of %4 by %5")
                              .arg(file.fileName())
                              .arg(x)
                              .arg(y)
                              .arg(image.width())
                              .arg(image.height());
        }
        if (!ink.isEmpty())
            faults << ink;
    }
    return faults;
}

// A page of a PDF as a picture, a pixel a point.
QImage pagePicture(const QString &pdf, int page)
{
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("page"));
    poppler(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"), QStringLiteral("-singlefile"),
            QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, base});
    return QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// Whether a line is drawn after a word, level with its foot, for 100 pt
// or more: where a judge signs.
bool lineAfter(const QImage &picture, const QRectF &word)
{
    for (int y = int(word.top()); y <= int(word.bottom()) + 4 && y < picture.height(); ++y) {
        const uchar *row = picture.constScanLine(y);
        int ink = 0;
        for (int x = int(word.right()) + 8; x < int(word.right()) + 108 && x < picture.width(); ++x)
            ink += row[x] < 250;
        if (ink >= 95)
            return true;
    }
    return false;
}

// The page number each page's footer prints, in the pages' order.
QList<int> footerNumbers(const PdfPages &pages)
{
    QList<int> numbers;
    for (std::size_t i = 0; i + 1 < pages.words.size(); ++i) {
        const PdfWord &word = pages.words[i], &next = pages.words[i + 1];
        if (word.text == QLatin1String("page") && next.page == word.page
            && word.box.top() > word.pageSize.height() - pageMargin - 16)
            numbers << next.text.toInt();
    }
    return numbers;
}

// The pages of a fly-off sheet before its first card.
int sheetPages(const QString &pdf)
{
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(QStringLiteral(" — flight ")))
            return i;
    return int(pages.size());
}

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
    void sheetOfLongNamesStaysOnItsPages();
    void sheetKeepsTheCommandWithItsLead();
    void rosterNamesTheCompetitors();
    void rosterThatDoesNotFitRanksNothing();
    void tableHeadsItsColumns_data();
    void tableHeadsItsColumns();
    void roundDialogGivesWhatWasTyped();
    void resultsPageAsAltlogs();
    void resultsPageEscapesEveryOutsideText();
    void roundRulesForEveryLog();
    void rankedFlightShownInCompare();
    void signatureMarkedForTheJury();
    void signatureSettingsReadBack_data();
    void signatureSettingsReadBack();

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
    // No round left by an earlier run: its rules would be every log's.
    QVERIFY(FlyOffSetup().save());
    // Two fliers' loggers: the same morning, in records that differ (the
    // last byte of Bert's last, carried and never read), so that neither is
    // the other's copy, nor holds the other's flights in other bytes, which
    // altlog refuses.
    const std::string trims = loggen::trims();
    m_logs << writeFile(m_dir.filePath(QStringLiteral("anna.log")), trims)
           << writeFile(m_dir.filePath(QStringLiteral("bert's trims.log")),
                  trims.substr(0, trims.size() - 1) + char(trims.back() ^ 1));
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
    // The sheet's own pages, before the cards.
    QString first;
    for (int page = 1; page <= sheetPages(pdf); ++page)
        first += pdfText(pdf, page);
    QVERIFY2(first.contains(QStringLiteral("Altitude fly-off")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("Round's maximum: 2:28 (148 s)")), qPrintable(first));
    // The ranks and flights in the order of the ranking.
    QStringList order;
    for (const QString &line : first.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() > 3 && (words.at(0) == QLatin1String("-") || words.at(0).toInt() > 0)
            && words.contains(QStringLiteral("anna.log")) != words.contains(QStringLiteral("bert's"))) {
            // The flight's number after the log's name, an unproven one's too.
            const int log = int(words.indexOf(QRegularExpression(QStringLiteral(".*\\.log"))));
            order << words.at(0) + QLatin1Char(' ') + words.value(log + 1);
        }
    }
    QStringList expected;
    for (const FlyOffEntry &entry : round.entries())
        expected << (entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-")) + QLatin1Char(' ')
                + QString::number(quint64(entry.flight.number));
    QCOMPARE(order, expected);
    // The printed command, one argument a line, run by a shell as it
    // stands: the same table.
    const QStringList printed = printedCommands(first);
    QCOMPARE(printed, QStringList {round.command()});
    const int begin = first.indexOf(QStringLiteral("altlog \\"));
    const QString asPrinted = first.mid(begin, first.indexOf(QStringLiteral("\n\n"), begin) - begin);
    QCOMPARE(outputOfPrinted(asPrinted), textFlyOff(round.entries(), round.settings()));
    QCOMPARE(csvOfCommand(round), round.csv());
    // A card a flight with a place, after the first page; none for the
    // unproven.
    const auto placed = std::count_if(
        round.entries().begin(), round.entries().end(), [](const FlyOffEntry &entry) { return entry.rank != 0; });
    QVERIFY2(placed > 0 && placed < std::ptrdiff_t(round.entries().size()), qPrintable(QString::number(placed)));
    const QString all = pdfText(pdf);
    const int sheet = sheetPages(pdf);
    QVERIFY2(sheet >= 1 && sheet <= 2, qPrintable(QString::number(sheet)));
    QCOMPARE(int(all.count(QLatin1Char('\f'))), sheet + int(placed));
    QVERIFY2(pdfText(pdf, sheet + 1).contains(QStringLiteral("flight 2 of 3")), qPrintable(pdfText(pdf, sheet + 1)));
    const QStringList off = offThePage(pdf);
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QLatin1Char('\n'))));
    // The lines to sign, after the table: one after each judge and after
    // the time the results were posted.
    const QString signing = pdfText(pdf, sheet);
    for (const QString &want : {QStringLiteral("Jury"), QStringLiteral("Judge"), QStringLiteral("Results posted at")})
        QVERIFY2(signing.contains(want), qPrintable(want));
    const QImage signed_ = pagePicture(pdf, sheet);
    const std::vector<PdfWord> words = pdfWords(pdf).words;
    int signers = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const PdfWord &word = words[i];
        if (word.page != sheet
            || (word.text != QLatin1String("Judge")
                && (word.text != QLatin1String("at") || words[i - 1].text != QLatin1String("posted"))))
            continue;
        ++signers;
        QVERIFY2(lineAfter(signed_, word.box),
            qPrintable(QStringLiteral("no line after '%1' at %2,%3")
                           .arg(word.text)
                           .arg(word.box.right())
                           .arg(word.box.bottom())));
    }
    QCOMPARE(signers, 4);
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
    // Each log's second flight maxed, its third unproven, none short of the
    // maximum: the counts each in their place, on the sheet and above the
    // table.
    const QString counts = QStringLiteral("2 ranked, 2 unproven, 0 without a max.");
    QVERIFY2(pdfText(pdf).simplified().contains(counts), qPrintable(pdfText(pdf)));
    QCOMPARE(compare->flyOff()->message(),
        QStringLiteral("2 ranked, 2 unproven (the timekeeper's time decides), 0 without the maximum."));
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
    const int sheet = sheetPages(pdf);
    const QString sheetText = pdfText(pdf, 1) + pdfText(pdf, sheet);
    QVERIFY2(sheetText.contains(QStringLiteral("cannot reproduce it")), qPrintable(sheetText));
    const FlyOffRound &printed = compare->flyOff()->round();
    int page = sheet + 1;
    for (std::size_t row = 0; row < printed.entries().size(); ++row) {
        if (printed.entries()[row].rank == 0)
            continue;
        const QString card = pdfText(pdf, page++);
        const QString start = clockTime(printed.entries()[row].flight.startSeconds);
        QVERIFY2(card.contains(start), qPrintable(start + QStringLiteral(" not on\n") + card));
        QVERIFY2(card.contains(QFileInfo(printed.logOf(row).path).absoluteFilePath()), qPrintable(card));
    }
    // A roster names a FIFO by its path, as the organisers know it, not by
    // the "-" that the command line reads it from.
    FlyOffSetup setup;
    setup.rosterPath = writeFile(m_dir.filePath(QStringLiteral("fifo-roster.csv")),
        "number,name,nation,junior,log\n1,Anna,USA,," + QFile::encodeName(anna).toStdString() + "\n2,Ben,GBR,,"
            + QFile::encodeName(ben).toStdString() + '\n');
    QVERIFY(compare->flyOff()->setSetup(setup));
    const FlyOffRound &named = compare->flyOff()->round();
    QVERIFY2(named.refusal().isEmpty(), qPrintable(named.refusal()));
    QCOMPARE(named.entries().size(), std::size_t(6));
    for (std::size_t row = 0; row < named.entries().size(); ++row)
        QCOMPARE(table->index(int(row), FlyOffTableModel::Log).data().toString(),
            named.logOf(row).path == anna ? QStringLiteral("1 Anna (USA) · fifo anna")
                                          : QStringLiteral("2 Ben (GBR) · fifo ben"));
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

namespace {

// Logs and a roster whose names fill a line: the organisers' habit of
// naming a file by contest, round and flier.
struct LongRound
{
    QStringList logs;
    QString roster;
};

LongRound writeLongRound(const QTemporaryDir &dir, int count)
{
    LongRound round;
    QByteArray roster = "number;name;nation;junior;log\n";
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("F1A fly-off Lost Hills 2026 round 7 - competitor %1.log")
                                 .arg(i + 1, 2, 10, QLatin1Char('0'));
        // A byte of its own at the start: no log is another's copy.
        round.logs << writeFile(
            dir.filePath(name), std::string(std::size_t(i % 5 + 1), char(i)) + loggen::trims(60 * i));
        roster += QByteArray::number(100 + i) + ";Maximilian-Alexander von Hohenzollern-Sigmaringen "
            + QByteArray::number(i) + ";GER;" + (i % 4 == 0 ? "yes" : "") + ';' + name.toUtf8() + '\n';
    }
    round.roster = writeFile(dir.filePath(QStringLiteral("long-roster.csv")), roster.toStdString());
    return round;
}

// Where a sheet's command line stands, in points from the page's top: the
// counts line before it, the lead ("The same table from the command
// line:"), the command's first word and its last, before the jury's.
struct CommandPlace
{
    int countsPage = 0;
    double countsTop = 0;
    int leadPage = 0;
    int firstPage = 0;
    int lastPage = 0;
    double bottom = 0;
};

CommandPlace commandPlace(const PdfPages &pages)
{
    CommandPlace place;
    const std::vector<PdfWord> &words = pages.words;
    // The last word drawn above a footer.
    const PdfWord *last = nullptr;
    for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        const PdfWord &word = words[i];
        if (!place.countsPage && word.text == QLatin1String("ranked,")) {
            place.countsPage = word.page;
            place.countsTop = word.box.top();
        } else if (!place.leadPage && word.text == QLatin1String("command")
            && words[i + 1].text == QLatin1String("line:")) {
            place.leadPage = word.page;
            place.firstPage = words[i + 2].page;
        } else if (place.leadPage && last && word.text == QLatin1String("Jury")) {
            place.lastPage = last->page;
            place.bottom = last->box.bottom();
            break;
        }
        if (word.box.top() < word.pageSize.height() - pageMargin - 16)
            last = &word;
    }
    return place;
}

} // namespace

// Forty-two rows of long names: every word of every page lies inside the
// page's margins, each name is whole, the notes are footnotes, and the
// command and the lines to sign come after the table, on whatever page
// they fit.
void TestFlyoff::sheetOfLongNamesStaysOnItsPages()
{
    freshLogbook();
    // The round this test sets is forgotten whatever becomes of it.
    const auto forget = qScopeGuard([] { (void)FlyOffSetup().save(); });
    const LongRound long_ = writeLongRound(m_dir, 14);
    MainWindow window;
    QVERIFY(openAndWait(window, long_.logs));
    QCOMPARE(window.tabCount(), 14);
    CompareTab *compare = window.showCompare();
    FlyOffSetup setup;
    setup.header = {QStringLiteral("Lost Hills Cup"), QStringLiteral("F1A"), QStringLiteral("Fly-off 2"),
        QStringLiteral("2026-12-15"), {QStringLiteral("Anna Judge"), QStringLiteral("Ben Judge")}};
    setup.rosterPath = long_.roster;
    FlightRules rules;
    rules.roundMaxSeconds = 148;
    rules.launchSeconds = 10;
    setup.rules = rules;
    QVERIFY(compare->flyOff()->setSetup(setup));
    emit compare->flyOff()->setupChosen(setup);
    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QCOMPARE(round.entries().size(), std::size_t(42));
    const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffSheet, pdf));

    const PdfPages pages = pdfWords(pdf);
    QVERIFY(!pages.words.empty());
    // Everything drawn, on every page, inside the writer's margins: the
    // table as wide as the page with the gaps between its columns.
    const QStringList off = offThePage(pdf);
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QLatin1Char('\n'))));
    // Each page numbered, the cards counting on after the sheet.
    QList<int> pageOrder;
    for (int page = 1; page <= pages.words.back().page; ++page)
        pageOrder << page;
    QCOMPARE(footerNumbers(pages), pageOrder);
    // The sheet's own pages, before the cards.
    const int placed = int(std::count_if(
        round.entries().begin(), round.entries().end(), [](const FlyOffEntry &entry) { return entry.rank != 0; }));
    const QString all = pdfText(pdf);
    const int sheetPages = int(all.count(QLatin1Char('\f'))) - placed;
    QVERIFY2(sheetPages >= 2, qPrintable(QString::number(sheetPages)));
    QString sheet;
    for (int page = 1; page <= sheetPages; ++page)
        sheet += pdfText(pdf, page);
    const QString words = sheet.simplified();
    // In the order drawn, each cell's lines together; a name wraps at its
    // spaces and after its hyphens, never inside a word.
    const auto joined
        = [](QString text) { return text.simplified().replace(QStringLiteral("- "), QStringLiteral("-")); };
    const QString raw = joined(QString::fromUtf8(poppler(QStringLiteral("pdftotext"),
        {QStringLiteral("-raw"), QStringLiteral("-l"), QString::number(sheetPages), pdf, QStringLiteral("-")})));
    for (int i = 0; i < 14; ++i) {
        const QString name = QStringLiteral("Maximilian-Alexander von Hohenzollern-Sigmaringen %1").arg(i);
        const QString log = joined(QFileInfo(long_.logs[i]).fileName());
        QVERIFY2(raw.count(log) >= 3, qPrintable(log)); // and in the command
        QVERIFY2(raw.count(name + QStringLiteral(" (GER)")) == 3, qPrintable(name));
    }
    for (const QString &want : {QStringLiteral("Lost Hills Cup"), QStringLiteral("F1A · Fly-off 2 · 2026-12-15"),
             QStringLiteral("launch window is 10 s"), QStringLiteral("[1] 3 flights of this log in the window"),
             QStringLiteral("Anna Judge"), QStringLiteral("Ben Judge"), QStringLiteral("Results posted at"),
             QStringLiteral("Printed")})
        QVERIFY2(words.contains(want), qPrintable(want));
    QCOMPARE(printedCommands(sheet), QStringList {round.command()});
    QVERIFY2(round.command().contains(QStringLiteral("--roster=")), qPrintable(round.command()));
    // A card names its place, the competitor and the round.
    const QString card = pdfText(pdf, sheetPages + 1).simplified();
    QVERIFY2(card.contains(QStringLiteral("Place 1 · ")) && card.contains(QStringLiteral("· Fly-off 2"))
            && card.contains(QStringLiteral("the launch window is 10 s")),
        qPrintable(card));
}

// The command line stays on its lead's page, and takes the next one only
// when the two would end below the text's end there: the round's heading
// (a line of 13 pt) and the first competitor's name (of 9.5 pt) a line
// longer in turn bring them down to the page's end a few points at a time,
// finer than a measure of the command a point a line out would show.
void TestFlyoff::sheetKeepsTheCommandWithItsLead()
{
    freshLogbook();
    // Six logs, the window holding an unproven flight of the first: a table
    // of one row, no card, and a command of sixteen lines.
    const LongRound long_ = writeLongRound(m_dir, 6);
    MainWindow window;
    QVERIFY(openAndWait(window, long_.logs));
    for (int i = 0; i < window.tabCount(); ++i)
        window.tab(i)->maxBox()->setValue(148);
    CompareTab *compare = window.showCompare();
    QVERIFY(compare->flyOff()->setWindow(QStringLiteral("10:42:00"), QStringLiteral("10:42:30")));
    const QString pdf = m_dir.filePath(QStringLiteral("lead.pdf"));
    double end = 0; // 8 pt above the footer's line of 14 pt
    const auto place = [&](int headingLines, int nameLines) {
        QStringList heading, name;
        for (int i = 0; i < headingLines; ++i)
            heading << QStringLiteral("Fly-off");
        for (int i = 0; i <= nameLines; ++i)
            name << QStringLiteral("Anna");
        QByteArray roster = "number;name;nation;junior;log\n";
        for (int i = 0; i < long_.logs.size(); ++i)
            roster += QByteArray::number(100 + i) + ';'
                + (i ? QByteArray("Flier") : '"' + name.join(QLatin1Char('\n')).toUtf8() + '"') + ";GER;;"
                + QFileInfo(long_.logs[i]).fileName().toUtf8() + '\n';
        FlyOffSetup setup;
        setup.header.round = heading.join(QLatin1Char('\n'));
        setup.rosterPath = writeFile(m_dir.filePath(QStringLiteral("lead-roster.csv")), roster.toStdString());
        if (!compare->flyOff()->setSetup(setup) || compare->flyOff()->round().entries().size() != 1)
            return CommandPlace();
        writeFile(pdf, flyOffSheetPdf(compare->flyOff()->round()).toStdString());
        const PdfPages pages = pdfWords(pdf);
        end = pages.words.empty() ? 0 : pages.words.front().pageSize.height() - pageMargin - 22;
        return commandPlace(pages);
    };
    const auto where = [](const CommandPlace &at) {
        return QStringLiteral("the counts on page %1 at %2, the lead on page %3, the command on pages %4 to %5, "
                              "ending at %6")
            .arg(at.countsPage)
            .arg(at.countsTop)
            .arg(at.leadPage)
            .arg(at.firstPage)
            .arg(at.lastPage)
            .arg(at.bottom);
    };
    // How far below the counts the command ends, and how far a line of
    // each brings the counts down.
    const CommandPlace first = place(0, 0), heading = place(1, 0), name = place(0, 1);
    QVERIFY2(first.leadPage == 1, qPrintable(where(first)));
    const double below = first.bottom - first.countsTop, headingLine = heading.countsTop - first.countsTop,
                 nameLine = name.countsTop - first.countsTop;
    QVERIFY2(headingLine > nameLine && nameLine > 0, qPrintable(where(heading) + QLatin1Char('\n') + where(name)));
    // Each name of up to three lines more, with the headings that bring its
    // command about the page's end.
    double fitted = 0, moved = 1e9; // the lowest counts whose command fits, the highest whose does not
    for (int nameLines = 0; nameLines < 4; ++nameLines) {
        const int near = int((end - below - first.countsTop - nameLines * nameLine) / headingLine);
        for (int headingLines = std::max(0, near - 1); headingLines <= near + 1; ++headingLines) {
            const CommandPlace at = place(headingLines, nameLines);
            const QString said
                = QStringLiteral("%1 lines of heading, %2 of name: ").arg(headingLines).arg(nameLines) + where(at);
            QVERIFY2(at.countsPage == 1 && at.leadPage > 0, qPrintable(said));
            QVERIFY2(at.firstPage == at.leadPage && at.lastPage == at.leadPage, qPrintable(said));
            if (at.leadPage == at.countsPage) {
                QVERIFY2(at.bottom <= end + 1, qPrintable(said));
                fitted = std::max(fitted, at.countsTop);
            } else {
                QVERIFY2(at.countsTop + below > end - 1,
                    qPrintable(said
                        + QStringLiteral("; it would have ended at %1, above %2").arg(at.countsTop + below).arg(end)));
                moved = std::min(moved, at.countsTop);
            }
        }
    }
    // Both sides of the page's end seen, close enough to tell a few points.
    QVERIFY2(fitted > 0 && moved - fitted < 6, qPrintable(QStringLiteral("%1, %2").arg(fitted).arg(moved)));
}

// With a roster, each row names its competitor; the csv is altlog's with
// the same roster.
void TestFlyoff::rosterNamesTheCompetitors()
{
    const QString roster = writeFile(m_dir.filePath(QStringLiteral("roster.csv")),
        "\xef\xbb\xbfnumber;name;nation;junior;log\n7;\"Smith; Anna\";USA;yes;anna.log\n12;Bert;GBR;;bert's "
        "trims.log\n");
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    FlyOffSetup setup;
    setup.rosterPath = roster;
    QVERIFY(compare->flyOff()->setSetup(setup));
    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QStringList args {QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=148"),
        QStringLiteral("--rank"), QStringLiteral("--roster=") + roster, QStringLiteral("--")};
    for (const QString &log : std::as_const(m_logs))
        args << QFileInfo(log).absoluteFilePath();
    const QByteArray expected = altlogOutput(args);
    QVERIFY2(expected.contains(",7,Smith; Anna,USA,yes\n"), expected.constData());
    QCOMPARE(round.csv(), expected);
    const QAbstractItemModel *model = compare->flyOff()->table()->model();
    QVERIFY(model->rowCount() > 0);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString who = model->index(row, FlyOffTableModel::Log).data().toString();
        QVERIFY2(who.startsWith(QStringLiteral("7 Smith; Anna (USA), junior · anna.log"))
                || who.startsWith(QStringLiteral("12 Bert (GBR) · bert's trims.log")),
            qPrintable(who));
    }
}

void TestFlyoff::rosterThatDoesNotFitRanksNothing()
{
    const QString roster = writeFile(
        m_dir.filePath(QStringLiteral("short-roster.csv")), "number,name,nation,junior,log\n7,Anna,USA,,anna.log\n");
    const QString broken = writeFile(
        m_dir.filePath(QStringLiteral("broken-roster.csv")), "number,name,nation,log\n7,Anna,USA,anna.log\n");
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    FlyOffSetup setup;
    setup.rosterPath = roster;
    QVERIFY(compare->flyOff()->setSetup(setup));
    QString refusal = compare->flyOff()->round().refusal();
    QVERIFY2(refusal.contains(QStringLiteral("bert's trims.log: no competitor in the roster has this log")),
        qPrintable(refusal));
    QCOMPARE(compare->flyOff()->table()->model()->rowCount(), 0);
    setup.rosterPath = broken;
    QVERIFY(!compare->flyOff()->setSetup(setup));
    refusal = compare->flyOff()->round().refusal();
    QVERIFY2(
        refusal.contains(QStringLiteral("broken-roster.csv cannot be used: line 1: the header has no 'junior' column")),
        qPrintable(refusal));
    QCOMPARE(compare->flyOff()->table()->model()->rowCount(), 0);
}

void TestFlyoff::tableHeadsItsColumns_data()
{
    QTest::addColumn<bool>("roster");
    QTest::addColumn<QString>("who"); // the heading of who flew
    QTest::newRow("without a roster: the log alone") << false << QStringLiteral("log");
    QTest::newRow("with a roster: the competitor, then the log") << true << QStringLiteral("competitor · log");
}

// The table's headings say what each column holds, through a reset of the
// model as a roster comes and goes.
void TestFlyoff::tableHeadsItsColumns()
{
    QFETCH(bool, roster);
    QFETCH(QString, who);
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    QAbstractItemModelTester tester(
        compare->flyOff()->tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    FlyOffSetup setup;
    if (roster)
        setup.rosterPath = writeFile(m_dir.filePath(QStringLiteral("heading-roster.csv")),
            "number,name,nation,junior,log\n7,Anna,USA,,anna.log\n12,Bert,GBR,,bert's trims.log\n");
    QVERIFY(compare->flyOff()->setSetup(setup));
    const QAbstractItemModel *model = compare->flyOff()->table()->model();
    const auto heading = [model](int column) { return model->headerData(column, Qt::Horizontal).toString(); };
    QCOMPARE(heading(FlyOffTableModel::Rank), QStringLiteral("rank"));
    QCOMPARE(heading(FlyOffTableModel::Log), who);
    QCOMPARE(heading(model->columnCount() - 1), QStringLiteral("for the jury"));
    QCOMPARE(heading(compare->flyOff()->tableModel()->columnOf("flight")), QStringLiteral("flight"));
}

// The round's dialog gives back each box as typed, trimmed, each in its
// own field of the round; and shows a round as it was set.
void TestFlyoff::roundDialogGivesWhatWasTyped()
{
    RoundDialog dialog {FlyOffSetup()};
    const auto *form = dialog.findChild<QFormLayout *>();
    QVERIFY(form);
    const auto box = [form](const QString &label) -> QWidget * {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            const auto *shown = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            if (shown && shown->text() == label)
                return form->itemAt(row, QFormLayout::FieldRole)->widget();
        }
        return nullptr;
    };
    const std::pair<const char *, const char *> typed[]
        = {{"Contest", " Lost Hills Cup "}, {"Class", "F1B "}, {"Round", " Fly-off 2"}, {"Date", "2026-12-15"}};
    for (const auto &[label, text] : typed) {
        auto *edit = qobject_cast<QLineEdit *>(box(QLatin1String(label)));
        QVERIFY2(edit, label);
        QTest::keyClicks(edit, QLatin1String(text));
    }
    auto *jury = qobject_cast<QPlainTextEdit *>(box(QStringLiteral("Jury")));
    QVERIFY(jury);
    jury->setPlainText(QStringLiteral(" Anna Judge\n\nBen Judge \n"));
    const FlyOffSetup setup = dialog.setup();
    QCOMPARE(setup.header.contest, QStringLiteral("Lost Hills Cup"));
    QCOMPARE(setup.header.contestClass, QStringLiteral("F1B"));
    QCOMPARE(setup.header.round, QStringLiteral("Fly-off 2"));
    QCOMPARE(setup.header.date, QStringLiteral("2026-12-15"));
    QCOMPARE(setup.header.jury, (QStringList {QStringLiteral("Anna Judge"), QStringLiteral("Ben Judge")}));
    QVERIFY(!setup.rules);
    // The rules for every log, each set in its own box of the form.
    auto *forEveryLog = dialog.findChild<QCheckBox *>();
    QVERIFY(forEveryLog);
    forEveryLog->setChecked(true);
    const std::pair<const char *, double> rule[] = {{"Max", 180}, {"In the air from", 6.5}, {"Spike", 40},
        {"Launch window", 10}, {"Signature", 3}, {"Signature window", 240}, {"A raise", 1.8}};
    for (const auto &[label, value] : rule) {
        QWidget *field = box(QLatin1String(label));
        if (auto *whole = qobject_cast<QSpinBox *>(field))
            whole->setValue(int(value));
        else if (auto *tenths = qobject_cast<QDoubleSpinBox *>(field))
            tenths->setValue(value);
        else
            QFAIL(label);
    }
    const FlyOffSetup withRules = dialog.setup();
    // Opened again on that round: each box shows its own.
    const FlyOffSetup again = RoundDialog(withRules).setup();
    QCOMPARE(again.header.contest, setup.header.contest);
    QCOMPARE(again.header.contestClass, setup.header.contestClass);
    QCOMPARE(again.header.round, setup.header.round);
    QCOMPARE(again.header.date, setup.header.date);
    QCOMPARE(again.header.jury, setup.header.jury);
    QVERIFY(again.rules);
    QCOMPARE(again.rules->roundMaxSeconds, 180U);
    QCOMPARE(again.rules->aboveTenths, 65);
    QCOMPARE(again.rules->spikeTenths, 400);
    QCOMPARE(again.rules->launchSeconds, 10U);
    QCOMPARE(again.rules->signatureWanted, 3U);
    QCOMPARE(again.rules->signatureSeconds, 240U);
    QCOMPARE(again.rules->raiseTenths, 18);
}

// The web page from File: altlog's own for the same round, table and all,
// with a curve a placed flight; its command makes the same table.
void TestFlyoff::resultsPageAsAltlogs()
{
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    FlyOffSetup setup;
    setup.header.round = QStringLiteral("Fly-off <1> & \"final\"");
    setup.header.jury = QStringList {QStringLiteral("Zoë O'Neil")};
    QVERIFY(compare->flyOff()->setSetup(setup));
    const QString path = m_dir.filePath(QStringLiteral("results.html"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffPage, path));
    const QByteArray page = fileBytes(path);
    const FlyOffRound &round = compare->flyOff()->round();
    const int placed = int(std::count_if(
        round.entries().begin(), round.entries().end(), [](const FlyOffEntry &entry) { return entry.rank != 0; }));
    QCOMPARE(int(page.count("<svg ")), placed);
    QCOMPARE(int(page.count("<figure>\n<svg ")), placed);
    QCOMPARE(int(page.count("<section class=\"curves\">\n<h2>The placed flights</h2>\n<figure>")), 1);
    QCOMPARE(int(page.count("</svg>\n<figcaption>Place ")), placed);
    QCOMPARE(int(page.count("<polyline ")) >= placed, true);
    QVERIFY(!page.contains("<script") && !page.contains("http"));
    const int begin = page.indexOf("<pre>") + 5;
    const QByteArray command = page.mid(begin, page.indexOf("</pre>") - begin)
                                   .replace("&lt;", "<")
                                   .replace("&gt;", ">")
                                   .replace("&quot;", "\"")
                                   .replace("&amp;", "&");
    const QByteArray cli = outputOfPrinted(QString::fromUtf8(command));
    const auto table = [](const QByteArray &html) {
        return html.mid(html.indexOf("<table>"), html.indexOf("</table>") - html.indexOf("<table>"));
    };
    QVERIFY(!table(cli).isEmpty());
    QCOMPARE(table(page), table(cli));
    QVERIFY(page.contains("Fly-off &lt;1&gt; &amp; &quot;final&quot;"));
    QVERIFY(cli.contains("Fly-off &lt;1&gt; &amp; &quot;final&quot;"));
    QVERIFY(page.contains("Zo\xc3\xab O'Neil"));
}

// The viewer's page, whose curves the command line does not draw: every
// text from the roster and the round's dialog, hostile, stays text, the
// curves' captions included.
void TestFlyoff::resultsPageEscapesEveryOutsideText()
{
    const QByteArray hostile = "Zo\xc3\xab <script>alert(1)</script> & \"Q\" %1 <i>";
    const QString text = QString::fromUtf8(hostile);
    const QByteArray quoted = '"' + QByteArray(hostile).replace('"', "\"\"") + '"';
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    FlyOffSetup setup;
    setup.header = {text, text, text, text, {text}};
    setup.rosterPath = writeFile(m_dir.filePath(QStringLiteral("hostile-roster.csv")),
        ("number,name,nation,junior,log\n" + quoted + ',' + quoted + ',' + quoted
            + ",,anna.log\n12,Bert,GBR,,bert's trims.log\n")
            .toStdString());
    QVERIFY(compare->flyOff()->setSetup(setup));
    QVERIFY2(compare->flyOff()->round().refusal().isEmpty(), qPrintable(compare->flyOff()->round().refusal()));
    const QString path = m_dir.filePath(QStringLiteral("hostile.html"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffPage, path));
    const QByteArray page = fileBytes(path);
    const QByteArray escaped = text.toHtmlEscaped().toUtf8();
    QVERIFY2(page.contains("<figcaption>Place 1: " + escaped + ", flight "), page.constData());
    const QStringList shape = htmlShapeFaults(page);
    QVERIFY2(shape.isEmpty(), qPrintable(shape.join(QLatin1Char('\n'))));
    for (const QByteArray &absent : {hostile, QByteArray("<script"), QByteArray("<i>")})
        QVERIFY2(!page.contains(absent), absent.constData());
}

// The round's rules, set once, are every open log's and every log's
// opened after; and they are remembered.
void TestFlyoff::roundRulesForEveryLog()
{
    freshLogbook();
    const auto forget = qScopeGuard([] { (void)FlyOffSetup().save(); });
    {
        MainWindow window;
        QVERIFY(openAndWait(window, {m_logs.at(0)}));
        CompareTab *compare = window.showCompare();
        FlyOffSetup setup;
        FlightRules rules;
        rules.roundMaxSeconds = 180;
        rules.aboveTenths = 65;
        setup.rules = rules;
        setup.header.contest = QStringLiteral("Cup");
        emit compare->flyOff()->setupChosen(setup);
        QCOMPARE(window.tab(0)->model().rules().roundMaxSeconds, 180U);
        QVERIFY(openAndWait(window, {m_logs.at(1)}));
        const LogTab *later = window.currentTab();
        QVERIFY(later && later != window.tab(0));
        QCOMPARE(later->model().rules().roundMaxSeconds, 180U);
        QCOMPARE(later->model().rules().aboveTenths, 65);
        QVERIFY2(compare->flyOff()->round().refusal().isEmpty(), qPrintable(compare->flyOff()->round().refusal()));
    }
    {
        // Another window, as after a restart: the round as it was set.
        MainWindow window;
        QVERIFY(openAndWait(window, {m_logs.at(0)}));
        QCOMPARE(window.tab(0)->model().rules().roundMaxSeconds, 180U);
        CompareTab *compare = window.showCompare();
        QCOMPARE(compare->flyOff()->setup().header.contest, QStringLiteral("Cup"));
        // Unset: each log keeps its own again.
        emit compare->flyOff()->setupChosen(FlyOffSetup());
    }
    // A logbook that never saw the round, which would keep its rules.
    freshLogbook();
    MainWindow window;
    QVERIFY(openAndWait(window, {m_logs.at(0)}));
    QCOMPARE(window.tab(0)->model().rules().roundMaxSeconds, 0U);
}

// A click on a ranked row shows its flight's curve, with the maximum's
// line at the round's seconds.
void TestFlyoff::rankedFlightShownInCompare()
{
    MainWindow window;
    CompareTab *compare = openRound(window, 148);
    QVERIFY(compare);
    QVERIFY(compare->chart()->curveCount() == 0);
    QTableView *table = compare->flyOff()->table();
    QVERIFY(table->model()->rowCount() > 1);
    table->show();
    const QRect cell = table->visualRect(table->model()->index(1, FlyOffTableModel::Rank));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(compare->chart()->curveCount(), std::size_t(1));
    const FlyOffRound &round = compare->flyOff()->round();
    const CompareCurve &curve = compare->chart()->curve(0);
    QCOMPARE(curve.model, round.logOf(1).model);
    QCOMPARE(curve.flight, round.flightOf(1));
    QCOMPARE(compare->chart()->maxLine(), 148U);
    QVERIFY(compare->chart()->widestRange().right() >= 148);
}

// A round that asks for a signature: each log's raises are counted, a row
// short of them is marked and keeps its place, the csv is altlog's with the
// same options, the round is remembered with it, and the sheet and its
// cards show the count, the mark and the window before the launch.
void TestFlyoff::signatureMarkedForTheJury()
{
    freshLogbook();
    const auto forget = qScopeGuard([] { (void)FlyOffSetup().save(); });
    const QStringList logs {writeFile(m_dir.filePath(QStringLiteral("three raises.log")), loggen::signedFlight(3)),
        writeFile(m_dir.filePath(QStringLiteral("two raises.log")), loggen::signedFlight(2))};
    MainWindow window;
    QVERIFY(openAndWait(window, logs));
    CompareTab *compare = window.showCompare();
    compare->showFlyOff();
    FlyOffSetup setup;
    FlightRules rules;
    rules.roundMaxSeconds = 120;
    rules.signatureWanted = 3;
    rules.signatureSeconds = 240;
    rules.raiseTenths = 18;
    setup.rules = rules;
    setup.header.round = QStringLiteral("Fly-off 1");
    QVERIFY(compare->flyOff()->setSetup(setup));
    emit compare->flyOff()->setupChosen(setup);
    QCOMPARE(window.tab(0)->model().raises().size(), std::size_t(3));
    QCOMPARE(window.tab(1)->model().raises().size(), std::size_t(2));
    QCOMPARE(window.tab(1)->signatureBox()->value(), 3);

    const FlyOffRound &round = compare->flyOff()->round();
    QVERIFY2(round.refusal().isEmpty(), qPrintable(round.refusal()));
    QStringList args {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--max=120"),
        QStringLiteral("--raise=1.8"), QStringLiteral("--signature-window=240"), QStringLiteral("--signature=3"),
        QStringLiteral("--rank"), QStringLiteral("--")};
    for (const QString &log : logs)
        args << QFileInfo(log).absoluteFilePath();
    const QByteArray expected = altlogOutput(args);
    QCOMPARE(round.csv(), expected);
    QVERIFY2(expected.contains(",3,9.03388889,9.05611111,yes\n") && expected.contains(",2,9.03388889,9.04500000,no\n"),
        expected.constData());
    QVERIFY2(round.command().contains(QStringLiteral("--signature=3")), qPrintable(round.command()));
    // Equal heights share the first place: the mark moves neither.
    const QAbstractItemModel *table = compare->flyOff()->table()->model();
    QCOMPARE(table->rowCount(), 2);
    const int signature = compare->flyOff()->tableModel()->columnOf("signature");
    QVERIFY(signature >= 0);
    const QString mark = QStringLiteral("a signature of 2 raises, 3 asked: the jury decides");
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(table->index(row, FlyOffTableModel::Rank).data().toString(), QStringLiteral("1"));
        const bool short_ = table->index(row, signature).data().toString() == QStringLiteral("2");
        QCOMPARE(table->index(row, table->columnCount() - 1).data().toString().contains(mark), short_);
    }

    QVERIFY2(setup.save(), "the round's read-back differs from what was saved");
    // A raise as high as a log's In the air from would start a flight: the
    // tab keeps it just below.
    window.tab(1)->aboveBox()->setValue(1.8);
    QCOMPARE(window.tab(1)->model().rules().raiseTenths, 17);
    QCOMPARE(window.tab(1)->model().rules().signatureWanted, 3U);
    // Back at 5.0 m, it counts raises of 1.7 m, the other log 1.8 m: they
    // rank without the signature's columns, each row keeping its own mark.
    window.tab(1)->aboveBox()->setValue(5.0);
    QCOMPARE(window.tab(1)->model().rules().raiseTenths, 17);
    QVERIFY2(compare->flyOff()->round().refusal().isEmpty(), qPrintable(compare->flyOff()->round().refusal()));
    QCOMPARE(compare->flyOff()->round().settings() & fieldWithSignature, 0U);
    const FlyOffSetup kept = FlyOffSetup::load();
    QVERIFY(kept.rules);
    QCOMPARE(kept.rules->signatureWanted, 3U);
    QCOMPARE(kept.rules->signatureSeconds, 240U);
    QCOMPARE(kept.rules->raiseTenths, 18);

    const QString pdf = m_dir.filePath(QStringLiteral("signature.pdf"));
    QVERIFY(window.exporter()->write(Exporter::FlyOffSheet, pdf));
    const QString all = pdfText(pdf).simplified();
    for (const QString &want : {QStringLiteral("signature"), mark,
             QStringLiteral("the signature is 3 raises of at least 1.8 m in the 240 s before the start")})
        QVERIFY2(all.contains(want), qPrintable(want));
}

void TestFlyoff::signatureSettingsReadBack_data()
{
    QTest::addColumn<int>("above");
    QTest::addColumn<int>("raise");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("keptRaise"); // 0: no signature counted

    QTest::newRow("as saved") << 50 << 20 << 3 << 20;
    QTest::newRow("a raise just below the flight's height is kept") << 20 << 19 << 3 << 19;
    QTest::newRow("a raise above it, edited by hand: the default raise") << 20 << 21 << 3 << 15;
    QTest::newRow("no raise fits below the flight's height: none counted") << 5 << 4 << 3 << 0;
    QTest::newRow("a raise out of range: the default") << 50 << 60 << 3 << 15;
}

// A round's signature as the next run reads it: what the rule could not
// take falls back to what it can, never to a raise that starts a flight.
void TestFlyoff::signatureSettingsReadBack()
{
    QFETCH(int, above);
    QFETCH(int, raise);
    QFETCH(int, wanted);
    QFETCH(int, keptRaise);
    const auto forget = qScopeGuard([] { (void)FlyOffSetup().save(); });
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("flyOffRound"));
        settings.setValue(QStringLiteral("rulesSet"), true);
        settings.setValue(QStringLiteral("above"), above);
        settings.setValue(QStringLiteral("spike"), 500);
        settings.setValue(QStringLiteral("max"), 120);
        settings.setValue(QStringLiteral("signature"), wanted);
        settings.setValue(QStringLiteral("signatureWindow"), 200);
        settings.setValue(QStringLiteral("raise"), raise);
    }
    const FlyOffSetup kept = FlyOffSetup::load();
    QVERIFY(kept.rules);
    QCOMPARE(kept.rules->signatureWanted, keptRaise ? std::uint32_t(wanted) : 0U);
    QCOMPARE(kept.rules->signatureSeconds, keptRaise ? 200U : 0U);
    if (keptRaise)
        QCOMPARE(kept.rules->raiseTenths, keptRaise);
    QVERIFY(kept.save());
}

QTEST_MAIN(TestFlyoff)
#include "tst_flyoff.moc"
