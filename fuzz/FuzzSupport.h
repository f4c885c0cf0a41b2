#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

// Shared set-up of the libFuzzer harnesses: one Qt application object per
// process, a private scratch folder on tmpfs, quiet Qt messages, and the
// checks every harness makes on what a run leaves behind.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A file outside the scratch folder whose text must never reach an output:
// the dictionary offers the fuzzer external entities that name it.
inline const char *canaryPath()
{
    return "/dev/shm/modus2sivra-fuzz-canary.txt";
}

inline QByteArray canaryText()
{
    return QByteArrayLiteral("modus2sivra-canary-9d41c7e2b05f");
}

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings of Qt's parsers are expected on fuzzed input; a fatal
    // message still aborts (Qt aborts after the handler returns).
    if (type == QtFatalMsg)
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
}

[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Where the scratch folder goes: $MODUS2SIVRA_FUZZ_TMP (set by run.sh), else
// /dev/shm, else the system temporary folder.
inline QString scratchBase()
{
    const QByteArray fromEnvironment = qgetenv("MODUS2SIVRA_FUZZ_TMP");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.absoluteFilePath();
    return QDir::tempPath();
}

inline void writeCanary()
{
    QFile existing(QString::fromLatin1(canaryPath()));
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == canaryText())
        return;
    QSaveFile file(QString::fromLatin1(canaryPath()));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(canaryText());
        file.commit();
    }
}

// Called once from LLVMFuzzerInitialize.
inline void initialise()
{
    // The built-in element catalogue, whatever the caller's environment says.
    qunsetenv("MODUS2SIVRA_ELEMENT_LIBRARY");
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "modus2sivra-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
    writeCanary();
}

// The private scratch folder of this process, removed when the process
// exits normally (run.sh removes the folder it is made in after every run).
inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir(scratchBase() + QStringLiteral("/modus2sivra-fuzz-XXXXXX"));
    if (!dir.isValid())
        fail("cannot create the scratch folder under", scratchBase());
    return dir;
}

inline QString scratchPath(const QString &name)
{
    return scratch().filePath(name);
}

inline void writeBytes(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write", path);
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fail("short write to", path);
}

inline void removeFile(const QString &path)
{
    QFile::remove(path);
    if (QFileInfo::exists(path))
        fail("cannot remove", path);
}

// After a failed run nothing may be left at the output path; after a
// successful one the output is a complete, well-formed document with the
// expected root and none of the canary's text.
inline void checkOutput(bool written, const QString &path, const char *rootName)
{
    QFile file(path);
    if (!written) {
        if (file.exists())
            fail("a failed run left an output file", path);
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        fail("a successful run left no output file", path);
    const QByteArray bytes = file.readAll();
    const QByteArray root(rootName);
    const QByteArray text = bytes.trimmed();
    const bool complete = text.endsWith("</" + root + ">") || text.endsWith("/>");
    if (!text.contains("<" + root) || !complete)
        fail("the output is not one complete document", QString::fromLatin1(rootName));
    if (bytes.contains(canaryText()))
        fail("the output holds the text of a local file", path);
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        fail("the output is not well-formed XML:", reader.errorString());
}

} // namespace fuzz

#endif // FUZZSUPPORT_H
