// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGTAB_H
#define LOGTAB_H

#include "LinkSettings.h"
#include "LogModel.h"

#include <QWidget>
#include <memory>

class FlightChart;
class LiveLink;
class QTimer;
class QDoubleSpinBox;
class QLabel;
class QCheckBox;
class QSpinBox;
class QSplitter;
class QTableView;
class FlightsTableModel;
class SummaryTableModel;

// One log in its tab: the chart, and beside it the heights of the flights
// rule, the flights and the summary.
class LogTab : public QWidget
{
    Q_OBJECT

public:
    // A live line this long without a byte is quiet: its held record is
    // shown provisionally.
    static constexpr int quietMilliseconds = 2000;

    // path is the log's name as it was opened: exports carry it.
    LogTab(QString path, std::unique_ptr<LogModel> model, QWidget *parent = nullptr);
    ~LogTab() override;

    [[nodiscard]] const QString &path() const { return m_path; }
    // The log's name as a flier reads it: its file's name, or "standard
    // input" for "-".
    [[nodiscard]] QString name() const;
    // Read from a FIFO, a device or a pipe: no path gives its bytes again.
    [[nodiscard]] bool isStream() const { return m_stream; }
    void setStream(bool stream) { m_stream = stream; }
    // SHA-256 of the log's bytes, by which the logbook knows it; empty
    // until known (a live log's, once its connection ends).
    [[nodiscard]] const QByteArray &digest() const { return m_digest; }
    // The bytes read, as many as the digest covers.
    [[nodiscard]] qint64 bytes() const { return m_bytes; }
    void setDigest(QByteArray digest, qint64 bytes)
    {
        m_digest = std::move(digest);
        m_bytes = bytes;
    }
    [[nodiscard]] FlightChart *chart() const { return m_chart; }
    // The counts line under the table, as the flier reads it.
    [[nodiscard]] QString countsText() const;
    [[nodiscard]] const LogModel &model() const { return *m_model; }
    // The settings its flights' columns depend on: a maximum, a launch
    // window.
    [[nodiscard]] unsigned fieldSettings() const;
    [[nodiscard]] QTableView *flightsTable() const { return m_flights; }
    [[nodiscard]] QTableView *summaryTable() const { return m_summary; }
    [[nodiscard]] QDoubleSpinBox *aboveBox() const { return m_above; }
    [[nodiscard]] QDoubleSpinBox *spikeBox() const { return m_spike; }
    [[nodiscard]] QSpinBox *maxBox() const { return m_max; }
    [[nodiscard]] QSpinBox *launchBox() const { return m_launch; }
    [[nodiscard]] QSpinBox *signatureBox() const { return m_signature; }
    [[nodiscard]] QCheckBox *phasesBox() const { return m_phases; }

    // The heights of the rule, in tenths, and the round's maximum: the
    // flights and spikes anew.
    void setRules(FlightRules rules);

    // Reads the device settings name as it sends into this tab's model,
    // which must be empty, with every byte captured into a new file in the
    // settings' capture folder. False, with why in refusal, if the device
    // cannot be opened.
    bool connectLink(const LinkSettings &settings, LinkRefusal &refusal);
    // The tab's connection, or nullptr for a log read from a file.
    [[nodiscard]] LiveLink *link() const { return m_link.get(); }
    // What the status bar says of the connection: the port, its speed, the
    // bytes and records received, and how it ended.
    [[nodiscard]] QString liveStatus() const;
    // Ends the connection: the tab keeps what arrived, as a log.
    void disconnectLink();
    // Where the received bytes are kept, as the user reads it: the capture,
    // or why it stopped and that the rest is in memory.
    [[nodiscard]] QString keptNote() const;
    // What the tab itself says of its connection, and keeps saying: how it
    // ended, and a capture that stopped; empty when there is nothing to say.
    [[nodiscard]] QString liveNote() const;

    // The flight whose first airborne record is firstRecord among the
    // valid ones (or, for -1, the first that starts at seconds) chosen in
    // the table and shown; false when there is none.
    bool showFlightFrom(qint64 firstRecord, std::uint32_t seconds);
    // The flights chosen in the table, in the table's order; empty for none.
    [[nodiscard]] std::vector<std::size_t> selectedFlights() const;

    // The files a user saves, as altlog writes them.
    [[nodiscard]] QByteArray csvRecords() const { return m_model->csvRecords(); }
    [[nodiscard]] QByteArray csvFlights() const;

signals:
    // The log's flights changed: found anew with other heights or maximum,
    // or more arrived on its port.
    void flightsChanged();
    // Records arrived on the port, or the connection ended: liveStatus()
    // has news.
    void liveChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The panel widened, if it must be, to show the flights' first columns.
    void fitPanel();
    void fillFlights();
    void showCounts();
    void fillSummary();
    void rulesEdited();
    // The tables and the chart after records arrived, at most ten times a
    // second however fast they come.
    void showArrived();

    QString m_path;
    bool m_stream = false;
    QByteArray m_digest;
    qint64 m_bytes = 0;
    std::unique_ptr<LogModel> m_model;
    FlightChart *m_chart;
    QSplitter *m_splitter = nullptr;
    QDoubleSpinBox *m_above;
    QDoubleSpinBox *m_spike;
    QSpinBox *m_max;
    QSpinBox *m_launch;
    QSpinBox *m_signature;
    QCheckBox *m_phases;
    QLabel *m_note; // a live tab's end and its capture
    QLabel *m_counts;
    FlightsTableModel *m_flightsModel;
    SummaryTableModel *m_summaryModel;
    QTableView *m_flights;
    QTableView *m_summary;
    std::unique_ptr<LiveLink> m_link;
    std::size_t m_flightsShown = 0; // for a live log: flights the others heard of
    QTimer *m_arrived = nullptr;
    QTimer *m_quiet = nullptr;
};

#endif
