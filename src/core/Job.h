#pragma once

#include "core/KestrelError.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace core {

// Thrown inside a job once the user pressed Cancel; the job has put the disk
// back as it was before it ends this way. Nothing to report.
class JobCancelled : public KestrelError {
public:
    JobCancelled() : KestrelError(QStringLiteral("Cancelled.")) {}
};

// What a long job sees of whoever runs it: whether Cancel was pressed, and a
// place to report how far it is. Every call is safe from any thread.
class JobControl {
public:
    virtual ~JobControl() = default;
    virtual bool cancelled() const = 0;
    // done of total (total <= 0: not known), and what is being worked on.
    virtual void progress(qint64 done, qint64 total, const QString &text) = 0;
    // Off for a step that cannot stop half-way without losing the user's
    // files: Cancel is then not offered until it is switched on again.
    virtual void setCancellable(bool cancellable) = 0;

    void throwIfCancelled() const
    {
        if (cancelled())
            throw JobCancelled();
    }
};

using JobWork = std::function<void(JobControl &)>;

// Runs long work (unpacking, packing, copying, exporting, downloading) off the
// window's thread. run() returns once the work has ended and throws here what
// the work threw, so that callers read as plain sequential code; questions to
// the user are asked by the caller before or after a job, never inside one.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual void run(const QString &title, const JobWork &work) = 0;
};

// The state a runner shares with the job's thread.
class SharedJobControl : public JobControl {
public:
    bool cancelled() const override { return m_cancelled.load(); }
    void progress(qint64 done, qint64 total, const QString &text) override;
    void setCancellable(bool cancellable) override { m_cancellable.store(cancellable); }

    void cancel() { m_cancelled.store(true); }
    bool cancellable() const { return m_cancellable.load(); }
    struct Snapshot {
        qint64 done = 0;
        qint64 total = 0;
        QString text;
        int serial = 0; // grows with every report
    };
    Snapshot snapshot() const;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_cancellable{true};
    mutable std::mutex m_mutex;
    Snapshot m_last;
};

// Runs each job on a thread of its own and blocks the caller until it ends:
// for tests and for callers without a window. cancelWhen, when set, is asked
// on every progress report and cancels the job once it says yes.
class ThreadJobRunner : public JobRunner {
public:
    std::function<bool(const SharedJobControl::Snapshot &)> cancelWhen;
    void run(const QString &title, const JobWork &work) override;
};

// The runner used where no window provides one.
JobRunner &defaultJobRunner();

} // namespace core
