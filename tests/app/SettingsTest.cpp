/*
 * Checks how the settings file is read, written and moved. applySettingsLines turns lines into
 * calls on a SettingsTarget, which the Recorder logs as strings so that order and skipped values
 * show. settingsLines writes values back as lines, and migrateSettingsFile moves an older file
 * from the working folder into the data folder.
 */
#include "app/SettingsFile.h"

#include "TempGame.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Records what the settings file applies, in order.
struct Recorder : SettingsTarget {
    // Holds one entry per call, in call order; apply compares the whole list.
    QStringList calls;
    void applyGameFolder(const QString &f) override { calls << "folder:" + f; }
    void setAutoRefresh(bool on) override { calls << QString("autorefresh:%1").arg(on); }
    void setAutoUpdate(bool on) override { calls << QString("autoupdate:%1").arg(on); }
    void setUpdatedFlag() override { calls << "updated"; }
    void selectGrouping(int m) override { calls << QString("grouping:%1").arg(m); }
    void applyTheme(const QString &n) override { calls << "theme:" + n; }
    void setLowerCaseOnInstall(bool on) override { calls << QString("lowercase:%1").arg(on); }
    void restoreWindow(const QRect &r, bool maximized) override
    {
        calls << QString("window:%1,%2,%3x%4%5")
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(maximized ? " max" : "");
    }
};

QStringList apply(const QStringList &lines)
{
    Recorder r;
    applySettingsLines(lines, r);
    return r.calls;
}

} // namespace

TEST(SettingsFile, ReadsKeysAsWritten)
{
    // Each case pairs input lines with the calls expected. Keys match only as written, with no
    // spaces round the equals sign, and the value runs from the first one on, so C:/Games=Old
    // stays whole. The theme is applied in every case, empty if none was read. For a repeated key
    // the last usable value wins, as Theme and Path show, while an unusable one is ignored, so
    // LowerCaseNames=x leaves 0 in place.
    const struct {
        QStringList lines;
        QStringList calls;
    } cases[] = {
        {{"[Settings]"}, {"theme:"}},
        {{"path=C:/Games", "Path = C:/Games"}, {"theme:"}},
        {{"Path=C:/Games=Old"}, {"theme:", "folder:C:/Games=Old"}},
        {{"Grouping=2"}, {"grouping:2", "theme:"}},
        {{"Grouping=0", "Grouping=7"}, {"theme:"}},
        {{"AutoRefresh=5", "AutoUpdate=0"}, {"autorefresh:1", "autoupdate:0", "theme:"}},
        {{"Updated=2"}, {"theme:"}},
        {{"Updated=1"}, {"updated", "theme:"}},
        // The game folder is applied last, once: applying it may save the
        // settings, which must then hold the theme and the window as read.
        {{"Theme=Light", "Path=a", "Theme=Cobalt", "Path=b"}, {"theme:Cobalt", "folder:b"}},
        {{"Path=g", "Window=10,-20,1280,800"}, {"theme:", "window:10,-20,1280x800", "folder:g"}},
        // A value that is not a number is skipped; the lines after it still apply.
        {{"AutoRefresh=yes", "Grouping= 1", "AutoUpdate=0", "Theme=Light"}, {"autoupdate:0", "theme:Light"}},
        // The window comes last, after the theme, and only with a usable size.
        {{"Window=10,-20,1280,800", "Maximized=1", "Theme=Light"}, {"theme:Light", "window:10,-20,1280x800 max"}},
        {{"Maximized=1", "Window=0,0,900,600"}, {"theme:", "window:0,0,900x600 max"}},
        {{"Window=0,0,900,600", "Maximized=x"}, {"theme:", "window:0,0,900x600"}},
        {{"Window=0,0,50,600"}, {"theme:"}},
        {{"Window=0,0,900"}, {"theme:"}},
        {{"Window=a,b,c,d"}, {"theme:"}},
        {{"Window=0,0,99999999999,600"}, {"theme:"}},
        {{"LowerCaseNames=0", "LowerCaseNames=x"}, {"lowercase:0", "theme:"}},
    };
    // The joined input lines tag each failure with its case.
    for (const auto &c : cases)
        EXPECT_EQ(apply(c.lines), c.calls) << c.lines.join("|").toStdString();
}

TEST(SettingsFile, WritesSevenLines)
{
    SettingsValues v;
    v.path = "C:/Games/TF2";
    v.theme = "Cobalt";
    v.autoRefresh = false;
    v.grouping = 3;
    // Fields left unset are written with their defaults: AutoUpdate=1, Updated=0 and, on the
    // eighth line, LowerCaseNames=1.
    EXPECT_EQ(settingsLines(v).mid(0, 7), QStringList({"[Settings]", "Path=C:/Games/TF2", "Theme=Cobalt",
                                                       "AutoRefresh=0", "AutoUpdate=1", "Updated=0", "Grouping=3"}));
    EXPECT_EQ(settingsLines(v).mid(7), QStringList({"LowerCaseNames=1"}));
    // The window's place follows the seven lines older versions read, and reads back.
    v.window = QRect(-5, 40, 1280, 800);
    v.maximized = true;
    const QStringList lines = settingsLines(v);
    // Setting the window only appends lines; the first eight match those written for the same
    // values with an empty window and no maximizing.
    EXPECT_EQ(lines.mid(0, 8), settingsLines(SettingsValues{v.path, v.theme, false, true, false, 3, {}, false}));
    EXPECT_EQ(lines.mid(7), QStringList({"LowerCaseNames=1", "Window=-5,40,1280,800", "Maximized=1"}));
    const QStringList calls = apply(lines);
    // When the written lines are read back, the window is restored just before the folder, which
    // comes last.
    EXPECT_EQ(calls.mid(calls.size() - 2), QStringList({"window:-5,40,1280x800 max", "folder:C:/Games/TF2"}));
}

TEST(SettingsFile, MigratesFromTheWorkingFolderOnlyWhenNoneExists)
{
    TempGame dirs;
    dirs.write("work/Kestrel.cfg", "Path=old\r\n");
    const QString target = dirs.path("data/Kestrel.cfg");
    dirs.mkdir("data");
    // With no file at the target yet, the working folder's file is moved there.
    migrateSettingsFile(dirs.path("work"), target);
    EXPECT_FALSE(dirs.exists("work/Kestrel.cfg"));
    EXPECT_EQ(dirs.read("data/Kestrel.cfg"), "Path=old\r\n");

    dirs.write("work/Kestrel.cfg", "Path=newer\r\n");
    // Once the target exists, a newer file in the working folder is left where it is, and the
    // target keeps its old content.
    migrateSettingsFile(dirs.path("work"), target);
    EXPECT_TRUE(dirs.exists("work/Kestrel.cfg"));
    EXPECT_EQ(dirs.read("data/Kestrel.cfg"), "Path=old\r\n");
}
