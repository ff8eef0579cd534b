// SPDX-License-Identifier: GPL-3.0-or-later

#include "PostgresEngine.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

namespace {

// The channel NOTIFY tells other connections of a write on.
const char channel[] = "altlog";

// The advisory lock every write of the logbook takes: one writer at a time,
// as in SQLite, so that an edit never lands on a log being entered anew.
// Its key is the schema's name, as PostgreSQL hashes text.
const char writeLock[] = "SELECT pg_advisory_xact_lock(hashtext('altlog'))";

bool exec(const QSqlDatabase &db, const QString &sql, QSqlError &error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    error = query.lastError();
    return false;
}

// The first column of sql's rows; false with the error.
bool column(const QSqlDatabase &db, const QString &sql, QStringList &values, QSqlError &error)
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

} // namespace

PostgresEngine::PostgresEngine(LogbookLocation location)
    : m_location(std::move(location))
{}

QString PostgresEngine::name() const
{
    return QStringLiteral("PostgreSQL");
}

QString PostgresEngine::driver() const
{
    return QStringLiteral("QPSQL");
}

QString PostgresEngine::driverPackage() const
{
    return QT_VERSION_MAJOR == 5 ? QStringLiteral("libqt5sql5-psql") : QStringLiteral("libqt6sql6-psql");
}

bool PostgresEngine::configure(QSqlDatabase &db, int busyMilliseconds, QString & /*reason*/)
{
    m_location.applyTo(db);
    // A server that does not answer is said so within seconds, not after
    // the system's own minutes, unless the flier set otherwise.
    if (!m_location.options().contains(QLatin1String("connect_timeout=")))
        db.setConnectOptions(m_location.options().isEmpty()
                ? QStringLiteral("connect_timeout=10")
                : m_location.options() + QStringLiteral(";connect_timeout=10"));
    // A flight's numbers are NUMERIC, which Qt's driver reads as text
    // otherwise.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    m_busyMilliseconds = busyMilliseconds;
    return true;
}

bool PostgresEngine::setUp(const QSqlDatabase &db, QSqlError &error) const
{
    // The logbook's own schema first, made or not; strings as standard SQL
    // writes them, which the statements here assume.
    if (!exec(db, QStringLiteral("SET search_path TO %1").arg(schema()), error)
        || !exec(db, QStringLiteral("SET standard_conforming_strings TO on"), error)
        || !exec(db, QStringLiteral("SET lock_timeout TO %1").arg(m_busyMilliseconds), error)
        // A season's 200,000 rows sorted in memory, as SQLite's cache of
        // 64 MiB holds them, not on the server's disk.
        || !exec(db, QStringLiteral("SET work_mem TO '64MB'"), error)
        || !exec(db, QStringLiteral("LISTEN %1").arg(QLatin1String(channel)), error))
        return false;
    QSqlDriver *qtDriver = db.driver();
    // LISTEN above is the server's half; Qt's driver watches the socket for
    // what comes, and tells whether this connection sent it.
    if (!qtDriver->subscribedToNotifications().contains(QLatin1String(channel)))
        qtDriver->subscribeToNotification(QLatin1String(channel));
    // A connection made again keeps its driver, and its count once.
    if (m_heardFrom != qtDriver) {
        m_heardFrom = qtDriver;
        const std::shared_ptr<qint64> heard = m_heard;
        QObject::connect(qtDriver,
            QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(&QSqlDriver::notification),
            qtDriver, [heard](const QString &, QSqlDriver::NotificationSource source, const QVariant &) {
                if (source == QSqlDriver::OtherSource)
                    ++*heard;
            });
    }
    // Whatever was written while there was no connection.
    ++*m_heard;
    return true;
}

bool PostgresEngine::version(const QSqlDatabase &db, int &version, QSqlError &error) const
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT to_regclass('%1.schema_version') IS NULL").arg(schema())) || !query.next()) {
        error = query.lastError();
        return false;
    }
    if (query.value(0).toBool()) {
        version = 0;
        return true;
    }
    if (!query.exec(QStringLiteral("SELECT max(version) FROM %1.schema_version").arg(schema())) || !query.next()) {
        error = query.lastError();
        return false;
    }
    version = query.value(0).toInt();
    return true;
}

QString PostgresEngine::versionStatement(int version) const
{
    return QStringLiteral("UPDATE schema_version SET version = %1").arg(version);
}

bool PostgresEngine::tables(const QSqlDatabase &db, QStringList &names, QSqlError &error) const
{
    if (!column(
            db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = '%1'").arg(schema()), names, error))
        return false;
    // The version's table alone is a logbook that was never finished.
    names.removeAll(QStringLiteral("schema_version"));
    return true;
}

QStringList PostgresEngine::makeSpace() const
{
    return {QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema()),
        QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)")};
}

QString PostgresEngine::keyColumn() const
{
    return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString PostgresEngine::tableStatement(const QString &sql) const
{
    // INTEGER is 32 bits here: a log's records and bytes may pass that.
    // Text sorts as bytes, as SQLite's BINARY does, whatever the
    // database's own collation.
    static const QRegularExpression integer(QStringLiteral("\\bINTEGER\\b"));
    static const QRegularExpression text(QStringLiteral("\\bTEXT\\b"));
    QString own = sql;
    own.replace(integer, QStringLiteral("BIGINT"));
    own.replace(text, QStringLiteral("TEXT COLLATE \"C\""));
    return own;
}

QStringList PostgresEngine::beginWrite() const
{
    return {QStringLiteral("BEGIN"), QLatin1String(writeLock)};
}

QString PostgresEngine::beginRead() const
{
    return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

QString PostgresEngine::announceWrite() const
{
    return QStringLiteral("NOTIFY %1").arg(QLatin1String(channel));
}

QString PostgresEngine::keyFollows(const QString &table) const
{
    return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1.%2', 'id'), coalesce(max(id), 0) + 1, false) "
                          "FROM %2")
        .arg(schema(), table);
}

bool PostgresEngine::indexes(const QSqlDatabase &db, QStringList &names, QSqlError &error) const
{
    return column(
        db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = '%1'").arg(schema()), names, error);
}

void PostgresEngine::waitFor(const QSqlDatabase &db, int milliseconds) const
{
    // A session's setting: it outlasts the transaction it is set in only
    // once that commits, so it is set before one begins and after it ends.
    QSqlError error;
    exec(db, QStringLiteral("SET lock_timeout TO %1").arg(milliseconds), error);
}

bool PostgresEngine::alive(const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT 1")) || failureOf(query.lastError()) != LogbookFailure::Lost;
}

qint64 PostgresEngine::dataVersion(const QSqlDatabase & /*db*/) const
{
    return *m_heard;
}

LogbookFailure PostgresEngine::failureOf(const QSqlError &error) const
{
    // The server's SQLSTATE: a lock not had in time, or a deadlock, is
    // waited out; a connection gone is tried again once it is back. A
    // server's logbook is never broken, so never moved aside.
    const QString state = error.nativeErrorCode();
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return LogbookFailure::Locked;
    // No SQLSTATE: libpq's own failure, the connection's.
    if (state.isEmpty() || state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01")
        || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return LogbookFailure::Lost;
    return LogbookFailure::Other;
}
