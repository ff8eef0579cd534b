// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef POSTGRESSERVER_H
#define POSTGRESSERVER_H

// A throw-away PostgreSQL server of a test's own: Debian's initdb and pg_ctl
// in a temporary folder, its Unix socket there and no TCP port, fsync off.
// initdb refuses root, so under root (as CI runs) the server runs as nobody,
// the folder handed to it. Where the binaries or Qt's driver are missing,
// why() says so and the test skips.

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <pwd.h>
#include <unistd.h>

class PostgresServer
{
public:
    static constexpr int port = 5432; // names the socket; no TCP port is opened

    PostgresServer()
    {
        QString bin;
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        for (const QString &version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (QFile::exists(versions.filePath(version + QStringLiteral("/bin/initdb"))))
                bin = versions.filePath(version + QStringLiteral("/bin/"));
        if (bin.isEmpty()) {
            m_why = QStringLiteral("no PostgreSQL server here (Debian's postgresql package)");
            return;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            m_why = QStringLiteral("no Qt PostgreSQL driver here (libqt6sql6-psql, libqt5sql5-psql)");
            return;
        }
        m_bin = bin;
        if (!m_folder.isValid()) {
            m_why = QStringLiteral("no temporary folder: ") + m_folder.errorString();
            return;
        }
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || chown(QFile::encodeName(m_folder.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_why = QStringLiteral("cannot hand the server's folder to nobody");
                return;
            }
            m_asNobody = true;
        }
        if (!run(QStringLiteral("initdb"),
                {QStringLiteral("-D"), data(), QStringLiteral("-U"), user(), QStringLiteral("-A"),
                    QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                    QStringLiteral("--no-sync")}))
            return;
        start();
    }

    ~PostgresServer()
    {
        for (const QString &name : std::as_const(m_connections))
            QSqlDatabase::removeDatabase(name);
        if (m_running)
            stop();
    }

    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    [[nodiscard]] bool ok() const { return m_why.isEmpty(); }
    [[nodiscard]] const QString &why() const { return m_why; }
    [[nodiscard]] QString socketFolder() const { return m_folder.path(); }
    [[nodiscard]] static QString user() { return QStringLiteral("altlog"); }

    // The database as a flier would name it.
    [[nodiscard]] QString url(const QString &database = QStringLiteral("postgres")) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
            .arg(database, socketFolder(), QString::number(port), user());
    }

    // A new, empty database; false with why() if it cannot be made.
    bool createDatabase(const QString &name)
    {
        QSqlDatabase db = connect(QStringLiteral("postgres"));
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name))) {
            m_why = query.lastError().text();
            return false;
        }
        return true;
    }

    // A connection of the test's own to database.
    QSqlDatabase connect(const QString &database)
    {
        const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_connections << name;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(socketFolder());
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(user());
        if (!db.open())
            m_why = db.lastError().text();
        return db;
    }

    // A role that must give its password, as a club's server asks of its
    // fliers; every other role is trusted, as before. false with why().
    bool requirePassword(const QString &role, const QString &password)
    {
        QSqlDatabase db = connect(QStringLiteral("postgres"));
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(role, password))) {
            m_why = query.lastError().text();
            return false;
        }
        // Written over in place: the file stays the server's own.
        QFile hba(data() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || hba.write(QStringLiteral("local all %1 scram-sha-256\nlocal all all trust\n").arg(role).toUtf8()) < 0) {
            m_why = hba.errorString();
            return false;
        }
        hba.close();
        if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("reload")}))
            return false;
        // The server reads the file again in its own time: until it has,
        // the role still gets in without one.
        for (int tries = 0; tries < 200; ++tries) {
            const QString name = QStringLiteral("reload-check");
            bool refused = false;
            {
                QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                check.setHostName(socketFolder());
                check.setPort(port);
                check.setDatabaseName(QStringLiteral("postgres"));
                check.setUserName(role);
                check.setConnectOptions(QStringLiteral("passfile=/dev/null"));
                refused = !check.open();
                check.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (refused)
                return true;
            QThread::msleep(25);
        }
        m_why = QStringLiteral("the server never asked for the password");
        return false;
    }

    // The server stopped, as a club's server goes down mid-session, and
    // started again.
    bool stop()
    {
        m_running = !run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                QStringLiteral("stop")});
        return !m_running;
    }
    bool start()
    {
        m_running = run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_folder.filePath(QStringLiteral("server.log")),
                QStringLiteral("-w"), QStringLiteral("-o"),
                // Commits reach the server's own log before they are
                // answered, so that an immediate stop keeps them; fsync
                // is the system's, which no test stops.
                QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off -c full_page_writes=off")
                    .arg(socketFolder())
                    .arg(port),
                QStringLiteral("start")});
        return m_running;
    }

private:
    [[nodiscard]] QString data() const { return m_folder.filePath(QStringLiteral("data")); }

    bool run(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_folder.path());
        if (m_asNobody)
            process.start(QStringLiteral("runuser"),
                QStringList {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), m_bin + program}
                    + args);
        else
            process.start(m_bin + program, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            m_why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()).trimmed();
            return false;
        }
        return true;
    }

    QTemporaryDir m_folder;
    QString m_bin;
    QString m_why;
    bool m_asNobody = false;
    bool m_running = false;
    QStringList m_connections;
};

#endif
