/*
 * Shows one file at a time in a pane made of a title, a description line and a stack of four
 * pages: a scaled image view, a sound page with Play and Stop, a read-only text view and a message
 * label. showFile hands the file to load() on a QtConcurrent worker, with at most one read running
 * at once. A request made meanwhile waits in m_pending, replacing any earlier one, and
 * m_generation, raised by every showFile and showMessage, makes the finished handler drop results
 * no longer wanted. A sound plays only on Play, from a temporary copy of its bytes, and stopSound,
 * called before anything new is shown, releases the player and removes that copy.
 */
#include "preview/ui/PreviewPane.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>

namespace preview {

namespace {

// The usual light and grey squares behind transparent pixels.
const QBrush &checkerBrush()
{
    // Built once, on first use: a 16-pixel white tile with grey 8-pixel squares at top left and
    // bottom right, which repeats as an 8-pixel checker.
    static const QBrush brush = [] {
        QPixmap tile(16, 16);
        tile.fill(QColor(0xff, 0xff, 0xff));
        QPainter p(&tile);
        p.fillRect(0, 0, 8, 8, QColor(0xcc, 0xcc, 0xcc));
        p.fillRect(8, 8, 8, 8, QColor(0xcc, 0xcc, 0xcc));
        p.end();
        return QBrush(tile);
    }();
    return brush;
}

QString clock(qint64 ms)
{
    // Milliseconds as minutes and two-digit seconds, rounded down: 75000 gives "1:15", and minutes
    // never roll over into hours, so 3725000 gives "62:05".
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The media backends Qt Multimedia could load (their plugins' keys,
// "gstreamer", "ffmpeg"), read from the plugins' metadata without loading
// them. Qt 6.4 ends the whole program at the first player when it finds none,
// so Kestrel looks before it makes one.
QStringList mediaBackends()
{
    // Computed once per process: each library path's multimedia folder is scanned, only plugins
    // whose IID ends in QPlatformMediaPlugin count, and each of those adds the keys listed in its
    // metadata.
    static const QStringList found = [] {
        QStringList keys;
        for (const QString &libraryPath : QCoreApplication::libraryPaths()) {
            const QDir folder(libraryPath + QStringLiteral("/multimedia"));
            for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
                const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
                if (!meta.value(QStringLiteral("IID")).toString().endsWith(QStringLiteral("QPlatformMediaPlugin")))
                    continue;
                for (const QJsonValue key :
                     meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray())
                    keys << key.toString();
            }
        }
        return keys;
    }();
    return found;
}

// Plain text keeps file names and messages from being read as rich text; the text can be selected
// with the mouse but not edited.
QLabel *wrappedLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ImageView::setImage(const QImage &image)
{
    // Clearing the cached pixmap makes the next paint rescale from the new image even when the
    // target size is unchanged.
    m_image = image;
    m_scaled = QPixmap();
    update();
}

QSize ImageView::sizeHint() const
{
    return {256, 256};
}

QSize ImageView::minimumSizeHint() const
{
    return {64, 64};
}

// The largest rectangle of the image's shape that fits box, centred in it; enlargement is rounded
// down to a whole factor so each source pixel becomes an even square. A 64 × 32 image in a 300 ×
// 200 box scales by min(4.6875, 6.25), floored to 4, giving 256 × 128; a 1024 × 512 image scales
// by about 0.293 to 300 × 150. An empty image or box gives an empty rectangle.
QRect ImageView::fitRect(const QSize &imageSize, const QRect &box)
{
    if (imageSize.isEmpty() || box.isEmpty())
        return {};
    double scale = std::min(double(box.width()) / imageSize.width(), double(box.height()) / imageSize.height());
    if (scale > 1)
        scale = std::floor(scale);
    // Each side is kept at least one pixel so a very thin image still draws.
    const QSize size(std::max(1, int(std::lround(imageSize.width() * scale))),
                     std::max(1, int(std::lround(imageSize.height() * scale))));
    QRect rect(QPoint(), size);
    rect.moveCenter(box.center());
    return rect;
}

void ImageView::paintEvent(QPaintEvent *)
{
    const QRect target = fitRect(m_image.size(), contentsRect());
    if (target.isEmpty())
        return;
    // The scaled pixmap is cached and rebuilt only when the target size changes, as on a resize,
    // or after setImage cleared it.
    if (m_scaled.size() != target.size()) {
        // Grown pixels stay sharp squares; shrunk ones are averaged.
        const Qt::TransformationMode mode =
            target.width() > m_image.width() ? Qt::FastTransformation : Qt::SmoothTransformation;
        m_scaled = QPixmap::fromImage(m_image.scaled(target.size(), Qt::IgnoreAspectRatio, mode));
    }
    QPainter p(this);
    // Anchoring the brush at the image's corner keeps the checker lined up with the image wherever
    // it is centred.
    p.setBrushOrigin(target.topLeft());
    p.fillRect(target, checkerBrush());
    p.drawPixmap(target.topLeft(), m_scaled);
}

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPane"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("PreviewTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->hide();
    m_description = wrappedLabel("PreviewDescription", this);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PreviewPages"));

    m_image = new ImageView(m_pages);
    m_image->setObjectName(QStringLiteral("PreviewImage"));

    m_soundPage = new QWidget(m_pages);
    m_soundPage->setObjectName(QStringLiteral("PreviewSoundPage"));
    m_play = new QPushButton(QStringLiteral("Play"), m_soundPage);
    m_play->setObjectName(QStringLiteral("PreviewPlayBut"));
    m_play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_stop = new QPushButton(QStringLiteral("Stop"), m_soundPage);
    m_stop->setObjectName(QStringLiteral("PreviewStopBut"));
    m_stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_stop->setEnabled(false);
    m_soundStatus = wrappedLabel("PreviewSoundStatus", m_soundPage);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_play);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    auto *soundLayout = new QVBoxLayout(m_soundPage);
    soundLayout->addLayout(buttons);
    soundLayout->addWidget(m_soundStatus);
    soundLayout->addStretch(1);
    connect(m_play, &QPushButton::clicked, this, &PreviewPane::play);
    connect(m_stop, &QPushButton::clicked, this, &PreviewPane::stopSound);

    m_text = new QPlainTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("PreviewText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_message = wrappedLabel("PreviewMessage", m_pages);
    m_message->setAlignment(Qt::AlignCenter);

    for (QWidget *page : {static_cast<QWidget *>(m_image), m_soundPage, static_cast<QWidget *>(m_text),
                          static_cast<QWidget *>(m_message)})
        m_pages->addWidget(page);

    // A quick read shows at once; the note only comes when a read takes a while.
    m_busyTimer = new QTimer(this);
    m_busyTimer->setSingleShot(true);
    m_busyTimer->setInterval(200);
    // Fires once, 200 ms after the latest showFile; when loading() still reports true, the old
    // preview gives way to a note naming the requested file.
    connect(m_busyTimer, &QTimer::timeout, this, [this] {
        if (!loading())
            return;
        m_description->clear();
        m_message->setText(QStringLiteral("Reading %1...").arg(QFileInfo(m_requested.path).fileName()));
        showPage(m_message);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addWidget(m_pages, 1);
    // Must come after every named widget exists, since it sets a name on each; the empty
    // showMessage then starts the pane on a blank message page with the description hidden.
    updateAccessibleNames();
    showMessage(QString());
}

PreviewPane::~PreviewPane()
{
    // The player lets go of the file before it is removed. A read still
    // running ends on its worker; its watcher, a child, is gone by then.
    stopSound();
}

void PreviewPane::setTitle(const QString &title)
{
    m_title->setText(title);
    // An empty title hides the label; the accessible names are rebuilt because each one includes
    // the title.
    m_title->setVisible(!title.isEmpty());
    updateAccessibleNames();
}

QString PreviewPane::title() const
{
    return m_title->text();
}

void PreviewPane::updateAccessibleNames()
{
    const QString title = m_title->text();
    // With the title "rock.vtf" the image view is named "Texture preview, rock.vtf"; with no
    // title, just "Texture preview".
    const auto named = [&title](const char *name) {
        const QString base = QString::fromLatin1(name);
        return title.isEmpty() ? base : QStringLiteral("%1, %2").arg(base, title);
    };
    setAccessibleName(named("File preview"));
    m_title->setAccessibleName(named("Preview title"));
    m_description->setAccessibleName(named("File description"));
    m_image->setAccessibleName(named("Texture preview"));
    m_play->setAccessibleName(named("Play sound"));
    m_stop->setAccessibleName(named("Stop sound"));
    m_soundStatus->setAccessibleName(named("Sound status"));
    m_text->setAccessibleName(named("Text preview"));
    m_message->setAccessibleName(named("Preview message"));
}

QWidget *PreviewPane::currentPage() const
{
    return m_pages->currentWidget();
}

void PreviewPane::showPage(QWidget *page)
{
    m_pages->setCurrentWidget(page);
}

void PreviewPane::showFile(const Source &source)
{
    // The order matters: the sound stops first, the generation is raised so a read already running
    // will not be shown, and the busy timer restarts for this request. While a read runs, the new
    // source waits in m_pending, overwriting any older waiting one, and starts when that read
    // finishes.
    stopSound();
    ++m_generation;
    m_requested = source;
    m_busyTimer->start();
    if (m_running)
        m_pending = source;
    else
        start(source);
}

void PreviewPane::showMessage(const QString &message)
{
    // Raising the generation and dropping the pending source means neither a running read nor a
    // waiting one can replace this message.
    stopSound();
    ++m_generation;
    m_pending.reset();
    m_busyTimer->stop();
    m_source = Source();
    m_shown = Preview();
    m_image->setImage(QImage());
    m_text->clear();
    m_description->clear();
    m_description->hide();
    m_message->setText(message);
    showPage(m_message);
}

void PreviewPane::start(const Source &source)
{
    // The generation is copied now and compared when the read finishes, so a read made stale by a
    // later showFile or showMessage still clears m_running and starts the pending source but shows
    // nothing.
    m_running = true;
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<Preview>(this);
    connect(watcher, &QFutureWatcher<Preview>::finished, this, [this, watcher, source, generation] {
        // deleteLater rather than delete, because the watcher is still emitting this signal.
        watcher->deleteLater();
        m_running = false;
        if (generation == m_generation)
            display(source, watcher->result());
        if (m_pending) {
            const Source next = *m_pending;
            m_pending.reset();
            start(next);
        }
    });
    // The lambda captures source and limits by value, so the worker reads no member of the pane.
    const Limits limits = m_limits;
    watcher->setFuture(QtConcurrent::run([source, limits] { return load(source, limits); }));
}

// Replaces whatever was shown: the image and text pages are emptied first so the old preview's
// data is not kept, then the page for the new kind is filled and shown. fileShown is emitted for
// every kind, refused and unsupported included.
void PreviewPane::display(const Source &source, Preview preview)
{
    stopSound();
    m_busyTimer->stop();
    m_source = source;
    m_shown = std::move(preview);
    m_description->setText(m_shown.description);
    m_description->setVisible(!m_shown.description.isEmpty());
    m_image->setImage(QImage());
    m_text->clear();
    switch (m_shown.kind) {
    case Kind::Image:
        m_image->setImage(m_shown.image);
        m_image->setAccessibleDescription(m_shown.description);
        showPage(m_image);
        break;
    case Kind::Sound:
        m_soundStatus->setText(QStringLiteral("Press Play to hear it."));
        showPage(m_soundPage);
        break;
    case Kind::Text:
        m_text->setPlainText(m_shown.text);
        showPage(m_text);
        break;
    case Kind::Unsupported:
    case Kind::Refused:
        // A refusal without a message of its own gets a generic one naming the file.
        m_message->setText(m_shown.message.isEmpty()
                               ? QStringLiteral("Kestrel cannot show %1: it is no texture, sound or text it knows.")
                                     .arg(QFileInfo(source.path).fileName())
                               : m_shown.message);
        showPage(m_message);
        break;
    }
    emit fileShown(source.path);
}

void PreviewPane::play()
{
    // Any earlier playback and its temporary file end first; only a sound preview can be played.
    stopSound();
    if (m_shown.kind != Kind::Sound)
        return;
    // The backend asked for by name (QT_MEDIA_BACKEND) or, without a name, any.
    const QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND");
    const QStringList backends = mediaBackends();
    // This check runs before any QMediaPlayer exists. The first text covers no backend found at
    // all; the second, a named backend missing from a non-empty list.
    if (backends.isEmpty() || (!wanted.isEmpty() && !backends.contains(wanted))) {
        m_soundStatus->setText(
            wanted.isEmpty() || backends.isEmpty()
                ? QStringLiteral("Kestrel cannot play sounds on this system: Qt Multimedia has no media backend. "
                                 "Install Qt Multimedia's plugins and GStreamer's (libqt6multimedia6, "
                                 "gstreamer1.0-plugins-base and gstreamer1.0-plugins-good on Debian) and start "
                                 "Kestrel again.")
                : QStringLiteral("Kestrel cannot play sounds: QT_MEDIA_BACKEND asks for the media backend \"%1\", "
                                 "which is not installed (there is: %2). Unset it or name one of those, and start "
                                 "Kestrel again.")
                      .arg(wanted, backends.join(QStringLiteral(", "))));
        return;
    }
    // The player and audio output are made once, on the first Play that passes the backend check,
    // and then reused.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_player->setObjectName(QStringLiteral("PreviewPlayer"));
        m_audioOutput = new QAudioOutput(this);
        m_player->setAudioOutput(m_audioOutput);
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            stopSound();
            m_soundStatus->setText(
                QStringLiteral("The sound could not be played: %1. The file may be damaged, or the system lacks "
                               "a GStreamer decoder for .%2 files (gstreamer1.0-plugins-good on Debian).")
                    .arg(text.isEmpty() ? QStringLiteral("the player gave no reason") : text, m_shown.suffix));
        });
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            m_stop->setEnabled(state == QMediaPlayer::PlayingState);
            // Shown only when the player stops without an error while a temporary sound file still
            // exists.
            if (state == QMediaPlayer::StoppedState && m_player->error() == QMediaPlayer::NoError && m_soundFile)
                m_soundStatus->setText(QStringLiteral("Played to the end. Press Play to hear it again."));
        });
        connect(m_player, &QMediaPlayer::positionChanged, this, &PreviewPane::updateSoundStatus);
        connect(m_player, &QMediaPlayer::durationChanged, this, &PreviewPane::updateSoundStatus);
    }
    if (!m_player->isAvailable()) {
        m_soundStatus->setText(QStringLiteral("Kestrel cannot play sounds on this system: Qt Multimedia's media "
                                              "backend would not start. Install GStreamer's plugins "
                                              "(gstreamer1.0-plugins-base and gstreamer1.0-plugins-good on "
                                              "Debian) and start Kestrel again."));
        return;
    }
    // The player reads the sound from a file of its own, named with the
    // sound's extension so the backend knows its format at once.
    const QString suffix = m_shown.suffix.isEmpty() ? QStringLiteral("wav") : m_shown.suffix;
    // The XXXXXX is replaced by unique characters when the file is opened, and resetting
    // m_soundFile removes the file.
    m_soundFile =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kestrel-preview-XXXXXX.") + suffix);
    // A short write or a failed flush counts as failure too, so the player never gets a partial
    // sound.
    if (!m_soundFile->open() || m_soundFile->write(m_shown.bytes) != m_shown.bytes.size() || !m_soundFile->flush()) {
        const QString why = m_soundFile->errorString();
        m_soundFile.reset();
        m_soundStatus->setText(QStringLiteral("Kestrel could not write the sound to a temporary file in %1 (%2). "
                                              "Free some space there and press Play again.")
                                   .arg(QDir::toNativeSeparators(QDir::tempPath()), why));
        return;
    }
    // Closed so the player can open it; the file itself stays on disk until m_soundFile is reset.
    m_soundFile->close();
    m_player->setSource(QUrl::fromLocalFile(m_soundFile->fileName()));
    // With no output device the source stays set and the temporary file is kept until the next
    // stopSound.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        m_soundStatus->setText(QStringLiteral("No sound output was found. Connect or turn on speakers or headphones "
                                              "(or start the sound server), then press Play again."));
        return;
    }
    m_player->play();
    m_stop->setEnabled(true);
    updateSoundStatus();
}

void PreviewPane::updateSoundStatus()
{
    // Updates only while playing, so a late position signal cannot overwrite a stopped or error
    // status.
    if (!m_player || m_player->playbackState() != QMediaPlayer::PlayingState)
        return;
    const qint64 duration = m_player->duration();
    // A duration of 0 or less, as before the backend knows it, shows the position alone, such as
    // "Playing 0:03".
    m_soundStatus->setText(duration > 0
                               ? QStringLiteral("Playing %1 / %2").arg(clock(m_player->position()), clock(duration))
                               : QStringLiteral("Playing %1").arg(clock(m_player->position())));
}

void PreviewPane::stopSound()
{
    // Works before any player exists and when nothing is playing; m_stop ends up disabled in every
    // case.
    if (m_player) {
        m_player->stop();
        // Let go of the file before it is removed.
        m_player->setSource(QUrl());
    }
    if (m_soundFile) {
        m_soundFile.reset();
        // stopSound runs before m_shown is replaced in display and showMessage, so this check sees
        // the preview whose sound was playing.
        if (m_shown.kind == Kind::Sound)
            m_soundStatus->setText(QStringLiteral("Stopped. Press Play to hear it again."));
    }
    m_stop->setEnabled(false);
}

} // namespace preview
