// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookCsv.h"

#include "LogbookColumns.h"
#include "LogbookQuery.h"
#include "LogbookRows.h"

#include <QLocale>
#include <QStringList>

QByteArray csvTextCell(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const bool formula = !bytes.isEmpty() && QByteArray("=+-@\t\r").contains(bytes.front());
    if (formula)
        bytes.prepend('\'');
    if (!formula && !bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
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
    // Through SQLite itself where it is SQLite: a season is 200,000 rows.
    // Each value's own kind tells a number from a text.
    LogbookRows rows(db, query.select(selects.join(QStringLiteral(", ")), values));
    if (!rows.ok() || !rows.bind(values)) {
        reason = rows.error();
        return false;
    }
    csv = header + '\n';
    const int columns = int(selects.size());
    while (rows.next()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                csv += ',';
            switch (rows.kind(c)) {
            case LogbookRows::Kind::Integer:
                csv += QByteArray::number(rows.integer(c));
                break;
            case LogbookRows::Kind::Number:
                csv += QByteArray::number(rows.number(c), 'g', QLocale::FloatingPointShortest);
                break;
            case LogbookRows::Kind::Null:
                break;
            default:
                csv += csvTextCell(QString::fromUtf8(rows.text(c)));
            }
        }
        csv += '\n';
    }
    if (!rows.error().isEmpty()) {
        reason = rows.error();
        return false;
    }
    return true;
}
