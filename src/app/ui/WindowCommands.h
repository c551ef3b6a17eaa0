#pragma once

#include "catalogue/KestrelMod.h"

#include <QList>
#include <QString>

// The commands of the main window that other subsystems carry out: the window
// calls them with what they act on (rows, files); Subsystems implements them
// on the installer, the mod tools and the online services. A window built
// without them (and window tests' recorders) may leave any of them empty.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;

    virtual void installFile(const QString &path) { Q_UNUSED(path); }
    virtual void insButClick() {}
    virtual void exportButClick(const QList<SelectedMod> &selected) { Q_UNUSED(selected); }
    virtual void convButClick(const QList<SelectedMod> &selected) { Q_UNUSED(selected); }
    virtual void patchButClick(const QList<SelectedMod> &selected) { Q_UNUSED(selected); }
    virtual void importThumbnail(const QList<SelectedMod> &selected) { Q_UNUSED(selected); }
    virtual void combineMods(const SelectedMod &dragged, const SelectedMod &target)
    {
        Q_UNUSED(dragged);
        Q_UNUSED(target);
    }
    virtual void showModEditor(const KestrelModPtr &mod) { Q_UNUSED(mod); }
    virtual void checkUpdateAtStart() {}
    virtual void navigateModSiteHome() {}
};
