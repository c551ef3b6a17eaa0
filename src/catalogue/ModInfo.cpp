#include "catalogue/ModInfo.h"

#include "catalogue/SplitPackage.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"
#include "core/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace catalogue {

QString modInfoDateFormat()
{
    static const QString format = [] {
        QString fmt = QLocale::system().dateFormat(QLocale::ShortFormat);
        if (!fmt.contains(QStringLiteral("yyyy")))
            fmt.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        return fmt;
    }();
    return format;
}

QString formatModInfoDate(const QDateTime &date)
{
    return QLocale::system().toString(date.date(), modInfoDateFormat());
}

QDate parseModInfoDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QLocale locale = QLocale::system();
    QDate d = locale.toDate(trimmed, modInfoDateFormat());
    if (!d.isValid())
        d = locale.toDate(trimmed, QLocale::ShortFormat);
    if (!d.isValid())
        d = QDate::fromString(trimmed, Qt::ISODate);
    // Files shared between users may carry another locale's common formats.
    for (const char *fmt : {"dd.MM.yyyy", "d.M.yyyy", "MM/dd/yyyy", "M/d/yyyy", "dd/MM/yyyy"}) {
        if (d.isValid())
            break;
        d = QDate::fromString(trimmed, QString::fromLatin1(fmt));
    }
    return d;
}

ModInfoData parseModInfo(const QStringList &lines)
{
    ModInfoData data;
    for (const QString &line : lines) {
        const auto [key, value] = core::splitKeyValue(line);
        if (key == u"Title")
            data.Title = value;
        else if (key == u"Description")
            data.Description = value;
        else if (key == u"Version")
            data.Version = value;
        else if (key == u"Link")
            data.Link = value;
        else if (key == u"Date") {
            data.HasDateLine = true;
            data.Date = parseModInfoDate(value);
        } else if (key == u"Category")
            data.Category = value;
        else if (key == u"Author")
            data.Authors.append(value);
        else if (key == u"Role")
            data.Roles.append(value);
        else if (key == u"Profile")
            data.Profiles.append(value);
    }
    return data;
}

QStringList defaultModInfoLines(const KestrelMod &mod)
{
    return {QStringLiteral("Title=") + defaultModTitle(mod.Name),
            QStringLiteral("Description="),
            QStringLiteral("Version="),
            QStringLiteral("Link="),
            QStringLiteral("Date=") + formatModInfoDate(mod.Date),
            QStringLiteral("Category=") + mod.Category,
            QStringLiteral("Author="),
            QStringLiteral("Role="),
            QStringLiteral("Profile=")};
}

void applyModInfo(KestrelMod &mod, const ModInfoData &data)
{
    mod.Authors = data.Authors;
    mod.Roles = data.Roles;
    mod.Profiles = data.Profiles;
    mod.Title = data.Title;
    mod.Description = data.Description;
    mod.Version = data.Version;
    mod.Link = data.Link;
    // A missing or unreadable date keeps the record's own day.
    const QDate day = data.Date.isValid() ? data.Date : mod.Date.date();
    mod.Date = QDateTime(day, QTime(0, 0));
    mod.Category = data.Category;
}

namespace {

bool infoFileExists(const QString &folder, const QString &name, const InfoListing *listing)
{
    return listing ? listing->contains(name) : QFileInfo::exists(folder + name);
}

} // namespace

InfoListing::InfoListing(const QStringList &names)
{
    for (const QString &name : names)
        insert(name);
}

QString InfoListing::actualName(const QString &name) const
{
    return m_names.contains(name) ? name : m_byLowerCase.value(name.toLower());
}

void InfoListing::insert(const QString &name)
{
    m_names.insert(name);
    m_byLowerCase.insert(name.toLower(), name);
}

InfoListing listInfoFolder(const QString &infoFolder)
{
    return InfoListing(QDir(infoFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted));
}

void findThumbnail(KestrelMod &mod, const QString &folder, const InfoListing *listing)
{
    // In any letter case: a thumbnail made on Windows may be "M.PNG". ThumbExt
    // keeps the case found, so every path built from it names the real file.
    for (const char *ext : {".png", ".jpg", ".bmp"}) {
        const QString wanted = mod.Name + QString::fromLatin1(ext);
        const QString actual = listing ? listing->actualName(wanted) : core::existingNameIgnoringCase(folder, wanted);
        if (!actual.isEmpty()) {
            mod.ThumbExt = actual.mid(mod.Name.size());
            return;
        }
    }
}

void ReadModInfo(KestrelMod &mod, const QString &infoFolder, InfoListing *listing,
                 const std::function<void(KestrelMod &)> &beforeDefault)
{
    const QString path = infoFolder + mod.Name + QStringLiteral(".txt");
    if (infoFileExists(infoFolder, mod.Name + QStringLiteral(".txt"), listing)) {
        QStringList lines;
        try {
            lines = core::readTextLines(path);
        } catch (const core::KestrelError &) {
            // Unreadable (or too large): the mod keeps its name as its title;
            // the file is left as it is and the error goes to the caller.
            mod.Title = defaultModTitle(mod.Name);
            findThumbnail(mod, infoFolder, listing);
            throw;
        }
        // An empty file is what a crash can leave of a default file written
        // without a flush: it is written again below.
        if (!lines.isEmpty()) {
            applyModInfo(mod, parseModInfo(lines));
            findThumbnail(mod, infoFolder, listing);
            return;
        }
    }
    mod.Title = defaultModTitle(mod.Name);
    if (beforeDefault)
        beforeDefault(mod);
    // Rebuilt whenever it is missing, so no flush per file.
    core::writeKestrelTextFile(path, defaultModInfoLines(mod), core::Durability::Rebuildable);
    if (listing)
        listing->insert(mod.Name + QStringLiteral(".txt"));
}

} // namespace catalogue
