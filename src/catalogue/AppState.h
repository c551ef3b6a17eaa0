#pragma once

#include "catalogue/TModList.h"
#include "platform/Platform.h"

#include <QString>

namespace catalogue {

// The main window's state, one plain struct owned by the window and passed by
// reference to the operations that need it.
struct AppState {
    QString FDataFolder;   // per-user data folder + "Kestrel/"
    QString FSettingsPath; // FDataFolder + "Kestrel.cfg"
    QString FExePath;      // the running executable
    QString FUpdateUrl;    // update descriptor address
    QString FChangelogText;

    // The game folder as typed in the settings page's folder box. Paths built
    // "at use" (maps folder, localisation file, packer) come from this text.
    QString GameFolder;
    // Derived folders, set by ApplyGameFolder; each ends in "/".
    QString FCustomPath;
    QString FDisabledPath;
    QString FInfoPath;

    TModList FModList;
    TModList FInstallList;

    int FSetupPromptCount = 0;
    bool FSettingsLoaded = false;
    bool FCommandLinePending = true;
    bool FStartupCheckPending = true;
    bool FUpdated = false;
    bool FInstalling = false;
    bool FListFilling = false;
    bool FModSiteOpened = false;

    // Whether the scan looks for names the game cannot find on this system
    // (capital letters on Linux); tests set it either way.
    bool FCheckLinuxNames = platform::namesAreCaseSensitive();
    // Whether installed mods get lower-case names where names are
    // case-sensitive (FCheckLinuxNames), so the game finds them.
    bool FLowerCaseOnInstall = true;

    // Sort state shared by both lists, kept for the run only.
    int FSortColumn = 0;
    bool FSortDescending = false;

    KestrelModPtr FEditedMod;

    // Paths built at use from the folder box.
    QString stagingRoot() const { return FInfoPath + QStringLiteral("unzip/"); }
    QString mapsFolder() const { return GameFolder + QStringLiteral("/tf/download/maps/"); }
    QString localisationFile() const { return GameFolder + QStringLiteral("/tf/resource/tf_english.txt"); }
    QString gamePacker() const { return GameFolder + QStringLiteral("/bin/vpk.exe"); }
};

} // namespace catalogue
