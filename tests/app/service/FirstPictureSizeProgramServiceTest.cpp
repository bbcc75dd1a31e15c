// A newcomer's first picture in the program as `make run` starts it, on the stand-in with an account that holds no
// pieces: the sidebar's Image row opens the page with the smallest size, "1K", and its first price is asked for that
// size; once the person has picked a size, the program started again leaves the size alone.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The Image page reached by its sidebar row, once its controls show. Home's own price tiles have been asked by then
// (their calls are not the page's).
CreateControls *openImagePage(StartedProgramOnStandIn &started)
{
    started.closeStoryboardAndSettle();
    RootView &root = started.window().root();
    auto *section = root.sidebar()->findChild<CreateToolsSection *>();
    if (!section || !section->row(AppTool::image))
        return nullptr;
    section->row(AppTool::image)->click();
    CreateControls *controls = nullptr;
    (void)waitUntil([&] {
        QWidget *detail = root.detail();
        controls = detail ? detail->findChild<CreateControls *>() : nullptr;
        return controls && controls->isVisible();
    }, std::chrono::seconds(10));
    return controls;
}

// The resolution of every price asked of generate_image (no confirm) from the `from`th call on.
std::vector<QString> quotedSizes(const StartedProgramOnStandIn &started, size_t from)
{
    std::vector<QString> sizes;
    const std::vector<QJsonObject> calls = started.qa.toolArguments(QLatin1String("generate_image"));
    for (size_t index = from; index < calls.size(); ++index) {
        if (calls[index].value(QStringLiteral("confirm")) != QJsonValue(true))
            sizes.push_back(calls[index].value(QStringLiteral("resolution")).toString(QStringLiteral("(none)")));
    }
    return sizes;
}

// Types the prompt and waits for the stand-in's price of 8 credits on the button.
bool typedAndPriced(CreateControls *controls)
{
    controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    return waitUntil([controls] {
        return controls->createButton()->text() == QStringLiteral("Create · 8 cr") && controls->createButton()->isEnabled();
    }, std::chrono::seconds(20));
}

} // namespace

TEST(FirstPictureSizeProgramService, ANewcomersFirstPriceIsForTheSmallestSizeAndAPickedSizeOutlivesARestart)
{
    StartedProgramOnStandIn started;
    // The seeded account without its pieces, on a picture tool that takes a size.
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("imageResolutionProperty"), true}});
        (void)qa.controlRequest("POST", QStringLiteral("/__library"), QByteArrayLiteral(R"({"items": []})"));
    }));
    AppModel &model = started.model();
    EXPECT_TRUE(model.library().assets().empty());

    const auto callsSoFar = [&started] { return started.qa.toolArguments(QLatin1String("generate_image")).size(); };
    CreateControls *controls = openImagePage(started);
    ASSERT_NE(controls, nullptr);
    const size_t home = callsSoFar();
    EXPECT_EQ(model.draft().imageResolution, QStringLiteral("1K"));
    EXPECT_EQ(controls->sizeChip()->title(), QStringLiteral("1K"));
    ASSERT_TRUE(typedAndPriced(controls)) << controls->createButton()->text().toStdString();
    const std::vector<QString> first = quotedSizes(started, home);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, std::vector<QString>(first.size(), QStringLiteral("1K"))) << "no price asked for another size";

    // The person picks a size: kept in the defaults, priced at once.
    controls->sizeChip()->click();
    PopoverMenuRow *picked = nullptr;
    for (PopoverMenuRow *row : controls->sizeChip()->menuRows()) {
        if (row->text().startsWith(QStringLiteral("4K")))
            picked = row;
    }
    ASSERT_NE(picked, nullptr);
    picked->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.draft().imageResolution, QStringLiteral("4K"));
    EXPECT_TRUE(model.environment().defaults->value(QStringLiteral("home.sizePicked")).toBool());
    ASSERT_TRUE(waitUntil([&] { return quotedSizes(started, home).back() == QStringLiteral("4K"); }, std::chrono::seconds(20)));

    // Started again over the same folders and the same account: the size is the one picked, not the newcomer's nor
    // the draft's first.
    started.program.reset();
    ASSERT_NO_FATAL_FAILURE(started.start({}, false));
    EXPECT_TRUE(started.model().library().assets().empty());
    controls = openImagePage(started);
    ASSERT_NE(controls, nullptr);
    const size_t before = callsSoFar();
    EXPECT_EQ(started.model().draft().imageResolution, QStringLiteral("4K"));
    EXPECT_EQ(controls->sizeChip()->title(), QStringLiteral("4K"));
    ASSERT_TRUE(typedAndPriced(controls)) << controls->createButton()->text().toStdString();
    const std::vector<QString> again = quotedSizes(started, before);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again, std::vector<QString>(again.size(), QStringLiteral("4K")));
}
