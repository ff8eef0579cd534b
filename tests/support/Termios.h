// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TERMIOS_H
#define TERMIOS_H

#include <QString>
#include <QStringList>
#include <cstring>
#include <termios.h>

// A terminal's settings as a test takes them, before and after altlog read
// it, so that a failure names the field that changed.
struct TermiosSnapshot
{
    termios settings;
    bool taken = false;

    static TermiosSnapshot of(int fd)
    {
        TermiosSnapshot snapshot;
        std::memset(&snapshot.settings, 0, sizeof snapshot.settings);
        snapshot.taken = ::tcgetattr(fd, &snapshot.settings) == 0;
        return snapshot;
    }

    // The fields that differ from other, each with both values; empty when
    // they are the same.
    [[nodiscard]] QString differences(const TermiosSnapshot &other) const
    {
        if (!taken || !other.taken)
            return QStringLiteral("tcgetattr failed");
        QStringList changed;
        const termios &a = settings, &b = other.settings;
        const auto field = [&changed](const char *name, unsigned long was, unsigned long now) {
            if (was != now)
                changed
                    << QStringLiteral("%1 0x%2 became 0x%3").arg(QLatin1String(name)).arg(was, 0, 16).arg(now, 0, 16);
        };
        field("c_iflag", a.c_iflag, b.c_iflag);
        field("c_oflag", a.c_oflag, b.c_oflag);
        field("c_cflag", a.c_cflag, b.c_cflag);
        field("c_lflag", a.c_lflag, b.c_lflag);
        field("c_line", a.c_line, b.c_line);
        field("input speed", cfgetispeed(&a), cfgetispeed(&b));
        field("output speed", cfgetospeed(&a), cfgetospeed(&b));
        for (std::size_t i = 0; i < NCCS; ++i)
            if (a.c_cc[i] != b.c_cc[i])
                changed << QStringLiteral("c_cc[%1] %2 became %3").arg(i).arg(a.c_cc[i]).arg(b.c_cc[i]);
        return changed.join(QStringLiteral(", "));
    }
};

#endif
