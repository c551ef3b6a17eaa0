#pragma once

#include <QString>

namespace catalogue {

// Where the game in use and Kestrel's own data live: a small value the
// subsystems share, set when a game folder is applied.
struct GameFolders {
    QString FDataFolder; // per-user data folder + "Kestrel/"

    // The game folder as typed in the settings page's folder box. Paths built
    // "at use" (maps folder, localisation file, packer) come from this text.
    QString GameFolder;
    // Its mod folders, set by setGameFolders; each ends in "/".
    QString FCustomPath;
    QString FDisabledPath;
    QString FInfoPath;

    QString stagingRoot() const { return FInfoPath + QStringLiteral("unzip/"); }
    QString mapsFolder() const { return GameFolder + QStringLiteral("/tf/download/maps/"); }
    QString localisationFile() const { return GameFolder + QStringLiteral("/tf/resource/tf_english.txt"); }
    QString gamePacker() const { return GameFolder + QStringLiteral("/bin/vpk.exe"); }
};

} // namespace catalogue
