// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKENGINE_H
#define LOGBOOKENGINE_H

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;

// What kept a logbook from opening, or a write from being done: another's
// lock, a file that is no database, a server that is gone or a full disk
// (each to be tried again, as a lock is), or anything else.
enum class LogbookFailure { None, Locked, Broken, Lost, Full, Other };

// What differs between the database engines a logbook may live in. The
// schema and the statements that read and write it are SQL every engine
// runs; what cannot be (how a connection is made and set up, where the
// schema's version is kept, how a write takes its lock and waits for
// another's, what an error means) is asked of the engine.
class LogbookEngine
{
public:
    virtual ~LogbookEngine() = default;

    // The engine as a flier knows it ("SQLite"), Qt's driver, and the
    // package that driver comes in where it is missing.
    [[nodiscard]] virtual QString name() const = 0;
    [[nodiscard]] virtual QString driver() const = 0;
    [[nodiscard]] virtual QString driverPackage() const = 0;
    // db, added under Qt's driver, made ready to open: where it is, and
    // how long a write waits for another's lock. false with the reason.
    virtual bool configure(QSqlDatabase &db, int busyMilliseconds, QString &reason) = 0;
    // The engine's settings, once open.
    virtual bool setUp(const QSqlDatabase &db, QSqlError &error) const = 0;
    // The schema's version; 0 where the database holds none yet.
    virtual bool version(const QSqlDatabase &db, int &version, QSqlError &error) const = 0;
    // The statement that records version.
    [[nodiscard]] virtual QString versionStatement(int version) const = 0;
    // The statements that mark db as a logbook beside its version, where
    // the engine keeps such a mark and db lacks it; none where it has it.
    virtual bool markMissing(const QSqlDatabase &db, QStringList &statements, QSqlError &error) const = 0;
    // While held, nothing is folded from a write-ahead log into the
    // database, closing it included: its pages are not yet known whole.
    // Nothing where the engine keeps no such log.
    virtual void holdCheckpoints(const QSqlDatabase &db, bool hold) const = 0;
    // The tables in the logbook's own space, by name, the schema's
    // version's own among them.
    virtual bool tables(const QSqlDatabase &db, QStringList &names, QSqlError &error) const = 0;
    // The statements that make the logbook's space, ahead of its tables.
    [[nodiscard]] virtual QStringList makeSpace() const = 0;
    // A table's key that the engine numbers itself.
    [[nodiscard]] virtual QString keyColumn() const = 0;
    // A statement that makes or alters a table, written as SQLite's, in the
    // engine's own words: its integers wide enough for a log's records,
    // its text sorted as bytes, as SQLite sorts it.
    [[nodiscard]] virtual QString tableStatement(const QString &sql) const = 0;
    // How a log's flights are held to their log, which takes them with it
    // when it goes: the clause of the flights' column, and the statements
    // after the tables that hold them where the clause does not.
    [[nodiscard]] virtual QString flightsOfLog() const = 0;
    [[nodiscard]] virtual QStringList keepFlightsOfLog() const = 0;
    // The statements that begin a write with its lock taken, so that a
    // second writer waits rather than failing halfway.
    [[nodiscard]] virtual QStringList beginWrite() const = 0;
    // The statement that begins a read of several tables as one moment
    // holds them.
    [[nodiscard]] virtual QString beginRead() const = 0;
    // The statement run before a write is committed that tells the other
    // connections; empty where the engine tells them itself.
    [[nodiscard]] virtual QString announceWrite() const = 0;
    // The statement that makes table's key go on from the highest id, once
    // rows were written with their ids; empty where the engine does so.
    [[nodiscard]] virtual QString keyFollows(const QString &table) const = 0;
    // The indexes the logbook's tables hold, by name.
    virtual bool indexes(const QSqlDatabase &db, QStringList &names, QSqlError &error) const = 0;
    // Whether an index that serves only a sort is worth its cost to every
    // log entered: where the engine sorts a season in memory faster than
    // it walks such an index, it is not made, and dropped where it was.
    [[nodiscard]] virtual bool sortIndexes() const = 0;
    // How long the next statements wait for another's lock, -1 for the
    // connection's own.
    virtual void waitFor(const QSqlDatabase &db, int milliseconds) const = 0;
    // false once the connection is known to be gone.
    [[nodiscard]] virtual bool alive(const QSqlDatabase &db) const = 0;
    // A count that changes whenever another connection wrote.
    [[nodiscard]] virtual qint64 dataVersion(const QSqlDatabase &db) const = 0;
    // What an error means for a logbook that cannot be read.
    [[nodiscard]] virtual LogbookFailure failureOf(const QSqlError &error) const = 0;

protected:
    // The first column of sql's rows, for the engines' own catalogues;
    // false with the error.
    static bool firstColumn(const QSqlDatabase &db, const QString &sql, QStringList &values, QSqlError &error)
    {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            error = query.lastError();
            return false;
        }
        values.clear();
        while (query.next())
            values << query.value(0).toString();
        return true;
    }
};

#endif
