// SPDX-License-Identifier: GPL-3.0-or-later

#include "Alt.h"
#include "LogGen.h"

#include <QBuffer>
#include <QDataStream>
#include <QtTest>

class TestAlt : public QObject
{
    Q_OBJECT
private slots:
    void extractsNineBytesInFieldOrder_data();
    void extractsNineBytesInFieldOrder();
    void decodesLikeTheStream();
};

void TestAlt::extractsNineBytesInFieldOrder_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("distinct bytes: a swapped field shows") << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    QTest::newRow("0xFF after the first byte is data, not a stop")
        << QByteArray("\x80\xff\xff\xff\xff\xff\xff\xff\xff", 9);
    QTest::newRow("zero bytes read as values, not as an end") << QByteArray(9, '\0');
}

void TestAlt::extractsNineBytesInFieldOrder()
{
    QFETCH(QByteArray, bytes);
    // A tenth byte follows, which the extraction must leave for the caller.
    QByteArray data = bytes + QByteArray("\x7e", 1);
    QDataStream in(data);
    AltData altData;
    QDataStream &returned = in >> altData;

    QCOMPARE(&returned, &in);
    QCOMPARE(in.device()->pos(), qint64(9));
    QCOMPARE(in.status(), QDataStream::Ok);
    const auto byte = [&bytes](int i) { return quint8(bytes.at(i)); };
    QCOMPARE(altData.Alt1, byte(0));
    QCOMPARE(altData.Alt2, byte(1));
    QCOMPARE(altData.Count1, byte(2));
    QCOMPARE(altData.Count2, byte(3));
    QCOMPARE(altData.Hour, byte(4));
    QCOMPARE(altData.Min, byte(5));
    QCOMPARE(altData.Sec, byte(6));
    QCOMPARE(altData.Flag, byte(7));
    QCOMPARE(altData.CRC, byte(8));

    // Extractions chain: the next one starts where this one stopped.
    quint8 next = 0;
    in >> next;
    QCOMPARE(next, quint8(0x7e));
}

// The scanner decodes from memory; it must agree with the stream operator on
// every field, for records the generator lays out on its own.
void TestAlt::decodesLikeTheStream()
{
    // Nine distinct bytes, so that any two fields swapped show.
    loggen::Fields f;
    f.alt1 = 190;
    f.alt2 = 62;
    f.count1 = 0xFF;
    f.count2 = 7;
    f.hour = 23;
    f.min = 59;
    f.sec = 58;
    f.flag = 0xFE;
    f.crc = 0x5A;
    const std::string record = loggen::record(f);
    QByteArray data(record.data(), int(record.size()));

    AltData fromStream;
    QDataStream in(data);
    in >> fromStream;
    AltData fromMemory;
    decodeAltData(reinterpret_cast<const unsigned char *>(data.constData()), fromMemory);

    for (quint8 AltData::*field : altFieldOrder)
        QCOMPARE(fromMemory.*field, fromStream.*field);
    QCOMPARE(fromMemory.Alt1, f.alt1);
    QCOMPARE(fromMemory.Alt2, f.alt2);
    QCOMPARE(fromMemory.Count1, f.count1);
    QCOMPARE(fromMemory.Count2, f.count2);
    QCOMPARE(fromMemory.Hour, f.hour);
    QCOMPARE(fromMemory.Min, f.min);
    QCOMPARE(fromMemory.Sec, f.sec);
    QCOMPARE(fromMemory.Flag, f.flag);
    QCOMPARE(fromMemory.CRC, f.crc);
}

QTEST_APPLESS_MAIN(TestAlt)
#include "tst_alt.moc"
