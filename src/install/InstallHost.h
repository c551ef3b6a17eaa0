#pragma once

#include "core/Job.h"

#include <QString>

namespace install {

// What installation needs from the main window. The window implements it;
// tests record the calls.
class InstallHost {
public:
    virtual ~InstallHost() = default;

    // ScanModFolders(doScan): rescans the mod folders and refills the main
    // list; does nothing when doScan is false.
    virtual void scanModFolders(bool doScan) = 0;
    // State of the "Auto Refresh" check box (RefCheckBox).
    virtual bool autoRefresh() const = 0;
    // Makes the "Install Manager" page (InstPage) the active page.
    virtual void showInstallManager() = 0;
    // Makes the "Modifications List" page (MainPage) the active page.
    virtual void showModList() = 0;
    // Opens a web address in the user's default browser.
    virtual void openWebAddress(const QString &address) = 0;
    // Runs unpacking and copying off the window's thread, with progress and
    // Cancel.
    virtual core::JobRunner &jobs() { return core::defaultJobRunner(); }
    // Before each file of a batch: done files of total are through, next is
    // the one coming; the window shows it with the file's jobs. Returns false
    // once the user asked to stop (a Cancel during the batch): the files left
    // are not installed.
    virtual bool batchProgress(int done, int total, const QString &next)
    {
        (void)done, (void)total, (void)next;
        return true;
    }
    // The batch is over: its progress goes away.
    virtual void endBatch() {}
    // Whether the details panel shows the Cobalt icon set (the active style is "Cobalt").
    virtual bool cobaltIcons() const { return true; }
};

} // namespace install
