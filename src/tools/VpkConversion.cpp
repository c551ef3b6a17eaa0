#include "tools/VpkConversion.h"

#include "catalogue/SplitPackage.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "core/TextFile.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace tools {

namespace {

// Copies a file over an existing one. A missing source copies nothing and
// leaves the target as it is.
void copyReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return;
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    QFile::remove(target);
    QFile::copy(source, target);
}

// Rewrites every "Title" line of a mod-info file through relabel, keeping the
// other lines, their order and the file's encoding.
void relabelTitles(const QString &path, const std::function<QString(const QString &)> &relabel)
{
    if (!QFileInfo(path).isFile())
        return;
    core::TextDocument doc = core::readTextDocument(path);
    for (QString &line : doc.lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq) == u"Title")
            line = QStringLiteral("Title=") + relabel(line.mid(eq + 1));
    }
    // The new titles hold only characters of the old ones plus ASCII, so the
    // file keeps its own encoding.
    core::writeTextLines(path, doc.lines, doc.encoding);
}

// Packing replaces a package of the target's name. A name of a split
// package's directory or numbered file would replace (or join) files of a
// package that is already there, so such a target must be free.
void refuseSplitPackageTarget(const QString &target, const QString &folder)
{
    const QString dirBase = catalogue::splitDirBase(target);
    const QString partBase = catalogue::splitPartBase(target);
    if (dirBase.isEmpty() && partBase.isEmpty())
        return;
    const QStringList taken = QFileInfo::exists(folder + target) ? QStringList{target}
                              : dirBase.isEmpty()                ? QStringList()
                                                                 : catalogue::splitPartsIn(folder, target);
    if (taken.isEmpty())
        return;
    const QString package = dirBase.isEmpty() ? catalogue::splitDirName(partBase) : target;
    throw core::KestrelError(
        QStringLiteral("Cannot pack \"%1\": \"%2\" already exists and belongs to the split package "
                       "\"%3\", which packing would overwrite.\nRename the folder, then convert again.")
            .arg(QDir::toNativeSeparators(folder + target.chopped(4)), QDir::toNativeSeparators(folder + taken.first()),
                 package));
}

} // namespace

QString RemoveTrailingWord(const QString &text, const QString &word)
{
    const qsizetype n = text.size();
    const qsizetype m = word.size();
    if (n > m && text.endsWith(word, Qt::CaseSensitive))
        return text.left(n - m - 1);
    return text;
}

QString removeExtensionOf(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.left(dot);
}

QString conversionTarget(const catalogue::GameFolders &folders, const catalogue::KestrelMod &mod, bool inCustom)
{
    const QString folder = inCustom ? folders.FCustomPath : folders.FDisabledPath;
    return mod.IsFolder ? folder + mod.Name + QStringLiteral(".vpk") : folder + removeExtensionOf(mod.Name);
}

void ConvertMod(const catalogue::GameFolders &folders, ModPacker &packer, const catalogue::KestrelMod &mod,
                bool inCustom)
{
    const QString modFolder = inCustom ? folders.FCustomPath : folders.FDisabledPath;
    const QString &info = folders.FInfoPath;
    const QString source = modFolder + mod.Name;
    catalogue::requireCompletePackage(mod, QStringLiteral("converted"));

    if (mod.IsFolder) {
        refuseSplitPackageTarget(mod.Name + QStringLiteral(".vpk"), modFolder);
        packer.pack(source);
        const QString newName = mod.Name + QStringLiteral(".vpk");
        copyReplacing(info + mod.Name + QStringLiteral(".txt"), info + newName + QStringLiteral(".txt"));
        if (!mod.ThumbExt.isEmpty())
            copyReplacing(info + mod.Name + mod.ThumbExt, info + newName + mod.ThumbExt);
        relabelTitles(info + newName + QStringLiteral(".txt"), [](const QString &value) {
            return RemoveTrailingWord(value, QStringLiteral("Folder")) + QStringLiteral(" VPK");
        });
    } else {
        // A folder of that name would be taken for one of Kestrel's leftovers
        // at the next start.
        if (const QString reserved = core::reservedNameProblem(removeExtensionOf(mod.Name)); !reserved.isEmpty())
            throw core::KestrelError(QStringLiteral("\"%1\" is not unpacked: the folder's name %2. Rename the "
                                                    "package first.")
                                         .arg(mod.Name, reserved));
        packer.unpack(source);
        const QString stem = removeExtensionOf(mod.Name);
        copyReplacing(info + mod.Name + QStringLiteral(".txt"), info + stem + QStringLiteral(".txt"));
        if (!mod.ThumbExt.isEmpty())
            copyReplacing(info + mod.Name + mod.ThumbExt, info + stem + mod.ThumbExt);
        relabelTitles(info + stem + QStringLiteral(".txt"), [](const QString &value) {
            return RemoveTrailingWord(removeExtensionOf(value), QStringLiteral("VPK")) + QStringLiteral(" Folder");
        });
    }
}

} // namespace tools
