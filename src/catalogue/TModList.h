#pragma once

#include "catalogue/KestrelMod.h"

#include <vector>

namespace catalogue {

// Ordered list of mod records. Clearing drops the list's references only: a
// record lives on while a row, the editor or anyone else still holds it.
class TModList {
public:
    TModList() { m_items.reserve(255); }

    void Add(KestrelModPtr mod) { m_items.push_back(std::move(mod)); }
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const KestrelModPtr &operator[](int index) const { return m_items.at(static_cast<size_t>(index)); }

    // First record, in list order, whose Name equals text, else whose Title
    // does (exact, case-sensitive; the name is tested first for each record).
    KestrelModPtr FindMod(const QString &text) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<KestrelModPtr> m_items;
};

} // namespace catalogue
