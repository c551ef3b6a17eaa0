/*
 * Windows versions of the platform functions. Steam and 7-Zip are found through the current user's
 * registry keys, folder sizes come from a std::filesystem walk, and running processes are read
 * from a Toolhelp snapshot. Several functions give fixed answers here: no root, no case-sensitive
 * names, no execute bits, and every socket peer is taken as the same user.
 */
#include "platform/Platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

// Keeps min and max usable as names.
#define NOMINMAX
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

QString privateSocketName(const QString &name)
{
    // Pipe names are per machine; the server admits only this user's
    // processes (QLocalServer::UserAccessOption).
    return name;
}

bool peerIsSameUser(qintptr)
{
    return true;
}

// APPDATA is turned to '/' separators like the Linux value; when it is unset, the Roaming folder
// below home is used.
QString dataFolderBase()
{
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    base = QDir::fromNativeSeparators(base);
    QDir().mkpath(base);
    return base;
}

QString steamPath()
{
    QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\Software\\Valve\\Steam"), QSettings::NativeFormat);
    const QVariant v = reg.value(QStringLiteral("SteamPath"));
    // A missing value, or one stored as another type such as a number, gives an empty path.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QStringList steamRootCandidates()
{
    // Steam keeps one installation per Windows user; other drives are libraries, not installations.
    const QString recorded = steamPath();
    return recorded.isEmpty() ? QStringList() : QStringList{QDir::fromNativeSeparators(recorded)};
}

QStringList gameExecutableNames()
{
    return {QStringLiteral("hl2.exe")};
}

QString findSevenZip()
{
    QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\Software\\7-Zip"), QSettings::NativeFormat);
    const QString dir = reg.value(QStringLiteral("Path")).toString();
    if (dir.isEmpty())
        return {};
    const QString exe = QDir::fromNativeSeparators(dir);
    // Path may end in a separator or not: "C:\Program Files\7-Zip\" and "C:\Program Files\7-Zip"
    // both give "C:/Program Files/7-Zip/7z.exe". A recorded folder without 7z.exe gives empty.
    const QString full = exe.endsWith(u'/') ? exe + QStringLiteral("7z.exe") : exe + QStringLiteral("/7z.exe");
    return QFileInfo::exists(full) ? full : QString();
}

FolderWalk walkFolder(const QString &path, int namesKept, qint64 maxEntries)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    FolderWalk walk;
    const fs::path start(path.toStdWString());
    // A folder that cannot be read is passed over instead of ending the walk; any other error ends
    // it with what was counted so far.
    fs::recursive_directory_iterator it(start, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Every entry uses up one from the bound, folders included: with maxEntries 3, the fourth
        // entry sets tooLarge and is not counted.
        if (--maxEntries < 0) {
            walk.tooLarge = true;
            break;
        }
        std::error_code fec;
        if (it->is_regular_file(fec))
            walk.size += static_cast<qint64>(it->file_size(fec));
        if (namesKept <= 0)
            continue;
        const std::wstring name = it->path().filename().native();
        // Only the entry's own name is tested, so in Resource/ui, Resource counts and ui does not.
        // With namesKept 2 and the names A, b, C, D, capitalNames ends at 3 and firstCapitals
        // holds A and C.
        if (std::none_of(name.begin(), name.end(), [](wchar_t c) { return c >= L'A' && c <= L'Z'; }))
            continue;
        if (++walk.capitalNames <= namesKept)
            walk.firstCapitals << QDir::fromNativeSeparators(
                QString::fromStdWString(it->path().lexically_relative(start).native()));
    }
    return walk;
}

void showInFileManager(const QString &path)
{
    QProcess::startDetached(QStringLiteral("explorer.exe"),
                            {QStringLiteral("/select,") + QDir::toNativeSeparators(path)});
}

void makeExecutable(const QString &)
{
    // Windows starts a program by its name; there are no execute bits.
}

bool runningAsRoot()
{
    return false;
}

bool namesAreCaseSensitive()
{
    return false;
}

bool gameIsRunning(const QString &)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    static const QStringList programs = {QStringLiteral("tf_win64.exe"), QStringLiteral("tf.exe"),
                                         QStringLiteral("hl2.exe")};
    bool found = false;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    // The loop stops at the first match; names compare without case, so HL2.EXE counts.
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        const QString name = QString::fromWCharArray(entry.szExeFile);
        found = programs.contains(name, Qt::CaseInsensitive);
    }
    CloseHandle(snapshot);
    return found;
}

} // namespace platform
