// SPDX-License-Identifier: GPL-3.0-or-later

#include "JsonFormat.h"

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

QByteArray jsonSummary(const QByteArray &log, const LogSummary &summary)
{
    // Counts go in as doubles, exact up to 2^53, where Qt 5 would store them
    // anyway.
    const auto count = [](std::uint64_t n) { return QJsonValue(double(n)); };
    const bool any = summary.records > 0;
    // The rounded values, so that the writer's shortest form shows the same
    // digits as the report; null where there is no valid record.
    const auto hours = [any](std::uint32_t seconds) {
        return any ? QJsonValue(Hours(seconds).value()) : QJsonValue(QJsonValue::Null);
    };
    const auto altitude
        = [any](int tenths) { return any ? QJsonValue(Altitude(tenths).value()) : QJsonValue(QJsonValue::Null); };

    QJsonObject object;
    // Invalid UTF-8 in the path becomes U+FFFD.
    object.insert(QStringLiteral("log"), QString::fromUtf8(log));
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
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
