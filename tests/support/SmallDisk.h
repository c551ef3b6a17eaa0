#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A small file system of the test's own (tmpfs), for showing what a full disk
// does. Mounting needs root: check mounted() and skip with whyNot() else.
//
//     SmallDisk disk(256 * 1024);
//     if (!disk.mounted())
//         GTEST_SKIP() << disk.whyNot().toStdString();
//     disk.fill(0);
class SmallDisk {
public:
    // inodes, when given, bounds how many files and folders it can hold.
    explicit SmallDisk(qint64 bytes, qint64 inodes = 0);
    ~SmallDisk(); // unmounts (lazily, so a file still open cannot keep it)
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    // The mount point, without a trailing "/".
    QString path() const { return m_dir.path(); }
    QString path(const QString &rel) const { return path() + u'/' + rel; }

    // Takes the free space but about leaveFree bytes (tmpfs counts whole
    // pages of 4 KiB) with a file named kFiller at the top. Returns whether
    // the disk is as asked.
    bool fill(qint64 leaveFree) const;
    qint64 freeBytes() const;
    // Takes every free inode with empty files named kFiller-1, kFiller-2...
    // at the top, so that no file or folder can be made. Returns whether
    // the system refused the next one for want of room.
    bool takeAllInodes() const;
    // Mounts it again read-only: nothing can be written, even by root.
    bool makeReadOnly() const;
    static constexpr const char *kFiller = "filler";

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};
