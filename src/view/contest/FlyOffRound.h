// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLYOFFROUND_H
#define FLYOFFROUND_H

#include "FlyOff.h"
#include "ResultsPage.h"
#include "Roster.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <vector>

class LogModel;

// A log entered in a fly-off, as the viewer holds it.
struct FlyOffLog
{
    QString path; // as opened; "-" for standard input
    bool stream;  // its bytes are gone once read: no path gives them again
    bool live;    // still being read from its port
    const LogModel *model;
    QByteArray digest = {}; // of its bytes; empty where not all are known
};

// A log's name in a ranking, as its tab names it: the file's name; for a
// stream, what it was ("standard input", "fifo anna", "port ttyUSB0").
QString flyOffLogName(const FlyOffLog &log);

// An altitude fly-off over the open logs, as a jury ranks it in the viewer:
// the flights that start in the start window, ranked by the fly-off rule,
// when every log was read with the same heights, maximum and launch window;
// else nothing ranked, and why. Its command line gives the same table.
class FlyOffRound
{
    Q_DECLARE_TR_FUNCTIONS(FlyOffRound)

public:
    // windowError: why the start window typed is none, which ranks nothing.
    // With a roster (rosterPath as chosen), every log must be a
    // competitor's.
    FlyOffRound(std::vector<FlyOffLog> logs, StartWindow window, QString windowError = {}, Roster roster = {},
        QString rosterPath = {}, RoundHeader header = {});

    // Why nothing is ranked, in a flier's words; empty when ranked.
    [[nodiscard]] const QString &refusal() const { return m_refusal; }
    // The flights in the ranking's order.
    [[nodiscard]] const std::vector<FlyOffEntry> &entries() const { return m_entries; }
    // The log an entry came from, and the flight's place among its flights.
    [[nodiscard]] const FlyOffLog &logOf(std::size_t entry) const { return m_logs[m_sources[entry].first]; }
    [[nodiscard]] std::size_t flightOf(std::size_t entry) const { return m_sources[entry].second; }
    [[nodiscard]] const FlightRules &rules() const { return m_rules; }
    [[nodiscard]] const StartWindow &window() const { return m_window; }
    // The columns a ranking has: the maximum's, a launch window's (when
    // every log has the same), a rank's.
    [[nodiscard]] unsigned settings() const;

    [[nodiscard]] const RoundHeader &header() const { return m_header; }
    [[nodiscard]] bool withRoster() const { return !m_rosterPath.isEmpty(); }

    // altlog's command line that prints the same table: the settings, the
    // window, the roster, and each log's absolute path; with html, the
    // same round's results page. As arguments; as one line for a shell;
    // as one argument a line, as paper prints it.
    [[nodiscard]] QByteArrayList arguments(bool html = false) const;
    [[nodiscard]] QString command() const;
    [[nodiscard]] QString commandLines(bool html = false) const;
    // Whether the command reads the same bytes: not when a log was read
    // from standard input, a FIFO or a device.
    [[nodiscard]] bool reproducible() const;
    // The ranking as altlog -F -f csv --rank writes it.
    [[nodiscard]] QByteArray csv() const;

private:
    void rank();

    std::vector<FlyOffLog> m_logs;
    StartWindow m_window;
    Roster m_roster;
    QString m_rosterPath;
    RoundHeader m_header;
    FlightRules m_rules;
    QString m_refusal;
    std::vector<FlyOffEntry> m_entries;
    std::vector<std::pair<std::size_t, std::size_t>> m_sources; // log, flight
};

// Who flew an entry, as the sheet and the table name them: the
// competitor's number and name with the nation, where a roster names one;
// else the log's name.
QString flyOffCompetitor(const FlyOffRound &round, std::size_t entry);

// A clock time of a start window as --from takes it: "10:05:00".
QString startWindowTime(std::uint32_t seconds);

#endif
