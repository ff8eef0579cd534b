// SPDX-License-Identifier: GPL-3.0-or-later

#include "TimeText.h"

#include <cmath>

// Turns seconds into clock text, rounding to whole seconds before the sign and parts are split:
// 59.6 gives "0:01:00", and -0.4 gives "0:00:00" without a minus.
QString clockTime(double seconds)
{
    const auto s = static_cast<long long>(std::llround(seconds));
    const long long whole = s < 0 ? -s : s;
    return QStringLiteral("%1%2:%3:%4")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// -75 gives "-1:15", and 3725 stays in minutes as "62:05".
QString minutesTime(double seconds)
{
    const auto s = static_cast<long long>(std::llround(seconds));
    const long long whole = s < 0 ? -s : s;
    return QStringLiteral("%1%2:%3")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 60)
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}
