#pragma once

#include <QLabel>
#include <QUrl>

#include <functional>

class QTimer;

namespace core {
class Prompter;
}

namespace app {

// The line above the main list that shows while Team Fortress 2 runs (the
// game holds its mods open, so changes wait for its next start), and the
// start of the game through Steam. The game is looked for when the page
// comes up and every few seconds while the page is shown.
class GameBar : public QLabel {
    Q_OBJECT
public:
    using RunningCheck = std::function<bool()>;
    // Hands the address on and runs done later: an empty text when a
    // program took it, else why none did.
    using UrlOpener = std::function<void(const QUrl &, std::function<void(const QString &whyNot)> done)>;

    // page: the widget whose showing and hiding starts and stops the checks;
    // prompter: where a launch that went nowhere is told.
    GameBar(QWidget *page, core::Prompter &prompter);

    // Tests put their own stand-ins here; by default platform::gameIsRunning
    // and platform::openAddress.
    void setRunningCheck(RunningCheck check) { m_running = std::move(check); }
    void setUrlOpener(UrlOpener opener) { m_open = std::move(opener); }
    const RunningCheck &runningCheck() const { return m_running; }

    // Looks for the game now: the bar shows while it runs, else it is hidden.
    void refresh();
    // "Launch TF2": hands Steam's address of the game to the desktop. When
    // nothing takes it (no Steam), a message says so and to start the game
    // from Steam.
    void LaunchButClick();

    static constexpr int kCheckIntervalMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    core::Prompter &m_prompter;
    QTimer *m_timer;
    RunningCheck m_running;
    UrlOpener m_open;
};

} // namespace app
