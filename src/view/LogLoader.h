// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGLOADER_H
#define LOGLOADER_H

#include <QString>
#include <atomic>
#include <functional>

class LogModel;
class QIODevice;

// How a load ended.
struct LoadResult
{
    qint64 bytes = 0; // read from the device
    QString error;    // the device's reason, when a read failed; what was read before it is kept
    bool cancelled = false;
    // Read from a FIFO, a device or a pipe, whose bytes are gone once read:
    // no path gives them again.
    bool stream = false;
    // SHA-256 of the bytes read, by which the logbook knows a log.
    QByteArray digest;
};

// Reads device to its end into model, block by block through the core's
// scanner, as the command line does. Checks cancel between blocks, and
// calls progress with the bytes read so far after each block. Runs on any
// thread: it touches nothing but its arguments.
LoadResult loadLog(QIODevice &device, LogModel &model, const std::atomic<bool> &cancel,
    const std::function<void(qint64)> &progress = {});

// Ends a load from any thread, also one that waits for a FIFO's writer or a
// device's next byte: cancel() wakes the wait at once.
class LoadCanceller
{
public:
    LoadCanceller();
    ~LoadCanceller();
    LoadCanceller(const LoadCanceller &) = delete;
    LoadCanceller &operator=(const LoadCanceller &) = delete;

    void cancel();
    [[nodiscard]] bool cancelled() const { return m_cancelled.load(); }
    [[nodiscard]] const std::atomic<bool> &flag() const { return m_cancelled; }
    // Readable once cancelled; -1 if none could be made, and then a wait
    // is broken into every 100 ms instead.
    [[nodiscard]] int wakeFd() const { return m_wakeFd; }
    // Whether the read waits for its device (a FIFO's writer, a device's
    // next byte), where cancel() reaches it at once. The reading thread
    // notes it; anyone may ask.
    [[nodiscard]] bool waiting() const { return m_waiting.load(); }
    void noteWaiting(bool waiting) const { m_waiting = waiting; }

private:
    std::atomic<bool> m_cancelled {false};
    mutable std::atomic<bool> m_waiting {false};
    int m_wakeFd = -1;
};

// Opens the log at path ("-" for standard input, as altlog reads it) and
// reads it to its end into model, as loadLog does. Nothing here waits where cancel cannot reach: the open does not wait
// for a FIFO's writer, and every read waits in poll beside cancel's wake-up.
// When the log cannot be opened, openError holds the system's reason and
// nothing is read. (A read of a regular file is not waited for; it is quick.)
LoadResult loadPath(const QString &path, LogModel &model, const LoadCanceller &cancel, QString &openError,
    const std::function<void(qint64)> &progress = {});

#endif
