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
};

// Reads device to its end into model, block by block through the core's
// scanner, as the command line does. Checks cancel between blocks, and
// calls progress with the bytes read so far after each block. Runs on any
// thread: it touches nothing but its arguments.
LoadResult loadLog(QIODevice &device, LogModel &model, const std::atomic<bool> &cancel,
    const std::function<void(qint64)> &progress = {});

#endif
