#include "catalogue/LinuxNames.h"

#include "catalogue/ModRename.h"
#include "catalogue/MoveJournal.h"
#include "catalogue/SplitPackage.h"
#include "core/FileNames.h"
#include "core/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace catalogue {

namespace fs = std::filesystem;

namespace {

template <typename Char> bool capitalsIn(std::basic_string_view<Char> name)
{
    for (const Char c : name)
        if (c >= Char('A') && c <= Char('Z'))
            return true;
    return false;
}

} // namespace

bool hasCapitals(const QString &name)
{
    return capitalsIn(std::u16string_view(reinterpret_cast<const char16_t *>(name.utf16()), name.size()));
}

QString lowerAscii(const QString &name)
{
    QString lower = name;
    for (QChar &c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return lower;
}

QString linuxNameProblem(const QString &folder, const KestrelMod &mod)
{
    if (mod.MissingDir)
        return {};
    return linuxNameProblemOf(mod, mod.IsFolder ? platform::walkFolder(folder + mod.Name, kNamedProblems)
                                                : platform::FolderWalk());
}

QString linuxNameProblemOf(const KestrelMod &mod, const platform::FolderWalk &inside)
{
    if (mod.MissingDir)
        return {};
    QStringList reasons;
    const QString name = modBaseName(mod);
    if (hasCapitals(name))
        reasons << QStringLiteral("The %1 name %2 has capital letters")
                       .arg(mod.IsFolder ? QStringLiteral("folder") : QStringLiteral("package"), core::quoted(name));
    if (inside.capitalNames > 0) {
        QString names = inside.firstCapitals.join(QStringLiteral(", "));
        if (inside.capitalNames > inside.firstCapitals.size())
            names += QStringLiteral(" (and %1 more names)").arg(inside.capitalNames - inside.firstCapitals.size());
        reasons << names + (inside.capitalNames == 1 ? QStringLiteral(" has capital letters")
                                                     : QStringLiteral(" have capital letters"));
    }
    return reasons.join(QStringLiteral("; "));
}

namespace {

bool isRealFolder(const QString &path)
{
    std::error_code ec;
    return fs::symlink_status(core::nativePath(path), ec).type() == fs::file_type::directory;
}

// Every entry of a folder, links and hidden ones included, by their own names.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(core::kAllEntries, QDir::Name);
}

// The check before anything changes: the folders that become one folder are
// looked at together, so two files that would share a name after a merge are
// found too.
struct FixPlan {
    QStringList clashes;
    QStringList readOnly;
    QStringList notText;
    int renames = 0;

    struct Folder {
        QString path;
        QString rel; // as it is now, relative to the mod; empty for the mod itself
    };

    void check(const QList<Folder> &folders)
    {
        struct Entry {
            QString path;
            QString rel;
            bool folder;
        };
        QHash<QString, QList<Entry>> byLower;
        QStringList order;
        for (const Folder &folder : folders) {
            bool renamesHere = false;
            for (const QString &name : entriesOf(folder.path)) {
                const QString path = folder.path + u'/' + name;
                const QString rel = folder.rel.isEmpty() ? name : folder.rel + u'/' + name;
                const QString lower = lowerAscii(name);
                if (lower != name) {
                    ++renames;
                    renamesHere = true;
                    // A name that is no valid text is listed by another name and cannot be renamed.
                    if (!core::pathExists(path))
                        notText << rel;
                }
                if (!byLower.contains(lower))
                    order << lower;
                byLower[lower].append({path, rel, isRealFolder(path)});
            }
            if (renamesHere && !QFileInfo(folder.path).isWritable())
                readOnly << (folder.rel.isEmpty() ? QStringLiteral(".") : folder.rel);
        }
        for (const QString &lower : std::as_const(order)) {
            const QList<Entry> &group = byLower[lower];
            QList<Folder> subfolders;
            QStringList names;
            for (const Entry &e : group) {
                names << e.rel;
                if (e.folder)
                    subfolders.append({e.path, e.rel});
            }
            if (group.size() > 1 && subfolders.size() != group.size())
                clashes << names.join(QStringLiteral(" and "));
            if (!subfolders.isEmpty())
                check(subfolders);
        }
    }
};

struct FixRun {
    int renamed = 0;
    core::Status status = core::Status::success();
    // Each move is written down before it is made, so a kill half-way is put
    // back at the next start.
    MoveJournal *journal = nullptr;

    core::Status move(const QString &from, const QString &to)
    {
        if (journal)
            if (QString error = journal->record({{from, to}}); !error.isEmpty())
                return core::Status::failure(error);
        return core::moveNoReplace(from, to);
    }

    // Renames one entry to a name that differs only in letter case. A
    // case-insensitive file system sees the new name as taken by the entry
    // itself, so the entry goes there by a name aside.
    core::Status renameCase(const QString &from, const QString &to)
    {
        if (!core::pathExists(to))
            return move(from, to);
        const QString aside = core::asidePath(from);
        if (core::Status moved = move(from, aside); !moved)
            return moved;
        const core::Status moved = move(aside, to);
        // Best effort: an entry that cannot go back either keeps its name
        // aside ("x.kestrel-old"), which the next start renames back; the
        // failure told is the rename's.
        if (!moved)
            (void)move(aside, from);
        return moved;
    }

    // Moves everything of folder from into folder to (both lower case inside
    // already), then removes the emptied from.
    void merge(const QString &from, const QString &to)
    {
        const QStringList targetNames = entriesOf(to);
        const QSet<QString> present(targetNames.begin(), targetNames.end());
        for (const QString &name : entriesOf(from)) {
            if (!status)
                return;
            const QString source = from + u'/' + name;
            const QString target = to + u'/' + name;
            if (present.contains(name) && isRealFolder(source) && isRealFolder(target))
                merge(source, target);
            else
                status = move(source, target);
        }
        if (status && QDir(from).isEmpty()) {
            core::RemoveFolderTree(from);
            ++renamed;
        }
    }

    // Lower-cases everything inside folder: the contents of its folders
    // first, so that folders merged afterwards are lower case throughout.
    void lowerInside(const QString &folder)
    {
        const QStringList names = entriesOf(folder);
        for (const QString &name : names) {
            if (!status)
                return;
            if (isRealFolder(folder + u'/' + name))
                lowerInside(folder + u'/' + name);
        }
        // A set: a folder of a HUD can hold thousands of names.
        QSet<QString> present(names.begin(), names.end());
        for (const QString &name : names) {
            const QString lower = lowerAscii(name);
            if (lower == name || !status)
                continue;
            const QString from = folder + u'/' + name;
            const QString to = folder + u'/' + lower;
            if (present.contains(lower)) {
                merge(from, to);
            } else {
                status = renameCase(from, to);
                if (status) {
                    present.insert(lower);
                    ++renamed;
                }
            }
        }
    }
};

bool sameEntry(const QString &a, const QString &b)
{
    std::error_code ec;
    return fs::equivalent(core::nativePath(a), core::nativePath(b), ec);
}

} // namespace

NameFix lowerCaseModNames(const QString &folder, const QString &infoFolder, const KestrelMod &mod,
                          const QStringList &otherFolders)
{
    NameFix fix;
    fix.title = mod.Title.isEmpty() ? defaultModTitle(mod.Name) : mod.Title;
    fix.newName = mod.Name;
    fix.newParts = mod.Parts;
    if (mod.MissingDir) {
        fix.status = core::Status::failure(QStringLiteral("its directory file \"%1\" is missing").arg(mod.Name));
        return fix;
    }

    // The mod's own files: the folder or package files, the info file and the
    // thumbnail; they keep their names when the game finds the mod by them.
    QList<FileMove> own;
    if (hasCapitals(modBaseName(mod))) {
        QStringList parts;
        for (const QString &part : mod.Parts)
            parts << lowerAscii(part);
        own = modRenameMoves(folder, infoFolder, mod, lowerAscii(mod.Name), parts);
    }

    QStringList taken;
    for (const FileMove &m : std::as_const(own)) {
        if (core::pathExists(m.to) && !sameEntry(m.from, m.to))
            taken << core::shownPath(m.to);
        if (m.from.startsWith(folder))
            for (const QString &other : otherFolders)
                if (!other.isEmpty() && core::pathExists(other + m.to.mid(folder.size())))
                    taken << core::shownPath(other + m.to.mid(folder.size()));
    }

    FixPlan plan;
    const QString root = folder + mod.Name;
    // A mod folder that is a link (a HUD kept in a checkout elsewhere) is
    // renamed as a link; nothing is ever written through it.
    const QFileInfo rootInfo(root);
    const bool linked = mod.IsFolder && rootInfo.isSymLink();
    const QString linkTarget = linked ? rootInfo.symLinkTarget() : QString();
    if (mod.IsFolder && !linked)
        plan.check({{root, QString()}});

    QStringList problems;
    if (!own.isEmpty())
        if (const QString reserved = core::reservedNameProblem(lowerAscii(mod.Name)); !reserved.isEmpty())
            problems << QStringLiteral("the new name %1 %2").arg(core::quoted(lowerAscii(mod.Name)), reserved);
    if (!taken.isEmpty())
        problems << QStringLiteral("the new name is taken by %1").arg(taken.join(QStringLiteral(", ")));
    if (!plan.clashes.isEmpty())
        problems << QStringLiteral("these names would become one: %1").arg(plan.clashes.join(QStringLiteral("; ")));
    if (!plan.readOnly.isEmpty())
        problems << QStringLiteral("these folders are read-only: %1").arg(plan.readOnly.join(QStringLiteral(", ")));
    if (!plan.notText.isEmpty())
        problems << QStringLiteral("these names are no valid text: %1").arg(plan.notText.join(QStringLiteral(", ")));
    if (!problems.isEmpty()) {
        fix.status =
            core::Status::failure(problems.join(QStringLiteral("; ")) + QStringLiteral(". Nothing was renamed."));
        return fix;
    }

    // The mod's own files as one group, each by a name aside, so a
    // case-insensitive file system takes the new names too.
    if (!own.isEmpty()) {
        if (const core::Status renamed = renameFileGroup(own); !renamed) {
            fix.status = core::Status::failure(renamed.why() + QStringLiteral(". Nothing was renamed."));
            return fix;
        }
        fix.renamed += static_cast<int>(own.size());
        fix.newName = lowerAscii(mod.Name);
        for (QString &part : fix.newParts)
            part = lowerAscii(part);
    }

    if (linked && platform::walkFolder(folder + fix.newName, 1).capitalNames > 0) {
        QString why = QStringLiteral("the folder is a link to %1, and Kestrel changes nothing there: lower-case the "
                                     "names inside it yourself")
                          .arg(core::quoted(core::shownPath(linkTarget)));
        if (!own.isEmpty())
            why += QStringLiteral(" (the link's own name is lower case now)");
        fix.status = core::Status::failure(why);
    }
    if (mod.IsFolder && plan.renames > 0) {
        MoveJournal journal(folder);
        FixRun run;
        run.journal = &journal;
        run.lowerInside(folder + fix.newName);
        fix.renamed += run.renamed;
        if (!run.status)
            fix.status = core::Status::failure(run.status.why() +
                                               QStringLiteral(". The names renamed before it stay lower case."));
    }
    return fix;
}

NameFix fixNamesForLinux(const GameFolders &folders, const KestrelMod &mod)
{
    const QString &folder = mod.Enabled ? folders.FCustomPath : folders.FDisabledPath;
    const QString &other = mod.Enabled ? folders.FDisabledPath : folders.FCustomPath;
    if (folder.isEmpty()) {
        NameFix fix;
        fix.title = mod.Title;
        fix.newName = mod.Name;
        fix.status = core::Status::failure(QStringLiteral("no game folder is in use"));
        return fix;
    }
    return lowerCaseModNames(folder, folders.FInfoPath, mod, {other});
}

QString nameFixSummary(const QList<NameFix> &fixes)
{
    QStringList fixed;
    QStringList refused;
    for (const NameFix &fix : fixes) {
        if (fix.status)
            fixed << QStringLiteral("%1: %2 names lower-cased").arg(fix.title).arg(fix.renamed);
        else
            refused << QStringLiteral("%1: %2").arg(fix.title, fix.status.why());
    }
    QString text;
    if (!fixed.isEmpty())
        text += QStringLiteral("Fixed for Linux:\n") + fixed.join(u'\n');
    if (!refused.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + QStringLiteral("Not fixed:\n") +
                refused.join(u'\n');
    return text;
}

} // namespace catalogue
