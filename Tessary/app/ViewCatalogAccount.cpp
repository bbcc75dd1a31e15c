#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/app/RootBanners.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/WebCreditsSheet.h"
#include "Tessary/browser/ModelBrowserModeChip.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/AccountSheetViews.h"
#include "Tessary/settings/SettingsPages.h"
#include "Tessary/settings/SpendingViews.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/ui/ShellRequests.h"

#include <QDBusConnection>
#include <QPointer>
#include <QWidget>
#include <algorithm>

// The places of settings, the account and billing: the settings tabs, the welcome and sign-in, plans and credits,
// the deletion and report sheets, the language banner and the top bar's account and balance.
namespace tessary::viewcatalog {

// General: the language and browser rows, the generation settings, usage statistics and the configuration refresh.
ViewSlot generalSettingsTab()
{
    return settingsTabSlot("general", "gearshape", "General",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            GeneralSettingsView::Consent consent{context.actions.usageSharing, context.actions.setUsageConsent};
            auto *view = new GeneralSettingsView(model, std::move(consent), parent);
            // The chat model's access chip beside its browser's explanation.
            if (ModelBrowserRow *row = view->modelBrowserRow())
                row->setModeChip(modelAccessChip(model, row));
            return view;
        });
}

// Account: who is signed in, the balance, buying credits, the spending controls and the deletion entry, which
// asks for the deletion sheet over the main window.
ViewSlot accountSettingsTab()
{
    return settingsTabSlot("account", "person.crop.circle", "Account",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            auto *view = new AccountSettingsView(model, parent);
            QObject::connect(view, &AccountSettingsView::deleteAccountRequested, view, [owner = QPointer<AppModel>(&model)] {
                if (AccountSheets *sheets = owner ? AccountSheets::of(*owner) : nullptr)
                    sheets->setShowingDeleteAccount(true);
            });
            return view;
        });
}

// Spending: the account's credit movements, page by page.
ViewSlot spendingSettingsTab()
{
    return settingsTabSlot("spending", "creditcard", "Spending",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return new SpendingHistoryView(model, parent);
        });
}

// Notifications: the four switches the notices read, and whether the desktop has a notification service.
ViewSlot notificationSettingsTab()
{
    return settingsTabSlot("notifications", "bell.badge", "Notifications",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return new NotificationSettingsView(model.environment().defaults, QDBusConnection::sessionBus(), parent);
        });
}

// Defaults: the engine Create starts on per kind, and the downloads folder.
ViewSlot defaultsSettingsTab()
{
    return settingsTabSlot("defaults", "slider.horizontal.3", "Defaults",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            const AppEnvironment &environment = model.environment();
            const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
            const QPointer<AppModel> owner(&model);
            DefaultsSettingsView::Services services;
            services.choices = [runs](CreationKind kind) {
                return runs ? runs->modelChoices(kind) : std::vector<ModelChoice>{};
            };
            services.title = [owner](CreationKind kind) {
                const AppTool tool = kind == CreationKind::image ? AppTool::image
                    : kind == CreationKind::video                ? AppTool::video
                                                                 : AppTool::music;
                return appToolTitle(tool, owner.data());
            };
            services.text = [owner](const char *key) {
                return owner ? owner->localized(QString::fromUtf8(key)) : QString::fromUtf8(key);
            };
            services.engines = environment.defaults;
            services.folders = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
            services.fileChooser = environment.fileChooser;
            const QString folder = services.folders ? AssetFileActions::downloadsFolder(*services.folders) : QString();
            return new DefaultsSettingsView(std::move(services), folder, parent);
        });
}

// "Plans and credits" while the service sells plans: the plans sheet, whose "Credit packs" tab is the web credits
// sheet embedded. With only buy_credits: the web credits sheet alone.
ViewSlot webCreditsSheet()
{
    return featureSheet("webCredits", "creditcard", "Plans and credits", [](AppModel &model, QWidget *parent) -> QWidget * {
        const Credits *credits = Credits::of(model);
        if (!credits)
            return nullptr;
        if (credits->supportsBuySubscription()) {
            const QPointer<AppModel> owner(&model);
            return new PlansSheet(model, [owner](QWidget *tabParent) -> QWidget * {
                return owner ? new WebCreditsSheet(*owner, true, tabParent) : nullptr;
            }, parent);
        }
        if (credits->supportsBuyCredits())
            return new WebCreditsSheet(model, false, parent);
        return nullptr;
    });
}

// The account's deletion: its terms, the typed e-mail address and the deletion itself. Closing it lowers the request.
ViewSlot deleteAccountSheet()
{
    return featureSheet("deleteAccount", "trash", "Delete account", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<AccountSheets> sheets = AccountSheets::of(model);
        if (!sheets || !Credits::of(model))
            return nullptr;
        return new DeleteAccountSheet(model, [sheets] {
            if (sheets)
                sheets->setShowingDeleteAccount(false);
        }, parent);
    });
}

// The report of the media item or chat answer the request names. Closing it lowers the request; a report under
// way still reaches the service.
ViewSlot reportContentSheet()
{
    return featureSheet("reportContent", "exclamationmark.circle", "Report", [](AppModel &model, QWidget *parent) -> QWidget * {
        const QPointer<AccountSheets> sheets = AccountSheets::of(model);
        if (!sheets || !sheets->reportTarget() || !Credits::of(model))
            return nullptr;
        return new ReportContentSheet(model, *sheets->reportTarget(), [sheets] {
            if (sheets)
                sheets->setReportTarget(std::nullopt);
        }, parent);
    });
}

// The banner that asks for a restart after the interface language was switched.
ViewSlot languageRestartBanner()
{
    return modelSlot(ViewKind::banner, "languageRestart", "globe", "Language",
        "Restart Vemaris to finish switching the language.",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return ProviderConnections::of(model) ? new LanguageRestartBanner(model, parent) : nullptr;
        });
}

// The banner of the first notice about what this computer keeps that the person has not dismissed.
ViewSlot keepingNoticeBanner()
{
    return modelSlot(ViewKind::banner, "keepingNotice", "exclamationmark.triangle", "Kept on this computer",
        "A file Vemaris could not read was set aside, or nothing can be kept.",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            KeepingNotices *keeping = KeepingNotices::of(model);
            const std::optional<std::size_t> shown = keeping ? keeping->shown() : std::nullopt;
            return shown ? new KeepingNoticeBanner(model, *shown, parent) : nullptr;
        });
}

// The top bar's account item with its menu; without a model it still offers the destinations.
ViewSlot accountItem()
{
    ViewSlot slot = placeSlot(ViewKind::topBarItem, "account", "person.crop.circle", "Account", "");
    slot.factory = [](ViewContext &context, QWidget *parent) -> QWidget * {
        return new TopBarAccountItem(context.model, context.actions.openTool, parent);
    };
    return slot;
}

// The panel of the top bar's balance; "All spending…" opens the settings window on the Spending tab.
ViewSlot balanceItem()
{
    return modelSlot(ViewKind::topBarItem, "balance", "creditcard", "Balance", "",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            if (!Credits::of(model))
                return nullptr;
            return new BalancePopover(model, [open = context.actions.openSettingsWindow] {
                if (open)
                    open(QStringLiteral("spending"));
            }, parent);
        });
}

// The root's face while a welcome is required: the sign-in to the selected provider (else the first), with the
// language picker.
ViewSlot welcomeSignIn()
{
    return modelSlot(ViewKind::welcome, "welcome", "person.crop.circle", "Welcome", "",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * {
            return new WelcomeSignInView(model, WelcomeSignInView::welcomeProvider(model), true, {}, parent);
        });
}

// The connection sheet: the same sign-in without the language picker when the selected provider signs in to a
// managed account; other providers' sign-in has a sheet of its own.
ViewSlot connectionSheet()
{
    return featureSheet("connection", "person.crop.circle", "Sign in", [](AppModel &model, QWidget *parent) -> QWidget * {
        const ManagedAccountSignIn *signIn = ManagedAccountSignIn::of(model);
        const QUuid selected = model.selectedProviderID();
        if (signIn && signIn->accountConfiguration(selected))
            return new WelcomeSignInView(model, selected, false, {}, parent);
        const auto &providers = model.providers();
        if (std::none_of(providers.begin(), providers.end(), [&](const MCPProvider &each) { return each.id == selected; }))
            return nullptr;
        // Any other service signs in the way its kind allows; the sheet closes once it is connected.
        auto *connection = new ProviderConnectionView(model, selected, parent);
        QObject::connect(connection, &ProviderConnectionView::closeRequested, connection, [held = QPointer<AppModel>(&model)] {
            if (held)
                held->setShowingConnection(false);
        });
        return connection;
    });
}

} // namespace tessary::viewcatalog
