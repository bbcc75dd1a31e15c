#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/model/ModelFileAccess.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace tessary {
class AppModel;
} // namespace tessary

namespace tessary::GeneralChat {

class ChatFileAccess;

inline constexpr char kListFilesTool[] = "local_files_list";
inline constexpr char kReadFileTool[] = "local_files_read";
inline constexpr char kSearchFilesTool[] = "local_files_search";
// The program beside the studio's executable that gives a PDF document's text, and how long it may take.
inline constexpr char kPdfTextProgram[] = "tessary-pdftext";
inline constexpr std::chrono::milliseconds kPdfTextTimeout{15000};

// The definitions of the three file tools offered to the chat model, in the order list, read, search.
[[nodiscard]] std::vector<JSONValue> localFileToolDefinitions();
// "local_files_list", "local_files_read", "local_files_search": the calls that go to LocalFileTools::runTool.
[[nodiscard]] const QSet<QString> &localFileToolNames();

// Whether a single file or folder name stays closed to the model: hidden names, keys, key stores, credentials and
// anything named secret (without case).
[[nodiscard]] bool isHiddenOrSecret(const QString &name);
// An argument read as text: a text as it is, a flag as "true" or "false", a number in the interface's number
// form; anything else, or nothing, is none.
[[nodiscard]] std::optional<QString> toolArgumentText(const JSONValue::Object &arguments, const char *name);
// The "limit" of a listing: 100 unless a number or a text that reads wholly as one is given; cut toward zero and
// kept within 1 to 500.
[[nodiscard]] int listingLimit(const JSONValue::Object &arguments);

// A path the model wrote, placed in one of its folders: the folder, the path with links resolved (absolute), the
// folder's own path with links resolved, and the part of the path below it ("" for the folder itself).
struct ResolvedModelPath {
    ModelFolder folder;
    QString path;
    QString root;
    QString relative;
    bool operator==(const ResolvedModelPath &) const = default;
};
// Places `text` (a folder name and what follows it, "~/…", or an absolute path) in the first folder that takes it.
// None when no folder does, when the path leads out of that folder (".." or a link; no later folder is tried), or
// when a name on the way is closed. Looks at the file system (links); run it away from the main thread.
[[nodiscard]] std::optional<ResolvedModelPath> resolveModelPath(const QString &text,
    const std::vector<ModelFolder> &folders, const QString &home);

// A file or folder opened below a folder root, with what fstat said of it. Move-only; closes on destruction.
class OpenedEntry {
public:
    OpenedEntry(int descriptor, const struct stat &status) : m_descriptor(descriptor), m_status(status) {}
    OpenedEntry(OpenedEntry &&other) noexcept;
    OpenedEntry &operator=(OpenedEntry &&other) noexcept;
    OpenedEntry(const OpenedEntry &) = delete;
    OpenedEntry &operator=(const OpenedEntry &) = delete;
    ~OpenedEntry();

    [[nodiscard]] int descriptor() const { return m_descriptor; }
    [[nodiscard]] const struct stat &status() const { return m_status; }
    [[nodiscard]] bool isFolder() const { return S_ISDIR(m_status.st_mode); }

private:
    int m_descriptor = -1;
    struct stat m_status {};
};

struct BeneathOpening {
    enum class Outcome { opened, missing, escaped, unreadable };
    Outcome outcome = Outcome::unreadable;
    std::optional<OpenedEntry> entry;
};
struct BeneathOptions {
    // False: the way taken where the kernel has no openat2 (resolve the path, then open it without following a
    // link and check that the same object was opened).
    bool useOpenat2 = true;
    // Test seam: runs after the path was resolved and before it is opened.
    std::function<void()> beforeOpening;
};
// Opens `relative` below the folder open at `rootDescriptor` without leaving it: no "..", absolute path or link out
// of the folder, no magic link, and what was opened must lie below the folder with no closed name on its way.
// Opening never blocks (a FIFO opens without waiting; nothing is read). Any thread.
[[nodiscard]] BeneathOpening openBeneath(int rootDescriptor, const QString &relative,
    const BeneathOptions &options = {});

// The direct entries of an open folder as the model's listing: newest first, at most `limit` lines
// ("name[/]\tsize or folder\tISO date"), hidden and closed names left out, "… and N more" when there are more.
// Any thread.
[[nodiscard]] LocalToolResult listFolder(int descriptor, int limit);

// The PDF text of an opened document; none when no document could be read from it.
using PdfText = std::function<std::optional<QString>(int descriptor)>;
// What an opened file gives the model (`name` is its last path component): a folder's listing, a PDF's text, a
// picture as JPEG, or the text of the file's first 400,000 bytes cut to 40,000 characters; only regular files are
// read. Any thread.
[[nodiscard]] LocalToolResult readEntry(const OpenedEntry &entry, const QString &name, const PdfText &pdfText);
// The text of the PDF document open at `descriptor`, by the helper program `program` (tessary-pdftext), given at
// most `timeout` and 1 GiB of address space; none when it fails, crashes or runs out of time. Any thread (blocks
// it).
[[nodiscard]] std::optional<QString> pdfTextByHelper(const QString &program, int descriptor,
    std::chrono::milliseconds timeout);

struct SearchLimits {
    int depth = 6;
    qsizetype entries = 20000;
    std::chrono::milliseconds time{5000};
};
// The names below the open folder that contain `query` (lower case), as "label/relative/path", in the order of a
// depth-first walk that follows no link, skips hidden and closed names (and what lies below them) and goes no deeper
// than `limits.depth`; ends at `max` lines, after `limits.entries` entries, after `limits.time`, or when cancelled.
// Any thread.
[[nodiscard]] QStringList searchNames(int rootDescriptor, const QString &query, const QString &label, qsizetype max,
    const SearchLimits &limits, const CancellationToken &cancellation);

// The chat model's three file tools, run for the calls the chat's sending side routes here: only reading, only in
// the folders the person gave (ChatFileAccess) and with their consent. Resolving, reading and walking run on worker
// threads; the consent question on the main thread. A feature object attached after ChatFileAccess; main thread.
class LocalFileTools final : public QObject {
    Q_OBJECT

public:
    static LocalFileTools *attach(AppModel &model);
    [[nodiscard]] static LocalFileTools *of(const AppModel &model);

    // Made on its own (tests): the folders and consent of `files`; "~" is `home`.
    LocalFileTools(ChatFileAccess *files, QString home, QObject *parent = nullptr);
    ~LocalFileTools() override;

    // Runs one call of the three tools. Never throws; every outcome is an output.
    QCoro::Task<LocalToolResult> runTool(ClientToolCall call);

    // The calls answered with "no access", for the chat screen to offer adding a folder on their rows.
    [[nodiscard]] const QSet<QString> &missingFolderCalls() const { return m_missingFolderCalls; }
    // The model's answer ended: searches still walking stop and give what they found.
    void stopSearches();

    // --- Seams
    // The text of a PDF document (runs on a worker thread); without it PDFs are read as other files.
    std::function<std::optional<QString>(int descriptor)> pdfText;
    SearchLimits searchLimits;

signals:
    void missingFolderCallsChanged();

private:
    explicit LocalFileTools(AppModel &model);
    QCoro::Task<LocalToolResult> runList(ClientToolCall call);
    QCoro::Task<LocalToolResult> runRead(ClientToolCall call);
    QCoro::Task<LocalToolResult> runSearch(ClientToolCall call);
    [[nodiscard]] LocalToolResult noAccess(const QString &callID, const QString &path);
    [[nodiscard]] QString folderNames() const;

    QPointer<ChatFileAccess> m_files;
    QString m_home;
    QSet<QString> m_missingFolderCalls;
    CancellationSource m_searches;
};

} // namespace tessary::GeneralChat
