/*
 * Condenses a conversion audit into a Loss_Summary_struct, words that summary as one line of text,
 * and carries it to JSON and back. The functions keep no state: fromAudit or fromJson fills the
 * struct, and lostText, reasonsText and toJson only read it. toJson and fromJson share their key
 * strings, so a key changed in one has to change in the other.
 */
#include "CLossSummary.h"

#include "CConversionAudit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CLossSummary", text);
}

} // namespace

// reasonsText compares reason codes with this text to drop the total that the counts per type
// already give.
const char CLossSummary::unknownTypeReason[] = "unknown-type";

// The counts come from the audit's own totals and tables, not from the object list, which is cut
// short: with 350 objects lost, `lost` is 350 while `objects` holds the first 200.
Loss_Summary_struct CLossSummary::fromAudit(const CConversionAudit &audit)
{
    Loss_Summary_struct loss;
    const Audit_Totals_struct totals = audit.totals();
    loss.lost = totals.lost;
    loss.techUnbound = totals.techUnbound;
    loss.byReason = audit.lostByReason();
    loss.byUnknownType = audit.lostByUnknownType();
    for (const Audit_Entry_struct &entry : audit.entries()) {
        if (entry.outcome != AuditOutcome::Lost)
            continue;
        // Tested before the append, so the list never exceeds keptObjects; the next lost entry
        // ends the loop.
        if (loss.objects.size() >= keptObjects)
            break;
        // Filled by position in the member order of Loss_Object_struct; swapping two neighbours of
        // one type, such as page and typeIndex, would still compile.
        loss.objects.append(
            {entry.page, entry.typeIndex, entry.tag, entry.line, entry.reason, entry.message});
    }
    return loss;
}

QString CLossSummary::reasonsText(const Loss_Summary_struct &loss)
{
    QStringList parts;
    for (const auto &type : loss.byUnknownType)
        parts << tr("unknown type %1: %2").arg(type.first).arg(type.second);
    // With types 7777: 2 and 9999: 3, the reason "unknown-type" with 5 is passed over, as it would
    // count the same objects twice.
    for (const auto &reason : loss.byReason) {
        if (reason.first != QLatin1String(unknownTypeReason))
            parts << QStringLiteral("%1: %2").arg(reason.first).arg(reason.second);
    }
    return parts.join(QStringLiteral(", "));
}

QString CLossSummary::lostText(const Loss_Summary_struct &loss)
{
    const QString count = loss.lost == 1 ? tr("1 object") : tr("%1 objects").arg(loss.lost);
    const QString reasons = reasonsText(loss);
    // Both texts go in by one arg() call, so a "%1" inside the reasons is not taken for a
    // placeholder.
    return reasons.isEmpty() ? count : tr("%1 \u2014 %2").arg(count, reasons);
}

QJsonObject CLossSummary::objectToJson(const Loss_Object_struct &object)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("page"), object.page);
    entry.insert(QStringLiteral("type"), object.typeIndex);
    entry.insert(QStringLiteral("tag"), object.tag);
    entry.insert(QStringLiteral("line"), object.line);
    entry.insert(QStringLiteral("reason"), object.reason);
    entry.insert(QStringLiteral("message"), object.message);
    return entry;
}

QJsonObject CLossSummary::toJson(const Loss_Summary_struct &loss, bool withObjects)
{
    QJsonArray reasons;
    for (const auto &reason : loss.byReason)
        reasons.append(QJsonObject {
            {QStringLiteral("reason"), reason.first}, {QStringLiteral("count"), reason.second}});
    QJsonArray types;
    for (const auto &type : loss.byUnknownType)
        types.append(QJsonObject {
            {QStringLiteral("type"), type.first}, {QStringLiteral("count"), type.second}});
    QJsonObject object;
    object.insert(QStringLiteral("lost"), loss.lost);
    object.insert(QStringLiteral("byReason"), reasons);
    object.insert(QStringLiteral("byUnknownType"), types);
    object.insert(QStringLiteral("techUnbound"), loss.techUnbound);
    // Without the objects the key is absent, and fromJson then gives an empty list while the
    // counts stay complete.
    if (withObjects) {
        QJsonArray objects;
        for (const Loss_Object_struct &entry : loss.objects)
            objects.append(objectToJson(entry));
        object.insert(QStringLiteral("objects"), objects);
    }
    return object;
}

// Nothing is reported for a missing key or a value of another type: numbers become 0, texts and
// arrays empty.
Loss_Summary_struct CLossSummary::fromJson(const QJsonObject &object)
{
    Loss_Summary_struct loss;
    loss.lost = object.value(QStringLiteral("lost")).toInt();
    loss.techUnbound = object.value(QStringLiteral("techUnbound")).toInt();
    for (const QJsonValue &value : object.value(QStringLiteral("byReason")).toArray()) {
        const QJsonObject reason = value.toObject();
        loss.byReason.append({reason.value(QStringLiteral("reason")).toString(),
            reason.value(QStringLiteral("count")).toInt()});
    }
    for (const QJsonValue &value : object.value(QStringLiteral("byUnknownType")).toArray()) {
        const QJsonObject type = value.toObject();
        loss.byUnknownType.append({type.value(QStringLiteral("type")).toInt(),
            type.value(QStringLiteral("count")).toInt()});
    }
    for (const QJsonValue &value : object.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject entry = value.toObject();
        loss.objects.append({entry.value(QStringLiteral("page")).toInt(),
            entry.value(QStringLiteral("type")).toInt(),
            entry.value(QStringLiteral("tag")).toString(),
            entry.value(QStringLiteral("line")).toInt(),
            entry.value(QStringLiteral("reason")).toString(),
            entry.value(QStringLiteral("message")).toString()});
    }
    return loss;
}
