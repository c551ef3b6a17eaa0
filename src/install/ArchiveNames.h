#pragma once

#include <QString>

#include <memory>

struct archive_entry;

namespace install {

// The parts of reading archive entry names that differ between Windows and
// Linux (ArchiveNames_win.cpp, ArchiveNames_unix.cpp).

// libarchive converts entry names to the C library's character set; in the
// plain "C" locale a non-ASCII name then comes back as nothing at all. For
// the life of this object the calling thread reads names as UTF-8 (the
// process-wide locale stays as it is). Nothing to do on Windows.
class Utf8NamesScope {
public:
    Utf8NamesScope();
    ~Utf8NamesScope();
    Utf8NamesScope(const Utf8NamesScope &) = delete;
    Utf8NamesScope &operator=(const Utf8NamesScope &) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// True when one folder or file name of an entry would mean more than a name
// on this system (on Windows a ':' opens an alternate data stream or names a
// device).
bool archiveNamePartUnsafeHere(const QString &part);

// Sets where an entry is written, in the form the system opens directly, so
// that no locale conversion can lose a non-ASCII name.
void setTargetPath(archive_entry *entry, const QString &path);

} // namespace install
