// Packs one folder with Quillstow's archiver, as the archive step does, for bench/archive.sh:
//
//   archive_driver ARCHIVE FOLDER
//
// Like the desktop program it lets pending events run on every 20th progress event.

#include "archive/ZipArchiver.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: archive_driver ARCHIVE FOLDER\n");
        return 2;
    }
    ZipArchiver zip;
    int events = 0;
    zip.setProgressHandler([&](const ZipProgressDetails &) {
        if (++events % 20 == 0)
            QCoreApplication::processEvents();
    });
    const ZipAddResult result = zip.add(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!result.ok()) {
        std::fprintf(stderr, "archive_driver: %s\n", qPrintable(result.message));
        return 1;
    }
    return 0;
}
