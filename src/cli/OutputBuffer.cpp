// SPDX-License-Identifier: GPL-3.0-or-later

#include "OutputBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

bool waitUntilReady(int fd, short events)
{
    pollfd p {fd, events, 0};
    for (;;) {
        if (::poll(&p, 1, -1) >= 0)
            return true; // an error or hang-up shows at the next call
        if (errno != EINTR)
            return false;
    }
}

OutputBuffer::OutputBuffer(int fd, Mode mode, std::size_t capacity)
    : m_fd(fd)
    , m_mode(mode)
    , m_buffer(capacity < minCapacity ? minCapacity : capacity)
{}

OutputBuffer::Mode OutputBuffer::modeFor(int fd)
{
    struct stat out;
    if (fstat(fd, &out) != 0)
        return Mode::Line;
    if (S_ISREG(out.st_mode))
        return Mode::Block;
    struct stat null;
    if (S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev)
        return Mode::Block;
    return Mode::Line;
}

bool OutputBuffer::flush()
{
    if (m_errno != 0)
        return false;
    const char *p = m_buffer.data();
    std::size_t left = m_used;
    while (left > 0) {
        const ssize_t written = ::write(m_fd, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Whoever started us may have left the descriptor non-blocking:
            // wait until it takes more, as a blocking write would.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(m_fd, POLLOUT))
                continue;
            m_errno = errno;
            return false;
        }
        if (written == 0) {
            // A device that takes nothing will take nothing on a retry either.
            m_errno = ENOSPC;
            return false;
        }
        m_wroteAny = true;
        p += written;
        left -= std::size_t(written);
    }
    m_used = 0;
    return true;
}

void OutputBuffer::writeLines(const char *data, std::size_t size)
{
    while (size > 0 && !failed()) {
        if (m_used == m_buffer.size() && !flush())
            return;
        const std::size_t take = std::min(size, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, data, take);
        m_used += take;
        data += take;
        size -= take;
    }
    if (m_mode == Mode::Line)
        flush();
}
