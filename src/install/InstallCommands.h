#pragma once

#include <QString>
#include <QStringList>

namespace install {

// What the main window asks of installation. The installer implements it, so
// the window's buttons, drops and start-up files reach it directly; window
// tests record the calls.
class InstallCommands {
public:
    virtual ~InstallCommands() = default;

    // Asks for files to install, then installs them.
    virtual void pickAndInstall() = 0;
    virtual void InstallFile(const QString &path) = 0;
    // Several files as one batch.
    virtual void InstallFiles(const QStringList &paths) = 0;
};

} // namespace install
