// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CARDTEXT_H
#define CARDTEXT_H

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

class LogModel;
struct FlightRules;

// What a card, a sheet and a round say in words of a log and its rules:
// its name, where it came from, the rules, and the command line of altlog
// that prints the same.

// A log's name as a card names it: its file's name, or "standard input".
QString cardLogName(const QString &path);

// The command line of altlog -F with the model's settings, then -- and the
// log's absolute path, "-" (standard input) for a stream: its arguments,
// and the line a POSIX shell reads, each quoted as it needs, so that it
// works from any folder whatever the name.
QByteArrayList altlogArguments(const QString &path, bool stream, const LogModel &model);
QString altlogCommand(const QString &path, bool stream, const LogModel &model);

// altlog -F and the options that give rules, as altlogArguments begin.
QByteArrayList altlogSettings(const FlightRules &rules);

// The rules in words, as a card and a sheet print them: the heights, the
// round's maximum and the launch window where they are set.
QString rulesInWords(const FlightRules &rules);
// The log as altlog's command line reads it again: its absolute path, or
// "-" (standard input) for a stream; not quoted.
QByteArray commandLog(const QString &path, bool stream);
// A height in tenths as --above and --spike take it: "5.0".
QString tenthsText(int tenths);

// Where a log that no path reproduces came from, as a card says it:
// "read from standard input", or from the FIFO or device at path; empty
// for a file.
QString streamOrigin(const QString &path, bool stream);

#endif
