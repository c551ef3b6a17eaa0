#include "app/SingleInstance.h"

#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace app {

namespace {

// One line: the files' names in UTF-8, separated by a nul (which no path
// holds), then a newline; one file is its name alone, no file an empty line.
// The answer is one byte.
constexpr char kTaken = '+';
constexpr char kSeparator = '\0';
// A hand-over longer than this is none: the connection is dropped rather
// than buffered without end.
constexpr qint64 kMaxLine = 1024 * 1024;
// A connect to a socket a live Kestrel listens on succeeds at once, however
// busy it is; one that is refused or finds nothing has no Kestrel behind it.
constexpr int kConnectMs = 2000;

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_name = platform::privateSocketName(QStringLiteral("kestrel-") + QString::fromLatin1(hash));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::HandOver SingleInstance::handToRunning(const QString &file, int answerMs)
{
    return handToRunning(file.isEmpty() ? QStringList() : QStringList{file}, answerMs);
}

SingleInstance::HandOver SingleInstance::handToRunning(const QStringList &files, int answerMs)
{
    if (m_name.isEmpty())
        return HandOver::NoneRunning;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs))
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOver::Busy : HandOver::NoneRunning;
    if (!platform::peerIsSameUser(socket.socketDescriptor())) {
        // Not ours: it gets no file, and this start neither talks to it nor
        // takes its name.
        m_name.clear();
        return HandOver::NoneRunning;
    }
    socket.write(files.join(QChar(kSeparator)).toUtf8() + '\n');
    // The bytes wait in the socket for a busy Kestrel; it reads them when it
    // is free, also after this start has ended.
    socket.waitForBytesWritten(answerMs);
    if (socket.waitForReadyRead(answerMs))
        return socket.read(1) == QByteArray(1, kTaken) ? HandOver::Taken : HandOver::NoneRunning;
    return socket.state() == QLocalSocket::ConnectedState ? HandOver::Busy : HandOver::NoneRunning;
}

bool SingleInstance::listen()
{
    if (m_name.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    // A socket path lies in a folder only this user can enter. There Qt's
    // access options are not wanted: with them it makes the socket elsewhere
    // and renames it into place, silently replacing a live Kestrel's socket.
    // A pipe name (Windows) has no folder and needs them.
    if (!QDir::isAbsolutePath(m_name))
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Taken over only when it is a socket left by a Kestrel that ended
        // without removing it: a connect there is refused.
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(kConnectMs) || probe.error() == QLocalSocket::SocketTimeoutError)
            return false;
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!platform::peerIsSameUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandOver(socket); });
            // Bytes that arrived before the connection was taken up.
            if (socket->bytesAvailable() > 0)
                readHandOver(socket);
        }
    });
    return true;
}

void SingleInstance::startDelivering()
{
    m_delivering = true;
    for (const QStringList &files : std::as_const(m_pending))
        QMetaObject::invokeMethod(
            this, [this, files] { emit filesHandedOver(files); }, Qt::QueuedConnection);
    m_pending.clear();
}

void SingleInstance::readHandOver(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    const QStringList files =
        QString::fromUtf8(socket->readLine()).chopped(1).split(QChar(kSeparator), Qt::SkipEmptyParts);
    socket->write(QByteArray(1, kTaken));
    socket->flush();
    // The install this starts asks questions in dialogs of their own, during
    // which the sender ends and its socket is deleted: the handler and the
    // socket's code must have returned before that.
    m_pending.append(files);
    if (m_delivering)
        startDelivering();
}

} // namespace app
