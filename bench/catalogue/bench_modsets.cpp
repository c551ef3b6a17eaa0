// Switching mod sets: a set of 1,000 mods (folders, packages and split
// packages) against the same moves done directly with
// std::filesystem::rename. Each round switches from one half of the mods to
// the other (500 disabled, 500 enabled) and back; best of several rounds.
//
//   bench_modsets [work-folder]     (default: a temporary folder)
//
// KESTREL_BENCH_SMALL=1: 100 mods, one round.

#include "BenchSize.h"

#include "catalogue/ModFolderOps.h"
#include "catalogue/ModScan.h"
#include "catalogue/ModSets.h"
#include "core/FileOps.h"
#include "core/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace catalogue;

namespace {

const int kMods = benchSize(1000, 100); // a multiple of 10
const int kRounds = benchSize(7, 1);

void writeFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
}

// Every file name of mod i: 700 folders, 200 packages, 100 split packages
// (a directory file and two numbered files).
QStringList filesOfMod(int i)
{
    const QString base = QStringLiteral("mod%1").arg(i, 4, 10, QLatin1Char('0'));
    if (i % 10 < 7)
        return {base};
    if (i % 10 < 9)
        return {base + QStringLiteral(".vpk")};
    return {base + QStringLiteral("_dir.vpk"), base + QStringLiteral("_000.vpk"), base + QStringLiteral("_001.vpk")};
}

// The first half of the mods in the custom folder, the second half disabled.
void generate(const AppState &state)
{
    QDir().mkpath(state.FCustomPath);
    QDir().mkpath(state.FDisabledPath);
    for (int i = 0; i < kMods; ++i) {
        const QString folder = i < kMods / 2 ? state.FCustomPath : state.FDisabledPath;
        const QStringList files = filesOfMod(i);
        if (files.size() == 1 && !files[0].endsWith(QStringLiteral(".vpk"))) {
            QDir().mkpath(folder + files[0] + QStringLiteral("/materials"));
            for (int f = 0; f < 5; ++f)
                writeFile(folder + files[0] + QStringLiteral("/materials/f%1.vtf").arg(f));
        } else {
            for (const QString &name : files)
                writeFile(folder + name);
        }
    }
}

QStringList setOf(int from, int to)
{
    QStringList names;
    for (int i = from; i < to; ++i)
        names << filesOfMod(i).first();
    return names;
}

// The same moves through core::moveNoReplace (which looks at both paths
// before it renames), to show where a switch's time goes.
void moveEachNoReplace(const AppState &state, bool enableFirstHalf)
{
    for (int i = 0; i < kMods; ++i) {
        const bool enable = (i < kMods / 2) == enableFirstHalf;
        for (const QString &name : filesOfMod(i)) {
            // The comparison's moves cannot meet a taken name: each file is where the last run put it.
            if (enable)
                (void)core::moveNoReplace(state.FDisabledPath + name, state.FCustomPath + name);
            else
                (void)core::moveNoReplace(state.FCustomPath + name, state.FDisabledPath + name);
        }
    }
}

// The renames that leave the first half enabled (enableFirstHalf) or the second.
void renameDirectly(const AppState &state, bool enableFirstHalf)
{
    const std::filesystem::path custom = core::nativePath(state.FCustomPath);
    const std::filesystem::path disabled = core::nativePath(state.FDisabledPath);
    for (int i = 0; i < kMods; ++i) {
        const bool enable = (i < kMods / 2) == enableFirstHalf;
        for (const QString &name : filesOfMod(i)) {
            const std::filesystem::path file = core::nativePath(name);
            if (enable)
                std::filesystem::rename(disabled / file, custom / file);
            else
                std::filesystem::rename(custom / file, disabled / file);
        }
    }
}

double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    AppState state;
    setGameFolders(state, work + QStringLiteral("/game"));
    state.FDataFolder = work + QStringLiteral("/data/");
    core::RemoveFolderTree(work + QStringLiteral("/game"));
    generate(state);
    // The set of the second half, saved as the dialog saves it.
    QDir().mkpath(modSetsFolder(state));
    core::writeKestrelTextFile(modSetPath(state, QStringLiteral("second")), setOf(kMods / 2, kMods));

    double kestrel = 1e9;
    double direct = 1e9;
    double noReplace = 1e9;
    double listing = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        ModSetSwitch result;
        // Kestrel: from the first half to the second, as the Switch button does.
        kestrel = std::min(kestrel, seconds([&] {
                               result = switchToModSet(state, loadModSet(state, QStringLiteral("second")).mods);
                           }));
        if (result.enabled != kMods / 2 || result.disabled != kMods / 2 || !result.failures.isEmpty()) {
            std::fprintf(stderr, "unexpected switch: %s\n", qPrintable(result.summary()));
            return 1;
        }
        // Directly: the same 1,000 mods' moves back.
        direct = std::min(direct, seconds([&] { renameDirectly(state, true); }));
        // Where a switch spends its time: the moves that never replace, both folders' listing.
        noReplace = std::min(noReplace, seconds([&] { moveEachNoReplace(state, false); }));
        listing = std::min(listing, seconds([&] {
                               listModEntries(state.FCustomPath);
                               listModEntries(state.FDisabledPath);
                           }));
        renameDirectly(state, true);
    }
    std::printf("switch of %d mods: %.4f s vs direct renames %.4f s: ratio %.2f\n", kMods, kestrel, direct,
                kestrel / direct);
    std::printf("  for comparison: the same moves through moveNoReplace %.4f s, listing both folders %.4f s\n",
                noReplace, listing);
    return 0;
}
