// The Connections screens in the program put together on the stand-in: the settings window's Connections tab shows
// the services with Discover beside them, adding a service by its address and key gives a connected row under Yours, and the provider manager opens as a sheet over the main window when asked for.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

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

    tab->setTab(ConnectionsView::Tab::yours);
    ProviderRow *postcards = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ProviderRow *row : tab->rows()) {
            if (row->provider().name == u"Postcards")
                postcards = row;
        }
        return postcards && postcards->disconnectButton()->isVisible();
    }, std::chrono::seconds(20)));
    EXPECT_EQ(postcards->statusLabel()->text(), QStringLiteral("2 tools"));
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
