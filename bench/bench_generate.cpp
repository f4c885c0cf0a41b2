// Writes one synthetic Modus scheme of about OBJECTS objects (the mix of
// SyntheticSchemeWriter.h), for timing a conversion by hand:
//
//   bench_generate 196871 scheme.xml
//   /usr/bin/time -f '%e s, %M KB' modus2sivra convert scheme.xml -o out.xml
#include "SyntheticSchemeWriter.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_generate OBJECTS FILE\n");
        return 64;
    }
    QByteArray bytes;
    SyntheticSchemeWriter(&bytes).write(std::atoi(argv[1]));
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_generate: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %d bytes\n", argv[2], int(bytes.size()));
    return 0;
}
