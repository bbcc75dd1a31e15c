// The sheets over the main window: each follows its flag (the model's, or this window's own item) and shows the
// view the catalogue has for it.
#include "Tessary/app/RootView.h"

#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/SheetDialog.h"

namespace tessary {

// Each binding joins four things: the object whose signal reports a change, a getter that says
// whether the sheet should be up, a closer that lowers that state, and a factory for the view. The
// getters and closers capture raw pointers to the model and its services, so those objects have to
// outlive the entries in m_sheets. A new sheet must name the signal that is emitted for its own
// flag, or its binding would not hear of the change.
void RootView::bindSheets()
{
    // The id is captured as a bare pointer and becomes a QString when the view is made, so pass a
    // string literal; a pointer into a temporary would dangle by then.
    const auto sheetView = [this](const char *id) {
        return [this, id]() -> QWidget * { return makeSlotView(ViewKind::sheet, QString::fromLatin1(id), nullptr); };
    };
    // window() gives the top-level widget as it is at this moment, and the view itself while it
    // has no parent, so the view must already sit in its window when this runs.
    QWidget *host = window();
    // Without a model just the two sheets at the end are bound, which follow this view's own
    // members. Inside, a null from a service's of() leaves out that service's sheets and no
    // others.
    if (m_model) {
        AppModel *model = m_model;
        m_sheets.push_back(SheetBinding::bind(host, model, &AppModel::welcomeChanged,
            {[model] { return model->showingConnection(); }, [model] { model->setShowingConnection(false); }},
            sheetView("connection")));
        m_sheets.push_back(SheetBinding::bind(host, model, &AppModel::generationChanged,
            {[model] { return model->showingQuote(); }, [model] { model->setShowingQuote(false); }},
            sheetView("quote")));
        // These two sheets share one signal, which does not say which flag moved; each getter
        // reads its own flag to decide.
        if (ShellRequests *requests = ShellRequests::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, requests, &ShellRequests::sheetsChanged,
                {[requests] { return requests->showingProviderManager(); },
                    [requests] { requests->setShowingProviderManager(false); }},
                sheetView("providerManager")));
            m_sheets.push_back(SheetBinding::bind(host, requests, &ShellRequests::sheetsChanged,
                {[requests] { return requests->showingGenerationSettings(); },
                    [requests] { requests->setShowingGenerationSettings(false); }},
                sheetView("generationSettings")));
        }
        if (CatalogueService *catalogue = CatalogueService::of(*model)) {
            // The state here is an optional and not a bool: holding a value means the sheet is up,
            // and the closer puts nullopt back.
            m_sheets.push_back(SheetBinding::bind(host, catalogue, &CatalogueService::toolRunChanged,
                {[catalogue] { return catalogue->showingToolRun().has_value(); },
                    [catalogue] { catalogue->setShowingToolRun(std::nullopt); }},
                sheetView("toolRun")));
            // The close of a trend's sheet lowers the request; a run started in it goes on.
            m_sheets.push_back(SheetBinding::bind(host, catalogue, &CatalogueService::showingTrendChanged,
                {[catalogue] { return catalogue->showingTrend().has_value(); },
                    [catalogue] { catalogue->setShowingTrend(std::nullopt); }},
                sheetView("trend")));
            m_sheets.push_back(SheetBinding::bind(host, catalogue, &CatalogueService::showingServiceToolChanged,
                {[catalogue] { return catalogue->showingServiceTool().has_value(); },
                    [catalogue] { catalogue->setShowingServiceTool(std::nullopt); }},
                sheetView("serviceTool")));
        }
        // Any close of the question other than its buttons (Escape, the window's close button) refuses the call.
        if (ServiceTools *tools = ServiceTools::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, tools, &ServiceTools::consentChanged,
                {[tools] { return tools->serviceToolConsent().has_value(); },
                    [tools] { tools->answerServiceToolConsent(false); }},
                sheetView("serviceToolConsent")));
        }
        // A paid action on a track; the sheet's close (Escape included) lowers the request, the run goes on.
        if (MusicOperations *music = MusicOperations::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, music, &MusicOperations::showingActionChanged,
                {[music] { return music->showingAction().has_value(); }, [music] { music->setShowingAction(std::nullopt); }},
                sheetView("musicAction")));
            m_sheets.push_back(SheetBinding::bind(host, music, &MusicOperations::showingVoiceCreationChanged,
                {[music] { return music->showingVoiceCreation().has_value(); },
                    [music] { music->setShowingVoiceCreation(std::nullopt); }},
                sheetView("musicVoice")));
            m_sheets.push_back(SheetBinding::bind(host, music, &MusicOperations::showingLyricsChanged,
                {[music] { return music->showingLyrics(); }, [music] { music->setShowingLyrics(false); }},
                sheetView("musicLyrics")));
        }
        if (FilmNarrations *narrations = FilmNarrations::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, narrations, &FilmNarrations::setupFilmChanged,
                {[narrations] { return narrations->setupFilm().has_value(); },
                    [narrations] { narrations->setSetupFilm(std::nullopt); }},
                sheetView("narrationSetup")));
            m_sheets.push_back(SheetBinding::bind(host, narrations, &FilmNarrations::previewChanged,
                {[narrations] { return narrations->preview().has_value(); },
                    [narrations] { narrations->setPreview(std::nullopt); }},
                sheetView("narrationPreview")));
        }
        // The chat model's questions about the browser; any close but the buttons refuses.
        if (ChatBrowsers *browsers = ChatBrowsers::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, browsers, &ChatBrowsers::questionsChanged,
                {[browsers] { return browsers->hostQuestionBrowser() != nullptr; },
                    [browsers] {
                        // The asking browser is looked up again at the close and not captured at
                        // binding time, because it differs from one question to the next. A null
                        // means that no question is waiting, and then nothing is answered.
                        if (ChatBrowser *browser = browsers->hostQuestionBrowser())
                            browser->access().answerApproval(HostDecision::deny);
                    }},
                sheetView("browserHost")));
            m_sheets.push_back(SheetBinding::bind(host, browsers, &ChatBrowsers::questionsChanged,
                {[browsers] { return browsers->pageQuestionBrowser() != nullptr; },
                    [browsers] {
                        // The page question has its own lookup and its own answer call; swapping
                        // it with the host question's would refuse the wrong request, since both
                        // sheets listen to questionsChanged.
                        if (ChatBrowser *browser = browsers->pageQuestionBrowser())
                            browser->access().answerPageConsent(HostDecision::deny);
                    }},
                sheetView("browserPage")));
        }
        if (Credits *credits = Credits::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, credits, &Credits::purchaseChanged,
                {[credits] { return credits->showingWebCredits(); }, [credits] { credits->setShowingWebCredits(false); }},
                sheetView("webCredits")));
        }
        if (AccountSheets *account = AccountSheets::of(*model)) {
            m_sheets.push_back(SheetBinding::bind(host, account, &AccountSheets::sheetsChanged,
                {[account] { return account->showingDeleteAccount(); }, [account] { account->setShowingDeleteAccount(false); }},
                sheetView("deleteAccount")));
            m_sheets.push_back(SheetBinding::bind(host, account, &AccountSheets::sheetsChanged,
                {[account] { return account->reportTarget().has_value(); }, [account] { account->setReportTarget(std::nullopt); }},
                sheetView("reportContent")));
        }
    }
    // The rename sheet is made for the film being renamed: the context names its thread.
    m_sheets.push_back(SheetBinding::bind(host, this, &RootView::renamingChanged,
        {[this] { return m_renaming.has_value(); }, [this] { setRenaming(std::nullopt); }}, [this]() -> QWidget * {
            // The context is built when the sheet is made, so it carries the id held in m_renaming
            // at that time, or an empty string when there is none. m_metrics is dereferenced and
            // has to be set by then.
            ViewContext context{m_model, m_actions, *m_metrics, m_renaming ? m_renaming->id : QString()};
            return makeView(ViewKind::sheet, QStringLiteral("renameFilm"), context, nullptr);
        }));
    m_sheets.push_back(SheetBinding::bind(host, this, &RootView::notifiedAssetChanged,
        {[this] { return m_notifiedAsset.has_value(); }, [this] { setNotifiedAsset(std::nullopt); }},
        [this]() -> QWidget * {
            ViewContext context{m_model, m_actions, *m_metrics, {}};
            // The context gets the address of the value inside m_notifiedAsset, not a copy of its
            // own. That address is good only as long as the member holds a value.
            context.asset = m_notifiedAsset ? &*m_notifiedAsset : nullptr;
            return makeView(ViewKind::sheet, QStringLiteral("assetDetail"), context, nullptr);
        }));
}

void RootView::setNotifiedAsset(std::optional<GeneratedAsset> asset)
{
    // An equal value ends here without a signal, so lowering a request that is already down,
    // nullopt over nullopt, does nothing.
    if (m_notifiedAsset == asset)
        return;
    // The value is stored before the signal goes out, because the sheet's getter and factory read
    // the member and must find the new state.
    m_notifiedAsset = std::move(asset);
    emit notifiedAssetChanged();
}

void RootView::setRenaming(std::optional<StoryChatConversation> film)
{
    // A change means that a film appeared, went away or has another id. The same film with a new
    // title is stored without a signal, so an open rename sheet is not told of a change. The id
    // comparison is reached only when both optionals hold a value: if just one did, the first half
    // would already be true.
    const bool changed = film.has_value() != m_renaming.has_value() || (film && film->id != m_renaming->id);
    // The comparison has to come first, since this line overwrites the old film and moves out of
    // the new one.
    m_renaming = std::move(film);
    if (changed)
        emit renamingChanged();
}

} // namespace tessary
