// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef POSTGRESENGINE_H
#define POSTGRESENGINE_H

#include "LogbookEngine.h"
#include "LogbookLocation.h"

// A logbook on a PostgreSQL server, shared by a club's fliers: its tables in
// a schema of their own (altlog), so that the database may hold other
// things; the schema's version in a table there; one write at a time, as
// SQLite has it, by an advisory lock that waits lock_timeout; the other
// connections told of each write by NOTIFY, and counted here as they are.
class PostgresEngine : public LogbookEngine
{
public:
    explicit PostgresEngine(LogbookLocation location);

    // The schema the logbook's tables are in.
    static QString schema() { return QStringLiteral("altlog"); }

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString driver() const override;
    [[nodiscard]] QString driverPackage() const override;
    bool configure(QSqlDatabase &db, int busyMilliseconds, QString &reason) override;
    bool setUp(const QSqlDatabase &db, QSqlError &error) const override;
    bool version(const QSqlDatabase &db, int &version, QSqlError &error) const override;
    [[nodiscard]] QString versionStatement(int version) const override;
    bool markMissing(const QSqlDatabase &db, QStringList &statements, QSqlError &error) const override;
    void holdCheckpoints(const QSqlDatabase &db, bool hold) const override;
    bool tables(const QSqlDatabase &db, QStringList &names, QSqlError &error) const override;
    [[nodiscard]] QStringList makeSpace() const override;
    [[nodiscard]] QString keyColumn() const override;
    [[nodiscard]] QString flightsOfLog() const override;
    [[nodiscard]] QStringList keepFlightsOfLog() const override;
    [[nodiscard]] QString tableStatement(const QString &sql) const override;
    [[nodiscard]] QStringList beginWrite() const override;
    [[nodiscard]] QString beginRead() const override;
    [[nodiscard]] QString announceWrite() const override;
    [[nodiscard]] QString keyFollows(const QString &table) const override;
    bool indexes(const QSqlDatabase &db, QStringList &names, QSqlError &error) const override;
    [[nodiscard]] bool sortIndexes() const override;
    void waitFor(const QSqlDatabase &db, int milliseconds) const override;
    [[nodiscard]] bool alive(const QSqlDatabase &db) const override;
    [[nodiscard]] qint64 dataVersion(const QSqlDatabase &db) const override;
    [[nodiscard]] LogbookFailure failureOf(const QSqlError &error) const override;

private:
    LogbookLocation m_location;
    int m_busyMilliseconds = 5000;
    // The other connections' writes heard of, and connections made: a new
    // one may have missed some.
    mutable qint64 m_heard = 0;
};

#endif
