// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TERMINAL_H
#define TERMINAL_H

#include <string>
#include <termios.h>

// A line speed as --baud gives it: the rate for messages, and the system's
// code for it.
struct BaudRate
{
    unsigned long rate;
    speed_t speed;
};

// True for a terminal that is the user's own: our controlling terminal, or
// the device of standard input, output or error. Such a LOG is read as it
// stands, never made raw, so that the keyboard keeps Ctrl-C and Ctrl-D.
bool isUsersTerminal(int fd);

// A terminal LOG (a serial port, a pseudo-terminal) read raw: in its usual
// cooked mode the line discipline holds bytes back until a newline, turns
// 0x0D into 0x0A, swallows 0x11 and 0x13 and acts on 0x03, 0x04 and 0x7F,
// all of which are everyday altitude and time bytes. A logger on three
// wires has no carrier and no CTS, so modem control and hardware flow
// control go off too. The settings found are restored when the terminal is
// left, and on every signal that would end the process, which then ends it
// as it would have.
class RawTerminal
{
public:
    RawTerminal() = default;
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;
    ~RawTerminal() { leave(); }

    // Saves fd's settings and makes it raw, at baud unless that is nullptr.
    // Returns an empty string, or why not, with fd as found.
    std::string enter(int fd, const BaudRate *baud);
    // Puts the saved settings back; does nothing if enter did not succeed.
    void leave();

private:
    int m_fd = -1;
};

#endif
