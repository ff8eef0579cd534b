// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the whole conversion, from an arbitrary log read in
// blocks of an arbitrary size, against the plain byte-at-a-time reading of
// the format in Reference.h. Any difference aborts.
//
// Input: two bytes of block size (0 means the default), then the log.

#include "LogReader.h"
#include "OutputBuffer.h"
#include "Reference.h"
#include "TextFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memoryFile(const char *name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t blockSize = std::size_t(data[0]) << 8 | data[1];
    data += 2;
    size -= 2;

    static const int in = memoryFile("log");
    static const int out = memoryFile("report");
    if (ftruncate(in, 0) != 0 || ftruncate(out, 0) != 0 || pwrite(in, data, size, 0) != ssize_t(size)
        || lseek(in, 0, SEEK_SET) != 0 || lseek(out, 0, SEEK_SET) != 0)
        std::abort();

    OutputBuffer buffer(out, OutputBuffer::Mode::Block);
    const ReadResult result = LogReader(blockSize == 0 ? defaultBlockSize : blockSize).report(in, buffer, textFormat);
    if (result.readError != 0 || result.writeError != 0)
        std::abort();

    const std::string want = referenceReport(data, size);
    std::string got(std::size_t(lseek(out, 0, SEEK_END)), '\0');
    if (pread(out, got.data(), got.size(), 0) != ssize_t(got.size()))
        std::abort();
    if (got != want) {
        std::fprintf(stderr, "block size %zu: report differs from the model\n--- got\n%s--- want\n%s", blockSize,
            got.c_str(), want.c_str());
        std::abort();
    }
    return 0;
}
