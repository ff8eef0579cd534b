#ifndef CONVERT_H
#define CONVERT_H

#include "BlockSize.h"

#include <cstddef>
#include <sys/types.h>
#include <vector>

// Logs past 2 GiB must open and read on 32-bit systems too: the build sets
// _FILE_OFFSET_BITS=64, and a build without it stops here.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

class LogScanner;
class OutputBuffer;
struct LogSummary;

enum class Format { Text, Csv, Json };

// What went wrong, as errno values; 0 where nothing did. A run can end
// with both: lines decoded before a read error may then fail to go out.
struct ConvertResult
{
    int readError = 0;
    int writeError = 0;
};

inline constexpr std::size_t defaultBlockSize = ioBlockSize;

// Reads altitude logs, one after another, through one reused block buffer.
// Each log is read to its end on its own: it never seeks, and it takes
// whatever a read returns rather than waiting for a full block, so files,
// pipes, FIFOs and devices all read alike. A record cut short by the end of
// a log is dropped. Reading stops at once when out fails.
class LogReader
{
public:
    explicit LogReader(std::size_t blockSize = defaultBlockSize);

    // Writes one line in format per valid record of the log on inFd.
    ConvertResult report(int inFd, OutputBuffer &out, Format format);

    // Counts and measures the log on inFd into summary, writing nothing but
    // what out already holds (flushed before any read that may wait).
    ConvertResult summarize(int inFd, OutputBuffer &out, LogSummary &summary);

private:
    template <typename OnRecord>
    ConvertResult read(int inFd, OutputBuffer &out, LogScanner &scanner, OnRecord &&onRecord);

    std::vector<unsigned char> m_block;
};

#endif
