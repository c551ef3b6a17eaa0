#include "tools/ModEditor.h"

#include "catalogue/ModInfo.h"
#include "core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

namespace {

// A thumbnail findThumbnail could take for the mod: its name and an image
// extension in any letter case.
bool isThumbnailOf(const QString &fileName, const QString &modName)
{
    static const QStringList exts = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".bmp")};
    return fileName.startsWith(modName, Qt::CaseSensitive) &&
           exts.contains(fileName.mid(modName.size()), Qt::CaseInsensitive);
}

// A free name beside path that neither the thumbnail nor the info lookup
// matches: "x.png.old", else "x.png.old2"...
QString outOfTheWayPath(const QString &path)
{
    QString free = path + QStringLiteral(".old");
    for (int n = 2; core::pathExists(free); ++n)
        free = path + QStringLiteral(".old%1").arg(n);
    return free;
}

} // namespace

QString ImportThumbnail(catalogue::KestrelMod &mod, const QString &imageFile, const QString &infoFolder)
{
    const QString fileName = QFileInfo(imageFile).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    const QString newName = mod.Name + ext;
    const QString target = infoFolder + newName;
    // A missing source copies nothing and keeps the old file.
    const QString source = QFileInfo(imageFile).canonicalFilePath();
    if (ext.isEmpty() || source.isEmpty()) {
        mod.ThumbExt = ext;
        return {};
    }
    // Picking the thumbnail that is already in place copies nothing.
    const bool copying = source != QFileInfo(target).canonicalFilePath();
    // Copied in beside the target first, so a failed copy changes nothing.
    const QString part = target + QStringLiteral(".kestrel-part");
    if (copying) {
        QFile::remove(part);
        if (const core::Status copied = core::copyNoReplace(imageFile, part); !copied) {
            QFile::remove(part);
            return QStringLiteral("The thumbnail of \"%1\" was not changed: %2").arg(mod.Name, copied.why());
        }
    }

    // One thumbnail per mod: the older ones (of another type or letter case,
    // or the one being replaced) go to the trash. What the trash refuses is
    // kept, and moved out of the way where it holds the new one's name.
    struct Kept {
        QString name, why, path;
    };
    QList<Kept> kept;
    const auto moveOutOfTheWay = [&](Kept &k) {
        const QString free = outOfTheWayPath(infoFolder + k.name);
        if (core::moveNoReplace(infoFolder + k.name, free))
            k.path = free;
    };
    QStringList sameName, otherNames;
    for (const QString &other : QDir(infoFolder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isThumbnailOf(other, mod.Name) && QFileInfo(infoFolder + other).canonicalFilePath() != source)
            (other.compare(newName, Qt::CaseInsensitive) == 0 ? sameName : otherNames) << other;
    }
    const auto discard = [&](const QString &name) {
        if (const core::Status trashed = core::moveToTrash(infoFolder + name); !trashed)
            kept.append({name, trashed.why(), infoFolder + name});
    };
    const auto keptText = [&] {
        QStringList lines;
        for (const Kept &k : kept)
            lines << QStringLiteral("%1\nIt is kept as \"%2\".").arg(k.why, QDir::toNativeSeparators(k.path));
        return lines.isEmpty() ? QString()
                               : QStringLiteral("The old thumbnail of \"%1\" could not go to the trash.\n\n%2")
                                     .arg(mod.Name, lines.join(QStringLiteral("\n\n")));
    };

    for (const QString &name : sameName) {
        discard(name);
        if (!kept.isEmpty() && kept.last().name == name)
            moveOutOfTheWay(kept.last());
    }
    if (copying) {
        if (const core::Status placed = core::moveNoReplace(part, target); !placed) {
            QFile::remove(part);
            QString text =
                QStringLiteral("The thumbnail of \"%1\" could not be put in place: %2").arg(mod.Name, placed.why());
            if (const QString k = keptText(); !k.isEmpty())
                text += QStringLiteral("\n\n") + k;
            return text;
        }
    }
    mod.ThumbExt = ext;
    for (const QString &name : otherNames)
        discard(name);

    // The lookup takes .png before .jpg before .bmp: a kept one it would
    // show instead of the new one is moved out of its way.
    for (qsizetype round = 0; round < kept.size(); ++round) {
        catalogue::KestrelMod probe(mod.Name, {}, 0, mod.IsFolder, mod.Enabled);
        catalogue::findThumbnail(probe, infoFolder);
        const QString shown = mod.Name + probe.ThumbExt;
        const auto k =
            std::find_if(kept.begin(), kept.end(), [&](const Kept &x) { return x.path == infoFolder + shown; });
        if (shown == newName || k == kept.end())
            break;
        moveOutOfTheWay(*k);
        if (k->path == infoFolder + shown)
            break; // it could not move
    }
    return keptText();
}

} // namespace tools
