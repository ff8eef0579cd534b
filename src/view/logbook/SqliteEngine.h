// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SQLITEENGINE_H
#define SQLITEENGINE_H

#include "LogbookEngine.h"

// A logbook in an SQLite file: a write-ahead log, so that two windows read
// while one writes, a busy timeout for the writer that comes second, the
// schema's version in PRAGMA user_version, and SQLite's own result codes.
class SqliteEngine : public LogbookEngine
{
public:
    explicit SqliteEngine(QString path);

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString driver() const override;
    [[nodiscard]] QString driverPackage() const override;
    // Makes the file's folder if needed, the one step that can fail here. Qt reads the name and
    // options on opening, so this comes before db opens.
    bool configure(QSqlDatabase &db, int busyMilliseconds, QString &reason) override;
    // Foreign keys are a connection's own setting, and SQLite ignores a change to it within a
    // transaction: run on each new connection, before any BEGIN.
    bool setUp(const QSqlDatabase &db, QSqlError &error) const override;
    bool version(const QSqlDatabase &db, int &version, QSqlError &error) const override;
    [[nodiscard]] QString versionStatement(int version) const override;
    // Leaves statements empty where the file already bears the application id.
    bool markMissing(const QSqlDatabase &db, QStringList &statements, QSqlError &error) const override;
    void holdCheckpoints(const QSqlDatabase &db, bool hold) const override;
    bool tables(const QSqlDatabase &db, QStringList &names, QSqlError &error) const override;
    [[nodiscard]] QStringList makeSpace() const override;
    [[nodiscard]] QString keyColumn() const override;
    // The cascade works only on connections where setUp has turned foreign keys on.
    [[nodiscard]] QString flightsOfLog() const override;
    [[nodiscard]] QStringList keepFlightsOfLog() const override;
    [[nodiscard]] QString tableStatement(const QString &sql) const override;
    // IMMEDIATE takes the write lock at once, so a busy logbook fails here, not midway through the
    // writes.
    [[nodiscard]] QStringList beginWrite() const override;
    [[nodiscard]] QString beginRead() const override;
    [[nodiscard]] QString announceWrite() const override;
    [[nodiscard]] QString keyFollows(const QString &table) const override;
    bool indexes(const QSqlDatabase &db, QStringList &names, QSqlError &error) const override;
    [[nodiscard]] bool sortIndexes() const override;
    void waitFor(const QSqlDatabase &db, int milliseconds) const override;
    [[nodiscard]] bool alive(const QSqlDatabase &db) const override;
    // -1 if it cannot be read; values compare only within one connection.
    [[nodiscard]] qint64 dataVersion(const QSqlDatabase &db) const override;
    // Extended codes count as their low byte: 517 (busy snapshot) & 0xff is 5, SQLITE_BUSY, so
    // Locked.
    [[nodiscard]] LogbookFailure failureOf(const QSqlError &error) const override;

private:
    QString m_path;
};

#endif
