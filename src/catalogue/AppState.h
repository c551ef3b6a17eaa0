#pragma once

#include "catalogue/GameFolders.h"
#include "catalogue/TModList.h"
#include "platform/Platform.h"

namespace catalogue {

// What the window and the subsystems share: the game's folders, the mods the
// last scan found and the install settings. Owned by the main window and
// passed by reference; each page keeps its own view state.
struct AppState : GameFolders {
    TModList FModList;

    // An installation is under way (the install manager lists staged
    // candidates): closing asks first, and its staging folder is kept.
    bool FInstalling = false;

    // Whether the scan looks for names the game cannot find on this system
    // (capital letters on Linux); tests set it either way.
    bool FCheckLinuxNames = platform::namesAreCaseSensitive();
    // Whether installed mods get lower-case names where names are
    // case-sensitive (FCheckLinuxNames), so the game finds them.
    bool FLowerCaseOnInstall = true;
};

} // namespace catalogue
