// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortController.h"

#include "CaptureJoin.h"
#include "LinkSettings.h"
#include "LiveLink.h"
#include "LogTab.h"
#include "PortClaim.h"
#include "PortDialog.h"
#include "WriteFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Opens serial ports into live tabs and carries their received bytes to files the user can keep. A
// connection starts in choose() or reconnect(), and both end in open(), which makes the tab,
// connects its link and hands the tab over by signal. Later calls work through tab->link(), which
// stays readable after a disconnect, so titles, saving and reconnecting still have a path and
// speed. When tabs are to go, mayClose() gathers unsaved() and quitNote() into one question and
// saves through chooseSaveReceived(). Joining captures stands apart: it works on files alone.
const QString baudKey = QStringLiteral("port/baud");
const QString pathKey = QStringLiteral("port/path");

} // namespace

PortController::PortController(QWidget *window)
    : QObject(window)
    , m_window(window)
{}

std::uint32_t PortController::baud() const
{
    // Zero means unset here and in the settings alike: a missing or unreadable stored value
    // converts to 0 and falls through to the default.
    if (m_baud != 0)
        return m_baud;
    const auto last = QSettings().value(baudKey).toUInt();
    return last != 0 ? last : LinkSettings::defaultBaud;
}

QString PortController::captureFolder()
{
    // The folder is only named here, not created. rescue() takes this path's parent as its first
    // choice, so the last component must stay a folder of its own.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/captures");
}

void PortController::choose()
{
    QSettings settings;
    PortDialog dialog(settings.value(pathKey).toString(), baud(), m_window);
    if (dialog.exec() != QDialog::Accepted || dialog.path().isEmpty())
        return;
    // Stored before the port is checked, so a path that is refused below is still proposed the
    // next time. The speed reaches the settings only once open() succeeds; until then it lives in
    // m_baud.
    settings.setValue(pathKey, dialog.path());
    // The speed chosen is the one to use from now on.
    m_baud = dialog.baud();
    // A path that is no serial port gets its own message: an existing file is pointed to File ▸
    // Open, and a missing one gets the system's text for ENOENT.
    if (!isSerialPort(QFile::encodeName(dialog.path()).toStdString())) {
        const QFileInfo info(dialog.path());
        emit failed(info.exists() ? tr("%1: not a serial port; open it with File ▸ Open").arg(dialog.path())
                                  : tr("%1: %2").arg(dialog.path(), QString::fromLocal8Bit(std::strerror(ENOENT))));
        return;
    }
    open(dialog.path(), dialog.baud());
}

// Success is announced by opened() and then status(). False covers both a refused port and one
// already being read, and only the refusal emits failed().
bool PortController::open(const QString &path, std::uint32_t baud)
{
    // A port is read by one tab at a time.
    m_tabs.removeAll(nullptr);
    // Links are resolved before comparing, so a symbolic link to /dev/ttyUSB0 and that path itself
    // count as one port. The result is empty for a path that does not exist, and the lambda
    // rejects that, since two missing devices would otherwise compare equal.
    const QString device = QFileInfo(path).canonicalFilePath();
    const auto reading = std::find_if(m_tabs.cbegin(), m_tabs.cend(), [&device](const QPointer<LogTab> &live) {
        return !device.isEmpty() && live->link()->isOpen()
            && QFileInfo(live->link()->path()).canonicalFilePath() == device;
    });
    // A tab whose link has ended does not match, so its port can be opened again while the old tab
    // stays as a log.
    if (reading != m_tabs.cend()) {
        emit shown(*reading);
        emit status(tr("%1 is connected in this tab already").arg(path), 0);
        return false;
    }
    auto *live = new LogTab(path, std::make_unique<LogModel>());
    LinkRefusal refusal;
    if (!live->connectLink(LinkSettings {path, baud, captureFolder()}, refusal)) {
        // Nothing else has seen the tab yet: it joins m_tabs and is announced only after
        // connecting, so it can be deleted directly.
        delete live;
        QString message = tr("%1: %2").arg(path, refusal.reason);
        // How a user gets the port, where the user can: the device's own
        // group, dialout on Debian for USB serial adapters, when it may.
        if (refusal.denied) {
            QString advice = QString::fromStdString(refusedPortAdvice(QFile::encodeName(path).toStdString(), EACCES));
            if (!advice.isEmpty()) {
                advice[0] = advice[0].toUpper();
                message += QStringLiteral("\n\n") + advice + QLatin1Char('.');
            }
        }
        emit failed(message);
        return false;
    }
    // Remembered only after the line has opened, so a speed tried on a refused port does not
    // become the stored one.
    QSettings().setValue(baudKey, baud);
    QSettings().setValue(pathKey, path);
    // The list holds guarded pointers and does not own the tabs. One deleted elsewhere turns null
    // and is dropped at the next open(), before the search dereferences the entries.
    m_tabs.append(live);
    // The tab says that it is live, and once it ended, that it did.
    connect(live, &LogTab::liveChanged, this, [this, live] { emit liveNews(live); });
    const LiveLink &link = *live->link();
    // A capture that could not be made does not stop the connection: the tab opens all the same,
    // and its tooltip gives the reason in place of the capture's path.
    emit opened(live, title(live),
        link.captureWhole() ? tr("%1, captured into %2").arg(path, link.capturePath())
                            : tr("%1: %2").arg(path, link.captureFailure()));
    emit status(live->liveStatus(), 0);
    return true;
}

bool PortController::reconnect(LogTab *tab)
{
    // The link is needed for the path and speed, so a tab without one cannot be reconnected.
    if (!tab || !tab->link())
        return false;
    // A port is opened once: the old connection ends before the new one.
    tab->disconnectLink();
    // With the old link still open, the search in open() would find this very tab, bring it to the
    // front and return false. If the port is now refused, the old tab remains, disconnected.
    return open(tab->link()->path(), tab->link()->baud());
}

// This name hides QObject::disconnect inside the class: dropping a signal connection here needs
// the QObject:: prefix.
void PortController::disconnect(LogTab *tab)
{
    if (tab)
        tab->disconnectLink();
}

bool PortController::saveReceived(LogTab *tab, const QString &path)
{
    if (!tab || !tab->link())
        return false;
    QByteArray bytes;
    QString reason;
    if (!tab->link()->receivedBytes(bytes, reason)) {
        emit failed(reason);
        return false;
    }
    if (!writeFile(path, bytes, reason)) {
        emit failed(tr("%1: %2").arg(path, reason));
        return false;
    }
    // Marked only after the write succeeded, and with the size of the copy that was written, so a
    // failed save leaves the bytes counted as unsaved.
    tab->link()->savedUpTo(bytes.size());
    emit status(tr("Wrote %1").arg(path), 5000);
    return true;
}

bool PortController::chooseSaveReceived(LogTab *tab)
{
    if (!tab || !tab->link())
        return false;
    const QString proposed = QDir::homePath() + QLatin1Char('/') + QFileInfo(tab->link()->capturePath()).fileName();
    const QString caption = tr("Save received log from %1").arg(tab->link()->settings().shortName());
    const QString path = m_choosePath ? m_choosePath(caption, proposed)
                                      : QFileDialog::getSaveFileName(m_window, caption, proposed,
                                          tr("Altitude logs (*.log *.LOG *.bin);;All files (*)"));
    // A cancelled dialog gives an empty path and so false, which mayClose() takes as a reason to
    // keep the tabs.
    return !path.isEmpty() && saveReceived(tab, path);
}

// The tab must have a link; unlike the saving methods, this one does not check. It is static and
// emits nothing: the outcome is in the returned text.
QString PortController::rescue(LogTab *tab)
{
    LiveLink &link = *tab->link();
    QByteArray bytes;
    QString reason;
    if (link.receivedBytes(bytes, reason)) {
        const QString name = QStringLiteral("rescued-")
            + captureName(link.path(), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        QStringList folders {QFileInfo(captureFolder()).path(), QDir::homePath(), QDir::tempPath()};
        // Qt gives no temporary folder where TMPDIR names none.
        folders.removeAll(QString());
        for (const QString &folder : folders) {
            const QString path = QDir(folder).filePath(name);
            // A taken name is passed over, never overwritten, and the next folder is tried.
            // Skipping sets no reason, so reason can still be empty after the loop.
            if (!QDir().mkpath(folder) || QFile::exists(path))
                continue;
            if (writeFile(path, bytes, reason)) {
                link.savedUpTo(bytes.size());
                return tr("%1: the bytes kept only in memory were written to %2").arg(link.path(), path);
            }
        }
        // No folder could be made, so no write said why.
        if (reason.isEmpty())
            reason = tr("none of %1 could be written").arg(folders.join(QStringLiteral(", ")));
    }
    return tr("%1: the bytes kept only in memory were lost: %2").arg(link.path(), reason);
}

QString PortController::joinCaptures(QStringList captures, QString &reason)
{
    captures.removeDuplicates();
    if (captures.size() < 2) {
        reason = tr("choose two captures or more to join");
        return {};
    }
    // In the order they were made: each was last written as its connection
    // ended, before the next began.
    std::stable_sort(captures.begin(), captures.end(), [](const QString &a, const QString &b) {
        // Captures with equal times fall back to the order of their paths, so the result does not
        // depend on the order of choosing.
        const QDateTime ta = QFileInfo(a).lastModified(), tb = QFileInfo(b).lastModified();
        return ta != tb ? ta < tb : a < b;
    });
    QByteArray log;
    std::vector<QByteArray> digests;
    for (int i = 0; i < captures.size(); ++i) {
        QFile file(captures[i]);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = tr("%1: %2").arg(captures[i], file.errorString());
            return {};
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            reason = tr("%1: %2").arg(captures[i], file.errorString());
            return {};
        }
        // Each byte once: a capture copied is not a part of its own. (An
        // empty one, of a connection that got nothing, adds nothing.)
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        // One digest is pushed per capture, empty ones included, so a digest's index is also its
        // capture's. If the third matches the first, the message names captures[0] and
        // captures[2]. Duplicate paths went earlier; this finds copies under other names.
        if (const auto twice = std::find(digests.begin(), digests.end(), digest);
            !bytes.isEmpty() && twice != digests.end()) {
            reason = tr("%1 and %2 hold the same bytes: a capture cannot be joined to itself")
                         .arg(captures[int(twice - digests.begin())], captures[i]);
            return {};
        }
        digests.push_back(digest);
        const bool last = i == captures.size() - 1;
        // Only a capture that another follows is trimmed. With b.log written at 9:00 and a.log at
        // 10:00, b.log comes first and is cut to its joined length, and a.log is added whole.
        log += last ? bytes
                    : bytes.left(int(joinedLength(
                        reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()))));
    }
    // Beside the first, never over a file that is there.
    const QFileInfo first(captures.first());
    QString path;
    // The empty path forces the first pass. For b.log it tries b-joined.log, then b-joined-2.log,
    // b-joined-3.log and so on until a name is free.
    for (int n = 1; path.isEmpty() || QFileInfo::exists(path); ++n)
        path = first.dir().filePath(first.completeBaseName()
            + (n == 1 ? QStringLiteral("-joined.log") : QStringLiteral("-joined-%1.log").arg(n)));
    if (!writeFile(path, log, reason)) {
        reason = tr("%1: %2").arg(path, reason);
        return {};
    }
    return path;
}

void PortController::chooseJoin()
{
    const QString caption = tr("Join captures of one session");
    const QStringList captures = m_choosePaths ? m_choosePaths(caption, captureFolder())
                                               : QFileDialog::getOpenFileNames(m_window, caption, captureFolder(),
                                                   tr("Altitude logs (*.log *.LOG *.bin);;All files (*)"));
    if (captures.isEmpty())
        return;
    QString reason;
    const QString path = joinCaptures(captures, reason);
    if (path.isEmpty()) {
        emit failed(reason);
        return;
    }
    emit status(tr("Joined %1 captures into %2").arg(captures.size()).arg(path), 5000);
    emit joined(path);
}

QList<LogTab *> PortController::unsaved(const QList<LogTab *> &tabs)
{
    QList<LogTab *> held;
    // Null tabs and tabs without a link are skipped, and the order is kept, so mayClose() asks for
    // saves in the order of the tabs given.
    for (LogTab *tab : tabs)
        if (tab && tab->link() && tab->link()->unsaved())
            held << tab;
    return held;
}

bool PortController::mayClose(const QList<LogTab *> &tabs, const QString &question, bool ask)
{
    const QList<LogTab *> held = unsaved(tabs);
    const QString notes = quitNote(tabs);
    const QString text = notes.isEmpty() ? question : tr("%1\n\n%2").arg(question, notes);
    // With nothing held and ask unset, no dialog appears. Once bytes are held, the warning below
    // is shown whatever ask says.
    if (held.isEmpty())
        return !ask
            || QMessageBox::question(
                   m_window, tr("altlog-view"), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Yes;
    // Bytes that exist nowhere else: Save is offered first, and going on
    // without them must be chosen.
    const auto answer = QMessageBox::warning(m_window, tr("altlog-view"), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // A save cancelled or failed keeps the tabs, and the bytes with them:
    // no further one is asked for.
    return std::all_of(held.cbegin(), held.cend(), [this](LogTab *tab) { return chooseSaveReceived(tab); });
}

QString PortController::title(const LogTab *tab)
{
    const LiveLink &link = *tab->link();
    const QString name = link.settings().shortName();
    return link.isOpen() ? tr("%1 ●").arg(name) : tr("%1, ended").arg(name);
}

void PortController::release(LogTab *tab)
{
    if (!tab || !tab->link())
        return;
    const LiveLink &link = *tab->link();
    // The capture outlives the tab, and the user hears where it is.
    const bool wasOpen = link.isOpen();
    tab->disconnectLink();
    // Bytes only in memory go with the tab: the user is told, and may save
    // them first.
    const QString kept = link.captureWhole()
        ? tab->keptNote()
        : tr("%1; the bytes kept in memory are lost with the tab").arg(link.captureFailure());
    const QString message
        = wasOpen ? tr("%1: disconnected; %2").arg(link.path(), kept) : tr("%1: %2").arg(link.path(), kept);
    emit status(message, 0);
    emit told(message);
}

QString PortController::quitNote(const QList<LogTab *> &tabs)
{
    QStringList notes;
    for (const LogTab *tab : tabs)
        if (const LiveLink *link = tab->link(); link && (link->isOpen() || link->unsaved()))
            notes << tr("%1: %2").arg(link->path(),
                link->captureWhole() ? tab->keptNote()
                    : link->unsaved()
                    ? tr("%1; the bytes kept in memory are lost unless you save them").arg(link->captureFailure())
                    : tr("%1; the bytes received were saved").arg(link->captureFailure()));
    return notes.join(QLatin1Char('\n'));
}
