// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CLIFIXTURE_H
#define CLIFIXTURE_H

// What the command line's tests share: the logs most of them read, made
// once a suite in a folder of its own, and the report altlog must print
// for them, from the reference formatter.

#include "Files.h"
#include "LogGen.h"
#include "Process.h"
#include "Reference.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

inline QByteArray referenceLine(int hour, int min, int sec, int alt1, int alt2)
{
    ReferenceFormatter reference;
    return QByteArray::fromStdString(reference.line(hour, min, sec, alt1, alt2));
}

// A line that hangs up ends its log one of the two ways that the system
// gives: a read that was waiting fails with EIO, as with cat; one that
// starts after the hang-up reads an end of file. Either way the report
// stands whole.
inline void checkHangUp(const Finished &f, const QByteArray &name, const QByteArray &report)
{
    QCOMPARE(f.out, report);
    if (f.err.isEmpty()) {
        QCOMPARE(f.status, 0);
    } else {
        QCOMPARE(f.err, "altlog: " + name + ": Input/output error\n");
        QCOMPARE(f.status, 1);
    }
}

class CliFixture
{
protected:
    // In initTestCase: false if a log could not be written.
    bool makeLogs()
    {
        if (!m_dir.isValid())
            return false;
        m_log = path("flight.log");
        m_report = referenceLine(12, 30, 15, 129, 10) + referenceLine(9, 0, 0, 0, 0);
        // A reader that goes away must fail a test, not end it.
        std::signal(SIGPIPE, SIG_IGN);
        m_noRecords = path("dropped.log");
        m_big = path("big.log");
        std::string log;
        for (int i = 0; i < 100000; ++i)
            log += loggen::entry(i / 3600 % 24, i / 60 % 60, i % 60, 129, 10);
        m_bigReport = QByteArray::fromStdString(referenceReport(log));
        return writeFile(m_log,
                   loggen::entry(12, 30, 15, 129, 10) + loggen::entry(1, 0, 0, 191, 0) + loggen::entry(9, 0, 0, 0, 0))
            && writeFile(m_noRecords, loggen::entry(1, 0, 0, 191, 0) + loggen::syncRun(4)) && writeFile(m_big, log);
    }
    // In cleanupTestCase: what QDir cannot remove.
    void removeLogs() const { ::unlink(path(m_oddName).constData()); }

    [[nodiscard]] QByteArray path(const char *name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }

    QTemporaryDir m_dir;
    QByteArray m_log; // path of a small log with two valid records
    QByteArray m_report;
    QByteArray m_noRecords; // a record, dropped
    QByteArray m_big;       // 100000 valid records, 2 MB of report
    QByteArray m_bigReport;

    // Not UTF-8, so QDir cannot even name it for removal.
    const char *m_oddName = "flight-\xff\xfe-\xe9.log";
};

#endif
