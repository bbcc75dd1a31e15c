#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tessary::keptfiles {

// Who may read a written file besides its owner.
enum class Access {
    // 0600, in folders made 0700 when missing: the stores, caches and receipts, anything under the program's own
    // folders.
    ownerOnly,
    // What the replaced file allowed, or the ordinary umask's for a new one: a file the person names (an export, a
    // project in a folder of their own). The folder must exist.
    asBefore,
};

// After the replacement, the file read back and compared with what was written: for a file whose loss costs
// money (a paid call's receipt), so that a file system that acknowledges a write it did not keep is caught before
// anything relies on the file.
enum class Check { none, readBack };

// One whole file written beside its destination and renamed over it once every byte is on disk. Nothing is
// buffered: every write reaches the kernel at once, so a full disk or a size limit is met by the write that hits
// it, never hidden in a flush. On any failure the old file stays as it was and the temporary file is removed; the
// error names its cause as the system gives it ("No space left on device"). The rename replaces the path itself:
// a link there is replaced by the new file, never followed, so its target is never written.
class Replacement {
public:
    explicit Replacement(QString path, Access access = Access::ownerOnly);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    // Creates the temporary file (and, for an owner-only file, its missing folders). False with errorString().
    [[nodiscard]] bool open();
    [[nodiscard]] bool write(const char *data, qint64 size);
    [[nodiscard]] bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs, closes and renames over the destination. False with errorString(); the old file then stays.
    [[nodiscard]] bool commit();
    // Drops what was written; the old file stays.
    void cancel();

    [[nodiscard]] const QString &errorString() const { return m_error; }

private:
    bool fail(int error);
    void removeTemporary();

    QString m_path;
    Access m_access;
    QByteArray m_destination;
    QByteArray m_temporary;
    int m_descriptor = -1;
    QString m_error;
};

// Writes `bytes` as the whole file at `path` through a Replacement. The failure's text, none on success.
[[nodiscard]] std::optional<QString> replace(const QString &path, const QByteArray &bytes,
    Access access = Access::ownerOnly, Check check = Check::none);

// Removes the temporary files whole-file writes left when the process ended inside one (a kill, a crash, a power
// cut) below `folder`: regular files named as a Replacement names its temporary, ".<name>.<1 to 16 hex digits>.tmp",
// last changed before `before`, so that none a writer of this run holds is touched. For a program holding its folders
// alone (the data folder's lock). Links are neither followed nor removed; what cannot be read is passed over. Returns
// how many went. Blocking: for a worker thread.
int removeLeftoverTemporaries(const QString &folder, const QDateTime &before);

// What reading a kept file gave.
struct ReadResult {
    enum class Outcome {
        read,       // `bytes` holds the whole file
        missing,    // nothing at the path
        unreadable, // something is there that is not read: `failure` says why
    };
    Outcome outcome = Outcome::missing;
    QByteArray bytes;
    QString failure;
};

// Reads a file the program keeps, as a store must: only a regular file is read (looked at without following a
// link, so a link, a FIFO, a device or a folder at the path is unreadable), it is opened without waiting (a FIFO
// put there meanwhile cannot block the open), and no more than `limit` bytes are ever read (a larger or growing
// file is unreadable). `room` bytes of the allocation are left free after the data, for a reader that looks ahead.
[[nodiscard]] ReadResult read(const QString &path, qint64 limit, qsizetype room = 0);

// True when something (a file, a link, a FIFO...) is at the path, without following a link.
[[nodiscard]] bool occupied(const QString &path);

// The UTC time as the names of files set aside carry it ("20260304T050607Z").
[[nodiscard]] QString setAsideStamp(const QDateTime &now);

// Moves whatever is at `path` (a link is moved, not followed) to `<name>.unreadable-<stamp>` and returns the new
// path; none when nothing could be moved. The set-aside observer hears of every file moved.
std::optional<QString> moveAside(const QString &path, const QString &stamp);

// Hears of each file moveAside set aside (its path and its new path), on the thread that moved it; a new observer
// first hears of the files set aside while none listened.
using SetAsideObserver = std::function<void(const QString &path, const QString &target)>;
// The process has one observer at a time (the running program's model): `owner` installs its own in place of any
// other; clearing it removes it only while it is still that owner's, and returns once no call to it runs.
void setSetAsideObserver(const void *owner, SetAsideObserver observer);
void clearSetAsideObserver(const void *owner);

// An observer installed for as long as the object lives.
class SetAsideObservation final {
public:
    explicit SetAsideObservation(SetAsideObserver observer) { setSetAsideObserver(this, std::move(observer)); }
    ~SetAsideObservation() { clearSetAsideObserver(this); }
    SetAsideObservation(const SetAsideObservation &) = delete;
    SetAsideObservation &operator=(const SetAsideObservation &) = delete;
};

// Hears of each whole-file write refused for want of room or of a file system that takes writes (ENOSPC, EDQUOT,
// EROFS): the destination's path and the failure's text, on the thread that wrote. As for the files set aside, the
// process has one observer at a time; a write refused while none listens is heard by nobody.
using RefusedWriteObserver = std::function<void(const QString &path, const QString &failure)>;
void setRefusedWriteObserver(const void *owner, RefusedWriteObserver observer);
void clearRefusedWriteObserver(const void *owner);

// An observer of refused writes installed for as long as the object lives.
class RefusedWriteObservation final {
public:
    explicit RefusedWriteObservation(RefusedWriteObserver observer) { setRefusedWriteObserver(this, std::move(observer)); }
    ~RefusedWriteObservation() { clearRefusedWriteObserver(this); }
    RefusedWriteObservation(const RefusedWriteObservation &) = delete;
    RefusedWriteObservation &operator=(const RefusedWriteObservation &) = delete;
};

} // namespace tessary::keptfiles
