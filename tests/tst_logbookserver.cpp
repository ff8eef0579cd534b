// SPDX-License-Identifier: GPL-3.0-or-later

// The logbook a club shares on a PostgreSQL server: a server that refuses
// is said so in one line, a schema of another program's is left alone, a
// server lost mid-session loses no edit, the later of two fliers' edits
// wins and the other window shows it, and a season moves between a file
// and the server whole. Against a throw-away server of the suite's own.

#include "ViewSupport.h"

#include "Logbook.h"
#include "LogbookCopy.h"
#include "LogbookInsert.h"
#include "LogbookKeeper.h"
#include "LogbookRows.h"
#include "LogbookTab.h"
#include "LogbookTableModel.h"
#include "PostgresEngine.h"
#include "PostgresStatement.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <limits>

namespace {

// Every row of every table, each value as text, in the order of its ids:
// what a copy must hold alike.
QStringList dump(const QSqlDatabase &db)
{
    QStringList rows;
    for (const char *table : {"logs", "paths", "entries", "flights", "words"}) {
        const QSqlRecord record = db.record(QLatin1String(table));
        QStringList columns;
        for (int i = 0; i < record.count(); ++i)
            columns << QLatin1Char('"') + record.fieldName(i) + QLatin1Char('"');
        columns.sort();
        QSqlQuery query(db);
        if (!query.exec(
                QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), QLatin1String(table))))
            return {query.lastError().text()};
        QStringList tableRows;
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant value = query.value(c);
                // A number as a number, whichever type the driver reads it
                // as.
                bool number = false;
                const double asNumber = value.toDouble(&number);
                values << (value.isNull()                                  ? QStringLiteral("NULL")
                        : number && value.userType() != QMetaType::QString ? QString::number(asNumber, 'g', 17)
                                                                           : value.toString());
            }
            tableRows << QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
        tableRows.sort();
        rows += tableRows;
    }
    return rows;
}

// SQL: the text of field's word record anchored on the flight of id %1.
QString ownWord(const QString &field)
{
    return QStringLiteral("SELECT w.text FROM words w JOIN flights f ON f.log_id = w.log_id AND "
                          "f.first_record = w.first_record AND f.last_record = w.last_record "
                          "WHERE f.id = %2 AND w.field = '%1'")
        .arg(field, QStringLiteral("%1"));
}

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

} // namespace

class TestLogbookServer : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void whatAnErrorMeans_data();
    void whatAnErrorMeans();
    void refusedInOneLine_data();
    void refusedInOneLine();
    void passwordFromPgpass();
    void connectTimeout_data();
    void connectTimeout();
    void serverLostMidSession();
    void quitWhileTheServerIsLost();
    void laterEditWins();
    void othersHeardThroughASeasonRead();
    void parametersNumbered_data();
    void parametersNumbered();
    void valuesReadAsTheServerSent();
    void valuesWrittenAsBound_data();
    void valuesWrittenAsBound();
    void noSortIndexOnTheServer();
    void seasonMovesBetweenEngines();
    void copyRefusedIntoALogbookWithALog_data();
    void copyRefusedIntoALogbookWithALog();

private:
    std::unique_ptr<PostgresServer> m_server;
    QString m_trims;
};

void TestLogbookServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<PostgresServer>();
    if (!m_server->ok())
        QSKIP(qPrintable(m_server->why()));
    QStandardPaths::setTestModeEnabled(true);
    m_trims = writeFile(m_dir.filePath(QStringLiteral("trims.log")), loggen::trims());
    QVERIFY2(m_server->createDatabase(QStringLiteral("other")), qPrintable(m_server->why()));
    QSqlQuery theirs(m_server->connect(QStringLiteral("other")));
    QVERIFY(theirs.exec(QStringLiteral("CREATE SCHEMA altlog")));
    QVERIFY(theirs.exec(QStringLiteral("CREATE TABLE altlog.members (name TEXT)")));
    QVERIFY2(m_server->requirePassword(QStringLiteral("flier"), QStringLiteral("right")), qPrintable(m_server->why()));
}

void TestLogbookServer::whatAnErrorMeans_data()
{
    QTest::addColumn<QString>("state"); // the server's SQLSTATE
    QTest::addColumn<int>("failure");
    const int locked = int(LogbookFailure::Locked), lost = int(LogbookFailure::Lost),
              other = int(LogbookFailure::Other);
    QTest::newRow("a lock not had in time: waited out") << "55P03" << locked;
    QTest::newRow("a deadlock: waited out") << "40P01" << locked;
    QTest::newRow("a serialization failure: waited out") << "40001" << locked;
    QTest::newRow("no SQLSTATE, libpq's own: the connection lost") << "" << lost;
    QTest::newRow("a connection failure: lost") << "08006" << lost;
    QTest::newRow("the server shut down: lost") << "57P01" << lost;
    QTest::newRow("the server crashed: lost") << "57P02" << lost;
    QTest::newRow("the server starting up: lost") << "57P03" << lost;
    QTest::newRow("a value refused: failed, never tried for ever") << "P0001" << other;
    QTest::newRow("no right to the schema: failed") << "42501" << other;
    QTest::newRow("a duplicate key: failed") << "23505" << other;
}

// What an error means decides between waiting and telling the flier: a
// lock or a lost server is waited out and tried again, anything else is
// said at once, and a server's logbook is never broken.
void TestLogbookServer::whatAnErrorMeans()
{
    QFETCH(QString, state);
    QFETCH(int, failure);
    const PostgresEngine engine {LogbookLocation()};
    QCOMPARE(int(engine.failureOf(
                 QSqlError(QStringLiteral("driver"), QStringLiteral("server"), QSqlError::StatementError, state))),
        failure);
}

void TestLogbookServer::refusedInOneLine_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pgpass"); // the password libpq finds for the user
    QTest::addColumn<QString>("said");   // a part of the reason
    QTest::newRow("a database the server does not hold") << "nosuch" << PostgresServer::user() << ""
                                                         << "database \"nosuch\" does not exist";
    QTest::newRow("a user the server does not know") << "postgres"
                                                     << "stranger"
                                                     << ""
                                                     << "role \"stranger\" does not exist";
    QTest::newRow("a wrong password in ~/.pgpass") << "postgres"
                                                   << "flier"
                                                   << "wrong"
                                                   << "password authentication failed";
    QTest::newRow("no password for a user that needs one") << "postgres"
                                                           << "flier"
                                                           << ""
                                                           << "no password supplied";
    // Nothing is made beside another program's tables.
    QTest::newRow("a schema altlog of another program's") << "other" << PostgresServer::user() << ""
                                                          << "not a logbook: it holds other tables";
}

// What keeps a server's logbook from opening is said in one line that
// begins with the URL, and nothing is kept: the window goes on without.
void TestLogbookServer::refusedInOneLine()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, pgpass);
    QFETCH(QString, said);
    const QString passfile = m_dir.filePath(QStringLiteral("pgpass"));
    writeFile(passfile,
        QStringLiteral("*:*:*:flier:%1\n").arg(pgpass.isEmpty() ? QStringLiteral("x") : pgpass).toStdString());
    QFile::setPermissions(passfile, QFile::ReadOwner | QFile::WriteOwner);
    const QString url = QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4&passfile=%5")
                            .arg(database, m_server->socketFolder())
                            .arg(PostgresServer::port)
                            .arg(user, pgpass.isEmpty() ? QStringLiteral("/dev/null") : passfile);
    Logbook logbook;
    QString reason;
    QCOMPARE(logbook.open(url, reason), Logbook::Failure::Other);
    QVERIFY2(reason.startsWith(url + QStringLiteral(": ")), qPrintable(reason));
    QVERIFY2(reason.contains(said), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1Char('\n')), qPrintable(reason));
    QVERIFY(!logbook.isOpen());
    if (database == QLatin1String("other"))
        QCOMPARE(scalar(m_server->connect(database),
                     QStringLiteral("SELECT string_agg(tablename, ',') FROM pg_tables WHERE schemaname = 'altlog'"))
                     .toString(),
            QStringLiteral("members"));
}

// The password a club's server asks for comes from libpq's own file, never
// from the URL: the logbook opens, and is the flier's.
void TestLogbookServer::passwordFromPgpass()
{
    QVERIFY2(m_server->createDatabase(QStringLiteral("club")), qPrintable(m_server->why()));
    QSqlQuery grant(m_server->connect(QStringLiteral("club")));
    QVERIFY(grant.exec(QStringLiteral("GRANT CREATE ON DATABASE club TO flier")));
    const QString passfile = m_dir.filePath(QStringLiteral("pgpass-right"));
    writeFile(passfile, "*:*:*:flier:right\n");
    QFile::setPermissions(passfile, QFile::ReadOwner | QFile::WriteOwner);
    const QString url = QStringLiteral("postgresql:///club?host=%1&port=%2&user=flier&passfile=%3")
                            .arg(m_server->socketFolder())
                            .arg(PostgresServer::port)
                            .arg(passfile);
    Logbook logbook;
    QString reason;
    QVERIFY2(logbook.open(url, reason) == Logbook::Failure::None, qPrintable(reason));
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    QCOMPARE(scalar(logbook.database(), QStringLiteral("SELECT tableowner FROM pg_tables WHERE tablename = 'flights'"))
                 .toString(),
        QStringLiteral("flier"));
}

void TestLogbookServer::connectTimeout_data()
{
    QTest::addColumn<QString>("given"); // the flier's option; empty for none
    QTest::addColumn<QString>("used");  // the connection's connect_timeout
    QTest::newRow("none given: ten seconds, not the system's minutes") << ""
                                                                       << "10";
    QTest::newRow("the flier's own kept") << "&connect_timeout=3"
                                          << "3";
    QTest::newRow("the flier's 0, waiting for ever, kept") << "&connect_timeout=0"
                                                           << "0";
}

// A server that does not answer is said so within seconds, unless the
// flier chose otherwise: the connection libpq made holds the timeout.
void TestLogbookServer::connectTimeout()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    static bool made = false;
    if (!made) {
        made = m_server->createDatabase(QStringLiteral("timeouts"));
        QVERIFY2(made, qPrintable(m_server->why()));
    }
    Logbook logbook;
    QString reason;
    QVERIFY2(logbook.open(m_server->url(QStringLiteral("timeouts")) + given, reason) == Logbook::Failure::None,
        qPrintable(reason));
    PGconn *connection = PostgresStatement::handleOf(logbook.database());
    QVERIFY(connection);
    PQconninfoOption *options = PQconninfo(connection);
    QVERIFY(options);
    const auto freed = qScopeGuard([options] { PQconninfoFree(options); });
    QString found;
    for (const PQconninfoOption *option = options; option->keyword; ++option)
        if (qstrcmp(option->keyword, "connect_timeout") == 0)
            found = QString::fromUtf8(option->val);
    QCOMPARE(found, used);
}

// The server goes down mid-session: the tab says so, an edit and a log
// wait in the window, and both are stored once it is back, nothing lost.
void TestLogbookServer::serverLostMidSession()
{
    QVERIFY2(m_server->createDatabase(QStringLiteral("lost")), qPrintable(m_server->why()));
    Logbook logbook;
    QString reason;
    QVERIFY2(logbook.open(m_server->url(QStringLiteral("lost")), reason) == Logbook::Failure::None, qPrintable(reason));
    QCOMPARE(logbook.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    LogbookTab tab(&logbook);
    LogbookTableModel *model = tab.tableModel();
    QCOMPARE(model->rowCount(), 3);
    const qint64 flight = model->flightOf(0);

    QSignalSpy failed(model, &LogbookTableModel::failed);
    QVERIFY2(m_server->stop(), qPrintable(m_server->why()));
    // Back for the tests that follow, whatever fails here.
    auto restart = qScopeGuard([this] { m_server->start(); });
    QVERIFY(model->setData(model->index(0, model->columnOf("notes")), QStringLiteral("landed in the rape field")));
    QCOMPARE(model->waitingEdits(), 1);
    QVERIFY2(
        tab.countsText().contains(QStringLiteral("1 edit waits for the logbook's server, which cannot be reached")),
        qPrintable(tab.countsText()));
    const QString later = writeFile(m_dir.filePath(QStringLiteral("later.log")), loggen::trims(3600));
    QCOMPARE(logbook.enter(entryOf(later, loggen::trims(3600)), reason), Logbook::Write::Busy);
    QVERIFY(logbook.serverLost());

    restart.dismiss();
    QVERIFY2(m_server->start(), qPrintable(m_server->why()));
    // The model tries again each second; the log is the keeper's to enter
    // again, as it does.
    QTRY_COMPARE_WITH_TIMEOUT(model->waitingEdits(), 0, 10000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(logbook.enter(entryOf(later, loggen::trims(3600)), reason), Logbook::Write::Stored);
    QVERIFY(!logbook.serverLost());
    const QSqlDatabase db = logbook.database();
    QCOMPARE(scalar(db, ownWord(QStringLiteral("notes")).arg(flight)).toString(),
        QStringLiteral("landed in the rape field"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM flights")).toInt(), 6);
    QVERIFY2(!tab.countsText().contains(QStringLiteral("wait")), qPrintable(tab.countsText()));
}

// Quitting while an edit waits for a server out of reach: the flier is
// asked, in those words, and the edit is stored once the server is back.
void TestLogbookServer::quitWhileTheServerIsLost()
{
    QVERIFY2(m_server->createDatabase(QStringLiteral("quitting")), qPrintable(m_server->why()));
    MainWindow::setLogbookFile(m_server->url(QStringLiteral("quitting")));
    MainWindow window;
    QVERIFY(openAndWait(window, {m_trims}));
    LogbookTableModel *model = window.showLogbook()->tableModel();
    QCOMPARE(model->rowCount(), 3);
    QVERIFY2(m_server->stop(), qPrintable(m_server->why()));
    auto restart = qScopeGuard([this] { m_server->start(); });
    QVERIFY(model->setData(model->index(0, model->columnOf("model")), QStringLiteral("Ahi")));
    QCOMPARE(model->waitingEdits(), 1);
    QString asked;
    DialogAnswers answers({[&asked](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        asked = box->text();
        box->button(QMessageBox::Cancel)->click();
        return true;
    }});
    QVERIFY(!window.close());
    QVERIFY2(asked.contains(QStringLiteral("1 edit in the logbook waits for its server, which cannot be reached")),
        qPrintable(asked));
    restart.dismiss();
    QVERIFY2(m_server->start(), qPrintable(m_server->why()));
    QTRY_COMPARE_WITH_TIMEOUT(model->waitingEdits(), 0, 10000);
    QVERIFY(window.close());
    QCOMPARE(scalar(m_server->connect(QStringLiteral("quitting")),
                 QStringLiteral("SELECT COUNT(*) FROM altlog.words WHERE field = 'model' AND text = 'Ahi'"))
                 .toInt(),
        1);
}

// Two fliers edit one flight: the second, whose window read it before the
// first stored, is refused aloud, the first's text beside the second's in
// red; once the second confirms, it is stored, and the first window shows
// it without being asked, once the server's word has come.
void TestLogbookServer::laterEditWins()
{
    QVERIFY2(m_server->createDatabase(QStringLiteral("edits")), qPrintable(m_server->why()));
    const QString url = m_server->url(QStringLiteral("edits"));
    Logbook mine, theirs;
    QString reason;
    QVERIFY2(mine.open(url, reason) == Logbook::Failure::None, qPrintable(reason));
    QVERIFY2(theirs.open(url, reason) == Logbook::Failure::None, qPrintable(reason));
    QCOMPARE(mine.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    LogbookTab myTab(&mine), theirTab(&theirs);
    myTab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&myTab));
    theirTab.followOthers();
    QTRY_COMPARE(theirTab.tableModel()->rowCount(), 3);
    LogbookTableModel *my = myTab.tableModel(), *their = theirTab.tableModel();
    const qint64 flight = my->flightOf(1);
    QVERIFY(my->setData(my->index(1, my->columnOf("model")), QStringLiteral("Ahi")));
    const int row = their->rowOfFlight(flight);
    QVERIFY(their->setData(their->index(row, their->columnOf("model")), QStringLiteral("Blue Dart")));
    QCOMPARE(their->refusedEdits(), 1);
    QCOMPARE(scalar(mine.database(), ownWord(QStringLiteral("model")).arg(flight)).toString(), QStringLiteral("Ahi"));
    QTRY_COMPARE(their->index(their->rowOfFlight(flight), their->columnOf("model")).data().toString(),
        QStringLiteral("Blue Dart (not stored; now \"Ahi\")"));
    QVERIFY(their->setData(
        their->index(their->rowOfFlight(flight), their->columnOf("model")), QStringLiteral("Blue Dart")));
    QCOMPARE(their->refusedEdits(), 0);
    QCOMPARE(
        scalar(mine.database(), ownWord(QStringLiteral("model")).arg(flight)).toString(), QStringLiteral("Blue Dart"));
    QTRY_COMPARE(
        my->index(my->rowOfFlight(flight), my->columnOf("model")).data().toString(), QStringLiteral("Blue Dart"));
}

// Another flier's write is heard even when a season's read through libpq,
// not Qt's driver, took in the server's word of it; this window's own
// writes are not another's.
void TestLogbookServer::othersHeardThroughASeasonRead()
{
    QVERIFY2(m_server->createDatabase(QStringLiteral("heard")), qPrintable(m_server->why()));
    const QString url = m_server->url(QStringLiteral("heard"));
    Logbook mine, theirs;
    QString reason;
    QVERIFY2(mine.open(url, reason) == Logbook::Failure::None, qPrintable(reason));
    QVERIFY2(theirs.open(url, reason) == Logbook::Failure::None, qPrintable(reason));
    const qint64 before = mine.dataVersion();
    QCOMPARE(mine.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    QCOMPARE(mine.dataVersion(), before);
    QCOMPARE(storeWord(theirs, 1, QStringLiteral("model"), QStringLiteral("Ahi"), reason), Logbook::Write::Stored);
    // No event loop between: the server's word is in the read's answer.
    LogbookRows read(mine.database(), QStringLiteral("SELECT id FROM flights"));
    int rows = 0;
    while (read.next())
        ++rows;
    QVERIFY2(read.error().isEmpty(), qPrintable(read.error()));
    QCOMPARE(rows, 3);
    QCOMPARE(mine.dataVersion(), before + 1);
}

void TestLogbookServer::parametersNumbered_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("numbered");
    QTest::newRow("each ? in turn") << QStringLiteral("SELECT a FROM t WHERE b = ? AND c < ?")
                                    << QByteArray("SELECT a FROM t WHERE b = $1 AND c < $2");
    QTest::newRow("past nine: $10, not $1 and a 0")
        << QStringLiteral("?,?,?,?,?,?,?,?,?,?") << QByteArray("$1,$2,$3,$4,$5,$6,$7,$8,$9,$10");
    QTest::newRow("a ? in a text is the text's") << QStringLiteral("SELECT '?' WHERE a LIKE ? ESCAPE '\\'")
                                                 << QByteArray("SELECT '?' WHERE a LIKE $1 ESCAPE '\\'");
    QTest::newRow("a doubled quote does not end the text")
        << QStringLiteral("SELECT 'it''s ?', ?") << QByteArray("SELECT 'it''s ?', $1");
    QTest::newRow("a ? in a quoted name is the name's")
        << QStringLiteral("SELECT \"why?\" FROM t WHERE a = ?") << QByteArray("SELECT \"why?\" FROM t WHERE a = $1");
}

void TestLogbookServer::parametersNumbered()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, numbered);
    QCOMPARE(PostgresStatement::numbered(sql), numbered);
}

// What the server sends as text is read as the number it is: a double's
// words without digits too, a whole NUMERIC written with a fraction, and
// NULL as NULL; text as its bytes, and a bound value where its ? is.
void TestLogbookServer::valuesReadAsTheServerSent()
{
    Logbook club;
    QString reason;
    QVERIFY2(m_server->createDatabase(QStringLiteral("values")), qPrintable(m_server->why()));
    QVERIFY2(club.open(m_server->url(QStringLiteral("values")), reason) == Logbook::Failure::None, qPrintable(reason));
    LogbookRows rows(club.database(),
        QStringLiteral("SELECT 9007199254740993::bigint, -12::int, 2.5::float8, 'Infinity'::float8, "
                       "'-Infinity'::float8, 'NaN'::float8, 120.000::numeric, NULL::bigint, 'Łódź'::text, "
                       "?::text, ?::float8, ?::bigint"));
    QVERIFY2(rows.ok() && rows.bind({QStringLiteral("Jürg's ?"), 0.1, QVariant()}), qPrintable(rows.error()));
    QVERIFY2(rows.next(), qPrintable(rows.error()));
    QCOMPARE(rows.kind(0), LogbookRows::Kind::Integer);
    QCOMPARE(rows.integer(0), Q_INT64_C(9007199254740993));
    QCOMPARE(rows.integer(1), Q_INT64_C(-12));
    QCOMPARE(rows.kind(2), LogbookRows::Kind::Number);
    QCOMPARE(rows.number(2), 2.5);
    QCOMPARE(rows.number(3), std::numeric_limits<double>::infinity());
    QCOMPARE(rows.number(4), -std::numeric_limits<double>::infinity());
    QVERIFY(std::isnan(rows.number(5)));
    // No integer holds it: none, never a cast out of range.
    QCOMPARE(rows.integer(5), Q_INT64_C(0));
    QCOMPARE(rows.kind(6), LogbookRows::Kind::Number);
    QCOMPARE(rows.integer(6), Q_INT64_C(120));
    QCOMPARE(rows.kind(7), LogbookRows::Kind::Null);
    QCOMPARE(rows.kind(8), LogbookRows::Kind::Text);
    QCOMPARE(QString::fromUtf8(rows.text(8)), QStringLiteral("Łódź"));
    QCOMPARE(QString::fromUtf8(rows.text(9)), QStringLiteral("Jürg's ?"));
    QCOMPARE(rows.number(10), 0.1);
    QCOMPARE(rows.kind(11), LogbookRows::Kind::Null);
    QVERIFY(!rows.next());
    QVERIFY2(rows.error().isEmpty(), qPrintable(rows.error()));

    // A query the server refuses: said, and no rows however often asked.
    LogbookRows refused(club.database(), QStringLiteral("SELECT no_such_column FROM flights"));
    QVERIFY(!refused.next());
    QVERIFY2(refused.error().contains(QStringLiteral("no_such_column")), qPrintable(refused.error()));
    QVERIFY(!refused.next());
    QVERIFY2(refused.error().contains(QStringLiteral("no_such_column")), qPrintable(refused.error()));
}

// Each value bound to each type of column, stored as the server reads it
// from its text: in COPY's binary form, where every column's type is one
// it carries, and in its text form, where a column of another type
// (NUMERIC here) sends them all as text. Both store alike and refuse alike.
void TestLogbookServer::valuesWrittenAsBound_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored"); // as the server prints it, or "refused"

    enum { Null, Integer, Number, Text };
    QTest::newRow("an integer past a double's 2^53 into a bigint, every digit")
        << "i" << int(Integer) << QVariant(Q_INT64_C(9007199254740993)) << "9007199254740993";
    QTest::newRow("a negative integer into an int") << "n" << int(Integer) << QVariant(-12) << "-12";
    QTest::newRow("an integer past an int's range is refused, never cut")
        << "n" << int(Integer) << QVariant(Q_INT64_C(2147483648)) << "refused";
    QTest::newRow("an int's least") << "n" << int(Integer) << QVariant(Q_INT64_C(-2147483648)) << "-2147483648";
    QTest::newRow("a whole double into a bigint is its integer") << "i" << int(Number) << QVariant(120.0) << "120";
    QTest::newRow("a fraction into a bigint is refused, never rounded")
        << "i" << int(Number) << QVariant(1.5) << "refused";
    QTest::newRow("2^63 into a bigint is refused")
        << "i" << int(Number) << QVariant(9223372036854775808.0) << "refused";
    QTest::newRow("an integer into a double") << "d" << int(Integer) << QVariant(3) << "3";
    QTest::newRow("a double's every bit") << "d" << int(Number) << QVariant(0.1) << "0.1";
    QTest::newRow("a double past 2^53") << "d" << int(Number) << QVariant(1e300) << "1e+300";
    QTest::newRow("not a number") << "d" << int(Number) << QVariant(std::nan("")) << "NaN";
    QTest::newRow("minus infinity") << "d" << int(Number) << QVariant(-std::numeric_limits<double>::infinity())
                                    << "-Infinity";
    QTest::newRow("a number into text, as the server writes it") << "t" << int(Number) << QVariant(2.5) << "2.5";
    QTest::newRow("an integer into text") << "t" << int(Integer) << QVariant(7) << "7";
    QTest::newRow("text with a tab, a backslash, a line's end and a quote, as typed")
        << "t" << int(Text) << QVariant(QStringLiteral("a\tb\\c\r\nd 'e' \\N")) << "a\tb\\c\r\nd 'e' \\N";
    QTest::newRow("letters past ASCII") << "t" << int(Text) << QVariant(QStringLiteral("Łódź, Jürg")) << "Łódź, Jürg";
    QTest::newRow("empty text is no NULL") << "t" << int(Text) << QVariant(QString()) << "";
    QTest::newRow("a number's text into a bigint") << "i" << int(Text) << QVariant(QStringLiteral("42")) << "42";
    QTest::newRow("a number's text into a double") << "d" << int(Text) << QVariant(QStringLiteral("-0.25")) << "-0.25";
    QTest::newRow("infinity's text into a double")
        << "d" << int(Text) << QVariant(QStringLiteral("Infinity")) << "Infinity";
    QTest::newRow("minus infinity's text into a double")
        << "d" << int(Text) << QVariant(QStringLiteral("-infinity")) << "-Infinity";
    QTest::newRow("text that is no number, into a double, is refused")
        << "d" << int(Text) << QVariant(QStringLiteral("ten")) << "refused";
    QTest::newRow("NULL into an integer's column") << "i" << int(Null) << QVariant() << "NULL";
    QTest::newRow("NULL into text") << "t" << int(Null) << QVariant() << "NULL";
}

void TestLogbookServer::valuesWrittenAsBound()
{
    QFETCH(QString, column);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    const bool refused = stored == QLatin1String("refused");
    static int made = 0;
    const QString database = QStringLiteral("bound%1").arg(++made);
    QVERIFY2(m_server->createDatabase(database), qPrintable(m_server->why()));
    QSqlDatabase db = m_server->connect(database);
    QSqlQuery query(db);
    QVERIFY2(query.exec(QStringLiteral("CREATE TABLE plain (id INTEGER GENERATED BY DEFAULT AS IDENTITY, "
                                       "i BIGINT, n INTEGER, d DOUBLE PRECISION, t TEXT)")),
        qPrintable(query.lastError().text()));
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE decimal (LIKE plain INCLUDING ALL, x NUMERIC)")));
    for (const QString &table : {QStringLiteral("plain"), QStringLiteral("decimal")}) {
        QVERIFY(db.transaction());
        bool done = false;
        QString error;
        {
            QStringList columns {QStringLiteral("id"), QLatin1Char('"') + column + QLatin1Char('"')};
            // The decimal column goes in every row, as NULL.
            const bool decimal = table == QLatin1String("decimal");
            if (decimal)
                columns << QStringLiteral("x");
            LogbookInsert insert(db, table, columns);
            QVERIFY2(insert.ok(), qPrintable(insert.error()));
            QCOMPARE(insert.binary(), !decimal);
            // A row of the key's default first, so that the stream's
            // columns change on the next: each part of its own.
            const bool bound = insert.bindDefault(1) && (!decimal || insert.bindNull(3))
                && (kind == 0       ? insert.bindNull(2)
                        : kind == 1 ? insert.bindInteger(2, value.toLongLong())
                        : kind == 2 ? insert.bindNumber(2, value.toDouble())
                                    : insert.bindText(2, value.toString().toUtf8()));
            done = bound && insert.run() && insert.bindInteger(1, 99) && insert.bindNull(2)
                && (!decimal || insert.bindNull(3)) && insert.run() && insert.finish();
            error = insert.error();
        }
        QVERIFY2(done != refused, qPrintable(table + QStringLiteral(": ") + error));
        if (refused) {
            // Said in the server's words, and the connection still good.
            QVERIFY2(
                error.contains(QLatin1String("range")) || error.contains(QLatin1String("syntax")), qPrintable(error));
            QVERIFY(db.rollback());
            QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) && query.next());
            QCOMPARE(query.value(0).toInt(), 0);
            continue;
        }
        QVERIFY(db.commit());
        QVERIFY(
            query.exec(QStringLiteral("SELECT coalesce(%1::text, 'NULL'), id FROM %2 ORDER BY id").arg(column, table)));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), stored);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("NULL"));
        QCOMPARE(query.value(1).toInt(), 99);
    }
}

// A server sorts a season by duration in memory: it keeps no index of
// durations, and drops the one an earlier version made, where a file
// keeps its own.
void TestLogbookServer::noSortIndexOnTheServer()
{
    const auto indexes = [](const Logbook &logbook) {
        QStringList names;
        QSqlError error;
        logbook.engine()->indexes(logbook.database(), names, error);
        return names;
    };
    QVERIFY2(m_server->createDatabase(QStringLiteral("sorted")), qPrintable(m_server->why()));
    QString reason;
    {
        Logbook club;
        QVERIFY2(
            club.open(m_server->url(QStringLiteral("sorted")), reason) == Logbook::Failure::None, qPrintable(reason));
        QVERIFY2(indexes(club).contains(QStringLiteral("flights_log_span")),
            qPrintable(indexes(club).join(QLatin1Char(' '))));
        QVERIFY2(!indexes(club).contains(QStringLiteral("flights_by_duration")),
            qPrintable(indexes(club).join(QLatin1Char(' '))));
        QSqlQuery query(club.database());
        QVERIFY(query.exec(QStringLiteral("CREATE INDEX flights_by_duration ON flights (duration)")));
    }
    Logbook club;
    QVERIFY2(club.open(m_server->url(QStringLiteral("sorted")), reason) == Logbook::Failure::None, qPrintable(reason));
    QVERIFY2(!indexes(club).contains(QStringLiteral("flights_by_duration")),
        qPrintable(indexes(club).join(QLatin1Char(' '))));
    QCOMPARE(club.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);

    Logbook file;
    QVERIFY2(file.open(m_dir.filePath(QStringLiteral("sorted.sqlite")), reason) == Logbook::Failure::None,
        qPrintable(reason));
    QVERIFY2(indexes(file).contains(QStringLiteral("flights_by_duration")),
        qPrintable(indexes(file).join(QLatin1Char(' '))));
}

// A season brought from a file to the club's server and back: every log,
// path, entry, flight and word record alike, with their ids and versions;
// a log entered on the server afterwards takes a new id.
void TestLogbookServer::seasonMovesBetweenEngines()
{
    const QString file = m_dir.filePath(QStringLiteral("season.sqlite"));
    Logbook season;
    QString reason;
    QVERIFY2(season.open(file, reason) == Logbook::Failure::None, qPrintable(reason));
    QCOMPARE(season.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
    const QString twice = writeFile(m_dir.filePath(QStringLiteral("twice.log")), loggen::trims() + loggen::trims());
    QCOMPARE(season.enter(entryOf(twice, loggen::trims() + loggen::trims()), reason), Logbook::Write::Stored);
    QCOMPARE(storeWord(season, 2, QStringLiteral("notes"), QStringLiteral("Jürg's 'best', 50%"), reason),
        Logbook::Write::Stored);
    QCOMPARE(storeWord(season, 3, QStringLiteral("model"), QStringLiteral("Ahi"), reason), Logbook::Write::Stored);
    QCOMPARE(storeLogWord(season,
                 scalar(season.database(), QStringLiteral("SELECT digest FROM logs WHERE id = 1")).toString(),
                 QStringLiteral("site"), QStringLiteral("Łódź"), reason),
        Logbook::Write::Stored);

    QVERIFY2(m_server->createDatabase(QStringLiteral("moved")), qPrintable(m_server->why()));
    Logbook club;
    QVERIFY2(club.open(m_server->url(QStringLiteral("moved")), reason) == Logbook::Failure::None, qPrintable(reason));
    QVERIFY2(copyLogbook(season, club, reason), qPrintable(reason));
    QCOMPARE(dump(club.database()), dump(season.database()));
    // Never two seasons in one: a second copy is refused, nothing added.
    QVERIFY(!copyLogbook(season, club, reason));
    QVERIFY2(reason.contains(QStringLiteral("already holds logs")), qPrintable(reason));
    QCOMPARE(dump(club.database()), dump(season.database()));

    Logbook back;
    QVERIFY2(
        back.open(m_dir.filePath(QStringLiteral("back.sqlite")), reason) == Logbook::Failure::None, qPrintable(reason));
    QVERIFY2(copyLogbook(club, back, reason), qPrintable(reason));
    QCOMPARE(dump(back.database()), dump(season.database()));

    const qint64 highest = scalar(club.database(), QStringLiteral("SELECT MAX(id) FROM flights")).toLongLong();
    const QString third = writeFile(m_dir.filePath(QStringLiteral("third.log")), loggen::trims(7200));
    QCOMPARE(club.enter(entryOf(third, loggen::trims(7200)), reason), Logbook::Write::Stored);
    QCOMPARE(scalar(club.database(),
                 QStringLiteral("SELECT MIN(id) FROM flights WHERE log_id = "
                                "(SELECT MAX(id) FROM logs)"))
                 .toLongLong(),
        highest + 1);
}

void TestLogbookServer::copyRefusedIntoALogbookWithALog_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("removedFirst");
    QTest::newRow("a file holding one log, of the copy's first id: refused, not a clash of ids") << false << false;
    QTest::newRow("the server holding one log, its id none of the copy's: refused, not merged") << true << true;
}

// Copy Logbook To a logbook that already holds one log is refused in words,
// the logbook as it was: two seasons are never merged, nor a copy left
// half done.
void TestLogbookServer::copyRefusedIntoALogbookWithALog()
{
    QFETCH(bool, server);
    QFETCH(bool, removedFirst);
    const QString tag = server ? QStringLiteral("server") : QStringLiteral("file");
    QString reason;
    Logbook season;
    QVERIFY2(season.open(m_dir.filePath(QStringLiteral("season-%1.sqlite").arg(tag)), reason) == Logbook::Failure::None,
        qPrintable(reason));
    QCOMPARE(season.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);

    QString where = m_dir.filePath(QStringLiteral("held-%1.sqlite").arg(tag));
    if (server) {
        QVERIFY2(m_server->createDatabase(QStringLiteral("held")), qPrintable(m_server->why()));
        where = m_server->url(QStringLiteral("held"));
    }
    Logbook held;
    QVERIFY2(held.open(where, reason) == Logbook::Failure::None, qPrintable(reason));
    const QString other = writeFile(m_dir.filePath(QStringLiteral("held-other.log")), loggen::trims(7200));
    if (removedFirst) {
        QCOMPARE(held.enter(entryOf(m_trims, loggen::trims()), reason), Logbook::Write::Stored);
        QVERIFY2(held.removeLog(held.logOf(entryOf(m_trims, loggen::trims()).digest), reason), qPrintable(reason));
    }
    QCOMPARE(held.enter(entryOf(other, loggen::trims(7200)), reason), Logbook::Write::Stored);
    QCOMPARE(scalar(held.database(), QStringLiteral("SELECT COUNT(*) FROM logs")).toInt(), 1);
    const QStringList before = dump(held.database());

    QVERIFY(!copyLogbook(season, held, reason));
    QCOMPARE(reason, QStringLiteral("%1 already holds logs: copy into a new logbook").arg(held.path()));
    QCOMPARE(dump(held.database()), before);
}

QTEST_MAIN(TestLogbookServer)
#include "tst_logbookserver.moc"
