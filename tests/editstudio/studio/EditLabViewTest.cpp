// The Studio's entry: the start screen and the open document, the hand-over taken once, recents on opening, the
// pane sizes; the Studio's keys and Edit actions over the open document, text inputs left alone, nothing reaching a
// closed document.

#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editstudio/studio/EditStudioKeys.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;
using tessary::EditLabSelection;
using tessary::EditRecipe;
using editlab::test::DocumentRig;

struct EntryRig : DocumentRig {
    editlab::EditStudioHandOff handOff;
    editlab::FolderAccessContext folders;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    int leaves = 0;

    EntryRig()
    {
        folders.defaults = defaults;
        folders.facts = std::make_shared<editlab::SystemFileSystemFacts>();
    }

    [[nodiscard]] std::unique_ptr<EditLabView> view()
    {
        return std::make_unique<EditLabView>(EditLabViewServices{&handOff, &folders, defaults}, [this] { ++leaves; });
    }
};

TEST(EditLabView, HandOverIsTakenOnceAndReplacesTheOpenDocumentAfterItsSave)
{
    EntryRig rig;
    // Posted before the Studio is on screen: taken when it shows, once.
    const QString firstFile = rig.path(QStringLiteral("First.editlab.json"));
    rig.handOff.post(rig.make(EditRecipe(), firstFile));
    auto view = rig.view();
    EXPECT_TRUE(view->showsStartScreen());
    EXPECT_EQ(view->minimumSize(), QSize(1000, 640));
    // The start screen's back button leaves.
    auto *back = view->findChild<QPushButton *>(QStringLiteral("studio.back"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(rig.leaves, 1);

    view->show();
    EXPECT_FALSE(view->showsStartScreen());
    EditLabDocument *first = view->document();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->recipePath(), firstFile);
    EXPECT_FALSE(rig.handOff.isPending());
    view->takePending();
    EXPECT_EQ(view->document(), first);
    EXPECT_EQ(editlab::EditLabRecents::stored(*rig.defaults), QStringList{firstFile});

    // A second document replaces the first once the first's pending save is written; one without a file adds no
    // recent.
    first->addText(std::nullopt, QStringLiteral("Hi"), std::nullopt, 0);
    ASSERT_TRUE(first->hasPendingSave());
    rig.handOff.post(rig.make(EditRecipe()));
    EXPECT_TRUE(QFile::exists(firstFile));
    ASSERT_NE(view->document(), nullptr);
    EXPECT_TRUE(view->document()->recipePath().isEmpty());
    EXPECT_EQ(editlab::EditLabRecents::stored(*rig.defaults), QStringList{firstFile});

    // Close commits an open gesture and gives a fresh start screen.
    EditLabDocument *second = view->document();
    second->beginGesture(false);
    second->addText(std::nullopt, QStringLiteral("Hi"), std::nullopt, 0);
    view->closeDocument();
    EXPECT_FALSE(second->inGesture());
    EXPECT_TRUE(view->showsStartScreen());
    EXPECT_EQ(view->document(), nullptr);
    QCoreApplication::processEvents();
}

TEST(EditLabView, PaneSizesComeFromTheDefaults)
{
    EntryRig rig;
    auto view = rig.view();
    EXPECT_EQ(view->paneSizes(), (StudioPaneSizes{300, 500, 340}));
    rig.defaults->setValue(QStringLiteral("EditStudio.libraryWidth"), 20.5);
    rig.defaults->setValue(QStringLiteral("EditStudio.inspectorWidth"), QStringLiteral("wide"));
    EXPECT_EQ(view->paneSizes(), (StudioPaneSizes{300, 20.5, 340}));
    StudioPaneSizes{1, 2, 3}.write(*rig.defaults);
    EXPECT_EQ(view->paneSizes(), (StudioPaneSizes{1, 2, 3}));
}

QKeyEvent press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers);
}

// Three 4 s clips at 0-4, 4-8, 8-12; 25 frames a second.
EditRecipe keysRecipe()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({"output": {"fps": 25},
        "segments": [{"file": "a.mp4"}, {"file": "b.mp4"}, {"file": "c.mp4"}]})"));
}

TEST(EditStudioKeys, TheKeyTableDrivesTheDocument)
{
    EntryRig rig;
    auto view = rig.view();
    view->open(rig.make(keysRecipe()));
    EditLabDocument &document = *view->document();
    for (const char *file : {"a.mp4", "b.mp4", "c.mp4"})
        document.setSourceDuration(QString::fromLatin1(file), 4);
    EditStudioKeys &keys = view->keys();
    ASSERT_TRUE(keys.isInstalled());

    // Keys reach the document through the filter, wherever the focus is inside the face.
    auto send = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget *to = nullptr) {
        QKeyEvent event = press(key, modifiers);
        return QCoreApplication::sendEvent(to ? to : view.get(), &event) && event.isAccepted();
    };

    struct Move {
        int key;
        Qt::KeyboardModifiers modifiers;
        double from;
        double to;
    };
    const QList<Move> moves = {{Qt::Key_Home, Qt::NoModifier, 5, 0}, {Qt::Key_End, Qt::NoModifier, 5, 12},
        {Qt::Key_Right, Qt::NoModifier, 1, 1.04}, {Qt::Key_Left, Qt::NoModifier, 1, 0.96},
        {Qt::Key_Right, Qt::ShiftModifier, 1, 2}, {Qt::Key_Left, Qt::ShiftModifier, 2, 1},
        {Qt::Key_Right, Qt::KeypadModifier, 1, 1.04},
        {Qt::Key_Down, Qt::NoModifier, 1, 4}, {Qt::Key_Up, Qt::NoModifier, 5, 4}};
    for (const Move &move : moves) {
        document.seek(move.from);
        EXPECT_TRUE(keys.handle(press(move.key, move.modifiers), view.get())) << move.key;
        EXPECT_NEAR(document.currentTime(), move.to, 1e-9) << move.key << " " << int(move.modifiers);
    }
    // Alt, or Ctrl with an arrow, is not in the table.
    EXPECT_FALSE(keys.handle(press(Qt::Key_Right, Qt::AltModifier), view.get()));
    EXPECT_FALSE(keys.handle(press(Qt::Key_Q, Qt::ControlModifier), view.get()));
    EXPECT_FALSE(keys.handle(press(Qt::Key_Comma, Qt::ControlModifier), view.get()));

    // Space asks the preview to play.
    const int plays = rig.preview->plays;
    send(Qt::Key_Space);
    EXPECT_EQ(rig.preview->plays, plays + 1);

    // t adds a title at the playhead, m a marker rounded to hundredths, Ctrl+Z and Ctrl+Shift+Z undo and redo.
    document.seek(2.004);
    send(Qt::Key_T);
    ASSERT_EQ(document.recipe().overlays.value_or(QList<EditRecipe::Overlay>()).size(), 1);
    EXPECT_EQ(document.selection(), EditLabSelection::overlay(0));
    send(Qt::Key_M);
    EXPECT_EQ(document.recipe().markers.value_or(QList<double>()), QList<double>{2.0});
    send(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(document.recipe().markers.value_or(QList<double>()).isEmpty());
    send(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document.recipe().markers.value_or(QList<double>()), QList<double>{2.0});

    // Copy, paste, duplicate, cut, delete and Escape on the selected title.
    document.setSelection(EditLabSelection::overlay(0));
    send(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(document.clipboard().has_value());
    send(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(document.recipe().overlays->size(), 2);
    send(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(document.recipe().overlays->size(), 3);
    send(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(document.recipe().overlays->size(), 2);
    document.setSelection(EditLabSelection::overlay(0));
    send(Qt::Key_Backspace);
    EXPECT_EQ(document.recipe().overlays->size(), 1);
    document.setSelection(EditLabSelection::overlay(0));
    send(Qt::Key_Delete);
    EXPECT_TRUE(document.recipe().overlays->isEmpty());
    document.setSelection(EditLabSelection::segment(1));
    send(Qt::Key_Escape);
    EXPECT_EQ(document.selection(), EditLabSelection::project());
    // With nothing selected the editor lets Escape go (the window's Escape leaves it).
    EXPECT_FALSE(keys.handle(press(Qt::Key_Escape), view.get()));

    // Ctrl+B splits at the playhead; q and w trim the clip under it.
    document.seek(6);
    send(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(document.recipe().segments.size(), 4);
    const qsizetype steps = document.historySize();
    document.seek(9);
    send(Qt::Key_Q);
    send(Qt::Key_W);
    EXPECT_GE(document.historySize(), steps + 1);
}

TEST(EditStudioKeys, TextInputsKeepTheirKeysAndAClosedDocumentGetsNone)
{
    EntryRig rig;
    auto view = rig.view();
    view->open(rig.make(keysRecipe()));
    EditLabDocument *document = view->document();
    auto *line = new QLineEdit(view.get());
    auto *spin = new QDoubleSpinBox(view.get());
    auto *combo = new QComboBox(view.get());
    combo->setEditable(true);
    auto *fixedCombo = new QComboBox(view.get());
    for (QWidget *input : std::initializer_list<QWidget *>{line, spin, combo}) {
        for (int key : {Qt::Key_Space, Qt::Key_T, Qt::Key_M, Qt::Key_Backspace}) {
            QKeyEvent event = press(key);
            QCoreApplication::sendEvent(input, &event);
        }
    }
    EXPECT_EQ(rig.preview->plays, 0);
    EXPECT_FALSE(document->recipe().overlays.has_value() && !document->recipe().overlays->isEmpty());
    EXPECT_FALSE(document->recipe().markers.has_value() && !document->recipe().markers->isEmpty());
    EXPECT_TRUE(EditStudioKeys::isTextInput(combo));
    EXPECT_FALSE(EditStudioKeys::isTextInput(fixedCombo));
    // A key outside the face is not the Studio's.
    QWidget outside;
    QKeyEvent outsideSpace = press(Qt::Key_Space);
    QCoreApplication::sendEvent(&outside, &outsideSpace);
    EXPECT_EQ(rig.preview->plays, 0);
    // A plain combo box inside the face does not keep Space from the Studio.
    QKeyEvent space = press(Qt::Key_Space);
    QCoreApplication::sendEvent(fixedCombo, &space);
    EXPECT_EQ(rig.preview->plays, 1);

    // After close, the filter is gone and the keys hold no document.
    QPointer<EditLabDocument> closed(document);
    view->closeDocument();
    EXPECT_FALSE(view->keys().isInstalled());
    EXPECT_EQ(view->keys().document(), nullptr);
    EXPECT_FALSE(view->keys().handle(press(Qt::Key_T), view.get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

TEST(EditStudioKeys, EditActionsFollowTheSelectionClipboardAndHistory)
{
    EntryRig rig;
    auto view = rig.view();
    EditStudioKeys &keys = view->keys();
    auto action = [&](const char *name) {
        for (QAction *candidate : keys.editActions()) {
            if (candidate->objectName() == QString::fromLatin1(name))
                return candidate;
        }
        return static_cast<QAction *>(nullptr);
    };
    const char *names[] = {"studio.cut", "studio.copy", "studio.paste", "studio.delete", "studio.undo", "studio.redo"};
    auto enabledStates = [&] {
        QList<bool> states;
        for (const char *name : names)
            states.append(action(name)->isEnabled());
        return states;
    };
    EXPECT_EQ(keys.editActions().size(), 6);
    EXPECT_EQ(enabledStates(), QList<bool>(6, false));
    EXPECT_EQ(action("studio.undo")->shortcut(), QKeySequence(QKeySequence::Undo));

    view->open(rig.make(keysRecipe()));
    EditLabDocument &document = *view->document();
    EXPECT_EQ(enabledStates(), QList<bool>(6, false));
    document.addText(std::nullopt, QStringLiteral("A"), std::nullopt, 0);
    EXPECT_EQ(enabledStates(), (QList<bool>{true, true, false, true, true, false}));
    action("studio.copy")->trigger();
    EXPECT_TRUE(action("studio.paste")->isEnabled());
    document.setSelection(EditLabSelection::music());
    EXPECT_TRUE(action("studio.delete")->isEnabled());
    document.setSelection(EditLabSelection::project());
    EXPECT_EQ(enabledStates(), (QList<bool>{false, false, true, false, true, false}));
    action("studio.undo")->trigger();
    EXPECT_TRUE(document.recipe().overlays.value_or(QList<EditRecipe::Overlay>()).isEmpty());
    EXPECT_TRUE(action("studio.redo")->isEnabled());

    view->closeDocument();
    EXPECT_EQ(enabledStates(), QList<bool>(6, false));
}

} // namespace
} // namespace tessary::editstudio
