// SPDX-License-Identifier: GPL-3.0-or-later

// The summary of a log, in each format, field by field.

#include "CsvFormat.h"
#include "JsonFormat.h"
#include "LogGen.h"
#include "LogReader.h"
#include "OutputBuffer.h"
#include "Summary.h"
#include "TextFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// The altitude bytes for a whole number of tenths.
std::string at(int hour, int min, int sec, int tenths)
{
    // Zero tenths sits at 8192, which is 128 * 64, so it gives the bytes 128 and 0. The high byte
    // counts 64 tenths a step: -500 becomes 7692, split into 120 and 12. Keep tenths at -8192 or
    // above, and avoid values leaving a remainder of 63, since a record with that low byte is
    // dropped.
    const int raw = tenths + 8192;
    return loggen::entry(hour, min, sec, raw / 64, raw % 64);
}

// Runs the bytes of a log through the real reader by way of a temporary file. False means the file
// could not be prepared or the reader reported an error, so callers wrap it in QVERIFY before they
// trust the summary.
bool summarize(const std::string &log, LogSummary &summary)
{
    QTemporaryFile in;
    // The reader gets the bare handle and sees none of QTemporaryFile's buffering: the bytes must
    // be flushed to the file, and the position put back to the start, or it would begin at the end
    // of what was just written.
    if (!in.open() || in.write(log.data(), qint64(log.size())) != qint64(log.size()) || !in.flush() || !in.seek(0))
        return false;
    OutputBuffer out(-1, OutputBuffer::Mode::Block); // nothing is written
    const ReadResult result = LogReader(7).summarize(in.handle(), out, summary);
    return result.readError == 0 && result.writeError == 0;
}

// The order matters: fields() joins the names into the expected CSV header and pairs name i with
// JSON value i - 1, so "log" has to stay first.
const QByteArrayList fieldNames = {"log", "records", "dropped", "cut", "skipped_bytes", "first_hours", "last_hours",
    "steps_back", "first_altitude", "min_altitude", "min_altitude_hours", "max_altitude", "max_altitude_hours"};

} // namespace

// The two summaries are made once and then only formatted by the tests; stepsBack() alone builds
// its own logs.
class TestSummary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fields_data();
    void fields();
    void textBlock_data();
    void textBlock();
    void pathsInCsvAndJson_data();
    void pathsInCsvAndJson();
    void stepsBack_data();
    void stepsBack();

private:
    LogSummary m_eventful; // everything the summary counts happens in it
    LogSummary m_empty;    // no valid record at all
};

// Qt Test calls this before the first test function and runs none of them if it fails, so the
// others may take both summaries as filled.
void TestSummary::initTestCase()
{
    loggen::Random random(11);
    // Six records are valid and two dropped. The stray runs of 3 and 2 bytes make up the 5 skipped
    // bytes expected below; neither the dropped records, the sync run nor the 4 bytes of the cut
    // record add to them. The one step back is from 10:00:12 to 9:59:00.
    const std::string eventful = loggen::stray(3, random) + at(10, 0, 0, 1000) // first
        + loggen::entry(10, 0, 4, 191, 0)                                      // dropped: Alt1
        + at(10, 0, 8, -500)                                                   // lowest, first reached
        + loggen::stray(2, random) + at(10, 0, 12, 2000)                       // highest, first reached
        + at(9, 59, 0, -500)                                                   // a step back, ties the lowest
        + at(10, 1, 0, 2000)                                                   // ties the highest
        + loggen::entry(10, 1, 4, 0, 63)                                       // dropped: Alt2
        + at(10, 2, 0, 0)                                                      // last
        + loggen::syncRun() + loggen::record(10, 3, 0, 128, 0).substr(0, 4);   // cut
    QVERIFY(summarize(eventful, m_eventful));
    // One dropped record and four stray bytes: the counts have something to show while no time or
    // altitude exists.
    QVERIFY(summarize(loggen::entry(1, 0, 0, 191, 0) + loggen::stray(4, random), m_empty));
}

void TestSummary::fields_data()
{
    QTest::addColumn<bool>("eventful");
    QTest::addColumn<QByteArrayList>("csv"); // as written
    QTest::addColumn<QVariantList>("json");  // as parsed, the log's name left out; invalid for null

    // A default QVariant is invalid, which fields() takes as a demand for JSON null.
    const QVariant null;
    // Hours are the clock over 3600: the lowest, at 10:00:08, is 10 + 8/3600 = 10.00222222, and
    // the highest, at 10:00:12, is 10.00333333. Had a tie replaced the first, they would read
    // 9.98333333 and 10.01666667.
    QTest::newRow("dropped, skipped, a step back, tied extremes keep the first, cut end")
        << true
        << QByteArrayList {"eventful.log", "6", "2", "1", "5", "10.00000000", "10.03333333", "1", "100.000", "-50.000",
               "10.00222222", "200.000", "10.00333333"}
        << QVariantList {6, 2, 1, 5, 10.0, 10.03333333, 1, 100.0, -50.0, 10.00222222, 200.0, 10.00333333};
    QTest::newRow("no valid record: counts stay, times and altitudes are empty or null")
        << false << QByteArrayList {"empty.log", "0", "1", "0", "4", "", "", "0", "", "", "", "", ""}
        << QVariantList {0, 1, 0, 4, null, null, 0, null, null, null, null, null};
}

void TestSummary::fields()
{
    QFETCH(bool, eventful);
    QFETCH(QByteArrayList, csv);
    QFETCH(QVariantList, json);
    const LogSummary &summary = eventful ? m_eventful : m_empty;
    // The first expected CSV field doubles as the log name handed to both formats.
    const QByteArray log = csv.at(0);

    const QByteArray row = csvSummaryRow(log, summary);
    QVERIFY(row.endsWith('\n'));
    // Splitting at each comma is enough here because neither log name needs quoting.
    QCOMPARE(row.chopped(1).split(','), csv);
    QCOMPARE(csvSummaryHeader(), fieldNames.join(',') + '\n');

    const QByteArray line = jsonSummary(log, summary);
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Equal counts rule out an extra field, which the loop below, looking up known names only,
    // would not notice.
    QCOMPARE(object.keys().size(), fieldNames.size());
    QCOMPARE(object.value(QStringLiteral("log")).toString(), QString::fromUtf8(log));
    for (int i = 1; i < fieldNames.size(); ++i) {
        const QJsonValue value = object.value(QString::fromUtf8(fieldNames.at(i)));
        const QVariant want = json.at(i - 1);
        // A missing key reads as undefined, which is neither null nor a double, so it fails in
        // either branch.
        if (!want.isValid())
            QVERIFY2(value.isNull(), fieldNames.at(i).constData());
        else {
            QVERIFY2(value.isDouble(), fieldNames.at(i).constData());
            QCOMPARE(value.toDouble(), want.toDouble()); // the rounded value, exactly
        }
    }
    // Rounded to the report's digits, never the whole double.
    if (eventful)
        QVERIFY2(line.contains("\"last_hours\":10.03333333,"), line.constData());
}

void TestSummary::textBlock_data()
{
    QTest::addColumn<bool>("eventful");
    QTest::addColumn<QByteArray>("block");

    // Altitudes are set to the right in seven columns, which "100.000" and "-50.000" both fill. A
    // count of one takes the singular, "1 step back".
    QTest::newRow("labels aligned, altitudes in line whatever their sign; one step back")
        << true
        << QByteArray("eventful.log\n"
                      "  records         6 valid, 2 dropped, ends inside a record\n"
                      "  skipped bytes   5\n"
                      "  time            first 10.00000000 h, last 10.03333333 h, 1 step back\n"
                      "  first altitude  100.000\n"
                      "  lowest          -50.000 at 10.00222222 h\n"
                      "  highest         200.000 at 10.00333333 h\n");
    // The dash takes the last of the seven altitude columns, and a single dash replaces both
    // times. Zero takes the plural, "0 steps back".
    QTest::newRow("no valid record: a dash where a value would be")
        << false
        << QByteArray("empty.log\n"
                      "  records         0 valid, 1 dropped, complete\n"
                      "  skipped bytes   4\n"
                      "  time            -, 0 steps back\n"
                      "  first altitude        -\n"
                      "  lowest                -\n"
                      "  highest               -\n");
}

void TestSummary::textBlock()
{
    QFETCH(bool, eventful);
    QFETCH(QByteArray, block);
    // The block is compared whole, so a changed space or line order fails too.
    QCOMPARE(textSummary(eventful ? "eventful.log" : "empty.log", eventful ? m_eventful : m_empty), block);
}

void TestSummary::pathsInCsvAndJson_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("csvField");
    QTest::addColumn<QString>("jsonString");

    QTest::newRow("plain path: not quoted")
        << QByteArray("logs/a b.log") << QByteArray("logs/a b.log") << QStringLiteral("logs/a b.log");
    // The two quotes in the name become four, and the pair around the field makes six.
    QTest::newRow("comma and quote: quoted, quote doubled")
        << QByteArray("a,\"b\".log") << QByteArray("\"a,\"\"b\"\".log\"") << QStringLiteral("a,\"b\".log");
    QTest::newRow("a comma alone: quoted")
        << QByteArray("a,b.log") << QByteArray("\"a,b.log\"") << QStringLiteral("a,b.log");
    QTest::newRow("a quote alone: quoted, doubled")
        << QByteArray("a\"b.log") << QByteArray("\"a\"\"b.log\"") << QStringLiteral("a\"b.log");
    QTest::newRow("a line feed alone: quoted")
        << QByteArray("a\nb.log") << QByteArray("\"a\nb.log\"") << QStringLiteral("a\nb.log");
    QTest::newRow("a carriage return alone: quoted")
        << QByteArray("a\rb.log") << QByteArray("\"a\rb.log\"") << QStringLiteral("a\rb.log");
    QTest::newRow("line break and control characters: quoted in csv, escaped in json")
        << QByteArray("a\nb\r\x01.log") << QByteArray("\"a\nb\r\x01.log\"") << QStringLiteral("a\nb\r\x01.log");
    // The second escape ends at the "i", which is no hex digit: the name is "fl", the bytes FF and
    // FE, then "ight.log". Each bad byte gives one U+FFFD.
    QTest::newRow("bytes that are not UTF-8 become U+FFFD in json, stay bytes in csv")
        << QByteArray("fl\xff\xfeight.log") << QByteArray("fl\xff\xfeight.log")
        << QString(QStringLiteral("fl") + QChar(0xFFFD) + QChar(0xFFFD) + QStringLiteral("ight.log"));
}

void TestSummary::pathsInCsvAndJson()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, csvField);
    QFETCH(QString, jsonString);

    // The row cannot be split here, as a quoted path may hold commas or line breaks. The 6 is the
    // record count of m_eventful, so finding it right after the path shows that the field ends
    // where it should.
    QVERIFY(csvSummaryRow(path, m_eventful).startsWith(csvField + ",6,"));

    const QByteArray line = jsonSummary(path, m_eventful);
    QCOMPARE(line.count('\n'), 1); // a line break in the path is escaped
    QVERIFY(QString::fromUtf8(line).isValidUtf16());
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Parsing the line back must give the path again, whatever escapes were used to write it.
    QCOMPARE(object.value(QStringLiteral("log")).toString(), jsonString);
}

void TestSummary::stepsBack_data()
{
    QTest::addColumn<int>("second"); // of the second record, after one at 12:30:15
    QTest::addColumn<int>("stepsBack");
    // Only a clock that goes down counts, so these rows stand on either side of equality.
    QTest::newRow("the same second is no step back") << 15 << 0;
    QTest::newRow("a later second is none") << 16 << 0;
    QTest::newRow("an earlier second is one") << 14 << 1;
}

void TestSummary::stepsBack()
{
    QFETCH(int, second);
    QFETCH(int, stepsBack);
    LogSummary summary;
    // Both records have the same altitude and differ in the second alone.
    QVERIFY(summarize(at(12, 30, 15, 100) + at(12, 30, second, 100), summary));
    // Both records must have been valid, or a count of 0 steps back would prove nothing.
    QCOMPARE(summary.records, std::uint64_t(2));
    QCOMPARE(summary.stepsBack, std::uint64_t(stepsBack));
}

// No application object is created, so tests added here cannot rely on one. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestSummary)
#include "tst_summary.moc"
