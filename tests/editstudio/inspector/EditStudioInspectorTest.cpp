// The inspector pane: the tab row or heading per selection, the remembered tab, pages kept while the selection stays,
// and bound controls following undo.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Selection = EditLabSelection;

EditRecipe film()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}],
        "audio": [{"file": "v.m4a", "at": 0}],
        "overlays": [{"text": "Hello", "start": 0, "duration": 3},
                     {"text": "Said", "start": 0, "duration": 3, "kind": "caption"}]})"));
}

QStringList rowNames(const EditStudioInspector &inspector)
{
    QStringList names;
    if (!inspector.tabRow())
        return names;
    for (const StudioTabButton *tab : inspector.tabRow()->visibleTabs())
        names.append(tab->item().name);
    return names;
}

struct InspectorRig {
    DocumentRig rig;
    std::unique_ptr<editlab::EditLabDocument> document = rig.make(film());
    EditStudioInspector inspector{*document};

    InspectorRig()
    {
        inspector.resize(340, 600);
        inspector.show();
        QCoreApplication::processEvents();
    }

    void select(const Selection &item)
    {
        document->setSelection(item);
        QCoreApplication::processEvents();
        // The pages of the former selection go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST(EditStudioInspector, ShowsTheTabsOfTheSelectionAndKeepsThePersonsChoice)
{
    InspectorRig pane;
    pane.select(Selection::segment(0));
    EXPECT_EQ(rowNames(pane.inspector),
              (QStringList{"Video", "Audio", "Speed", "Animation", "Adjust"}));
    EXPECT_EQ(pane.inspector.currentTab(), QStringLiteral("video"));
    EXPECT_EQ(pane.inspector.heading(), nullptr);

    // The person picks Speed in the row: a sound keeps it, a title falls back to its first tab while the choice stays.
    StudioTabButton *speed = pane.inspector.tabRow()->visibleTabs().at(2);
    QTest::mouseClick(speed, Qt::LeftButton);
    EXPECT_EQ(pane.inspector.chosenTab(), QStringLiteral("speed"));
    EXPECT_EQ(pane.inspector.currentPage()->objectName(), QStringLiteral("studio.inspector.page.speed"));
    pane.select(Selection::cue(0));
    EXPECT_EQ(rowNames(pane.inspector), (QStringList{"Audio", "Speed"}));
    EXPECT_EQ(pane.inspector.currentTab(), QStringLiteral("speed"));
    EXPECT_EQ(pane.inspector.tabRow()->selected().toString(), QStringLiteral("speed"));
    pane.select(Selection::overlay(1));
    EXPECT_EQ(rowNames(pane.inspector), (QStringList{"Caption", "Animation"}));
    EXPECT_EQ(pane.inspector.currentTab(), QStringLiteral("text"));
    EXPECT_EQ(pane.inspector.chosenTab(), QStringLiteral("speed"));
    pane.select(Selection::segment(1));
    EXPECT_EQ(pane.inspector.currentTab(), QStringLiteral("speed"));

    // One tab: its title as the heading, no row.
    pane.select(Selection::project());
    EXPECT_EQ(pane.inspector.tabRow(), nullptr);
    ASSERT_NE(pane.inspector.heading(), nullptr);
    EXPECT_EQ(pane.inspector.heading()->key(), QStringLiteral("Draft settings"));
    EXPECT_EQ(pane.inspector.currentPage()->objectName(), QStringLiteral("studio.inspector.page.project"));
    pane.select(Selection::music());
    EXPECT_EQ(pane.inspector.heading()->key(), QStringLiteral("Music"));
}

TEST(EditStudioInspector, PagesStayWhileTheSelectionStaysAndBoundControlsFollowUndo)
{
    InspectorRig pane;
    pane.select(Selection::segment(0));
    QWidget *video = pane.inspector.currentPage();
    const qsizetype pageBindings = pane.inspector.bindings().count();
    // A control on the page, bound through the pane.
    auto *scale = new StudioSlider(QStringLiteral("Scale"), 0.05, 4, std::nullopt, [](double v) { return QString::number(v); },
                                   video);
    pane.inspector.bindings().bind(scale, liveTransformBinding(Selection::segment(0), QStringLiteral("scale"),
                                                               &EditRecipe::Keyframe::scale, 1, InspectorRounding::none));
    scale->slider()->setValue(scale->slider()->value() + 200);
    const double moved = scale->value();
    ASSERT_GT(moved, 1);
    QCoreApplication::processEvents();
    // A change of the recipe under the same selection keeps the page (and the slider on it).
    EXPECT_EQ(pane.inspector.currentPage(), video);
    pane.document->undo();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(scale->value(), 1);
    pane.document->redo();
    QCoreApplication::processEvents();
    EXPECT_NEAR(scale->value(), moved, 0.005); // shown at the slider's nearest position

    // Another item makes its pages afresh; the old page and its control go.
    QPointer<QWidget> old = video;
    pane.select(Selection::segment(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(pane.inspector.bindings().count(), pageBindings) << "the new page's own controls only";
}

} // namespace
} // namespace tessary::editstudio
