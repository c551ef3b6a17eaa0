/*
 * Rescans both mod folders into the shared state, then signals every view to find its mods again
 * by name.
 */
#include "catalogue/ModCatalogue.h"

#include "catalogue/ModScan.h"

namespace catalogue {

ModCatalogue::ModCatalogue(AppState &state, QObject *parent) : QObject(parent), m_state(state) {}

QStringList ModCatalogue::rescan()
{
    const QStringList problems = ScanModFolders(m_state);
    // Emitted only after the scan has finished, so views read the new FModList records.
    emit changed();
    return problems;
}

} // namespace catalogue
