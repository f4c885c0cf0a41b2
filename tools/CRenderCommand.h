#ifndef CRENDERCOMMAND_H
#define CRENDERCOMMAND_H

#include <QStringList>

// "modus2sivra render INPUT -o OUT.svg|OUT.png [--page N] [--width PX]
// [--audit FILE] [--library FILE]": draws one page of a Sivra scheme
// document or a Modus scheme.
class CRenderCommand
{
public:
    // Runs the command in an application of its own that can draw text
    // (a GUI application on the minimal platform with fonts, unless one is
    // chosen).
    static int main(int argc, char *argv[]);
    int run(const QStringList &arguments);

private:
    int fail(const QString &file, const QString &reason, int code);
};

#endif // CRENDERCOMMAND_H
