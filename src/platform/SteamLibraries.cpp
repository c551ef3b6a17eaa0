#include "platform/SteamLibraries.h"

#include "platform/Platform.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace platform {

const VdfNode *VdfNode::child(QStringView childKey) const
{
    for (const VdfNode &c : children)
        if (QStringView(c.key).compare(childKey, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const VdfNode *VdfNode::find(std::initializer_list<QStringView> path) const
{
    const VdfNode *node = this;
    for (QStringView key : path) {
        node = node->child(key);
        if (!node)
            return nullptr;
    }
    return node;
}

namespace {

// Reads KeyValues text token by token. Every step consumes at least one byte,
// so any input ends; block nesting is bounded by kVdfMaxDepth.
class VdfReader {
public:
    explicit VdfReader(const QByteArray &text) : m_pos(text.constData()), m_end(text.constData() + text.size())
    {
        if (text.startsWith("\xEF\xBB\xBF"))
            m_pos += 3;
    }

    bool readEntries(VdfNode &block, int depth)
    {
        for (;;) {
            QByteArray key;
            switch (next(key)) {
            case Token::End:
                return depth == 0 || fail("a block opened above is never closed");
            case Token::Close:
                return depth > 0 || fail("a closing brace has no block to close");
            case Token::Open:
                return fail("a block has no key");
            case Token::Broken:
                return false;
            case Token::Quoted:
            case Token::Bare:
                break;
            }
            VdfNode entry;
            entry.key = QString::fromUtf8(key);
            QByteArray value;
            switch (next(value)) {
            case Token::Quoted:
            case Token::Bare:
                entry.value = QString::fromUtf8(value);
                break;
            case Token::Open:
                if (depth + 1 > kVdfMaxDepth)
                    return fail("blocks are nested too deeply");
                entry.isBlock = true;
                if (!readEntries(entry, depth + 1))
                    return false;
                break;
            case Token::Broken:
                return false;
            case Token::End:
            case Token::Close:
                return fail("a key has no value");
            }
            skipCondition();
            block.children.push_back(std::move(entry));
        }
    }

    QString error() const { return m_error; }

private:
    enum class Token { End, Quoted, Bare, Open, Close, Broken };

    bool fail(const char *what)
    {
        m_error = QStringLiteral("line %1: %2").arg(m_line).arg(QString::fromLatin1(what));
        return false;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

    void skipSpaceAndComments()
    {
        while (m_pos < m_end) {
            if (isSpace(*m_pos)) {
                m_line += *m_pos == '\n';
                ++m_pos;
            } else if (*m_pos == '/' && m_pos + 1 < m_end && m_pos[1] == '/') {
                while (m_pos < m_end && *m_pos != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    Token next(QByteArray &text)
    {
        skipSpaceAndComments();
        if (m_pos == m_end)
            return Token::End;
        const char c = *m_pos++;
        if (c == '{')
            return Token::Open;
        if (c == '}')
            return Token::Close;
        if (c == '"')
            return readQuoted(text);
        // A bare word runs to the next space, quote or brace.
        text.append(c);
        while (m_pos < m_end && !isSpace(*m_pos) && *m_pos != '"' && *m_pos != '{' && *m_pos != '}')
            text.append(*m_pos++);
        return Token::Bare;
    }

    Token readQuoted(QByteArray &text)
    {
        const int startLine = m_line;
        while (m_pos < m_end) {
            const char c = *m_pos++;
            if (c == '"')
                return Token::Quoted;
            if (c == '\n')
                ++m_line;
            if (c != '\\' || m_pos == m_end) {
                text.append(c);
                continue;
            }
            const char e = *m_pos++;
            switch (e) {
            case 'n':
                text.append('\n');
                break;
            case 't':
                text.append('\t');
                break;
            case '\\':
                text.append('\\');
                break;
            case '"':
                text.append('"');
                break;
            default:
                // Not an escape Steam writes: keep the backslash, as in an unescaped Windows path.
                text.append('\\');
                --m_pos;
                break;
            }
        }
        m_line = startLine;
        fail("a quoted string is never closed");
        return Token::Broken;
    }

    // Valve's files may follow an entry with a platform condition such as
    // [$WIN32]; Steam's library files do not depend on it, so it is skipped.
    void skipCondition()
    {
        const char *savedPos = m_pos;
        const int savedLine = m_line;
        QByteArray word;
        if (next(word) == Token::Bare && word.startsWith('[') && word.endsWith(']'))
            return;
        m_pos = savedPos;
        m_line = savedLine;
    }

    const char *m_pos;
    const char *m_end;
    int m_line = 1;
    QString m_error;
};

QString cleanFolder(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

QString join(const QString &folder, const QString &rel)
{
    return folder.endsWith(u'/') ? folder + rel : folder + u'/' + rel;
}

// What makes two spellings of a folder the same folder: links resolved where it exists.
QString identity(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? cleanFolder(path) : canonical;
}

bool isNumber(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A folder name from a manifest, used below steamapps/common: anything that
// could lead elsewhere is refused.
bool isPlainFolderName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(u':');
}

struct SteamLibrary {
    QString path;
    QStringList apps; // app ids Steam lists as installed there
};

std::optional<VdfNode> readLibraryFile(const QString &root)
{
    for (const char *rel : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
        const QString file = join(root, QString::fromLatin1(rel));
        if (!QFileInfo::exists(file))
            continue;
        if (core::Result<VdfNode> doc = readVdfFile(file); doc.ok())
            return std::move(doc).orThrow();
    }
    return std::nullopt;
}

// The installation first, then each numbered entry of libraryfolders.vdf: a
// block with "path" and "apps" in the current format, a bare path in the older one.
QList<SteamLibrary> readLibraries(const QString &steamRoot)
{
    QList<SteamLibrary> libraries{{cleanFolder(steamRoot), {}}};
    // Each library's index by identity: a list searched per entry made a
    // file of many thousand libraries take seconds.
    QHash<QString, qsizetype> known{{identity(steamRoot), 0}};
    const std::optional<VdfNode> doc = readLibraryFile(libraries.first().path);
    const VdfNode *list = doc ? doc->child(u"libraryfolders") : nullptr;
    if (!list)
        return libraries;
    for (const VdfNode &entry : list->children) {
        if (!isNumber(entry.key))
            continue; // TimeNextStatsReport, ContentStatsID
        const VdfNode *pathNode = entry.isBlock ? entry.child(u"path") : &entry;
        if (!pathNode || pathNode->isBlock || pathNode->value.isEmpty())
            continue;
        QStringList apps;
        if (const VdfNode *appList = entry.isBlock ? entry.child(u"apps") : nullptr)
            for (const VdfNode &app : appList->children)
                apps << app.key;
        const QString path = cleanFolder(pathNode->value);
        const QString id = identity(path);
        if (const auto at = known.constFind(id); at != known.cend()) {
            libraries[at.value()].apps << apps; // usually the installation's own entry
            continue;
        }
        known.insert(id, libraries.size());
        libraries.append({path, apps});
    }
    return libraries;
}

// Collects existing folders, each once however it is spelled; the first spelling is kept.
class FolderList {
public:
    void add(const QString &folder)
    {
        if (QFileInfo(folder).isDir() && !m_seen.contains(identity(folder))) {
            m_seen.insert(identity(folder));
            m_folders << folder;
        }
    }
    QStringList folders() const { return m_folders; }

private:
    QSet<QString> m_seen;
    QStringList m_folders;
};

} // namespace

core::Result<VdfNode> parseVdf(const QByteArray &text)
{
    if (text.size() > kVdfMaxBytes)
        return core::Result<VdfNode>::failure(QStringLiteral("the text is larger than %1 bytes").arg(kVdfMaxBytes));
    VdfReader reader(text);
    VdfNode root;
    root.isBlock = true;
    if (!reader.readEntries(root, 0))
        return core::Result<VdfNode>::failure(reader.error());
    return root;
}

core::Result<VdfNode> readVdfFile(const QString &path)
{
    // Steam's folders are not Kestrel's: a FIFO or device there must not freeze the start.
    QFile file(path);
    if (core::Status opened = openRegularFile(file); !opened)
        return opened;
    // One byte past the limit is enough to tell that the file is too large.
    return parseVdf(file.read(kVdfMaxBytes + 1));
}

QStringList steamRoots()
{
    FolderList roots;
    for (const QString &candidate : steamRootCandidates())
        roots.add(cleanFolder(candidate));
    return roots.folders();
}

QStringList steamLibraryFolders(const QString &steamRoot)
{
    QStringList folders;
    for (const SteamLibrary &library : readLibraries(steamRoot))
        folders << library.path;
    return folders;
}

QStringList gameFolderCandidates(const QStringList &steamRoots, const QString &appId)
{
    // The folder the game installs into when no manifest says otherwise.
    const QString usualFolder = appId == u"440" ? QStringLiteral("Team Fortress 2") : QString();
    FolderList found;
    for (const QString &root : steamRoots) {
        QList<SteamLibrary> libraries = readLibraries(root);
        std::stable_partition(libraries.begin(), libraries.end(),
                              [&](const SteamLibrary &l) { return l.apps.contains(appId); });
        for (const SteamLibrary &library : libraries) {
            const QString steamapps = join(library.path, QStringLiteral("steamapps"));
            const core::Result<VdfNode> manifest =
                readVdfFile(join(steamapps, QStringLiteral("appmanifest_%1.acf").arg(appId)));
            const VdfNode *installDir = manifest ? manifest->find({u"AppState", u"installdir"}) : nullptr;
            if (installDir && !installDir->isBlock && isPlainFolderName(installDir->value))
                found.add(join(steamapps, QStringLiteral("common/") + installDir->value));
            if (!usualFolder.isEmpty())
                found.add(join(steamapps, QStringLiteral("common/") + usualFolder));
        }
    }
    QStringList folders = found.folders();
    for (QString &folder : folders)
        folder += u'/';
    return folders;
}

QStringList gameFolderCandidates()
{
    return gameFolderCandidates(steamRoots());
}

QString steamLibraryForPicker()
{
    for (const QString &root : steamRoots())
        for (const QString &library : steamLibraryFolders(root)) {
            const QString common = join(library, QStringLiteral("steamapps/common"));
            if (QFileInfo(common).isDir())
                return common;
        }
    return {};
}

} // namespace platform
