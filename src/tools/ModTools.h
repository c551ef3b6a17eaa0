#pragma once

#include "catalogue/AppState.h"
#include "catalogue/KestrelMod.h"
#include "core/Prompter.h"
#include "tools/Packer.h"
#include "tools/ToolsHost.h"

#include <memory>

namespace tools {

// The mod tools' commands on the main list: VPK conversion, combining by
// drag and drop, the tf_english.txt patcher, ZIP export and thumbnail import
// for the selection. Each handler acts on the main-list rows it is given
// (the selection in row order, with their check boxes) and throws KestrelError for failures the user
// should read; the window runs them through its handler guard.
class ModTools {
public:
    ModTools(catalogue::AppState &state, core::Prompter &prompter, ToolsHost &host);

    // Which packer converts mods; by default the platform's rule (the game's
    // bin/vpk.exe on Windows when present, Kestrel's own library elsewhere).
    void setGamePackerRule(GamePackerRule rule) { m_packerRule = std::move(rule); }
    std::unique_ptr<ModPacker> makePacker() const;

    // "Convert/Extract VPK" button: converts every selected mod, then shows one
    // message listing what was made and what failed (with the reason). When
    // converted mods lie in the custom folder it asks whether to disable them
    // (a yes moves them to the disabled folder, never replacing anything), so
    // only one copy of each loads. Rescans once with the "Auto Refresh" state.
    // When nothing was made because conversions failed, the list is thrown.
    void ConvButClick(const QList<catalogue::SelectedMod> &selected);
    // One mod in the custom folder (inCustom) or the disabled folder. False
    // when the user chose to keep what already had the converted name.
    bool ConvertMod(const catalogue::KestrelMod &mod, bool inCustom);

    // Drop rule of the main list: a row onto another row that is not an
    // "Override" mod.
    bool FileListViewDragOver(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) const;
    // A row dropped onto another: asks "Combine?", unpacks packages, combines
    // as CombineMods does.
    void FileListViewDragDrop(const catalogue::SelectedMod &first, const catalogue::SelectedMod &second);
    // Merges first into second and packs "first + second.vpk" in the custom
    // folder; a notice names what the trash refused of the sources (kept).
    void CombineMods(const catalogue::KestrelMod &first, const catalogue::KestrelMod &second);

    // "Patch" button, menu item and Ctrl+P.
    void PatchButClick(const QList<catalogue::SelectedMod> &selected);
    // "Restore original tf_english.txt" on the settings page: asks, then puts
    // back the copy kept before the first patch (or says there is none).
    void RestoreLocalisationClick();

    // "Export ZIP package" button.
    void ExportButClick(const QList<catalogue::SelectedMod> &selected);

    // "Import Thumbnail" of the thumbnail context menu: one image for every
    // selected mod, then a rescan with the "Auto Refresh" state and one
    // notice naming the old thumbnails the trash refused (kept).
    void ImportThumbActExecute(const QList<catalogue::SelectedMod> &selected);

private:
    catalogue::AppState &m_state;
    core::Prompter &m_prompter;
    ToolsHost &m_host;
    GamePackerRule m_packerRule;
};

} // namespace tools
