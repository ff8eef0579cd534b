// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CAPTUREJOIN_H
#define CAPTUREJOIN_H

#include "LogScanner.h"

#include <cstddef>

// Captures of one session joined into one log: each capture's bytes in
// order, all but a run of sync bytes, and a record cut short, at the end
// of a capture that another follows. The next capture's first bytes would
// complete that record, though bytes may have been lost between the two:
// a record the logger never sent, its time from one and its height from
// another. Read alone, no capture reports such a record either.

// The bytes of a capture of size bytes at data that go into a join when
// another capture follows it.
inline std::size_t joinedLength(const unsigned char *data, std::size_t size)
{
    LogScanner scanner;
    scanner.feed(data, size, [](const AltData &) {});
    return size - std::size_t(scanner.pendingBytes());
}

#endif
