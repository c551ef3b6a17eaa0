#include "app/ui/GameBar.h"

#include "FakeHome.h"
#include "ScriptedPrompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace app;

// The bar shows exactly while the game runs: looked for when the page comes
// up (and at each timer tick, which calls refresh), hidden otherwise.
TEST(GameBar, ShowsWhileTheGameRuns)
{
    QWidget page;
    ScriptedPrompter prompter;
    auto *bar = new GameBar(&page, prompter);
    bool running = true;
    int checks = 0;
    bar->setRunningCheck([&] {
        ++checks;
        return running;
    });
    EXPECT_TRUE(bar->isHidden());

    page.show();
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->text(), "Team Fortress 2 is running: changes take effect at the next start.");

    running = false;
    bar->refresh();
    EXPECT_TRUE(bar->isHidden());

    // Back on the page after the game started elsewhere: the bar is there at once.
    page.hide();
    running = true;
    page.show();
    EXPECT_FALSE(bar->isHidden());
}

// The address goes to the desktop; when nothing takes it, a message says so
// and to start the game from Steam.
TEST(GameBar, LaunchOpensSteamsAddressOfTheGame)
{
    QWidget page;
    ScriptedPrompter prompter;
    GameBar bar(&page, prompter);
    QList<QUrl> opened;
    QString whyNot;
    bar.setUrlOpener([&](const QUrl &url, std::function<void(const QString &)> done) {
        opened << url;
        done(whyNot);
    });
    bar.LaunchButClick();
    EXPECT_EQ(opened, QList<QUrl>({QUrl("steam://rungameid/440")}));
    EXPECT_TRUE(prompter.shown.empty());

    whyNot = QStringLiteral("no program on this system opens \"steam:\" addresses");
    bar.LaunchButClick();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Launch TF2");
    EXPECT_EQ(prompter.shown[0].text,
              "Team Fortress 2 was not started: Steam did not take the link \"steam://rungameid/440\" (no program on "
              "this system opens \"steam:\" addresses).\nStart Team Fortress 2 from Steam; if Steam is not "
              "installed, install it first.");
    EXPECT_EQ(prompter.shown[0].icon, core::Prompter::Icon::Warning);
}

// Where xdg-open finds nothing for steam: addresses it ends with code 3, after
// the click has returned; that answer is told, not lost.
TEST(GameBar, LaunchTellsWhenXdgOpenFindsNothingForSteamLinks)
{
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    }
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const FakeEnv path("PATH", bin.path() + u':' + qEnvironmentVariable("PATH"));
    QWidget page;
    ScriptedPrompter prompter;
    GameBar bar(&page, prompter);

    bar.LaunchButClick();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.shown.empty(); }, 30000));
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Team Fortress 2 was not started: Steam did not take the link"))
        << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("Start Team Fortress 2 from Steam"));
}
