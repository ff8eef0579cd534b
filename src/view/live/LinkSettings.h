// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LINKSETTINGS_H
#define LINKSETTINGS_H

#include <QString>
#include <cstdint>

// What a live connection is asked for: the device, its speed, and where
// its capture goes. Every kind of source takes the same.
struct LinkSettings
{
    // The speed when none was set or used before, as the help says.
    static constexpr std::uint32_t defaultBaud = 9600;

    QString path;
    std::uint32_t baud = defaultBaud;
    QString captureDir;

    // As a tab names it: /dev/ttyUSB0 is "ttyUSB0", /dev/pts/3 "pts/3"; a
    // port's link further in (/dev/serial/by-id/usb-…) or outside /dev by
    // its own name.
    [[nodiscard]] QString shortName() const
    {
        QString inDev = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : QString();
        if (!inDev.isEmpty() && (!inDev.contains(QLatin1Char('/')) || inDev.startsWith(QLatin1String("pts/"))))
            return inDev;
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
};

// What a link reports when it cannot open: the system's reason, and
// whether the system refused the device to this user, who can then be told
// how to get it.
struct LinkRefusal
{
    QString reason;
    bool denied = false;
};

#endif
