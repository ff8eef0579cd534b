// SPDX-License-Identifier: GPL-3.0-or-later

#include "Logbook.h"

#include "FlightFields.h"
#include "LogModel.h"
#include "LogbookCopy.h"
#include "LogbookDate.h"
#include "LogbookFile.h"
#include "LogbookInsert.h"
#include "LogbookLocation.h"
#include "LogbookRows.h"
#include "LogbookSearch.h"
#include "PostgresEngine.h"
#include "SqliteEngine.h"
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

// The log's columns Find searches, each kept folded beside it; a word
// record keeps its own folded.
QStringList foldedColumns()
{
    return {QStringLiteral("site"), QStringLiteral("name"), QStringLiteral("notes")};
}

// The flier's words of a flight, each a word record's field.
const QStringList &wordFields()
{
    static const QStringList fields {QStringLiteral("model"), QStringLiteral("trim"), QStringLiteral("notes")};
    return fields;
}

// What keeps a logbook from opening: a full disk leaves it as it is, said
// as any other reason.
LogbookFailure openFailure(LogbookFailure failure)
{
    return failure == LogbookFailure::Full ? LogbookFailure::Other : failure;
}

// The column that keeps column folded.
QString foldedOf(const QString &column)
{
    return column + QStringLiteral("_folded");
}

// A field's value as the logbook keeps it, bound to the insert at column:
// a number where json writes one (its digits are csv's), so that SQL sorts
// and compares it as such; text otherwise; NULL where the flight has no
// such field.
bool bindField(LogbookInsert &insert, int column, const FlightField &field, const Flight &flight, unsigned settings)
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

// A field's column: text for a word ("yes", "no"), which a field gives
// even of a flight with nothing known; a number otherwise, which SQL sorts
// and compares as one.
QString columnType(const FlightField &field)
{
    return field.json(Flight {}).isString() ? QStringLiteral("TEXT") : QStringLiteral("NUMERIC");
}

// A digest as the logbook keeps it: hex text.
QString digestText(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

// The flier's text as the logbook keeps it: never NULL, which a null
// QString binds as through Qt.
QString notNull(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// The database's own words for error, without Qt's ("Unable to fetch
// row").
QString engineWords(const QSqlError &error)
{
    // One line: libpq's words span several.
    const QString words = error.databaseText().simplified();
    return words.isEmpty() ? error.text().simplified() : words;
}

// Runs sql with values bound in their order; false with the reason, and
// the error itself where error is given.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &reason, QSqlError *error = nullptr)
{
    // Without values, run as it is: a server prepares no BEGIN, SET or
    // CREATE.
    bool done = values.isEmpty() || query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    done = done && (values.isEmpty() ? query.exec(sql) : query.exec());
    if (!done) {
        reason = engineWords(query.lastError());
        if (error)
            *error = query.lastError();
    }
    return done;
}

// How long the database waits for another program's lock, for one write:
// a flier's edit tried again in the background need not freeze the window
// for the whole timeout. The connection's own timeout is back afterwards.
class Waiting
{
public:
    Waiting(const LogbookEngine &engine, const QSqlDatabase &db, int milliseconds, int usual)
        : m_engine(engine)
        , m_db(db)
        , m_set(milliseconds >= 0 && milliseconds != usual)
        , m_usual(usual)
    {
        if (m_set)
            m_engine.waitFor(m_db, milliseconds);
    }
    ~Waiting()
    {
        if (m_set)
            m_engine.waitFor(m_db, m_usual);
    }
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

private:
    const LogbookEngine &m_engine;
    const QSqlDatabase &m_db;
    bool m_set;
    int m_usual;
};

// A write's transaction, begun with the write lock taken, so that another
// window's write waits in the busy timeout rather than failing when this
// one would write after reading; false with the reason, and the error
// where error is given.
bool begin(const LogbookEngine &engine, const QSqlDatabase &db, QString &reason, QSqlError *error = nullptr)
{
    QSqlQuery query(db);
    const QStringList statements = engine.beginWrite();
    for (int i = 0; i < statements.size(); ++i)
        if (!run(query, statements[i], {}, reason, error)) {
            // Begun, but the lock not had: nothing held.
            if (i > 0) {
                QString ended;
                run(query, QStringLiteral("ROLLBACK"), {}, ended);
            }
            return false;
        }
    return true;
}

// A transaction's end: committed, the other connections told, when all
// went well, else rolled back, so that nothing is half written; false with
// the reason, and the error where error is given.
bool conclude(
    const LogbookEngine &engine, const QSqlDatabase &db, bool done, QString &reason, QSqlError *error = nullptr)
{
    QSqlQuery query(db);
    QString ended;
    const QString announce = engine.announceWrite();
    if (done && (announce.isEmpty() || run(query, announce, {}, ended, error))
        && run(query, QStringLiteral("COMMIT"), {}, ended, error))
        return true;
    if (done)
        reason = ended;
    QSqlError rolled;
    if (!run(query, QStringLiteral("ROLLBACK"), {}, ended, &rolled)) {
        if (reason.isEmpty())
            reason = ended;
        if (error && error->type() == QSqlError::NoError)
            *error = rolled;
    }
    return false;
}

// The indexes beyond the schema's first: a log's flights in the order they
// flew (by their records: a clock that restarts repeats its start
// seconds), for the tab's default order, a flier's edit and entering a log
// anew; and, where the engine sorts by walking an index, the number a
// free-flight season is scored by, its flights' durations. Each index
// makes entering a log about a third slower, so that the other columns
// sort without one, by the engine's sorter.
struct WantedIndex
{
    QString name, columns;
    bool sortOnly = false;
};

std::vector<WantedIndex> indexesWanted()
{
    // A log's flights by their records, their last too: which flights
    // share a record with a word is read from the index alone.
    return {{QStringLiteral("flights_log_span"), QStringLiteral("flights (log_id, first_record, last_record)"), false},
        {QStringLiteral("flights_by_duration"), QStringLiteral("flights (duration)"), true},
        {QStringLiteral("words_anchor"), QStringLiteral("words (log_id, first_record)"), false},
        {QStringLiteral("words_of_old_flights"), QStringLiteral("words (flight_id)"), false}};
}

using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// A flight's numbers bound from parameter column on, as the fields table
// orders them; false at the first that cannot be.
bool bindFields(LogbookInsert &statement, int column, const Flight &flight)
{
    const unsigned settings = fieldSettings(flight);
    return std::all_of(flightFields.begin(), flightFields.end(),
        [&](const FlightField &field) { return bindField(statement, column++, field, flight, settings); });
}

bool sameRules(const FlightRules &a, const FlightRules &b)
{
    return a.aboveTenths == b.aboveTenths && a.spikeTenths == b.spikeTenths && a.roundMaxSeconds == b.roundMaxSeconds
        && a.launchSeconds == b.launchSeconds;
}

// The settings a logs row holds from column on: above, spike, max, launch.
FlightRules rulesOf(const QSqlQuery &query, int column)
{
    return FlightRules {int(std::lround(query.value(column).toDouble() * 10)),
        int(std::lround(query.value(column + 1).toDouble() * 10)), std::uint32_t(query.value(column + 2).toLongLong()),
        std::uint32_t(query.value(column + 3).toLongLong())};
}

} // namespace

void LogbookEntry::takeFlights(const LogModel &model)
{
    rules = model.rules();
    flights = model.flights();
    spans.clear();
    spans.reserve(flights.size());
    for (const auto &[first, last] : model.flightSpans())
        spans.emplace_back(first, last);
}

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
    // A server's lost connection is made again at the next write.
    return QSqlDatabase::contains(m_connection) && (database().isOpen() || m_lost);
}

QSqlDatabase Logbook::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void Logbook::close()
{
    m_held = false;
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

Logbook::Failure Logbook::open(const QString &path, QString &reason, Check check)
{
    close();
    m_path = path;
    // Every handle on the database is gone before a failed one is closed.
    const Failure failure = connect(path, reason, check);
    if (failure != Failure::None)
        close();
    return failure;
}

void Logbook::pagesWhole()
{
    if (m_engine && isOpen())
        m_engine->holdCheckpoints(database(), false);
    m_held = false;
}

Logbook::Failure Logbook::readFirst(const QString &path, Check check, bool &existing, QString &reason) const
{
    // A new file, or one left empty, is the logbook's to make.
    const QFileInfo file(path);
    existing = file.isFile() && file.size() > 0;
    if (!existing)
        return Failure::None;
    const auto unread = [&](int code, const QString &words) {
        reason = tr("%1: %2").arg(path, words);
        return openFailure(
            m_engine->failureOf(QSqlError(QString(), words, QSqlError::ConnectionError, QString::number(code))));
    };
    int code = 0;
    QString words;
    switch (LogbookFile::kind(path, m_busyMilliseconds, code, words)) {
    case LogbookFile::Kind::Unread:
        return unread(code, words);
    case LogbookFile::Kind::Foreign:
        reason = tr("%1: it is an SQLite database of another program, not a logbook").arg(path);
        return Failure::Other;
    case LogbookFile::Kind::Empty:
        existing = false;
        return Failure::None;
    case LogbookFile::Kind::Logbook:
        break;
    }
    if (check == Check::Later)
        return Failure::None;
    switch (LogbookFile::check(path, code, words)) {
    case LogbookFile::Pages::Whole:
        return Failure::None;
    case LogbookFile::Pages::Damaged:
        reason = tr("%1: the logbook is damaged: %2").arg(path, words);
        return Failure::Broken;
    case LogbookFile::Pages::Unread:
        break;
    }
    return unread(code, words);
}

Logbook::Failure Logbook::connect(const QString &path, QString &reason, Check check)
{
    LogbookLocation location;
    if (!LogbookLocation::parse(path, location, reason)) {
        reason = tr("%1: %2").arg(LogbookLocation::shown(path), reason);
        return Failure::Other;
    }
    if (location.isServer())
        m_engine = std::make_unique<PostgresEngine>(location);
    else
        m_engine = std::make_unique<SqliteEngine>(location.path());
    // Debian packs Qt's SQL drivers apart from Qt SQL: without one Qt says
    // only "Driver not loaded".
    if (!QSqlDatabase::isDriverAvailable(m_engine->driver())) {
        reason = tr("%1: Qt's %2 driver is not installed (Debian: %3)")
                     .arg(path, m_engine->name(), m_engine->driverPackage());
        return Failure::Other;
    }
    // Another program's database, or a damaged logbook, is known before
    // anything is written to it: not even its journal mode is set.
    bool existing = false;
    if (!location.isServer()) {
        const Failure read = readFirst(path, check, existing, reason);
        if (read != Failure::None)
            return read;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(m_engine->driver(), m_connection);
    if (!m_engine->configure(db, m_busyMilliseconds, reason)) {
        reason = tr("%1: %2").arg(path, reason);
        return Failure::Other;
    }
    if (!db.open()) {
        reason = tr("%1: %2").arg(path, engineWords(db.lastError()));
        return Failure::Other;
    }
    // The first read tells a logbook from a file that is none, or that
    // another program holds.
    int found = 0;
    QSqlError error;
    if (!m_engine->version(db, found, error)) {
        reason = tr("%1: %2").arg(path, engineWords(error));
        return openFailure(m_engine->failureOf(error));
    }
    if (found > schemaVersion) {
        reason = tr("%1: made by a newer altlog-view (schema %2; this one knows %3)")
                     .arg(path)
                     .arg(found)
                     .arg(schemaVersion);
        return Failure::Other;
    }
    QStringList tables;
    if (!m_engine->tables(db, tables, error)) {
        reason = tr("%1: %2").arg(path, engineWords(error));
        return openFailure(m_engine->failureOf(error));
    }
    if (found == 0 && !tables.isEmpty() && !tables.contains(QStringLiteral("logs"))) {
        // Someone else's file: refused, and never offered to be moved.
        reason = tr("%1: not a logbook: it holds other tables").arg(path);
        return Failure::Other;
    }
    if (!m_engine->setUp(db, error)) {
        reason = tr("%1: %2").arg(path, engineWords(error));
        return openFailure(m_engine->failureOf(error));
    }
    // Its pages not yet read through: nothing folded into it meanwhile.
    m_held = existing && check == Check::Later;
    if (m_held)
        m_engine->holdCheckpoints(db, true);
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
    // Two windows started at once: the first to write makes the schema, and
    // the other finds it made.
    if (!begin(*m_engine, db, reason))
        return false;
    QSqlQuery query(db);
    int found = 0;
    QSqlError error;
    bool done = m_engine->version(db, found, error);
    if (!done)
        reason = engineWords(error);
    if (done && found == 0) {
        QStringList schema = m_engine->makeSpace();
        schema += QStringList {
            QStringLiteral("CREATE TABLE logs (id %1, digest TEXT NOT NULL UNIQUE, "
                           "name TEXT NOT NULL, size INTEGER NOT NULL, logged_on TEXT, "
                           "date_set INTEGER NOT NULL DEFAULT 0, source TEXT NOT NULL, "
                           "cut_short INTEGER NOT NULL DEFAULT 0, above NUMERIC, spike NUMERIC, \"max\" INTEGER, "
                           "launch INTEGER, site TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', "
                           "entered TEXT NOT NULL)")
                .arg(m_engine->keyColumn()),
            QStringLiteral("CREATE TABLE paths (log_id INTEGER NOT NULL REFERENCES logs(id) ON DELETE CASCADE, "
                           "path TEXT NOT NULL, last_seen TEXT NOT NULL, PRIMARY KEY (log_id, path))"),
            QStringLiteral("CREATE TABLE flights (id %1, log_id INTEGER NOT NULL %2, "
                           "start_seconds INTEGER NOT NULL, model TEXT NOT NULL DEFAULT '', "
                           "\"trim\" TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '')")
                .arg(m_engine->keyColumn(), m_engine->flightsOfLog()),
            QStringLiteral("CREATE INDEX logs_date ON logs (logged_on)"),
        };
        schema += m_engine->keepFlightsOfLog();
        // The mark comes with the steps after the first, as the same open
        // takes them.
        schema << m_engine->versionStatement(1);
        done = std::all_of(schema.begin(), schema.end(),
            [&](const QString &statement) { return run(query, m_engine->tableStatement(statement), {}, reason); });
    }
    query.finish();
    return conclude(*m_engine, db, done, reason);
}

bool Logbook::stepsMissing(QStringList &missing, bool &fill, bool &words, QString &reason)
{
    fill = false;
    words = false;
    // Each schema's step after the first. A field added to the core's
    // table adds its column, and an index the tab sorts or filters by is
    // made, whatever the version.
    QSqlDatabase db = database();
    int version = 0;
    QSqlError error;
    if (!m_engine->version(db, version, error)) {
        reason = engineWords(error);
        return false;
    }
    // A logbook of before the mark gains it.
    if (!m_engine->markMissing(db, missing, error)) {
        reason = engineWords(error);
        return false;
    }
    const QSqlRecord columns = db.record(QStringLiteral("flights"));
    const QSqlRecord logColumns = db.record(QStringLiteral("logs"));
    if (version < 2) {
        // A flight known by its records: a logbook of schema 1 knows only
        // start seconds, left NULL here until its log is entered again.
        for (const char *column : {"first_record", "last_record"})
            if (columns.indexOf(QLatin1String(column)) < 0)
                missing << QStringLiteral("ALTER TABLE flights ADD COLUMN %1 INTEGER").arg(QLatin1String(column));
        missing << QStringLiteral("CREATE TABLE IF NOT EXISTS entries (log_id INTEGER NOT NULL REFERENCES logs(id) "
                                  "ON DELETE CASCADE, entered TEXT NOT NULL, above NUMERIC, spike NUMERIC, "
                                  "\"max\" INTEGER, launch INTEGER)")
                << m_engine->versionStatement(2);
    }
    if (version < 3) {
        // Find's columns of a log: each searched one folded beside the
        // flier's own, filled in by migrate(). A flight's words are folded
        // in their records below.
        for (const QString &column : foldedColumns())
            if (logColumns.indexOf(foldedOf(column)) < 0)
                missing
                    << QStringLiteral("ALTER TABLE logs ADD COLUMN %1 TEXT NOT NULL DEFAULT ''").arg(foldedOf(column));
        missing << m_engine->versionStatement(3);
        fill = true;
    }
    if (version < 4) {
        // A flier's words apart from the rule's numbers: a record of their
        // own each, anchored to the log and to the records of the flight
        // they were typed on, with the version an edit compares; and the
        // version of a log's own words. The flights' words are moved into
        // them by migrate().
        missing << QStringLiteral("CREATE TABLE IF NOT EXISTS words (id %1, log_id INTEGER NOT NULL "
                                  "REFERENCES logs(id) ON DELETE CASCADE, field TEXT NOT NULL, "
                                  "first_record INTEGER, last_record INTEGER, flight_id INTEGER, "
                                  "start_seconds INTEGER NOT NULL, text TEXT NOT NULL DEFAULT '', "
                                  "folded TEXT NOT NULL DEFAULT '', version INTEGER NOT NULL DEFAULT 1)")
                       .arg(m_engine->keyColumn());
        if (logColumns.indexOf(QStringLiteral("version")) < 0)
            missing << QStringLiteral("ALTER TABLE logs ADD COLUMN version INTEGER NOT NULL DEFAULT 1");
        if (logColumns.indexOf(QStringLiteral("longest")) < 0)
            missing << QStringLiteral("ALTER TABLE logs ADD COLUMN longest INTEGER NOT NULL DEFAULT 0")
                    << QStringLiteral("UPDATE logs SET longest = COALESCE((SELECT MAX(f.last_record - f.first_record) "
                                      "FROM flights f WHERE f.log_id = logs.id), 0)");
        missing << m_engine->versionStatement(4);
        words = true;
    }
    for (const FlightField &field : flightFields)
        if (columns.indexOf(QLatin1String(field.key)) < 0)
            missing << QStringLiteral("ALTER TABLE flights ADD COLUMN %1 %2")
                           .arg(quoted(QLatin1String(field.key)), columnType(field));
    QStringList indexes;
    if (!m_engine->indexes(db, indexes, error)) {
        reason = engineWords(error);
        return false;
    }
    // The first logbooks' index of a log's flights is the new one's first
    // column: two would cost every insert twice.
    // Nor one by start seconds, the order of schema 1.
    // Nor the one by first records alone, which the one by both replaced.
    for (const char *index : {"flights_log", "flights_log_start", "flights_log_first"})
        if (indexes.contains(QLatin1String(index)))
            missing << QStringLiteral("DROP INDEX %1").arg(QLatin1String(index));
    for (const WantedIndex &index : indexesWanted()) {
        const bool wanted = !index.sortOnly || m_engine->sortIndexes();
        if (wanted && !indexes.contains(index.name))
            missing << QStringLiteral("CREATE INDEX %1 ON %2").arg(index.name, index.columns);
        else if (!wanted && indexes.contains(index.name))
            missing << QStringLiteral("DROP INDEX %1").arg(index.name);
    }
    return true;
}

bool Logbook::migrate(QString &reason)
{
    QStringList missing;
    bool fill = false, words = false;
    if (!stepsMissing(missing, fill, words, reason))
        return false;
    if (missing.isEmpty())
        return true;
    // Two windows opening an old logbook at once: the steps are read again
    // under the write lock, so that the second finds them taken. Every
    // step is one transaction: an old logbook is brought up whole, or not
    // at all.
    QSqlDatabase db = database();
    if (!begin(*m_engine, db, reason))
        return false;
    QSqlQuery query(db);
    const bool done = stepsMissing(missing, fill, words, reason)
        && std::all_of(missing.begin(), missing.end(),
            [&](const QString &statement) { return run(query, m_engine->tableStatement(statement), {}, reason); })
        && (!fill || fillFolded(reason)) && (!words || wordsFromFlights(reason));
    query.finish();
    return conclude(*m_engine, db, done, reason);
}

bool Logbook::fillFolded(QString &reason)
{
    // Only the rows with text: most logs carry none.
    QSqlDatabase db = database();
    QStringList columns, sets;
    for (const QString &column : foldedColumns()) {
        columns << quoted(column);
        sets << QStringLiteral("%1 = ?").arg(quoted(foldedOf(column)));
    }
    QSqlQuery rows(db);
    if (!run(rows,
            QStringLiteral("SELECT id, %1 FROM logs WHERE %2")
                .arg(columns.join(QStringLiteral(", ")),
                    columns.join(QStringLiteral(" <> '' OR ")) + QStringLiteral(" <> ''")),
            {}, reason))
        return false;
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE logs SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))))) {
        reason = engineWords(update.lastError());
        return false;
    }
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i)
            update.bindValue(i, searchFolded(rows.value(i + 1).toString()));
        update.bindValue(int(columns.size()), rows.value(0));
        if (!update.exec()) {
            reason = engineWords(update.lastError());
            return false;
        }
    }
    return true;
}

bool Logbook::wordsFromFlights(QString &reason)
{
    QSqlDatabase db = database();
    const QSqlRecord columns = db.record(QStringLiteral("flights"));
    QStringList kept;
    for (const QString &field : wordFields())
        if (columns.indexOf(field) >= 0)
            kept << field;
    if (kept.isEmpty())
        return true;
    QStringList texts;
    for (const QString &field : std::as_const(kept))
        texts << QStringLiteral("COALESCE(%1, '')").arg(quoted(field));
    // Each flight's words become a record anchored to its records; one of
    // schema 1, which has none yet, names its flight's row until its log
    // is entered again.
    QSqlQuery rows(db);
    if (!run(rows,
            QStringLiteral("SELECT id, log_id, start_seconds, first_record, last_record, %1 FROM flights WHERE %2")
                .arg(texts.join(QStringLiteral(", ")),
                    texts.join(QStringLiteral(" <> '' OR ")) + QStringLiteral(" <> ''")),
            {}, reason))
        return false;
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO words (log_id, field, first_record, last_record, flight_id, "
                                       "start_seconds, text, folded) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))) {
        reason = engineWords(insert.lastError());
        return false;
    }
    while (rows.next()) {
        const bool placed = !rows.value(3).isNull();
        for (int i = 0; i < kept.size(); ++i) {
            const QString text = rows.value(5 + i).toString();
            if (text.isEmpty())
                continue;
            const QVariantList values {rows.value(1), kept[i], rows.value(3), rows.value(4),
                placed ? QVariant() : rows.value(0), rows.value(2), text, searchFolded(text)};
            for (int v = 0; v < values.size(); ++v)
                insert.bindValue(v, values[v]);
            if (!insert.exec()) {
                reason = engineWords(insert.lastError());
                return false;
            }
        }
    }
    rows.finish();
    // The flights' rows hold the rule's numbers alone from now on.
    for (const QString &field : std::as_const(kept))
        for (const QString &column : {field, foldedOf(field)})
            if (columns.indexOf(column) >= 0
                && !run(rows, QStringLiteral("ALTER TABLE flights DROP COLUMN %1").arg(quoted(column)), {}, reason))
                return false;
    return true;
}

bool Logbook::moveAside(const QString &path, QString &reason, QString *aside)
{
    const QString moved
        = path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile file(path);
    if (!file.rename(moved)) {
        reason = tr("%1: %2").arg(path, file.errorString());
        return false;
    }
    // The write-ahead log goes with it, renamed only: it holds the latest
    // writes, for sqlite3's .recover, and the new logbook would read it.
    for (const char *suffix : {"-wal", "-shm"}) {
        QFile side(path + QLatin1String(suffix));
        if (side.exists() && !side.rename(moved + QLatin1String(suffix))) {
            reason = tr("%1: %2").arg(side.fileName(), side.errorString());
            return false;
        }
    }
    if (aside)
        *aside = moved;
    return true;
}

qint64 Logbook::logOf(const QByteArray &digest) const
{
    QSqlQuery query(database());
    QString reason;
    return run(query, QStringLiteral("SELECT id FROM logs WHERE digest = ?"), {digestText(digest)}, reason)
            && query.next()
        ? query.value(0).toLongLong()
        : -1;
}

bool Logbook::sighting(qint64 flight, LogbookSighting &seen, QString &reason) const
{
    QSqlQuery query(database());
    if (!run(query,
            QStringLiteral("SELECT l.id, l.name, l.digest, l.above, l.spike, l.\"max\", l.launch, f.start_seconds, "
                           "f.first_record FROM flights f JOIN logs l ON l.id = f.log_id WHERE f.id = ?"),
            {flight}, reason))
        return false;
    if (!query.next()) {
        reason = tr("the flight is no longer in the logbook");
        return false;
    }
    const qint64 log = query.value(0).toLongLong();
    seen.name = query.value(1).toString();
    seen.digest = QByteArray::fromHex(query.value(2).toString().toLatin1());
    seen.rules = rulesOf(query, 3);
    seen.startSeconds = std::uint32_t(query.value(7).toLongLong());
    seen.firstRecord = query.value(8).isNull() ? -1 : query.value(8).toLongLong();
    seen.paths.clear();
    if (!run(query, QStringLiteral("SELECT path FROM paths WHERE log_id = ? ORDER BY last_seen DESC"), {log}, reason))
        return false;
    while (query.next())
        seen.paths << query.value(0).toString();
    return true;
}

bool Logbook::reconnect()
{
    QSqlDatabase db = database();
    db.close();
    QSqlError error;
    m_lost = !db.open() || !m_engine->setUp(db, error);
    return !m_lost;
}

Logbook::Write Logbook::inWrite(QString &reason, int waitMilliseconds, const std::function<Write(QString &)> &body)
{
    QSqlDatabase db = database();
    // Still unreachable since the last try: waits, as a lock does.
    if (m_engine && QSqlDatabase::contains(m_connection) && !db.isOpen() && !reconnect()) {
        reason = tr("the logbook's server cannot be reached: %1").arg(engineWords(db.lastError()));
        return Write::Busy;
    }
    if (!m_engine || !db.isOpen()) {
        reason = tr("the logbook is not open");
        return Write::Failed;
    }
    // Only taking the write lock waits: once it is held, nothing else
    // does. The wait is set back once the transaction has ended, as a
    // server keeps a setting made inside one only if it commits.
    const Waiting waiting(*m_engine, db, waitMilliseconds, m_busyMilliseconds);
    QSqlError error;
    bool begun = begin(*m_engine, db, reason, &error);
    // A server that went away and is back: the write goes on, on a new
    // connection.
    if (!begun && m_engine->failureOf(error) == Failure::Lost && reconnect()) {
        if (waitMilliseconds >= 0)
            m_engine->waitFor(db, waitMilliseconds);
        error = QSqlError();
        begun = begin(*m_engine, db, reason, &error);
    }
    m_lost = !begun && m_engine->failureOf(error) == Failure::Lost;
    if (!begun) {
        const Failure failure = m_engine->failureOf(error);
        return failure == Failure::Locked || failure == Failure::Lost ? Write::Busy : Write::Failed;
    }
    const Write written = body(reason);
    error = QSqlError();
    if (conclude(*m_engine, db, written == Write::Stored, reason, &error))
        return Write::Stored;
    // A connection lost halfway: nothing was kept, and all is tried again.
    if (error.type() != QSqlError::NoError && m_engine->failureOf(error) == Failure::Lost)
        return Write::Busy;
    // A disk that filled up as the write was committed: it waits, as a
    // lock does.
    if (written == Write::Stored && error.type() != QSqlError::NoError && m_engine->failureOf(error) == Failure::Full)
        return Write::Full;
    return written == Write::Stored ? Write::Failed : written;
}

Logbook::Write Logbook::enter(const LogbookEntry &entry, QString &reason, int waitMilliseconds)
{
    return inWrite(
        reason, waitMilliseconds, [&](QString &why) { return write(entry, why) ? Write::Stored : Write::Failed; });
}

bool Logbook::write(const LogbookEntry &entry, QString &reason)
{
    if (entry.spans.size() != entry.flights.size()) {
        reason = tr("the flights' records are not known");
        return false;
    }
    QSqlQuery query(database());
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    const FlightRules &rules = entry.rules;
    const QVariant max = rules.roundMaxSeconds ? QVariant(qlonglong(rules.roundMaxSeconds)) : QVariant();
    const QVariant launch = rules.launchSeconds ? QVariant(qlonglong(rules.launchSeconds)) : QVariant();
    qint64 log = logOf(entry.digest);
    bool sameFlights = false;
    // The most records a flight spans less one, a number of the rule's:
    // the flights that share a record with a word start no earlier than
    // that before it.
    qint64 longest = 0;
    for (const auto &[first, last] : entry.spans)
        longest = std::max(longest, qint64(last - first));
    if (log >= 0) {
        if (!run(query, QStringLiteral("SELECT above, spike, \"max\", launch FROM logs WHERE id = ?"), {log}, reason)
            || !query.next())
            return false;
        const bool sameSettings = sameRules(rulesOf(query, 0), rules);
        query.finish();
        // Opened again with its settings: its flights are read to see
        // whether they are the ones kept. With other settings nothing is
        // read: the numbers are written anew, the words stay where they
        // are. Through SQLite itself where it is SQLite: a log of 100,000
        // flights read through Qt's values took longer than writing them.
        if (sameSettings) {
            LogbookRows rows(database(),
                QStringLiteral("SELECT first_record, last_record FROM flights WHERE log_id = ? "
                               "ORDER BY first_record, id"));
            if (!rows.ok() || !rows.bind({log})) {
                reason = rows.error();
                return false;
            }
            std::size_t i = 0;
            sameFlights = true;
            while (rows.next()) {
                sameFlights = sameFlights && i < entry.spans.size() && !rows.isNull(0)
                    && std::uint64_t(rows.integer(0)) == entry.spans[i].first
                    && std::uint64_t(rows.integer(1)) == entry.spans[i].second;
                ++i;
            }
            if (!rows.error().isEmpty()) {
                reason = rows.error();
                return false;
            }
            sameFlights = sameFlights && i == entry.spans.size();
        }
    }
    if (log < 0) {
        if (!run(query,
                QStringLiteral("INSERT INTO logs (digest, name, name_folded, size, logged_on, source, cut_short, "
                               "above, spike, \"max\", launch, longest, entered) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?) RETURNING id"),
                {digestText(entry.digest), entry.name, searchFolded(entry.name), entry.size,
                    entry.date.isValid() ? QVariant(entry.date.toString(Qt::ISODate)) : QVariant(), entry.source,
                    entry.cutShort ? 1 : 0, rules.aboveTenths / 10.0, rules.spikeTenths / 10.0, max, launch, longest,
                    now},
                reason)
            || !query.next())
            return false;
        // Standard SQL's own answer, where a driver's last id is SQLite's.
        log = query.value(0).toLongLong();
        query.finish();
    } else if (!sameFlights
        // The settings alone: the log's words (its date, site and notes)
        // and their version are the flier's.
        && !run(query,
            QStringLiteral("UPDATE logs SET above = ?, spike = ?, \"max\" = ?, launch = ?, longest = ?, entered = ? "
                           "WHERE id = ?"),
            {rules.aboveTenths / 10.0, rules.spikeTenths / 10.0, max, launch, longest, now, log}, reason)) {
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
    // Opened again as it was kept: nothing of its flights to write.
    if (sameFlights)
        return true;
    // The settings it was entered with, each time: its history.
    if (!run(query,
            QStringLiteral("INSERT INTO entries (log_id, entered, above, spike, \"max\", launch) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {log, now, rules.aboveTenths / 10.0, rules.spikeTenths / 10.0, max, launch}, reason))
        return false;

    // The log's numbers written anew, in this transaction: deleting the
    // lot and inserting it again costs what writing each row over did, in
    // one statement. No word is read or written: each stays anchored to
    // the records it was typed on, and shows on whichever flight shares
    // them now.
    if (!anchorPending(log, entry, reason)
        || !run(query, QStringLiteral("DELETE FROM flights WHERE log_id = ?"), {log}, reason))
        return false;
    QStringList columns {QStringLiteral("log_id"), QStringLiteral("start_seconds"), QStringLiteral("first_record"),
        QStringLiteral("last_record")};
    const int fieldsFrom = int(columns.size()) + 1;
    for (const FlightField &field : flightFields)
        columns << quoted(QLatin1String(field.key));
    // On SQLite prepared once: a log of 100,000 flights is 100,000
    // executions of it, bound through SQLite itself (Qt's binding cost five
    // times SQLite's work here), on the connection of this transaction. On
    // a server, streamed through COPY.
    LogbookInsert rows(database(), QStringLiteral("flights"), columns);
    if (!rows.ok()) {
        reason = rows.error();
        return false;
    }
    for (std::size_t i = 0; i < entry.flights.size(); ++i) {
        const Flight &flight = entry.flights[i];
        const bool bound = rows.bindInteger(1, log) && rows.bindInteger(2, flight.startSeconds)
            && rows.bindInteger(3, qint64(entry.spans[i].first)) && rows.bindInteger(4, qint64(entry.spans[i].second))
            && bindFields(rows, fieldsFrom, flight);
        if (!bound || !rows.run()) {
            reason = rows.error();
            return false;
        }
    }
    if (!rows.finish()) {
        reason = rows.error();
        return false;
    }
    return true;
}

bool Logbook::anchorPending(qint64 log, const LogbookEntry &entry, QString &reason)
{
    QSqlQuery query(database());
    // Most logs have none: one look at the index.
    if (!run(query,
            QStringLiteral("SELECT 1 FROM words WHERE log_id = ? AND first_record IS NULL AND flight_id IS NOT NULL"),
            {log}, reason))
        return false;
    if (!query.next())
        return true;
    query.finish();
    // A flight kept before its records were known is its log's n-th at its
    // start second, by its row; its words go to the n-th flight found at
    // that second, so that flights 1 and 4 of a clock that restarts each
    // keep their own.
    std::map<qint64, std::vector<qint64>> oldAt;            // start second: the rows, in their order
    std::map<qint64, std::pair<qint64, std::size_t>> place; // row: its start and its place there
    if (!run(query,
            QStringLiteral(
                "SELECT id, start_seconds FROM flights WHERE log_id = ? AND first_record IS NULL ORDER BY id"),
            {log}, reason))
        return false;
    while (query.next()) {
        auto &rowsAt = oldAt[query.value(1).toLongLong()];
        place[query.value(0).toLongLong()] = {query.value(1).toLongLong(), rowsAt.size()};
        rowsAt.push_back(query.value(0).toLongLong());
    }
    std::map<qint64, std::vector<std::size_t>> foundAt;
    for (std::size_t i = 0; i < entry.flights.size(); ++i)
        foundAt[qint64(entry.flights[i].startSeconds)].push_back(i);
    std::vector<std::pair<qint64, qint64>> pending; // word, row
    if (!run(query,
            QStringLiteral("SELECT id, flight_id FROM words WHERE log_id = ? AND first_record IS NULL "
                           "AND flight_id IS NOT NULL"),
            {log}, reason))
        return false;
    while (query.next())
        pending.emplace_back(query.value(0).toLongLong(), query.value(1).toLongLong());
    query.finish();
    for (const auto &[word, row] : pending) {
        const auto was = place.find(row);
        const auto at = was == place.end() ? foundAt.end() : foundAt.find(was->second.first);
        const bool found = at != foundAt.end() && was->second.second < at->second.size();
        // None found: the word stays unanchored, and shows in its log's row.
        const bool done = found
            ? run(query,
                QStringLiteral("UPDATE words SET first_record = ?, last_record = ?, flight_id = NULL WHERE id = ?"),
                {qint64(entry.spans[at->second[was->second.second]].first),
                    qint64(entry.spans[at->second[was->second.second]].second), word},
                reason)
            : run(query, QStringLiteral("UPDATE words SET flight_id = NULL WHERE id = ?"), {word}, reason);
        if (!done)
            return false;
    }
    return true;
}

bool Logbook::keptRules(const QByteArray &digest, FlightRules &rules) const
{
    QSqlQuery query(database());
    QString reason;
    if (!run(query, QStringLiteral("SELECT above, spike, \"max\", launch FROM logs WHERE digest = ?"),
            {digestText(digest)}, reason)
        || !query.next())
        return false;
    rules = rulesOf(query, 0);
    return true;
}

Logbook::Write Logbook::failedWrite(const QSqlError &error) const
{
    return m_engine && m_engine->failureOf(error) == Failure::Full ? Write::Full : Write::Failed;
}

Logbook::Write Logbook::setWord(
    const LogbookWordKey &key, const QString &text, LogbookWordNow &now, QString &reason, int waitMilliseconds)
{
    if (!wordFields().contains(key.field)) {
        reason = tr("%1 is not the flier's to set").arg(key.field);
        return Write::Failed;
    }
    // Under the write lock, as entering a log is: what is read here is
    // what the write changes.
    return inWrite(reason, waitMilliseconds, [&](QString &why) {
        QSqlQuery query(database());
        QSqlError error;
        const QString value = notNull(text);
        // The record of this log's, never one of a log entered since on its
        // ids.
        const QString ofTheLog = QStringLiteral("log_id = (SELECT id FROM logs WHERE id = ? AND digest = ?)");
        if (key.id >= 0) {
            if (!run(query,
                    QStringLiteral("UPDATE words SET text = ?, folded = ?, version = version + 1 "
                                   "WHERE id = ? AND version = ? AND field = ? AND %1")
                        .arg(ofTheLog),
                    {value, searchFolded(value), key.id, key.version, key.field, key.log, key.digest}, why, &error))
                return failedWrite(error);
            if (query.numRowsAffected() == 1) {
                now = {key.id, key.version + 1, value};
                return Write::Stored;
            }
            if (!run(query, QStringLiteral("SELECT version, text FROM words WHERE id = ? AND %1").arg(ofTheLog),
                    {key.id, key.log, key.digest}, why))
                return Write::Failed;
            if (!query.next()) {
                now = {};
                why = tr("another window or program removed it");
                return Write::Gone;
            }
            now = {key.id, query.value(0).toLongLong(), query.value(1).toString()};
            why = tr("another window or program changed it meanwhile");
            return Write::Changed;
        }
        // A new record for the flight as it stood: refused if another
        // window made one for it meanwhile.
        const bool placed = !key.firstRecord.isNull();
        if (!run(query,
                placed ? QStringLiteral("SELECT id, version, text FROM words WHERE log_id = ? AND field = ? "
                                        "AND first_record = ? AND last_record = ?")
                       : QStringLiteral("SELECT id, version, text FROM words WHERE log_id = ? AND field = ? "
                                        "AND first_record IS NULL AND flight_id = ?"),
                placed ? QVariantList {key.log, key.field, key.firstRecord.toLongLong(), key.lastRecord.toLongLong()}
                       : QVariantList {key.log, key.field, key.flight},
                why))
            return Write::Failed;
        if (query.next()) {
            now = {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString()};
            why = tr("another window or program wrote one meanwhile");
            return Write::Changed;
        }
        if (!run(query, QStringLiteral("SELECT 1 FROM logs WHERE id = ? AND digest = ?"), {key.log, key.digest}, why))
            return Write::Failed;
        if (!query.next()) {
            now = {};
            why = tr("another window removed its log");
            return Write::Gone;
        }
        if (!run(query,
                QStringLiteral("INSERT INTO words (log_id, field, first_record, last_record, flight_id, "
                               "start_seconds, text, folded) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                {key.log, key.field, placed ? key.firstRecord : QVariant(), placed ? key.lastRecord : QVariant(),
                    placed ? QVariant() : QVariant(key.flight), key.startSeconds, value, searchFolded(value)},
                why, &error)
            || !query.next())
            return failedWrite(error);
        now = {query.value(0).toLongLong(), 1, value};
        return Write::Stored;
    });
}

Logbook::Write Logbook::removeWord(
    qint64 id, qint64 version, LogbookWordNow &now, QString &reason, int waitMilliseconds)
{
    return inWrite(reason, waitMilliseconds, [&](QString &why) {
        QSqlQuery query(database());
        QSqlError error;
        if (!run(query, QStringLiteral("DELETE FROM words WHERE id = ? AND version = ?"), {id, version}, why, &error))
            return failedWrite(error);
        if (query.numRowsAffected() == 1) {
            now = {};
            return Write::Stored;
        }
        if (!run(query, QStringLiteral("SELECT version, text FROM words WHERE id = ?"), {id}, why))
            return Write::Failed;
        if (!query.next()) {
            now = {};
            why = tr("another window or program removed it");
            return Write::Gone;
        }
        now = {id, query.value(0).toLongLong(), query.value(1).toString()};
        why = tr("another window or program changed it meanwhile");
        return Write::Changed;
    });
}

Logbook::Write Logbook::setLogColumn(
    const LogbookWordKey &key, const QVariant &value, LogbookWordNow &now, QString &reason, int waitMilliseconds)
{
    const qint64 log = key.log, version = key.version;
    const QString &column = key.field;
    static const QStringList flier {QStringLiteral("logged_on"), QStringLiteral("site"), QStringLiteral("notes")};
    if (!flier.contains(column)) {
        reason = tr("%1 is not the flier's to set").arg(column);
        return Write::Failed;
    }
    QString sql;
    QVariantList values;
    QString stored;
    if (column == QLatin1String("logged_on")) {
        // A date, as the chart and From and To read it, or nothing stored.
        const QDate date = value.userType() == QMetaType::QDate ? value.toDate() : typedDate(value.toString());
        if (!date.isValid()) {
            reason = tr("\"%1\" is no date: give it as %2 or %3")
                         .arg(value.toString().trimmed(), QDate(2026, 6, 14).toString(Qt::ISODate),
                             QLocale().toString(QDate(2026, 6, 14), QLocale::ShortFormat));
            return Write::Failed;
        }
        // The date the flier gives stays, whatever the file's says later;
        // the time of day the log was made stays with it.
        stored = date.toString(Qt::ISODate);
        sql = QStringLiteral("UPDATE logs SET logged_on = ? || COALESCE(substr(logged_on, 11), ''), date_set = 1, "
                             "version = version + 1 WHERE id = ? AND version = ? AND digest = ?");
        values = {stored, log, version, key.digest};
    } else {
        stored = notNull(value.toString());
        sql = QStringLiteral("UPDATE logs SET %1 = ?, %2 = ?, version = version + 1 WHERE id = ? AND version = ? "
                             "AND digest = ?")
                  .arg(quoted(column), quoted(foldedOf(column)));
        values = {stored, searchFolded(stored), log, version, key.digest};
    }
    return inWrite(reason, waitMilliseconds, [&](QString &why) {
        QSqlQuery query(database());
        QSqlError error;
        if (!run(query, sql, values, why, &error))
            return failedWrite(error);
        if (query.numRowsAffected() == 1) {
            now = {log, version + 1, stored};
            return Write::Stored;
        }
        if (!run(query,
                QStringLiteral("SELECT version, %1 FROM logs WHERE id = ? AND digest = ?")
                    .arg(column == QLatin1String("logged_on") ? QStringLiteral("substr(logged_on, 1, 10)")
                                                              : quoted(column)),
                {log, key.digest}, why))
            return Write::Failed;
        if (!query.next()) {
            now = {};
            why = tr("another window removed the log");
            return Write::Gone;
        }
        now = {log, query.value(0).toLongLong(), query.value(1).toString()};
        why = tr("another window or program changed the log's words meanwhile");
        return Write::Changed;
    });
}

LogbookWordKey Logbook::wordKey(qint64 flight, const QString &field) const
{
    QSqlQuery query(database());
    QString reason;
    LogbookWordKey key;
    if (!run(query,
            QStringLiteral("SELECT f.log_id, f.first_record, f.last_record, f.start_seconds, l.digest FROM flights f "
                           "JOIN logs l ON l.id = f.log_id WHERE f.id = ?"),
            {flight}, reason)
        || !query.next())
        return key;
    key.log = query.value(0).toLongLong();
    key.digest = query.value(4).toString();
    key.field = field;
    key.firstRecord = query.value(1);
    key.lastRecord = query.value(2);
    key.startSeconds = query.value(3).toLongLong();
    key.flight = flight;
    const bool placed = !key.firstRecord.isNull();
    if (run(query,
            placed ? QStringLiteral("SELECT id, version FROM words WHERE log_id = ? AND field = ? "
                                    "AND first_record = ? AND last_record = ?")
                   : QStringLiteral("SELECT id, version FROM words WHERE log_id = ? AND field = ? "
                                    "AND first_record IS NULL AND flight_id = ?"),
            placed ? QVariantList {key.log, field, key.firstRecord, key.lastRecord}
                   : QVariantList {key.log, field, flight},
            reason)
        && query.next()) {
        key.id = query.value(0).toLongLong();
        key.version = query.value(1).toLongLong();
    }
    return key;
}

qint64 Logbook::logVersion(qint64 log) const
{
    QSqlQuery query(database());
    QString reason;
    return run(query, QStringLiteral("SELECT version FROM logs WHERE id = ?"), {log}, reason) && query.next()
        ? query.value(0).toLongLong()
        : -1;
}

qint64 Logbook::dataVersion()
{
    if (!m_engine)
        return -1;
    if (!m_engine->alive(database()))
        m_lost = !reconnect();
    return m_engine->dataVersion(database());
}

bool Logbook::backUp(const QString &path, QString &reason) const
{
    // Written to a new file: one there already is the flier's to keep, and
    // is replaced only once the copy is whole.
    const QString partial = path + QStringLiteral(".partial");
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        reason = tr("%1: there is no such folder").arg(path);
        return false;
    }
    QFile::remove(partial);
    if (m_engine && m_engine->driver() == QLatin1String("QSQLITE")) {
        QSqlQuery query(database());
        if (!run(query, QStringLiteral("VACUUM INTO ?"), {partial}, reason)) {
            QFile::remove(partial);
            return false;
        }
    } else {
        // A server's logbook, into an SQLite file of its own.
        Logbook copy;
        const bool copied = copy.open(partial, reason) == Failure::None && copyLogbook(*this, copy, reason);
        copy.close();
        if (!copied) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(partial + QLatin1String(suffix));
            return false;
        }
    }
    if (QFile::exists(path) && !QFile::remove(path)) {
        reason = tr("%1: it cannot be replaced").arg(path);
        QFile::remove(partial);
        return false;
    }
    if (!QFile::rename(partial, path)) {
        reason = tr("%1: the copy cannot be put there").arg(path);
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool Logbook::removeLog(qint64 log, QString &reason)
{
    return inWrite(reason, -1, [&](QString &why) {
        QSqlQuery query(database());
        return run(query, QStringLiteral("DELETE FROM flights WHERE log_id = ?"), {log}, why)
                && run(query, QStringLiteral("DELETE FROM words WHERE log_id = ?"), {log}, why)
                && run(query, QStringLiteral("DELETE FROM paths WHERE log_id = ?"), {log}, why)
                && run(query, QStringLiteral("DELETE FROM logs WHERE id = ?"), {log}, why)
            ? Write::Stored
            : Write::Failed;
    }) == Write::Stored;
}
