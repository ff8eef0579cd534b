// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogLoader.h"

#include "BlockSize.h"
#include "DeviceOpen.h"
#include "LogModel.h"
#include "LogScanner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The block loop of both loaders. read(buffer, size) gives the bytes read,
// 0 at the end, or -1 with result.error set; sizeHint is the log's size, or
// 0 when unknown.
template <typename Read>
LoadResult readBlocks(LogModel &model, const std::atomic<bool> &cancel, const std::function<void(qint64)> &progress,
    qint64 sizeHint, Read &&read)
{
    std::vector<char> block(ioBlockSize);
    LogScanner scanner;
    LoadResult result;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // A record takes at least ten bytes, its sync byte included.
    if (sizeHint > 0)
        model.reserve(std::size_t(sizeHint / 10));
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            break;
        }
        const qint64 got = read(block.data(), qint64(block.size()), result);
        if (got <= 0)
            break;
        result.bytes += got;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        digest.addData(QByteArrayView(block.data(), qsizetype(got)));
#else
        digest.addData(block.data(), int(got));
#endif
        scanner.feed(reinterpret_cast<const unsigned char *>(block.data()), std::size_t(got),
            [&model](const AltData &record) { model.append(record); });
        if (progress)
            progress(result.bytes);
    }
    // What was read stands, whatever ended the read.
    model.finish(scanner.skippedBytes(), scanner.insideRecord());
    result.digest = digest.result();
    return result;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

LoadResult loadLog(
    QIODevice &device, LogModel &model, const std::atomic<bool> &cancel, const std::function<void(qint64)> &progress)
{
    return readBlocks(model, cancel, progress, device.isSequential() ? 0 : device.size(),
        [&device](char *data, qint64 size, LoadResult &result) {
            const qint64 got = device.read(data, size);
            if (got < 0)
                result.error = device.errorString();
            return got;
        });
}

LoadCanceller::LoadCanceller()
    : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

LoadCanceller::~LoadCanceller()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void LoadCanceller::cancel()
{
    m_cancelled = true;
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0) {
        // Already readable (the counter is full): the wait ends all the same.
    }
}

LoadResult loadPath(const QString &path, LogModel &model, const LoadCanceller &cancel, QString &openError,
    const std::function<void(qint64)> &progress)
{
    // Without waiting: a FIFO opens at once, with no writer yet; the wait
    // moves into poll, where Cancel reaches it.
    const QByteArray name = QFile::encodeName(path);
    // Standard input is read through a copy of its descriptor, left as it
    // is: a wait in poll serves it as well as O_NONBLOCK would, and its
    // flags are shared with whoever else holds it.
    const int fd
        = path == QLatin1String("-") ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : openWithoutWaiting(name.constData());
    if (fd < 0) {
        openError = systemReason(errno);
        return {};
    }
    struct stat st;
    const int statError = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (statError != 0) {
        openError = systemReason(statError);
        ::close(fd);
        return {};
    }
    const bool regular = S_ISREG(st.st_mode);
    LoadResult result = readBlocks(model, cancel.flag(), progress, regular ? qint64(st.st_size) : 0,
        [&](char *data, qint64 size, LoadResult &into) -> qint64 {
            for (;;) {
                // A regular file is always ready; skip the wait.
                if (!regular) {
                    // A FIFO that never had a writer is not ready, nor hung
                    // up, until one comes: poll waits for it.
                    pollfd waits[2] = {{fd, POLLIN, 0}, {cancel.wakeFd(), POLLIN, 0}};
                    cancel.noteWaiting(true);
                    const int ready = ::poll(waits, cancel.wakeFd() >= 0 ? 2 : 1, cancel.wakeFd() >= 0 ? -1 : 100);
                    cancel.noteWaiting(false);
                    if (cancel.cancelled()) {
                        into.cancelled = true;
                        return 0;
                    }
                    if (ready < 0 && errno != EINTR) {
                        into.error = systemReason(errno);
                        return -1;
                    }
                    if (ready <= 0)
                        continue;
                }
                const ssize_t got = ::read(fd, data, std::size_t(size));
                if (got >= 0)
                    return got;
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                into.error = systemReason(errno);
                return -1;
            }
        });
    ::close(fd);
    result.stream = !regular;
    return result;
}
