#ifndef CCONVERTDIAGNOSTIKA_H
#define CCONVERTDIAGNOSTIKA_H

#include <QString>
#include <QVector>

class CConvertContext;

// One object type of one converted scheme.
struct Diagnostika_Type_struct
{
    int modusIndex = 0;
    QString caption;
    bool known = false;
    int count = 0;
};

// One converted scheme.
struct Diagnostika_Scheme_struct
{
    QString name;
    int objectCount = 0;
    int typeCount = 0;
    int knownTypeCount = 0;
    QVector<Diagnostika_Type_struct *> types; // owned
};

// One scheme in which an unknown type occurs, with its number of objects.
struct Diagnostika_Scheme_UnknownType_struct
{
    QString schemeName;
    int count = 0;
};

// One Modus type index unknown in at least one scheme of the batch.
struct Diagnostika_UnknownType_struct
{
    int modusIndex = 0;
    QString caption;
    int schemeCount = 0;
    QVector<Diagnostika_Scheme_UnknownType_struct *> schemes; // owned
};

// One error found while reading a scheme.
struct Diagnostika_Errors_struct
{
    QString message;
    QString schemeName;
    int key = 0;
    int level = 0;
};

// What a host reports after converting one or more schemes with one
// converter: the types met per scheme, the unknown ones across the batch and
// the errors found. Lives as long as the context; not reset between runs.
class CConvertDiagnostika
{
public:
    explicit CConvertDiagnostika(CConvertContext *context);
    ~CConvertDiagnostika();

    // For the host.
    void addScheme(const QString &name, int number);
    void setSchemeInfo(int *index, int *typeCount, int *knownTypeCount, int *objectCount);
    Diagnostika_Scheme_struct *getSchemeByIndex(int index);
    void fillUnknownTypes();
    int getNumberOfUnknownTypes();
    Diagnostika_UnknownType_struct *getUnknownTypeByIndex(int index);
    Diagnostika_UnknownType_struct *getUnknownTypeByModusIndex(int modusIndex);
    int getNumberOfErrors();
    Diagnostika_Errors_struct *getErrorByIndex(int index);
    void endConvert();
    void clear();

    // For the converter.
    void addType(int modusIndex, const QString &caption, int count, bool known);
    int getTypeIndex(int modusIndex);
    void addError(const QString &message, int key, int level);
    void endConvertScheme();
    void addSchemeToUnknownType(Diagnostika_UnknownType_struct *unknownType,
        const QString &schemeName, Diagnostika_Type_struct *type);
    void addNewUnknownType(const QString &schemeName, Diagnostika_Type_struct *type);

    int currentScheme = -1;
    QString currentSchemeName;
    int schemeCount = 0;
    QVector<Diagnostika_Scheme_struct *> schemes; // owned
    int unknownTypeCount = 0;
    QVector<Diagnostika_UnknownType_struct *> unknownTypes; // owned
    int errorCount = 0;
    QVector<Diagnostika_Errors_struct *> errors; // owned
    CConvertContext *context = nullptr;

    CConvertDiagnostika(const CConvertDiagnostika &) = delete;
    CConvertDiagnostika &operator=(const CConvertDiagnostika &) = delete;

private:
    Diagnostika_Scheme_struct *current() const;
};

#endif // CCONVERTDIAGNOSTIKA_H
