#pragma once

#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// One catalogue page asked of the server: language and gender are left out in "My voices" and when empty, the
// search text when blank.
struct VoicePageRequest {
    QString providerID;
    std::optional<QString> language;
    std::optional<QString> gender;
    std::optional<QString> query;
    bool mineOnly = false;
    qint64 offset = 0;
    qint64 limit = 0;

    bool operator==(const VoicePageRequest &) const = default;
};

// The filters of the voice catalogue; they outlive a change of provider.
struct VoiceCatalogueFilters {
    QString query;
    QString language = QStringLiteral("en-US"); // empty: any language
    QString gender;                             // empty: any gender
    bool mineOnly = false;

    bool operator==(const VoiceCatalogueFilters &) const = default;
};

// The provider id and the filters joined with "|": the identity of the catalogue task.
[[nodiscard]] QString catalogueTaskKey(const QString &providerID, const VoiceCatalogueFilters &filters);
[[nodiscard]] VoicePageRequest voicePageRequest(const QString &providerID, const VoiceCatalogueFilters &filters,
    qint64 offset);

// The voice catalogue of a catalogue provider, a page of 24 at a time. While shown, each change of the provider or
// a filter cancels the pending load and, once the input has rested 0.26 s on the environment's clock, loads the
// first page again (the voices listed stay until it arrives). "Load more" appends the next page, skipping voices
// already listed; "Try again" reloads the first page. A failed first page empties the list and keeps the message;
// a failed next page keeps the list. Main thread only.
class VoiceCatalogueLoader final : public QObject {
    Q_OBJECT

public:
    using Fetch = std::function<QCoro::Task<StoryboardVoicePage>(VoicePageRequest request)>;
    static constexpr std::chrono::milliseconds kDebounce{260};
    static constexpr qint64 kPageSize = 24;

    // Where the catalogue task may run: the provider in force, whether it is a catalogue provider, and whether the
    // editor shows its voice section.
    struct Context {
        QString providerID;
        bool catalogue = false;
        bool active = false;
        bool operator==(const Context &) const = default;
    };

    VoiceCatalogueLoader(Fetch fetch, Sleeper &sleeper, QObject *parent = nullptr);

    [[nodiscard]] const std::vector<StoryboardVoice> &voices() const { return m_voices; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<qint64> &nextOffset() const { return m_nextOffset; }
    [[nodiscard]] bool loadingCatalogue() const { return m_loadingCatalogue; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] const VoiceCatalogueFilters &filters() const { return m_filters; }
    [[nodiscard]] const Context &context() const { return m_context; }
    [[nodiscard]] QString taskKey() const { return catalogueTaskKey(m_context.providerID, m_filters); }

    void setContext(const Context &context);
    void setFilters(const VoiceCatalogueFilters &filters);
    void setQuery(const QString &query);
    void setLanguage(const QString &language);
    void setGender(const QString &gender);
    void setMineOnly(bool mineOnly);

    // The editor came into view (the task starts) or left it (the task stops; it starts afresh when shown again).
    void appear();
    void disappear();

    // "Try again" and "Load more": tasks of their own, which a restart of the catalogue task leaves running.
    void retry();
    void loadMore();

Q_SIGNALS:
    void changed();
    void filtersChanged();

private:
    void restart();
    QCoro::Task<> runTask(CancellationToken token);
    QCoro::Task<> loadCatalogue(bool reset, CancellationToken token);

    Fetch m_fetch;
    Sleeper &m_sleeper;
    Context m_context;
    VoiceCatalogueFilters m_filters;
    std::vector<StoryboardVoice> m_voices;
    std::optional<QString> m_error;
    std::optional<qint64> m_nextOffset;
    bool m_loadingCatalogue = false;
    bool m_loadingMore = false;
    bool m_shown = false;
    KeyedTaskSlot<QString> m_task;
    TaskSlot m_retry;
    TaskSlot m_more;
};

} // namespace tessary
