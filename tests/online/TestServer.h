#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// The Python test server of this folder, started on 127.0.0.1 for one test.
class TestServer {
public:
    // On a free port, or on the given one (not started when it is taken).
    explicit TestServer(quint16 port = 0);
    ~TestServer();

    bool started() const { return m_port != 0; }
    QUrl url(const QString &path) const;
    // Places a file the server serves at "/" + rel.
    void put(const QString &rel, const QByteArray &bytes) const;
    // The lines of requests.log: "<path>\tcookie=<Cookie header>".
    QStringList requests() const;

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};
