#pragma once

#include "online/HttpClient.h"
#include "online/UpdateCheck.h"
#include "online/UpdateCommands.h"

#include <QString>

#include <functional>

namespace catalogue {
struct GameFolders;
}
namespace core {
class Prompter;
}

namespace online {

class OnlineHost;

// The "Update:" panel as the update logic sees it.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    virtual void setUpdateInfoText(const QString &text) = 0;
    virtual QString updateInfoText() const = 0;
    // UpdCheckBut and UpdateBut share one place; a visible UpdateBut covers the other.
    virtual void setCheckButtonVisible(bool visible) = 0;
    virtual void setUpdateButtonVisible(bool visible) = 0;
};

// Update check and self-update.
class Updater : public UpdateCommands {
public:
    // Descriptors larger than this are refused rather than read into memory.
    static constexpr qint64 MaxDescriptorBytes = 1024 * 1024;

    // The descriptor and the downloaded program are kept in the data folder.
    Updater(const catalogue::GameFolders &folders, HttpClient &http, core::Prompter &prompter, OnlineHost &host);

    void setView(UpdateView *view) { m_view = view; }
    // Replaces the start of the self-replace command (tests record it).
    void setCommandStarter(std::function<void(const SelfReplaceCommand &)> starter) { m_starter = std::move(starter); }
    // Where the descriptor is fetched (default DefaultUpdateUrl) and the
    // program the update replaces (default the running one).
    void setUpdateUrl(const QString &url) { m_updateUrl = url; }
    void setExePath(const QString &path) { m_exePath = path; }

    // Fetches, stores, reads and deletes Update.cfg, and reports what it offers.
    void checkForUpdate();
    // The start-up check: a probe first; an unreachable server ends it quietly
    // (the label says why), an error status is ignored. Never throws for
    // network failures, so the rest of the page entry goes on.
    void CheckUpdateAtStart() override;
    // Downloads the new executable, saves Updated=1, starts the self-replace
    // command and closes the window; an update with no program for this
    // system opens its download page instead.
    void installUpdate();

    // The time limits of the descriptor's requests (the check and the start's
    // probe), and of the program's download; each request has its own.
    RequestLimits checkLimits() const { return m_checkLimits; }
    void setCheckLimits(const RequestLimits &limits) { m_checkLimits = limits; }
    RequestLimits downloadLimits() const { return m_downloadLimits; }

    // File address of the last check's descriptor (empty before a check).
    QString updateFileUrl() const { return m_updateFileUrl; }
    QString descriptorPath() const;
    QString downloadPath() const;

    // The label text for a failed descriptor request.
    static QString failureText(const HttpError &error);

private:
    void setInfo(const QString &text);
    void showButtons();
    // The check itself; the start's check says nothing when there is no update.
    void fetchAndReport(bool atStart);

    const catalogue::GameFolders &m_folders;
    HttpClient &m_http;
    core::Prompter &m_prompter;
    OnlineHost &m_host;
    UpdateView *m_view = nullptr;
    RequestLimits m_checkLimits{1000, 2000};
    RequestLimits m_downloadLimits{1000, 100000};
    QString m_updateFileUrl;
    QString m_updatePageUrl; // the download page when the update has no program for this system
    std::function<void(const SelfReplaceCommand &)> m_starter;
    QString m_updateUrl;
    QString m_exePath;
};

} // namespace online
