#pragma once

#include "QtPrinters.h"
#include "core/Prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// A Prompter for tests: answers from a script and records everything shown.
class ScriptedPrompter : public core::Prompter {
public:
    struct Shown {
        QString kind; // "ask", "notice", "error", "open", "openMany", "save", "folder", "password", "text"
        QString caption;
        QString text;
        int buttons = 0;
        Icon icon = Icon::None;
    };

    // Queued answers, used in order. An ask with no queued answer returns the
    // first of Cancel/No/Ok in its button set; pickers return empty.
    std::deque<Button> answers;
    std::deque<QString> paths;
    std::deque<QStringList> pathLists;
    std::deque<QString> passwords;
    std::deque<QString> textAnswers;
    std::vector<Shown> shown;
    // Runs while each ask is up, before it is answered.
    std::function<void()> whileAsked;

    Button ask(const QString &caption, const QString &text, int buttons, Icon icon) override;
    void notice(const QString &text) override;
    void error(const QString &text) override;
    QString openFile(const QString &caption, const QString &filter) override;
    QStringList openFiles(const QString &caption, const QString &filter, const QString &startFolder = {}) override;
    QStringList openFolders; // the start folder of each openFiles
    QString saveFile(const QString &caption, const QString &filter) override;
    QString pickFolder(const QString &caption, const QString &startFolder) override;
    // Answers from passwords; with none queued the field is cancelled.
    bool askPassword(const QString &caption, const QString &text, QString &password) override;
    // Answers from textAnswers; with none queued the field is cancelled.
    bool askText(const QString &caption, const QString &label, QString &text) override;

    // Texts of everything shown, in order (handy for EXPECT_EQ on sequences).
    QStringList texts() const;
    QStringList textsOf(const QString &kind) const;
};
