#include "FakeHome.h"
#include "TempGame.h"

#include "platform/SteamLibraries.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::VdfNode;

namespace {

// A parsed tree on one line: key=value for strings, key{...} for blocks,
// entries separated by ";", so a whole tree compares in one EXPECT_EQ.
QString dump(const VdfNode &node)
{
    QStringList parts;
    for (const VdfNode &c : node.children)
        parts << (c.isBlock ? c.key + u'{' + dump(c) + u'}' : c.key + u'=' + c.value);
    return parts.join(u';');
}

QByteArray nested(int depth)
{
    return QByteArray("\"k\" {").repeated(depth) + QByteArray("}").repeated(depth);
}

// libraryfolders.vdf as current Steam writes it: one block per library.
QByteArray libraryFolders(const QList<std::pair<QString, QStringList>> &libraries)
{
    QByteArray text = "\"libraryfolders\"\n{\n";
    int index = 0;
    for (const auto &[path, apps] : libraries) {
        text += "\t\"" + QByteArray::number(index++) + "\"\n\t{\n";
        text += "\t\t\"path\"\t\t\"" + path.toUtf8().replace("\\", "\\\\") + "\"\n";
        text += "\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"4127005227829471023\"\n";
        text += "\t\t\"apps\"\n\t\t{\n";
        for (const QString &app : apps)
            text += "\t\t\t\"" + app.toUtf8() + "\"\t\t\"23318046829\"\n";
        text += "\t\t}\n\t}\n";
    }
    return text + "}\n";
}

// The older layout: numbered keys with a bare path, beside Steam's bookkeeping keys.
QByteArray oldLibraryFolders(const QStringList &paths)
{
    QByteArray text = "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1565275826\"\n"
                      "\t\"ContentStatsID\"\t\t\"-2941451063633541386\"\n";
    int index = 1;
    for (const QString &path : paths)
        text += "\t\"" + QByteArray::number(index++) + "\"\t\t\"" + path.toUtf8() + "\"\n";
    return text + "}\n";
}

QByteArray appManifest(const QByteArray &installDir, const QByteArray &appId = "440")
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appId +
           "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"Game\"\n"
           "\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" +
           installDir +
           "\"\n"
           "\t\"InstalledDepots\"\n\t{\n\t\t\"441\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"1\"\n\t\t}\n\t}\n}\n";
}

const QString kTf2 = QStringLiteral("steamapps/common/Team Fortress 2");

} // namespace

// Steam's texts in every form they are met: both library file layouts,
// escapes, comments, line ends, byte order mark, bare words.
TEST(ParseVdf, ReadsKeyValuesText)
{
    struct Case {
        const char *name;
        QByteArray text;
        QString expected;
    };
    const Case cases[] = {
        {"current library file",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n\t\t\"apps\"\n\t\t{\n"
         "\t\t\t\"440\"\t\t\"123\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/run/media/sd\"\n\t}\n}\n",
         "libraryfolders{0{path=/home/u/.local/share/Steam;apps{440=123}};1{path=/run/media/sd}}"},
        {"older library file",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1565275826\"\n\t\"ContentStatsID\"\t\t\"-29\"\n"
         "\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n}\n",
         "LibraryFolders{TimeNextStatsReport=1565275826;ContentStatsID=-29;1=D:\\SteamLibrary}"},
        {"escapes", R"("k" "a\"b\\c\nd\te")", "k=a\"b\\c\nd\te"},
        {"unknown escape keeps its backslash", R"("p" "C:\Games\tf")", "p=C:\\Games\tf"},
        {"comments", "// made by Steam\n\"a\" \"b\" // trailing\n\"c\" { // inside\n \"d\" \"e\" }\n//end",
         "a=b;c{d=e}"},
        {"slashes inside quotes are not comments", R"("url" "http://x//y")", "url=http://x//y"},
        {"CRLF", "\"a\"\r\n{\r\n\t\"b\"\t\"c\"\r\n}\r\n", "a{b=c}"},
        {"byte order mark", "\xEF\xBB\xBF\"a\" \"b\"", "a=b"},
        {"UTF-8", "\"p\xC3\xA4th\" \"/mnt/\xC3\x9F\"", QStringLiteral("päth=/mnt/ß")},
        {"bare words", "a b\nc { d e }", "a=b;c{d=e}"},
        {"bare words against braces", "a{b c}d{}", "a{b=c};d{}"},
        {"quoted against quoted", R"("a""b""c"{"d""e"})", "a=b;c{d=e}"},
        {"empty strings", R"("" "")", "="},
        {"platform condition skipped", "\"a\" \"b\" [$WIN32]\n\"c\" { } [!$X360]\n\"d\" \"e\"", "a=b;c{};d=e"},
        {"order and repeated keys kept", R"("b" "1" "a" "2" "b" "3")", "b=1;a=2;b=3"},
        {"empty text", "", ""},
        {"only space and comments", " \r\n\t// nothing\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::Result<VdfNode> doc = platform::parseVdf(c.text);
        ASSERT_TRUE(doc.ok()) << doc.why().toStdString();
        EXPECT_TRUE(doc->isBlock);
        EXPECT_EQ(dump(*doc), c.expected);
    }
}

// Damaged text is refused with a reason, whatever its fault; nesting and size
// are bounded so hostile input can neither exhaust the stack nor the memory.
TEST(ParseVdf, RefusesDamagedText)
{
    struct Case {
        const char *name;
        QByteArray text;
    };
    const Case cases[] = {
        {"unterminated string", "\"a\" \"b"},
        {"unterminated key", "\"a"},
        {"backslash at the end", "\"a\" \"b\\"},
        {"missing closing brace", "\"a\" { \"b\" \"c\""},
        {"missing closing brace deep down", "\"a\" { \"b\" { \"c\" \"d\" }"},
        {"stray closing brace", "\"a\" \"b\" }"},
        {"stray closing brace first", "}"},
        {"key without value", "\"a\""},
        {"key without value in a block", "\"a\" { \"b\" }"},
        {"block without key", "{ \"a\" \"b\" }"},
        {"one level too deep", nested(platform::kVdfMaxDepth + 1)},
        {"huge nesting", QByteArray("{").repeated(1000000)},
        {"huge keyed nesting", nested(200000)},
        {"larger than the limit", QByteArray(platform::kVdfMaxBytes + 1, ' ')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::Result<VdfNode> doc = platform::parseVdf(c.text);
        EXPECT_FALSE(doc.ok());
        EXPECT_FALSE(doc.why().isEmpty());
    }
    // The deepest nesting allowed still parses.
    const core::Result<VdfNode> deepest = platform::parseVdf(nested(platform::kVdfMaxDepth));
    ASSERT_TRUE(deepest.ok());
    const VdfNode *node = &*deepest;
    int depth = 0;
    while (!node->children.empty()) {
        node = &node->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, platform::kVdfMaxDepth);
}

// Steam does not care about key case ("LibraryFolders" and "libraryfolders").
TEST(ParseVdf, LooksUpKeysIgnoringCase)
{
    const core::Result<VdfNode> doc = platform::parseVdf(appManifest("Team Fortress 2"));
    ASSERT_TRUE(doc.ok());
    for (auto path : {std::pair(u"AppState", u"installdir"), std::pair(u"appstate", u"INSTALLDIR")}) {
        const VdfNode *found = doc->find({path.first, path.second});
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, QStringLiteral("Team Fortress 2"));
    }
    EXPECT_EQ(doc->find({u"AppState", u"missing"}), nullptr);
    EXPECT_EQ(doc->find({u"AppState", u"installdir", u"deeper"}), nullptr);
    const VdfNode *state = doc->child(u"APPSTATE");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->key, QStringLiteral("AppState"));
}

// The installation is always the first library; others follow in file order,
// each once, without a trailing "/", from either file layout or location.
TEST(SteamLibraryFolders, ReadsEveryLayout)
{
    struct Case {
        const char *name;
        QString file; // below the installation, empty: none written
        // Contents; "$ROOT" and "$LIB" stand for the installation and a second library.
        QByteArray text;
        QStringList expected;
    };
    const QByteArray current = libraryFolders({{"$ROOT", {"228980"}}, {"$LIB", {"440"}}});
    const Case cases[] = {
        {"current layout", "steamapps/libraryfolders.vdf", current, {"$ROOT", "$LIB"}},
        {"older layout", "steamapps/libraryfolders.vdf", oldLibraryFolders({"$LIB"}), {"$ROOT", "$LIB"}},
        {"older file in config", "config/libraryfolders.vdf", current, {"$ROOT", "$LIB"}},
        {"no file", {}, {}, {"$ROOT"}},
        {"damaged file", "steamapps/libraryfolders.vdf", current.left(current.size() / 2), {"$ROOT"}},
        {"empty file", "steamapps/libraryfolders.vdf", "", {"$ROOT"}},
        {"other top key", "steamapps/libraryfolders.vdf", "\"other\" { \"1\" \"$LIB\" }", {"$ROOT"}},
        {"same library twice and with a trailing slash",
         "steamapps/libraryfolders.vdf",
         libraryFolders({{"$ROOT/", {}}, {"$LIB/", {}}, {"$LIB", {}}, {"$LIB/./", {}}}),
         {"$ROOT", "$LIB"}},
        {"library without path",
         "steamapps/libraryfolders.vdf",
         "\"libraryfolders\" { \"1\" { \"label\" \"x\" } \"2\" { \"path\" \"\" } \"3\" { \"path\" \"$LIB\" } }",
         {"$ROOT", "$LIB"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame temp;
        const QString root = temp.mkdir("Steam");
        const QString lib = temp.mkdir("sd card/SteamLibrary");
        const auto fill = [&](QString s) { return s.replace("$ROOT", root).replace("$LIB", lib); };
        if (!c.file.isEmpty())
            temp.write("Steam/" + c.file, fill(QString::fromUtf8(c.text)).toUtf8());
        QStringList expected;
        for (const QString &e : c.expected)
            expected << fill(e);
        EXPECT_EQ(platform::steamLibraryFolders(root), expected);
        EXPECT_EQ(platform::steamLibraryFolders(root + "/"), expected);
    }
}

// A damaged file where Steam keeps it today does not hide the copy in config.
TEST(SteamLibraryFolders, FallsBackToConfigWhenSteamappsCopyIsDamaged)
{
    TempGame temp;
    const QString root = temp.mkdir("Steam");
    const QString lib = temp.mkdir("SteamLibrary");
    temp.write("Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" {");
    temp.write("Steam/config/libraryfolders.vdf", oldLibraryFolders({lib}));
    EXPECT_EQ(platform::steamLibraryFolders(root), QStringList({root, lib}));
}

// Steam's folders are not Kestrel's: a FIFO where the library file or a
// manifest should be is passed over without waiting for a writer, and the
// copy in config (a link to a regular file, which is fine) is read instead.
TEST(SteamLibraryFolders, AFifoIsPassedOverNotWaitedOn)
{
    TempGame temp;
    const QString root = temp.mkdir("Steam");
    const QString lib = temp.mkdir("SteamLibrary");
    temp.mkdir("Steam/steamapps");
    temp.mkdir("SteamLibrary/steamapps");
    temp.mkdir("Steam/config");
    const QStringList fifos = {root + "/steamapps/libraryfolders.vdf", lib + "/steamapps/appmanifest_440.acf"};
    for (const QString &fifo : fifos)
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << fifo.toStdString();
    const QString real = temp.write("elsewhere/libraryfolders.vdf", libraryFolders({{root, {}}, {lib, {"440"}}}));
    ASSERT_TRUE(QFile::link(real, root + "/config/libraryfolders.vdf"));
    temp.mkdir("SteamLibrary/" + kTf2);

    auto found = std::async(std::launch::async, [&] {
        return std::pair(platform::steamLibraryFolders(root), platform::gameFolderCandidates({root}));
    });
    // A guard against hanging, not a measure of speed: a reader stuck on a
    // FIFO is let go by opening and closing its other end.
    if (found.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "reading Steam's files waits on a FIFO";
        while (found.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            for (const QString &fifo : fifos)
                if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
        return;
    }
    const auto [libraries, candidates] = found.get();
    EXPECT_EQ(libraries, QStringList({root, lib}));
    EXPECT_EQ(candidates, QStringList({lib + "/" + kTf2 + "/"}));
    const core::Result<VdfNode> read = platform::readVdfFile(fifos[0]);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.why().contains("no regular file")) << read.why().toStdString();
}

// A second library (the Steam Deck's SD card) holding the game is found
// through its manifest, even when the installation holds nothing.
TEST(GameFolderCandidates, FindsGameInSecondLibrary)
{
    TempGame temp;
    const QString root = temp.mkdir("Steam");
    const QString lib = temp.mkdir("sdcard/SteamLibrary");
    temp.write("Steam/steamapps/libraryfolders.vdf", libraryFolders({{root, {"228980"}}, {lib, {"440"}}}));
    temp.write("sdcard/SteamLibrary/steamapps/appmanifest_440.acf", appManifest("Team Fortress 2"));
    temp.mkdir("sdcard/SteamLibrary/" + kTf2 + "/tf");
    temp.mkdir("Steam/steamapps/common/Half-Life 2");

    EXPECT_EQ(platform::gameFolderCandidates({root}), QStringList({lib + "/" + kTf2 + "/"}));
}

// Among one installation's libraries, those Steam lists the game in come first;
// otherwise file order holds. Installations keep the order they are given in.
TEST(GameFolderCandidates, LibrariesListingTheGameComeFirst)
{
    struct Case {
        const char *name;
        QStringList rootApps;
        QStringList libApps;
        bool libFirst;
    };
    const Case cases[] = {
        {"listed in the second library", {"228980"}, {"440"}, true},
        {"listed in the installation", {"440"}, {}, false},
        {"listed in both", {"440"}, {"440"}, false},
        {"listed in neither", {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame temp;
        const QString root = temp.mkdir("Steam");
        const QString lib = temp.mkdir("SteamLibrary");
        temp.write("Steam/steamapps/libraryfolders.vdf", libraryFolders({{root, c.rootApps}, {lib, c.libApps}}));
        for (const QString &folder : {QStringLiteral("Steam"), QStringLiteral("SteamLibrary")}) {
            temp.write(folder + "/steamapps/appmanifest_440.acf", appManifest("Team Fortress 2"));
            temp.mkdir(folder + "/" + kTf2);
        }
        const QString inRoot = root + "/" + kTf2 + "/";
        const QString inLib = lib + "/" + kTf2 + "/";
        EXPECT_EQ(platform::gameFolderCandidates({root}),
                  c.libFirst ? QStringList({inLib, inRoot}) : QStringList({inRoot, inLib}));
    }
}

// The manifest names the folder; the usual folder name is the fallback when
// the manifest is missing, damaged or names something unusable.
TEST(GameFolderCandidates, ManifestNamesTheFolder)
{
    struct Case {
        const char *name;
        QByteArray manifest; // empty: none written
        QStringList folders; // below steamapps/common
        QStringList expected;
    };
    const QString usual = QStringLiteral("Team Fortress 2");
    const Case cases[] = {
        {"usual name", appManifest("Team Fortress 2"), {usual}, {usual}},
        {"other name first, usual name after", appManifest("TF2 Beta"), {usual, "TF2 Beta"}, {"TF2 Beta", usual}},
        {"named folder missing", appManifest("TF2 Beta"), {usual}, {usual}},
        {"no manifest", {}, {usual}, {usual}},
        {"damaged manifest", appManifest("TF2 Beta").left(40), {usual, "TF2 Beta"}, {usual}},
        {"manifest without installdir", "\"AppState\" { \"appid\" \"440\" }", {usual}, {usual}},
        {"installdir as a block", "\"AppState\" { \"installdir\" { } }", {usual}, {usual}},
        {"installdir leading outside", appManifest("../../../outside"), {usual}, {usual}},
        {"installdir is the parent", appManifest(".."), {usual}, {usual}},
        {"installdir with a backslash", appManifest("a\\\\b"), {usual}, {usual}},
        {"nothing installed", appManifest("Team Fortress 2"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGame temp;
        const QString root = temp.mkdir("Steam");
        temp.mkdir("outside");
        temp.mkdir("Steam/steamapps/common/a\\b");
        if (!c.manifest.isEmpty())
            temp.write("Steam/steamapps/appmanifest_440.acf", c.manifest);
        for (const QString &f : c.folders)
            temp.mkdir("Steam/steamapps/common/" + f);
        QStringList expected;
        for (const QString &e : c.expected)
            expected << root + "/steamapps/common/" + e + "/";
        EXPECT_EQ(platform::gameFolderCandidates({root}), expected);
    }
}

// A damaged library file still leaves the installation's own game folder.
TEST(GameFolderCandidates, DamagedLibraryFileGivesInstallationOnly)
{
    TempGame temp;
    const QString root = temp.mkdir("Steam");
    const QString lib = temp.mkdir("SteamLibrary");
    const QByteArray text = libraryFolders({{root, {}}, {lib, {"440"}}});
    temp.write("Steam/steamapps/libraryfolders.vdf", text.left(text.size() - 3));
    temp.mkdir("Steam/" + kTf2);
    temp.mkdir("SteamLibrary/" + kTf2);
    temp.write("SteamLibrary/steamapps/appmanifest_440.acf", appManifest("Team Fortress 2"));

    EXPECT_EQ(platform::gameFolderCandidates({root}), QStringList({root + "/" + kTf2 + "/"}));
}

// Other games are found only through their manifests: the usual-name fallback
// belongs to this game alone.
TEST(GameFolderCandidates, OtherAppIdsNeedTheirManifest)
{
    TempGame temp;
    const QString root = temp.mkdir("Steam");
    temp.mkdir("Steam/" + kTf2);
    temp.mkdir("Steam/steamapps/common/Portal");
    EXPECT_EQ(platform::gameFolderCandidates({root}, "400"), QStringList());

    temp.write("Steam/steamapps/appmanifest_400.acf", appManifest("Portal", "400"));
    EXPECT_EQ(platform::gameFolderCandidates({root}, "400"), QStringList({root + "/steamapps/common/Portal/"}));
}

// Installations that share libraries, or the same library reached through a
// link, list each game folder once, first spelling kept.
TEST(GameFolderCandidates, SharedLibraryListedOnce)
{
    TempGame temp;
    const QString first = temp.mkdir("Steam");
    const QString second = temp.mkdir("OtherSteam");
    const QString lib = temp.mkdir("SteamLibrary");
    ASSERT_TRUE(QFile::link(lib, temp.path("LibraryLink")));
    temp.write("Steam/steamapps/libraryfolders.vdf", libraryFolders({{first, {}}, {lib, {"440"}}}));
    temp.write("OtherSteam/steamapps/libraryfolders.vdf",
               libraryFolders({{second, {}}, {temp.path("LibraryLink"), {"440"}}}));
    temp.mkdir("SteamLibrary/" + kTf2);

    EXPECT_EQ(platform::gameFolderCandidates({first, second}), QStringList({lib + "/" + kTf2 + "/"}));
}

// Through HOME alone: a Flatpak Steam whose game lies on an SD card library,
// and where a folder picker should open.
TEST(SteamRoots, GameAndPickerFolderFromHome)
{
    TempGame home;
    const QString flatpak = home.mkdir(".var/app/com.valvesoftware.Steam/.local/share/Steam");
    const QString card = home.mkdir("media/sd/SteamLibrary");
    home.write(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf",
               libraryFolders({{flatpak, {}}, {card, {"440"}}}));
    home.write("media/sd/SteamLibrary/steamapps/appmanifest_440.acf", appManifest("Team Fortress 2"));
    FakeHome fake(home.root());

    EXPECT_EQ(platform::steamLibraryForPicker(), QString());
    home.mkdir("media/sd/SteamLibrary/" + kTf2);
    EXPECT_EQ(platform::gameFolderCandidates(), QStringList({card + "/" + kTf2 + "/"}));
    EXPECT_EQ(platform::steamLibraryForPicker(), card + "/steamapps/common");
    home.mkdir(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common");
    EXPECT_EQ(platform::steamLibraryForPicker(), flatpak + "/steamapps/common");
}
