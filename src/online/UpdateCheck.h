#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace online {

// The built-in address of the update descriptor.
inline constexpr const char *DefaultUpdateUrl = "https://kestrel-tf2.github.io/update.cfg";

enum class TargetOs { Windows, Unix };
// The system this build runs on.
TargetOs currentTargetOs();

// The update descriptor: Version, File (the Windows program), LinuxFile (the
// Linux program) and Page (the download page) - the last occurrence of each
// counts - and the Changes lines, each followed by a line feed, in file order.
struct UpdateDescriptor {
    QString version;
    QString fileUrl;
    QString linuxFileUrl;
    QString pageUrl;
    QString changelog;

    // The program for a system; empty when the descriptor names none, and
    // Kestrel must not replace itself with another system's program.
    QString fileFor(TargetOs os) const { return os == TargetOs::Windows ? fileUrl : linuxFileUrl; }
    // Where a person downloads the update by hand: Page, else the site the
    // descriptor came from.
    QString downloadPage(const QUrl &descriptorUrl) const;
};

UpdateDescriptor parseUpdateDescriptor(const QStringList &lines);

// True when the offered version is newer than the running one. The texts are
// compared as 8-bit texts byte by byte (a proper prefix is the smaller), so
// 1.9.0.0 counts as newer than 1.10.0.0. An empty offer is never newer.
bool isUpdateOffered(const QString &runningVersion, const QString &offeredVersion);

// Update texts are only fetched over HTTPS; plain HTTP is accepted only on the
// local machine (test servers).
bool isAllowedUpdateAddress(const QUrl &url);

// Name of the downloaded executable in the data folder.
QString updateFileName();

// The hidden command that waits for the closing program, moves the download
// over the executable and starts it. program empty: nothing can be started.
struct SelfReplaceCommand {
    QString program;
    QStringList arguments;   // for Linux
    QString nativeArguments; // for Windows: the interpreter's command line after its path
    // The whole command as one text (what the interpreter runs).
    QString text() const;
};

// dataFolder ends in "/"; paths are given with "/" and converted for Windows.
SelfReplaceCommand selfReplaceCommand(TargetOs os, const QString &comspec, const QString &dataFolder,
                                      const QString &exePath);

// The command for this platform (COMSPEC read from the environment on Windows).
SelfReplaceCommand selfReplaceCommand(const QString &dataFolder, const QString &exePath);

// Starts the command hidden and detached; the outcome is not examined.
void startSelfReplace(const SelfReplaceCommand &command);

} // namespace online
