/*
 * Finds a record by exact name or title, testing the records in list order.
 */
#include "catalogue/TModList.h"

namespace catalogue {

KestrelModPtr TModList::FindMod(const QString &text) const
{
    for (const auto &mod : m_items) {
        if (mod->Name == text || mod->Title == text)
            return mod;
    }
    return nullptr;
}

} // namespace catalogue
