#pragma once

#include "catalogue/KestrelMod.h"
#include "core/Job.h"

#include <QList>
#include <QString>

namespace tools {

// What the mod tools report back to the main window (rescans, pages, busy
// state). The rows a command acts on are given to the command itself. The
// window implements it; tests use a recording stand-in.
class ToolsHost {
public:
    virtual ~ToolsHost() = default;

    // ScanModFolders(doScan): rescans and refills the main list when doScan.
    virtual void scanModFolders(bool doScan) = 0;
    // State of the settings page's "Auto Refresh" box.
    virtual bool autoRefresh() const = 0;
    // Opens the editor for the main list's selected mod.
    virtual void editSelectedMod() = 0;
    // Shows the editor page's tab with this caption and makes it active.
    virtual void showEditorPage(const QString &caption) = 0;
    // Hides the editor page's tab and makes the mod list page active.
    virtual void showModList() = 0;
    // Name of the active style ("Cobalt" selects the Cobalt icon set).
    virtual QString activeStyleName() const = 0;

    // Busy cursor around short work.
    virtual void setBusy(bool busy) { Q_UNUSED(busy); }
    // Runs packing, unpacking, combining, export and patching off the
    // window's thread, with progress and Cancel.
    virtual core::JobRunner &jobs() { return core::defaultJobRunner(); }
};

} // namespace tools
