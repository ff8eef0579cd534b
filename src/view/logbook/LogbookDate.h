// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKDATE_H
#define LOGBOOKDATE_H

#include <QDate>
#include <QLocale>
#include <QString>

// A date as a flier types it into the logbook: as 2026-06-14, or in the
// locale's short form (14.06.26, 6/14/26), a year of two digits taken in
// this century, as a log of a logger is never older. Invalid for text that
// is no date.
QDate typedDate(const QString &text, const QLocale &locale = QLocale());

#endif
