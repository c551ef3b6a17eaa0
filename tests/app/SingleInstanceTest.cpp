#include "app/SingleInstance.h"
#include "platform/Platform.h"

#include "FakeHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using app::SingleInstance;

namespace {

bool ownerOnly(const QString &folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// A private runtime folder of the test's own for the sockets.
struct PrivateRuntime {
    QTemporaryDir dir;
    FakeEnv xdg{"XDG_RUNTIME_DIR", dir.path()};
    PrivateRuntime() { ::chmod(QFile::encodeName(dir.path()).constData(), 0700); }
};

} // namespace

// The socket is made where no other user can make it first: the runtime
// folder when it is private, else a 0700 folder of Kestrel's own; a folder of
// that name that others may write into is not used at all.
TEST(SingleInstance, SocketLivesWhereOnlyTheUserCanCreateIt)
{
    QTemporaryDir dir;
    const QString runtime = dir.path() + "/run";
    const QString temp = dir.path() + "/tmp";
    QDir().mkpath(runtime);
    QDir().mkpath(temp);
    FakeEnv tmpdir("TMPDIR", temp);
    FakeEnv xdg("XDG_RUNTIME_DIR", runtime);
    const QString own = temp + QStringLiteral("/kestrel-%1").arg(::getuid());

    const struct {
        const char *label;
        mode_t runtimeMode;
        mode_t ownMode; // 0: not there before
        QString expectedFolder;
    } cases[] = {
        {"private runtime folder", 0700, 0, runtime},
        {"runtime folder others can write", 0777, 0, own},
        {"own folder made by someone with rights for all", 0777, 0777, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QDir(own).removeRecursively();
        ::chmod(QFile::encodeName(runtime).constData(), c.runtimeMode);
        if (c.ownMode) {
            QDir().mkpath(own);
            ::chmod(QFile::encodeName(own).constData(), c.ownMode);
        }
        SingleInstance instance("same key");
        if (c.expectedFolder.isEmpty()) {
            EXPECT_EQ(instance.serverName(), QString());
            EXPECT_FALSE(instance.listen());
            EXPECT_EQ(instance.handToRunning("x.vpk", 100), SingleInstance::HandOver::NoneRunning);
            continue;
        }
        EXPECT_EQ(QFileInfo(instance.serverName()).absolutePath(), c.expectedFolder);
        EXPECT_TRUE(ownerOnly(c.expectedFolder));
        ASSERT_TRUE(instance.listen());
        EXPECT_TRUE(QFileInfo::exists(instance.serverName()));
    }
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
}

// A second start hands its file over; the running one emits it only from the
// event loop, after the socket's handler returned (an install started from
// there runs dialogs during which the sender's socket is deleted).
TEST(SingleInstance, HandOverArrivesFromTheEventLoop)
{
    const PrivateRuntime runtime;
    SingleInstance running("key");
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::filesHandedOver, [&](const QStringList &files) {
        received << files;
        // What an install does: a nested loop in which the sender is gone.
        QEventLoop nested;
        QTimer::singleShot(200, &nested, &QEventLoop::quit);
        nested.exec();
    });
    running.startDelivering();

    // The second start runs in a child process, as it does for real.
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstance second("key");
        ::_exit(second.handToRunning("/games/mod.vpk", 5000) == SingleInstance::HandOver::Taken ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    EXPECT_EQ(received, QStringList{"/games/mod.vpk"});
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The loop runs on after the socket is gone.
    QTest::qWait(100);
}

// Each start's files arrive together, as one hand-over, whatever their names
// hold; a start without files only brings the window up.
TEST(SingleInstance, AStartsFilesArriveTogether)
{
    const PrivateRuntime runtime;
    SingleInstance running("key");
    ASSERT_TRUE(running.listen());
    QList<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesHandedOver, [&](const QStringList &files) { received << files; });
    running.startDelivering();

    const QList<QStringList> starts = {
        {"/games/hud.zip", "/games/My Mods/sounds.vpk", "/games/packs/pack_dir.vpk"},
        {"/games/one.vpk"},
        {},
    };
    for (const QStringList &files : starts) {
        const pid_t child = ::fork();
        if (child == 0) {
            SingleInstance second("key");
            ::_exit(second.handToRunning(files, 5000) == SingleInstance::HandOver::Taken ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == starts.indexOf(files) + 1; }, 10000));
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(received, starts);
}

// A busy Kestrel (here: one that runs no event loop) is told from a dead one:
// the second start says "busy" and leaves the socket alone, and the file it
// wrote is read once the first is free, though the sender has ended by then,
// and handed on once the window is ready for it.
TEST(SingleInstance, BusyKestrelIsNotTakenForDeadAndGetsTheFileLater)
{
    const PrivateRuntime runtime;
    SingleInstance running("key");
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::filesHandedOver, [&](const QStringList &files) { received << files; });

    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstance second("key");
        if (second.handToRunning("/games/late.vpk", 300) != SingleInstance::HandOver::Busy)
            ::_exit(1);
        // A second start that would take over the name fails while the first lives.
        ::_exit(second.listen() ? 2 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(QFileInfo::exists(running.serverName()));
    // Read while the window is still being made: kept until it can take it.
    QTest::qWait(300);
    EXPECT_TRUE(received.isEmpty());
    running.startDelivering();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    EXPECT_EQ(received, QStringList{"/games/late.vpk"});
}

// A connection from another user's process is dropped unread.
TEST(SingleInstance, PeerOfAnotherUserIsTold)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(server.listen(dir.path() + "/socket"));
    const QByteArray path = QFile::encodeName(server.fullServerName());

    const auto connectAs = [&](uid_t uid) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (uid != ::getuid() && (::setgid(65534) != 0 || ::setuid(uid) != 0))
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(3);
            char byte = 0;
            (void)::read(fd, &byte, 1); // stays connected until the test closes its end
            ::_exit(0);
        }
        return child;
    };
    for (const uid_t uid : {uid_t(65534), ::getuid()}) {
        const pid_t child = connectAs(uid);
        ASSERT_TRUE(server.waitForNewConnection(10000));
        QLocalSocket *peer = server.nextPendingConnection();
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(platform::peerIsSameUser(peer->socketDescriptor()), uid == ::getuid()) << uid;
        peer->abort();
        delete peer;
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << uid;
    }
}
