// The program's usage statistics against the stand-in: once the person agreed to share them, the screens opened
// leave as one app_event batch when the program stops being the active one.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/UsageConsentQuestion.h"
#include "Tessary/platform/AnalyticsQueue.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(UsageProgramService, SharedScreenViewsLeaveAsOneBatchWhenTheProgramIsLeft)
{
    ProgramOnStandIn fixture;
    AppModel &model = *fixture.program->model();
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    AppController &controller = fixture.program->controller();
    MainWindow &window = controller.primaryWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    UsageConsentQuestion &question = window.root().consentQuestion();
    ASSERT_TRUE(waitUntil([&] { return question.alert() != nullptr; }));
    question.shareButton()->click();
    // Consent must be settled as soon as the click returns, because the screens opened next are
    // expected in the batch.
    ASSERT_FALSE(controller.analytics()->consentPending());

    window.root().navigator().open(AppTool::music);
    window.root().navigator().open(AppTool::library);
    // The handler is called directly, active first, so the step to inactive does not depend on the
    // desktop's focus.
    controller.applicationStateChanged(Qt::ApplicationActive);
    controller.applicationStateChanged(Qt::ApplicationInactive);

    QJsonArray batches;
    // Each poll overwrites the array, so the answer that ends the wait is the one examined below.
    ASSERT_TRUE(waitUntil([&] {
        batches = fixture.shown("/__generalchat")[QStringLiteral("batches")].toArray();
        return !batches.isEmpty();
    }, std::chrono::seconds(10)));
    ASSERT_EQ(batches.size(), 1);
    const QJsonObject batch = batches[0].toObject();
    EXPECT_EQ(batch[QStringLiteral("app")].toString(), QStringLiteral("linux"));
    QStringList screens;
    for (const QJsonValue &event : batch[QStringLiteral("events")].toArray()) {
        // Other events may share the batch; the screen views alone must match exactly, in order
        // and without repeats.
        if (event[QStringLiteral("name")].toString() == QStringLiteral("screen_view"))
            screens << event[QStringLiteral("props")][QStringLiteral("screen")].toString();
    }
    // Music opens on its start screen.
    EXPECT_EQ(screens, QStringList({QStringLiteral("start"), QStringLiteral("library")}));
}
