#include "TempGame.h"

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Points HOME at a temporary folder for the life of the object.
class FakeHome {
public:
    explicit FakeHome(const QString &home) : m_saved(qgetenv("HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
    }
    ~FakeHome()
    {
        if (m_hadHome)
            qputenv("HOME", m_saved);
        else
            qunsetenv("HOME");
    }

private:
    QByteArray m_saved;
    bool m_hadHome;
};

const QString kSteam = QStringLiteral(".steam/steam");
const QString kRoot = QStringLiteral(".steam/root");
const QString kShare = QStringLiteral(".local/share/Steam");
const QString kFlatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam");

} // namespace

// Steam's folder on Linux is the first of its usual places that is a folder;
// a file of that name does not count.
TEST(SteamPath, FirstExistingCandidateFolderBelowHome)
{
    struct Case {
        const char *name;
        QStringList folders;
        QStringList files;
        QString expected; // relative to HOME, empty: none
    };
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"native", {kSteam}, {}, kSteam},
        {"root link folder", {kRoot}, {}, kRoot},
        {"shared data", {kShare}, {}, kShare},
        {"flatpak", {kFlatpak}, {}, kFlatpak},
        {"native before shared data", {kShare, kSteam}, {}, kSteam},
        {"root before flatpak", {kFlatpak, kRoot}, {}, kRoot},
        {"shared data before flatpak", {kFlatpak, kShare}, {}, kShare},
        {"a file is not a folder", {kShare}, {kSteam}, kShare},
        {"only files", {}, {kSteam, kRoot}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame home;
        for (const QString &f : c.folders)
            home.mkdir(f);
        for (const QString &f : c.files)
            home.write(f, "x");
        FakeHome fake(home.root());
        EXPECT_EQ(platform::steamPath(), c.expected.isEmpty() ? QString() : home.path(c.expected));
    }
}
