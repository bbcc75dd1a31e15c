// Home's message box and director shelf in the program put together on the stand-in: the box grows a line with each
// Shift+Return up to eight and then scrolls, Return with a blank text does nothing and with a text hands the whole
// message to the chat; a director card shows its round avatar, the initials until the card is scrolled into view,
// then the portrait through the program's image pipeline. Its own process: the shelves' pictures load through the
// shared image pipeline, whose network objects only the slow unwind matches to their suppressions.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/GrowingTextField.h"
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/UiScreenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(HomeComposerProgramService, TheMessageBoxGrowsAndSendsOnReturnAndDirectorCardsShowTheirAvatars)
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{{}, [tls](AppEnvironment &environment) {
                                                         environment.makeNetworkAccess = [tls](QObject *parent) {
                                                             return new TestCATrustingNetwork(tls, parent);
                                                         };
                                                     },
        {}});
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    const ChatHandoffWatch chat(model);
    ASSERT_TRUE(chat.watching());
    HomeView *home = startOnHome(program);
    ASSERT_NE(home, nullptr);
    RootView &root = program.window().root();

    GrowingTextField *box = home->composer();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QCoreApplication::processEvents();
    const int oneLine = box->height();
    const int line = QFontMetrics(box->font()).lineSpacing();

    // Only spaces and line breaks: Return sends nothing, and the screen stays.
    QTest::keyClicks(box, QStringLiteral("   "));
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chat.last());
    EXPECT_EQ(root.detailID(), QStringLiteral("home"));
    box->clear();

    // Each Shift+Return starts a line; the box grows with them up to eight, then scrolls.
    QStringList lines{QStringLiteral("A lighthouse keeper"), QStringLiteral("on his last night")};
    QTest::keyClicks(box, lines[0]);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box, lines[1]);
    ASSERT_TRUE(waitUntil([&] { return box->height() == oneLine + line; })) << box->height() << " " << oneLine;
    saveUiScreenshot(*home->chatComposer(), QStringLiteral("home-message-two-lines"));
    for (int more = 3; more <= 10; ++more) {
        lines.append(QStringLiteral("scene %1").arg(more));
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(box, lines.back());
    }
    ASSERT_TRUE(waitUntil([&] { return box->lineCount() == 10; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->height(), oneLine + 7 * line) << "eight lines at most";
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0) << "the lines beyond reached by scrolling";
    EXPECT_EQ(root.detailID(), QStringLiteral("home")) << "Shift+Return never sends";

    // Return sends the whole message and the chat opens (Home makes way for it).
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); })) << root.detailID().toStdString();
    ASSERT_TRUE(chat.last());
    EXPECT_EQ(chat.last()->text, lines.join(u'\n'));

    // Back home, the director shelf: the persona first, then the directors offered by task.
    root.navigator().open(AppTool::home);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomeView *>(root.detail()) != nullptr; }));
    home = qobject_cast<HomeView *>(root.detail());
    EXPECT_EQ(home->composer()->height(), oneLine);
    ASSERT_TRUE(waitUntil([&] { return home->directorCards().size() >= 2; }, std::chrono::seconds(20)));
    ShelfCard *persona = home->directorCards().front();
    ShelfCard *offered = nullptr;
    for (ShelfCard *card : home->directorCards()) {
        if (!offered && card->avatarSource() && !card->avatarSource()->persona)
            offered = card;
    }
    ASSERT_NE(persona->avatar(), nullptr);
    ASSERT_NE(offered, nullptr);
    ASSERT_NE(offered->avatar(), nullptr);
    EXPECT_EQ(persona->avatar()->name(), QStringLiteral("Mirel"));
    EXPECT_TRUE(persona->avatar()->showsPersona());
    EXPECT_EQ(persona->avatar()->size(), QSize(ShelfCard::kAvatarSize, ShelfCard::kAvatarSize));
    EXPECT_EQ(persona->width(), 196) << "the avatar's row keeps the card to its media's width";
    EXPECT_EQ(offered->avatar()->initials(), offered->accessibleName().left(1).toUpper())
        << "a director offered by task: no picture, its initial";
    EXPECT_FALSE(offered->avatar()->showsPersona());
    EXPECT_FALSE(offered->avatarSource()->url);
    ASSERT_TRUE(persona->avatarSource() && persona->avatarSource()->url);
    EXPECT_FALSE(persona->avatar()->url()) << "no picture is asked for before the card is in view";

    // The portrait already in the pipeline's disk copies, so that no request leaves the machine.
    const QUrl portrait = *persona->avatarSource()->url;
    const QString copy = ImagePipeline::shared().diskCopyPath(
        ImagePipeline::keyFor(portrait, DirectorAvatarView::kPictureMaxPixel));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImagePipeline::encodeForDisk(picture));
    }
    home->ensureWidgetVisible(persona);
    EXPECT_TRUE(waitUntil([&] { return persona->avatar()->hasRemotePicture(); }, std::chrono::seconds(20)))
        << "the portrait once the card is scrolled into view";
    EXPECT_EQ(persona->avatar()->url(), portrait);
    if (QWidget *shelf = persona->parentWidget() ? persona->parentWidget()->parentWidget() : nullptr)
        saveUiScreenshot(*shelf->parentWidget(), QStringLiteral("home-director-shelf"));
    EXPECT_FALSE(offered->avatar()->hasRemotePicture());
    QFile::remove(copy);
}
