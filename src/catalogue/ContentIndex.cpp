#include "catalogue/ContentIndex.h"

#include "catalogue/LinuxNames.h"
#include "catalogue/ModScan.h"
#include "catalogue/VpkBoundary.h"
#include "vpk/VpkReader.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace catalogue {

namespace {

namespace fs = std::filesystem;

QString fromPath(const fs::path &path)
{
    const std::u8string text = path.generic_u8string();
    return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), static_cast<qsizetype>(text.size()));
}

QString readError(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 could not be read: %2").arg(QDir::toNativeSeparators(path), reason);
}

ModContents folderContents(const QString &folder, qint64 maxEntries)
{
    ModContents result;
    std::error_code ec;
    const fs::path root(folder.toStdU16String());
    // A mod folder that is itself a link (a mod kept elsewhere) is read through
    // it; links below it are never followed, so the walk cannot loop.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    const qsizetype prefix = fromPath(root).size() + (folder.endsWith(u'/') ? 0 : 1);
    qint64 entriesLeft = maxEntries;
    std::vector<bool> capital; // whether each of paths is spelled with capitals on disk
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (--entriesLeft < 0) {
            result.paths.clear();
            result.error = readError(folder, tooLargeText());
            return result;
        }
        std::error_code typeError;
        // is_directory follows a link: a link to a folder is neither walked
        // (the iterator does not follow links) nor listed as a file.
        if (it->is_directory(typeError) || !it->is_regular_file(typeError))
            continue;
        const QString relative = fromPath(it->path()).mid(prefix);
        capital.push_back(hasCapitals(relative));
        result.paths.append(relative.toLower());
    }
    if (ec) {
        // The folder vanished or changed under the walk: an error, not half a list.
        result.paths.clear();
        result.error = readError(folder, QString::fromStdString(ec.message()));
        return result;
    }
    if (std::find(capital.begin(), capital.end(), true) == capital.end())
        return result;
    // A path also spelled in lower case is found through that spelling.
    QSet<QString> lowerSpelled;
    for (qsizetype i = 0; i < result.paths.size(); ++i)
        if (!capital[size_t(i)])
            lowerSpelled.insert(result.paths[i]);
    for (qsizetype i = 0; i < result.paths.size(); ++i)
        if (capital[size_t(i)] && !lowerSpelled.contains(result.paths[i]))
            result.capitalPaths.append(result.paths[i]);
    return result;
}

ModContents packageContents(const QString &file)
{
    ModContents result;
    try {
        throughVpk([&] {
            const auto package = vpk::Package::open(file);
            result.paths.reserve(static_cast<qsizetype>(package->entries().size()));
            for (const vpk::Entry &entry : package->entries())
                result.paths.append(entry.path.toLower());
        });
    } catch (const core::KestrelError &e) {
        result.error = e.message();
    } catch (const std::exception &e) {
        // Anything else the reader meets (memory for a huge claimed tree).
        result.error = readError(file, QString::fromLocal8Bit(e.what()));
    }
    return result;
}

} // namespace

ModContents readModContents(const QString &path, bool isFolder, qint64 maxEntries)
{
    ModContents result = isFolder ? folderContents(path, maxEntries) : packageContents(path);
    if (!result.error.isEmpty()) {
        result.paths.clear();
        result.capitalPaths.clear();
        return result;
    }
    // A package may store one path in two letter cases; the game sees one.
    for (QStringList *list : {&result.paths, &result.capitalPaths}) {
        list->sort();
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return result;
}

bool gameReadsPath(const QString &path)
{
    // A file directly in the mod's folder lies at the game's top level, where
    // the game looks for none of a mod's files.
    if (!path.contains(u'/'))
        return false;
    if (path.startsWith(QLatin1String(".git")) || path.contains(QLatin1String("/.git")))
        return false;
    return path != QLatin1String("sound/sound.cache");
}

QString modLocation(const GameFolders &folders, const KestrelMod &mod, bool fromStaging)
{
    const QString &folder =
        fromStaging ? mod.SourceFolder : (mod.Enabled ? folders.FCustomPath : folders.FDisabledPath);
    return folder + mod.Name;
}

QString ContentIndex::keyOf(const KestrelMod &mod)
{
    return (mod.Enabled ? QStringLiteral("+") : QStringLiteral("-")) + mod.Name;
}

int ContentIndex::update(const GameFolders &folders, const QList<KestrelModPtr> &mods)
{
    QHash<QString, Entry> next;
    next.reserve(mods.size());
    int read = 0;
    for (const KestrelModPtr &mod : mods) {
        if (!mod || mod->MissingDir)
            continue;
        const QString key = keyOf(*mod);
        const QString path = modLocation(folders, *mod);
        // The stamp is taken before reading: a change during the read makes
        // the next update read the mod again.
        const Stamp stamp{QFileInfo(path).lastModified(), mod->Size};
        const auto found = m_entries.constFind(key);
        if (found != m_entries.cend() && found->stamp == stamp && stamp.modified.isValid()) {
            next.insert(key, *found);
            continue;
        }
        next.insert(key, Entry{stamp, readModContents(path, mod->IsFolder)});
        ++read;
    }
    m_entries = std::move(next);
    return read;
}

const ModContents *ContentIndex::contents(const KestrelMod &mod) const
{
    const auto found = m_entries.constFind(keyOf(mod));
    return found == m_entries.cend() ? nullptr : &found->contents;
}

} // namespace catalogue
