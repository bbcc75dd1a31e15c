// The welcome screens offscreen over a model with the sign-in feature: where Google is offered, Cancel of a browser
// sign-in, the reset sheet's sending, the backdrop's reel, the language picker and the drawn mark.
#include "Tessary/create/welcome/GoogleSignInMark.h"
#include "Tessary/create/welcome/PasswordResetSheet.h"
#include "Tessary/create/welcome/PowerSaverState.h"
#include "Tessary/create/welcome/WelcomeBackdrop.h"
#include "Tessary/create/welcome/WelcomeLanguageButton.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/auth/WebAuthSession.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/auth/signin/service/SignInStandIn.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/model/connections/ConnectionsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

using namespace tessary;
using namespace tessary::test;

namespace {

// A browser that stays out until the sign-in is cancelled.
class WaitingWebAuthSession final : public WebAuthSession {
public:
    // Nothing ever completes the Completion, so cancelling the token is the only way out of this
    // wait. That keeps the sign-in in its waiting state for as long as a test needs.
    QCoro::Task<QUrl> authenticate(QUrl url, QString, CallbackCheck, CancellationToken token) override
    {
        // Recorded before the wait, so a test can count the opened pages while the call is still
        // suspended.
        opened.append(url);
        const Completion<QUrl> never;
        co_return co_await never.wait(token);
    }
    QList<QUrl> opened;
};

// Answers at once that there is no clip, so a backdrop built with it has nothing to play.
QCoro::Task<std::optional<QUrl>> noClip(QUrl)
{
    co_return std::nullopt;
}

// Backdrop parts that reach no network and play nothing.
WelcomeBackdrop::Services quietBackdrop()
{
    // loadPoster and powerSaver are left at their defaults; only the clip and the engine are
    // replaced.
    WelcomeBackdrop::Services services;
    services.fetchClip = noClip;
    services.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
    return services;
}

// Builds an account that can always sign in with a password, and through the browser only when
// asked. Leaving nativeOAuth unset is what later disables the Google button.
ManagedProviderConfiguration managedAccount(const char *id, bool browser)
{
    auto managed = managedProvider(id, "Vemaris");
    const QUrl base(QStringLiteral("https://accounts.example"));
    ProviderAccountConfiguration account;
    if (browser)
        account.nativeOAuth = nativeOAuthSettings(base, {}, true);
    account.passwordLogin = passwordLoginSettings(base);
    account.apiKeyProvisioning = provisioningSettings(base);
    managed.account = account;
    return managed;
}

// A model with the connection features, its managed provider signing in to an account, on manual time (the
// browser's wait never runs out by itself).
struct WelcomeFixture : ModelFixture {
    explicit WelcomeFixture(bool browser = true, const char *id = kManaged)
        : ModelFixture(configuration("1", {managedAccount(id, browser)}))
    {
        // The manual clock and the browser session go into the environment before the model is
        // made from it. browserSession is already set here, because default member initialisers
        // run before the constructor's body.
        useManualTime();
        environment.webAuthSession = browserSession;
        model = makeModel();
        features.emplace(*model);
        provider = QUuid::fromString(QString::fromLatin1(id));
    }

    // The view is shown because isVisible() is false for every child of a hidden window, which
    // would make the visibility checks meaningless. It works on the fixture's model, so it must
    // not outlive the fixture.
    std::unique_ptr<WelcomeSignInView> view(bool languagePicker = true)
    {
        auto made = std::make_unique<WelcomeSignInView>(*model, provider, languagePicker, quietBackdrop());
        made->resize(1100, 800);
        made->show();
        return made;
    }

    std::shared_ptr<WaitingWebAuthSession> browserSession = std::make_shared<WaitingWebAuthSession>();
    std::unique_ptr<AppModel> model;
    // Declared after the model, so it is destroyed before the model it was built on.
    std::optional<ConnectionFeatures> features;
    QUuid provider;
};

} // namespace

TEST(WelcomeSignInView, GoogleIsHiddenForRussianAndTheRegionalSiteAndDisabledWithoutBrowserSettings)
{
    WelcomeFixture fixture;
    // The statuses below are set for this provider. If the view picked another one, none of them
    // would reach its labels.
    ASSERT_EQ(WelcomeSignInView::welcomeProvider(*fixture.model), fixture.provider);
    {
        auto view = fixture.view();
        EXPECT_EQ(view->objectName(), QStringLiteral("WelcomeSignInView"));
        EXPECT_TRUE(view->googleSection()->isVisible());
        EXPECT_TRUE(view->googleButton()->isEnabled());
        EXPECT_TRUE(view->emailForm()->isVisible());
        EXPECT_FALSE(view->passwordForm()->isVisible());
        EXPECT_NE(view->languageButton(), nullptr);
        // A credentials failure points to the Google button that is there.
        fixture.model->setConnectionStatus(fixture.provider, ConnectionStatus::failed(QStringLiteral("Incorrect password")));
        // The label is read straight after the status is set: the view follows the model without a
        // turn of the event loop.
        EXPECT_EQ(view->failureLabel()->text(), QString::fromUtf8(kCredentialsWithGoogleText));
        EXPECT_FALSE(view->supportLink()->isVisible());
        // "boom" matches none of the known failures and so gets the generic text, the case in
        // which the support link appears.
        fixture.model->setConnectionStatus(fixture.provider, ConnectionStatus::failed(QStringLiteral("boom")));
        EXPECT_TRUE(view->supportLink()->isVisible());
        // Cleared so that the next view does not start with this failure.
        fixture.model->setConnectionStatus(fixture.provider, std::nullopt);
    }

    // The chosen language belongs to the whole process, not to the fixture, so it has to be put
    // back below or it would leak into later tests.
    AppLanguage::setChosen(QStringLiteral("ru-RU"));
    {
        auto view = fixture.view();
        EXPECT_FALSE(view->googleSection()->isVisible());
        // The same kind of failure as before now names the reset, since pointing to a hidden
        // Google button would lead nowhere.
        fixture.model->setConnectionStatus(fixture.provider, ConnectionStatus::failed(QStringLiteral("HTTP 401")));
        EXPECT_EQ(view->failureLabel()->text(), QString::fromUtf8(kCredentialsWithResetText));
        fixture.model->setConnectionStatus(fixture.provider, std::nullopt);
    }
    // Must come before the regional check, because Russian alone would hide Google and the site
    // would then prove nothing.
    AppLanguage::setChosen(std::nullopt);

    SiteDomain &site = *fixture.model->environment().siteDomain;
    // Kept as a copy, since set() changes what current() returns and the first site is needed
    // again afterwards.
    const QString international = site.current();
    site.set(site.domains().regional);
    // The temporary view lives until the end of this statement, long enough to be asked.
    EXPECT_FALSE(fixture.view()->googleSection()->isVisible());
    site.set(international);

    // Without browser sign-in settings the button stays, disabled; in the connection sheet there is no picker.
    WelcomeFixture withoutBrowser(false, "{44444444-4444-4444-4444-444444444444}");
    auto view = withoutBrowser.view(false);
    // Showing and enabling are decided separately: language and site rule whether the section is
    // seen, the account's browser settings whether the button works.
    EXPECT_TRUE(view->googleSection()->isVisible());
    EXPECT_FALSE(view->googleButton()->isEnabled());
    EXPECT_EQ(view->languageButton(), nullptr);
}

TEST(WelcomeSignInView, CancelWhileTheBrowserIsOutLeavesItDisconnectedWithoutAFailure)
{
    WelcomeFixture fixture;
    auto view = fixture.view();
    view->googleButton()->click();
    // The click only starts the sign-in, which goes on asynchronously, so the test waits for the
    // Cancel button before it looks at the session.
    ASSERT_TRUE(waitUntil([&] { return view->cancelBrowserButton()->isVisible(); }));
    EXPECT_EQ(fixture.browserSession->opened.size(), 1);
    EXPECT_TRUE(view->isConnecting());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Finish signing in in your browser"));
    // The e-mail form is locked while the browser is out, so a second sign-in cannot be started
    // beside the first.
    EXPECT_FALSE(view->emailForm()->isEnabled());

    view->cancelBrowserButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        // The provider may have no entry in the map. That does not count as disconnected here: the
        // wait ends only on the explicit state.
        const auto &status = fixture.model->connectionStatus();
        const auto found = status.find(fixture.provider);
        return found != status.end() && found->second.state == ConnectionStatus::State::disconnected;
    }));
    // Cancelling is the user's choice and no failure, so neither the failure text nor the status
    // row remains and the form can be used again.
    EXPECT_FALSE(view->failureLabel()->isVisible());
    EXPECT_FALSE(view->statusRow()->isVisible());
    EXPECT_TRUE(view->emailForm()->isEnabled());
    EXPECT_FALSE(fixture.features->signIn->isBrowserSignInWaiting());
}

TEST(PasswordResetSheet, SendsTheTrimmedAddressOnlyWithAnAtAndShowsOneFixedFailure)
{
    // The callback holds sent and fail by reference, so both are declared before the sheet and
    // outlive it.
    QStringList sent;
    bool fail = false;
    PasswordResetSheet sheet(
        [&](QString email) -> QCoro::Task<QString> {
            // Noted before the throw, so failed attempts are counted too.
            sent << email;
            if (fail)
                throw std::runtime_error("Too many reset requests.");
            co_return QStringLiteral("A reset link went to ") + email + QStringLiteral(".");
        },
        QStringLiteral("ada.example.com"));
    sheet.show();
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    // Calls send() past the disabled button: the address has no @, and send() has to refuse it by
    // itself.
    sheet.send();
    EXPECT_TRUE(sent.isEmpty());

    fail = true;
    sheet.emailField()->setText(QStringLiteral(" a@b.c "));
    sheet.send();
    ASSERT_TRUE(waitUntil([&] { return !sheet.isSending(); }));
    // The exception's own text is not shown; the sheet puts its fixed text in its place.
    EXPECT_EQ(sheet.failure(), QString::fromUtf8(PasswordResetSheet::kFailureText));
    // Trimming applies to what is sent, not to the field, so the user finds the input as typed and
    // can correct it.
    EXPECT_EQ(sheet.emailField()->text(), QStringLiteral(" a@b.c "));
    EXPECT_TRUE(sheet.emailField()->isEnabled());

    fail = false;
    sheet.send();
    // The failure goes as soon as the next request starts.
    EXPECT_FALSE(sheet.failure());
    ASSERT_TRUE(waitUntil([&] { return sheet.answer().has_value(); }));
    // One failed and one successful request, both with the spaces removed.
    EXPECT_EQ(sent, QStringList({QStringLiteral("a@b.c"), QStringLiteral("a@b.c")}));
    EXPECT_EQ(sheet.answer(), QStringLiteral("A reset link went to a@b.c."));
    EXPECT_FALSE(sheet.emailField()->isEnabled());
    EXPECT_FALSE(sheet.sendButton()->isVisible());
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("Done"));
    // After an answer the sheet is finished: another send() does nothing, and the count stays at
    // two.
    sheet.send();
    EXPECT_EQ(sent.size(), 2);
}

TEST(WelcomeBackdrop, TheReelStartsOnScreenPausesWhenHiddenAndIsHeldBackInPowerSaving)
{
    // Gaps in the configuration are filled from the built-in reel. No configuration gives all of
    // it, and one with only a poster still gets the built-in loop.
    EXPECT_EQ(effectiveWelcomeReel(std::nullopt), welcomeReelDefault());
    WelcomeReelConfiguration posterOnly;
    posterOnly.poster = ConfigurationURL::parse(QStringLiteral("https://media.example/poster.jpg"));
    EXPECT_EQ(effectiveWelcomeReel(posterOnly).loop, welcomeReelDefault().loop);

    QList<QUrl> posters;
    QList<QUrl> clips;
    // Handed over by pointer, so it is declared before the backdrops and outlives them.
    PowerSaverState powerSaver;
    WelcomeBackdrop::Services services;
    services.loadPoster = [&](QUrl url) -> QCoro::Task<std::optional<QImage>> {
        posters << url;
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        co_return image;
    };
    services.fetchClip = [&](QUrl url) -> QCoro::Task<std::optional<QUrl>> {
        clips << url;
        co_return QUrl::fromLocalFile(QStringLiteral("/tmp/reel.mp4"));
    };
    services.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
    services.powerSaver = &powerSaver;

    // The built-in reel: its picture stands for the poster, only the clip is fetched, and only once shown.
    WelcomeBackdrop backdrop(std::nullopt, services);
    backdrop.resize(800, 500);
    // Building and sizing the backdrop fetches nothing; show() is what starts the download.
    EXPECT_TRUE(clips.isEmpty());
    backdrop.show();
    // The player is made only after the clip has been fetched, which happens asynchronously.
    ASSERT_TRUE(waitUntil([&] { return backdrop.reelPlayer() != nullptr; }));
    EXPECT_TRUE(posters.isEmpty());
    EXPECT_EQ(clips, QList<QUrl>({welcomeReelDefault().loop->url}));
    // The pointer is kept through hiding and power saving, so the checks below also rely on the
    // same player being paused and resumed rather than replaced.
    auto *engine = backdrop.reelPlayer()->engine();
    EXPECT_TRUE(engine->isPlayRequested());
    EXPECT_TRUE(engine->isMuted());

    // Hiding pauses at once, while the return to play is waited for because it need not happen
    // within show().
    backdrop.hide();
    EXPECT_FALSE(engine->isPlayRequested());
    backdrop.show();
    ASSERT_TRUE(waitUntil([&] { return engine->isPlayRequested(); }));

    // Power saving pauses it and takes it out of view; it comes back when power saving ends.
    powerSaver.setOn(true);
    // Power saving acts within setOn(), so both checks follow without waiting.
    EXPECT_FALSE(engine->isPlayRequested());
    EXPECT_FALSE(backdrop.reelPlayer()->isVisible());
    powerSaver.setOn(false);
    EXPECT_TRUE(engine->isPlayRequested());
    EXPECT_TRUE(backdrop.reelPlayer()->isVisible());

    // A configured poster is loaded once, through the pipeline's loader.
    WelcomeBackdrop configured(posterOnly, services);
    configured.resize(400, 300);
    configured.show();
    ASSERT_TRUE(waitUntil([&] { return configured.remotePoster().has_value(); }));
    // The list was still empty after the first backdrop, so this one entry comes from the
    // configured poster.
    EXPECT_EQ(posters, QList<QUrl>({posterOnly.poster->url}));
}

TEST(WelcomeLanguageButton, ChoosingALanguageClosesThePanelEmptiesTheSearchAndApplies)
{
    QStringList applied;
    // The callback only records the id, so the test leaves the process's language alone.
    WelcomeLanguageButton button(nullptr, [&](const QString &id) { applied << id; });
    button.show();
    EXPECT_FALSE(button.panel()->isVisible());
    button.capsule()->click();
    EXPECT_TRUE(button.isOpen());
    EXPECT_TRUE(button.panel()->isVisible());
    ASSERT_FALSE(button.listedChoices().empty());
    button.setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(button.listedChoices().empty());
    // A blank query brings the full list back, which front() needs. It also leaves the query
    // non-empty, so the emptying by select() can be seen.
    button.setQuery(QStringLiteral("  "));
    // A copy, because select() empties the search and with it may change the list the choice came
    // from.
    const AppLanguageChoice first = button.listedChoices().front();
    button.select(first);
    EXPECT_FALSE(button.isOpen());
    EXPECT_TRUE(button.query().isEmpty());
    EXPECT_EQ(applied, QStringList({first.id}));
}

TEST(GoogleSignInMark, DrawsItsFourArcsInFourColours)
{
    GoogleSignInMark mark;
    const QImage image = mark.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The points below are fixed pixel positions. A grab at a higher pixel ratio would be larger,
    // and they would miss the ring.
    ASSERT_EQ(image.size(), QSize(20, 20));
    // Allows each channel to be off by less than 40, enough for smoothed edges. The reference
    // colours are those of the dark scheme.
    const auto near = [](QColor a, NamedColor name) {
        const QColor b = namedColor(name, ColorScheme::dark);
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
            && std::abs(a.blue() - b.blue()) < 40;
    };
    // Points on the ring (radius 7.5 about the centre): bottom green, lower left yellow, top red, right blue.
    EXPECT_TRUE(near(image.pixelColor(10, 17), NamedColor::systemGreen)) << image.pixelColor(10, 17).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(3, 12), NamedColor::systemYellow)) << image.pixelColor(3, 12).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(9, 2), NamedColor::systemRed)) << image.pixelColor(9, 2).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(17, 11), NamedColor::systemBlue)) << image.pixelColor(17, 11).name().toStdString();
    // The bar of the G and the empty middle.
    EXPECT_TRUE(near(image.pixelColor(12, 10), NamedColor::systemBlue));
    // The middle of (6, 10) is only about 3.5 from the centre, inside the ring and left of the
    // bar. All four colours are tried, so a spilling arc or an overlong bar would show.
    for (const NamedColor colour : {NamedColor::systemGreen, NamedColor::systemYellow, NamedColor::systemRed,
             NamedColor::systemBlue})
        EXPECT_FALSE(near(image.pixelColor(6, 10), colour));
}
