// The "Run estimate" panel: what the server's price of the next batch and the shooting time read as on the Frames
// and Video steps, its waiting texts and error, and the panel offscreen (what shows, the refresh while loading).
#include "Tessary/storyboard/ui/production/EstimatePanel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

using namespace tessary;

namespace {

// Stands in for the translator that estimatePanelTexts and EstimatePanel take. It hands each text
// back unchanged, so the expected strings can be the English source texts.
QString english(const QString &text)
{
    return text;
}

// The estimate is not part of the snapshot: each test sets it on the inputs separately, so a
// snapshot can also be given without a fitting price. A std::nullopt engine or balance stays
// absent, which is a different case from a balance of 0.
StoryboardPricingSnapshot pricing(std::optional<QString> engine, std::optional<double> balance,
    std::map<QString, double> costs, QStringList batch)
{
    StoryboardPricingSnapshot snapshot;
    snapshot.engine = std::move(engine);
    snapshot.balance = balance;
    snapshot.costs = std::move(costs);
    snapshot.batchSceneIDs = std::move(batch);
    return snapshot;
}

// Seven scenes, s0 to s6, at 12 credits each make the 84 credits the cases pass as their estimate.
// The ids are appended to the caller's list, so it has to start empty for the batch and the costs
// to match.
std::map<QString, double> sevenScenes(QStringList &ids)
{
    std::map<QString, double> costs;
    for (int scene = 0; scene < 7; ++scene) {
        ids << QStringLiteral("s%1").arg(scene);
        // Reads back the id just appended, so the cost key and the batch entry cannot differ.
        costs[ids.back()] = 12;
    }
    return costs;
}

} // namespace

TEST(EstimatePanelRules, HeadlineEngineAndShareOfTheBalance)
{
    QStringList seven;
    // Has to run before the cases are built: it also fills the list of ids, which each case copies
    // into its snapshot.
    const std::map<QString, double> costs = sevenScenes(seven);
    // Knows a single engine and returns other ids as they are. That makes "Nano Banana 2" on the
    // frames step and "nb2" on the videos step tell apart whether the label was looked up.
    const auto label = [](const QString &id) { return id == u"nb2" ? QStringLiteral("Nano Banana 2") : id; };
    struct Case {
        const char *name;
        const char *stage;
        StoryboardPricingSnapshot snapshot;
        double estimate;
        std::optional<QString> headline;
        std::optional<QString> share;
    };
    // The share is the estimate over the balance: 84 of 840 is 10%, 10 of 400 is 2.5%, 12.5 of 50
    // is 25%. With a balance of 0 or none there is nothing to divide by, so the share is absent
    // while the headline stays.
    const Case cases[] = {
        // Clip engines are named by id; frames by their label; a snapshot without one by the project's.
        {"videos", "videos", pricing(QStringLiteral("nb2"), 840.0, costs, seven), 84,
            QStringLiteral("7 scenes · nb2 · 84 cr"), QStringLiteral("10% of balance")},
        {"frames", "frames", pricing(QStringLiteral("nb2"), 840.0, costs, seven), 84,
            QStringLiteral("7 scenes · Nano Banana 2 · 84 cr"), QStringLiteral("10% of balance")},
        {"no engine", "frames", pricing(std::nullopt, 840.0, costs, seven), 84,
            QStringLiteral("7 scenes · project engine · 84 cr"), QStringLiteral("10% of balance")},
        {"an unknown engine", "frames", pricing(QStringLiteral("zz-9"), 840.0, costs, seven), 84,
            QStringLiteral("7 scenes · zz-9 · 84 cr"), QStringLiteral("10% of balance")},
        {"a tenth of a share", "videos", pricing(QStringLiteral("v"), 400.0, {{"a", 4}, {"b", 6}}, {"a", "b"}), 10,
            QStringLiteral("2 scenes · v · 10 cr"), QStringLiteral("2.5% of balance")},
        {"balance 0", "videos", pricing(QStringLiteral("v"), 0.0, {{"a", 10}}, {"a"}), 10,
            QStringLiteral("1 scenes · v · 10 cr"), std::nullopt},
        {"no balance", "videos", pricing(QStringLiteral("v"), std::nullopt, {{"a", 10}}, {"a"}), 10,
            QStringLiteral("1 scenes · v · 10 cr"), std::nullopt},
        {"an empty batch", "videos", pricing(QStringLiteral("v"), 50.0, {}, {}), 0,
            QStringLiteral("0 scenes · v · 0 cr"), QStringLiteral("0% of balance")},
        {"half a credit", "videos", pricing(QStringLiteral("v"), 50.0, {{"a", 12.5}}, {"a"}), 12.5,
            QStringLiteral("1 scenes · v · 12.5 cr"), QStringLiteral("25% of balance")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EstimatePanelInputs inputs;
        inputs.activeStage = QString::fromLatin1(c.stage);
        inputs.pricing = c.snapshot;
        inputs.estimate = c.estimate;
        inputs.imageEngineLabel = label;
        // The C locale fixes the decimal point, so "12.5 cr" does not depend on the settings of
        // the machine running the test.
        const EstimatePanelTexts texts = estimatePanelTexts(inputs, english, QLocale::c());
        EXPECT_EQ(texts.headline, c.headline);
        // Compares optionals: a missing share must be std::nullopt, and an empty string would
        // fail.
        EXPECT_EQ(texts.share, c.share);
        EXPECT_EQ(texts.waiting, std::nullopt);
    }
    // The credits in the interface language's number format.
    EstimatePanelInputs german;
    german.activeStage = QStringLiteral("videos");
    german.pricing = pricing(QStringLiteral("v"), std::nullopt, {{"a", 12.5}}, {"a"});
    german.estimate = 12.5;
    // Same price as the half-credit case above, but the German locale writes 12.5 with a comma.
    EXPECT_EQ(estimatePanelTexts(german, english, QLocale(QLocale::German)).headline,
        QStringLiteral("1 scenes · v · 12,5 cr"));
}

TEST(EstimatePanelRules, WithoutAPriceTheWaitingTextsAndTheErrorSay)
{
    struct Case {
        const char *name;
        bool snapshot;
        bool loading;
        std::optional<QString> error;
        std::optional<QString> waiting;
    };
    // None of these rows sets an estimate. A running pass gives the waiting text even when an
    // older error is still present, and both are reported; once the pass has failed, the error
    // stands alone.
    const Case cases[] = {
        {"first pass running", false, true, std::nullopt, QStringLiteral("Getting prices from the server…")},
        {"a pass running after an error", false, true, QStringLiteral("Pricing failed"),
            QStringLiteral("Getting prices from the server…")},
        {"nothing fits", true, false, std::nullopt, QStringLiteral("Estimate unavailable for the selected generator")},
        {"a failed pass", false, false, QStringLiteral("Pricing failed"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EstimatePanelInputs inputs;
        inputs.activeStage = QStringLiteral("frames");
        // This snapshot has an empty batch, like the "0 scenes" case of the previous test. What
        // differs is the estimate: there it is 0 and gives a headline, here it is absent and gives
        // the "unavailable" text.
        if (c.snapshot)
            inputs.pricing = pricing(QStringLiteral("v"), 10.0, {}, {});
        inputs.loading = c.loading;
        inputs.error = c.error;
        const EstimatePanelTexts texts = estimatePanelTexts(inputs, english, QLocale::c());
        EXPECT_EQ(texts.headline, std::nullopt);
        EXPECT_EQ(texts.waiting, c.waiting);
        EXPECT_EQ(texts.error, c.error);
        EXPECT_EQ(texts.loading, c.loading);
    }
    // A snapshot without the estimate (another source, kind or film) is no price either.
    EstimatePanelInputs unfitting;
    unfitting.pricing = pricing(QStringLiteral("v"), 10.0, {{"a", 1}}, {"a"});
    EXPECT_EQ(estimatePanelTexts(unfitting, english, QLocale::c()).headline, std::nullopt);
    // The error shows beside a price too.
    unfitting.estimate = 1;
    unfitting.error = QStringLiteral("One scene could not be priced");
    const EstimatePanelTexts both = estimatePanelTexts(unfitting, english, QLocale::c());
    EXPECT_TRUE(both.headline);
    EXPECT_EQ(both.error, unfitting.error);
}

TEST(EstimatePanelRules, TheShootingTimeLineOnlyOnTheVideoStep)
{
    struct Case {
        const char *stage;
        std::optional<int> eta;
        bool loaded;
        std::optional<QString> line;
    };
    // Without a number of minutes, the loaded flag decides: true means the server answered with no
    // estimate and the line says so, false leaves the line out.
    const Case cases[] = {
        {"videos", 13, true, QStringLiteral("Shooting what is left takes about 13 min.")},
        {"videos", std::nullopt, true, QStringLiteral("Render time: no estimate provided by the server")},
        // Still asking.
        {"videos", std::nullopt, false, std::nullopt},
        {"frames", 13, true, std::nullopt},
        {"frames", std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        // The -1 only labels a row without an estimate in the failure trace; it is not passed to
        // the code under test.
        SCOPED_TRACE(std::string(c.stage) + " " + std::to_string(c.eta.value_or(-1)));
        EstimatePanelInputs inputs;
        inputs.activeStage = QString::fromLatin1(c.stage);
        inputs.shootETA = c.eta;
        inputs.shootETALoaded = c.loaded;
        // No pricing is set in these inputs, so the line has to come from the stage and the
        // shooting time alone.
        EXPECT_EQ(estimatePanelTexts(inputs, english, QLocale::c()).shootTime, c.line);
    }
}

TEST(EstimatePanel, ShowsWhatItIsGivenAndRefreshesOnlyWhenNotLoading)
{
    EstimatePanel panel(english);
    panel.resize(480, 200);
    EstimatePanelTexts texts;
    texts.loading = true;
    texts.waiting = QStringLiteral("Getting prices from the server…");
    panel.setTexts(texts);
    // Needed before the visibility checks: in Qt a child's isVisible() is false as long as its
    // parent window is hidden.
    panel.show();
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("Run estimate"));
    EXPECT_TRUE(panel.spinner()->isVisible());
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    EXPECT_EQ(panel.refreshButton()->toolTip(), QStringLiteral("Refresh prices from server"));
    EXPECT_TRUE(panel.waitingLabel()->isVisible());
    EXPECT_FALSE(panel.headlineLabel()->isVisible());
    EXPECT_FALSE(panel.errorLabel()->isVisible());
    QSignalSpy refreshes(&panel, &EstimatePanel::refreshRequested);
    // QAbstractButton::click() does nothing on a disabled button, so the spy must still be empty.
    panel.refreshButton()->click();
    EXPECT_EQ(refreshes.size(), 0);

    // Starts from empty texts, which clears the loading flag and the waiting text. The panel must
    // then hide what the first call had shown as well as show the new lines.
    texts = {};
    texts.headline = QStringLiteral("7 scenes · nb2 · 84 cr");
    texts.share = QStringLiteral("10% of balance");
    texts.shootTime = QStringLiteral("Shooting what is left takes about 13 min.");
    texts.error = QStringLiteral("One scene could not be priced");
    panel.setTexts(texts);
    EXPECT_FALSE(panel.spinner()->isVisible());
    EXPECT_FALSE(panel.waitingLabel()->isVisible());
    // Streams the object name, as a failure inside the loop would not otherwise tell which label
    // was hidden.
    for (QLabel *line : {panel.headlineLabel(), panel.shareLabel(), panel.shootTimeLabel(), panel.errorLabel()})
        EXPECT_TRUE(line->isVisible()) << line->objectName().toStdString();
    EXPECT_EQ(panel.headlineLabel()->text(), texts.headline);
    // The error can be copied.
    EXPECT_TRUE(panel.errorLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    panel.refreshButton()->click();
    // Exactly one: the click made while loading was dropped and not kept for later.
    EXPECT_EQ(refreshes.size(), 1);
}
