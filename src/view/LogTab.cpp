// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogTab.h"

#include "FlightChart.h"
#include "FlightFields.h"
#include "FlightsTableModel.h"
#include "LiveLink.h"
#include "LiveSource.h"
#include "SummaryTableModel.h"
#include "TableView.h"
#include "TextFormat.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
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

const QString splitterKey = QStringLiteral("tab/splitter");

} // namespace

LogTab::LogTab(QString path, std::unique_ptr<LogModel> model, QWidget *parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_model(std::move(model))
    , m_chart(new FlightChart(this))
    , m_above(heightBox(m_model->rules().aboveTenths, this))
    , m_spike(heightBox(m_model->rules().spikeTenths, this))
    , m_max(new QSpinBox(this))
    , m_launch(new QSpinBox(this))
    , m_signature(new QSpinBox(this))
    , m_phases(new QCheckBox(tr("climb, glide, lift, dt"), this))
    , m_note(new QLabel(this))
    , m_counts(new QLabel(this))
    , m_flightsModel(new FlightsTableModel(this))
    , m_summaryModel(new SummaryTableModel(this))
    , m_flights(tableView(m_flightsModel, this))
    , m_summary(tableView(m_summaryModel, this))
{
    auto *panel = new QWidget(this);
    // A live tab's own word on how it ended and where its bytes are: it
    // stays, where the status bar's is wiped by the next hover.
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("QLabel { color: #8a1c1c; font-weight: bold; }"));
    m_note->hide();
    auto *heights = new QFormLayout;
    heights->addRow(tr("In the air from (above the ground)"), m_above);
    heights->addRow(tr("Spike (a lone jump of more than)"), m_spike);
    // The round's maximum, as --max takes it; 0 for none.
    m_max->setRange(0, int(maxRoundMaxSeconds));
    m_max->setSpecialValueText(tr("none"));
    m_max->setValue(int(m_model->rules().roundMaxSeconds));
    m_max->setKeyboardTracking(false);
    heights->addRow(tr("Max (s)"), m_max);
    // The launch window, as --launch takes it; 0 for none.
    m_launch->setRange(0, int(maxLaunchSeconds));
    m_launch->setSpecialValueText(tr("none"));
    m_launch->setValue(int(m_model->rules().launchSeconds));
    m_launch->setKeyboardTracking(false);
    m_launch->setToolTip(tr("The launch height is the highest record from a flight's start to this many seconds "
                            "after it: the motor run plus ten seconds, or ten for a hand or catapult launch."));
    heights->addRow(tr("Launch (s)"), m_launch);
    // The raises a round asks before a launch, as --signature takes them;
    // 0 counts none. The raise and the window are the round's, or the
    // defaults.
    m_signature->setRange(0, int(maxSignatureWanted));
    m_signature->setSpecialValueText(tr("none"));
    m_signature->setValue(int(m_model->rules().signatureWanted));
    m_signature->setKeyboardTracking(false);
    m_signature->setToolTip(tr("The raises the round asks for before each launch: the model lifted on the ground "
                               "and lowered again, each a tick on the chart, counted for the jury."));
    heights->addRow(tr("Signature (raises)"), m_signature);
    // A trimmer compares flights by their glide's sink; lift and the
    // dethermaliser are shaded apart on the chart.
    m_phases->setChecked(m_model->rules().phases);
    m_phases->setToolTip(tr("Each flight cut into its climb, glide, lift and dethermaliser: the glide's sink in m/s, "
                            "the time in lift, and where the dethermaliser came down, as altlog --phases gives them."));
    heights->addRow(tr("Phases"), m_phases);
    auto *side = new QVBoxLayout(panel);
    side->addLayout(heights);
    side->addWidget(m_note);
    side->addWidget(m_counts);
    side->addWidget(new QLabel(tr("Flights"), panel));
    side->addWidget(m_flights, 2);
    side->addWidget(new QLabel(tr("Summary"), panel));
    side->addWidget(m_summary, 3);

    auto *splitter = new QSplitter(this);
    m_splitter = splitter;
    splitter->addWidget(m_chart);
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    // The chart first, most of the width the flight's; the panel wide
    // enough for the flights' first columns at 1024 wide. Where the user
    // last put it, once moved.
    splitter->setSizes({620, 400});
    splitter->restoreState(QSettings().value(splitterKey).toByteArray());
    connect(splitter, &QSplitter::splitterMoved, this,
        [splitter] { QSettings().setValue(splitterKey, splitter->saveState()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_above, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_spike, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_max, QOverload<int>::of(&QSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_launch, QOverload<int>::of(&QSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_signature, QOverload<int>::of(&QSpinBox::valueChanged), this, &LogTab::rulesEdited);
    connect(m_phases, &QCheckBox::toggled, this, &LogTab::rulesEdited);
    // A flight chosen, like a zoom or a pan, stops a live tab following the
    // newest record until View ▸ Follow.
    connect(m_flights->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto rows = m_flights->selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
            m_chart->stopFollowing();
            m_chart->showFlight(std::size_t(rows.first().row()));
        }
    });
    // A click on the row already chosen zooms back to its flight.
    connect(m_flights, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_chart->stopFollowing();
        m_chart->showFlight(std::size_t(index.row()));
    });

    m_chart->setModel(m_model.get());
    fillFlights();
    fillSummary();
}

LogTab::~LogTab()
{
    // The link writes into the model: it ends first.
    m_link.reset();
    // The chart and the table go with the tab, but not before they let go
    // of the model.
    m_chart->setModel(nullptr);
    m_flightsModel->setFlights(nullptr);
}

void LogTab::rulesEdited()
{
    // What the tab does not show, the raise and the signature's window,
    // stays as the round set it.
    FlightRules rules = m_model->rules();
    rules.aboveTenths = int(std::lround(m_above->value() * 10));
    rules.spikeTenths = int(std::lround(m_spike->value() * 10));
    rules.roundMaxSeconds = std::uint32_t(m_max->value());
    rules.launchSeconds = std::uint32_t(m_launch->value());
    rules.signatureWanted = std::uint32_t(m_signature->value());
    rules.phases = m_phases->isChecked();
    if (rules.signatureWanted == 0)
        rules.signatureSeconds = 0;
    else if (rules.signatureSeconds == 0)
        rules.signatureSeconds = defaultSignatureSeconds;
    // A raise as high as a flight's start would start a flight: below it,
    // or none where no raise fits below it.
    if (rules.signatureSeconds != 0 && rules.raiseTenths >= rules.aboveTenths) {
        rules.raiseTenths = rules.aboveTenths - 1;
        if (rules.raiseTenths < minRaiseTenths)
            rules.signatureSeconds = rules.signatureWanted = 0;
    }
    setRules(rules);
}

void LogTab::setRules(FlightRules rules)
{
    m_model->setRules(rules);
    const QSignalBlocker blockAbove(m_above), blockSpike(m_spike), blockMax(m_max), blockLaunch(m_launch),
        blockSignature(m_signature), blockPhases(m_phases);
    m_above->setValue(rules.aboveTenths / 10.0);
    m_spike->setValue(rules.spikeTenths / 10.0);
    m_max->setValue(int(rules.roundMaxSeconds));
    m_launch->setValue(int(rules.launchSeconds));
    m_signature->setValue(int(rules.signatureWanted));
    m_phases->setChecked(rules.phases);
    m_chart->modelChanged();
    fillFlights();
    emit flightsChanged();
}

bool LogTab::showFlightFrom(qint64 firstRecord, std::uint32_t seconds)
{
    long flight = -1;
    if (firstRecord >= 0) {
        // Known by its first airborne record: two flights of a clock that
        // restarted share a start second, never a record.
        const long track = m_model->trackIndexOfValid(std::size_t(firstRecord));
        flight = track < 0 ? -1 : m_model->flightOfTrack(std::size_t(track));
    } else {
        const auto &flights = m_model->flights();
        for (std::size_t i = 0; flight < 0 && i < flights.size(); ++i)
            if (flights[i].startSeconds == seconds)
                flight = long(i);
    }
    if (flight < 0)
        return false;
    m_flights->selectRow(int(flight));
    m_flights->scrollTo(m_flightsModel->index(int(flight), 0));
    return true;
}

QString LogTab::name() const
{
    // A port by its device's name: "pts/0", not "0".
    if (m_link)
        return m_link->settings().shortName();
    return m_path == QLatin1String("-") ? tr("standard input") : QFileInfo(m_path).fileName();
}

unsigned LogTab::fieldSettings() const
{
    return ::fieldSettings(m_model->rules());
}

std::vector<std::size_t> LogTab::selectedFlights() const
{
    const QModelIndexList rows = m_flights->selectionModel()->selectedRows();
    std::vector<std::size_t> flights(std::size_t(rows.size()));
    std::transform(
        rows.begin(), rows.end(), flights.begin(), [](const QModelIndex &index) { return std::size_t(index.row()); });
    std::sort(flights.begin(), flights.end());
    return flights;
}

QByteArray LogTab::csvFlights() const
{
    return m_model->csvFlights(QFile::encodeName(m_path));
}

bool LogTab::connectLink(const LinkSettings &settings, LinkRefusal &refusal)
{
    auto opened = std::make_unique<LiveLink>(makeLiveSource(settings), *m_model);
    if (!opened->open(refusal))
        return false;
    m_link = std::move(opened);
    m_arrived = new QTimer(this);
    m_arrived->setSingleShot(true);
    m_arrived->setInterval(100);
    connect(m_arrived, &QTimer::timeout, this, &LogTab::showArrived);
    // Two seconds without a byte: the record held back for the spike check
    // is shown provisionally, so that a finished download shows its last
    // record and its landing without a disconnect.
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(quietMilliseconds);
    connect(m_quiet, &QTimer::timeout, this, [this] {
        m_model->settle();
        showArrived();
    });
    connect(m_link.get(), &LiveLink::received, this, [this] {
        if (!m_arrived->isActive())
            m_arrived->start();
        m_quiet->start();
    });
    connect(m_link.get(), &LiveLink::failed, this, [this] {
        m_arrived->stop();
        m_quiet->stop();
        showArrived();
    });
    emit liveChanged();
    return true;
}

void LogTab::disconnectLink()
{
    if (!m_link || !m_link->isOpen())
        return;
    m_link->close();
    m_arrived->stop();
    m_quiet->stop();
    showArrived();
}

void LogTab::showArrived()
{
    QElapsedTimer took;
    took.start();
    // In place: the rows found since are added, the summary's few rows
    // filled again, and the chart drawn over the same range or, until the
    // user moves it, over all that arrived.
    const bool none = m_flightsModel->rowCount() == 0;
    bool provisional = false;
    // Apart: the arguments' order is unspecified, and the call sets it.
    auto shownAfter = m_model->flightsShownAfter(provisional);
    m_flightsModel->grow(std::move(shownAfter), provisional);
    // The columns were sized with no row: once, by the first.
    if (none && m_flightsModel->rowCount() > 0)
        m_flights->resizeColumnsToContents();
    // The row in the air reads wider than the rows that landed ("in the
    // air, provisional"): widened for it, as the view sizes a column, never
    // narrowed.
    if (const int landed = m_flightsModel->columnOf("landed");
        landed >= 0 && std::size_t(m_flightsModel->rowCount()) > m_model->flights().size()) {
        const int was = m_flights->columnWidth(landed);
        m_flights->resizeColumnToContents(landed);
        if (m_flights->columnWidth(landed) < was)
            m_flights->setColumnWidth(landed, was);
    }
    showCounts();
    fillSummary();
    m_chart->appended();
    // Following, the newest flight's row stays in view.
    if (!m_chart->userMoved() && m_flightsModel->rowCount() > 0)
        m_flights->scrollToBottom();
    const QString note = liveNote();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // At most ten times a second, and never more than half the interface
    // thread's time: a redraw of a log with steps back everywhere costs
    // tens of milliseconds.
    m_arrived->setInterval(std::max(100, int(2 * took.elapsed())));
    emit liveChanged();
    if (m_model->flights().size() != m_flightsShown) {
        m_flightsShown = m_model->flights().size();
        emit flightsChanged();
    }
}

QString LogTab::liveStatus() const
{
    if (!m_link)
        return {};
    QString counts = tr("%1 at %2 baud: %3 bytes, %4 records received")
                         .arg(m_link->path())
                         .arg(m_link->baud())
                         .arg(m_link->bytes())
                         .arg(m_model->summary().records);
    const QString kept = keptNote();
    if (m_link->isOpen())
        return m_link->captureWhole() ? counts : tr("%1; %2").arg(counts, kept);
    if (!m_link->failure().isEmpty())
        return tr("%1: %2; %3, and the tab keeps what arrived").arg(m_link->path(), m_link->failure(), kept);
    return tr("%1; disconnected, %2").arg(counts, kept);
}

QString LogTab::keptNote() const
{
    if (!m_link)
        return {};
    // Never that every byte is kept unless the capture holds them all.
    if (m_link->captureWhole())
        return tr("every byte is kept in %1").arg(m_link->capturePath());
    return tr("%1; what it does not hold is kept in memory until you save it (File ▸ Save received log)")
        .arg(m_link->captureFailure());
}

QString LogTab::liveNote() const
{
    if (!m_link)
        return {};
    QStringList lines;
    if (!m_link->isOpen())
        lines << (m_link->failure().isEmpty() ? tr("Disconnected.") : tr("Ended: %1.").arg(m_link->failure()));
    if (!m_link->captureWhole())
        lines << keptNote();
    return lines.join(QLatin1Char('\n'));
}

void LogTab::fillFlights()
{
    const auto &flights = m_model->flights();
    // One reset, and the columns sized once from the rows that the header
    // samples, whatever the number of flights.
    m_flightsModel->setFlights(&flights, fieldSettings());
    m_flights->resizeColumnsToContents();
    fitPanel();
    showCounts();
}

void LogTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once laid out at its size.
    QTimer::singleShot(0, this, &LogTab::fitPanel);
}

void LogTab::fitPanel()
{
    // What a flier reads first: the flight to its height, and with a
    // maximum whether it was flown and the height there; the chart keeps
    // 45 % of the width.
    const int maxed = m_flightsModel->columnOf("height_at_max");
    widenToShow(m_splitter, 1, m_flights, maxed >= 0 ? maxed : m_flightsModel->columnOf("max_height"), 0.55);
}

void LogTab::showCounts()
{
    // altlog -F's closing line, and a flight not over yet beside the
    // flights: "8 flights and one in the air, 2 spikes".
    QString counts = text(textFlightsEnd(
        m_model->flights().size(), m_model->spikeCount(), m_model->rules().roundMaxSeconds != 0, m_model->maxCount())
                              .trimmed());
    bool provisional = false;
    if (const auto shown = m_model->flightsShownAfter(provisional); !shown.empty()) {
        const auto comma = counts.indexOf(QLatin1Char(','));
        counts.insert(comma < 0 ? counts.size() : comma,
            !provisional               ? tr(" and one in the air")
                : shown.size() > 1     ? tr(" and %1 more, provisionally").arg(shown.size())
                : shown.back()->landed ? tr(" and one landed, provisionally")
                                       : tr(" and one in the air, provisionally"));
    }
    m_counts->setText(counts);
}

QString LogTab::countsText() const
{
    return m_counts->text();
}

void LogTab::fillSummary()
{
    m_summaryModel->setSummary(m_model->summary(), m_model->spikeCount());
    m_summary->resizeColumnsToContents();
}
