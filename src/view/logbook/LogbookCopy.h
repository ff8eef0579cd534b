// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKCOPY_H
#define LOGBOOKCOPY_H

#include <QString>

class Logbook;

// Every log, path, entry and flight of one open logbook, the flier's
// columns and ids with them, written into another that holds no log yet,
// whatever engine each is on: a season brought to a club's server, or
// back to a file. One transaction on the copy, one moment of the
// original; false, with the reason, and nothing written if it fails.
bool copyLogbook(const Logbook &from, Logbook &to, QString &reason);

#endif
