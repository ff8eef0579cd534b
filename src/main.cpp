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

const char helpText[] = "usage: altlog LOGFILE\n"
                        "Print the valid records of a binary altitude log, one line each.\n"
                        "\n"
                        "Each line has two right-aligned columns:\n"
                        "  time       the record's time stamp in decimal hours, 8 decimals, 11 wide\n"
                        "             (12:30:15 is 12.50416667)\n"
                        "  altitude   the altitude reading, 3 decimals, 8 wide, from -819.200 to 403.000\n"
                        "Records whose altitude bytes are out of range are left out.\n"
                        "LOGFILE may be a pipe or a device; lines come out as records arrive.\n"
                        "\n"
                        "Exit status: 0 on success (also when no record is valid), 1 when the log\n"
                        "cannot be read or the output cannot be written, 2 when LOGFILE is missing.\n"
                        "\n"
                        "Example:\n"
                        "  altlog flight.log > flight.txt\n"
                        "\n"
                        "  --help      show this help and exit\n"
                        "  --version   show the version and exit\n";

void complain(const char *what, int error)
{
    std::fprintf(stderr, "altlog: %s: %s\n", what, std::strerror(error));
}

// Prints help or version text; a failed write is an error like any other.
int printText(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        complain("write error", errno);
        return exitFailure;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: altlog LOGFILE\nTry 'altlog --help' for more information.\n", stderr);
        return exitUsage;
    }
    // Only as the first argument: anything later is ignored, as it always is.
    if (std::strcmp(argv[1], "--help") == 0)
        return printText(helpText);
    if (std::strcmp(argv[1], "--version") == 0)
        return printText("altlog " ALTLOG_VERSION "\n");

    // The path goes to the system byte for byte: a name that is not valid
    // text in the user's locale must open all the same.
    const char *path = argv[1];

    // O_NOCTTY: a serial logger read as a log must not become our terminal.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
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
