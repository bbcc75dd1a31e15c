// The transport on the document (play at the end, scrub clamping and tolerance, frame steps at the output rate),
// a plan the preview cannot adopt rebuilding at once, and the look and effect previews with their cache.

#include "Tessary/editlab/render/PictureOps.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

EditRecipe transportRecipe(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// Two stills ending at 4 s and 9 s.
constexpr char kTransportClips[] = R"("segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 5}])";

TEST(EditLabDocumentTransport, PlayingAtTheEndStartsAgainAndPausingAsksThePreview)
{
    DocumentRig rig;
    auto document = rig.make(transportRecipe(kTransportClips));
    document->refreshPlacements();
    ASSERT_EQ(document->totalDuration(), 9);

    struct Case {
        double at;
        bool restarts;
    };
    for (const Case &c : {Case{8.96, true}, Case{8.95, true}, Case{9, true}, Case{8.94, false}}) {
        SCOPED_TRACE(c.at);
        document->seek(c.at);
        rig.preview->seeks.clear();
        const int plays = rig.preview->plays;
        document->togglePlayback();
        EXPECT_EQ(rig.preview->plays, plays + 1);
        if (c.restarts) {
            ASSERT_EQ(rig.preview->seeks.size(), 1);
            EXPECT_EQ(rig.preview->seeks.at(0), std::make_pair(0.0, 0.0));
            EXPECT_EQ(document->currentTime(), 0);
        } else {
            EXPECT_TRUE(rig.preview->seeks.isEmpty());
        }
    }
    emit document->preview().playingChanged(true);
    const int pauses = rig.preview->pauses;
    document->togglePlayback();
    EXPECT_EQ(rig.preview->pauses, pauses + 1);
}

TEST(EditLabDocumentTransport, ScrubsClampAndAllowTwoFramesStepsMoveByTheOutputRate)
{
    struct Case {
        QByteArray output;
        double step;
    };
    for (const Case &c : {Case{"", 1.0 / 30}, Case{R"(, "output": {"fps": 25})", 0.04},
                          Case{R"(, "output": {"fps": 0})", 1.0}, Case{R"(, "output": {"fps": -4})", 1.0}}) {
        SCOPED_TRACE(c.output.toStdString());
        DocumentRig rig;
        auto document = rig.make(transportRecipe(kTransportClips + c.output));
        document->refreshPlacements();
        document->seek(2);
        rig.preview->seeks.clear();
        const int pauses = rig.preview->pauses;
        document->step(1);
        EXPECT_EQ(rig.preview->pauses, pauses + 1);
        EXPECT_NEAR(document->currentTime(), 2 + c.step, 1.0 / 600);
        document->step(-3);
        EXPECT_NEAR(document->currentTime(), 2 - 2 * c.step, 1.0 / 600);
        EXPECT_EQ(rig.preview->seeks.at(1).second, 0);
    }

    DocumentRig rig;
    auto document = rig.make(transportRecipe(kTransportClips));
    document->refreshPlacements();
    rig.preview->seeks.clear();
    document->scrub(-3);
    EXPECT_EQ(document->currentTime(), 0);
    document->scrub(40);
    EXPECT_EQ(document->currentTime(), 9);
    document->scrub(2.5);
    const QList<std::pair<double, double>> expected{{0, 2.0 / 30}, {9, 2.0 / 30}, {2.5, 2.0 / 30}};
    EXPECT_EQ(rig.preview->seeks, expected);
}

TEST(EditLabDocumentTransport, APlanTheBuiltTimelineCannotTakeRebuildsAtOnce)
{
    DocumentRig rig;
    auto document = rig.make(transportRecipe(kTransportClips));
    QCoreApplication::processEvents();
    const int rebuilds = rig.preview->rebuilds;
    // No timeline built yet: a per-frame change waits for the debounce like any other.
    document->edit([](EditRecipe &recipe) { recipe.background = QStringLiteral("#112233"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.preview->rebuilds, rebuilds);
    rig.pass(250);
    EXPECT_EQ(rig.preview->rebuilds, rebuilds + 1);

    // A built timeline that cannot take the plan lags the recipe: no 0.25 s wait.
    emit document->preview().timelineBuilt(true);
    document->edit([](EditRecipe &recipe) { recipe.background = QStringLiteral("#223344"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.preview->rebuilds, rebuilds + 2);
    // The same inside a quiet gesture.
    document->beginGesture(true);
    document->edit([](EditRecipe &recipe) { recipe.background = QStringLiteral("#334455"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.preview->rebuilds, rebuilds + 3);
    document->endGesture();
    QCoreApplication::processEvents();
    const int afterGesture = rig.preview->rebuilds;

    // Once the preview takes the plan, the change is drawn in place.
    rig.preview->livePlan = true;
    const int redraws = rig.preview->redraws;
    document->edit([](EditRecipe &recipe) { recipe.background = QStringLiteral("#445566"); });
    rig.pass(250);
    EXPECT_EQ(rig.preview->rebuilds, afterGesture);
    EXPECT_EQ(rig.preview->redraws, redraws + 1);
}

// A project's media are read as it opens, once each, whatever its preview does: a build that ends with a timeline or
// fails (a file it could not read) reads nothing again, and a project whose files are only in its media list (no
// film, so no preview is ever built) reads them all the same.
TEST(EditLabDocumentTransport, AnOpenedProjectReadsTheFactsOfItsMediaOnceWhateverItsPreviewDoes)
{
    enum class Preview { built, failed, none };
    struct Case {
        const char *name;
        const char *recipe;
        Preview preview;
    };
    const Case cases[] = {
        {"built", R"("segments": [{"file": "a.mp4"}, {"file": "b.png"}], "music": {"file": "m.m4a"})", Preview::built},
        {"failed", R"("segments": [{"file": "a.mp4"}, {"file": "b.png"}], "music": {"file": "m.m4a"})",
         Preview::failed},
        {"media only", R"("segments": [], "media": ["a.mp4", "b.png", "m.m4a"])", Preview::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::MediaRig rig;
        auto document = rig.makeWithMedia(transportRecipe(c.recipe), rig.path(QStringLiteral("film.editlab.json")));
        // As a project file's opening does.
        document->openedFromFile();
        for (int time = 0; time < 2; ++time) {
            if (c.preview == Preview::built)
                emit document->preview().timelineBuilt(true);
            else if (c.preview == Preview::failed)
                emit document->preview().buildFailed();
        }
        EXPECT_EQ(rig.readers->durationReads,
                  (QStringList{rig.path(QStringLiteral("a.mp4")), rig.path(QStringLiteral("m.m4a"))}));
        EXPECT_EQ(rig.readers->thumbnailReads,
                  (QStringList{rig.path(QStringLiteral("a.mp4")), rig.path(QStringLiteral("b.png"))}));
        EXPECT_EQ(rig.readers->waveformReads,
                  (QStringList{rig.path(QStringLiteral("a.mp4")), rig.path(QStringLiteral("m.m4a"))}));
    }
}

// Neutral pictures that count the looks and record the effects asked of them.
class CountingPictureOps final : public PictureOps {
public:
    struct EffectCall {
        QString kind;
        qint64 frame = 0;
        double intensity = 0;
        double elapsed = 0;
    };

    void personCutout(WorkImage &image, bool fromFrame) const override { m_neutral.personCutout(image, fromFrame); }
    void chromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma) const override
    {
        m_neutral.chromaKey(image, chroma);
    }
    void look(WorkImage &image, const std::optional<EditRecipe::Look> &, const QString &) const override
    {
        ++looks;
        // A grade that shows: everything half as bright.
        scaleChannels(image, 0.5f, 0.5f, 0.5f, 1.0f);
    }
    [[nodiscard]] Coverage crop(const std::optional<QList<double>> &crop, const QRectF &extent) const override
    {
        return m_neutral.crop(crop, extent);
    }
    [[nodiscard]] Coverage mask(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                RenderSize frame) const override
    {
        return m_neutral.mask(mask, extent, frame);
    }
    [[nodiscard]] AnimationPose animate(const std::optional<EditRecipe::Animation> &intro,
                                        const std::optional<EditRecipe::Animation> &outro,
                                        const std::optional<EditRecipe::Animation> &loop, double time,
                                        double duration) const override
    {
        return m_neutral.animate(intro, outro, loop, time, duration);
    }
    void transition(const QString &kind, const WorkImage &from, const WorkImage &to, qint64 frame, double progress,
                    WorkImage &into) const override
    {
        m_neutral.transition(kind, from, to, frame, progress, into);
    }
    void effect(const QString &kind, WorkImage &, qint64 frame, double intensity, double elapsed) const override
    {
        effects.append({kind, frame, intensity, elapsed});
    }

    // The pixel scales effects were asked to draw at (the thumbnail's height over the film's).
    std::shared_ptr<const PictureOps> atPixelScale(double pixelScale) const override
    {
        pixelScales.append(pixelScale);
        return nullptr;
    }

    mutable int looks = 0;
    mutable QList<EffectCall> effects;
    mutable QList<double> pixelScales;

private:
    NeutralPictureOps m_neutral;
};

// A document whose clips a.mp4 (4 s, thumbnails at 0 and 3 s) and b.mp4 (4 s, one at 0) have their facts read.
struct LookPreviewRig : test::MediaRig {
    std::shared_ptr<CountingPictureOps> ops = std::make_shared<CountingPictureOps>();
    std::unique_ptr<EditLabDocument> document;
    QImage first = filled(Qt::red);
    QImage later = filled(Qt::green);
    QImage other = filled(Qt::blue);

    LookPreviewRig()
    {
        EditLabEnvironment environment = this->environment();
        environment.mediaReaders = readers;
        environment.pictureOps = ops;
        document = std::make_unique<EditLabDocument>(
            transportRecipe(R"("segments": [{"file": "a.mp4"}, {"file": "b.mp4"}])"),
            path(QStringLiteral("film.editlab.json")), environment);
        document->readMedia(QStringLiteral("a.mp4"));
        document->readMedia(QStringLiteral("b.mp4"));
    }

    void answer()
    {
        readers->durations[path(QStringLiteral("a.mp4"))].complete(4.0);
        readers->durations[path(QStringLiteral("b.mp4"))].complete(4.0);
        readers->thumbnails[path(QStringLiteral("a.mp4"))].complete(QList<EditLabThumbnail>{{0, first}, {3, later}});
        readers->thumbnails[path(QStringLiteral("b.mp4"))].complete(QList<EditLabThumbnail>{{0, other}});
        settle();
    }

    static QImage filled(Qt::GlobalColor colour)
    {
        QImage image(8, 6, QImage::Format_RGBA8888_Premultiplied);
        image.fill(colour);
        return image;
    }
};

TEST(EditLabDocumentLookPreviews, CachedByKeyUntilTheSourcePictureChanges)
{
    LookPreviewRig rig;
    EditRecipe::Look look;
    look.exposure = 0.5;
    // No thumbnail yet: no preview, nothing drawn or cached.
    EXPECT_EQ(rig.document->lookPreview(QStringLiteral("look:a"), look), std::nullopt);
    EXPECT_EQ(rig.document->effectPreview(QStringLiteral("effect:shake"), QStringLiteral("shake")), std::nullopt);
    EXPECT_EQ(rig.ops->looks, 0);
    rig.answer();

    const std::optional<QImage> graded = rig.document->lookPreview(QStringLiteral("look:a"), look);
    ASSERT_TRUE(graded);
    EXPECT_EQ(graded->size(), QSize(8, 6));
    EXPECT_EQ(graded->pixelColor(2, 2).red(), 128);
    EXPECT_EQ(rig.document->lookPreview(QStringLiteral("look:a"), look)->cacheKey(), graded->cacheKey());
    ASSERT_TRUE(rig.document->lookPreview(QStringLiteral("look:b"), look));
    EXPECT_EQ(rig.ops->looks, 2);

    // Within the same thumbnail's reach the cache stays.
    rig.document->seek(1);
    EXPECT_EQ(rig.document->lookPreview(QStringLiteral("look:a"), look)->cacheKey(), graded->cacheKey());
    EXPECT_EQ(rig.ops->looks, 2);

    // Another thumbnail: drawn anew, and every other key is gone.
    rig.document->seek(5);
    const std::optional<QImage> onOther = rig.document->lookPreview(QStringLiteral("look:a"), look);
    ASSERT_TRUE(onOther);
    EXPECT_NE(onOther->cacheKey(), graded->cacheKey());
    EXPECT_EQ(onOther->pixelColor(2, 2).blue(), 128);
    EXPECT_EQ(rig.ops->looks, 3);
    rig.document->seek(0);
    ASSERT_TRUE(rig.document->lookPreview(QStringLiteral("look:b"), look));
    EXPECT_EQ(rig.ops->looks, 4);
}

TEST(EditLabDocumentLookPreviews, EffectsAreDrawnAtFixedArgumentsAndTheCacheIsBounded)
{
    LookPreviewRig rig;
    rig.answer();
    ASSERT_TRUE(rig.document->effectPreview(QStringLiteral("effect:shake"), QStringLiteral("shake")));
    ASSERT_TRUE(rig.document->effectPreview(QStringLiteral("effect:shake"), QStringLiteral("shake")));
    ASSERT_EQ(rig.ops->effects.size(), 1);
    EXPECT_EQ(rig.ops->effects.at(0).kind, QStringLiteral("shake"));
    EXPECT_EQ(rig.ops->effects.at(0).frame, 3);
    EXPECT_EQ(rig.ops->effects.at(0).intensity, 0.7);
    EXPECT_EQ(rig.ops->effects.at(0).elapsed, 0.2);
    EXPECT_EQ(rig.ops->pixelScales, QList<double>{6.0 / 1080});

    // The oldest picture makes room for the 129th key; the newer ones stay.
    for (int i = 0; i < EditLabDocument::kPreviewCacheCapacity; ++i)
        ASSERT_TRUE(rig.document->effectPreview(QStringLiteral("effect:%1").arg(i), QStringLiteral("glow")));
    ASSERT_EQ(rig.ops->effects.size(), 1 + EditLabDocument::kPreviewCacheCapacity);
    ASSERT_TRUE(rig.document->effectPreview(QStringLiteral("effect:127"), QStringLiteral("glow")));
    EXPECT_EQ(rig.ops->effects.size(), 1 + EditLabDocument::kPreviewCacheCapacity);
    ASSERT_TRUE(rig.document->effectPreview(QStringLiteral("effect:shake"), QStringLiteral("shake")));
    EXPECT_EQ(rig.ops->effects.size(), 2 + EditLabDocument::kPreviewCacheCapacity);
}

} // namespace
} // namespace tessary::editlab
