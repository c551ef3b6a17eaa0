// Scan and list-fill speed on a big custom folder, against `du -sb` over the
// same tree, warm (info files there) and cold (every default info file
// written); the scan with the Linux name check on against off, in the same
// run over the same mods; sort + regroup time for 5,000 and 10,000 rows.
//
//   bench_catalogue [work-folder]     (default: a temporary folder)
//
// KESTREL_BENCH_SMALL=1: 20 folder mods and 5 packages, 500 and 1,000 rows, one run each.

#include "BenchSize.h"

#include "catalogue/ModScan.h"
#include "listview/ui/ModListView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

using namespace catalogue;
using namespace listview;

namespace {

void writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(size, 'x'));
}

const int kFolderMods = benchSize(2000, 20);
const int kPackages = benchSize(500, 5);

void generate(const QString &game)
{
    const QString custom = game + "/tf/custom/";
    QDir().mkpath(game + "/tf/custom_info");
    const char *subs[] = {"materials", "models", "sound", "resource", "cfg", "particles", "scripts"};
    for (int m = 0; m < kFolderMods; ++m) {
        const QString mod = custom + QString("mod %1").arg(m);
        // 100 files per mod in 5 folders of 20.
        for (int d = 0; d < 5; ++d) {
            const QString dir = mod + "/" + subs[(m + d) % 7] + "/sub" + QString::number(d);
            QDir().mkpath(dir);
            for (int f = 0; f < 20; ++f)
                writeFile(dir + QString("/file%1.vtf").arg(f), (m * 7 + f * 13) % 512);
        }
    }
    for (int p = 0; p < kPackages; ++p)
        writeFile(custom + QString("pack%1.vpk").arg(p), 1000 + p);
}

double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

void fillRows(AppState &state, int rows)
{
    for (int i = 0; i < rows; ++i) {
        auto m = std::make_shared<KestrelMod>(QString("mod %1").arg((i * 7919) % rows),
                                              QDateTime::currentDateTime().addSecs(-i), (i * 31) % 100000, i % 3 != 0,
                                              i % 4 != 0);
        m->Title = m->Name;
        m->Category = CategoryNames().at(i % 7);
        state.FModList.Add(m);
    }
}

double sortAndRegroup(int rows)
{
    AppState state;
    fillRows(state, rows);
    ModListView view(state.FModList);
    view.refill();
    view.setGrouping(ModListView::Grouping::ByCategory);
    return seconds([&] {
        for (int column = 0; column < 5; ++column) {
            emit view.view()->header()->sectionClicked(column); // sort + regroup
            emit view.view()->header()->sectionClicked(column); // and descending
        }
    });
}

// Typing a filter over a grouped list, one keystroke at a time (and back
// out again), with the list on screen: the slowest keystroke, painting
// included.
double slowestFilterKeystroke(int rows)
{
    AppState state;
    fillRows(state, rows);
    ModListView view(state.FModList);
    view.resize(900, 700);
    view.show();
    view.refill();
    view.setGrouping(ModListView::Grouping::ByCategory);
    QApplication::processEvents();
    const QString typed = QStringLiteral("mod 1234");
    QStringList texts;
    for (int n = 1; n <= typed.size(); ++n)
        texts << typed.left(n);
    for (int n = typed.size() - 1; n >= 0; --n)
        texts << typed.left(n);
    double slowest = 0;
    for (const QString &text : texts)
        slowest = std::max(slowest, seconds([&] {
                               view.setFilterText(text);
                               view.view()->viewport()->repaint();
                               QApplication::processEvents();
                           }));
    return slowest;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString game = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    if (!QFileInfo::exists(game + "/tf/custom/mod 0")) {
        std::printf("generating %d folder mods (%d files) and %d packages...\n", kFolderMods, kFolderMods * 100,
                    kPackages);
        generate(game);
    }
    AppState state;
    state.FCustomPath = game + "/tf/custom/";
    state.FDisabledPath = game + "/tf/custom_disabled/";
    state.FInfoPath = game + "/tf/custom_info/";
    ModListView view(state.FModList);
    // First scan writes the default info files; the timed runs read them.
    ScanModFolders(state);
    QProcess::execute("du", {"-sb", state.FCustomPath});

    // Best of seven interleaved runs each: the machine may be busy.
    const int runs = benchSize(7, 1);
    double scan = 1e9, du = 1e9;
    for (int run = 0; run < runs; ++run) {
        scan = std::min(scan, seconds([&] {
                            ScanModFolders(state);
                            view.refill();
                        }));
        du = std::min(du, seconds([&] {
                          QProcess p;
                          p.start("du", {"-sb", state.FCustomPath});
                          p.waitForFinished(-1);
                      }));
    }
    std::printf("scan + list fill: %.3f s for %d mods\n", scan, state.FModList.Count());
    std::printf("du -sb:           %.3f s\n", du);
    std::printf("ratio:            %.2f (target <= 1.3)\n", scan / du);

    // The name check (capital letters the game on Linux cannot find) on and
    // off, interleaved over the same mods with their info files there.
    double checked = 1e9, unchecked = 1e9;
    const bool checkDefault = state.FCheckLinuxNames;
    for (int run = 0; run < runs; ++run) {
        for (const bool check : {true, false}) {
            state.FCheckLinuxNames = check;
            double &best = check ? checked : unchecked;
            best = std::min(best, seconds([&] {
                                ScanModFolders(state);
                                view.refill();
                            }));
        }
    }
    state.FCheckLinuxNames = checkDefault;
    std::printf("scan, name check on:  %.3f s\n", checked);
    std::printf("scan, name check off: %.3f s\n", unchecked);
    std::printf("ratio:                %.2f (target <= 1.1)\n", checked / unchecked);

    // Cold: no info files yet, so every mod gets its default file written, as
    // on the first start on a big folder. Timed from nothing to the list filled
    // and every default file written, against du in the same run.
    double cold = 1e9, coldDu = 1e9;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        QDir(state.FInfoPath).removeRecursively();
        QDir().mkpath(state.FInfoPath);
        cold = std::min(cold, seconds([&] {
                            ScanModFolders(state);
                            view.refill();
                        }));
        coldDu = std::min(coldDu, seconds([&] {
                              QProcess p;
                              p.start("du", {"-sb", state.FCustomPath});
                              p.waitForFinished(-1);
                          }));
    }
    const qsizetype written = QDir(state.FInfoPath).entryList(QDir::Files).size();
    std::printf("cold scan (%lld default files written): %.3f s\n", static_cast<long long>(written), cold);
    std::printf("du -sb:                                %.3f s\n", coldDu);
    std::printf("ratio:                                 %.2f (target <= 1.3)\n", cold / coldDu);

    const int rows = benchSize(10000, 1000);
    double half = 1e9, full = 1e9;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        half = std::min(half, sortAndRegroup(rows / 2));
        full = std::min(full, sortAndRegroup(rows));
    }
    std::printf("sort+regroup %6d rows: %.4f s\n", rows / 2, half);
    std::printf("sort+regroup %6d rows: %.4f s\n", rows, full);
    std::printf("ratio:                    %.2f (target <= 2.3)\n", full / half);

    double keystroke = 1e9;
    for (int run = 0; run < benchSize(3, 1); ++run)
        keystroke = std::min(keystroke, slowestFilterKeystroke(rows));
    std::printf("filter keystroke, %d rows (slowest): %.1f ms (target <= 30)\n", rows, keystroke * 1000);
    return 0;
}
