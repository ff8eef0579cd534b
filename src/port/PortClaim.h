// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTCLAIM_H
#define PORTCLAIM_H

#include <string>
#include <sys/types.h>
#include <unistd.h>

// A serial port read by one program at a time. Two readers of one line
// each get some of its bytes, and neither a whole log. Both altlog and
// altlog-view claim a port they read in the same three ways, so that
// either refuses a port that the other, or a program of the same habits
// (Qt's QSerialPort, uucp's tools), holds:
// - an advisory flock on the device, which holds for root as well;
// - the terminal's exclusive mode (TIOCEXCL), which refuses other opens
//   but root's;
// - the lock file LCK..NAME in the lock folders, which names the holder's
//   process, honoured where another program wrote it.
// A claim goes with the descriptor: it ends with release(), with close(),
// or with the process.
class PortClaim
{
public:
    PortClaim() = default;
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;
    ~PortClaim() { release(); }

    // Claims the terminal open at fd, the device at path. exclusive: set the
    // terminal's exclusive mode too (QSerialPort sets it itself). Returns an
    // empty string, or why not: "in use by another program", with the
    // holder's process id where a lock file names it; fd is then as found.
    std::string claim(int fd, const std::string &path, bool exclusive);
    // Ends the claim; nothing if there is none.
    void release();

private:
    int m_fd = -1;
    bool m_exclusive = false;
};

// The live process, other than this one, that a lock file LCK..NAME names
// for the port at path; 0 for none.
pid_t lockFileHolder(const std::string &path);

// A lock file LCK..NAME for the port at path whose process has ended, which
// this process may not remove (root's, in the sticky /run/lock), in words:
// the file, its process and how to remove it; empty for none.
std::string staleLockAdvice(const std::string &path);

// The group that owns the device at path, by name where it has one; empty
// if path cannot be looked at.
std::string deviceGroup(const std::string &path);

// Whether path is a serial port, by what it is rather than by whether it
// opens: a character device that is a terminal, or one whose open is
// refused to the user (EACCES, EPERM), who can then be told how to get
// it. Any other character device (/dev/null, /dev/zero) is read as a file.
bool isSerialPort(const std::string &path);

// Why a character device held by another program could not be opened: a
// terminal in exclusive mode refuses every open but root's with EBUSY, which
// the user reads as "in use by another program", with the holder where a
// lock file names it. Empty unless path is such a device and error EBUSY.
std::string busyPortReason(const std::string &path, int error);

// What a user refused a character device can do, as words: join its group
// (dialout on Debian for USB serial adapters) only when that group may read
// and write it and the user is not in it; else who may use it. Empty unless
// path is such a device and error EACCES or EPERM. asUser: whose groups
// the system's database is read for, this process's user but in tests.
std::string refusedPortAdvice(const std::string &path, int error, uid_t asUser = ::geteuid());

// The same from what the device and the user are: mode its permission
// bits, owner and group by name; inGroup whether this process is in the
// group, listed whether the group lists the user (joined since the session
// began). Empty where anyone may use it, and a refusal is no one's to mend.
std::string portAccessAdvice(const std::string &path, unsigned mode, const std::string &owner, const std::string &group,
    bool inGroup, bool listed);

#endif
