/*
 * Runs the Steam lookups on home folders built in a temporary directory. Each case makes folders,
 * files or symbolic links below a fake HOME and points HOME there through FakeHome. It then
 * compares platform::steamPath or platform::steamRoots with the expected places. The five
 * constants are the Linux locations, relative to HOME, that both functions are checked against.
 */
#include "FakeHome.h"
#include "TempGame.h"

#include "platform/Platform.h"
#include "platform/SteamLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace {

const QString kSteam = QStringLiteral(".steam/steam");
const QString kRoot = QStringLiteral(".steam/root");
const QString kShare = QStringLiteral(".local/share/Steam");
const QString kFlatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam");
const QString kSnap = QStringLiteral("snap/steam/common/.local/share/Steam");

} // namespace

// Steam's folder on Linux is the first of its usual places that is a folder;
// a file of that name does not count.
TEST(SteamPath, FirstExistingCandidateFolderBelowHome)
{
    struct Case {
        const char *name;
        QStringList folders;
        QStringList files;
        QString expected; // relative to HOME, empty: none
    };
    // Each pair case makes the folder expected to lose first, so the result cannot follow creation
    // order: steam before shared data, root before Flatpak, shared data before Flatpak, Flatpak
    // before Snap.
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"native", {kSteam}, {}, kSteam},
        {"root link folder", {kRoot}, {}, kRoot},
        {"shared data", {kShare}, {}, kShare},
        {"flatpak", {kFlatpak}, {}, kFlatpak},
        {"snap", {kSnap}, {}, kSnap},
        {"flatpak before snap", {kSnap, kFlatpak}, {}, kFlatpak},
        {"native before shared data", {kShare, kSteam}, {}, kSteam},
        {"root before flatpak", {kFlatpak, kRoot}, {}, kRoot},
        {"shared data before flatpak", {kFlatpak, kShare}, {}, kShare},
        {"a file is not a folder", {kShare}, {kSteam}, kShare},
        {"only files", {}, {kSteam, kRoot}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame home;
        for (const QString &f : c.folders)
            home.mkdir(f);
        for (const QString &f : c.files)
            home.write(f, "x");
        // FakeHome is made only once the tree exists and goes with the iteration, so each case's
        // lookup sees its own home.
        FakeHome fake(home.root());
        EXPECT_EQ(platform::steamPath(), c.expected.isEmpty() ? QString() : home.path(c.expected));
    }
}

// The usual Linux places, Flatpak's and Snap's included, in order; a place
// that is a link to one already listed is not listed again.
TEST(SteamRoots, FindsEveryInstallationBelowHome)
{
    struct Case {
        const char *name;
        QStringList folders;
        QList<std::pair<QString, QString>> links; // link -> target, relative to HOME
        QStringList expected;
    };
    // Duplicates are judged by the folder a link resolves to, and the first place reaching it is
    // kept in its own spelling: in link into flatpak the root link wins and the Flatpak folder
    // itself is dropped. A link whose target is missing adds nothing.
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"flatpak and snap", {kSnap, kFlatpak}, {}, {kFlatpak, kSnap}},
        {"native links to one folder", {kShare}, {{kSteam, kShare}, {kRoot, kShare}}, {kSteam}},
        {"native links beside flatpak", {kShare, kFlatpak}, {{kSteam, kShare}, {kRoot, kSteam}}, {kSteam, kFlatpak}},
        {"link into flatpak", {kFlatpak}, {{kRoot, kFlatpak}}, {kRoot}},
        {"every place separate",
         {kSteam, kRoot, kShare, kFlatpak, kSnap},
         {},
         {kSteam, kRoot, kShare, kFlatpak, kSnap}},
        {"broken link", {kSnap}, {{kSteam, "gone"}}, {kSnap}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame home;
        for (const QString &f : c.folders)
            home.mkdir(f);
        for (const auto &[link, target] : c.links) {
            // QFile::link creates no parent folders, so the link's folder is made first; for
            // .steam/root that is .steam.
            QDir().mkpath(QFileInfo(home.path(link)).path());
            ASSERT_TRUE(QFile::link(home.path(target), home.path(link)));
        }
        FakeHome fake(home.root());
        QStringList expected;
        for (const QString &e : c.expected)
            expected << home.path(e);
        EXPECT_EQ(platform::steamRoots(), expected);
    }
}
