#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

// Makes a folder refuse every new name, rename and removal for the life of
// the object, root included: as root it is bind-mounted on itself read-only,
// otherwise its write rights are taken away. Check held() and skip with
// whyNot() where neither works.
//
//     ReadOnlyFolder locked(game.info());
//     if (!locked.held())
//         GTEST_SKIP() << locked.whyNot().toStdString();
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder(); // the folder takes changes again
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool held() const { return m_held; }
    QString whyNot() const { return m_whyNot; }

private:
    void release();

    QString m_path;
    bool m_mounted = false;
    std::optional<QFileDevice::Permissions> m_permissions; // taken away, to give back
    bool m_held = false;
    QString m_whyNot;
};
