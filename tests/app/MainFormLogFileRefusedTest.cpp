// Saving the exchange log where the system refuses the write part-way: the
// box gives the system's reason, an older file of that name is kept as it
// was, and nothing is left beside it. Two real refusals of a POSIX system: a
// full file system (a small tmpfs that a helper process mounts in a user
// namespace of its own, reached through that process's root in /proc, so no
// privilege is needed) and this process's file size limit, past which a write
// is cut short and then fails.
#include "tests/app/TFormFixture.h"
#include "tests/support/TChildProcess.h"

#include <QAction>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>

#include <sys/resource.h>

namespace {

const QByteArray OlderLog = "the older log, which must survive\n";

// Run by sh in the helper's namespaces: $1 the mount point, $2 the older log.
const char* const FillScript = R"(mount -t tmpfs -o size=64k tmpfs "$1" || exit 1
printf '%s' "$2" > "$1/keep.txt"
cat /dev/zero > "$1/filler" 2>/dev/null
echo "ready $$"
read Line
)";

// A tmpfs of 64 KiB holding `keep.txt` (OlderLog) and a file that fills
// every block left.
class TFullFileSystem {
public:
    explicit TFullFileSystem(const std::filesystem::path& MountPoint)
        : FHelper("/usr/bin/unshare",
                  {"--user", "--map-root-user", "--mount", "/bin/sh", "-c", FillScript, "sh",
                   MountPoint.string(), OlderLog.toStdString()}) {
        std::istringstream Ready(FHelper.FirstLine());
        std::string Word;
        int Pid = 0;
        if (Ready >> Word >> Pid && Word == "ready")
            FFolder = "/proc/" + std::to_string(Pid) + "/root" + MountPoint.string();
    }

    // The mounted folder as this process reaches it; empty when it could not
    // be made (no user namespaces here).
    const std::filesystem::path& Folder() const { return FFolder; }

private:
    TChildProcess FHelper;
    std::filesystem::path FFolder;
};

// Writes past `Bytes` fail with EFBIG while the object lives (SIGXFSZ, which
// would end the process, is ignored meanwhile).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &FBefore);
        FSignalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = FBefore;
        Limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FSignalBefore);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FBefore{};
    void (*FSignalBefore)(int) = SIG_DFL;
};

class MainFormLogFileRefused : public TFormFixture {
protected:
    void TearDown() override {
        TMainForm::SaveFileHook = nullptr;
        TFormFixture::TearDown();
    }

    // A window whose log holds a few entries, larger together than the file
    // size limit used below.
    TMainForm& OpenWithLog() {
        TMainForm& F = Open();
        F.AddLog("<< +v");
        F.AddLog("TQH3.001.007\r\nOK\r\n");
        F.AddLog("<< +ms");
        F.AddLog("01\r\nOK\r\n");
        return F;
    }

    // Saves the log through its context menu to `Path`, under a file size
    // limit of `Limit` bytes when one is given.
    void SaveTo(TMainForm& F, const std::filesystem::path& Path, std::optional<rlim_t> Limit) {
        TMainForm::SaveFileHook = [Path](const QString&, const QString&) {
            return QString::fromStdString(Path.string());
        };
        for (QAction* Action : F.Log->actions())
            if (Action->text() == QStringLiteral("Сохранить в файл…")) {
                std::optional<TFileSizeLimit> During;
                if (Limit)
                    During.emplace(*Limit);
                Action->trigger();
            }
    }

    static QByteArray Contents(const std::filesystem::path& Path) {
        QFile File(QString::fromStdString(Path.string()));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
    }

    static std::vector<std::string> Names(const std::filesystem::path& Folder) {
        std::vector<std::string> Found;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            Found.push_back(Entry.path().filename().string());
        std::sort(Found.begin(), Found.end());
        return Found;
    }

    // Over `keep.txt` in `Folder` and under a new name there, a save is
    // refused with `Errno`'s text as its reason; `keep.txt` keeps OlderLog,
    // and the folder holds what it held before.
    void ExpectRefused(const std::filesystem::path& Folder, int Errno,
                       std::optional<rlim_t> Limit = std::nullopt) {
        TMainForm& F = OpenWithLog();
        const std::vector<std::string> Before = Names(Folder);
        for (const char* Name : {"keep.txt", "new.txt"}) {
            SCOPED_TRACE(Name);
            Boxes.clear();
            SaveTo(F, Folder / Name, Limit);
            EXPECT_EQ(Boxes.size(), 1u);
            for (const TBox& Box : Boxes) {
                EXPECT_EQ(Box.Caption, QStringLiteral("Ошибка"));
                EXPECT_TRUE(Box.Text.startsWith(QStringLiteral("Не удалось сохранить журнал")))
                    << Box.Text.toStdString();
                EXPECT_EQ(Box.Detail, qt_error_string(Errno)); // the system's text, as Qt words it
            }
            EXPECT_EQ(Contents(Folder / "keep.txt"), OlderLog);
            EXPECT_EQ(Names(Folder), Before);
        }
    }
};

TEST_F(MainFormLogFileRefused, onAFullFileSystem) {
    if (!std::filesystem::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "no unshare here";
    const auto MountPoint = TempDir() / "full";
    std::filesystem::create_directories(MountPoint);
    const TFullFileSystem Full(MountPoint);
    if (Full.Folder().empty())
        GTEST_SKIP() << "no user namespaces here: no small file system of our own";
    ASSERT_EQ(Contents(Full.Folder() / "keep.txt"), OlderLog);
    ExpectRefused(Full.Folder(), ENOSPC);
}

TEST_F(MainFormLogFileRefused, pastTheFileSizeLimit) {
    const auto Folder = TempDir() / "limited";
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "keep.txt", std::ios::binary) << OlderLog.toStdString();
    ExpectRefused(Folder, EFBIG, 20); // the first entry does not fit
}

} // namespace
