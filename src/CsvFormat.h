#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include "ReportLine.h"

#include <QByteArray>

struct LogSummary;

// Comma-separated values: the report's digits with no padding, one header
// line for the whole run, LF line ends.
inline constexpr char csvReportHeader[] = "hours,altitude\n";

// "259.32083333,-819.200" and the newline.
inline constexpr std::size_t maxCsvLineSize = Hours::maxLength + 1 + Altitude::maxLength + 1;

std::size_t formatCsvLine(const AltData &altData, char *out);

extern const char csvSummaryHeader[];

// One row for one log; empty fields where there is no valid record.
QByteArray csvSummaryRow(const QByteArray &log, const LogSummary &summary);

#endif
