// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortClaim.h"

#include "DeviceOpen.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where QSerialPort and uucp's tools put their lock files.
const char *const lockFolders[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
    "/var/lock/lockdev", "/run/lock"};

// The port's name in a lock file's: /dev/ttyUSB0 is ttyUSB0, and a slash
// further in becomes _, /dev/pts/3 pts_3, as QSerialPort names them.
std::string lockName(const std::string &path)
{
    // Only a leading /dev/ is cut. Another path keeps its first slash as _, so /tmp/port gives
    // LCK.._tmp_port.
    std::string name = path.compare(0, 5, "/dev/") == 0 ? path.substr(5) : path;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

// The system's lookups copied out at once: getpwuid() and getgrgid() share
// a static buffer that the next call overwrites, so that a user looked up
// before the device's owner would read as the owner.
struct UserEntry
{
    std::string name;
    gid_t group = 0;
};

struct GroupEntry
{
    std::string name;
    std::vector<std::string> members;
};

// The buffer the _r lookups want, grown while they say it is too small;
// copy is given the entry found while the buffer still holds it.
template <typename Lookup>
bool withGrowingBuffer(Lookup lookup)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(suggested > 0 ? suggested : 1024));
    for (;;) {
        const int error = lookup(buffer);
        if (error != ERANGE)
            return error == 0;
        if (buffer.size() >= (std::size_t(1) << 24))
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool userById(uid_t uid, UserEntry &entry)
{
    bool found = false;
    const bool ok = withGrowingBuffer([&](std::vector<char> &buffer) {
        passwd record {};
        passwd *result = nullptr;
        const int error = ::getpwuid_r(uid, &record, buffer.data(), buffer.size(), &result);
        if (error == 0 && result) {
            entry.name = result->pw_name;
            entry.group = result->pw_gid;
            found = true;
        }
        return error;
    });
    return ok && found;
}

bool groupById(gid_t gid, GroupEntry &entry)
{
    bool found = false;
    const bool ok = withGrowingBuffer([&](std::vector<char> &buffer) {
        group record {};
        group *result = nullptr;
        const int error = ::getgrgid_r(gid, &record, buffer.data(), buffer.size(), &result);
        if (error == 0 && result) {
            entry.name = result->gr_name;
            entry.members.clear();
            for (char *const *member = result->gr_mem; member && *member; ++member)
                entry.members.emplace_back(*member);
            found = true;
        }
        return error;
    });
    return ok && found;
}

// Whether the process with this id lives: one that has ended but is not yet
// reaped (a zombie) answers kill() all the same, and holds nothing.
bool isAlive(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line))
        return true;
    // The state follows the command's name, which is in brackets and may
    // hold any byte, brackets and spaces too: the last ')' ends it.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || end + 2 >= line.size())
        return true;
    const char state = line[end + 2];
    return state != 'Z' && state != 'X';
}

} // namespace

pid_t lockFileHolder(const std::string &path)
{
    const std::string name = lockName(path);
    for (const char *folder : lockFolders) {
        std::ifstream file(std::string(folder) + '/' + name);
        if (!file)
            continue;
        // The process id first, in text (Qt's and uucp's ASCII lock files).
        long pid = 0;
        if (!(file >> pid) || pid <= 0 || pid == long(::getpid()))
            continue;
        // A lock whose process is gone is stale: no one holds the port.
        if (isAlive(pid_t(pid)))
            return pid_t(pid);
    }
    return 0;
}

std::string staleLockAdvice(const std::string &path)
{
    const std::string name = lockName(path);
    for (const char *folder : lockFolders) {
        const std::string file = std::string(folder) + '/' + name;
        std::ifstream lock(file);
        long pid = 0;
        if (!lock || !(lock >> pid) || pid <= 0 || isAlive(pid_t(pid)))
            continue;
        // Removable by us, it is no one's concern: the port's open takes it.
        if (::access(folder, W_OK) == 0) {
            struct stat dir, st;
            if (::stat(folder, &dir) == 0 && ::stat(file.c_str(), &st) == 0
                && (!(dir.st_mode & S_ISVTX) || st.st_uid == ::geteuid() || dir.st_uid == ::geteuid()))
                continue;
        }
        std::string advice = "the lock file " + file;
        advice += " names process " + std::to_string(pid);
        advice += ", which has ended, and only its owner may remove it: 'sudo rm " + file + "'";
        return advice;
    }
    return {};
}

// Checks the lock files before it takes anything, then takes the flock, then the exclusive mode,
// so each refusal has at most the flock to undo. The descriptor is borrowed and never closed here.
std::string PortClaim::claim(int fd, const std::string &path, bool exclusive)
{
    release();
    const pid_t holder = lockFileHolder(path);
    if (holder != 0)
        return "in use by another program (process " + std::to_string(holder) + ")";
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return "in use by another program";
        return std::strerror(errno);
    }
    if (exclusive && ::ioctl(fd, TIOCEXCL) != 0) {
        // Kept before the unlock, which may overwrite errno.
        const int error = errno;
        ::flock(fd, LOCK_UN);
        return std::strerror(error);
    }
    // Recorded only once every step has succeeded, so a refused claim leaves release() nothing to
    // do.
    m_fd = fd;
    m_exclusive = exclusive;
    return {};
}

void PortClaim::release()
{
    if (m_fd < 0)
        return;
    // Only a mode this claim set is cleared, and before the unlock: the next holder of the flock
    // may set its own, which a later TIOCNXCL would undo.
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    m_fd = -1;
    m_exclusive = false;
}

std::string deviceGroup(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    GroupEntry owner;
    return groupById(st.st_gid, owner) ? owner.name : std::to_string(st.st_gid);
}

bool isSerialPort(const std::string &path)
{
    struct stat st;
    // Tested before the open, so that a FIFO or a plain file is never opened here.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const int fd = openWithoutWaiting(path.c_str());
    // A device that will not open cannot be asked whether it is a terminal, so these refusals
    // count as yes. EBUSY is what a terminal in exclusive mode answers.
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EBUSY;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

std::string busyPortReason(const std::string &path, int error)
{
    struct stat st;
    if (error != EBUSY || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    const pid_t holder = lockFileHolder(path);
    return holder != 0 ? "in use by another program (process " + std::to_string(holder) + ")"
                       : "in use by another program";
}

std::string portAccessAdvice(const std::string &path, unsigned mode, const std::string &owner, const std::string &group,
    bool inGroup, bool listed)
{
    constexpr unsigned readWrite = 06;
    // Read is 4 and write 2, and both are needed. Mode 0660 gives others 0 and the group 6; with
    // 0620 the group has only 2, which is not enough.
    if (((mode >> 0) & readWrite) == readWrite)
        return {};
    const bool groupMay = ((mode >> 3) & readWrite) == readWrite;
    // Must come before the advice to join, whose condition also holds here: a process keeps the
    // groups it got at login, whatever the group list says since.
    if (groupMay && !inGroup && listed)
        return "you were added to the group " + group + " that may use " + path
            + " after this session began: log out and in again";
    if (groupMay && !inGroup)
        return "serial ports such as " + path + " belong to the group " + group + ": join it with 'sudo adduser $USER "
            + group + "', then log out and in again";
    char bits[8];
    std::snprintf(bits, sizeof bits, "%03o", mode & 0777U);
    // The group may still have access here, when this process is already in it and was refused all
    // the same. Mode 0600 of root reads "root's alone (600)".
    const std::string who = groupMay ? owner + "'s and the group " + group + "'s" : owner + "'s alone";
    return path + " is " + who + " (" + bits + "): ask your administrator, or add a udev rule for the logger";
}

std::string refusedPortAdvice(const std::string &path, int error, uid_t asUser)
{
    struct stat st;
    if ((error != EACCES && error != EPERM) || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    UserEntry user;
    const bool known = userById(asUser, user);
    UserEntry owner;
    GroupEntry members;
    const bool hasGroup = groupById(st.st_gid, members);
    bool listed = known && user.group == st.st_gid;
    if (known && hasGroup)
        listed
            = listed || std::find(members.members.begin(), members.members.end(), user.name) != members.members.end();
    std::vector<gid_t> groups(std::size_t(std::max(0, ::getgroups(0, nullptr))));
    const int count = ::getgroups(int(groups.size()), groups.data());
    const bool inGroup = ::getegid() == st.st_gid
        || std::find(groups.begin(), groups.begin() + std::max(0, count), st.st_gid)
            != groups.begin() + std::max(0, count);
    return portAccessAdvice(path, st.st_mode & 0777U,
        userById(st.st_uid, owner) ? owner.name : std::to_string(st.st_uid),
        hasGroup ? members.name : std::to_string(st.st_gid), inGroup, listed);
}
