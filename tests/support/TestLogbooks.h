// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TESTLOGBOOKS_H
#define TESTLOGBOOKS_H

// Where a logbook suite keeps its logbooks: SQLite files in the test's
// folder, or, with ALTLOG_TEST_LOGBOOK=postgresql (as CTest runs each
// logbook suite a second time), databases on a throw-away server of the
// suite's own, one a name. A test of SQLite's own files skips there.

#include "PostgresServer.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

class TestLogbooks
{
public:
    static bool onServer() { return qgetenv("ALTLOG_TEST_LOGBOOK") == "postgresql"; }

    // The server, started at the first call; nullptr on SQLite.
    static PostgresServer *server()
    {
        if (!onServer())
            return nullptr;
        std::unique_ptr<PostgresServer> &kept = held();
        if (!kept)
            kept = std::make_unique<PostgresServer>();
        return kept.get();
    }
    // Why the suite cannot run here; empty where it can.
    static QString why()
    {
        PostgresServer *running = server();
        return running && !running->ok() ? running->why() : QString();
    }
    // The server stopped, at the suite's end.
    static void stop() { held().reset(); }

    // The logbook a test names: name in dir, or a database of that name
    // made on the server at the first call.
    static QString at(const QTemporaryDir &dir, const QString &name)
    {
        PostgresServer *running = server();
        if (!running)
            return dir.filePath(name);
        QString database = name.toLower();
        database.replace(QRegularExpression(QStringLiteral("\\.sqlite$")), QString());
        database.replace(QRegularExpression(QStringLiteral("[^a-z0-9]")), QStringLiteral("_"));
        database = database.left(60);
        static QSet<QString> made;
        if (!made.contains(database) && running->createDatabase(database))
            made.insert(database);
        return running->url(database);
    }

private:
    static std::unique_ptr<PostgresServer> &held()
    {
        static std::unique_ptr<PostgresServer> server;
        return server;
    }
};

// A test of SQLite's own files: run once, on SQLite.
#define SQLITE_ONLY(why)                                                                                               \
    do {                                                                                                               \
        if (TestLogbooks::onServer())                                                                                  \
            QSKIP("SQLite's own: " why);                                                                               \
    } while (false)

#endif
