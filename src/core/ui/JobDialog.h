#pragma once

#include "core/Job.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace core {

// Runs each job on a worker thread while a modal dialog shows its progress
// and offers Cancel. The window keeps painting; it takes no other command
// until the job has ended. A job over within a moment shows no dialog.
class DialogJobRunner : public JobRunner {
public:
    explicit DialogJobRunner(QWidget *parent) : m_parent(parent) {}
    void run(const QString &title, const JobWork &work) override;

    // How long a job may take before its dialog shows (tests set 0).
    int quietMs = 250;
    // A line above each job's own text ("Installing file 2 of 5: x.zip").
    QString context;
    // Set once a job was cancelled; whoever reads it clears it.
    bool cancelSeen = false;

private:
    QWidget *m_parent;
};

// The dialog itself: it follows a job's shared control until the job ends.
class JobDialog : public QDialog {
    Q_OBJECT
public:
    JobDialog(QWidget *parent, const QString &title, SharedJobControl &control, const QString &context = {});

    // The job has ended: the dialog closes.
    void finish();
    // Cancel; Esc and the close button mean it too.
    void reject() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void refresh();

    SharedJobControl &m_control;
    QLabel *m_context;
    QLabel *m_label;
    QLabel *m_detail; // what the job reports it works on
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    int m_timer = 0;
    int m_shownSerial = -1;
    bool m_finished = false;
};

} // namespace core
