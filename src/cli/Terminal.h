// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TERMINAL_H
#define TERMINAL_H

#include <csignal>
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

// Ctrl-C on a live log. While it lives, SIGINT is held back but during
// waitReadable's wait, which it ends. The log then ends as its end would and
// is reported, and the caller dies of the signal with dieOfInterrupt. For a
// log that is not live (a regular file), or with SIGINT ignored by the
// parent, it does nothing.
class Interruptible
{
public:
    explicit Interruptible(bool live);
    Interruptible(const Interruptible &) = delete;
    Interruptible &operator=(const Interruptible &) = delete;
    ~Interruptible();

    // Waits until fd can be read (or has ended or failed); false once
    // SIGINT has come.
    bool waitReadable(int fd);
    // Lets SIGINT in again; true if it came.
    bool end();

private:
    bool m_active = false;
    sigset_t m_old;
};

// Ends the process by SIGINT, as if the signal had never been caught, so
// that a shell loop sees the interrupt.
[[noreturn]] void dieOfInterrupt();

#endif
