// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOADQUEUE_H
#define LOADQUEUE_H

#include "LogLoader.h"
#include "LogModel.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QThread;
class QTimer;
struct LoadJob;

// A log read to its end.
struct LoadedLog
{
    QString path;
    std::unique_ptr<LogModel> model;
    LoadResult result;
};

// The logs asked for, read one after another on a thread of their own, so
// that the window stays live; a FIFO that waits for its writer, or a
// terminal, waits where Cancel reaches it. Progress and what the reading
// says come as signals, ten times a second.
class LoadQueue : public QObject
{
    Q_OBJECT

public:
    explicit LoadQueue(QObject *parent = nullptr);
    ~LoadQueue() override;

    // Reads each in turn, after those already asked for.
    void add(const QStringList &paths);
    // Ends the read under way; the next one starts.
    void cancel();
    // Forgets the logs still waiting, and cancels the one being read.
    void stop();
    // True while a log is being read or waits to be.
    [[nodiscard]] bool isBusy() const;
    // True while the log being read waits for its device: for a FIFO, its
    // writer.
    [[nodiscard]] bool isWaiting() const;

    // The steps of progressed(): the bar's range, from 0.
    static constexpr int progressSteps = 1000;
    // bytes read of a log of size, in those steps: all of them at its end.
    [[nodiscard]] static int progressOf(qint64 bytes, qint64 size);

signals:
    // A serial port among the paths: it is read live, not here.
    void portFound(const QString &path);
    // Reading path began; size is its size, or 0 when unknown (a FIFO, a
    // device, standard input).
    void started(const QString &path, qint64 size);
    // Of a log of known size, in progressSteps.
    void progressed(int steps);
    // What the reading has to say, for the status bar; timeout in ms, 0
    // to stay.
    void status(const QString &message, int timeout);
    // A log that could not be opened, or whose read failed, in words.
    void failed(const QString &message);
    // A log read, wholly or up to a read error (log.result says): take
    // its model.
    void loaded(LoadedLog &log);
    // Every log asked for is read, or failed.
    void idle();

private:
    void startNext();
    void finish();
    void showProgress();

    QStringList m_queue;
    QThread *m_thread = nullptr;
    std::shared_ptr<LoadJob> m_job;
    QTimer *m_progressTimer;
};

#endif
