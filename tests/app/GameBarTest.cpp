#include "app/ui/GameBar.h"

#include "core/KestrelError.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace app;

// The bar shows exactly while the game runs: looked for when the page comes
// up (and at each timer tick, which calls refresh), hidden otherwise.
TEST(GameBar, ShowsWhileTheGameRuns)
{
    QWidget page;
    auto *bar = new GameBar(&page);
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

TEST(GameBar, LaunchOpensSteamsAddressOfTheGame)
{
    QWidget page;
    GameBar bar(&page);
    QList<QUrl> opened;
    bool taken = true;
    bar.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return taken;
    });
    bar.LaunchButClick();
    EXPECT_EQ(opened, QList<QUrl>({QUrl("steam://rungameid/440")}));

    taken = false;
    EXPECT_THROW(bar.LaunchButClick(), core::KestrelError);
}
