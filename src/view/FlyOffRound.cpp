// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffRound.h"

#include "CsvFormat.h"
#include "FlightCards.h"
#include "FlightFields.h"
#include "LogModel.h"
#include "ShownName.h"
#include "TextFormat.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <map>

namespace {

// Gathers the flights of several logs into one fly-off ranking, or a sentence saying why they
// cannot be ranked. The constructor does the whole ranking, and the methods after it read its
// outcome. The checks run in a fixed order, and the first that fails sets the refusal and leaves
// the list of entries empty. Otherwise the flights that start inside the window are collected
// beside a parallel list of their places in the logs, and both lists end up in ranked order. The
// shared rules and the window are also written out as an equivalent command line.
QString nameOf(const FlyOffLog &log)
{
    return cardLogName(log.path);
}

// The log as altlog names it when the command line below reads it.
QByteArray logField(const FlyOffLog &log)
{
    return commandLog(log.path, log.stream);
}

} // namespace

// The hours are neither padded nor wrapped at a day: 3725 gives 1:02:05 and 90000 gives 25:00:00.
QString startWindowTime(std::uint32_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

FlyOffRound::FlyOffRound(std::vector<FlyOffLog> logs, StartWindow window)
    : m_logs(std::move(logs))
    , m_window(window)
{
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
    // front() needs the check for an empty list above. The first log's rules stand for the whole
    // round once the comparison below has found no difference.
    m_rules = m_logs.front().model->rules();
    // One setting at a time, naming each log's value, as a jury checks it.
    struct Setting
    {
        QString name;
        QString (*value)(const FlightRules &);
    };
    const Setting compared[] = {
        {tr("In the air from"), [](const FlightRules &r) { return tr("%1 m").arg(tenthsText(r.aboveTenths)); }},
        {tr("Spike"), [](const FlightRules &r) { return tr("%1 m").arg(tenthsText(r.spikeTenths)); }},
        {tr("Max"),
            [](const FlightRules &r) {
                return r.roundMaxSeconds == 0 ? tr("none") : tr("%1 s").arg(r.roundMaxSeconds);
            }},
        {tr("Launch"),
            [](const FlightRules &r) { return r.launchSeconds == 0 ? tr("none") : tr("%1 s").arg(r.launchSeconds); }},
    };
    // The values are compared as the text the user would read. The first setting that differs ends
    // the ranking, so a refusal names one setting even when several differ.
    for (const Setting &setting : compared) {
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
    // Entries and sources grow in step here: the same index in both means the same flight, kept as
    // the log's index and the flight's index in it.
    for (std::size_t l = 0; l < m_logs.size(); ++l) {
        const std::size_t before = m_entries.size();
        const auto &flights = m_logs[l].model->flights();
        for (std::size_t f = 0; f < flights.size(); ++f) {
            if (!m_window.holds(flights[f].startSeconds))
                continue;
            m_entries.push_back({logField(m_logs[l]), flights[f]});
            m_sources.emplace_back(l, f);
        }
        // The count is known only once the log's last flight has passed the window: with 5 entries
        // before and 8 after, the three new ones each get 3.
        for (std::size_t i = before; i < m_entries.size(); ++i)
            m_entries[i].ofLog = m_entries.size() - before;
    }
    // The rule orders the entries; each finds its source again by its log
    // and its number there, which name one flight.
    std::map<std::pair<QByteArray, std::uint64_t>, std::pair<std::size_t, std::size_t>> sourceOf;
    // This must run before rankFlyOff, while the indexes still match. The lookup afterwards relies
    // on the ranking leaving each entry's log and number as they were, as at() throws on a key it
    // does not find.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        sourceOf.emplace(std::pair(m_entries[i].log, m_entries[i].flight.number), m_sources[i]);
    rankFlyOff(m_entries);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_sources[i] = sourceOf.at(std::pair(m_entries[i].log, m_entries[i].flight.number));
}

unsigned FlyOffRound::settings() const
{
    return fieldSettings(m_rules.roundMaxSeconds, m_rules.launchSeconds) | fieldWithRank;
}

QString FlyOffRound::command() const
{
    // A ranked round always has its maximum.
    QString command = altlogSettings(m_rules) + QStringLiteral(" --rank");
    // Tests whether a bound is set, not its value, so a start at 0:00:00 is still written out.
    if (m_window.from)
        command += QStringLiteral(" --from=%1").arg(startWindowTime(*m_window.from));
    if (m_window.to)
        command += QStringLiteral(" --to=%1").arg(startWindowTime(*m_window.to));
    // Ends the options, so that a log whose name begins with a dash is not taken for one.
    command += QStringLiteral(" --");
    for (const FlyOffLog &log : m_logs)
        command += QLatin1Char(' ') + QFile::decodeName(shellQuoted(logField(log)));
    return command;
}

bool FlyOffRound::reproducible() const
{
    // One log read from a stream or from "-" is enough to make the whole command line
    // unrepeatable.
    return std::none_of(m_logs.begin(), m_logs.end(),
        [](const FlyOffLog &log) { return log.stream || log.path == QLatin1String("-"); });
}

QByteArray FlyOffRound::csv() const
{
    return csvFlyOff(m_entries, settings());
}
