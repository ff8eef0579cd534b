// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookSettingsDialog.h"

#include "Logbook.h"
#include "LogbookLocation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Asks for the logbook's place as one line of text and closes on OK only when that text can be
// kept. The line is the dialog's whole state: where() trims it, problem() has LogbookLocation
// parse it, and accept() either shows the problem in red or lets QDialog close. The file button
// writes its pick into the same line, so a chosen file and a typed URL pass the same check.
LogbookSettingsDialog::LogbookSettingsDialog(const QString &where, QWidget *parent)
    : QDialog(parent)
    , m_where(new QLineEdit(where, this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(tr("Logbook Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *explained = new QLabel(tr("Keep the logbook in an SQLite file, or on a club's PostgreSQL server:\n"
                                    "  postgresql://[user@]host[:port]/database\n"
                                    "A password goes in ~/.pgpass or a service= entry of ~/.pg_service.conf, never "
                                    "here.\nLeft empty, the logbook is %1.")
                                     .arg(Logbook::defaultPath()),
        this);
    explained->setWordWrap(true);
    layout->addWidget(explained);
    auto *row = new QHBoxLayout;
    m_where->setPlaceholderText(Logbook::defaultPath());
    m_where->setMinimumWidth(420);
    row->addWidget(m_where);
    auto *browse = new QPushButton(tr("&File..."), this);
    connect(browse, &QPushButton::clicked, this, &LogbookSettingsDialog::chooseFile);
    row->addWidget(browse);
    layout->addLayout(row);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A change to the text, typed or set by chooseFile(), clears the last refusal, which was about
    // the text as it stood when OK was pressed.
    connect(m_where, &QLineEdit::textChanged, m_problem, &QLabel::clear);
}

QString LogbookSettingsDialog::where() const
{
    return m_where->text().trimmed();
}

QString LogbookSettingsDialog::problem() const
{
    if (where().isEmpty())
        return {};
    LogbookLocation location;
    QString reason;
    // Only the verdict and the reason are used; the parsed location is dropped, and the caller
    // takes the text from where().
    return LogbookLocation::parse(where(), location, reason)
        ? QString()
        : tr("%1: %2").arg(LogbookLocation::shown(where()), reason);
}

void LogbookSettingsDialog::accept()
{
    // Never kept as typed where it names no logbook, or holds a password.
    const QString wrong = problem();
    if (!wrong.isEmpty()) {
        m_problem->setText(wrong);
        return;
    }
    QDialog::accept();
}

void LogbookSettingsDialog::chooseFile()
{
    // A URL is no path for a file dialog to start from, so text with "://" starts at the default
    // file, as empty text does.
    const QString start
        = where().contains(QLatin1String("://")) || where().isEmpty() ? Logbook::defaultPath() : where();
    // A save dialog lets a file be named that does not exist yet. Nothing is written here, so
    // there is no overwriting to confirm.
    const QString file = QFileDialog::getSaveFileName(this, tr("Logbook File"), start,
        tr("Logbooks (*.sqlite);;All files (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        m_where->setText(file);
}
