// SPDX-License-Identifier: GPL-3.0-or-later

#include "JsonFormat.h"

#include "FlightFields.h"
#include "Flights.h"
#include "FlyOff.h"
#include "RecordRules.h"
#include "Summary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Renders records, summaries, flights, phases and fly-off tables as JSON Lines. The record line is
// copied piece by piece into the caller's buffer, unterminated and with no length check, so out
// must have room for maxJsonLineSize bytes. Everything else fills a QJsonObject, whose keys Qt
// keeps sorted, whatever the order of the inserts.
std::size_t formatJsonLine(const AltData &altData, char *out)
{
    // Each "- 1" leaves out the terminating zero that sizeof counts in the literal.
    std::memcpy(out, jsonHoursKey, sizeof jsonHoursKey - 1);
    char *p = Hours(secondsOf(altData)).put(out + sizeof jsonHoursKey - 1);
    std::memcpy(p, jsonAltitudeKey, sizeof jsonAltitudeKey - 1);
    p = Altitude(tenthsOf(altData)).put(p + sizeof jsonAltitudeKey - 1);
    std::memcpy(p, jsonEnd, sizeof jsonEnd - 1);
    return std::size_t(p + sizeof jsonEnd - 1 - out);
}

namespace {

// Invalid UTF-8 in the path becomes U+FFFD.
QString logName(const QByteArray &log)
{
    return QString::fromUtf8(log);
}

// A flight's object with the keys of settings, as csvFlightRow's row: a key
// the flight's own settings lack is null; the fly-off's own, whenever the
// table has it.
QJsonObject flightObject(const QByteArray &log, const Flight &flight, unsigned settings)
{
    // The rank bit comes from the table, since a flight alone does not tell that it is being
    // ranked.
    const unsigned own = fieldSettings(flight) | (settings & fieldWithRank);
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    // A field outside settings is left out altogether, so all rows written with the same settings
    // have the same keys.
    for (const FlightField &field : flightFields)
        if (hasField(field, settings))
            object.insert(
                QLatin1String(field.key), hasField(field, own) ? field.json(flight) : QJsonValue(QJsonValue::Null));
    return object;
}

QByteArray line(const QJsonObject &object)
{
    // Compact output has no line breaks of its own, so the newline added here ends the object.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray jsonSummary(const QByteArray &log, const LogSummary &summary)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    for (const SummaryField &field : summaryFields)
        object.insert(QLatin1String(field.key), field.json(summary));
    return line(object);
}

QByteArray jsonFlight(const QByteArray &log, const Flight &flight)
{
    return line(flightObject(log, flight, fieldSettings(flight)));
}

QByteArray jsonPhase(const QByteArray &log, const PhaseRow &row)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    for (const PhaseField &field : phaseFields)
        object.insert(QLatin1String(field.key), field.json(row));
    return line(object);
}

// Rows come out in the order of entries, so rank them first; no entries give an empty array.
QByteArray jsonFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings)
{
    QByteArray lines;
    for (const FlyOffEntry &entry : entries) {
        QJsonObject object = flightObject(entry.log, entry.flight, settings);
        // Rank 0 means no place and becomes null.
        object.insert(
            QStringLiteral("rank"), entry.rank ? QJsonValue(double(entry.rank)) : QJsonValue(QJsonValue::Null));
        for (const CompetitorField &field : competitorFields)
            if (hasField(field, settings))
                object.insert(QLatin1String(field.key), field.json(entry.competitor));
        for (const EntryField &field : entryFields)
            if (hasField(field, settings))
                object.insert(QLatin1String(field.key), field.json(entry));
        lines += line(object);
    }
    return lines;
}

// For a log named a, {"log":"a"} becomes {"log":"a", and the record line follows from its second
// byte, "hours":..., as logFieldReplaces is 1.
QByteArray jsonLogField(const QByteArray &log)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    QByteArray field = QJsonDocument(object).toJson(QJsonDocument::Compact);
    field.chop(1); // the closing brace: the record's keys follow
    return field + ',';
}
