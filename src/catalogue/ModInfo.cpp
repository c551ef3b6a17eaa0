#include "catalogue/ModInfo.h"

#include "core/TextFile.h"

#include <QFileInfo>
#include <QLocale>

QString modInfoDateFormat()
{
    QString fmt = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!fmt.contains(QStringLiteral("yyyy")))
        fmt.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return fmt;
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
        const auto [key, value] = splitKeyValue(line);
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
    return {QStringLiteral("Title=") + mod.Name,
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

void findThumbnail(KestrelMod &mod, const QString &folder)
{
    for (const char *ext : {".png", ".jpg", ".bmp"}) {
        const QString e = QString::fromLatin1(ext);
        if (QFileInfo::exists(folder + mod.Name + e)) {
            mod.ThumbExt = e;
            return;
        }
    }
}

bool HasModInfo(const KestrelMod &mod, const QString &infoFolder)
{
    return QFileInfo::exists(infoFolder + mod.Name + QStringLiteral(".txt"));
}

void ReadModInfo(KestrelMod &mod, const QString &infoFolder)
{
    const QString path = infoFolder + mod.Name + QStringLiteral(".txt");
    if (QFileInfo::exists(path)) {
        applyModInfo(mod, parseModInfo(readTextLines(path)));
        findThumbnail(mod, infoFolder);
        return;
    }
    mod.Title = mod.Name;
    writeKestrelTextFile(path, defaultModInfoLines(mod));
}
