// SPDX-License-Identifier: GPL-3.0-or-later

#include "JsonFormat.h"

#include "Flights.h"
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

// Counts go in as doubles, exact up to 2^53, where Qt 5 would store them
// anyway.
QJsonValue count(std::uint64_t n)
{
    return {double(n)};
}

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
    const bool any = summary.records > 0;
    // The rounded values, so that the writer's shortest form shows the same
    // digits as the report; null where there is no valid record.
    const auto hours = [any](std::uint32_t seconds) {
        return any ? QJsonValue(Hours(seconds).value()) : QJsonValue(QJsonValue::Null);
    };
    const auto altitude
        = [any](int tenths) { return any ? QJsonValue(Altitude(tenths).value()) : QJsonValue(QJsonValue::Null); };

    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    object.insert(QStringLiteral("records"), count(summary.records));
    object.insert(QStringLiteral("dropped"), count(summary.dropped));
    object.insert(QStringLiteral("cut"), summary.cut ? 1 : 0);
    object.insert(QStringLiteral("skipped_bytes"), count(summary.skippedBytes));
    object.insert(QStringLiteral("first_hours"), hours(summary.firstSeconds));
    object.insert(QStringLiteral("last_hours"), hours(summary.lastSeconds));
    object.insert(QStringLiteral("steps_back"), count(summary.stepsBack));
    object.insert(QStringLiteral("first_altitude"), altitude(summary.firstTenths));
    object.insert(QStringLiteral("min_altitude"), altitude(summary.minTenths));
    object.insert(QStringLiteral("min_altitude_hours"), hours(summary.minSeconds));
    object.insert(QStringLiteral("max_altitude"), altitude(summary.maxTenths));
    object.insert(QStringLiteral("max_altitude_hours"), hours(summary.maxSeconds));
    return line(object);
}

QByteArray jsonFlight(const QByteArray &log, const Flight &flight)
{
    // The rounded values, as in the summary.
    const auto hours = [](std::uint32_t seconds) { return QJsonValue(Hours(seconds).value()); };
    const auto altitude = [](int tenths) { return QJsonValue(Altitude(tenths).value()); };
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    object.insert(QStringLiteral("flight"), count(flight.number));
    object.insert(QStringLiteral("start_hours"), hours(flight.startSeconds));
    object.insert(QStringLiteral("end_hours"), hours(flight.endSeconds));
    object.insert(QStringLiteral("duration"), count(flight.duration()));
    object.insert(QStringLiteral("duration_max"),
        flight.hasDurationMax ? count(flight.durationMax) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("landed"), flight.landed ? 1 : 0);
    object.insert(QStringLiteral("ground"), altitude(flight.groundTenths));
    object.insert(QStringLiteral("max_altitude"), altitude(flight.maxTenths));
    object.insert(QStringLiteral("max_altitude_hours"), hours(flight.maxSeconds));
    object.insert(QStringLiteral("max_height"), altitude(flight.maxHeightTenths()));
    object.insert(QStringLiteral("records"), count(flight.records));
    object.insert(QStringLiteral("spikes"), count(flight.spikes));
    if (flight.roundMaxSeconds != 0) {
        const Flight::Maxed maxed = flight.maxed();
        object.insert(QStringLiteral("max"), count(flight.roundMaxSeconds));
        object.insert(QStringLiteral("maxed"), QLatin1String(maxedName(maxed)));
        object.insert(QStringLiteral("height_at_max"),
            maxed == Flight::Maxed::Yes ? altitude(flight.heightAtMaxTenths()) : QJsonValue(QJsonValue::Null));
    }
    return line(object);
}

QByteArray jsonLogField(const QByteArray &log)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), logName(log));
    QByteArray field = QJsonDocument(object).toJson(QJsonDocument::Compact);
    field.chop(1); // the closing brace: the record's keys follow
    return field + ',';
}
