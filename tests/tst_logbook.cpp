// SPDX-License-Identifier: GPL-3.0-or-later

// The logbook: logs entered once by their bytes, the flier's columns kept
// through other settings, two writers at once, files that are no logbook,
// the schema's migration, and the list's edits stored. Each against a
// database of the test's own.

#include "ViewSupport.h"

#include "LogTab.h"
#include "Logbook.h"
#include "LogbookKeeper.h"
#include "LogbookTab.h"
#include "LogbookTableModel.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <thread>
#include <unistd.h>

namespace {

// One value a query gives; an invalid QVariant when it gives none.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

} // namespace

class TestLogbook : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneEntryALog();
    void fliersColumnsFollowTheirFlight();
    void twoWritersAtOnce();
    void filesThatAreNoLogbook_data();
    void filesThatAreNoLogbook();
    void migrationAddsAFieldsColumn();
    void listEditsAreStored();

private:
    QString m_trims;
};

void TestLogbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTestFolders();
    m_trims = writeFile(m_dir.filePath(QStringLiteral("trims.log")), loggen::trims());
}

void TestLogbook::cleanupTestCase()
{
    removeCaptures();
}

// The same log opened again, and a copy under another name: one entry
// with its flights once, and both paths where it was seen.
void TestLogbook::oneEntryALog()
{
    const QString file = m_dir.filePath(QStringLiteral("once.sqlite"));
    MainWindow::setLogbookFile(file);
    const QString copy = writeFile(m_dir.filePath(QStringLiteral("trims copy.log")), loggen::trims());
    {
        MainWindow window;
        QVERIFY(openAndWait(window, {m_trims, m_trims, copy}));
        QCOMPARE(window.tabCount(), 3);
        Logbook *logbook = window.logbook()->logbook();
        QVERIFY(logbook);
        const QSqlDatabase db = logbook->database();
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM logs")).toInt(), 1);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM paths")).toInt(), 2);
        QCOMPARE(scalar(db, QStringLiteral("SELECT size FROM logs")).toLongLong(), qint64(loggen::trims().size()));
        // The numbers as the fields table names them, as altlog -F -f csv
        // writes them.
        const QList<QByteArray> csv
            = altlogOutput({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), m_trims})
                  .trimmed()
                  .split('\n');
        const int column = int(csv.at(0).split(',').indexOf("max_height"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT max_height FROM flights WHERE flight = 2")).toDouble(),
            csv.at(2).split(',').at(column).toDouble());
    }
    MainWindow::setLogbookFile(m_dir.filePath(QStringLiteral("logbook.sqlite")));
}

// Other heights find the flights again: the flier's columns stay with the
// flight that starts at the same time, and those of a flight no longer
// found go into the log's notes, not lost.
void TestLogbook::fliersColumnsFollowTheirFlight()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(m_dir.filePath(QStringLiteral("follow.sqlite")), reason), Logbook::Failure::None);
    QVERIFY2(logbook.enter(entryOf(m_trims, loggen::trims()), reason) == Logbook::Write::Stored, qPrintable(reason));
    const QSqlDatabase db = logbook.database();
    const qint64 second = scalar(db, QStringLiteral("SELECT id FROM flights WHERE flight = 2")).toLongLong();
    const qint64 third = scalar(db, QStringLiteral("SELECT id FROM flights WHERE flight = 3")).toLongLong();
    const auto stored = [&](qint64 flight, const char *column, const QVariant &value) {
        return logbook.setFlightColumn(logbook.flightKey(flight), QLatin1String(column), value, reason);
    };
    QCOMPARE(stored(second, "model", QStringLiteral("Ahi")), Logbook::Write::Stored);
    QCOMPARE(stored(second, "trim", QStringLiteral("wash-in +1")), Logbook::Write::Stored);
    QCOMPARE(stored(third, "notes", QStringLiteral("thermal at the edge")), Logbook::Write::Stored);
    QCOMPARE(stored(third, "max_height", 1000), Logbook::Write::Failed);

    // A maximum moves no start: each note stays with its flight.
    FlightRules maxed;
    maxed.roundMaxSeconds = 120;
    QVERIFY2(
        logbook.enter(entryOf(m_trims, loggen::trims(), maxed), reason) == Logbook::Write::Stored, qPrintable(reason));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT model FROM flights WHERE flight = 2")).toString(), QStringLiteral("Ahi"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT notes FROM flights WHERE flight = 3")).toString(),
        QStringLiteral("thermal at the edge"));
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT maxed FROM flights WHERE flight = 2")).toString(), QStringLiteral("yes"));

    // In the air from 60 m: the third flight's top is lower, it is gone,
    // and its note goes to the log's.
    FlightRules high;
    high.aboveTenths = 600;
    const LogbookEntry fewer = entryOf(m_trims, loggen::trims(), high);
    QVERIFY(fewer.flights.size() < 3);
    QVERIFY2(logbook.enter(fewer, reason) == Logbook::Write::Stored, qPrintable(reason));
    const QString notes = scalar(db, QStringLiteral("SELECT notes FROM logs")).toString();
    QVERIFY2(notes.contains(QStringLiteral("thermal at the edge")), qPrintable(notes));
    QVERIFY2(notes.contains(QStringLiteral("Ahi")) == (fewer.flights.empty()), qPrintable(notes));
}

// Two connections, as two windows, each entering its own logs at once:
// every log lands, none is lost to a busy database.
void TestLogbook::twoWritersAtOnce()
{
    const QString file = m_dir.filePath(QStringLiteral("shared.sqlite"));
    {
        Logbook first;
        QString reason;
        QCOMPARE(first.open(file, reason), Logbook::Failure::None);
    }
    std::atomic<int> failures {0};
    const auto writer = [&](int which) {
        Logbook logbook;
        QString reason;
        if (logbook.open(file, reason) != Logbook::Failure::None) {
            ++failures;
            return;
        }
        for (int i = 0; i < 15; ++i) {
            // A log of its own: its bytes differ by the flight's time.
            Points points;
            for (long t = 0; t < 40; ++t)
                points.push_back({36000 + which * 4000 + i * 100 + t, t > 10 && t < 30 ? 900 : 380});
            if (logbook.enter(entryOf(QStringLiteral("/w%1/%2.log").arg(which).arg(i), logOf(points)), reason)
                != Logbook::Write::Stored)
                ++failures;
        }
    };
    std::thread one(writer, 0), two(writer, 1);
    one.join();
    two.join();
    QCOMPARE(failures.load(), 0);
    Logbook check;
    QString reason;
    QCOMPARE(check.open(file, reason), Logbook::Failure::None);
    QCOMPARE(scalar(check.database(), QStringLiteral("SELECT COUNT(*) FROM logs")).toInt(), 30);
    QCOMPARE(scalar(check.database(), QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 30);
}

void TestLogbook::filesThatAreNoLogbook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failure");
    QTest::newRow("another connection holds it locked past the timeout")
        << QStringLiteral("locked") << int(Logbook::Failure::Locked);
    QTest::newRow("a logbook cut short by a full disk or a crash")
        << QStringLiteral("truncated") << int(Logbook::Failure::Broken);
    QTest::newRow("a text file, not SQLite") << QStringLiteral("text") << int(Logbook::Failure::Broken);
    QTest::newRow("an SQLite database of another program: someone else's, never moved")
        << QStringLiteral("other") << int(Logbook::Failure::Other);
    QTest::newRow("a good logbook on a full disk: no broken file, left as it is")
        << QStringLiteral("full") << int(Logbook::Failure::Other);
}

// What is no logbook is said so, in the system's words; a broken file is
// moved aside, never deleted, and a new logbook starts there.
void TestLogbook::filesThatAreNoLogbook()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);
    QString file = m_dir.filePath(kind + QStringLiteral(".sqlite"));
    QSqlDatabase holder;
    const QString holderName = QStringLiteral("holder-") + kind;
    if (kind == QLatin1String("full")) {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs for a full disk needs root");
        const QString disk = m_dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        QProcess mount;
        mount.start(QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m"),
                QStringLiteral("tmpfs"), disk});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            QSKIP("this system does not let the test mount a tmpfs");
        file = disk + QStringLiteral("/logbook.sqlite");
    }
    const auto unmountDisk = qScopeGuard([&] {
        if (kind == QLatin1String("full"))
            QProcess::execute(QStringLiteral("umount"), {QFileInfo(file).path()});
    });
    if (kind == QLatin1String("locked") || kind == QLatin1String("truncated") || kind == QLatin1String("full")) {
        Logbook made;
        QString reason;
        QCOMPARE(made.open(file, reason), Logbook::Failure::None);
        QCOMPARE(made.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    }
    if (kind == QLatin1String("locked")) {
        holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(file);
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        QVERIFY(lock.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY2(lock.exec(QStringLiteral("UPDATE logs SET notes = 'held'")), qPrintable(lock.lastError().text()));
    } else if (kind == QLatin1String("full")) {
        // The disk filled to its last byte, after the logbook was closed:
        // its write-ahead log cannot be made again.
        QFile filler(QFileInfo(file).path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
        filler.close();
    } else if (kind == QLatin1String("truncated")) {
        QFile cut(file);
        QVERIFY(cut.resize(60));
    } else if (kind == QLatin1String("text")) {
        writeFile(file, "date,model,notes\n2026-12-14,Ahi,first flight of the day\n");
    } else {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE contacts (name TEXT)")));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(holderName);
    }
    const QByteArray before = fileBytes(file);
    Logbook logbook;
    logbook.setBusyTimeout(200);
    QString reason;
    QCOMPARE(int(logbook.open(file, reason)), failure);
    QVERIFY2(reason.startsWith(file + QStringLiteral(": ")), qPrintable(reason));
    QVERIFY(!logbook.isOpen());
    if (kind == QLatin1String("locked")) {
        QVERIFY2(reason.contains(QStringLiteral("locked")), qPrintable(reason));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(holderName);
        return;
    }
    // In SQLite's words, and the file untouched.
    QVERIFY2(!reason.contains(QStringLiteral("Unable to")), qPrintable(reason));
    if (failure != int(Logbook::Failure::Broken)) {
        QCOMPARE(fileBytes(file), before);
        return;
    }
    // Moved aside whole, and a logbook anew in its place.
    QVERIFY2(Logbook::moveAside(file, reason), qPrintable(reason));
    const QStringList aside = QDir(m_dir.path()).entryList({kind + QStringLiteral(".sqlite.broken-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileBytes(m_dir.filePath(aside.first())), before);
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
}

// A logbook of the first schema made before a field existed: opened, it
// gains the field's column, and keeps what it held.
void TestLogbook::migrationAddsAFieldsColumn()
{
    const QString file = m_dir.filePath(QStringLiteral("old.sqlite"));
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
        QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
        QSqlQuery query(logbook.database());
        // As the first version wrote it, before the launch height existed.
        for (const char *column : {"launch", "launch_height", "launch_height_hours"})
            QVERIFY2(query.exec(QStringLiteral("ALTER TABLE flights DROP COLUMN %1").arg(QLatin1String(column))),
                qPrintable(query.lastError().text()));
        QCOMPARE(logbook.database().record(QStringLiteral("flights")).indexOf(QStringLiteral("launch_height")), -1);
    }
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
    const QSqlDatabase db = logbook.database();
    QVERIFY(db.record(QStringLiteral("flights")).indexOf(QStringLiteral("launch_height")) >= 0);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), Logbook::schemaVersion);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    FlightRules launch;
    launch.launchSeconds = 20;
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims(), launch), reason), Logbook::Write::Stored);
    QVERIFY(!scalar(db, QStringLiteral("SELECT launch_height FROM flights WHERE flight = 1")).isNull());
}

// The plain list: the flier's columns edited in place are in the database
// at once; the model keeps Qt's rules; a log removed leaves the file.
void TestLogbook::listEditsAreStored()
{
    const QString file = m_dir.filePath(QStringLiteral("list.sqlite"));
    MainWindow::setLogbookFile(file);
    {
        MainWindow window;
        QVERIFY(openAndWait(window, {m_trims}));
        LogbookTab *tab = window.showLogbook();
        LogbookTableModel *model = tab->tableModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 3);
        // Newest first: the last flight of the day on top.
        QCOMPARE(model->index(0, model->columnOf("flight")).data().toString(), QStringLiteral("3"));
        QVERIFY(model->setData(model->index(0, model->columnOf("model")), QStringLiteral("Ahi")));
        QVERIFY(model->setData(model->index(0, model->columnOf("notes")), QStringLiteral("= a thermal")));
        QVERIFY(model->setData(model->index(1, model->columnOf("date")), QStringLiteral("2026-06-01")));
        // Text that is no date is refused, not stored for the chart to put
        // in 1970 and the dates to leave out.
        QSignalSpy refused(model, &LogbookTableModel::failed);
        QVERIFY(!model->setData(model->index(1, model->columnOf("date")), QStringLiteral("the Tuesday after")));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().first().toString().contains(QStringLiteral("is no date: give it as 2026-06-14")),
            qPrintable(refused.first().first().toString()));
        QVERIFY(!model->setData(model->index(0, model->columnOf("duration")), 1));
        // The trims' tab changes its heights: the list follows.
        window.tab(0)->maxBox()->setValue(150);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, model->columnOf("model")).data().toString(), QStringLiteral("Ahi"));
    }
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
    const QSqlDatabase db = logbook.database();
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT model FROM flights WHERE flight = 3")).toString(), QStringLiteral("Ahi"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT notes FROM flights WHERE flight = 3")).toString(),
        QStringLiteral("= a thermal"));
    // The date given, the time of day the log was made kept with it.
    const QString loggedOn = scalar(db, QStringLiteral("SELECT logged_on FROM logs")).toString();
    QCOMPARE(loggedOn.left(11), QStringLiteral("2026-06-01T"));
    QVERIFY2(QDateTime::fromString(loggedOn, Qt::ISODate).isValid(), qPrintable(loggedOn));
    QCOMPARE(scalar(db, QStringLiteral("SELECT date_set FROM logs")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT \"max\" FROM logs")).toInt(), 150);
    QVERIFY(logbook.removeLog(scalar(db, QStringLiteral("SELECT id FROM logs")).toLongLong(), reason));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 0);
    QVERIFY(QFile::exists(m_trims));
    MainWindow::setLogbookFile(m_dir.filePath(QStringLiteral("logbook.sqlite")));
}

QTEST_MAIN(TestLogbook)
#include "tst_logbook.moc"
