// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLYOFFSHEET_H
#define FLYOFFSHEET_H

#include <QByteArray>

class FlyOffRound;

// The jury's sheet of an altitude fly-off, as an A4 PDF: a first page with
// the round's maximum, the settings, the ranking (rank, log, flight, start,
// duration, maxed, height at max measured and rounded), the command line
// that prints the same table and the date printed; then a page per ranked
// flight, its card as Export flight cards draws it, with the maximum's
// line. Empty for a round that ranked nothing.
QByteArray flyOffSheetPdf(const FlyOffRound &round);

#endif
