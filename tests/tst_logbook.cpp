// SPDX-License-Identifier: GPL-3.0-or-later

// The logbook: logs entered once by their bytes, the flier's columns kept
// through other settings, two writers at once, files that are no logbook,
// the schema's migration, and the list's edits stored. Each against a
// database of the test's own.

#include "SqliteFiles.h"
#include "ViewSupport.h"

#include "LogTab.h"
#include "Logbook.h"
#include "LogbookColumns.h"
#include "LogbookCsv.h"
#include "LogbookFile.h"
#include "LogbookKeeper.h"
#include "LogbookQuery.h"
#include "LogbookTab.h"
#include "LogbookTableModel.h"
#include "TimeText.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

// Each flight's notes as its cell shows them, in the order it flew.
QStringList flightNotes(const Logbook &logbook)
{
    return wordsShown(logbook, QStringLiteral("notes"));
}

// The text of the word record of field anchored on the flights a condition
// over flights f names, as they stand: their own words.
QStringList ownWords(const QSqlDatabase &db, const QString &field, const QString &condition)
{
    QStringList texts;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT w.text FROM words w JOIN flights f ON f.log_id = w.log_id "
                                  "AND f.first_record = w.first_record AND f.last_record = w.last_record "
                                  "WHERE w.field = '%1' AND %2 ORDER BY f.first_record")
                       .arg(field, condition)))
        while (query.next())
            texts << query.value(0).toString();
    return texts;
}

// The schema's version the logbook holds, as its engine keeps it.
int versionOf(const Logbook &logbook)
{
    int version = -1;
    QSqlError error;
    return logbook.engine()->version(logbook.database(), version, error) ? version : -1;
}

// One value a query gives; an invalid QVariant when it gives none.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

// The flights Find shows for text typed.
int foundFor(const QSqlDatabase &db, const QString &text)
{
    LogbookQuery find;
    find.text = text;
    QVariantList values;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*)") + find.fromWhere(values));
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// A logbook of this schema taken back to an older one, as that version of
// the viewer left it: the flights' words in the flights' rows (with their
// folded forms from schema 3 on), no word records and no log versions;
// no folded columns of the logs before schema 3; no flight's records and
// no history in schema 1. An empty string, or what failed.
QString asSchema(Logbook &logbook, int version)
{
    QSqlQuery old(logbook.database());
    QStringList statements;
    for (const char *field : {"model", "trim", "notes"}) {
        const QString column = QStringLiteral("\"%1\"").arg(QLatin1String(field));
        const QString own = QStringLiteral("(SELECT w.%1 FROM words w WHERE w.log_id = flights.log_id AND "
                                           "w.field = '%2' AND w.first_record = flights.first_record AND "
                                           "w.last_record = flights.last_record)");
        statements << QStringLiteral("ALTER TABLE flights ADD COLUMN %1 TEXT NOT NULL DEFAULT ''").arg(column)
                   << QStringLiteral("UPDATE flights SET %1 = COALESCE(%2, '')")
                          .arg(column, own.arg(QStringLiteral("text"), QLatin1String(field)));
        if (version == 3)
            statements << QStringLiteral("ALTER TABLE flights ADD COLUMN %1_folded TEXT NOT NULL DEFAULT ''")
                              .arg(QLatin1String(field))
                       << QStringLiteral("UPDATE flights SET %1_folded = COALESCE(%2, '')")
                              .arg(QLatin1String(field), own.arg(QStringLiteral("folded"), QLatin1String(field)));
    }
    statements << QStringLiteral("DROP TABLE words") << QStringLiteral("ALTER TABLE logs DROP COLUMN version");
    if (version < 3)
        for (const char *column : {"site_folded", "name_folded", "notes_folded"})
            statements << QStringLiteral("ALTER TABLE logs DROP COLUMN %1").arg(QLatin1String(column));
    if (version < 2)
        statements << QStringLiteral("UPDATE flights SET first_record = NULL, last_record = NULL")
                   << QStringLiteral("DELETE FROM entries");
    statements << logbook.engine()->versionStatement(version);
    for (const QString &statement : std::as_const(statements))
        if (!old.exec(statement))
            return statement + QStringLiteral(": ") + old.lastError().text();
    return {};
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
    void locationsThatAreNoFile_data();
    void locationsThatAreNoFile();
    void missingDriverNamed_data();
    void missingDriverNamed();
    void migrationAddsAFieldsColumn();
    void listEditsAreStored();
    void sharedStartSecondsKeepTheirFlights();
    void staleEditorOverAMerge();
    void staleEditorOverLogNotes_data();
    void staleEditorOverLogNotes();
    void staleEditOverASplit();
    void refusedEditOfAFlightGone();
    void settingsMovedKeepEveryWord_data();
    void settingsMovedKeepEveryWord();
    void mergeShowsBothAndEditsItsOwn();
    void fullDiskKeepsTheEdit();
    void csvAndFindTakeEveryWordShown();
    void sortTakesOwnElseEarliest_data();
    void sortTakesOwnElseEarliest();
    void refusedEditsOfOneFirstRecordKeptApart();
    void cutShortKept();
    void oldLogbookKeepsColumnsByStart();
    void oldLogbooksMigrated_data();
    void oldLogbooksMigrated();
    void editAfterAnotherWindowEntered_data();
    void editAfterAnotherWindowEntered();
    void editWaitsOutALock();
    void reopenedLogKeepsItsSettings();
    void backupHoldsEveryRow();
    void twoWindowsOnOneLogbook();
    void failedEntryLeavesNothing();
    void flightsGoWithTheirLog();
    void quitWithEditsWaiting();
    void logWaitsOutALock();
    void oneSharedRecordIsEnough_data();
    void oneSharedRecordIsEnough();
    void newFlightBeforeAKeptOne();
    void numbersKeepTheirType();
    void findFoldsLetters_data();
    void findFoldsLetters();
    void migrationFoldsWhatWasKept();
    void foreignDatabasesUntouched_data();
    void foreignDatabasesUntouched();
    void logbooksMarked_data();
    void logbooksMarked();
    void pagesReadThrough_data();
    void pagesReadThrough();
    void damageFoundAndMovedWithItsLog_data();
    void damageFoundAndMovedWithItsLog();

private:
    // A logbook at file with a write left in its write-ahead log, and page
    // of the file overwritten where it is not 0; false if it cannot be made.
    bool damagedLogbook(const QString &file, int page);

    QString m_trims;
};

void TestLogbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (const QString why = TestLogbooks::why(); !why.isEmpty())
        QSKIP(qPrintable(why));
    useTestFolders();
    m_trims = writeFile(m_dir.filePath(QStringLiteral("trims.log")), loggen::trims());
}

void TestLogbook::cleanupTestCase()
{
    removeCaptures();
    TestLogbooks::stop();
}

// The same log opened again, and a copy under another name: one entry
// with its flights once, and both paths where it was seen.
void TestLogbook::oneEntryALog()
{
    const QString file = logbookAt(QStringLiteral("once.sqlite"));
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
    MainWindow::setLogbookFile(logbookAt(QStringLiteral("logbook.sqlite")));
}

// Other settings find the flights anew and write only their numbers: each
// word stays in its record, byte for byte and at its version, shown on the
// flight that shares its records, and one that shares none with any
// flight in the log's row, the log's own notes never written.
void TestLogbook::fliersColumnsFollowTheirFlight()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("follow.sqlite")), reason), Logbook::Failure::None);
    QVERIFY2(logbook.enter(entryOf(m_trims, loggen::trims()), reason) == Logbook::Write::Stored, qPrintable(reason));
    const QSqlDatabase db = logbook.database();
    const qint64 second = scalar(db, QStringLiteral("SELECT id FROM flights WHERE flight = 2")).toLongLong();
    const qint64 third = scalar(db, QStringLiteral("SELECT id FROM flights WHERE flight = 3")).toLongLong();
    QCOMPARE(
        storeWord(logbook, second, QStringLiteral("model"), QStringLiteral("Ahi"), reason), Logbook::Write::Stored);
    QCOMPARE(storeWord(logbook, second, QStringLiteral("trim"), QStringLiteral("wash-in +1"), reason),
        Logbook::Write::Stored);
    QCOMPARE(storeWord(logbook, third, QStringLiteral("notes"), QStringLiteral("thermal at the edge"), reason),
        Logbook::Write::Stored);
    QCOMPARE(storeWord(logbook, third, QStringLiteral("max_height"), QStringLiteral("1000"), reason),
        Logbook::Write::Failed);
    const QStringList typed = wordRecords(db);
    QCOMPARE(typed.size(), 3);

    // A maximum moves no record: each word shows on its flight as its own.
    FlightRules maxed;
    maxed.roundMaxSeconds = 120;
    QVERIFY2(
        logbook.enter(entryOf(m_trims, loggen::trims(), maxed), reason) == Logbook::Write::Stored, qPrintable(reason));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    QCOMPARE(
        ownWords(db, QStringLiteral("model"), QStringLiteral("f.flight = 2")), QStringList {QStringLiteral("Ahi")});
    QCOMPARE(flightNotes(logbook), QStringList({QString(), QString(), QStringLiteral("thermal at the edge")}));
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT maxed FROM flights WHERE flight = 2")).toString(), QStringLiteral("yes"));
    QCOMPARE(wordRecords(db), typed);

    // In the air from 60 m: the third flight's top is lower, it is gone,
    // and its note shows in the log's row, marked with its flight's start.
    FlightRules high;
    high.aboveTenths = 600;
    const LogbookEntry fewer = entryOf(m_trims, loggen::trims(), high);
    QVERIFY(fewer.flights.size() < 3);
    QVERIFY2(logbook.enter(fewer, reason) == Logbook::Write::Stored, qPrintable(reason));
    QCOMPARE(wordRecords(db), typed);
    const qint64 log = scalar(db, QStringLiteral("SELECT id FROM logs")).toLongLong();
    const QStringList adrift = wordsAdrift(logbook, log);
    const QString thirdAt = clockTime(double(entryOf(m_trims, loggen::trims()).flights.at(2).startSeconds));
    QVERIFY2(adrift.contains(QStringLiteral("thermal at the edge (notes, typed on the flight at %1)").arg(thirdAt)),
        qPrintable(adrift.join(QLatin1Char('|'))));
    QCOMPARE(scalar(db, QStringLiteral("SELECT notes FROM logs")).toString(), QString());
    // Back to the first settings: every word on its own flight again.
    QVERIFY2(logbook.enter(entryOf(m_trims, loggen::trims()), reason) == Logbook::Write::Stored, qPrintable(reason));
    QCOMPARE(flightNotes(logbook), QStringList({QString(), QString(), QStringLiteral("thermal at the edge")}));
    QCOMPARE(wordsAdrift(logbook, log), QStringList());
    QCOMPARE(wordRecords(db), typed);
}

// Two connections, as two windows, each entering its own logs at once:
// every log lands, none is lost to a busy database.
void TestLogbook::twoWritersAtOnce()
{
    const QString file = logbookAt(QStringLiteral("shared.sqlite"));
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
    QTest::newRow("a folder given as the logbook: said so, never moved")
        << QStringLiteral("folder") << int(Logbook::Failure::Other);
}

// What is no logbook is said so, in the system's words; a broken file is
// moved aside, never deleted, and a new logbook starts there.
void TestLogbook::filesThatAreNoLogbook()
{
    SQLITE_ONLY("files that are no database, a full disk, a locked file");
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
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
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

void TestLogbook::locationsThatAreNoFile_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("reason"); // a part of it
    QTest::newRow("a server that cannot be reached: said so, no folder made for it") << QStringLiteral(
        "postgresql://club@db.invalid/season") << QStringLiteral("postgresql://club@db.invalid/season: ");
    QTest::newRow("a URL of another kind: refused, no folder made for it")
        << QStringLiteral("https://example.org/club/logbook.sqlite") << QStringLiteral("names no logbook");
    QTest::newRow("a password never shown back")
        << QStringLiteral("postgresql://club:secret@db/season") << QStringLiteral("postgresql://club:***@db/season");
}

// What names no file is never taken for one: no folder is made after its
// scheme, and the flier reads why.
void TestLogbook::locationsThatAreNoFile()
{
    QFETCH(QString, location);
    QFETCH(QString, reason);
    const QString was = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const auto back = qScopeGuard([&was] { QDir::setCurrent(was); });
    Logbook logbook;
    QString said;
    QCOMPARE(logbook.open(location, said), Logbook::Failure::Other);
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String("secret")), qPrintable(said));
    QVERIFY(!logbook.isOpen());
    const QString scheme = location.section(QLatin1Char('/'), 0, 0);
    QVERIFY2(!QFileInfo::exists(m_dir.filePath(scheme)), qPrintable(scheme));
}

void TestLogbook::missingDriverNamed_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file: SQLite's driver, and Debian's package of it")
        << QStringLiteral("season.sqlite")
        << QStringLiteral("season.sqlite: Qt's SQLite driver is not installed (Debian: libqt%1sql%1-sqlite)")
               .arg(QT_VERSION_MAJOR);
    QTest::newRow("a server: PostgreSQL's driver, and Debian's package of it")
        << QStringLiteral("postgresql://club@db.invalid/season")
        << QStringLiteral("postgresql://club@db.invalid/season: Qt's PostgreSQL driver is not installed "
                          "(Debian: libqt%1sql%1-psql)")
               .arg(QT_VERSION_MAJOR);
}

// Debian packs Qt's SQL drivers apart from Qt SQL: without one the flier
// reads which engine's driver is missing and which package brings it.
// Qt never forgets a driver it has once listed, so the logbook is opened
// in a process of its own whose plugin folders hold none.
void TestLogbook::missingDriverNamed()
{
    QFETCH(QString, location);
    QFETCH(QString, reason);
    static const char child[] = "ALTLOG_TEST_NO_SQL_DRIVERS";
    if (qEnvironmentVariableIsSet(child)) {
        QCoreApplication::setLibraryPaths({m_dir.path()});
        QVERIFY2(QSqlDatabase::drivers().isEmpty(), qPrintable(QSqlDatabase::drivers().join(QLatin1Char(' '))));
        Logbook logbook;
        QString said;
        QCOMPARE(logbook.open(location, said), Logbook::Failure::Other);
        QCOMPARE(said, reason);
        return;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(child), QStringLiteral("1"));
    env.remove(QStringLiteral("ALTLOG_TEST_LOGBOOK"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_dir.path());
    const QString row = QStringLiteral("missingDriverNamed:%1").arg(QLatin1String(QTest::currentDataTag()));
    process.start(QCoreApplication::applicationFilePath(), {row});
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
    QVERIFY2(
        output.contains(
            QStringLiteral("PASS   : TestLogbook::missingDriverNamed(%1)").arg(QLatin1String(QTest::currentDataTag()))),
        qPrintable(output));
}

// A logbook of the first schema made before a field existed: opened, it
// gains the field's column, and keeps what it held.
void TestLogbook::migrationAddsAFieldsColumn()
{
    const QString file = logbookAt(QStringLiteral("old.sqlite"));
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
    QCOMPARE(versionOf(logbook), Logbook::schemaVersion);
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
    const QString file = logbookAt(QStringLiteral("list.sqlite"));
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
        ownWords(db, QStringLiteral("model"), QStringLiteral("f.flight = 3")), QStringList {QStringLiteral("Ahi")});
    QCOMPARE(ownWords(db, QStringLiteral("notes"), QStringLiteral("f.flight = 3")),
        QStringList {QStringLiteral("= a thermal")});
    // The date given, the time of day the log was made kept with it.
    const QString loggedOn = scalar(db, QStringLiteral("SELECT logged_on FROM logs")).toString();
    QCOMPARE(loggedOn.left(11), QStringLiteral("2026-06-01T"));
    QVERIFY2(QDateTime::fromString(loggedOn, Qt::ISODate).isValid(), qPrintable(loggedOn));
    QCOMPARE(scalar(db, QStringLiteral("SELECT date_set FROM logs")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT \"max\" FROM logs")).toInt(), 150);
    QVERIFY(logbook.removeLog(scalar(db, QStringLiteral("SELECT id FROM logs")).toLongLong(), reason));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 0);
    QVERIFY(QFile::exists(m_trims));
    MainWindow::setLogbookFile(logbookAt(QStringLiteral("logbook.sqlite")));
}

// A clock that restarts gives flights 1 and 4 one start second, and so 2
// and 5, 3 and 6: each shows its own notes through a maximum, a reopen and
// a change of Above and back, and nothing goes to the log's notes.
void TestLogbook::sharedStartSecondsKeepTheirFlights()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("restart.sqlite")), reason), Logbook::Failure::None);
    const std::string twice = loggen::trims() + loggen::trims();
    const QString path = m_dir.filePath(QStringLiteral("twice.log"));
    QCOMPARE(logbook.enter(entryOf(path, twice), reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT start_seconds) FROM flights")).toInt(), 3);
    // A flight's records from its first to its last: its airborne ones and
    // the spikes among them.
    QCOMPARE(scalar(db,
                 QStringLiteral("SELECT COUNT(*) FROM flights WHERE last_record - first_record + 1 = "
                                "records + spikes"))
                 .toInt(),
        6);
    const QStringList typed {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
        QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six")};
    QSqlQuery ids(db);
    QVERIFY(ids.exec(QStringLiteral("SELECT id FROM flights ORDER BY first_record")));
    for (const QString &note : typed) {
        QVERIFY(ids.next());
        QCOMPARE(storeWord(logbook, ids.value(0).toLongLong(), QStringLiteral("notes"), note, reason),
            Logbook::Write::Stored);
    }
    ids.finish();
    FlightRules maxed;
    maxed.roundMaxSeconds = 120;
    FlightRules higher;
    higher.aboveTenths = 55;
    const std::vector<std::pair<const char *, FlightRules>> steps {
        {"a maximum set", maxed}, {"opened again", maxed}, {"Above 5.5", higher}, {"Above 5.0 again", {}}};
    for (const auto &[step, rules] : steps) {
        QCOMPARE(logbook.enter(entryOf(path, twice, rules), reason), Logbook::Write::Stored);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 6);
        // Above 5.5 moves the flights' ends: each note shows on its flight,
        // marked with the start of the flight it was typed on.
        QStringList shown = flightNotes(logbook);
        shown.replaceInStrings(QRegularExpression(QStringLiteral(" \\(typed on the flight at .*\\)$")), QString());
        QVERIFY2(shown == typed, qPrintable(QLatin1String(step) + flightNotes(logbook).join(QLatin1Char('|'))));
        QCOMPARE(flightNotes(logbook) == typed, rules.aboveTenths == FlightRules {}.aboveTenths);
        QVERIFY2(scalar(db, QStringLiteral("SELECT notes FROM logs")).toString().isEmpty(), step);
    }
    // The tab lists them as they flew, the last first, not by start second.
    LogbookTab tab(&logbook);
    const LogbookTableModel *model = tab.tableModel();
    QStringList order;
    for (int r = 0; r < model->rowCount(); ++r)
        order << model->index(r, model->columnOf("flight")).data().toString();
    QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("6 5 4 3 2 1"));
}

namespace {

// The fliers' log at Above in tenths and Spike in tenths.
FlightRules rulesOf(int above, int spike = 500)
{
    FlightRules rules;
    rules.aboveTenths = above;
    rules.spikeTenths = spike;
    return rules;
}

// The row of model showing the flight that holds record; -1 for none.
int rowHolding(const LogbookTableModel &model, const QSqlDatabase &db, qint64 record)
{
    for (int r = 0; r < model.rowCount(); ++r) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT 1 FROM flights WHERE id = ? AND first_record <= ? AND last_record >= ?"));
        query.addBindValue(model.flightOf(r));
        query.addBindValue(record);
        query.addBindValue(record);
        if (query.exec() && query.next())
            return r;
    }
    return -1;
}

// The text of the cell of row r of column key, as shown.
QString shownAt(const LogbookTableModel &model, int r, const char *key)
{
    return model.index(r, model.columnOf(key)).data().toString();
}

} // namespace

// Two windows over one logbook, as the fliers in the hall have them: the
// first shows the log in its table (mine), the second enters it with other
// settings and writes (theirs).
struct TwoWindows
{
    Logbook mine, theirs;
    LogbookTableModel model;
    QString path;
    std::string bytes = fliersLog();

    bool open(const QString &file, const FlightRules &rules, const QString &log)
    {
        QString reason;
        path = log;
        if (mine.open(file, reason) != Logbook::Failure::None || theirs.open(file, reason) != Logbook::Failure::None
            || mine.enter(entryOf(path, bytes, rules), reason) != Logbook::Write::Stored) {
            qWarning("%s", qPrintable(reason));
            return false;
        }
        model.setLogbook(&mine);
        return true;
    }
    // Theirs enters the log with rules.
    bool enter(const FlightRules &rules)
    {
        QString reason;
        const bool stored = theirs.enter(entryOf(path, bytes, rules), reason) == Logbook::Write::Stored;
        if (!stored)
            qWarning("%s", qPrintable(reason));
        return stored;
    }
    // Mine opens the editor of the cell of key on the flight that holds
    // record: it reads the cell.
    bool edit(qint64 record, const char *key)
    {
        const int r = rowHolding(model, mine.database(), record);
        opened[record] = r;
        return r >= 0 && model.index(r, model.columnOf(key)).data(Qt::EditRole).isValid();
    }
    // Mine types text into the cell of key on the flight that holds
    // record, and presses Enter.
    bool type(qint64 record, const char *key, const QString &text)
    {
        const auto editor = opened.find(record);
        const int r = editor != opened.end() ? editor->second : rowHolding(model, mine.database(), record);
        if (editor != opened.end())
            opened.erase(editor);
        return r >= 0 && model.setData(model.index(r, model.columnOf(key)), text);
    }
    // The rows of the editors opened, by the record their flight held.
    std::map<qint64, int> opened;
};

// Fault 1: a stale editor on flight 1's notes, after another window merged
// flights 1 and 2, stores what it typed on flight 1's record, and the
// merged flight shows both flights' notes; nothing of flight 2's is lost.
void TestLogbook::staleEditorOverAMerge()
{
    TwoWindows windows;
    QVERIFY(windows.open(
        logbookAt(QStringLiteral("stale-merge.sqlite")), rulesOf(50), m_dir.filePath(QStringLiteral("fliers.log"))));
    QAbstractItemModelTester tester(&windows.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(windows.model.rowCount(), 3);
    QVERIFY(windows.type(121, "notes", QStringLiteral("n1")));
    QVERIFY(windows.type(200, "notes", QStringLiteral("n2")));
    QVERIFY(windows.edit(121, "notes"));
    QVERIFY(windows.enter(rulesOf(20)));
    // Enter in the editor opened before: the rows as mine read them.
    QVERIFY(windows.type(121, "notes", QStringLiteral("n1 EDITED")));
    QCOMPARE(windows.model.refusedEdits(), 0);
    windows.model.refresh();
    QCOMPARE(windows.model.rowCount(), 2);
    const int merged = rowHolding(windows.model, windows.mine.database(), 121);
    QVERIFY(merged >= 0);
    QCOMPARE(shownAt(windows.model, merged, "notes"),
        QStringLiteral("n1 EDITED (typed on the flight at 10:02:01) | n2 (typed on the flight at 10:02:53)"));
    // Its editor holds its own record alone: it has none.
    QCOMPARE(windows.model.index(merged, windows.model.columnOf("notes")).data(Qt::EditRole).toString(), QString());
    QCOMPARE(
        scalar(windows.theirs.database(), QStringLiteral("SELECT COUNT(*) FROM words WHERE text = 'n2'")).toInt(), 1);
}

void TestLogbook::staleEditorOverLogNotes_data()
{
    QTest::addColumn<bool>("theirNotes"); // the other window wrote the log's notes too
    QTest::newRow("another window entered the log with Spike 50: nothing of the log's words moved, mine stored")
        << false;
    QTest::newRow("another window changed the log's notes: mine refused aloud, kept in red beside theirs") << true;
}

// Fault 2: a stale editor of the log's notes never overwrites what another
// window wrote there, and entering writes nothing there to overwrite.
void TestLogbook::staleEditorOverLogNotes()
{
    QFETCH(bool, theirNotes);
    TwoWindows windows;
    QVERIFY(windows.open(logbookAt(QStringLiteral("stale-log-%1.sqlite").arg(int(theirNotes))), rulesOf(50, 1000),
        m_dir.filePath(QStringLiteral("fliers.log"))));
    QString reason;
    const QString digest = QString::fromLatin1(entryOf(windows.path, windows.bytes).digest.toHex());
    QVERIFY(windows.type(546, "notes", QStringLiteral("S-note-2")));
    QVERIFY(windows.edit(121, "log_notes"));
    QVERIFY(windows.enter(rulesOf(50, 500)));
    if (theirNotes)
        QCOMPARE(storeLogWord(windows.theirs, digest, QStringLiteral("notes"), QStringLiteral("theirs"), reason),
            Logbook::Write::Stored);
    QSignalSpy said(&windows.model, &LogbookTableModel::failed);
    QCOMPARE(windows.type(121, "log_notes", QStringLiteral("mine")), true);
    const QString stored = scalar(windows.theirs.database(), QStringLiteral("SELECT notes FROM logs")).toString();
    QCOMPARE(stored, theirNotes ? QStringLiteral("theirs") : QStringLiteral("mine"));
    QCOMPARE(windows.model.refusedEdits(), theirNotes ? 1 : 0);
    QCOMPARE(said.size(), theirNotes ? 1 : 0);
    // Read again, as the tab does once the other window wrote.
    windows.model.refresh();
    const int r = rowHolding(windows.model, windows.mine.database(), 121);
    const QModelIndex cell = windows.model.index(r, windows.model.columnOf("log_notes"));
    // The flight gone with Spike 50 has its note in the log's row.
    QVERIFY2(cell.data().toString().contains(QStringLiteral("S-note-2 (notes, typed on the flight at 10:09:10)")),
        qPrintable(cell.data().toString()));
    if (!theirNotes)
        return;
    QVERIFY2(cell.data().toString().startsWith(QStringLiteral("mine (not stored; now \"theirs\")")),
        qPrintable(cell.data().toString()));
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(cell.data(Qt::EditRole).toString(), QStringLiteral("mine"));
    // Stored once the flier confirms it, over theirs as shown.
    QVERIFY(windows.model.setData(cell, QStringLiteral("mine")));
    QCOMPARE(
        scalar(windows.theirs.database(), QStringLiteral("SELECT notes FROM logs")).toString(), QStringLiteral("mine"));
    QCOMPARE(windows.model.refusedEdits(), 0);
}

// Fault 5: a stale edit typed on the merged flight lands on the records
// it was typed on, and so shows on both halves once the flight is split,
// marked, never on one half as if typed there.
void TestLogbook::staleEditOverASplit()
{
    TwoWindows windows;
    QVERIFY(windows.open(
        logbookAt(QStringLiteral("stale-split.sqlite")), rulesOf(20), m_dir.filePath(QStringLiteral("fliers.log"))));
    QCOMPARE(windows.model.rowCount(), 2);
    QVERIFY(windows.edit(121, "notes"));
    QVERIFY(windows.enter(rulesOf(50)));
    QVERIFY(windows.type(121, "notes", QStringLiteral("X2")));
    const QSqlDatabase db = windows.theirs.database();
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT first_record || '-' || last_record FROM words WHERE text = 'X2'")).toString(),
        QStringLiteral("121-389"));
    QCOMPARE(flightNotes(windows.theirs),
        QStringList({QStringLiteral("X2 (typed on the flight at 10:02:01)"),
            QStringLiteral("X2 (typed on the flight at 10:02:01)"), QString()}));
}

// Fault 6: an edit refused on a flight that is gone under the settings
// now stays in its log's row, in red beside the text as it is, until the
// flier stores or drops it.
void TestLogbook::refusedEditOfAFlightGone()
{
    TwoWindows windows;
    QVERIFY(windows.open(logbookAt(QStringLiteral("refused-gone.sqlite")), rulesOf(50, 1000),
        m_dir.filePath(QStringLiteral("fliers.log"))));
    QCOMPARE(windows.model.rowCount(), 4);
    QVERIFY(windows.edit(546, "notes"));
    // Theirs types on the lone record's flight, then sets Spike 50.
    const qint64 lone
        = scalar(windows.theirs.database(), QStringLiteral("SELECT id FROM flights WHERE first_record = last_record"))
              .toLongLong();
    QString reason;
    QCOMPARE(storeWord(windows.theirs, lone, QStringLiteral("notes"), QStringLiteral("theirs"), reason),
        Logbook::Write::Stored);
    QVERIFY(windows.enter(rulesOf(50, 500)));
    QSignalSpy said(&windows.model, &LogbookTableModel::failed);
    QVERIFY(windows.type(546, "notes", QStringLiteral("mine")));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().first().toString().contains(QStringLiteral("\"mine\" was not stored")),
        qPrintable(said.first().first().toString()));
    QCOMPARE(windows.model.refusedEdits(), 1);
    windows.model.refresh();
    QCOMPARE(windows.model.rowCount(), 3);
    for (int r = 0; r < windows.model.rowCount(); ++r) {
        const QModelIndex cell = windows.model.index(r, windows.model.columnOf("log_notes"));
        QVERIFY2(cell.data().toString().contains(
                     QStringLiteral("mine (notes, typed on the flight at 10:09:10): not stored; now \"theirs\"")),
            qPrintable(cell.data().toString()));
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    }
    const std::vector<LogbookTableModel::Choice> choices
        = windows.model.choicesAt(windows.model.index(0, windows.model.columnOf("log_notes")));
    const auto store = std::find_if(choices.begin(), choices.end(),
        [](const LogbookTableModel::Choice &choice) { return choice.act == LogbookTableModel::Choice::Act::Store; });
    QVERIFY(store != choices.end());
    QVERIFY(windows.model.choose(*store));
    QCOMPARE(windows.model.refusedEdits(), 0);
    QCOMPARE(
        scalar(windows.theirs.database(), QStringLiteral("SELECT text FROM words")).toString(), QStringLiteral("mine"));
}

void TestLogbook::settingsMovedKeepEveryWord_data()
{
    QTest::addColumn<QList<int>>("aboves"); // entered in turn, in tenths
    QTest::addColumn<QStringList>("notes"); // each flight's at the end
    QTest::addColumn<QStringList>("adrift");
    QTest::newRow("Above 5, 2 and 5 again: every word back on its own flight, exactly as typed (fault 8)")
        << QList<int> {50, 20, 50}
        << QStringList {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")} << QStringList();
    QTest::newRow("Above 5 then 6: every word on the flight it was typed on, marked")
        << QList<int> {50, 60}
        << QStringList {QStringLiteral("one (typed on the flight at 10:02:01)"),
               QStringLiteral("two (typed on the flight at 10:02:53)"),
               QStringLiteral("three (typed on the flight at 10:11:41)")}
        << QStringList();
    QTest::newRow("Above 2: the merged flight shows both, the third its own, its end moved")
        << QList<int> {20}
        << QStringList {QStringLiteral("one (typed on the flight at 10:02:01) | two (typed on the flight at 10:02:53)"),
               QStringLiteral("three (typed on the flight at 10:11:41)")}
        << QStringList();
    QTest::newRow("Above 60: only flight 2's top is in the air, flights 1 and 3 gone to the log's row")
        << QList<int> {600} << QStringList {QStringLiteral("two (typed on the flight at 10:02:53)")}
        << QStringList {QStringLiteral("one (notes, typed on the flight at 10:02:01)"),
               QStringLiteral("three (notes, typed on the flight at 10:11:41)")};
}

// Entering anew with other settings writes no word: each stays on the
// records it was typed on and shows wherever they are.
void TestLogbook::settingsMovedKeepEveryWord()
{
    QFETCH(QList<int>, aboves);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, adrift);
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(
                 logbookAt(QStringLiteral("moved-%1.sqlite").arg(qHash(QString::fromLatin1(QTest::currentDataTag())))),
                 reason),
        Logbook::Failure::None);
    const QString path = m_dir.filePath(QStringLiteral("fliers.log"));
    const std::string bytes = fliersLog();
    QCOMPARE(logbook.enter(entryOf(path, bytes), reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT first_record || '-' || last_record FROM flights WHERE flight = 1"))
                 .toString(),
        QStringLiteral("121-157"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT first_record || '-' || last_record FROM flights WHERE flight = 2"))
                 .toString(),
        QStringLiteral("172-370"));
    QSqlQuery ids(db);
    QVERIFY(ids.exec(QStringLiteral("SELECT id FROM flights ORDER BY first_record")));
    for (const char *note : {"one", "two", "three"}) {
        QVERIFY(ids.next());
        const qint64 id = ids.value(0).toLongLong();
        QCOMPARE(storeWord(logbook, id, QStringLiteral("notes"), QLatin1String(note), reason), Logbook::Write::Stored);
    }
    ids.finish();
    const QStringList typed = wordRecords(db);
    for (const int above : aboves)
        QCOMPARE(logbook.enter(entryOf(path, bytes, rulesOf(above)), reason), Logbook::Write::Stored);
    QCOMPARE(flightNotes(logbook), notes);
    QCOMPARE(wordsAdrift(logbook, scalar(db, QStringLiteral("SELECT id FROM logs")).toLongLong()), adrift);
    QCOMPARE(wordRecords(db), typed);
    QCOMPARE(scalar(db, QStringLiteral("SELECT notes FROM logs")).toString(), QString());
}

// A cell of a merged flight shows both flights' words, its editor holds
// its own record alone, and what is typed there is a record of its own;
// a word typed on another flight is removed only when the flier says so.
void TestLogbook::mergeShowsBothAndEditsItsOwn()
{
    TwoWindows windows;
    QVERIFY(windows.open(
        logbookAt(QStringLiteral("merge-own.sqlite")), rulesOf(50), m_dir.filePath(QStringLiteral("fliers.log"))));
    QVERIFY(windows.type(121, "model", QStringLiteral("Ahi")));
    QVERIFY(windows.type(200, "model", QStringLiteral("Lisa")));
    QVERIFY(windows.enter(rulesOf(20)));
    windows.model.refresh();
    QAbstractItemModelTester tester(&windows.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int merged = rowHolding(windows.model, windows.mine.database(), 121);
    const QModelIndex cell = windows.model.index(merged, windows.model.columnOf("model"));
    QCOMPARE(cell.data().toString(),
        QStringLiteral("Ahi (typed on the flight at 10:02:01) | Lisa (typed on the flight at 10:02:53)"));
    QVERIFY2(cell.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Lisa (typed on the flight at 10:02:53)")),
        qPrintable(cell.data(Qt::ToolTipRole).toString()));
    QCOMPARE(cell.data(Qt::EditRole).toString(), QString());
    QVERIFY(windows.model.setData(cell, QStringLiteral("Ahi-Lisa")));
    QCOMPARE(windows.model.index(merged, windows.model.columnOf("model")).data().toString(),
        QStringLiteral("Ahi-Lisa | Ahi (typed on the flight at 10:02:01) | Lisa (typed on the flight at 10:02:53)"));
    QCOMPARE(scalar(windows.theirs.database(), QStringLiteral("SELECT COUNT(*) FROM words")).toInt(), 3);
    std::vector<LogbookTableModel::Choice> choices
        = windows.model.choicesAt(windows.model.index(merged, windows.model.columnOf("model")));
    QCOMPARE(choices.size(), std::size_t(2));
    QCOMPARE(choices[1].text, QStringLiteral("Remove \"Lisa (typed on the flight at 10:02:53)\""));
    QVERIFY(windows.model.choose(choices[1]));
    QCOMPARE(windows.model.index(merged, windows.model.columnOf("model")).data().toString(),
        QStringLiteral("Ahi-Lisa | Ahi (typed on the flight at 10:02:01)"));
    QCOMPARE(
        scalar(windows.theirs.database(), QStringLiteral("SELECT COUNT(*) FROM words WHERE text = 'Lisa'")).toInt(), 0);
}

// Fault 7: a disk that fills up keeps the edit waiting in its cell, said
// so, and it is stored once there is room.
void TestLogbook::fullDiskKeepsTheEdit()
{
    SQLITE_ONLY("a full disk under an SQLite file");
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs for a full disk needs root");
    const QString disk = m_dir.filePath(QStringLiteral("small disk"));
    QVERIFY(QDir().mkpath(disk));
    QProcess mount;
    mount.start(QStringLiteral("mount"),
        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=2m"),
            QStringLiteral("tmpfs"), disk});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("this system does not let the test mount a tmpfs");
    const auto unmount = qScopeGuard([&disk] { QProcess::execute(QStringLiteral("umount"), {disk}); });
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(disk + QStringLiteral("/logbook.sqlite"), reason), Logbook::Failure::None);
        QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
        LogbookTableModel model;
        model.setLogbook(&logbook);
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
        filler.close();
        // A long note: pages the write-ahead log has no room for.
        const QString note = QStringLiteral("a long note ").repeated(2000);
        const QModelIndex cell = model.index(0, model.columnOf("notes"));
        QSignalSpy said(&model, &LogbookTableModel::failed);
        QVERIFY(model.setData(cell, note));
        QCOMPARE(model.fullEdits(), 1);
        QCOMPARE(cell.data(Qt::EditRole).toString(), note);
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().italic());
        QVERIFY2(cell.data(Qt::ToolTipRole).toString().contains(QStringLiteral("disk")),
            qPrintable(cell.data(Qt::ToolTipRole).toString()));
        QCOMPARE(said.size(), 0);
        QVERIFY(filler.remove());
        QTRY_COMPARE_WITH_TIMEOUT(model.waitingEdits(), 0, 10000);
        QCOMPARE(
            ownWords(logbook.database(), QStringLiteral("notes"), QStringLiteral("f.flight = 3")), QStringList {note});
    }
}

void TestLogbook::sortTakesOwnElseEarliest_data()
{
    QTest::addColumn<qint64>("firstAfter"); // the first record of the first flight found anew
    QTest::addColumn<QString>("order");     // the flights' words by model, going up
    QTest::newRow("its own record first, over one of the same first record typed before: ahi, not zz")
        << 10LL << QStringLiteral(" | ahi");
    QTest::newRow("no record of its own, its first record the last of a word's: that word, zz")
        << 20LL << QStringLiteral(" | zz");
    QTest::newRow("the record after: none shown, so none to sort by") << 21LL << QStringLiteral(" | ");
}

// The sort by a word's column takes the flight's own record, else the
// earliest it shows: a word that shares a single record with it counts.
void TestLogbook::sortTakesOwnElseEarliest()
{
    QFETCH(qint64, firstAfter);
    QFETCH(QString, order);
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("sort-%1.sqlite").arg(firstAfter)), reason), Logbook::Failure::None);
    LogbookEntry entry = entryOf(m_trims, loggen::trims());
    entry.flights.resize(2);
    entry.spans = {{0, 5}, {10, 20}};
    QCOMPARE(logbook.enter(entry, reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    QCOMPARE(
        storeWord(logbook, scalar(db, QStringLiteral("SELECT id FROM flights WHERE first_record = 10")).toLongLong(),
            QStringLiteral("model"), QStringLiteral("zz"), reason),
        Logbook::Write::Stored);
    entry.rules.launchSeconds = 20;
    entry.spans = {{std::uint64_t(firstAfter), 30}, {40, 50}};
    QCOMPARE(logbook.enter(entry, reason), Logbook::Write::Stored);
    if (firstAfter == 10)
        QCOMPARE(storeWord(logbook,
                     scalar(db, QStringLiteral("SELECT id FROM flights WHERE first_record = 10")).toLongLong(),
                     QStringLiteral("model"), QStringLiteral("ahi"), reason),
            Logbook::Write::Stored);
    LogbookQuery byModel;
    byModel.sortKey = QStringLiteral("model");
    byModel.order = Qt::AscendingOrder;
    QVariantList values;
    QSqlQuery sorted(db);
    QVERIFY(sorted.prepare(
        byModel.select(QLatin1String(logbookColumns()[std::size_t(logbookColumnOf("model"))].select), values)));
    QVERIFY2(sorted.exec(), qPrintable(sorted.lastError().text()));
    QStringList models;
    while (sorted.next())
        models << sorted.value(0).toString();
    // The flight of records 40 to 50 shows nothing, and sorts first.
    QCOMPARE(models.join(QStringLiteral(" | ")), order);
}

// Two edits refused on flights of one first record, the merged one's and,
// once the settings split it, its first half's: both stay held, each
// named by its own records, neither taking the other's place.
void TestLogbook::refusedEditsOfOneFirstRecordKeptApart()
{
    TwoWindows windows;
    QVERIFY(windows.open(
        logbookAt(QStringLiteral("refused-apart.sqlite")), rulesOf(20), m_dir.filePath(QStringLiteral("fliers.log"))));
    QString reason;
    const auto theirsOn = [&windows, &reason](qint64 record, const QString &text) {
        const qint64 flight = scalar(windows.theirs.database(),
            QStringLiteral("SELECT id FROM flights WHERE first_record <= %1 AND last_record >= %1").arg(record))
                                  .toLongLong();
        return storeWord(windows.theirs, flight, QStringLiteral("notes"), text, reason);
    };
    QVERIFY(windows.edit(121, "notes"));
    QCOMPARE(theirsOn(121, QStringLiteral("theirs merged")), Logbook::Write::Stored);
    QVERIFY(windows.type(121, "notes", QStringLiteral("mine merged")));
    QVERIFY(windows.enter(rulesOf(50)));
    windows.model.refresh();
    QVERIFY(windows.edit(121, "notes"));
    QCOMPARE(theirsOn(121, QStringLiteral("theirs first")), Logbook::Write::Stored);
    QVERIFY(windows.type(121, "notes", QStringLiteral("mine first")));
    QCOMPARE(windows.model.refusedEdits(), 2);
    const int r = rowHolding(windows.model, windows.mine.database(), 121);
    const QModelIndex first = windows.model.index(r, windows.model.columnOf("notes"));
    QCOMPARE(first.data(Qt::EditRole).toString(), QStringLiteral("mine first"));
    // The merged flight's, not found now, in the log's row.
    QVERIFY2(windows.model.index(r, windows.model.columnOf("log_notes"))
                 .data()
                 .toString()
                 .contains(QStringLiteral("mine merged (notes, typed on the flight at 10:02:01): not stored")),
        qPrintable(windows.model.index(r, windows.model.columnOf("log_notes")).data().toString()));
}

// A capture whose writing failed is kept as cut short, and a file whole.
void TestLogbook::cutShortKept()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("cut-short.sqlite")), reason), Logbook::Failure::None);
    LogbookEntry whole = entryOf(m_trims, loggen::trims());
    LogbookEntry cut = entryOf(m_dir.filePath(QStringLiteral("cut.log")), loggen::trims(3600));
    cut.cutShort = true;
    QCOMPARE(logbook.enter(whole, reason), Logbook::Write::Stored);
    QCOMPARE(logbook.enter(cut, reason), Logbook::Write::Stored);
    QCOMPARE(scalar(logbook.database(), QStringLiteral("SELECT COUNT(*) FROM logs WHERE cut_short = 1")).toInt(), 1);
    QCOMPARE(scalar(logbook.database(), QStringLiteral("SELECT name FROM logs WHERE cut_short = 1")).toString(),
        QStringLiteral("cut.log"));
}

// The csv writes what each flight shows, a single record as its text and
// several each marked with its flight, and a log's row its words adrift;
// Find finds a flight by every word record it shows, and a log by those
// in its row.
void TestLogbook::csvAndFindTakeEveryWordShown()
{
    TwoWindows windows;
    QVERIFY(windows.open(
        logbookAt(QStringLiteral("csv-find.sqlite")), rulesOf(50), m_dir.filePath(QStringLiteral("fliers.log"))));
    QVERIFY(windows.type(121, "model", QStringLiteral("Ahi")));
    QVERIFY(windows.type(200, "model", QStringLiteral("Lisa")));
    QVERIFY(windows.type(700, "notes", QStringLiteral("=calm")));
    QVERIFY(windows.enter(rulesOf(20)));
    const QSqlDatabase db = windows.mine.database();
    const auto csvCells = [&db](const char *key) {
        LogbookQuery all;
        all.order = Qt::AscendingOrder;
        QByteArray csv;
        QString reason;
        if (!logbookCsv(db, all, csv, reason))
            return QStringList {reason};
        QList<QByteArray> lines = csv.split('\n');
        const QList<QByteArray> header = lines.takeFirst().split(',');
        const int column = int(header.indexOf(key));
        // The last column to the line's end, its commas within quotes.
        const int to = column == int(header.size()) - 1 ? -1 : column;
        QStringList cells;
        for (const QByteArray &line : std::as_const(lines))
            if (!line.isEmpty())
                cells << QString::fromUtf8(line).section(QLatin1Char(','), column, to);
        return cells;
    };
    // The merged flight shows both models; the third flight, its end moved,
    // its note alone, guarded as a formula.
    QCOMPARE(csvCells("model").join(QLatin1Char('/')),
        QStringLiteral("Ahi (typed on the flight at 10:02:01) | Lisa (typed on the flight at 10:02:53)/"));
    QCOMPARE(csvCells("notes"), QStringList({QString(), QStringLiteral("\"'=calm\"")}));
    QCOMPARE(foundFor(db, QStringLiteral("lisa")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("calm")), 1);
    // A word typed on the merged flight: both halves show it, the third
    // flight does not.
    windows.model.refresh();
    QVERIFY(windows.type(121, "trim", QStringLiteral("wash-in")));
    QVERIFY(windows.enter(rulesOf(50)));
    QCOMPARE(foundFor(db, QStringLiteral("wash")), 2);
    QCOMPARE(foundFor(db, QStringLiteral("AHI")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("lisa")), 1);
    // Flights 1 and 3 below Above 60: their words in the log's row, which
    // Find finds as the log's.
    QVERIFY(windows.enter(rulesOf(600)));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 1);
    QCOMPARE(foundFor(db, QStringLiteral("ahi")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("calm")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("nothing typed")), 0);
    QCOMPARE(csvCells("log_notes"),
        QStringList {QStringLiteral("\"Ahi (model, typed on the flight at 10:02:01) | =calm (notes, typed on the "
                                    "flight at 10:11:41)\"")});
}

// A logbook written before flights were known by their records: opened,
// each flight's words are records that name its row, and shown there; on
// the log's first entry they are anchored to the flight of their start
// second, first come first served, so that flights 1 and 4 of a restarted
// clock each keep their own.
void TestLogbook::oldLogbookKeepsColumnsByStart()
{
    const QString file = logbookAt(QStringLiteral("schema1.sqlite"));
    const std::string twice = loggen::trims() + loggen::trims();
    const QString path = m_dir.filePath(QStringLiteral("twice.log"));
    const QStringList typed {QStringLiteral("flight 1"), QStringLiteral("flight 2"), QStringLiteral("flight 3"),
        QStringLiteral("flight 4"), QStringLiteral("flight 5"), QStringLiteral("flight 6")};
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
        QCOMPARE(logbook.enter(entryOf(path, twice), reason), Logbook::Write::Stored);
        QSqlQuery ids(logbook.database());
        QVERIFY(ids.exec(QStringLiteral("SELECT id FROM flights ORDER BY first_record")));
        for (const QString &note : typed) {
            QVERIFY(ids.next());
            QCOMPARE(storeWord(logbook, ids.value(0).toLongLong(), QStringLiteral("notes"), note, reason),
                Logbook::Write::Stored);
        }
        ids.finish();
        QCOMPARE(asSchema(logbook, 1), QString());
    }
    Logbook logbook;
    QString reason;
    QVERIFY2(logbook.open(file, reason) == Logbook::Failure::None, qPrintable(reason));
    const QSqlDatabase db = logbook.database();
    QCOMPARE(versionOf(logbook), Logbook::schemaVersion);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM words WHERE first_record IS NULL")).toInt(), 6);
    // By their rows until the log is entered again.
    QStringList byRow = flightNotes(logbook);
    byRow.sort();
    QCOMPARE(byRow, typed);
    FlightRules maxed;
    maxed.roundMaxSeconds = 120;
    QCOMPARE(logbook.enter(entryOf(path, twice, maxed), reason), Logbook::Write::Stored);
    QCOMPARE(flightNotes(logbook), typed);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights WHERE first_record IS NULL")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM words WHERE first_record IS NULL")).toInt(), 0);
    QVERIFY(scalar(db, QStringLiteral("SELECT notes FROM logs")).toString().isEmpty());
}

void TestLogbook::oldLogbooksMigrated_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("schema 1: no records, the words by the row, anchored at the first entering") << 1;
    QTest::newRow("schema 2: records, no folded words") << 2;
    QTest::newRow("schema 3: the words and their folded forms in the flights' rows") << 3;
}

// A logbook kept so far is brought up on open in one transaction, each
// flight's words a record anchored to that flight's records, on its flight
// as typed, found by Find, and the log's notes as they were.
void TestLogbook::oldLogbooksMigrated()
{
    QFETCH(int, version);
    const QString file = logbookAt(QStringLiteral("migrated-%1.sqlite").arg(version));
    const QString path = m_dir.filePath(QStringLiteral("fliers.log"));
    const std::string bytes = fliersLog();
    const QStringList models {QStringLiteral("Ahi"), QStringLiteral("Jürg's Lisa"), QString()};
    const QStringList notes {QStringLiteral("n1"), QString(), QStringLiteral("été, n3")};
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
        QCOMPARE(logbook.enter(entryOf(path, bytes), reason), Logbook::Write::Stored);
        QSqlQuery ids(logbook.database());
        QVERIFY(ids.exec(QStringLiteral("SELECT id FROM flights ORDER BY first_record")));
        for (int i = 0; ids.next(); ++i) {
            QCOMPARE(storeWord(logbook, ids.value(0).toLongLong(), QStringLiteral("model"), models[i], reason),
                Logbook::Write::Stored);
            QCOMPARE(storeWord(logbook, ids.value(0).toLongLong(), QStringLiteral("notes"), notes[i], reason),
                Logbook::Write::Stored);
        }
        ids.finish();
        QCOMPARE(storeLogWord(logbook, QString::fromLatin1(entryOf(path, bytes).digest.toHex()),
                     QStringLiteral("notes"), QStringLiteral("windy"), reason),
            Logbook::Write::Stored);
        QCOMPARE(asSchema(logbook, version), QString());
    }
    Logbook logbook;
    QString reason;
    QVERIFY2(logbook.open(file, reason) == Logbook::Failure::None, qPrintable(reason));
    const QSqlDatabase db = logbook.database();
    QCOMPARE(versionOf(logbook), Logbook::schemaVersion);
    QCOMPARE(scalar(db, QStringLiteral("SELECT notes FROM logs")).toString(), QStringLiteral("windy"));
    QVERIFY(db.record(QStringLiteral("flights")).indexOf(QStringLiteral("notes")) < 0);
    if (version == 1)
        QCOMPARE(logbook.enter(entryOf(path, bytes), reason), Logbook::Write::Stored);
    QCOMPARE(wordsShown(logbook, QStringLiteral("model")), models);
    QCOMPARE(flightNotes(logbook), notes);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM words")).toInt(), 4);
    QCOMPARE(foundFor(db, QStringLiteral("jurg")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("ETE")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("windy")), 3);
}

void TestLogbook::editAfterAnotherWindowEntered_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("result");
    QTest::newRow("entered again with a maximum: stored on the flight's records")
        << QStringLiteral("maximum") << int(Logbook::Write::Stored);
    QTest::newRow("entered again so the flight starts elsewhere: stored on the records it was typed on")
        << QStringLiteral("higher") << int(Logbook::Write::Stored);
    QTest::newRow("another window stored a word on the flight meanwhile: refused, theirs kept")
        << QStringLiteral("typed") << int(Logbook::Write::Changed);
    QTest::newRow("another window changed the word read: refused, theirs kept")
        << QStringLiteral("changed") << int(Logbook::Write::Changed);
    QTest::newRow("another window removed the word read: refused")
        << QStringLiteral("removed") << int(Logbook::Write::Gone);
    QTest::newRow("removed, and another log entered on its ids: refused, never on that log")
        << QStringLiteral("replaced") << int(Logbook::Write::Gone);
}

// A window's edit names the word record it read and its version, or the
// records of the flight as it stood for a new one: after another window
// wrote, it lands there or is refused, never on another record or log.
void TestLogbook::editAfterAnotherWindowEntered()
{
    QFETCH(QString, other);
    QFETCH(int, result);
    const QString file = logbookAt(QStringLiteral("windows-%1.sqlite").arg(other));
    Logbook mine, theirs;
    QString reason;
    QCOMPARE(mine.open(file, reason), Logbook::Failure::None);
    QCOMPARE(theirs.open(file, reason), Logbook::Failure::None);
    QCOMPARE(mine.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    const qint64 second
        = scalar(mine.database(), QStringLiteral("SELECT id FROM flights WHERE flight = 2")).toLongLong();
    if (other == QLatin1String("changed") || other == QLatin1String("removed"))
        QCOMPARE(storeWord(mine, second, QStringLiteral("notes"), QStringLiteral("as read"), reason),
            Logbook::Write::Stored);
    const LogbookWordKey key = mine.wordKey(second, QStringLiteral("notes"));
    QVERIFY(!key.firstRecord.isNull());
    FlightRules rules;
    LogbookWordNow now;
    if (other == QLatin1String("maximum")) {
        rules.roundMaxSeconds = 120;
        QCOMPARE(theirs.enter(entryOf(m_trims, loggen::trims(), rules), reason), Logbook::Write::Stored);
    } else if (other == QLatin1String("higher")) {
        rules.aboveTenths = 200;
        QCOMPARE(theirs.enter(entryOf(m_trims, loggen::trims(), rules), reason), Logbook::Write::Stored);
    } else if (other == QLatin1String("typed") || other == QLatin1String("changed")) {
        QCOMPARE(storeWord(theirs, second, QStringLiteral("notes"), QStringLiteral("theirs"), reason),
            Logbook::Write::Stored);
    } else if (other == QLatin1String("removed")) {
        QCOMPARE(theirs.removeWord(key.id, key.version, now, reason), Logbook::Write::Stored);
    } else {
        QVERIFY(theirs.removeLog(theirs.logOf(entryOf(m_trims, loggen::trims()).digest), reason));
        const QString shifted = m_dir.filePath(QStringLiteral("shifted.log"));
        QCOMPARE(theirs.enter(entryOf(shifted, loggen::trims(3600)), reason), Logbook::Write::Stored);
    }
    QCOMPARE(int(mine.setWord(key, QStringLiteral("typed in mine"), now, reason)), result);
    const QSqlDatabase db = theirs.database();
    const int landed = scalar(db, QStringLiteral("SELECT COUNT(*) FROM words WHERE text = 'typed in mine'")).toInt();
    QCOMPARE(landed, result == int(Logbook::Write::Stored) ? 1 : 0);
    if (landed) {
        QCOMPARE(scalar(db, QStringLiteral("SELECT first_record FROM words WHERE text = 'typed in mine'")),
            QVariant(key.firstRecord.toLongLong()));
        return;
    }
    QVERIFY2(reason.contains(QStringLiteral("another window")), qPrintable(reason));
    QCOMPARE(now.text, result == int(Logbook::Write::Changed) ? QStringLiteral("theirs") : QString());
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM words WHERE text = 'theirs'")).toInt(),
        result == int(Logbook::Write::Changed) ? 1 : 0);
}

// Another program holds the logbook longer than a write waits: the edit
// waits in its cell, shown, and lands once the lock is let go.
void TestLogbook::editWaitsOutALock()
{
    const QString file = logbookAt(QStringLiteral("held.sqlite"));
    Logbook logbook;
    logbook.setBusyTimeout(200);
    QString reason;
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    LogbookTableModel model;
    model.setLogbook(&logbook);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    LogbookHolder holder(file, QStringLiteral("edit-holder"));
    QVERIFY(holder.holds());
    const QModelIndex model0 = model.index(0, model.columnOf("model"));
    const QModelIndex site = model.index(0, model.columnOf("site"));
    QSignalSpy failed(&model, &LogbookTableModel::failed);
    QVERIFY(model.setData(model0, QStringLiteral("Ahi")));
    QVERIFY(model.setData(site, QStringLiteral("Lakeside")));
    QCOMPARE(model.waitingEdits(), 2);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(model0.data().toString(), QStringLiteral("Ahi"));
    QVERIFY(!model0.data(Qt::ToolTipRole).toString().isEmpty());
    QVERIFY(model0.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(
        holder.value(QStringLiteral("SELECT COUNT(*) FROM words WHERE field = 'model' AND text = 'Ahi'")).toInt(), 0);
    // Held past the timeout many times over, then let go.
    QTest::qWait(1500);
    QCOMPARE(model.waitingEdits(), 2);
    QVERIFY(holder.release());
    QTRY_COMPARE_WITH_TIMEOUT(model.waitingEdits(), 0, 10000);
    QCOMPARE(
        holder.value(QStringLiteral("SELECT COUNT(*) FROM words WHERE field = 'model' AND text = 'Ahi'")).toInt(), 1);
    QCOMPARE(holder.value(QStringLiteral("SELECT site FROM logs")).toString(), QStringLiteral("Lakeside"));
    QVERIFY(model0.data(Qt::ToolTipRole).isNull());
    QVERIFY(!model0.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(failed.size(), 0);
}

// A log opened again opens with the settings it was kept with, in its
// tab's boxes, and is not entered again for it.
void TestLogbook::reopenedLogKeepsItsSettings()
{
    freshLogbook();
    {
        MainWindow window;
        QVERIFY(openAndWait(window, {m_trims}));
        window.tab(0)->aboveBox()->setValue(8.0);
        window.tab(0)->maxBox()->setValue(180);
    }
    MainWindow window;
    QVERIFY(openAndWait(window, {m_trims}));
    const QSqlDatabase db = window.logbook()->logbook()->database();
    const int entries = scalar(db, QStringLiteral("SELECT COUNT(*) FROM entries")).toInt();
    QCOMPARE(window.tab(0)->aboveBox()->value(), 8.0);
    QCOMPARE(window.tab(0)->maxBox()->value(), 180);
    QCOMPARE(window.tab(0)->model().rules().roundMaxSeconds, 180u);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights WHERE maxed IS NOT NULL")).toInt(), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM entries")).toInt(), entries);
    QCOMPARE(entries, 3);
}

// A backup taken while the logbook is in use, its last writes still in
// the write-ahead log, holds every row.
void TestLogbook::backupHoldsEveryRow()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("kept.sqlite")), reason), Logbook::Failure::None);
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    QCOMPARE(
        logbook.enter(entryOf(m_dir.filePath(QStringLiteral("twice.log")), loggen::trims() + loggen::trims()), reason),
        Logbook::Write::Stored);
    const QString copy = m_dir.filePath(QStringLiteral("copy.sqlite"));
    writeFile(copy, "an older copy");
    QVERIFY2(logbook.backUp(copy, reason), qPrintable(reason));
    QSqlDatabase backup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
    const auto dropBackup = qScopeGuard([&backup] {
        backup.close();
        backup = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
    });
    backup.setDatabaseName(copy);
    QVERIFY(backup.open());
    QCOMPARE(scalar(backup, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 9);
    QCOMPARE(scalar(backup, QStringLiteral("SELECT COUNT(*) FROM logs")).toInt(), 2);
    QVERIFY(!QFile::exists(copy + QStringLiteral(".partial")));
    // Where no copy can go: said so, and nothing left behind or replaced.
    const QString nowhere = m_dir.filePath(QStringLiteral("no such folder/copy.sqlite"));
    QVERIFY(!logbook.backUp(nowhere, reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(!QFile::exists(nowhere + QStringLiteral(".partial")));
    const QString folder = m_dir.filePath(QStringLiteral("a folder.sqlite"));
    QVERIFY(QDir().mkpath(folder));
    reason.clear();
    QVERIFY(!logbook.backUp(folder, reason));
    QVERIFY2(reason.startsWith(folder), qPrintable(reason));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFile::exists(folder + QStringLiteral(".partial")));
}

// Two windows on one logbook, as a second double click opens: the one
// showing the Logbook tab follows the other's entries, and its edit on a
// flight the other entered anew is refused aloud and kept in its cell.
void TestLogbook::twoWindowsOnOneLogbook()
{
    freshLogbook();
    MainWindow shows;
    QVERIFY(openAndWait(shows, {m_trims}));
    LogbookTab *tab = shows.showLogbook();
    shows.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shows));
    LogbookTableModel *model = tab->tableModel();
    QCOMPARE(model->rowCount(), 3);
    const int flight = model->columnOf("flight");
    int second = 0;
    while (model->index(second, flight).data().toString() != QLatin1String("2"))
        ++second;
    MainWindow enters;
    QVERIFY(openAndWait(enters, {m_trims}));
    enters.tab(0)->aboveBox()->setValue(53.0);
    const int found = int(enters.tab(0)->model().flights().size());
    QVERIFY2(found < 3, qPrintable(QString::number(found)));

    // Typed on flight 2 as the list read it: stored on its records.
    QSignalSpy failed(model, &LogbookTableModel::failed);
    const QModelIndex notes = model->index(second, model->columnOf("notes"));
    QVERIFY(model->setData(notes, QStringLiteral("thermal at the edge")));
    QCOMPARE(failed.size(), 0);
    const QSqlDatabase db = shows.logbook()->logbook()->database();
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM words WHERE text = 'thermal at the edge'")).toInt(), 1);
    // Read again: the other window's flights, the note on the flight that
    // shares its records, or in the log's row.
    tab->followOthers();
    QTRY_COMPARE(model->rowCount(), found);
    bool shown = false;
    for (int r = 0; r < model->rowCount(); ++r)
        for (const char *key : {"notes", "log_notes"})
            shown = shown
                || model->index(r, model->columnOf(key))
                       .data()
                       .toString()
                       .contains(QLatin1String("thermal at the edge"));
    QVERIFY(shown);
    // The other window enters again: the tab follows without being asked,
    // once the server's word of it has come.
    enters.tab(0)->aboveBox()->setValue(5.0);
    tab->followOthers();
    QTRY_COMPARE(model->rowCount(), 3);
}

void TestLogbook::oneSharedRecordIsEnough_data()
{
    QTest::addColumn<qint64>("keptFirst");
    QTest::addColumn<qint64>("keptLast");
    QTest::addColumn<qint64>("newFirst");
    QTest::addColumn<qint64>("newLast");
    QTest::addColumn<bool>("carried");
    QTest::newRow("the kept flight's last record is the new one's first: shown on it")
        << 10LL << 20LL << 20LL << 30LL << true;
    QTest::newRow("the new flight's last record is the kept one's first: shown on it")
        << 20LL << 30LL << 10LL << 20LL << true;
    QTest::newRow("the next record on: none shared, in the log's row") << 10LL << 20LL << 21LL << 30LL << false;
    QTest::newRow("the record before: none shared, in the log's row") << 21LL << 30LL << 10LL << 20LL << false;
}

// A flight found anew that shares a single record with a kept one takes
// its columns; one record apart, it takes nothing.
void TestLogbook::oneSharedRecordIsEnough()
{
    QFETCH(qint64, keptFirst);
    QFETCH(qint64, keptLast);
    QFETCH(qint64, newFirst);
    QFETCH(qint64, newLast);
    QFETCH(bool, carried);
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("shared-%1-%2.sqlite").arg(keptFirst).arg(newFirst)), reason),
        Logbook::Failure::None);
    LogbookEntry entry = entryOf(m_trims, loggen::trims());
    entry.flights.resize(1);
    entry.spans = {{std::uint64_t(keptFirst), std::uint64_t(keptLast)}};
    QCOMPARE(logbook.enter(entry, reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    QCOMPARE(storeWord(logbook, scalar(db, QStringLiteral("SELECT id FROM flights")).toLongLong(),
                 QStringLiteral("notes"), QStringLiteral("kept"), reason),
        Logbook::Write::Stored);
    entry.rules.launchSeconds = 20;
    entry.spans = {{std::uint64_t(newFirst), std::uint64_t(newLast)}};
    QCOMPARE(logbook.enter(entry, reason), Logbook::Write::Stored);
    const QString at = clockTime(double(entry.flights.front().startSeconds));
    QCOMPARE(flightNotes(logbook),
        QStringList {carried ? QStringLiteral("kept (typed on the flight at %1)").arg(at) : QString()});
    QCOMPARE(wordsAdrift(logbook, logbook.logOf(entry.digest)),
        carried ? QStringList() : QStringList {QStringLiteral("kept (notes, typed on the flight at %1)").arg(at)});
}

// Quitting while an edit waits for another program's lock says so and
// stays when the flier cancels; once the lock is let go, the edit is
// stored and the window closes without asking.
void TestLogbook::quitWithEditsWaiting()
{
    freshLogbook();
    MainWindow window;
    QVERIFY(openAndWait(window, {m_trims}));
    LogbookTableModel *model = window.showLogbook()->tableModel();
    LogbookHolder holder(window.logbook()->logbook()->path(), QStringLiteral("quit-holder"));
    QVERIFY(holder.holds());
    QVERIFY(model->setData(model->index(0, model->columnOf("model")), QStringLiteral("Ahi")));
    QCOMPARE(model->waitingEdits(), 1);
    QString asked;
    DialogAnswers answers({[&asked](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        asked = box->text();
        box->button(QMessageBox::Cancel)->click();
        return true;
    }});
    QVERIFY(!window.close());
    QVERIFY2(asked.contains(QStringLiteral("1 edit")), qPrintable(asked));
    QVERIFY(holder.release());
    QVERIFY(window.close());
    QCOMPARE(answers.answered(), std::size_t(1));
    QCOMPARE(
        holder.value(QStringLiteral("SELECT COUNT(*) FROM words WHERE field = 'model' AND text = 'Ahi'")).toInt(), 1);
}

// A log opened while another program holds the logbook past the timeout
// is said to wait, and is entered once the lock is let go. Only its first
// try waits the whole timeout: each retry waits briefly, or every second
// would freeze the window for the timeout.
void TestLogbook::logWaitsOutALock()
{
    freshLogbook();
    QString path;
    {
        MainWindow made;
        path = made.logbook()->logbook()->path();
        // Each log entered notes the wait its connection had for the
        // lock: SQLite's busy timeout, the server's lock_timeout.
        QSqlQuery probe(made.logbook()->logbook()->database());
        const QStringList statements = TestLogbooks::onServer()
            ? QStringList {QStringLiteral("CREATE TABLE waited (n serial PRIMARY KEY, ms integer)"),
                QStringLiteral("CREATE FUNCTION note_wait() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "INSERT INTO waited (ms) VALUES "
                               "(CAST(extract(epoch FROM CAST(current_setting('lock_timeout') AS interval)) "
                               "* 1000 AS integer)); RETURN NEW; END $$"),
                QStringLiteral("CREATE TRIGGER note_wait AFTER INSERT ON logs FOR EACH ROW EXECUTE FUNCTION "
                               "note_wait()")}
            : QStringList {QStringLiteral("CREATE TABLE waited (n INTEGER PRIMARY KEY, ms INTEGER)"),
                QStringLiteral("CREATE TRIGGER note_wait AFTER INSERT ON logs BEGIN "
                               "INSERT INTO waited (ms) SELECT * FROM pragma_busy_timeout; END")};
        for (const QString &statement : statements)
            QVERIFY2(probe.exec(statement), qPrintable(probe.lastError().text()));
    }
    LogbookHolder holder(path, QStringLiteral("log-holder"));
    QVERIFY(holder.holds());
    MainWindow window;
    QVERIFY(window.logbook()->logbook());
    QSignalSpy said(window.logbook(), &LogbookKeeper::status);
    QVERIFY(openAndWait(window, {m_trims}));
    QTRY_COMPARE_WITH_TIMEOUT(window.logbook()->waiting(), 1, 10000);
    // Said once, when it first has to wait, not at every try.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().first().toString().contains(QStringLiteral("trims.log is entered once it lets go")),
        qPrintable(said.first().first().toString()));
    QCOMPARE(holder.value(QStringLiteral("SELECT COUNT(*) FROM logs")).toInt(), 0);
    QVERIFY(holder.release());
    QTRY_COMPARE_WITH_TIMEOUT(window.logbook()->waiting(), 0, 10000);
    QCOMPARE(holder.value(QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    // Then a log entered at its first try, the lock free: the timeout.
    const QString other = writeFile(m_dir.filePath(QStringLiteral("waits-not.log")), loggen::trims(7200));
    QVERIFY(openAndWait(window, {other}));
    const auto waits = [&window] {
        QSqlQuery waited(window.logbook()->logbook()->database());
        QStringList ms;
        if (!waited.exec(QStringLiteral("SELECT ms FROM waited ORDER BY n")))
            ms << waited.lastError().text();
        while (waited.next())
            ms << waited.value(0).toString();
        return ms;
    };
    QTRY_COMPARE(waits(), QStringList({QString::number(Logbook::retryWaitMilliseconds), QStringLiteral("5000")}));
}

// A flight found anew before a kept one, in the last log entered: the new
// flight's row, SQLite's choice, may be the kept one's, but the note stays
// on the kept flight's records, never on the row.
void TestLogbook::newFlightBeforeAKeptOne()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("new-first.sqlite")), reason), Logbook::Failure::None);
    LogbookEntry entry = entryOf(m_trims, loggen::trims());
    entry.flights.resize(1);
    entry.spans = {{10, 20}};
    QCOMPARE(logbook.enter(entry, reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    const qint64 id = scalar(db, QStringLiteral("SELECT id FROM flights")).toLongLong();
    QCOMPARE(storeWord(logbook, id, QStringLiteral("notes"), QStringLiteral("kept"), reason), Logbook::Write::Stored);
    entry = entryOf(m_trims, loggen::trims());
    entry.rules.launchSeconds = 20;
    entry.flights.resize(2);
    entry.spans = {{0, 5}, {10, 20}};
    QVERIFY2(logbook.enter(entry, reason) == Logbook::Write::Stored, qPrintable(reason));
    QCOMPARE(flightNotes(logbook), QStringList({QString(), QStringLiteral("kept")}));
}

// A log whose entering fails midway leaves nothing of it, and the
// logbook takes the next log: no transaction is left open.
void TestLogbook::failedEntryLeavesNothing()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("midway.sqlite")), reason), Logbook::Failure::None);
    QSqlQuery trigger(logbook.database());
    // The second flight refused halfway through the log's rows.
    if (TestLogbooks::onServer()) {
        QVERIFY2(trigger.exec(QStringLiteral(
                     "CREATE FUNCTION second_refused() RETURNS trigger AS $$ BEGIN IF NEW.flight = 2 AND "
                     "NEW.start_seconds < 40000 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                     "LANGUAGE plpgsql")),
            qPrintable(trigger.lastError().text()));
        QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER second_refused BEFORE INSERT ON flights FOR EACH ROW "
                                             "EXECUTE FUNCTION second_refused()")),
            qPrintable(trigger.lastError().text()));
    } else {
        QVERIFY(
            trigger.exec(QStringLiteral("CREATE TRIGGER second_refused BEFORE INSERT ON flights WHEN NEW.flight = 2 "
                                        "AND NEW.start_seconds < 40000 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Failed);
    QVERIFY2(reason.contains(QStringLiteral("refused")), qPrintable(reason));
    const QSqlDatabase db = logbook.database();
    for (const char *table : {"logs", "paths", "flights", "entries"})
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
    const QString later = m_dir.filePath(QStringLiteral("later.log"));
    QCOMPARE(logbook.enter(entryOf(later, loggen::trims(3600)), reason), Logbook::Write::Stored);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    // Stored for good: another connection sees it.
    Logbook other;
    QCOMPARE(other.open(logbook.path(), reason), Logbook::Failure::None);
    QCOMPARE(scalar(other.database(), QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
}

// A flight belongs to a log: one written for no log is refused, one moved
// to no log too, and a log that goes, by the logbook or by another
// program's SQL, takes its flights and nobody else's.
void TestLogbook::flightsGoWithTheirLog()
{
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("belong.sqlite")), reason), Logbook::Failure::None);
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    const QString later = writeFile(m_dir.filePath(QStringLiteral("belong-later.log")), loggen::trims(3600));
    QCOMPARE(logbook.enter(entryOf(later, loggen::trims(3600)), reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    const qint64 first = scalar(db, QStringLiteral("SELECT MIN(id) FROM logs")).toLongLong();
    const qint64 second = scalar(db, QStringLiteral("SELECT MAX(id) FROM logs")).toLongLong();
    QSqlQuery query(db);
    QVERIFY2(!query.exec(QStringLiteral("INSERT INTO flights (log_id, start_seconds) VALUES (%1, 0)").arg(second + 1)),
        "a flight of no log was kept");
    QVERIFY2(!query.exec(QStringLiteral("UPDATE flights SET log_id = %1 WHERE log_id = %2").arg(second + 1).arg(first)),
        "flights were moved to no log");
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights WHERE log_id = %1").arg(first)).toInt(), 3);
    QVERIFY2(
        query.exec(QStringLiteral("DELETE FROM logs WHERE id = %1").arg(first)), qPrintable(query.lastError().text()));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights WHERE log_id = %1").arg(first)).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights WHERE log_id = %1").arg(second)).toInt(), 3);
    QVERIFY2(logbook.removeLog(second, reason), qPrintable(reason));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 0);
}

// Numbers stay numbers of their kind: a height in tenths stays 82.4, a
// start keeps the decimals of its hour, as altlog -F -f csv writes them.
void TestLogbook::numbersKeepTheirType()
{
    Points points;
    for (long t = 0; t < 40; ++t)
        points.push_back({36001 + t, t > 5 && t < 30 ? (t == 10 ? 1204 : 900) : 380});
    const QString path = writeFile(m_dir.filePath(QStringLiteral("tenths.log")), logOf(points));
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(logbookAt(QStringLiteral("types.sqlite")), reason), Logbook::Failure::None);
    QCOMPARE(logbook.enter(entryOf(path, logOf(points)), reason), Logbook::Write::Stored);
    const QSqlDatabase db = logbook.database();
    // A server's NUMERIC holds the digits as they were given.
    const bool server = TestLogbooks::onServer();
    QCOMPARE(scalar(db,
                 server ? QStringLiteral("SELECT 'real ' || max_height::text FROM flights")
                        : QStringLiteral("SELECT typeof(max_height) || ' ' || max_height FROM flights"))
                 .toString(),
        QStringLiteral("real 82.4"));
    const QList<QByteArray> csv
        = altlogOutput({QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("csv"), path}).trimmed().split('\n');
    const int column = int(csv.at(0).split(',').indexOf("start_hours"));
    if (!server)
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT typeof(start_hours) FROM flights")).toString(), QStringLiteral("real"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT start_hours FROM flights")).toDouble(),
        csv.at(1).split(',').at(column).toDouble());
    QCOMPARE(scalar(db,
                 server ? QStringLiteral("SELECT CASE WHEN duration::text LIKE '%.%' THEN 'real' ELSE 'integer' END "
                                         "FROM flights")
                        : QStringLiteral("SELECT typeof(duration) FROM flights"))
                 .toString(),
        QStringLiteral("integer"));
}

namespace {

// The trims log's three flights: models, a trim and notes with letters of
// other alphabets, and the log's site and notes.
void annotate(Logbook &logbook)
{
    QString reason;
    const QSqlDatabase db = logbook.database();
    const QString digest = scalar(db, QStringLiteral("SELECT digest FROM logs")).toString();
    QSqlQuery ids(db);
    QVERIFY(ids.exec(QStringLiteral("SELECT id FROM flights ORDER BY first_record")));
    const QStringList models {QStringLiteral("Jürg's Ahi"), QStringLiteral("Ahi"), QStringLiteral("Søren")};
    for (int i = 0; ids.next(); ++i) {
        const qint64 flight = ids.value(0).toLongLong();
        QCOMPARE(storeWord(logbook, flight, QStringLiteral("model"), models[i], reason), Logbook::Write::Stored);
        if (i == 1) {
            QCOMPARE(storeWord(logbook, flight, QStringLiteral("notes"), QStringLiteral("ÉTÉ calme"), reason),
                Logbook::Write::Stored);
            QCOMPARE(storeWord(logbook, flight, QStringLiteral("trim"), QStringLiteral("ﬁne, wing ²"), reason),
                Logbook::Write::Stored);
        }
    }
    QCOMPARE(
        storeLogWord(logbook, digest, QStringLiteral("site"), QStringLiteral("Łódź"), reason), Logbook::Write::Stored);
    QCOMPARE(storeLogWord(logbook, digest, QStringLiteral("notes"), QStringLiteral("Straße"), reason),
        Logbook::Write::Stored);
}

} // namespace

void TestLogbook::findFoldsLetters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flights");

    QTest::newRow("an accent not typed: jurg finds Jürg") << QStringLiteral("jurg") << 1;
    QTest::newRow("an accent typed in capitals finds the lower case") << QStringLiteral("JÜRG") << 1;
    QTest::newRow("an accent typed where the note has none on its capitals") << QStringLiteral("eté") << 1;
    QTest::newRow("a ligature read as its letters") << QStringLiteral("fine") << 1;
    QTest::newRow("a superscript two is a two") << QStringLiteral("wing 2") << 1;
    QTest::newRow("ø stays ø: so finds no Søren") << QStringLiteral("soren") << 0;
    QTest::newRow("ø typed finds it") << QStringLiteral("SØREN") << 1;
    QTest::newRow("the log's site, its marks gone but ł kept: lodz finds nothing") << QStringLiteral("lodz") << 0;
    QTest::newRow("łodz finds all the log's flights") << QStringLiteral("łodz") << 3;
    QTest::newRow("ß stays ß in the log's notes") << QStringLiteral("strasse") << 0;
    QTest::newRow("STRAßE finds it") << QStringLiteral("STRAßE") << 3;
    QTest::newRow("the log's name") << QStringLiteral("TRIMS.LOG") << 3;
}

// What is typed finds a flier's text with its letters folded alike: lower
// case, marks gone, compatibility forms made plain.
void TestLogbook::findFoldsLetters()
{
    QFETCH(QString, text);
    QFETCH(int, flights);
    const QString file = logbookAt(QStringLiteral("letters.sqlite"));
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
    if (scalar(logbook.database(), QStringLiteral("SELECT COUNT(*) FROM flights")).toInt() == 0) {
        QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
        annotate(logbook);
    }
    QCOMPARE(foundFor(logbook.database(), text), flights);
}

// A logbook written before Find folded letters: opened, its text is
// folded, and Find finds it as it finds text entered since.
void TestLogbook::migrationFoldsWhatWasKept()
{
    const QString file = logbookAt(QStringLiteral("schema2.sqlite"));
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
        QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
        annotate(logbook);
        // As schema 2 left it: no folded columns.
        QCOMPARE(asSchema(logbook, 2), QString());
    }
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
    const QSqlDatabase db = logbook.database();
    QCOMPARE(versionOf(logbook), Logbook::schemaVersion);
    QCOMPARE(foundFor(db, QStringLiteral("jurg")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("ete")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("łodz")), 3);
    QCOMPARE(foundFor(db, QStringLiteral("trims")), 3);
    // The flier's own text as it was.
    QCOMPARE(scalar(db, QStringLiteral("SELECT site FROM logs")).toString(), QStringLiteral("Łódź"));
    // Entered anew with other settings, each flight's text goes with it,
    // folded too.
    FlightRules maxed;
    maxed.roundMaxSeconds = 120;
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims(), maxed), reason), Logbook::Write::Stored);
    QCOMPARE(foundFor(db, QStringLiteral("jurg")), 1);
    QCOMPARE(foundFor(db, QStringLiteral("fine")), 1);
}

void TestLogbook::foreignDatabasesUntouched_data()
{
    QTest::addColumn<QStringList>("made"); // the other program's statements
    QTest::addColumn<bool>("wal");         // its write-ahead log left beside it
    QTest::newRow("a notes table with user_version 1, one of the logbook's versions") << QStringList {
        QStringLiteral("CREATE TABLE notes (body TEXT)"), QStringLiteral("INSERT INTO notes VALUES ('buy balsa')"),
        QStringLiteral("PRAGMA user_version = 1")} << false;
    QTest::newRow("a logs table of its own") << QStringList {QStringLiteral("CREATE TABLE logs (line TEXT)"),
        QStringLiteral("INSERT INTO logs VALUES ('started')")}
                                             << false;
    QTest::newRow("a logs table of its own, in WAL mode with a write in its log") << QStringList {
        QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("CREATE TABLE logs (line TEXT)"),
        QStringLiteral("INSERT INTO logs VALUES ('started')")} << true;
    const QStringList ourTables {QStringLiteral("CREATE TABLE logs (id INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE paths (log_id INTEGER)"), QStringLiteral("CREATE TABLE flights (id INTEGER)")};
    QTest::newRow("the logbook's three tables under another program's mark") << ourTables
            + QStringList {QStringLiteral("PRAGMA user_version = 2"), QStringLiteral("PRAGMA application_id = 7")}
                                                                             << false;
    QTest::newRow("the three tables, no mark, a version past the last unmarked one (4)")
        << ourTables + QStringList {QStringLiteral("PRAGMA user_version = 4")} << false;
    QTest::newRow("the three tables, no mark, no version (0)") << ourTables << false;
    QTest::newRow("two of the three tables, no mark, version 1")
        << QStringList {ourTables[0], ourTables[2], QStringLiteral("PRAGMA user_version = 1")} << false;
}

// Another program's SQLite database is known by what it lacks before a
// byte is written: refused in one line, its file and its write-ahead log
// byte for byte as they were, nothing made beside them, and never offered
// to be moved aside.
void TestLogbook::foreignDatabasesUntouched()
{
    SQLITE_ONLY("another program's SQLite file");
    QFETCH(QStringList, made);
    QFETCH(bool, wal);
    const QString file
        = m_dir.filePath(QStringLiteral("theirs-%1.sqlite").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
    {
        sqlite3 *theirs = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &theirs), SQLITE_OK);
        // Their program still has it open, as far as the file shows: its
        // log is not folded in on close.
        sqlite3_db_config(theirs, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        for (const QString &statement : made)
            QVERIFY2(sqlite3_exec(theirs, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
                sqlite3_errmsg(theirs));
        sqlite3_close(theirs);
    }
    QCOMPARE(QFileInfo::exists(file + QStringLiteral("-wal")), wal);
    const QByteArray before = fileBytes(file);
    const QByteArray logBefore = wal ? fileBytes(file + QStringLiteral("-wal")) : QByteArray();
    const QByteArray indexBefore = wal ? fileBytes(file + QStringLiteral("-shm")) : QByteArray();

    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(file, reason), Logbook::Failure::Other);
    QCOMPARE(reason, file + QStringLiteral(": it is an SQLite database of another program, not a logbook"));
    QVERIFY(!logbook.isOpen());
    QWidget window;
    {
        LogbookKeeper keeper(file, &window);
        QSignalSpy failed(&keeper, &LogbookKeeper::failed);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().startsWith(reason + QLatin1Char('\n')),
            qPrintable(failed.first().first().toString()));
        QCOMPARE(window.findChildren<QMessageBox *>().size(), 0);
        QVERIFY(!keeper.logbook());
    }
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(QFileInfo::exists(file + QStringLiteral("-wal")), wal);
    QCOMPARE(QFileInfo::exists(file + QStringLiteral("-shm")), wal);
    if (wal) {
        QCOMPARE(fileBytes(file + QStringLiteral("-wal")), logBefore);
        QCOMPARE(fileBytes(file + QStringLiteral("-shm")), indexBefore);
    }
    QVERIFY(QDir(m_dir.path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".broken-*")}).isEmpty());
}

void TestLogbook::logbooksMarked_data()
{
    QTest::addColumn<int>("version"); // the schema it was left at, without the mark; 0: a new logbook
    QTest::newRow("a new logbook is marked as it is made") << 0;
    QTest::newRow("schema 1, before the mark") << 1;
    QTest::newRow("schema 2, before the mark") << 2;
    QTest::newRow("schema 3, the last before the mark") << 3;
}

// A logbook is marked as one in SQLite's header, beside its version: as
// it is made, and when one of before the mark, known by its version and
// its three tables, is opened, so that it is never taken for another
// program's.
void TestLogbook::logbooksMarked()
{
    SQLITE_ONLY("SQLite's application_id");
    QFETCH(int, version);
    const QString file = m_dir.filePath(QStringLiteral("marked-%1.sqlite").arg(version));
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(file, reason), Logbook::Failure::None);
        QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
        if (version > 0) {
            QSqlQuery old(logbook.database());
            QVERIFY(old.exec(QStringLiteral("PRAGMA application_id = 0")));
            QVERIFY(old.exec(logbook.engine()->versionStatement(version)));
        }
    }
    if (version > 0) {
        // Read as it was left, without opening it as a logbook.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(file);
        QVERIFY(raw.open());
        QCOMPARE(scalar(raw, QStringLiteral("PRAGMA application_id")).toInt(), 0);
        QCOMPARE(scalar(raw, QStringLiteral("PRAGMA user_version")).toInt(), version);
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    Logbook logbook;
    QString reason;
    QVERIFY2(logbook.open(file, reason) == Logbook::Failure::None, qPrintable(reason));
    const QSqlDatabase db = logbook.database();
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA application_id")).toLongLong(), qint64(0x616C746C));
    QCOMPARE(versionOf(logbook), Logbook::schemaVersion);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
}

bool TestLogbook::damagedLogbook(const QString &file, int page)
{
    {
        Logbook logbook;
        QString reason;
        if (logbook.open(file, reason) != Logbook::Failure::None
            || logbook.enter(entryOf(m_trims, loggen::trims()), reason) != Logbook::Write::Stored) {
            qWarning("%s", qPrintable(reason));
            return false;
        }
    }
    if (!leaveInLog(file, "UPDATE logs SET notes = 'the latest, in the log only'").isEmpty())
        return false;
    // The damage must be what a reader sees, not a page the log holds anew.
    const QList<quint32> logged = pagesInLog(file + QStringLiteral("-wal"));
    return !logged.isEmpty() && (page == 0 || (!logged.contains(quint32(page)) && damagePage(file, page)));
}

void TestLogbook::pagesReadThrough_data()
{
    QTest::addColumn<int>("damaged");  // the page overwritten; 0 for none
    QTest::addColumn<QString>("held"); // "lock": another's exclusive lock; "stop": stopped before it began
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("said"); // a part of the reason; empty for none
    const int whole = int(LogbookFile::Pages::Whole), damaged = int(LogbookFile::Pages::Damaged),
              unread = int(LogbookFile::Pages::Unread);
    QTest::newRow("every page whole, the latest writes in the log") << 0 << "" << whole << "";
    QTest::newRow("a page deep inside: SQLite's line of it, not its heading") << 6 << "" << damaged << "Page 6";
    QTest::newRow("page 1: no database") << 1 << "" << damaged << "file is not a database";
    QTest::newRow("another program's lock: not read, never called damaged") << 0 << "lock" << unread << "locked";
    QTest::newRow("stopped, as a window closes: not read, never called damaged")
        << 0 << "stop" << unread << "interrupted";
}

// SQLite's quick_check, as the window's worker runs it: whole, damaged in
// SQLite's words, or not read (a lock, a stop), which is never damage and
// so never offered to be moved aside; the file and its log unchanged.
void TestLogbook::pagesReadThrough()
{
    SQLITE_ONLY("SQLite's pages");
    QFETCH(int, damaged);
    QFETCH(QString, held);
    QFETCH(int, pages);
    QFETCH(QString, said);
    const QString file = m_dir.filePath(QStringLiteral("pages-%1-%2.sqlite").arg(damaged).arg(held));
    QVERIFY(damagedLogbook(file, damaged));
    const QByteArray bytes = fileBytes(file), log = fileBytes(file + QStringLiteral("-wal"));
    sqlite3 *holder = nullptr;
    const auto let = qScopeGuard([&holder] { sqlite3_close(holder); });
    if (held == QLatin1String("lock")) {
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    const std::atomic<bool> stop {held == QLatin1String("stop")};
    int code = 0;
    QString reason;
    QCOMPARE(int(LogbookFile::check(file, code, reason, &stop)), pages);
    QVERIFY2(said.isEmpty() ? reason.isEmpty() : reason.contains(said), qPrintable(reason));
    if (!holder) {
        QCOMPARE(fileBytes(file), bytes);
        QCOMPARE(fileBytes(file + QStringLiteral("-wal")), log);
    }
}

void TestLogbook::damageFoundAndMovedWithItsLog_data()
{
    QTest::addColumn<int>("page");      // overwritten in the file
    QTest::addColumn<QString>("found"); // a part of what the flier is told
    QTest::addColumn<bool>("opens");    // the window opens it, its pages read after
    QTest::newRow("a page deep inside: found by the check once the window is up")
        << 6 << QStringLiteral("the logbook is damaged: Page 6") << true;
    QTest::newRow("page 1: no database to open, its log never folded in")
        << 1 << QStringLiteral("file is not a database") << false;
}

// A damaged logbook with writes in its write-ahead log is found, on open
// or by the check that reads its pages once the window is up, and offered
// to be moved aside; nothing is folded into it meanwhile, and its log goes
// beside it byte for byte, for sqlite3's .recover. A log opened meanwhile
// waits, and goes into the new logbook.
void TestLogbook::damageFoundAndMovedWithItsLog()
{
    SQLITE_ONLY("SQLite's pages and write-ahead log");
    QFETCH(int, page);
    QFETCH(QString, found);
    QFETCH(bool, opens);
    const QString file = m_dir.filePath(QStringLiteral("damaged-%1.sqlite").arg(page));
    QVERIFY(damagedLogbook(file, page));
    const QString log = file + QStringLiteral("-wal");
    const QByteArray damaged = fileBytes(file);
    const QByteArray logBytes = fileBytes(log);
    const QByteArray indexBytes = fileBytes(file + QStringLiteral("-shm"));

    // Opened to be read now: found, and nothing written.
    {
        Logbook logbook;
        QString reason;
        QCOMPARE(logbook.open(file, reason), Logbook::Failure::Broken);
        QVERIFY2(reason.startsWith(file + QStringLiteral(": ")) && reason.contains(found), qPrintable(reason));
    }
    QCOMPARE(fileBytes(file), damaged);
    QCOMPARE(fileBytes(log), logBytes);
    QCOMPARE(fileBytes(file + QStringLiteral("-shm")), indexBytes);

    // As the window opens it: asked, once the check has read it.
    MainWindow::setLogbookFile(file);
    const auto back = qScopeGuard([this] { MainWindow::setLogbookFile(logbookAt(QStringLiteral("logbook.sqlite"))); });
    MainWindow window;
    LogbookKeeper *keeper = window.logbook();
    QSignalSpy failed(keeper, &LogbookKeeper::failed);
    QCOMPARE(keeper->logbook() != nullptr, opens);
    QMessageBox *question = nullptr;
    QTRY_VERIFY((question = window.findChild<QMessageBox *>()) != nullptr);
    QVERIFY2(question->text().contains(found), qPrintable(question->text()));
    QVERIFY(!keeper->logbook());
    QCOMPARE(fileBytes(file), damaged);
    QCOMPARE(fileBytes(log), logBytes);
    QVERIFY(openAndWait(window, {m_trims}));
    question->button(QMessageBox::Yes)->click();
    QTRY_VERIFY(keeper->logbook());
    const QStringList aside
        = QDir(m_dir.path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".broken-*")}, QDir::Files);
    QCOMPARE(aside.size(), 3);
    const QString moved = m_dir.filePath(aside.first());
    QCOMPARE(aside,
        QStringList({QFileInfo(moved).fileName(), QFileInfo(moved).fileName() + QStringLiteral("-shm"),
            QFileInfo(moved).fileName() + QStringLiteral("-wal")}));
    QCOMPARE(fileBytes(moved), damaged);
    QCOMPARE(fileBytes(moved + QStringLiteral("-wal")), logBytes);
    // The new logbook in its place holds the log opened meanwhile, and
    // nothing of the old log.
    const QSqlDatabase db = keeper->logbook()->database();
    QTRY_COMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT notes FROM logs")).toString(), QString());
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
}

QTEST_MAIN(TestLogbook)
#include "tst_logbook.moc"
