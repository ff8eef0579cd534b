// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookTableModel.h"

#include "Logbook.h"
#include "LogbookColumns.h"
#include "LogbookRows.h"

#include <QColor>
#include <QFont>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <set>

namespace {

// A page is 256 rows: a few screens, and 64 of them a long scroll.
constexpr std::size_t maxPages = 64;
// An edit waits this long for another program's lock before it waits in
// its cell instead, tried again as the logbook retries: typing never
// freezes.
constexpr int editWaitMilliseconds = 250;

// The field of a word's column; -1 for another column.
int fieldOfColumn(int column)
{
    // The index found is also the one that Row::words is indexed by, so callers test for -1 before
    // they use it.
    const char *key = logbookColumns()[std::size_t(column)].flightColumn;
    return key ? LogbookWords::fieldOf(QLatin1String(key)) : -1;
}

// This column is special because it also takes in what has no flight's row to show on: words and
// held edits whose flight is not found.
bool isLogNotes(int column)
{
    return column == logbookColumnOf("log_notes");
}

} // namespace

// The model keeps the ids of the flights its query finds and reads the values behind them a page
// at a time, as cells are asked for. Edits that could not be stored are kept apart in m_held,
// under a name for what they edit, so they outlast a refresh and dropped pages. The timer tries
// the waiting ones again; write() starts it and retryEdits() stops it.
LogbookTableModel::LogbookTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_retry(new QTimer(this))
{
    m_retry->setInterval(Logbook::retryEveryMilliseconds);
    connect(m_retry, &QTimer::timeout, this, [this] { retryEdits(Logbook::retryWaitMilliseconds); });
}

void LogbookTableModel::setLogbook(Logbook *logbook)
{
    m_logbook = logbook;
    refresh();
}

void LogbookTableModel::setQuery(const LogbookQuery &query)
{
    m_query = query;
    refresh();
}

void LogbookTableModel::refresh()
{
    beginResetModel();
    m_flights.clear();
    m_pages.clear();
    // What editors read on opening goes with the rows. m_held is left alone, so an edit not stored
    // yet shows again after the reset.
    m_read.clear();
    if (m_logbook && m_logbook->isOpen()) {
        // A season's ids through SQLite itself on SQLite: Qt's QVariant a value
        // costs more than the query. Read going up and turned round for an
        // order coming down, which is the same order backwards, ties
        // aside: logs are entered about in the order they are flown, which
        // a server's sort finds in place going up, and sorts anew coming
        // down (67 against 125 ms for a season of 200,000 flights).
        LogbookQuery up = m_query;
        up.order = Qt::AscendingOrder;
        QVariantList values;
        LogbookRows ids(m_logbook->database(), up.select(QStringLiteral("f.id"), values));
        if (ids.ok() && ids.bind(values))
            while (ids.next())
                m_flights.push_back(ids.integer(0));
        if (m_query.order == Qt::DescendingOrder)
            std::reverse(m_flights.begin(), m_flights.end());
        // A server out of reach is said on the tab's counts' line, and the
        // rows read again once it is back.
        if (!ids.error().isEmpty() && !m_logbook->serverLost())
            emit failed(tr("Logbook: %1").arg(ids.error()));
        // A held edit's flight found again, or gone, with these flights.
        for (auto &[place, edit] : m_held)
            if (edit.word)
                edit.adrift = !flightFound(edit.key);
    }
    endResetModel();
}

// A key with records is matched on its log and both records, whatever the flight's id; one without
// is matched on the id, and only while that flight still has no records. A query that fails counts
// as not found.
bool LogbookTableModel::flightFound(const LogbookWordKey &key) const
{
    if (!m_logbook || !m_logbook->isOpen())
        return false;
    QSqlQuery found(m_logbook->database());
    const bool placed = !key.firstRecord.isNull();
    if (!found.prepare(placed ? QStringLiteral("SELECT 1 FROM flights WHERE log_id = ? AND first_record = ? "
                                               "AND last_record = ?")
                              : QStringLiteral("SELECT 1 FROM flights WHERE id = ? AND first_record IS NULL")))
        return false;
    if (placed) {
        found.addBindValue(key.log);
        found.addBindValue(key.firstRecord);
        found.addBindValue(key.lastRecord);
    } else {
        found.addBindValue(key.flight);
    }
    return found.exec() && found.next();
}

// Fills rows in the order of m_flights with two reads: first the flights' and logs' columns by id,
// then the words of the logs met. shownAgain() passes rows that are already filled, so on false
// they may still hold what an earlier read left.
bool LogbookTableModel::readPage(int page, std::vector<Row> &rows) const
{
    const std::size_t first = std::size_t(page) * pageRows;
    // The page must start within m_flights, as the subtraction is unsigned. At 256 rows a page,
    // page 2 of 600 flights starts at 512 and has 88.
    const std::size_t count = std::min<std::size_t>(pageRows, m_flights.size() - first);
    QStringList selects {QStringLiteral("f.id"), QStringLiteral("l.id"), QStringLiteral("l.version"),
        QStringLiteral("f.first_record"), QStringLiteral("f.last_record"), QStringLiteral("f.start_seconds"),
        QStringLiteral("l.digest")};
    // The selects above take values 0 to 6, so logbook column c is found at c + 7. One more select
    // there moves this number too.
    constexpr int valuesFrom = 7;
    // A word's column is read from its records below.
    for (const LogbookColumn &column : logbookColumns())
        selects << (column.flightColumn ? QStringLiteral("NULL") : QLatin1String(column.select));
    QSqlQuery values(m_logbook->database());
    values.setForwardOnly(true);
    // For three flights ", ?, ?, ?" loses its first two characters and leaves "?, ?, ?", one
    // placeholder for each id bound below.
    if (!values.prepare(
            QStringLiteral("SELECT %1 FROM flights f JOIN logs l ON l.id = f.log_id WHERE f.id IN (%2)")
                .arg(selects.join(QStringLiteral(", ")), QString(QStringLiteral(", ?")).repeated(int(count)).mid(2))))
        return false;
    // IN returns its rows in no promised order, so each id's place on the page is kept to put its
    // row where m_flights has it.
    std::unordered_map<qint64, std::size_t> place;
    for (std::size_t i = 0; i < count; ++i) {
        values.addBindValue(m_flights[first + i]);
        place.emplace(m_flights[first + i], i);
    }
    // A row read before and gone since stays as it was read: an editor
    // opened on it names what it read.
    rows.resize(count);
    if (!values.exec())
        return false;
    const std::size_t columns = logbookColumns().size();
    std::set<qint64> logs;
    // Marks the flights the query returned. The others are skipped when the words are filled in,
    // and one never read keeps no values, which row() takes for a flight that is gone.
    std::vector<bool> read(count, false);
    while (values.next()) {
        const qint64 id = values.value(0).toLongLong();
        const std::size_t i = place.at(id);
        Row &kept = rows[i];
        read[i] = true;
        kept.flight = id;
        kept.log = values.value(1).toLongLong();
        kept.logVersion = values.value(2).toLongLong();
        kept.placed = !values.value(3).isNull();
        kept.first = values.value(3).toLongLong();
        kept.last = values.value(4).toLongLong();
        kept.start = values.value(5).toLongLong();
        kept.digest = values.value(6).toString();
        kept.values.clear();
        kept.values.reserve(columns);
        for (std::size_t c = 0; c < columns; ++c)
            kept.values.push_back(values.value(int(c) + valuesFrom));
        logs.insert(kept.log);
    }
    values.finish();
    // The words of the page's logs, each shown on every flight that
    // shares a record with it.
    LogbookWords words;
    QString reason;
    if (!words.read(m_logbook->database(), {logs.begin(), logs.end()}, -1, true, reason))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        Row &kept = rows[i];
        if (!read[i])
            continue;
        for (int field = 0; field < int(kept.words.size()); ++field) {
            auto &shown = kept.words[std::size_t(field)];
            shown.clear();
            const std::vector<const LogbookWord *> found
                = words.shownOn(kept.log, kept.flight, kept.placed, kept.first, kept.last, field);
            std::transform(
                found.begin(), found.end(), std::back_inserter(shown), [](const LogbookWord *word) { return *word; });
            // Only the front word is tested, here and in ownKey() and wordData(): they count on
            // shownOn() putting the flight's own word first. The column was selected as NULL, so
            // this is where it gets its value, and the words of other settings stay out of it.
            const bool own = !shown.empty() && shown.front().ownOf(kept.flight, kept.placed, kept.first, kept.last);
            kept.values[std::size_t(logbookColumnOf(LogbookWords::fields().at(field).toLatin1().constData()))]
                = own ? shown.front().text : QString();
        }
        kept.adrift.clear();
        // Asked for by log alone, so the flights of one log all carry the same list, and each can
        // show it in its notes.
        const std::vector<const LogbookWord *> adrift = words.adriftOf(kept.log);
        std::transform(adrift.begin(), adrift.end(), std::back_inserter(kept.adrift),
            [](const LogbookWord *word) { return *word; });
    }
    return true;
}

// Needs an r within rowCount(), which the callers check. Use the pointer before asking for another
// row: when 64 pages are held, the next new one clears them all, and refresh() clears them too.
const LogbookTableModel::Row *LogbookTableModel::row(int r) const
{
    const int page = r / pageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        if (m_pages.size() >= maxPages)
            m_pages.clear();
        std::vector<Row> rows;
        // A page that could not be read is not kept, so the next cell asked for on it tries again.
        if (!readPage(page, rows))
            return nullptr;
        found = m_pages.emplace(page, std::move(rows)).first;
    }
    // At 256 rows a page, row 600 is on page 2, at 600 - 512 = 88.
    const Row &read = found->second[std::size_t(r - page * pageRows)];
    // A flight removed since the ids were read has no values.
    return read.values.empty() ? nullptr : &read;
}

qint64 LogbookTableModel::flightOf(int r) const
{
    return r >= 0 && r < rowCount() ? m_flights[std::size_t(r)] : -1;
}

qint64 LogbookTableModel::logOf(int r) const
{
    const Row *read = r >= 0 && r < rowCount() ? row(r) : nullptr;
    return read ? read->log : -1;
}

QString LogbookTableModel::logNameOf(int r) const
{
    const Row *read = r >= 0 && r < rowCount() ? row(r) : nullptr;
    return read ? read->values[std::size_t(columnOf("log"))].toString() : QString();
}

int LogbookTableModel::rowOfFlight(qint64 flight) const
{
    // Searches the ids alone, so a flight is found without reading the page it is on.
    const auto found = std::find(m_flights.begin(), m_flights.end(), flight);
    return found == m_flights.end() ? -1 : int(found - m_flights.begin());
}

int LogbookTableModel::columnOf(const char *key)
{
    return logbookColumnOf(key);
}

int LogbookTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_flights.size());
}

int LogbookTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(logbookColumns().size());
}

// The name a word's edit is held under. With records it leaves the flight's id out, so the edit is
// found again under a new id: log 4, field "notes", records 100 to 900 give "w 4 notes 100 900".
// Without records the id must do, and "row" keeps the two forms apart.
QString LogbookTableModel::wordPlace(const LogbookWordKey &key)
{
    return key.firstRecord.isNull() ? QStringLiteral("w %1 %2 row %3").arg(key.log).arg(key.field).arg(key.flight)
                                    : QStringLiteral("w %1 %2 %3 %4")
                                          .arg(key.log)
                                          .arg(key.field)
                                          .arg(key.firstRecord.toLongLong())
                                          .arg(key.lastRecord.toLongLong());
}

// Names no flight, so an edit held for a log's column shows on each row of that log. The leading
// "l" keeps it apart from the places of words.
QString LogbookTableModel::logPlace(qint64 log, const QString &column)
{
    return QStringLiteral("l %1 %2").arg(log).arg(column);
}

// Names the flight's own word in a field whether or not one is stored. The id and version are
// filled in only from a stored word of its own; a word typed with other settings leaves them at
// their defaults, so it is not the one written over.
LogbookWordKey LogbookTableModel::ownKey(const Row &row, int field)
{
    LogbookWordKey key;
    key.log = row.log;
    key.digest = row.digest;
    key.field = LogbookWords::fields().at(field);
    // Null records are what tells wordPlace() and flightFound() to go by the flight's id instead.
    key.firstRecord = row.placed ? QVariant(row.first) : QVariant();
    key.lastRecord = row.placed ? QVariant(row.last) : QVariant();
    key.flight = row.flight;
    // The start goes along so that an edit whose flight is no longer found can still say which
    // flight it was typed on.
    key.startSeconds = row.start;
    const auto &shown = row.words[std::size_t(field)];
    if (!shown.empty() && shown.front().ownOf(row.flight, row.placed, row.first, row.last)) {
        key.id = shown.front().id;
        key.version = shown.front().version;
    }
    return key;
}

const LogbookTableModel::Held *LogbookTableModel::heldAt(const QString &place) const
{
    const auto found = m_held.find(place);
    return found == m_held.end() ? nullptr : &found->second;
}

const LogbookTableModel::Held *LogbookTableModel::held(const Row &row, int column) const
{
    if (m_held.empty())
        return nullptr;
    const LogbookColumn &shown = logbookColumns()[std::size_t(column)];
    if (shown.logColumn)
        return heldAt(logPlace(row.log, QLatin1String(shown.logColumn)));
    const int field = fieldOfColumn(column);
    if (field < 0)
        return nullptr;
    // An edit adrift is not given even where its place matches: it is shown with the log's notes,
    // and would otherwise appear twice.
    const Held *edit = heldAt(wordPlace(ownKey(row, field)));
    return edit && !edit->adrift ? edit : nullptr;
}

// The pointers lead into m_held, so they hold only until one of these edits is stored or dropped.
std::vector<const LogbookTableModel::Held *> LogbookTableModel::heldAdrift(const Row &row) const
{
    std::vector<const Held *> adrift;
    for (const auto &[place, edit] : m_held)
        if (edit.word && edit.adrift && edit.key.log == row.log)
            adrift.push_back(&edit);
    return adrift;
}

namespace {

// state is Held::State as a number, so the cases rest on the order of that enum: 0 waits for a
// lock or the server, 1 for room on the disk, and anything else is refused.
QString heldTip(int state, const QString &value, const QString &now, const QString &reason)
{
    switch (state) {
    case 0:
        return QCoreApplication::translate("LogbookTableModel",
            "Waiting for the logbook, which another program holds, or its server: stored once it can be.");
    case 1:
        return QCoreApplication::translate(
            "LogbookTableModel", "Waiting for room on the logbook's disk (%1): stored once there is.")
            .arg(reason);
    default:
        // All three texts go in with one arg() call; chained calls would also fill in a "%3" that
        // happened to stand in a text put in before.
        return QCoreApplication::translate("LogbookTableModel",
            "Not stored: %1. It is now \"%2\". Press Enter in the cell to store \"%3\" over it, or right-click "
            "the cell to store or drop it.")
            .arg(reason, now, value);
    }
}

} // namespace

// The flight's own text is the held edit if there is one, otherwise the stored word. Words typed
// with other settings follow it in the display and the tip, but the editor gets the own text
// alone, or they would be stored back as part of it.
QVariant LogbookTableModel::wordData(const Row &row, int column, int field, int role) const
{
    const Held *waiting = held(row, column);
    const auto &shown = row.words[std::size_t(field)];
    const bool own = !shown.empty() && shown.front().ownOf(row.flight, row.placed, row.first, row.last);
    QStringList others;
    // Skips the front word when it is the flight's own: of two words shown, the others then start
    // at 1, and without an own word at 0.
    for (std::size_t i = own ? 1 : 0; i < shown.size(); ++i)
        others << shown[i].typedOn();
    const QString ownText = waiting ? waiting->value.toString() : row.values[std::size_t(column)].toString();
    switch (role) {
    case Qt::EditRole:
        return ownText;
    case Qt::DisplayRole: {
        QStringList parts;
        if (!ownText.isEmpty())
            parts << (waiting && waiting->state == Held::State::Refused
                    ? tr("%1 (not stored; now \"%2\")").arg(ownText, waiting->now.text)
                    : ownText);
        parts += others;
        return parts.join(QStringLiteral(" | "));
    }
    case Qt::ToolTipRole: {
        QStringList tip;
        if (waiting)
            tip << heldTip(int(waiting->state), waiting->value.toString(), waiting->now.text, waiting->reason);
        if (!others.isEmpty())
            tip << tr("Typed on the flight with other settings, shown here read-only (right-click to remove one):")
                << others;
        return tip.isEmpty() ? QVariant() : QVariant(tip.join(QLatin1Char('\n')));
    }
    default:
        return {};
    }
}

// Joins three things in one cell: the log's notes or the edit held over them, the log's words
// whose flight is not found, and held edits adrift in the same way. Only the notes can be edited
// here, so the editor gets only them.
QVariant LogbookTableModel::logNotesData(const Row &row, int column, int role) const
{
    const Held *waiting = held(row, column);
    const std::vector<const Held *> adriftEdits = heldAdrift(row);
    QStringList others;
    for (const LogbookWord &word : row.adrift)
        others << word.typedOn(true);
    QStringList refused;
    for (const Held *edit : adriftEdits) {
        // Made up just for typedOn(), so that an edit not stored is worded like a word that is.
        LogbookWord typed;
        typed.field = LogbookWords::fieldOf(edit->key.field);
        typed.startSeconds = edit->key.startSeconds;
        typed.text = edit->value.toString();
        refused << (edit->state == Held::State::Refused
                ? tr("%1: not stored; now \"%2\"").arg(typed.typedOn(true), edit->now.text)
                : tr("%1: waiting to be stored").arg(typed.typedOn(true)));
    }
    const QString own = waiting ? waiting->value.toString() : row.values[std::size_t(column)].toString();
    switch (role) {
    case Qt::EditRole:
        return own;
    case Qt::DisplayRole: {
        QStringList parts;
        if (!own.isEmpty())
            parts << (waiting && waiting->state == Held::State::Refused
                    ? tr("%1 (not stored; now \"%2\")").arg(own, waiting->now.text)
                    : own);
        return (parts + others + refused).join(QStringLiteral(" | "));
    }
    case Qt::ToolTipRole: {
        QStringList tip;
        if (waiting)
            tip << heldTip(int(waiting->state), waiting->value.toString(), waiting->now.text, waiting->reason);
        if (!others.isEmpty())
            tip << tr("Typed on a flight not found with these settings, shown here read-only (right-click to "
                      "remove one):")
                << others;
        if (!refused.isEmpty())
            tip << tr("Edits of a flight not found with these settings, kept here (right-click to store or drop "
                      "one):")
                << refused;
        return tip.isEmpty() ? QVariant() : QVariant(tip.join(QLatin1Char('\n')));
    }
    default:
        return {};
    }
}

// A valid cell asked for in any role goes through row(), so the first one on a page reads the
// whole page from the database.
QVariant LogbookTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row *read = row(index.row());
    if (!read)
        return {};
    const int column = index.column();
    const Held *waiting = held(*read, column);
    const int field = fieldOfColumn(column);
    // An editor that opens asks for this role. The key and version it saw are noted under the
    // flight's id, not the row, for setData() to write against, even if the page is read again
    // while the flier types.
    if (role == Qt::EditRole && logbookColumns()[std::size_t(column)].editable())
        m_read[{read->flight, column}] = editOf(*read, column);
    // The log's notes also turn red for a refused edit adrift from its flight, since its text is
    // shown in this cell.
    const bool refusedHere = (waiting && waiting->state == Held::State::Refused)
        || (isLogNotes(column) && std::any_of(m_held.begin(), m_held.end(), [read](const auto &edit) {
               return edit.second.word && edit.second.adrift && edit.second.key.log == read->log
                   && edit.second.state == Held::State::Refused;
           }));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        if (field >= 0)
            return wordData(*read, column, field, role);
        if (isLogNotes(column))
            return logNotesData(*read, column, role);
        if (role == Qt::ToolTipRole)
            return waiting
                ? QVariant(heldTip(int(waiting->state), waiting->value.toString(), waiting->now.text, waiting->reason))
                : QVariant();
        if (waiting) {
            // Only the display of a refused edit gets the stored text beside it; the editor must
            // open on the flier's words alone.
            if (role == Qt::EditRole || waiting->state != Held::State::Refused)
                return waiting->value;
            return tr("%1 (not stored; now \"%2\")").arg(waiting->value.toString(), waiting->now.text);
        }
        if (role == Qt::EditRole)
            return read->values[std::size_t(column)];
        return read->values[std::size_t(column)].isNull()
            ? QString()
            : logbookColumns()[std::size_t(column)].shown(read->values[std::size_t(column)]);
    case Qt::FontRole:
        // Italic marks both kinds of waiting, for a lock or server and for room; a refused edit is
        // red instead.
        if (waiting && waiting->state != Held::State::Refused) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        return refusedHere ? QVariant(QColor(Qt::red)) : QVariant();
    default:
        return {};
    }
}

// Edits waiting for room count as well, because the retry timer goes on trying them too.
int LogbookTableModel::waitingEdits() const
{
    return int(std::count_if(
        m_held.begin(), m_held.end(), [](const auto &edit) { return edit.second.state != Held::State::Refused; }));
}

int LogbookTableModel::fullEdits() const
{
    return int(std::count_if(
        m_held.begin(), m_held.end(), [](const auto &edit) { return edit.second.state == Held::State::Full; }));
}

int LogbookTableModel::refusedEdits() const
{
    return int(std::count_if(
        m_held.begin(), m_held.end(), [](const auto &edit) { return edit.second.state == Held::State::Refused; }));
}

// Gives the place and the key that an edit of this cell is to be written with; the value is left
// for setData() to add.
std::pair<QString, LogbookTableModel::Held> LogbookTableModel::editOf(const Row &read, int column) const
{
    const LogbookColumn &shown = logbookColumns()[std::size_t(column)];
    Held edit;
    QString place;
    if (shown.logColumn) {
        edit.word = false;
        edit.key.log = read.log;
        edit.key.digest = read.digest;
        edit.key.field = QLatin1String(shown.logColumn);
        // A log's column goes by the version of the log's row, while a word goes by its own, which
        // ownKey() fills in.
        edit.key.version = read.logVersion;
        place = logPlace(read.log, edit.key.field);
    } else {
        edit.key = ownKey(read, fieldOfColumn(column));
        place = wordPlace(edit.key);
    }
    // An edit held in the cell names the version it was refused at, which
    // its cell shows beside it: Enter stores it over that; one waiting
    // keeps the version it read.
    if (const Held *was = heldAt(place)) {
        if (was->state == Held::State::Refused) {
            // An edit made on version 3 and refused because the word is at 4 by now goes out the
            // next time with 4.
            edit.key.id = was->now.id;
            edit.key.version = was->now.version;
        } else {
            edit.key = was->key;
        }
    }
    return {place, edit};
}

bool LogbookTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_logbook || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || index.row() >= rowCount())
        return false;
    // What the cell's editor read when it opened, if it did: the version
    // the flier saw, whatever was read since.
    const auto opened = m_read.find({flightOf(index.row()), index.column()});
    std::pair<QString, Held> edit;
    if (opened != m_read.end()) {
        edit = opened->second;
        // Used once: a later setData() with no editor opened before it then takes the key from the
        // row as read by then, not from this old note.
        m_read.erase(opened);
    } else {
        const Row *read = row(index.row());
        if (!read)
            return false;
        edit = editOf(*read, index.column());
    }
    edit.second.value = value;
    return write(edit.first, edit.second, editWaitMilliseconds);
}

// Tries the edit once and files the outcome. Stored, it leaves m_held; busy or out of room, it is
// held and tried again by the timer; changed or gone, it is held as refused until the flier
// decides; failed, it is dropped. So true means that the edit is not lost, not that it is stored.
bool LogbookTableModel::write(const QString &place, Held edit, int waitMilliseconds)
{
    QString reason;
    LogbookWordNow now;
    const Logbook::Write result = edit.word
        ? m_logbook->setWord(edit.key, edit.value.toString(), now, reason, waitMilliseconds)
        : m_logbook->setLogColumn(edit.key, edit.value, now, reason, waitMilliseconds);
    // Counted before the switch changes m_held, so that the end can tell whether the numbers on
    // the tab's line have moved.
    const int heldBefore = int(m_held.size()), waitingBefore = waitingEdits();
    bool kept = true;
    switch (result) {
    case Logbook::Write::Stored:
        m_held.erase(place);
        // The edit is out of m_held by now, so the pages read again show the stored text, with the
        // version the next edit must name.
        shownAgain();
        break;
    case Logbook::Write::Busy:
    case Logbook::Write::Full:
        edit.state = result == Logbook::Write::Full ? Held::State::Full : Held::State::Waiting;
        edit.reason = reason;
        // The flight may have gone while the edit was typed. The edit then moves to the notes of
        // its log, where it can still be seen.
        edit.adrift = edit.word && !flightFound(edit.key);
        m_held[place] = edit;
        m_retry->start();
        shownAgain();
        break;
    case Logbook::Write::Changed:
    case Logbook::Write::Gone:
        // Kept in the cell, never dropped, beside the text as the other
        // left it: stored over it only when the flier says so.
        edit.state = Held::State::Refused;
        edit.now = now;
        edit.reason = reason;
        edit.adrift = edit.word && !flightFound(edit.key);
        m_held[place] = edit;
        emit failed(tr("Logbook: \"%1\" was not stored: %2 (it is now \"%3\"). It stays in its cell, in red; "
                       "press Enter in the cell to store it over that, or right-click it to drop it.")
                        .arg(edit.value.toString(), reason, now.text));
        shownAgain();
        // Queued, because the tab answers with a refresh that resets the model, and this may be
        // running inside the view's own call to setData().
        QMetaObject::invokeMethod(this, &LogbookTableModel::readAgain, Qt::QueuedConnection);
        break;
    case Logbook::Write::Failed:
        m_held.erase(place);
        emit failed(tr("Logbook: \"%1\" was not stored: %2").arg(edit.value.toString(), reason));
        shownAgain();
        kept = false;
        break;
    }
    if (waitingEdits() != waitingBefore || int(m_held.size()) != heldBefore || result != Logbook::Write::Stored)
        emit waitingChanged(waitingEdits());
    return kept;
}

void LogbookTableModel::retryEdits(int milliseconds)
{
    // Copied out first: write() erases from m_held and assigns to it, which must not happen during
    // a walk over it.
    std::vector<std::pair<QString, Held>> waiting;
    for (const auto &[place, edit] : m_held)
        if (edit.state != Held::State::Refused)
            waiting.emplace_back(place, edit);
    // The first still held up ends the round: the lock is not let go yet.
    for (const auto &[place, edit] : waiting) {
        write(place, edit, milliseconds);
        // With three waiting, the first stored and the second still busy, the third is left for
        // the next tick, so a lock is waited for once a round and not once an edit. One that is
        // refused now does not end the round.
        const Held *still = heldAt(place);
        if (still && still->state != Held::State::Refused)
            break;
    }
    if (waitingEdits() == 0)
        m_retry->stop();
}

std::vector<LogbookTableModel::Choice> LogbookTableModel::choicesAt(const QModelIndex &index) const
{
    std::vector<Choice> choices;
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return choices;
    const Row *read = row(index.row());
    if (!read)
        return choices;
    const int column = index.column();
    // Only a refused edit needs the flier's decision; one still waiting is offered nothing, as the
    // timer goes on trying it.
    const auto offerHeld = [&](const QString &place, const Held &edit, const QString &what) {
        if (edit.state != Held::State::Refused)
            return;
        choices.push_back({tr(R"(Store "%1" over "%2")").arg(what, edit.now.text), Choice::Act::Store, place});
        choices.push_back({tr("Drop \"%1\"").arg(what), Choice::Act::Drop, place});
    };
    const LogbookColumn &shown = logbookColumns()[std::size_t(column)];
    if (shown.logColumn) {
        const QString place = logPlace(read->log, QLatin1String(shown.logColumn));
        if (const Held *edit = heldAt(place))
            offerHeld(place, *edit, edit->value.toString());
    }
    const int field = fieldOfColumn(column);
    if (field >= 0) {
        const QString place = wordPlace(ownKey(*read, field));
        // Asks held() and not heldAt(), so an edit adrift is left out here and offered with the
        // log's notes below.
        if (const Held *edit = held(*read, column))
            offerHeld(place, *edit, edit->value.toString());
        // Words typed with other settings cannot be edited from this row, only removed. The id and
        // version shown go along, so that the removal names the word as the flier saw it.
        for (const LogbookWord &word : read->words[std::size_t(field)])
            if (!word.ownOf(read->flight, read->placed, read->first, read->last))
                choices.push_back(
                    {tr("Remove \"%1\"").arg(word.typedOn()), Choice::Act::Remove, QString(), word.id, word.version});
    }
    if (isLogNotes(column)) {
        for (const auto &[place, edit] : m_held)
            if (edit.word && edit.adrift && edit.key.log == read->log) {
                LogbookWord typed;
                typed.field = LogbookWords::fieldOf(edit.key.field);
                typed.startSeconds = edit.key.startSeconds;
                typed.text = edit.value.toString();
                offerHeld(place, edit, typed.typedOn(true));
            }
        std::transform(
            read->adrift.begin(), read->adrift.end(), std::back_inserter(choices), [](const LogbookWord &word) {
                return Choice {
                    tr("Remove \"%1\"").arg(word.typedOn(true)), Choice::Act::Remove, QString(), word.id, word.version};
            });
    }
    return choices;
}

// True only if the choice was carried out: the word removed, the edit stored, or the edit dropped.
bool LogbookTableModel::choose(const Choice &choice)
{
    if (!m_logbook)
        return false;
    switch (choice.act) {
    case Choice::Act::Remove: {
        QString reason;
        LogbookWordNow now;
        const Logbook::Write result = m_logbook->removeWord(choice.word, choice.version, now, reason);
        shownAgain();
        if (result == Logbook::Write::Stored)
            return true;
        // Nothing is lost: the word stays shown as it now is.
        emit failed(tr("Logbook: %1 was not removed: %2").arg(choice.text, reason));
        QMetaObject::invokeMethod(this, &LogbookTableModel::readAgain, Qt::QueuedConnection);
        return false;
    }
    case Choice::Act::Store: {
        const Held *edit = heldAt(choice.place);
        if (!edit)
            return false;
        // A copy, because write() may erase or replace the very edit that the pointer leads to.
        Held again = *edit;
        again.key.id = edit->now.id;
        again.key.version = edit->now.version;
        // write() also returns true for an edit that is merely held again, so the place must be
        // empty as well before this counts as stored.
        return write(choice.place, again, editWaitMilliseconds) && !heldAt(choice.place);
    }
    case Choice::Act::Drop:
        // Nothing to erase means that the edit has left its place since the menu was opened.
        if (m_held.erase(choice.place) == 0)
            return false;
        shownAgain();
        emit waitingChanged(waitingEdits());
        return true;
    }
    return false;
}

// Reads the pages held again in place, without a reset, so the selection and an open editor stay.
// The ids are not asked for again: a flight whose edit changes its place in the order, or takes it
// out of the filter, stays in its row until the next refresh().
void LogbookTableModel::shownAgain()
{
    for (auto &[page, rows] : m_pages)
        readPage(page, rows);
    // The whole table is named because one log's column or word can show on many rows. With no
    // rows there would be no valid index to name.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

Qt::ItemFlags LogbookTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() >= columnCount()
        || !logbookColumns()[std::size_t(index.column())].editable())
        return flags;
    return flags | Qt::ItemIsEditable;
}

QVariant LogbookTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return logbookColumns()[std::size_t(section)].headingText();
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Sorting only changes the query and reads the ids again in the new order. A column out of range,
// such as the -1 a view can pass for no sorting, leaves the order as it is.
void LogbookTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_query.sortKey = QLatin1String(logbookColumns()[std::size_t(column)].key);
    m_query.order = order;
    refresh();
}
