// What a video tool accepts, in one line and by role, and the values that present video model families.
#include "Tessary/generation/routing/VideoModelValues.h"

#include <gtest/gtest.h>

using namespace tessary;

// Each row gives a set of capabilities and the exact line modeLabels must make of it. The labels
// are joined with a middle dot in a fixed order, and a tool that accepts nothing extra falls back
// to "Text to video", so the result is never empty in this table.
TEST(VideoToolCapabilityValues, ModeLabelsTable)
{
    // Starts from default capabilities and applies one change, so a row names just the fields in
    // which it departs from the defaults.
    const auto with = [](auto change) {
        VideoToolCapabilities capabilities;
        change(capabilities);
        return capabilities;
    };
    const struct {
        const char *name;
        VideoToolCapabilities capabilities;
        QString labels;
    } cases[] = {
        {"nothing", {}, QStringLiteral("Text to video")},
        {"frames and three references", with([](auto &c) {
             c.supportsFirstFrame = c.supportsLastFrame = c.supportsReferences = true;
             // A general limit of 3 reads "Up to 3 references", while the next row's limit of 1
             // reads "Reference" with no number. First and last frame share one label when both
             // are supported.
             c.maximumReferences = 3;
         }),
            QStringLiteral(u"First + last frame · Up to 3 references")},
        {"one reference", with([](auto &c) {
             c.supportsReferences = true;
             c.maximumReferences = 1;
         }),
            QStringLiteral("Reference")},
        {"voices only", with([](auto &c) {
             c.supportsVoiceReferences = true;
             c.maximumVoiceReferences = 4;
         }),
            QStringLiteral(u"Voices ×4")},
        {"last frame only", with([](auto &c) { c.supportsLastFrame = true; }), QStringLiteral("Last frame")},
        {"everything in order", with([](auto &c) {
             c.supportsSourceVideo = c.supportsFirstFrame = c.supportsReferenceImages = c.supportsReferenceVideos = true;
             // The counted kinds keep their number even at one ("Audio ×1"), unlike the general
             // reference above.
             c.supportsReferenceAudios = c.supportsElements = true;
             c.maximumReferenceImages = 4;
             c.maximumReferenceVideos = 2;
             c.maximumReferenceAudios = 1;
             c.maximumElements = 3;
         }),
            QStringLiteral(u"Video edit · First frame · Images ×4 · Videos ×2 · Audio ×1 · Elements ×3")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(modeLabels(c.capabilities), c.labels) << c.name;
}

TEST(VideoToolCapabilityValues, RolesAndCounts)
{
    VideoToolCapabilities kling;
    kling.supportsElements = kling.supportsVoiceReferences = true;
    kling.maximumElements = 3;
    kling.maximumElementImages = 4;
    // Elements and voices are supported here, yet neither is listed as a role.
    EXPECT_TRUE(referenceRoles(kling).empty());
    EXPECT_EQ(maximumCount(kling, ReferenceRole::klingElementVideo), 0);
    // The count is images per element (4), not the number of elements (3). A first frame counts as
    // 1 although its flag is unset, so a count above zero doesn't prove support.
    EXPECT_EQ(maximumCount(kling, ReferenceRole::klingElementImage), 4);
    EXPECT_EQ(maximumCount(kling, ReferenceRole::firstFrame), 1);
    kling.supportsElementVideos = true;
    EXPECT_EQ(maximumCount(kling, ReferenceRole::klingElementVideo), 1);

    VideoToolCapabilities plain;
    plain.supportsLastFrame = plain.supportsReferenceImages = plain.supportsReferences = true;
    // The roles come in the function's own order, whatever order the flags were set in.
    EXPECT_EQ(referenceRoles(plain),
        (std::vector<ReferenceRole>{ReferenceRole::reference, ReferenceRole::referenceImage, ReferenceRole::lastFrame}));

    // Copied before the ratios are set, so the order of the two ratios is the sole difference, and
    // it's enough to make the values unequal.
    VideoToolCapabilities reordered = plain;
    plain.aspectRatios = {QStringLiteral("16:9"), QStringLiteral("9:16")};
    reordered.aspectRatios = {QStringLiteral("9:16"), QStringLiteral("16:9")};
    EXPECT_NE(plain, reordered);
}

TEST(VideoModelFamilyValues, IdentityIsSeparateFromEquality)
{
    VideoModelFamilyOption family{QUuid(QStringLiteral("{11111111-2222-3333-4444-55555555aaaa}")), QStringLiteral("P"),
        QStringLiteral("make_video"), QStringLiteral("kling"), QStringLiteral("Kling"), {{QStringLiteral("k-2"), QStringLiteral("2")}}};
    VideoModelFamilyOption relabelled = family;
    relabelled.label = QStringLiteral("Kling video");
    // The identity joins the provider's id, the tool and the family. The id loses its braces and
    // is upper-cased (aaaa becomes AAAA), and the label takes no part, so a renamed family keeps
    // its identity.
    EXPECT_EQ(family.id(), QStringLiteral("11111111-2222-3333-4444-55555555AAAA|make_video|kling"));
    EXPECT_EQ(family.id(), relabelled.id());
    EXPECT_NE(family, relabelled);
    EXPECT_EQ(family.variants[0].id(), QStringLiteral("k-2"));
}
