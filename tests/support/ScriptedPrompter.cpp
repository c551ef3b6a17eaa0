/*
 * Records every prompt in shown and answers each from its own queue, taking the front entry, so
 * answers are used in the order a test queued them. When a queue is empty, ask falls back to a
 * button from its set. File and folder pickers then return an empty string or list, and text and
 * password fields report a cancel. texts and textsOf give the recorded texts back for comparison.
 */
#include "ScriptedPrompter.h"

using namespace core;

Prompter::Button ScriptedPrompter::ask(const QString &caption, const QString &text, int buttons, Icon icon)
{
    shown.push_back({QStringLiteral("ask"), caption, text, buttons, icon});
    // The hook runs after the prompt is recorded, so it can see it in shown. It runs before the
    // queue is read, so it can still push an answer.
    if (whileAsked)
        whileAsked();
    if (!answers.empty()) {
        const Button b = answers.front();
        answers.pop_front();
        return b;
    }
    // The fallback checks Cancel, No, Ok, then Close: Yes|No gives No, and Ok|Cancel gives Cancel.
    // A set with none of the four gives NoButton.
    for (Button b : {Cancel, No, Ok, Close})
        if (buttons & b)
            return b;
    return NoButton;
}

void ScriptedPrompter::notice(const QString &text)
{
    shown.push_back({QStringLiteral("notice"), QString(), text, Ok, Icon::None});
}

void ScriptedPrompter::error(const QString &text)
{
    shown.push_back({QStringLiteral("error"), QString(), text, Ok, Icon::Error});
}

// Gives an empty string on an empty queue instead of calling front().
static QString takeFront(std::deque<QString> &q)
{
    if (q.empty())
        return {};
    QString s = q.front();
    q.pop_front();
    return s;
}

QString ScriptedPrompter::openFile(const QString &caption, const QString &filter)
{
    shown.push_back({QStringLiteral("open"), caption, filter, 0, Icon::None});
    return takeFront(paths);
}

QStringList ScriptedPrompter::openFiles(const QString &caption, const QString &filter, const QString &startFolder)
{
    openFolders << startFolder;
    shown.push_back({QStringLiteral("openMany"), caption, filter, 0, Icon::None});
    if (pathLists.empty())
        return {};
    QStringList l = pathLists.front();
    pathLists.pop_front();
    return l;
}

QString ScriptedPrompter::saveFile(const QString &caption, const QString &filter)
{
    shown.push_back({QStringLiteral("save"), caption, filter, 0, Icon::None});
    return takeFront(paths);
}

QString ScriptedPrompter::pickFolder(const QString &caption, const QString &startFolder)
{
    shown.push_back({QStringLiteral("folder"), caption, startFolder, 0, Icon::None});
    return takeFront(paths);
}

// A text field: recorded as kind, answered from answers, cancelled when none is queued.
static bool answerField(std::vector<ScriptedPrompter::Shown> &shown, const QString &kind, const QString &caption,
                        const QString &text, std::deque<QString> &answers, QString &answer)
{
    shown.push_back({kind, caption, text, Prompter::Ok | Prompter::Cancel, Prompter::Icon::None});
    if (answers.empty())
        return false;
    answer = takeFront(answers);
    return true;
}

bool ScriptedPrompter::askPassword(const QString &caption, const QString &text, QString &password)
{
    return answerField(shown, QStringLiteral("password"), caption, text, passwords, password);
}

bool ScriptedPrompter::askText(const QString &caption, const QString &label, QString &text)
{
    return answerField(shown, QStringLiteral("text"), caption, label, textAnswers, text);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.text;
    return out;
}

QStringList ScriptedPrompter::textsOf(const QString &kind) const
{
    QStringList out;
    for (const auto &s : shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}
