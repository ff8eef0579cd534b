#ifndef CONVERT_H
#define CONVERT_H

#include <cstddef>

class OutputBuffer;

// What went wrong, as errno values; 0 where nothing did. A run can end
// with both: lines decoded before a read error may then fail to go out.
struct ConvertResult
{
    int readError = 0;
    int writeError = 0;
};

// 128 KiB blocks: the size cat reads in, which keeps the system call cost
// per byte negligible while the buffer stays in the cache.
inline constexpr std::size_t defaultBlockSize = std::size_t {128} * 1024;

// Reads the altitude log on inFd to its end and writes one report line per
// valid record to out. A record cut short by the end of the log is dropped.
// Works the same on files, pipes, FIFOs and devices: it never seeks, and it
// takes whatever a read returns rather than waiting for a full block.
ConvertResult convertLog(int inFd, OutputBuffer &out, std::size_t blockSize = defaultBlockSize);

#endif
