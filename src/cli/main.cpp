// SPDX-License-Identifier: GPL-3.0-or-later

// altlog: prints the valid records of binary altitude logs as text.

#include "CommandLine.h"
#include "FlightFields.h"
#include "LogRun.h"
#include "OutputBuffer.h"
#include "Roster.h"
#include "ShownName.h"
#include "Terminal.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

void complain(const char *what, const char *reason)
{
    std::fprintf(stderr, "altlog: %s: %s\n", what, reason);
}

// A log's name goes into a message as the text layouts show it.
void complainAbout(const char *log, const char *reason)
{
    complain(shownName(log).constData(), reason);
}

void complain(const char *what, int error)
{
    complain(what, std::strerror(error));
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

int rosterError(const char *path, const QString &error)
{
    complainAbout(path, error.toLocal8Bit().constData());
    return exitUsage;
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

    // A fly-off must not rank one flier's flights twice.
    if (options.rank)
        if (const std::string twice = namedTwice(options.logs); !twice.empty())
            return usageError(twice.c_str());

    // Every log's competitor is known before a log is read: a roster that
    // leaves one out would otherwise be found wanting after a long read.
    Roster roster;
    std::vector<const Competitor *> competitors(options.logs.size(), nullptr);
    if (options.roster) {
        roster = Roster::read(QFile::decodeName(options.roster));
        if (!roster.isValid())
            return rosterError(options.roster, roster.error());
        QString error;
        competitors = competitorsOf(roster, {options.logs.begin(), options.logs.end()}, error);
        if (competitors.empty())
            return usageError(error.toLocal8Bit().constData());
    }

    OutputBuffer out(STDOUT_FILENO, OutputBuffer::modeFor(STDOUT_FILENO));
    LogRun run(options, out);
    run.writeHeader();
    int status = 0;
    for (std::size_t i = 0; i < options.logs.size(); ++i) {
        const char *log = options.logs[i];
        const LogOutcome outcome = run.read(log, competitors[i]);
        if (outcome.failed()) {
            // What the log gave goes out before its message.
            out.flush();
            complainAbout(log, outcome.reason.empty() ? std::strerror(outcome.error) : outcome.reason.c_str());
            status = exitFailure;
        }
        if (outcome.stop)
            break;
        if (outcome.interrupted) {
            // The log is reported and its terminal restored: end as Ctrl-C
            // would have, so that a shell loop sees the interrupt.
            if (!out.flush())
                break;
            dieOfInterrupt();
        }
    }
    if (const std::string same = run.sameLogs(); !same.empty()) {
        if (!out.flush())
            complain("write error", out.error());
        return usageError(same.c_str());
    }
    run.writeFlyOff(options.roster ? fieldWithRoster | (roster.hasFaiId() ? fieldWithFaiId : 0U) : 0U);
    if (!out.flush()) {
        complain("write error", out.error());
        return exitFailure;
    }
    return closeStdout(out.wroteAny()) ? status : exitFailure;
}
