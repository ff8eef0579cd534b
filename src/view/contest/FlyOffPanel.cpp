// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffPanel.h"

#include "FlyOffTableModel.h"
#include "RoundDialog.h"
#include "TableView.h"

#include <QFileInfo>
#include <QPushButton>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace {

// A start window's end as typed: empty for none; false for what is no time.
bool windowEnd(const QString &text, std::optional<std::uint32_t> &end)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        end.reset();
        return true;
    }
    std::uint32_t seconds = 0;
    if (!parseClockTime(trimmed.toLatin1().constData(), seconds))
        return false;
    end = seconds;
    return true;
}

} // namespace

FlyOffPanel::FlyOffPanel(QWidget *parent)
    : QWidget(parent)
    , m_round(std::make_unique<FlyOffRound>(std::vector<FlyOffLog>(), StartWindow()))
    , m_from(new QLineEdit(this))
    , m_to(new QLineEdit(this))
    , m_roundLabel(new QLabel(this))
    , m_message(new QLabel(this))
    , m_model(new FlyOffTableModel(this))
    , m_table(tableView(m_model, this))
{
    for (QLineEdit *edit : {m_from, m_to}) {
        edit->setPlaceholderText(tr("h:mm:ss"));
        edit->setClearButtonEnabled(true);
        edit->setMaximumWidth(120);
        // Both fields go through setWindow together, since either edit needs the whole window
        // checked again. The setText calls there do not emit editingFinished, so the slot does not
        // call itself.
        connect(edit, &QLineEdit::editingFinished, this, [this] { setWindow(m_from->text(), m_to->text()); });
    }
    m_from->setToolTip(tr("The first start time of the round, as the logger's clock reads it; empty for none."));
    m_to->setToolTip(tr("The last start time of the round; empty for none. Earlier than From: across midnight."));
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(tr("Start window from"), this));
    head->addWidget(m_from);
    head->addWidget(new QLabel(tr("to"), this));
    head->addWidget(m_to);
    head->addSpacing(16);
    auto *roundButton = new QPushButton(tr("Round..."), this);
    roundButton->setToolTip(tr("The contest, the round, the jury, the roster, and the rules for every log"));
    connect(roundButton, &QPushButton::clicked, this, [this] {
        RoundDialog dialog(m_setup, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Applied before the signal, so whoever hears setupChosen finds the panel already on the
        // new setup. The signal goes out even when the roster fails to read, because the result of
        // setSetup is not looked at here. A setup given by calling setSetup directly emits no
        // setupChosen.
        setSetup(dialog.setup());
        emit setupChosen(m_setup);
    });
    head->addWidget(roundButton);
    head->addWidget(m_roundLabel, 1);
    m_roundLabel->setWordWrap(true);
    m_message->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(head);
    layout->addWidget(m_message);
    layout->addWidget(m_table, 1);
    // With no logs yet this puts the round's request to open some into the message line.
    rankAgain();
}

FlyOffPanel::~FlyOffPanel()
{
    // The model is a child widget's object, deleted by the QWidget base only after the members are
    // gone. Without this it would outlive m_round and still point at it.
    m_model->setRound(nullptr);
}

void FlyOffPanel::setLogs(std::vector<FlyOffLog> logs)
{
    m_logs = std::move(logs);
    rankAgain();
}

bool FlyOffPanel::setWindow(const QString &from, const QString &to)
{
    StartWindow window;
    // Both ends are parsed before either is judged, so both fields get their trimmed text back.
    // When both are wrong the message names From: with From "10:00:00" and To "abc", it names To
    // and quotes "abc".
    const bool fromTime = windowEnd(from, window.from), toTime = windowEnd(to, window.to);
    m_from->setText(from.trimmed());
    m_to->setText(to.trimmed());
    // A ranking under the window before would look like this one's.
    m_windowError.clear();
    if (!fromTime || !toTime)
        m_windowError = tr("The start window's %1 \"%2\" is not a clock time such as 10:05:00: nothing is ranked "
                           "until it is.")
                            .arg(fromTime ? tr("To") : tr("From"), fromTime ? to.trimmed() : from.trimmed());
    // Stored even when an end failed to parse, that end then being left as StartWindow makes it.
    // m_windowError keeps such a window from ranking anything.
    m_window = window;
    rankAgain();
    return m_windowError.isEmpty();
}

bool FlyOffPanel::setSetup(const FlyOffSetup &setup)
{
    m_setup = setup;
    // Cleared first, so that neither an empty path nor a failed read leaves the competitors or the
    // error of the roster before.
    m_roster = Roster();
    m_rosterError.clear();
    if (!m_setup.rosterPath.isEmpty()) {
        m_roster = Roster::read(m_setup.rosterPath);
        if (!m_roster.isValid())
            m_rosterError = (m_roster.unreadable() ? tr("The roster %1 cannot be read: %2.")
                                                   : tr("The roster %1 cannot be used: %2."))
                                .arg(QFileInfo(m_setup.rosterPath).fileName(), m_roster.error());
    }
    showSetup();
    rankAgain();
    // Tells of the roster alone: the round may still be refused for its logs or its window when
    // this is true.
    return m_rosterError.isEmpty();
}

void FlyOffPanel::showSetup()
{
    QStringList parts;
    for (const QString &part :
        {m_setup.header.contest, m_setup.header.contestClass, m_setup.header.round, m_setup.header.date})
        if (!part.isEmpty())
            parts << part;
    if (!m_setup.rosterPath.isEmpty())
        parts << tr("roster %1").arg(QFileInfo(m_setup.rosterPath).fileName());
    // Heights are kept in tenths, so 25 reads 2.5 m. The launch part is left out when its seconds
    // are 0, and %4 is then filled with an empty string.
    if (m_setup.rules)
        parts << tr("every log: max %1 s, in the air from %2 m, spike %3 m%4")
                     .arg(m_setup.rules->roundMaxSeconds)
                     .arg(m_setup.rules->aboveTenths / 10.0, 0, 'f', 1)
                     .arg(m_setup.rules->spikeTenths / 10.0, 0, 'f', 1)
                     .arg(m_setup.rules->launchSeconds ? tr(", launch %1 s").arg(m_setup.rules->launchSeconds)
                                                       : QString());
    m_roundLabel->setText(parts.join(QStringLiteral(" · ")));
}

QString FlyOffPanel::message() const
{
    return m_message->text();
}

void FlyOffPanel::rankAgain()
{
    // The model lets go of the round before it goes.
    m_model->setRound(nullptr);
    // The round takes one refusal, and the window's error goes before the roster's. A roster that
    // failed hands over an empty path, so the round does not carry the file's name as a roster in
    // use.
    m_round = std::make_unique<FlyOffRound>(m_logs, m_window, m_windowError.isEmpty() ? m_rosterError : m_windowError,
        m_roster, m_rosterError.isEmpty() ? m_setup.rosterPath : QString(), m_setup.header);
    // The model gets a bare pointer, good until the next ranking or the destructor, both of which
    // take it back before the round goes.
    m_model->setRound(m_round.get());
    m_table->resizeColumnsToContents();
    if (!m_round->refusal().isEmpty()) {
        m_message->setText(m_round->refusal());
        // The same refusal can come from several rankings in a row, as when logs are opened one by
        // one; it is kept once.
        if (!m_refusals.contains(m_round->refusal()))
            m_refusals << m_round->refusal();
        // The refusals stay gathered until a ranking succeeds.
        return;
    }
    const FlyOffCounts counts = countFlyOff(m_round->entries());
    m_message->setText(m_round->entries().empty()
            ? tr("No flight starts in the window.")
            : tr("%1 ranked, %2 unproven (the timekeeper's time decides), %3 without the maximum.")
                  .arg(counts.ranked)
                  .arg(counts.unproven)
                  .arg(counts.withoutMax));
    // The list is emptied before any slot runs, so a slot that sets off another ranking does not
    // get the same refusals again. A window without flights counts as ranked too.
    if (!m_refusals.isEmpty())
        emit rankedAfter(std::exchange(m_refusals, {}));
}
