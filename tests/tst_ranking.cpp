// SPDX-License-Identifier: GPL-3.0-or-later

// A fly-off's ranking on the command line as a jury publishes it: the
// organisers' roster naming each log's competitor, and the results as a web
// page, read back in a real browser.

#include "CliFixture.h"
#include "DisplayWidth.h"
#include "HtmlShape.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cwchar>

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
    void faiIdInEveryOutput_data();
    void faiIdInEveryOutput();
    void juniorsPlacedWithNotes_data();
    void juniorsPlacedWithNotes();
    void onlyJuniorsRanked();
    void digestsOfTheRankedLogs_data();
    void digestsOfTheRankedLogs();
    void wideAsATerminalCounts();
    void textColumnsOfWideAndBrokenNames();
    void pageOptionsRefused_data();
    void pageOptionsRefused();
    void pageEscapesHostileNames();
    void pageEscapesEveryOutsideText_data();
    void pageEscapesEveryOutsideText();
    void pageSaysItsRules_data();
    void pageSaysItsRules();
    void pageInABrowser();
    void pageCommandRunsAgain();

private:
    QByteArray writeRoster(const QByteArray &bytes);
    Finished rank(const QByteArrayList &args) const;
    QByteArrayList juniorRound();

    QByteArray m_anna, m_bob, m_otherAnna, m_hostile;
};

namespace {

// The competitors' four fields at the end of each csv row, by log.
QMap<QByteArray, QByteArray> competitorColumns(const QByteArray &csv)
{
    QMap<QByteArray, QByteArray> columns;
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    // The fields before them hold no comma here; a name may.
    const int before = int(lines[0].count(',')) - 3;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        int at = -1;
        for (int n = 0; n < before; ++n)
            at = line.indexOf(',', at + 1);
        columns[QFileInfo(QFile::decodeName(line.split(',').value(1))).fileName().toUtf8()] = line.mid(at + 1);
    }
    return columns;
}

QByteArray unescapedHtml(QByteArray text)
{
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

const QByteArray hostileName = "Zo\xc3\xab <script>alert(1)</script> & \"Q\" %1";

} // namespace

void TestRanking::initTestCase()
{
    QVERIFY(makeLogs());
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    m_anna = path("anna.log");
    m_bob = path("bob.log");
    m_otherAnna = path("sub/anna.log");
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
    static int n = 0;
    const QByteArray roster = path(QByteArray("roster-" + QByteArray::number(++n) + ".csv").constData());
    if (!writeFile(roster, bytes.toStdString()))
        return {};
    return roster;
}

Finished TestRanking::rank(const QByteArrayList &args) const
{
    return run(QByteArrayList {"--rank", "--max=120"} + args);
}

void TestRanking::rosterFaults_data()
{
    QTest::addColumn<QByteArray>("roster");
    QTest::addColumn<QByteArrayList>("logs");
    QTest::addColumn<QByteArray>("err"); // after "altlog: "; the roster's path is ROSTER

    const QByteArray header = "number,name,nation,junior,log\n";
    const QByteArrayList both {"anna.log", "bob.log"};
    QTest::newRow("a column missing is named, not taken for another")
        << QByteArray("number,name,nation,log\n7,Anna,USA,anna.log\n") << both
        << QByteArray("ROSTER: line 1: the header has no 'junior' column (it needs number, name, nation, junior "
                      "and log)\n");
    QTest::newRow("a column named twice is refused, not one of them dropped") << QByteArray(
        "number,name,nation,junior,log,log\n") << both << QByteArray("ROSTER: line 1: the header names 'log' twice\n");
    QTest::newRow("a column named twice is refused when the first is the roster's first column")
        << QByteArray("number,name,nation,junior,log,Number\n7,Anna,USA,,anna.log,8\n") << both
        << QByteArray("ROSTER: line 1: the header names 'number' twice\n");
    QTest::newRow("one number for two competitors names both lines")
        << header + "7,Anna,USA,,anna.log\n7,Bob,GBR,,bob.log\n"
        << both << QByteArray("ROSTER: line 3: number 7 is also on line 2\n");
    QTest::newRow("one log for two competitors names both lines")
        << header + "7,Anna,USA,,anna.log\n\n12,Bob,GBR,,anna.log\n"
        << both << QByteArray("ROSTER: line 4: log anna.log is also on line 2\n");
    QTest::newRow("junior is a spreadsheet's yes or no, not a guess at another language's")
        << header + "7,Anna,USA,ja,anna.log\n"
        << both
        << QByteArray("ROSTER: line 2: junior is 'ja': write yes or no (or y or n, x or empty, 1 or 0, true or "
                      "false)\n");
    const QByteArray saveAs
        = ": save the roster as UTF-8 (LibreOffice: character set Unicode (UTF-8); Excel: \"CSV UTF-8\")\n";
    QTest::newRow("Windows-1252, as Excel's plain CSV saves it: the line and the byte, not M\uFFFDller")
        << header + "7,M\xfcller,GER,,anna.log\n"
        << both << "ROSTER: line 2, byte 4: 0xFC is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("the file's very first byte")
        << QByteArray("\xc9number,name,nation,junior,log\n") << both
        << "ROSTER: line 1, byte 1: 0xC9 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("a line's first byte is byte 1, and CRLF ends one line, not two")
        << QByteArray("number,name,nation,junior,log\r\n7,Anna,USA,,anna.log\r\n\xe9") << both
        << "ROSTER: line 3, byte 1: 0xE9 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("a lone CR ends a line as a spreadsheet on an old Mac saves it")
        << QByteArray("number,name,nation,junior,log\r7,\x8a,USA,,anna.log\r") << both
        << "ROSTER: line 2, byte 3: 0x8A is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("a sequence cut short names its lead byte")
        << header + "7,Jos\xc3,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 6: 0xC3 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("a sequence whose last byte is no continuation")
        << header + "7,\xe2\x82Z,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 3: 0xE2 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("an overlong form is no UTF-8")
        << header + "7,\xc1\xbf,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 3: 0xC1 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("an overlong three-byte form, below U+0800")
        << header + "7,\xe0\x9f\xbf,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 3: 0xE0 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("a surrogate, U+D800, is no character")
        << header + "7,\xed\xa0\x80,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 3: 0xED is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("an overlong four-byte form, below U+10000")
        << header + "7,\xf0\x8f\xbf\xbf,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 3: 0xF0 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("past U+10FFFF") << header + "7,\xf4\x90\x80\x80,USA,,anna.log\n"
                                   << both
                                   << "ROSTER: line 2, byte 3: 0xF4 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("no lead byte goes past F4")
        << header + "7,\xf5\x80\x80\x80,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 3: 0xF5 is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("a continuation byte with no lead")
        << header + "7,A\xbf,USA,,anna.log\n"
        << both << "ROSTER: line 2, byte 4: 0xBF is not UTF-8 (a Windows code page?)" + saveAs;
    QTest::newRow("UTF-16, as Excel's Unicode Text saves it, is told as such")
        << QByteArray("\xff\xfen\x00u\x00", 6) << both << "ROSTER: the roster is UTF-16, not UTF-8" + saveAs;
    QTest::newRow("UTF-16 big-endian likewise")
        << QByteArray("\xfe\xff\x00n\x00u", 6) << both << "ROSTER: the roster is UTF-16, not UTF-8" + saveAs;
    QTest::newRow("a column of FAI IDs under two names: neither taken for the other")
        << QByteArray("number,name,nation,junior,log,fai_id,Licence\n") << both
        << QByteArray("ROSTER: line 1: the header names the FAI ID twice, as 'fai_id' and 'Licence'\n");
    QTest::newRow("a CRLF line end is one line, in the line a fault names")
        << QByteArray("number,name,nation,junior,log\r\n7,Anna,USA,,anna.log\r\n8,Bob,GBR,ja,bob.log\r\n") << both
        << QByteArray("ROSTER: line 3: junior is 'ja': write yes or no (or y or n, x or empty, 1 or 0, true or "
                      "false)\n");
    QTest::newRow("a row without a log cannot be matched") << header
            + "7,Anna,USA,,\n" << both << QByteArray("ROSTER: line 2: competitor 7 has no log\n");
    QTest::newRow("a quote never closed is not read as the rest of the file")
        << header + "7,\"Anna,USA,,anna.log\n12,Bob,GBR,,bob.log\n"
        << both << QByteArray("ROSTER: line 2: a quoted field is never closed\n");
    QTest::newRow("an empty roster") << QByteArray("\xef\xbb\xbf\n") << both
                                     << QByteArray("ROSTER: the roster is empty: it needs a header naming number, "
                                                   "name, nation, junior and log\n");
    QTest::newRow("a log in no row is named, not ranked without a name")
        << header + "7,Anna,USA,,anna.log\n"
        << both << QByteArray("LOGS/bob.log: no competitor in the roster has this log\n");
    QTest::newRow("a file's name that fits two rows is not given to the first")
        << header + "7,Anna,USA,,a/anna.log\n8,Anne,CAN,,b/anna.log\n"
        << QByteArrayList {"anna.log"}
        << QByteArray("LOGS/anna.log: anna.log fits competitors 7 and 8 by its file's name: give its path in the "
                      "roster\n");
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
    const QByteArray want
        = "altlog: " + QByteArray(err).replace("ROSTER", file).replace("LOGS", QFile::encodeName(m_dir.path()));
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
    QTest::newRow("a byte-order mark, semicolons and CRLF, as Excel saves in Europe")
        << QByteArray("\xef\xbb\xbfnumber;name;nation;junior;log\r\n7;Anna;USA;yes;anna.log\r\n12;Bob;GBR;;bob.log\r\n")
        << QByteArray("7,Anna,USA,yes") << QByteArray("12,Bob,GBR,");
    QTest::newRow("a quoted separator is part of the name")
        << QByteArray("number;name;nation;junior;log\n7;\"Smith; Anna\";USA;;anna.log\n12;Bob, Jr;GBR;;bob.log\n")
        << QByteArray("7,Smith; Anna,USA,") << QByteArray("12,\"Bob, Jr\",GBR,");
    QTest::newRow("a quoted field is as quoted: its spaces kept, one of spaces alone not empty")
        << QByteArray("number,name,nation,junior,log\n7,\"  Zo\xc3\xab \xc3\x85str\xc3\xb6m \",USA,yes,anna.log\n"
                      "12,Bob,\"  \",,bob.log\n")
        << QByteArray("7,  Zo\xc3\xab \xc3\x85str\xc3\xb6m ,USA,yes") << QByteArray("12,Bob,  ,");
    QTest::newRow("the header alone tells the separator: the semicolons of another column are its text")
        << QByteArray("number,name,nation,junior,log,clubs\n7,Anna,USA,,anna.log,Taft;Kent;Ojai;Lompoc;Mojave;Cuyama;"
                      "Tulare;Delano;Arvin;Wasco\n"
                      "12,Bob,GBR,,bob.log,Elm;Fir;Yew;Oak;Ash;Bay;Box;Gum;Ivy;Sal\n")
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
    QTest::newRow("columns in any order and case, others left alone")
        << QByteArray("Log,Club,JUNIOR,Nation,Name,Number\nanna.log,Taft,,USA,Anna,7\nbob.log,Kent,Yes,GBR,Bob,12\n")
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,yes");
    QTest::newRow("empty cells left off a row's end, blank rows, and rows of logs not given") << QByteArray(
        "number,name,nation,junior,log\n,,,,\n7,Anna,USA,,anna.log\n9,Cleo,FRA,,cleo.log\n"
        "12,Bob,GBR,,bob.log\n") << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
    QTest::newRow("tab-separated, as a spreadsheet's copy and paste gives it, a comma inside a field")
        << QByteArray(
               "number\tname\tnation\tjunior\tlog\n7\tSmith, Anna\tUSA\tyes\tanna.log\n12\tBob\tGBR\t\tbob.log\n")
        << QByteArray("7,\"Smith, Anna\",USA,yes") << QByteArray("12,Bob,GBR,");
    QTest::newRow("tabs outnumber a comma in a column's name; a byte-order mark and CRLF") << QByteArray(
        "\xef\xbb\xbfnumber\tname\tnation\tjunior\tlog\tclub, town\r\n7\tAnna\tUSA\tx\tanna.log\tTaft, CA\r\n"
        "12\tBob\tGBR\t\tbob.log\tKent\r\n") << QByteArray("7,Anna,USA,yes") << QByteArray("12,Bob,GBR,");
    QTest::newRow("as many tabs as semicolons: semicolons, which a saved file uses")
        << QByteArray("number;name;nation;junior;log;a\tb\tc\td\te\tf\n7;Anna;USA;;anna.log;x\n12;Bob;GBR;;bob.log;y\n")
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
    QTest::newRow("as many tabs as commas: commas")
        << QByteArray("number,name,nation,junior,log,a\tb\tc\td\te\tf\n7,Anna,USA,,anna.log,x\n12,Bob,GBR,,bob.log,y\n")
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
    QTest::newRow("semicolons outnumber a tab in a column's name")
        << QByteArray("number;name;nation;junior;log;club\ttown\n7;Anna;USA;;anna.log;Taft\n12;Bob;GBR;;bob.log;Kent\n")
        << QByteArray("7,Anna,USA,") << QByteArray("12,Bob,GBR,");
    for (const auto &[yes, no] : {std::pair {"Y", "n"}, {"X", ""}, {"1", "0"}, {"TRUE", "False"}, {"yes", "NO"}})
        QTest::addRow("junior %s and %s, as spreadsheets hold it", yes, no)
            << "number,name,nation,junior,log\n7,Anna,USA," + QByteArray(yes) + ",anna.log\n12,Bob,GBR," + no
                + ",bob.log\n"
            << QByteArray("7,Anna,USA,yes") << QByteArray("12,Bob,GBR,");
    QTest::newRow("the edges of UTF-8 are names: U+0800, U+D7FF, U+E000, U+10000, U+10FFFF")
        << QByteArray(
               "number,name,nation,junior,log\n7,\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf,"
               "USA,,anna.log\n12,\xc2\x80\xdf\xbf\xef\xbf\xbd,GBR,,bob.log\n")
        << QByteArray("7,\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf,USA,")
        << QByteArray("12,\xc2\x80\xdf\xbf\xef\xbf\xbd,GBR,");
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
    QVERIFY2(f.out.startsWith("rank,log,") && f.out.left(f.out.indexOf('\n')).endsWith(",number,name,nation,junior"),
        f.out.constData());
    const QMap<QByteArray, QByteArray> columns = competitorColumns(f.out);
    QCOMPARE(columns.value("anna.log"), anna);
    QCOMPARE(columns.value("bob.log"), bob);
}

void TestRanking::rosterAddsItsColumnsOnly_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("anna"); // the names in the roster
    QTest::addColumn<QByteArray>("bob");
    const QByteArray zoe = "Zo\xc3\xab \xc3\x85str\xc3\xb6m";
    QTest::newRow("text") << QByteArray("text") << QByteArray("Anna Smith") << QByteArray("Bob");
    QTest::newRow("text: the longest name of letters beyond ASCII, the column as wide as its characters")
        << QByteArray("text") << zoe << QByteArray("Bob");
    QTest::newRow("text: a shorter one padded by its characters, not its bytes")
        << QByteArray("text") << zoe << QByteArray("Bob Bartholomew-Smith");
    QTest::newRow("csv") << QByteArray("csv") << QByteArray("Anna Smith") << QByteArray("Bob");
    QTest::newRow("json") << QByteArray("json") << QByteArray("Anna Smith") << QByteArray("Bob");
}

// A roster adds the competitor's fields to each row and changes nothing
// else: places, flights and notes stay as they were without it.
void TestRanking::rosterAddsItsColumnsOnly()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, anna);
    QFETCH(QByteArray, bob);
    const QByteArray roster
        = writeRoster("number,name,nation,junior,log\n7," + anna + ",USA,yes,anna.log\n12," + bob + ",GBR,,bob.log\n");
    const QString longest = QString::fromUtf8(std::max(anna, bob, [](const QByteArray &a, const QByteArray &b) {
        return QString::fromUtf8(a).size() < QString::fromUtf8(b).size();
    }));
    const QByteArrayList args {"-f", format, "--launch=10", "--from=10:00:00", m_anna, m_bob};
    const Finished plain = rank(args);
    const Finished named = rank(QByteArrayList {"--roster=" + roster} + args);
    QCOMPARE(named.status, 0);
    QCOMPARE(plain.status, 0);
    const QList<QByteArray> without = plain.out.split('\n');
    const QList<QByteArray> with = named.out.split('\n');
    QCOMPARE(with.size(), without.size());
    QVERIFY(without.size() > 4);
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // Text: where the log begins, in characters, on the heading's line.
    const int logColumn = int(QString::fromUtf8(with[0]).lastIndexOf(QStringLiteral("  log")));
    for (int i = 0; i < with.size(); ++i) {
        const QByteArray &w = without[i], &r = with[i];
        const bool isAnna = w.contains("anna.log"), isBob = w.contains("bob.log");
        if (format == "csv") {
            const QByteArray added = i == 0 ? QByteArray(",number,name,nation,junior")
                : isAnna                    ? ",7," + anna + ",USA,yes"
                : isBob                     ? ",12," + bob + ",GBR,"
                                            : QByteArray();
            QCOMPARE(r, w + added);
        } else if (format == "json") {
            if (w.isEmpty()) {
                QCOMPARE(r, w);
                continue;
            }
            QJsonObject object = QJsonDocument::fromJson(r).object();
            QCOMPARE(object.value(QStringLiteral("name")).toString(), QString::fromUtf8(isAnna ? anna : bob));
            QCOMPARE(object.value(QStringLiteral("junior")).toBool(), isAnna);
            for (const char *key : {"number", "name", "nation", "junior"})
                object.remove(QLatin1String(key));
            QCOMPARE(object, QJsonDocument::fromJson(w).object());
        } else {
            // Text: the competitor's columns stand between the flight's and
            // the log, which keeps its words for the jury.
            const int at = i == 0 ? w.lastIndexOf("  log") : w.indexOf("  " + folder);
            if (at < 0) {
                QCOMPARE(r, w);
                continue;
            }
            QVERIFY2(r.startsWith(w.left(at)) && r.endsWith(w.mid(at)), (r + '\n' + w).constData());
            const QByteArray middle = r.mid(at, r.size() - w.size());
            const QByteArray want = i == 0 ? "number nation junior name"
                : isAnna                   ? "7 USA yes " + anna
                                           : "12 GBR - " + bob;
            QCOMPARE(middle.simplified(), want);
            // The logs in line after the names, the longest name two
            // spaces before its log.
            const QString row = QString::fromUtf8(r);
            QCOMPARE(int(row.indexOf(QString::fromUtf8(i == 0 ? QByteArray("  log") : "  " + folder))), logColumn);
            if (i > 0 && row.contains(longest))
                QCOMPARE(int(row.indexOf(longest) + longest.size()), logColumn);
        }
    }
}

void TestRanking::faiIdInEveryOutput_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("column"); // the header's name for it; empty: none
    QTest::newRow("text, fai_id") << QByteArray("text") << QByteArray("fai_id");
    QTest::newRow("csv, FAI ID") << QByteArray("csv") << QByteArray("FAI ID");
    QTest::newRow("json, Licence") << QByteArray("json") << QByteArray("Licence");
    QTest::newRow("html, license") << QByteArray("html") << QByteArray("license");
    QTest::newRow("text without the column") << QByteArray("text") << QByteArray();
    QTest::newRow("csv without the column") << QByteArray("csv") << QByteArray();
    QTest::newRow("json without the column") << QByteArray("json") << QByteArray();
    QTest::newRow("html without the column") << QByteArray("html") << QByteArray();
}

// A roster with a column of FAI IDs carries each competitor's in every
// output, leading zeros kept, beside the nation; one without it carries
// none, not an empty column.
void TestRanking::faiIdInEveryOutput()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, column);
    const bool with = !column.isEmpty();
    const QByteArray roster = with
        // Bob's row leaves off its empty last cell, as a spreadsheet may.
        ? "number,name,nation,junior,log," + column + "\n7,Anna,USA,yes,anna.log,0012345\n12,Bob,GBR,,bob.log\n"
        : QByteArray("number,name,nation,junior,log\n7,Anna,USA,yes,anna.log\n12,Bob,GBR,,bob.log\n");
    const Finished f = rank({"-f", format, "--roster=" + writeRoster(roster), m_anna, m_bob});
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    const QList<QByteArray> lines = f.out.split('\n');
    const auto lineOf = [&lines](const QByteArray &part) {
        for (const QByteArray &line : lines)
            if (line.contains(part))
                return line;
        return QByteArray();
    };
    if (format == "csv") {
        QVERIFY2(lines[0].endsWith(with ? ",number,name,nation,fai_id,junior" : ",number,name,nation,junior"),
            lines[0].constData());
        QVERIFY2(lineOf("anna.log").endsWith(with ? ",7,Anna,USA,0012345,yes" : ",7,Anna,USA,yes"), f.out.constData());
        QVERIFY2(lineOf("bob.log").endsWith(with ? ",12,Bob,GBR,," : ",12,Bob,GBR,"), f.out.constData());
    } else if (format == "json") {
        const QJsonObject anna = QJsonDocument::fromJson(lineOf("anna.log")).object();
        const QJsonObject bob = QJsonDocument::fromJson(lineOf("bob.log")).object();
        QCOMPARE(anna.contains(QStringLiteral("fai_id")), with);
        QCOMPARE(bob.contains(QStringLiteral("fai_id")), with);
        if (with) {
            QCOMPARE(anna.value(QStringLiteral("fai_id")), QJsonValue(QStringLiteral("0012345")));
            QCOMPARE(bob.value(QStringLiteral("fai_id")), QJsonValue(QString()));
        }
    } else if (format == "text") {
        // Right aligned in its column after the nation: "-" for none.
        QVERIFY2(lines[0].contains(with ? "  nation    fai id   junior  name" : "  nation   junior  name"),
            lines[0].constData());
        QVERIFY2(lineOf("anna.log").contains(with ? "  USA   0012345      yes  Anna" : "  USA      yes  Anna"),
            f.out.constData());
        QVERIFY2(lineOf("bob.log").contains(with ? "  GBR         -        -  Bob" : "  GBR        -  Bob"),
            f.out.constData());
    } else {
        QVERIFY2(f.out.contains(with ? "<th scope=\"col\">nation</th><th scope=\"col\">fai id</th><th "
                                       "scope=\"col\">junior</th>"
                                     : "<th scope=\"col\">nation</th><th scope=\"col\">junior</th>"),
            f.out.constData());
        QCOMPARE(f.out.count("<td>USA</td><td>0012345</td><td>yes</td>"), with ? 3 : 0);
        QCOMPARE(f.out.count("<td>GBR</td><td>-</td><td>-</td>"), with ? 3 : 0);
        QCOMPARE(f.out.count("<td>USA</td><td>yes</td>"), with ? 0 : 3);
    }
}

namespace {

// A log of flights at 38.0 m ground, from hour:00:00: each part a height in
// tenths held for so many seconds.
std::string flightsLog(int hour, const std::vector<std::pair<int, int>> &parts)
{
    std::string bytes;
    int second = 0;
    for (const auto &[tenths, seconds] : parts)
        for (int i = 0; i < seconds; ++i, ++second) {
            const int raw = tenths + 8192;
            bytes += loggen::entry(hour, second / 60, second % 60, raw / 64, raw % 64);
        }
    return bytes;
}

// A flight over the round's 60 s maximum at height tenths over the ground.
std::vector<std::pair<int, int>> maxedAt(int tenths)
{
    return {{380, 5}, {380 + tenths, 70}, {380, 5}};
}

// Each row's "log:flight rank junior_rank" from csv with the given columns.
QByteArray csvPlaces(const QByteArray &csv, const char *rankKey = "rank")
{
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    const QList<QByteArray> keys = lines[0].split(',');
    QByteArrayList places;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> values = lines[i].split(',');
        const auto value = [&](const char *key) {
            const int at = int(keys.indexOf(key));
            return at < 0 ? QByteArray("?") : values.value(at).isEmpty() ? QByteArray("-") : values.value(at);
        };
        places << QFileInfo(QString::fromUtf8(value("log"))).fileName().toUtf8() + ':' + value("flight") + ' '
                + value(rankKey) + ' ' + value("junior_rank");
    }
    return places.join(" | ");
}

} // namespace

// A round of eight competitors, five of them juniors, each form of a yes:
// heights that tie among the juniors, a junior with two flights in the
// window, an unproven junior, and juniors and seniors who came down before
// the maximum.
QByteArrayList TestRanking::juniorRound()
{
    const QByteArray dir = path("juniors");
    QDir().mkpath(QFile::decodeName(dir));
    const std::vector<std::pair<QByteArray, std::vector<std::pair<int, int>>>> logs {{"b.log", maxedAt(400)},
        {"a.log", maxedAt(300)}, {"c.log", maxedAt(300)}, {"d.log", maxedAt(250)},
        {"e.log", {{380, 5}, {730, 70}, {380, 10}, {580, 70}, {380, 5}}}, {"f.log", {{380, 5}, {680, 20}}},
        {"g.log", {{380, 5}, {680, 30}, {380, 5}}}, {"h.log", {{380, 5}, {680, 40}, {380, 5}}}};
    QByteArrayList args {"--roster="
            + writeRoster("number,name,nation,junior,log\n1,B,USA,,b.log\n2,A,USA,yes,a.log\n"
                          "3,C,GBR,x,c.log\n4,D,FRA,,d.log\n5,E,GER,1,e.log\n"
                          "6,F,ITA,true,f.log\n7,G,JPN,Y,g.log\n8,H,CAN,no,h.log\n"),
        "--max=60"};
    int hour = 8;
    for (const auto &[name, parts] : logs) {
        if (!writeFile(dir + '/' + name, flightsLog(hour++, parts)))
            return {};
        args << dir + '/' + name;
    }
    return args;
}

void TestRanking::juniorsPlacedWithNotes_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("text") << QByteArray("text");
    QTest::newRow("csv") << QByteArray("csv");
    QTest::newRow("json") << QByteArray("json");
    QTest::newRow("html") << QByteArray("html");
}

// --notes places each junior row among the junior rows by the fly-off's
// rule, ties shared and the next place skipped, none for the unproven nor
// for a senior, and carries the jury's note as a field; the same in every
// format.
void TestRanking::juniorsPlacedWithNotes()
{
    QFETCH(QByteArray, format);
    const QByteArrayList round = juniorRound();
    QVERIFY(!round.isEmpty());
    const Finished f = run(QByteArrayList {"--rank", "--notes", "-f", format} + round);
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    const QByteArray unproven = "the log cannot prove the maximum: the timekeeper's time decides";
    const QByteArray two = "2 flights of this log in the window";
    QByteArray places;
    QMap<QByteArray, QByteArray> notes; // by log:flight
    if (format == "csv") {
        places = csvPlaces(f.out);
        const QList<QByteArray> lines = f.out.trimmed().split('\n');
        QVERIFY2(lines[0].endsWith(",number,name,nation,junior,junior_rank,note"), lines[0].constData());
        for (const QByteArray &line : lines.mid(1))
            notes[line.mid(line.lastIndexOf('/') + 1, 5) + ':' + line.split(',').at(2)]
                = line.mid(line.lastIndexOf(',') + 1);
    } else if (format == "json") {
        QByteArrayList rows;
        for (const QByteArray &line : f.out.trimmed().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QByteArray at = QFileInfo(o.value(QStringLiteral("log")).toString()).fileName().toUtf8() + ':'
                + QByteArray::number(o.value(QStringLiteral("flight")).toInt());
            const auto place = [&o](const char *key) {
                const QJsonValue v = o.value(QLatin1String(key));
                return v.isNull() ? QByteArray("-") : v.isDouble() ? QByteArray::number(v.toInt()) : QByteArray("?");
            };
            rows << at + ' ' + place("rank") + ' ' + place("junior_rank");
            const QJsonValue note = o.value(QStringLiteral("note"));
            QVERIFY2(note.isNull() || note.isString(), line.constData());
            notes[at] = note.toString().toUtf8();
        }
        places = rows.join(" | ");
    } else if (format == "text") {
        QByteArrayList rows;
        const QList<QByteArray> lines = f.out.split('\n');
        QVERIFY2(lines[0].startsWith("  rank  junior rank  flight"), lines[0].constData());
        for (const QByteArray &line : lines.mid(1, lines.size() - 3)) {
            const QList<QByteArray> cells = line.simplified().split(' ');
            const int log = int(line.lastIndexOf('/')) + 1;
            const QByteArray at = line.mid(log, 5) + ':' + cells[2];
            rows << at + ' ' + cells[0] + ' ' + cells[1];
            const int open = int(line.indexOf("  (", log));
            notes[at] = open < 0 ? QByteArray() : line.mid(open + 3, line.size() - open - 4);
        }
        places = rows.join(" | ");
    } else {
        QVERIFY2(f.out.contains("<th scope=\"col\">place</th><th scope=\"col\">junior rank</th><th "
                                "scope=\"col\">number</th>"),
            f.out.constData());
        const QRegularExpression row(QStringLiteral(
            R"(<tr><th scope="row" class="place">([^<]*)</th><td>([^<]*)</td>(?:<td>[^<]*</td>){4}<td class="number">(\d+)</td>.*/(.\.log)</td><td class="note">([^<]*)</td></tr>)"));
        QByteArrayList rows;
        for (auto m = row.globalMatch(QString::fromUtf8(f.out)); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QByteArray at = match.captured(4).toUtf8() + ':' + match.captured(3).toUtf8();
            rows << at + ' ' + match.captured(1).toUtf8() + ' ' + match.captured(2).toUtf8();
            notes[at] = match.captured(5).toUtf8();
        }
        places = rows.join(" | ");
    }
    QCOMPARE(places,
        QByteArray("b.log:1 1 - | e.log:1 2 1 | a.log:1 3 2 | c.log:1 3 2 | d.log:1 5 - | e.log:2 6 4 | f.log:1 - - | "
                   "h.log:1 7 - | g.log:1 8 5"));
    QCOMPARE(notes.value("e.log:1"), two);
    QCOMPARE(notes.value("e.log:2"), two);
    QCOMPARE(notes.value("f.log:1"), unproven);
    QCOMPARE(notes.value("b.log:1"), QByteArray());
    QCOMPARE(notes.size(), 9);
}

// --only-juniors writes the juniors' ranking alone: their rows, placed
// among themselves, and their counts.
void TestRanking::onlyJuniorsRanked()
{
    const QByteArrayList round = juniorRound();
    QVERIFY(!round.isEmpty());
    const Finished csv = run(QByteArrayList {"--rank", "--only-juniors", "-f", "csv"} + round);
    QCOMPARE(csv.err, QByteArray());
    QCOMPARE(csv.status, 0);
    QCOMPARE(csvPlaces(csv.out),
        QByteArray("e.log:1 1 ? | a.log:1 2 ? | c.log:1 2 ? | e.log:2 4 ? | f.log:1 - ? | "
                   "g.log:1 5 ?"));
    const Finished text = run(QByteArrayList {"--rank", "--only-juniors", "--notes"} + round);
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.endsWith("\n  4 ranked, 1 unproven, 1 without a max\n"), text.out.constData());
    QVERIFY2(text.out.contains("\n     5            5  "), text.out.constData());
}

void TestRanking::digestsOfTheRankedLogs_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("roster");
    QTest::newRow("text") << QByteArray("text") << false;
    QTest::newRow("csv") << QByteArray("csv") << false;
    QTest::newRow("json") << QByteArray("json") << false;
    QTest::newRow("html") << QByteArray("html") << false;
    QTest::newRow("text with a roster") << QByteArray("text") << true;
    QTest::newRow("csv with a roster") << QByteArray("csv") << true;
}

// --sha256 gives each row its log's digest as sha256sum prints it for the
// file, so that anyone can check the ranked logs were those handed in.
void TestRanking::digestsOfTheRankedLogs()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, roster);
    QProcess sum;
    sum.start(QStringLiteral("sha256sum"), {QFile::decodeName(m_anna), QFile::decodeName(m_bob)});
    QVERIFY(sum.waitForFinished(30000));
    QMap<QByteArray, QByteArray> digests; // by the log's path
    for (const QByteArray &line : sum.readAllStandardOutput().trimmed().split('\n'))
        digests[line.mid(66)] = line.left(64);
    QCOMPARE(digests.size(), 2);
    QVERIFY(digests.value(m_anna) != digests.value(m_bob));
    QByteArrayList args {"-f", format, "--sha256", m_anna, m_bob};
    if (roster)
        args.prepend(
            "--roster=" + writeRoster("number,name,nation,junior,log\n7,Anna,USA,,anna.log\n12,Bob,,,bob.log\n"));
    const Finished f = rank(args);
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    int rows = 0;
    for (const QByteArray &line : f.out.split('\n')) {
        const QByteArray log = line.contains(m_anna) ? m_anna : line.contains(m_bob) ? m_bob : QByteArray();
        // The page's command line names the logs too.
        if (log.isEmpty() || (format == "html" && !line.startsWith("<tr>")))
            continue;
        ++rows;
        const QByteArray digest = digests.value(log);
        if (format == "text")
            QVERIFY2(line.contains("  " + digest + "  " + log), line.constData());
        else if (format == "csv")
            QVERIFY2(line.endsWith(',' + digest), line.constData());
        else if (format == "json")
            QCOMPARE(
                QJsonDocument::fromJson(line).object().value(QStringLiteral("log_sha256")).toString().toUtf8(), digest);
        else
            QVERIFY2(line.contains("<td>" + log + "</td><td>" + digest + "</td><td class=\"note\">"), line.constData());
    }
    QCOMPARE(rows, 6);
    if (format == "html")
        QVERIFY2(f.out.contains("<th scope=\"col\">log</th><th scope=\"col\">log sha256</th><th "
                                "scope=\"col\">note</th></tr>"),
            f.out.constData());
    const QByteArray heading = f.out.left(f.out.indexOf('\n'));
    if (format == "text")
        QVERIFY2(heading.endsWith(QByteArray("log sha256").rightJustified(64) + "  log"), heading.constData());
    if (format == "csv")
        QVERIFY2(
            heading.endsWith(roster ? ",junior,log_sha256" : ",height_at_max_rounded,log_sha256"), heading.constData());
}

// The built-in table of wide characters against the columns glibc's
// C.UTF-8 gives each code point, a table written apart from ours: every
// character it counts two columns is wide, every one it counts one is
// not. Where Unicode 14, which our table follows, calls a block ambiguous
// or neutral, glibc counts it wide: those two blocks are left out.
void TestRanking::wideAsATerminalCounts()
{
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        QSKIP("glibc's C.UTF-8 is not here to compare with");
    QStringList differ;
    for (char32_t c = 0x20; c < 0x40000 && differ.size() < 10; ++c) {
        const bool glibcSaysAmbiguous = (c >= 0x3248 && c <= 0x324F) || (c >= 0x4DC0 && c <= 0x4DFF);
        if ((c >= 0xD800 && c <= 0xDFFF) || glibcSaysAmbiguous)
            continue;
        const int columns = ::wcwidth(wchar_t(c));
        if ((columns == 2 && !isWide(c)) || (columns == 1 && isWide(c)))
            differ << QString::number(uint(c), 16);
    }
    std::setlocale(LC_CTYPE, before.c_str());
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char(' '))));
}

namespace {

// The columns a terminal gives text, by glibc's C.UTF-8.
int terminalColumns(const QByteArray &utf8)
{
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::wstring wide = QString::fromUtf8(utf8).toStdWString();
    const int columns = ::wcswidth(wide.c_str(), wide.size());
    std::setlocale(LC_CTYPE, before.c_str());
    return columns;
}

} // namespace

// The text table lines up on a terminal whatever the names: a Japanese
// name takes two columns a character, fullwidth letters likewise, a
// combining mark none, halfwidth kana one; a name holding a line break
// (Alt+Enter in a spreadsheet's cell) stays on its row, the break a space,
// while csv and json keep it as the roster has it.
void TestRanking::textColumnsOfWideAndBrokenNames()
{
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        QSKIP("glibc's C.UTF-8 is not here to count a terminal's columns");
    std::setlocale(LC_CTYPE, "C");
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // 山田太郎; Ｔａｒｏ and ﾀﾛｳ at the ends of the halfwidth and fullwidth
    // forms (U+FF60 wide, U+FF61 not); Zoe with a combining diaeresis; ΕΛΛ,
    // two bytes a letter, as a nation.
    const QByteArray roster = "number,name,nation,junior,log\n"
                              "7,\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e,JPN,,"
        + folder
        + "/anna.log\n"
          "12,\"Anna\nSmith\",\xce\x95\xce\x9b\xce\x9b,yes,bob.log\n"
          "13,\xef\xbc\xb4\xef\xbd\x81\xef\xbd\x92\xef\xbd\x8f\xef\xbd\xa0\xef\xbd\xa1"
          "\xef\xbe\x80\xef\xbe\x9b\xef\xbd\xb3,JPN,,"
        + folder + "/sub/anna.log\n14,\"Zoe\xcc\x88\r\n\xe1\x84\x80\xe1\x83\xbf\",GBR,,\"o'brien <b>.log\"\n";
    const QByteArray file = writeRoster(roster);
    const Finished text = rank({"--roster=" + file, m_anna, m_bob, m_otherAnna, m_hostile});
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(text.status, 0);
    // The heading, three flights a log, the counts: no row broken in two.
    QVERIFY(text.out.endsWith('\n'));
    const QList<QByteArray> lines = text.out.left(text.out.size() - 1).split('\n');
    QCOMPARE(lines.size(), 1 + 4 * 3 + 1);
    QList<int> logColumns, nationEnds;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const int log = i == 0 ? int(line.lastIndexOf("  log")) : int(line.indexOf("  " + folder));
        QVERIFY2(log > 0, line.constData());
        logColumns << terminalColumns(line.left(log));
        // The nation stands right aligned: its end in one column.
        for (const QByteArray &nation :
            {QByteArray("nation"), QByteArray("JPN"), QByteArray("GBR"), QByteArray("\xce\x95\xce\x9b\xce\x9b")})
            if (const int at = int(line.indexOf("  " + nation + "  ")); at > 0)
                nationEnds << terminalColumns(line.left(at + 2 + nation.size()));
    }
    QVERIFY2(std::all_of(logColumns.begin(), logColumns.end(), [&](int c) { return c == logColumns.front(); }),
        text.out.constData());
    QCOMPARE(nationEnds.size(), logColumns.size());
    QVERIFY2(std::all_of(nationEnds.begin(), nationEnds.end(), [&](int c) { return c == nationEnds.front(); }),
        text.out.constData());
    QVERIFY2(text.out.contains("  Anna Smith  "), text.out.constData());
    // A CR LF in a cell is one break: one space.
    QVERIFY2(text.out.contains("  Zoe\xcc\x88 \xe1\x84\x80\xe1\x83\xbf  "), text.out.constData());
    // The widest name, Ｔａｒｏ｠｡ﾀﾛｳ (5 x 2 + 4), sets the column: two
    // spaces, then the log.
    QVERIFY2(text.out.contains("\xef\xbd\xb3  " + folder + "/sub/anna.log"), text.out.constData());

    const Finished csv = rank({"-f", "csv", "--roster=" + file, m_anna, m_bob});
    QVERIFY2(csv.out.contains(",12,\"Anna\nSmith\",\xce\x95\xce\x9b\xce\x9b,yes\n"), csv.out.constData());
    const Finished json = rank({"-f", "json", "--roster=" + file, m_anna, m_bob});
    QVERIFY2(json.out.contains("\"name\":\"Anna\\nSmith\""), json.out.constData());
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
    QTest::newRow("a roster without a ranking") << QByteArrayList {
        "-F", "--roster=x.csv"} << QByteArray("--roster names a fly-off's competitors: it needs --rank");
    QTest::newRow("the jury's notes are a ranking's") << QByteArrayList {
        "-F", "--notes"} << QByteArray("--notes writes a ranking's notes for the jury: it needs --rank");
    QTest::newRow("the logs' digests are a ranking's")
        << QByteArrayList {"-F", "--sha256"} << QByteArray("--sha256 ties a ranking to its logs: it needs --rank");
    QTest::newRow("the juniors are the roster's") << QByteArrayList {"--rank", "--max=60",
        "--only-juniors"} << QByteArray("--only-juniors ranks the roster's juniors: it needs --rank and --roster");
    QTest::newRow("an unknown format names html's condition")
        << QByteArrayList {"-f", "htm"} << QByteArray("unknown format 'htm' (text, csv, json; html with --rank)");
}

void TestRanking::pageOptionsRefused()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, err);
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
    const QByteArray roster = writeRoster("number,name,nation,junior,log\n7,\""
        + QByteArray(hostileName).replace('"', "\"\"") + "\",\"<N&>\",yes,\"o'brien <b>.log\"\n12,Bob,GBR,,bob.log\n");
    const Finished f = rank(
        {"-f", "html", "--roster=" + roster, "--contest=Cup <i>&amp;</i>", "--jury=J \"<x>\"", m_hostile, m_bob});
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    QVERIFY2(f.out.startsWith("<!DOCTYPE html>\n") && f.out.endsWith("</html>\n"), f.out.left(200).constData());
    for (const char *absent : {"<script", "<b>", "<i>", "<x>", "<N&>", "http:", "https:", "src=", "url("})
        QVERIFY2(!f.out.contains(absent), absent);
    QVERIFY(f.out.contains("<td>Zo\xc3\xab &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Q&quot; %1</td>"));
    QVERIFY(f.out.contains("<h1>Cup &lt;i&gt;&amp;amp;&lt;/i&gt;</h1>"));
    // The closing counts, juniors included, then the lines to sign.
    QVERIFY2(f.out.contains(" without a max; 1 junior.</p>\n<section class=\"signatures\">"), f.out.constData());
    QVERIFY(f.out.contains("<p>J &quot;&lt;x&gt;&quot; <span class=\"line\"></span></p>"));
}

void TestRanking::pageEscapesEveryOutsideText_data()
{
    QTest::addColumn<QByteArrayList>("options"); // HOSTILE: the hostile text
    QTest::addColumn<QByteArray>("competitor");  // Anna's roster row, LOG her log's file name; empty: no roster
    QTest::addColumn<bool>("hostileLog");        // Anna's log is named the hostile text

    const QByteArray none;
    QTest::newRow("the contest, in the title and the heading") << QByteArrayList {"--contest=HOSTILE"} << none << false;
    QTest::newRow("the class, in the title and the round's line")
        << QByteArrayList {"--class=HOSTILE"} << none << false;
    QTest::newRow("the round, likewise") << QByteArrayList {"--round=HOSTILE"} << none << false;
    QTest::newRow("the date, in the round's line") << QByteArrayList {"--date=HOSTILE"} << none << false;
    QTest::newRow("a judge after another") << QByteArrayList {"--jury=Ann", "--jury=HOSTILE"} << none << false;
    QTest::newRow("a competitor's number") << QByteArrayList() << QByteArray("\"HOSTILE\",Anna,USA,,LOG") << false;
    QTest::newRow("a competitor's name") << QByteArrayList() << QByteArray("7,\"HOSTILE\",USA,,LOG") << false;
    QTest::newRow("a competitor's nation") << QByteArrayList() << QByteArray("7,Anna,\"HOSTILE\",yes,LOG") << false;
    QTest::newRow("a log's name") << QByteArrayList() << none << true;
    QTest::newRow("a log's name as the roster gives it")
        << QByteArrayList() << QByteArray("7,Anna,USA,,\"LOG\"") << true;
}

// Each text the page prints from outside, a hostile one at a time, is text
// wherever it stands: in the title, the headings, the table, the lines to
// sign and the command line; never markup, and "%1" in it stays as typed.
// (The notes are altlog's own words and numbers.)
void TestRanking::pageEscapesEveryOutsideText()
{
    QFETCH(QByteArrayList, options);
    QFETCH(QByteArray, competitor);
    QFETCH(bool, hostileLog);
    // No '/': a file's name too.
    const QByteArray hostile = "Zo\xc3\xab <script>alert(1)<\\script> & \"Q\" %1 <i>";
    const QByteArray anna = hostileLog ? path((hostile + ".log").constData()) : m_anna;
    if (hostileLog)
        QVERIFY(writeFile(anna, loggen::trims()));
    QByteArrayList args {"-f", "html"};
    for (const QByteArray &option : options)
        args << QByteArray(option).replace("HOSTILE", hostile);
    if (!competitor.isEmpty())
        args << "--roster="
                + writeRoster("number,name,nation,junior,log\n"
                    + competitor.replace("HOSTILE", QByteArray(hostile).replace('"', "\"\""))
                          .replace("LOG", QFileInfo(QFile::decodeName(anna)).fileName().toUtf8().replace('"', "\"\""))
                    + "\n12,Bob,GBR,,bob.log\n");
    const Finished f = rank(args << anna << m_bob);
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    const QByteArray escaped = QString::fromUtf8(hostile).toHtmlEscaped().toUtf8();
    QVERIFY2(f.out.contains(escaped), f.out.constData());
    const QStringList shape = htmlShapeFaults(f.out);
    QVERIFY2(shape.isEmpty(), qPrintable(shape.join(QLatin1Char('\n'))));
    for (const QByteArray &absent : {hostile, QByteArray("<script"), QByteArray("<i>")})
        QVERIFY2(!f.out.contains(absent), absent.constData());
}

void TestRanking::pageSaysItsRules_data()
{
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<QByteArray>("rules"); // the page's paragraph of them

    QTest::newRow("the defaults: no launch window, every flight")
        << QByteArrayList()
        << QByteArray("<p>Round's maximum: 2:00 (120 s). In the air from 5.0 m above the ground; a spike is a lone "
                      "jump of more than 50.0 m. Start window: every flight.</p>");
    QTest::newRow("a launch window its own seconds, not the maximum's; heights in tenths")
        << QByteArrayList {"--launch=30", "--above=6.5", "--spike=12.5"}
        << QByteArray("<p>Round's maximum: 2:00 (120 s). In the air from 6.5 m above the ground; a spike is a lone "
                      "jump of more than 12.5 m; launch window 30 s. Start window: every flight.</p>");
    QTest::newRow("a start window from a time to the logs' end")
        << QByteArrayList {"--from=10:05:00"}
        << QByteArray("<p>Round's maximum: 2:00 (120 s). In the air from 5.0 m above the ground; a spike is a lone "
                      "jump of more than 50.0 m. Start window: 10:05:00 to their end.</p>");
    QTest::newRow("a start window from the logs' start to a time")
        << QByteArrayList {"--to=9:05:00"}
        << QByteArray("<p>Round's maximum: 2:00 (120 s). In the air from 5.0 m above the ground; a spike is a lone "
                      "jump of more than 50.0 m. Start window: the logs' start to 9:05:00.</p>");
}

// The page states the rules the round was ranked by, each its own value.
void TestRanking::pageSaysItsRules()
{
    QFETCH(QByteArrayList, options);
    QFETCH(QByteArray, rules);
    const Finished f = rank(QByteArrayList {"-f", "html"} + options + QByteArrayList {m_anna, m_bob});
    QCOMPARE(f.status, 0);
    const int at = f.out.indexOf("<p>Round's maximum: ");
    QCOMPARE(f.out.mid(at, f.out.indexOf('\n', at) - at), rules);
    // Then where the rest of each flight's numbers are.
    QVERIFY2(
        f.out.contains(rules + "\n<p>Every flight's numbers are in altlog's csv of the same command (-f csv).</p>\n"),
        f.out.constData());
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
    QTemporaryDir profile;
    QProcess browser;
    // A home and XDG folders of the browser's own, inside its temporary
    // folder: Chromium keeps crash reports and caches under the user's
    // home whatever --user-data-dir says, and a test leaves no files there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QString folder = profile.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(folder));
        env.insert(QString::fromLatin1(name), folder);
    }
    browser.setProcessEnvironment(env);
    // As root Chromium runs only without its sandbox; a page of our own is
    // all it opens.
    browser.start(chromium,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("data")), QStringLiteral("--dump-dom"),
            QUrl::fromLocalFile(page).toString()});
    QVERIFY(browser.waitForFinished(120000));
    const QByteArray dom = browser.readAllStandardOutput();
    QVERIFY2(dom.contains("</table>"), browser.readAllStandardError().constData());
    // What it keeps of its own went to its folders, not the user's.
    QVERIFY2(QDir(profile.filePath(QStringLiteral("XDG_CONFIG_HOME"))).exists(QStringLiteral("chromium")),
        qPrintable(QDir(profile.path()).entryList().join(QLatin1Char(' '))));
    QCOMPARE(dom.count("<tr>"), 1 + 3 + 3); // the heading row, three flights a log
    QCOMPARE(dom.count("<th scope=\"row\""), 6);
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
    const int begin = f.out.indexOf("<pre>") + 5;
    const QByteArray command = unescapedHtml(f.out.mid(begin, f.out.indexOf("</pre>") - begin));
    QVERIFY2(command.startsWith("altlog \\\n") && command.contains(" \\\n    '--jury=Ann O'\\''Neil' \\\n"),
        command.constData());
    // altlog by the name the page gives it, found on the PATH.
    QTemporaryDir bin;
    QVERIFY(QFile::link(QStringLiteral(ALTLOG_BINARY), bin.filePath(QStringLiteral("altlog"))));
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path() + QStringLiteral(":/usr/bin:/bin"));
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(command)});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.readAllStandardOutput(), f.out);
}

QTEST_GUILESS_MAIN(TestRanking)
#include "tst_ranking.moc"
