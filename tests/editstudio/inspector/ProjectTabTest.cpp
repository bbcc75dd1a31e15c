// The project tab: the size choices' values, the chips chosen for a new project, and each pick as one step.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/ProjectTab.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;

// Empty pieces around the x are skipped, so stray separators do no harm, but exactly one number or
// none gives no size. The extra parentheses around the pairs keep the macro from taking the comma
// inside them as the end of an argument.
TEST(ProjectTab, SizeValuesReadAsTwoWholeNumbers)
{
    EXPECT_EQ(projectSize(QStringLiteral("1080x1920")), (std::pair<qint64, qint64>{1080, 1920}));
    EXPECT_EQ(projectSize(QStringLiteral("x1080xx1920x")), (std::pair<qint64, qint64>{1080, 1920}));
    EXPECT_EQ(projectSize(QStringLiteral("wide")), std::nullopt);
    EXPECT_EQ(projectSize(QStringLiteral("1920")), std::nullopt);
}

TEST(ProjectTab, APickSetsTheFormatOrTheLoudnessInOneStep)
{
    DocumentRig rig;
    // Nothing is set in this recipe, so the chips found chosen below come from defaults.
    auto document = rig.make(EditRecipe{});
    EditStudioInspector inspector(*document);
    inspector.resize(340, 600);
    inspector.show();
    QCoreApplication::processEvents();
    auto *sizes = inspector.findChild<LabChips *>(QStringLiteral("studio.inspector.project.sizes"));
    auto *rates = inspector.findChild<LabChips *>(QStringLiteral("studio.inspector.project.rates"));
    auto *loudness = inspector.findChild<LabChips *>(QStringLiteral("studio.inspector.project.loudness"));
    ASSERT_NE(sizes, nullptr);
    // A new project: 16:9 · 1080p and 30 fps chosen, no loudness chip.
    const auto chosen = [](const LabChips *chips) {
        // Collects every chosen index instead of the first, so that no chip and two chips at once
        // would both be noticed.
        QList<int> on;
        for (int i = 0; i < int(chips->chips().size()); ++i) {
            if (chips->chips()[i]->isSelectedChip())
                on.append(i);
        }
        return on;
    };
    EXPECT_EQ(chosen(sizes), QList<int>{0});
    EXPECT_EQ(chosen(rates), QList<int>{2});
    EXPECT_TRUE(chosen(loudness).isEmpty());
    test::saveUiScreenshot(inspector, QStringLiteral("inspector-project"));

    // One chip sets width and height together, here the upright 1080 × 1920. The output is read
    // without a check because the pick has to create it.
    sizes->chips()[2]->click();
    EXPECT_EQ(document->recipe().output->width, 1080);
    EXPECT_EQ(document->recipe().output->height, 1920);
    rates->chips()[0]->click();
    EXPECT_EQ(document->recipe().output->fps, 24);
    loudness->chips()[2]->click();
    EXPECT_EQ(document->recipe().loudness, -23.0);
    loudness->chips()[3]->click();
    EXPECT_EQ(document->recipe().loudness, std::nullopt) << "As mixed leaves it unset";
    // A single undo brings back -23, so unsetting the loudness is also a step of its own.
    document->undo();
    EXPECT_EQ(document->recipe().loudness, -23.0);
    // The chips follow the document only after the events have run. The size chip must still be
    // the third, since the undo concerned the loudness alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen(loudness), QList<int>{2});
    EXPECT_EQ(chosen(sizes), QList<int>{2});
}

} // namespace
} // namespace tessary::editstudio
