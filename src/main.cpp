// altlog: prints the valid records of binary altitude logs as text.

#include "CommandLine.h"
#include "Convert.h"
#include "CsvFormat.h"
#include "JsonFormat.h"
#include "OutputBuffer.h"
#include "Summary.h"
#include "Terminal.h"
#include "TextSummary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char helpText[] = "usage: altlog [OPTION]... LOG...\n"
                        "Print the valid records of binary altitude logs, one line each.\n"
                        "\n"
                        "Each line has two right-aligned columns:\n"
                        "  time       the record's time stamp in decimal hours, 8 decimals, 11 wide\n"
                        "             (12:30:15 is 12.50416667)\n"
                        "  altitude   the altitude reading, 3 decimals, 8 wide, from -819.200 to 403.000\n"
                        "An altitude of -100.0 or lower fills its column and touches the time:\n"
                        "programs should read --format=csv or json. Records whose altitude bytes are\n"
                        "out of range are left out. LOGs are read in turn, each on its own; - is\n"
                        "standard input. A LOG may be a pipe or a device: lines come out as records\n"
                        "arrive.\n"
                        "\n"
                        "  -f, --format=FORMAT  text (the default), csv (a header line 'hours,altitude',\n"
                        "                       then unpadded rows) or json (one object per line)\n"
                        "  -s, --summary        instead of the records, one summary per LOG: counts of\n"
                        "                       valid, dropped and cut records and skipped bytes, the\n"
                        "                       time span, steps back in time, and the first, lowest and\n"
                        "                       highest altitudes, in the chosen format\n"
                        "  -b, --baud=RATE      the line speed of every LOG that is a terminal (a serial\n"
                        "                       port), from 50 to 4000000; without it, the speed is\n"
                        "                       kept. A terminal LOG is read raw, and its settings are\n"
                        "                       restored afterwards, also on SIGINT, SIGTERM or SIGHUP\n"
                        "      --help           show this help and exit\n"
                        "      --version        show the version and exit\n"
                        "\n"
                        "Exit status: 0 on success (also when no record is valid), 1 when a LOG cannot\n"
                        "be read or the output cannot be written, 2 on a bad option or no LOG given.\n"
                        "\n"
                        "Examples:\n"
                        "  altlog flight.log > flight.txt\n"
                        "  altlog -f csv *.log > all.csv\n"
                        "  xz -dc flight.log.xz | altlog --summary -\n"
                        "  altlog --baud=9600 /dev/ttyUSB0\n";

void complain(const char *what, int error)
{
    std::fprintf(stderr, "altlog: %s: %s\n", what, std::strerror(error));
}

int usageError(const char *message)
{
    std::fprintf(stderr, "altlog: %s\nTry 'altlog --help' for more information.\n", message);
    return exitUsage;
}

// Some errors (NFS, quotas) show only when the file is closed. A standard
// output that was never open is no error if nothing was written to it.
bool closeStdout(bool wrote)
{
    if (::close(STDOUT_FILENO) == 0 || (errno == EBADF && !wrote))
        return true;
    complain("write error", errno);
    return false;
}

// Prints help or version text; a failed write is an error like any other.
int printText(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        complain("write error", errno);
        return exitFailure;
    }
    return closeStdout(true) ? 0 : exitFailure;
}

// A failed write shows at the next flush, which stops the run.
void writeSummary(OutputBuffer &out, Format format, const char *log, const LogSummary &summary, bool first)
{
    QByteArray text;
    switch (format) {
    case Format::Text:
        // Blocks are separated by a blank line.
        text = (first ? QByteArray() : QByteArray("\n")) + textSummary(log, summary);
        break;
    case Format::Csv:
        text = csvSummaryRow(log, summary);
        break;
    case Format::Json:
        text = jsonSummary(log, summary);
        break;
    }
    out.writeLines(text.constData(), std::size_t(text.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
        return printText(helpText);
    case CommandLine::Action::Version:
        return printText("altlog " ALTLOG_VERSION "\n");
    case CommandLine::Action::Error:
        return usageError(line.error.c_str());
    case CommandLine::Action::Run:
        break;
    }
    const Options &options = line.options;
    if (options.logs.empty())
        return usageError("no LOG given");

    OutputBuffer out(STDOUT_FILENO, OutputBuffer::modeFor(STDOUT_FILENO));
    LogReader reader;
    // One header for the whole run, there even when no log can be read.
    if (options.format == Format::Csv) {
        const char *header = options.summary ? csvSummaryHeader : csvReportHeader;
        out.writeLines(header, std::strlen(header));
    }

    int status = 0;
    bool firstSummary = true;
    for (const char *log : options.logs) {
        // What is held goes out before an open that may wait (a FIFO) and
        // before any message, so that lines and messages keep their order.
        if (!out.flush())
            break;
        const bool isStdin = std::strcmp(log, "-") == 0;
        // The path goes to the system byte for byte: a name that is not
        // valid text in the user's locale must open all the same.
        // O_NOCTTY: a serial logger read as a log must not become our terminal.
        const int fd = isStdin ? STDIN_FILENO : ::open(log, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            complain(log, errno);
            status = exitFailure;
            continue;
        }
        // A terminal named as a LOG is a logger on a serial line: read it
        // raw. Standard input is the user's own, and stays as it is.
        RawTerminal terminal;
        if (!isStdin && ::isatty(fd)) {
            if (const int error = terminal.enter(fd, options.baud ? &*options.baud : nullptr)) {
                complain(log, error);
                status = exitFailure;
                ::close(fd);
                continue;
            }
        }
        LogSummary summary;
        const ConvertResult result
            = options.summary ? reader.summarize(fd, out, summary) : reader.report(fd, out, options.format);
        terminal.leave();
        if (!isStdin)
            ::close(fd);
        if (result.readError != 0) {
            complain(log, result.readError);
            status = exitFailure;
            continue;
        }
        if (result.writeError != 0)
            break;
        if (options.summary) {
            writeSummary(out, options.format, log, summary, firstSummary);
            firstSummary = false;
        }
    }
    if (!out.flush()) {
        complain("write error", out.error());
        return exitFailure;
    }
    return closeStdout(out.wroteAny()) ? status : exitFailure;
}
