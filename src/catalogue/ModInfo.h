#pragma once

#include <functional>

#include "catalogue/KestrelMod.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Mod-info files: "<Name>.txt" in the info folder, lines of key=value.

namespace catalogue {

// Names of the files in the info folder, read once per scan so that the
// per-mod lookups (info file, thumbnails) need no file-system calls.
class InfoListing {
public:
    InfoListing() = default;
    explicit InfoListing(const QStringList &names);
    bool contains(const QString &name) const { return m_names.contains(name); }
    // name as it is in the folder: exactly, else in another letter case
    // ("M.PNG" for "M.png"); empty when there is none.
    QString actualName(const QString &name) const;
    void insert(const QString &name);

private:
    QSet<QString> m_names;
    QHash<QString, QString> m_byLowerCase;
};

// Date as written in mod-info files: the user's short date format, with a
// four-digit year so the century survives a round trip.
QString modInfoDateFormat();
QString formatModInfoDate(const QDateTime &date);
// Parses a mod-info date; an invalid QDate when the text is not a date.
QDate parseModInfoDate(const QString &text);

// Fields read from a mod-info file. Date is null when the file has no Date
// line or the line cannot be parsed.
struct ModInfoData {
    QString Title, Description, Version, Link, Category;
    QDate Date;
    bool HasDateLine = false;
    QStringList Authors, Roles, Profiles;
};

ModInfoData parseModInfo(const QStringList &lines);
// The nine lines of the default mod-info file for a record.
QStringList defaultModInfoLines(const KestrelMod &mod);

// Stores parsed fields into a record: every field from the data, the date
// cut to midnight of the file's date (or of the record's own date when the
// file has none or it cannot be read).
void applyModInfo(KestrelMod &mod, const ModInfoData &data);

// Sets ThumbExt from the first of Name+".png", ".jpg", ".bmp" in folder;
// leaves it as it was when none exists.
void findThumbnail(KestrelMod &mod, const QString &folder, const InfoListing *listing = nullptr);

InfoListing listInfoFolder(const QString &infoFolder);

// Fills the record from infoFolder/<Name>.txt, or writes the default file and
// sets Title to defaultModTitle(Name) when there is none (or an empty one, as
// a crash can leave it); beforeDefault, when given, runs just before a default
// file is written (to classify the mod). Throws KestrelError when the file
// cannot be read (the record then keeps its name as its title) or the default
// file cannot be written.
// With a listing, existence checks use it instead of the file system, and a
// default file written here is added to it.
void ReadModInfo(KestrelMod &mod, const QString &infoFolder, InfoListing *listing = nullptr,
                 const std::function<void(KestrelMod &)> &beforeDefault = {});

} // namespace catalogue
