/*
 * Implements the shared progress and cancel state and a runner that runs each job on a thread of
 * its own while the caller waits. The work sees a WatchedControl, which passes each report on to
 * the SharedJobControl and, while Cancel is allowed, asks cancelWhen whether to set the cancel
 * flag; the work notices the flag at its next cancelled() check. An exception thrown by the work
 * is carried back and thrown again on the caller's thread.
 */
#include "core/Job.h"

#include <exception>
#include <thread>

namespace core {

void SharedJobControl::progress(qint64 done, qint64 total, const QString &text)
{
    const std::lock_guard lock(m_mutex);
    m_last.done = done;
    m_last.total = total;
    m_last.text = text;
    ++m_last.serial;
}

SharedJobControl::Snapshot SharedJobControl::snapshot() const
{
    // Copies all four fields under the same lock that progress() takes, so a reader never sees one
    // report's done with another report's text.
    const std::lock_guard lock(m_mutex);
    return m_last;
}

namespace {

// Reports progress on to the runner's control and cancels when asked to.
class WatchedControl : public JobControl {
public:
    WatchedControl(SharedJobControl &shared, const std::function<bool(const SharedJobControl::Snapshot &)> &when)
        : m_shared(shared), m_when(when)
    {
    }
    bool cancelled() const override { return m_shared.cancelled(); }
    void progress(qint64 done, qint64 total, const QString &text) override
    {
        m_shared.progress(done, total, text);
        if (m_when && m_shared.cancellable() && m_when(m_shared.snapshot()))
            m_shared.cancel();
    }
    void setCancellable(bool cancellable) override { m_shared.setCancellable(cancellable); }

private:
    SharedJobControl &m_shared;
    // A reference, so cancelWhen is read again at every report; it outlives the control because
    // run() joins the worker before returning.
    const std::function<bool(const SharedJobControl::Snapshot &)> &m_when;
};

} // namespace

void ThreadJobRunner::run(const QString &title, const JobWork &work)
{
    (void)title;
    SharedJobControl shared;
    WatchedControl control(shared, cancelWhen);
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work(control);
        } catch (...) {
            // An exception escaping a std::thread's function would call std::terminate, so it is
            // kept here and thrown after the join.
            error = std::current_exception();
        }
    });
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

JobRunner &defaultJobRunner()
{
    static ThreadJobRunner runner;
    return runner;
}

} // namespace core
