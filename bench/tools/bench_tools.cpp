// Mod tools benchmarks (run by hand):
//  1. ZIP export of 200 MB in 5,000 files from folder mods, against Info-ZIP
//     "zip -1 -r -q" over the same folders (target: ratio at most 1.2).
//  2. Patching a 40,000-line UTF-16 tf_english.txt with 200 pairs, against
//     reading and writing that file once (target: ratio at most 3).
// Usage: bench_tools [export|patch] (both by default). Best of several runs.
// KESTREL_BENCH_SMALL=1: export 40 files of 2 MB, the patch once at full size.

#include "BenchSize.h"

#include "catalogue/AppState.h"
#include "core/TextFile.h"
#include "tools/Patcher.h"
#include "tools/ZipExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace core;
using namespace catalogue;
using namespace tools;

namespace {

// Each run calls prepare before the timer starts, so its cost is left out of the figure. An empty
// prepare is skipped. The result is the fastest run in seconds; with zero runs it stays at 1e30.
double bestSeconds(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Bytes that compress roughly like game content: runs of text-like data and
// stretches of noise.
QByteArray contentOf(qint64 size, QRandomGenerator &rng)
{
    QByteArray data(size, Qt::Uninitialized);
    static const char words[] = "materials/models/player/scout_red texture vertexlitgeneric $basetexture ";
    qint64 at = 0;
    // The buffer is filled in runs of 512 to 4,607 bytes, each either random bytes or the
    // repeating phrase, chosen by a coin flip. The last run is clipped to the bytes left. The
    // modulus leaves out the phrase's terminating NUL.
    while (at < size) {
        const qint64 run = std::min<qint64>(size - at, 512 + rng.bounded(4096));
        if (rng.bounded(2)) {
            for (qint64 i = 0; i < run; ++i)
                data[at + i] = static_cast<char>(rng.bounded(256));
        } else {
            for (qint64 i = 0; i < run; ++i)
                data[at + i] = words[(at + i) % (sizeof words - 1)];
        }
        at += run;
    }
    return data;
}

int benchExport()
{
    // A missing zip ends only this benchmark. Its 1 is ORed into main's exit code.
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty()) {
        std::fprintf(stderr, "Info-ZIP zip is not installed (Debian package zip)\n");
        return 1;
    }
    QTemporaryDir dir;
    AppState state;
    state.GameFolder = dir.path();
    // The mod paths end in a slash because the file paths below append the mod name straight onto
    // FCustomPath.
    state.FCustomPath = dir.path() + QStringLiteral("/tf/custom/");
    state.FDisabledPath = dir.path() + QStringLiteral("/tf/custom_disabled/");
    state.FInfoPath = dir.path() + QStringLiteral("/tf/custom_info/");
    for (const QString &p : {state.FCustomPath, state.FDisabledPath, state.FInfoPath})
        QDir().mkpath(p);

    const int mods = benchSize(10, 2), filesPerMod = benchSize(500, 20);
    const qint64 total = benchSize(200LL, 2LL) * 1024 * 1024;
    // At full size this is 200 MiB over 5,000 files, 41,943 bytes each. The small run gives 2 MiB
    // over 40 files, 52,428 bytes each.
    const qint64 perFile = total / (mods * filesPerMod);
    QRandomGenerator rng(42);
    QList<KestrelModPtr> list;
    QStringList folders;
    qint64 written = 0;
    for (int m = 0; m < mods; ++m) {
        const QString name = QStringLiteral("mod%1").arg(m);
        folders << name;
        for (int f = 0; f < filesPerMod; ++f) {
            const QString path =
                state.FCustomPath + name + QStringLiteral("/materials/sub%1/file%2.vtf").arg(f % 20).arg(f);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            // Sizes vary around the mean; the total stays 200 MB.
            const qint64 size = perFile / 2 + rng.bounded(static_cast<int>(perFile));
            written += out.write(contentOf(size, rng));
        }
        // There is one KestrelMod for each generated folder, named like the folder under
        // FCustomPath.
        list.append(std::make_shared<KestrelMod>(name, QDateTime::currentDateTime(), 0, true, true));
    }
    std::printf("export: %d files, %.1f MB in %d folder mods\n", mods * filesPerMod, written / 1048576.0, mods);

    const QString ours = dir.path() + QStringLiteral("/kestrel.zip");
    const QString theirs = dir.path() + QStringLiteral("/infozip.zip");
    // zip runs from FCustomPath with relative folder names, so the paths in its archive begin at
    // the mod folder. waitForFinished(-1) waits with no timeout.
    const auto runInfoZip = [&] {
        QProcess p;
        p.setWorkingDirectory(state.FCustomPath);
        p.start(zip, QStringList{QStringLiteral("-1"), QStringLiteral("-r"), QStringLiteral("-q"), theirs} + folders);
        p.waitForFinished(-1);
    };
    // Warm the page cache once, then alternate.
    exportModsToZip(state, list, ours, {});
    double kestrel = 1e30, infozip = 1e30;
    // Each round times one run of each tool in turn, so both see a similar cache, and the minimum
    // over the rounds is kept. The archive is removed before each run so that zip does not update
    // an existing archive.
    for (int i = 0; i < benchSize(3, 1); ++i) {
        kestrel =
            std::min(kestrel, bestSeconds(
                                  1, [&] { QFile::remove(ours); }, [&] { exportModsToZip(state, list, ours, {}); }));
        infozip = std::min(infozip, bestSeconds(
                                        1, [&] { QFile::remove(theirs); }, runInfoZip));
    }
    std::printf("export: Kestrel %.3f s (%.1f MB), zip -1 -r -q %.3f s (%.1f MB), ratio %.2f (target <= 1.2)\n",
                kestrel, QFileInfo(ours).size() / 1048576.0, infozip, QFileInfo(theirs).size() / 1048576.0,
                kestrel / infozip);
    return 0;
}

int benchPatch()
{
    QTemporaryDir dir;
    const QString loc = dir.path() + QStringLiteral("/tf_english.txt");
    const QString patch = dir.path() + QStringLiteral("/mod.patch");
    QStringList lines = {QStringLiteral("\"lang\""), QStringLiteral("{"), QStringLiteral("\"Language\" \"English\""),
                         QStringLiteral("\"Tokens\""), QStringLiteral("{")};
    // Five header lines plus the two closing braces make the file exactly 40,000 lines.
    const int entries = 40000 - 7;
    for (int i = 0; i < entries; ++i)
        lines << QStringLiteral("\"TF_Item_%1_Desc\"\t\t\"A description of item number %1, with some text.\"")
                     .arg(i, 5, 10, QChar(u'0'));
    lines << QStringLiteral("}") << QStringLiteral("}");
    writeTextLines(loc, lines, TextEncoding::Utf16LE);
    QFile f(loc);
    f.open(QIODevice::ReadOnly);
    // The unpatched bytes are kept in memory so that restore can put the file back before each
    // timed run.
    const QByteArray original = f.readAll();
    f.close();

    // 150 keys spread over the file, 50 new ones.
    QList<PatchPair> pairs;
    // The step is 39,993 / 150 = 266, so the keys are items 0, 266, … up to 39,634, all of which
    // exist. The 50 TF_New keys are not in the file.
    for (int i = 0; i < 150; ++i)
        pairs.append({QStringLiteral("TF_Item_%1_Desc").arg(i * (entries / 150), 5, 10, QChar(u'0')),
                      QStringLiteral("Patched %1").arg(i)});
    for (int i = 0; i < 50; ++i)
        pairs.append({QStringLiteral("TF_New_%1").arg(i), QStringLiteral("New text %1").arg(i)});
    writePatchFile(patch, pairs);

    const auto restore = [&] {
        QFile out(loc);
        out.open(QIODevice::WriteOnly);
        out.write(original);
    };
    // Read with the bound the patcher reads tf_english.txt with (256 MB): the
    // file is larger than the default bound of Kestrel's text files.
    const int runs = benchSize(7, 1);
    // The restore step runs outside the timer. The baseline writes back in the encoding it read,
    // so its work matches one full read and write of the file.
    const double once = bestSeconds(runs, restore, [&] {
        const TextDocument doc = readTextDocument(loc, 256 << 20);
        writeTextLines(loc, doc.lines, doc.encoding);
    });
    const double patched = bestSeconds(runs, restore, [&] { patchLocalisationFile(loc, patch); });
    std::printf(
        "patch: %d lines (%.1f MB UTF-16), %lld pairs: patch %.1f ms, read+write %.1f ms, ratio %.2f (target <= 3)\n",
        static_cast<int>(lines.size()), original.size() / 1048576.0, static_cast<long long>(pairs.size()),
        patched * 1000, once * 1000, patched / once);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument other than patch or export runs neither benchmark and returns 0.
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int rc = 0;
    // The patch benchmark runs before the export. The exit codes are ORed, so a failure in either
    // one makes the result nonzero.
    if (what.isEmpty() || what == u"patch")
        rc |= benchPatch();
    if (what.isEmpty() || what == u"export")
        rc |= benchExport();
    return rc;
}
