// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ROSTER_H
#define ROSTER_H

#include <QByteArray>
#include <QString>
#include <vector>

// A competitor of a fly-off, as the organisers' roster names them.
struct Competitor
{
    QString number;
    QString name;
    QString nation;
    bool junior = false;
    // The FAI ID, where the roster has the column; as written there.
    QString faiId;
    // The log as the roster gives it: a path, or a file's name.
    QByteArray log;
};

// The organisers' list of competitors, kept in a spreadsheet and saved as
// csv: a header naming at least number, name, nation, junior and log (in
// any order and case; other columns are left alone), then a row each.
// Spreadsheets save with ',' or ';' between fields, their copy and paste
// with tabs, quote a field holding one, and may put a UTF-8 byte-order mark
// and CRLF line ends: all are read. The bytes must be UTF-8: a Windows code
// page's (Excel's plain "CSV") is refused, naming the line and the byte,
// not read as U+FFFD. junior is yes or no, y or n, x or empty, 1 or 0, true
// or false, in any case. A column fai_id (or "fai id", licence, license)
// gives each competitor's FAI ID, which results of FAI events carry.
class Roster
{
public:
    // An empty roster: no competitors, and none asked for.
    Roster() = default;

    // Reads bytes; on a fault, error() says it in words, with the line.
    static Roster parse(const QByteArray &bytes);
    // Reads the file at path as parse does; where the file cannot be read
    // (or its read fails part way), error() is the system's reason and
    // unreadable() is true.
    static Roster read(const QString &path);

    [[nodiscard]] bool isValid() const { return m_error.isEmpty(); }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool unreadable() const { return m_unreadable; }
    [[nodiscard]] const std::vector<Competitor> &competitors() const { return m_competitors; }
    // Whether the header has a column of FAI IDs: only then do the outputs
    // carry one.
    [[nodiscard]] bool hasFaiId() const { return m_hasFaiId; }

    // The competitor whose log is log as the command line or the viewer
    // names it: a row whose log is that path as given, else the one row
    // whose log has its file's name. Sets error (a log in no row, or a
    // file's name that fits several rows) and returns nullptr otherwise.
    const Competitor *find(const QByteArray &log, QString &error) const;

private:
    std::vector<Competitor> m_competitors;
    QString m_error;
    bool m_unreadable = false;
    bool m_hasFaiId = false;
};

// The competitor of each log, in their order, through roster.find: empty
// and error set when one has none, or two logs are one competitor's.
std::vector<const Competitor *> competitorsOf(
    const Roster &roster, const std::vector<QByteArray> &logs, QString &error);

#endif
