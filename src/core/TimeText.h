// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TIMETEXT_H
#define TIMETEXT_H

#include <QString>

// Times as people read them, for the viewer's charts, tables and cards.

// A time as h:mm:ss, the hours unbounded: the logger's hour reaches 255.
QString clockTime(double seconds);
// A time from a launch as m:ss, the minutes unbounded, negative before it.
QString minutesTime(double seconds);

#endif
