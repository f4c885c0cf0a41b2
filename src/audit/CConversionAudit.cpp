#include "CConversionAudit.h"

// Placeholder implementation: the recording and the JSON form are being
// written; until then every operation is a no-op.

void CConversionAudit::clear()
{
    entryList.clear();
    createdList.clear();
    techList.clear();
}

void CConversionAudit::beginRun(const QString &inputPath, const QString &outputPath)
{
    clear();
    input = inputPath;
    output = outputPath;
}

int CConversionAudit::addInput(int, int, const QString &, int)
{
    return -1;
}

void CConversionAudit::markWritten(int, const QString &, const QString &) { }
void CConversionAudit::markMerged(int, const QString &) { }
void CConversionAudit::markLost(int, const QString &, const QString &) { }
void CConversionAudit::addCreated(int, const QString &, const QString &) { }
void CConversionAudit::addTechBlock(const Audit_Tech_struct &) { }

Audit_Totals_struct CConversionAudit::totals() const
{
    return Audit_Totals_struct();
}

QVector<QPair<QString, int>> CConversionAudit::lostByReason() const
{
    return {};
}

QVector<QPair<int, int>> CConversionAudit::lostByUnknownType() const
{
    return {};
}

bool CConversionAudit::checkInvariant(QString *) const
{
    return true;
}

QByteArray CConversionAudit::toJson() const
{
    return QByteArray("{\"formatVersion\": 1}\n");
}

bool CConversionAudit::fromJson(const QByteArray &, CConversionAudit *, QString *errorText)
{
    if (errorText)
        *errorText = QStringLiteral("not implemented");
    return false;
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
    return QStringLiteral("pending");
}
