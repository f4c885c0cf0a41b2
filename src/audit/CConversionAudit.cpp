/*
 * Records the fate of input objects during a conversion, and writes and reads that record as JSON.
 * addInput hands out an index, the mark methods use it to set the outcome, and the totals, the
 * lost counts and the invariant check are worked out from the entry list whenever they are asked
 * for. toJson builds its text by hand from those results and the lists, while fromJson parses with
 * Qt and fills a separate audit before replacing the target. A run starts with beginRun, because
 * it empties the lists and so makes earlier indexes meaningless.
 */
#include "CConversionAudit.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// The JSON text is written by hand: the keys keep the documented order
// (QJsonObject sorts them) and a large audit is written without building a
// document tree of its own.
void appendJsonByte(QByteArray &out, unsigned char c)
{
    // Bytes of 0x80 and above fall through to the default branch unchanged, so a multi-byte UTF-8
    // sequence passed in byte by byte comes out intact.
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += char(c);
        }
    }
}

// Tags, ids and codes are mostly ASCII: those are copied without building
// their UTF-8 form first.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // In the ASCII case each UTF-16 unit is below 0x80 and equals its UTF-8 byte, so the narrowing
    // cast loses nothing. A single character outside ASCII sends the whole text through toUtf8.
    if (ascii) {
        for (const QChar c : text)
            appendJsonByte(out, static_cast<unsigned char>(c.unicode()));
    } else {
        for (const char c : text.toUtf8())
            appendJsonByte(out, static_cast<unsigned char>(c));
    }
    out += '"';
}

// The key is copied without escaping, so it has to be a plain literal with no quotes or
// backslashes. Passing first as true leaves out the separator; each object needs that on its
// opening member, or the text would start with a stray comma.
void appendKey(QByteArray &out, const char *key, bool first)
{
    if (!first)
        out += ", ";
    out += '"';
    out += key;
    out += "\": ";
}

void appendInt(QByteArray &out, const char *key, int value, bool first = false)
{
    appendKey(out, key, first);
    out += QByteArray::number(value);
}

void appendText(QByteArray &out, const char *key, const QString &value, bool first = false)
{
    appendKey(out, key, first);
    appendJsonString(out, value);
}

// An empty value leaves the key out altogether. Nothing is lost on the way back, since fromJson
// turns a missing key into an empty string.
void appendOptionalText(QByteArray &out, const char *key, const QString &value)
{
    if (!value.isEmpty())
        appendText(out, key, value);
}

void appendBool(QByteArray &out, const char *key, bool value, bool first = false)
{
    appendKey(out, key, first);
    out += value ? "true" : "false";
}

// Writes `name: [ item, ... ]` with one item a line.
template<typename List, typename WriteItem>
void appendArray(
    QByteArray &out, const char *name, const List &list, WriteItem writeItem, bool last = false)
{
    out += "  \"";
    out += name;
    out += "\": [";
    // The separator goes before each item except the first, so no comma trails the last one. An
    // empty list stays on one line as [].
    for (int i = 0; i < list.size(); ++i) {
        out += i ? ",\n    {" : "\n    {";
        writeItem(out, list.at(i));
        out += '}';
    }
    out += list.isEmpty() ? "]" : "\n  ]";
    // JSON allows no comma after the final member, so the caller must pass last for the array that
    // closes the document.
    out += last ? "\n" : ",\n";
}

// Where an object entry or a technological block was found in the input.
template<typename Item> void appendLocation(QByteArray &out, const Item &item)
{
    // Page opens the object, hence the true here. Members added after this call must not be marked
    // as first.
    appendInt(out, "page", item.page, true);
    appendInt(out, "type", item.typeIndex);
    appendText(out, "tag", item.tag);
    appendInt(out, "line", item.line);
}

template<typename Item> void readLocation(const QJsonObject &object, Item *item)
{
    item->page = object.value(QLatin1String("page")).toInt(-1);
    item->typeIndex = object.value(QLatin1String("type")).toInt();
    item->tag = object.value(QLatin1String("tag")).toString();
    item->line = object.value(QLatin1String("line")).toInt();
}

AuditOutcome outcomeFromName(const QString &name)
{
    if (name == QLatin1String("written"))
        return AuditOutcome::Written;
    if (name == QLatin1String("merged"))
        return AuditOutcome::Merged;
    if (name == QLatin1String("lost"))
        return AuditOutcome::Lost;
    // An unknown name also ends up as Pending. The caller has to compare the text itself to tell a
    // real "pending" from a misspelt outcome.
    return AuditOutcome::Pending;
}

} // namespace

// Lost entries per key (keyOf answers false for an entry it does not
// count), in the order the keys first occur.
template<typename Key, typename KeyOf>
QVector<QPair<Key, int>> CConversionAudit::countLost(KeyOf keyOf) const
{
    QVector<QPair<Key, int>> counts;
    // Maps a key to its index in counts, which keeps first-occurrence order while avoiding a
    // search per entry. For the lost reasons a, b, a the result is (a, 2), (b, 1).
    QHash<Key, int> position;
    Key key;
    for (const Audit_Entry_struct &e : entryList) {
        // The outcome is tested first, so keyOf runs for lost entries only. It must fill the key
        // whenever it answers true.
        if (e.outcome != AuditOutcome::Lost || !keyOf(e, &key))
            continue;
        const auto found = position.constFind(key);
        if (found == position.constEnd()) {
            position.insert(key, counts.size());
            counts.append(qMakePair(key, 1));
        } else {
            ++counts[found.value()].second;
        }
    }
    return counts;
}

void CConversionAudit::clear()
{
    input.clear();
    output.clear();
    entryList.clear();
    createdList.clear();
    techList.clear();
}

void CConversionAudit::beginRun(const QString &inputPath, const QString &outputPath)
{
    // Clearing comes first because clear() also empties both paths. The enabled flag is left as it
    // was.
    clear();
    input = inputPath;
    output = outputPath;
}

int CConversionAudit::addInput(int page, int typeIndex, const QString &tag, int line)
{
    // The -1 returned while recording is off fails isValidEntry, so callers can pass it on to the
    // mark methods without testing it.
    if (!enabled)
        return -1;
    Audit_Entry_struct entry;
    entry.page = page;
    entry.typeIndex = typeIndex;
    entry.tag = tag;
    entry.line = line;
    entryList.append(entry);
    // The index is the position in the list. It stays valid because entries are only appended
    // until clear() or a read replaces the whole list.
    return entryList.size() - 1;
}

QString CConversionAudit::sharedTag(int entry, QStringView tag) const
{
    // Returning the stored QString shares its character data through Qt's implicit sharing,
    // whereas toString() allocates a new copy.
    if (isValidEntry(entry) && entryList.at(entry).tag == tag)
        return entryList.at(entry).tag;
    return tag.toString();
}

bool CConversionAudit::isValidEntry(int entry) const
{
    return entry >= 0 && entry < entryList.size();
}

// A later mark replaces an earlier one, whatever the outcome was. The mark methods therefore reset
// the fields that belong to the other outcomes, so that no old reason or id stays beside the new
// outcome.
void CConversionAudit::markWritten(int entry, const QString &element, const QString &outputId)
{
    if (!isValidEntry(entry))
        return;
    Audit_Entry_struct &e = entryList[entry];
    e.outcome = AuditOutcome::Written;
    e.element = element;
    e.outputId = outputId;
    e.reason.clear();
    e.message.clear();
}

void CConversionAudit::markMerged(int entry, const QString &intoId)
{
    if (!isValidEntry(entry))
        return;
    Audit_Entry_struct &e = entryList[entry];
    e.outcome = AuditOutcome::Merged;
    e.element.clear();
    // The same field holds the entry's own id when written and the id of the containing element
    // when merged, so it can only be read together with the outcome.
    e.outputId = intoId;
    e.reason.clear();
    e.message.clear();
}

void CConversionAudit::markLost(int entry, const QString &reason, const QString &message)
{
    if (!isValidEntry(entry))
        return;
    Audit_Entry_struct &e = entryList[entry];
    e.outcome = AuditOutcome::Lost;
    e.element.clear();
    e.outputId.clear();
    e.reason = reason;
    e.message = message;
}

// Meant for the point where no more outcomes will follow: entries already marked keep theirs, and
// afterwards checkInvariant finds nothing pending.
void CConversionAudit::markPendingLost(const QString &reason, const QString &message)
{
    for (Audit_Entry_struct &e : entryList) {
        if (e.outcome == AuditOutcome::Pending) {
            e.outcome = AuditOutcome::Lost;
            e.reason = reason;
            e.message = message;
        }
    }
}

void CConversionAudit::addCreated(int page, const QString &kind, const QString &outputId)
{
    if (!enabled)
        return;
    Audit_Created_struct created;
    created.page = page;
    created.kind = kind;
    created.outputId = outputId;
    createdList.append(created);
}

void CConversionAudit::addTechBlock(const Audit_Tech_struct &block)
{
    if (!enabled)
        return;
    techList.append(block);
}

Audit_Totals_struct CConversionAudit::totals() const
{
    Audit_Totals_struct t;
    t.input = entryList.size();
    // Indexed by the enum's numeric value, 0 for Pending up to 3 for Lost. Another enumerator
    // would need a larger array here, or the increment would write past its end.
    int byOutcome[4] = {};
    for (const Audit_Entry_struct &e : entryList)
        ++byOutcome[int(e.outcome)];
    t.pending = byOutcome[int(AuditOutcome::Pending)];
    t.written = byOutcome[int(AuditOutcome::Written)];
    t.merged = byOutcome[int(AuditOutcome::Merged)];
    t.lost = byOutcome[int(AuditOutcome::Lost)];
    t.created = createdList.size();
    for (const Audit_Tech_struct &block : techList) {
        if (block.bound)
            ++t.techBound;
        else
            ++t.techUnbound;
    }
    return t;
}

QVector<QPair<QString, int>> CConversionAudit::lostByReason() const
{
    return countLost<QString>([](const Audit_Entry_struct &e, QString *key) {
        *key = e.reason;
        return true;
    });
}

QVector<QPair<int, int>> CConversionAudit::lostByUnknownType() const
{
    return countLost<int>([](const Audit_Entry_struct &e, int *key) {
        *key = e.typeIndex;
        // The key has already been stored when this answers false, which does no harm because
        // countLost then skips the entry.
        return e.reason == QLatin1String(reasonUnknownType);
    });
}

bool CConversionAudit::checkInvariant(QString *problem) const
{
    // The totals count every entry once, so input = written + merged + lost
    // exactly when no entry is left without an outcome.
    int pending = 0;
    int first = -1;
    for (int i = 0; i < entryList.size(); ++i) {
        // The increment sits behind the outcome test, so it runs for pending entries only. The old
        // value is 0 just once, which fixes first at the earliest of them.
        if (entryList.at(i).outcome == AuditOutcome::Pending && pending++ == 0)
            first = i;
    }
    QString text;
    if (pending > 0) {
        const Audit_Entry_struct &e = entryList.at(first);
        // One arg() call with all five texts replaces the markers in a single pass. With chained
        // calls, a tag containing something like "%5" would be taken for a marker itself.
        text = QCoreApplication::translate("CConversionAudit",
            "The conversion audit has %1 input objects without an outcome "
            "(the first: page %2, type %3, tag \"%4\", line %5).")
                   .arg(QString::number(pending), QString::number(e.page),
                       QString::number(e.typeIndex), e.tag, QString::number(e.line));
    }
    // The text is stored on success too, so a caller's string is emptied rather than left with an
    // older message.
    if (problem)
        *problem = text;
    return text.isEmpty();
}

QByteArray CConversionAudit::toJson() const
{
    // The totals and both lost lists are derived data. They are written for readers of the
    // document, while fromJson ignores them and recomputes from the entries on demand.
    const Audit_Totals_struct t = totals();
    QByteArray out;
    // About 130 bytes an object entry.
    out.reserve(512 + entryList.size() * 130 + techList.size() * 120 + createdList.size() * 50);
    out += "{\n  ";
    appendInt(out, "formatVersion", formatVersion, true);
    out += ",\n  ";
    appendText(out, "input", input, true);
    out += ",\n  ";
    appendText(out, "output", output, true);
    out += ",\n  \"totals\": {";
    appendInt(out, "input", t.input, true);
    appendInt(out, "written", t.written);
    appendInt(out, "merged", t.merged);
    appendInt(out, "lost", t.lost);
    appendInt(out, "created", t.created);
    appendInt(out, "techBound", t.techBound);
    appendInt(out, "techUnbound", t.techUnbound);
    out += "},\n  ";
    appendBool(out, "invariant", checkInvariant(), true);
    out += ",\n";
    appendArray(
        out, "lostByReason", lostByReason(), [](QByteArray &o, const QPair<QString, int> &r) {
            appendText(o, "reason", r.first, true);
            appendInt(o, "count", r.second);
        });
    appendArray(
        out, "lostByUnknownType", lostByUnknownType(), [](QByteArray &o, const QPair<int, int> &r) {
            appendInt(o, "type", r.first, true);
            appendInt(o, "count", r.second);
        });
    appendArray(out, "objects", entryList, [](QByteArray &o, const Audit_Entry_struct &e) {
        appendLocation(o, e);
        appendText(o, "outcome", outcomeName(e.outcome));
        // Each outcome writes only the fields that have a meaning for it. An entry still pending
        // gets its location and outcome alone.
        switch (e.outcome) {
        case AuditOutcome::Written:
            appendOptionalText(o, "element", e.element);
            appendOptionalText(o, "id", e.outputId);
            break;
        case AuditOutcome::Merged:
            appendOptionalText(o, "into", e.outputId);
            break;
        case AuditOutcome::Lost:
            appendOptionalText(o, "reason", e.reason);
            appendOptionalText(o, "message", e.message);
            break;
        case AuditOutcome::Pending:
            break;
        }
    });
    appendArray(out, "created", createdList, [](QByteArray &o, const Audit_Created_struct &c) {
        appendInt(o, "page", c.page, true);
        appendText(o, "kind", c.kind);
        appendText(o, "id", c.outputId);
    });
    appendArray(
        out, "techBlocks", techList,
        [](QByteArray &o, const Audit_Tech_struct &b) {
            appendLocation(o, b);
            appendBool(o, "bound", b.bound);
            // The identifier that was looked up is written for unbound blocks as well, but the
            // equipment only for bound ones.
            if (b.bound)
                appendOptionalText(o, "equipment", b.equipment);
            appendOptionalText(o, "rtid", b.rtid);
        },
        true);
    out += "}\n";
    return out;
}

// Everything is read into a local audit that is assigned at the very end, so a failure at any step
// leaves the caller's audit untouched.
bool CConversionAudit::fromJson(const QByteArray &json, CConversionAudit *audit, QString *errorText)
{
    auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (!audit)
        return fail(QStringLiteral("no audit to read into"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    const int version = root.value(QLatin1String("formatVersion")).toInt(-1);
    // A missing or non-numeric version reads as -1 and is refused here like any other mismatch.
    if (version != formatVersion)
        return fail(QStringLiteral("formatVersion %1 is not %2").arg(version).arg(formatVersion));

    CConversionAudit read;
    // The final assignment copies every member, this flag included, so the target's own setting is
    // carried over first.
    read.enabled = audit->enabled;
    read.input = root.value(QLatin1String("input")).toString();
    read.output = root.value(QLatin1String("output")).toString();
    const QJsonArray objects = root.value(QLatin1String("objects")).toArray();
    read.entryList.reserve(objects.size());
    for (const QJsonValue &value : objects) {
        const QJsonObject o = value.toObject();
        Audit_Entry_struct e;
        readLocation(o, &e);
        const QString outcome = o.value(QLatin1String("outcome")).toString();
        e.outcome = outcomeFromName(outcome);
        // Separates a genuine "pending" from an unrecognised name. The number in the message
        // counts from 0: a bad third object is reported as object 2.
        if (e.outcome == AuditOutcome::Pending && outcome != outcomeName(AuditOutcome::Pending))
            return fail(QStringLiteral("object %1 has the unknown outcome \"%2\"")
                            .arg(read.entryList.size())
                            .arg(outcome));
        e.element = o.value(QLatin1String("element")).toString();
        // Mirrors toJson, which stores this field under "into" for merged entries and under "id"
        // for written ones. The outcome must therefore be known before this line.
        e.outputId
            = o.value(QLatin1String(e.outcome == AuditOutcome::Merged ? "into" : "id")).toString();
        e.reason = o.value(QLatin1String("reason")).toString();
        e.message = o.value(QLatin1String("message")).toString();
        read.entryList.append(e);
    }
    const QJsonArray created = root.value(QLatin1String("created")).toArray();
    for (const QJsonValue &value : created) {
        const QJsonObject o = value.toObject();
        read.addCreated(o.value(QLatin1String("page")).toInt(-1),
            o.value(QLatin1String("kind")).toString(), o.value(QLatin1String("id")).toString());
    }
    const QJsonArray techBlocks = root.value(QLatin1String("techBlocks")).toArray();
    for (const QJsonValue &value : techBlocks) {
        const QJsonObject o = value.toObject();
        Audit_Tech_struct b;
        readLocation(o, &b);
        b.bound = o.value(QLatin1String("bound")).toBool();
        b.equipment = o.value(QLatin1String("equipment")).toString();
        b.rtid = o.value(QLatin1String("rtid")).toString();
        read.techList.append(b);
    }
    *audit = read;
    if (errorText)
        errorText->clear();
    return true;
}

QString CConversionAudit::outcomeName(AuditOutcome outcome)
{
    switch (outcome) {
    case AuditOutcome::Written:
        return QStringLiteral("written");
    case AuditOutcome::Merged:
        return QStringLiteral("merged");
    case AuditOutcome::Lost:
        return QStringLiteral("lost");
    case AuditOutcome::Pending:
        break;
    }
    // Sits after the switch so that Pending and any value outside the enumerators both return a
    // text. These names must match the ones outcomeFromName accepts, or a saved audit could not be
    // read back.
    return QStringLiteral("pending");
}
