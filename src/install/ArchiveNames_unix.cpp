/*
 * Unix side of reading archive entry names: while a scope lives, only the calling thread uses a
 * UTF-8 character set, and target paths go in as file-system bytes.
 */
#include "install/ArchiveNames.h"

#include <QFile>

#include <archive_entry.h>

#include <clocale>
#include <locale.h>

namespace install {

struct Utf8NamesScope::State {
    locale_t locale = nullptr;
    locale_t previous = nullptr;
};

Utf8NamesScope::Utf8NamesScope() : m_state(std::make_unique<State>())
{
    // C.UTF-8 first, then en_US.UTF-8; with neither, the thread's locale stays and the destructor
    // has nothing to restore.
    m_state->locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!m_state->locale)
        m_state->locale = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
    if (m_state->locale)
        m_state->previous = uselocale(m_state->locale);
}

Utf8NamesScope::~Utf8NamesScope()
{
    if (m_state->locale) {
        uselocale(m_state->previous);
        freelocale(m_state->locale);
    }
}

bool archiveNamePartUnsafeHere(const QString &)
{
    return false;
}

void setTargetPath(archive_entry *entry, const QString &path)
{
    archive_entry_copy_pathname(entry, QFile::encodeName(path).constData());
}

} // namespace install
