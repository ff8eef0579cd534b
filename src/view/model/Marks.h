// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef MARKS_H
#define MARKS_H

#include <QCoreApplication>
#include <QStringList>

class LogModel;
struct ViewRecord;

// The two marks a flier sets on a log's track, A and B, to measure between
// them: each a place among the log's valid records, which a change of the
// heights leaves where it is, and the readout of what lies between. A value
// over the model's records; a chart draws it, a test drives it.
class Marks
{
    Q_DECLARE_TR_FUNCTIONS(Marks)

public:
    // Clears the marks. The model must outlive the marks or be unset.
    void setModel(const LogModel *model);

    // Mark which (0 for A, 1 for B) as a place among the valid records;
    // -1 for none.
    [[nodiscard]] long at(int which) const { return m_marks[which]; }
    void set(int which, long validIndex);
    void clear();
    // A click's mark, which the double click it begins takes back.
    void click(int which, long validIndex);
    void undoClick();

    // The model's heights changed: the marks found anew in the track. A mark
    // whose record became a spike is cleared; the letters of those cleared.
    QStringList modelChanged();

    // The record a mark names, if it is on the track; its place there, or -1.
    [[nodiscard]] const ViewRecord *record(int which) const;
    [[nodiscard]] long trackIndex(int which) const { return m_track[which]; }

    // Each mark's clock time and altitude, then with both the time, the
    // height and the mean rate between them; empty with no mark.
    [[nodiscard]] const QStringList &readoutLines() const { return m_readout; }
    // The same as one text.
    [[nodiscard]] QString readout() const { return m_readout.join(QLatin1Char('\n')); }

private:
    // Once per change of a mark or of the model: a record's place in the
    // track is a pass over the spike bits.
    void find();
    [[nodiscard]] QStringList measure() const;
    // Whether no reset of the clock lies between the two marks: they lie in
    // one piece of the track, whose continued clock never steps back.
    [[nodiscard]] bool sameRun(int first) const;

    const LogModel *m_model = nullptr;
    long m_marks[2] = {-1, -1};
    long m_track[2] = {-1, -1};
    QStringList m_readout;
    // What the last click changed.
    int m_clicked = -1;
    long m_clickedWas = -1;
};

#endif
