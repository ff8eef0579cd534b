// SPDX-License-Identifier: GPL-3.0-or-later

#include "Roster.h"

#include "ShownName.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <array>

namespace {

// A byte's place: int in Qt 5, qsizetype in Qt 6, whose operator[] takes no
// other.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using Index = qsizetype;
#else
using Index = int;
#endif

// The columns a roster must have, in the order messages list them.
constexpr std::array<const char *, 5> needed {"number", "name", "nation", "junior", "log"};

// The names a column of FAI IDs goes by: one of them, if any.
constexpr std::array<const char *, 4> faiIdNames {"fai_id", "fai id", "licence", "license"};

// A row as splitRows cuts it: quotes resolved, but not yet matched to columns. It may hold fewer
// fields than the header, or more.
struct Row
{
    QStringList fields;
    int line = 0; // where the row starts: a quoted field may hold line ends
};

// The separator the header uses: the one of ',', ';' and a tab it holds
// most of outside quotes. A spreadsheet saves with the one its locale's
// lists use; its copy and paste gives tabs.
char separatorOf(const QByteArray &bytes)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return semicolons > commas ? ';' : ',';
}

// Where bytes stop being UTF-8, strictly (no overlong form, no surrogate,
// nothing past U+10FFFF): the first byte of the sequence at fault; -1 when
// they are UTF-8 throughout. Qt would turn such a byte into U+FFFD and a
// name into "M\uFFFDller" without a word.
Index firstNonUtf8(const QByteArray &bytes)
{
    const auto byte = [&bytes](Index i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U; };
    const auto follows = [&](Index i) { return (byte(i) & 0xC0U) == 0x80U; };
    for (Index i = 0; i < bytes.size();) {
        const unsigned lead = byte(i);
        Index length = 0;
        // The second byte's range, narrower after E0, ED, F0 and F4.
        unsigned low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return i;
        }
        if (length > 1 && (byte(i + 1) < low || byte(i + 1) > high))
            return i;
        for (Index k = 2; k < length; ++k)
            if (!follows(i + k))
                return i;
        i += length;
    }
    return -1;
}

// What to do about a roster that is not UTF-8.
const char saveAsUtf8[] = "save the roster as UTF-8 (LibreOffice: character set Unicode (UTF-8); Excel: \"CSV UTF-8\")";

// Where a byte stands, as an editor counts: its line (a line feed, a CR
// and LF, or a lone CR ends one) and its place in that line, from 1.
QString placeOf(const QByteArray &bytes, Index at)
{
    int line = 1;
    Index lineStart = 0;
    for (Index i = 0; i < at; ++i) {
        const char c = bytes[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral("line %1, byte %2").arg(line).arg(at - lineStart + 1);
}

// junior as spreadsheets hold it: a word, a letter, a cross or a number, in
// any case; false for anything else.
bool parseJunior(const QString &text, bool &junior)
{
    static const std::array<const char *, 5> yes {"yes", "y", "x", "1", "true"};
    static const std::array<const char *, 5> no {"no", "n", "", "0", "false"};
    const auto among = [&text](const std::array<const char *, 5> &words) {
        return std::any_of(words.begin(), words.end(),
            [&text](const char *word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; });
    };
    if (among(yes))
        junior = true;
    else if (among(no))
        junior = false;
    else
        return false;
    return true;
}

// RFC 4180's fields, with either separator and either line end; false and
// the line of the field whose quote is never closed.
bool splitRows(const QByteArray &bytes, char separator, std::vector<Row> &rows, int &badLine)
{
    int line = 1;
    Row row {{}, 1};
    QByteArray field;
    // quoted says the reader is inside quotes now; wasQuoted says the field had them, and lasts
    // until the field ends.
    bool quoted = false, wasQuoted = false;
    int quoteLine = 0;
    const auto endField = [&] {
        // Blanks around a plain field are dropped, those inside quotes are kept: 12 with a space
        // on each side gives "12", but the same within quotes keeps both spaces.
        row.fields << QString::fromUtf8(wasQuoted ? field : field.trimmed());
        field.clear();
        wasQuoted = false;
    };
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            // Two quotes inside a quoted field stand for one, and the second is skipped here lest
            // it close the field: "a ""b""" reads as a "b".
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Adds 1 for a newline and 0 otherwise, so that rows after a field of several
                // lines still report their true line. A \r\n counts once, by its \n.
                line += c == '\n';
                field += c;
            }
        } else if (c == '"') {
            // A quote opens a field only at its start: elsewhere it is text.
            if (field.trimmed().isEmpty()) {
                // Drops the blanks before the opening quote, which would otherwise become part of
                // the kept text.
                field.clear();
                quoted = wasQuoted = true;
                // Remembered because line moves on inside the field, and the message must point at
                // where the quote opened.
                quoteLine = line;
            } else {
                field += c;
            }
        } else if (c == separator) {
            endField();
        } else if (c == '\n' || c == '\r') {
            // Takes \r\n as one line end; otherwise the \n would add an empty row and throw the
            // line numbers off by one.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            endField();
            rows.push_back(row);
            row = Row {{}, ++line};
        } else {
            field += c;
        }
    }
    // An open quote swallows the rest of the file into one field, so nothing after it can be
    // trusted as a row.
    if (quoted) {
        badLine = quoteLine;
        return false;
    }
    // The last row may lack a line end. After a final line end all three tests fail and no extra
    // row is added; wasQuoted catches a last row that is just an empty pair of quotes.
    if (!field.isEmpty() || !row.fields.isEmpty() || wasQuoted) {
        endField();
        rows.push_back(row);
    }
    return true;
}

QByteArray baseName(const QByteArray &path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name is kept.
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

Roster Roster::parse(const QByteArray &bytes)
{
    Roster roster;
    // Excel's "Unicode Text" is UTF-16, tab-separated, behind its mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        roster.m_error = QStringLiteral("the roster is UTF-16, not UTF-8: ") + QLatin1String(saveAsUtf8);
        return roster;
    }
    if (const Index bad = firstNonUtf8(bytes); bad >= 0) {
        const QString hex
            = QString::number(static_cast<unsigned char>(bytes[bad]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        roster.m_error = placeOf(bytes, bad) + QStringLiteral(": 0x") + hex
            + QStringLiteral(" is not UTF-8 (a Windows code page?): ") + QLatin1String(saveAsUtf8);
        return roster;
    }
    // Excel's and LibreOffice's "UTF-8 with BOM".
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    std::vector<Row> rows;
    int badLine = 0;
    if (!splitRows(text, separatorOf(text), rows, badLine)) {
        roster.m_error = QStringLiteral("line %1: a quoted field is never closed").arg(badLine);
        return roster;
    }
    // Rows a spreadsheet leaves with empty cells only are no rows.
    const auto blank = [](const Row &row) {
        return std::all_of(row.fields.begin(), row.fields.end(), [](const QString &field) { return field.isEmpty(); });
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(), blank), rows.end());
    const QString columns = QStringLiteral("number, name, nation, junior and log");
    if (rows.empty()) {
        roster.m_error = QStringLiteral("the roster is empty: it needs a header naming %1").arg(columns);
        return roster;
    }
    std::array<int, needed.size()> at {};
    const QStringList &header = rows.front().fields;
    for (std::size_t c = 0; c < needed.size(); ++c) {
        at[c] = -1;
        for (int i = 0; i < header.size(); ++i) {
            if (header[i].compare(QLatin1String(needed[c]), Qt::CaseInsensitive) != 0)
                continue;
            if (at[c] >= 0) {
                roster.m_error = QStringLiteral("line %1: the header names '%2' twice")
                                     .arg(rows.front().line)
                                     .arg(QLatin1String(needed[c]));
                return roster;
            }
            at[c] = i;
        }
        if (at[c] < 0) {
            roster.m_error = QStringLiteral("line %1: the header has no '%2' column (it needs %3)")
                                 .arg(rows.front().line)
                                 .arg(QLatin1String(needed[c]), columns);
            return roster;
        }
    }
    // The FAI ID's column: optional, under any of its names, but once.
    const auto isFaiId = [](const QString &column) {
        return std::any_of(faiIdNames.begin(), faiIdNames.end(),
            [&column](const char *name) { return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; });
    };
    const auto faiIdColumn = std::find_if(header.begin(), header.end(), isFaiId);
    const int faiIdAt = faiIdColumn == header.end() ? -1 : int(faiIdColumn - header.begin());
    if (faiIdColumn != header.end())
        if (const auto again = std::find_if(faiIdColumn + 1, header.end(), isFaiId); again != header.end()) {
            roster.m_error = QStringLiteral("line %1: the header names the FAI ID twice, as '%2' and '%3'")
                                 .arg(rows.front().line)
                                 .arg(*faiIdColumn, *again);
            return roster;
        }
    roster.m_hasFaiId = faiIdAt >= 0;
    std::vector<int> lines;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        // A spreadsheet may leave out a row's empty cells at its end.
        const auto value = [&](std::size_t c) { return at[c] < row.fields.size() ? row.fields[at[c]] : QString(); };
        const auto fault = [&](const QString &what) {
            roster.m_error = QStringLiteral("line %1: %2").arg(row.line).arg(what);
            roster.m_competitors.clear();
            return roster;
        };
        Competitor competitor;
        competitor.number = value(0);
        competitor.name = value(1);
        competitor.nation = value(2);
        const QString junior = value(3);
        competitor.log = value(4).toUtf8();
        if (faiIdAt >= 0 && faiIdAt < row.fields.size())
            competitor.faiId = row.fields[faiIdAt];
        if (competitor.number.isEmpty())
            return fault(QStringLiteral("the competitor has no number"));
        if (competitor.name.isEmpty())
            return fault(QStringLiteral("competitor %1 has no name").arg(competitor.number));
        if (competitor.log.isEmpty())
            return fault(QStringLiteral("competitor %1 has no log").arg(competitor.number));
        if (!parseJunior(junior, competitor.junior))
            return fault(QStringLiteral("junior is '%1': write yes or no (or y or n, x or empty, 1 or 0, true or "
                                        "false)")
                             .arg(junior));
        for (std::size_t i = 0; i < roster.m_competitors.size(); ++i) {
            const Competitor &seen = roster.m_competitors[i];
            if (seen.number == competitor.number)
                return fault(QStringLiteral("number %1 is also on line %2").arg(competitor.number).arg(lines[i]));
            if (seen.log == competitor.log)
                return fault(
                    QStringLiteral("log %1 is also on line %2").arg(QString::fromUtf8(competitor.log)).arg(lines[i]));
        }
        roster.m_competitors.push_back(competitor);
        lines.push_back(row.line);
    }
    return roster;
}

Roster Roster::read(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Checked after the read, because a file that opened may still fail midway and leave only part
    // of its bytes.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Roster roster;
        roster.m_error = file.errorString();
        // Tells a file that could not be read from one whose contents are at fault, which parse
        // reports by its message alone.
        roster.m_unreadable = true;
        return roster;
    }
    return parse(bytes);
}

// Tries the log's path as written, then its file name alone. The pointer leads into this roster's
// own list, so the roster must outlive it; error is set only when the result is null.
const Competitor *Roster::find(const QByteArray &log, QString &error) const
{
    const auto exact = std::find_if(m_competitors.begin(), m_competitors.end(),
        [&log](const Competitor &competitor) { return competitor.log == log; });
    // A full match wins even where other competitors' logs share the file name.
    if (exact != m_competitors.end())
        return &*exact;
    const QByteArray name = baseName(log);
    const Competitor *found = nullptr;
    for (const Competitor &competitor : m_competitors) {
        if (baseName(competitor.log) != name)
            continue;
        // A second fit makes the name ambiguous, and taking the first would credit the flight to
        // the wrong person.
        if (found) {
            error = QStringLiteral("%1 fits competitors %2 and %3 by its file's name: give its path in the roster")
                        .arg(QString::fromUtf8(name), found->number, competitor.number);
            return nullptr;
        }
        found = &competitor;
    }
    if (!found)
        error = QStringLiteral("no competitor in the roster has this log");
    return found;
}

// One competitor for each log, in the logs' order. Any fault gives an empty list with error set;
// no logs at all gives an empty list with error untouched.
std::vector<const Competitor *> competitorsOf(const Roster &roster, const std::vector<QByteArray> &logs, QString &error)
{
    std::vector<const Competitor *> competitors;
    for (const QByteArray &log : logs) {
        QString why;
        const Competitor *competitor = roster.find(log, why);
        if (!competitor) {
            error = QString::fromUtf8(shownName(log)) + QStringLiteral(": ") + why;
            return {};
        }
        // The roster's logs are unique, yet two paths can reach one competitor by file name:
        // x/a.log and y/a.log both fit a roster's a.log. Comparing pointers is enough, as find
        // hands out places in the same list.
        for (std::size_t i = 0; i < competitors.size(); ++i)
            if (competitors[i] == competitor) {
                error = QStringLiteral("%1 and %2 are both the log of competitor %3")
                            .arg(QString::fromUtf8(shownName(logs[i])), QString::fromUtf8(shownName(log)),
                                competitor->number);
                return {};
            }
        competitors.push_back(competitor);
    }
    return competitors;
}
