// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookTableModel.h"

#include "Logbook.h"
#include "LogbookColumns.h"
#include "SqliteStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace {

// A page is 256 rows: a few screens, and 64 of them a long scroll.
constexpr std::size_t maxPages = 64;

} // namespace

LogbookTableModel::LogbookTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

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

// Reads only the ids, in the query's order; the values follow page by page in row(). The pages go
// with the ids, as a page number means nothing once the order has changed. Without an open logbook
// the model is left empty.
void LogbookTableModel::refresh()
{
    beginResetModel();
    m_flights.clear();
    m_pages.clear();
    if (m_logbook && m_logbook->isOpen()) {
        // A season's ids through SQLite itself: Qt's QVariant a value
        // costs more than the query.
        QVariantList values;
        SqliteStatement ids(m_logbook->database(), m_query.select(QStringLiteral("f.id"), values));
        if (ids.ok() && ids.bind(values))
            while (ids.next())
                m_flights.push_back(ids.integer(0));
        // Asked after the loop, since next() ends it at the last row and at a failure alike. Ids
        // read before a failure stay as rows.
        if (!ids.error().isEmpty())
            emit failed(tr("Logbook: %1").arg(ids.error()));
    }
    endResetModel();
}

// Expects 0 <= r < rowCount(), which the page arithmetic does not check. With 700 flights, row 600
// is on page 2, which starts at flight 512 and holds min(256, 188) = 188 rows; the row is number
// 88 there. A page whose query fails is not kept, so the next call tries it again.
const LogbookTableModel::Row *LogbookTableModel::row(int r) const
{
    const int page = r / pageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        // Emptying the map frees every Row handed out before, so a pointer from row() must not be
        // held across another call of it.
        if (m_pages.size() >= maxPages)
            m_pages.clear();
        const std::size_t first = std::size_t(page) * pageRows;
        const std::size_t count = std::min<std::size_t>(pageRows, m_flights.size() - first);
        QStringList selects {QStringLiteral("f.id"), QStringLiteral("l.id")};
        for (const LogbookColumn &column : logbookColumns())
            selects << QLatin1String(column.select);
        QSqlQuery values(m_logbook->database());
        values.setForwardOnly(true);
        // One placeholder for each flight of the page: for three, ", ?, ?, ?" loses its first two
        // characters and becomes "?, ?, ?".
        if (!values.prepare(QStringLiteral("SELECT %1 FROM flights f JOIN logs l ON l.id = f.log_id WHERE f.id IN (%2)")
                                .arg(selects.join(QStringLiteral(", ")),
                                    QString(QStringLiteral(", ?")).repeated(int(count)).mid(2))))
            return nullptr;
        // SQL gives the rows of an IN list in no promised order, so each id's place in the page is
        // noted here and the rows are put back by it.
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
            Row &read = rows[place.at(values.value(0).toLongLong())];
            read.log = values.value(1).toLongLong();
            read.values.reserve(columns);
            // The first two values are the flight's and the log's ids, so column c is at c + 2.
            // This must follow the order of the selects above.
            for (std::size_t c = 0; c < columns; ++c)
                read.values.push_back(values.value(int(c) + 2));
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
    // Needs a column with the key "log": columnOf()'s -1 for an unknown key would be no valid
    // place in the values.
    return read ? read->values[std::size_t(columnOf("log"))].toString() : QString();
}

// Searches the ids from the first on, so its cost grows with the number of flights, but it reads
// no page.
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

// An editor gets the value as stored, the table gets it as the column's shown() words it. A null
// value is shown as empty text and does not reach shown().
QVariant LogbookTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row *read = row(index.row());
    if (!read)
        return {};
    const QVariant &value = read->values[std::size_t(index.column())];
    if (role == Qt::EditRole)
        return value;
    return value.isNull() ? QString() : logbookColumns()[std::size_t(index.column())].shown(value);
}

// Writes to the logbook first and changes the pages at hand only once that has succeeded, so a
// refused edit leaves the old value on show. A page read later takes the new value from the
// database.
bool LogbookTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_logbook || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const Row *read = row(index.row());
    if (!read)
        return false;
    const LogbookColumn &column = logbookColumns()[std::size_t(index.column())];
    QString reason;
    // A column with a logColumn belongs to the log and is written once for all its flights; any
    // other editable column is written for this flight alone.
    const bool stored = column.logColumn
        ? m_logbook->setLogColumn(read->log, QLatin1String(column.logColumn), value.toString(), reason)
        : m_logbook->setFlightColumn(flightOf(index.row()), QLatin1String(column.flightColumn), value, reason);
    if (!stored) {
        emit failed(tr("Logbook: %1").arg(reason));
        return false;
    }
    // Every row of the pages at hand that shows it: for the log's date,
    // each of its flights.
    const qint64 log = read->log;
    const qint64 flight = flightOf(index.row());
    for (auto &[page, rows] : m_pages)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The model's row from the page's: place 88 on page 2 is row 2 * 256 + 88 = 600. Rows
            // without values are passed over, as they have no cell to change.
            const int r = page * pageRows + int(i);
            if (rows[i].values.empty() || (column.logColumn ? rows[i].log != log : flightOf(r) != flight))
                continue;
            rows[i].values[std::size_t(index.column())] = value.toString();
            emit dataChanged(this->index(r, index.column()), this->index(r, index.column()));
        }
    return true;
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

// Changes only the query's key and order, so its other parts hold, then finds the ids again. A
// column out of range, such as -1, leaves the order as it was.
void LogbookTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_query.sortKey = QLatin1String(logbookColumns()[std::size_t(column)].key);
    m_query.order = order;
    refresh();
}
