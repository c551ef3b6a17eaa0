#pragma once

#include "preview/Preview.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTemporaryFile;
class QTimer;

// A pane showing one file of a mod as the user would meet it in game: a
// texture, a sound to play or a text, read on a worker thread.
namespace preview {

// A texture fitted into the widget with its aspect kept, over a checkerboard
// where it is transparent.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where an image of imageSize is drawn in box: as large as fits with its
    // aspect kept; a smaller image grows only by whole steps (4, 8, 16 pixels
    // for each of its own), so its pixels stay sharp, or not at all.
    static QRect fitRect(const QSize &imageSize, const QRect &box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QPixmap m_scaled; // m_image at the size last drawn
};

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget *parent = nullptr);
    ~PreviewPane() override;

    // The line above the preview ("Taken from ahud"); none when empty. The
    // pane's controls carry it in their accessible names, so two panes side
    // by side tell apart.
    void setTitle(const QString &title);
    QString title() const;

    // Reads source on a worker thread and shows it once read. The latest call
    // wins: a file asked for earlier and still being read is never shown.
    void showFile(const Source &source);
    // Shows a line of text instead of a file ("Select a file to see it
    // here."); a file still being read is dropped.
    void showMessage(const QString &message);

    void setLimits(const Limits &limits) { m_limits = limits; }

    // A read runs or waits for its turn.
    bool loading() const { return m_running || m_pending.has_value(); }
    // The file shown and what was read of it; an empty path when the pane
    // shows a message of its own.
    const Source &shownSource() const { return m_source; }
    const Preview &shown() const { return m_shown; }
    // The page on show: the image, the sound's buttons, the text or the message.
    QWidget *currentPage() const;

    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    ImageView *imageView() const { return m_image; }
    QPlainTextEdit *textView() const { return m_text; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *stopButton() const { return m_stop; }
    QLabel *soundStatus() const { return m_soundStatus; }
    QLabel *messageLabel() const { return m_message; }
    // The sound player, made at the first Play; nullptr before.
    QMediaPlayer *player() const { return m_player; }

signals:
    // A file read on the worker is on show (the latest asked for).
    void fileShown(const QString &path);

private:
    void start(const Source &source);
    void display(const Source &source, Preview preview);
    void showPage(QWidget *page);
    void updateAccessibleNames();
    void play();
    void stopSound();
    void updateSoundStatus();

    QLabel *m_title;
    QLabel *m_description;
    QStackedWidget *m_pages;
    ImageView *m_image;
    QWidget *m_soundPage;
    QPushButton *m_play;
    QPushButton *m_stop;
    QLabel *m_soundStatus;
    QPlainTextEdit *m_text;
    QLabel *m_message;
    QTimer *m_busyTimer;

    Limits m_limits;
    Source m_source;
    Preview m_shown;
    // Bumped by every request: a read that ends under an older number is dropped.
    quint64 m_generation = 0;
    bool m_running = false;
    // The latest request made while a read ran; it starts when that read ends,
    // so quick selections never pile reads up on the workers.
    std::optional<Source> m_pending;
    Source m_requested; // the latest file asked for, shown as "Reading..."

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audioOutput = nullptr;
    // The sound being played, written to a temporary file the player reads;
    // removed when playing stops or another file is shown.
    std::unique_ptr<QTemporaryFile> m_soundFile;
};

} // namespace preview
