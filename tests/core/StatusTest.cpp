#include "core/Status.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace core;

namespace {

// The text orThrow() throws, or nothing when it does not throw.
template <class F> std::optional<QString> thrownText(F &&f)
{
    try {
        f();
    } catch (const KestrelError &e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace

// A failure is never taken for success, even one whose why is empty, and
// orThrow() hands the very text to the handler guard.
TEST(Status, AFailureIsFalseAndThrowsItsText)
{
    const struct {
        const char *label;
        Status status;
        bool ok;
        std::optional<QString> thrown;
    } cases[] = {
        {"success", Status::success(), true, std::nullopt},
        {"failure", Status::failure("\"a.vpk\" already exists."), false, QString("\"a.vpk\" already exists.")},
        {"failure without words", Status::failure(QString()), false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.status.ok(), c.ok);
        EXPECT_EQ(static_cast<bool>(c.status), c.ok);
        EXPECT_EQ(c.status.why(), c.thrown.value_or(QString()));
        EXPECT_EQ(thrownText([&] { c.status.orThrow(); }), c.thrown);
    }

    // A value comes out whole; a failure (its own, or a failed step's Status
    // passed on) throws its text instead of giving a value.
    const Result<QStringList> value(QStringList{"hud", "sounds"});
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(value.orThrow(), (QStringList{"hud", "sounds"}));
    for (const Result<QStringList> &failed :
         {Result<QStringList>::failure("the text is larger than 1 bytes"),
          Result<QStringList>(Status::failure("the text is larger than 1 bytes"))}) {
        EXPECT_FALSE(failed.ok());
        EXPECT_FALSE(static_cast<bool>(failed));
        EXPECT_EQ(thrownText([&] { (void)failed.orThrow(); }), QString("the text is larger than 1 bytes"));
        EXPECT_EQ(thrownText([&] { (void)failed.value(); }), QString("the text is larger than 1 bytes"));
    }
}
