// SPDX-License-Identifier: GPL-3.0-or-later

#include "RoundDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

// Lets the jury edit a round's heading, roster and rules. The constructor fills the fields from
// the setup given and ties the rule fields to their check box; setup() reads the fields back into
// a new FlyOffSetup. Nothing is stored here, so the caller takes setup() after the dialog is
// accepted and saves it if wanted. Heights are metres in the fields and tenths of a metre in the
// rules, converted on the way in and out.
RoundDialog::RoundDialog(const FlyOffSetup &setup, QWidget *parent)
    : QDialog(parent)
    , m_contest(new QLineEdit(setup.header.contest, this))
    , m_class(new QLineEdit(setup.header.contestClass, this))
    , m_round(new QLineEdit(setup.header.round, this))
    , m_date(new QLineEdit(setup.header.date, this))
    , m_jury(new QPlainTextEdit(setup.header.jury.join(QLatin1Char('\n')), this))
    , m_roster(new QLineEdit(setup.rosterPath, this))
    , m_setRules(new QCheckBox(tr("Read every open log, and each log opened later, with these"), this))
    , m_max(new QSpinBox(this))
    , m_above(new QDoubleSpinBox(this))
    , m_spike(new QDoubleSpinBox(this))
    , m_launch(new QSpinBox(this))
    , m_signature(new QSpinBox(this))
    , m_signatureWindow(new QSpinBox(this))
    , m_raise(new QDoubleSpinBox(this))
{
    setWindowTitle(tr("Fly-off round"));
    m_class->setPlaceholderText(tr("F1A"));
    m_round->setPlaceholderText(tr("Fly-off 1"));
    m_jury->setPlaceholderText(tr("One judge a line"));
    // Tab moves on to the next field instead of putting a tab character into a judge's name.
    m_jury->setTabChangesFocus(true);
    m_jury->setMaximumHeight(90);
    m_roster->setPlaceholderText(tr("none: logs are named by their files"));
    m_roster->setClearButtonEnabled(true);
    auto *choose = new QPushButton(tr("Choose..."), this);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("The competitors' roster"), m_roster->text(),
            tr("Spreadsheet as CSV (*.csv *.txt);;All files (*)"));
        // A cancelled file dialog returns an empty string, and the path already there stays.
        if (!file.isEmpty())
            m_roster->setText(file);
    });
    // Made without a parent; the form takes it over when it is added as a row below.
    auto *roster = new QHBoxLayout;
    roster->addWidget(m_roster, 1);
    roster->addWidget(choose);

    // With no rules set, the fields still show the defaults, ready for when the box is ticked.
    const FlightRules rules = setup.rules.value_or(FlightRules());
    m_setRules->setChecked(setup.rules.has_value());
    // The range comes before the value: a spin box starts with a top of 99, and a maximum of 300 s
    // set first would be cut to 99.
    m_max->setRange(0, int(maxRoundMaxSeconds));
    // The special text replaces the number at the lowest value, so 0 reads as "none".
    m_max->setSpecialValueText(tr("none"));
    m_max->setSuffix(tr(" s"));
    m_max->setValue(int(rules.roundMaxSeconds));
    m_launch->setRange(0, int(maxLaunchSeconds));
    m_launch->setSpecialValueText(tr("none"));
    m_launch->setSuffix(tr(" s"));
    m_launch->setValue(int(rules.launchSeconds));
    for (QDoubleSpinBox *height : {m_above, m_spike}) {
        // Decimals come first, because a range is rounded to the decimals in force when it is set.
        height->setDecimals(1);
        height->setRange(minHeightTenths / 10.0, maxHeightTenths / 10.0);
        height->setSingleStep(0.5);
        height->setSuffix(tr(" m"));
    }
    m_above->setValue(rules.aboveTenths / 10.0);
    m_spike->setValue(rules.spikeTenths / 10.0);
    m_signature->setRange(0, int(maxSignatureWanted));
    m_signature->setSpecialValueText(tr("none"));
    m_signature->setSuffix(tr(" raises"));
    m_signature->setValue(int(rules.signatureWanted));
    m_signatureWindow->setRange(int(minSignatureSeconds), int(maxSignatureSeconds));
    m_signatureWindow->setSuffix(tr(" s before the start"));
    // A window of 0 seconds, as load() leaves it when no raise fits, is below this field's range,
    // so the default is shown instead.
    m_signatureWindow->setValue(int(rules.signatureSeconds ? rules.signatureSeconds : defaultSignatureSeconds));
    m_raise->setDecimals(1);
    m_raise->setRange(minRaiseTenths / 10.0, maxRaiseTenths / 10.0);
    m_raise->setSingleStep(0.1);
    m_raise->setSuffix(tr(" m or more"));
    m_raise->setValue(rules.raiseTenths / 10.0);
    // A raise as high as a flight's start would start a flight.
    const auto raiseBelowAbove
        = [this] { m_raise->setMaximum(std::min(maxRaiseTenths / 10.0, m_above->value() - 0.1)); };
    // Called once by hand, since the start height was set before the connection below and its
    // signal has passed.
    raiseBelowAbove();
    connect(m_above, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, raiseBelowAbove);
    for (QWidget *rule :
        std::initializer_list<QWidget *> {m_max, m_above, m_spike, m_launch, m_signature, m_signatureWindow, m_raise}) {
        // toggled() tells only of changes, so the first state is set directly.
        rule->setEnabled(m_setRules->isChecked());
        connect(m_setRules, &QCheckBox::toggled, rule, &QWidget::setEnabled);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(tr("Contest"), m_contest);
    form->addRow(tr("Class"), m_class);
    form->addRow(tr("Round"), m_round);
    form->addRow(tr("Date"), m_date);
    form->addRow(tr("Jury"), m_jury);
    form->addRow(tr("Roster"), roster);
    // Added without a label, the check box spans both columns above the rules it switches.
    form->addRow(m_setRules);
    form->addRow(tr("Max"), m_max);
    form->addRow(tr("In the air from"), m_above);
    form->addRow(tr("Spike"), m_spike);
    form->addRow(tr("Launch window"), m_launch);
    form->addRow(tr("Signature"), m_signature);
    form->addRow(tr("Signature window"), m_signatureWindow);
    form->addRow(tr("A raise"), m_raise);
    form->addRow(buttons);
}

// Reads the fields as they stand, whether or not the dialog was accepted. Texts are trimmed, so a
// field with only spaces counts as empty.
FlyOffSetup RoundDialog::setup() const
{
    FlyOffSetup setup;
    setup.header.contest = m_contest->text().trimmed();
    setup.header.contestClass = m_class->text().trimmed();
    setup.header.round = m_round->text().trimmed();
    setup.header.date = m_date->text().trimmed();
    // Blank lines are dropped: "Anna", an empty line and " Bo " give the two judges "Anna" and
    // "Bo".
    for (const QString &line : m_jury->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            setup.header.jury << line.trimmed();
    setup.rosterPath = m_roster->text().trimmed();
    // Unticked, the result has no rules, whatever the disabled fields still show.
    if (m_setRules->isChecked()) {
        FlightRules rules;
        rules.roundMaxSeconds = std::uint32_t(m_max->value());
        rules.launchSeconds = std::uint32_t(m_launch->value());
        // Rounded rather than cut, as a product in floating point may fall just short of the whole
        // tenth: 2.3 m must give 23, not 22.
        rules.aboveTenths = int(std::lround(m_above->value() * 10));
        rules.spikeTenths = int(std::lround(m_spike->value() * 10));
        rules.signatureWanted = std::uint32_t(m_signature->value());
        // With no signature wanted, the window and raise keep their defaults, as load() leaves
        // them. A window taken from its field here would differ from the one loaded back, and
        // FlyOffSetup::save() would return false.
        if (rules.signatureWanted != 0) {
            rules.signatureSeconds = std::uint32_t(m_signatureWindow->value());
            rules.raiseTenths = int(std::lround(m_raise->value() * 10));
        }
        setup.rules = rules;
    }
    return setup;
}
