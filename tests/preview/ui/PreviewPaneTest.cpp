#include "preview/ui/PreviewPane.h"

#include "TempGame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

using preview::ImageView;
using preview::PreviewPane;

namespace {

// A short mono 16-bit PCM WAV file of silence.
QByteArray wav(int samples)
{
    const auto le = [](quint32 v, int size) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b.left(size);
    };
    const quint32 data = quint32(samples) * 2;
    return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) + le(44100, 4) +
           le(2, 2) + le(16, 2) + "data" + le(data, 4) + QByteArray(int(data), '\0');
}

bool waitIdle(const PreviewPane &pane)
{
    const QDeadlineTimer deadline(30000);
    while (pane.loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !pane.loading();
}

} // namespace

// A texture fills its box with its aspect kept; a smaller one grows by whole
// steps only, so its pixels stay square and sharp.
TEST(PreviewImageFit, KeepsTheAspectAndGrowsByWholeSteps)
{
    const struct {
        QSize image;
        QRect box;
        QRect expected;
    } cases[] = {
        {{512, 256}, {0, 0, 200, 200}, {0, 50, 200, 100}},  // wide: as wide as the box, centred
        {{256, 1024}, {0, 0, 400, 200}, {175, 0, 50, 200}}, // tall: as high as the box
        {{16, 16}, {0, 0, 100, 60}, {26, 6, 48, 48}},       // tiny: three times its size
        {{100, 100}, {0, 0, 150, 150}, {25, 25, 100, 100}}, // under twice: its own size
        {{4096, 1}, {10, 10, 100, 100}, {10, 59, 100, 1}},  // a line stays at least a pixel high
        {{0, 0}, {0, 0, 100, 100}, {}},                     // nothing to draw
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImageView::fitRect(c.image, c.box), c.expected) << c.image.width() << "x" << c.image.height();
}

// Play hands the sound to a player through a temporary file holding its
// bytes; showing something else stops it and removes the file.
TEST(PreviewSound, PlayGivesThePlayerTheSoundAndCleansUp)
{
    TempGame game;
    const QByteArray sound = wav(4410);
    game.write("tf/custom/sounds/sound/ui/hitsound.wav", sound);
    PreviewPane pane;
    pane.showFile({game.custom() + "sounds", false, "sound/ui/hitsound.wav"});
    ASSERT_TRUE(waitIdle(pane));
    ASSERT_EQ(pane.shown().kind, preview::Kind::Sound);
    EXPECT_EQ(pane.player(), nullptr); // nothing is made before Play

    pane.playButton()->click();
    ASSERT_NE(pane.player(), nullptr);
    const QUrl source = pane.player()->source();
    ASSERT_TRUE(source.isLocalFile()) << source.toString().toStdString();
    const QString file = source.toLocalFile();
    EXPECT_TRUE(file.endsWith(".wav")) << file.toStdString();
    QFile played(file);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_EQ(played.readAll(), sound);
    played.close();
    // Playing, or told why not (no sound output on a test machine): never silent.
    EXPECT_FALSE(pane.soundStatus()->text().isEmpty());

    pane.showMessage("Select a file to see it here.");
    EXPECT_TRUE(pane.player()->source().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(pane.stopButton()->isEnabled());
}
