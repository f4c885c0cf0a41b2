#ifndef CCONSOLEPROGRESS_H
#define CCONSOLEPROGRESS_H

#include <QObject>
#include <QString>

#include <cstdio>

// A one-line progress bar on a terminal stream; silent when the stream is
// not a terminal, so that logs and pipes get only the summary.
class CConsoleProgress : public QObject
{
    Q_OBJECT

public:
    explicit CConsoleProgress(FILE *stream, const QString &label);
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
};

#endif // CCONSOLEPROGRESS_H
