#pragma once

#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleGalleryRules.h"
#include "Tessary/ui/SheetDialog.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QHBoxLayout;
class QVariantAnimation;

namespace tessary {

class AppModel;
class CachedPhaseImage;
class Defaults;
class NewStoryboardState;
class StoryboardStyleCard;
class TessaryButton;

// The sheet in which a person writes a style of their own: its name and what it looks like. "Add Style" (Return)
// is enabled only with a name that is not blank and hands the trimmed texts, each cut to 500 characters, to `add`
// once; Cancel (Escape) adds nothing.
class StoryboardCustomStyleSheet final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardCustomStyleSheet(std::function<void(const CustomStyle &)> add, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QPlainTextEdit *descriptionField() const { return m_description; }
    [[nodiscard]] TessaryButton *addButton() const { return m_add; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }

signals:
    void finished();

private:
    std::function<void(const CustomStyle &)> m_onAdd;
    QLineEdit *m_name;
    QPlainTextEdit *m_description;
    TessaryButton *m_add;
    TessaryButton *m_cancel;
};

// The sheet that shows one offered style large: its name, its picture fitted whole ("Preview unavailable" when there
// is none or it cannot be read) with its clip looping over it, and "Select" (Return), which chooses it and closes the
// sheet; "Selected" when it is the chosen one already.
class StoryboardStylePreview final : public QWidget {
    Q_OBJECT

public:
    StoryboardStylePreview(AppModel &model, StoryboardCreationOption option, bool selected, std::function<void()> choose,
        StyleLoopPlayer::MakeEngine makeEngine = {}, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *selectButton() const { return m_select; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }
    [[nodiscard]] CachedPhaseImage *picture() const { return m_picture; }
    [[nodiscard]] StyleLoopPlayer *player() const { return m_player; }

signals:
    void finished();

private:
    TessaryButton *m_select;
    QAbstractButton *m_close;
    CachedPhaseImage *m_picture;
    StyleLoopPlayer *m_player = nullptr;
};

// The wizard's style section: its head (the palette symbol and the field's label) and one strip of cards paged three
// at a time with the arrows over its ends: a card that adds a style of the person's own, the person's own styles
// (newest first; "Remove this style" in their context menu), then the styles offered (the service's when it lists
// more than the field's options). Choosing a card stores its value under the field's id: an offered style its value
// as configured, an own style its text. A style set from elsewhere (a preset, a showcase example) is scrolled into
// the middle. Only the cards in sight hold a clip player. Own styles that were stored unreadable are kept aside and
// the section says so.
class NewStoryboardStyleGallery final : public QWidget {
    Q_OBJECT

public:
    NewStoryboardStyleGallery(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QWidget *parent = nullptr);
    ~NewStoryboardStyleGallery() override;

    [[nodiscard]] const StoryboardCreationField &field() const { return m_field; }
    [[nodiscard]] QAbstractButton *addCard() const { return m_addCard; }
    [[nodiscard]] const std::vector<StoryboardStyleCard *> &customCards() const { return m_customCards; }
    [[nodiscard]] const std::vector<StoryboardStyleCard *> &optionCards() const { return m_optionCards; }
    [[nodiscard]] QAbstractButton *previousArrow() const { return m_previous; }
    [[nodiscard]] QAbstractButton *nextArrow() const { return m_next; }
    [[nodiscard]] QScrollArea *strip() const { return m_strip; }
    [[nodiscard]] QLabel *unreadableNote() const { return m_unreadable; }
    [[nodiscard]] int styleIndex() const { return m_styleIndex; }
    [[nodiscard]] QStringList identities() const;
    [[nodiscard]] SheetDialog *customStyleSheet() const { return m_customSheet; }
    [[nodiscard]] SheetDialog *previewSheet() const { return m_previewSheet; }

    void showPreviousStyles();
    void showNextStyles();
    void openCustomStyleSheet();
    void openPreview(const StoryboardCreationOption &option);
    void removeCustomStyle(const CustomStyle &style);

    // The player engine of the cards' and the preview's clips (Qt Multimedia's when empty).
    void setMakeLoopEngine(StyleLoopPlayer::MakeEngine makeEngine);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void syncSelection();
    void syncArrows();
    void placeArrows();
    void updateOnScreen();
    void revealChosenStyle();
    void scrollToCard(int index, bool centre, int milliseconds);
    void addCustomStyle(const CustomStyle &style);
    [[nodiscard]] QWidget *cardAt(int index) const;

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    StoryboardCreationField m_field;
    std::shared_ptr<Defaults> m_defaults;
    StyleLoopPlayer::MakeEngine m_makeEngine;
    std::vector<CustomStyle> m_customs;
    std::vector<StoryboardCreationOption> m_options;
    QLabel *m_unreadable;
    QScrollArea *m_strip;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QAbstractButton *m_addCard;
    std::vector<StoryboardStyleCard *> m_customCards;
    std::vector<StoryboardStyleCard *> m_optionCards;
    QAbstractButton *m_previous;
    QAbstractButton *m_next;
    QVariantAnimation *m_scroll = nullptr;
    int m_styleIndex = 0;
    int m_revealSeen = 0;
    bool m_built = false;
    QPointer<SheetDialog> m_customSheet;
    QPointer<SheetDialog> m_previewSheet;
};

} // namespace tessary
