#include "tools/VpkConversion.h"

#include "core/TextFile.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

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
    TextDocument doc = readTextDocument(path);
    for (QString &line : doc.lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq) == u"Title")
            line = QStringLiteral("Title=") + relabel(line.mid(eq + 1));
    }
    // The new titles hold only characters of the old ones plus ASCII, so the
    // file keeps its own encoding.
    writeTextLines(path, doc.lines, doc.encoding);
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

QString conversionTarget(const AppState &state, const KestrelMod &mod, bool inCustom)
{
    const QString folder = inCustom ? state.FCustomPath : state.FDisabledPath;
    return mod.IsFolder ? folder + mod.Name + QStringLiteral(".vpk") : folder + removeExtensionOf(mod.Name);
}

void ConvertMod(const AppState &state, ModPacker &packer, const KestrelMod &mod, bool inCustom)
{
    const QString modFolder = inCustom ? state.FCustomPath : state.FDisabledPath;
    const QString &info = state.FInfoPath;
    const QString source = modFolder + mod.Name;

    if (mod.IsFolder) {
        packer.pack(source);
        const QString newName = mod.Name + QStringLiteral(".vpk");
        copyReplacing(info + mod.Name + QStringLiteral(".txt"), info + newName + QStringLiteral(".txt"));
        if (!mod.ThumbExt.isEmpty())
            copyReplacing(info + mod.Name + mod.ThumbExt, info + newName + mod.ThumbExt);
        relabelTitles(info + newName + QStringLiteral(".txt"), [](const QString &value) {
            return RemoveTrailingWord(value, QStringLiteral("Folder")) + QStringLiteral(" VPK");
        });
    } else {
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
