#include "install/Installer.h"

#include "catalogue/FileOps.h"
#include "catalogue/ModInfo.h"
#include "catalogue/ModScan.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "install/InstallHost.h"
#include "install/Overrides.h"
#include "install/PathOps.h"
#include "install/RunAndWait.h"
#include "install/ZipExtract.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A path as it stands between double quotes on 7-Zip's parameter line. Windows
// names cannot hold a double quote; elsewhere one is written as three, which
// is how the parameter line is split into arguments there.
QString commandLinePath(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
#ifndef Q_OS_WIN
    native.replace(u'"', QStringLiteral("\"\"\""));
#endif
    return native;
}

} // namespace

namespace {

const QString kOverride = QStringLiteral("Override");
const QString kSevenZipDownload = QStringLiteral("https://www.7-zip.org/download.html");

} // namespace

Installer::Installer(AppState &state, Prompter &prompter, InstallHost &host, QObject *parent)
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
    const QString fileName = QFileInfo(archivePath).fileName();
    QString name = RemoveExtension(fileName);
    // A file named just ".zip" would otherwise stage into the staging root itself.
    if (name.isEmpty())
        name = fileName;
    return m_state.stagingRoot() + name + u'/';
}

void Installer::InsButClick()
{
    const QString file = m_prompter.openFile(QStringLiteral("Open"),
        QStringLiteral("Modification (*.vpk *.zip *.7z *.rar);;Map (*.bsp);;Any file (*)"));
    if (!file.isEmpty())
        InstallFile(file);
    m_host.scanModFolders(m_host.autoRefresh());
}

void Installer::InstallFile(const QString &path)
{
    const QString ext = fileExtension(path);
    // Looked up on every call, whatever the extension.
    const QString sevenZip = m_sevenZip ? m_sevenZip() : QString();
    // Before a game folder is applied there is nowhere to install to.
    if (m_state.FCustomPath.isEmpty() || m_state.FInfoPath.isEmpty())
        throw KestrelError(QStringLiteral("Choose the game folder on the Settings page before installing mods."));

    if (ext == u".vpk") {
        installDirect(path, m_state.FCustomPath, QStringLiteral("Install VPK file"), false);
        return;
    }
    if (ext == u".bsp") {
        installDirect(path, m_state.mapsFolder(), QStringLiteral("Install BSP map"), true);
        return;
    }
    const bool archive = ext == u".zip" || ext == u".rar" || ext == u".7z";
    if (sevenZip.isEmpty()) {
        if (ext == u".zip") {
            extractBuiltIn(path);
        } else if (archive) {
            m_prompter.ask(QStringLiteral("Error"), QStringLiteral("Please install 7-Zip to support RAR and 7z packages"),
                           Prompter::Ok, Prompter::Icon::Warning);
            m_host.openWebAddress(kSevenZipDownload);
        } else {
            m_prompter.ask(QStringLiteral("Error"), QStringLiteral("Unsupported format"), Prompter::Ok, Prompter::Icon::Warning);
        }
        return;
    }
    if (archive)
        extractWithSevenZip(path, sevenZip);
    else
        m_prompter.ask(QStringLiteral("Error"), QStringLiteral("Unsupported format"), Prompter::Ok, Prompter::Icon::Warning);
}

void Installer::installDirect(const QString &path, const QString &targetFolder, const QString &caption,
                              bool createFolder)
{
    const QString name = QFileInfo(path).fileName();
    if (!m_prompter.confirm(caption, QStringLiteral("Do you want to install ") + name + u'?'))
        return;
    if (createFolder)
        QDir().mkdir(targetFolder); // one level only; a failure shows as a failed copy
    const QString target = targetFolder + name;

    // Copied beside the target first and then moved over it, so a failed copy
    // never leaves the old file gone, and success means this copy arrived
    // (not merely that some file of that name is there).
    bool ok = false;
    const QFileInfo sourceInfo(path);
    if (sourceInfo.isFile() && sourceInfo.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        ok = true; // installing the installed file onto itself
    } else if (sourceInfo.isFile()) {
        const QString part = target + QStringLiteral(".kestrel-part");
        QFile::remove(part);
        ok = QFile::copy(path, part) && replacingMove(part, target);
        if (!ok)
            QFile::remove(part);
    }
    if (ok)
        m_prompter.ask(QStringLiteral("Installation"), QStringLiteral("Installed successfully"), Prompter::Ok, Prompter::Icon::Warning);
    else
        m_prompter.ask(QStringLiteral("Error"), QStringLiteral("Installing error"), Prompter::Ok, Prompter::Icon::Warning);
    m_host.scanModFolders(m_host.autoRefresh());
}

namespace {

// Ends the busy cursor however the extraction ends.
struct BusyScope {
    std::function<void(bool)> signal;
    explicit BusyScope(std::function<void(bool)> s) : signal(std::move(s)) { signal(true); }
    ~BusyScope() { signal(false); }
};

} // namespace

void Installer::extractBuiltIn(const QString &path)
{
    if (!m_prompter.confirm(QStringLiteral("Install ZIP package"),
                            QStringLiteral("Do you want to install ") + QFileInfo(path).fileName() + u'?'))
        return;
    const QString folder = stagingFolderFor(path);
    {
        BusyScope busy([this](bool b) { emit busyChanged(b); });
        const StagingSnapshot snapshot(m_state.stagingRoot(), folder);
        try {
            extractZipArchive(path, folder, [this](qint64 done, qint64 total, const QString &entry) {
                emit extractionProgress(done, total, entry);
            });
        } catch (...) {
            // Nothing of a refused or damaged archive stays staged.
            snapshot.rollback();
            throw;
        }
    }
    EnableInstallManager();
    // Unpacked as it is: no flattening on this path.
    ScanStagingFolder(folder);
}

void Installer::extractWithSevenZip(const QString &path, const QString &sevenZip)
{
    if (!m_prompter.confirm(QStringLiteral("Install package"),
                            QStringLiteral("Do you want to install ") + QFileInfo(path).fileName() + u'?'))
        return;
    const QString folder = stagingFolderFor(path);
    const QString parameters = QStringLiteral("x -y -o\"") + commandLinePath(folder) + QStringLiteral("\" \"")
                               + commandLinePath(path) + u'"';
    {
        BusyScope busy([this](bool b) { emit busyChanged(b); });
        const StagingSnapshot snapshot(m_state.stagingRoot(), folder);
        // 7-Zip quietly rewrites entries that would leave the staging folder;
        // such an archive is refused with a clear reason instead. The entry
        // list is checked while 7-Zip runs (7-Zip itself never writes outside
        // its output folder), and 7-Zip is stopped when the check fails.
        QString unsafe;
        const int code = RunAndWait(sevenZip, parameters, [&] {
            unsafe = unsafeEntryReason(path);
            return unsafe.isEmpty();
        });
        if (!unsafe.isEmpty()) {
            snapshot.rollback();
            throw KestrelError(QStringLiteral("The archive \"%1\" was not installed: %2").arg(QDir::toNativeSeparators(path), unsafe));
        }
        // 7-Zip's exit codes: 0 done, 1 warnings only, 2 and up errors.
        if (code < 0 || code >= 2) {
            snapshot.rollback();
            if (code < 0)
                throw KestrelError(QStringLiteral("7-Zip (%1) could not be run; the archive \"%2\" was not installed.")
                                       .arg(QDir::toNativeSeparators(sevenZip), QDir::toNativeSeparators(path)));
            throw KestrelError(QStringLiteral("7-Zip could not unpack the archive \"%1\" (exit code %2); it was not installed.")
                                   .arg(QDir::toNativeSeparators(path)).arg(code));
        }
        // Links could point anywhere; the staging folder must hold only files
        // and folders before anything walks or moves it.
        const QString link = findLinkBelow(folder);
        if (!link.isEmpty()) {
            snapshot.rollback();
            throw KestrelError(QStringLiteral("The archive \"%1\" was not installed: its entry \"%2\" is a link, and links are not unpacked.")
                                   .arg(QDir::toNativeSeparators(path), link));
        }
    }
    EnableInstallManager();
    FlattenStagingFolder(folder);
    ScanStagingFolder(folder);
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
    m_host.showInstallManager();
    m_state.FInstallList.Clear();
    m_rows.Clear();
    emit rowsChanged();
    m_state.FListFilling = true;
    struct Lower {
        AppState &s;
        ~Lower() { s.FListFilling = false; }
    } lower{m_state};

    const QString readme = folder + QStringLiteral("readme.txt");
    if (QFileInfo(readme).isFile()) {
        QString text;
        for (const QString &line : readTextLines(readme))
            text += line + u'\n';
        m_prompter.ask(QStringLiteral("Readme.txt"), text, Prompter::Ok, Prompter::Icon::Warning);
    }

    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        // A folder by its type, never by a zero size: an empty file is no candidate.
        const bool isDir = entry.isDir();
        if (!isDir && fileExtension(entry.fileName()) != u".vpk")
            continue;
        const QString name = entry.fileName();
        const qint64 size = isDir ? GetFolderSize(entry.filePath()) : entry.size();
        auto mod = std::make_shared<KestrelMod>(name, entry.lastModified(), size, isDir, false);
        mod->SourceFolder = folder;

        const QString infoFile = folder + name + QStringLiteral(".txt");
        QStringList infoLines;
        bool hasInfo = QFileInfo(infoFile).isFile();
        if (hasInfo) {
            try {
                infoLines = readTextLines(infoFile);
            } catch (const KestrelError &) {
                hasInfo = false; // unreadable: treated as absent
            }
        }
        if (hasInfo) {
            const QDateTime listed = mod->Date;
            const ModInfoData data = parseModInfo(infoLines);
            applyModInfo(*mod, data);
            // No Date line, or one that is not a date: the listed time stays.
            if (!data.Date.isValid())
                mod->Date = listed;
            bool hasCategory = false;
            for (const QString &line : infoLines)
                hasCategory = hasCategory || splitKeyValue(line).key == u"Category";
            if (!hasCategory)
                mod->Category = QStringLiteral("Unknown");
        } else {
            mod->Title = name;
            ClassifyFolderMod(m_state, *mod, true);
        }
        m_state.FInstallList.Add(mod);
        m_rows.Add(mod);
    }
    m_state.FListFilling = false;
    emit rowsChanged();
}

bool Installer::InstListViewItemChecked(const KestrelModPtr &mod, bool checked)
{
    if (m_state.FListFilling || !mod)
        return true;
    if (mod->Category != kOverride)
        return true;
    if (checked)
        m_prompter.notice(QStringLiteral("Drag overrides to the main modification in the list to install it"));
    return false;
}

void Installer::InstSelButClick(const QList<KestrelModPtr> &ticked)
{
    // Each row carries its own record, so two candidates with the same title
    // never install the wrong one.
    int installed = 0;
    QStringList notInstalled;
    QList<KestrelModPtr> removed;
    for (const KestrelModPtr &mod : ticked) {
        const QString source = mod->SourceFolder + mod->Name;
        bool moved = false;
        MoveReplacing(source, m_state.FCustomPath + mod->Name, &moved);
        if (!moved) {
            // A folder of that name already installed (or the candidate gone):
            // the candidate stays staged and its row stays.
            notInstalled << mod->Name;
            continue;
        }
        MoveReplacing(source + QStringLiteral(".txt"), m_state.FInfoPath + mod->Name + QStringLiteral(".txt"));
        QString thumbExt = QStringLiteral(".png");
        for (const char *ext : {".png", ".jpg", ".bmp"}) {
            if (pathExists(source + QLatin1String(ext))) {
                thumbExt = QLatin1String(ext);
                break;
            }
        }
        MoveReplacing(source + thumbExt, m_state.FInfoPath + mod->Name + thumbExt);
        ++installed;
        removed << mod;
    }

    if (!removed.isEmpty()) {
        TModList left;
        for (const KestrelModPtr &mod : m_rows)
            if (!removed.contains(mod))
                left.Add(mod);
        m_rows = left;
        emit rowsChanged();
    }

    if (ticked.isEmpty()) {
        m_prompter.ask(QStringLiteral("No mod selected"), QStringLiteral("Select at least one mod to install!"),
                       Prompter::Ok, Prompter::Icon::Warning);
    } else {
        if (installed > 0) {
            m_prompter.ask(QStringLiteral("Success"), QString::number(installed) + QStringLiteral(" Modification installed."),
                           Prompter::Ok, Prompter::Icon::Information);
            m_host.scanModFolders(m_host.autoRefresh());
        }
        if (!notInstalled.isEmpty())
            m_prompter.ask(QStringLiteral("Error"),
                           QStringLiteral("Not installed, a mod of the same name is already installed:\n")
                               + notInstalled.join(u'\n'),
                           Prompter::Ok, Prompter::Icon::Warning);
    }

    if (m_rows.Count() == 0) {
        closeInstallManager(true);
        m_host.showModList();
    }
}

void Installer::closeInstallManager(bool clearRows)
{
    RemoveFolderTree(m_state.stagingRoot());
    if (clearRows) {
        m_rows.Clear();
        emit rowsChanged();
    }
    setControls(false, false);
    m_state.FInstalling = false;
}

void Installer::CancelButClick()
{
    if (!m_prompter.confirm(QStringLiteral("Finish installation"), QStringLiteral("Do you want to finish installation?")))
        return;
    closeInstallManager(true);
}

bool Installer::InstListViewDragOver(const KestrelModPtr &dragged, const KestrelModPtr &target) const
{
    return dragged && target && dragged != target && dragged->IsFolder && target->IsFolder
           && target->Category != kOverride;
}

void Installer::InstListViewDragDrop(const KestrelModPtr &dragged, const KestrelModPtr &target)
{
    if (!InstListViewDragOver(dragged, target))
        return;
    const QString text = QStringLiteral("Do you want to add \"") + dragged->Title + QStringLiteral("\" as override to \"")
                         + target->Title + QStringLiteral("\"?");
    if (m_prompter.confirm(QStringLiteral("Override?"), text))
        AddOverride(*dragged, *target);
    ScanStagingFolder(dragged->SourceFolder);
}

void Installer::AddOverride(const KestrelMod &overrideMod, const KestrelMod &mainMod)
{
    const QString source = overrideMod.SourceFolder + overrideMod.Name;
    const QString target = mainMod.SourceFolder + mainMod.Name;
    if (overrideMod.Name.isEmpty() || mainMod.Name.isEmpty() || source == target)
        return;
    OverrideMerge merge;
    merge.MergeOverrideFolder(source, target);
    RemoveFolderTree(source);
}
