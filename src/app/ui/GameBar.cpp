#include "app/ui/GameBar.h"

#include "core/KestrelError.h"
#include "platform/Platform.h"

#include <QDesktopServices>
#include <QEvent>
#include <QTimer>

namespace app {

namespace {

const QUrl kLaunchAddress(QStringLiteral("steam://rungameid/440"));

} // namespace

GameBar::GameBar(QWidget *page)
    : QLabel(page), m_page(page), m_timer(new QTimer(this)), m_running([] { return platform::gameIsRunning(); }),
      m_open([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("GameRunningBar"));
    setText(platform::gameName() + QStringLiteral(" is running: changes take effect at the next start."));
    setFrameShape(QFrame::StyledPanel);
    setMargin(6);
    setWordWrap(true);
    hide();
    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &GameBar::refresh);
    page->installEventFilter(this);
}

void GameBar::refresh()
{
    setVisible(m_running && m_running());
}

void GameBar::LaunchButClick()
{
    if (!m_open(kLaunchAddress))
        throw core::KestrelError(QStringLiteral("%1 could not be started: nothing opens the address \"%2\". Is Steam "
                                                "installed?")
                                     .arg(platform::gameName(), kLaunchAddress.toString()));
}

bool GameBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Show) {
        refresh();
        m_timer->start();
    } else if (watched == m_page && event->type() == QEvent::Hide) {
        m_timer->stop();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace app
