/*
 * Recognises split VPK packages by file name and treats each set of a directory file and its
 * numbered files as one mod. The name tests feed the grouping of a folder listing, the record
 * helpers and the lookups of numbered files on disk. Moves of such a set go through moveFileGroup,
 * which writes a MoveJournal record before the first move, undoes finished moves last first on a
 * failure, and deletes replaced files only after the record is finished. copyFileGroup stages
 * copies beside their targets and hands them to moveFileGroup, removing the staged copies when
 * that fails.
 */
#include "catalogue/SplitPackage.h"

#include "catalogue/MoveJournal.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <filesystem>
#include <system_error>

namespace catalogue {

namespace {

const QString kVpk = QStringLiteral(".vpk");
// Both suffixes are eight characters long, so a base is the name without its last eight
// characters.
constexpr qsizetype kDirSuffix = 8;  // "_dir.vpk"
constexpr qsizetype kPartSuffix = 8; // "_000.vpk"

} // namespace

QString splitDirBase(const QString &fileName)
{
    // A name of exactly eight characters, such as "_dir.vpk" itself, has no base and is refused;
    // the ".vpk" test is case-sensitive, while "_dir" below is compared in any case.
    if (fileName.size() <= kDirSuffix || !fileName.endsWith(kVpk))
        return {};
    // Drops ".vpk" and takes the four characters before it: "pak01_DIR.vpk" gives "_DIR", which
    // matches, so the base is "pak01".
    if (QStringView(fileName).chopped(4).right(4).compare(u"_dir", Qt::CaseInsensitive) != 0)
        return {};
    return fileName.left(fileName.size() - kDirSuffix);
}

QString splitPartBase(const QString &fileName)
{
    if (fileName.size() <= kPartSuffix || !fileName.endsWith(kVpk))
        return {};
    // at is the underscore's position: for "pak01_000.vpk" (13 characters) it is 5, the digits sit
    // at 6 to 8, and the base is "pak01".
    const qsizetype at = fileName.size() - kPartSuffix;
    if (fileName.at(at) != u'_')
        return {};
    for (qsizetype i = at + 1; i < at + 4; ++i)
        if (fileName.at(i) < u'0' || fileName.at(i) > u'9')
            return {};
    return fileName.left(at);
}

QString splitDirName(const QString &base)
{
    return base + QStringLiteral("_dir.vpk");
}

QString defaultModTitle(const QString &name)
{
    const QString base = splitDirBase(name);
    return base.isEmpty() ? name : base;
}

QStringList splitPartsAmong(const QString &dirFileName, const QStringList &names)
{
    const QString base = splitDirBase(dirFileName);
    QStringList parts;
    if (base.isEmpty())
        return parts;
    // The reader finds the numbered files by exactly this base, so the base
    // must match in letter case too.
    for (const QString &name : names)
        if (splitPartBase(name) == base)
            parts.append(name);
    // The names here share one base and differ only in three digits, so a text sort is number
    // order: "_002" comes before "_010".
    parts.sort();
    return parts;
}

QStringList splitPartsIn(const QString &folder, const QString &dirFileName)
{
    const QString base = splitDirBase(dirFileName);
    if (base.isEmpty())
        return {};
    // The pattern only narrows the listing; splitPartsAmong then keeps just the names with three
    // digits and exactly this base.
    const QStringList names = QDir(folder).entryList({base + QStringLiteral("_???.vpk")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    return splitPartsAmong(dirFileName, names);
}

QList<ModEntry> groupSplitPackages(const QFileInfoList &entries)
{
    // Two passes: the first keeps every entry that is not a numbered file, in listing order, and
    // notes where each directory file sits; the second attaches the numbered files, which may come
    // before or after their directory file in the listing.
    QHash<QString, qsizetype> dirOfBase; // package base -> index in result
    QList<ModEntry> result;
    QList<QFileInfo> parts;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // A folder whose name looks like a numbered file stays an entry of its own.
        if (!entry.isDir() && !splitPartBase(name).isEmpty()) {
            parts.append(entry);
            continue;
        }
        const QString base = entry.isDir() ? QString() : splitDirBase(name);
        if (!base.isEmpty())
            dirOfBase.insert(base, result.size());
        result.append(ModEntry{name, entry, {}, 0, false});
    }
    // Numbered files without a directory file share one entry per base, appended after the listed
    // entries.
    QHash<QString, qsizetype> missing; // base -> index of its entry in result
    for (const QFileInfo &part : parts) {
        const QString base = splitPartBase(part.fileName());
        qsizetype index = dirOfBase.value(base, -1);
        if (index < 0) {
            index = missing.value(base, -1);
            if (index < 0) {
                index = result.size();
                missing.insert(base, index);
                // Example: "pak01_001.vpk" alone gives an entry named "pak01_dir.vpk" with
                // missingDir set.
                result.append(ModEntry{splitDirName(base), part, {}, 0, true});
            }
        }
        ModEntry &mod = result[index];
        mod.parts.append(part.fileName());
        mod.partsSize += part.size();
        // For such an entry, the file shown is the newest numbered file.
        if (mod.missingDir && part.lastModified() > mod.entry.lastModified())
            mod.entry = part;
    }
    // Parts were added in listing order; sorting puts them in number order.
    for (ModEntry &mod : result)
        mod.parts.sort();
    return result;
}

void markMissingDir(KestrelMod &mod)
{
    // Name is the missing "base_dir.vpk", so the title becomes the base.
    mod.Title = defaultModTitle(mod.Name);
    mod.Category = QStringLiteral("Broken package");
    mod.Description = QStringLiteral("The split package \"%1\" is missing its directory file \"%2\"; the game cannot "
                                     "load %3 without it. Add \"%2\" beside them, or delete the package.")
                          .arg(mod.Title, mod.Name, mod.Parts.join(QStringLiteral(", ")));
}

QStringList modFileNames(const KestrelMod &mod)
{
    QStringList names;
    // A missing directory file is left out, so moves and copies touch only files that are on disk.
    if (!mod.MissingDir)
        names.append(mod.Name);
    names.append(mod.Parts);
    return names;
}

void requireCompletePackage(const KestrelMod &mod, const QString &action)
{
    if (mod.MissingDir)
        throw core::KestrelError(
            QStringLiteral("\"%1\" cannot be %2: its directory file \"%3\" is missing, so the numbered "
                           "files %4 are no complete package.")
                .arg(defaultModTitle(mod.Name), action, mod.Name, mod.Parts.join(QStringLiteral(", "))));
}

core::Status moveFileGroup(const QList<FileMove> &moves, const QStringList &replaced)
{
    // An empty group writes no record and touches nothing, even when replaced paths exist.
    if (moves.isEmpty())
        return core::Status::success();
    QList<FileMove> planned;
    // Replaced paths that exist are moved aside first, to names asidePath finds free, so the real
    // moves meet no existing target; paths that do not exist are skipped.
    for (const QString &path : replaced)
        if (core::pathExists(path))
            planned.append({path, core::asidePath(path)});
    const qsizetype asides = planned.size();
    // The aside moves lead the plan, so once every move is done, the first asides entries of done
    // are exactly they.
    planned += moves;
    // Written before the first move: a kill half-way is put back at the next start.
    MoveJournal journal(QFileInfo(moves.first().to).absolutePath() + u'/');
    if (QString error = journal.record(planned); !error.isEmpty())
        return core::Status::failure(error + QStringLiteral("; nothing was moved"));

    QList<FileMove> done;
    // Undoes the finished moves last first and goes on past a failed one; if any undo failed, the
    // record is kept so that the next start can finish putting things back.
    const auto undo = [&done, &journal] {
        bool whole = true;
        for (auto it = done.crbegin(); it != done.crend(); ++it)
            whole = core::moveNoReplace(it->to, it->from).ok() && whole;
        if (!whole)
            journal.keep();
    };
    for (const FileMove &move : std::as_const(planned)) {
        // A failed move undoes the earlier ones, the aside moves included, so the replaced paths
        // are back under their own names.
        if (core::Status moved = core::moveNoReplace(move.from, move.to); !moved) {
            undo();
            return moved;
        }
        done.append(move);
    }
    // Finished before the asides are removed: a kill during their removal leaves the new files in
    // place instead of putting them back.
    journal.finish();
    // The asides are deleted only now, after every move has succeeded.
    for (qsizetype i = 0; i < asides; ++i)
        core::RemoveFolderTree(done[i].to);
    return core::Status::success();
}

QList<FileMove> modFileMoves(const KestrelMod &mod, const QString &fromFolder, const QString &toFolder)
{
    QList<FileMove> moves;
    for (const QString &name : modFileNames(mod))
        moves.append({fromFolder + name, toFolder + name});
    return moves;
}

QStringList installedPackageFiles(const QString &folder, const QString &name)
{
    QStringList paths;
    // The numbered files are listed even when the directory file itself is absent.
    if (core::pathExists(folder + name))
        paths.append(folder + name);
    for (const QString &part : splitPartsIn(folder, name))
        paths.append(folder + part);
    return paths;
}

core::Status copyFileGroup(const QString &fromFolder, const QStringList &names, const QString &toFolder,
                           const QStringList &replaced, const QStringList &toNames, core::JobControl *job)
{
    QList<FileMove> moves;
    // Removes every copy staged so far; called on each failure path.
    const auto dropCopies = [&moves] {
        for (const FileMove &move : moves)
            QFile::remove(move.from);
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        // When toNames is shorter than names, the remaining files keep their own names.
        const QString target = toFolder + (i < toNames.size() ? toNames[i] : name);
        const QString copy = target + QStringLiteral(".kestrel-part");
        // A staged copy left by an earlier run is removed first, because copyNoReplace refuses an
        // existing target.
        QFile::remove(copy);
        if (core::Status copied = core::copyNoReplace(fromFolder + name, copy, job); !copied) {
            dropCopies();
            return copied;
        }
        moves.append({copy, target});
    }
    // The staged copies are the sources of the moves; when the group move fails, it has put them
    // back, and they are deleted.
    core::Status moved = moveFileGroup(moves, replaced);
    if (!moved)
        dropCopies();
    return moved;
}

} // namespace catalogue
