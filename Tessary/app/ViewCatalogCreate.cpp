#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/films/MyFilmsGrid.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/GenerationSettingsView.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/ui/ShellRequests.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

// The places of making: the home screen, the Create pages, the trend sheet, the price and settings of a single
// generation, the banner and the top bar's item of finished and running work, and the Activity destination.
namespace tessary::viewcatalog {

namespace {

// Marks the home screen's first frame each time the view it watches comes on screen (the marks act once).
class HomeFirstFrameMark final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            PerfSignposts::marks().homeFirstFrame();
        return QObject::eventFilter(watched, event);
    }
};

// The voice panel's first-run spotlight, made the first time the panel shows so that its ring and bubble join the
// window the page ends up in. The panel is a whole form: typing in it leaves the bubble standing.
class VoicePanelSpotlight final : public QObject {
public:
    VoicePanelSpotlight(AppModel &model, QWidget *panel)
        : QObject(panel)
        , m_model(&model)
        , m_panel(panel)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && event->type() == QEvent::Show) {
            m_panel->removeEventFilter(this);
            const std::shared_ptr<Defaults> defaults = m_model ? m_model->environment().defaults : nullptr;
            if (defaults) {
                const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
                auto *spotlight = new PromptSpotlight(m_panel, QStringLiteral("speech"),
                    m_model->localized(QStringLiteral("Type the words to be read aloud, then pick a voice")), *defaults,
                    sleeper ? *sleeper : systemSleeper());
                spotlight->setObjectName(QStringLiteral("voiceOver.spotlight"));
                spotlight->setCornerRadius(20);
                spotlight->setBubbleBelow(false);
            }
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<AppModel> m_model;
    QWidget *m_panel;
};

} // namespace

// The home screen; shown, it marks the launch's end.
ViewSlot homeScreen()
{
    ViewSlot slot = placeSlot(ViewKind::screen, "home", "house", "Home", "Everything you can make, and a chat");
    slot.factory = [base = slot.factory](ViewContext &context, QWidget *parent) -> QWidget * {
        QWidget *view = context.model ? new HomeView(*context.model, context.actions.openTool, parent, context.actions.openFilm)
                                      : base(context, parent);
        view->installEventFilter(new HomeFirstFrameMark(view));
        return view;
    };
    return slot;
}

// The voice page's tool: the catalogue's text-to-speech tool as an inline form, once the catalogue lists it (the
// kind's remembered prompt as its text), with its first-run spotlight; a line says so when the service does not
// offer it.
QWidget *voiceOverTool(AppModel &model, QWidget *parent)
{
    CatalogueService *catalogue = CatalogueService::of(model);
    if (!catalogue)
        return nullptr;
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *waiting = new QLabel(model.localized(QStringLiteral("Loading the voice tool…")), holder);
    layout->addWidget(waiting);
    const auto fill = [holder, layout, waiting, held = QPointer<AppModel>(&model), service = QPointer<CatalogueService>(catalogue)] {
        if (!held || !service || holder->findChild<ToolRunSheet *>())
            return;
        const auto &tools = service->catalogTools();
        const auto tool = std::find_if(tools.begin(), tools.end(), [](const CatalogTool &each) { return each.id == u"text_to_speech"; });
        if (tool == tools.end()) {
            if (service->catalogLoaded())
                waiting->setText(held->localized(QStringLiteral("The voice tool is not offered by this service yet.")));
            return;
        }
        JSONValue::Object prefill;
        if (GenerationRuns *runs = GenerationRuns::of(*held)) {
            const auto spoken = runs->createPrompts.find(CreationKind::speech);
            if (spoken != runs->createPrompts.end() && !spoken->second.isEmpty())
                prefill = JSONValue::Object{{QStringLiteral("text"), JSONValue(spoken->second)}};
        }
        waiting->hide();
        ToolRunSheet *sheet = makeToolRunSheet(*held, *service, ToolRunSource::tool(*tool), prefill, true, holder);
        new VoicePanelSpotlight(*held, sheet);
        layout->addWidget(sheet);
    };
    QObject::connect(catalogue, &CatalogueService::catalogChanged, holder, fill);
    fill();
    if (!catalogue->catalogLoaded()) {
        [](QPointer<CatalogueService> service) -> QCoro::Task<> {
            if (service)
                co_await service->loadCatalogTools();
        }(QPointer<CatalogueService>(catalogue));
    }
    return holder;
}

// A page of the Create destination for its mode; without a model (or the runs), the place says it cannot open.
ViewSlot createHomeSlot(const char *id, const char *symbol, const char *title, const char *subtitle, HomeMode mode)
{
    return modelSlot(ViewKind::screen, id, symbol, title, subtitle,
        [mode](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            // The making pages work on the runs; the films page needs only the model.
            if (!mode.isFilm() && !GenerationRuns::of(model))
                return nullptr;
            // The compact studio, when the person chose it in the View menu, for the four kinds of creation.
            if (!mode.isFilm()) {
                const auto &defaults = model.environment().defaults;
                if (defaults && defaults->boolean(QString::fromLatin1(kCompactCreateScreenKey), false))
                    return new StudioView(model, context.actions.openAsset, parent);
            }
            QPointer<AppModel> held(&model);
            CreateHomeView::Services services;
            services.openFilm = context.actions.openFilm;
            services.openAsset = context.actions.openAsset;
            // The gallery's pieces open in the viewer over the Create screen.
            services.makeViewer = [held](QWidget *parent) -> AssetViewer * {
                return held ? new AssetViewer(programViewerServices(*held), AssetViewer::Options{QStringLiteral("Back"), false}, parent)
                            : nullptr;
            };
            // An opened brief goes to the root, which opens the film with it.
            services.onProjectCreated = [held](const StoryChatBrief &brief) {
                if (DirectorChanges *changes = held ? DirectorChanges::of(*held) : nullptr)
                    changes->setBriefRequest(brief);
            };
            services.musicPage = [held](QWidget *host) -> QWidget * {
                if (!held)
                    return nullptr;
                MusicPage::Services services = MusicPage::Services::program(*held);
                // The result's preview dialog and detail sheet are the viewer's.
                const AssetViewerServices viewing = programViewerServices(*held);
                services.run.quickLook = viewing.quickLook;
                services.run.showDetails = viewing.showDetails;
                return new MusicPage(*held, std::move(services), host);
            };
            services.voiceOver = [held](QWidget *host) -> QWidget * { return held ? voiceOverTool(*held, host) : nullptr; };
            services.videoInputs = [held](QWidget *host) -> QWidget * {
                if (!held)
                    return nullptr;
                auto *panel = new VideoInputsPanel(*held, host);
                panel->setContentsMargins(14, 0, 14, 0);
                return panel;
            };
            services.soundChip = [held](QWidget *host) -> QWidget * { return held ? new VideoSoundChip(*held, host) : nullptr; };
            services.filmsGrid = [held, openFilm = context.actions.openFilm](QWidget *host) -> QWidget * {
                return held ? new MyFilmsGrid(*held, openFilm, host) : nullptr;
            };
            return new CreateHomeView(model, mode, std::move(services), parent);
        });
}

// The sheet of the trend the catalogue asks for, by its slug (none, or a slug no longer listed: the place says
// it cannot open). The sheet's model belongs to the application model, not to the sheet: a run or an upload started in
// the sheet goes on after it closed, and the model goes once the sheet is gone and nothing of it runs.
ViewSlot trendSheet()
{
    return featureSheet("trend", "sparkles", "Trend", [](AppModel &model, QWidget *parent) -> QWidget * {
        CatalogueService *catalogue = CatalogueService::of(model);
        if (!catalogue || !catalogue->showingTrend())
            return nullptr;
        const auto &trends = catalogue->trends();
        const auto trend = std::find_if(trends.begin(), trends.end(),
            [&](const AppTrend &each) { return each.slug == *catalogue->showingTrend(); });
        if (trend == trends.end())
            return nullptr;
        // The trend's work under way or ready (followed from here, Activity or a launch) shows again on its sheet.
        auto *sheetModel = TrendSheetModel::forTrend(model, *trend);
        auto *sheet = new TrendSheet(model, *sheetModel, parent);
        QObject::connect(sheet, &TrendSheet::closeRequested, sheet, [catalogue = QPointer<CatalogueService>(catalogue)] {
            if (catalogue)
                catalogue->setShowingTrend(std::nullopt);
        });
        QObject::connect(sheet, &QObject::destroyed, sheetModel, [sheetModel] {
            const auto idle = [sheetModel] { return !sheetModel->running() && sheetModel->uploading().empty(); };
            if (idle()) {
                sheetModel->deleteLater();
                return;
            }
            // A video that comes after the sheet closed stays for its next opening.
            QObject::connect(sheetModel, &TrendSheetModel::changed, sheetModel, [sheetModel] {
                if (sheetModel->idle())
                    sheetModel->deleteLater();
            });
        });
        return sheet;
    });
}

// The price of a priced single generation to confirm: confirming and cancelling go to the generation runs.
ViewSlot quoteSheet()
{
    return featureSheet("quote", "creditcard", "Confirm the price", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
        if (!runs)
            return nullptr;
        QuoteRunControl control;
        control.confirmQuote = [runs] {
            if (runs)
                runs->confirmQuote();
        };
        control.stopWaiting = [runs] {
            if (runs)
                runs->stopWaiting();
        };
        return new QuoteConfirmationView(model, std::move(control), parent);
    });
}

// "Shape the result" over the draft. Its Done and close buttons lower the shell's request that opened it.
ViewSlot generationSettingsSheet()
{
    return featureSheet("generationSettings", "slider.horizontal.3", "Generation settings",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            GenerationRuns *runs = GenerationRuns::of(model);
            if (!runs)
                return nullptr;
            auto *view = new GenerationSettingsView(*runs, parent);
            const QPointer<ShellRequests> requests = ShellRequests::of(model);
            QObject::connect(view, &GenerationSettingsView::closeRequested, view, [requests] {
                if (requests)
                    requests->setShowingGenerationSettings(false);
            });
            return view;
        });
}

// The banner of the piece of work that just finished: Open shows it as a clicked notice would, and either button
// takes the notice down.
ViewSlot readyBanner()
{
    return modelSlot(ViewKind::banner, "ready", "checkmark", "Ready", "",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            GenerationRuns *runs = GenerationRuns::of(model);
            const std::optional<GeneratedAsset> notice = runs ? runs->readyNotice() : std::nullopt;
            if (!notice)
                return nullptr;
            const auto &language = model.environment().interfaceLanguage;
            auto *banner = new ReadyBanner(*notice, language ? language() : QStringLiteral("en"), parent);
            QPointer<GenerationRuns> owner(runs);
            QObject::connect(banner, &ReadyBanner::openRequested, banner,
                [owner, open = context.actions.openAsset, asset = *notice] {
                    if (open)
                        open(asset);
                    if (owner)
                        owner->setReadyNotice(std::nullopt);
                });
            QObject::connect(banner, &ReadyBanner::closeRequested, banner, [owner] {
                if (owner)
                    owner->setReadyNotice(std::nullopt);
            });
            return banner;
        });
}

// The top bar's running work: what is being made and what just finished; a finished piece opens as a clicked
// notice would open it.
ViewSlot runningWorkItem()
{
    return modelSlot(ViewKind::topBarItem, "runningWork", "clock.arrow.circlepath", "Running work", "",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            auto *running = new RunningWorkButton(model, parent);
            QObject::connect(running, &RunningWorkButton::openAsset, running,
                [held = QPointer<AppModel>(&model)](const GeneratedAsset &asset) {
                    if (GenerationRuns *runs = held ? GenerationRuns::of(*held) : nullptr)
                        emit runs->openAsset(asset.id.toString(QUuid::WithoutBraces));
                });
            return running;
        });
}

// The Activity destination: what runs, what waits and the latest update.
ViewSlot activityScreen()
{
    return modelSlot(ViewKind::screen, "activity", "clock.arrow.circlepath", "Activity",
        "What is running and what finished", [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return new ActivityView(model, parent);
        });
}

} // namespace tessary::viewcatalog
