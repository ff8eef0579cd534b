// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogRun.h"

#include "ShownName.h"

#include "OutputBuffer.h"
#include "PortClaim.h"
#include "Summary.h"
#include "Terminal.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Logs past 2 GiB must open and read on 32-bit systems too: the build sets
// _FILE_OFFSET_BITS=64, and a build without it stops here.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

namespace {

// The path goes to the system byte for byte: a name that is not valid text in
// the user's locale must open all the same. O_NOCTTY: a serial logger read
// as a log must not become our terminal. A character device (a serial port)
// opens without blocking, since a UART waits in open for a carrier that a
// logger on three wires never raises; raw mode then turns the carrier off.
// Other logs open as they are: a FIFO opened without blocking would read an
// end of file where a reader should wait for its writer.
int openLog(const char *log)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    struct stat st;
    if (::stat(log, &st) == 0 && S_ISCHR(st.st_mode))
        flags |= O_NONBLOCK;
    return ::open(log, flags);
}

bool setBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

} // namespace

LogRun::LogRun(const Options &options, OutputBuffer &out)
    : m_options(options)
    , m_out(out)
{}

void LogRun::writeHeader()
{
    const Format &format = *m_options.format;
    QByteArray header;
    // A fly-off writes its table, header and all, once every log is read.
    if (m_options.rank)
        return;
    if (m_options.flights) {
        const auto flightsHeader = m_options.phasesTable ? format.phasesHeader : format.flightsHeader;
        if (flightsHeader)
            header = flightsHeader(fieldSettings(m_options.flightRules));
    } else if (m_options.summary) {
        if (format.summaryHeader)
            header = format.summaryHeader();
    } else if (const char *records = m_options.withLog ? format.recordHeaderWithLog : format.recordHeader) {
        header = records;
    }
    m_out.writeLines(header.constData(), std::size_t(header.size()));
}

LogOutcome LogRun::read(const char *log, const Competitor *competitor)
{
    LogOutcome outcome;
    // What is held goes out before an open that may wait (a FIFO) and
    // before any message, so that lines and messages keep their order.
    if (!m_out.flush()) {
        outcome.stop = true;
        return outcome;
    }
    const bool isStdin = std::strcmp(log, "-") == 0;
    const int fd = isStdin ? STDIN_FILENO : openLog(log);
    if (fd < 0) {
        const int error = errno;
        outcome.error = error;
        // A serial port refused to the user: the group that may read it;
        // one that another program holds in exclusive mode: that it does.
        if (const std::string advice = refusedPortAdvice(log, error); !advice.empty())
            outcome.reason = std::string(std::strerror(error)) + "; " + advice;
        else
            outcome.reason = busyPortReason(log, error);
        return outcome;
    }
    // A terminal named as a LOG is a logger on a serial line: claimed for
    // this reader alone, and read raw. Standard input, and any other
    // terminal of the user's own, stays as it is: making the keyboard raw
    // would take Ctrl-C and Ctrl-D away, and claiming it would lock the user
    // out of it.
    RawTerminal terminal;
    PortClaim claim;
    if (m_options.rank && ::isatty(fd)) {
        outcome.reason = "a terminal may never end, and --rank ranks once every log has been read";
        if (!isStdin)
            ::close(fd);
        return outcome;
    }
    if (!isStdin && ::isatty(fd) && !isUsersTerminal(fd)) {
        outcome.reason = claim.claim(fd, log, true);
        if (outcome.reason.empty())
            outcome.reason = terminal.enter(fd, m_options.baud ? &*m_options.baud : nullptr);
    }
    // Opened without blocking (see openLog): from here on, reads wait.
    if (outcome.reason.empty() && !isStdin && !setBlocking(fd))
        outcome.error = errno;
    if (outcome.failed()) {
        terminal.leave();
        claim.release();
        ::close(fd);
        return outcome;
    }
    const Format &format = *m_options.format;
    LogSummary summary;
    // Only the flights need the finder and its ground window.
    std::optional<FlightFinder> finder;
    ReadResult result;
    Interruptible interrupt(mayBlock(fd));
    // The flights whose start is in the window, counted for the closing
    // line; for a fly-off, taken into its table instead of written.
    std::uint64_t kept = 0, keptMaxes = 0;
    const std::size_t entriesBefore = m_entries.size();
    const auto keep = [&](const Flight &flight) {
        if (!m_options.window.holds(flight.startSeconds))
            return false;
        ++kept;
        keptMaxes += flight.roundMaxSeconds != 0 && flight.maxed() == Flight::Maxed::Yes;
        if (!m_options.rank)
            return true;
        m_entries.push_back({QByteArray(log), flight});
        if (competitor)
            m_entries.back().competitor = *competitor;
        return false;
    };
    if (m_options.flights) {
        // The block opens before the read, so that rows follow it live.
        if (!m_options.rank)
            startBlock(format.flightsBegin(log));
        finder.emplace(m_options.flightRules);
        // To tell one log from another, at a speed near a read's: SHA-256
        // would add a third to a fly-off's time, so it is taken only where
        // the rows carry it (--sha256), and then tells the logs apart too.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        constexpr auto fast = QCryptographicHash::Blake2b_256;
#else
        constexpr auto fast = QCryptographicHash::Md5;
#endif
        QCryptographicHash digest(m_options.sha256 ? QCryptographicHash::Sha256 : fast);
        QCryptographicHash records(fast);
        m_reader.setDigest(m_options.rank ? &digest : nullptr);
        m_reader.setRecordDigest(m_options.rank ? &records : nullptr);
        result = m_reader.flights(fd, m_out, format, log, *finder, &interrupt,
            m_options.rank || m_options.window.any() ? std::function<bool(const Flight &)>(keep)
                                                     : std::function<bool(const Flight &)>(),
            m_options.phasesTable);
        m_reader.setDigest(nullptr);
        m_reader.setRecordDigest(nullptr);
        if (m_options.rank && result.validRecords > 0)
            m_digests.push_back({digest.result(), records.result(), log});
        // Several flights of one log in the window: each is marked.
        for (std::size_t i = entriesBefore; i < m_entries.size(); ++i) {
            m_entries[i].ofLog = m_entries.size() - entriesBefore;
            if (m_options.sha256)
                m_entries[i].logSha256 = digest.result().toHex();
        }
    } else if (m_options.summary) {
        result = m_reader.summarize(fd, m_out, summary, &interrupt);
    } else if (m_options.withLog) {
        result = m_reader.reportWithLog(fd, m_out, format, format.logField(log), &interrupt);
    } else {
        result = m_reader.report(fd, m_out, format, &interrupt);
    }
    terminal.leave();
    claim.release();
    if (!isStdin)
        ::close(fd);
    outcome.error = result.readError;
    outcome.stop = result.writeError != 0;
    // What was read before a read error is still summed up; its message
    // follows.
    if (!outcome.stop && (outcome.error == 0 || result.gotBytes)) {
        const bool windowed = m_options.window.any();
        if (m_options.flights && !m_options.rank)
            write(format.flightsEnd(windowed ? kept : finder->flights(), finder->spikes(),
                m_options.flightRules.roundMaxSeconds != 0, windowed ? keptMaxes : finder->maxes()));
        else if (m_options.summary)
            startBlock(format.summary(log, summary));
    }
    // After a write error, Ctrl-C changes nothing: the run ends by it.
    outcome.interrupted = interrupt.end() && !outcome.stop;
    return outcome;
}

void LogRun::writeFlyOff(unsigned rosterSettings)
{
    if (!m_options.rank)
        return;
    // The juniors' ranking: the others' rows out before any is placed.
    if (m_options.onlyJuniors)
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                            [](const FlyOffEntry &entry) { return !entry.competitor.junior; }),
            m_entries.end());
    rankFlyOff(m_entries);
    rankJuniors(m_entries);
    const FlightRules &rules = m_options.flightRules;
    const unsigned settings = fieldSettings(rules) | fieldWithRank | rosterSettings
        | (m_options.notes ? fieldWithNotes : 0U) | (m_options.sha256 ? fieldWithSha256 : 0U);
    if (!m_options.html) {
        write(m_options.format->flyOff(m_entries, settings));
        return;
    }
    ResultsPage page;
    page.header = m_options.round;
    page.rules = rules;
    page.window = m_options.window;
    // By the name it is found under, not the path it was started by.
    QByteArrayList arguments = m_options.arguments;
    if (!arguments.isEmpty())
        arguments.front() = "altlog";
    page.command = shellLines(arguments);
    page.maker = QStringLiteral("altlog " ALTLOG_VERSION);
    write(htmlFlyOff(m_entries, settings, page));
}

namespace {

std::string sameLog(const char *first, const char *second, const char *what = "the same log")
{
    return (shownName(first) + " and " + shownName(second) + " hold " + what).toStdString();
}

} // namespace

std::string LogRun::sameLogs() const
{
    // The same bytes first: a copy is told as one, whatever else matches.
    for (std::size_t i = 0; i < m_digests.size(); ++i)
        for (std::size_t j = i + 1; j < m_digests.size(); ++j)
            if (m_digests[i].bytes == m_digests[j].bytes)
                return sameLog(m_digests[i].log, m_digests[j].log);
    for (std::size_t i = 0; i < m_digests.size(); ++i)
        for (std::size_t j = i + 1; j < m_digests.size(); ++j)
            if (m_digests[i].records == m_digests[j].records)
                return sameLog(
                    m_digests[i].log, m_digests[j].log, "the same flights: the same valid records, in other bytes");
    return {};
}

std::string namedTwice(const std::vector<const char *> &logs)
{
    std::vector<std::pair<struct stat, const char *>> files;
    bool standardInput = false;
    for (const char *log : logs) {
        if (std::strcmp(log, "-") == 0) {
            if (standardInput)
                return "standard input (-) is named twice: it can be read once";
            standardInput = true;
            continue;
        }
        // One that cannot be looked at is reported when it is read.
        struct stat st;
        if (::stat(log, &st) != 0)
            continue;
        for (const auto &[seen, name] : files)
            if (seen.st_dev == st.st_dev && seen.st_ino == st.st_ino)
                return sameLog(name, log);
        files.emplace_back(st, log);
    }
    return {};
}

void LogRun::startBlock(const QByteArray &text)
{
    if (!m_firstBlock)
        write(m_options.format->blockSeparator);
    m_firstBlock = false;
    write(text);
}

// A failed write shows at the next flush, which stops the run.
void LogRun::write(const QByteArray &text)
{
    m_out.writeLines(text.constData(), std::size_t(text.size()));
}
