// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffRound.h"

#include "CardText.h"
#include "CsvFormat.h"
#include "FlightFields.h"
#include "LogModel.h"
#include "ShownName.h"
#include "TextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <sys/stat.h>

namespace {

// Ranks the flights of several logs as one fly-off and gives the result as csv and as an altlog
// command line. The constructor does all the ranking: rank() goes through its checks in order and
// stops at the first that fails, leaving the reason in m_refusal and no entries. Once they pass,
// it gathers the flights within the window into m_entries, with m_sources telling the log and
// flight each came from, and keeps the two in step through the sorting. The output methods then
// read m_rules, the first log's rules less what the logs do not share.
QString nameOf(const FlyOffLog &log)
{
    return flyOffLogName(log);
}

// The log as altlog names it when the command line below reads it; a
// stream, which that cannot read again, by its name, so that no two rows
// of the csv that come from two logs name one.
QByteArray logField(const FlyOffLog &log)
{
    return log.stream || log.path == QLatin1String("-") ? flyOffLogName(log).toUtf8() : commandLog(log.path, false);
}

} // namespace

QString flyOffLogName(const FlyOffLog &log)
{
    QString name = cardLogName(log.path);
    // Standard input keeps its plain name even when marked as a stream.
    if (!log.stream || log.path == QLatin1String("-"))
        return name;
    struct stat st;
    // Asked at each call, so the answer follows the file system: once the path is gone, stat fails
    // and the name falls back to "stream".
    if (::stat(QFile::encodeName(log.path).constData(), &st) == 0) {
        if (S_ISFIFO(st.st_mode))
            return FlyOffRound::tr("fifo %1").arg(name);
        if (S_ISCHR(st.st_mode))
            return FlyOffRound::tr("port %1").arg(name);
    }
    return FlyOffRound::tr("stream %1").arg(name);
}

QString startWindowTime(std::uint32_t seconds)
{
    // Hours are neither padded nor wrapped at 24; minutes and seconds take two digits. 36300 gives
    // 36300 / 3600 = 10, 605 % 60 = 5 and 0, so "10:05:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

FlyOffRound::FlyOffRound(std::vector<FlyOffLog> logs, StartWindow window, QString windowError, Roster roster,
    QString rosterPath, RoundHeader header)
    : m_logs(std::move(logs))
    , m_window(window)
    , m_roster(std::move(roster))
    , m_rosterPath(std::move(rosterPath))
    , m_header(std::move(header))
    , m_refusal(std::move(windowError))
{
    // An error handed in is the refusal as it stands: the logs are not looked at and the entries
    // stay empty.
    if (m_refusal.isEmpty())
        rank();
}

void FlyOffRound::rank()
{
    if (m_logs.empty()) {
        m_refusal = tr("Open the logs of the fly-off to rank their flights.");
        return;
    }
    if (const auto live = std::find_if(m_logs.begin(), m_logs.end(), [](const FlyOffLog &log) { return log.live; });
        live != m_logs.end()) {
        m_refusal = tr("%1 is still being read from its port: its flights are not all known. Disconnect it, or "
                       "close its tab, to rank.")
                        .arg(nameOf(*live));
        return;
    }
    // One log's rules can stand for the round because the loop below refuses any difference in the
    // settings that change a place. front() needs the check for empty logs above.
    m_rules = m_logs.front().model->rules();
    // One setting at a time, naming each log's value, as a jury checks it.
    struct Setting
    {
        QString name;
        QString (*value)(const FlightRules &);
    };
    // Only what changes a place: a launch window that differs drops the
    // launch's columns instead, below.
    const Setting compared[] = {
        {tr("In the air from"), [](const FlightRules &r) { return tr("%1 m").arg(tenthsText(r.aboveTenths)); }},
        {tr("Spike"), [](const FlightRules &r) { return tr("%1 m").arg(tenthsText(r.spikeTenths)); }},
        {tr("Max"),
            [](const FlightRules &r) {
                // No maximum counts as a value of its own: logs with none and with 300 s are
                // refused here as differing, while logs that all have none pass on to the check
                // after the loop.
                return r.roundMaxSeconds == 0 ? tr("none") : tr("%1 s").arg(r.roundMaxSeconds);
            }},
    };
    for (const Setting &setting : compared) {
        // Compared as the text the refusal shows, so a difference is always one the jury can read
        // in it. The first setting that differs ends the ranking, and later ones are not named.
        const QString first = setting.value(m_rules);
        if (std::all_of(m_logs.begin(), m_logs.end(),
                [&](const FlyOffLog &log) { return setting.value(log.model->rules()) == first; }))
            continue;
        QStringList each;
        for (const FlyOffLog &log : m_logs)
            each << tr("%1: %2").arg(nameOf(log), setting.value(log.model->rules()));
        m_refusal = tr("The logs differ in %1 (%2): set the same in each log's tab to rank them together.")
                        .arg(setting.name, each.join(QStringLiteral(", ")));
        return;
    }
    if (m_rules.roundMaxSeconds == 0) {
        m_refusal = tr("Set the round's maximum (Max) in the logs' tabs to rank a fly-off.");
        return;
    }
    if (std::any_of(m_logs.begin(), m_logs.end(),
            [this](const FlyOffLog &log) { return log.model->rules().launchSeconds != m_rules.launchSeconds; }))
        m_rules.launchSeconds = 0;
    // So does a signature counted otherwise: each flight keeps its own mark.
    if (std::any_of(m_logs.begin(), m_logs.end(), [this](const FlyOffLog &log) {
            const FlightRules &r = log.model->rules();
            return r.signatureSeconds != m_rules.signatureSeconds || r.signatureWanted != m_rules.signatureWanted
                || r.raiseTenths != m_rules.raiseTenths;
        })) {
        // m_rules is the round's own copy, so the logs keep their rules. One log that differs in
        // any of the three values is enough to zero both.
        m_rules.signatureSeconds = 0;
        m_rules.signatureWanted = 0;
    }
    // One flier's log open twice would rank each of its flights twice. A
    // log without a valid record has no flight to rank.
    for (std::size_t i = 0; i < m_logs.size(); ++i)
        for (std::size_t j = i + 1; j < m_logs.size(); ++j) {
            const FlyOffLog &a = m_logs[i], &b = m_logs[j];
            // Logs without a digest never match each other. Each pair is looked at once: for three
            // logs, 0 with 1, 0 with 2 and 1 with 2.
            if (!a.digest.isEmpty() && a.digest == b.digest && a.model->recordCount() != 0) {
                m_refusal = tr("%1 and %2 hold the same log: close one of them to rank.").arg(nameOf(a), nameOf(b));
                return;
            }
        }
    // Every log is a competitor's before any is ranked: a log the roster
    // leaves out would rank without a name.
    std::vector<const Competitor *> competitors(m_logs.size(), nullptr);
    if (withRoster()) {
        // A FIFO or a port by its path too: the roster names what the
        // organisers know it by.
        std::vector<QByteArray> paths(m_logs.size());
        std::transform(m_logs.begin(), m_logs.end(), paths.begin(),
            [](const FlyOffLog &log) { return commandLog(log.path, false); });
        QString error;
        competitors = competitorsOf(m_roster, paths, error);
        // There is at least one log here, so an empty result can only mean that the roster did not
        // fit. Otherwise the places match those of m_logs, as the loop below relies on.
        if (competitors.empty()) {
            m_refusal = tr("The roster %1 does not fit the open logs: %2. Mend the roster, or close the log's tab.")
                            .arg(QFileInfo(m_rosterPath).fileName(), error);
            return;
        }
    }
    for (std::size_t l = 0; l < m_logs.size(); ++l) {
        const std::size_t before = m_entries.size();
        const auto &flights = m_logs[l].model->flights();
        // Once a log: a stream's name asks the file system what it is.
        const QByteArray field = logField(m_logs[l]);
        for (std::size_t f = 0; f < flights.size(); ++f) {
            if (!m_window.holds(flights[f].startSeconds))
                continue;
            FlyOffEntry entry {field, flights[f]};
            // Taken before the push below, so it is the entry's own place in m_sources. It is the
            // thread back to the log once the sorting has moved the entry.
            entry.source = m_sources.size();
            if (competitors[l])
                entry.competitor = *competitors[l];
            m_entries.push_back(entry);
            m_sources.emplace_back(l, f);
        }
        // Counts only this log's flights within the window. With 5 entries from earlier logs and 3
        // from this one, before is 5, the size is 8, and ofLog is 3 for each of the three.
        for (std::size_t i = before; i < m_entries.size(); ++i)
            m_entries[i].ofLog = m_entries.size() - before;
    }
    rankFlyOff(m_entries);
    std::vector<std::pair<std::size_t, std::size_t>> ranked(m_sources.size());
    // Puts the sources in the order of the ranked entries. If entries with sources 0 and 1 come
    // back swapped, ranked[0] is m_sources[1]. Afterwards a place in m_entries is the same place
    // in m_sources, and the source field, still the place before ranking, must not index it.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        ranked[i] = m_sources[m_entries[i].source];
    m_sources = std::move(ranked);
}

unsigned FlyOffRound::settings() const
{
    // The rank is always among the fields, the roster's only with a roster. Fields for settings
    // that rank() zeroed follow m_rules.
    return fieldSettings(m_rules) | fieldWithRank | (withRoster() ? fieldWithRoster : 0U);
}

QByteArrayList FlyOffRound::arguments(bool html) const
{
    // A ranked round always has its maximum.
    QByteArrayList arguments = altlogSettings(m_rules);
    arguments << "--rank";
    if (m_window.from)
        arguments << "--from=" + startWindowTime(*m_window.from).toLatin1();
    if (m_window.to)
        arguments << "--to=" + startWindowTime(*m_window.to).toLatin1();
    // Made absolute so that the command finds the roster from another directory.
    if (withRoster())
        arguments << "--roster=" + QFile::encodeName(QFileInfo(m_rosterPath).absoluteFilePath());
    // The heading and the jury go only with the html form; an empty heading gives no option, and
    // each judge gets a --jury of their own.
    if (html) {
        arguments << "-f"
                  << "html";
        const std::pair<const char *, const QString *> heading[] = {{"--contest=", &m_header.contest},
            {"--class=", &m_header.contestClass}, {"--round=", &m_header.round}, {"--date=", &m_header.date}};
        for (const auto &[option, value] : heading)
            if (!value->isEmpty())
                arguments << option + value->toUtf8();
        for (const QString &judge : m_header.jury)
            arguments << "--jury=" + judge.toUtf8();
    }
    // Ends the options, so a log whose name begins with a dash is read as a log.
    arguments << "--";
    for (const FlyOffLog &log : m_logs)
        arguments << logField(log);
    return arguments;
}

QString FlyOffRound::command() const
{
    return QFile::decodeName(shellLine(arguments()));
}

QString FlyOffRound::commandLines(bool html) const
{
    return QFile::decodeName(shellLines(arguments(html)));
}

QString flyOffCompetitor(const FlyOffRound &round, std::size_t entry)
{
    // entry is a place in the ranked order, the one logOf takes as well. With a roster the text
    // reads like "12 Name (NAT), junior", leaving out the nation or the junior mark where there is
    // none.
    const Competitor &competitor = round.entries()[entry].competitor;
    if (!round.withRoster())
        return flyOffLogName(round.logOf(entry));
    QString who = competitor.number + QLatin1Char(' ') + competitor.name;
    if (!competitor.nation.isEmpty())
        who += QStringLiteral(" (%1)").arg(competitor.nation);
    if (competitor.junior)
        who += FlyOffRound::tr(", junior");
    return who;
}

bool FlyOffRound::reproducible() const
{
    // One stream or standard input among the logs is enough for false, since the command could not
    // read it a second time.
    return std::none_of(m_logs.begin(), m_logs.end(),
        [](const FlyOffLog &log) { return log.stream || log.path == QLatin1String("-"); });
}

QByteArray FlyOffRound::csv() const
{
    // Uses the same settings() as other callers see, so the columns match the rules the round was
    // ranked by. A refused round has no entries to write.
    return csvFlyOff(m_entries, settings());
}
