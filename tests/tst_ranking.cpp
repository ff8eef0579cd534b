// SPDX-License-Identifier: GPL-3.0-or-later

// A fly-off's ranking on the command line as a jury publishes it: the
// organisers' roster naming each log's competitor, and the results as a web
// page, read back in a real browser.

#include "CliFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs the altlog program on generated logs and checks what it writes to standard output and
// standard error and the status it exits with. The setup step writes four logs into the fixture's
// temporary folder first, and the tests share their paths. Tests with a matching _data slot run
// once per row of its table. Rosters are written to numbered files as a test needs them, and most
// runs go through one helper that adds the ranking options. The page tests then go further: one
// loads the html in headless Chromium, another feeds the command printed on the page back to a
// shell.
class TestRanking : public QObject, public CliFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rosterFaults_data();
    void rosterFaults();
    void rosterAsSpreadsheetsSaveIt_data();
    void rosterAsSpreadsheetsSaveIt();
    void rosterAddsItsColumnsOnly_data();
    void rosterAddsItsColumnsOnly();
    void pageOptionsRefused_data();
    void pageOptionsRefused();
    void pageEscapesHostileNames();
    void pageInABrowser();
    void pageCommandRunsAgain();

private:
    // Returns the path of the new file, or an empty array if it could not be written.
    QByteArray writeRoster(const QByteArray &bytes);
    Finished rank(const QByteArrayList &args) const;

    // Full paths, set once in initTestCase. m_anna and m_otherAnna share the file name anna.log in
    // different folders, which the tests of matching by name depend on.
    QByteArray m_anna, m_bob, m_otherAnna, m_hostile;
};

namespace {

// The competitors' four fields at the end of each csv row, by log.
QMap<QByteArray, QByteArray> competitorColumns(const QByteArray &csv)
{
    // Keyed by file name without its folder. When a log has several rows, the last one replaces
    // those before it.
    QMap<QByteArray, QByteArray> columns;
    // Trimming drops the final line feed, which would otherwise give an empty last line. The comma
    // that ends a row with no junior survives, since it is not white space.
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    // The fields before them hold no comma here; a name may.
    const int before = int(lines[0].count(',')) - 3;
    // Starts at 1 to pass over the header. Counting commas from the left keeps a quoted name
    // whole: if the header has 6 commas, before is 3, and "1,x.log,y,12,"Bob, Jr",GBR," yields all
    // that follows its third comma, whatever commas the name adds.
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // Starting at -1 makes the first search begin at position 0, and leaves the whole line if
        // there is nothing to pass over.
        int at = -1;
        for (int n = 0; n < before; ++n)
            at = line.indexOf(',', at + 1);
        columns[QFileInfo(QFile::decodeName(line.split(',').value(1))).fileName().toUtf8()] = line.mid(at + 1);
    }
    return columns;
}

QByteArray unescapedHtml(QByteArray text)
{
    // The ampersand must come last. "&amp;lt;" stands for the text "&lt;"; were "&amp;" replaced
    // first, the result would be taken for an entity and turned into "<".
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// Each part tries another step: two UTF-8 bytes for one letter, a script element, a bare
// ampersand, quotes that csv must double, and %1, which QString::arg would replace if the name
// were ever part of its pattern.
const QByteArray hostileName = "Zo\xc3\xab <script>alert(1)</script> & \"Q\" %1";

} // namespace

void TestRanking::initTestCase()
{
    // A failed check here makes Qt Test skip all the test functions, so none runs without its
    // logs.
    QVERIFY(makeLogs());
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    m_anna = path("anna.log");
    m_bob = path("bob.log");
    m_otherAnna = path("sub/anna.log");
    // The space and apostrophe put the shell quoting of the printed command to the test, the <b>
    // the escaping of the page.
    m_hostile = path("o'brien <b>.log");
    QVERIFY(writeFile(m_anna, loggen::trims()));
    QVERIFY(writeFile(m_bob, loggen::trims(3600)));
    QVERIFY(writeFile(m_otherAnna, loggen::trims(7200)));
    QVERIFY(writeFile(m_hostile, loggen::trims(10800)));
}

void TestRanking::cleanupTestCase()
{
    removeLogs();
}

QByteArray TestRanking::writeRoster(const QByteArray &bytes)
{
    // Counts up over the whole run, so each call gets a file of its own: roster-1.csv,
    // roster-2.csv and so on. No table row reads a roster left by another.
    static int n = 0;
    const QByteArray roster = path(QByteArray("roster-" + QByteArray::number(++n) + ".csv").constData());
    if (!writeFile(roster, bytes.toStdString()))
        return {};
    return roster;
}

Finished TestRanking::rank(const QByteArrayList &args) const
{
    // The caller's options and logs follow the fixed ones. A test that must run without --rank
    // calls run() itself.
    return run(QByteArrayList {"--rank", "--max=120"} + args);
}

void TestRanking::rosterFaults_data()
{
    QTest::addColumn<QByteArray>("roster");
    // Names relative to the temporary folder; rosterFaults makes full paths of them.
    QTest::addColumn<QByteArrayList>("logs");
    QTest::addColumn<QByteArray>("err"); // after "altlog: "; the roster's path is ROSTER

    const QByteArray header = "number,name,nation,junior,log\n";
    const QByteArrayList both {"anna.log", "bob.log"};
    QTest::newRow("a column missing is named, not taken for another")
        << QByteArray("number,name,nation,log\n7,Anna,USA,anna.log\n") << both
        << QByteArray("ROSTER: line 1: the header has no 'junior' column (it needs number, name, nation, junior "
                      "and log)\n");
    // The header alone is enough for this fault: no competitor's row is needed.
    QTest::newRow("a column named twice is refused, not one of them dropped") << QByteArray(
        "number,name,nation,junior,log,log\n") << both << QByteArray("ROSTER: line 1: the header names 'log' twice\n");
    QTest::newRow("one number for two competitors names both lines")
        << header + "7,Anna,USA,,anna.log\n7,Bob,GBR,,bob.log\n"
        << both << QByteArray("ROSTER: line 3: number 7 is also on line 2\n");
    // The blank line counts too: header 1, Anna 2, blank 3, Bob 4. The number reported is the one
    // an editor shows, not the row's place among the competitors.
    QTest::newRow("one log for two competitors names both lines")
        << header + "7,Anna,USA,,anna.log\n\n12,Bob,GBR,,anna.log\n"
        << both << QByteArray("ROSTER: line 4: log anna.log is also on line 2\n");
    QTest::newRow("junior is yes or empty, not a guess at Y")
        << header + "7,Anna,USA,Y,anna.log\n"
        << both << QByteArray("ROSTER: line 2: junior is 'Y': write yes, or leave it empty\n");
    QTest::newRow("a row without a log cannot be matched") << header
            + "7,Anna,USA,,\n" << both << QByteArray("ROSTER: line 2: competitor 7 has no log\n");
    QTest::newRow("a quote never closed is not read as the rest of the file")
        << header + "7,\"Anna,USA,,anna.log\n12,Bob,GBR,,bob.log\n"
        << both << QByteArray("ROSTER: line 2: a quoted field is never closed\n");
    // A byte-order mark and a line feed count as nothing at all, not as a header with one odd
    // column.
    QTest::newRow("an empty roster") << QByteArray("\xef\xbb\xbf\n") << both
                                     << QByteArray("ROSTER: the roster is empty: it needs a header naming number, "
                                                   "name, nation, junior and log\n");
    QTest::newRow("a log in no row is named, not ranked without a name")
        << header + "7,Anna,USA,,anna.log\n"
        << both << QByteArray("LOGS/bob.log: no competitor in the roster has this log\n");
    // Neither a/anna.log nor b/anna.log is the path given, so the file's name is all there is to
    // match on, and it fits both rows.
    QTest::newRow("a file's name that fits two rows is not given to the first")
        << header + "7,Anna,USA,,a/anna.log\n8,Anne,CAN,,b/anna.log\n"
        << QByteArrayList {"anna.log"}
        << QByteArray("LOGS/anna.log: anna.log fits competitors 7 and 8 by its file's name: give its path in the "
                      "roster\n");
    // The opposite case: one row, whose bare anna.log fits both paths given by the file's name.
    QTest::newRow("two logs for one competitor would rank one flier twice")
        << header + "7,Anna,USA,,anna.log\n"
        << QByteArrayList {"anna.log", "sub/anna.log"}
        << QByteArray("LOGS/anna.log and LOGS/sub/anna.log are both the log of competitor 7\n");
}

// Each fault of a roster stops the run before a log is read, with status 2
// and a message that says where, and nothing on standard output.
void TestRanking::rosterFaults()
{
    QFETCH(QByteArray, roster);
    QFETCH(QByteArrayList, logs);
    QFETCH(QByteArray, err);
    const QByteArray file = writeRoster(roster);
    QByteArrayList args {"--roster=" + file};
    for (const QByteArray &log : logs)
        args << path(log.constData());
    const Finished f = rank(args);
    // The folder is known only at run time, so the table holds the words ROSTER and LOGS and they
    // are filled in here.
    const QByteArray want
        = "altlog: " + QByteArray(err).replace("ROSTER", file).replace("LOGS", QFile::encodeName(m_dir.path()));
    // Compares the start only, so words that altlog adds after the message do not matter here.
    QVERIFY2(f.err.startsWith(want), f.err.constData());
    QCOMPARE(f.status, 2);
    QCOMPARE(f.out, QByteArray());
}

void TestRanking::rosterAsSpreadsheetsSaveIt_data()
{
    QTest::addColumn<QByteArray>("roster");
    QTest::addColumn<QByteArray>("anna"); // the csv's competitor fields
    QTest::addColumn<QByteArray>("bob");

    QTest::newRow("commas, line feeds") << QByteArray("number,name,nation,junior,log\n7,Anna,USA,yes,anna.log\n"
                                                      "12,Bob,GBR,,bob.log\n")
                                        << QByteArray("7,Anna,USA,yes") << QByteArray("12,Bob,GBR,");
    QTest::newRow("spaces around a field are not part of it, in the header either")
        << QByteArray(" number , name ,nation,junior, log\n 7 , Anna ,USA,yes, anna.log\n12,Bob,GBR,,bob.log \n")
        << QByteArray("7,Anna,USA,yes") << QByteArray("12,Bob,GBR,");
    // Left in place, the mark would become part of the first column's name and the carriage return
    // part of the last field, so neither "number" nor "log" would be found.
    QTest::newRow("a byte-order mark, semicolons and CRLF, as Excel saves in Europe")
        << QByteArray("\xef\xbb\xbfnumber;name;nation;junior;log\r\n7;Anna;USA;yes;anna.log\r\n12;Bob;GBR;;bob.log\r\n")
        << QByteArray("7,Anna,USA,yes") << QByteArray("12,Bob,GBR,");
    // With semicolons as separators the comma in "Bob, Jr" needs no quotes in the roster, but gets
    // them in the output, where commas separate. "Smith; Anna" goes the other way and loses its
    // quotes.
    QTest::newRow("a quoted separator is part of the name")
        << QByteArray("number;name;nation;junior;log\n7;\"Smith; Anna\";USA;;anna.log\n12;Bob, Jr;GBR;;bob.log\n")
        << QByteArray("7,Smith; Anna,USA,") << QByteArray("12,\"Bob, Jr\",GBR,");
    // "Yes" is read like "yes" and written back in lower case; the Club column leaves no trace in
    // the output.
    QTest::newRow("columns in any order and case, others left alone")
        << QByteArray("Log,Club,JUNIOR,Nation,Name,Number\nanna.log,Taft,,USA,Anna,7\nbob.log,Kent,Yes,GBR,Bob,12\n")
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,yes");
    // The row of bare commas is passed over instead of being refused for having no log, and Cleo's
    // row, whose log is not on the command line, is no fault.
    QTest::newRow("empty cells left off a row's end, blank rows, and rows of logs not given") << QByteArray(
        "number,name,nation,junior,log\n,,,,\n7,Anna,USA,,anna.log\n9,Cleo,FRA,,cleo.log\n"
        "12,Bob,GBR,,bob.log\n") << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
    // sub/anna.log comes first and fits by the file's name, so a search that stopped at the first
    // fit would give number 8 instead of 7.
    QTest::newRow("the path as given wins over a file's name that fits another row")
        << "number,name,nation,junior,log\n8,Anne,CAN,,sub/anna.log\n7,Anna,USA,," + QFile::encodeName(m_dir.path())
            + "/anna.log\n12,Bob,GBR,,bob.log\n"
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
}

// The same competitors whichever way a spreadsheet saved the roster.
void TestRanking::rosterAsSpreadsheetsSaveIt()
{
    QFETCH(QByteArray, roster);
    QFETCH(QByteArray, anna);
    QFETCH(QByteArray, bob);
    const Finished f = rank({"-f", "csv", "--roster=" + writeRoster(roster), m_anna, m_bob});
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    // competitorColumns relies on both ends of this header: the log as the second field, and the
    // four roster columns last. The check therefore comes before the parsing.
    QVERIFY2(f.out.startsWith("rank,log,") && f.out.left(f.out.indexOf('\n')).endsWith(",number,name,nation,junior"),
        f.out.constData());
    const QMap<QByteArray, QByteArray> columns = competitorColumns(f.out);
    QCOMPARE(columns.value("anna.log"), anna);
    QCOMPARE(columns.value("bob.log"), bob);
}

void TestRanking::rosterAddsItsColumnsOnly_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("text") << QByteArray("text");
    QTest::newRow("csv") << QByteArray("csv");
    QTest::newRow("json") << QByteArray("json");
}

// A roster adds the competitor's fields to each row and changes nothing
// else: places, flights and notes stay as they were without it.
void TestRanking::rosterAddsItsColumnsOnly()
{
    QFETCH(QByteArray, format);
    const QByteArray roster
        = writeRoster("number,name,nation,junior,log\n7,Anna Smith,USA,yes,anna.log\n12,Bob,GBR,,bob.log\n");
    // Both runs share these arguments, so the roster is the only difference between their outputs.
    const QByteArrayList args {"-f", format, "--launch=10", "--from=10:00:00", m_anna, m_bob};
    const Finished plain = rank(args);
    const Finished named = rank(QByteArrayList {"--roster=" + roster} + args);
    QCOMPARE(named.status, 0);
    QCOMPARE(plain.status, 0);
    const QList<QByteArray> without = plain.out.split('\n');
    const QList<QByteArray> with = named.out.split('\n');
    // The loop below reads both lists by one index, so their lengths must agree first. The line
    // feed at the end of the output leaves an empty last item in each.
    QCOMPARE(with.size(), without.size());
    // Keeps the loop from passing on output that has hardly a line to compare.
    QVERIFY(without.size() > 4);
    const QByteArray folder = QFile::encodeName(m_dir.path());
    for (int i = 0; i < with.size(); ++i) {
        const QByteArray &w = without[i], &r = with[i];
        const bool isAnna = w.contains("anna.log"), isBob = w.contains("bob.log");
        if (format == "csv") {
            // A line that is neither the header nor about one of the two logs must come out
            // unchanged, the empty last item included.
            const QByteArray added = i == 0 ? ",number,name,nation,junior"
                : isAnna                    ? ",7,Anna Smith,USA,yes"
                : isBob                     ? ",12,Bob,GBR,"
                                            : "";
            QCOMPARE(r, w + added);
        } else if (format == "json") {
            if (w.isEmpty()) {
                QCOMPARE(r, w);
                continue;
            }
            // Each line is a JSON object of its own. Parsed objects are compared, so the order of
            // the keys does not matter.
            QJsonObject object = QJsonDocument::fromJson(r).object();
            QCOMPARE(object.value(QStringLiteral("name")).toString(),
                isAnna ? QStringLiteral("Anna Smith") : QStringLiteral("Bob"));
            // toBool() gives false for anything but a JSON boolean, so Anna's field must be a real
            // true; the text "yes" would fail.
            QCOMPARE(object.value(QStringLiteral("junior")).toBool(), isAnna);
            // With the roster's four keys taken out, what remains must equal the object written
            // without a roster.
            for (const char *key : {"number", "name", "nation", "junior"})
                object.remove(QLatin1String(key));
            QCOMPARE(object, QJsonDocument::fromJson(w).object());
        } else {
            // Text: the competitor's columns stand between the flight's and
            // the log, which keeps its words for the jury.
            const int at = i == 0 ? w.lastIndexOf("  log") : w.indexOf("  " + folder);
            // A line with no log path has no place for the columns and must stay as it was.
            if (at < 0) {
                QCOMPARE(r, w);
                continue;
            }
            // Everything before the insertion point and everything from it on must be unchanged,
            // which leaves only the middle to check.
            QVERIFY2(r.startsWith(w.left(at)) && r.endsWith(w.mid(at)), (r + '\n' + w).constData());
            // The inserted text is as long as the line grew: if w has 60 characters and r has 80,
            // it is the 20 that start at at.
            const QByteArray middle = r.mid(at, r.size() - w.size());
            const QByteArray want = i == 0 ? "number nation junior name"
                : isAnna                   ? "7 USA yes Anna Smith"
                                           : "12 GBR - Bob";
            // simplified() reduces runs of spaces to one, so the widths of the columns are not
            // tested. An empty junior shows as "-", and the name stands last, unlike in csv.
            QCOMPARE(middle.simplified(), want);
        }
    }
}

void TestRanking::pageOptionsRefused_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("a page of records or flights is no results page") << QByteArrayList {
        "-f", "html", "-F"} << QByteArray("-f html writes a fly-off's results page: it needs --rank");
    QTest::newRow("the round's heading is the page's alone, not silently dropped from csv")
        << QByteArrayList {"-f", "csv", "--rank", "--max=120", "--jury=Anna"}
        << QByteArray("--contest, --class, --round, --date and --jury head the results page: they need -f html");
    // No test writes x.csv: the missing --rank has to be reported, not a roster that cannot be
    // opened.
    QTest::newRow("a roster without a ranking") << QByteArrayList {
        "-F", "--roster=x.csv"} << QByteArray("--roster names a fly-off's competitors: it needs --rank");
    QTest::newRow("an unknown format names html's condition")
        << QByteArrayList {"-f", "htm"} << QByteArray("unknown format 'htm' (text, csv, json; html with --rank)");
}

void TestRanking::pageOptionsRefused()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, err);
    // Calls run() directly, because rank() would add the very --rank that several rows leave out.
    const Finished f = run(args + QByteArrayList {m_anna});
    QCOMPARE(f.err, "altlog: " + err + "\nTry 'altlog --help' for more information.\n");
    QCOMPARE(f.status, 2);
    QCOMPARE(f.out, QByteArray());
}

namespace {

struct Page
{
    QByteArray html;
    QByteArrayList args;
};

} // namespace

// The page is whole text: nothing a roster, a log's name or the round's
// heading holds becomes markup, and nothing runs or is fetched.
void TestRanking::pageEscapesHostileNames()
{
    // Inside a quoted csv field a quote is written twice, so "Q" goes into the roster as ""Q"".
    // The copy is needed because replace() changes the array it is called on.
    const QByteArray roster = writeRoster("number,name,nation,junior,log\n7,\""
        + QByteArray(hostileName).replace('"', "\"\"") + "\",\"<N&>\",yes,\"o'brien <b>.log\"\n12,Bob,GBR,,bob.log\n");
    // The contest already contains "&amp;". It is text like the rest, so its ampersand is escaped
    // again and the page holds "&amp;amp;".
    const Finished f = rank(
        {"-f", "html", "--roster=" + roster, "--contest=Cup <i>&amp;</i>", "--jury=J \"<x>\"", m_hostile, m_bob});
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    QVERIFY2(f.out.startsWith("<!DOCTYPE html>\n") && f.out.endsWith("</html>\n"), f.out.left(200).constData());
    // The first five would be markup from a name or heading; the last four are the forms in which
    // a page would refer to something outside itself.
    for (const char *absent : {"<script", "<b>", "<i>", "<x>", "<N&>", "http:", "https:", "src=", "url("})
        QVERIFY2(!f.out.contains(absent), absent);
    // The letter beyond ASCII stays as its UTF-8 bytes, and %1 comes through untouched.
    QVERIFY(f.out.contains("<td>Zo\xc3\xab &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Q&quot; %1</td>"));
    QVERIFY(f.out.contains("<h1>Cup &lt;i&gt;&amp;amp;&lt;/i&gt;</h1>"));
    // The closing counts, juniors included, then the lines to sign.
    QVERIFY2(f.out.contains(" without a max; 1 junior.</p>\n<section class=\"signatures\">"), f.out.constData());
    QVERIFY(f.out.contains("<p>J &quot;&lt;x&gt;&quot; <span class=\"line\"></span></p>"));
}

// The page as Chromium reads it: a table of a row a flight with a
// heading row, every name whole text in its cell, and no element that a
// name brought in. Skipped where no Chromium is installed.
void TestRanking::pageInABrowser()
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("Chromium is not installed (Debian's chromium package): the page is not read in a browser here");
    const QByteArray roster = writeRoster("number,name,nation,junior,log\n7,\""
        + QByteArray(hostileName).replace('"', "\"\"") + "\",\"<N&>\",yes,\"o'brien <b>.log\"\n12,Bob,GBR,,bob.log\n");
    const Finished f = rank({"-f", "html", "--roster=" + roster, "--round=Fly-off <2>", m_hostile, m_bob});
    QCOMPARE(f.status, 0);
    const QString page = m_dir.filePath(QStringLiteral("page.html"));
    QVERIFY(writeFile(QFile::encodeName(page), f.out.toStdString()));
    // Declared before browser and so destroyed after it: if a check returns early, QProcess first
    // kills a browser still running, and then its folder is removed.
    QTemporaryDir profile;
    QProcess browser;
    // A home and XDG folders of the browser's own, inside its temporary
    // folder: Chromium keeps crash reports and caches under the user's
    // home whatever --user-data-dir says, and a test leaves no files there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each variable points to a folder of the same name. The folders are made before the browser
    // starts.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QString folder = profile.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(folder));
        env.insert(QString::fromLatin1(name), folder);
    }
    // Takes effect only for a process started afterwards, so it must come before start().
    browser.setProcessEnvironment(env);
    // As root Chromium runs only without its sandbox; a page of our own is
    // all it opens.
    browser.start(chromium,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("data")), QStringLiteral("--dump-dom"),
            QUrl::fromLocalFile(page).toString()});
    // False on a timeout after two minutes and also if the browser could not be started.
    QVERIFY(browser.waitForFinished(120000));
    // --dump-dom prints the document as the browser holds it after parsing, not the bytes of the
    // file, so the checks below see what it made of the markup.
    const QByteArray dom = browser.readAllStandardOutput();
    QVERIFY2(dom.contains("</table>"), browser.readAllStandardError().constData());
    // What it keeps of its own went to its folders, not the user's.
    QVERIFY2(QDir(profile.filePath(QStringLiteral("XDG_CONFIG_HOME"))).exists(QStringLiteral("chromium")),
        qPrintable(QDir(profile.path()).entryList().join(QLatin1Char(' '))));
    QCOMPARE(dom.count("<tr>"), 1 + 3 + 3); // the heading row, three flights a log
    // One heading cell for each of the six flight rows.
    QCOMPARE(dom.count("<th scope=\"row\""), 6);
    // The quotes are bare here although the file has &quot;: a browser writing out text escapes
    // only characters such as <, > and &. The count is 3 because the name is repeated in each of
    // that log's three flights.
    QCOMPARE(dom.count("<td>Zo\xc3\xab &lt;script&gt;alert(1)&lt;/script&gt; &amp; \"Q\" %1</td>"), 3);
    QCOMPARE(dom.count("<td>&lt;N&amp;&gt;</td>"), 3);
    QVERIFY(dom.contains("Fly-off &lt;2&gt;"));
    QVERIFY(!dom.contains("<script"));
    QVERIFY(!dom.contains("<b>"));
    // Well formed: a browser moves text that stands in a table but in no
    // cell out before it.
    QVERIFY2(dom.contains("<main>\n<table>"), dom.constData());
    QVERIFY2(dom.contains("<th scope=\"col\">place</th><th scope=\"col\">number</th>"), dom.constData());
    QVERIFY2(dom.contains("</head>\n<body>\n<header>\n<h1>"), dom.constData());
    // ALTLOG_VERSION must be a string literal, since the compiler joins it to its neighbours.
    QVERIFY2(dom.contains("<footer><p>altlog " ALTLOG_VERSION "</p></footer>"), dom.constData());
}

// The command line the page prints, pasted into a shell as it stands,
// lines and backslashes and all, makes the same page.
void TestRanking::pageCommandRunsAgain()
{
    const QByteArray roster
        = writeRoster("number,name,nation,junior,log\n7,Anna,USA,,\"o'brien <b>.log\"\n12,Bob,GBR,,bob.log\n");
    const Finished f = rank({"-f", "html", "--roster=" + roster, "--round=Fly-off 2", "--jury=Ann O'Neil",
        "--launch=10", m_hostile, m_bob});
    QCOMPARE(f.status, 0);
    // 5 is the length of "<pre>". If the tag is absent, indexOf() gives -1 and begin is 4, and the
    // check of the command's first words fails.
    const int begin = f.out.indexOf("<pre>") + 5;
    const QByteArray command = unescapedHtml(f.out.mid(begin, f.out.indexOf("</pre>") - begin));
    // Within single quotes a shell has no escape for an apostrophe, so O'Neil is written by
    // closing the quotes, adding \' and opening them again: 'Ann O'\''Neil'.
    QVERIFY2(command.startsWith("altlog \\\n") && command.contains(" \\\n    '--jury=Ann O'\\''Neil' \\\n"),
        command.constData());
    // altlog by the name the page gives it, found on the PATH.
    QTemporaryDir bin;
    QVERIFY(QFile::link(QStringLiteral(ALTLOG_BINARY), bin.filePath(QStringLiteral("altlog"))));
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The link's folder comes first, so an altlog installed in /usr/bin is not run in its place.
    env.insert(QStringLiteral("PATH"), bin.path() + QStringLiteral(":/usr/bin:/bin"));
    shell.setProcessEnvironment(env);
    // The whole text is one argument to -c; the shell itself joins the lines at each backslash
    // before a line feed.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(command)});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    // Byte for byte, so the second page must also print the same command as the first.
    QCOMPARE(shell.readAllStandardOutput(), f.out);
}

// Gives the tests a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestRanking)
#include "tst_ranking.moc"
