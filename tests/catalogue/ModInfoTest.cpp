/*
 * Checks the info-file side of the catalogue. It covers parseModInfo on raw lines and ReadModInfo
 * against a throwaway game folder, where a default file is written when none exists and is
 * otherwise read for title, date, category and thumbnail. It also covers the UTF-8 writer and
 * TModList lookup and order.
 */
#include "catalogue/ModInfo.h"
#include "TempGame.h"
#include "catalogue/TModList.h"
#include "core/TextFile.h"

#include <gtest/gtest.h>

using namespace core;
using namespace catalogue;

namespace {

// Every mod made here has the same date, 14:35 on 2014-03-05, so a test can see a read-back date
// fall to midnight of that day.
KestrelModPtr makeMod(const QString &name)
{
    return std::make_shared<KestrelMod>(name, QDateTime(QDate(2014, 3, 5), QTime(14, 35)), 10, true, true);
}

} // namespace

TEST(ModInfo, ParsesKeysAsWritten)
{
    // Keys are case-sensitive and a repeated single key keeps its last value, so Title ends as
    // "second" and "title=ignored" is dropped. A line splits at its first '=', so Link keeps
    // "a=b". Author and Role add to lists.
    const ModInfoData d =
        parseModInfo({QStringLiteral("Title=first"), QStringLiteral("Title=second"), QStringLiteral("Link=a=b"),
                      QStringLiteral("title=ignored"), QStringLiteral("[Info]"), QStringLiteral("Author=A"),
                      QStringLiteral("Author=B"), QStringLiteral("Role=R"), QStringLiteral("Category=HUD")});
    EXPECT_EQ(d.Title, "second");
    EXPECT_EQ(d.Link, "a=b");
    EXPECT_EQ(d.Authors, QStringList({"A", "B"}));
    EXPECT_EQ(d.Roles, QStringList({"R"}));
    EXPECT_TRUE(d.Profiles.isEmpty());
    EXPECT_EQ(d.Category, "HUD");
}

TEST(ModInfo, LowerCaseKeyLeavesTitleEmpty)
{
    TempGame game;
    game.write("tf/custom_info/foo.txt", "title=x\r\n");
    auto mod = makeMod("foo");
    // Once a file exists it replaces the record's fields: "old" is cleared because the lower-case
    // key is not Title.
    mod->Title = "old";
    ReadModInfo(*mod, game.info());
    EXPECT_EQ(mod->Title, "");
}

TEST(ModInfo, DefaultFileBytesAndRoundTrip)
{
    TempGame game;
    auto mod = makeMod("foo");
    mod->Category = "Sound";
    ReadModInfo(*mod, game.info());
    EXPECT_EQ(mod->Title, "foo");
    // The default file has its keys in this fixed order, CRLF line ends and no byte-order mark.
    // Title comes from the name and Category from the record.
    const QByteArray expected =
        "Title=foo\r\nDescription=\r\nVersion=\r\nLink=\r\nDate=" + formatModInfoDate(mod->Date).toUtf8() +
        "\r\nCategory=Sound\r\nAuthor=\r\nRole=\r\nProfile=\r\n";
    EXPECT_EQ(game.read("tf/custom_info/foo.txt"), expected);

    auto again = makeMod("foo");
    ReadModInfo(*again, game.info());
    EXPECT_EQ(again->Title, "foo");
    EXPECT_EQ(again->Category, "Sound");
    // Only the day survives the file. Empty Author= and Role= lines read back as a list holding
    // one empty string, not as an empty list.
    EXPECT_EQ(again->Date, QDateTime(QDate(2014, 3, 5), QTime(0, 0)));
    EXPECT_EQ(again->Authors, QStringList({""}));
    EXPECT_EQ(again->Roles, QStringList({""}));
}

TEST(ModInfo, MissingOrBadDateKeepsTheDayAtMidnight)
{
    TempGame game;
    game.write("tf/custom_info/a.txt", "Title=A\r\n");
    // b.txt has bare LF line ends, so those are read as well.
    game.write("tf/custom_info/b.txt", "Title=B\nDate=not a date\n");
    for (const char *name : {"a", "b"}) {
        auto mod = makeMod(name);
        ReadModInfo(*mod, game.info());
        EXPECT_EQ(mod->Date, QDateTime(QDate(2014, 3, 5), QTime(0, 0))) << name;
    }
}

TEST(ModInfo, ThumbnailPrefersPngThenJpgThenBmp)
{
    TempGame game;
    game.write("tf/custom_info/foo.txt", "Title=Foo\r\n");
    game.write("tf/custom_info/foo.jpg", "j");
    game.write("tf/custom_info/foo.bmp", "b");
    auto mod = makeMod("foo");
    ReadModInfo(*mod, game.info());
    EXPECT_EQ(mod->ThumbExt, ".jpg");
    game.write("tf/custom_info/foo.png", "p");
    // This read finds the png added since the last one, so the thumbnail is looked up afresh on
    // each call.
    ReadModInfo(*mod, game.info());
    EXPECT_EQ(mod->ThumbExt, ".png");
}

TEST(ModInfo, NonAsciiTextSurvivesWriteAndRead)
{
    TempGame game;
    writeKestrelTextFile(game.info() + "é.txt", {QStringLiteral("Title=Ünïcode ✓")});
    // The writer starts the file with the UTF-8 byte-order mark, and the read below must drop it
    // for Title to compare equal.
    EXPECT_TRUE(game.read("tf/custom_info/é.txt").startsWith("\xEF\xBB\xBF"));
    auto mod = makeMod(QStringLiteral("é"));
    ReadModInfo(*mod, game.info());
    EXPECT_EQ(mod->Title, QStringLiteral("Ünïcode ✓"));
}

TEST(TModList, FindModTestsNameBeforeTitlePerRecord)
{
    auto titled = makeMod("one");
    titled->Title = "x";
    auto named = makeMod("x");
    TModList list;
    list.Add(titled);
    list.Add(named);
    // FindMod tries each record's Name and then its Title before moving to the next record, so
    // whichever record comes earlier wins. The match is case-sensitive, so "X" finds nothing.
    EXPECT_EQ(list.FindMod("x"), titled);
    TModList reversed;
    reversed.Add(named);
    reversed.Add(titled);
    EXPECT_EQ(reversed.FindMod("x"), named);
    EXPECT_EQ(list.FindMod("X"), nullptr);
}

TEST(TModList, KeepsInsertionOrderPast255)
{
    TModList list;
    for (int i = 0; i < 256; ++i)
        list.Add(makeMod(QString::number(i)));
    // Add appends: all 256 records keep their insertion order and Count sees every one.
    ASSERT_EQ(list.Count(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(list[i]->Name, QString::number(i));
}
