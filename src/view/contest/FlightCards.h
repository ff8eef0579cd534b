// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTCARDS_H
#define FLIGHTCARDS_H

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <cstddef>
#include <vector>

class LogModel;
class QPainter;
class QPdfWriter;

// What a card is made of: the log as opened, its model, the flights to
// print (places in the model's flights), and the marks the user set, as
// places among the valid records (-1 for none).
struct CardRequest
{
    // "-" for standard input.
    QString path;
    // Read from a FIFO or a device, whose bytes are gone once read: no
    // path reproduces it.
    bool stream = false;
    const LogModel *model = nullptr;
    std::vector<std::size_t> flights;
    long marks[2] = {-1, -1};
    // A line under each card's title: in a fly-off, the place, the
    // competitor and the round; empty for none.
    QString heading = {};
};

// One A4 page per flight, for a jury or a logbook: the title, the chart of
// the flight from a minute before its launch to a minute after its landing,
// drawn as vectors, the flight's numbers as altlog -F gives them, the rule's
// settings and the command line that prints the same, and a footer. Text is
// real text; the page reads in black and white. Returns the PDF's bytes.
QByteArray flightCardsPdf(const CardRequest &request);

// The cards of request drawn on painter, a page each, after the pageNumber
// pages writer already holds; pageNumber counts them on. For a document
// that holds cards among other pages.
void drawCards(QPdfWriter &writer, QPainter &painter, const CardRequest &request, int &pageNumber);

// A PDF writer laid out as the cards are: A4, 15 mm margins, in points.
void setUpPdf(QPdfWriter &writer, const QString &title);

// Draws text wrapped within width from y on, at word boundaries where the
// words fit, else anywhere, as a path needs; returns the height it took.
double drawWrapped(QPainter &painter, double y, double width, const QString &text);

// A flight's curve as an inline SVG element for a web page: the same
// window and the same points as its card's chart (a minute either side,
// or past where the maximum ran out), the ground, the spikes, and the
// round's maximum as a line where it has one. Plain vectors, no script.
QString flightCurveSvg(const LogModel &model, std::size_t flight);

#endif
