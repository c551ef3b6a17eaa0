#include "install/Installer.h"

#include "catalogue/LinuxNames.h"
#include "catalogue/ModInfo.h"
#include "catalogue/ModScan.h"
#include "catalogue/SplitPackage.h"
#include "core/BusyScope.h"
#include "core/FileNames.h"
#include "core/FileOps.h"
#include "core/Job.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "install/ArchiveExtract.h"
#include "install/BatchReport.h"
#include "install/InstallHost.h"
#include "install/Overrides.h"
#include "install/PathOps.h"
#include "install/SevenZip.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

namespace install {

namespace {

const QString kOverride = QStringLiteral("Override");

// What a file installs: two names of one file, or two files of one split
// package, install the same thing and go once in a batch.
QString installKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    const QFileInfo file(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    const QString partBase = fileExtension(path) == u".vpk" ? catalogue::splitPartBase(file.fileName()) : QString();
    return partBase.isEmpty() ? file.filePath() : file.path() + u'/' + catalogue::splitDirName(partBase);
}

// What to do about files of the given size that could not be copied into
// folder: the cause the disk shows (no write access, too little room), else
// a plain retry.
QString copyNextStep(qint64 bytes, const QString &folder)
{
    const QString where = QDir::toNativeSeparators(folder);
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable())
        return QStringLiteral("Kestrel may not write in \"%1\": make the folder writable (or the drive, when it is "
                              "read-only), then install again.")
            .arg(where);
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() < bytes)
        return QStringLiteral("The drive of \"%1\" has %2 free and the mod needs %3: free some space there, then "
                              "install again.")
            .arg(where, catalogue::FormatSize(std::max<qint64>(0, disk.bytesAvailable())),
                 catalogue::FormatSize(bytes));
    return QStringLiteral("Remove the cause, then install again.");
}

} // namespace

// The batch under way: the file being installed and what became of those
// before it.
struct Installer::Batch {
    QString file;
    bool told = false; // the file's outcome is noted
    QList<BatchOutcome> outcomes;
    QStringList staged; // staging folders to list once at the end

    void note(BatchOutcome::Kind kind, const QString &reason = {})
    {
        outcomes.append({file, kind, reason});
        told = true;
    }
};

Installer::Installer(catalogue::AppState &state, core::Prompter &prompter, InstallHost &host, QObject *parent)
    : QObject(parent), m_state(state), m_prompter(prompter), m_host(host),
      m_sevenZip([] { return platform::findSevenZip(); })
{
}

void Installer::setSevenZipLocator(std::function<QString()> locator)
{
    m_sevenZip = std::move(locator);
}

QString Installer::stagingFolderFor(const QString &archivePath) const
{
    // Each archive gets a folder of its own, strictly below the staging root,
    // whatever its name holds.
    const QString root = m_state.stagingRoot();
    const QString base = stagingNameFor(QFileInfo(archivePath).fileName());
    QString name = base;
    for (int n = 2; core::pathExists(root + name); ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    return root + name + u'/';
}

QString Installer::pickStartFolder() const
{
    // Mods arrive in the Downloads folder; once a file was picked elsewhere,
    // its folder is where the next one probably is.
    if (!m_lastPickFolder.isEmpty() && QFileInfo(m_lastPickFolder).isDir())
        return m_lastPickFolder;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

void Installer::pickAndInstall()
{
    const QStringList files = m_prompter.openFiles(
        QStringLiteral("Open"),
        QStringLiteral("Modification (*.vpk *.bsp *.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 *.tbz2 *.tar.xz "
                       "*.txz *.tar.zst *.tzst);;VPK package (*.vpk);;Map (*.bsp);;Archive (*.zip *.7z *.rar *.tar "
                       "*.tar.gz *.tgz *.tar.bz2 *.tbz2 *.tar.xz *.txz *.tar.zst *.tzst);;Any file (*)"),
        pickStartFolder());
    if (!files.isEmpty())
        m_lastPickFolder = QFileInfo(files.first()).absolutePath();
    if (files.size() > 1) {
        InstallFiles(files); // rescans once itself
        return;
    }
    if (!files.isEmpty())
        InstallFile(files.first());
    m_host.scanModFolders(m_host.autoRefresh());
}

void Installer::InstallFiles(const QStringList &paths)
{
    QStringList files;
    QStringList keys;
    for (const QString &path : paths) {
        const QString key = installKey(path);
        if (!keys.contains(key)) {
            keys << key;
            files << path;
        }
    }
    if (files.size() <= 1) {
        if (!files.isEmpty())
            InstallFile(files.first());
        return;
    }
    if (m_state.FCustomPath.isEmpty() || m_state.FInfoPath.isEmpty())
        throw core::KestrelError(QStringLiteral("Choose the game folder on the Settings page before installing mods."));
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    if (!m_prompter.confirm(QStringLiteral("Install files"), batchQuestion(names)))
        return;
    runBatch(files);
}

void Installer::runBatch(const QStringList &files)
{
    Batch batch;
    m_batch = &batch;
    {
        struct End {
            Installer &i;
            ~End()
            {
                i.m_batch = nullptr;
                i.m_host.endBatch();
            }
        } end{*this};
        for (int n = 0; n < files.size(); ++n) {
            batch.file = QFileInfo(files[n]).fileName();
            batch.told = false;
            if (!m_host.batchProgress(n, files.size(), batch.file)) {
                for (const QString &left : files.mid(n))
                    batch.outcomes.append({QFileInfo(left).fileName(), BatchOutcome::NotStarted});
                break;
            }
            if (!QFileInfo::exists(files[n])) {
                batch.note(BatchOutcome::Failed, QStringLiteral("the file was not found"));
                continue;
            }
            // One file's failure is its own: the batch goes on.
            try {
                InstallFile(files[n]);
            } catch (const std::exception &e) {
                batch.note(BatchOutcome::Failed, core::exceptionText(e));
            }
            if (!batch.told)
                batch.note(BatchOutcome::Failed, QStringLiteral("not installed"));
        }
    }

    m_host.scanModFolders(m_host.autoRefresh());
    m_prompter.ask(QStringLiteral("Installation"), batchSummary(batch.outcomes), core::Prompter::Ok,
                   batchHasFailures(batch.outcomes) ? core::Prompter::Icon::Warning
                                                    : core::Prompter::Icon::Information);
    if (!batch.staged.isEmpty()) {
        EnableInstallManager();
        listStagingFolders(batch.staged);
    }
}

bool Installer::confirmInstall(const QString &caption, const QString &name)
{
    return m_batch || m_prompter.confirm(caption, QStringLiteral("Do you want to install ") + name + u'?');
}

void Installer::tellInstalled(bool ok, bool replaced, const QString &error)
{
    if (m_batch) {
        if (ok)
            m_batch->note(replaced ? BatchOutcome::Replaced : BatchOutcome::Installed);
        else
            m_batch->note(BatchOutcome::Failed,
                          error.isEmpty() ? QStringLiteral("the file could not be copied") : error);
        return;
    }
    if (ok)
        m_prompter.ask(QStringLiteral("Installation"), QStringLiteral("Installed successfully"), core::Prompter::Ok,
                       core::Prompter::Icon::Warning);
    else
        m_prompter.ask(QStringLiteral("Error"),
                       QStringLiteral("Installing error") +
                           (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                       core::Prompter::Ok, core::Prompter::Icon::Warning);
    m_host.scanModFolders(m_host.autoRefresh());
}

void Installer::noteNotInstalled(const QString &reason)
{
    if (m_batch)
        m_batch->note(BatchOutcome::Failed, reason);
}

void Installer::InstallFile(const QString &path)
{
    const QString ext = fileExtension(path);
    // Looked up on every call, whatever the extension.
    const QString sevenZip = m_sevenZip ? m_sevenZip() : QString();
    // Before a game folder is applied there is nowhere to install to.
    if (m_state.FCustomPath.isEmpty() || m_state.FInfoPath.isEmpty())
        throw core::KestrelError(QStringLiteral("Choose the game folder on the Settings page before installing mods."));

    if (ext == u".vpk") {
        // A split package installs as a whole: its directory file with the
        // numbered files beside it, also when one of those was chosen.
        const QFileInfo chosen(path);
        const QString sourceFolder = chosen.path() + u'/';
        const QString partBase = catalogue::splitPartBase(chosen.fileName());
        const QString name = partBase.isEmpty() ? chosen.fileName() : catalogue::splitDirName(partBase);
        if (!partBase.isEmpty() && !QFileInfo(sourceFolder + name).isFile())
            throw core::KestrelError(
                QStringLiteral("\"%1\" is a numbered file of the split package \"%2\", but \"%2\" is not "
                               "beside it. Put the package's directory file \"%2\" beside its numbered "
                               "files, then install again.")
                    .arg(chosen.fileName(), name));
        if (catalogue::splitDirBase(name).isEmpty()) {
            installDirect(path, m_state.FCustomPath, QStringLiteral("Install VPK file"), false);
            return;
        }
        if (!confirmInstall(QStringLiteral("Install VPK file"), name))
            return;
        QString folder = m_state.FCustomPath;
        QStringList replaced;
        const QStringList names = QStringList{name} + catalogue::splitPartsIn(sourceFolder, name);
        QStringList installedNames = names;
        if (lowerCaseOnInstall())
            for (QString &n : installedNames)
                n = catalogue::lowerAscii(n);
        const QString installedName = installedNames.first();
        if (const QString installed = installedPathOf(installedName); !installed.isEmpty()) {
            if (!confirmReplace(installedName))
                return;
            folder = installed.chopped(installedName.size());
            replaced = catalogue::installedPackageFiles(folder, installedName);
        }
        // Numbered files of the installed version that the new one lacks go too.
        const core::Status copied = copyInJob(QStringLiteral("Copying %1...").arg(name), [&](core::JobControl &job) {
            return catalogue::copyFileGroup(sourceFolder, names, folder, replaced, installedNames, &job);
        });
        if (m_cancelled) {
            noteNotInstalled(QStringLiteral("copying was cancelled"));
            return;
        }
        QString error = copied.why();
        if (!copied) {
            qint64 bytes = 0;
            for (const QString &n : names)
                bytes += QFileInfo(sourceFolder + n).size();
            error += u'\n' + copyNextStep(bytes, folder);
        }
        tellInstalled(copied.ok(), !replaced.isEmpty(), error);
        return;
    }
    if (ext == u".bsp") {
        installDirect(path, m_state.mapsFolder(), QStringLiteral("Install BSP map"), true);
        return;
    }
    // Any other file is unpacked when its bytes are an archive Kestrel reads,
    // whatever its name says (".tar.gz", ".tgz", a ZIP saved as ".ZIP").
    const ArchiveKind kind = detectArchiveKind(path);
    const bool archiveByContent = kind != ArchiveKind::Unknown && kind != ArchiveKind::Vpk;
    if (ext != u".zip" && ext != u".rar" && ext != u".7z" && !archiveByContent) {
        if (m_batch)
            noteNotInstalled(QStringLiteral("unsupported format"));
        else
            m_prompter.ask(QStringLiteral("Error"), QStringLiteral("Unsupported format"), core::Prompter::Ok,
                           core::Prompter::Icon::Warning);
        return;
    }
    // Without 7-Zip, Kestrel's own extractor reads ZIP, 7z, RAR and tar alike.
    const QString caption = sevenZip.isEmpty() && ext == u".zip" ? QStringLiteral("Install ZIP package")
                                                                 : QStringLiteral("Install package");
    if (!confirmInstall(caption, QFileInfo(path).fileName()))
        return;
    stageArchive(path, sevenZip);
}

bool Installer::lowerCaseOnInstall() const
{
    return m_state.FLowerCaseOnInstall && m_state.FCheckLinuxNames;
}

QString Installer::installedPathOf(const QString &name) const
{
    for (const QString &folder : {m_state.FCustomPath, m_state.FDisabledPath})
        if (!folder.isEmpty() && core::pathExists(folder + name))
            return folder + name;
    return {};
}

bool Installer::confirmReplace(const QString &name)
{
    const bool yes =
        m_prompter.ask(
            QStringLiteral("Replace mod?"),
            QStringLiteral("A mod named \"%1\" is already installed. Do you want to replace it with the new version?")
                .arg(name),
            core::Prompter::Yes | core::Prompter::No, core::Prompter::Icon::Question) == core::Prompter::Yes;
    if (!yes && m_batch)
        m_batch->note(BatchOutcome::Kept);
    return yes;
}

void Installer::installDirect(const QString &path, const QString &targetFolder, const QString &caption,
                              bool createFolder)
{
    const QString name = QFileInfo(path).fileName();
    if (!confirmInstall(caption, name))
        return;
    if (createFolder)
        QDir().mkpath(targetFolder); // a game that never downloaded a map has no tf/download yet
    // A package (not a map) takes a name the game finds where names are case-sensitive.
    const QString installedName = !createFolder && lowerCaseOnInstall() ? catalogue::lowerAscii(name) : name;
    QString target = targetFolder + installedName;
    // A package of that name already installed, enabled or disabled, is
    // replaced only on a yes, and keeps its state.
    if (!createFolder) {
        const QString installed = installedPathOf(installedName);
        if (!installed.isEmpty()) {
            if (!confirmReplace(installedName))
                return;
            target = installed;
        }
    }

    // Copied beside the target first and then moved over it, so a failed copy
    // never leaves the old file gone, and success means this copy arrived
    // (not merely that some file of that name is there).
    core::Status copied = core::Status::success();
    const bool replacing = core::pathExists(target);
    const QFileInfo sourceInfo(path);
    if (sourceInfo.isFile() && sourceInfo.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        // installing the installed file onto itself
    } else if (!replacing) {
        copied = copyInJob(QStringLiteral("Copying %1...").arg(name),
                           [&](core::JobControl &job) { return core::copyNoReplace(path, target, &job); });
    } else {
        const QString part = target + QStringLiteral(".kestrel-part");
        QFile::remove(part);
        copied = copyInJob(QStringLiteral("Copying %1...").arg(name),
                           [&](core::JobControl &job) { return core::copyNoReplace(path, part, &job); });
        if (copied)
            copied = core::moveReplacingFile(part, target);
        if (!copied)
            QFile::remove(part);
    }
    if (m_cancelled) {
        noteNotInstalled(QStringLiteral("copying was cancelled"));
        return;
    }
    QString error = copied.why();
    if (!copied)
        error += u'\n' + (sourceInfo.isFile() ? copyNextStep(sourceInfo.size(), targetFolder)
                                              : QStringLiteral("Check that the file is still there, then install it "
                                                               "again."));
    tellInstalled(copied.ok(), replacing, error);
}

namespace {

// What the install manager lists: folders and packages at the top.
bool isCandidate(const QFileInfo &entry)
{
    return !entry.isSymLink() && (entry.isDir() || fileExtension(entry.fileName()) == u".vpk");
}

bool holdsCandidates(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(core::kAllEntries);
    return std::any_of(entries.begin(), entries.end(), isCandidate);
}

} // namespace

void Installer::StageDownloadedArchive(const QString &path)
{
    if (m_state.FInfoPath.isEmpty())
        throw core::KestrelError(QStringLiteral("Choose the game folder on the Settings page before installing mods."));
    stageArchive(path, m_sevenZip ? m_sevenZip() : QString());
}

core::Status Installer::copyInJob(const QString &title, const std::function<core::Status(core::JobControl &)> &copy)
{
    core::Status copied = core::Status::success();
    bool cancelled = false;
    m_host.jobs().run(title, [&](core::JobControl &job) {
        copied = copy(job);
        cancelled = job.cancelled() && !copied;
    });
    m_cancelled = cancelled;
    return copied;
}

bool Installer::askArchivePassword(const QString &path, bool again, QString &password)
{
    const QString text = again ? QStringLiteral("The password for \"%1\" is wrong. Enter it again:")
                               : QStringLiteral("The archive \"%1\" is encrypted. Enter its password:");
    return m_prompter.askPassword(QStringLiteral("Password"), text.arg(QFileInfo(path).fileName()), password);
}

void Installer::stageArchive(const QString &path, const QString &sevenZip)
{
    const ArchiveKind kind = detectArchiveKind(path);
    if (kind == ArchiveKind::Unknown || kind == ArchiveKind::Vpk)
        throw core::KestrelError(
            QStringLiteral("The archive \"%1\" could not be unpacked: it is not a ZIP, 7z, RAR or tar archive.")
                .arg(core::shownPath(path)));

    // Encrypted archives are found out by the extraction itself (listing
    // every entry first would cost a pass over the archive): on a missing or
    // wrong password what was unpacked goes, the password is asked for, and
    // the extraction starts again.
    QString password;
    bool asked = false;
    const QString folder = stagingFolderFor(path);
    {
        core::BusyScope busy([this](bool b) { emit busyChanged(b); });
        m_cancelled = false;
        const StagingSnapshot snapshot(m_state.stagingRoot(), folder);
        const QString title = QStringLiteral("Unpacking %1...").arg(QFileInfo(path).fileName());
        try {
            for (;;) {
                // The unpacking runs as a job; the password is asked here,
                // between two runs.
                ExtractOutcome outcome = ExtractOutcome::Done;
                m_host.jobs().run(title, [&](core::JobControl &job) {
                    outcome =
                        extract(path, folder, kind == ArchiveKind::Tar && isCompressedTar(path) ? QString() : sevenZip,
                                password, job);
                });
                if (outcome == ExtractOutcome::Done)
                    break;
                snapshot.rollback();
                if (!askArchivePassword(path, asked, password))
                    throw core::KestrelError(
                        asked ? QStringLiteral("The archive \"%1\" was not installed: the password is wrong.")
                                    .arg(core::shownPath(path))
                              : QStringLiteral("The archive \"%1\" was not installed: it is encrypted, and no "
                                               "password was given.")
                                    .arg(core::shownPath(path)));
                asked = true;
            }
            checkStagedTree(path, folder);
            FlattenStagingFolder(folder, LastFolderName(folder));
            if (!holdsCandidates(folder))
                throw core::KestrelError(
                    QStringLiteral("The archive \"%1\" holds no mod to install: no folder, no VPK package "
                                   "and no game content was found in it.")
                        .arg(core::shownPath(path)));
        } catch (const core::JobCancelled &) {
            snapshot.rollback();
            m_cancelled = true;
            noteNotInstalled(QStringLiteral("unpacking was cancelled"));
            return;
        } catch (...) {
            // Nothing of a refused, damaged or cancelled archive stays staged.
            snapshot.rollback();
            throw;
        }
    }
    if (m_batch) {
        // Listed with the batch's other archives once all are through.
        m_batch->note(BatchOutcome::Staged);
        m_batch->staged << folder;
        return;
    }
    EnableInstallManager();
    ScanStagingFolder(folder);
}

ExtractOutcome Installer::extract(const QString &path, const QString &folder, const QString &sevenZip,
                                  const QString &password, core::JobControl &job) const
{
    // 7-Zip takes a compressed tar apart one layer at a time (x.tar.gz gives
    // x.tar), so the caller leaves sevenZip empty for those.
    if (sevenZip.isEmpty())
        return extractArchive(
            path, folder,
            [&job](qint64 done, qint64 total, const QString &entry) {
                job.progress(done, total, entry);
                return !job.cancelled();
            },
            password);
    if (extractWithSevenZip(path, folder, sevenZip, password, job))
        return ExtractOutcome::Done;
    return password.isEmpty() ? ExtractOutcome::PasswordNeeded : ExtractOutcome::WrongPassword;
}

bool Installer::extractWithSevenZip(const QString &path, const QString &folder, const QString &sevenZip,
                                    const QString &password, core::JobControl &job) const
{
    // 7-Zip quietly rewrites entries that would leave the staging folder;
    // such an archive is refused with a clear reason instead. The entry list
    // is checked while 7-Zip runs (7-Zip itself never writes outside its
    // output folder), and 7-Zip is stopped when the check fails.
    QString unsafe;
    const SevenZipRun run = runSevenZipExtract(
        sevenZip, sevenZipExtractArguments(path, folder, password),
        [&] {
            unsafe = unsafeEntryReason(path);
            return unsafe.isEmpty();
        },
        [&](int percent) {
            job.progress(percent, 100, QStringLiteral("Unpacking %1...").arg(QFileInfo(path).fileName()));
            return !job.cancelled();
        });
    if (!unsafe.isEmpty())
        throw core::KestrelError(
            QStringLiteral("The archive \"%1\" was not installed: %2").arg(core::shownPath(path), unsafe));
    if (run.cancelled)
        throw core::JobCancelled();
    if (!run.started)
        throw core::KestrelError(QStringLiteral("7-Zip (%1) could not be run; the archive \"%2\" was not installed.")
                                     .arg(core::shownPath(sevenZip), core::shownPath(path)));
    // 7-Zip's exit codes: 0 done, 1 warnings only, 2 and up errors.
    if (run.exitCode == 0 || run.exitCode == 1)
        return true;
    if (run.wrongPassword)
        return false;
    QString reason;
    for (const QString &line : run.errors.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !reason.contains(trimmed))
            reason += (reason.isEmpty() ? QString() : QStringLiteral("\n")) + trimmed;
    }
    if (reason.isEmpty())
        reason = run.exitCode < 0 ? QStringLiteral("7-Zip stopped unexpectedly.")
                                  : QStringLiteral("exit code %1").arg(run.exitCode);
    throw core::KestrelError(QStringLiteral("7-Zip could not unpack the archive \"%1\"; it was not installed.\n%2")
                                 .arg(core::shownPath(path), reason.left(2000)));
}

void Installer::checkStagedTree(const QString &path, const QString &folder)
{
    // Links could point anywhere; the staging folder must hold only files and
    // folders before anything walks or moves it.
    const StagedTreeProblem problem = findStagedTreeProblem(folder);
    if (problem.kind == StagedTreeProblem::Link)
        throw core::KestrelError(
            QStringLiteral(
                "The archive \"%1\" was not installed: its entry \"%2\" is a link, and links are not unpacked.")
                .arg(core::shownPath(path), problem.path));
    if (problem.kind == StagedTreeProblem::UnreadableName)
        throw core::KestrelError(
            QStringLiteral("The archive \"%1\" was not installed: the name of its entry \"%2\" is not valid text "
                           "(UTF-8), and the game could not load it.")
                .arg(core::shownPath(path), problem.path));
}

void Installer::EnableInstallManager()
{
    m_state.FInstalling = true;
    setControls(true, true);
    emit busyChanged(false);
}

void Installer::setControls(bool buttons, bool list)
{
    m_buttonsEnabled = buttons;
    m_listEnabled = list;
    emit controlsChanged();
}

void Installer::ScanStagingFolder(const QString &folder)
{
    listStagingFolders({folder});
}

void Installer::listStagingFolders(const QStringList &folders)
{
    m_listedFolders = folders;
    m_host.showInstallManager();
    m_rows.Clear();
    emit rowsChanged();
    m_listing = true;
    const auto listed = qScopeGuard([this] { m_listing = false; });

    // The readmes of all folders in one box, each under its archive's name
    // when there are several.
    QStringList readmes;
    for (const QString &folder : folders) {
        const QString readmeName = core::existingNameIgnoringCase(folder, QStringLiteral("readme.txt"));
        const QString readme = readmeName.isEmpty() ? QString() : folder + readmeName;
        if (!QFileInfo(readme).isFile())
            continue;
        // A readme of any size: its first part is shown.
        bool truncated = false;
        QString text = folders.size() > 1 ? QStringLiteral("--- %1 ---\n").arg(LastFolderName(folder)) : QString();
        for (const QString &line : core::readTextLinesHead(readme, 64 * 1024, &truncated))
            text += line + u'\n';
        if (truncated)
            text += QStringLiteral("[...]\n");
        readmes << text;
    }
    if (!readmes.isEmpty())
        m_prompter.ask(QStringLiteral("Readme.txt"), readmes.join(u'\n'), core::Prompter::Ok,
                       core::Prompter::Icon::Warning);

    for (const QString &folder : folders)
        listStagedCandidates(folder);
    m_listing = false;
    emit rowsChanged();
}

void Installer::listStagedCandidates(const QString &folder)
{
    QFileInfoList entries;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(core::kAllEntries, QDir::Name | QDir::IgnoreCase)) {
        // A folder by its type, never by a zero size: an empty file is no candidate.
        if (isCandidate(entry))
            entries.append(entry);
    }
    // A split package is one candidate with its numbered files.
    for (const catalogue::ModEntry &entry : catalogue::groupSplitPackages(entries)) {
        const QString name = entry.name;
        auto mod = catalogue::makeModRecord(entry, false);
        mod->SourceFolder = folder;
        if (mod->MissingDir) {
            m_rows.Add(mod);
            continue;
        }

        const QString infoFile = folder + name + QStringLiteral(".txt");
        QStringList infoLines;
        bool hasInfo = QFileInfo(infoFile).isFile();
        if (hasInfo) {
            try {
                infoLines = core::readTextLines(infoFile);
            } catch (const core::KestrelError &) {
                hasInfo = false; // unreadable: treated as absent
            }
        }
        if (hasInfo) {
            const QDateTime listed = mod->Date;
            const catalogue::ModInfoData data = catalogue::parseModInfo(infoLines);
            catalogue::applyModInfo(*mod, data);
            // No Date line, or one that is not a date: the listed time stays.
            if (!data.Date.isValid())
                mod->Date = listed;
            bool hasCategory = false;
            for (const QString &line : infoLines)
                hasCategory = hasCategory || core::splitKeyValue(line).key == u"Category";
            if (!hasCategory)
                mod->Category = QStringLiteral("Unknown");
        } else {
            mod->Title = catalogue::defaultModTitle(name);
            catalogue::ClassifyFolderMod(m_state, *mod, true);
        }
        m_rows.Add(mod);
    }
}

bool Installer::tickCandidate(const catalogue::KestrelModPtr &mod, bool checked)
{
    if (m_listing || !mod)
        return true;
    if (mod->Category != kOverride)
        return true;
    if (checked)
        m_prompter.notice(QStringLiteral("Drag overrides to the main modification in the list to install it"));
    return false;
}

void Installer::installStaged(const QList<catalogue::KestrelModPtr> &ticked)
{
    // Each row carries its own record, so two candidates with the same title
    // never install the wrong one.
    int installed = 0;
    QStringList notInstalled;
    QStringList namesKept;          // installed under their own names: lower-casing them was refused
    QStringList companionsNotMoved; // installed, but an info file or thumbnail stayed staged
    QList<catalogue::KestrelModPtr> removed;
    for (const catalogue::KestrelModPtr &mod : ticked) {
        if (mod->MissingDir) {
            notInstalled << mod->Title + QStringLiteral(" (its directory file %1 is missing)").arg(mod->Name);
            continue;
        }
        // Kestrel would take such a mod for one of its leftovers at the next start.
        if (const QString reserved = core::reservedNameProblem(mod->Name); !reserved.isEmpty()) {
            notInstalled << mod->Title + QStringLiteral(" (its name ") + reserved + u')';
            continue;
        }
        QString keptBecause;
        if (lowerCaseOnInstall()) {
            // Lower-cased where it is staged, with its info file and thumbnail
            // beside it, so it arrives under the names the game finds.
            const catalogue::NameFix fix = catalogue::lowerCaseModNames(mod->SourceFolder, mod->SourceFolder, *mod, {});
            if (fix.status) {
                mod->Name = fix.newName;
                mod->Parts = fix.newParts;
            } else {
                keptBecause = fix.status.why();
            }
        }
        const QString source = mod->SourceFolder + mod->Name;
        const QString existing = installedPathOf(mod->Name);
        // A split package moves whole, and an update of it replaces every
        // numbered file of the installed version, also those it no longer has.
        const bool group = !catalogue::splitDirBase(mod->Name).isEmpty();
        const QString groupFolder = existing.isEmpty() ? m_state.FCustomPath : existing.chopped(mod->Name.size());
        core::Status moved = core::Status::success();
        if (existing.isEmpty()) {
            moved = group ? catalogue::moveFileGroup(catalogue::modFileMoves(*mod, mod->SourceFolder, groupFolder))
                          : MoveReplacing(source, m_state.FCustomPath + mod->Name);
        } else {
            // An update: the installed version goes only once the new one is
            // in its place, which keeps the old one's enabled or disabled state.
            if (!confirmReplace(mod->Name))
                continue;
            moved = group ? catalogue::moveFileGroup(catalogue::modFileMoves(*mod, mod->SourceFolder, groupFolder),
                                                     catalogue::installedPackageFiles(groupFolder, mod->Name))
                          : replaceInstalled(source, existing);
        }
        if (!moved) {
            // The candidate gone, or the old version could not be moved aside:
            // the candidate stays staged and its row stays.
            notInstalled << mod->Name + QStringLiteral(" (") + moved.why() + u')';
            continue;
        }
        // The archive's info file and thumbnail replace the installed ones;
        // without them the installed ones stay.
        const auto moveCompanion = [&](const QString &name, const QString &targetName) {
            if (!core::pathExists(mod->SourceFolder + name))
                return;
            if (const core::Status placed = MoveReplacing(mod->SourceFolder + name, m_state.FInfoPath + targetName);
                !placed)
                companionsNotMoved << QStringLiteral("%1: %2").arg(mod->Title, placed.why());
        };
        moveCompanion(mod->Name + QStringLiteral(".txt"), mod->Name + QStringLiteral(".txt"));
        // The thumbnail in any letter case ("x.vpk.PNG"), keeping the case found.
        for (const char *ext : {".png", ".jpg", ".bmp"}) {
            const QString found = core::existingNameIgnoringCase(mod->SourceFolder, mod->Name + QLatin1String(ext));
            if (!found.isEmpty()) {
                moveCompanion(found, mod->Name + found.mid(mod->Name.size()));
                break;
            }
        }
        ++installed;
        removed << mod;
        if (!keptBecause.isEmpty())
            namesKept << QStringLiteral("%1: %2").arg(mod->Title, keptBecause);
    }

    if (!removed.isEmpty()) {
        catalogue::TModList left;
        for (const catalogue::KestrelModPtr &mod : m_rows)
            if (!removed.contains(mod))
                left.Add(mod);
        m_rows = left;
        emit rowsChanged();
    }

    if (ticked.isEmpty()) {
        m_prompter.ask(QStringLiteral("No mod selected"), QStringLiteral("Select at least one mod to install!"),
                       core::Prompter::Ok, core::Prompter::Icon::Warning);
    } else {
        if (installed > 0) {
            m_prompter.ask(QStringLiteral("Success"),
                           QString::number(installed) + QStringLiteral(" Modification installed."), core::Prompter::Ok,
                           core::Prompter::Icon::Information);
            m_host.scanModFolders(m_host.autoRefresh());
        }
        if (!namesKept.isEmpty())
            m_prompter.ask(QStringLiteral("Names kept"),
                           QStringLiteral("These mods keep capital letters in their names, so the game on Linux will "
                                          "not find them:\n") +
                               namesKept.join(u'\n'),
                           core::Prompter::Ok, core::Prompter::Icon::Warning);
        if (!companionsNotMoved.isEmpty())
            m_prompter.ask(QStringLiteral("Error"),
                           QStringLiteral("These mods were installed, but their info file or thumbnail could not be "
                                          "moved into place:\n") +
                               companionsNotMoved.join(u'\n'),
                           core::Prompter::Ok, core::Prompter::Icon::Warning);
        if (!notInstalled.isEmpty())
            m_prompter.ask(QStringLiteral("Error"),
                           QStringLiteral("These mods could not be installed:\n") + notInstalled.join(u'\n') +
                               QStringLiteral("\n\nThey stay in the list: remove the cause, then tick them and "
                                              "press \"Install Selected\" again."),
                           core::Prompter::Ok, core::Prompter::Icon::Warning);
    }

    if (m_rows.Count() == 0) {
        closeInstallManager(true);
        m_host.showModList();
    }
}

core::Status Installer::replaceInstalled(const QString &source, const QString &installed)
{
    if (!core::pathExists(source))
        return core::Status::failure(QStringLiteral("it is no longer in the staging folder \"%1\"")
                                         .arg(QDir::toNativeSeparators(QFileInfo(source).path())));
    const QString aside = core::asidePath(installed);
    if (const core::Status movedAside = core::moveNoReplace(installed, aside); !movedAside)
        return core::Status::failure(QStringLiteral("the installed version could not be moved aside: ") +
                                     movedAside.why());
    if (const core::Status moved = core::moveNoReplace(source, installed); !moved) {
        if (const core::Status back = core::moveNoReplace(aside, installed); !back)
            return core::Status::failure(moved.why() +
                                         QStringLiteral("; the installed version stays beside it as \"%1\"")
                                             .arg(QDir::toNativeSeparators(aside)));
        return moved;
    }
    core::RemoveFolderTree(aside);
    return core::Status::success();
}

void Installer::closeInstallManager(bool clearRows)
{
    core::RemoveFolderTree(m_state.stagingRoot());
    if (clearRows) {
        m_rows.Clear();
        emit rowsChanged();
    }
    setControls(false, false);
    m_state.FInstalling = false;
}

void Installer::finishInstalling()
{
    if (!m_prompter.confirm(QStringLiteral("Finish installation"),
                            QStringLiteral("Do you want to finish installation?")))
        return;
    closeInstallManager(true);
}

bool Installer::canMergeOverride(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) const
{
    return dragged && target && dragged != target && dragged->IsFolder && target->IsFolder &&
           target->Category != kOverride;
}

void Installer::mergeOverride(catalogue::KestrelModPtr dragged, catalogue::KestrelModPtr target)
{
    if (!canMergeOverride(dragged, target))
        return;
    const QString text = QStringLiteral("Do you want to add \"") + dragged->Title +
                         QStringLiteral("\" as override to \"") + target->Title + QStringLiteral("\"?");
    core::Status added = core::Status::success();
    if (m_prompter.confirm(QStringLiteral("Override?"), text))
        added = AddOverride(*dragged, *target);
    // A copy: the rescan clears the rows, and with them every other owner of
    // the records.
    const QString folder = dragged->SourceFolder;
    listStagingFolders(m_listedFolders.contains(folder) ? m_listedFolders : QStringList{folder});
    added.orThrow();
}

core::Status Installer::AddOverride(const catalogue::KestrelMod &overrideMod, const catalogue::KestrelMod &mainMod)
{
    const QString source = overrideMod.SourceFolder + overrideMod.Name;
    const QString target = mainMod.SourceFolder + mainMod.Name;
    if (overrideMod.Name.isEmpty() || mainMod.Name.isEmpty() || source == target)
        return core::Status::success();
    OverrideMerge merge;
    merge.MergeOverrideFolder(source, target);
    // A file that could not be placed is still in the override's folder,
    // which then stays.
    if (!merge.failures.isEmpty())
        return core::Status::failure(
            QStringLiteral("Some files of \"%1\" could not be added to \"%2\" and stay in \"%3\":\n%4\n\nMove them "
                           "by hand, or remove the cause and drop the override onto the mod again.")
                .arg(overrideMod.Title, mainMod.Title, QDir::toNativeSeparators(source), merge.failures.join(u'\n')));
    core::RemoveFolderTree(source);
    return core::Status::success();
}

} // namespace install
