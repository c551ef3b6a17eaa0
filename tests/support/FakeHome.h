#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Points HOME at a temporary folder for the life of the object.
class FakeHome {
public:
    explicit FakeHome(const QString &home) : m_saved(qgetenv("HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
    }
    ~FakeHome()
    {
        if (m_hadHome)
            qputenv("HOME", m_saved);
        else
            qunsetenv("HOME");
    }
    FakeHome(const FakeHome &) = delete;
    FakeHome &operator=(const FakeHome &) = delete;

private:
    QByteArray m_saved;
    bool m_hadHome;
};
