/*
 * Checks a remote descriptor for a newer program and installs it. fetchAndReport fetches the
 * descriptor, passes it through a file in the data folder, parses it and leaves m_updateFileUrl or
 * m_updatePageUrl set for installUpdate, which downloads the program or opens the page. The
 * start-up check first probes the address and stays quiet on an error status. Results go to the
 * prompter and to the view, whose calls are all skipped when m_view is null.
 */
#include "online/Updater.h"

#include "catalogue/GameFolders.h"
#include "core/CheckedWrite.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "online/HttpClient.h"
#include "online/OnlineHost.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace online {

// The executable path is taken once here, so an install replaces the file this process started
// from; m_starter runs the self-replace command.
Updater::Updater(const catalogue::GameFolders &folders, HttpClient &http, core::Prompter &prompter, OnlineHost &host)
    : m_folders(folders), m_http(http), m_prompter(prompter), m_host(host), m_starter(&startSelfReplace),
      m_updateUrl(QString::fromLatin1(DefaultUpdateUrl)), m_exePath(QCoreApplication::applicationFilePath())
{
}

QString Updater::descriptorPath() const
{
    // FDataFolder must end in "/", as the name is appended directly.
    return m_folders.FDataFolder + QStringLiteral("Update.cfg");
}

QString Updater::downloadPath() const
{
    return m_folders.FDataFolder + updateFileName();
}

// A gracefully closed connection shows its message alone; every other kind gets an "Error:" prefix
// and a second line.
QString Updater::failureText(const HttpError &error)
{
    if (error.kind() == HttpError::Kind::ClosedGracefully)
        return error.message();
    return QStringLiteral("Error: ") + error.message() + QStringLiteral("\nCannot check the update.");
}

void Updater::setInfo(const QString &text)
{
    if (m_view)
        m_view->setUpdateInfoText(text);
}

void Updater::showButtons()
{
    if (!m_view)
        return;
    m_view->setCheckButtonVisible(true);
    m_view->setUpdateButtonVisible(true);
}

void Updater::checkForUpdate()
{
    fetchAndReport(false);
}

void Updater::fetchAndReport(bool atStart)
{
    // Cleared first, so a failed or rejected check leaves installUpdate nothing to install and it
    // only shows the buttons again.
    m_updateFileUrl.clear();
    m_updatePageUrl.clear();

    const QUrl url(m_updateUrl);
    QByteArray body;
    try {
        // A rejected address goes through the same catch as a failed request, so it appears as
        // failure text and not as an exception.
        if (!isAllowedUpdateAddress(url))
            throw HttpError(HttpError::Kind::Other,
                            QStringLiteral("The update address is not a secure (https) address."));
        body = m_http.get(url, m_checkLimits, MaxDescriptorBytes);
    } catch (const HttpError &e) {
        setInfo(failureText(e));
        return;
    }

    const QString path = descriptorPath();
    QFile::remove(path);
    {
        // A descriptor written in part (a full disk) would be read as a shorter one.
        QFile file(path);
        const core::Status written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                                         ? core::writeAll(file, body)
                                         : core::Status::failure(file.errorString());
        file.close();
        if (!written) {
            QFile::remove(path);
            setInfo(QStringLiteral("Error getting update info\nCannot write \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), written.why()));
            return;
        }
    }
    if (!QFile::exists(path)) {
        setInfo(QStringLiteral("Error getting update info"));
        return;
    }

    QStringList lines;
    try {
        // If reading throws, the file is still removed before the exception passes on.
        lines = core::readTextLines(path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    QFile::remove(path);

    const UpdateDescriptor d = parseUpdateDescriptor(lines);
    // Only a program made for this system replaces the running one; without
    // one the update is announced and the Update button opens the download page.
    m_updateFileUrl = d.fileFor(currentTargetOs());
    m_updatePageUrl.clear();
    if (isUpdateOffered(m_host.versionText(), d.version)) {
        QString text = QStringLiteral("Kestrel update ") + d.version + QStringLiteral("\nChangelog:\n") + d.changelog;
        // With no program for this system, Update will open Page or the descriptor's site root
        // instead.
        if (m_updateFileUrl.isEmpty()) {
            m_updatePageUrl = d.downloadPage(url);
            text += QStringLiteral("\nThis update has no program for this system to install by itself; "
                                   "Update opens its download page.");
        }
        setInfo(text);
        m_prompter.ask(QStringLiteral("Update found!"), text, core::Prompter::Ok, core::Prompter::Icon::Question);
        m_host.showSettingsPage();
        if (m_view)
            m_view->setUpdateButtonVisible(true);
    } else if (!atStart) {
        setInfo(QStringLiteral("You are currently using latest version of Kestrel"));
    }
}

void Updater::CheckUpdateAtStart()
{
    // A probe request comes first: an error status ends the check silently, other failures show
    // their text, Cancel ends it quietly; only after the probe succeeds does fetchAndReport fetch
    // again. Other exceptions propagate.
    try {
        const QUrl url(m_updateUrl);
        if (!isAllowedUpdateAddress(url))
            throw HttpError(HttpError::Kind::Other,
                            QStringLiteral("The update address is not a secure (https) address."));
        m_http.get(url, m_checkLimits, MaxDescriptorBytes);
    } catch (const HttpError &e) {
        // An error status is ignored; an unreachable server ends the check
        // for this run without stopping the start.
        if (e.kind() != HttpError::Kind::Protocol)
            setInfo(failureText(e));
        return;
    } catch (const core::JobCancelled &) {
        return; // the user stopped the check: no update is looked for this run
    }
    fetchAndReport(true);
}

void Updater::installUpdate()
{
    // Three cases: nothing known from a check, a page only, or a program to download.
    if (m_updateFileUrl.isEmpty() && m_updatePageUrl.isEmpty()) {
        showButtons();
        return;
    }
    const QString exe = m_exePath;
    if (m_updateFileUrl.isEmpty() && !m_updatePageUrl.isEmpty()) {
        m_host.openWebAddress(m_updatePageUrl);
        return;
    }
    if (m_view) {
        m_view->setUpdateButtonVisible(false);
        m_view->setCheckButtonVisible(false);
    }
    // Its destructor shows the buttons again on every exit from here on, including a throw.
    struct ShowAgain {
        Updater *u;
        ~ShowAgain() { u->showButtons(); }
    } showAgain{this};

    const QUrl url(m_updateFileUrl);
    if (!isAllowedUpdateAddress(url))
        throw core::KestrelError(QStringLiteral("The update file address is not a secure (https) address: ") +
                                 m_updateFileUrl);

    // The download goes to a temporary file first: a failed transfer leaves
    // neither a partial executable nor a replaced earlier one.
    const QString target = downloadPath();
    {
        // QSaveFile writes beside the target and renames only on commit; leaving the block
        // uncommitted discards the temporary file.
        QSaveFile file(target);
        // Unbuffered: each write meets the disk's answer, and the sync is
        // checked, so a program cut short by a full disk never takes the name.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw core::KestrelError(QStringLiteral("Cannot create \"%1\": %2").arg(target, file.errorString()));
        m_http.getToFile(url, file, m_downloadLimits);
        if (const core::Status synced = core::syncToDisk(file); !synced) {
            file.cancelWriting();
            throw core::KestrelError(QStringLiteral("Cannot write \"%1\": %2").arg(target, synced.why()));
        }
        if (!file.commit())
            throw core::KestrelError(QStringLiteral("Cannot write \"%1\": %2").arg(target, file.errorString()));
    }
    platform::makeExecutable(target);

    m_prompter.notice(QStringLiteral("The program will be reloaded. Press OK to continue."));
    // Settings are saved before the command starts, and the window closes right after so the
    // command, once its wait is over, can move the download over the executable.
    if (QFile::exists(target)) {
        m_host.saveSettingsAsUpdated();
        m_starter(selfReplaceCommand(m_folders.FDataFolder, exe));
        m_host.closeWindow();
    } else {
        m_prompter.notice(QStringLiteral("Something went wrong :c"));
    }
}

} // namespace online
