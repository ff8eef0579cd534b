// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookCsv.h"

#include "LogbookColumns.h"
#include "LogbookQuery.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Turns the flights a LogbookQuery selects into CSV: a header of column keys, then one line per
// row. logbookCsv() lets the query write the SQL and collect its bound values, then sends each
// cell by its type to numberCell() or csvTextCell(). Only text gets quoting and the formula guard,
// so a negative number stays a number. Doubles take the shortest digits that read back the same,
// with a point whatever the locale.
QByteArray numberCell(const QVariant &value)
{
    if (value.userType() == QMetaType::Double)
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString().toUtf8();
}

} // namespace

// A leading apostrophe keeps a spreadsheet from running the text as a formula, and such a cell is
// quoted in every case: =1+1 becomes "'=1+1".
QByteArray csvTextCell(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const bool formula = !bytes.isEmpty() && QByteArray("=+-@\t\r").contains(bytes.front());
    if (formula)
        bytes.prepend('\'');
    if (!formula && !bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    // Inner quotes are doubled before the outer pair goes on: say "hi" becomes "say ""hi""".
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

bool logbookCsv(const QSqlDatabase &db, const LogbookQuery &query, QByteArray &csv, QString &reason)
{
    QStringList selects;
    QByteArray header;
    for (const LogbookColumn &column : logbookColumns()) {
        selects << QLatin1String(column.csvSelect ? column.csvSelect : column.select);
        header += (header.isEmpty() ? "" : ",") + QByteArray(column.key);
    }
    QVariantList values;
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    // select() fills values in the order of its placeholders, so binding has to follow it.
    const bool prepared = rows.prepare(query.select(selects.join(QStringLiteral(", ")), values));
    for (const QVariant &value : std::as_const(values))
        rows.addBindValue(value);
    if (!prepared || !rows.exec()) {
        reason = rows.lastError().text().trimmed();
        return false;
    }
    csv = header + '\n';
    const int columns = int(selects.size());
    while (rows.next()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                csv += ',';
            const QVariant value = rows.value(c);
            // The comma is already written, so a null leaves an empty cell and later columns keep
            // their place.
            if (value.isNull())
                continue;
            const int type = value.userType();
            csv += type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double
                ? numberCell(value)
                : csvTextCell(value.toString());
        }
        csv += '\n';
    }
    // next() returns false at the end and on an error alike; after an error csv holds only part of
    // the rows, so go by the result.
    if (rows.lastError().isValid()) {
        reason = rows.lastError().text().trimmed();
        return false;
    }
    return true;
}
