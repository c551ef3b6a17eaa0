/*
 * Builds the inputs and harness for the installer tests: archives written with libarchive or the
 * 7-Zip program, plain folder trees, and an InstallFixture. SetUp points an AppState at a
 * temporary game, builds an Installer over the scripted prompter and recording host, and swaps its
 * 7-Zip lookup for one the test controls. The other fixture methods read back the installer's rows
 * and what the prompter showed, sorted or joined into strings, so a test can check them in one
 * assertion.
 */
#include "InstallTestSupport.h"

#include "core/HandlerGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>

using namespace core;
using namespace catalogue;
using namespace install;

namespace {

// Shared by writeZip and writeTar: the caller picks the format on the handle, and this opens the
// file and writes every entry. A failed ASSERT here returns from this helper only, so the caller
// still frees the handle.
void writeEntries(archive *a, const QString &path, const QList<ArchiveEntry> &entries)
{
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ArchiveEntry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.kind) {
        case ArchiveEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, e.data.size());
            break;
        case ArchiveEntry::Dir:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink_utf8(entry, e.link.toUtf8().constData());
            break;
        // A hard link is typed as a regular file with no size, so its header carries only the link
        // name and no data follows.
        case ArchiveEntry::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_hardlink_utf8(entry, e.link.toUtf8().constData());
            break;
        }
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        // Only regular files with bytes get a data block; an empty file is just its header.
        if (e.kind == ArchiveEntry::File && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), static_cast<size_t>(e.data.size()));
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
}

} // namespace

// Writes each entry to a ZIP with deflate compression and UTF-8 names, then frees the libarchive
// handle.
void writeZip(const QString &path, const QList<ArchiveEntry> &entries)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression=deflate,zip:hdrcharset=UTF-8");
    writeEntries(a, path, entries);
    archive_write_free(a);
}

void writeTar(const QString &path, const QList<ArchiveEntry> &entries, const char *filter)
{
    archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    // A null or empty filter writes a plain tar. An unknown filter is only an EXPECT failure, so
    // the entries are still written.
    if (filter && *filter) {
        EXPECT_EQ(archive_write_add_filter_by_name(a, filter), ARCHIVE_OK) << archive_error_string(a);
    }
    writeEntries(a, path, entries);
    archive_write_free(a);
}

// Prefers 7zz and falls back to 7z; returns an empty text when neither is on the PATH.
QString sevenZipProgram()
{
    QString p = QStandardPaths::findExecutable(QStringLiteral("7zz"));
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(QStringLiteral("7z"));
    return p;
}

void writeTree(const QString &folder, const QList<ArchiveEntry> &entries)
{
    for (const ArchiveEntry &e : entries) {
        const QString path = folder + u'/' + e.name;
        if (e.kind == ArchiveEntry::Dir) {
            QDir().mkpath(path);
            continue;
        }
        // Only files and folders can be laid out here; a link entry fails the test.
        ASSERT_EQ(e.kind, ArchiveEntry::File);
        // QFile does not create folders, so the parent path is made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(e.data);
    }
}

void packWithSevenZip(const QString &folder, const QString &archive, const QStringList &options)
{
    const QString program = sevenZipProgram();
    ASSERT_FALSE(program.isEmpty()) << "7-Zip (Debian package 7zip) is needed for this test";
    QProcess p;
    p.setWorkingDirectory(folder);
    // Running in folder and adding "." packs the folder's contents, not the folder itself. The
    // -bso0 and -bsp0 switches silence 7-Zip's normal output and progress.
    p.start(program, QStringList{QStringLiteral("a"), QStringLiteral("-bso0"), QStringLiteral("-bsp0")} + options +
                         QStringList{archive, QStringLiteral(".")});
    // Gives up after 60 seconds.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void InstallFixture::SetUp()
{
    state.GameFolder = game.root();
    state.FCustomPath = game.custom();
    state.FDisabledPath = game.disabled();
    state.FInfoPath = game.info();
    // The install paths are checked by the names as they arrive; lower-casing
    // on install has cases of its own that turn it on.
    state.FLowerCaseOnInstall = false;
    installer = std::make_unique<Installer>(state, prompter, host);
    // The lambda reads sevenZip at each lookup, so useSevenZip can be called after SetUp, as long
    // as it comes before the install that needs it. sevenZipLookups lets a test check whether the
    // installer asked at all.
    installer->setSevenZipLocator([this] {
        ++sevenZipLookups;
        return sevenZip;
    });
}

void InstallFixture::useSevenZip()
{
    sevenZip = sevenZipProgram();
    ASSERT_FALSE(sevenZip.isEmpty()) << "7-Zip (Debian package 7zip) is needed for this test";
}

QStringList InstallFixture::rowTitles() const
{
    QStringList out;
    // Sorted, so tests need not depend on the installer's row order.
    for (const KestrelModPtr &m : installer->rows())
        out << m->Title;
    out.sort();
    return out;
}

KestrelModPtr InstallFixture::row(const QString &title) const
{
    for (const KestrelModPtr &m : installer->rows())
        if (m->Title == title)
            return m;
    return nullptr;
}

QString InstallFixture::lastShown() const
{
    if (prompter.shown.empty())
        return {};
    return prompter.shown.back().caption + u'|' + prompter.shown.back().text;
}

QStringList InstallFixture::shownBoxes() const
{
    QStringList out;
    for (const auto &s : prompter.shown)
        out << s.kind + u':' + s.caption + u'|' + s.text;
    return out;
}

bool InstallFixture::install(const QString &file)
{
    // Queues one Ok for the installer's question. runGuarded turns a thrown error into an "error"
    // box, which errorText then reads.
    prompter.answers.push_back(Prompter::Ok);
    return runGuarded(prompter, [&] { installer->InstallFile(file); });
}

QString InstallFixture::errorText() const
{
    const QStringList errors = prompter.textsOf("error");
    return errors.isEmpty() ? QString() : errors.last();
}
