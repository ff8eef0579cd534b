// SPDX-License-Identifier: GPL-3.0-or-later

#include "Logbook.h"

#include "FlightFields.h"
#include "SqliteStatement.h"
#include "TimeText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

// A name of its own for each connection: two logbooks, as two windows or
// a test's two writers, never share one.
QString connectionName()
{
    static std::atomic<int> next {0};
    return QStringLiteral("altlog-logbook-%1").arg(next++);
}

// An identifier as standard SQL quotes it: a field's key may be a word SQL
// knows ("max").
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A field's value as the logbook keeps it, bound to the insert at column:
// a number where json writes one (its digits are csv's), so that SQL sorts
// and compares it as such; text otherwise; NULL where the flight has no
// such field.
bool bindField(SqliteStatement &insert, int column, const FlightField &field, const Flight &flight, unsigned settings)
{
    if (!hasField(field, settings))
        return insert.bindNull(column);
    const QJsonValue value = field.json(flight);
    if (value.isDouble()) {
        const double number = value.toDouble();
        const auto whole = static_cast<qint64>(number);
        return double(whole) == number ? insert.bindInteger(column, whole) : insert.bindNumber(column, number);
    }
    return value.isString() ? insert.bindText(column, value.toString().toUtf8()) : insert.bindNull(column);
}

// The flier's text as the logbook keeps it: never NULL, which a null
// QString binds as through Qt.
QString notNull(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QString errorOf(const QSqlQuery &query)
{
    return query.lastError().text().trimmed();
}

// What SQLite's code says of a logbook that cannot be read. Only a file
// that is no database, or a corrupt one, is broken, and may be moved
// aside; a lock is waited out; a full disk, an I/O error, a read-only file
// or folder leave a good logbook as it is.
Logbook::Failure failureOf(const QSqlError &error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    if (!number)
        return Logbook::Failure::Other;
    switch (code) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Logbook::Failure::Broken;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Logbook::Failure::Locked;
    default:
        return Logbook::Failure::Other;
    }
}

// SQLite's own words for error, without Qt's ("Unable to fetch row").
QString sqliteWords(const QSqlError &error)
{
    const QString words = error.databaseText().trimmed();
    return words.isEmpty() ? error.text().trimmed() : words;
}

// Runs sql with values bound in their order; false with the reason.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &reason)
{
    if (!query.prepare(sql)) {
        reason = errorOf(query);
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        reason = errorOf(query);
        return false;
    }
    return true;
}

// A write's transaction, begun with the write lock taken, so that another
// window's write waits in the busy timeout rather than failing when this
// one would write after reading.
bool begin(const QSqlDatabase &db, QString &reason)
{
    QSqlQuery query(db);
    return run(query, QStringLiteral("BEGIN IMMEDIATE"), {}, reason);
}

// A transaction's end: committed when all went well, else rolled back, so
// that nothing is half written; false with the reason.
bool conclude(const QSqlDatabase &db, bool done, QString &reason)
{
    QSqlQuery query(db);
    QString ended;
    if (done && run(query, QStringLiteral("COMMIT"), {}, ended))
        return true;
    if (done)
        reason = ended;
    if (!run(query, QStringLiteral("ROLLBACK"), {}, ended) && reason.isEmpty())
        reason = ended;
    return false;
}

// The indexes beyond the schema's first: a log's flights in the order they
// flew, for the tab's default order and for entering a log anew; and the
// number a free-flight season is scored by, its flights' durations. Each
// index makes entering a log about a third slower, so that the other
// columns sort without one, by SQLite's sorter.
std::vector<std::pair<QString, QString>> indexesWanted()
{
    return {{QStringLiteral("flights_log_start"), QStringLiteral("flights (log_id, start_seconds)")},
        {QStringLiteral("flights_by_duration"), QStringLiteral("flights (duration)")}};
}

} // namespace

Logbook::Logbook()
    : m_connection(connectionName())
{}

Logbook::~Logbook()
{
    close();
}

QString Logbook::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logbook.sqlite");
}

bool Logbook::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

QSqlDatabase Logbook::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void Logbook::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

Logbook::Failure Logbook::open(const QString &path, QString &reason)
{
    close();
    m_path = path;
    // Every handle on the database is gone before a failed one is closed.
    const Failure failure = connect(path, reason);
    if (failure != Failure::None)
        close();
    return failure;
}

Logbook::Failure Logbook::connect(const QString &path, QString &reason)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        reason = tr("%1: its folder cannot be made").arg(path);
        return Failure::Other;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // Another window writing: wait for it, up to five seconds.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyMilliseconds));
    if (!db.open()) {
        reason = tr("%1: %2").arg(path, db.lastError().text().trimmed());
        return Failure::Other;
    }
    // The first read tells a logbook from a file that is none, or that
    // another program holds.
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        reason = tr("%1: %2").arg(path, sqliteWords(version.lastError()));
        return failureOf(version.lastError());
    }
    const int found = version.value(0).toInt();
    version.finish();
    if (found > schemaVersion) {
        reason = tr("%1: made by a newer altlog-view (schema %2; this one knows %3)")
                     .arg(path)
                     .arg(found)
                     .arg(schemaVersion);
        return Failure::Other;
    }
    if (found == 0 && !db.tables().isEmpty() && !db.tables().contains(QStringLiteral("logs"))) {
        // Someone else's file: refused, and never offered to be moved.
        reason = tr("%1: not a logbook: it holds other tables").arg(path);
        return Failure::Other;
    }
    QSqlQuery pragma(db);
    // Readers and a writer at once, from two windows; the log's rows
    // removed with it. A season's logbook is read whole by each search:
    // mapped, and cached beyond SQLite's default of 2 MiB, it is not copied
    // in again each time.
    if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"))
        || !pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"))
        || !pragma.exec(QStringLiteral("PRAGMA mmap_size=1073741824"))
        || !pragma.exec(QStringLiteral("PRAGMA cache_size=-65536"))) {
        reason = tr("%1: %2").arg(path, sqliteWords(pragma.lastError()));
        return failureOf(pragma.lastError());
    }
    if ((found == 0 && !create(reason)) || !migrate(reason)) {
        // Only the words are left here: a lock, or else the logbook is
        // left as it is, never called broken.
        reason = tr("%1: %2").arg(path, reason);
        return reason.contains(QLatin1String("locked")) ? Failure::Locked : Failure::Other;
    }
    return Failure::None;
}

bool Logbook::create(QString &reason)
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Two windows started at once: the first to write makes the schema, and
    // the other finds it made.
    if (!run(query, QStringLiteral("BEGIN IMMEDIATE"), {}, reason))
        return false;
    bool done = run(query, QStringLiteral("PRAGMA user_version"), {}, reason) && query.next();
    if (done && query.value(0).toInt() == 0) {
        query.finish();
        const QStringList schema = {
            QStringLiteral("CREATE TABLE logs (id INTEGER PRIMARY KEY, digest TEXT NOT NULL UNIQUE, "
                           "name TEXT NOT NULL, size INTEGER NOT NULL, logged_on TEXT, "
                           "date_set INTEGER NOT NULL DEFAULT 0, source TEXT NOT NULL, "
                           "cut_short INTEGER NOT NULL DEFAULT 0, above NUMERIC, spike NUMERIC, \"max\" INTEGER, "
                           "launch INTEGER, site TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', "
                           "entered TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE paths (log_id INTEGER NOT NULL REFERENCES logs(id) ON DELETE CASCADE, "
                           "path TEXT NOT NULL, last_seen TEXT NOT NULL, PRIMARY KEY (log_id, path))"),
            QStringLiteral("CREATE TABLE flights (id INTEGER PRIMARY KEY, "
                           "log_id INTEGER NOT NULL REFERENCES logs(id) ON DELETE CASCADE, "
                           "start_seconds INTEGER NOT NULL, model TEXT NOT NULL DEFAULT '', "
                           "\"trim\" TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE INDEX logs_date ON logs (logged_on)"),
            QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion),
        };
        done = std::all_of(
            schema.begin(), schema.end(), [&](const QString &statement) { return run(query, statement, {}, reason); });
    }
    query.finish();
    QString ended;
    if (run(query, done ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), {}, ended))
        return done;
    if (reason.isEmpty())
        reason = ended;
    return false;
}

bool Logbook::migrate(QString &reason)
{
    // Schema 1 is the first; a later one adds its step here. A field added
    // to the core's table adds its column, and an index the tab sorts or
    // filters by is made, whatever the version.
    QSqlDatabase db = database();
    const QSqlRecord columns = db.record(QStringLiteral("flights"));
    QStringList missing;
    for (const FlightField &field : flightFields)
        if (columns.indexOf(QLatin1String(field.key)) < 0)
            missing
                << QStringLiteral("ALTER TABLE flights ADD COLUMN %1 NUMERIC").arg(quoted(QLatin1String(field.key)));
    QSqlQuery query(db);
    QStringList indexes;
    if (!run(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), {}, reason))
        return false;
    while (query.next())
        indexes << query.value(0).toString();
    query.finish();
    // The first logbooks' index of a log's flights is the new one's first
    // column: two would cost every insert twice.
    if (indexes.contains(QStringLiteral("flights_log")))
        missing << QStringLiteral("DROP INDEX flights_log");
    for (const auto &[name, columnsOf] : indexesWanted())
        if (!indexes.contains(name))
            missing << QStringLiteral("CREATE INDEX %1 ON %2").arg(name, columnsOf);
    if (missing.isEmpty())
        return true;
    if (!begin(db, reason))
        return false;
    const bool done = std::all_of(
        missing.begin(), missing.end(), [&](const QString &statement) { return run(query, statement, {}, reason); });
    return conclude(db, done, reason);
}

bool Logbook::moveAside(const QString &path, QString &reason)
{
    const QString aside
        = path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile file(path);
    if (!file.rename(aside)) {
        reason = tr("%1: %2").arg(path, file.errorString());
        return false;
    }
    // The write-ahead log goes with it, or the new logbook would read it.
    for (const char *suffix : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    return true;
}

qint64 Logbook::logOf(const QByteArray &digest) const
{
    QSqlQuery query(database());
    QString reason;
    return run(query, QStringLiteral("SELECT id FROM logs WHERE digest = ?"), {QString::fromLatin1(digest.toHex())},
               reason)
            && query.next()
        ? query.value(0).toLongLong()
        : -1;
}

bool Logbook::sighting(qint64 flight, LogbookSighting &seen, QString &reason) const
{
    QSqlQuery query(database());
    if (!run(query,
            QStringLiteral("SELECT l.id, l.name, l.digest, l.above, l.spike, l.\"max\", l.launch, f.start_seconds "
                           "FROM flights f JOIN logs l ON l.id = f.log_id WHERE f.id = ?"),
            {flight}, reason))
        return false;
    if (!query.next()) {
        reason = tr("the flight is no longer in the logbook");
        return false;
    }
    const qint64 log = query.value(0).toLongLong();
    seen.name = query.value(1).toString();
    seen.digest = QByteArray::fromHex(query.value(2).toString().toLatin1());
    seen.rules = FlightRules {int(std::lround(query.value(3).toDouble() * 10)),
        int(std::lround(query.value(4).toDouble() * 10)), std::uint32_t(query.value(5).toLongLong()),
        std::uint32_t(query.value(6).toLongLong())};
    seen.startSeconds = std::uint32_t(query.value(7).toLongLong());
    seen.paths.clear();
    if (!run(query, QStringLiteral("SELECT path FROM paths WHERE log_id = ? ORDER BY last_seen DESC"), {log}, reason))
        return false;
    while (query.next())
        seen.paths << query.value(0).toString();
    return true;
}

bool Logbook::enter(const LogbookEntry &entry, QString &reason)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        reason = tr("the logbook is not open");
        return false;
    }
    if (!begin(db, reason))
        return false;
    return conclude(db, write(entry, reason), reason);
}

bool Logbook::write(const LogbookEntry &entry, QString &reason)
{
    QSqlQuery query(database());
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    const FlightRules &rules = entry.rules;
    const QVariant max = rules.roundMaxSeconds ? QVariant(qlonglong(rules.roundMaxSeconds)) : QVariant();
    const QVariant launch = rules.launchSeconds ? QVariant(qlonglong(rules.launchSeconds)) : QVariant();
    qint64 log = logOf(entry.digest);
    if (log < 0) {
        if (!run(query,
                QStringLiteral("INSERT INTO logs (digest, name, size, logged_on, source, cut_short, above, spike, "
                               "\"max\", launch, entered) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(entry.digest.toHex()), entry.name, entry.size,
                    entry.date.isValid() ? QVariant(entry.date.toString(Qt::ISODate)) : QVariant(), entry.source,
                    entry.cutShort ? 1 : 0, rules.aboveTenths / 10.0, rules.spikeTenths / 10.0, max, launch, now},
                reason))
            return false;
        log = query.lastInsertId().toLongLong();
    } else if (!run(query, QStringLiteral("UPDATE logs SET above = ?, spike = ?, \"max\" = ?, launch = ? WHERE id = ?"),
                   {rules.aboveTenths / 10.0, rules.spikeTenths / 10.0, max, launch, log}, reason)) {
        return false;
    }
    if (!entry.path.isEmpty()) {
        // Standard SQL: the path seen again, or seen for the first time.
        if (!run(query, QStringLiteral("UPDATE paths SET last_seen = ? WHERE log_id = ? AND path = ?"),
                {now, log, entry.path}, reason))
            return false;
        if (query.numRowsAffected() == 0
            && !run(query, QStringLiteral("INSERT INTO paths (log_id, path, last_seen) VALUES (?, ?, ?)"),
                {log, entry.path, now}, reason))
            return false;
    }

    // The flier's columns, by the second each flight starts.
    struct Kept
    {
        QString model, trim, notes;
    };
    std::map<qlonglong, Kept> kept;
    if (!run(query, QStringLiteral("SELECT start_seconds, model, \"trim\", notes FROM flights WHERE log_id = ?"), {log},
            reason))
        return false;
    while (query.next())
        kept[query.value(0).toLongLong()]
            = {query.value(1).toString(), query.value(2).toString(), query.value(3).toString()};
    if (!run(query, QStringLiteral("DELETE FROM flights WHERE log_id = ?"), {log}, reason))
        return false;

    QStringList columns {QStringLiteral("log_id"), QStringLiteral("start_seconds"), QStringLiteral("model"),
        quoted(QStringLiteral("trim")), QStringLiteral("notes")};
    for (const FlightField &field : flightFields)
        columns << quoted(QLatin1String(field.key));
    const QString insert = QStringLiteral("INSERT INTO flights (%1) VALUES (%2)")
                               .arg(columns.join(QStringLiteral(", ")),
                                   QString(QStringLiteral(", ?")).repeated(int(columns.size())).mid(2));
    // Prepared once: a log of 100,000 flights is 100,000 executions of it,
    // bound through SQLite itself (Qt's binding cost five times SQLite's
    // work here), on the connection of this transaction.
    SqliteStatement rows(database(), insert);
    if (!rows.ok()) {
        reason = rows.error();
        return false;
    }
    for (const Flight &flight : entry.flights) {
        Kept flier;
        if (const auto found = kept.find(flight.startSeconds); found != kept.end()) {
            flier = found->second;
            kept.erase(found);
        }
        bool bound = rows.bindInteger(1, log) && rows.bindInteger(2, flight.startSeconds)
            && rows.bindText(3, flier.model.toUtf8()) && rows.bindText(4, flier.trim.toUtf8())
            && rows.bindText(5, flier.notes.toUtf8());
        int column = 6;
        const unsigned settings = fieldSettings(flight);
        for (auto field = flightFields.begin(); bound && field != flightFields.end(); ++field)
            bound = bindField(rows, column++, *field, flight, settings);
        if (!bound || !rows.run()) {
            reason = rows.error();
            return false;
        }
    }
    // A flight no longer found keeps what the flier wrote, in the log's
    // notes.
    QStringList lost;
    for (const auto &[start, flier] : kept)
        if (!flier.model.isEmpty() || !flier.trim.isEmpty() || !flier.notes.isEmpty())
            lost << tr("The flight at %1, no longer found with other settings: model %2, trim %3, notes %4")
                        .arg(clockTime(double(start)), flier.model, flier.trim, flier.notes);
    if (lost.isEmpty())
        return true;
    const QString text = lost.join(QLatin1Char('\n'));
    return run(query,
        QStringLiteral("UPDATE logs SET notes = CASE WHEN notes = '' THEN ? ELSE notes || ? END WHERE id = ?"),
        {text, QString(QLatin1Char('\n') + text), log}, reason);
}

bool Logbook::setLogColumn(qint64 log, const QString &column, const QVariant &value, QString &reason)
{
    static const QStringList flier {QStringLiteral("logged_on"), QStringLiteral("site"), QStringLiteral("notes")};
    if (!flier.contains(column)) {
        reason = tr("%1 is not the flier's to set").arg(column);
        return false;
    }
    QSqlQuery query(database());
    if (column == QLatin1String("logged_on")) {
        // A date, as the chart and From and To read it, or nothing stored:
        // 2026-06-14, or as the flier's locale writes a date.
        const QString text = value.toString().trimmed();
        QDate date = value.userType() == QMetaType::QDate ? value.toDate() : QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = QLocale().toDate(text, QLocale::ShortFormat);
        if (!date.isValid()) {
            reason = tr("\"%1\" is no date: give it as %2").arg(text, QDate(2026, 6, 14).toString(Qt::ISODate));
            return false;
        }
        // The date the flier gives stays, whatever the file's says later;
        // the time of day the log was made stays with it.
        return run(query,
            QStringLiteral("UPDATE logs SET logged_on = ? || substr(logged_on, 11), date_set = 1 WHERE id = ?"),
            {date.toString(Qt::ISODate), log}, reason);
    }
    return run(query, QStringLiteral("UPDATE logs SET %1 = ? WHERE id = ?").arg(quoted(column)),
        {notNull(value.toString()), log}, reason);
}

bool Logbook::setFlightColumn(qint64 flight, const QString &column, const QVariant &value, QString &reason)
{
    static const QStringList flier {QStringLiteral("model"), QStringLiteral("trim"), QStringLiteral("notes")};
    if (!flier.contains(column)) {
        reason = tr("%1 is not the flier's to set").arg(column);
        return false;
    }
    QSqlQuery query(database());
    return run(query, QStringLiteral("UPDATE flights SET %1 = ? WHERE id = ?").arg(quoted(column)),
        {notNull(value.toString()), flight}, reason);
}

bool Logbook::removeLog(qint64 log, QString &reason)
{
    QSqlDatabase db = database();
    if (!begin(db, reason))
        return false;
    QSqlQuery query(db);
    const bool done = run(query, QStringLiteral("DELETE FROM flights WHERE log_id = ?"), {log}, reason)
        && run(query, QStringLiteral("DELETE FROM paths WHERE log_id = ?"), {log}, reason)
        && run(query, QStringLiteral("DELETE FROM logs WHERE id = ?"), {log}, reason);
    return conclude(db, done, reason);
}
