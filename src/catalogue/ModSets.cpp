#include "catalogue/ModSets.h"

#include "catalogue/ModFolderOps.h"
#include "catalogue/ModScan.h"
#include "catalogue/SplitPackage.h"
#include "core/FileNames.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "core/Prompter.h"
#include "core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace catalogue {

namespace {

const QString kSetSuffix = QStringLiteral(".txt");
// A file full of bad lines would make a message nobody reads to the end.
constexpr int kProblemsShown = 20;

void sortIgnoringCase(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList setFiles(const GameFolders &folders)
{
    return QDir(modSetsFolder(folders)).entryList({QStringLiteral("*") + kSetSuffix}, QDir::Files);
}

// The listed set file of name, in any letter case (its own spelling first),
// else empty. Only listed files are found, so every set listed can be used
// and a name never reaches a device or leaves the folder.
QString listedSetFile(const QStringList &files, const QString &name)
{
    const QString wanted = name + kSetSuffix;
    if (files.contains(wanted))
        return wanted;
    for (const QString &file : files)
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return file;
    return {};
}

// The file of an existing set: a listed name is its file's name as it stands
// (on Linux "nul" and "a:b" too); a typed one is found by its safe form.
QString existingSetFile(const GameFolders &folders, const QString &name)
{
    const QStringList files = setFiles(folders);
    const QString file = listedSetFile(files, name);
    return file.isEmpty() ? listedSetFile(files, modSetName(name)) : file;
}

// The name a new set is saved under. A Windows device name is refused rather
// than changed: a set saved as "_nul" would not be found under "nul", and a
// "nul.txt" could be used on Linux only.
QString newSetName(const QString &typed)
{
    bool deviceName = false;
    const QString safe = core::safeFileName(typed, 100, QString(), &deviceName);
    if (safe.isEmpty())
        throw core::KestrelError(QStringLiteral("A mod set needs a name."));
    if (deviceName)
        throw core::KestrelError(
            QStringLiteral("\"%1\" cannot name a mod set: Windows keeps CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to "
                           "LPT9 (in any letter case, with any extension) for devices, so the set could not be used "
                           "there. Choose another name.")
                .arg(typed.trimmed()));
    return safe;
}

QString requireSetFile(const GameFolders &folders, const QString &name)
{
    const QString file = existingSetFile(folders, name);
    if (file.isEmpty())
        throw core::KestrelError(QStringLiteral("There is no mod set named \"%1\".").arg(name));
    return modSetsFolder(folders) + file;
}

void requireGameFolder(const GameFolders &folders)
{
    if (folders.FCustomPath.isEmpty() || folders.FDisabledPath.isEmpty())
        throw core::KestrelError(QStringLiteral("Choose the game folder first: mod sets act on its mods."));
}

// Why a line of a set file is no mod name, or empty when it is one.
QString badModName(const QString &name)
{
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("it holds a path separator");
    if (name == u"." || name == u"..")
        return QStringLiteral("it names a folder above or itself");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return QStringLiteral("it holds a control character");
    return QString();
}

KestrelMod recordOf(const ModEntry &entry, bool enabled)
{
    KestrelMod mod(entry.name, QDateTime(), 0, entry.entry.isDir(), enabled);
    mod.Parts = entry.parts;
    mod.MissingDir = entry.missingDir;
    return mod;
}

} // namespace

QString modSetsFolder(const GameFolders &folders)
{
    return folders.FDataFolder + QStringLiteral("sets/");
}

QString modSetName(const QString &typed)
{
    return core::safeFileName(typed, 100, QString());
}

QString modSetPath(const GameFolders &folders, const QString &name)
{
    return modSetsFolder(folders) + modSetName(name) + kSetSuffix;
}

QStringList listModSets(const GameFolders &folders)
{
    QStringList names;
    for (const QString &file : setFiles(folders))
        names << file.chopped(kSetSuffix.size());
    sortIgnoringCase(names);
    return names;
}

ModSetFile readModSetFile(const QString &path)
{
    bool truncated = false;
    QStringList lines = core::readTextLinesHead(path, kModSetFileLimit, &truncated);
    ModSetFile set;
    set.cut = truncated;
    if (truncated) {
        // The cut may fall inside a name: the last line read is left out too.
        if (!lines.isEmpty())
            lines.removeLast();
        set.problems << QStringLiteral("The file is larger than %1 KB: only the %2 lines in its first %1 KB were read.")
                            .arg(kModSetFileLimit / 1024)
                            .arg(lines.size());
    }
    QSet<QString> seen;
    int empty = 0;
    int notShown = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = lines.at(i).trimmed();
        QString why;
        if (name.isEmpty())
            ++empty;
        else if (seen.contains(name))
            why = QStringLiteral("it is listed before");
        else
            why = badModName(name);
        if (why.isEmpty()) {
            if (!name.isEmpty()) {
                seen.insert(name);
                set.mods << name;
            }
        } else if (set.problems.size() < kProblemsShown) {
            set.problems << QStringLiteral("Line %1, \"%2\", was left out: %3.")
                                .arg(i + 1)
                                .arg(core::cappedForDisplay(name, 80), why);
        } else {
            ++notShown;
        }
    }
    if (notShown > 0)
        set.problems << QStringLiteral("Lines left out besides: %1.").arg(notShown);
    if (empty > 0)
        set.problems << QStringLiteral("Empty lines skipped: %1.").arg(empty);
    return set;
}

ModSetFile loadModSet(const GameFolders &folders, const QString &name)
{
    const QString path = requireSetFile(folders, name);
    ModSetFile set = readModSetFile(path);
    // Switching to the part that was read would disable every mod in the rest.
    if (set.cut)
        throw core::KestrelError(
            QStringLiteral("The mod set \"%1\" cannot be used: its file \"%2\" is larger than %3 KB, the most "
                           "Kestrel reads of a set, and using only its start would leave out the mods in the rest.")
                .arg(name, QDir::toNativeSeparators(path))
                .arg(kModSetFileLimit / 1024));
    return set;
}

QStringList enabledModNames(const GameFolders &folders)
{
    requireGameFolder(folders);
    QStringList names;
    for (const ModEntry &entry : listModEntries(folders.FCustomPath))
        names << entry.name;
    sortIgnoringCase(names);
    return names;
}

QStringList missingMods(const GameFolders &folders, const QStringList &mods)
{
    requireGameFolder(folders);
    QSet<QString> present;
    for (const QString &folder : {folders.FCustomPath, folders.FDisabledPath})
        for (const ModEntry &entry : listModEntries(folder))
            if (!entry.missingDir)
                present.insert(entry.name);
    QStringList missing;
    for (const QString &name : mods)
        if (!present.contains(name))
            missing << name;
    return missing;
}

bool saveModSet(const GameFolders &folders, const QString &name, const QStringList &mods, core::Prompter &prompter)
{
    const QString safe = newSetName(name);
    const QString existing = existingSetFile(folders, safe);
    // A set of the same name in another letter case is the same set on
    // Windows: it is replaced under its old name rather than kept beside.
    QString path = modSetPath(folders, safe);
    if (!existing.isEmpty()) {
        const QString question = QStringLiteral("A mod set named \"%1\" exists already. Replace it?")
                                     .arg(existing.chopped(kSetSuffix.size()));
        if (prompter.ask(QStringLiteral("Mod sets"), question, core::Prompter::Yes | core::Prompter::No,
                         core::Prompter::Icon::Question) != core::Prompter::Yes)
            return false;
        path = modSetsFolder(folders) + existing;
    }
    if (!QDir().mkpath(modSetsFolder(folders)))
        throw core::KestrelError(
            QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(modSetsFolder(folders))));
    core::writeKestrelTextFile(path, mods);
    return true;
}

void renameModSet(const GameFolders &folders, const QString &from, const QString &to)
{
    const QString source = requireSetFile(folders, from);
    const QString safe = newSetName(to);
    const QString taken = existingSetFile(folders, safe);
    // The set itself in other letters is no other set: "hud" may become "HUD".
    if (!taken.isEmpty() && modSetsFolder(folders) + taken != source)
        throw core::KestrelError(QStringLiteral("A mod set named \"%1\" exists already.").arg(safe));
    core::moveNoReplace(source, modSetPath(folders, safe)).orThrow();
}

void deleteModSet(const GameFolders &folders, const QString &name)
{
    QFile file(requireSetFile(folders, name));
    if (!file.remove())
        throw core::KestrelError(QStringLiteral("Cannot delete the mod set \"%1\". %2").arg(name, file.errorString()));
}

void exportModSet(const GameFolders &folders, const QString &name, const QString &path)
{
    core::writeKestrelTextFile(path, loadModSet(folders, name).mods);
}

ModSetFile importModSet(const GameFolders &folders, const QString &path, const QString &name, core::Prompter &prompter,
                        bool *saved)
{
    ModSetFile set = readModSetFile(path);
    const bool done = saveModSet(folders, name, set.mods, prompter);
    if (saved)
        *saved = done;
    return set;
}

QString ModSetSwitch::summary() const
{
    QString text = QStringLiteral("Enabled %1 and disabled %2 mods.").arg(enabled).arg(disabled);
    if (!missing.isEmpty())
        text += QStringLiteral("\n\nNot found (kept in the set):\n") + missing.join(u'\n');
    if (!failures.isEmpty())
        text += QStringLiteral("\n\nNot moved:\n") + failures.join(u'\n');
    return text;
}

ModSetSwitch switchToModSet(const AppState &state, const QStringList &mods)
{
    requireGameFolder(state);
    const QSet<QString> wanted(mods.begin(), mods.end());
    ModSetSwitch result;
    const auto move = [&](const ModEntry &entry, bool enable) {
        const core::Status moved = moveModFiles(state, recordOf(entry, !enable), enable);
        if (moved)
            ++(enable ? result.enabled : result.disabled);
        else
            result.failures << QStringLiteral("\"%1\" stays %2: %3")
                                   .arg(entry.name, enable ? QStringLiteral("disabled") : QStringLiteral("enabled"),
                                        moved.why());
    };

    // Both folders are listed before anything moves: what this switch
    // disables is no mod of the set, and the disabled folder is read at its
    // smaller.
    const QList<ModEntry> enabledEntries = listModEntries(state.FCustomPath);
    const QList<ModEntry> disabledEntries = listModEntries(state.FDisabledPath);
    QHash<QString, qsizetype> disabledNow;
    disabledNow.reserve(disabledEntries.size());
    for (qsizetype i = 0; i < disabledEntries.size(); ++i)
        disabledNow.insert(disabledEntries[i].name, i);

    QSet<QString> enabledNow;
    enabledNow.reserve(enabledEntries.size() + mods.size());
    for (const ModEntry &entry : enabledEntries) {
        // Numbered files without their directory file are no enabled package:
        // the set's complete one is still brought in (and told when it cannot be).
        if (!entry.missingDir)
            enabledNow.insert(entry.name);
        if (!wanted.contains(entry.name))
            move(entry, false);
    }
    for (const QString &name : mods) {
        if (enabledNow.contains(name))
            continue;
        enabledNow.insert(name); // a name listed twice is acted on once
        const qsizetype index = disabledNow.value(name, -1);
        if (index < 0)
            result.missing << name;
        else
            move(disabledEntries[index], true);
    }
    return result;
}

} // namespace catalogue
