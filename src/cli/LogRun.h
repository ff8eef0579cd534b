// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGRUN_H
#define LOGRUN_H

#include "CommandLine.h"
#include "FlyOff.h"
#include "LogReader.h"

#include <string>

class OutputBuffer;

// What became of one log.
struct LogOutcome
{
    int error = 0;            // the errno to report against the log's path; 0 if none
    std::string reason;       // or the reason in words, where no errno says it
    bool stop = false;        // the output failed: nothing more can be written
    bool interrupted = false; // Ctrl-C ended the log, which is reported

    [[nodiscard]] bool failed() const { return error != 0 || !reason.empty(); }
};

// One run: the logs of the command line, read one after another into one
// output, in one format, through one reused block buffer.
class LogRun
{
public:
    LogRun(const Options &options, OutputBuffer &out);

    // The format's header, once for the whole run: there even when no log
    // can be read.
    void writeHeader();

    // Opens log, reads it, reports it and closes it.
    LogOutcome read(const char *log);
    // After the last log: an altitude fly-off's table of every log's
    // flights, ranked; nothing otherwise.
    void writeFlyOff();

private:
    // Writes text as the start of a log's block, after the separator from
    // the block before.
    void startBlock(const QByteArray &text);
    void write(const QByteArray &text);

    const Options &m_options;
    OutputBuffer &m_out;
    LogReader m_reader;
    bool m_firstBlock = true;
    std::vector<FlyOffEntry> m_entries; // a fly-off's flights, as read
};

#endif
