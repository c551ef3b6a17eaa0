// The content index over a big custom folder: building it from nothing
// against `du -sb` over the same tree, the conflicts of every enabled mod,
// bringing the index up to date after one mod changed, and the longest time
// the list window goes without repainting while the index is built in the
// background.
//
//   bench_contents [work-folder]     (default: a temporary folder)
//
// KESTREL_BENCH_SMALL=1: 20 folder mods, 5 packages, a tree of 10,000 files, one run each.

#include "BenchSize.h"

#include "catalogue/BackgroundIndex.h"
#include "catalogue/ContentIndex.h"
#include "catalogue/LoadOrder.h"
#include "catalogue/ModFolderOps.h"
#include "catalogue/ModScan.h"
#include "listview/ui/ModListView.h"
#include "vpk/VpkPacker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace catalogue;

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The catalogue benchmark's shape: 2,000 folder mods of 100 files in 5
// folders of 20, where mods 7 apart hold the same paths; and 500 real
// packages of 40 files, every tenth sharing its paths.
const int kFolderMods = benchSize(2000, 20);
const int kPackages = benchSize(500, 5);
const int kHugeTree = benchSize(1000000, 10000);

void generate(const QString &game)
{
    const QString custom = game + "/tf/custom/";
    QDir().mkpath(game + "/tf/custom_info");
    const char *tops[] = {"materials", "models", "sound", "resource", "cfg", "particles", "scripts"};
    for (int m = 0; m < kFolderMods; ++m)
        for (int d = 0; d < 5; ++d)
            for (int f = 0; f < 20; ++f)
                writeBytes(custom + QString("mod %1/%2/sub%3/file%4.vtf").arg(m).arg(tops[(m + d) % 7]).arg(d).arg(f),
                           QByteArray((m * 7 + f * 13) % 512, 'x'));
    const QString stage = game + "/stage/";
    for (int p = 0; p < kPackages; ++p) {
        const QString source = stage + QString("pack%1").arg(p);
        for (int f = 0; f < 40; ++f)
            writeBytes(source + QString("/sound/pack%1/file%2.wav").arg(p % 10).arg(f), QByteArray(200 + f, 'w'));
        vpk::packFolder(source);
        QFile::rename(source + ".vpk", custom + QString("pack%1.vpk").arg(p));
    }
    QDir(stage).removeRecursively();
}

// A version 1 package whose tree lists count empty files in folders of 1,000
// ("materials/d<n>/f<m>.vtf"): the shape of a package with a huge tree.
QByteArray hugeTree(int count)
{
    QByteArray tree = "vtf";
    tree.append('\0');
    const char entry[18] = {0, 0, 0, 0, 0, 0, char(0xff), 0x7f, 0, 0, 0, 0, 0, 0, 0, 0, char(0xff), char(0xff)};
    for (int d = 0; d * 1000 < count; ++d) {
        tree += "materials/d" + QByteArray::number(d);
        tree.append('\0');
        for (int f = 0; f < 1000 && d * 1000 + f < count; ++f) {
            tree += "f" + QByteArray::number(f);
            tree.append('\0');
            tree.append(entry, sizeof entry);
        }
        tree.append('\0');
    }
    tree.append('\0');
    tree.append('\0');
    QByteArray header(12, '\0');
    const quint32 fields[3] = {0x55aa1234u, 1u, quint32(tree.size())};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            header[i * 4 + b] = char((fields[i] >> (8 * b)) & 0xff);
    return header + tree;
}

double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

double duSeconds(const QString &folder)
{
    return seconds([&] {
        QProcess p;
        p.start("du", {"-sb", folder});
        p.waitForFinished(-1);
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString game = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    if (!QFileInfo::exists(game + "/tf/custom/pack0.vpk")) {
        std::printf("generating %d folder mods (%d files) and %d packages (%d files)...\n", kFolderMods,
                    kFolderMods * 100, kPackages, kPackages * 40);
        generate(game);
    }
    AppState state;
    setGameFolders(state, game);
    ScanModFolders(state);
    const QList<KestrelModPtr> mods(state.FModList.begin(), state.FModList.end());
    duSeconds(state.FCustomPath);

    // Best of seven interleaved runs each: the machine may be busy.
    const int runs = benchSize(7, 1);
    double build = 1e9, du = 1e9;
    ContentIndex index;
    for (int run = 0; run < runs; ++run) {
        build = std::min(build, seconds([&] {
                             index = ContentIndex();
                             index.update(state, mods);
                         }));
        du = std::min(du, duSeconds(state.FCustomPath));
    }
    std::printf("index from nothing: %.3f s for %d mods\n", build, index.count());
    std::printf("du -sb:             %.3f s\n", du);
    std::printf("ratio:              %.2f (target <= 1.5)\n", build / du);

    double conflicts = 1e9;
    ConflictReport report;
    for (int run = 0; run < runs; ++run)
        conflicts = std::min(conflicts, seconds([&] { report = findConflicts(index, mods); }));
    std::printf("conflicts of %lld enabled mods: %.3f s, %lld paths held twice or more (target <= 0.2 s)\n",
                static_cast<long long>(report.mods.size()), conflicts, static_cast<long long>(report.files.size()));

    // One mod changes; the scan finds its new size and the index reads it alone.
    double rescan = 1e9;
    int read = 0;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        writeBytes(state.FCustomPath + QString("mod 5/added/file%1.vtf").arg(run), QByteArray(100 + run, 'a'));
        ScanModFolders(state);
        const QList<KestrelModPtr> changed(state.FModList.begin(), state.FModList.end());
        rescan = std::min(rescan, seconds([&] { read = index.update(state, changed); }));
    }
    QDir(state.FCustomPath + "mod 5/added").removeRecursively();
    std::printf("index update after one mod changed: %.4f s (%d mod read)\n", rescan, read);

    // One package listing a million files: read, never a reason to stop.
    {
        QTemporaryDir hugeDir;
        const QString huge = hugeDir.path() + "/huge.vpk";
        writeBytes(huge, hugeTree(kHugeTree));
        ModContents contents;
        const double took = seconds([&] { contents = readModContents(huge, false); });
        std::printf("a package of %d entries (%.1f MB tree): %.3f s, %lld paths%s%s\n", kHugeTree,
                    QFileInfo(huge).size() / 1e6, took, static_cast<long long>(contents.paths.size()),
                    contents.error.isEmpty() ? "" : ", error: ", qPrintable(contents.error));
    }

    // The list of every mod, shown, while the index is built from nothing on
    // the worker: a 10 ms timer repaints the list at once, and the longest
    // gap between two repaints is how long the window stood still (the
    // marks drawn at the end included).
    ScanModFolders(state);
    listview::ModListView list(state.FModList);
    list.resize(890, 580);
    list.refill();
    list.show();
    BackgroundIndex background;
    list.setContentIndex(&background);
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int repaints = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        list.view()->viewport()->repaint();
        ++repaints;
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    bool done = false;
    QObject::connect(&background, &BackgroundIndex::updated, [&] {
        // One more repaint after the marks came in.
        QTimer::singleShot(20, [&] { done = true; });
    });
    clock.start();
    ticks.start(10);
    background.refresh(state, QList<KestrelModPtr>(state.FModList.begin(), state.FModList.end()));
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 total = clock.elapsed();
    std::printf("index built in the background: %.3f s, %d repaints, longest without one: %lld ms (target <= 100)\n",
                total / 1000.0, repaints, static_cast<long long>(longest));
    return 0;
}
