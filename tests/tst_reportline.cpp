// SPDX-License-Identifier: GPL-3.0-or-later

#include "Alt.h"
#include "CsvFormat.h"
#include "JsonFormat.h"
#include "OutputBuffer.h"
#include "RecordRules.h"
#include "Reference.h"
#include "TextFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <locale>

namespace {

// Checks how one altimeter record becomes a line of text, csv or JSON, against written examples
// and against the reference formatter. makeRecord builds a record from plain numbers, and
// formatted or formattedAs turns it into a line that the tests compare byte for byte. The text
// format is run through every valid altitude and every time stamp, and is also tried under a
// locale with a decimal comma. The table formatCases lets the format tests run the same records
// through the three formatters.
AltData makeRecord(int hour, int min, int sec, int alt1, int alt2)
{
    AltData altData;
    // The casts keep only the low byte, so the arguments have to lie in 0 to 255 to arrive
    // unchanged.
    altData.Alt1 = quint8(alt1);
    altData.Alt2 = quint8(alt2);
    altData.Count1 = altData.Count2 = altData.Flag = altData.CRC = 0;
    altData.Hour = quint8(hour);
    altData.Min = quint8(min);
    altData.Sec = quint8(sec);
    return altData;
}

std::string formatted(const AltData &altData)
{
    // Exactly the declared maximum, so this helper is for lines known to fit; formattedAs has room
    // to spare.
    char line[maxReportLineSize];
    // The formatter returns the number of characters it wrote, and the string takes its length
    // from that, not from a terminating zero.
    return std::string(line, formatReportLine(altData, line));
}

using LineFormatter = std::size_t (*)(const AltData &, char *);

struct FormatCase
{
    const char *name;
    LineFormatter format;
    // The most bytes one line may take, its newline included.
    std::size_t maxLineSize;
};

// The order matters: formats_data uses the position in this table as its index and lists its
// expected lines in the same order.
const FormatCase formatCases[] = {
    {"text", formatReportLine, maxReportLineSize},
    {"csv", formatCsvLine, maxCsvLineSize},
    {"json", formatJsonLine, maxJsonLineSize},
};

// Formats into a buffer larger than the line may be, so that a line longer
// than its declared maximum shows as a wrong length rather than an overrun.
QByteArray formattedAs(LineFormatter format, const AltData &altData)
{
    char line[256];
    return QByteArray(line, int(format(altData, line)));
}

} // namespace

class TestReportLine : public QObject
{
    Q_OBJECT
private slots:
    void exampleLines_data();
    void exampleLines();
    void validity_data();
    void validity();
    void everyAltitudeMatchesTheStream();
    void everyTimeMatchesTheStream();
    void sameUnderDecimalCommaLocale();
    void formats_data();
    void formats();
    void longestLineFitsItsMaximum();
};

void TestReportLine::exampleLines_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<int>("alt1");
    QTest::addColumn<int>("alt2");
    QTest::addColumn<QByteArray>("line");

    // The time is 12 + 30/60 + 15/3600 = 12.50416667 hours. Alt1 counts steps of 6.4 m from 128
    // and Alt2 steps of 0.1 m, so 129 and 10 give 6.4 + 1.0 = 7.4 m.
    QTest::newRow("both fields exactly full") << 12 << 30 << 15 << 129 << 10 << QByteArray("12.50416667   7.400\n");
    QTest::newRow("lowest altitude fills its field: no space between columns")
        << 9 << 0 << 0 << 0 << 0 << QByteArray(" 9.00000000-819.200\n");
    QTest::newRow("one second rounds up in the last digit; zero altitude unsigned")
        << 0 << 0 << 1 << 128 << 0 << QByteArray(" 0.00027778   0.000\n");
    QTest::newRow("highest valid altitude; last second of the day")
        << 23 << 59 << 59 << 190 << 62 << QByteArray("23.99972222 403.000\n");
    // Alt1 127 is one step below zero and Alt2 62 adds 6.2 m: -6.4 + 6.2 = -0.2 m, where the sign
    // must survive although the whole metres are 0.
    QTest::newRow("hour over 99 widens the line instead of being cut; minus sign below one metre")
        << 200 << 0 << 0 << 127 << 62 << QByteArray("200.00000000  -0.200\n");
    // The widest line of all: a buffer sized without the newline overruns.
    QTest::newRow("widest time and altitude: exactly the longest line")
        << 255 << 255 << 255 << 0 << 0 << QByteArray("259.32083333-819.200\n");
}

void TestReportLine::exampleLines()
{
    QFETCH(int, hour);
    QFETCH(int, min);
    QFETCH(int, sec);
    QFETCH(int, alt1);
    QFETCH(int, alt2);
    QFETCH(QByteArray, line);
    QCOMPARE(formattedAs(formatReportLine, makeRecord(hour, min, sec, alt1, alt2)), line);
    QVERIFY(std::size_t(line.size()) <= maxReportLineSize);
}

void TestReportLine::validity_data()
{
    QTest::addColumn<int>("alt1");
    QTest::addColumn<int>("alt2");
    QTest::addColumn<bool>("valid");

    // Both limits are inclusive: 190 for Alt1 and 62 for Alt2. The rows after it go one past each
    // limit in turn.
    QTest::newRow("190/62: the highest valid pair") << 190 << 62 << true;
    QTest::newRow("190/63: Alt2 63 is already out of range") << 190 << 63 << false;
    QTest::newRow("191/0: Alt1 over 190") << 191 << 0 << false;
    QTest::newRow("0/0: the lowest pair is valid") << 0 << 0 << true;
    QTest::newRow("0/255: Alt2 alone invalidates") << 0 << 255 << false;
}

void TestReportLine::validity()
{
    QFETCH(int, alt1);
    QFETCH(int, alt2);
    QFETCH(bool, valid);
    // The time is zero throughout, so the two altitude bytes alone decide the result.
    QCOMPARE(isValidRecord(makeRecord(0, 0, 0, alt1, alt2)), valid);
}

void TestReportLine::everyAltitudeMatchesTheStream()
{
    ReferenceFormatter reference;
    // The loops stop at the highest valid values, which makes 191 * 63 = 12033 pairs.
    for (int alt1 = 0; alt1 <= 190; ++alt1) {
        for (int alt2 = 0; alt2 <= 62; ++alt2) {
            const std::string ours = formatted(makeRecord(12, 30, 15, alt1, alt2));
            const std::string &theirs = reference.line(12, 30, 15, alt1, alt2);
            // A plain comparison keeps the loop quick, as the message is put together only when a
            // line differs.
            if (ours != theirs)
                QFAIL(qPrintable(QStringLiteral("Alt1 %1 Alt2 %2: got '%3', want '%4'")
                                     .arg(alt1)
                                     .arg(alt2)
                                     .arg(QString::fromStdString(ours), QString::fromStdString(theirs))));
        }
    }
}

// All 256^3 time stamps, the out-of-range ones included, since none is
// range-checked.
void TestReportLine::everyTimeMatchesTheStream()
{
    ReferenceFormatter reference;
    for (int hour = 0; hour < 256; ++hour) {
        for (int min = 0; min < 256; ++min) {
            for (int sec = 0; sec < 256; ++sec) {
                // The altitude stays at its lowest, -819.200, which fills its column, so a time
                // that grew too wide or too narrow shows at once.
                const std::string ours = formatted(makeRecord(hour, min, sec, 0, 0));
                const std::string &theirs = reference.line(hour, min, sec, 0, 0);
                if (ours != theirs)
                    QFAIL(qPrintable(QStringLiteral("%1:%2:%3: got '%4', want '%5'")
                                         .arg(hour)
                                         .arg(min)
                                         .arg(sec)
                                         .arg(QString::fromStdString(ours), QString::fromStdString(theirs))));
            }
        }
    }
}

void TestReportLine::sameUnderDecimalCommaLocale()
{
    const char *name = "de_DE.UTF-8";
    // A null result means the system lacks this locale. Where CI is set that fails the test, so
    // that the check cannot be skipped there unnoticed.
    if (!std::setlocale(LC_ALL, name)) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("de_DE.UTF-8 is missing; the test set-up generates it");
        QSKIP("de_DE.UTF-8 is not installed here");
    }
    // Streams created from here on take this locale too, and the one in force before is kept so it
    // can be put back.
    const std::locale previous = std::locale::global(std::locale(name));
    // The locale really is in force: the C library now writes a comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string lines = formatted(makeRecord(12, 30, 15, 129, 10)) + formatted(makeRecord(0, 0, 1, 127, 62));
    // Both locales are restored before anything is compared: a failing QCOMPARE returns at once
    // and would leave the decimal comma in force for the tests that follow.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");

    QCOMPARE(QByteArray(probe), QByteArray("1,5"));
    QCOMPARE(QByteArray::fromStdString(lines), QByteArray("12.50416667   7.400\n 0.00027778  -0.200\n"));
}

void TestReportLine::formats_data()
{
    QTest::addColumn<int>("format"); // index into formatCases
    QTest::addColumn<QByteArray>("lines");

    // A negative altitude, one that fuses the text columns, and a time of
    // 100 hours or more.
    const QByteArray lines[] = {
        QByteArray("12.50416667   7.400\n 0.00027778  -0.200\n16.20000000-800.000\n200.00000000 403.000\n"),
        QByteArray("12.50416667,7.400\n0.00027778,-0.200\n16.20000000,-800.000\n200.00000000,403.000\n"),
        QByteArray("{\"hours\":12.50416667,\"altitude\":7.400}\n{\"hours\":0.00027778,\"altitude\":-0.200}\n"
                   "{\"hours\":16.20000000,\"altitude\":-800.000}\n{\"hours\":200.00000000,\"altitude\":403.000}\n"),
    };
    for (int i = 0; i < 3; ++i)
        QTest::newRow(formatCases[i].name) << i << lines[i];
}

void TestReportLine::formats()
{
    QFETCH(int, format);
    QFETCH(QByteArray, lines);
    const FormatCase &f = formatCases[format];

    // The third record is 16 + 12/60 = 16.2 hours, at (3 - 128) * 6.4 = -800 m.
    const AltData records[] = {makeRecord(12, 30, 15, 129, 10), makeRecord(0, 0, 1, 127, 62),
        makeRecord(16, 12, 0, 3, 0), makeRecord(200, 0, 0, 190, 62)};
    QByteArray all;
    for (const AltData &record : records)
        all += formattedAs(f.format, record);
    QCOMPARE(all, lines);

    if (QByteArray(f.name) != "json")
        return;
    // Every line is a JSON object of its own, with the values the text shows.
    const QList<QByteArray> objects = lines.split('\n');
    // The same four records as text, without a final newline, so the split gives four pieces. The
    // JSON lines end in one and give a fifth, empty, piece that the loop never reaches.
    const QList<QByteArray> textLines
        = QByteArray("12.50416667   7.400\n 0.00027778  -0.200\n16.20000000-800.000\n200.00000000 403.000").split('\n');
    for (int i = 0; i < textLines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(objects.at(i), &error).object();
        // A line that fails to parse gives an empty object, so the error is checked before its
        // members.
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.size(), 2);
        const QByteArray &text = textLines.at(i);
        // The altitude takes the last 8 characters, also where no space parts it from the time:
        // "16.20000000-800.000" splits into 16.20000000 and -800.000.
        QCOMPARE(object.value(QStringLiteral("hours")).toDouble(), text.chopped(8).trimmed().toDouble());
        QCOMPARE(object.value(QStringLiteral("altitude")).toDouble(), text.right(8).trimmed().toDouble());
    }
}

// Each format's writer reserves its maximum per line: the widest record must
// come to exactly that, newline included, and fit the smallest buffer.
void TestReportLine::longestLineFitsItsMaximum()
{
    const AltData widest = makeRecord(255, 255, 255, 0, 0);
    for (const FormatCase &f : formatCases) {
        // The widest time has 12 characters and the lowest altitude 8. With separators, names and
        // the newline that makes 21 bytes for text, 22 for csv and 43 for JSON. Equality also
        // catches a maximum set too high.
        QCOMPARE(std::size_t(formattedAs(f.format, widest).size()), f.maxLineSize);
        QVERIFY(f.maxLineSize <= OutputBuffer::minCapacity);
    }
}

// Runs the tests without an application object, since none of them needs an event loop.
QTEST_APPLESS_MAIN(TestReportLine)
#include "tst_reportline.moc"
