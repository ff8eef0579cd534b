// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef OUTPUTBUFFER_H
#define OUTPUTBUFFER_H

#include "BlockSize.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

// The report's way out: lines collect here and go to the file descriptor in
// one write(2) per line or per block. A failed write is remembered with its
// errno, and everything after it is refused, so that the caller stops.
class OutputBuffer
{
public:
    enum class Mode {
        Line,  // a reader may be waiting: every line goes out at once
        Block, // nobody reads line by line: write in large blocks
    };

    static constexpr std::size_t defaultCapacity = ioBlockSize;
    // Every format's longest line must fit, whatever capacity is asked for.
    static constexpr std::size_t minCapacity = 64;

    OutputBuffer(int fd, Mode mode, std::size_t capacity = defaultCapacity);
    // One descriptor, one buffer: a copy would write the same lines twice.
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    // Picks the mode for fd: Block for a regular file or /dev/null, where no
    // reader can be waiting on a line, and Line for anything else.
    [[nodiscard]] static Mode modeFor(int fd);

    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] std::size_t capacity() const { return m_buffer.size(); }

    // Room for at least size bytes at the end of the buffer, writing out what
    // is there to make it; nullptr once a write has failed. size must not
    // exceed the capacity: a larger request aborts, in every build.
    char *reserve(std::size_t size);
    // Marks size reserved bytes as a finished line.
    void commitLine(std::size_t size);
    // Appends bytes that end in a newline, of any length, as one or more
    // lines. A failed write shows in failed() and at the next flush.
    void writeLines(const char *data, std::size_t size);

    // Writes out everything buffered; false if this or an earlier write failed.
    bool flush();

    [[nodiscard]] bool failed() const { return m_errno != 0; }
    // True once any byte has gone out.
    [[nodiscard]] bool wroteAny() const { return m_wroteAny; }
    [[nodiscard]] int error() const { return m_errno; }

private:
    int m_fd;
    Mode m_mode;
    int m_errno = 0;
    bool m_wroteAny = false;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
};

// Waits until fd, left non-blocking by whoever opened it, is ready for
// events (POLLIN or POLLOUT); false, with errno set, if poll fails.
bool waitUntilReady(int fd, short events);

inline char *OutputBuffer::reserve(std::size_t size)
{
    // No flush could make the room, and the caller would write past the end.
    if (size > m_buffer.size())
        std::abort();
    if (m_buffer.size() - m_used < size && !flush())
        return nullptr;
    if (m_errno != 0)
        return nullptr;
    return m_buffer.data() + m_used;
}

inline void OutputBuffer::commitLine(std::size_t size)
{
    m_used += size;
    if (m_mode == Mode::Line)
        flush();
}

#endif
