#pragma once

#include "catalogue/KestrelMod.h"

#include <QList>

namespace tools {

// What the main window asks of the mod tools, each command with the rows it
// acts on (the selection in row order, with their check boxes). ModTools
// implements it, so the window's buttons, menus and drops reach it directly;
// window tests record the calls.
class ToolCommands {
public:
    virtual ~ToolCommands() = default;

    virtual void convertMods(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void combineMods(const catalogue::SelectedMod &first, const catalogue::SelectedMod &second) = 0;
    virtual void applyPatches(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void restoreLocalisation() = 0;
    virtual void exportToZip(const QList<catalogue::SelectedMod> &selected) = 0;
    virtual void importThumbnail(const QList<catalogue::SelectedMod> &selected) = 0;
};

} // namespace tools
