// The frame plan: orientation into the frame, the drawing order of layers, filters, effects and titles, title
// fields, hidden lanes, a lagging timeline, and whole-snapshot adoption.
#include "Tessary/editlab/render/EditLabFramePlan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tessary::editlab {
namespace {

using Visual = EditRenderer::Visual;

// Takes start and length in seconds and stores them as ticks, the unit the timeline works in. The
// id is what the tests below look for in the plan to tell which visual became which picture.
Visual clipVisual(int id, double start, double length, QSize size = QSize(1920, 1080))
{
    Visual visual;
    visual.id = id;
    visual.range = TickRange{ticksFromSeconds(start), ticksFromSeconds(length)};
    visual.size = size;
    return visual;
}

// Four seconds is long enough for the default title fade to reach its full 0.3 s; the caption
// further down shortens its duration to see the fade shrink.
EditRecipe::Overlay textOverlay(const QString &text)
{
    EditRecipe::Overlay overlay;
    overlay.text = text;
    overlay.duration = 4;
    return overlay;
}

TEST(FramePlanOrientation, FillsOrFitsTheRenderAndKeepsEmptyTransforms)
{
    const RenderSize portrait{1080, 1920};
    // Filling takes the larger of the two ratios, 1080/1920 and 1920/1080, so the landscape
    // picture covers the portrait frame and its sides are cropped evenly. Its centre (960, 540)
    // therefore has to land on x = 540.
    const QTransform fill = orientation(QSize(1920, 1080), {}, portrait, false);
    EXPECT_DOUBLE_EQ(fill.m11(), 1920.0 / 1080.0);
    EXPECT_DOUBLE_EQ(fill.m22(), 1920.0 / 1080.0);
    EXPECT_NEAR(fill.map(QPointF(960, 540)).x(), 540, 1e-9);
    // Fitting takes the smaller ratio, 0.5625. The picture becomes 1080 by 607.5, so it touches
    // both sides and is centred vertically: (1920 - 607.5) / 2 = 656.25.
    const QTransform fit = orientation(QSize(1920, 1080), {}, portrait, true);
    EXPECT_DOUBLE_EQ(fit.m11(), 0.5625);
    EXPECT_DOUBLE_EQ(fit.dx(), 0);
    EXPECT_DOUBLE_EQ(fit.dy(), 656.25);

    // A clip stored a quarter turn fills a portrait frame exactly.
    const QTransform quarter = QTransform().rotate(90) * QTransform::fromTranslate(1080, 0);
    // The rotation sends (x, y) to (-y, x) and the translation brings it back to (1080 - y, x), so
    // the stored picture already measures 1080 by 1920. The scale must be worked out from that
    // turned size; from the stored size it would come out as 16/9 instead of 1.
    const QTransform turned = orientation(QSize(1920, 1080), quarter, portrait, false);
    EXPECT_EQ(turned.mapRect(QRectF(0, 0, 1920, 1080)), QRectF(0, 0, 1080, 1920));

    // A zero width gives no ratio to scale by, so the transform has to come back untouched instead
    // of holding infinities.
    const QTransform kept = QTransform::fromTranslate(5, 7);
    EXPECT_EQ(orientation(QSize(0, 1080), kept, portrait, true), kept);
}

TEST(FramePlan, MainPicturesCarryTheirSegmentAndHiddenMainKeepsTheRest)
{
    EditRecipe recipe;
    EditRecipe::Segment first;
    first.file = QStringLiteral("a.mp4");
    first.transition = EditRecipe::Transition{QStringLiteral("dissolve"), 1.0};
    EditRecipe::Segment second;
    second.file = QStringLiteral("b.mp4");
    second.transform = EditRecipe::Transform{};
    // Only the second segment asks for fitting. The first has no transform at all, which for the
    // main track means filling.
    second.transform->fit = QStringLiteral("fit");
    recipe.segments = {first, second};
    // The last two values are the intensity and the track. Both are left empty here, so the 0.6
    // checked below is the plan's default intensity.
    recipe.effects = QList<EditRecipe::Effect>{EditRecipe::Effect{QStringLiteral("shake"), 1, 2, {}, {}}};
    recipe.background = QStringLiteral("#112233");
    EditRenderer::Timeline timeline;
    timeline.segments = {clipVisual(1, 0, 4), clipVisual(2, 3, 4)};
    // One overlap per segment, in seconds: the first clip ends at 4 s and the second starts at 3
    // s, and the last has nothing to overlap with.
    timeline.overlaps = {1, 0};

    const auto plan = EditRenderer(recipe, QStringLiteral("/p")).framePlan(timeline, RenderSize{1920, 1080});
    const auto content = plan->content();
    ASSERT_EQ(content->main.size(), 2);
    EXPECT_EQ(content->main[0].transition, QStringLiteral("dissolve"));
    EXPECT_EQ(content->main[0].overlap, 1);
    EXPECT_FALSE(content->main[0].fit);
    EXPECT_TRUE(content->main[1].fit);
    EXPECT_EQ(content->main[1].visualId, 2);
    EXPECT_EQ(content->effects[0].intensity, 0.6);
    EXPECT_EQ(content->background, QStringLiteral("#112233"));
    EXPECT_EQ(plan->baseFolder(), QStringLiteral("/p"));
    EXPECT_FALSE(plan->timelineLags());
    EXPECT_FALSE(plan->holdIntros());

    // The second value of a track state hides the lane, the third mutes it. Hiding the main lane
    // removes its pictures but must leave the effects in the plan.
    recipe.tracks = QMap<QString, EditRecipe::TrackState>{{QStringLiteral("main"), {{}, true, {}}}};
    const auto hidden = EditRenderer(recipe, QStringLiteral("/p")).framePlan(timeline, RenderSize{1920, 1080});
    EXPECT_TRUE(hidden->content()->main.isEmpty());
    EXPECT_EQ(hidden->content()->effects.size(), 1);
}

TEST(FramePlan, LayersSortByLaneThenStartAndHiddenLanesAreLeftOut)
{
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    const struct {
        std::optional<qint64> track;
        double at;
    } layers[] = {{3, 0}, {{}, 5}, {0, 2}, {1, 1}, {7, 0}};
    QList<EditRecipe::Layer> list;
    EditRenderer::Timeline timeline;
    timeline.segments = {clipVisual(1, 0, 10)};
    for (const auto &row : layers) {
        EditRecipe::Layer layer;
        layer.track = row.track;
        layer.at = row.at;
        // The timeline keys its layers by their position in the recipe, so this must run before
        // the append, while the list size is still this layer's index. The ids come out as index +
        // 2, that is 2 to 6.
        timeline.layers.emplace(list.size(), clipVisual(int(list.size()) + 2, row.at, 1));
        list.append(layer);
    }
    list[0].transform = EditRecipe::Transform{};
    list[0].transform->fit = QStringLiteral("fill");
    recipe.layers = list;
    recipe.tracks = QMap<QString, EditRecipe::TrackState>{{QStringLiteral("layer.7"), {{}, true, {}}}};
    const auto content = EditRenderer(recipe, {}).framePlan(timeline, RenderSize{1920, 1080})->content();
    QList<int> ids;
    for (const EditLabFramePlan::Picture &picture : content->layers)
        ids.append(picture.visualId);
    // Lane 1 (tracks 1, 0, none) by start, then lane 3; lane 7 is hidden.
    EXPECT_EQ(ids, (QList<int>{5, 4, 3, 2}));
    // Entry 3 is the layer from track 3 that asks for "fill". Entry 0 has no transform and is
    // fitted, the opposite of the main track's default.
    EXPECT_FALSE(content->layers[3].fit);
    EXPECT_TRUE(content->layers[0].fit);
}

TEST(FramePlan, FiltersAndEffectsSortByTrackWithNoneAsZero)
{
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    // The recipe order is deliberately not the track order. "none-track" and "zero" both count as
    // track 0, so they tie and must keep their recipe order.
    recipe.effects = QList<EditRecipe::Effect>{EditRecipe::Effect{QStringLiteral("none-track"), 0, 1, 0.2, {}},
                                               EditRecipe::Effect{QStringLiteral("minus"), 0, 1, {}, -1},
                                               EditRecipe::Effect{QStringLiteral("two"), 0, 1, {}, 2},
                                               EditRecipe::Effect{QStringLiteral("zero"), 0, 1, {}, 0},
                                               EditRecipe::Effect{QStringLiteral("hidden"), 0, 1, {}, 4}};
    EditRecipe::Adjustment warm{QStringLiteral("warm"), 1, 2, EditRecipe::Look{}, 1};
    // This filter starts later than the other one and is listed after it, yet has no track and so
    // counts as 0. It must come out first, which shows that the lane decides before start time or
    // list order.
    EditRecipe::Adjustment cool{QStringLiteral("cool"), 3, 4, EditRecipe::Look{}, {}};
    cool.look.exposure = 0.5;
    recipe.adjustments = QList<EditRecipe::Adjustment>{warm, cool};
    recipe.tracks = QMap<QString, EditRecipe::TrackState>{{QStringLiteral("effect.4"), {{}, true, {}}}};
    EditRenderer::Timeline timeline;
    timeline.segments = {clipVisual(1, 0, 10)};
    const auto content = EditRenderer(recipe, {}).framePlan(timeline, RenderSize{1920, 1080})->content();
    QStringList kinds;
    for (const EditLabFramePlan::Effect &effect : content->effects)
        kinds.append(effect.kind);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("minus"), QStringLiteral("none-track"), QStringLiteral("zero"),
                                  QStringLiteral("two")}));
    EXPECT_EQ(content->effects[1].intensity, 0.2);
    ASSERT_EQ(content->filters.size(), 2);
    EXPECT_EQ(content->filters[0].look.exposure, 0.5);
    EXPECT_EQ(content->filters[1].start, 1);
}

TEST(FramePlan, TitlesDrawByLaneWithCaptionsLastAndTakeTheirFields)
{
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    EditRecipe::Overlay caption = textOverlay(QStringLiteral("caption"));
    caption.kind = QStringLiteral("caption");
    // Track 5 lies below the other title's 7, so sorting by lane alone would put the caption in
    // the middle; its kind has to override the lane.
    caption.track = 5;
    caption.duration = 0.4;
    EditRecipe::Overlay high = textOverlay(QStringLiteral("seven"));
    high.track = 7;
    high.x = 0.25;
    high.y = 0.1;
    high.rotation = 12;
    high.opacity = 0.5;
    EditRecipe::Overlay low = textOverlay(QStringLiteral("zero"));
    low.x = 0.25;
    // An opening animation replaces the default fade, so this title's fade is expected to be 0.
    low.animIn = EditRecipe::Animation{QStringLiteral("fade"), {}};
    EditRecipe::Overlay hidden = textOverlay(QStringLiteral("hidden"));
    hidden.track = 2;
    // An overlay without text gives no title. With the hidden one also gone, three of the five
    // remain.
    EditRecipe::Overlay nothing;
    nothing.duration = 1;
    recipe.overlays = QList<EditRecipe::Overlay>{caption, high, low, hidden, nothing};
    recipe.tracks = QMap<QString, EditRecipe::TrackState>{{QStringLiteral("text.2"), {{}, true, {}}}};
    const QList<EditLabFramePlan::Title> titles = titlesOf(EditRenderer(recipe, {}), RenderSize{1920, 1080});
    ASSERT_EQ(titles.size(), 3);
    // Lane 0, then lane 7, then the caption over both.
    EXPECT_EQ(titles[0].centre, QPointF(480, 540));
    EXPECT_EQ(titles[0].fade, 0);
    // Positions are fractions of the render: 0.25 × 1920 = 480 and 0.1 × 1080 = 108. The title
    // before it sets no y and sits at half the height, 540.
    EXPECT_EQ(titles[1].centre, QPointF(480, 108));
    EXPECT_DOUBLE_EQ(titles[1].fade, 0.3);
    EXPECT_EQ(titles[1].rotation, 12);
    EXPECT_EQ(titles[1].opacity, 0.5);
    // The fade is capped at half the title's duration, so a 0.4 s caption gets 0.2 s instead of
    // the usual 0.3 s.
    EXPECT_DOUBLE_EQ(titles[2].fade, 0.2);
    EXPECT_EQ(titles[2].duration, 0.4);
    ASSERT_TRUE(titles[2].picture);
    EXPECT_TRUE(titles[2].picture->image());
}

TEST(FramePlan, FrameRateFollowsTheOutputWithinOneTo240)
{
    const std::pair<std::optional<qint64>, int> rows[] = {{std::nullopt, 30}, {0, 1}, {-5, 1}, {24, 24}, {1000, 240}};
    for (const auto &[fps, expected] : rows) {
        EditRecipe recipe;
        recipe.segments = {EditRecipe::Segment{}};
        // The row without a rate leaves the whole output unset, so 30 is what a recipe with no
        // output gets. A rate of 0 or below is raised to 1 and 1000 is lowered to 240.
        if (fps)
            recipe.output = EditRecipe::Output{{}, {}, fps, {}};
        EditRenderer::Timeline timeline;
        EXPECT_EQ(EditRenderer(recipe, {}).framePlan(timeline, RenderSize{})->frameRate(), expected);
    }
}

TEST(FramePlan, ALaggingTimelineLeavesOutWhatTheRecipeNoLongerHasAndSaysSo)
{
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    recipe.layers = QList<EditRecipe::Layer>{EditRecipe::Layer{}};
    EditRenderer::Timeline timeline;
    // The timeline was built for three segments and a layer at index 3, but the recipe now has one
    // segment and one layer. Entries with no counterpart must be skipped, not looked up, and the
    // plan must report the lag.
    timeline.segments = {clipVisual(1, 0, 2), clipVisual(2, 2, 2), clipVisual(3, 4, 2)};
    timeline.layers.emplace(0, clipVisual(4, 0, 1));
    timeline.layers.emplace(3, clipVisual(5, 0, 1));
    const auto plan = EditRenderer(recipe, {}).framePlan(timeline, RenderSize{});
    EXPECT_TRUE(plan->timelineLags());
    EXPECT_EQ(plan->content()->main.size(), 1);
    ASSERT_EQ(plan->content()->layers.size(), 1);
    EXPECT_EQ(plan->content()->layers[0].visualId, 4);
}

TEST(FramePlan, ReadersNeverSeeAMixOfTwoPlans)
{
    // Makes a content that can be checked against itself: both lists have as many entries as the
    // number written in the background. A reader that saw parts of two contents would find the
    // counts disagreeing.
    const auto contentOf = [](int marker) {
        auto content = std::make_shared<EditLabFramePlan::Content>();
        for (int index = 0; index < marker; ++index) {
            content->main.append(EditLabFramePlan::Picture{});
            content->titles.append(EditLabFramePlan::Title{});
        }
        content->background = QString::number(marker);
        return content;
    };
    EditLabFramePlan live(RenderSize{}, 30, {}, contentOf(1));
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Takes one snapshot and makes every check on it. Calling content() again for each
            // field could return a newer plan and report a mix that never existed.
            const auto content = live.content();
            const int marker = content->background->toInt();
            if (content->main.size() != marker || content->titles.size() != marker)
                ++mixed;
            ++reads;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        // The render size, rate and folder differ from the live plan's on purpose: adopt() must
        // take over the content only, as the checks at the end confirm.
        const EditLabFramePlan fresh(RenderSize{640, 360}, 24, QStringLiteral("/other"), contentOf(1 + round % 7));
        live.adopt(fresh);
    }
    // The writer may finish before the reader thread has even started, so the test waits for at
    // least 100 reads; otherwise zero mixed reads would prove nothing.
    while (reads.load() < 100)
        std::this_thread::yield();
    done = true;
    // The reader uses this function's locals by reference, so it must be joined before they go out
    // of scope and before its count is judged.
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(live.render(), (RenderSize{}));
    EXPECT_EQ(live.frameRate(), 30);
    // The last round is 1999, and 1999 % 7 is 4, so the content adopted last carries the marker 5.
    EXPECT_EQ(live.content()->background, QStringLiteral("5"));
}

} // namespace
} // namespace tessary::editlab
