#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessary {

class AppModel;
class ChipButton;
class EngineSwitchDialogs;
class ProviderBarState;
class RussianSpeechBanner;

// What the studio's film row shows: the open film's title and engine (its listed label, else its id), and the
// engines it may move to, the current one checked. None while the draft is not a clip or no film is open.
struct StudioFilmEngine {
    QString filmID;
    QString filmTitle;
    std::optional<QString> engine;
    QString engineTitle;
    std::vector<VideoEngineChoice> engines;
    bool operator==(const StudioFilmEngine &) const = default;
};
[[nodiscard]] std::optional<StudioFilmEngine> studioFilmEngine(CreationKind kind, const std::optional<QString> &filmID,
    const QString &filmTitle, const ProjectVideoSettings &video, const std::optional<QString> &currentEngine);

// The studio's row for the film a clip is made for: "Film · <title>", the engine it is shot with as a menu of the
// engines the service offers for it, and under it the advice to move a Russian film to Grok. A pick goes through
// the film settings' switch road (the confirmation, the Russian-speech alert, the shorten question after a refusal,
// the first-frame mode after a move to Grok) with its dialogs over the window; while a switch or a write runs the
// menu takes no pick. Hidden for other drafts and without an open film.
class StudioFilmEngineRow final : public QWidget {
    Q_OBJECT

public:
    explicit StudioFilmEngineRow(AppModel &model, QWidget *parent = nullptr);

    void refresh();
    [[nodiscard]] const std::optional<StudioFilmEngine> &shown() const { return m_shown; }
    [[nodiscard]] ChipButton *engineMenu() const { return m_engine; }
    [[nodiscard]] QLabel *filmLabel() const { return m_film; }
    // The Russian-speech advice while it shows.
    [[nodiscard]] RussianSpeechBanner *banner() const { return m_banner; }
    [[nodiscard]] ProviderBarState *settings() const { return m_settings; }
    [[nodiscard]] EngineSwitchDialogs *dialogs() const { return m_dialogs; }

private:
    void scheduleRefresh();
    void choose(const VideoEngineChoice &engine);
    [[nodiscard]] ProjectVideoSettings video() const;
    [[nodiscard]] std::optional<QString> currentEngine() const;

    QPointer<AppModel> m_model;
    QueuedRefresh m_queuedRefresh{this, [this] { refresh(); }};
    std::optional<StudioFilmEngine> m_shown;
    QLabel *m_film;
    ChipButton *m_engine;
    RussianSpeechBanner *m_banner = nullptr;
    std::optional<std::tuple<QString, QString, bool>> m_bannerShown;
    ProviderBarState *m_settings = nullptr;
    EngineSwitchDialogs *m_dialogs = nullptr;
    // The films whose settings the row asked for once (it reads them when the open film has none yet).
    QStringList m_asked;
};

} // namespace tessary
