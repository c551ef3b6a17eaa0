// Installation benchmark: a ZIP of about 200 MB in 5,000 files (400 MB
// unpacked: half text-like compressible files, half random ones) is unpacked
//   1. by Kestrel's built-in extraction into a staging folder, against
//      `bsdtar -xf` of the same archive;
//   2. through Kestrel's whole 7-Zip install path (entry check, 7-Zip run,
//      link check, flattening, staging scan), against `7zz x` run directly;
//   3. a 7z archive of the same files (made with `7zz a -mx=1`) by Kestrel's
//      built-in extraction, against `bsdtar -xf` of that archive.
// Each is run three times alternately; the best time of each counts.
// Results go to stderr (7-Zip's own output goes to stdout: redirect it).
//
//   bench_install [work folder] > /dev/null
//
//   4. a 2,000-file HUD ZIP through the whole install path (the dispatcher
//      to the install manager's filled list, no questions; the unpacking's
//      progress dialog shown from its start, offscreen), against
//      `bsdtar -xf` of the same archive.
//
// KESTREL_BENCH_SMALL=1: 100 files (4 MB unpacked), one round.
// KESTREL_BENCH_PART=hud: the HUD case alone.

#include "BenchSize.h"

#include "core/Prompter.h"
#include "core/ui/JobDialog.h"
#include "install/ArchiveExtract.h"
#include "install/InstallHost.h"
#include "install/Installer.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>

using namespace core;
using namespace catalogue;
using namespace install;

namespace {

struct YesPrompter : Prompter {
    Button ask(const QString &, const QString &, int, Icon) override { return Ok; }
    void notice(const QString &) override {}
    void error(const QString &t) override { std::fprintf(stderr, "error: %s\n", qPrintable(t)); }
    QString openFile(const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &) override { return {}; }
    QString pickFolder(const QString &, const QString &) override { return {}; }
    bool askPassword(const QString &, const QString &, QString &) override { return false; }
    bool askText(const QString &, const QString &, QString &) override { return false; }
};

struct QuietHost : InstallHost {
    void scanModFolders(bool) override {}
    bool autoRefresh() const override { return false; }
    void showInstallManager() override {}
    void showModList() override {}
    void openWebAddress(const QString &) override {}
};

// One regular file of an archive being written.
void addEntry(archive *a, const QString &name, const QByteArray &data)
{
    archive_entry *e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, data.size());
    archive_write_header(a, e);
    archive_write_data(a, data.constData(), static_cast<size_t>(data.size()));
    archive_entry_free(e);
}

void buildArchive(const QString &path, int files, qint64 totalBytes)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression=deflate,zip:compression-level=1,zip:!zip64,zip:hdrcharset=UTF-8");
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    QRandomGenerator gen(42);
    const qint64 average = totalBytes / files;
    QByteArray text;
    while (text.size() < 4 * average)
        text += "\"UnlitGeneric\" { \"$basetexture\" \"models/player/items/scout/hat\" \"$alpha\" 1 }\n";
    for (int i = 0; i < files; ++i) {
        const qint64 size = average / 2 + gen.bounded(static_cast<int>(average));
        QByteArray data;
        if (i % 2) {
            data.resize(size);
            gen.fillRange(reinterpret_cast<quint32 *>(data.data()), static_cast<qsizetype>(size / 4));
        } else {
            data = text.left(size);
        }
        const QString name =
            QStringLiteral("Wrapper/Mod%1/materials/folder%2/file%3.vtf").arg(i % 20).arg(i % 50).arg(i);
        addEntry(a, name, data);
    }
    archive_write_close(a);
    archive_write_free(a);
}

double runProgram(const QString &program, const QStringList &args, const QString &workingFolder = {})
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s exited with %d\n", qPrintable(program), p.exitCode());
    return t.nsecsElapsed() / 1e9;
}

// A HUD as players download it: a "<name>-master/" wrapper around info.vdf,
// resource files, #base folders, scripts and small textures.
void buildHudArchive(const QString &path, int files)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression=deflate,zip:hdrcharset=UTF-8");
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    QRandomGenerator gen(7);
    const auto add = [&](const QString &name, const QByteArray &data) { addEntry(a, name, data); };
    const QString root = QStringLiteral("benchhud-master/");
    add(root + QStringLiteral("info.vdf"), "\"benchhud\" { \"ui_version\" \"3\" }\n");
    add(root + QStringLiteral("README.md"), "# bench hud\n");
    const QStringList folders = {
        QStringLiteral("resource/ui/"), QStringLiteral("#customization/_crosshairs/"),       QStringLiteral("#users/"),
        QStringLiteral("scripts/"),     QStringLiteral("materials/vgui/replay/thumbnails/"), QStringLiteral("cfg/")};
    QByteArray res;
    while (res.size() < 16000)
        res += "\t\"HudPlayerHealth\" { \"xpos\" \"c-120\" \"ypos\" \"r90\" \"wide\" \"240\" }\n";
    for (int i = 0; i < files - 2; ++i) {
        const QString folder = folders[i % folders.size()];
        if (folder.startsWith(QStringLiteral("materials"))) {
            QByteArray vtf(4000 + gen.bounded(200000), Qt::Uninitialized);
            gen.fillRange(reinterpret_cast<quint32 *>(vtf.data()), vtf.size() / 4);
            add(root + folder + QStringLiteral("texture%1.vtf").arg(i), vtf);
        } else {
            add(root + folder + QStringLiteral("file%1.res").arg(i), res.left(500 + gen.bounded(15000)));
        }
    }
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

int main(int argc, char **argv)
{
    // The HUD case runs through the window's progress dialog.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir work(base + QStringLiteral("/kestrel-bench-XXXXXX"));
    const QString root = work.path();
    const QString zip = root + QStringLiteral("/bench pack.zip");

    // KESTREL_BENCH_PART=hud runs only the HUD case.
    const bool hudOnly = qEnvironmentVariable("KESTREL_BENCH_PART") == u"hud";
    std::fprintf(stderr, "building the archive...\n");
    buildArchive(zip, hudOnly ? 10 : benchSize(5000, 100), benchSize(400LL, 4LL) * 1000 * 1000 / (hudOnly ? 100 : 1));
    std::fprintf(stderr, "archive: %.1f MB\n", QFileInfo(zip).size() / 1e6);

    const QString bsdtar = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    const QString sevenZip = platform::findSevenZip();

    // The same files as a 7z archive; level 1 keeps its making short, and
    // unpacking LZMA2 costs about the same at any level.
    const QString sevenZ = root + QStringLiteral("/bench pack.7z");
    if (!sevenZip.isEmpty()) {
        const QString content = root + QStringLiteral("/content");
        // The bench's archives are made here without a password.
        (void)extractArchive(zip, content);
        runProgram(
            sevenZip,
            {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-mx=1"), sevenZ, QStringLiteral("Wrapper")},
            content);
        QDir(content).removeRecursively();
        std::fprintf(stderr, "7z archive: %.1f MB\n", QFileInfo(sevenZ).size() / 1e6);
    }

    // Game folder for the install path.
    AppState state;
    state.GameFolder = root + QStringLiteral("/game");
    state.FCustomPath = state.GameFolder + QStringLiteral("/tf/custom/");
    state.FDisabledPath = state.GameFolder + QStringLiteral("/tf/custom_disabled/");
    state.FInfoPath = state.GameFolder + QStringLiteral("/tf/custom_info/");
    QDir().mkpath(state.FCustomPath);
    QDir().mkpath(state.FInfoPath);
    YesPrompter prompter;
    QuietHost host;
    Installer installer(state, prompter, host);
    installer.setSevenZipLocator([&] { return sevenZip; });

    double builtIn = 1e9, tar = 1e9, ours7z = 1e9, direct7z = 1e9, builtIn7z = 1e9, tar7z = 1e9;
    for (int round = 0; round < (hudOnly ? 0 : benchSize(3, 1)); ++round) {
        const QString out = root + QStringLiteral("/out");
        QDir(out).removeRecursively();
        QElapsedTimer t;
        t.start();
        (void)extractArchive(zip, out + QStringLiteral("/staging/"));
        builtIn = std::min(builtIn, t.nsecsElapsed() / 1e9);
        QDir(out).removeRecursively();

        if (!bsdtar.isEmpty()) {
            QDir().mkpath(out);
            tar = std::min(tar, runProgram(bsdtar, {QStringLiteral("-xf"), zip, QStringLiteral("-C"), out}));
            QDir(out).removeRecursively();
        }
        if (!sevenZip.isEmpty()) {
            QDir(state.stagingRoot()).removeRecursively();
            t.restart();
            installer.InstallFile(zip);
            ours7z = std::min(ours7z, t.nsecsElapsed() / 1e9);
            QDir(state.stagingRoot()).removeRecursively();

            direct7z = std::min(direct7z, runProgram(sevenZip, {QStringLiteral("x"), QStringLiteral("-y"),
                                                                QStringLiteral("-o") + out + u'/', zip}));
            if (qEnvironmentVariableIsSet("KESTREL_BENCH_PARTS")) {
                t.restart();
                unsafeEntryReason(zip);
                std::fprintf(stderr, "  entry check %.3f s", t.nsecsElapsed() / 1e9);
                t.restart();
                findStagedTreeProblem(out);
                std::fprintf(stderr, "  link and name check %.3f s", t.nsecsElapsed() / 1e9);
                t.restart();
                platform::walkFolder(out, 0);
                std::fprintf(stderr, "  folder size %.3f s\n", t.nsecsElapsed() / 1e9);
            }
            QDir(out).removeRecursively();

            t.restart();
            (void)extractArchive(sevenZ, out + QStringLiteral("/staging/"));
            builtIn7z = std::min(builtIn7z, t.nsecsElapsed() / 1e9);
            QDir(out).removeRecursively();
            if (!bsdtar.isEmpty()) {
                QDir().mkpath(out);
                tar7z = std::min(tar7z, runProgram(bsdtar, {QStringLiteral("-xf"), sevenZ, QStringLiteral("-C"), out}));
                QDir(out).removeRecursively();
            }
        }
    }
    // A 2,000-file HUD from the install question's answer to the install
    // manager's filled list (built-in extraction, no dialogs), against
    // `bsdtar -xf` of the same archive.
    const QString hud = root + QStringLiteral("/benchhud-master.zip");
    buildHudArchive(hud, benchSize(2000, 200));
    // The window's own job runner, its progress dialog shown from the start.
    struct WindowHost : QuietHost {
        core::DialogJobRunner runner{nullptr};
        core::JobRunner &jobs() override { return runner; }
    } windowHost;
    windowHost.runner.quietMs = 0;
    Installer hudInstaller(state, prompter, windowHost);
    QString hudSevenZip;
    hudInstaller.setSevenZipLocator([&] { return hudSevenZip; });
    double hudInstall = 1e9, hudInstall7z = 1e9, hudTar = 1e9;
    const auto installHud = [&](const QString &program) {
        hudSevenZip = program;
        QDir(state.stagingRoot()).removeRecursively();
        QElapsedTimer t;
        t.start();
        hudInstaller.InstallFile(hud);
        const double took = t.nsecsElapsed() / 1e9;
        if (hudInstaller.rows().Count() != 1)
            std::fprintf(stderr, "the HUD was not listed (%d rows)\n", int(hudInstaller.rows().Count()));
        QDir(state.stagingRoot()).removeRecursively();
        return took;
    };
    for (int round = 0; round < benchSize(5, 1); ++round) {
        hudInstall = std::min(hudInstall, installHud(QString()));
        if (!sevenZip.isEmpty())
            hudInstall7z = std::min(hudInstall7z, installHud(sevenZip));
        if (!bsdtar.isEmpty()) {
            const QString out = root + QStringLiteral("/hud-out");
            QDir().mkpath(out);
            hudTar = std::min(hudTar, runProgram(bsdtar, {QStringLiteral("-xf"), hud, QStringLiteral("-C"), out}));
            QDir(out).removeRecursively();
        }
    }

    if (!hudOnly)
        std::fprintf(stderr, "built-in extraction: %.3f s\n", builtIn);
    if (!hudOnly && !bsdtar.isEmpty())
        std::fprintf(stderr, "bsdtar -xf:          %.3f s   ratio %.3f (target <= 1.2)\n", tar, builtIn / tar);
    if (!hudOnly && !sevenZip.isEmpty()) {
        std::fprintf(stderr, "7-Zip install path:  %.3f s\n", ours7z);
        std::fprintf(stderr, "7zz x directly:      %.3f s   ratio %.3f (target <= 1.1)\n", direct7z, ours7z / direct7z);
        std::fprintf(stderr, "built-in 7z:         %.3f s\n", builtIn7z);
        if (!bsdtar.isEmpty())
            std::fprintf(stderr, "bsdtar -xf of the 7z: %.3f s  ratio %.3f (target <= 1.2)\n", tar7z,
                         builtIn7z / tar7z);
    }
    std::fprintf(stderr, "HUD install to list, built-in: %.3f s\n", hudInstall);
    if (!sevenZip.isEmpty())
        std::fprintf(stderr, "HUD install to list, 7-Zip:   %.3f s\n", hudInstall7z);
    if (!bsdtar.isEmpty()) {
        std::fprintf(stderr, "bsdtar -xf of the HUD:         %.3f s  ratio %.3f built-in, %.3f 7-Zip (target <= 1.5)\n",
                     hudTar, hudInstall / hudTar, hudInstall7z / hudTar);
    }
    return 0;
}
