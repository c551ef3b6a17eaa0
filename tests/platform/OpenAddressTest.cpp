/*
 * Checks that platform::openAddress runs whatever xdg-open comes first on PATH, passes it the
 * address unchanged, and turns its exit code into the reason given to the callback, which is empty
 * when the address was taken. A stub script logs each argument and exits with a code read from a
 * file, so each case only rewrites that file.
 */
#include "platform/OpenAddress.h"

#include "FakeHome.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// What xdg-open answers reaches the caller: 0 is a program that took the
// address, 3 none for such addresses, anything else a failure.
TEST(OpenAddress, TellsWhatXdgOpenAnswered)
{
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The stub appends its first argument to opened and exits with the number stored in code,
        // both beside itself, so one script serves every case.
        script.write(
            "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\nexit \"$(cat \"$(dirname \"$0\")/code\")\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const FakeEnv path("PATH", bin.path() + u':' + qEnvironmentVariable("PATH"));

    const struct {
        const char *code;
        const char *whyNot;
    } cases[] = {
        {"0", ""},
        {"3", "no program on this system opens \"steam:\" addresses"},
        {"4", "the program for \"steam:\" addresses failed"},
        {"1", "xdg-open ended with code 1"},
    };
    for (const auto &c : cases) {
        QFile code(bin.filePath(QStringLiteral("code")));
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write(c.code);
        code.close();
        // Removing the log before each call means the last check sees only this call's argument.
        QFile::remove(bin.filePath(QStringLiteral("opened")));

        QObject context;
        std::optional<QString> answer;
        platform::openAddress(QUrl(QStringLiteral("steam://rungameid/440")), &context,
                              [&](const QString &whyNot) { answer = whyNot; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000)) << c.code;
        EXPECT_EQ(*answer, QString::fromUtf8(c.whyNot)) << c.code;
        QFile opened(bin.filePath(QStringLiteral("opened")));
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        EXPECT_EQ(opened.readAll(), "steam://rungameid/440\n");
    }
}
