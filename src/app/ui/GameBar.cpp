/*
 * Shows a warning line while the game runs and starts the game by handing a link to the desktop.
 * The page's Show and Hide events, seen through an event filter on the page, start and stop a
 * timer whose every tick asks the running check again. The running check and the link opener are
 * both held as replaceable functions. A launch that went nowhere is reported through the prompter
 * from the opener's callback, which runs after the click's handler has returned.
 */
#include "app/ui/GameBar.h"

#include "core/Prompter.h"
#include "platform/OpenAddress.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QTimer>

namespace app {

namespace {

const QUrl kLaunchAddress(QStringLiteral("steam://rungameid/440"));

} // namespace

GameBar::GameBar(QWidget *page, core::Prompter &prompter)
    : QLabel(page), m_page(page), m_prompter(prompter), m_timer(new QTimer(this)),
      m_running([] { return platform::gameIsRunning(); }),
      m_open([this](const QUrl &url, std::function<void(const QString &)> done) {
          platform::openAddress(url, this, std::move(done));
      })
{
    setObjectName(QStringLiteral("GameRunningBar"));
    setText(platform::gameName() + QStringLiteral(" is running: changes take effect at the next start."));
    setFrameShape(QFrame::StyledPanel);
    setMargin(6);
    setWordWrap(true);
    hide();
    // The timer is only set up here; it starts when the page is shown.
    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &GameBar::refresh);
    page->installEventFilter(this);
}

void GameBar::refresh()
{
    // With no running check set, the bar stays hidden rather than calling an empty function.
    setVisible(m_running && m_running());
}

void GameBar::LaunchButClick()
{
    // The answer comes after the click's handler has returned, so it is told here.
    m_open(kLaunchAddress, [this](const QString &whyNot) {
        if (whyNot.isEmpty())
            return;
        m_prompter.ask(QStringLiteral("Launch TF2"),
                       QStringLiteral("%1 was not started: Steam did not take the link \"%2\" (%3).\nStart %1 from "
                                      "Steam; if Steam is not installed, install it first.")
                           .arg(platform::gameName(), kLaunchAddress.toString(), whyNot),
                       core::Prompter::Ok, core::Prompter::Icon::Warning);
    });
}

bool GameBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Show) {
        refresh();
        m_timer->start();
    } else if (watched == m_page && event->type() == QEvent::Hide) {
        m_timer->stop();
    }
    // The filter only watches the page: every event goes on unchanged.
    return QLabel::eventFilter(watched, event);
}

} // namespace app
