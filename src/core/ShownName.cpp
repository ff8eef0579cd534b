// SPDX-License-Identifier: GPL-3.0-or-later

#include "ShownName.h"

#include <algorithm>
#include <string_view>

namespace {

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F;
}

} // namespace

QByteArray shownName(const QByteArray &name)
{
    return std::any_of(name.begin(), name.end(), isControl) ? shellQuoted(name) : name;
}

QByteArray shellQuoted(const QByteArray &name)
{
    // Only what no shell reads specially goes bare.
    static constexpr std::string_view safe = "+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    if (!name.isEmpty()
        && std::all_of(name.begin(), name.end(), [](char c) { return safe.find(c) != std::string_view::npos; }))
        return name;

    QByteArray shown;
    bool quoted = false; // inside a '...' run
    for (const char c : name) {
        if (isControl(c)) {
            if (quoted)
                shown += '\'';
            quoted = false;
            switch (c) {
            case '\n':
                shown += "$'\\n'";
                break;
            case '\t':
                shown += "$'\\t'";
                break;
            case '\r':
                shown += "$'\\r'";
                break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                const char octal[] = {'$', '\'', '\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)),
                    char('0' + (byte & 7)), '\''};
                shown.append(octal, int(sizeof octal));
            }
            }
            continue;
        }
        if (!quoted)
            shown += '\'';
        quoted = true;
        // A quote cannot stand inside quotes: close, escape it, reopen.
        if (c == '\'')
            shown += "'\\''";
        else
            shown += c;
    }
    if (quoted)
        shown += '\'';
    return shown;
}

QByteArray shellLine(const QByteArrayList &arguments)
{
    QByteArrayList quoted;
    for (const QByteArray &argument : arguments)
        quoted << shellQuoted(argument);
    return quoted.join(' ');
}

QByteArray shellLines(const QByteArrayList &arguments)
{
    QByteArrayList quoted;
    for (const QByteArray &argument : arguments)
        quoted << shellQuoted(argument);
    // A backslash that ends a line joins the next to it: pasted or retyped,
    // the shell reads the arguments as they were, and no break can be taken
    // for a space inside a name.
    return quoted.join(" \\\n    ");
}
