#ifndef TEXTSUMMARY_H
#define TEXTSUMMARY_H

#include <QByteArray>

struct LogSummary;

// A block for a person to read at a glance: the log's name, then labelled,
// aligned lines. The caller separates blocks.
QByteArray textSummary(const QByteArray &log, const LogSummary &summary);

#endif
