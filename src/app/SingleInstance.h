#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace app {

// One Kestrel at a time per user: the first start listens on a local socket;
// a later start hands its command-line files to it and ends. Two Kestrels on
// one game folder would share one staging folder and undo each other's work.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key tells users (and test set-ups) apart; a socket name is made of it.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class HandOver {
        Taken,       // a running Kestrel took the file: this start ends
        NoneRunning, // nobody listens: this start becomes the running Kestrel
        Busy,        // a Kestrel runs but has not answered yet; it reads the file when it is free
    };
    // Hands files (may be none: only bring the window up) to a running
    // Kestrel, waiting up to answerMs for it to confirm.
    HandOver handToRunning(const QStringList &files, int answerMs = 10000);
    // One file, or none when file is empty.
    HandOver handToRunning(const QString &file, int answerMs = 10000);
    // Becomes the running Kestrel. False when the socket cannot be made, or a
    // live Kestrel holds it (the program then runs on, unreachable by later
    // starts). A socket is taken over only when nothing answers at it.
    bool listen();

    // Files handed over before this are kept (the window may still be in the
    // making, asking questions of its own) and emitted now; later ones as
    // they come.
    void startDelivering();

    QString serverName() const { return m_name; }

signals:
    // A later start handed these files over (none when it had none), once
    // per start. Always emitted from the event loop, never from inside the
    // socket's handler.
    void filesHandedOver(const QStringList &files);

private:
    void readHandOver(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
    bool m_delivering = false;
    QList<QStringList> m_pending;
};

} // namespace app
