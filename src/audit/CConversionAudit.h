#ifndef CCONVERSIONAUDIT_H
#define CCONVERSIONAUDIT_H

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QVector>

// What became of every object of the input in one conversion run.
//
// Every "SDE" element under the pages, at any depth (containers, unfolded
// views, composites, substation composites, tables), gets exactly one entry
// with one outcome:
//   Written  it became an output element of its own (`element`, `outputId`);
//   Merged   it was written inside another output element (`outputId` is
//            the id of that element: a point inside its bus, a part inside
//            its composite);
//   Lost     nothing of it reached the output (`reason`, a stable code, and
//            `message`, a sentence for people).
// Objects the run made itself (points at free line ends, hidden conductors)
// are listed apart as Created. Each technological block is listed with
// whether it was bound to recorded equipment.
//
// At the end of a run the converter checks that
//     input objects = written + merged + lost
// and records a violation as an error in the diagnostics.
enum class AuditOutcome { Pending, Written, Merged, Lost };

struct Audit_Entry_struct
{
    int page = -1; // index of the page, from 0
    int typeIndex = 0; // Modus type index
    QString tag; // "sTag" as read, may be empty
    int line = 0; // line of the "SDE" element in the input, 0 when unknown
    AuditOutcome outcome = AuditOutcome::Pending;
    QString element; // Written: the output element ("Object", "Conductor", ...)
    QString outputId; // Written: its id; Merged: the id of the element holding it
    QString reason; // Lost: stable code, e.g. "unknown-type"
    QString message; // Lost: one sentence
};

struct Audit_Created_struct
{
    int page = -1;
    QString kind; // "point", "hidden-conductor"
    QString outputId;
};

struct Audit_Tech_struct
{
    int page = -1;
    int typeIndex = 0;
    QString tag; // of the object holding the block
    int line = 0;
    bool bound = false;
    QString equipment; // bound: the equipment identifier
    QString rtid; // the identifier that was looked up
};

struct Audit_Totals_struct
{
    int input = 0;
    int written = 0;
    int merged = 0;
    int lost = 0;
    int pending = 0; // entries given no outcome: always 0 in a sound run
    int created = 0;
    int techBound = 0;
    int techUnbound = 0;
};

class CConversionAudit
{
public:
    static constexpr int formatVersion = 1;
    // Stable reason codes of lost objects (README, "The conversion audit").
    static constexpr const char *reasonUnknownType = "unknown-type";

    void clear();
    void beginRun(const QString &inputPath, const QString &outputPath);

    // Entries are addressed by the index addInput returns.
    int addInput(int page, int typeIndex, const QString &tag, int line);
    void markWritten(int entry, const QString &element, const QString &outputId);
    void markMerged(int entry, const QString &intoId);
    void markLost(int entry, const QString &reason, const QString &message);
    // Gives every entry still without an outcome the outcome Lost.
    void markPendingLost(const QString &reason, const QString &message);
    void addCreated(int page, const QString &kind, const QString &outputId);
    void addTechBlock(const Audit_Tech_struct &block);

    const QVector<Audit_Entry_struct> &entries() const { return entryList; }
    // The "sTag" an entry was registered with when it equals tag, so that a
    // reader keeps one text for both; otherwise tag as a text of its own.
    QString sharedTag(int entry, QStringView tag) const;
    const QVector<Audit_Created_struct> &created() const { return createdList; }
    const QVector<Audit_Tech_struct> &techBlocks() const { return techList; }
    QString inputPath() const { return input; }
    QString outputPath() const { return output; }

    Audit_Totals_struct totals() const;
    // Lost objects per reason code, in the order the reasons first occur.
    QVector<QPair<QString, int>> lostByReason() const;
    // Lost objects per unknown type index, in the order the types first occur.
    QVector<QPair<int, int>> lostByUnknownType() const;
    // False, with a sentence naming the first such object, when an entry was
    // given no outcome (input = written + merged + lost fails exactly then).
    bool checkInvariant(QString *problem = nullptr) const;

    // The audit as one JSON document (see README, "The conversion audit").
    QByteArray toJson() const;
    static bool fromJson(const QByteArray &json, CConversionAudit *audit, QString *errorText);
    static QString outcomeName(AuditOutcome outcome);

    // Off only to measure what the audit costs: nothing is recorded, the
    // converter skips its walk of the input, and the audit stays empty.
    bool enabled = true;

private:
    bool isValidEntry(int entry) const;
    template<typename Key, typename KeyOf> QVector<QPair<Key, int>> countLost(KeyOf keyOf) const;

    QString input;
    QString output;
    QVector<Audit_Entry_struct> entryList;
    QVector<Audit_Created_struct> createdList;
    QVector<Audit_Tech_struct> techList;
};

#endif // CCONVERSIONAUDIT_H
