// SPDX-License-Identifier: GPL-3.0-or-later

#include "SqliteEngine.h"

#include "LogbookFile.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#include <utility>

SqliteEngine::SqliteEngine(QString path)
    : m_path(std::move(path))
{}

QString SqliteEngine::name() const
{
    return QStringLiteral("SQLite");
}

QString SqliteEngine::driver() const
{
    return QStringLiteral("QSQLITE");
}

QString SqliteEngine::driverPackage() const
{
    return QT_VERSION_MAJOR == 5 ? QStringLiteral("libqt5sql5-sqlite") : QStringLiteral("libqt6sql6-sqlite");
}

bool SqliteEngine::configure(QSqlDatabase &db, int busyMilliseconds, QString &reason)
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        reason = QCoreApplication::translate("Logbook", "its folder cannot be made");
        return false;
    }
    db.setDatabaseName(m_path);
    // Another window writing: waited for, up to the timeout.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMilliseconds));
    return true;
}

bool SqliteEngine::setUp(const QSqlDatabase &db, QSqlError &error) const
{
    // Readers and a writer at once, from two windows; the log's rows
    // removed with it. A season's logbook is read whole by each search:
    // mapped, and cached beyond SQLite's default of 2 MiB, it is not copied
    // in again each time.
    QSqlQuery pragma(db);
    for (const char *statement : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA mmap_size=1073741824",
             "PRAGMA cache_size=-65536"})
        if (!pragma.exec(QLatin1String(statement))) {
            error = pragma.lastError();
            return false;
        }
    return true;
}

bool SqliteEngine::version(const QSqlDatabase &db, int &version, QSqlError &error) const
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = query.lastError();
        return false;
    }
    version = query.value(0).toInt();
    return true;
}

QString SqliteEngine::versionStatement(int version) const
{
    return QStringLiteral("PRAGMA user_version = %1").arg(version);
}

bool SqliteEngine::markMissing(const QSqlDatabase &db, QStringList &statements, QSqlError &error) const
{
    QStringList mark;
    if (!firstColumn(db, QStringLiteral("PRAGMA application_id"), mark, error))
        return false;
    statements.clear();
    if (mark.value(0).toLongLong() != LogbookFile::applicationId)
        statements << QStringLiteral("PRAGMA application_id = %1").arg(LogbookFile::applicationId);
    return true;
}

void SqliteEngine::holdCheckpoints(const QSqlDatabase &db, bool hold) const
{
    sqlite3 *handle = SqliteStatement::handleOf(db);
    if (!handle)
        return;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, hold ? 1 : 0, nullptr);
    // SQLite's own default, 1000 pages, once the pages are known whole.
    sqlite3_wal_autocheckpoint(handle, hold ? 0 : 1000);
}

bool SqliteEngine::tables(const QSqlDatabase &db, QStringList &names, QSqlError &error) const
{
    names = db.tables();
    error = db.lastError();
    return error.type() == QSqlError::NoError;
}

QStringList SqliteEngine::makeSpace() const
{
    // The file is the logbook's own.
    return {};
}

QString SqliteEngine::keyColumn() const
{
    // The row's own id, numbered as SQLite numbers rows.
    return QStringLiteral("INTEGER PRIMARY KEY");
}

QString SqliteEngine::flightsOfLog() const
{
    return QStringLiteral("REFERENCES logs(id) ON DELETE CASCADE");
}

QStringList SqliteEngine::keepFlightsOfLog() const
{
    return {};
}

QString SqliteEngine::tableStatement(const QString &sql) const
{
    return sql;
}

QStringList SqliteEngine::beginWrite() const
{
    return {QStringLiteral("BEGIN IMMEDIATE")};
}

QString SqliteEngine::beginRead() const
{
    // The write-ahead log keeps the snapshot of the first read until the
    // end.
    return QStringLiteral("BEGIN");
}

QString SqliteEngine::announceWrite() const
{
    // data_version tells each connection of the others' commits.
    return {};
}

QString SqliteEngine::keyFollows(const QString & /*table*/) const
{
    // A new row's id is the highest yet plus one.
    return {};
}

bool SqliteEngine::indexes(const QSqlDatabase &db, QStringList &names, QSqlError &error) const
{
    return firstColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), names, error);
}

bool SqliteEngine::sortIndexes() const
{
    // SQLite's sorter is slower than walking the index in order.
    return true;
}

void SqliteEngine::waitFor(const QSqlDatabase &db, int milliseconds) const
{
    // SQLite's own call: it cannot fail on an open connection.
    if (sqlite3 *handle = SqliteStatement::handleOf(db))
        sqlite3_busy_timeout(handle, milliseconds);
}

bool SqliteEngine::alive(const QSqlDatabase & /*db*/) const
{
    // A file does not go away as a server does.
    return true;
}

qint64 SqliteEngine::dataVersion(const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA data_version")) && query.next() ? query.value(0).toLongLong() : -1;
}

LogbookFailure SqliteEngine::failureOf(const QSqlError &error) const
{
    // Only a file that is no database, or a corrupt one, is broken, and may
    // be moved aside; a lock is waited out; a full disk, an I/O error, a
    // read-only file or folder leave a good logbook as it is.
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    if (!number)
        return LogbookFailure::Other;
    switch (code) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return LogbookFailure::Broken;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return LogbookFailure::Locked;
    case SQLITE_FULL:
        return LogbookFailure::Full;
    default:
        return LogbookFailure::Other;
    }
}
