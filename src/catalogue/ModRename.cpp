#include "catalogue/ModRename.h"

#include "catalogue/LinuxNames.h"
#include "catalogue/LoadOrder.h"
#include "catalogue/ModInfo.h"
#include "catalogue/MoveJournal.h"
#include "core/FileNames.h"
#include "core/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace catalogue {

namespace {

bool isSplitPackage(const KestrelMod &mod)
{
    return !mod.IsFolder && !splitDirBase(mod.Name).isEmpty();
}

// The info folder's names that go with a mod's name: its info file and the
// thumbnails findThumbnail looks for.
const QStringList &infoSuffixes()
{
    static const QStringList suffixes{QStringLiteral(".txt"), QStringLiteral(".png"), QStringLiteral(".jpg"),
                                      QStringLiteral(".bmp")};
    return suffixes;
}

// One folder a rename must find free names in.
struct FreeNameCheck {
    QString folder;
    QString shown;        // how the error names the folder
    QStringList targets;  // the names the rename would take there
    QStringList ownNames; // the entries of the mod itself, which it may take in another letter case
    bool infoFolder;
};

// Why the rename cannot take its names in check.folder: each target held by
// another entry, in any letter case. Empty when all are free.
QStringList takenNames(const QString &newBaseName, const FreeNameCheck &check)
{
    const QStringList entries = QDir(check.folder).entryList(core::kAllEntries);
    QSet<QString> ownFolded;
    for (const QString &own : check.ownNames)
        ownFolded.insert(own.toCaseFolded());
    QStringList reasons;
    for (const QString &target : check.targets) {
        const QString key = target.toCaseFolded();
        QString holder;
        for (const QString &entry : entries)
            if (entry.toCaseFolded() == key && !check.ownNames.contains(entry))
                holder = entry;
        // A name listed by another spelling, or not at all, is still found by its own.
        if (holder.isEmpty() && !ownFolded.contains(key) && core::pathExists(check.folder + target))
            holder = target;
        if (holder.isEmpty())
            continue;
        QString reason = QStringLiteral("%1 is taken: %2 already holds ").arg(core::quoted(newBaseName), check.shown);
        if (check.infoFolder)
            reason +=
                QStringLiteral("%1, which would become this mod's info file or thumbnail").arg(core::quoted(holder));
        else if (holder == target && target == check.targets.constFirst())
            reason += QStringLiteral("a mod of that name");
        else
            reason += core::quoted(holder);
        if (holder != target)
            reason += QStringLiteral(" (the game and Windows take names differing only in letter case for one)");
        reasons << reason + u'.';
    }
    return reasons;
}

} // namespace

QString modBaseName(const KestrelMod &mod)
{
    if (mod.IsFolder)
        return mod.Name;
    const QString base = splitDirBase(mod.Name);
    if (!base.isEmpty())
        return base;
    return mod.Name.endsWith(u".vpk") ? mod.Name.chopped(4) : mod.Name;
}

QString renamedFileName(const KestrelMod &mod, const QString &baseName)
{
    if (mod.IsFolder)
        return baseName;
    return isSplitPackage(mod) ? splitDirName(baseName) : baseName + QStringLiteral(".vpk");
}

QStringList renamedParts(const KestrelMod &mod, const QString &baseName)
{
    QStringList parts;
    // A numbered file ends in "_" and three digits and ".vpk": its last eight characters.
    for (const QString &part : mod.Parts)
        parts << baseName + part.right(8);
    return parts;
}

QList<FileMove> modRenameMoves(const QString &folder, const QString &infoFolder, const KestrelMod &mod,
                               const QString &newName, const QStringList &newParts)
{
    QList<FileMove> moves;
    if (!mod.MissingDir)
        moves.append({folder + mod.Name, folder + newName});
    for (qsizetype i = 0; i < mod.Parts.size() && i < newParts.size(); ++i)
        moves.append({folder + mod.Parts[i], folder + newParts[i]});
    if (core::pathExists(infoFolder + mod.Name + QStringLiteral(".txt")))
        moves.append({infoFolder + mod.Name + QStringLiteral(".txt"), infoFolder + newName + QStringLiteral(".txt")});
    // The record's ThumbExt may be from an older scan: the folder says what is there now.
    KestrelMod thumb(mod.Name, {}, 0, mod.IsFolder, mod.Enabled);
    findThumbnail(thumb, infoFolder);
    if (!thumb.ThumbExt.isEmpty())
        moves.append({infoFolder + mod.Name + thumb.ThumbExt, infoFolder + newName + lowerAscii(thumb.ThumbExt)});
    moves.removeIf([](const FileMove &m) { return m.from == m.to; });
    return moves;
}

core::Status renameFileGroup(const QList<FileMove> &moves)
{
    if (moves.isEmpty())
        return core::Status::success();
    QList<FileMove> toAside;
    QList<FileMove> fromAside;
    for (const FileMove &m : moves) {
        const QString aside = core::asidePath(m.from);
        toAside.append({m.from, aside});
        fromAside.append({aside, m.to});
    }
    // Both steps as one change: a kill between them (the mod renamed, its
    // info file not yet) is put back whole at the next start.
    MoveJournal journal(QFileInfo(moves.first().to).absolutePath() + u'/');
    if (QString error = journal.record(toAside + fromAside); !error.isEmpty())
        return core::Status::failure(error + QStringLiteral("; nothing was renamed"));
    if (core::Status aside = moveFileGroup(toAside); !aside)
        return aside;
    const core::Status renamed = moveFileGroup(fromAside);
    if (!renamed) {
        QList<FileMove> back;
        for (const FileMove &m : std::as_const(toAside))
            back.append({m.to, m.from});
        // What cannot go back now is put back from the journal at the next start.
        if (!moveFileGroup(back))
            journal.keep();
    }
    return renamed;
}

ModRename renameMod(const GameFolders &folders, const KestrelMod &mod, const QString &newBaseName)
{
    ModRename result{mod.Name, mod.Parts, core::Status::success()};
    const auto refuse = [&result](const QStringList &reasons) {
        result.status = core::Status::failure(reasons.join(u' ') + QStringLiteral(" Nothing was renamed."));
        return result;
    };
    const QString &folder = mod.Enabled ? folders.FCustomPath : folders.FDisabledPath;
    if (folder.isEmpty())
        return refuse({QStringLiteral("No game folder is in use.")});
    const QString oldBase = modBaseName(mod);
    if (const QString problem = core::fileNameProblem(newBaseName); !problem.isEmpty())
        return refuse({QStringLiteral("The name %1 %2.").arg(core::quoted(newBaseName), problem)});
    if (newBaseName == oldBase)
        return refuse({QStringLiteral("%1 already has that name.").arg(core::quoted(oldBase))});
    if (mod.MissingDir)
        return refuse(
            {QStringLiteral("%1 has no directory file %2.").arg(core::quoted(oldBase), core::quoted(mod.Name))});
    QStringList missing;
    for (const QString &name : modFileNames(mod))
        if (!core::pathExists(folder + name))
            missing << core::quoted(name);
    if (!missing.isEmpty())
        return refuse({QStringLiteral("%1 is gone from %2; rescan the mods.")
                           .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder))});

    const QString newName = renamedFileName(mod, newBaseName);
    if (const QString reserved = core::reservedNameProblem(newName); !reserved.isEmpty())
        return refuse({QStringLiteral("The name %1 %2.").arg(core::quoted(newBaseName), reserved)});
    const QStringList newParts = renamedParts(mod, newBaseName);
    const QStringList modTargets = QStringList{newName} + newParts;
    QStringList infoTargets;
    QStringList infoOwn;
    for (const QString &suffix : infoSuffixes()) {
        infoTargets << newName + suffix;
        infoOwn << mod.Name + suffix;
    }
    KestrelMod thumb(mod.Name, {}, 0, mod.IsFolder, mod.Enabled);
    findThumbnail(thumb, folders.FInfoPath);
    if (!thumb.ThumbExt.isEmpty())
        infoOwn << mod.Name + thumb.ThumbExt;

    const QStringList ownFiles = modFileNames(mod);
    const FreeNameCheck checks[] = {
        {folders.FCustomPath, QStringLiteral("tf/custom"), modTargets, mod.Enabled ? ownFiles : QStringList(), false},
        {folders.FDisabledPath, QStringLiteral("tf/custom_disabled"), modTargets,
         mod.Enabled ? QStringList() : ownFiles, false},
        {folders.FInfoPath, QStringLiteral("the info folder"), infoTargets, infoOwn, true},
    };
    QStringList taken;
    for (const FreeNameCheck &check : checks)
        if (!check.folder.isEmpty())
            taken += takenNames(newBaseName, check);
    if (!taken.isEmpty())
        return refuse(taken);

    if (const core::Status renamed = renameFileGroup(modRenameMoves(folder, folders.FInfoPath, mod, newName, newParts));
        !renamed)
        return refuse({renamed.why() + u'.'});
    result.newName = newName;
    result.newParts = newParts;
    return result;
}

namespace {

// The characters a prefix is made of: safe in file names everywhere, lower
// case (so they sort as written), in byte order: digits < "_" < letters.
const QString &prefixChars()
{
    static const QString chars = QStringLiteral("0123456789_abcdefghijklmnopqrstuvwxyz");
    return chars;
}

// Safe characters sorting below the digits, for neighbours that differ only
// in such a character ("hud_1" and "hud_1-x", "-" and "-x").
const QString &lowChars()
{
    static const QString chars = QStringLiteral("-!#$%&'()+,");
    return chars;
}

// The prefixes of length n (1 or 2) made of the prefix characters alone, in
// byte order; of length 1 also the low characters.
QStringList plainPrefixes(qsizetype n)
{
    QStringList prefixes;
    for (const QChar a : prefixChars()) {
        if (n == 1) {
            prefixes << QString(a);
            continue;
        }
        for (const QChar b : prefixChars())
            prefixes << QString(a) + b;
    }
    if (n == 1)
        for (const QChar c : lowChars())
            prefixes << QString(c);
    return prefixes;
}

// A new base name for mod that sorts strictly after low and before high (the
// neighbours' load-order names; null for no bound). Candidates are prefixes
// to the mod's base name, shortest first: plain ones up to two characters,
// and a start of a neighbour's name with one character more, or alone. A
// name between the bounds starts with what they share; past that it goes
// above the low bound in some character while staying below the high bound's,
// or (when low is a start of high) runs below the high bound in some
// character: a start of a bound and one character covers each. Every
// candidate is checked with loadOrderName itself.
QString baseNameBetween(const KestrelMod &mod, const QList<KestrelModPtr> &mods, const KestrelMod *low,
                        const KestrelMod *high)
{
    const QString lowName = low ? loadOrderName(*low) : QString();
    const QString highName = high ? loadOrderName(*high) : QString();
    const QByteArray lowKey = lowName.toUtf8(), highKey = highName.toUtf8();
    if (low && high && lowKey >= highKey)
        return {};
    const QString base = modBaseName(mod);
    QSet<QString> taken;
    for (const KestrelModPtr &m : mods)
        if (m)
            taken.insert(modBaseName(*m).toCaseFolded());

    const auto fits = [&](const QString &name) {
        KestrelMod renamed(renamedFileName(mod, name), {}, 0, mod.IsFolder, true);
        const QByteArray key = loadOrderName(renamed).toUtf8();
        return (!low || lowKey < key) && (!high || key < highKey) && core::fileNameProblem(name).isEmpty() &&
               !taken.contains(name.toCaseFolded());
    };
    // A start of a bound that ends inside a character pair is no text.
    const auto startOf = [](const QString &bound, qsizetype n) {
        return n <= bound.size() && !bound.at(n - 1).isHighSurrogate() ? bound.left(n) : QString();
    };

    const qsizetype longest = std::max(lowName.size(), highName.size()) + 1;
    for (qsizetype n = 1; n <= longest; ++n) {
        QStringList prefixes = n <= 2 ? plainPrefixes(n) : QStringList();
        for (const QString *bound : {&lowName, &highName}) {
            if (const QString start = n > 1 ? startOf(*bound, n - 1) : QString(); !start.isEmpty())
                // A space too, which may not end a name but may stand inside one.
                for (const QChar c : prefixChars() + lowChars() + u' ')
                    prefixes << start + c;
            if (const QString start = startOf(*bound, n); !start.isEmpty())
                prefixes << start;
        }
        for (const QString &prefix : std::as_const(prefixes))
            if (fits(prefix + base))
                return prefix + base;
    }
    return {};
}

// The name that moves mod one place in the load order: step -1 earlier, +1 later.
QString oneStepName(const KestrelMod &mod, const QList<KestrelModPtr> &mods, int step)
{
    if (!mod.Enabled || mod.MissingDir)
        return {};
    const QList<KestrelModPtr> ordered = loadOrder(mods);
    const auto found =
        std::find_if(ordered.cbegin(), ordered.cend(), [&mod](const KestrelModPtr &m) { return m.get() == &mod; });
    if (found == ordered.cend())
        return {};
    const qsizetype at = found - ordered.cbegin();
    const qsizetype next = at + step, beyond = at + 2 * step;
    if (next < 0 || next >= ordered.size())
        return {};
    const KestrelMod *past = beyond >= 0 && beyond < ordered.size() ? ordered[beyond].get() : nullptr;
    // The mod goes between its neighbour that way and the one beyond it.
    return step < 0 ? baseNameBetween(mod, mods, past, ordered[next].get())
                    : baseNameBetween(mod, mods, ordered[next].get(), past);
}

} // namespace

QString loadEarlierName(const KestrelMod &mod, const QList<KestrelModPtr> &mods)
{
    return oneStepName(mod, mods, -1);
}

QString loadLaterName(const KestrelMod &mod, const QList<KestrelModPtr> &mods)
{
    return oneStepName(mod, mods, +1);
}

} // namespace catalogue
