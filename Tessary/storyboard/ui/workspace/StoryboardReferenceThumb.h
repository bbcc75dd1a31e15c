#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace tessary {

class ImagePipeline;
class ReferenceThumbPicture;

// One card of the film's reference board in the cast panel: a 72 px picture with the card's kind as a badge and a
// spinner while busy, the title under it, which a click turns into a field (Return or leaving the field renames,
// Escape keeps the old title), and, on hover, a remove button that asks first. The rename and the removal are the
// host's; the thumbnail awaits them with a spinner and keeps showing the card it was given, whatever they answer:
// the new title or the card's departure shows when the panel is given the refreshed board. Main thread only.
class StoryboardReferenceThumb final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> open;
        CastPanelModel::RemoveReference remove; // none: no remove button
        CastPanelModel::RenameReference rename; // none: the title cannot be edited
    };

    explicit StoryboardReferenceThumb(const StoryboardReferenceCard &card, Actions actions = {}, QWidget *parent = nullptr);
    ~StoryboardReferenceThumb() override;

    // The refreshed card of the same id; an edit under way stays open.
    void setCard(const StoryboardReferenceCard &card);
    [[nodiscard]] const StoryboardReferenceCard &card() const { return m_card; }
    void setActions(Actions actions);
    void setPipeline(ImagePipeline *pipeline);

    [[nodiscard]] bool hovered() const { return m_hovered; }
    // The shown state as the pointer sets it; for the views' tests, which have no pointer.
    void setHovered(bool hovered);
    [[nodiscard]] bool editing() const { return m_editing; }
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] bool showsSpinner() const;

    // Starts editing the title, as a click on it does (nothing without a rename).
    void beginRename();

    // The pieces, for the views' tests.
    [[nodiscard]] QAbstractButton *pictureButton() const;
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLineEdit *titleField() const { return m_field; }
    // The remove question while it is open.
    [[nodiscard]] QMessageBox *removeQuestion() const { return m_question; }

    static constexpr int kSide = 72;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void commitRename();
    void cancelRename();
    void askToRemove();
    void setWorking(bool working);
    void syncRemoveButton();
    void retranslate();
    // The title in the tertiary colour while the card is untitled, else the secondary.
    void colourTitle();

    StoryboardReferenceCard m_card;
    Actions m_actions;
    ReferenceThumbPicture *m_picture;
    QAbstractButton *m_remove;
    QLabel *m_title;
    QLineEdit *m_field;
    QPointer<QMessageBox> m_question;
    bool m_hovered = false;
    bool m_editing = false;
    bool m_working = false;
    TaskSlot m_task;
};

} // namespace tessary
