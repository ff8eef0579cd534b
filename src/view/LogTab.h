// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGTAB_H
#define LOGTAB_H

#include "LogModel.h"

#include <QWidget>
#include <memory>

class FlightChart;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTableView;
class FlightsTableModel;
class SummaryTableModel;

// One log in its tab: the chart, and beside it the heights of the flights
// rule, the flights and the summary.
class LogTab : public QWidget
{
    Q_OBJECT

public:
    // path is the log's name as it was opened: exports carry it.
    LogTab(QString path, std::unique_ptr<LogModel> model, QWidget *parent = nullptr);
    ~LogTab() override;

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] FlightChart *chart() const { return m_chart; }
    [[nodiscard]] const LogModel &model() const { return *m_model; }
    [[nodiscard]] QTableView *flightsTable() const { return m_flights; }
    [[nodiscard]] QTableView *summaryTable() const { return m_summary; }
    [[nodiscard]] QDoubleSpinBox *aboveBox() const { return m_above; }
    [[nodiscard]] QDoubleSpinBox *spikeBox() const { return m_spike; }
    [[nodiscard]] QSpinBox *maxBox() const { return m_max; }

    // The heights of the rule, in tenths, and the round's maximum: the
    // flights and spikes anew.
    void setRules(FlightRules rules);

    // The flights chosen in the table, in the table's order; empty for none.
    [[nodiscard]] std::vector<std::size_t> selectedFlights() const;

    // The files a user saves, as altlog writes them.
    [[nodiscard]] QByteArray csvRecords() const { return m_model->csvRecords(); }
    [[nodiscard]] QByteArray csvFlights() const;

signals:
    // The flights were found anew, with other heights or maximum.
    void rulesChanged();

private:
    void fillFlights();
    void fillSummary();
    void rulesEdited();

    QString m_path;
    std::unique_ptr<LogModel> m_model;
    FlightChart *m_chart;
    QDoubleSpinBox *m_above;
    QDoubleSpinBox *m_spike;
    QSpinBox *m_max;
    QLabel *m_counts;
    FlightsTableModel *m_flightsModel;
    SummaryTableModel *m_summaryModel;
    QTableView *m_flights;
    QTableView *m_summary;
};

#endif
