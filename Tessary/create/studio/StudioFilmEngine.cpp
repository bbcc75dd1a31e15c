/*
 * Decides what the film row shows and keeps its widgets in step with that decision. Signals from
 * the model, the projects and the production queue a refresh, which computes the shown value anew,
 * hides the row when there is none, and creates the film's settings state and dialogs on first
 * need. Picks from the menu and from the Russian-speech banner both end in that settings state,
 * whose writing and switching signals queue the next refresh.
 */
#include "Tessary/create/studio/StudioFilmEngine.h"

#include "Tessary/create/studio/ComposerControls.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/workspace/RussianSpeechBanner.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

std::optional<StudioFilmEngine> studioFilmEngine(CreationKind kind, const std::optional<QString> &filmID,
    const QString &filmTitle, const ProjectVideoSettings &video, const std::optional<QString> &currentEngine)
{
    // An empty id counts as no film, so a value that is returned carries an id that settings can
    // be asked for.
    if (kind != CreationKind::video || !filmID || filmID->isEmpty())
        return std::nullopt;
    StudioFilmEngine shown;
    shown.filmID = *filmID;
    shown.filmTitle = filmTitle;
    shown.engine = currentEngine;
    shown.engines = video.engines;
    // The settings' own label counts only when it belongs to the current engine. With "grok"
    // current, a listed entry with an empty label and a settings label "Grok" for the same engine
    // give "Grok"; with no label anywhere the title is the raw "grok". Without a current engine
    // the title stays empty and the row writes "Engine".
    if (currentEngine) {
        const auto listed = std::find_if(video.engines.begin(), video.engines.end(),
            [&currentEngine](const VideoEngineChoice &engine) { return engine.value == *currentEngine; });
        if (listed != video.engines.end() && !listed->label.isEmpty())
            shown.engineTitle = listed->label;
        else if (video.engine == currentEngine && video.engineLabel && !video.engineLabel->isEmpty())
            shown.engineTitle = *video.engineLabel;
        else
            shown.engineTitle = *currentEngine;
    }
    return shown;
}

StudioFilmEngineRow::StudioFilmEngineRow(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("StudioFilmEngineRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_film = new QLabel(this);
    m_film->setObjectName(QStringLiteral("StudioFilmEngineRow.film"));
    m_film->setFont(uiFont(12, QFont::Medium));
    m_film->setTextFormat(Qt::PlainText);
    setComposerInk(m_film, secondaryColor(colorSchemeOf(this)));
    row->addWidget(m_film);
    m_engine = makeComposerSettingChip(this, QStringLiteral("film"), QString());
    m_engine->setObjectName(QStringLiteral("StudioFilmEngineRow.engine"));
    m_engine->setShowsChevron(true);
    m_engine->setToolTip(model.localized(QStringLiteral("The engine this film is shot with")));
    // Its title is the film's engine once one is shown; until then it is named for what it chooses.
    m_engine->setTitle(model.localized(QStringLiteral("Engine")));
    // Reads the row's state when it is called, not when it is set, and gives an empty list until a
    // refresh has filled both the shown value and the settings state.
    m_engine->setMenuItems([this] {
        QList<PopoverMenuItem> items;
        if (!m_shown || !m_settings)
            return items;
        const bool busy = m_settings->engineSwitcher().busy() || m_settings->writing();
        for (const VideoEngineChoice &engine : m_shown->engines) {
            PopoverMenuItem item;
            item.title = engine.label.isEmpty() ? engine.value : engine.label;
            item.detail = engine.note;
            item.checked = m_shown->engine == engine.value;
            item.disabled = busy;
            // The action can outlive the row, so it holds a guarded pointer, and it takes its own
            // copy of the engine because a refresh replaces the list being walked here.
            const QPointer<StudioFilmEngineRow> self(this);
            item.action = [self, engine] {
                if (self)
                    self->choose(engine);
            };
            items.append(item);
        }
        return items;
    });
    row->addWidget(m_engine);
    row->addStretch(1);
    column->addLayout(row);
    hide();

    const auto later = [this] { scheduleRefresh(); };
    connect(&model, &AppModel::generationChanged, this, later);
    // Without projects there is no open film to find, so the row stays hidden.
    if (StoryboardProjects *projects = StoryboardProjects::of(model)) {
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, later);
        connect(projects, &StoryboardProjects::projectsChanged, this, later);
        connect(projects, &StoryboardProjects::stateChanged, this, later);
    }
    if (StoryboardProduction *production = StoryboardProduction::of(model))
        connect(production, &StoryboardProduction::projectVideoChanged, this, later);
    // Called directly, so that `shown()` answers correctly as soon as the row is constructed.
    refresh();
}

ProjectVideoSettings StudioFilmEngineRow::video() const
{
    // Without a model or a production the callers get default settings and need no null check of
    // their own.
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    return production ? production->projectVideo() : ProjectVideoSettings{};
}

std::optional<QString> StudioFilmEngineRow::currentEngine() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    return providerbar::currentEngine(video(), projects ? projects->storyboardSnapshot() : std::nullopt);
}

void StudioFilmEngineRow::scheduleRefresh()
{
    m_queuedRefresh.schedule();
}

void StudioFilmEngineRow::refresh()
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    const StoryboardProjects *projects = StoryboardProjects::of(model);
    const StoryboardProject *film = projects ? projects->selectedStoryboardProject() : nullptr;
    const ProjectVideoSettings settings = video();
    const std::optional<QString> current = currentEngine();
    m_shown = studioFilmEngine(model.draft().kind, film ? std::optional(film->id) : std::nullopt,
        film ? film->title : QString(), settings, current);
    // When the row hides, the settings state and the banner stay as they were; the next film shown
    // moves or replaces them.
    setVisible(m_shown.has_value());
    if (!m_shown)
        return;
    // One settings state per row, moved to the film in front; its dialogs come up over the window.
    if (!m_settings) {
        // The dialogs get a function instead of a copy of the settings, so they read what the
        // production holds at that moment, or defaults once the model is gone.
        m_settings = new ProviderBarState(model, m_shown->filmID, this);
        const QPointer<AppModel> held(m_model);
        m_dialogs = new EngineSwitchDialogs(m_settings, this, [held] {
            const StoryboardProduction *production = held ? StoryboardProduction::of(*held) : nullptr;
            return production ? production->projectVideo() : ProjectVideoSettings{};
        });
        // Connected only where the state is created; connecting on each change of film would queue
        // the same refresh several times.
        connect(m_settings, &ProviderBarState::writingChanged, this, [this] { scheduleRefresh(); });
        connect(m_settings, &ProviderBarState::switchingChanged, this, [this] { scheduleRefresh(); });
    } else if (m_settings->projectID() != m_shown->filmID) {
        m_settings->setProjectID(m_shown->filmID);
    }
    // A film opened elsewhere has its settings read already; one opened without them is read once here.
    if (settings.engines.empty() && !settings.engine && !m_asked.contains(m_shown->filmID)) {
        // Noted before the load starts: a film that has no engines even after loading comes back
        // here through `projectVideoChanged`, and without the note it would be loaded again
        // without end.
        m_asked.append(m_shown->filmID);
        if (StoryboardProduction *production = StoryboardProduction::of(model))
            production->loadProjectSettings(m_shown->filmID);
    }
    m_film->setText(model.localized(QStringLiteral("Film")) + QStringLiteral(" · ") + m_shown->filmTitle);
    m_engine->setTitle(m_shown->engine ? m_shown->engineTitle : model.localized(QStringLiteral("Engine")));
    const bool busy = m_settings->engineSwitcher().busy() || m_settings->writing();
    // The chip stays enabled during a switch; its menu then lists the engines disabled, and the
    // accessible description gives the reason.
    m_engine->setEnabled(!m_shown->engines.empty());
    m_engine->setAccessibleDescription(busy ? model.localized(QStringLiteral("Switching")) : QString());

    std::optional<std::tuple<QString, QString, bool>> banner;
    if (const std::optional<providerbar::RussianAdviceNames> names = providerbar::russianAdviceNames(settings, current))
        banner = std::make_tuple(names->engine, names->grok, busy);
    // Refreshes come from many signals, so the banner is replaced only when a name or the busy
    // flag differs. Busy is part of the comparison because the banner takes it at construction.
    if (banner == m_bannerShown)
        return;
    m_bannerShown = banner;
    // Deleting the widget also takes it out of the column layout.
    delete m_banner;
    m_banner = nullptr;
    if (!banner)
        return;
    const QPointer<StudioFilmEngineRow> self(this);
    const QString grok = std::get<1>(*banner);
    m_banner = new RussianSpeechBanner(std::get<0>(*banner), grok, std::get<2>(*banner), [self, grok] {
        // The engine settings are read at the click, since they may have changed after the banner
        // was made.
        if (self && self->m_settings)
            self->m_settings->requestEngineSwitch(QStringLiteral("grok"), grok, false, self->video().engineSettings);
    }, this);
    // The constructor installed a QVBoxLayout, which this cast relies on; the banner lands under
    // the film row.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_banner);
}

void StudioFilmEngineRow::choose(const VideoEngineChoice &engine)
{
    // Checked again because the items' disabled flags date from when the menu was built, and a
    // switch may have begun since.
    if (!m_settings || m_settings->engineSwitcher().busy() || m_settings->writing())
        return;
    m_settings->chooseEngine(engine, currentEngine(), video());
}

} // namespace tessary
