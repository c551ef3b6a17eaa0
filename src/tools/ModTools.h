#pragma once

#include "catalogue/AppState.h"
#include "catalogue/KestrelMod.h"
#include "core/Prompter.h"
#include "tools/Packer.h"
#include "tools/ToolCommands.h"
#include "tools/ToolsHost.h"

#include <memory>

namespace tools {

// The mod tools' commands on the main list: VPK conversion, combining two
// mods, the tf_english.txt patcher, ZIP export and thumbnail import. Each
// command acts on the main-list rows it is given (the selection in row order,
// with their check boxes) and throws KestrelError for failures the user
// should read; the window runs them through its handler guard.
class ModTools : public ToolCommands {
public:
    ModTools(catalogue::AppState &state, core::Prompter &prompter, ToolsHost &host);

    // Which packer converts mods; by default the platform's rule (the game's
    // bin/vpk.exe on Windows when present, Kestrel's own library elsewhere).
    void setGamePackerRule(GamePackerRule rule) { m_packerRule = std::move(rule); }
    // A packer whose progress goes to the job and which stops on its Cancel.
    std::unique_ptr<ModPacker> makePacker(core::JobControl &job) const;

    // Converts every given mod (a folder to a package, a package to a folder),
    // then shows one message listing what was made and what failed (with the reason). When
    // converted mods lie in the custom folder it asks whether to disable them
    // (a yes moves them to the disabled folder, never replacing anything), so
    // only one copy of each loads. Rescans once with the "Auto Refresh" state.
    // When nothing was made because conversions failed, the list is thrown.
    void convertMods(const QList<catalogue::SelectedMod> &selected) override;
    // One mod in the custom folder (inCustom) or the disabled folder. False
    // when the user chose to keep what already had the converted name.
    bool ConvertMod(const catalogue::KestrelMod &mod, bool inCustom);

    // Whether dragged may be combined into target: any other mod that is not
    // an "Override" mod.
    bool canCombine(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) const;
    // Asks "Combine?", unpacks packages, merges first into second and packs
    // "first + second.vpk" in the custom folder (tools::CombineMods); a notice
    // names what the trash refused of the sources (kept).
    void combineMods(const catalogue::SelectedMod &first, const catalogue::SelectedMod &second) override;

    // Applies each given mod's patch file to tf_english.txt, asking first with
    // what changes; a single mod without one is offered the editor.
    void applyPatches(const QList<catalogue::SelectedMod> &selected) override;
    // Asks, then puts back the tf_english.txt copy kept before the first
    // patch (or says there is none).
    void restoreLocalisation() override;

    // Asks for a ZIP file and an optional readme, then packs the given mods into it.
    void exportToZip(const QList<catalogue::SelectedMod> &selected) override;

    // Asks for one image and makes it the thumbnail of every given mod, then
    // rescans with the "Auto Refresh" state; one notice names the old
    // thumbnails the trash refused (kept).
    void importThumbnail(const QList<catalogue::SelectedMod> &selected) override;

private:
    catalogue::AppState &m_state;
    core::Prompter &m_prompter;
    ToolsHost &m_host;
    GamePackerRule m_packerRule;
};

} // namespace tools
