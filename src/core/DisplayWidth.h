// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DISPLAYWIDTH_H
#define DISPLAYWIDTH_H

#include <QString>

// How many columns text takes on a terminal, for the text table's padding:
// 2 for an East Asian wide or fullwidth character (Unicode's
// EastAsianWidth W and F: Han, kana, Hangul, fullwidth forms, most emoji),
// 0 for a combining mark or a format character (it sits on the one
// before), 1 for any other. Qt has no such lookup, and wcwidth answers by
// the locale, which a results table must not depend on: the ranges are
// built in.
int displayWidth(const QString &text);

// Whether the code point is East Asian wide or fullwidth.
bool isWide(char32_t codePoint);

// text on one line, as a table's cell: a line break (CR LF, LF, CR, a line
// or paragraph separator) and every other control character becomes a
// space. A spreadsheet's cell holds a break where Alt+Enter put one; a
// control byte would move a terminal's cursor.
QString oneLine(const QString &text);

#endif
