// SPDX-License-Identifier: GPL-3.0-or-later

#include "ViewArguments.h"

QStringList logOperands(const QStringList &arguments)
{
    QStringList logs;
    bool operands = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (!operands && arg == QLatin1String("--")) {
            operands = true;
            continue;
        }
        // --baud RATE takes the next argument as its value.
        if (!operands && arg.startsWith(QLatin1String("--baud"))) {
            i += arg == QLatin1String("--baud") ? 1 : 0;
            continue;
        }
        // The logbook's options take no separate value.
        if (!operands && (arg.startsWith(QLatin1String("--logbook=")) || arg == QLatin1String("--no-logbook")))
            continue;
        logs << arg;
    }
    return logs;
}
