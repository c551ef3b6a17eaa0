#pragma once

#include "catalogue/KestrelMod.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// The commands of the main window that other subsystems carry out: the window
// calls them with what they act on (rows, files); Subsystems implements them
// on the installer, the mod tools and the online services; window tests
// record them.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;

    virtual void installFile(const QString &path) = 0;
    // Files dropped or chosen together: one batch.
    virtual void installFiles(const QStringList &paths) = 0;
    virtual void insButClick() = 0;
    virtual void exportButClick(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void convButClick(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void patchButClick(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void restoreLocalisation() = 0;
    virtual void importThumbnail(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void combineMods(const catalogue::SelectedMod &dragged, const catalogue::SelectedMod &target) = 0;
    virtual void showModEditor(const catalogue::KestrelModPtr &mod) = 0;
    virtual void checkUpdateAtStart() = 0;
    virtual void navigateModSiteHome() = 0;
};

// A window built without the other subsystems: their commands do nothing.
class NoWindowCommands : public WindowCommands {
public:
    void installFile(const QString &) override {}
    void installFiles(const QStringList &) override {}
    void insButClick() override {}
    void exportButClick(const QList<catalogue::SelectedMod> &) override {}
    void convButClick(const QList<catalogue::SelectedMod> &) override {}
    void patchButClick(const QList<catalogue::SelectedMod> &) override {}
    void restoreLocalisation() override {}
    void importThumbnail(const QList<catalogue::SelectedMod> &) override {}
    void combineMods(const catalogue::SelectedMod &, const catalogue::SelectedMod &) override {}
    void showModEditor(const catalogue::KestrelModPtr &) override {}
    void checkUpdateAtStart() override {}
    void navigateModSiteHome() override {}
};

} // namespace app
