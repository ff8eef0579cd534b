// SPDX-License-Identifier: GPL-3.0-or-later

#include "LoadQueue.h"

#include "PortClaim.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

// One log being read: filled by the reading thread, taken over by the
// queue once the thread has ended.
struct LoadJob
{
    QString path;
    std::unique_ptr<LogModel> model;
    QString openError; // the log could not be opened
    LoadResult result;
    qint64 size = 0; // 0 when unknown: a FIFO or a device
    LoadCanceller cancel;
    std::atomic<qint64> bytes {0};
};

namespace {

bool isPort(const QString &path)
{
    return isSerialPort(QFile::encodeName(path).toStdString());
}

} // namespace

LoadQueue::LoadQueue(QObject *parent)
    : QObject(parent)
    , m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &LoadQueue::showProgress);
}

LoadQueue::~LoadQueue()
{
    m_queue.clear();
    if (!m_thread)
        return;
    m_job->cancel.cancel();
    disconnect(m_thread, nullptr, this, nullptr);
    // A cancelled read ends at once, but for a read of a regular file on a
    // disk that hangs: then the thread is left to the process's end, which
    // is near, rather than keeping a closed window's process alive. It holds
    // its job, never the queue.
    if (m_thread->wait(QDeadlineTimer(200)))
        delete m_thread;
}

void LoadQueue::add(const QStringList &paths)
{
    m_queue += paths;
    if (!m_thread)
        startNext();
}

void LoadQueue::cancel()
{
    if (m_job)
        m_job->cancel.cancel();
}

void LoadQueue::stop()
{
    m_queue.clear();
    cancel();
}

bool LoadQueue::isBusy() const
{
    return m_thread || !m_queue.isEmpty();
}

bool LoadQueue::isWaiting() const
{
    return m_job && m_job->cancel.waiting();
}

void LoadQueue::startNext()
{
    // A terminal is a logger's line: read live, not to an end it may never
    // have.
    while (!m_queue.isEmpty() && isPort(m_queue.first()))
        emit portFound(m_queue.takeFirst());
    if (m_queue.isEmpty()) {
        m_progressTimer->stop();
        emit idle();
        return;
    }
    m_job = std::make_shared<LoadJob>();
    m_job->path = m_queue.takeFirst();
    const QFileInfo info(m_job->path);
    m_job->size = info.isFile() && m_job->path != QLatin1String("-") ? info.size() : 0;
    std::shared_ptr<LoadJob> job = m_job;
    // The open too happens off this thread: a FIFO waits in it for its writer.
    m_thread = QThread::create([job] {
        job->model = std::make_unique<LogModel>();
        job->result = loadPath(
            job->path, *job->model, job->cancel, job->openError, [&job](qint64 bytes) { job->bytes = bytes; });
    });
    connect(m_thread, &QThread::finished, this, &LoadQueue::finish);
    emit started(m_job->path, m_job->size);
    emit status(tr("Reading %1…").arg(m_job->path), 0);
    m_progressTimer->start();
    m_thread->start();
}

int LoadQueue::progressOf(qint64 bytes, qint64 size)
{
    return size > 0 ? int(std::min(bytes, size) * progressSteps / size) : 0;
}

void LoadQueue::showProgress()
{
    if (!m_job)
        return;
    if (m_job->size > 0) {
        emit progressed(progressOf(m_job->bytes, m_job->size));
        return;
    }
    // A FIFO or a pipe may wait long for its writer: say it waits, not only
    // that it reads.
    const QString name = m_job->path == QLatin1String("-") ? tr("standard input") : m_job->path;
    const qint64 bytes = m_job->bytes;
    emit status(
        bytes == 0 ? tr("Waiting for data on %1…").arg(name) : tr("Reading %1: %2 bytes so far…").arg(name).arg(bytes),
        0);
}

void LoadQueue::finish()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    const std::shared_ptr<LoadJob> job = std::move(m_job);
    if (!job->openError.isEmpty()) {
        emit failed(tr("%1: %2").arg(job->path, job->openError));
    } else if (job->result.cancelled) {
        emit status(tr("Reading %1 was cancelled").arg(job->path), 0);
    } else {
        LoadedLog log {job->path, std::move(job->model), job->result};
        emit loaded(log);
        const LoadResult &result = job->result;
        const QString where = job->path == QLatin1String("-") ? tr("standard input") : job->path;
        // What was read stays: a damaged card still has its flights.
        if (!result.error.isEmpty())
            emit failed(tr("%1: %2; showing what was read before the error").arg(where, result.error));
        else if (result.bytes == 0)
            emit status(result.stream ? tr("%1: nothing arrived before its end").arg(where)
                                      : tr("%1: the file is empty").arg(where),
                0);
        else
            emit status(tr("Read %1").arg(job->path), 5000);
    }
    startNext();
}
