// The library's Captions panel: English only, the buttons' states, one row per caption with its start and words,
// words typed into a row, a start that selects and goes there, and "Delete all" as one step.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/library/CaptionsPanel.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Selection = EditLabSelection;

TEST(CaptionsPanel, RowsWordsAndDeleteAll)
{
    DocumentRig rig;
    auto document = rig.make(EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 8}],
        "overlays": [{"text": "Title", "start": 0, "duration": 2},
                     {"text": "Hello there", "kind": "caption", "start": 1.5, "duration": 2},
                     {"text": "Bye", "kind": "caption", "start": 4, "duration": 1}]})")));
    document->refreshPlacements();
    CaptionsPanel panel(*document);
    panel.resize(420, 600);
    panel.show();
    QCoreApplication::processEvents();
    auto *language = panel.findChild<QComboBox *>(QStringLiteral("studio.library.captions.language"));
    ASSERT_NE(language, nullptr);
    ASSERT_EQ(language->count(), 1) << "the recogniser understands English only";
    EXPECT_EQ(language->itemData(0).toString(), QStringLiteral("en-US"));
    EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("studio.library.captions.generate"))->text(),
              QStringLiteral("Generate again"));
    EXPECT_TRUE(panel.findChild<QPushButton *>(QStringLiteral("studio.library.captions.export"))->isEnabled());
    EXPECT_EQ(panel.findChild<StudioLabel *>(QStringLiteral("studio.library.captions.count"))->text(),
              QStringLiteral("2 captions"));
    const QList<QLineEdit *> words = panel.findChildren<QLineEdit *>(QStringLiteral("studio.library.captions.words"));
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0]->text(), QStringLiteral("Hello there"));
    test::saveUiScreenshot(panel, QStringLiteral("library-captions"));

    // Typing writes the caption's words, one step for the typing.
    words[1]->setFocus();
    words[1]->end(false);
    QTest::keyClicks(words[1], QStringLiteral("!"));
    EXPECT_EQ(document->recipe().overlays->at(2).text, QStringLiteral("Bye!"));
    // A start selects the caption and goes just inside it.
    const QList<QPushButton *> starts = panel.findChildren<QPushButton *>(QStringLiteral("studio.library.captions.start"));
    ASSERT_EQ(starts.size(), 2);
    starts[0]->click();
    EXPECT_EQ(document->selection(), Selection::overlay(1));
    EXPECT_NEAR(document->currentTime(), 1.51, 0.011);

    // "Delete all" removes every caption, not the title, in one step.
    panel.findChild<QPushButton *>(QStringLiteral("studio.library.captions.clear"))->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(document->recipe().overlays.has_value());
    EXPECT_EQ(document->recipe().overlays->size(), 1);
    EXPECT_FALSE(panel.findChild<QPushButton *>(QStringLiteral("studio.library.captions.export"))->isEnabled());
    EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("studio.library.captions.generate"))->text(),
              QStringLiteral("Generate"));
    document->undo();
    EXPECT_EQ(document->recipe().overlays->size(), 3);

    // No clip on the main track: nothing to listen to.
    auto empty = rig.make(EditRecipe());
    CaptionsPanel none(*empty);
    EXPECT_FALSE(none.findChild<QPushButton *>(QStringLiteral("studio.library.captions.generate"))->isEnabled());
}

} // namespace
} // namespace tessary::editstudio
