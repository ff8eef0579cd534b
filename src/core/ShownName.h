// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SHOWNNAME_H
#define SHOWNNAME_H

#include <QByteArray>
#include <QByteArrayList>

// A log's name as messages and the text layouts show it. A name with a
// control byte (0x01 to 0x1F, or 0x7F) would break a line or move the
// cursor, so it is quoted in the shell's $'...' style, as GNU tools show
// such names: "nope\n.log" becomes 'nope'$'\n''.log', and ESC becomes
// $'\033'. Any other name is shown as it is, byte for byte.
QByteArray shownName(const QByteArray &name);

// name as a POSIX shell reads it back, byte for byte: bare when it holds
// only letters, digits and +,-./:=@_, else in '...' runs, a quote as '\''
// and a control byte in the $'...' style above. Both the names in messages
// and the command lines the viewer prints use it.
QByteArray shellQuoted(const QByteArray &name);

// A command's arguments, the program's name first, each quoted as
// shellQuoted does: on one line, or one argument a line, each line but the
// last ending in " \", which a shell reads as the same command, and a
// person retyping it from paper cannot take a line's end for a space.
QByteArray shellLine(const QByteArrayList &arguments);
QByteArray shellLines(const QByteArrayList &arguments);

#endif
