#include "catalogue/ModScan.h"

#include "catalogue/LoadOrder.h"

#include "catalogue/ContentIndex.h"
#include "catalogue/LinuxNames.h"
#include "catalogue/ModInfo.h"
#include "catalogue/SplitPackage.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace catalogue {

const QStringList &CategoryNames()
{
    static const QStringList names = {QStringLiteral("Override"), QStringLiteral("Sound"),   QStringLiteral("Script"),
                                      QStringLiteral("Particle"), QStringLiteral("Texture"), QStringLiteral("Skin"),
                                      QStringLiteral("HUD")};
    return names;
}

int categoryIndex(const QString &category)
{
    const int i = static_cast<int>(CategoryNames().indexOf(category));
    return i < 0 ? 0 : i;
}

namespace {

int subfolderRank(const QString &name)
{
    static const QStringList ranked = {QStringLiteral("sound"),     QStringLiteral("cfg"),
                                       QStringLiteral("particles"), QStringLiteral("materials"),
                                       QStringLiteral("models"),    QStringLiteral("resource")};
    return static_cast<int>(ranked.indexOf(name)) + 1; // 0 when not found
}

void scanFolder(AppState &state, const QString &folder, bool enabled, InfoListing &info, QStringList &problems)
{
    for (const ModEntry &entry : listModEntries(folder)) {
        KestrelModPtr mod = makeModRecord(entry, enabled, state.FCheckLinuxNames);
        if (mod->MissingDir) {
            // No info file is read or written: the numbered files are no mod
            // of their own, and a default file would outlive their clean-up.
            state.FModList.Add(std::move(mod));
            continue;
        }
        const auto classify = [&state](KestrelMod &m) { ClassifyFolderMod(state, m, false); };
        try {
            ReadModInfo(*mod, state.FInfoPath, &info, classify);
        } catch (const core::KestrelError &e) {
            // An info file that cannot be read or written must not hide this mod
            // or the ones after it: the record keeps its name and is classified.
            ClassifyFolderMod(state, *mod, false);
            problems << e.message();
        }
        state.FModList.Add(std::move(mod));
    }
}

} // namespace

QList<ModEntry> listModEntries(const QString &folder)
{
    QFileInfoList listed;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(core::kAllEntries, QDir::Unsorted))
        if ((entry.isDir() || entry.suffix() == u"vpk") && !core::isKestrelLeftover(entry.fileName()))
            listed.append(entry);
    return groupSplitPackages(listed);
}

KestrelModPtr makeModRecord(const ModEntry &entry, bool enabled, bool checkNames)
{
    const bool isDir = !entry.missingDir && entry.entry.isDir();
    // One walk of a folder mod gives its size and, when asked, its names with capitals.
    platform::FolderWalk walk;
    if (isDir)
        walk = platform::walkFolder(entry.entry.filePath(), checkNames ? kNamedProblems : 0);
    const qint64 own = entry.missingDir ? 0 : isDir ? walk.size : entry.entry.size();
    auto mod =
        std::make_shared<KestrelMod>(entry.name, entry.entry.lastModified(), own + entry.partsSize, isDir, enabled);
    mod->Parts = entry.parts;
    mod->MissingDir = entry.missingDir;
    mod->TooLarge = walk.tooLarge;
    if (mod->MissingDir)
        markMissingDir(*mod);
    else if (checkNames)
        mod->LinuxNameProblem = linuxNameProblemOf(*mod, walk);
    if (isDir && walk.capitalNames > 0 && entry.entry.isSymLink())
        mod->LinuxNameProblem += QStringLiteral(". The folder is a link to \"%1\", where Kestrel changes nothing")
                                     .arg(QDir::toNativeSeparators(entry.entry.symLinkTarget()));
    return mod;
}

QStringList ScanModFolders(AppState &state)
{
    state.FModList.Clear();
    QStringList problems;
    if (state.FCustomPath.isEmpty() && state.FDisabledPath.isEmpty())
        return problems;
    InfoListing info = listInfoFolder(state.FInfoPath);
    scanFolder(state, state.FCustomPath, true, info, problems);
    scanFolder(state, state.FDisabledPath, false, info, problems);
    const QList<KestrelModPtr> all(state.FModList.begin(), state.FModList.end());
    int place = 0;
    for (const KestrelModPtr &mod : loadOrder(all))
        mod->LoadOrder = ++place;
    return problems;
}

namespace {

// The highest subfolderRank among the top folders of paths; 0 when none is ranked.
int categoryRank(const QStringList &paths)
{
    int rank = 0;
    for (const QString &path : paths) {
        const qsizetype slash = path.indexOf(u'/');
        if (slash > 0)
            rank = std::max(rank, subfolderRank(path.left(slash)));
    }
    return rank;
}

} // namespace

QString classifyPaths(const QStringList &paths)
{
    return CategoryNames().at(categoryRank(paths));
}

QString classifyFolder(const QString &folderPath)
{
    // The folder's own subfolders, as paths the shared rule reads ("sound/").
    QStringList subfolders;
    for (const QFileInfo &entry : QDir(folderPath).entryInfoList(core::kAllEntries, QDir::Unsorted))
        if (entry.isDir())
            subfolders.append(entry.fileName() + u'/');
    return classifyPaths(subfolders);
}

void ClassifyFolderMod(const GameFolders &folders, KestrelMod &mod, bool fromStaging)
{
    const QString location = modLocation(folders, mod, fromStaging);
    if (mod.IsFolder) {
        mod.Category = classifyFolder(location + u'/');
        return;
    }
    // A package is classified by its directory tree. It is a mod of its own,
    // never an override to merge into another: a tree with no ranked folder,
    // like one that cannot be read, tells nothing about its kind.
    const ModContents contents = readModContents(location, false);
    const int rank = contents.error.isEmpty() ? categoryRank(contents.paths) : 0;
    mod.Category = rank > 0 ? CategoryNames().at(rank) : QStringLiteral("Unknown");
}

QString FormatSize(qint64 bytes)
{
    static const struct {
        qint64 limit;
        const char *unit;
    } units[] = {{1LL << 30, " GB"}, {1LL << 20, " MB"}, {1LL << 10, " KB"}};
    static const QLocale locale = [] {
        QLocale l = QLocale::system();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    for (const auto &u : units) {
        if (bytes >= u.limit) {
            // Cut to one decimal in integer arithmetic: tenths = floor(bytes*10/limit).
            const qint64 tenths = (bytes / u.limit) * 10 + ((bytes % u.limit) * 10) / u.limit;
            const double value = static_cast<double>(tenths) / 10.0;
            return locale.toString(value, 'g', 15) + QString::fromLatin1(u.unit);
        }
    }
    return QString::number(bytes) + QStringLiteral(" B");
}

} // namespace catalogue
