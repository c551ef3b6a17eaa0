#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace app {

// One Kestrel at a time per user: the first start listens on a local socket;
// a later start hands its command-line file to it and ends. Two Kestrels on
// one game folder would share one staging folder and undo each other's work.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key tells users (and test set-ups) apart; a socket name is made of it.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands file (may be empty: only bring the window up) to a running
    // Kestrel. True when one took it; this start should then end.
    bool handToRunning(const QString &file, int timeoutMs = 3000);
    // Becomes the running Kestrel. False when the socket cannot be made (the
    // program then runs on, unreachable by later starts).
    bool listen();

    QString serverName() const { return m_name; }

signals:
    // A later start handed this file over ("" when it had none).
    void fileHandedOver(const QString &file);

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace app
