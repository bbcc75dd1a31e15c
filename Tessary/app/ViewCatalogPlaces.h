#pragma once

// The places of the view catalogue, each made by a function of the file of its area (ViewCatalogCreate.cpp,
// ViewCatalogFilms.cpp, ...), and what the places of several areas share (ViewCatalog.cpp, beside the table of
// places). Only the catalogue's own files include this header.

#include "Tessary/app/ViewCatalog.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/ui/ShellRequests.h"

#include <functional>
#include <optional>

class QWidget;

namespace tessary {

class CatalogueService;
class ChatScreenState;
class ModelBrowserModeChip;
class ToolRunModel;
class ToolRunSheet;
class ToolRunSource;

namespace viewcatalog {

// Shared (ViewCatalog.cpp): the slot builders, and the services the places of several areas use.
[[nodiscard]] ViewSlot viewSlot(ViewKind kind, const char *id, const char *symbol, const char *title,
    const char *subtitle, ViewFactory factory);
[[nodiscard]] ViewSlot placeSlot(ViewKind kind, const char *id, const char *symbol, const char *title,
    const char *subtitle);
// Makes the view of a place over the model; none when what it needs is missing.
using ModelViewFactory = std::function<QWidget *(ViewContext &context, AppModel &model, QWidget *parent)>;
[[nodiscard]] ViewSlot modelSlot(ViewKind kind, const char *id, const char *symbol, const char *title,
    const char *subtitle, ModelViewFactory make);
[[nodiscard]] ViewSlot settingsTabSlot(const char *id, const char *symbol, const char *title, ModelViewFactory make);
[[nodiscard]] ViewSlot featureSheet(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(AppModel &model, QWidget *parent)> make);
[[nodiscard]] ViewSlot filmCardSlot(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(AppModel &model, const FilmCardContext &card, QWidget *parent)> make);
[[nodiscard]] ViewSlot chatCardSlot(const char *id, const char *symbol, const char *title,
    std::function<QWidget *(ViewContext &context, AppModel &model, const ChatCardContext &card, QWidget *parent)> make);
void closeSheetOf(QWidget *view);
[[nodiscard]] ModelBrowserModeChip *modelAccessChip(AppModel &model, QWidget *parent);
void showAssetDetails(AppModel &model, const GeneratedAsset &asset, QWidget *over);
[[nodiscard]] AssetViewerServices programViewerServices(AppModel &model);
[[nodiscard]] ChatScreenState *directorChatState(AppModel &model, std::optional<QString> threadID,
    const RootActions &actions, bool opensFilms);
// The run model of a catalogue tool's sheet opened with `prefill`: the one the application model keeps for it (a run
// going on, a result, a lost run), else a new one kept there.
[[nodiscard]] ToolRunModel *toolRunModelOf(AppModel &model, CatalogueService &catalogue, const ToolRunSource &source,
    const JSONValue::Object &prefill);
[[nodiscard]] ToolRunSheet *makeToolRunSheet(AppModel &model, CatalogueService &catalogue, const ToolRunSource &source,
    JSONValue::Object prefill, bool inlineForm, QWidget *parent);
[[nodiscard]] ViewSlot commandPalette();

// Create (ViewCatalogCreate.cpp): making pictures, clips, music and voice, and the work that runs.
[[nodiscard]] ViewSlot homeScreen();
[[nodiscard]] ViewSlot createHomeSlot(const char *id, const char *symbol, const char *title, const char *subtitle,
    HomeMode mode);
[[nodiscard]] ViewSlot trendSheet();
[[nodiscard]] ViewSlot quoteSheet();
[[nodiscard]] ViewSlot generationSettingsSheet();
[[nodiscard]] ViewSlot readyBanner();
[[nodiscard]] ViewSlot runningWorkItem();
[[nodiscard]] ViewSlot activityScreen();

// Films and story chat (ViewCatalogFilms.cpp).
[[nodiscard]] ViewSlot firstFilmIntroSlot();
[[nodiscard]] ViewSlot startSidePanel();
[[nodiscard]] ViewSlot filmWorkspaceSlot();
[[nodiscard]] ViewSlot chatWindowSlot();
[[nodiscard]] ViewSlot filmPickerItem();
[[nodiscard]] ViewSlot filmHandoffCard();
[[nodiscard]] ViewSlot filmWorldBoard();
[[nodiscard]] ViewSlot finalFilmShare();
[[nodiscard]] ViewSlot renameFilmSheet();

// Storyboard (ViewCatalogStoryboard.cpp).
[[nodiscard]] ViewSlot storyboardsScreen();
[[nodiscard]] ViewSlot filmExportSheet();

// Chat (ViewCatalogChat.cpp).
[[nodiscard]] ViewSlot chatScreen();
[[nodiscard]] ViewSlot fileConsentSheet();

// Library (ViewCatalogLibrary.cpp).
[[nodiscard]] ViewSlot libraryScreenSlot();
[[nodiscard]] ViewSlot assetDetailSheet();

// Tools and connections (ViewCatalogTools.cpp).
[[nodiscard]] ViewSlot allToolsScreen();
[[nodiscard]] ViewSlot toolRunSheet();
[[nodiscard]] ViewSlot serviceToolSheet();
[[nodiscard]] ViewSlot serviceToolConsentSheet();
[[nodiscard]] ViewSlot connectionHandoffCard();
[[nodiscard]] ViewSlot connectionsSettingsTab();
[[nodiscard]] ViewSlot providerManagerSheet();

// Studio (ViewCatalogStudio.cpp).
[[nodiscard]] ViewSlot studioEntry();
[[nodiscard]] ViewSlot editTheCutCard();

// Music and narration (ViewCatalogSound.cpp).
[[nodiscard]] ViewSlot musicActionSheet();
[[nodiscard]] ViewSlot musicVoiceSheet();
[[nodiscard]] ViewSlot musicLyricsSheet();
[[nodiscard]] ViewSlot narrationSetupSheet();
[[nodiscard]] ViewSlot narrationPreviewSheet();
[[nodiscard]] ViewSlot narrationCard();
[[nodiscard]] ViewSlot narrationLane();

// The chat's browser (ViewCatalogBrowser.cpp).
[[nodiscard]] ViewSlot clientToolCard();
[[nodiscard]] ViewSlot chatBrowserPanel();
[[nodiscard]] ViewSlot chatBrowserToggle();
[[nodiscard]] ViewSlot browserHostSheet();
[[nodiscard]] ViewSlot browserPageSheet();

// Settings, the account and billing (ViewCatalogAccount.cpp).
[[nodiscard]] ViewSlot generalSettingsTab();
[[nodiscard]] ViewSlot accountSettingsTab();
[[nodiscard]] ViewSlot spendingSettingsTab();
[[nodiscard]] ViewSlot notificationSettingsTab();
[[nodiscard]] ViewSlot defaultsSettingsTab();
[[nodiscard]] ViewSlot webCreditsSheet();
[[nodiscard]] ViewSlot deleteAccountSheet();
[[nodiscard]] ViewSlot reportContentSheet();
[[nodiscard]] ViewSlot languageRestartBanner();
[[nodiscard]] ViewSlot keepingNoticeBanner();
[[nodiscard]] ViewSlot accountItem();
[[nodiscard]] ViewSlot balanceItem();
[[nodiscard]] ViewSlot welcomeSignIn();
[[nodiscard]] ViewSlot connectionSheet();

} // namespace viewcatalog
} // namespace tessary
