#include "catalogue/LoadOrder.h"

#include "catalogue/LinuxNames.h"
#include "catalogue/SplitPackage.h"

#include <QHash>

#include <algorithm>

namespace catalogue {

QString loadOrderName(const KestrelMod &mod)
{
    const QString base = mod.IsFolder ? QString() : splitDirBase(mod.Name);
    return (base.isEmpty() ? mod.Name : base + QStringLiteral(".vpk")).toLower();
}

bool gameMounts(const KestrelMod &mod)
{
    if (!mod.Enabled || mod.MissingDir)
        return false;
    return mod.LinuxNameProblem.isEmpty() || !hasCapitals(mod.Name);
}

QList<KestrelModPtr> loadOrder(const QList<KestrelModPtr> &mods)
{
    struct Keyed {
        QByteArray key;
        QByteArray exact;
        KestrelModPtr mod;
    };
    std::vector<Keyed> keyed;
    for (const KestrelModPtr &mod : mods)
        if (mod && gameMounts(*mod))
            keyed.push_back({loadOrderName(*mod).toUtf8(), mod->Name.toUtf8(), mod});
    // QByteArray compares bytes as unsigned: UTF-8 byte order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return a.key != b.key ? a.key < b.key : a.exact < b.exact; });
    QList<KestrelModPtr> ordered;
    ordered.reserve(static_cast<qsizetype>(keyed.size()));
    for (Keyed &k : keyed)
        ordered.append(std::move(k.mod));
    return ordered;
}

const ModConflicts *ConflictReport::find(const KestrelMod &mod) const
{
    for (const ModConflicts &entry : mods)
        if (entry.mod.get() == &mod)
            return &entry;
    return nullptr;
}

QList<ConflictingFile> ConflictReport::filesOf(const KestrelMod &mod) const
{
    QList<ConflictingFile> found;
    for (const ConflictingFile &file : files) {
        bool involved = file.winner->Name == mod.Name;
        for (qsizetype i = 0; i < file.losers.size() && !involved; ++i)
            involved = file.losers[i]->Name == mod.Name;
        if (involved)
            found.append(file);
    }
    return found;
}

int loadedModCount(const QList<KestrelModPtr> &mods)
{
    int count = 0;
    for (const KestrelModPtr &mod : mods)
        count = std::max(count, mod->LoadOrder);
    return count;
}

bool hasLoadOrderNeighbour(const KestrelMod &mod, bool earlier, int loaded)
{
    if (!mod.Enabled || mod.LoadOrder <= 0)
        return false;
    return earlier ? mod.LoadOrder > 1 : mod.LoadOrder < loaded;
}

namespace {

// A pair of load-order positions, the earlier in the high half, so that
// sorting the keys puts them in load order of the earlier, then the later.
quint64 pairKey(int earlier, int later)
{
    return (quint64(quint32(earlier)) << 32) | quint32(later);
}

ConflictState stateOf(const ModConflicts &entry, int fileCount)
{
    if (entry.overrides.isEmpty() && entry.overriddenBy.isEmpty())
        return ConflictState::None;
    if (entry.filesLost == 0)
        return ConflictState::WinsAll;
    return entry.filesLost == fileCount ? ConflictState::LosesAll : ConflictState::LosesSome;
}

} // namespace

ConflictReport findConflicts(const ContentIndex &index, const QList<KestrelModPtr> &mods)
{
    ConflictReport report;
    const QList<KestrelModPtr> ordered = loadOrder(mods);
    QList<const ModContents *> contents;
    qsizetype total = 0;
    for (const KestrelModPtr &mod : ordered) {
        contents.append(index.contents(*mod));
        total += contents.last() ? contents.last()->paths.size() : 0;
    }

    // Game path -> the load-order positions of the mods the game could take
    // it from; mods are added in load order, so each list is in load order too.
    QHash<QString, QList<int>> holders;
    holders.reserve(total);
    QList<int> counted(ordered.size(), 0);
    for (int m = 0; m < ordered.size(); ++m) {
        if (!contents[m])
            continue;
        // Only a record made where names are case sensitive carries a problem.
        const bool caseSensitive = !ordered[m]->LinuxNameProblem.isEmpty();
        const QStringList &unfound = contents[m]->capitalPaths;
        for (const QString &path : contents[m]->paths) {
            if (!gameReadsPath(path) || (caseSensitive && std::binary_search(unfound.cbegin(), unfound.cend(), path)))
                continue;
            holders[path].append(m);
            ++counted[m];
        }
    }

    // Paths with the same holders count the same for every pair of them:
    // mods sharing many files share them mostly as whole sets, so the pairs
    // are counted once per set rather than once per path.
    QHash<QList<int>, int> sets;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        const QList<int> &held = it.value();
        if (held.size() < 2)
            continue;
        ++sets[held];
        ConflictingFile file{it.key(), ordered[held[0]], {}};
        for (int i = 1; i < held.size(); ++i)
            file.losers.append(ordered[held[i]]);
        report.files.append(std::move(file));
    }
    // The game takes each of these paths from the first holder: it overrides
    // every other holder, and the others do not meet on that path.
    QHash<quint64, int> shared;
    QList<int> lost(ordered.size(), 0), won(ordered.size(), 0);
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        const QList<int> &held = it.key();
        won[held[0]] += it.value();
        for (int i = 1; i < held.size(); ++i) {
            lost[held[i]] += it.value();
            shared[pairKey(held[0], held[i])] += it.value();
        }
    }
    std::sort(report.files.begin(), report.files.end(),
              [](const ConflictingFile &a, const ConflictingFile &b) { return a.path < b.path; });

    for (int m = 0; m < ordered.size(); ++m)
        report.mods.append(ModConflicts{ordered[m], {}, {}, lost[m], won[m], ConflictState::None});
    // Pairs by earlier position, then later: both lists come out in load order.
    QList<quint64> pairs = shared.keys();
    std::sort(pairs.begin(), pairs.end());
    for (const quint64 pair : pairs) {
        const int earlier = int(pair >> 32), later = int(pair & 0xffffffffu);
        const int files = shared.value(pair);
        report.mods[earlier].overrides.append({ordered[later], files});
        report.mods[later].overriddenBy.append({ordered[earlier], files});
    }
    for (int m = 0; m < ordered.size(); ++m)
        report.mods[m].state = stateOf(report.mods[m], counted[m]);
    return report;
}

} // namespace catalogue
