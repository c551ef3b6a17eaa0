// Packing and unpacking speed of Kestrel's VPK library on a generated folder of
// 3,000 files and 300 MB, against `cat` of the same files into one file (the
// cost of reading and writing the bytes once). Each figure is the best of three
// runs with the files in the page cache.
//
//   bench_vpk [work-folder]     (default: a temporary folder)
//
// KESTREL_BENCH_SMALL=1: 100 files of 4 MB, one run each.

#include "BenchSize.h"

#include "vpk/VpkPacker.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const int FileCount = benchSize(3000, 100);
const qint64 TotalBytes = benchSize(300LL, 4LL) * 1000 * 1000;
const int Runs = benchSize(3, 1);

QStringList generate(const QString &folder)
{
    std::mt19937_64 random(42);
    // Sizes from 1 KB up, scaled so that they add up to exactly TotalBytes.
    std::vector<double> weights(FileCount);
    std::exponential_distribution<double> spread(1.0);
    double sum = 0;
    for (double &w : weights)
        sum += (w = 0.02 + spread(random));
    const char *folders[] = {"materials/models/player", "materials/vgui", "models/player/items", "sound/weapons",
                             "scripts/items",           "particles",      "resource/ui"};
    const char *extensions[] = {"vtf", "vmt", "mdl", "wav", "txt", "pcf", "res"};
    QStringList files;
    qint64 written = 0;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); i += 8) {
        const quint64 v = random();
        memcpy(block.data() + i, &v, 8);
    }
    for (int i = 0; i < FileCount; ++i) {
        const qint64 size =
            i + 1 == FileCount ? TotalBytes - written : qint64(weights[size_t(i)] / sum * double(TotalBytes));
        const int kind = i % 7;
        const QString dir = folder + "/" + folders[kind] + "/set" + QString::number(i % 13);
        QDir().mkpath(dir);
        const QString path = dir + QString("/File_%1.%2").arg(i).arg(extensions[kind]);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (qint64 left = size, at = (i * 7919) % block.size(); left > 0;) {
            const qint64 n = std::min<qint64>(left, block.size() - at);
            file.write(block.constData() + at, n);
            left -= n;
            at = 0;
        }
        files << path;
        written += size;
    }
    return files;
}

double best(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        prepare();
#ifdef Q_OS_UNIX
        sync(); // start each run without dirty pages from the last
#endif
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e9);
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString mod = base + "/Mod";
    QDir(mod).removeRecursively();
    std::printf("generating %d files, %lld bytes in %s\n", FileCount, TotalBytes, qPrintable(mod));
    const QStringList files = generate(mod);

    const QString catOut = base + "/cat.out";
    const double cat = best(
        Runs, [&] { QFile::remove(catOut); },
        [&] {
            QProcess process;
            process.setStandardOutputFile(catOut);
            process.start("cat", files);
            process.waitForFinished(-1);
        });

    const QString package = mod + ".vpk";
    const double pack = best(
        Runs, [&] { QFile::remove(package); }, [&] { vpk::packFolder(mod); });

    const QString unpackDir = base + "/unpack";
    QDir().mkpath(unpackDir);
    QFile::rename(package, unpackDir + "/Mod.vpk");
    const double unpack = best(
        Runs, [&] { QDir(unpackDir + "/Mod").removeRecursively(); },
        [&] { vpk::unpackPackage(unpackDir + "/Mod.vpk"); });

    // The floor packing cannot go below: one MD5 pass over the data.
    QFile data(catOut);
    data.open(QIODevice::ReadOnly);
    const QByteArray all = data.readAll();
    QElapsedTimer timer;
    timer.start();
    QCryptographicHash::hash(all, QCryptographicHash::Md5);
    const double md5 = timer.nsecsElapsed() / 1e9;

    std::printf("cat of the files into one file: %6.3f s\n", cat);
    std::printf("pack   (folder -> .vpk):        %6.3f s   ratio %.2f\n", pack, pack / cat);
    std::printf("unpack (.vpk -> folder):        %6.3f s   ratio %.2f\n", unpack, unpack / cat);
    std::printf("MD5 of the data alone:          %6.3f s   ratio %.2f\n", md5, md5 / cat);

    QDir(mod).removeRecursively();
    QDir(unpackDir).removeRecursively();
    QFile::remove(catOut);
    return 0;
}
