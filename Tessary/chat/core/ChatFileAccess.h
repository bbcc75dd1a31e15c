#pragma once

#include "Tessary/model/ModelFileAccess.h"
#include "Tessary/platform/FolderIdentity.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {
class AppModel;
class Defaults;
class FileChooser;
} // namespace tessary

namespace tessary::GeneralChat {

// The defaults keys of the chat model's file access (the list of folders allowed always is kModelFoldersAlwaysKey).
inline constexpr char kModelFilesModeKey[] = "chat.modelFilesMode";
inline constexpr char kModelFoldersKey[] = "chat.modelFolders";
// Where a stored folder list that could not be read is kept before the first save replaces it.
inline constexpr char kModelFoldersUnreadableKey[] = "chat.modelFolders.unreadable";

// How the chat model may use the folders the person gave it.
enum class FileAccessMode { ask, rememberFolders, noFiles, allowEverything };
inline constexpr FileAccessMode kAllFileAccessModes[] = {FileAccessMode::ask, FileAccessMode::rememberFolders,
    FileAccessMode::noFiles, FileAccessMode::allowEverything};

// "ask", "rememberFolders", "noFiles", "allowEverything".
[[nodiscard]] QString fileAccessModeRawValue(FileAccessMode mode);
// Exactly the four raw values; none for any other text.
[[nodiscard]] std::optional<FileAccessMode> fileAccessModeFromRawValue(const QString &raw);
// The mode's title and one-line summary in the interface language.
[[nodiscard]] QString fileAccessModeTitle(FileAccessMode mode);
[[nodiscard]] QString fileAccessModeSummary(FileAccessMode mode);
// The stored mode; absent or any other text is "ask".
[[nodiscard]] FileAccessMode storedFileAccessMode(const Defaults &defaults);

// The person's answer to a question about a folder.
enum class FileDecision { once, always, everything, deny };

// The question waiting for the person's answer: what the model asked for (made fit to show: see consentSubject),
// the name of the folder it lies in, and whether it reads a file (rather than listing or searching a folder).
struct FileConsent {
    QUuid id;
    QString what;
    QString folder;
    bool reading = false;
    bool operator==(const FileConsent &) const = default;
};

// The model's text made fit for a question to the person: control, line-separating and bidirectional formatting
// characters removed (they could reorder or hide what the person reads), blanks at both ends trimmed, and a text
// longer than 80 characters shortened in the middle with "…" to 80.
[[nodiscard]] QString consentSubject(const QString &what);
// "Allow Vemaris's model to read “<what>”?" (or "list"), in the interface language.
[[nodiscard]] QString fileConsentTitle(const FileConsent &consent);
// "In <folder>. It only reads; it never changes or deletes files. Allow once covers this folder until this answer
// ends.", in the interface language.
[[nodiscard]] QString fileConsentDetail(const FileConsent &consent);

// The stored form of the added folders: a compact JSON array of {"name", "path", "bookmark"} objects, the bookmark
// as Base64 text and only when there is one.
[[nodiscard]] QByteArray modelFoldersJSON(const std::vector<ModelFolder> &folders);
// The added folders of a stored value: an empty list when nothing is stored; none when the value cannot be read
// (not JSON, not an array of objects with a "name" text and an absolute "path" text, a bookmark that is not
// Base64). Paths come back standardized.
[[nodiscard]] std::optional<std::vector<ModelFolder>> readModelFolders(const QVariant &stored);

// The Downloads folder the model may read: `downloads` with links resolved, when it exists, is a folder, and is
// neither the home folder nor "/" (a desktop whose Downloads folder is turned off points it at the home folder).
[[nodiscard]] std::optional<QString> downloadsInReach(const QString &downloads, const QString &home);

// The folders the chat model may look into, how it asks, and the one question waiting for the person: the
// Downloads folder plus the folders the person added (each kept with the identity of the folder that was chosen,
// checked at every use: a folder deleted and made again, moved away or replaced by a link is not read until it is
// added again), the mode, the folders allowed always (stored) and once (until the next message), and the consent
// question. A feature object; state on the main thread.
class ChatFileAccess final : public ModelFileAccess {
    Q_OBJECT

public:
    // The message the folder panel shows.
    static constexpr char kChooserMessage[] =
        "The chat model may list, read and search this folder. It never changes or deletes anything.";

    static ChatFileAccess *attach(AppModel &model);
    [[nodiscard]] static ChatFileAccess *of(const AppModel &model);

    // Made on its own (tests): the settings in `defaults`, folders chosen through `chooser`.
    ChatFileAccess(std::shared_ptr<Defaults> defaults, std::shared_ptr<FileChooser> chooser, QString downloadsFolder,
        QString homeFolder, QObject *parent = nullptr);
    // Refuses the question still waiting.
    ~ChatFileAccess() override;

    // Asks the person before a wide folder (the home folder, "/") is added, with the message given; gives whether
    // they agreed. Without it such a folder is never added.
    std::function<QCoro::Task<bool>(QString message)> confirmWideFolder;

    // The folders in reach: the Downloads folder (when in reach), then every added folder whose path differs.
    [[nodiscard]] std::vector<ModelFolder> folders() const override;
    [[nodiscard]] const std::vector<ModelFolder> &added() const { return m_added; }
    // The Downloads folder in reach now, or empty.
    [[nodiscard]] QString downloadsPath() const;
    [[nodiscard]] FileAccessMode mode() const;

    // The folder of that path among the folders in reach, opened for reading, when it is still the folder the
    // person gave (the Downloads folder is taken as it is now). A folder that fails the check is flagged for the
    // settings. None when it cannot be read.
    [[nodiscard]] std::optional<OpenedFolder> open(const ModelFolder &folder);
    [[nodiscard]] bool isUnreadable(const ModelFolder &folder) const override;

    // Whether the model may go ahead in `folder`, asking the person when the mode and the earlier answers do not
    // decide it. `what` is what the model asked for, inside the folder. A newer question refuses the one waiting.
    QCoro::Task<bool> mayUse(ModelFolder folder, QString what, bool reading);
    // Answers the waiting question; "everything" also stores the mode allowEverything.
    void answer(FileDecision decision);
    [[nodiscard]] const std::optional<FileConsent> &consent() const { return m_consent; }
    // Refuses the waiting question: the chat screen went away, or the model's answer was stopped or ended.
    void denyWaitingQuestion();
    // A new message was sent: the folders allowed once are asked about again.
    void clearOnceFolders();
    [[nodiscard]] const QSet<QString> &onceFolders() const { return m_onceFolders; }

    // Lets the person choose a folder and adds it (after the second question for a wide folder).
    void addFolder() override;
    // The same, awaitable: whether a folder was added.
    QCoro::Task<bool> chooseFolder();
    // Adds the folder at `path` with the identity it has now, replacing an earlier entry of the same folder, and
    // saves. False (nothing changes) when it is not a folder that can be opened.
    bool add(const QString &path);
    void removeFolder(const ModelFolder &folder) override;
    void remember(const QString &path);
    void forgetAlways(const QString &path) override;

    // Reads and writes "chat.modelFolders".
    void loadFolders();
    void save();

signals:
    void consentChanged();

private:
    explicit ChatFileAccess(AppModel &model);
    void setConsent(std::optional<FileConsent> consent);
    void setFlagged(const QString &path, bool flagged);
    [[nodiscard]] std::optional<OpenedFolder> openChecked(const ModelFolder &folder) const;

    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<FileChooser> m_chooser;
    QString m_downloadsFolder;
    QString m_homeFolder;
    std::vector<ModelFolder> m_added;
    std::optional<QVariant> m_unreadableStored;
    std::optional<FileConsent> m_consent;
    std::optional<Completion<FileDecision>> m_waiting;
    QSet<QString> m_onceFolders;
    QSet<QString> m_flagged;
};

} // namespace tessary::GeneralChat
