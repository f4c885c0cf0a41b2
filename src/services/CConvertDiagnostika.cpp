/*
 * Collects, per scheme, the object types met and their counts, and derives totals and a
 * cross-scheme list of unknown types from them. addScheme() comes first and makes its scheme
 * current; addType() then counts into that scheme, and endConvertScheme() computes the totals that
 * setSchemeInfo() hands out. After the last scheme, fillUnknownTypes() regroups the unknown types
 * by Modus index. Errors are kept in one list for all schemes, each with the name of the scheme
 * current at the time. The object owns every record, and pointers from the getters are valid until
 * clear() or destruction.
 */
#include "CConvertDiagnostika.h"

CConvertDiagnostika::CConvertDiagnostika(CConvertContext *context) : context(context) { }

CConvertDiagnostika::~CConvertDiagnostika()
{
    clear();
}

Diagnostika_Scheme_struct *CConvertDiagnostika::current() const
{
    // The index is -1 before the first addScheme() and after clear(), so callers must handle a
    // null result.
    if (currentScheme < 0 || currentScheme >= schemes.size())
        return nullptr;
    return schemes.at(currentScheme);
}

void CConvertDiagnostika::addScheme(const QString &name, int number)
{
    Q_UNUSED(number);
    auto *scheme = new Diagnostika_Scheme_struct;
    scheme->name = name;
    schemes.append(scheme);
    schemeCount = schemes.size();
    currentScheme = schemes.size() - 1;
    currentSchemeName = name;
}

void CConvertDiagnostika::setSchemeInfo(
    int *index, int *typeCount, int *knownTypeCount, int *objectCount)
{
    // Copies the current scheme's figures out to the caller. Without a current scheme the targets
    // keep their old values, so initialise them first; the three totals are 0 until
    // endConvertScheme() has run.
    const Diagnostika_Scheme_struct *scheme = current();
    if (!scheme)
        return;
    if (index)
        *index = currentScheme;
    if (typeCount)
        *typeCount = scheme->typeCount;
    if (knownTypeCount)
        *knownTypeCount = scheme->knownTypeCount;
    if (objectCount)
        *objectCount = scheme->objectCount;
}

Diagnostika_Scheme_struct *CConvertDiagnostika::getSchemeByIndex(int index)
{
    return index >= 0 && index < schemes.size() ? schemes.at(index) : nullptr;
}

// Call once after the last scheme: entries from an earlier call are kept and added to. If index 7
// is unknown in scheme A with 2 objects and in B with 3, the result is one record with two
// entries, counts 2 and 3, and a schemeCount of 2.
void CConvertDiagnostika::fillUnknownTypes()
{
    schemeCount = schemes.size();
    for (Diagnostika_Scheme_struct *scheme : qAsConst(schemes)) {
        for (Diagnostika_Type_struct *type : qAsConst(scheme->types)) {
            if (type->known)
                continue;
            Diagnostika_UnknownType_struct *unknown = getUnknownTypeByModusIndex(type->modusIndex);
            if (unknown)
                addSchemeToUnknownType(unknown, scheme->name, type);
            else
                addNewUnknownType(scheme->name, type);
        }
    }
}

void CConvertDiagnostika::addSchemeToUnknownType(Diagnostika_UnknownType_struct *unknownType,
    const QString &schemeName, Diagnostika_Type_struct *type)
{
    // The entry copies the name and count, so it does not depend on the scheme's own type record;
    // unknownType owns it.
    auto *entry = new Diagnostika_Scheme_UnknownType_struct;
    entry->schemeName = schemeName;
    entry->count = type->count;
    unknownType->schemes.append(entry);
    unknownType->schemeCount = unknownType->schemes.size();
}

void CConvertDiagnostika::addNewUnknownType(
    const QString &schemeName, Diagnostika_Type_struct *type)
{
    auto *unknown = new Diagnostika_UnknownType_struct;
    unknown->modusIndex = type->modusIndex;
    // The caption comes from the first scheme in which the type is unknown; later schemes add only
    // their entry.
    unknown->caption = type->caption;
    unknownTypes.append(unknown);
    addSchemeToUnknownType(unknown, schemeName, type);
    unknownTypeCount = unknownTypes.size();
}

int CConvertDiagnostika::getNumberOfUnknownTypes()
{
    unknownTypeCount = unknownTypes.size();
    return unknownTypeCount;
}

Diagnostika_UnknownType_struct *CConvertDiagnostika::getUnknownTypeByIndex(int index)
{
    return index >= 0 && index < unknownTypeCount && index < unknownTypes.size()
        ? unknownTypes.at(index)
        : nullptr;
}

Diagnostika_UnknownType_struct *CConvertDiagnostika::getUnknownTypeByModusIndex(int modusIndex)
{
    unknownTypeCount = unknownTypes.size();
    for (Diagnostika_UnknownType_struct *unknown : qAsConst(unknownTypes)) {
        if (unknown->modusIndex == modusIndex)
            return unknown;
    }
    return nullptr;
}

int CConvertDiagnostika::getNumberOfErrors()
{
    errorCount = errors.size();
    return errorCount;
}

Diagnostika_Errors_struct *CConvertDiagnostika::getErrorByIndex(int index)
{
    return index >= 0 && index < errorCount && index < errors.size() ? errors.at(index) : nullptr;
}

void CConvertDiagnostika::endConvert() { }

void CConvertDiagnostika::clear()
{
    // The vectors hold plain pointers and delete nothing themselves, so the nested records must go
    // before the record that lists them.
    for (Diagnostika_Scheme_struct *scheme : qAsConst(schemes)) {
        qDeleteAll(scheme->types);
        delete scheme;
    }
    schemes.clear();
    for (Diagnostika_UnknownType_struct *unknown : qAsConst(unknownTypes)) {
        qDeleteAll(unknown->schemes);
        delete unknown;
    }
    unknownTypes.clear();
    qDeleteAll(errors);
    errors.clear();
    schemeCount = 0;
    unknownTypeCount = 0;
    errorCount = 0;
    currentScheme = -1;
    currentSchemeName.clear();
}

void CConvertDiagnostika::addType(int modusIndex, const QString &caption, int count, bool known)
{
    Diagnostika_Scheme_struct *scheme = current();
    if (!scheme)
        return;
    // One record per Modus index: a repeated index only adds to the count and keeps the first
    // caption and known flag. Counts of 2 and then 3 for the same index leave one record with 5.
    const int position = getTypeIndex(modusIndex);
    if (position >= 0) {
        scheme->types.at(position)->count += count;
        return;
    }
    auto *type = new Diagnostika_Type_struct;
    type->modusIndex = modusIndex;
    type->caption = caption;
    type->known = known;
    type->count = count;
    scheme->types.append(type);
}

int CConvertDiagnostika::getTypeIndex(int modusIndex)
{
    const Diagnostika_Scheme_struct *scheme = current();
    if (!scheme)
        return -1;
    for (int i = 0; i < scheme->types.size(); ++i) {
        if (scheme->types.at(i)->modusIndex == modusIndex)
            return i;
    }
    return -1;
}

void CConvertDiagnostika::addError(const QString &message, int key, int level)
{
    auto *error = new Diagnostika_Errors_struct;
    error->message = message;
    // Needs no current scheme: an error added before the first addScheme() is kept with an empty
    // scheme name.
    error->schemeName = currentSchemeName;
    error->key = key;
    error->level = level;
    errors.append(error);
    errorCount = errors.size();
}

void CConvertDiagnostika::endConvertScheme()
{
    Diagnostika_Scheme_struct *scheme = current();
    if (!scheme)
        return;
    scheme->typeCount = scheme->types.size();
    // Starting again from zero makes a repeated call harmless. Two types, a known one with 3
    // objects and an unknown one with 4, give typeCount 2, knownTypeCount 1 and objectCount 7. The
    // scheme stays current, so types added later need another call to enter the totals.
    scheme->knownTypeCount = 0;
    scheme->objectCount = 0;
    for (const Diagnostika_Type_struct *type : qAsConst(scheme->types)) {
        if (type->known)
            ++scheme->knownTypeCount;
        scheme->objectCount += type->count;
    }
}
