// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogLoader.h"

#include "LogModel.h"
#include "LogScanner.h"

#include <QIODevice>
#include <vector>

LoadResult loadLog(
    QIODevice &device, LogModel &model, const std::atomic<bool> &cancel, const std::function<void(qint64)> &progress)
{
    // 128 KiB, as the command line reads: few calls, and a block that stays
    // in the cache.
    std::vector<char> block(std::size_t {128} * 1024);
    LogScanner scanner;
    LoadResult result;
    // A record takes at least ten bytes, its sync byte included.
    if (!device.isSequential())
        model.reserve(std::size_t(device.size() / 10));
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            break;
        }
        const qint64 got = device.read(block.data(), qint64(block.size()));
        if (got < 0) {
            result.error = device.errorString();
            break;
        }
        if (got == 0)
            break;
        result.bytes += got;
        scanner.feed(reinterpret_cast<const unsigned char *>(block.data()), std::size_t(got),
            [&model](const AltData &record) { model.append(record); });
        if (progress)
            progress(result.bytes);
    }
    // What was read stands, whatever ended the read.
    model.finish(scanner.skippedBytes(), scanner.insideRecord());
    return result;
}
