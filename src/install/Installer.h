#pragma once

#include "catalogue/AppState.h"
#include "core/Status.h"
#include "install/ArchiveExtract.h"
#include "install/InstallCommands.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class JobControl;
class Prompter;
} // namespace core

namespace install {

class InstallHost;

// The install dispatcher and the install manager's logic: InstallFile by
// extension and content, archive extraction (7-Zip or the built-in extractor) into
// staging folders, the staged candidates (rows of InstListView), installing
// them, finishing, and merging overrides. Widgets follow its signals.
class Installer : public QObject, public InstallCommands {
    Q_OBJECT
public:
    Installer(catalogue::AppState &state, core::Prompter &prompter, InstallHost &host, QObject *parent = nullptr);

    // How 7-Zip is found: returns the program's full path, or an empty text
    // when none is installed. Default: platform::findSevenZip().
    void setSevenZipLocator(std::function<QString()> locator);

    // Asks for files to install: one is installed as InstallFile does, then
    // the list is rescanned with the Auto Refresh state (also after Cancel);
    // several go as one batch (InstallFiles).
    void pickAndInstall() override;
    // Installs one file (Install button, drops, command line): a package by
    // its ".vpk", a map by its ".bsp", and any file whose bytes are a ZIP, 7z,
    // RAR or tar archive (compressed or not) is unpacked, whatever its name.
    void InstallFile(const QString &path) override;
    // Installs several files as one batch: one question listing them, each
    // file in turn without its own confirmation (a replace, a password or a
    // failure that needs an answer is still asked), one summary, one rescan,
    // and the install manager opened once on the archives unpacked. A file
    // named twice is installed once; one file alone goes as InstallFile.
    void InstallFiles(const QStringList &paths) override;
    // Unpacks an archive the user already chose to install (a mod-site
    // download) into a staging folder of its own and opens the install
    // manager on it, as InstallFile does for archives, without asking again.
    void StageDownloadedArchive(const QString &path);
    // Opens the install manager: FInstalling set, list and buttons enabled,
    // busy cursor ended.
    void EnableInstallManager();

    // Lists the staged candidates of a staging folder (ending in "/") and
    // brings the install page forward.
    void ScanStagingFolder(const QString &folder);
    // A candidate ticked or unticked. Returns false when it must be unticked
    // again ("Override" candidates, after the hint to drag them).
    bool tickCandidate(const catalogue::KestrelModPtr &mod, bool checked);
    // Installs the ticked candidates in row order; one that cannot be
    // installed stays staged and listed, and the message says why.
    void installStaged(const QList<catalogue::KestrelModPtr> &ticked);
    // Asks, then removes the staging root and closes the install manager.
    void finishInstalling();

    // Whether dragged may be merged into target as an override.
    bool canMergeOverride(const catalogue::KestrelModPtr &dragged, const catalogue::KestrelModPtr &target) const;
    // Asks "Override?", merges dragged into target (AddOverride) and lists the
    // folder afresh. Takes its own references: the rescan frees the rows' records.
    void mergeOverride(catalogue::KestrelModPtr dragged, catalogue::KestrelModPtr target);
    core::Status AddOverride(const catalogue::KestrelMod &overrideMod, const catalogue::KestrelMod &mainMod);

    // The rows of InstListView: the candidates not installed yet.
    const catalogue::TModList &rows() const { return m_rows; }
    // InstSelBut and CancelBut enabled; InstListView enabled.
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    bool listEnabled() const { return m_listEnabled; }
    // Staging folder of an archive: the staging root + the name without extension + "/".
    QString stagingFolderFor(const QString &archivePath) const;

signals:
    void rowsChanged();     // rows() rebuilt: refill the list
    void controlsChanged(); // buttonsEnabled()/listEnabled() changed
    void busyChanged(bool busy);

private:
    struct Batch;
    // The question before one file; a batch asked it once for all its files.
    bool confirmInstall(const QString &caption, const QString &name);
    // How one copied file went: its own box and a rescan, or a line of the
    // batch's summary.
    void tellInstalled(bool ok, bool replaced, const QString &error);
    // A file that ended without installing, for the batch's summary; a lone
    // file has told the user already.
    void noteNotInstalled(const QString &reason);
    void runBatch(const QStringList &files);
    // Lists the staged candidates of the folders, all in one list.
    void listStagingFolders(const QStringList &folders);
    void listStagedCandidates(const QString &folder);
    void installDirect(const QString &path, const QString &targetFolder, const QString &caption, bool createFolder);
    void stageArchive(const QString &path, const QString &sevenZip);
    // Runs on the job's thread: unpacks path into folder with 7-Zip or the
    // built-in extractor. A missing or wrong password is the outcome; throws
    // core::JobCancelled on Cancel.
    ExtractOutcome extract(const QString &path, const QString &folder, const QString &sevenZip, const QString &password,
                           core::JobControl &job) const;
    // false when 7-Zip reported a missing or wrong password.
    bool extractWithSevenZip(const QString &path, const QString &folder, const QString &sevenZip,
                             const QString &password, core::JobControl &job) const;
    // Copies in a job: returns an empty text or why; a Cancel returns "Cancelled."
    // with nothing changed and sets m_cancelled.
    core::Status copyInJob(const QString &title, const std::function<core::Status(core::JobControl &)> &copy);
    void checkStagedTree(const QString &path, const QString &folder);
    bool askArchivePassword(const QString &path, bool again, QString &password);
    void closeInstallManager(bool clearRows);
    // Where a mod of that name is installed (tf/custom first, then
    // tf/custom_disabled); empty when it is not.
    QString installedPathOf(const QString &name) const;
    // Whether what is installed gets lower-case names (names are
    // case-sensitive here and the setting asks for it).
    bool lowerCaseOnInstall() const;
    bool confirmReplace(const QString &name);
    // Moves the installed version aside, the new one into its place, then
    // removes the old one; on failure the installed version is put back.
    // A failure says why (and where the installed version is when it could
    // not go back).
    core::Status replaceInstalled(const QString &source, const QString &installed);
    void setControls(bool buttons, bool list);
    // Where the Open dialog starts: the folder of the last file picked, else
    // the user's Downloads folder, else home.
    QString pickStartFolder() const;

    catalogue::AppState &m_state;
    core::Prompter &m_prompter;
    InstallHost &m_host;
    std::function<QString()> m_sevenZip;
    catalogue::TModList m_rows;
    bool m_buttonsEnabled = false;
    bool m_listEnabled = true;
    // The last job was cancelled: nothing of it stays, nothing is reported.
    bool m_cancelled = false;
    // The staged candidates are being listed: ticks are not acted on.
    bool m_listing = false;
    // The batch under way, or none.
    Batch *m_batch = nullptr;
    QString m_lastPickFolder;
    // The staging folders InstListView shows.
    QStringList m_listedFolders;
};

} // namespace install
