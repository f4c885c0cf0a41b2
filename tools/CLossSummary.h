#ifndef CLOSSSUMMARY_H
#define CLOSSSUMMARY_H

#include <QPair>
#include <QString>
#include <QVector>

class CConversionAudit;
class QJsonObject;

// One input object that did not reach the output.
struct Loss_Object_struct
{
    int page = -1;
    int typeIndex = 0;
    QString tag;
    int line = 0;
    QString reason; // stable code, e.g. "unknown-type"
    QString message;
};

// What one run lost, in the figures a summary and a batch report show: the
// lost objects per reason and per unknown type, the technological blocks
// left unbound, and the first lost objects themselves.
struct Loss_Summary_struct
{
    int lost = 0;
    QVector<QPair<QString, int>> byReason; // in the order the reasons first occur
    QVector<QPair<int, int>> byUnknownType; // type index -> objects
    int techUnbound = 0;
    QVector<Loss_Object_struct> objects; // the first `CLossSummary::keptObjects`
};

class CLossSummary
{
public:
    // Lost objects kept per file for a report and the batch's record (which
    // every run reads); the whole list is in the file's audit.
    static constexpr int keptObjects = 200;
    static const char unknownTypeReason[];

    static Loss_Summary_struct fromAudit(const CConversionAudit &audit);
    // "5 objects — unknown type 7777: 2, unknown type 9999: 3"; unknown
    // types by index, every other reason by its code.
    static QString lostText(const Loss_Summary_struct &loss);
    // The same table without the count in front.
    static QString reasonsText(const Loss_Summary_struct &loss);

    static QJsonObject toJson(const Loss_Summary_struct &loss, bool withObjects);
    static Loss_Summary_struct fromJson(const QJsonObject &object);
    static QJsonObject objectToJson(const Loss_Object_struct &object);
};

#endif // CLOSSSUMMARY_H
