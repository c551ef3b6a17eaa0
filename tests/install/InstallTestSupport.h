#pragma once

#include "catalogue/AppState.h"
#include "install/InstallHost.h"
#include "install/Installer.h"

#include "FileTree.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// Records what installation asked of the main window.
struct RecordingHost : install::InstallHost {
    QStringList calls;
    bool refresh = true;

    void scanModFolders(bool doScan) override
    {
        calls << (doScan ? QStringLiteral("scan") : QStringLiteral("scan(off)"));
    }
    bool autoRefresh() const override { return refresh; }
    void showInstallManager() override { calls << QStringLiteral("InstPage"); }
    void showModList() override { calls << QStringLiteral("MainPage"); }
    void openWebAddress(const QString &address) override { calls << QStringLiteral("open ") + address; }

    // A batch's progress as "done/total next"; the user stops it when done
    // reaches stopAt.
    QStringList progress;
    int stopAt = -1;
    bool batchProgress(int done, int total, const QString &next) override
    {
        progress << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(next);
        return done != stopAt;
    }
    void endBatch() override { calls << QStringLiteral("endBatch"); }

    // Unpacking and copying run on a thread of their own, as in the window; a
    // test may cancel them through runner.cancelWhen.
    core::ThreadJobRunner runner;
    core::JobRunner &jobs() override { return runner; }
};

// One entry of a test archive.
struct ArchiveEntry {
    enum Kind { File, Dir, Symlink, Hardlink };
    QString name;
    QByteArray data;
    Kind kind = File;
    QString link{}; // target of a link (an initializer keeps {name, data} lists warning-free)
};

// Writes a ZIP archive with libarchive (UTF-8 names with the UTF-8 flag).
void writeZip(const QString &path, const QList<ArchiveEntry> &entries);
// Writes a tar archive with libarchive, compressed by filter ("gzip", "bzip2",
// "xz", "zstd"; empty: none).
void writeTar(const QString &path, const QList<ArchiveEntry> &entries, const char *filter);
// Packs the contents of a folder into an archive with 7-Zip ("7z" or "zip" by
// the archive's extension); fails the test when 7-Zip is not installed.
// options are further 7-Zip switches ("-psecret", "-mhe=on").
void packWithSevenZip(const QString &folder, const QString &archive, const QStringList &options = {});
// Writes the file and folder entries below folder.
void writeTree(const QString &folder, const QList<ArchiveEntry> &entries);
QString sevenZipProgram();

// A game folder, a scripted prompter, a recording host and an installer
// whose 7-Zip lookup answers sevenZip (empty: 7-Zip hidden).
struct InstallFixture : ::testing::Test {
    TempGame game;
    TempGame downloads;
    ScriptedPrompter prompter;
    RecordingHost host;
    catalogue::AppState state;
    QString sevenZip;
    int sevenZipLookups = 0;
    std::unique_ptr<install::Installer> installer;

    void SetUp() override;
    void useSevenZip();
    QString stagingRoot() const { return game.info() + QStringLiteral("unzip/"); }
    QStringList rowTitles() const;
    catalogue::KestrelModPtr row(const QString &title) const;
    // Installs a file answering OK to the question; returns whether the
    // handler ended normally (errors land in prompter.shown as "error").
    bool install(const QString &file);
    // The text of the last error shown, or an empty text.
    QString errorText() const;
    // The last shown box as "caption|text".
    QString lastShown() const;
    // Everything shown as "kind:caption|text".
    QStringList shownBoxes() const;
};
