// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKCSV_H
#define LOGBOOKCSV_H

#include <QByteArray>
#include <QString>

class QSqlDatabase;
struct LogbookQuery;

// File ▸ Export logbook as CSV: the rows a query finds, in its order, with
// logbookColumns()' keys as the header. Numbers stay numbers; a text a
// spreadsheet would run as a formula is written so that it reads as text.
// A flight's words are those it shows: a single record as its text,
// several each as "TEXT (typed on the flight at H:MM:SS)", joined by " | ";
// a log's notes are followed by the words that share no record with its
// flights, the same way.
// false, with the reason, if the logbook cannot be read.
bool logbookCsv(const QSqlDatabase &db, const LogbookQuery &query, QByteArray &csv, QString &reason);

// A text cell: quoted where a reader would split it, and one that begins
// with =, +, -, @, a tab or a carriage return also behind a single quote,
// so that a spreadsheet shows it rather than running it.
QByteArray csvTextCell(const QString &text);

#endif
