#ifndef CCONSOLEPROGRESS_H
#define CCONSOLEPROGRESS_H

#include "CProgressPace.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdio>

// A one-line progress bar on a terminal stream, redrawn at most ten times a
// second, with the elapsed time and the time left at the rate so far;
// silent when the stream is not a terminal, so that logs and pipes get only
// the summary, and when it is not `enabled` (--quiet).
class CConsoleProgress : public QObject
{
    Q_OBJECT

public:
    CConsoleProgress(FILE *stream, const QString &label, bool enabled = true);
    ~CConsoleProgress() override;

    bool isActive() const { return active; }
    void finish();

public slots:
    void setProgress(int percent);

private:
    FILE *stream;
    QString label;
    bool active = false;
    bool drawn = false;
    int lastPercent = -1;
    QElapsedTimer clock;
    CProgressPace pace;
};

#endif // CCONSOLEPROGRESS_H
