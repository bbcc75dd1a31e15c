#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class Sleeper;

// Plays one voice sample at a time and tells when the address failed.
class VoiceSamplePlayer {
public:
    virtual ~VoiceSamplePlayer() = default;
    // Stops what plays and starts `url`; `failed` runs (on the main thread) when it cannot be played.
    virtual void play(const QUrl &url, std::function<void()> failed) = 0;
    virtual void pause() = 0;
    // What the player was given to play (empty while nothing is).
    [[nodiscard]] virtual QUrl source() const { return {}; }
};

// The local copy of a sample's address (none when it cannot be had).
using SampleCopy = std::function<QCoro::Task<std::optional<QUrl>>(QUrl)>;
// The program's sample player: Qt Multimedia, given only the sample's local copy (the clip cache's when `localCopy`
// is empty), never the address to stream; a sample without a copy fails as one that cannot be played.
[[nodiscard]] std::unique_ptr<VoiceSamplePlayer> makeMediaSamplePlayer(SampleCopy localCopy = {});

// The voice picker of a form's voice field: one voice provider's library page by page, searched on the service
// (0.3 s after the last keystroke), for one provider narrowed by language, gender, accent and the person's own
// voices; a sample per voice, tried address after address; the person's own voices deleted after a question. The
// chosen voice id is the field's value.
class CatalogVoiceField final : public QWidget {
    Q_OBJECT

public:
    // The provider whose library offers the filters and facets.
    static constexpr char kFilteredProvider[] = "elevenlabs";
    static constexpr double kPageSeconds = 15;

    struct Calls {
        std::function<QCoro::Task<StoryboardVoicePage>(QString provider, QString query, qint64 offset,
            VoiceFilter filter, bool facets)>
            loadVoices;
        std::function<QCoro::Task<>(QString voiceID)> deleteVoice;
        bool supportsDeleteVoice = false;
        std::shared_ptr<Sleeper> sleeper;
        // Whether sample addresses try the storage host first.
        bool preferStorageHost = false;
        // Made on first play; the real one plays through Qt Multimedia.
        std::function<std::unique_ptr<VoiceSamplePlayer>()> makePlayer;
    };
    // The calls of the model's catalogue; none of its seams is set without the catalogue.
    [[nodiscard]] static Calls callsOf(AppModel &model);
    // The sample player, once a sample was played.
    [[nodiscard]] VoiceSamplePlayer *samplePlayer() const { return m_player.get(); }

    CatalogVoiceField(Calls calls, QString provider, std::optional<QString> search, QWidget *parent = nullptr);
    ~CatalogVoiceField() override;

    [[nodiscard]] const QString &selection() const { return m_selection; }
    void setSelection(const QString &voiceID);
    [[nodiscard]] const QString &provider() const { return m_provider; }
    void setProvider(const QString &provider);
    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] const VoiceFilter &filter() const { return m_filter; }
    void setFilter(const VoiceFilter &filter);

    // "provider|query|language|gender|accent|mine": a change of any part loads from the first page.
    [[nodiscard]] QString requestKey() const;
    [[nodiscard]] const std::vector<StoryboardVoice> &voices() const { return m_voices; }
    [[nodiscard]] const std::optional<qint64> &nextOffset() const { return m_nextOffset; }
    [[nodiscard]] const std::optional<VoiceFacets> &facets() const { return m_facets; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &playingID() const { return m_playingID; }
    [[nodiscard]] bool hasNoSample(const QString &voiceID) const { return m_noSample.contains(voiceID); }

    // A row came on screen: at the last one, the next page loads (once, while none loads).
    void rowShown(const QString &voiceID);
    // The sample button of a voice: stops it when it plays, else plays its first address, then the next on failure.
    void toggleSample(const StoryboardVoice &voice);
    // The delete button of one of the person's own voices: asks first; the question while shown.
    void askToDelete(const StoryboardVoice &voice);
    [[nodiscard]] QMessageBox *deleteQuestion() const { return m_deleteQuestion; }

    [[nodiscard]] QLineEdit *searchField() const { return m_searchField; }
    [[nodiscard]] QWidget *filterBar() const { return m_filterBar; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }

signals:
    void selectionChanged(const QString &voiceID);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void restart();
    // The query in the search field, quietly.
    void showQuery();
    QCoro::Task<> loadFirstPage(CancellationToken token, QString key, bool wait);
    QCoro::Task<> loadPage(bool reset, CancellationToken token);
    void playAt(QString voiceID, QList<QUrl> addresses, int index);
    QCoro::Task<> deleteVoice(StoryboardVoice voice);
    void rebuildRows();
    void rebuildFilters();
    void showFailure();

    Calls m_calls;
    QString m_provider;
    std::optional<QString> m_prefill;
    QString m_query;
    VoiceFilter m_filter;
    QString m_selection;

    std::vector<StoryboardVoice> m_voices;
    std::optional<qint64> m_nextOffset;
    std::optional<VoiceFacets> m_facets;
    std::optional<QString> m_failure;
    bool m_loading = false;
    QString m_shownFor;
    std::unique_ptr<CancellationSource> m_task;
    std::optional<QString> m_playingID;
    QSet<QString> m_noSample;
    std::unique_ptr<VoiceSamplePlayer> m_player;
    QPointer<QMessageBox> m_deleteQuestion;

    QLineEdit *m_searchField;
    QWidget *m_filterBar;
    QComboBox *m_language;
    QComboBox *m_gender;
    QComboBox *m_accent;
    QCheckBox *m_mine;
    QScrollArea *m_list;
    QWidget *m_rows;
    QLabel *m_failureLabel;
    bool m_updatingFilters = false;
};

} // namespace tessary
