#include "tools/ModEditor.h"

#include "catalogue/ModInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tools {

ModEditorData loadModEditorData(const catalogue::KestrelMod &mod, const QString &infoFolder)
{
    ModEditorData data;
    data.Title = mod.Title;
    data.Description = mod.Description;
    data.Version = mod.Version;
    data.Link = mod.Link;
    data.Category = mod.Category;

    for (int i = 0; i < 4; ++i) {
        if (i >= mod.Authors.size() || mod.Authors[i].isEmpty())
            continue;
        auto &block = data.authors[static_cast<size_t>(i)];
        block.used = true;
        block.author = mod.Authors[i];
        block.role = mod.Roles.value(i);
        block.profile = mod.Profiles.value(i);
    }
    data.authors[0].used = true;

    const QString patch = infoFolder + mod.Name + QStringLiteral(".patch");
    if (QFileInfo(patch).isFile()) {
        const QStringList lines = core::readTextLines(patch);
        for (qsizetype i = 0; i < lines.size() && i < ModEditorData::kPatchRows; ++i)
            data.rows.append(core::splitKeyValue(lines[i]));
    }
    return data;
}

QStringList modInfoLinesFor(const ModEditorData &data, const catalogue::KestrelMod &mod)
{
    QString text = QStringLiteral("Title=") + data.Title + QStringLiteral("\nDescription=") + data.Description +
                   QStringLiteral("\nVersion=") + data.Version + QStringLiteral("\nLink=") + data.Link +
                   QStringLiteral("\nDate=") + catalogue::formatModInfoDate(mod.Date) + QStringLiteral("\nCategory=") +
                   data.Category;
    for (size_t i = 0; i < data.authors.size(); ++i) {
        const auto &block = data.authors[i];
        if (i > 0 && !block.used)
            continue;
        text += QStringLiteral("\nAuthor=") + block.author + QStringLiteral("\nRole=") + block.role +
                QStringLiteral("\nProfile=") + block.profile;
    }
    // One line per line feed, as the edits' texts are joined above.
    return text.split(u'\n');
}

void applyModEditorData(const ModEditorData &data, const catalogue::KestrelMod &mod, const QString &infoFolder)
{
    core::writeKestrelTextFile(infoFolder + mod.Name + QStringLiteral(".txt"), modInfoLinesFor(data, mod));

    QString patch;
    int taken = 0;
    for (qsizetype i = 0; i < data.rows.size() && i < ModEditorData::kPatchRows; ++i) {
        if (data.rows[i].key.isEmpty())
            continue;
        patch += data.rows[i].key + u'=' + data.rows[i].value + u'\n';
        ++taken;
    }
    if (taken > 0) {
        patch.chop(1);
        core::writeKestrelTextFile(infoFolder + mod.Name + QStringLiteral(".patch"), patch.split(u'\n'));
    }
}

void ImportThumbnail(catalogue::KestrelMod &mod, const QString &imageFile, const QString &infoFolder)
{
    const QString fileName = QFileInfo(imageFile).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    const QString target = infoFolder + mod.Name + ext;
    // A missing source copies nothing and keeps the old file; picking the
    // thumbnail that is already in place copies nothing either (removing the
    // target first would delete the source).
    const QString source = QFileInfo(imageFile).canonicalFilePath();
    if (!ext.isEmpty() && !source.isEmpty() && source != QFileInfo(target).canonicalFilePath()) {
        QFile::remove(target);
        if (!QFile::copy(imageFile, target))
            return;
        // One thumbnail per mod: an older one of another type or letter case
        // (M.png beside the new M.PNG) would be found first.
        for (const QString &other : QDir(infoFolder).entryList(QDir::Files))
            if (other != mod.Name + ext && other.startsWith(mod.Name, Qt::CaseSensitive) &&
                QStringList{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".bmp")}.contains(
                    other.mid(mod.Name.size()), Qt::CaseInsensitive))
                QFile::remove(infoFolder + other);
    }
    mod.ThumbExt = ext;
}

} // namespace tools
