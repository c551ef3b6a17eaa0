#include "app/SettingsFile.h"

#include "core/FileOps.h"
#include "core/TextFile.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace app {

namespace {

// The platform's string-to-integer conversion: optional sign, decimal digits
// or a 0x/$ hex prefix, surrounding blanks not allowed.
bool toInteger(const QString &text, int &out)
{
    bool ok = false;
    if (text.startsWith(u'$'))
        out = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        out = text.mid(2).toInt(&ok, 16);
    else if (!text.isEmpty() && !text.front().isSpace() && !text.back().isSpace())
        out = text.toInt(&ok, 10);
    return ok;
}

// "x,y,width,height" with a size no window could be smaller than; an empty
// rectangle when the text is anything else.
QRect parseGeometry(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return {};
    int v[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!toInteger(parts[i].trimmed(), v[i]))
            return {};
    if (v[2] < 100 || v[3] < 100 || v[2] > 100000 || v[3] > 100000)
        return {};
    return QRect(v[0], v[1], v[2], v[3]);
}

} // namespace

void applySettingsLines(const QStringList &lines, SettingsTarget &target)
{
    QString theme;
    QRect window;
    bool maximized = false;
    QString path;
    bool hasPath = false;
    for (const QString &line : lines) {
        const auto [key, value] = core::splitKeyValue(line);
        if (key == u"Path") {
            path = value;
            hasPath = true;
            continue;
        }
        if (key == u"Theme") {
            theme = value;
            continue;
        }
        if (key == u"Window") {
            window = parseGeometry(value);
            continue;
        }
        int n = 0;
        const bool numeric = key == u"AutoRefresh" || key == u"AutoUpdate" || key == u"Updated" || key == u"Grouping" ||
                             key == u"Maximized" || key == u"LowerCaseNames";
        // A value that is not a number is ignored; the rest of the file applies.
        if (!numeric || !toInteger(value, n))
            continue;
        if (key == u"Maximized")
            maximized = n != 0;
        else if (key == u"LowerCaseNames")
            target.setLowerCaseOnInstall(n != 0);
        else if (key == u"AutoRefresh")
            target.setAutoRefresh(n != 0);
        else if (key == u"AutoUpdate")
            target.setAutoUpdate(n != 0);
        else if (key == u"Updated") {
            if (n == 1)
                target.setUpdatedFlag();
        } else if (n >= 1 && n <= 3) {
            target.selectGrouping(n);
        }
    }
    target.applyTheme(theme);
    if (window.isValid())
        target.restoreWindow(window, maximized);
    // The game folder last: applying it may ask questions and save the
    // settings, which must then hold the window as it was restored.
    if (hasPath)
        target.applyGameFolder(path);
}

QStringList settingsLines(const SettingsValues &v)
{
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList lines{QStringLiteral("[Settings]"),
                      QStringLiteral("Path=") + v.path,
                      QStringLiteral("Theme=") + v.theme,
                      QStringLiteral("AutoRefresh=") + flag(v.autoRefresh),
                      QStringLiteral("AutoUpdate=") + flag(v.autoUpdate),
                      QStringLiteral("Updated=") + flag(v.updated),
                      QStringLiteral("Grouping=") + QString::number(v.grouping)};
    // Written after the seven lines older versions know; they skip unknown keys.
    lines << QStringLiteral("LowerCaseNames=") + flag(v.lowerCaseOnInstall);
    if (v.window.isValid()) {
        const QRect &r = v.window;
        lines << QStringLiteral("Window=%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
              << QStringLiteral("Maximized=") + flag(v.maximized);
    }
    return lines;
}

void migrateSettingsFile(const QString &workingDir, const QString &settingsPath)
{
    const QString old = QDir(workingDir).filePath(QStringLiteral("Kestrel.cfg"));
    if (QFile::exists(old) && !QFile::exists(settingsPath) &&
        QDir(workingDir).absoluteFilePath(QStringLiteral("Kestrel.cfg")) != QFileInfo(settingsPath).absoluteFilePath())
        // Best effort: an old file that cannot move stays where it is, and the move is tried at the next start.
        (void)core::moveNoReplace(old, settingsPath);
}

namespace {

bool looksLikeGameFolder(const QString &folder)
{
    if (QFileInfo(folder + QStringLiteral("/tf")).isDir())
        return true;
    const QStringList programs = platform::gameExecutableNames();
    return std::any_of(programs.begin(), programs.end(),
                       [&](const QString &exe) { return QFileInfo(folder + u'/' + exe).isFile(); });
}

} // namespace

GameFolderCheck checkGameFolder(const QString &given)
{
    QString folder = QDir::fromNativeSeparators(given.trimmed());
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty())
        return {folder, QStringLiteral("No game folder was given. Choose the \"Team Fortress 2\" folder.")};
    const QFileInfo info(folder);
    if (!info.isDir())
        return {folder, QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder))};
    // The game's tf folder picked instead of the game folder above it.
    if (info.fileName().compare(u"tf", Qt::CaseInsensitive) == 0 && looksLikeGameFolder(info.absolutePath()))
        return {info.absolutePath(), {}};
    if (!looksLikeGameFolder(folder))
        return {folder, QStringLiteral("\"%1\" is not a Team Fortress 2 folder: it holds neither a tf folder nor the "
                                       "game's program. Choose the \"Team Fortress 2\" folder, the one that holds "
                                       "tf and hl2.")
                            .arg(QDir::toNativeSeparators(folder))};
    return {folder, {}};
}

} // namespace app
