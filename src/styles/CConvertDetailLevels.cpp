/*
 * Copies the zoom levels of a scheme from XML into owned records and writes them back in document
 * order. Reading replaces whatever was held before, so one object can be filled repeatedly. Values
 * stay as text except visibility, which becomes a bool.
 */
#include "CConvertDetailLevels.h"

CConvertDetailLevels::CConvertDetailLevels() { }

CConvertDetailLevels::~CConvertDetailLevels()
{
    clear();
}

// A missing or empty attribute counts as visible. Otherwise the text is read as an integer: "0"
// hides the level, while "2" shows it and is later written as "1".
bool CConvertDetailLevels::readVisible(const CXmlElement &level)
{
    const QString text = level.attribute(QStringLiteral("visible"));
    if (text.isEmpty())
        return true;
    return text.toInt() != 0;
}

void CConvertDetailLevels::fill(const CXmlDocument &doc)
{
    clear();
    // Without a DetailLevels element this is a null element, whose child search yields null too,
    // so the loop is skipped and count becomes 0.
    const CXmlElement levels
        = doc.documentElement().firstChildElement(QStringLiteral("DetailLevels"));
    for (CXmlElement level = levels.firstChildElement(QStringLiteral("Level")); !level.isNull();
         level = level.nextSiblingElement(QStringLiteral("Level"))) {
        auto *record = new Modus_Detail_Levels_struct;
        record->name = level.attribute(QStringLiteral("name"));
        record->value = level.attribute(QStringLiteral("value"));
        record->comment = level.attribute(QStringLiteral("comment"));
        record->scale = level.attribute(QStringLiteral("scale"));
        record->visible = readVisible(level);
        detailLevels.append(record);
    }
    count = detailLevels.size();
}

void CConvertDetailLevels::serialize(CXmlDocument &doc, CXmlElement section)
{
    for (const Modus_Detail_Levels_struct *record : qAsConst(detailLevels)) {
        CXmlElement level = doc.createElement(QStringLiteral("Level"));
        level.setAttribute(QStringLiteral("name"), record->name);
        level.setAttribute(QStringLiteral("value"), record->value);
        // Comment and scale are optional and left out when empty; name, value and visible are
        // written regardless.
        if (!record->comment.isEmpty())
            level.setAttribute(QStringLiteral("comment"), record->comment);
        if (!record->scale.isEmpty())
            level.setAttribute(QStringLiteral("scale"), record->scale);
        level.setAttribute(
            QStringLiteral("visible"), record->visible ? QStringLiteral("1") : QStringLiteral("0"));
        section.appendChild(level);
    }
}

void CConvertDetailLevels::clear()
{
    qDeleteAll(detailLevels);
    detailLevels.clear();
    count = 0;
}
