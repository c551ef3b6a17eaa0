/*
 * Runs a job's work on a worker thread and shows its progress in a modal dialog only when the work
 * outlasts quietMs. DialogJobRunner::run starts the thread and waits. If the work is still going,
 * it builds a JobDialog over the same SharedJobControl and runs it until the thread's finished
 * signal calls finish. The dialog polls the control every 100 ms and redraws only when the
 * snapshot's serial changes. Cancel only raises the control's flag, and the dialog stays open
 * until the job ends. Any exception from the work is rethrown on the caller's thread after the
 * thread has been joined.
 */
#include "core/ui/JobDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace core {

// The control is held by reference, so it must outlive the dialog; run keeps it on its own stack
// for the dialog's whole life.
JobDialog::JobDialog(QWidget *parent, const QString &title, SharedJobControl &control, const QString &context)
    : QDialog(parent), m_control(control)
{
    setObjectName(QStringLiteral("JobDialog"));
    setWindowTitle(QStringLiteral("Kestrel"));
    setAccessibleName(title);
    setModal(true);
    setMinimumWidth(420);
    m_context = new QLabel(context, this);
    m_context->setObjectName(QStringLiteral("JobContext"));
    m_context->setAccessibleName(QStringLiteral("Work under way"));
    // An empty context hides its label, so no blank row appears above the title.
    m_context->setVisible(!context.isEmpty());
    m_label = new QLabel(title, this);
    m_label->setObjectName(QStringLiteral("JobText"));
    m_label->setAccessibleName(QStringLiteral("Work"));
    m_label->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("JobDetail"));
    m_detail->setAccessibleName(QStringLiteral("Working on"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setMinimumWidth(380);
    // An Ignored horizontal policy keeps long reported text from widening the dialog; refresh
    // elides the text to the label's current width instead.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("JobProgress"));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_bar->setRange(0, 0); // busy until the first report
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("JobCancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // The Cancel button, Esc and the close box all arrive at reject.
    connect(m_cancel, &QPushButton::clicked, this, &JobDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_context);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_detail);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    // The id is kept so timerEvent can tell this polling timer from any other timer.
    m_timer = startTimer(100);
}

void JobDialog::finish()
{
    // A reject that arrives after this closes the dialog instead of trying to cancel a job that
    // has already ended.
    m_finished = true;
    accept();
}

void JobDialog::reject()
{
    // The dialog stays until the job has put things back and ended.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // A job that cannot be cancelled, or a second press after cancelling, changes nothing, and the
    // dialog stays open.
    if (!m_control.cancellable() || m_control.cancelled())
        return;
    m_control.cancel();
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("Cancelling: putting back what was changed..."));
}

void JobDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer)
        refresh();
    QDialog::timerEvent(event);
}

void JobDialog::refresh()
{
    // Re-read on each tick because the job can change whether it is cancellable while it runs.
    m_cancel->setEnabled(m_control.cancellable() && !m_control.cancelled());
    const SharedJobControl::Snapshot now = m_control.snapshot();
    // Once the job is cancelled, the bar and detail keep their last values under the cancelling
    // text.
    if (now.serial == m_shownSerial || m_control.cancelled())
        return;
    m_shownSerial = now.serial;
    if (now.total > 0) {
        // Per mille, so that sizes past 2 GiB fit the bar's int range.
        m_bar->setRange(0, 1000);
        // Example: done 3 GiB of total 4 GiB gives 3221225472*1000/4294967296 = 750; qBound clamps
        // a done above total to 1000.
        m_bar->setValue(static_cast<int>(qBound(qint64(0), now.done * 1000 / now.total, qint64(1000))));
    } else {
        // A total of zero or less shows the busy indicator.
        m_bar->setRange(0, 0);
    }
    // A long path is cut in its middle, where it says the least.
    m_detail->setText(m_detail->fontMetrics().elidedText(now.text, Qt::ElideMiddle, m_detail->width()));
}

void DialogJobRunner::run(const QString &title, const JobWork &work)
{
    // The lambda captures control and error by reference, which is valid because run joins the
    // thread before returning.
    SharedJobControl control;
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(control);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    thread->start();
    // A short job ends before anything would be seen.
    if (!thread->wait(static_cast<unsigned long>(quietMs))) {
        JobDialog dialog(m_parent, title, control, context);
        // finished is emitted on the worker thread, so it reaches the dialog through its event
        // loop during exec.
        QObject::connect(thread.get(), &QThread::finished, &dialog, &JobDialog::finish);
        // finished may have come before the connection was made.
        if (!thread->isFinished())
            dialog.exec();
        // Joined even after exec returns, since finished is emitted before the thread has fully
        // ended.
        thread->wait();
    }
    // Only ever set here, never cleared; whoever reads it clears it.
    if (control.cancelled())
        cancelSeen = true;
    // The work's own exception reaches the caller of run unchanged.
    if (error)
        std::rethrow_exception(error);
}

} // namespace core
