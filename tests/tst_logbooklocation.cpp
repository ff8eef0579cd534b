// SPDX-License-Identifier: GPL-3.0-or-later
// Where a logbook lives: a path stays a file, a libpq URI is taken apart
// into what Qt's driver takes, and what must not be taken is refused.
#include "Logbook.h"
#include "LogbookLocation.h"
#include "LogbookSettingsDialog.h"
#include "PostgresServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>
#include <memory>

class TestLogbookLocation : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { m_server.reset(); }
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void passwordsRefusedAndHidden_data();
    void passwordsRefusedAndHidden();
    void shown_data();
    void shown();
    void defaultOption_data();
    void defaultOption();
    void onARealServer_data();
    void onARealServer();
    void settingsKeepOnlyALogbook_data();
    void settingsKeepOnlyALogbook();

private:
    // One server for the suite: made once, when a test first needs it.
    PostgresServer &server()
    {
        if (!m_server) {
            m_server = std::make_unique<PostgresServer>();
            if (m_server->ok())
                m_server->createDatabase(QStringLiteral("club"));
        }
        return *m_server;
    }

    std::unique_ptr<PostgresServer> m_server;
};

void TestLogbookLocation::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");

    QTest::newRow("a path is a file, not a URL")
        << QStringLiteral("/home/flier/logbook.sqlite") << false << QStringLiteral("/home/flier/logbook.sqlite")
        << QString() << -1 << QString() << QString() << QString();
    QTest::newRow("a colon in a file's name makes no URL")
        << QStringLiteral("club:2026.sqlite") << false << QStringLiteral("club:2026.sqlite") << QString() << -1
        << QString() << QString() << QString();
    QTest::newRow("user, host, port, database and an option")
        << QStringLiteral("postgresql://club@db.example.org:5433/season?sslmode=require") << true << QString()
        << QStringLiteral("db.example.org") << 5433 << QStringLiteral("season") << QStringLiteral("club")
        << QStringLiteral("sslmode='require'");
    QTest::newRow("postgres:// as libpq takes it too")
        << QStringLiteral("postgres://db/season") << true << QString() << QStringLiteral("db") << -1
        << QStringLiteral("season") << QString() << QString();
    QTest::newRow("no host: libpq's local socket")
        << QStringLiteral("postgresql:///season") << true << QString() << QString() << -1 << QStringLiteral("season")
        << QString() << QString();
    QTest::newRow("a socket's folder as host=, options quoted in libpq's order")
        << QStringLiteral("postgresql:///season?host=/run/pg&connect_timeout=5&application_name=altlog") << true
        << QString() << QStringLiteral("/run/pg") << -1 << QStringLiteral("season") << QString()
        << QStringLiteral("connect_timeout='5';application_name='altlog'");
    QTest::newRow("port=, dbname= and user= as options, as libpq reads them")
        << QStringLiteral("postgresql://db?port=6543&dbname=jury&user=judge") << true << QString()
        << QStringLiteral("db") << 6543 << QStringLiteral("jury") << QStringLiteral("judge") << QString();
    QTest::newRow("a service names the rest")
        << QStringLiteral("postgresql://?service=club") << true << QString() << QString() << -1 << QString()
        << QString() << QStringLiteral("service='club'");
    QTest::newRow("an IPv6 host in brackets")
        << QStringLiteral("postgresql://[2001:db8::7]:5432/season") << true << QString()
        << QStringLiteral("2001:db8::7") << 5432 << QStringLiteral("season") << QString() << QString();
    QTest::newRow("percent-encoded names decoded")
        << QStringLiteral("postgresql://j%C3%BCrg@db/club%20season") << true << QString() << QStringLiteral("db") << -1
        << QStringLiteral("club season") << QStringLiteral("jürg") << QString();
    QTest::newRow("a quote, a backslash and a space stay inside their value")
        << QStringLiteral("postgresql://db/season?application_name=it%27s%20a%5Cb") << true << QString()
        << QStringLiteral("db") << -1 << QStringLiteral("season") << QString()
        << QStringLiteral("application_name='it\\'s a\\\\b'");
    QTest::newRow("a keyword inside a value stays the value's")
        << QStringLiteral("postgresql://db/season?application_name=x%20dbname%3Dother") << true << QString()
        << QStringLiteral("db") << -1 << QStringLiteral("season") << QString()
        << QStringLiteral("application_name='x dbname=other'");
}

void TestLogbookLocation::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, server);
    QFETCH(QString, path);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, options);
    LogbookLocation location;
    QString reason;
    QVERIFY2(LogbookLocation::parse(text, location, reason), qPrintable(reason));
    QCOMPARE(location.isServer(), server);
    QCOMPARE(location.engine(), server ? LogbookLocation::Engine::Postgres : LogbookLocation::Engine::Sqlite);
    QCOMPARE(location.path(), path);
    QCOMPARE(location.host(), host);
    QCOMPARE(location.port(), port);
    QCOMPARE(location.database(), database);
    QCOMPARE(location.user(), user);
    QCOMPARE(location.options(), options);
    QCOMPARE(location.text(), text);
}

void TestLogbookLocation::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // a part of it

    QTest::newRow("a password after the user")
        << QStringLiteral("postgresql://club:secret@db/season") << QStringLiteral("~/.pgpass");
    QTest::newRow("a password typed empty is still one typed")
        << QStringLiteral("postgresql://club:@db/season") << QStringLiteral("~/.pgpass");
    QTest::newRow("a password in a URL Qt cannot take is not repeated in Qt's words")
        << QStringLiteral("postgresql://club:secret@db:99999/season") << QStringLiteral("~/.pgpass");
    QTest::newRow("a password as an option")
        << QStringLiteral("postgresql://db/season?sslmode=require&password=x") << QStringLiteral("~/.pgpass");
    QTest::newRow("another scheme is no file whose folders are made")
        << QStringLiteral("https://example.org/logbook.sqlite") << QStringLiteral("names no logbook");
    QTest::newRow("a file URL is no path either")
        << QStringLiteral("file:///home/flier/logbook.sqlite") << QStringLiteral("names no logbook");
    QTest::newRow("no database: nothing made in the user's own")
        << QStringLiteral("postgresql://db") << QStringLiteral("name the database");
    QTest::newRow("a port past 65535") << QStringLiteral("postgresql://db:65536/season")
                                       << QStringLiteral("not a valid URL");
    QTest::newRow("port= that is no port")
        << QStringLiteral("postgresql://db/season?port=0") << QStringLiteral("invalid port '0'");
    QTest::newRow("an option libpq does not know: libpq's own words") << QStringLiteral(
        "postgresql://db/season?colour=red") << QStringLiteral("invalid connection option \"colour\"");
    QTest::newRow("a semicolon Qt's driver would split on")
        << QStringLiteral("postgresql://db/season?application_name=a%3Bb") << QStringLiteral("semicolon");
}

void TestLogbookLocation::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    LogbookLocation location;
    QString said;
    QVERIFY2(!LogbookLocation::parse(text, location, said), qPrintable(text));
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String("secret")), qPrintable(said));
}

namespace {
// The password each form below hides, somewhere.
const char secret[] = "anna-pw-9731";
} // namespace

void TestLogbookLocation::passwordsRefusedAndHidden_data()
{
    QTest::addColumn<QString>("text");
    const QString server = QStringLiteral("postgresql://anna@127.0.0.1:55472/season");
    QTest::newRow("in the query") << server + QStringLiteral("?password=anna-pw-9731");
    QTest::newRow("its key ending in an encoded space, which libpq's syntax skips")
        << server + QStringLiteral("?password%20=anna-pw-9731");
    QTest::newRow("its key encoded a letter at a time") << server + QStringLiteral("?pass%77ord=anna-pw-9731");
    QTest::newRow("its key and value in one encoded key") << server + QStringLiteral("?password%3Danna-pw-9731");
    QTest::newRow("its key in capitals") << server + QStringLiteral("?PASSWORD=anna-pw-9731");
    QTest::newRow("the key of the SSL key's password") << server + QStringLiteral("?sslpassword=anna-pw-9731");
    QTest::newRow("inside application_name, where it became a keyword")
        << server + QStringLiteral("?application_name=x%20password%3Danna-pw-9731");
    QTest::newRow("inside options") << server + QStringLiteral("?options=-c%20password%3Danna-pw-9731");
    QTest::newRow("inside the database's name")
        << QStringLiteral("postgresql://127.0.0.1/season%20password%3Danna-pw-9731");
    QTest::newRow("in the user-info part") << QStringLiteral("postgresql://anna:anna-pw-9731@127.0.0.1:55472/season");
    QTest::newRow("in the query of a URL Qt cannot take, whose words repeat it")
        << QStringLiteral("postgresql://anna@127.0.0.1:99999/season?password=anna-pw-9731");
}

// Whatever spelling libpq would read as a password is refused, saying
// where it belongs, and the password is in none of the words: the reason,
// the URL as shown, the logbook's own message, the settings' label, and
// --logbook's standard error.
void TestLogbookLocation::passwordsRefusedAndHidden()
{
    QFETCH(QString, text);
    LogbookLocation location;
    QString reason;
    QVERIFY2(!LogbookLocation::parse(text, location, reason), qPrintable(location.options()));
    QVERIFY2(reason.contains(QLatin1String("~/.pgpass")), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1String(secret)), qPrintable(reason));
    const QString shown = LogbookLocation::shown(text);
    QVERIFY2(!shown.contains(QLatin1String(secret)) && shown.contains(QLatin1String("***")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("127.0.0.1")), qPrintable(shown));

    Logbook logbook;
    QString said;
    QCOMPARE(logbook.open(text, said), Logbook::Failure::Other);
    QVERIFY2(said.startsWith(shown + QStringLiteral(": ")), qPrintable(said));
    QVERIFY2(!said.contains(QLatin1String(secret)), qPrintable(said));

    LogbookSettingsDialog dialog {QString()};
    dialog.show();
    dialog.whereBox()->setText(text);
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text() << label->toolTip();
    QVERIFY2(labels.join(QLatin1Char('\n')).contains(QLatin1String("~/.pgpass")), qPrintable(labels.join(u'|')));
    QVERIFY2(!labels.join(QLatin1Char('\n')).contains(QLatin1String(secret)), qPrintable(labels.join(u'|')));
    QVERIFY(!dialog.windowTitle().contains(QLatin1String(secret)));

    QProcess view;
    view.start(QStringLiteral(ALTLOG_VIEW_BINARY), {QStringLiteral("--logbook=") + text});
    QVERIFY(view.waitForFinished(20000));
    const QByteArray err = view.readAllStandardError();
    QCOMPARE(view.exitCode(), 2);
    QCOMPARE(err, QByteArray("altlog-view: ") + shown.toUtf8() + ": " + reason.toUtf8() + '\n');
    QVERIFY2(!view.readAllStandardOutput().contains(secret), "the password on standard output");
}

void TestLogbookLocation::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a password hidden") << QStringLiteral("postgresql://club:secret@db/season")
                                       << QStringLiteral("postgresql://club:***@db/season");
    QTest::newRow("an @ in the password hides all of it")
        << QStringLiteral("postgresql://club:se@cret@db/season") << QStringLiteral("postgresql://club:***@db/season");
    QTest::newRow("no password: as typed")
        << QStringLiteral("postgresql://club@db:5433/season") << QStringLiteral("postgresql://club@db:5433/season");
    QTest::newRow("a port's colon is no password")
        << QStringLiteral("postgresql://db:5433/season") << QStringLiteral("postgresql://db:5433/season");
    QTest::newRow("a path as typed") << QStringLiteral("/tmp/a:b@c") << QStringLiteral("/tmp/a:b@c");
    QTest::newRow("a password option hidden, the others as typed")
        << QStringLiteral("postgresql://db/season?sslmode=require&password=secret&connect_timeout=5")
        << QStringLiteral("postgresql://db/season?sslmode=require&password=***&connect_timeout=5");
    QTest::newRow("an encoded key hidden as typed") << QStringLiteral("postgresql://db/season?password%20=secret")
                                                    << QStringLiteral("postgresql://db/season?password%20=***");
    QTest::newRow("a value that holds one hidden whole")
        << QStringLiteral("postgresql://db/season?application_name=x%20password%3Dsecret")
        << QStringLiteral("postgresql://db/season?application_name=***");
    QTest::newRow("a key that holds one hidden whole")
        << QStringLiteral("postgresql://db/season?password%3Dsecret&sslmode=require")
        << QStringLiteral("postgresql://db/season?***&sslmode=require");
    QTest::newRow("a database's name that holds one")
        << QStringLiteral("postgresql://db/season%20password=secret?sslmode=require")
        << QStringLiteral("postgresql://db***?sslmode=require");
    QTest::newRow("options right after the host: only the password hidden")
        << QStringLiteral("postgresql://db?sslmode=require&password=secret")
        << QStringLiteral("postgresql://db?sslmode=require&password=***");
    QTest::newRow("a fragment right after the host that holds one")
        << QStringLiteral("postgresql://db#password=secret") << QStringLiteral("postgresql://db#***");
    QTest::newRow("a fragment that holds one")
        << QStringLiteral("postgresql://db/season#password=secret") << QStringLiteral("postgresql://db/season#***");
    QTest::newRow("a password-like word that is no option stays")
        << QStringLiteral("postgresql://db/passwords?application_name=password-reset")
        << QStringLiteral("postgresql://db/passwords?application_name=password-reset");
}

void TestLogbookLocation::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(LogbookLocation::shown(text), shown);
}

void TestLogbookLocation::defaultOption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options"); // with connect_timeout's default of 10 added
    QTest::newRow("none given: added") << QStringLiteral("postgresql://db/season")
                                       << QStringLiteral("connect_timeout='10'");
    QTest::newRow("after the flier's other options") << QStringLiteral("postgresql://db/season?sslmode=require")
                                                     << QStringLiteral("sslmode='require';connect_timeout='10'");
    QTest::newRow("the flier's own kept")
        << QStringLiteral("postgresql://db/season?connect_timeout=3") << QStringLiteral("connect_timeout='3'");
    QTest::newRow("a file takes no libpq option") << QStringLiteral("/home/flier/logbook.sqlite") << QString();
}

// A default goes to libpq only where the flier gave none of that option.
void TestLogbookLocation::defaultOption()
{
    QFETCH(QString, text);
    QFETCH(QString, options);
    LogbookLocation location;
    QString reason;
    QVERIFY2(LogbookLocation::parse(text, location, reason), qPrintable(reason));
    location.addDefault(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    QCOMPARE(location.options(), options);
    QCOMPARE(location.hasOption(QStringLiteral("connect_timeout")), location.isServer());
}

void TestLogbookLocation::onARealServer_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("application"); // the application_name the server has
    QTest::addColumn<QString>("error");       // a part of the server's words; empty: it connects

    QTest::newRow("the URL's parts are what the driver connects with")
        << QStringLiteral("club") << QString() << QString() << QString();
    QTest::newRow("libpq's options reach the server")
        << QStringLiteral("club") << QStringLiteral("&application_name=altlog-test") << QStringLiteral("altlog-test")
        << QString();
    QTest::newRow("a keyword inside a value stays the value's: the database is the URL's")
        << QStringLiteral("club") << QStringLiteral("&application_name=x%20dbname%3Dpostgres")
        << QStringLiteral("x dbname=postgres") << QString();
    QTest::newRow("a quote and a backslash inside a value reach the server as typed")
        << QStringLiteral("club") << QStringLiteral("&application_name=it%27s%20a%5Cb%27%20user%3Dnobody")
        << QStringLiteral("it's a\\b' user=nobody") << QString();
    QTest::newRow("a database the server does not hold: the server's own words")
        << QStringLiteral("nope") << QString() << QString() << QStringLiteral("\"nope\" does not exist");
}

void TestLogbookLocation::onARealServer()
{
    QFETCH(QString, database);
    QFETCH(QString, options);
    QFETCH(QString, application);
    QFETCH(QString, error);
    if (!server().ok())
        QSKIP(qPrintable(server().why()));
    LogbookLocation location;
    QString reason;
    QVERIFY2(LogbookLocation::parse(server().url(database) + options, location, reason), qPrintable(reason));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("location"));
        location.applyTo(db);
        const bool opened = db.open();
        if (!error.isEmpty()) {
            QVERIFY(!opened);
            QVERIFY2(db.lastError().text().contains(error), qPrintable(db.lastError().text()));
        } else {
            QVERIFY2(opened, qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT current_database(), current_user, "
                                              "current_setting('application_name')")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), database);
            QCOMPARE(query.value(1).toString(), PostgresServer::user());
            QCOMPARE(query.value(2).toString(), application);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("location"));
}

void TestLogbookLocation::settingsKeepOnlyALogbook_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("said"); // a part of what the dialog says
    QTest::newRow("nothing: the data folder's file") << "" << true << "";
    QTest::newRow("a file") << "/home/flier/club.sqlite" << true << "";
    QTest::newRow("a club's server") << "postgresql://flier@club.example.org/season?sslmode=require" << true << "";
    QTest::newRow("a password: refused, never shown back")
        << "postgresql://flier:secret@club.example.org/season" << false << "postgresql://flier:***@";
    QTest::newRow("a URL of another kind: refused") << "https://example.org/logbook" << false << "names no logbook";
    QTest::newRow("a server without a database: refused")
        << "postgresql://club.example.org" << false << "name the database";
}

// View > Logbook Settings keeps only what --logbook would take: OK on
// anything else leaves the dialog open, saying why.
void TestLogbookLocation::settingsKeepOnlyALogbook()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    QFETCH(QString, said);
    LogbookSettingsDialog dialog {QString()};
    dialog.show();
    dialog.whereBox()->setText(typed);
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, kept);
    QCOMPARE(dialog.isVisible(), !kept);
    QVERIFY2(dialog.problem().contains(said), qPrintable(dialog.problem()));
    QVERIFY2(!dialog.problem().contains(QLatin1String("secret")), qPrintable(dialog.problem()));
    if (kept)
        QCOMPARE(dialog.where(), typed);
}

QTEST_MAIN(TestLogbookLocation)
#include "tst_logbooklocation.moc"
