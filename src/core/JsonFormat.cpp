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

std::size_t formatJsonLine(const AltData &altData, char *out)
{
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

QByteArray line(const QJsonObject &object)
{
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
    const unsigned settings = fieldSettings(flight);
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    for (const FlightField &field : flightFields)
        if (hasField(field, settings))
            object.insert(QLatin1String(field.key), field.json(flight));
    return line(object);
}

QByteArray jsonFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings)
{
    QByteArray lines;
    for (const FlyOffEntry &entry : entries) {
        const unsigned own = fieldSettings(entry.flight);
        QJsonObject object;
        object.insert(QStringLiteral("log"), logName(entry.log));
        object.insert(
            QStringLiteral("rank"), entry.rank ? QJsonValue(double(entry.rank)) : QJsonValue(QJsonValue::Null));
        for (const FlightField &field : flightFields)
            if (hasField(field, settings))
                object.insert(QLatin1String(field.key),
                    hasField(field, own | fieldWithRank) ? field.json(entry.flight) : QJsonValue(QJsonValue::Null));
        lines += line(object);
    }
    return lines;
}

QByteArray jsonLogField(const QByteArray &log)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    QByteArray field = QJsonDocument(object).toJson(QJsonDocument::Compact);
    field.chop(1); // the closing brace: the record's keys follow
    return field + ',';
}
