#ifndef FUZZCONVERT_H
#define FUZZCONVERT_H

// One conversion of fuzzed bytes with a converter that lives as long as the
// process, followed by everything a host reads from the diagnostics.

#include "FuzzSupport.h"

#include "CConvertDiagnostika.h"
#include "CSchModusConverter.h"

namespace fuzz {

inline CSchModusConverter &converter()
{
    // Reused for every input, as a host converting an archive would.
    static CSchModusConverter *instance = new CSchModusConverter();
    return *instance;
}

// Walks every record the host interface hands out, so that a dangling or
// inconsistent record is touched while the sanitizers watch.
inline void readDiagnostics(CConvertDiagnostika *diagnostika)
{
    int index = -1;
    int typeCount = 0;
    int knownTypeCount = 0;
    int objectCount = 0;
    diagnostika->setSchemeInfo(&index, &typeCount, &knownTypeCount, &objectCount);
    if (knownTypeCount > typeCount)
        fail("more known types than types in the diagnostics");

    diagnostika->fillUnknownTypes();
    const int unknownCount = diagnostika->getNumberOfUnknownTypes();
    for (int i = 0; i < unknownCount; ++i) {
        const Diagnostika_UnknownType_struct *unknown = diagnostika->getUnknownTypeByIndex(i);
        if (!unknown)
            fail("an unknown type the diagnostics count is missing");
        if (diagnostika->getUnknownTypeByModusIndex(unknown->modusIndex) == nullptr)
            fail("an unknown type cannot be found by its index");
        for (const Diagnostika_Scheme_UnknownType_struct *scheme : unknown->schemes)
            Q_UNUSED(scheme->schemeName.size());
    }
    const int errorCount = diagnostika->getNumberOfErrors();
    for (int i = 0; i < errorCount; ++i) {
        const Diagnostika_Errors_struct *error = diagnostika->getErrorByIndex(i);
        if (!error)
            fail("an error the diagnostics count is missing");
        Q_UNUSED(error->message.size());
    }
    for (int i = 0; i < diagnostika->schemeCount; ++i) {
        const Diagnostika_Scheme_struct *scheme = diagnostika->getSchemeByIndex(i);
        if (!scheme)
            fail("a scheme the diagnostics count is missing");
        for (const Diagnostika_Type_struct *type : scheme->types)
            Q_UNUSED(type->caption.size());
    }
    diagnostika->endConvert();
}

// Converts `data` saved under `inputName` in the scratch folder; `rootName`
// is the document element the output must have.
inline void convertBytes(
    const uint8_t *data, size_t size, const QString &inputName, const char *rootName)
{
    CSchModusConverter &run = converter();
    const QString input = scratchPath(inputName);
    const QString output = scratchPath(QStringLiteral("output.sivra.xml"));
    writeBytes(input, data, size);
    removeFile(output);

    run.diagnostika->addScheme(inputName, 0);
    const bool written = run.convertFile(input, output);
    checkOutput(written, output, rootName);
    readDiagnostics(run.diagnostika);
    // The diagnostics collect every run of a converter; a host starts a new
    // batch with clear(), and so does every input here.
    run.diagnostika->clear();
}

} // namespace fuzz

#endif // FUZZCONVERT_H
