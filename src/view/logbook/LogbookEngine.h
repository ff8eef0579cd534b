// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKENGINE_H
#define LOGBOOKENGINE_H

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlError;

// What kept a logbook from opening.
enum class LogbookFailure { None, Locked, Broken, Other };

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
    virtual bool configure(QSqlDatabase &db, int busyMilliseconds, QString &reason) const = 0;
    // The engine's settings, once open.
    virtual bool setUp(const QSqlDatabase &db, QSqlError &error) const = 0;
    // The schema's version; 0 where the database holds none yet.
    virtual bool version(const QSqlDatabase &db, int &version, QSqlError &error) const = 0;
    // The statement that records version.
    [[nodiscard]] virtual QString versionStatement(int version) const = 0;
    // A table's key that the engine numbers itself.
    [[nodiscard]] virtual QString keyColumn() const = 0;
    // The statement that begins a write with its lock taken, so that a
    // second writer waits rather than failing halfway.
    [[nodiscard]] virtual QString beginWrite() const = 0;
    // The indexes the logbook's tables hold, by name.
    virtual bool indexes(const QSqlDatabase &db, QStringList &names, QSqlError &error) const = 0;
    // How long the next statements wait for another's lock, -1 for the
    // connection's own.
    virtual void waitFor(const QSqlDatabase &db, int milliseconds) const = 0;
    // A count that changes whenever another connection wrote.
    [[nodiscard]] virtual qint64 dataVersion(const QSqlDatabase &db) const = 0;
    // What an error means for a logbook that cannot be read.
    [[nodiscard]] virtual LogbookFailure failureOf(const QSqlError &error) const = 0;
};

#endif
