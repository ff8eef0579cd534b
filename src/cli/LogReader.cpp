// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogReader.h"

#include "FlightFields.h"

#include "Flights.h"
#include "Formats.h"
#include "LogScanner.h"
#include "OutputBuffer.h"
#include "RecordRules.h"
#include "Summary.h"
#include "Terminal.h"

#include <QCryptographicHash>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The per-record writer of formats[I]: valid records only, each line
// formatted straight into the output buffer.
template <std::size_t I>
auto lineWriter(OutputBuffer &out)
{
    constexpr auto formatLine = formats[I]->recordLine;
    constexpr std::size_t maxLineSize = formats[I]->maxLineSize;
    static_assert(maxLineSize <= OutputBuffer::minCapacity, "a line must fit the smallest output buffer");
    return [&out](const AltData &record) {
        if (!isValidRecord(record))
            return;
        // After a failed write there is no room, and the read loop stops.
        if (char *line = out.reserve(maxLineSize))
            out.commitLine(formatLine(record, line));
    };
}

// The same, each line behind the log's field, rendered once for the log.
// The line is formatted first, so that the field then overwrites the bytes
// of it that it replaces.
template <std::size_t I>
auto lineWriterWithLog(OutputBuffer &out, const QByteArray &field)
{
    constexpr auto formatLine = formats[I]->recordLine;
    constexpr std::size_t maxLineSize = formats[I]->maxLineSize;
    constexpr std::size_t replaces = formats[I]->logFieldReplaces;
    const auto fieldSize = std::size_t(field.size());
    return [&out, &field, fieldSize](const AltData &record) {
        if (!isValidRecord(record))
            return;
        if (char *line = out.reserve(fieldSize + maxLineSize)) {
            const std::size_t size = formatLine(record, line + fieldSize - replaces);
            std::memcpy(line, field.constData(), fieldSize);
            out.commitLine(fieldSize - replaces + size);
        }
    };
}

} // namespace

bool mayBlock(int fd)
{
    struct stat in;
    return fstat(fd, &in) != 0 || !(S_ISREG(in.st_mode) || S_ISBLK(in.st_mode));
}

LogReader::LogReader(std::size_t blockSize)
    : m_block(blockSize == 0 ? 1 : blockSize)
{}

template <typename OnRecord>
ReadResult LogReader::read(
    int inFd, OutputBuffer &out, LogScanner &scanner, Interruptible *interrupt, OnRecord &&onRecord)
{
    ReadResult result;
    // Lines written in blocks must still reach a live reader before the
    // tool sits waiting on a pipe or device for the logger's next bytes.
    const bool flushBeforeRead = out.mode() == OutputBuffer::Mode::Block && mayBlock(inFd);

    for (;;) {
        if (flushBeforeRead && !out.flush())
            break;
        if (interrupt && !interrupt->waitReadable(inFd))
            break; // Ctrl-C: the log ends here
        const ssize_t got = ::read(inFd, m_block.data(), m_block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // A non-blocking descriptor ("-" as the caller left it): wait for
            // data, with what is held written out first.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (out.flush() && waitUntilReady(inFd, POLLIN))
                    continue;
                if (out.failed())
                    break;
            }
            result.readError = errno;
            break;
        }
        if (got == 0)
            break;
        result.gotBytes = true;
        if (m_digest)
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            m_digest->addData(QByteArrayView(m_block.data(), qsizetype(got)));
#else
            m_digest->addData(reinterpret_cast<const char *>(m_block.data()), int(got));
#endif
        scanner.feed(m_block.data(), std::size_t(got), onRecord);
        if (out.failed())
            break;
    }
    // What was decoded before a read error still goes out.
    if (!out.flush())
        result.writeError = out.error();
    return result;
}

ReadResult LogReader::report(int inFd, OutputBuffer &out, const Format &format, Interruptible *interrupt)
{
    LogScanner scanner;
    return visitFormat(
        format, [&](auto index) { return read(inFd, out, scanner, interrupt, lineWriter<index()>(out)); });
}

ReadResult LogReader::reportWithLog(
    int inFd, OutputBuffer &out, const Format &format, const QByteArray &field, Interruptible *interrupt)
{
    ReadResult result;
    // A field no output buffer can hold with a line: a name of tens of
    // kilobytes, which no system opens.
    if (std::size_t(field.size()) + format.maxLineSize > out.capacity()) {
        result.readError = ENAMETOOLONG;
        return result;
    }
    LogScanner scanner;
    return visitFormat(format,
        [&](auto index) { return read(inFd, out, scanner, interrupt, lineWriterWithLog<index()>(out, field)); });
}

ReadResult LogReader::summarize(int inFd, OutputBuffer &out, LogSummary &summary, Interruptible *interrupt)
{
    LogScanner scanner;
    const ReadResult result
        = read(inFd, out, scanner, interrupt, [&summary](const AltData &record) { summary.add(record); });
    summary.skippedBytes = scanner.skippedBytes();
    summary.cut = scanner.insideRecord();
    return result;
}

ReadResult LogReader::flights(int inFd, OutputBuffer &out, const Format &format, const QByteArray &log,
    FlightFinder &finder, Interruptible *interrupt, const std::function<bool(const Flight &)> &keep, bool phases)
{
    LogScanner scanner;
    // A flight is rare beside its records: a row built as text costs nothing.
    const auto writeFlight = [&](const Flight &flight) {
        if (keep && !keep(flight))
            return;
        QByteArray rows;
        if (phases && finder.phases()) {
            for (const PhaseRow &row : phaseRows(flight, *finder.phases()))
                rows += format.phaseRow(log, row);
        } else {
            rows = format.flightRow(log, flight);
        }
        out.writeLines(rows.constData(), std::size_t(rows.size()));
    };
    std::uint64_t valid = 0;
    // The records go to the digest in blocks: a call a record would cost
    // more than the record.
    std::array<char, altRecordSize * 512> records {};
    std::size_t held = 0;
    const auto digestHeld = [&] {
        if (m_recordDigest && held > 0)
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            m_recordDigest->addData(QByteArrayView(records.data(), qsizetype(held)));
#else
            m_recordDigest->addData(records.data(), int(held));
#endif
        held = 0;
    };
    ReadResult result = read(inFd, out, scanner, interrupt, [&](const AltData &record) {
        const bool isValid = isValidRecord(record);
        valid += isValid;
        if (isValid && m_recordDigest) {
            for (const auto field : altFieldOrder)
                records[held++] = char(record.*field);
            if (held == records.size())
                digestHeld();
        }
        finder.add(record, writeFlight);
    });
    digestHeld();
    result.validRecords = valid;
    // After a read error, the flights of what was read, the one in the air
    // included.
    if ((result.readError == 0 || result.gotBytes) && result.writeError == 0) {
        finder.finish(writeFlight);
        if (!out.flush())
            result.writeError = out.error();
    }
    return result;
}
