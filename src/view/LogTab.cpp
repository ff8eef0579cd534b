// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogTab.h"

#include "CsvFormat.h"
#include "FlightChart.h"
#include "TextFormat.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QDoubleSpinBox *heightBox(int tenths, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    // The heights that --above and --spike take, to a tenth.
    box->setRange(minHeightTenths / 10.0, maxHeightTenths / 10.0);
    box->setDecimals(1);
    box->setSingleStep(1.0);
    box->setValue(tenths / 10.0);
    box->setKeyboardTracking(false);
    return box;
}

QTableWidget *table(const QStringList &headers, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

void setRow(QTableWidget *table, int row, const QStringList &values)
{
    for (int column = 0; column < values.size(); ++column) {
        auto *item = new QTableWidgetItem(values.at(column));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
}

} // namespace

LogTab::LogTab(QString path, std::unique_ptr<LogModel> model, QWidget *parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_model(std::move(model))
    , m_chart(new FlightChart(this))
    , m_above(heightBox(m_model->rules().aboveTenths, this))
    , m_spike(heightBox(m_model->rules().spikeTenths, this))
    , m_counts(new QLabel(this))
    // The columns of altlog -F.
    , m_flights(table({tr("flight"), tr("start"), tr("end"), tr("duration"), tr("at most"), tr("max height"), tr("at"),
                          tr("ground"), tr("landed")},
          this))
    , m_summary(table({tr("field"), tr("value")}, this))
{
    auto *panel = new QWidget(this);
    auto *heights = new QFormLayout;
    heights->addRow(tr("In the air from (above the ground)"), m_above);
    heights->addRow(tr("Spike (a lone jump of more than)"), m_spike);
    auto *side = new QVBoxLayout(panel);
    side->addLayout(heights);
    side->addWidget(m_counts);
    side->addWidget(new QLabel(tr("Flights"), panel));
    side->addWidget(m_flights, 2);
    side->addWidget(new QLabel(tr("Summary"), panel));
    side->addWidget(m_summary, 3);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_chart);
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    // The chart first: most of the width is the flight's.
    splitter->setSizes({900, 420});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_above, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_spike, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_flights, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_flights->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            m_chart->showFlight(std::size_t(rows.first().row()));
    });

    m_chart->setModel(m_model.get());
    fillFlights();
    fillSummary();
}

LogTab::~LogTab()
{
    // The chart goes with the tab, but not before it lets go of the model.
    m_chart->setModel(nullptr);
}

void LogTab::rulesEdited()
{
    setRules(FlightRules {int(std::lround(m_above->value() * 10)), int(std::lround(m_spike->value() * 10))});
}

void LogTab::setRules(FlightRules rules)
{
    m_model->setRules(rules);
    const QSignalBlocker blockAbove(m_above), blockSpike(m_spike);
    m_above->setValue(rules.aboveTenths / 10.0);
    m_spike->setValue(rules.spikeTenths / 10.0);
    m_chart->modelChanged();
    fillFlights();
}

QByteArray LogTab::csvFlights() const
{
    return m_model->csvFlights(QFile::encodeName(m_path));
}

void LogTab::fillFlights()
{
    const auto &flights = m_model->flights();
    m_flights->clearSelection();
    m_flights->setRowCount(int(flights.size()));
    for (std::size_t i = 0; i < flights.size(); ++i) {
        // The values of altlog -F's table, so that both read the same.
        QStringList values;
        for (const QByteArray &value : textFlightFields(flights[i]))
            values << text(value);
        setRow(m_flights, int(i), values);
    }
    m_counts->setText(text(textFlightsEnd(flights.size(), m_model->spikeCount()).trimmed()));
}

void LogTab::fillSummary()
{
    // The fields and values of altlog --summary -f csv, so that both read
    // the same.
    const QList<QByteArray> names = QByteArray(csvSummaryHeader).trimmed().split(',');
    const QList<QByteArray> values = csvSummaryRow(QFile::encodeName(m_path), m_model->summary()).chopped(1).split(',');
    // The log's name may hold commas: take the values from the right.
    const int skip = int(values.size() - names.size());
    m_summary->setRowCount(int(names.size()) - 1);
    for (int i = 1; i < names.size(); ++i) {
        auto *name = new QTableWidgetItem(text(names.at(i)).replace(QLatin1Char('_'), QLatin1Char(' ')));
        m_summary->setItem(i - 1, 0, name);
        const QString value = text(values.at(i + skip));
        auto *item = new QTableWidgetItem(value.isEmpty() ? QStringLiteral("-") : value);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_summary->setItem(i - 1, 1, item);
    }
}
