#pragma once

#include "FileTree.h"
#include "ScriptedPrompter.h"
#include "TempGame.h"
#include "catalogue/AppState.h"
#include "tools/ModTools.h"
#include "tools/ToolsHost.h"

#include <QMap>
#include <QStringList>

// A main window stand-in: the selection and row check boxes are set by the
// test and handed to the commands as rows; every call back is recorded.
class FakeToolsHost : public tools::ToolsHost {
public:
    QList<catalogue::KestrelModPtr> selection;
    QMap<const catalogue::KestrelMod *, bool> rowChecks; // default: the record's Enabled
    bool autoRefreshOn = true;
    QString style = QStringLiteral("Cobalt");

    QList<bool> scans; // doScan of each scanModFolders call
    int editorOpenings = 0;
    QStringList editorCaptions;
    int modListShown = 0;

    void scanModFolders(bool doScan) override { scans.append(doScan); }
    bool autoRefresh() const override { return autoRefreshOn; }
    catalogue::SelectedMod row(const catalogue::KestrelModPtr &mod) const
    {
        return {mod, rowChecks.value(mod.get(), mod->Enabled)};
    }
    QList<catalogue::SelectedMod> rows() const
    {
        QList<catalogue::SelectedMod> r;
        for (const catalogue::KestrelModPtr &mod : selection)
            r.append(row(mod));
        return r;
    }
    void editSelectedMod() override { ++editorOpenings; }
    void showEditorPage(const QString &caption) override { editorCaptions.append(caption); }
    void showModList() override { ++modListShown; }
    QString activeStyleName() const override { return style; }

    // Long work runs on a thread of its own, as in the window; a test may
    // cancel it through runner.cancelWhen.
    core::ThreadJobRunner runner;
    core::JobRunner &jobs() override { return runner; }
};

// A game folder with the state pointing at it, a scripted prompter and a host.
struct ToolsFixtureBase {
    TempGame game;
    catalogue::AppState state;
    ScriptedPrompter prompter;
    FakeToolsHost host;

    ToolsFixtureBase();
    // A record as the scan makes it (info file read or written).
    catalogue::KestrelModPtr mod(const QString &name, bool isFolder, bool enabled);
    // Writes a mod-info file for Name.
    void writeInfo(const QString &name, const QStringList &lines);
};

// Stand-in game packers written to <game>/bin/vpk.exe. Each records its
// argument count and arguments in <game>/bin/calls.txt. The "tar" one packs a
// folder x into x.vpk as a tar archive and unpacks x.vpk into x; the
// "failing" one records and produces nothing.
void installStandInPacker(const TempGame &game, bool failing = false);
QStringList standInCalls(const TempGame &game);

// Contents of a stand-in (tar) package.
QMap<QString, QByteArray> standInPackageFiles(const QString &package);
// Makes a stand-in package from a map of files.
void makeStandInPackage(const QString &package, const QMap<QString, QByteArray> &files);
void writeFiles(const QString &folder, const QMap<QString, QByteArray> &files);
