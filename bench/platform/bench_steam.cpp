// Reading Steam's library list: a libraryfolders.vdf of 64,000 libraries
// (3.9 MB, near the size bound) read as start-up reads it, against reading
// its bytes once. Smaller files of the same shape show how the time grows:
// doubling the libraries should about double the time. Best of several runs.
//
//   bench_steam [work-folder]     (default: a temporary folder)
//
// KESTREL_BENCH_SMALL=1: up to 2,000 libraries, one run each.

#include "BenchSize.h"

#include "platform/SteamLibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kLibraries = benchSize(64000, 2000);
const int kRounds = benchSize(3, 1);

// libraryfolders.vdf as Steam writes it, one block per library; none of the
// libraries exists, so the time is the file's, not the disk's.
QByteArray libraryFile(const QString &root, int libraries)
{
    QByteArray text = "\"libraryfolders\"\n{\n";
    text += "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.toUtf8() + "\"\n\t}\n";
    for (int i = 1; i < libraries; ++i)
        text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"/run/media/deck/SteamLibrary" +
                QByteArray::number(i) + "\"\n\t}\n";
    return text + "}\n";
}

double seconds(const std::function<void()> &fn)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString root = work + QStringLiteral("/Steam");
    QDir().mkpath(root + QStringLiteral("/steamapps"));
    const QString file = root + QStringLiteral("/steamapps/libraryfolders.vdf");

    double lastList = 0, lastFolders = 0;
    for (int libraries = kLibraries / 8; libraries <= kLibraries; libraries *= 2) {
        const QByteArray text = libraryFile(root, libraries);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        out.close();
        qsizetype found = 0;
        const double folders = seconds([&] { found = platform::steamLibraryFolders(root).size(); });
        if (found != libraries) {
            std::fprintf(stderr, "found %lld libraries of %d\n", static_cast<long long>(found), libraries);
            return 1;
        }
        const double parse = seconds([&] { (void)platform::parseVdf(text); });
        const double candidates = seconds([&] { platform::gameFolderCandidates({root}); });
        const double read = seconds([&] {
            QFile in(file);
            if (in.open(QIODevice::ReadOnly))
                in.readAll();
        });
        std::printf("%6d libraries (%.1f MB): library list %.4f s, game folders %.4f s, parse alone %.4f s, "
                    "reading the bytes %.4f s\n",
                    libraries, text.size() / 1e6, folders, candidates, parse, read);
        // Twice the libraries should take about twice the time.
        if (lastList > 0)
            std::printf("        ratio to half as many: library list %.2f, game folders %.2f (linear: about 2)\n",
                        folders / lastList, candidates / lastFolders);
        lastList = folders;
        lastFolders = candidates;
    }
    return 0;
}
