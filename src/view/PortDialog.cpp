// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortDialog.h"

#include "LineSpeeds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtSerialPort/QSerialPortInfo>
#include <iterator>

// Builds a form in which the two combo boxes are the only state: an item's text is for reading,
// its data is the value handed back. The constructor lists the ports and rates, preselects what
// the caller proposes, and wires the buttons to accept and reject. Once the dialog is accepted,
// path() and baud() work the answer out from whatever the boxes show at that moment.
PortDialog::PortDialog(const QString &path, std::uint32_t baud, QWidget *parent)
    : QDialog(parent)
    , m_port(new QComboBox(this))
    , m_speed(new QComboBox(this))
{
    setWindowTitle(tr("Connect to a logger"));
    m_port->setEditable(true);
    // Return in the line must not add the typed text as an item: it would have no data, and path()
    // would find it and return an empty string.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setMinimumContentsLength(40);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QStringList about;
        if (!info.description().isEmpty())
            about << info.description();
        if (!info.manufacturer().isEmpty())
            about << info.manufacturer();
        const QString location = info.systemLocation();
        // A port described as "USB Serial" by maker "Acme" reads "/dev/ttyUSB0 — USB Serial,
        // Acme", while its data stays the bare path.
        m_port->addItem(
            about.isEmpty() ? location : tr("%1 — %2").arg(location, about.join(QStringLiteral(", "))), location);
    }
    // A path typed or remembered stands as it is: the list shows what the
    // system knows, the line takes any device.
    if (!path.isEmpty()) {
        const int listed = m_port->findData(path);
        if (listed >= 0)
            m_port->setCurrentIndex(listed);
        else
            m_port->setEditText(path);
    }
    m_port->lineEdit()->setPlaceholderText(tr("/dev/ttyUSB0"));

    for (const std::uint32_t rate : lineSpeeds)
        m_speed->addItem(QString::number(rate), rate);
    const int speed = m_speed->findData(baud);
    // A rate not in the list falls back to 9600 instead of leaving the box without a choice, from
    // which baud() would read 0.
    m_speed->setCurrentIndex(speed >= 0 ? speed : m_speed->findData(9600U));

    auto *form = new QFormLayout(this);
    form->addRow(tr("&Port"), m_port);
    form->addRow(tr("&Speed (baud)"), m_speed);
    auto *note = new QLabel(tr("8 data bits, no parity, 1 stop bit, no flow control. Every byte received goes to "
                               "a capture file of its own, or, if it cannot be written, stays in memory until saved."),
        this);
    note->setWordWrap(true);
    form->addRow(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Connect"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString PortDialog::path() const
{
    // A listed port's item text carries its description: its data is the
    // path; typed text is the path itself.
    const int listed = m_port->findText(m_port->currentText());
    // Only typed text is trimmed: " /dev/pts/3 " gives "/dev/pts/3".
    return listed >= 0 ? m_port->itemData(listed).toString() : m_port->currentText().trimmed();
}

std::uint32_t PortDialog::baud() const
{
    return m_speed->currentData().toUInt();
}
