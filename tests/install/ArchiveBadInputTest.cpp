/*
 * Feeds the installer archives it must refuse or treat with care, and checks each outcome through
 * the InstallFixture: install() says whether staging succeeded, errorText() gives the shown error,
 * and the prompter fake supplies button answers and password entries. Most cases run twice, with
 * sevenZip set to sevenZipProgram() or left empty for the built-in extractor. reset() runs between
 * cases that share the fixture, because staged folders, recorded prompts, queued passwords, host
 * calls and the FInstalling flag would otherwise carry into the next case. The full-disk case
 * mounts a 2 MiB tmpfs and so needs root.
 */
#include "InstallTestSupport.h"

#include "core/FileOps.h"
#include "core/HandlerGuard.h"
#include "install/ArchiveExtract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace core;

namespace {

using Btn = Prompter::Button;

// Archives that are encrypted, damaged, oddly named or too big for the disk:
// each gives a clear error (or asks what it must) and leaves nothing staged.
struct ArchiveBadInputTest : InstallFixture {
    void expectNothingStaged(const std::string &label)
    {
        // A refused archive leaves no staging root, FInstalling cleared and no switch to the
        // install page; the label only names the case in a failure message.
        EXPECT_FALSE(QFileInfo::exists(stagingRoot())) << label;
        EXPECT_FALSE(state.FInstalling) << label;
        EXPECT_FALSE(host.calls.contains("InstPage")) << label;
    }
    void reset()
    {
        // Returns the fixture to idle: removes the staging root, clears recorded prompts, queued
        // passwords and host calls, and clears FInstalling, which a successful install sets.
        RemoveFolderTree(stagingRoot());
        prompter.shown.clear();
        prompter.passwords.clear();
        host.calls.clear();
        state.FInstalling = false;
    }
    // A 7z or ZIP of one small mod, made by 7-Zip with the given switches.
    QString sevenZipArchive(const QString &name, const QStringList &options)
    {
        // Each archive is packed from its own tree named after it, so one archive never picks up
        // files written for another.
        const QString tree = downloads.path("tree-" + name);
        writeTree(tree, {{"Secret/materials/a.vtf", "secret texture"}});
        packWithSevenZip(tree, downloads.path(name), options);
        return downloads.path(name);
    }
};

} // namespace

TEST_F(ArchiveBadInputTest, EncryptedArchivesAskForThePasswordOnBothPaths)
{
    // Three archives with one password: a ZIP, a 7z with encrypted contents, and a 7z packed with
    // -mhe=on, which also encrypts its headers and so its file names.
    const QString zip = sevenZipArchive("enc.zip", {"-psecret"});
    const QString sevenZ = sevenZipArchive("enc.7z", {"-psecret"});
    const QString headers = sevenZipArchive("hdr.7z", {"-psecret", "-mhe=on"});
    // The built-in path opens encrypted ZIPs only; for any encrypted 7z it asks to install 7-Zip.
    // Answers are used in order and an empty queue acts as Cancel, so {"nope"} alone is a wrong
    // answer followed by a cancel, and the error reported is the wrong password.
    const struct {
        const char *label;
        QString archive;
        bool with7z;
        QStringList passwords; // answers to the password field, in order; none left = Cancel
        bool installs;
        const char *says; // part of the error when it does not
    } cases[] = {
        {"zip, built-in, right", zip, false, {"secret"}, true, nullptr},
        {"zip, built-in, wrong", zip, false, {"nope"}, false, "password is wrong"},
        {"zip, built-in, wrong then right", zip, false, {"nope", "secret"}, true, nullptr},
        {"zip, built-in, cancel", zip, false, {}, false, "no password was given"},
        {"7z, built-in", sevenZ, false, {"secret"}, false, "Install 7-Zip"},
        {"7z headers, built-in", headers, false, {"secret"}, false, "Install 7-Zip"},
        {"zip, 7-Zip, right", zip, true, {"secret"}, true, nullptr},
        {"7z, 7-Zip, wrong then right", sevenZ, true, {"nope", "secret"}, true, nullptr},
        {"7z, 7-Zip, wrong then cancel", sevenZ, true, {"nope"}, false, "password is wrong"},
        {"7z headers, 7-Zip, right", headers, true, {"secret"}, true, nullptr},
        {"7z headers, 7-Zip, cancel", headers, true, {}, false, "no password was given"},
    };
    for (const auto &c : cases) {
        reset();
        // An empty sevenZip selects the built-in extractor for this case.
        sevenZip = c.with7z ? sevenZipProgram() : QString();
        for (const QString &p : c.passwords)
            prompter.passwords.push_back(p);
        const bool ok = install(c.archive);
        EXPECT_EQ(ok, c.installs) << c.label << ": " << errorText().toStdString();
        if (c.installs) {
            // The mod stages below unzip/ in a folder named by completeBaseName, so enc.zip lands
            // in unzip/enc and hdr.7z in unzip/hdr.
            EXPECT_EQ(game.read("tf/custom_info/unzip/" + QFileInfo(c.archive).completeBaseName() +
                                "/Secret/materials/a.vtf"),
                      "secret texture")
                << c.label;
            // Asked once per answer given; every ask after a wrong one says so.
            const QStringList asked = prompter.textsOf("password");
            // One prompt per answer: {"nope", "secret"} shows two prompts, and every prompt after
            // the first must say the previous answer was wrong.
            EXPECT_EQ(asked.size(), c.passwords.size()) << c.label;
            for (qsizetype i = 1; i < asked.size(); ++i)
                EXPECT_TRUE(asked[i].contains("is wrong")) << c.label << ": " << asked[i].toStdString();
        } else {
            EXPECT_TRUE(errorText().contains(QString::fromUtf8(c.says)))
                << c.label << ": " << errorText().toStdString();
            // Errors name the archive by its native path.
            EXPECT_TRUE(errorText().contains(QDir::toNativeSeparators(c.archive))) << c.label;
            expectNothingStaged(c.label);
        }
    }
}

TEST_F(ArchiveBadInputTest, WrongExtensionsAreReadByContentAndNonArchivesRefused)
{
    // A tar named .7z and a 7z named .zip unpack by what they are; an HTML
    // error page saved as .zip and a truncated 7z are refused clearly.
    const QString tree = downloads.path("tree");
    writeTree(tree, {{"Mod/cfg/a.cfg", "a"}});
    QProcess tar;
    // tar writes an archive under a .7z name, so the format has to come from the content and not
    // from the extension.
    tar.start("tar", {"-cf", downloads.path("tar-as.7z"), "-C", tree, "Mod"});
    ASSERT_TRUE(tar.waitForFinished());
    packWithSevenZip(tree, downloads.path("real.7z"));
    // A real 7z copied under a .zip name.
    QFile::copy(downloads.path("real.7z"), downloads.path("sevenz-as.zip"));
    const QByteArray real7z = downloads.read("real.7z");
    // The first half of a real 7z: a valid signature whose data ends early.
    downloads.write("truncated.7z", real7z.left(real7z.size() / 2));
    // What a failed download may save: an HTML page under a .zip name.
    downloads.write("page.zip", "<!DOCTYPE html><html><body>404 Not Found</body></html>");

    for (bool with7z : {false, true}) {
        sevenZip = with7z ? sevenZipProgram() : QString();
        for (const char *good : {"tar-as.7z", "sevenz-as.zip"}) {
            reset();
            EXPECT_TRUE(install(downloads.path(good))) << good << " 7-Zip " << with7z << errorText().toStdString();
            EXPECT_EQ(rowTitles(), QStringList{"Mod"}) << good;
        }
        for (const char *bad : {"page.zip", "truncated.7z"}) {
            reset();
            EXPECT_FALSE(install(downloads.path(bad))) << bad << " 7-Zip " << with7z;
            EXPECT_TRUE(errorText().contains(QDir::toNativeSeparators(downloads.path(bad))))
                << errorText().toStdString();
            expectNothingStaged(bad);
        }
    }
    reset();
    sevenZip.clear();
    // With no 7-Zip the built-in path lists the formats it recognises when the content matches
    // none of them.
    EXPECT_FALSE(install(downloads.path("page.zip")));
    EXPECT_TRUE(errorText().contains("not a ZIP, 7z, RAR or tar archive")) << errorText().toStdString();
}

TEST_F(ArchiveBadInputTest, OddArchiveNamesStageStrictlyBelowTheStagingRoot)
{
    // A real archive that the glob *.zip would match sits beside the tested names; its mod must
    // never appear among the rows.
    writeZip(downloads.path("other.zip"), {{"Other/cfg/o.cfg", "o"}}); // must not be unpacked by "*.zip"
    // Names with nothing before .zip, glob characters, leading dashes that read as switches, a
    // trailing space, doubled dots and a long non-ASCII name.
    const char *names[] = {"...zip",
                           "..zip",
                           "*.zip",
                           "?.zip",
                           "-y.zip",
                           "--.zip",
                           "trail .zip",
                           "dot..zip",
                           "ünïcödé-名前-long-long-long-long-long-long-long-long-long-long-long-long-long-long-"
                           "long-long-long-long-long-long-long-long-long-long.zip"};
    for (bool with7z : {false, true}) {
        sevenZip = with7z ? sevenZipProgram() : QString();
        for (const char *raw : names) {
            const std::string label = std::string(raw) + (with7z ? " 7-Zip" : " built-in");
            reset();
            const QString archive = downloads.path(QString::fromUtf8(raw));
            writeZip(archive, {{"Mod/cfg/a.cfg", "a"}, {"Mod.txt", "Title=Odd"}});
            ASSERT_TRUE(install(archive)) << label << ": " << errorText().toStdString();
            const QStringList staged = entriesOf(stagingRoot());
            ASSERT_EQ(staged.size(), 1) << label;
            const QString folder = staged.first();
            // The staged folder must not start with a dot or a dash, so it is neither hidden, nor
            // . or .., nor taken as a switch, and it stays within 100 UTF-8 bytes even for the
            // long name.
            EXPECT_FALSE(folder.startsWith(u'.') || folder.startsWith(u'-')) << label;
            EXPECT_LE(folder.toUtf8().size(), 100) << label;
            EXPECT_EQ(treeOf(stagingRoot() + folder), (QStringList{"Mod", "Mod.txt", "Mod/cfg", "Mod/cfg/a.cfg"}))
                << label;
            EXPECT_EQ(rowTitles(), QStringList{"Odd"}) << label;
            // Nothing may be written into custom_info outside the unzip staging root.
            EXPECT_EQ(entriesOf(game.info()), QStringList{"unzip"}) << label << ": nothing beside the staging root";
            // The archive goes, so the downloads folder holds only other.zip and the next case's
            // archive.
            QFile::remove(archive);
        }
    }
}

TEST_F(ArchiveBadInputTest, NamesThatAreNotTextAreRefusedAndRemovedWhateverTheirBytes)
{
    // 7-Zip writes a tar entry's name bytes as they are.
    const QByteArray bad("Mod/cfg/a\xff"
                         "b.cfg");
    const QString tree = downloads.path("badtree");
    QDir().mkpath(tree + "/Mod/cfg");
    const QByteArray badPath = QFile::encodeName(tree) + '/' + bad;
    const int fd = ::open(badPath.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QProcess tar;
    tar.start("tar", {"-cf", downloads.path("badname.7z"), "-C", tree, "Mod"});
    ASSERT_TRUE(tar.waitForFinished());
    // Only the 7-Zip path is tried here.
    useSevenZip();
    EXPECT_FALSE(install(downloads.path("badname.7z")));
    EXPECT_TRUE(errorText().contains("not valid text")) << errorText().toStdString();
    expectNothingStaged("7-Zip, invalid name");
    RemoveFolderTree(tree); // the temporary folder's own clean-up works on decoded names

    // Finishing an installation removes whatever the staging root holds.
    const QByteArray root = QFile::encodeName(stagingRoot());
    // The staging root is then filled by hand with a folder and a file whose names are invalid
    // bytes, and the folder is made read-only, so removal must cope with names that do not decode
    // and with a folder that refuses changes.
    QDir().mkpath(stagingRoot() + "pack/Mod");
    const QByteArray weirdDir = root + "pack/\xfe\xfd";
    ASSERT_EQ(::mkdir(weirdDir.constData(), 0755), 0);
    const int fd2 = ::open((weirdDir + "/\xff.txt").constData(), O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(fd2, 0);
    ::close(fd2);
    ::chmod(weirdDir.constData(), 0555); // read-only folder, too
    installer->EnableInstallManager();
    // The install manager must be enabled, and its question answered Ok, before finishing removes
    // the staging root.
    prompter.answers = {Btn::Ok};
    installer->finishInstalling();
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

TEST_F(ArchiveBadInputTest, AFullDiskIsAnErrorWithTheSystemsReasonAndNothingStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // A game folder on a 2 MiB disk, and an archive that unpacks to 3 MiB of
    // data that does not compress (half of the file would land as zeros if a
    // failed write went unnoticed).
    QTemporaryDir small;
    // size=2m caps the tmpfs at 2 MiB; the mount fails without root or where mounting is not
    // allowed, and the test is skipped.
    if (::mount("tmpfs", QFile::encodeName(small.path()).constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    // Detaches the mount when the test leaves its scope, even through a failed assertion;
    // MNT_DETACH lets it go while files are still open.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{small.path()};
    QDir().mkpath(small.path() + "/tf/custom_info");
    QDir().mkpath(small.path() + "/tf/custom");
    // The game and mod paths point into the small disk, so staging lands there and runs out of
    // room.
    state.GameFolder = small.path();
    state.FCustomPath = small.path() + "/tf/custom/";
    state.FInfoPath = small.path() + "/tf/custom_info/";

    // 3 MiB of seeded random bytes, which neither ZIP nor 7z can shrink, so the unpacked file
    // cannot fit on 2 MiB.
    QByteArray noise(3 << 20, Qt::Uninitialized);
    QRandomGenerator gen(11);
    for (auto &b : noise)
        b = static_cast<char>(gen.bounded(256));
    writeZip(downloads.path("bomb.zip"), {{"Big/materials/noise.vtf", noise}});
    const QString tree = downloads.path("bombtree");
    writeTree(tree, {{"Big/materials/noise.vtf", noise}});
    // The same data is packed as 7z from a tree, so both formats meet the same full disk.
    packWithSevenZip(tree, downloads.path("bomb.7z"));

    for (bool with7z : {false, true}) {
        sevenZip = with7z ? sevenZipProgram() : QString();
        for (const char *file : {"bomb.zip", "bomb.7z"}) {
            const std::string label = std::string(file) + (with7z ? " 7-Zip" : " built-in");
            prompter.shown.clear();
            host.calls.clear();
            EXPECT_FALSE(install(downloads.path(file))) << label;
            EXPECT_TRUE(errorText().contains(QDir::toNativeSeparators(downloads.path(file))))
                << errorText().toStdString();
            // Either wording is accepted, since the two extractors may word the failure
            // differently.
            EXPECT_TRUE(errorText().contains("No space left on device", Qt::CaseInsensitive) ||
                        errorText().contains("not enough space", Qt::CaseInsensitive))
                << label << ": " << errorText().toStdString();
            // The staging root lives on the small disk here, hence state.stagingRoot() and not the
            // fixture's default.
            EXPECT_FALSE(QFileInfo::exists(state.stagingRoot())) << label;
            EXPECT_FALSE(state.FInstalling);
        }
    }
}
