#include "preview/ui/PreviewPane.h"

#include "TempGame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// A program of its own: Qt Multimedia picks its backend once per process, at
// the first player, so no other test here may make one first.

// Where the media backend is not there, Play says what to do instead of
// failing silently or ending the program (Qt 6.4 aborts at the first player
// it cannot give a backend).
TEST(PreviewSoundWithoutBackend, PlayTellsWhatToDo)
{
    qputenv("QT_MEDIA_BACKEND", "kestrel-test-no-such-backend");
    TempGame game;
    game.write("tf/custom/sounds/sound/ui/hitsound.wav", QByteArray("RIFF\x24\0\0\0WAVE", 12));
    preview::PreviewPane pane;
    pane.showFile({game.custom() + "sounds", false, "sound/ui/hitsound.wav"});
    const QDeadlineTimer deadline(30000);
    while (pane.loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(pane.shown().kind, preview::Kind::Sound);

    for (int press = 1; press <= 2; ++press) {
        pane.playButton()->click();
        const QString status = pane.soundStatus()->text();
        EXPECT_TRUE(status.contains("\"kestrel-test-no-such-backend\", which is not installed"))
            << status.toStdString();
        EXPECT_TRUE(status.contains("Unset it")) << status.toStdString();
        EXPECT_EQ(pane.player(), nullptr);
        EXPECT_FALSE(pane.stopButton()->isEnabled());
    }
}
