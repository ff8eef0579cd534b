// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookColumns.h"

#include "FlightFields.h"
#include "LogbookWords.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

QString asText(const QVariant &value)
{
    return value.toString();
}

// arg() formats without the locale: 40.26 reads "40.3 m" in every language.
QString metres(const QVariant &value)
{
    return QCoreApplication::translate("LogbookColumn", "%1 m").arg(value.toDouble(), 0, 'f', 1);
}

QString duration(const QVariant &value)
{
    return QString::fromLatin1(textDuration(std::uint32_t(value.toLongLong())));
}

// The logbook keeps the English words, and they are translated only for show. Any other text, an
// empty one included, reads as unknown.
QString maxedWord(const QVariant &value)
{
    const QString word = value.toString();
    return word == QLatin1String("yes") ? QCoreApplication::translate("LogbookColumn", "yes")
        : word == QLatin1String("no")   ? QCoreApplication::translate("LogbookColumn", "no")
                                        : QCoreApplication::translate("LogbookColumn", "unknown");
}

// A word's column as SQL sorts it: the text its flight shows first.
const char *wordSelect(const char *field)
{
    // A column keeps only a bare pointer to its SQL, so the text must outlive the call. The map is
    // static and its entries do not move when another is added; an entry once filled must not be
    // changed.
    static std::map<std::string, QByteArray> made;
    QByteArray &sql = made[field];
    if (sql.isEmpty())
        sql = LogbookWords::shownFirst(QLatin1String(field)).toUtf8();
    return sql.constData();
}

} // namespace

const std::vector<LogbookColumn> &logbookColumns()
{
    // Built at the first call. A column's place here is what logbookColumnOf() returns. The date
    // is cut to its first ten characters for show and for csv but sorted whole, and a start is
    // shown from its seconds while csv takes the hours. The last two entries say where an edit
    // goes, which may differ from the key: "log_notes" is kept in the log's "notes".
    static const std::vector<LogbookColumn> columns = {
        {"date", QT_TRANSLATE_NOOP("LogbookColumn", "date"), "l.logged_on", "substr(l.logged_on, 1, 10)",
            [](const QVariant &v) { return v.toString().left(10); }, nullptr, "logged_on"},
        {"log", QT_TRANSLATE_NOOP("LogbookColumn", "log"), "l.name", nullptr, asText, nullptr, nullptr},
        {"flight", nullptr, "f.flight", nullptr, asText, nullptr, nullptr},
        {"start_hours", nullptr, "f.start_seconds", "f.start_hours",
            [](const QVariant &v) { return clockTime(v.toDouble()); }, nullptr, nullptr},
        {"duration", nullptr, "f.duration", nullptr, duration, nullptr, nullptr},
        {"duration_max", nullptr, "f.duration_max", nullptr, duration, nullptr, nullptr},
        {"max_height", nullptr, "f.max_height", nullptr, metres, nullptr, nullptr},
        {"launch_height", nullptr, "f.launch_height", nullptr, metres, nullptr, nullptr},
        {"maxed", nullptr, "f.maxed", nullptr, maxedWord, nullptr, nullptr},
        // The flier's words of a flight, each in word records of its own.
        {"model", QT_TRANSLATE_NOOP("LogbookColumn", "model"), wordSelect("model"), nullptr, asText, "model", nullptr},
        {"trim", QT_TRANSLATE_NOOP("LogbookColumn", "trim"), wordSelect("trim"), nullptr, asText, "trim", nullptr},
        {"notes", QT_TRANSLATE_NOOP("LogbookColumn", "notes"), wordSelect("notes"), nullptr, asText, "notes", nullptr},
        // The log's own: where it was flown, and what the flier wrote of it.
        {"site", QT_TRANSLATE_NOOP("LogbookColumn", "site"), "l.site", nullptr, asText, nullptr, "site"},
        {"log_notes", QT_TRANSLATE_NOOP("LogbookColumn", "log notes"), "l.notes", nullptr, asText, nullptr, "notes"},
    };
    return columns;
}

// Keys are matched by their characters and case counts. The -1 must be tested before it is used as
// an index.
int logbookColumnOf(const char *key)
{
    const auto &columns = logbookColumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (std::strcmp(columns[c].key, key) == 0)
            return int(c);
    return -1;
}

// The table only marks its headings for translation; they are translated at each call, so a
// translator installed later still takes effect. A key that has neither a heading nor a field is
// shown as it is.
QString LogbookColumn::headingText() const
{
    if (heading)
        return QCoreApplication::translate("LogbookColumn", heading);
    const FlightField *field = flightField(key);
    return field ? QString::fromLatin1(field->label) : QString::fromLatin1(key);
}
