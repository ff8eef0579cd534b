// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTCARDS_H
#define FLIGHTCARDS_H

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

class LogModel;

// What a card is made of: the log as opened, its model, the flights to
// print (places in the model's flights), and the marks the user set, as
// places among the valid records (-1 for none).
struct CardRequest
{
    QString path;
    const LogModel *model = nullptr;
    std::vector<std::size_t> flights;
    long marks[2] = {-1, -1};
};

// One A4 page per flight, for a jury or a logbook: the title, the chart of
// the flight from a minute before its launch to a minute after its landing,
// drawn as vectors, the flight's numbers as altlog -F gives them, the rule's
// settings and the command line that prints the same, and a footer. Text is
// real text; the page reads in black and white. Returns the PDF's bytes.
QByteArray flightCardsPdf(const CardRequest &request);

// The command line of altlog -F with the model's settings, LOG quoted as a
// POSIX shell needs it.
QString altlogCommand(const QString &path, const LogModel &model);

#endif
