// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PTY_H
#define PTY_H

#include <QElapsedTimer>
#include <QString>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal standing in for a logger on a serial line: the test
// writes to the master, as the logger, and the program reads the slave by
// its path, as a serial port. The slave stays open here too, to look at its
// settings.
struct Pty
{
    int master = -1;
    int slave = -1; // kept open here to look at its settings
    QByteArray name;

    Pty() = default;
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    ~Pty()
    {
        hangUp();
        if (slave >= 0)
            ::close(slave);
    }

    bool open()
    {
        char path[128];
        if (::openpty(&master, &slave, path, nullptr, nullptr) != 0)
            return false;
        name = path;
        return ::fcntl(master, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(slave, F_SETFD, FD_CLOEXEC) == 0;
    }

    // The slave's path, as the viewer opens it.
    [[nodiscard]] QString path() const { return QString::fromLocal8Bit(name); }

    bool write(const std::string &bytes) const
    {
        return ::write(master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Closing the master is the line hanging up.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    // Writes bytes to a line still cooked, and waits until the line
    // discipline has taken every one, as their echo tells: the kernel moves
    // a master's bytes to the slave's queue on a worker of its own, so that
    // until then they are in flight, and may reach a reader that sets the
    // line raw after them. Each byte is echoed as itself (no ^X for a
    // control byte); false if not all are within timeoutMs.
    bool writeCooked(const std::string &bytes, int timeoutMs) const
    {
        termios cooked;
        if (::tcgetattr(slave, &cooked) != 0)
            return false;
        cooked.c_lflag |= ECHO;
        cooked.c_lflag &= ~tcflag_t(ECHOCTL);
        if (::tcsetattr(slave, TCSANOW, &cooked) != 0 || !write(bytes))
            return false;
        QElapsedTimer timer;
        timer.start();
        std::size_t echoed = 0;
        while (echoed < bytes.size() && timer.elapsed() < timeoutMs) {
            pollfd ready {master, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            echoed += std::size_t(got);
        }
        return echoed == bytes.size();
    }

    // True once canonical mode is off, within timeoutMs.
    bool becomesRaw(int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        do {
            termios now;
            if (::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON))
                return true;
            QTest::qSleep(5);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }
};

#endif
