#pragma once

#include "catalogue/ContentIndex.h"
#include "catalogue/GameFolders.h"
#include "catalogue/KestrelMod.h"
#include "catalogue/LoadOrder.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <memory>

class QThread;

// Keeps a content index and the conflicts between the enabled mods up to date
// without holding up the window: each refresh reads the mods on a worker
// thread and hands the results back on the thread that asked.

namespace catalogue {

class BackgroundIndex : public QObject {
    Q_OBJECT
public:
    explicit BackgroundIndex(QObject *parent = nullptr);
    // Waits for a running read to end (reads are never cut off half-way).
    ~BackgroundIndex() override;

    // Starts bringing the index up to date with mods, read in the given
    // custom and disabled folders. While a read runs, the request waits and
    // runs after it; a newer request replaces a waiting one.
    void refresh(const GameFolders &folders, const QList<KestrelModPtr> &mods);

    bool busy() const { return m_running != nullptr; }
    // No read runs and none waits: what is shown is the last request's.
    bool idle() const { return !m_running && !m_waiting; }

    // The results of the last finished read. Conflicts name the records given
    // to that refresh; conflictsOf finds an enabled mod's entry by its name,
    // so records of a later scan find theirs until the next read ends.
    const ContentIndex &index() const { return m_index; }
    const ConflictReport &conflicts() const { return m_report; }
    const ModConflicts *conflictsOf(const KestrelMod &mod) const;
    // How many mods the last finished read had to read (the others were
    // unchanged).
    int lastRead() const { return m_lastRead; }

signals:
    // A read finished: index(), conflicts() and lastRead() are new.
    void updated();

private:
    struct Job;
    void start(std::unique_ptr<Job> job);
    void finish();

    ContentIndex m_index;
    ConflictReport m_report;
    QHash<QString, int> m_entryOf; // enabled mod's name -> its place in m_report.mods
    int m_lastRead = 0;
    QThread *m_running = nullptr;
    std::unique_ptr<Job> m_job;     // the running one
    std::unique_ptr<Job> m_waiting; // the next one
};

} // namespace catalogue
