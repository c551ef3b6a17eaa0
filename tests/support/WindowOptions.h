#pragma once

#include "app/ui/MainWindow.h"

#include "ScriptedPrompter.h"
#include "TempGame.h"

// Options for a main window under test: scripted answers, the data folder and
// working folder inside a temporary home, no Steam installation.
inline app::MainWindow::Options testWindowOptions(ScriptedPrompter &prompter, const TempGame &home)
{
    home.mkdir("data");
    home.mkdir("work");
    app::MainWindow::Options o;
    o.prompter = &prompter;
    o.dataFolderBase = home.path("data");
    o.workingDir = home.path("work");
    o.steamPath = "-";
    return o;
}
