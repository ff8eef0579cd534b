#include "Convert.h"

#include "LogScanner.h"
#include "OutputBuffer.h"
#include "ReportLine.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// True when a read on fd may have to wait for data that is not there yet.
bool mayBlock(int fd)
{
    struct stat in;
    return fstat(fd, &in) != 0 || !(S_ISREG(in.st_mode) || S_ISBLK(in.st_mode));
}

} // namespace

ConvertResult convertLog(int inFd, OutputBuffer &out, std::size_t blockSize)
{
    ConvertResult result;
    if (blockSize == 0)
        blockSize = 1;
    // Lines written in blocks must still reach a live reader before the
    // tool sits waiting on a pipe or device for the logger's next bytes.
    const bool flushBeforeRead = out.mode() == OutputBuffer::Mode::Block && mayBlock(inFd);

    std::vector<unsigned char> block(blockSize);
    LogScanner scanner;
    for (;;) {
        if (flushBeforeRead && !out.flush())
            break;
        const ssize_t got = ::read(inFd, block.data(), blockSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.readError = errno;
            break;
        }
        if (got == 0)
            break;
        scanner.feed(block.data(), std::size_t(got), [&out](const AltData &record) {
            if (!isValidRecord(record))
                return;
            // After a failed write there is no room, and the loop stops below.
            if (char *line = out.reserve(maxReportLineSize))
                out.commitLine(formatReportLine(record, line));
        });
        if (out.failed())
            break;
    }
    // What was decoded before a read error still goes out.
    if (!out.flush())
        result.writeError = out.error();
    return result;
}
