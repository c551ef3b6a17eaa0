#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tools {

// Progress of a packing or unpacking run: bytes done of total, current file.
using PackProgressFn = std::function<void(qint64 done, qint64 total, const QString &currentFile)>;

// Turns a mod folder into a package beside it and a package back into a
// folder beside it. Conversions of the mod tools go through this interface so
// the game's packer and Kestrel's own library are interchangeable.
class ModPacker {
public:
    virtual ~ModPacker() = default;
    // Folder ".../x" -> package ".../x.vpk".
    virtual void pack(const QString &folder) = 0;
    // Package ".../x.vpk" -> folder ".../x".
    virtual void unpack(const QString &package) = 0;
};

// The game's packer bin/vpk.exe: started with a blank and the quoted native
// path as its parameter line and waited for. It reports nothing; a missing
// program returns at once.
class GamePacker : public ModPacker {
public:
    explicit GamePacker(QString program) : m_program(std::move(program)) {}
    void pack(const QString &folder) override { run(folder); }
    void unpack(const QString &package) override { run(package); }
    const QString &program() const { return m_program; }

private:
    void run(const QString &path);
    QString m_program;
};

// Kestrel's own VPK library. Throws KestrelError when a package cannot be
// written or read.
class BuiltinPacker : public ModPacker {
public:
    explicit BuiltinPacker(PackProgressFn progress = {}) : m_progress(std::move(progress)) {}
    void pack(const QString &folder) override;
    void unpack(const QString &package) override;

private:
    PackProgressFn m_progress;
};

// Whether conversions use the game's packer at this path: on Windows when the
// file exists; elsewhere never (the game ships no packer there).
bool platformUsesGamePacker(const QString &gamePackerPath);

// Decides per conversion whether the game's packer is used; replaceable so
// tests can force the game-packer path on any platform.
using GamePackerRule = std::function<bool(const QString &gamePackerPath)>;

std::unique_ptr<ModPacker> makePacker(const QString &gamePackerPath, const GamePackerRule &rule,
                                      PackProgressFn progress = {});

} // namespace tools
