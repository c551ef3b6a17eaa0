#pragma once

class MainWindow;

// Process-wide settings that must be made before QApplication exists.
void prepareEnvironment();

// Connects the subsystems (installation, mod tools, online, themes) to the
// window's hand-off points and pages.
void wireSubsystems(MainWindow &window);
