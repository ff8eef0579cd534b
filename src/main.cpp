// altlog: prints the valid records of a binary altitude log as text.

#include "Convert.h"
#include "OutputBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

void complain(const char *what, int error)
{
    std::fprintf(stderr, "altlog: %s: %s\n", what, std::strerror(error));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: altlog LOGFILE\n", stderr);
        return exitUsage;
    }
    // The path goes to the system byte for byte: a name that is not valid
    // text in the user's locale must open all the same.
    const char *path = argv[1];

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        complain(path, errno);
        return exitFailure;
    }

    OutputBuffer out(STDOUT_FILENO, OutputBuffer::modeFor(STDOUT_FILENO));
    const ConvertResult result = convertLog(fd, out);
    ::close(fd);

    int status = 0;
    if (result.readError != 0) {
        complain(path, result.readError);
        status = exitFailure;
    }
    if (result.writeError != 0) {
        complain("write error", result.writeError);
        status = exitFailure;
    }
    return status;
}
