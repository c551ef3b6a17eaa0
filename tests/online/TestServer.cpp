/*
 * Runs the Python HTTP test server as a child process that serves a fresh temporary folder, learns
 * its port from the first line the server prints, and lets a test place files in that folder and
 * read back the request log the server writes there.
 */
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestServer::TestServer(quint16 port)
{
    m_process.setProgram(QStringLiteral("python3"));
    m_process.setArguments({QStringLiteral(KESTREL_TEST_HTTP_SERVER), m_root.path(), QString::number(port)});
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    // Waits until a whole line is available, giving up after a 10 s wait that brings no new
    // output; the first line is the port. If nothing is read, toInt gives 0 and started() reports
    // false.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
}

TestServer::~TestServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

QUrl TestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void TestServer::put(const QString &rel, const QByteArray &bytes) const
{
    const QString path = m_root.filePath(rel);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QStringList TestServer::requests() const
{
    QFile f(m_root.filePath(QStringLiteral("requests.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
