/*
 * Provides the file-system steps the catalogue builds on: moves that refuse to replace, a move
 * that replaces a file, moves to the trash, and copies staged beside their target and synced
 * before they take its name. It also removes trees and cleans up the ".kestrel-" leftovers these
 * steps leave when they are cut short. Every move that refuses to replace goes through
 * moveNoReplace, which also carries the test hook that ends the process after a set number of
 * moves. Failures come back as Status values whose text names the paths with native separators.
 */
#include "core/FileOps.h"
#include "core/Job.h"

#include "core/CheckedWrite.h"
#include "core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <system_error>

namespace core {

namespace fs = std::filesystem;

namespace {

// Removes everything under folder depth first and ignores each error, so one stuck entry does not
// stop the rest; symlink_status keeps a link to a folder from being followed, so only the link
// itself goes.
void removeBelow(const fs::path &folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path child = it->path();
        std::error_code sec;
        const fs::file_type type = fs::symlink_status(child, sec).type();
        makeRemovable(child, type);
        if (type == fs::file_type::directory)
            removeBelow(child);
        std::error_code rec;
        fs::remove(child, rec);
    }
}

QString renameFailure(const QString &source, const QString &target, const std::error_code &ec)
{
    return QStringLiteral("Cannot move \"%1\" to \"%2\": %3")
        .arg(shownPath(source), shownPath(target), QString::fromLocal8Bit(ec.message().c_str()));
}

} // namespace

// Nothing there, or a status that cannot be read, counts as removed; otherwise the result is
// whether the path is gone afterwards.
bool removeTreeNative(const fs::path &path)
{
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (ec || type == fs::file_type::not_found)
        return true;
    if (type == fs::file_type::directory) {
        makeRemovable(path, type);
        removeBelow(path);
    }
    fs::remove(path, ec);
    return !fs::exists(fs::symlink_status(path, ec));
}

bool RemoveFolderTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    QString trimmed = path;
    // Trailing separators are dropped so the path names the entry itself, but a lone "/" is kept.
    while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\')))
        trimmed.chop(1);
    return removeTreeNative(nativePath(trimmed));
}

bool pathExists(const QString &path)
{
    // One lstat: every move asks this of both its paths, and a switch of mod
    // sets makes a thousand moves.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(nativePath(path), ec);
    // A broken symlink counts as existing, because the link's own status is read.
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

namespace {

// Fault injection for the tests of changes cut short: with
// KESTREL_KILL_AFTER_MOVES=n the process ends at once, running nothing more
// (as a kill would), right after its n-th move.
void endHereWhenAsked()
{
    // Read once per process; the counter counts the successful moves of every caller together, so
    // n=3 ends the process right after the third move.
    static const int killAfter = qEnvironmentVariableIntValue("KESTREL_KILL_AFTER_MOVES");
    static int moves = 0;
    if (killAfter > 0 && ++moves >= killAfter)
        std::_Exit(137);
}

Status moveNoReplaceOnce(const QString &source, const QString &target)
{
    // Where the system can refuse to replace in the rename itself, that one
    // call decides; the checks below only find the words for a refusal.
    std::error_code ec;
    // A path is never renamed onto itself; that case is reported below as an existing target.
    if (source != target && renameWithoutReplacing(nativePath(source), nativePath(target), ec))
        return Status::success();
    if (!pathExists(source))
        return Status::failure(QStringLiteral("\"%1\" does not exist.").arg(shownPath(source)));
    if (source == target || pathExists(target))
        return Status::failure(QStringLiteral("\"%1\" already exists.").arg(shownPath(target)));
    // A system error from the first attempt, once both paths are checked, is reported as it is;
    // without one, fs::rename is tried.
    if (ec)
        return Status::failure(renameFailure(source, target, ec));
    fs::rename(nativePath(source), nativePath(target), ec);
    return ec ? Status::failure(renameFailure(source, target, ec)) : Status::success();
}

} // namespace

Status moveNoReplace(const QString &source, const QString &target)
{
    Status moved = moveNoReplaceOnce(source, target);
    // Only successful moves count towards the kill hook, so a test ends right after a move that
    // was made.
    if (moved)
        endHereWhenAsked();
    return moved;
}

Status moveReplacingFile(const QString &source, const QString &target)
{
    if (!pathExists(source))
        return Status::failure(QStringLiteral("\"%1\" does not exist.").arg(shownPath(source)));
    if (source == target)
        return Status::failure(QStringLiteral("\"%1\" cannot replace itself.").arg(shownPath(source)));
    const QFileInfo t(target);
    // A symlink to a folder is not taken for a folder and may be replaced.
    if (t.isDir() && !t.isSymLink())
        return Status::failure(QStringLiteral("\"%1\" is a folder and is not replaced.").arg(shownPath(target)));
    std::error_code ec;
    fs::rename(nativePath(source), nativePath(target), ec);
    return ec ? Status::failure(renameFailure(source, target, ec)) : Status::success();
}

Status moveToTrash(const QString &path, QString *pathInTrash)
{
    if (!pathExists(path))
        return Status::failure(QStringLiteral("\"%1\" does not exist.").arg(shownPath(path)));
    const auto refused = [&](const QString &why) {
        return Status::failure(QStringLiteral("\"%1\" cannot go to the trash: %2").arg(shownPath(path), why));
    };
    const QString problem = userTrashProblem(path);
    if (!problem.isEmpty())
        return refused(problem);
    QFile file(path);
    if (file.moveToTrash()) {
        // After a successful moveToTrash, the QFile names the file's new path in the trash, which
        // checkTrashRecord and pathInTrash use.
        if (const Status recorded = checkTrashRecord(path, file.fileName()); !recorded)
            return refused(recorded.why());
        if (pathInTrash)
            *pathInTrash = file.fileName();
        return Status::success();
    }
    const QString why = file.errorString();
    return refused(why.isEmpty() ? QStringLiteral("there is no trash for it") : why);
}

Status copyNoReplace(const QString &source, const QString &target, JobControl *job)
{
    if (!QFileInfo(source).isFile())
        return Status::failure(QStringLiteral("\"%1\" is no file.").arg(shownPath(source)));
    if (pathExists(target))
        return Status::failure(QStringLiteral("\"%1\" already exists.").arg(shownPath(target)));
    const auto failed = [&](const QString &why) {
        return Status::failure(
            QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(shownPath(source), shownPath(target), why));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    // Written beside the target, on the disk before it takes the target's
    // name, so the target is never half a copy. Unbuffered, so that each
    // write meets the disk's answer (Qt's copy loses the reason of a short one).
    QString part;
    // Picks the first free "target.kestrel-N.part", starting with N = 1.
    for (int n = 1; part.isEmpty() || pathExists(part); ++n)
        part = target + QStringLiteral(".kestrel-%1.part").arg(n);
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return failed(out.errorString());
    Status written = Status::success();
    const qint64 total = in.size();
    const QString copying = QStringLiteral("Copying %1...").arg(QFileInfo(source).fileName());
    qint64 copied = 0;
    // Copies in 1 MiB blocks until the source ends or a read or write fails; cancellation is
    // checked before each block and removes the partial file.
    while (written) {
        if (job && job->cancelled()) {
            out.close();
            QFile::remove(part);
            return Status::failure(QStringLiteral("Cancelled."));
        }
        const QByteArray block = in.read(1 << 20);
        if (in.error() != QFileDevice::NoError)
            written = Status::failure(in.errorString());
        else if (block.isEmpty())
            break;
        else
            written = writeAll(out, block);
        // Progress counts the bytes read so far against the size found at the start.
        copied += block.size();
        if (job)
            job->progress(copied, total, copying);
    }
    // Permissions, the disk sync and a clean close must all succeed before the part file may take
    // the target's name.
    if (written && !out.setPermissions(in.permissions()))
        written = Status::failure(out.errorString());
    if (written)
        written = syncToDisk(out);
    out.close();
    if (written && out.error() != QFileDevice::NoError)
        written = Status::failure(out.errorString());
    // A failure before the final move is worded with both paths; the part file is removed on any
    // failure, a refused final move included.
    const Status copiedIn = written ? moveNoReplace(part, target) : failed(written.why());
    if (!copiedIn)
        QFile::remove(part);
    return copiedIn;
}

QString asidePath(const QString &path)
{
    // Example: "a.vpk" gives "a.vpk.kestrel-old", then "a.vpk.kestrel-old2" and
    // "a.vpk.kestrel-old3" while the earlier names exist.
    QString aside = path + QStringLiteral(".kestrel-old");
    for (int n = 2; pathExists(aside); ++n)
        aside = path + QStringLiteral(".kestrel-old%1").arg(n);
    return aside;
}

namespace {

// The leftover shapes, with the name they belong to as the first capture.
const QRegularExpression &leftoverShape()
{
    // Example: "a.vpk.kestrel-old2" and "a.vpk.kestrel-3.part" both capture "a.vpk"; the match is
    // case-sensitive.
    static const QRegularExpression shape(
        QStringLiteral("^(.+)\\.kestrel-(?:old\\d*|unpack\\d*|part|tmp|\\d+\\.part)$"));
    return shape;
}

// True when both are regular files with the same bytes.
bool sameFileBytes(const QString &a, const QString &b)
{
    const QFileInfo ia(a), ib(b);
    if (!ia.isFile() || ia.isSymLink() || !ib.isFile() || ib.isSymLink() || ia.size() != ib.size())
        return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    // The sizes already match, so reading both files in step and finding fb at its end means the
    // bytes are the same.
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(kChunk);
        if (ca.isEmpty() || ca != fb.read(kChunk))
            return false;
    }
    return fb.atEnd();
}

} // namespace

bool isKestrelLeftover(const QString &name)
{
    return leftoverShape().match(name).hasMatch();
}

QString reservedNameProblem(const QString &name)
{
    // Also tested in lower case, so "a.KESTREL-OLD" is refused as well.
    if (!isKestrelLeftover(name) && !isKestrelLeftover(name.toLower()))
        return {};
    return QStringLiteral("ends like a file Kestrel leaves while it works (\".kestrel-old\", \".kestrel-part\"...), "
                          "which it would clean away");
}

QStringList cleanLeftovers(const QString &folder)
{
    static const QRegularExpression oldVersion(QStringLiteral("^(.+)\\.kestrel-old\\d*$"));
    QStringList done;
    const QStringList names = QDir(folder).entryList(kAllEntries);
    // Each leftover is handled once: an old version whose original is gone is moved back to its
    // name, one with the original's exact bytes is deleted, and anything else goes to the trash
    // rather than being deleted outright.
    for (const QString &name : names) {
        const QRegularExpressionMatch leftover = leftoverShape().match(name);
        if (!leftover.hasMatch())
            continue;
        const QString path = folder + name;
        const QString original = folder + leftover.captured(1);
        if (oldVersion.match(name).hasMatch() && !pathExists(original)) {
            if (moveNoReplace(path, original))
                done << name;
            continue;
        }
        if (sameFileBytes(path, original)) {
            if (QFile::remove(path))
                done << name;
            continue;
        }
        if (moveToTrash(path))
            done << name;
    }
    // Returns the names of the leftovers handled, for the log.
    return done;
}

QString existingNameIgnoringCase(const QString &folder, const QString &name)
{
    // An exact match on disk wins; otherwise the result is the first listed entry that is equal in
    // any case, or empty when there is none.
    if (QFileInfo::exists(folder + u'/' + name))
        return name;
    const QStringList names = QDir(folder).entryList(kAllEntries);
    for (const QString &entry : names)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

} // namespace core
