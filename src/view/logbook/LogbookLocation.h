// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKLOCATION_H
#define LOGBOOKLOCATION_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Where a logbook lives, as a flier names it: an SQLite file by its path,
// or a PostgreSQL database by a libpq URI,
//   postgresql://[user@]host[:port]/dbname[?sslmode=…&…]
// read by libpq's own parser and taken apart into what Qt's driver takes:
// host, port, database, user and libpq's other connection options, each
// quoted so that no value becomes a keyword. A password, under whatever
// spelling libpq would read as one, is never taken: it would
// stay in the shell's history, the process list and the settings, where
// libpq's ~/.pgpass and service= keep it safe.
class LogbookLocation
{
    Q_DECLARE_TR_FUNCTIONS(LogbookLocation)

public:
    enum class Engine { Sqlite, Postgres };

    // text read as a location; false, with the reason in words, for a URL
    // of another kind, one that holds a password, or one without a
    // database.
    static bool parse(const QString &text, LogbookLocation &location, QString &reason);

    // text as it may be shown: a password typed in a URL hidden.
    static QString shown(const QString &text);

    [[nodiscard]] Engine engine() const { return m_engine; }
    [[nodiscard]] bool isServer() const { return m_engine == Engine::Postgres; }
    // The SQLite file; empty on a server.
    [[nodiscard]] const QString &path() const { return m_path; }
    // The server's; empty where libpq's default (or service=) holds, and
    // -1 for the default port.
    [[nodiscard]] const QString &host() const { return m_host; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] const QString &database() const { return m_database; }
    [[nodiscard]] const QString &user() const { return m_user; }
    // libpq's other options as Qt's driver takes them, each value quoted
    // as libpq reads it: key='value';key='value'.
    [[nodiscard]] const QString &options() const { return m_options; }
    // Whether the flier gave libpq's option key (other than host, port,
    // dbname and user).
    [[nodiscard]] bool hasOption(const QString &key) const { return m_keys.contains(key); }
    // key=value among a server's options where the flier gave no key.
    void addDefault(const QString &key, const QString &value);
    // A server's location set on a connection of Qt's PostgreSQL driver.
    void applyTo(QSqlDatabase &db) const;
    // As the flier would type it again: the path, or the URL.
    [[nodiscard]] const QString &text() const { return m_text; }

private:
    static QString passwordAdvice();

    Engine m_engine = Engine::Sqlite;
    QString m_path;
    QString m_host;
    int m_port = -1;
    QString m_database;
    QString m_user;
    QString m_options;
    QStringList m_keys; // of m_options
    QString m_text;
};

#endif
