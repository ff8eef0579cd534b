// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef VIEWARGUMENTS_H
#define VIEWARGUMENTS_H

#include <QStringList>

// The logs named on altlog-view's command line, from the arguments that Qt
// left (the program's name first): every argument but the options, which
// were checked before Qt started; after "--" every argument is a log, also
// one that begins with "-". "-" is standard input.
QStringList logOperands(const QStringList &arguments);

#endif
