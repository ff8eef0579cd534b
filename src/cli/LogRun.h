// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGRUN_H
#define LOGRUN_H

#include "CommandLine.h"
#include "FlyOff.h"
#include "LogReader.h"

#include <QByteArray>
#include <string>
#include <utility>
#include <vector>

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

    // Opens log, reads it, reports it and closes it. A fly-off's flights
    // carry their competitor, where a roster names one.
    LogOutcome read(const char *log, const Competitor *competitor = nullptr);
    // After the last log: an altitude fly-off's table of every log's
    // flights, ranked, with the competitors' fields that rosterSettings
    // name (fieldWithRoster, and fieldWithFaiId where the roster has the
    // column; 0 without a roster); or its results page; nothing otherwise.
    void writeFlyOff(unsigned rosterSettings = 0);
    // For a fly-off, once every log is read: two logs that held the same
    // bytes, or the same valid records in other bytes (a log re-saved with
    // stray bytes), which would rank one flier's flights twice, in words;
    // empty when none did. Logs without a valid record are not compared.
    [[nodiscard]] std::string sameLogs() const;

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
    // A fly-off's logs that held a valid record: the digests of their bytes
    // and of their valid records, and their names.
    struct LogDigests
    {
        QByteArray bytes;
        QByteArray records;
        const char *log;
    };
    std::vector<LogDigests> m_digests;
};

// For a fly-off, before any is read: two LOGs named that are one file (by
// device and inode), or standard input named twice, in words; empty for
// none.
std::string namedTwice(const std::vector<const char *> &logs);

#endif
