// The Connections screens in the program put together on the stand-in: the settings window's Connections tab shows
// the services with Discover beside them, adding a service by its address and key gives a connected row under Yours, and the provider manager opens as a sheet over the main window when asked for.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/RedirectFollowingOpener.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QSslConfiguration>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessary;
using namespace tessary::test;

TEST(ConnectionsProgramService, TheTabAddsAServiceByItsAddressAndKeyAndTheManagerOpensOverTheWindow)
{
    ProgramOnStandIn fixture;
    AppModel &model = *fixture.program->model();
    AppController &controller = fixture.program->controller();
    controller.openSettingsWindow(QStringLiteral("connections"));
    SettingsWindow *window = controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->currentTag(), QStringLiteral("connections"));
    auto *tab = window->findChild<ConnectionsView *>();
    ASSERT_NE(tab, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The stand-in itself is a service the test run added: the tab stays on Yours with its row.
    EXPECT_EQ(tab->tab(), ConnectionsView::Tab::yours);
    EXPECT_FALSE(tab->rows().empty());
    tab->tabButton(ConnectionsView::Tab::discover)->click();
    EXPECT_TRUE(tab->discover()->isVisible());
    EXPECT_FALSE(tab->discover()->shown().empty()) << "the built-in catalogue";

    // Add by URL…: the stand-in's postcards service behind its key.
    tab->openAddForm(std::nullopt, std::nullopt);
    auto *form = qobject_cast<AddProviderView *>(tab->addForm());
    ASSERT_NE(form, nullptr);
    QUrl endpoint = fixture.service.httpEndpoint();
    endpoint.setPath(QStringLiteral("/postcards-mcp"));
    form->nameField()->setText(QStringLiteral("Postcards"));
    emit form->nameField()->textEdited(form->nameField()->text());
    form->addressField()->setText(endpoint.toString());
    emit form->addressField()->textEdited(form->addressField()->text());
    form->kindPicker()->setCurrentIndex(form->kindPicker()->findData(int(MCPProvider::Authentication::Kind::bearer)));
    emit form->kindPicker()->activated(form->kindPicker()->currentIndex());
    EXPECT_FALSE(form->addButton()->isEnabled()) << "the key is needed";
    form->keyField()->setText(QStringLiteral("  ") + fixture.service.key() + QStringLiteral("\n"));
    emit form->keyField()->textEdited(form->keyField()->text());
    ASSERT_TRUE(form->addButton()->isEnabled());
    QPointer<AddProviderView> held(form);
    form->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !held; }, std::chrono::seconds(30)))
        << (held ? held->errorLabel()->text().toStdString() : std::string());

    EXPECT_EQ(tab->tab(), ConnectionsView::Tab::yours) << "the new service is in sight";
    ProviderRow *postcards = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ProviderRow *row : tab->rows()) {
            if (row->provider().name == u"Postcards")
                postcards = row;
        }
        return postcards && postcards->disconnectButton()->isVisible();
    }, std::chrono::seconds(20)));
    EXPECT_EQ(postcards->statusLabel()->text(), QStringLiteral("3 tools"));
    EXPECT_TRUE(model.storedCredential(postcards->provider().id).has_value());
    EXPECT_EQ(model.storedCredential(postcards->provider().id)->secret, fixture.service.key()) << "the key, trimmed";

    // Asked for by another screen: the manager over the main window, listing every service.
    MainWindow &main = controller.primaryWindow();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ShellRequests::of(model)->setShowingProviderManager(true);
    ProviderManagerView *manager = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : main.root().sheets()) {
            if (auto *shown = binding->sheet() ? qobject_cast<ProviderManagerView *>(binding->sheet()->view()) : nullptr)
                manager = shown;
        }
        return manager != nullptr;
    }));
    EXPECT_EQ(manager->window()->parentWidget(), &main);
    EXPECT_EQ(manager->rows().size(), model.providers().size());
}

namespace {

// The person's browser, following each sign-in page back to the program and counting them.
class CountingOpener final : public BrowserOpener {
public:
    bool open(const QUrl &url) override
    {
        ++opened;
        return m_browser.open(url);
    }
    int opened = 0;

private:
    RedirectFollowingOpener m_browser;
};

} // namespace

TEST(ConnectionsProgramService, DiscoverConnectsTheOAuthConnectorThroughTheBrowserAndShowsItsIcon)
{
    QAService qa;
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());
    const QUrl base = qa.httpsBase();
    // The signed-in stand-in goes by another host name, as a connector's own server would be elsewhere.
    const QString otherHost = base.host() == u"localhost" ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
    // The configuration's connectors catalogue: the stand-in's OAuth server with an icon on its media route.
    ConnectorsCatalogConfiguration catalogue;
    ConnectorsCatalogConfiguration::Entry entry;
    entry.id = QStringLiteral("stand-in-drive");
    entry.name = QStringLiteral("Stand-in Drive");
    entry.by = QStringLiteral("Stand-in");
    entry.blurb = QStringLiteral("Files behind a browser sign-in");
    entry.url = ConfigurationURL::parse(base.toString() + QStringLiteral("/mcp-oauth"));
    // The icon by another name of the stand-in's TLS listener: the process's image pipeline may keep a connection to
    // the first name from an earlier test, made before this test trusted the stand-in's certificate.
    QUrl iconBase = base;
    iconBase.setHost(base.host() == u"localhost" ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"));
    entry.icon = ConfigurationURL::parse(iconBase.toString() + QStringLiteral("/media/connectors/drive.png"));
    ASSERT_TRUE(entry.url && entry.icon);
    catalogue.entries.push_back(entry);
    TessaryRemoteConfiguration configuration = storyboardConfiguration();
    configuration.ui.connectorsCatalog = catalogue;
    const auto browser = std::make_shared<CountingOpener>();
    ProgramOnStandIn fixture(ProgramOnStandIn::Setup{{}, [&](AppEnvironment &environment) {
                                                         environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration);
                                                         environment.browserOpener = browser;
                                                         // The sign-in waits for the browser's answer in real time.
                                                         environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
                                                     },
        {}, otherHost});
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    (void)fixture.service.controlRequest("PUT", QStringLiteral("/__media/objects/connectors/drive.png"), png);

    AppController &controller = fixture.program->controller();
    controller.openSettingsWindow(QStringLiteral("connections"));
    SettingsWindow *window = controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    auto *tab = window->findChild<ConnectionsView *>();
    ASSERT_NE(tab, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    tab->tabButton(ConnectionsView::Tab::discover)->click();
    ConnectorsDiscover *discover = tab->discover();
    ASSERT_EQ(discover->shown().size(), 1u);
    QWidget *card = discover->card(entry.id);
    ASSERT_NE(card, nullptr);
    auto *icon = card->findChild<CachedImageView *>(QStringLiteral("ConnectorsDiscover.icon"));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(waitUntil([&] { return icon->hasImage(); }, std::chrono::seconds(20))) << "the connector's own icon";
    // The icon's own colour; a picture scaled to the card may round a channel by one.
    const QColor shown = icon->image().pixelColor(10, 10);
    const QColor wanted(Qt::darkCyan);
    EXPECT_LE(std::abs(shown.red() - wanted.red()) + std::abs(shown.green() - wanted.green())
            + std::abs(shown.blue() - wanted.blue()), 3)
        << shown.name().toStdString();

    // One press: the browser signs in, the card shows its check mark and the connector is the person's own service.
    ASSERT_EQ(discover->cardControl(entry.id), connections::CardControl::connect);
    auto *connectButton = card->findChild<QAbstractButton *>(QStringLiteral("ConnectorsDiscover.connect"));
    ASSERT_NE(connectButton, nullptr);
    connectButton->click();
    ASSERT_TRUE(waitUntil([&] { return discover->cardControl(entry.id) == connections::CardControl::connected; },
        std::chrono::seconds(30)))
        << discover->failureLabel()->text().toStdString();
    EXPECT_NE(card->findChild<QLabel *>(QStringLiteral("ConnectorsDiscover.connected")), nullptr);
    EXPECT_EQ(browser->opened, 1);
    EXPECT_TRUE(waitUntil([&] { return !discover->connecting().has_value(); })) << "the card's sign-in ended";
    EXPECT_TRUE(discover->failureLabel()->text().isEmpty());
    AppModel &model = *fixture.program->model();
    EXPECT_EQ(CustomServices::of(model)->connectionState(entry), CustomServices::CatalogConnectionState::connected);
    const auto &providers = model.providers();
    const auto added = std::find_if(providers.begin(), providers.end(), [](const MCPProvider &provider) {
        return provider.name == u"Stand-in Drive";
    });
    ASSERT_NE(added, providers.end());
    EXPECT_EQ(added->authentication.type, MCPProvider::Authentication::Kind::oauth);
    window->close();
    QSslConfiguration::setDefaultConfiguration(previous);
}
