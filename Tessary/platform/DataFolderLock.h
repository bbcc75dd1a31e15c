#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace tessary {

// The hold of one running program on its data folder, so that a second copy never writes its lists over the first
// one's. It is an advisory lock on a small file inside the folder, held for as long as the object lives; the
// system lets go of it when the process ends in any way (a crash or kill included), so nothing stale is left behind.
// The file descriptor is closed on exec: programs this one starts never inherit the hold.
class DataFolderLock final {
public:
    enum class Outcome {
        held,        // this process holds the folder
        heldByOther, // another running program holds it
        unavailable, // no lock file could be made there (a read-only or missing folder): nothing is held
    };

    // The lock file's name inside the data folder.
    static constexpr char kFileName[] = ".running";

    // Takes the hold on `folder` (made when missing, owner-only). `waitFor`, when given, is the process (a program
    // restarting itself) whose end is awaited first, at most `longest`.
    [[nodiscard]] static DataFolderLock take(const QString &folder, std::optional<pid_t> waitFor = std::nullopt,
                                             std::chrono::milliseconds longest = std::chrono::seconds(60));

    DataFolderLock(DataFolderLock &&other) noexcept;
    DataFolderLock &operator=(DataFolderLock &&other) noexcept;
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;
    ~DataFolderLock();

    [[nodiscard]] Outcome outcome() const { return m_outcome; }
    [[nodiscard]] const QString &folder() const { return m_folder; }
    // Why no lock file could be made (the system's words); empty otherwise.
    [[nodiscard]] const QString &failure() const { return m_failure; }

private:
    DataFolderLock(QString folder, Outcome outcome, int descriptor, QString failure);

    QString m_folder;
    Outcome m_outcome = Outcome::unavailable;
    int m_descriptor = -1;
    QString m_failure;
};

// Why nothing can be written in `folder` (made when missing), in the system's words ("Read-only file system", "No
// space left on device"); none when a file can be made there and a page written into it and synced. It tries with a
// file of its own, removed again at once. Blocking, but brief.
[[nodiscard]] std::optional<QString> folderWriteFailure(const QString &folder);

// The data folder of the program: `<data root>/<bundle id>`.
[[nodiscard]] QString programDataFolder(const QString &dataRoot, const QString &bundleId);

// The environment variable a program restarting itself leaves to its fresh instance: its own process id, whose
// end the fresh instance awaits before it takes the data folder.
inline constexpr char kRestartedFromVariable[] = "TESSARY_RESTARTED_FROM";

// The process named by kRestartedFromVariable, which is then removed from this process's environment (so that
// programs this one starts do not see it). None when it is not set or not a process id.
[[nodiscard]] std::optional<pid_t> takeRestartedFromProcess();

} // namespace tessary
