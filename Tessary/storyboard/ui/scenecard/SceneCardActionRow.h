#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneVideoCardRules.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QMessageBox;

namespace tessary {

class FlowLayout;
class PopoverMenu;
class TessaryButton;

// The last line of a scene card: the step's primary action (priced where it starts a paid shoot or frame), the
// secondary buttons and the "⋯" menu, wrapping onto more lines where the card is narrow. Every button only calls the
// card's callbacks; "Redo clip" on an engine that needs a first frame the scene lacks asks how to get one first.
class SceneCardActionRow final : public QWidget {
    Q_OBJECT

public:
    SceneCardActionRow(SceneCardInput input, SceneCardContext context, SceneCardActions actions,
        QWidget *parent = nullptr);

    // Shows the values; the buttons are made again only when what they show changed.
    void setValues(SceneCardInput input, SceneCardContext context);
    void setActions(SceneCardActions actions);
    [[nodiscard]] const SceneCardActionRowModel &model() const { return m_row; }

    // The button of an action, none when the row does not show it.
    [[nodiscard]] TessaryButton *button(SceneCardButton::Id id) const;
    // "Drawing the frame…", none unless the row shows it.
    [[nodiscard]] QLabel *drawingCapsule() const { return m_drawing; }
    [[nodiscard]] PopoverMenu *menu() const { return m_menu; }
    // The question before a redo that needs a frame, while it is shown.
    [[nodiscard]] QMessageBox *frameQuestion() const { return m_question; }
    [[nodiscard]] bool askingForFrame() const { return m_question != nullptr; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void press(SceneCardButton::Id id);
    void choose(SceneCardMenuEntry::Id id);
    void askForFrame();
    [[nodiscard]] QList<struct PopoverMenuItem> menuItems() const;

    SceneCardInput m_input;
    SceneCardContext m_context;
    SceneCardActions m_actions;
    SceneCardActionRowModel m_row;
    QString m_shownPrice;
    FlowLayout *m_flow;
    std::vector<std::pair<SceneCardButton::Id, TessaryButton *>> m_buttons;
    QLabel *m_drawing = nullptr;
    PopoverMenu *m_menu;
    QPointer<QMessageBox> m_question;
};

} // namespace tessary
