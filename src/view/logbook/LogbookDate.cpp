// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookDate.h"

QDate typedDate(const QString &text, const QLocale &locale)
{
    const QString typed = text.trimmed();
    QDate date = QDate::fromString(typed, Qt::ISODate);
    if (date.isValid())
        return date;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    date = locale.toDate(typed, format);
    // Qt reads a year of two digits in the 1900s.
    if (date.isValid() && !format.contains(QLatin1String("yyyy")) && date.year() < 2000)
        date = date.addYears(100);
    return date;
}
