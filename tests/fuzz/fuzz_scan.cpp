// libFuzzer target: the whole conversion, from an arbitrary log read in
// blocks of an arbitrary size, against a plain byte-at-a-time reading of the
// format written here on its own. Any difference aborts.
//
// Input: two bytes of block size (0 means the default), then the log.

#include "Convert.h"
#include "OutputBuffer.h"
#include "Reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The format as a byte-at-a-time walk with a step back onto each record's
// first byte, the way a stream reader over a seekable file would do it. A
// record cut short by the end of the data is dropped.
std::string modelReport(const std::uint8_t *data, std::size_t size)
{
    ReferenceFormatter reference;
    std::string report;
    std::size_t offset = 0;
    while (offset < size) {
        std::uint8_t sync = data[offset++];
        while (sync != 0xFF) {
            if (offset >= size)
                return report;
            sync = data[offset++];
        }
        std::size_t position = offset;
        while (sync == 0xFF) {
            position = offset;
            if (offset >= size)
                return report;
            sync = data[offset++];
        }
        offset = position;
        if (size - offset < 9)
            return report;
        const std::uint8_t *r = data + offset;
        offset += 9;
        if (referenceValid(r[0], r[1]))
            report += reference.line(r[4], r[5], r[6], r[0], r[1]);
    }
    return report;
}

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
    const ConvertResult result = convertLog(in, buffer, blockSize == 0 ? defaultBlockSize : blockSize);
    if (result.readError != 0 || result.writeError != 0)
        std::abort();

    const std::string want = modelReport(data, size);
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
