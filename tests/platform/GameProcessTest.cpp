#include "platform/Platform.h"

#include "TempGame.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One entry of a fake process folder: its name, and the contents of its
// comm and cmdline files (nullptr: the file is not there).
struct FakeProcess {
    const char *entry;
    const char *comm;
    QByteArray cmdline;
};

QByteArray args(std::initializer_list<const char *> list)
{
    QByteArray bytes;
    for (const char *a : list)
        bytes += QByteArray(a) + '\0';
    return bytes;
}

} // namespace

// The game is found by its program's name or by the start script a shell
// runs; other processes, entries that are no process, and processes that
// cannot be read do not count.
TEST(GameIsRunning, FakeProcessTable)
{
    const FakeProcess systemd = {"1", "systemd\n", args({"/sbin/init"})};
    const FakeProcess kernelThread = {"2", "kthreadd\n", {}};
    const FakeProcess unreadable = {"3", nullptr, {}};
    const struct {
        const char *name;
        QList<FakeProcess> processes;
        bool running;
    } cases[] = {
        {"hl2_linux by name", {systemd, {"4711", "hl2_linux\n", args({"./hl2_linux", "-game", "tf"})}}, true},
        {"tf_linux64 by name", {{"812", "tf_linux64\n", {}}, systemd}, true},
        {"script run by a shell",
         {systemd, {"90", "bash\n", args({"/bin/bash", "/games/Team Fortress 2/hl2.sh"})}},
         true},
        {"tf.sh started directly", {{"91", "tf.sh\n", args({"/games/tf/tf.sh", "-steam"})}}, true},
        {"unreadable entries beside the game", {unreadable, kernelThread, {"5", "tf_linux\n", {}}}, true},
        {"other processes only", {systemd, kernelThread, {"77", "bash\n", args({"bash", "build.sh"})}}, false},
        {"a similar name is another program", {{"8", "hl2_linux_dbg\n", args({"hl2_linux_dbg"})}}, false},
        {"an entry that is no process", {{"self", "hl2_linux\n", args({"hl2_linux"})}}, false},
        {"unreadable entries only", {unreadable, kernelThread}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame proc;
        for (const FakeProcess &p : c.processes) {
            proc.mkdir(p.entry);
            if (p.comm)
                proc.write(QString::fromLatin1(p.entry) + "/comm", p.comm);
            if (!p.cmdline.isNull())
                proc.write(QString::fromLatin1(p.entry) + "/cmdline", p.cmdline);
        }
        EXPECT_EQ(platform::gameIsRunning(proc.root()), c.running);
    }
}

TEST(GameIsRunning, NoProcessFolderMeansNotRunning)
{
    TempGame proc;
    EXPECT_FALSE(platform::gameIsRunning(proc.path("missing")));
}
