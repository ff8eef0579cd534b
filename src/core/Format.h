// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FORMAT_H
#define FORMAT_H

#include <QByteArray>
#include <cstddef>

struct AltData;
struct LogSummary;

// One output format: everything that differs between text, csv and json.
// Each format's source defines its entry; Formats.h gathers them.
struct Format
{
    const char *name; // as --format takes it

    // Writes the line of a valid record, newline included, into out, which
    // has room for maxLineSize bytes; returns the number of bytes written.
    std::size_t (*recordLine)(const AltData &altData, char *out);
    std::size_t maxLineSize;

    // Written once for the whole run, before the first log; nullptr for none.
    const char *recordHeader;
    const char *summaryHeader;

    // One log's summary, newline included.
    QByteArray (*summary)(const QByteArray &log, const LogSummary &summary);
    // Goes between two logs' blocks.
    const char *blockSeparator;
};

#endif
