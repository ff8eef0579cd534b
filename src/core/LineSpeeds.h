// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LINESPEEDS_H
#define LINESPEEDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

// The standard line speeds of a serial port, from 50 to 4000000 baud: the
// rates that --baud takes, in the command line and the viewer alike.
inline constexpr std::uint32_t lineSpeeds[]
    = {50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800,
        500000, 576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

// The place in lineSpeeds of the rate text spells, digits only (no sign,
// space or suffix); -1 if it spells none.
inline int lineSpeedIndex(const char *text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 7 || std::strspn(text, "0123456789") != length)
        return -1;
    std::uint32_t rate = 0;
    for (const char *p = text; *p; ++p)
        rate = rate * 10 + std::uint32_t(*p - '0');
    for (std::size_t i = 0; i < std::size(lineSpeeds); ++i)
        if (lineSpeeds[i] == rate)
            return int(i);
    return -1;
}

#endif
