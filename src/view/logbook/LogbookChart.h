// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKCHART_H
#define LOGBOOKCHART_H

#include "LogbookPoints.h"

#include <QtCharts/QChartView>
#include <vector>

class QSqlDatabase;
struct LogbookQuery;

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

// The logbook's chart: one chosen number of the flights a query finds,
// over their date, a series a model. Hovering a point names its flight; a
// click chooses it.
class LogbookChart : public QChartView
{
    Q_OBJECT

public:
    // The numbers it can show, by their fields' keys.
    static const std::vector<const char *> &numberKeys();
    // A number's name as a flier reads it, with its unit.
    static QString numberName(const char *key);

    explicit LogbookChart(QWidget *parent = nullptr);

    // The query's flights that have key; false, with the reason, if the
    // logbook cannot be read.
    bool show(const QSqlDatabase &db, const LogbookQuery &query, const char *key, QString &reason);
    [[nodiscard]] const std::vector<LogbookPoint> &points() const { return m_points->points(); }
    // The names of the series, a model's each, in order.
    [[nodiscard]] QStringList seriesNames() const;
    // What hovering the point of flight says; empty for none.
    [[nodiscard]] QString describe(qint64 flight) const;
    // Where a flight's point is, in the view; a null point for none.
    [[nodiscard]] QPoint placeOf(qint64 flight) const;

signals:
    void flightChosen(qint64 flight);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int flightAt(const QPoint &at) const;

    LogbookPoints *m_points;
    QString m_connection; // the logbook's, for describing a flight
    const char *m_key = nullptr;
};

#endif
