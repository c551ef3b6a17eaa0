#include "tools/ModTools.h"

#include "catalogue/ModFolderOps.h"
#include "catalogue/SplitPackage.h"
#include "core/BusyScope.h"
#include "core/FileOps.h"
#include "core/Job.h"
#include "core/KestrelError.h"
#include "tools/Combine.h"
#include "tools/ModEditor.h"
#include "tools/Patcher.h"
#include "tools/VpkConversion.h"
#include "tools/ZipExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tools {

namespace {

const QString kPatchCaption = QStringLiteral("tf_english.txt patch");
const QString kExportCaption = QStringLiteral("Export ZIP package");
const QString kConvertCaption = QStringLiteral("Convert/Extract VPK");

QString patchCountsText(const PatchCounts &counts)
{
    return QStringLiteral("%1 %2 will be changed and %3 added.")
        .arg(counts.changed)
        .arg(counts.changed == 1 ? QStringLiteral("key") : QStringLiteral("keys"))
        .arg(counts.added);
}

// Rescans with the "Auto Refresh" state when the scope ends, also by an exception.
struct RescanOnExit {
    ToolsHost &host;
    ~RescanOnExit() { host.scanModFolders(host.autoRefresh()); }
};

} // namespace

ModTools::ModTools(catalogue::AppState &state, core::Prompter &prompter, ToolsHost &host)
    : m_state(state), m_prompter(prompter), m_host(host)
{
}

std::unique_ptr<ModPacker> ModTools::makePacker(core::JobControl &job) const
{
    auto packer =
        tools::makePacker(m_state.gamePacker(), m_packerRule, [&job](qint64 done, qint64 total, const QString &file) {
            job.progress(done, total, file);
            job.throwIfCancelled();
        });
    // The game's packer is a program that cannot be stopped half-way.
    if (dynamic_cast<GamePacker *>(packer.get()))
        job.setCancellable(false);
    return packer;
}

// ---- VPK conversion ----

void ModTools::convertMods(const QList<catalogue::SelectedMod> &selected)
{
    if (selected.isEmpty())
        return;
    // The list shows the outcome once, whatever happens below.
    RescanOnExit rescan{m_host};
    QStringList made;
    QStringList failed;
    QStringList notStarted;
    bool anyThrew = false;
    QList<catalogue::KestrelModPtr> enabledSources; // converted mods whose source lies in the custom folder
    {
        core::BusyScope busy([this](bool on) { m_host.setBusy(on); });
        for (const catalogue::SelectedMod &row : selected) {
            if (!notStarted.isEmpty()) {
                notStarted << row.mod->Name;
                continue;
            }
            const QString target = conversionTarget(m_state, *row.mod, row.checked);
            const QString targetName = QFileInfo(target).fileName();
            try {
                if (!ConvertMod(*row.mod, row.checked))
                    continue; // the user kept what was there
            } catch (const core::JobCancelled &) {
                // What this mod's conversion made is gone; the rest waits.
                notStarted << row.mod->Name;
                continue;
            } catch (const std::exception &e) {
                anyThrew = true;
                failed << row.mod->Name + QStringLiteral(": ") + core::exceptionText(e);
                continue;
            }
            if (!core::pathExists(target)) {
                failed << row.mod->Name + QStringLiteral(": the packer made no \"%1\".").arg(targetName);
                continue;
            }
            made << row.mod->Name + QStringLiteral(" \u2192 ") + targetName;
            if (row.checked)
                enabledSources << row.mod;
        }
    }

    QString text;
    if (!made.isEmpty())
        text = QStringLiteral("Converted:\n") + made.join(u'\n');
    if (!failed.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + QStringLiteral("Not converted:\n") +
                failed.join(u'\n');
    if (!notStarted.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + QStringLiteral("Cancelled; not converted:\n") +
                notStarted.join(u'\n');
    // Nothing made and something went wrong: the failure is the message.
    if (made.isEmpty() && anyThrew)
        throw core::KestrelError(text);
    if (text.isEmpty())
        return;
    if (enabledSources.isEmpty()) {
        m_prompter.notice(text);
        return;
    }
    // Both copies of an enabled mod load in the game; one of them can go to
    // the disabled folder, as its check box would move it.
    text += QStringLiteral("\n\nThe converted mods are still enabled beside their new copies, so both load in the "
                           "game. Do you want to disable the converted mods so that only the new copies load?");
    if (m_prompter.ask(kConvertCaption, text, core::Prompter::Yes | core::Prompter::No,
                       core::Prompter::Icon::Question) != core::Prompter::Yes)
        return;
    const QStringList errors = catalogue::moveMods(m_state, enabledSources, false);
    if (!errors.isEmpty())
        throw core::KestrelError(errors.join(u'\n'));
}

bool ModTools::ConvertMod(const catalogue::KestrelMod &mod, bool inCustom)
{
    // What the conversion makes may already exist (an unrelated hud.vpk
    // beside the folder hud, or edited files in the folder a package unpacks
    // into): it is replaced only on a yes, and only once the new one is there.
    const QString target = conversionTarget(m_state, mod, inCustom);
    QString aside;
    if (core::pathExists(target)) {
        const QString name = QFileInfo(target).fileName();
        if (m_prompter.ask(QStringLiteral("Replace?"),
                           QStringLiteral("\"%1\" already exists. Do you want to replace it with the converted \"%2\"?")
                               .arg(name, mod.Title),
                           core::Prompter::Yes | core::Prompter::No,
                           core::Prompter::Icon::Question) != core::Prompter::Yes)
            return false;
        aside = core::asidePath(target);
        if (!core::moveNoReplace(target, aside))
            throw core::KestrelError(QStringLiteral("\"%1\" could not be replaced: it is in use or cannot be moved.")
                                         .arg(QDir::toNativeSeparators(target)));
    }
    const auto putBack = [&] {
        if (aside.isEmpty() || core::pathExists(target))
            return core::Status::success();
        return core::moveNoReplace(aside, target);
    };
    try {
        m_host.jobs().run(QStringLiteral("Converting %1...").arg(mod.Name), [&](core::JobControl &job) {
            const std::unique_ptr<ModPacker> packer = makePacker(job);
            tools::ConvertMod(m_state, *packer, mod, inCustom);
        });
    } catch (...) {
        // The conversion's failure is the one told; an old version that cannot
        // go back stays as "x.kestrel-old", which the next start renames back.
        (void)putBack();
        throw;
    }
    // A packer that made nothing (the game's) leaves the old one.
    if (const core::Status back = putBack(); !back)
        throw core::KestrelError(
            QStringLiteral("Nothing was converted, and the old \"%1\" could not be put back: "
                           "%2\nIt is kept as \"%3\"; Kestrel renames it back at its next start.")
                .arg(QDir::toNativeSeparators(target), back.why(), QDir::toNativeSeparators(aside)));
    if (!aside.isEmpty() && QFileInfo::exists(aside))
        core::RemoveFolderTree(aside);
    return true;
}

// ---- Combining ----

bool ModTools::canCombine(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) const
{
    return target && target != dragged && target->Category != u"Override";
}

void ModTools::combineMods(const catalogue::SelectedMod &firstRow, const catalogue::SelectedMod &secondRow)
{
    const catalogue::KestrelModPtr &first = firstRow.mod;
    const catalogue::KestrelModPtr &second = secondRow.mod;
    if (!first || !second || first == second)
        return;
    catalogue::requireCompletePackage(*first, QStringLiteral("combined"));
    catalogue::requireCompletePackage(*second, QStringLiteral("combined"));
    const QString text = QStringLiteral("Do you want to combine \"") + first->Title + QStringLiteral("\" with the \"") +
                         second->Title + QStringLiteral("\"?");
    if (!m_prompter.confirm(QStringLiteral("Combine?"), text))
        return;

    // Work on copies: the list's records stay as the scan made them. The row's
    // check box says where a mod lies now.
    catalogue::KestrelMod a = *first;
    catalogue::KestrelMod b = *second;
    a.Enabled = firstRow.checked;
    b.Enabled = secondRow.checked;

    // Refuse before anything changes when a name the combine needs is taken:
    // the combined folder or package, or the folder a package unpacks into.
    checkCombinedNameFree(m_state, combinedModName(a.Name, b.Name));
    for (const catalogue::KestrelMod *mod : {&a, &b}) {
        if (mod->IsFolder)
            continue;
        const QString unpacked = conversionTarget(m_state, *mod, mod->Enabled);
        if (QFileInfo::exists(unpacked))
            throw core::KestrelError(QStringLiteral("Cannot combine the mods: \"%1\" already exists.\n"
                                                    "Rename or remove it, then combine again.")
                                         .arg(QDir::toNativeSeparators(unpacked)));
    }

    // Packages are unpacked first; a Cancel until then removes what was
    // unpacked and changes nothing else. The merge and the packing after it
    // move the mods' own files and run to their end.
    const QString title = QStringLiteral("Combining %1 with %2...").arg(a.Title, b.Title);
    QStringList unpackedByUs;
    try {
        m_host.jobs().run(title, [&](core::JobControl &job) {
            const std::unique_ptr<ModPacker> packer = makePacker(job);
            for (catalogue::KestrelMod *mod : {&a, &b}) {
                if (mod->IsFolder)
                    continue;
                const QString unpacked = conversionTarget(m_state, *mod, mod->Enabled);
                tools::ConvertMod(m_state, *packer, *mod, mod->Enabled);
                if (!QFileInfo(unpacked).isDir())
                    throw core::KestrelError(
                        QStringLiteral("Cannot unpack \"%1\"; the mods were not combined.")
                            .arg(QDir::toNativeSeparators((mod->Enabled ? m_state.FCustomPath : m_state.FDisabledPath) +
                                                          mod->Name)));
                unpackedByUs.append(unpacked);
                mod->Name = removeExtensionOf(mod->Name);
            }
            job.throwIfCancelled();
        });
    } catch (const core::JobCancelled &) {
        for (const QString &folder : unpackedByUs)
            core::RemoveFolderTree(folder);
        return;
    } catch (...) {
        // Nothing was merged yet: the unpacked copies are only ours.
        for (const QString &folder : unpackedByUs)
            core::RemoveFolderTree(folder);
        throw;
    }
    // The list shows the outcome either way, as after every other action.
    RescanOnExit rescan{m_host};
    const QString combined = combinedModName(a.Name, b.Name) + QStringLiteral(".vpk");
    QString kept;
    m_host.jobs().run(title, [&](core::JobControl &job) {
        job.setCancellable(false);
        const std::unique_ptr<ModPacker> packer = makePacker(job);
        kept = tools::CombineMods(m_state, *packer, a, b);
    });
    // The combined mod carries the target mod's info file and thumbnail.
    const QString info = m_state.FInfoPath;
    for (const QString &ext : {QStringLiteral(".txt"), second->ThumbExt}) {
        if (ext.isEmpty() || !QFileInfo(info + second->Name + ext).isFile())
            continue;
        QFile::remove(info + combined + ext);
        QFile::copy(info + second->Name + ext, info + combined + ext);
    }
    if (!kept.isEmpty())
        m_prompter.notice(kept);
}

// ---- Patcher ----

void ModTools::applyPatches(const QList<catalogue::SelectedMod> &selected)
{
    for (const catalogue::SelectedMod &row : selected) {
        const catalogue::KestrelModPtr &mod = row.mod;
        const QString localisation = m_state.localisationFile();
        const QString patch = m_state.FInfoPath + mod->Name + QStringLiteral(".patch");
        if (QFileInfo(patch).isFile()) {
            PreparedPatch prepared;
            m_host.jobs().run(QStringLiteral("Reading %1...").arg(QFileInfo(patch).fileName()),
                              [&](core::JobControl &) { prepared = prepareLocalisationPatch(localisation, patch); });
            if (m_prompter.ask(kPatchCaption,
                               QStringLiteral("Do you want to patch ") + mod->Name + QStringLiteral("\n\n") +
                                   patchCountsText(prepared.counts),
                               core::Prompter::Ok | core::Prompter::Cancel,
                               core::Prompter::Icon::Question) != core::Prompter::Ok)
                continue;
            // The file is replaced whole at its end: nothing to stop half-way.
            m_host.jobs().run(QStringLiteral("Patching tf_english.txt..."), [&](core::JobControl &job) {
                job.setCancellable(false);
                writeLocalisationPatch(localisation, prepared);
            });
            m_prompter.notice(mod->Name + QStringLiteral(" patched!"));
        } else if (selected.size() == 1) {
            if (m_prompter.ask(kPatchCaption,
                               QStringLiteral("No patch file found for ") + mod->Name +
                                   QStringLiteral("\nDo you want to create one?"),
                               core::Prompter::Yes | core::Prompter::No,
                               core::Prompter::Icon::Warning) == core::Prompter::Yes)
                m_host.editSelectedMod();
        }
    }
}

void ModTools::restoreLocalisation()
{
    const QString localisation = m_state.localisationFile();
    if (!QFileInfo(originalLocalisationCopy(localisation)).isFile()) {
        m_prompter.notice(QStringLiteral("There is no copy of the original tf_english.txt to restore: Kestrel "
                                         "keeps one when it first patches the file."));
        return;
    }
    if (m_prompter.ask(kPatchCaption,
                       QStringLiteral("Restore the original tf_english.txt?\n\nEvery patch applied to it is undone."),
                       core::Prompter::Yes | core::Prompter::No, core::Prompter::Icon::Question) != core::Prompter::Yes)
        return;
    restoreOriginalLocalisation(localisation);
    m_prompter.notice(QStringLiteral("The original tf_english.txt is back."));
}

// ---- ZIP export ----

void ModTools::exportToZip(const QList<catalogue::SelectedMod> &selected)
{
    if (selected.isEmpty())
        return;
    const QString n = QString::number(selected.size());
    if (!m_prompter.confirm(kExportCaption, QStringLiteral("Do you want to export ") + n + QStringLiteral(" mod(s)?")))
        return;
    const QString chosen = m_prompter.saveFile(kExportCaption, QStringLiteral("ZIP package (*.zip)"));
    if (chosen.isEmpty())
        return;
    const QString target = zipTargetName(chosen);
    QString readme;
    if (m_prompter.ask(kExportCaption, QStringLiteral("Do you want to add readme file?"),
                       core::Prompter::Yes | core::Prompter::No, core::Prompter::Icon::Question) == core::Prompter::Yes)
        readme = m_prompter.openFile(QStringLiteral("Readme"), QStringLiteral("Text file (*.txt)"));

    // The row's check box says where a mod lies now.
    QList<catalogue::KestrelModPtr> mods;
    qint64 total = 0;
    for (const catalogue::SelectedMod &row : selected) {
        auto copy = std::make_shared<catalogue::KestrelMod>(*row.mod);
        copy->Enabled = row.checked;
        total += qMax<qint64>(0, row.mod->Size);
        mods.append(copy);
    }
    // A Cancel leaves no archive behind, and an older file of that name as it was.
    try {
        m_host.jobs().run(
            QStringLiteral("Exporting to %1...").arg(QFileInfo(target).fileName()), [&](core::JobControl &job) {
                exportModsToZip(m_state, mods, target, readme, [&job, total](qint64 bytes, const QString &entry) {
                    job.progress(bytes, total, entry);
                    job.throwIfCancelled();
                });
            });
    } catch (const core::JobCancelled &) {
        return;
    }
    m_prompter.ask(QStringLiteral("Export successfully"), QStringLiteral("Exported ") + n + QStringLiteral(" mod(s)."),
                   core::Prompter::Ok, core::Prompter::Icon::Information);
    m_host.scanModFolders(m_host.autoRefresh());
}

// ---- Thumbnails ----

void ModTools::importThumbnail(const QList<catalogue::SelectedMod> &selected)
{
    if (selected.isEmpty())
        return;
    const QString image = m_prompter.openFile(QStringLiteral("Import Thumbnail"),
                                              QStringLiteral("Image (*.png *.jpg *.bmp *.PNG *.JPG *.BMP)"));
    if (image.isEmpty())
        return;
    QStringList kept;
    for (const catalogue::SelectedMod &row : selected)
        if (const QString text = ImportThumbnail(*row.mod, image, m_state.FInfoPath); !text.isEmpty())
            kept << text;
    m_host.scanModFolders(m_host.autoRefresh());
    if (!kept.isEmpty())
        m_prompter.notice(kept.join(QStringLiteral("\n\n")));
}

} // namespace tools
