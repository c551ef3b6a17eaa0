#pragma once

#include "install/InstallCommands.h"
#include "online/UpdateCommands.h"
#include "tools/ToolCommands.h"

namespace app {

// The window's commands go straight to the subsystem that carries them out,
// through its interface: the installer, the mod tools, the updater. A window
// built without them takes their commands and does nothing; window tests
// record what they check by overriding it.
class NoInstallCommands : public install::InstallCommands {
public:
    void pickAndInstall() override {}
    void InstallFile(const QString &) override {}
    void InstallFiles(const QStringList &) override {}
};

class NoToolCommands : public tools::ToolCommands {
public:
    void convertMods(const QList<catalogue::SelectedMod> &) override {}
    void combineMods(const catalogue::SelectedMod &, const catalogue::SelectedMod &) override {}
    void applyPatches(const QList<catalogue::SelectedMod> &) override {}
    void restoreLocalisation() override {}
    void exportToZip(const QList<catalogue::SelectedMod> &) override {}
    void importThumbnail(const QList<catalogue::SelectedMod> &) override {}
};

class NoUpdateCommands : public online::UpdateCommands {
public:
    void CheckUpdateAtStart() override {}
};

} // namespace app
