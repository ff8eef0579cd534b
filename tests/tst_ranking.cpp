// SPDX-License-Identifier: GPL-3.0-or-later

// A fly-off's ranking on the command line as a jury publishes it: the
// organisers' roster naming each log's competitor, and the results as a web
// page, read back in a real browser.

#include "CliFixture.h"
#include "DisplayWidth.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
    void wideAsATerminalCounts();
    void textColumnsOfWideAndBrokenNames();
    void pageOptionsRefused_data();
    void pageOptionsRefused();
    void pageEscapesHostileNames();
    void pageInABrowser();
    void pageCommandRunsAgain();

private:
    QByteArray writeRoster(const QByteArray &bytes);
    Finished rank(const QByteArrayList &args) const;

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
    for (int i = 0; i < with.size(); ++i) {
        const QByteArray &w = without[i], &r = with[i];
        const bool isAnna = w.contains("anna.log"), isBob = w.contains("bob.log");
        if (format == "csv") {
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
            QJsonObject object = QJsonDocument::fromJson(r).object();
            QCOMPARE(object.value(QStringLiteral("name")).toString(),
                isAnna ? QStringLiteral("Anna Smith") : QStringLiteral("Bob"));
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
                : isAnna                   ? "7 USA yes Anna Smith"
                                           : "12 GBR - Bob";
            QCOMPARE(middle.simplified(), want);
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
        ? "number,name,nation,junior,log," + column + "\n7,Anna,USA,yes,anna.log,0012345\n12,Bob,GBR,,bob.log,\n"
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
        + folder + "/sub/anna.log\n14,Zoe\xcc\x88 \xe1\x84\x80\xe1\x83\xbf,GBR,,\"o'brien <b>.log\"\n";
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
    // As root Chromium runs only without its sandbox; a page of our own is
    // all it opens.
    browser.start(chromium,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"),
            QUrl::fromLocalFile(page).toString()});
    QVERIFY(browser.waitForFinished(120000));
    const QByteArray dom = browser.readAllStandardOutput();
    QVERIFY2(dom.contains("</table>"), browser.readAllStandardError().constData());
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
