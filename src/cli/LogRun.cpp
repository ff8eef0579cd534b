// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogRun.h"

#include "OutputBuffer.h"
#include "Summary.h"
#include "Terminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// Logs past 2 GiB must open and read on 32-bit systems too: the build sets
// _FILE_OFFSET_BITS=64, and a build without it stops here.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

LogRun::LogRun(const Options &options, OutputBuffer &out)
    : m_options(options)
    , m_out(out)
{}

void LogRun::writeHeader()
{
    const Format &format = *m_options.format;
    if (const char *header = m_options.summary ? format.summaryHeader : format.recordHeader)
        m_out.writeLines(header, std::strlen(header));
}

LogOutcome LogRun::read(const char *log)
{
    LogOutcome outcome;
    // What is held goes out before an open that may wait (a FIFO) and
    // before any message, so that lines and messages keep their order.
    if (!m_out.flush()) {
        outcome.stop = true;
        return outcome;
    }
    const bool isStdin = std::strcmp(log, "-") == 0;
    // The path goes to the system byte for byte: a name that is not valid
    // text in the user's locale must open all the same.
    // O_NOCTTY: a serial logger read as a log must not become our terminal.
    const int fd = isStdin ? STDIN_FILENO : ::open(log, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        outcome.error = errno;
        return outcome;
    }
    // A terminal named as a LOG is a logger on a serial line: read it raw.
    // Standard input is the user's own, and stays as it is.
    RawTerminal terminal;
    if (!isStdin && ::isatty(fd)) {
        if (const int error = terminal.enter(fd, m_options.baud ? &*m_options.baud : nullptr)) {
            outcome.error = error;
            ::close(fd);
            return outcome;
        }
    }
    LogSummary summary;
    const ReadResult result
        = m_options.summary ? m_reader.summarize(fd, m_out, summary) : m_reader.report(fd, m_out, *m_options.format);
    terminal.leave();
    if (!isStdin)
        ::close(fd);
    outcome.error = result.readError;
    outcome.stop = result.writeError != 0;
    if (outcome.error != 0 || outcome.stop)
        return outcome;
    if (m_options.summary) {
        // A failed write shows at the next flush, which stops the run.
        const Format &format = *m_options.format;
        QByteArray text = m_firstBlock ? QByteArray() : QByteArray(format.blockSeparator);
        text += format.summary(log, summary);
        m_out.writeLines(text.constData(), std::size_t(text.size()));
        m_firstBlock = false;
    }
    return outcome;
}
