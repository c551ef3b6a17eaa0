#include "catalogue/BackgroundIndex.h"

#include <QThread>

namespace catalogue {

// One read: what it reads, and what it found. The worker gets copies of the
// records, so that the window may change its own records meanwhile.
struct BackgroundIndex::Job {
    GameFolders folders;
    QList<KestrelModPtr> records;
    QList<KestrelModPtr> copies;
    ContentIndex index;
    ConflictReport report;
    int read = 0;
};

BackgroundIndex::BackgroundIndex(QObject *parent) : QObject(parent) {}

BackgroundIndex::~BackgroundIndex()
{
    if (m_running) {
        m_running->wait();
        delete m_running;
    }
}

void BackgroundIndex::refresh(const GameFolders &folders, const QList<KestrelModPtr> &mods)
{
    auto job = std::make_unique<Job>();
    job->folders = folders;
    job->records = mods;
    job->copies.reserve(mods.size());
    for (const KestrelModPtr &mod : mods)
        job->copies.append(mod ? std::make_shared<KestrelMod>(*mod) : nullptr);
    if (m_running) {
        m_waiting = std::move(job);
        return;
    }
    start(std::move(job));
}

void BackgroundIndex::start(std::unique_ptr<Job> job)
{
    // The worker starts from the last index, so unchanged mods are not read
    // again; the copy shares its entries until the worker changes them.
    job->index = m_index;
    m_job = std::move(job);
    Job *work = m_job.get();
    m_running = QThread::create([work] {
        work->read = work->index.update(work->folders, work->copies);
        work->report = findConflicts(work->index, work->copies);
    });
    connect(m_running, &QThread::finished, this, &BackgroundIndex::finish);
    m_running->start(QThread::LowPriority);
}

void BackgroundIndex::finish()
{
    m_running->wait();
    m_running->deleteLater();
    m_running = nullptr;
    std::unique_ptr<Job> job = std::move(m_job);

    // The report names the worker's copies: name the records instead.
    QHash<const KestrelMod *, KestrelModPtr> recordOf;
    recordOf.reserve(job->copies.size());
    for (qsizetype i = 0; i < job->copies.size(); ++i)
        if (job->copies[i])
            recordOf.insert(job->copies[i].get(), job->records[i]);
    auto toRecord = [&](KestrelModPtr &mod) { mod = recordOf.value(mod.get()); };
    m_entryOf.clear();
    for (int i = 0; i < job->report.mods.size(); ++i) {
        ModConflicts &entry = job->report.mods[i];
        toRecord(entry.mod);
        for (ModOverlap &overlap : entry.overrides)
            toRecord(overlap.mod);
        for (ModOverlap &overlap : entry.overriddenBy)
            toRecord(overlap.mod);
        m_entryOf.insert(entry.mod->Name, i);
    }
    for (ConflictingFile &file : job->report.files) {
        toRecord(file.winner);
        for (KestrelModPtr &loser : file.losers)
            toRecord(loser);
    }
    m_index = std::move(job->index);
    m_report = std::move(job->report);
    m_lastRead = job->read;
    if (m_waiting)
        start(std::move(m_waiting));
    emit updated();
}

const ModConflicts *BackgroundIndex::conflictsOf(const KestrelMod &mod) const
{
    if (!mod.Enabled)
        return nullptr;
    const auto found = m_entryOf.constFind(mod.Name);
    return found == m_entryOf.cend() ? nullptr : &m_report.mods[*found];
}

} // namespace catalogue
