/*
 * Declares QtPrompter, the Prompter that answers each request with a Qt dialog over a single
 * widget. It keeps only that widget pointer, given at construction. The widget must stay alive for
 * as long as the prompter is used.
 */
#pragma once

#include "core/Prompter.h"

class QWidget;

namespace core {

// Prompter shown with QMessageBox and QFileDialog, parented to the main window.
class QtPrompter : public Prompter {
public:
    // The widget is not owned; it serves only as the parent of each dialog.
    explicit QtPrompter(QWidget *parent) : m_parent(parent) {}

    Button ask(const QString &caption, const QString &text, int buttons, Icon icon) override;
    void notice(const QString &text) override;
    void error(const QString &text) override;
    QString openFile(const QString &caption, const QString &filter) override;
    QStringList openFiles(const QString &caption, const QString &filter, const QString &startFolder = {}) override;
    QString saveFile(const QString &caption, const QString &filter) override;
    QString pickFolder(const QString &caption, const QString &startFolder) override;
    bool askPassword(const QString &caption, const QString &text, QString &password) override;
    bool askText(const QString &caption, const QString &label, QString &text) override;

private:
    QWidget *m_parent;
};

} // namespace core
