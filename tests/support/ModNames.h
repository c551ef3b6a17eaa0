#pragma once

#include "catalogue/KestrelMod.h"

#include <QList>
#include <QStringList>

// The names of mod records in their order, for comparing lists of mods.
inline QStringList namesOf(const QList<catalogue::KestrelModPtr> &mods)
{
    QStringList names;
    for (const catalogue::KestrelModPtr &mod : mods)
        names << mod->Name;
    return names;
}
