// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKSEARCH_H
#define LOGBOOKSEARCH_H

#include <QString>

// Text as the logbook's Find compares it: lower case, accents and other
// marks gone, compatibility forms made plain (ﬁ → fi, ² → 2, full-width
// letters → ASCII). The logbook keeps each searched column folded beside
// the flier's own, and Find folds what is typed the same way, so that
// "jurg" finds "Jürg" and "ETE" finds "été" on any database engine, which
// would each fold otherwise. Letters that are no letter with a mark (ø, æ,
// ł, ß) stay themselves.
QString searchFolded(const QString &text);

#endif
