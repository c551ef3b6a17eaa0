#pragma once

#include <QLabel>
#include <QUrl>

#include <functional>

class QTimer;

namespace app {

// The line above the main list that shows while Team Fortress 2 runs (the
// game holds its mods open, so changes wait for its next start), and the
// start of the game through Steam. The game is looked for when the page
// comes up and every few seconds while the page is shown.
class GameBar : public QLabel {
    Q_OBJECT
public:
    using RunningCheck = std::function<bool()>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    // page: the widget whose showing and hiding starts and stops the checks.
    explicit GameBar(QWidget *page);

    // Tests put their own stand-ins here; by default platform::gameIsRunning
    // and QDesktopServices::openUrl.
    void setRunningCheck(RunningCheck check) { m_running = std::move(check); }
    void setUrlOpener(UrlOpener opener) { m_open = std::move(opener); }
    const RunningCheck &runningCheck() const { return m_running; }

    // Looks for the game now: the bar shows while it runs, else it is hidden.
    void refresh();
    // "Launch TF2": hands Steam's address of the game to the desktop. Throws
    // KestrelError when nothing takes it (no Steam).
    void LaunchButClick();

    static constexpr int kCheckIntervalMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    QTimer *m_timer;
    RunningCheck m_running;
    UrlOpener m_open;
};

} // namespace app
