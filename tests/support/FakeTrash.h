#pragma once

#include "FakeHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// A trash of the test's own: HOME and XDG_DATA_HOME point into a temporary
// folder, on the file system of the tests' other temporary folders, so the
// freedesktop trash takes their files and the user's trash stays untouched.
class FakeTrash {
public:
    FakeTrash() = default;
    // HOME, and so the trash, at home (on a SmallDisk, say). Qt then takes
    // files on home's file system to the home trash, others to a trash at
    // the top of their own file system.
    explicit FakeTrash(const QString &home)
        : m_home{home}, m_data{"XDG_DATA_HOME", home + QStringLiteral("/.local/share")}
    {
    }

    // Where trashed entries land (ends in "/").
    QString files() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/");
    }
    // Makes the trash refuse everything: a file stands where its folder would be.
    void refuse() const
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(data);
        QFile blocker(data + QStringLiteral("/Trash"));
        if (blocker.open(QIODevice::WriteOnly))
            blocker.write("no trash");
    }

private:
    QTemporaryDir m_dir;
    FakeHome m_home{m_dir.path()};
    FakeEnv m_data{"XDG_DATA_HOME", m_dir.path() + QStringLiteral("/share")};
};
