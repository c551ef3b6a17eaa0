#include "catalogue/AppState.h"
#include "catalogue/ContentIndex.h"
#include "catalogue/LoadOrder.h"
#include "catalogue/ModScan.h"
#include "listview/ui/ModContentsViews.h"
#include "preview/ui/PreviewPane.h"
#include "vpk/VpkPacker.h"

#include "SplitVpk.h"
#include "TempGame.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace listview;

namespace {

enum class Kind { Folder, Package, Split };

QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::transparent); // a see-through corner
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A short mono 16-bit PCM WAV file of silence, as the game's sounds are laid out.
QByteArray wav(int samples)
{
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const quint32 data = quint32(samples) * 2;
    return "RIFF" + le32(36 + data) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(22050) + le32(44100) +
           le16(2) + le16(16) + "data" + le32(data) + QByteArray(int(data), '\0');
}

// A game folder whose mods are scanned and read as the list does.
struct Game {
    TempGame game;
    AppState state;
    ContentIndex index;

    Game()
    {
        state.GameFolder = game.root();
        state.FCustomPath = game.custom();
        state.FDisabledPath = game.disabled();
        state.FInfoPath = game.info();
        state.FCheckLinuxNames = false;
    }

    // Writes mod name (a package's base name) with files; returns its file or folder name.
    QString add(const QString &name, Kind kind, const QMap<QString, QByteArray> &files, bool enabled = true) const
    {
        const QString folder = enabled ? game.custom() : game.disabled();
        if (kind == Kind::Split) {
            writeSplitVpk(folder, name, files);
            return name + "_dir.vpk";
        }
        const QString source = kind == Kind::Folder ? folder + name : game.path("stage/" + name);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QDir().mkpath(QFileInfo(source + '/' + it.key()).path());
            QFile f(source + '/' + it.key());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        if (kind == Kind::Folder)
            return name;
        vpk::packFolder(source);
        EXPECT_TRUE(QFile::rename(source + ".vpk", folder + name + ".vpk"));
        return name + ".vpk";
    }

    QList<KestrelModPtr> scan()
    {
        ScanModFolders(state);
        const QList<KestrelModPtr> mods(state.FModList.begin(), state.FModList.end());
        index.update(state, mods);
        return mods;
    }
};

// Runs the event loop until the pane has no read running or waiting.
bool waitIdle(const preview::PreviewPane &pane)
{
    const QDeadlineTimer deadline(30000);
    while (pane.loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !pane.loading();
}

const QString texturePath = "materials/vgui/logo.png";
const QString textPath = "resource/ui/hudplayerhealth.res";
const QString soundPath = "sound/ui/hitsound.wav";

} // namespace

// Selecting a file in the Files dialog shows it the way it is: a texture, a
// text or a sound, whether the mod is a folder (enabled or disabled) or a
// package (one file or split).
TEST(ModFilesPreview, ShowsEachKindFromFoldersAndPackages)
{
    const QByteArray picture = png({8, 4}, Qt::red);
    const QByteArray text = "\"Resource/UI/HudPlayerHealth.res\"\r\n{\r\n}\r\n";
    const QByteArray sound = wav(2205);
    const struct {
        const char *label;
        Kind kind;
        bool enabled;
    } mods[] = {
        {"folder", Kind::Folder, true},
        {"disabled folder", Kind::Folder, false},
        {"package", Kind::Package, true},
        {"split package", Kind::Split, true},
        {"disabled package", Kind::Package, false},
    };
    for (const auto &m : mods) {
        Game game;
        const QString name =
            game.add("ahud", m.kind, {{texturePath, picture}, {textPath, text}, {soundPath, sound}}, m.enabled);
        game.scan();
        const KestrelModPtr mod = game.state.FModList.FindMod(name);
        ASSERT_TRUE(mod) << m.label;
        ModFilesDialog dialog(*mod, game.index.contents(*mod));
        dialog.setGameFolders(game.state);
        preview::PreviewPane *pane = dialog.preview();
        EXPECT_EQ(pane->messageLabel()->text(), "Select a file to see it here.") << m.label;

        for (const QString &path : {texturePath, textPath, soundPath}) {
            QTreeWidgetItem *item = dialog.fileItem(path);
            ASSERT_TRUE(item) << m.label << " " << path.toStdString();
            dialog.tree()->setCurrentItem(item);
            ASSERT_TRUE(waitIdle(*pane)) << m.label;
            EXPECT_EQ(pane->shownSource().path, path) << m.label;
            if (path == texturePath) {
                EXPECT_EQ(pane->currentPage(), pane->imageView()) << m.label;
                const QImage shown = pane->imageView()->image();
                EXPECT_EQ(shown.size(), QSize(8, 4)) << m.label;
                EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0) << m.label;
                EXPECT_EQ(shown.pixelColor(1, 0), QColor(Qt::red)) << m.label;
                EXPECT_FALSE(pane->descriptionLabel()->text().isEmpty()) << m.label;
            } else if (path == textPath) {
                EXPECT_EQ(pane->currentPage(), pane->textView()) << m.label;
                EXPECT_EQ(pane->textView()->toPlainText(), QString::fromUtf8(text).remove('\r')) << m.label;
                EXPECT_TRUE(pane->textView()->isReadOnly());
            } else {
                EXPECT_TRUE(pane->playButton()->isVisibleTo(pane)) << m.label;
                EXPECT_FALSE(pane->textView()->isVisibleTo(pane)) << m.label;
                EXPECT_EQ(pane->shown().bytes, sound) << m.label;
            }
        }
        // A folder is no file: the pane says so instead of showing the last file.
        dialog.tree()->setCurrentItem(dialog.fileItem(soundPath)->parent());
        EXPECT_EQ(pane->currentPage(), pane->messageLabel()) << m.label;
        EXPECT_EQ(pane->messageLabel()->text(), "A folder with 1 file. Select a file to see it here.") << m.label;
    }
}

// Two selections made before the first read ends: only the second file is
// ever shown, and a folder selected after a file drops that file's read.
TEST(ModFilesPreview, TheLatestSelectionWins)
{
    Game game;
    game.add("ahud", Kind::Package, {{texturePath, png({64, 64}, Qt::blue)}, {textPath, "text"}});
    game.scan();
    const KestrelModPtr mod = game.state.FModList.FindMod("ahud.vpk");
    ASSERT_TRUE(mod);
    ModFilesDialog dialog(*mod, game.index.contents(*mod));
    dialog.setGameFolders(game.state);
    preview::PreviewPane *pane = dialog.preview();
    QSignalSpy shown(pane, &preview::PreviewPane::fileShown);

    dialog.tree()->setCurrentItem(dialog.fileItem(texturePath));
    dialog.tree()->setCurrentItem(dialog.fileItem(textPath));
    ASSERT_TRUE(waitIdle(*pane));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), textPath);
    EXPECT_EQ(pane->currentPage(), pane->textView());
    EXPECT_TRUE(pane->imageView()->image().isNull());

    shown.clear();
    dialog.tree()->setCurrentItem(dialog.fileItem(texturePath));
    dialog.tree()->setCurrentItem(dialog.fileItem(texturePath)->parent());
    ASSERT_TRUE(waitIdle(*pane));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(pane->currentPage(), pane->messageLabel());
    EXPECT_TRUE(pane->imageView()->image().isNull());
}

// Without a game folder the dialog cannot find the mod; it says so and where
// to set one, and reads nothing.
TEST(ModFilesPreview, AsksForTheGameFolderWhenNoneIsSet)
{
    Game game;
    game.add("ahud", Kind::Folder, {{textPath, "text"}});
    game.scan();
    const KestrelModPtr mod = game.state.FModList.FindMod("ahud");
    ModFilesDialog dialog(*mod, game.index.contents(*mod));
    dialog.tree()->setCurrentItem(dialog.fileItem(textPath));
    EXPECT_FALSE(dialog.preview()->loading());
    EXPECT_TRUE(dialog.preview()->messageLabel()->text().contains("Settings"));
    // Told the folders, it shows the file selected.
    dialog.setGameFolders(game.state);
    ASSERT_TRUE(waitIdle(*dialog.preview()));
    EXPECT_EQ(dialog.preview()->textView()->toPlainText(), "text");
}

// In the Conflicts dialog a shared file shows the version the game takes
// beside the one it hides: the dialog's own mod where it loses, else the next
// mod in the load order.
TEST(ConflictPreview, ShowsTheTakenVersionBesideTheHiddenOne)
{
    Game game;
    // The game mounts ahud, bhud.vpk, chud in this order; each logo has its own size.
    game.add("ahud", Kind::Folder, {{texturePath, png({8, 4}, Qt::red)}, {textPath, "a"}});
    game.add("bhud", Kind::Package, {{texturePath, png({2, 2}, Qt::blue)}, {textPath, "b"}});
    game.add("chud", Kind::Folder, {{texturePath, png({4, 4}, Qt::green)}});
    const QList<KestrelModPtr> mods = game.scan();
    const ConflictReport report = findConflicts(game.index, mods);

    const struct {
        const char *mod;
        QString path;
        QString takenTitle;
        QString hiddenTitle;
        QSize taken; // image sizes, or the texts
        QSize hidden;
        QString takenText;
        QString hiddenText;
    } cases[] = {
        {"ahud", texturePath, "Taken from ahud", "Hidden: bhud.vpk (and 1 more)", {8, 4}, {2, 2}, {}, {}},
        {"bhud.vpk", texturePath, "Taken from ahud", "Hidden: bhud.vpk (and 1 more)", {8, 4}, {2, 2}, {}, {}},
        {"chud", texturePath, "Taken from ahud", "Hidden: chud (and 1 more)", {8, 4}, {4, 4}, {}, {}},
        {"bhud.vpk", textPath, "Taken from ahud", "Hidden: bhud.vpk", {}, {}, "a", "b"},
    };
    for (const auto &c : cases) {
        const KestrelModPtr mod = game.state.FModList.FindMod(c.mod);
        ASSERT_TRUE(mod) << c.mod;
        ConflictFilesDialog dialog(*mod, report);
        dialog.setGameFolders(game.state);
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < dialog.table()->topLevelItemCount(); ++i)
            if (dialog.table()->topLevelItem(i)->text(0) == c.path)
                row = dialog.table()->topLevelItem(i);
        ASSERT_TRUE(row) << c.mod;
        dialog.table()->setCurrentItem(row);

        // Read again after a new report, the same file stays shown.
        for (const char *when : {"selected", "after showMod"}) {
            preview::PreviewPane *taken = dialog.takenPreview();
            preview::PreviewPane *hidden = dialog.hiddenPreview();
            ASSERT_TRUE(waitIdle(*taken) && waitIdle(*hidden)) << c.mod << " " << when;
            EXPECT_EQ(taken->title(), c.takenTitle) << c.mod << " " << when;
            EXPECT_EQ(hidden->title(), c.hiddenTitle) << c.mod << " " << when;
            EXPECT_EQ(taken->shownSource().path, c.path) << c.mod << " " << when;
            EXPECT_EQ(hidden->shownSource().path, c.path) << c.mod << " " << when;
            if (c.takenText.isEmpty()) {
                EXPECT_EQ(taken->imageView()->image().size(), c.taken) << c.mod << " " << when;
                EXPECT_EQ(hidden->imageView()->image().size(), c.hidden) << c.mod << " " << when;
            } else {
                EXPECT_EQ(taken->textView()->toPlainText(), c.takenText) << c.mod << " " << when;
                EXPECT_EQ(hidden->textView()->toPlainText(), c.hiddenText) << c.mod << " " << when;
            }
            // The two sides tell apart for a screen reader too.
            EXPECT_NE(taken->imageView()->accessibleName(), hidden->imageView()->accessibleName());
            dialog.showMod(*mod, report);
        }
    }
}
