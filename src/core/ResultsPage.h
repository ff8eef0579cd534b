// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RESULTSPAGE_H
#define RESULTSPAGE_H

#include "FlightRules.h"
#include "FlyOff.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The round a ranking belongs to, as the jury's paper and page head it;
// any of it may be left empty.
struct RoundHeader
{
    QString contest;
    QString contestClass; // F1A, F1B, ...
    QString round;        // "Fly-off 2"
    QString date;         // as the organisers write it
    QStringList jury;     // a line to sign each
};

// What a fly-off's results page shows beside the ranking.
struct ResultsPage
{
    RoundHeader header;
    FlightRules rules;
    StartWindow window;
    // The command line that prints the same table, one argument a line.
    QByteArray command;
    // Who made the page: "altlog 1.4".
    QString maker;
    // Each entry's curve as an inline SVG element, in the entries' order;
    // empty where none is drawn. The command line draws none: it reads in
    // constant memory, and a curve needs the flight's records.
    std::vector<QString> curves;
};

// The results of an altitude fly-off as one self-contained HTML5 page, for
// a scoreboard or the web: no script and nothing fetched, the style inline
// with a print stylesheet. The round's header, the ranking as a table whose
// cells copy as text (a <th scope> for each heading and each place), the
// jury's notes, the closing counts, the settings and the command line, a
// line to sign for each judge and a blank for the time the results were
// posted. Every text from a log, a roster or a user is escaped.
QByteArray htmlFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings, const ResultsPage &page);

#endif
