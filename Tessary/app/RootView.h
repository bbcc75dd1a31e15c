#pragma once

#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/LeaveGuard.h"

#include <QCoroTask>
#include <chrono>

#include <QPointer>
#include <QWidget>

class QLabel;
class QSplitter;
class QStackedWidget;

namespace tessary {

class AccountScopeWatch;
class SheetBinding;
class CreateToolsSection;
class RootTopBar;
class PalettePanel;
class UsageConsentQuestion;

// The creation destination whose composer the start screen shows in `mode`; none in film mode.
[[nodiscard]] std::optional<AppTool> creationTool(const HomeMode &mode);
// The destination the sidebar highlights: home on the home screen, the start screen's creation destination (none
// in film mode), the destination itself; none on the film screen.
[[nodiscard]] std::optional<AppTool> sidebarSelection(const RootScreen &screen, const HomeMode &mode);
// The key of the account work: the account scope, else "pending" while a credential is stored, else "none".
[[nodiscard]] QString accountTaskKey(const std::optional<QString> &scope, bool credentialSaved);
// The title of the window for a screen: "Home", "Films" for the film start, else the destination's title; the
// open film's destination title on the film screen. In the interface language (the key without a model).
[[nodiscard]] QString rootWindowTitle(const RootScreen &screen, const HomeMode &mode, const AppModel *model);

// The content of a main window, over its navigator. Three faces: the Studio (from the Studio's open request until
// its leave action, an Escape that nothing in it took, Back or a destination of the Go menu), the welcome and
// sign-in screen (while the model requires the welcome), and the main layout: a kTopStripHeight strip over the
// screen area, which shows the film workspace on the film screen and a sidebar beside the screen's detail
// otherwise. Over the screen area floats the banner layer; over everything, while the model shows it and no
// welcome is due, the first-film intro; and the command palette's panel. Views come from the catalogue, made fresh
// when their place changes. The window's activation clears the dock badge and reloads an open film that is older
// than 20 s. Once signed in, the usage-statistics consent is asked while it is pending. Main thread only.
class RootView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopStripHeight = 52;
    static constexpr QSize kMinimumSize{678, 560};
    static constexpr int kSidebarMinimumWidth = 190;
    static constexpr int kSidebarWidth = 220;
    static constexpr int kSidebarMaximumWidth = 340;
    static constexpr int kDetailMinimumWidth = 560;
    // How long the ready banner stays unless closed.
    static constexpr std::chrono::milliseconds kReadyBannerTime{12000};

    enum class Face { studio, welcome, main };

    RootView(AppModel *model, const RootActions &actions, QWidget *parent = nullptr);
    ~RootView() override;

    [[nodiscard]] RootNavigator &navigator() const { return *m_navigator; }
    [[nodiscard]] WindowMetrics &metrics() const { return *m_metrics; }
    [[nodiscard]] Face face() const;
    // The catalogue id of the detail shown beside the sidebar ("home", "films" for the film start, a
    // destination's raw value), or "film" on the film screen.
    // The main layout's parts: asking for one builds the layout when it still waits for the first paint.
    [[nodiscard]] const QString &detailID() const;
    // Makes the detail's place again (a setting that chooses its view changed).
    void reloadDetail();
    [[nodiscard]] QWidget *detail() const;
    [[nodiscard]] QWidget *sidebar() const;
    [[nodiscard]] QWidget *screenArea() const;
    [[nodiscard]] QWidget *topStrip() const;
    [[nodiscard]] RootTopBar *topBar() const;
    [[nodiscard]] QWidget *bannerLayer() const;
    // Whether the main layout is built. A window that opens on the welcome or the Studio, neither of which shows
    // it, builds it after its first paint (or when it is needed sooner).
    [[nodiscard]] bool mainLayoutBuilt() const { return m_mainLayout != nullptr; }
    // The first-film intro while it shows; none otherwise.
    [[nodiscard]] QWidget *firstFilmIntro() const { return m_intro; }
    [[nodiscard]] PalettePanel &palettePanel() const { return *m_palette; }
    [[nodiscard]] UsageConsentQuestion &consentQuestion() const { return *m_consent; }
    // The banners while they show; none otherwise.
    [[nodiscard]] QWidget *languageBanner() const { return m_languageBanner; }
    [[nodiscard]] QWidget *readyBanner() const { return m_readyBanner; }
    // The notice about what this computer keeps, while one is not dismissed.
    [[nodiscard]] QWidget *keepingBanner() const { return m_keepingBanner; }
    [[nodiscard]] QWidget *spendBanner() const { return m_spendBanner; }
    [[nodiscard]] QString windowTitleText() const;
    // The Studio's guard while its face shows (none otherwise): whether a way out would ask, and the ask.
    [[nodiscard]] LeaveGuard *studioGuard() const;
    [[nodiscard]] bool studioAsksBeforeLeaving() const;
    // Runs `proceed` once the Studio in front let its project go (at once without the Studio or a question).
    void askStudioThen(std::function<void()> proceed);
    // The same where the program is to end: the Studio asks about a running export in those words.
    void askStudioBeforeQuitThen(std::function<void()> proceed);

    // Opens the film workspace with a brief (the film to open is forgotten).
    void startBrief(const StoryChatBrief &brief);
    // The brief the film workspace is to open with, until it says it took it.
    [[nodiscard]] const std::optional<StoryChatBrief> &storyChatBrief() const { return m_storyChatBrief; }
    void briefConsumed() { m_storyChatBrief.reset(); }
    // Opens the first loaded film whose project id, else whose thread id, is `id`; nothing without a match.
    void openFilm(const QString &id);
    // Opens a film on the film screen (the picker closes, a pending brief is dropped).
    void openFilm(const StoryChatConversation &film);
    // A clicked completion notice: the piece of work with that id, when the library holds it, opens in the viewer.
    void openNotifiedAsset(const QString &assetID);
    // The account the films were last loaded for ("pending" while only a credential was known); none when none.
    [[nodiscard]] const std::optional<QString> &filmsLoadedFor() const { return m_filmsLoadedFor; }
    [[nodiscard]] QString currentAccountTaskKey() const;
    [[nodiscard]] bool accountWorkRunning() const { return m_accountTask.isRunning(); }
    // The open film, when the loaded films hold it.
    [[nodiscard]] std::optional<StoryChatConversation> currentFilm() const;
    // The palette's scene: the film of the open storyboard, the storyboard workspace with the scene selected for a
    // storyboard of the storyboard editor, else the film screen without a film.
    void openSceneFromPalette(const StoryboardScene &scene);
    // The piece of work the asset viewer sheet shows (opening the ready banner, the palette, a clicked notice).
    [[nodiscard]] const std::optional<GeneratedAsset> &notifiedAsset() const { return m_notifiedAsset; }
    void setNotifiedAsset(std::optional<GeneratedAsset> asset);
    // The film the rename sheet is open for.
    [[nodiscard]] const std::optional<StoryChatConversation> &renaming() const { return m_renaming; }
    void setRenaming(std::optional<StoryChatConversation> film);
    // The sheets over the window, each bound to its flag.
    [[nodiscard]] const std::vector<SheetBinding *> &sheets() const { return m_sheets; }
    // The card of a chat card place (such as "filmHandoff") for a message of the chat `chatID`, with this window's
    // actions: what the chat in this window shows under its messages. None for an unknown place.
    [[nodiscard]] QWidget *makeChatCard(const QString &id, const QString &chatID, const ChatCardContext &card,
        QWidget *parent);

signals:
    void notifiedAssetChanged();
    void renamingChanged();

public:

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    RootNavigatorServices servicesFor(AppModel *model, const RootActions &actions);
    void buildMainLayout();
    void ensureMainLayout() const;
    void updateFace();
    void updateScreen();
    void keepKeyboardOnThePage();
    void updateIntro();
    void placeOverlays();
    // The sidebar's column as wide as what it shows: its symbols alone while the rail is compact, else the width
    // the person left it at (220 px at first).
    void fitSidebarWidth();
    [[nodiscard]] QString detailFor(const NavPoint &point) const;
    QWidget *makeSlotView(ViewKind kind, const QString &id, QWidget *parent);
    void fillSlot(QWidget *slot, QWidget *view);
    void updateLanguageBanner();
    void updateReadyBanner();
    void updateKeepingBanner();
    void updateSpendBanner();
    void takeBriefRequest();
    void followSpendScope();
    QCoro::Task<> readyBannerWait(QUuid assetID, CancellationToken token);
    void takeProjectViewRequest();
    void bindSheets();
    void startAccountWork();
    void stopAccountWork();
    void followAccountKey();
    void accountScopeChanged();
    QCoro::Task<> loadAccount(CancellationToken token);
    // Carries out a request to show a project in its director view or in the storyboard workspace. After every
    // wait it acts only while the person is still on the screen the request found.
    QCoro::Task<> handleProjectViewRequest(ProjectViewRequest request, CancellationToken token);

    AppModel *m_model;
    RootActions m_actions;
    WindowMetrics *m_metrics;
    RootNavigator *m_navigator;

    QStackedWidget *m_faces;
    QWidget *m_studioSlot;
    QWidget *m_welcomeSlot;
    QWidget *m_mainLayout = nullptr;
    QWidget *m_topStrip = nullptr;
    RootTopBar *m_topBar = nullptr;
    QWidget *m_screenArea = nullptr;
    QStackedWidget *m_screens = nullptr;
    QWidget *m_filmSlot = nullptr;
    QSplitter *m_split = nullptr;
    QWidget *m_sidebar = nullptr;
    // The width of the sidebar's column before the rail went compact.
    int m_sidebarWidth = kSidebarWidth;
    bool m_sidebarCompact = false;
    QWidget *m_detailSlot = nullptr;
    QPointer<QWidget> m_detail;
    QString m_detailID;
    QWidget *m_bannerLayer = nullptr;
    QPointer<QWidget> m_languageBanner;
    QPointer<QWidget> m_readyBanner;
    QPointer<QWidget> m_keepingBanner;
    // The notice the keeping banner shows (its place and its text).
    std::optional<std::pair<std::size_t, QString>> m_keepingBannerNotice;
    std::optional<QUuid> m_readyBannerAsset;
    QPointer<QWidget> m_spendBanner;
    std::optional<QUuid> m_spendBannerNotice;
    KeyedTaskSlot<QUuid> m_readyTimer;
    std::optional<StoryChatBrief> m_storyChatBrief;
    std::optional<GeneratedAsset> m_notifiedAsset;
    std::optional<StoryChatConversation> m_renaming;
    std::vector<SheetBinding *> m_sheets;
    AccountScopeWatch *m_scopeWatch = nullptr;
    KeyedTaskSlot<QString> m_accountTask;
    // Until the window's first paint (or the next turn, when it is not shown): the account work waits.
    bool m_accountWorkWaits = false;
    std::optional<QString> m_filmsLoadedFor;
    // Cancelled when the window goes: ends the project-view requests still running.
    CancellationSource m_windowClosing;
    QPointer<QWidget> m_intro;
    PalettePanel *m_palette;
    UsageConsentQuestion *m_consent;
};

} // namespace tessary
