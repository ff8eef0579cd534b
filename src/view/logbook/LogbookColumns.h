// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKCOLUMNS_H
#define LOGBOOKCOLUMNS_H

#include <QString>
#include <QVariant>
#include <vector>

// One column of the logbook as the flier reads it: in the Logbook tab,
// sorted by SQL, and in its csv. A flight's number takes its name and
// heading from the core's table of fields; the logbook's own columns (the
// date, the log, the flier's) are named here.
struct LogbookColumn
{
    // csv's header: a field's key, or the logbook's own name.
    const char *key;
    // The heading where the column is no field's: translated in the context
    // "LogbookColumn"; nullptr for the field's label.
    const char *heading;
    // SQL over flights f joined with logs l: what the tab shows and sorts.
    const char *select;
    // What csv writes, where it differs: the field's own number.
    const char *csvSelect;
    // How a flier reads the value; empty for NULL is done before.
    QString (*shown)(const QVariant &value);
    // The flier's to edit, and where it is kept: the flight's, or its
    // log's (the date); nullptr for none.
    const char *flightColumn;
    const char *logColumn;

    [[nodiscard]] QString headingText() const;
    [[nodiscard]] bool editable() const { return flightColumn || logColumn; }
};

const std::vector<LogbookColumn> &logbookColumns();
// The place of key in logbookColumns(); -1 for none.
int logbookColumnOf(const char *key);

#endif
