// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGREADER_H
#define LOGREADER_H

#include "BlockSize.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>

class FlightFinder;
class QCryptographicHash;
struct Flight;
class Interruptible;
class LogScanner;
class OutputBuffer;
struct Format;
struct LogSummary;

// What went wrong, as errno values; 0 where nothing did. A run can end
// with both: lines decoded before a read error may then fail to go out.
struct ReadResult
{
    int readError = 0;
    int writeError = 0;
    bool gotBytes = false;          // the log gave at least one byte
    std::uint64_t validRecords = 0; // counted by flights() alone
};

inline constexpr std::size_t defaultBlockSize = ioBlockSize;

// True when a read on fd may have to wait for data that is not there yet:
// anything but a regular file or a block device.
bool mayBlock(int fd);

// Reads altitude logs, one after another, through one reused block buffer.
// With an Interruptible, every read waits through it, so that Ctrl-C ends
// the log as its end would.
// Each log is read to its end on its own: it never seeks, and it takes
// whatever a read returns rather than waiting for a full block, so files,
// pipes, FIFOs and devices all read alike. A record cut short by the end of
// a log is dropped. Reading stops at once when out fails.
class LogReader
{
public:
    explicit LogReader(std::size_t blockSize = defaultBlockSize);

    // Writes one line in format per valid record of the log on inFd.
    ReadResult report(int inFd, OutputBuffer &out, const Format &format, Interruptible *interrupt = nullptr);

    // The same, each line behind field, the log's name as format writes it.
    ReadResult reportWithLog(
        int inFd, OutputBuffer &out, const Format &format, const QByteArray &field, Interruptible *interrupt = nullptr);

    // Counts and measures the log on inFd into summary, writing nothing but
    // what out already holds (flushed before any read that may wait).
    ReadResult summarize(int inFd, OutputBuffer &out, LogSummary &summary, Interruptible *interrupt = nullptr);

    // Writes the flights of the log on inFd in format, each as it ends, the
    // one in the air at the end included; log is the name the rows carry.
    // keep, if given, decides each flight's row: false leaves it out. With
    // phases, each flight is its phases' rows (the finder's rules must ask
    // for phases).
    ReadResult flights(int inFd, OutputBuffer &out, const Format &format, const QByteArray &log, FlightFinder &finder,
        Interruptible *interrupt = nullptr, const std::function<bool(const Flight &)> &keep = {}, bool phases = false);

    // Every byte read from here on goes into digest too; nullptr for none.
    void setDigest(QCryptographicHash *digest) { m_digest = digest; }
    // Every valid record that flights() reads from here on goes into digest,
    // its nine bytes in the log's order: two logs with the same records in
    // other bytes (stray bytes, a sync byte more) give the same digest.
    void setRecordDigest(QCryptographicHash *digest) { m_recordDigest = digest; }

private:
    template <typename OnRecord>
    ReadResult read(int inFd, OutputBuffer &out, LogScanner &scanner, Interruptible *interrupt, OnRecord &&onRecord);

    std::vector<unsigned char> m_block;
    QCryptographicHash *m_digest = nullptr;
    QCryptographicHash *m_recordDigest = nullptr;
};

#endif
