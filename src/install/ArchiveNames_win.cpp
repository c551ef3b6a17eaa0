#include "install/ArchiveNames.h"

#include <QDir>

#include <archive_entry.h>

namespace install {

struct Utf8NamesScope::State {};

// Windows hands libarchive wide-character names; no locale is involved.
Utf8NamesScope::Utf8NamesScope() = default;
Utf8NamesScope::~Utf8NamesScope() = default;

bool archiveNamePartUnsafeHere(const QString &part)
{
    return part.contains(u':');
}

void setTargetPath(archive_entry *entry, const QString &path)
{
    archive_entry_copy_pathname_w(entry, reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
}

} // namespace install
