#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

// The plain values of story chat. The readers are lenient: a value of the wrong kind counts as absent and an
// entry without its identity yields nothing, so that one bad entry never costs the rest of a list.
namespace tessary {

// The production stage of a film. The raw values are stored per thread under "storychat.stage.<thread id>":
// they must never change.
enum class StoryChatStage { idea, scenes, characters, references, frames, video, assembly, filmBoard };

[[nodiscard]] const std::array<StoryChatStage, 8> &allStoryChatStages();
[[nodiscard]] QString storyChatStageRawValue(StoryChatStage stage);
// Exact, case-sensitive raw values only.
[[nodiscard]] std::optional<StoryChatStage> storyChatStageFromRawValue(QStringView rawValue);
// The English title looked up in the application's language tables ("Script" for scenes).
[[nodiscard]] QString storyChatStageTitle(StoryChatStage stage);

// An internet date-time (RFC 3339: date, "T", time, zone). The strict form refuses fractional seconds.
[[nodiscard]] std::optional<QDateTime> internetDateTime(QStringView text, bool allowFraction);

// One film thread of story chat with the storyboard project behind it.
struct StoryChatConversation {
    QString id; // never empty
    StoryboardProject project;
    std::optional<QUrl> coverURL; // https only (or http to a loopback host: httpsURL)
    std::optional<QString> coverSource;
    // The film's length in whole seconds, when the list entry names it ("total_duration").
    std::optional<qint64> totalDuration;

    // None unless an object with a non-empty "thread_id" text that the project reader accepts.
    static std::optional<StoryChatConversation> fromJSON(const JSONValue &value);

    // The conversation whose project was created last, judged by the time in a 24-hex project id; the first of
    // equals wins; none when no id carries a time.
    static std::optional<StoryChatConversation> newestCreated(const std::vector<StoryChatConversation> &list);

    struct Matches {
        std::vector<StoryChatConversation> recent; // updated at or after now − 7 days
        std::vector<StoryChatConversation> older;
    };
    // The films whose title holds the trimmed query (case and diacritics ignored; all for a blank query), split
    // at seven days before `now`. Both lists keep the input order.
    static Matches matching(const std::vector<StoryChatConversation> &list, const QString &query, const QDateTime &now);

    bool operator==(const StoryChatConversation &) const = default;
};

// The creation time carried by a 24-hex-digit object id (its first 8 digits, seconds since 1970); none otherwise.
[[nodiscard]] std::optional<quint32> objectIDCreationSeconds(QStringView id);

// One message of a thread.
struct StoryChatMessage {
    struct UploadedImage {
        QString id;   // the address text when the reply names none
        QUrl url;     // https only (or http to a loopback host: httpsURL)
        QString name; // the last path component when the reply names none

        static std::optional<UploadedImage> fromJSON(const JSONValue &value);
        bool operator==(const UploadedImage &) const = default;
    };

    QString id;   // never empty
    QString role; // "user" or "assistant"
    QString content;
    // Where the rest of a long message is read with storychat_read_message.
    std::optional<qint64> nextOffset;
    std::optional<QString> cardType;
    std::optional<QDateTime> createdAt;
    std::vector<UploadedImage> uploadedImages;

    static std::optional<StoryChatMessage> fromJSON(const JSONValue &value);
    bool operator==(const StoryChatMessage &) const = default;
};

// A whole number from a JSON number or a string that is wholly a decimal number, its fraction dropped; none for
// other kinds, unreadable texts, and numbers that are not finite or leave the 64-bit range.
[[nodiscard]] std::optional<qint64> storyChatOffset(const JSONValue *value);

// Where the story-chat workspace stands. Stage readers put their stage's raw value into loading(), remember
// generation(), and take their entry out again only while generation() is unchanged: every navigation empties
// the set and changes the generation, so a stale reader leaves the set alone. Main thread only.
class StoryChatNavigationState final : public QObject {
    Q_OBJECT

public:
    explicit StoryChatNavigationState(QObject *parent = nullptr);

    [[nodiscard]] StoryChatStage stage() const { return m_stage; }
    [[nodiscard]] const std::optional<QString> &threadID() const { return m_threadID; }
    [[nodiscard]] const QSet<QString> &loading() const { return m_loading; }
    [[nodiscard]] QUuid generation() const { return m_generation; }

    void open(const QString &threadID, StoryChatStage stage);
    void reset();

    // Marks a stage as being read and returns the generation the reader must hand back.
    QUuid beginLoading(StoryChatStage stage);
    // Clears the mark only when no navigation happened since beginLoading.
    void endLoading(StoryChatStage stage, const QUuid &generation);
    // The same for a refresh of the open film that is named rather than a stage ("agent", "balance").
    QUuid beginLoading(const QString &name);
    void endLoading(const QString &name, const QUuid &generation);

signals:
    void stageChanged();
    void threadIDChanged();
    void loadingChanged();

private:
    void navigate(std::optional<QString> threadID, StoryChatStage stage);

    StoryChatStage m_stage = StoryChatStage::idea;
    std::optional<QString> m_threadID;
    QSet<QString> m_loading;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace tessary
