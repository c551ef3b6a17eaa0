#pragma once

#include "online/OnlineHost.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

// A main window stand-in for the online services. Every call is recorded as
// "save updated", "settings", "close", "install:<folder>", "open:<address>" or
// "archive:<file name>".
class RecordingHost : public online::OnlineHost {
public:
    QString version = QStringLiteral("1.3.0.0");
    QStringList calls;
    // When set, a downloaded archive is handed on (to an installer).
    std::function<void(const QString &)> stageArchive;

    QString versionText() const override { return version; }
    void saveSettingsAsUpdated() override { calls << QStringLiteral("save updated"); }
    void showSettingsPage() override { calls << QStringLiteral("settings"); }
    void closeWindow() override { calls << QStringLiteral("close"); }
    void openInstallManager(const QString &folder) override { calls << QStringLiteral("install:") + folder; }
    void openWebAddress(const QString &address) override { calls << QStringLiteral("open:") + address; }
    void stageDownloadedArchive(const QString &archive) override
    {
        calls << QStringLiteral("archive:") + QFileInfo(archive).fileName();
        if (stageArchive)
            stageArchive(archive);
    }
};
