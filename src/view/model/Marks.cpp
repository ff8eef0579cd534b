// SPDX-License-Identifier: GPL-3.0-or-later

#include "Marks.h"

#include "LogModel.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <cmath>

namespace {

// A signed difference: "+25.0", "-10.0", "0.0".
QString signedTenths(int tenths)
{
    return (tenths > 0 ? QStringLiteral("+") : QString()) + QString::number(tenths / 10.0, 'f', 1);
}

QString letter(int which)
{
    return which == 0 ? QStringLiteral("A") : QStringLiteral("B");
}

} // namespace

void Marks::setModel(const LogModel *model)
{
    m_model = model;
    m_marks[0] = m_marks[1] = -1;
    m_clicked = -1;
    find();
}

void Marks::set(int which, long validIndex)
{
    m_marks[which] = validIndex;
    find();
}

void Marks::clear()
{
    m_marks[0] = m_marks[1] = -1;
    m_clicked = -1;
    find();
}

void Marks::click(int which, long validIndex)
{
    m_clicked = which;
    m_clickedWas = m_marks[which];
    set(which, validIndex);
}

void Marks::undoClick()
{
    if (m_clicked >= 0)
        set(m_clicked, m_clickedWas);
    m_clicked = -1;
}

QStringList Marks::modelChanged()
{
    find();
    QStringList cleared;
    for (int which = 0; which < 2; ++which) {
        if (m_marks[which] >= 0 && !record(which)) {
            m_marks[which] = -1;
            cleared << letter(which);
        }
    }
    // A double click must not bring back a mark from before the change.
    m_clicked = -1;
    if (!cleared.isEmpty())
        find();
    return cleared;
}

void Marks::find()
{
    for (int which = 0; which < 2; ++which)
        m_track[which] = m_model && m_marks[which] >= 0 ? m_model->trackIndexOfValid(std::size_t(m_marks[which])) : -1;
    m_readout = measure();
}

const ViewRecord *Marks::record(int which) const
{
    return m_track[which] < 0 ? nullptr : &m_model->track().at(std::size_t(m_track[which]));
}

bool Marks::sameRun(int first) const
{
    const Series &track = m_model->track();
    return track.pieceOf(std::size_t(m_track[first])) == track.pieceOf(std::size_t(m_track[1 - first]));
}

QStringList Marks::measure() const
{
    QStringList lines;
    const ViewRecord *marks[2] = {record(0), record(1)};
    for (int which = 0; which < 2; ++which)
        if (marks[which])
            lines << tr("%1  %2  %3 m")
                         .arg(letter(which), clockTime(marks[which]->stamp()),
                             QString::number(marks[which]->tenths / 10.0, 'f', 1));
    if (!marks[0] || !marks[1])
        return lines;
    // Earlier to later in the log, whichever mark is which: a climb is
    // positive. Times are on the continued clock, which runs on past
    // midnight; where it steps back the clock was reset, and no time
    // between them can be known.
    const int first = m_track[0] <= m_track[1] ? 0 : 1;
    const ViewRecord *a = marks[first], *b = marks[1 - first];
    const int tenths = b->tenths - a->tenths;
    if (!sameRun(first)) {
        lines << tr("Δh %1 m   the clock was reset between the marks").arg(signedTenths(tenths));
        return lines;
    }
    const std::uint32_t seconds = b->seconds - a->seconds;
    QString rate = QStringLiteral("-");
    if (seconds != 0) {
        // Never "-0.00": a rate that rounds to nothing has no sign.
        const double perSecond = std::round(tenths / 10.0 / seconds * 100) / 100;
        rate = QString::number(perSecond == 0 ? 0.0 : perSecond, 'f', 2) + tr(" m/s");
    }
    lines << tr("Δt %1   Δh %2 m   %3").arg(QString::fromLatin1(textDuration(seconds)), signedTenths(tenths), rate);
    return lines;
}
