// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTDIALOG_H
#define PORTDIALOG_H

#include <QDialog>
#include <cstdint>

class QComboBox;

// Port ▸ Connect: the serial ports the system lists, with their description
// and maker where known, or any device path typed in (pseudo-terminals are
// not listed, but open by path), and the speed, from the standard rates.
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    // Proposes path, or the first port listed, at baud.
    PortDialog(const QString &path, std::uint32_t baud, QWidget *parent = nullptr);

    [[nodiscard]] QString path() const;
    [[nodiscard]] std::uint32_t baud() const;
    [[nodiscard]] QComboBox *portBox() const { return m_port; }
    [[nodiscard]] QComboBox *speedBox() const { return m_speed; }

private:
    QComboBox *m_port;
    QComboBox *m_speed;
};

#endif
