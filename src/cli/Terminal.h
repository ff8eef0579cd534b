// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TERMINAL_H
#define TERMINAL_H

#include <termios.h>

// A terminal LOG (a serial port, a pseudo-terminal) read raw: in its usual
// cooked mode the line discipline holds bytes back until a newline, turns
// 0x0D into 0x0A, swallows 0x11 and 0x13 and acts on 0x03, 0x04 and 0x7F,
// all of which are everyday altitude and time bytes. The settings found are
// restored when the terminal is left, and on SIGINT, SIGTERM and SIGHUP,
// which then end the process as they would have.
class RawTerminal
{
public:
    RawTerminal() = default;
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;
    ~RawTerminal() { leave(); }

    // Saves fd's settings and makes it raw, at speed unless that is
    // nullptr. Returns 0, or the errno of the failure, with fd as found.
    int enter(int fd, const speed_t *speed);
    // Puts the saved settings back; does nothing if enter did not succeed.
    void leave();

private:
    int m_fd = -1;
};

#endif
