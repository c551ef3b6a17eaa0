#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace catalogue {

// One mod as found on disk (custom or disabled folder) or in a staging folder.
struct KestrelMod {
    KestrelMod(QString name, QDateTime date, qint64 size, bool isFolder, bool enabled)
        : Name(std::move(name)), Size(size), Date(std::move(date)), IsFolder(isFolder), Enabled(enabled)
    {
    }

    QString Name;         // file or folder name, ".vpk" included for packages; "x_dir.vpk" for a split package
    QStringList Parts;    // split package: its numbered files beside Name ("x_000.vpk"...), in number order
    QString SourceFolder; // staged mods: the staging folder holding it, ending in "/"
    qint64 Size = 0;      // bytes; 64-bit so mods of 2 GiB and more show right
    QDateTime Date;       // local time
    QString Category = QStringLiteral("0");
    bool IsFolder = false;
    bool Enabled = false;
    bool MissingDir = false; // Parts whose directory file Name is not there: no loadable mod
    bool TooLarge = false;   // a folder (a link to "/"...) too large to walk: its size is not known
    QString ThumbExt;        // ".png", ".jpg", ".bmp"... with the dot; empty when none
    // Why the game on Linux will not load the mod as it is (capital letters in
    // its names); empty when it will, and always on Windows.
    QString LinuxNameProblem;
    // Place in the order the game mounts the enabled mods (1 is searched
    // first); 0 for a mod the game does not load.
    int LoadOrder = 0;
    QString Title;
    QString Description;
    QString Version;
    QString Link;
    QStringList Authors;
    QStringList Roles;
    QStringList Profiles;
};

using KestrelModPtr = std::shared_ptr<KestrelMod>;

// A main-list row a command acts on: the record, and its check box (ticked:
// the mod lies in the custom folder now, whatever the record said at the scan).
struct SelectedMod {
    KestrelModPtr mod;
    bool checked = false;
};

} // namespace catalogue
