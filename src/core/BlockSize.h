// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef BLOCKSIZE_H
#define BLOCKSIZE_H

#include <cstddef>

// 128 KiB, the size cat reads and writes in: large enough that the system
// call cost vanishes per byte, small enough to stay in the cache. Both the
// log's blocks and the output buffer use it, and the viewer reads in it.
inline constexpr std::size_t ioBlockSize = std::size_t {128} * 1024;

#endif
