#include "Alt.h"
#include "Reference.h"
#include "ReportLine.h"

#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <locale>

namespace {

AltData makeRecord(int hour, int min, int sec, int alt1, int alt2)
{
    AltData altData;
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
    char line[maxReportLineSize];
    return std::string(line, formatReportLine(altData, line));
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
};

void TestReportLine::exampleLines_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<int>("alt1");
    QTest::addColumn<int>("alt2");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("both fields exactly full") << 12 << 30 << 15 << 129 << 10 << QByteArray("12.50416667   7.400\n");
    QTest::newRow("lowest altitude fills its field: no space between columns")
        << 9 << 0 << 0 << 0 << 0 << QByteArray(" 9.00000000-819.200\n");
    QTest::newRow("one second rounds up in the last digit; zero altitude unsigned")
        << 0 << 0 << 1 << 128 << 0 << QByteArray(" 0.00027778   0.000\n");
    QTest::newRow("highest valid altitude; last second of the day")
        << 23 << 59 << 59 << 190 << 62 << QByteArray("23.99972222 403.000\n");
    QTest::newRow("hour over 99 widens the line instead of being cut; minus sign below one metre")
        << 200 << 0 << 0 << 127 << 62 << QByteArray("200.00000000  -0.200\n");
}

void TestReportLine::exampleLines()
{
    QFETCH(int, hour);
    QFETCH(int, min);
    QFETCH(int, sec);
    QFETCH(int, alt1);
    QFETCH(int, alt2);
    QFETCH(QByteArray, line);
    QCOMPARE(QByteArray::fromStdString(formatted(makeRecord(hour, min, sec, alt1, alt2))), line);
}

void TestReportLine::validity_data()
{
    QTest::addColumn<int>("alt1");
    QTest::addColumn<int>("alt2");
    QTest::addColumn<bool>("valid");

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
    QCOMPARE(isValidRecord(makeRecord(0, 0, 0, alt1, alt2)), valid);
}

void TestReportLine::everyAltitudeMatchesTheStream()
{
    ReferenceFormatter reference;
    for (int alt1 = 0; alt1 <= 190; ++alt1) {
        for (int alt2 = 0; alt2 <= 62; ++alt2) {
            const std::string ours = formatted(makeRecord(12, 30, 15, alt1, alt2));
            const std::string &theirs = reference.line(12, 30, 15, alt1, alt2);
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
    if (!std::setlocale(LC_ALL, name)) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("de_DE.UTF-8 is missing; the test set-up generates it");
        QSKIP("de_DE.UTF-8 is not installed here");
    }
    const std::locale previous = std::locale::global(std::locale(name));
    // The locale really is in force: the C library now writes a comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string lines = formatted(makeRecord(12, 30, 15, 129, 10)) + formatted(makeRecord(0, 0, 1, 127, 62));
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");

    QCOMPARE(QByteArray(probe), QByteArray("1,5"));
    QCOMPARE(QByteArray::fromStdString(lines), QByteArray("12.50416667   7.400\n 0.00027778  -0.200\n"));
}

QTEST_APPLESS_MAIN(TestReportLine)
#include "tst_reportline.moc"
