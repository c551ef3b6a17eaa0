#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Sets an environment variable for the life of the object and puts back
// what was there (or its absence) afterwards.
class FakeEnv {
public:
    FakeEnv(const char *name, const QString &value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~FakeEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    FakeEnv(const FakeEnv &) = delete;
    FakeEnv &operator=(const FakeEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// Points HOME at a temporary folder for the life of the object.
class FakeHome : public FakeEnv {
public:
    explicit FakeHome(const QString &home) : FakeEnv("HOME", home) {}
};
