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

namespace {

// A page is 256 rows: a few screens, and 64 of them a long scroll.
constexpr std::size_t maxPages = 64;
// An edit waits this long for another program's lock before it waits in
// its cell instead, tried again as the logbook retries: typing never
// freezes.
constexpr int editWaitMilliseconds = 250;

} // namespace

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
    }
    endResetModel();
}

const LogbookTableModel::Row *LogbookTableModel::row(int r) const
{
    const int page = r / pageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        if (m_pages.size() >= maxPages)
            m_pages.clear();
        const std::size_t first = std::size_t(page) * pageRows;
        const std::size_t count = std::min<std::size_t>(pageRows, m_flights.size() - first);
        QStringList selects {QStringLiteral("f.id"), QStringLiteral("l.id"), QStringLiteral("l.digest"),
            QStringLiteral("f.first_record")};
        for (const LogbookColumn &column : logbookColumns())
            selects << QLatin1String(column.select);
        QSqlQuery values(m_logbook->database());
        values.setForwardOnly(true);
        if (!values.prepare(QStringLiteral("SELECT %1 FROM flights f JOIN logs l ON l.id = f.log_id WHERE f.id IN (%2)")
                                .arg(selects.join(QStringLiteral(", ")),
                                    QString(QStringLiteral(", ?")).repeated(int(count)).mid(2))))
            return nullptr;
        std::unordered_map<qint64, std::size_t> place;
        for (std::size_t i = 0; i < count; ++i) {
            values.addBindValue(m_flights[first + i]);
            place.emplace(m_flights[first + i], i);
        }
        std::vector<Row> rows(count);
        if (!values.exec())
            return nullptr;
        const std::size_t columns = logbookColumns().size();
        while (values.next()) {
            const qint64 id = values.value(0).toLongLong();
            Row &read = rows[place.at(id)];
            read.log = values.value(1).toLongLong();
            read.key = {values.value(2).toString(), values.value(3), id};
            read.values.reserve(columns);
            for (std::size_t c = 0; c < columns; ++c)
                read.values.push_back(values.value(int(c) + 4));
        }
        found = m_pages.emplace(page, std::move(rows)).first;
    }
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

QVariant LogbookTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row *read = row(index.row());
    if (!read)
        return {};
    const Held *waiting = held(*read, index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant &value = waiting ? waiting->value : read->values[std::size_t(index.column())];
        if (role == Qt::EditRole || waiting)
            return value;
        return value.isNull() ? QString() : logbookColumns()[std::size_t(index.column())].shown(value);
    }
    case Qt::FontRole:
        if (waiting) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        return waiting && !waiting->waiting ? QVariant(QColor(Qt::red)) : QVariant();
    case Qt::ToolTipRole:
        if (!waiting)
            return {};
        return waiting->waiting
            ? tr("Waiting for the logbook, which another program holds: stored once it lets go.")
            : tr("Not stored: another window entered this log anew. Edit the cell and press Enter to store it.");
    default:
        return {};
    }
}

LogbookTableModel::HeldPlace LogbookTableModel::placeOf(const LogbookFlightKey &key, int column)
{
    return logbookColumns()[std::size_t(column)].logColumn ? HeldPlace {QStringLiteral("log ") + key.digest, column}
                                                           : HeldPlace {QString::number(key.id), column};
}

const LogbookTableModel::Held *LogbookTableModel::held(const Row &row, int column) const
{
    if (m_held.empty())
        return nullptr;
    const auto found = m_held.find(placeOf(row.key, column));
    return found == m_held.end() ? nullptr : &found->second;
}

int LogbookTableModel::waitingEdits() const
{
    return int(std::count_if(m_held.begin(), m_held.end(), [](const auto &edit) { return edit.second.waiting; }));
}

bool LogbookTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_logbook || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const Row *read = row(index.row());
    if (!read)
        return false;
    // A copy: a refresh may drop the page.
    const LogbookFlightKey key = read->key;
    return write(key, index.column(), value, editWaitMilliseconds);
}

bool LogbookTableModel::write(const LogbookFlightKey &key, int column, const QVariant &value, int waitMilliseconds)
{
    const LogbookColumn &shown = logbookColumns()[std::size_t(column)];
    QString reason;
    const Logbook::Write result = shown.logColumn
        ? m_logbook->setLogColumn(key.digest, QLatin1String(shown.logColumn), value, reason, waitMilliseconds)
        : m_logbook->setFlightColumn(key, QLatin1String(shown.flightColumn), value, reason, waitMilliseconds);
    const HeldPlace place = placeOf(key, column);
    const int waitingBefore = waitingEdits();
    bool kept = true;
    switch (result) {
    case Logbook::Write::Stored:
        m_held.erase(place);
        shownInPages(key, column, &value);
        break;
    case Logbook::Write::Busy:
        m_held[place] = {key, value, true};
        m_retry->start();
        shownInPages(key, column, nullptr);
        break;
    case Logbook::Write::Gone:
        // Kept in the cell, never dropped: the flight's row, read again,
        // shows it until the flier stores it on the flight as it is now.
        m_held[place] = {key, value, false};
        emit failed(tr("Logbook: \"%1\" was not stored: %2. It stays in its cell, in red; edit the cell and "
                       "press Enter to store it.")
                        .arg(value.toString(), reason));
        QMetaObject::invokeMethod(this, &LogbookTableModel::readAgain, Qt::QueuedConnection);
        break;
    case Logbook::Write::Failed:
        m_held.erase(place);
        emit failed(tr("Logbook: \"%1\" was not stored: %2").arg(value.toString(), reason));
        kept = false;
        break;
    }
    if (waitingEdits() != waitingBefore)
        emit waitingChanged(waitingEdits());
    return kept;
}

void LogbookTableModel::retryEdits(int milliseconds)
{
    std::vector<std::pair<HeldPlace, Held>> waiting;
    for (const auto &[place, edit] : m_held)
        if (edit.waiting)
            waiting.emplace_back(place, edit);
    // The first still held up ends the round: the lock is not let go yet.
    for (const auto &[place, edit] : waiting) {
        write(edit.key, place.second, edit.value, milliseconds);
        const auto still = m_held.find(place);
        if (still != m_held.end() && still->second.waiting)
            break;
    }
    if (waitingEdits() == 0)
        m_retry->stop();
}

void LogbookTableModel::shownInPages(const LogbookFlightKey &key, int column, const QVariant *stored)
{
    const bool logs = logbookColumns()[std::size_t(column)].logColumn != nullptr;
    for (auto &[page, rows] : m_pages)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].values.empty() || (logs ? rows[i].key.digest != key.digest : rows[i].key.id != key.id))
                continue;
            if (stored)
                rows[i].values[std::size_t(column)] = stored->toString();
            const int r = page * pageRows + int(i);
            emit dataChanged(index(r, column), index(r, column));
        }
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

void LogbookTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_query.sortKey = QLatin1String(logbookColumns()[std::size_t(column)].key);
    m_query.order = order;
    refresh();
}
