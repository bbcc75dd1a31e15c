// The home screen in the program put together on the stand-in: a signed-in program opens on it, with the
// service's trends and the Tools section's tiles with their prices; a message typed there with a picture is handed
// to the chat, which opens; a trend card opens its sheet over the window; a tile opens its Create screen.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/TrendPickerSheet.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/GrowingTextField.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <QAccessible>
#include <QImage>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(HomeProgramService, ASignedInProgramOpensOnHomeWhoseMessageGoesToTheChatAndWhoseTrendOpensItsSheet)
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    QTemporaryDir files;
    const QString picture = files.filePath(QStringLiteral("lighthouse.png"));
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->fileListAnswers = {QStringList{picture}};
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{QJsonObject{{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 12}, {QStringLiteral("soundToolListed"), true}}, [tls, chooser](AppEnvironment &environment) {
                                                         environment.fileChooser = chooser;
                                                         environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
                                                         environment.makeNetworkAccess = [tls](QObject *parent) {
                                                             return new TestCATrustingNetwork(tls, parent);
                                                         };
                                                     },
        {}});
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    // The routing of the stand-in's raw generation tools, so that the creation tiles are priced.
    useServedGenerationRouting(model, standIn.service);
    HomeView *home = startOnHome(program);
    RootView &root = program.window().root();
    ASSERT_NE(home, nullptr) << (root.detail() ? root.detail()->objectName().toStdString() : "none");
    EXPECT_EQ(home->objectName(), QStringLiteral("HomeView"));
    ASSERT_TRUE(waitUntil([&] { return !home->trendCards().empty(); }, std::chrono::seconds(20))) << "the service's trends";
    EXPECT_EQ(home->trendCards().front()->caption(), QStringLiteral("from 20 cr\n1 photo"));
    // The catalogue's tiles, and the prices of the creation tiles from the service's quotes.
    ASSERT_TRUE(waitUntil([&] { return home->toolTile(QStringLiteral("text_to_image")) && home->quotes().contains(QStringLiteral("image"))
                                    && home->quotes().contains(QStringLiteral("video")); },
        std::chrono::seconds(20)));
    EXPECT_NE(home->toolTile(QStringLiteral("edit_image")), nullptr);
    EXPECT_NE(home->toolTile(QStringLiteral("image_upscale")), nullptr);
    EXPECT_EQ(home->tileGroups().front().tiles.front().price, QStringLiteral("≈ 12 cr"));
    EXPECT_NE(home->toolTile(QStringLiteral("sounds")), nullptr) << "the service lists its sound tool";

    // A trend opens its sheet over the window.
    home->trendCards().front()->click();
    TrendSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *shown = binding->sheet() ? qobject_cast<TrendSheet *>(binding->sheet()->view()) : nullptr)
                sheet = shown;
        }
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    sheet->window()->close();
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (binding->sheet())
                return false;
        }
        return true;
    }));

    // A message with a picture goes to the chat: the picture is judged when chosen and uploaded by the chat when it
    // sends, never on choosing.
    EXPECT_FALSE(home->sendButton()->isEnabled());
    home->exampleChips().front()->click();
    EXPECT_EQ(home->composer()->toPlainText(), QStringLiteral("An ad for my product")) << "a chip replaces the text";
    home->composer()->setPlainText(QStringLiteral("  Ideas for a film about a lighthouse  "));
    HomeChatComposer *composer = home->chatComposer();
    composer->choosePictures();
    ASSERT_TRUE(waitUntil([&] { return !composer->state().attachments.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return composer->state().attachments.front().judged; }, std::chrono::seconds(20)))
        << composer->state().failure.value_or(QString()).toStdString();
    EXPECT_EQ(composer->attachmentChips().size(), 1u);
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("upload_media")), 0) << "nothing leaves on choosing";
    EXPECT_TRUE(standIn.service.shown("/__uploads")[QStringLiteral("received")].toArray().isEmpty());
    ASSERT_TRUE(home->sendButton()->isEnabled());
    const ChatHandoffWatch chat(model);
    ASSERT_TRUE(chat.watching());
    // The home screen makes way for the chat at once.
    home->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }));
    const std::optional<GeneralChat::ChatHandoff> &handed = chat.last();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->text, QStringLiteral("Ideas for a film about a lighthouse"));
    EXPECT_EQ(handed->pictureFiles, std::vector<QString>{picture});
    // The chat sends it: the picture goes up with the message.
    EXPECT_TRUE(waitUntil([&] { return standIn.service.toolCalls(QLatin1String("upload_media")) == 1; }, std::chrono::seconds(20)));

    // A tile opens its Create screen; a director of the shelf starts a film.
    const auto backHome = [&] {
        root.navigator().open(AppTool::home);
        return waitUntil([&] { return qobject_cast<HomeView *>(root.detail()) != nullptr; })
            ? qobject_cast<HomeView *>(root.detail()) : nullptr;
    };
    home = backHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->toolTile(QStringLiteral("text_to_image")), nullptr);
    home->toolTile(QStringLiteral("text_to_image"))->click();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("image"); })) << root.detailID().toStdString();
    // "Make the same" lists the trends; one of them opens its sheet in the picker's place.
    home = backHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->toolTile(QStringLiteral("effects")), nullptr);
    home->toolTile(QStringLiteral("effects"))->click();
    TrendPickerSheet *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        picker = program.window().findChild<TrendPickerSheet *>();
        return picker && picker->isVisible() && !picker->cards().empty();
    }));
    EXPECT_FALSE(picker->isWaiting());
    EXPECT_EQ(picker->cards().size(), home->trendCards().size());
    picker->cards().back()->click();
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (binding->sheet() && qobject_cast<TrendSheet *>(binding->sheet()->view()))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(CatalogueService::of(model)->showingTrend(), QStringLiteral("hug"));
    CatalogueService::of(model)->setShowingTrend(std::nullopt);
    // A screen reader opens a card the same way: "Dance" by its press action, with no pointer anywhere.
    ASSERT_TRUE(waitUntil([&] { return !program.window().findChild<TrendPickerSheet *>(); }));
    home->toolTile(QStringLiteral("effects"))->click();
    ASSERT_TRUE(waitUntil([&] {
        picker = program.window().findChild<TrendPickerSheet *>();
        return picker && picker->isVisible() && !picker->cards().empty();
    }));
    ShelfCard *dance = nullptr;
    for (ShelfCard *card : picker->cards()) {
        if (card->accessibleName() == u"Dance")
            dance = card;
    }
    ASSERT_NE(dance, nullptr);
    QAccessibleInterface *pressed = QAccessible::queryAccessibleInterface(dance);
    ASSERT_TRUE(pressed && pressed->actionInterface());
    EXPECT_EQ(pressed->role(), QAccessible::Button);
    EXPECT_TRUE(pressed->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    pressed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return CatalogueService::of(model)->showingTrend() == QStringLiteral("dance"); }));
    CatalogueService::of(model)->setShowingTrend(std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return !home->directorCards().empty(); }, std::chrono::seconds(20)));
    home->directorCards().front()->click();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("films"); })) << root.detailID().toStdString();
}
