#pragma once

#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QScrollArea;

namespace tessary {

class CastCardHoverActions;
class CastPortrait;
class CastSpinner;
class CastVoiceChip;
class Defaults;
class ImagePipeline;
class StoryboardReferenceThumb;

// The card of one character: its round portrait (darkened with a spinner while drawn, with a stop button when the
// host can stop it, else the hover buttons), the name, the description and the voice. Outlined in amber while its
// portrait is drawn. A click opens the character.
class StoryboardCastCard final : public QAbstractButton {
    Q_OBJECT

public:
    // What the card offers besides opening; an empty one shows no control.
    struct Actions {
        std::function<void()> generate;
        std::function<void()> upload;
        std::function<void()> stop;
        std::function<void()> edit;
        // The generate button's title in place of "Generate" (CastCardHoverActions::Actions::generateTitle).
        const char *generateTitle = nullptr;
    };

    explicit StoryboardCastCard(const StoryboardCharacter &character, QWidget *parent = nullptr);

    void setCharacter(const StoryboardCharacter &character);
    [[nodiscard]] const StoryboardCharacter &character() const { return m_character; }
    void setActions(Actions actions);
    void setPipeline(ImagePipeline *pipeline);

    [[nodiscard]] CastCardState state() const { return m_state; }
    // The outline's colour: amber at 60 % while drawing, the hairline otherwise.
    [[nodiscard]] QColor outlineColor() const;
    [[nodiscard]] QAbstractButton *stopButton() const { return m_stop; }
    // The hover buttons; none while drawing or when neither drawing nor uploading is offered.
    [[nodiscard]] CastCardHoverActions *hoverActions() const { return m_hover; }
    [[nodiscard]] CastPortrait *portrait() const { return m_portrait; }
    [[nodiscard]] QLabel *nameLabel() const { return m_name; }

    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int kWidth = 180;
    static constexpr int kPortraitSide = 120;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void syncControls();
    void retranslate();

    StoryboardCharacter m_character;
    Actions m_actions;
    CastCardState m_state = CastCardState::noPicture;
    QWidget *m_portraitArea;
    CastPortrait *m_portrait;
    QAbstractButton *m_stop;
    CastCardHoverActions *m_hover = nullptr;
    // Which hover buttons m_hover was made with: generate, upload, edit; and the generate button's title.
    std::array<bool, 3> m_hoverMade{};
    const char *m_hoverGenerateTitle = nullptr;
    QLabel *m_name;
    QLabel *m_description;
    CastVoiceChip *m_voice;
    QLabel *m_noVoice;
    QPointer<ImagePipeline> m_pipeline;
};

// The collapsible cast block of the web-style storyboard editor: a header with the number of characters (and, while
// collapsed, up to five small portraits), then the narrator card, one card per character, an add tile, "From
// another film", "Generate Characters (N)", and the reference board's thumbnails with an upload and a suggestion tile.
// It shows what its model holds and calls the model's actions; it owns no data and calls no service. Given a new
// model it updates in place: character cards and thumbnails are made once per id and kept, with their own state, for
// as long as the id stays. The open flag is the one state of its own, kept in the user defaults
// ("storyboard.castPanelOpen"); toggling animates for 0.2 s (at once when motion is reduced). Main thread only.
class StoryboardCastPanel final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardCastPanel(std::shared_ptr<Defaults> defaults, QWidget *parent = nullptr);
    ~StoryboardCastPanel() override;

    void setModel(CastPanelModel model);
    [[nodiscard]] const CastPanelModel &model() const { return m_model; }
    // Where the pictures are loaded from; none: the program's pipeline.
    void setPipeline(ImagePipeline *pipeline);

    [[nodiscard]] bool isOpen() const { return m_open; }
    // As a click on the header does.
    void toggle();

    // The pieces, for the views' tests.
    [[nodiscard]] QAbstractButton *header() const { return m_header; }
    [[nodiscard]] QLabel *headerTitle() const;
    // The small portraits the collapsed header shows now, in order.
    [[nodiscard]] QList<CastPortrait *> headerPortraits() const;
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] QAbstractButton *narratorCard() const { return m_narrator; }
    [[nodiscard]] StoryboardCastCard *characterCard(const QString &id) const { return m_cards.value(id); }
    // The character cards shown, in order.
    [[nodiscard]] QList<StoryboardCastCard *> characterCards() const;
    [[nodiscard]] QAbstractButton *addTile() const { return m_addTile; }
    [[nodiscard]] QAbstractButton *takeFromFilmButton() const { return m_takeFromFilm; }
    [[nodiscard]] QAbstractButton *generateAllButton() const { return m_generateAll; }
    // Why the last file chosen for a character's upload was not taken, under the cast.
    [[nodiscard]] QLabel *uploadRefusalLabel() const { return m_uploadRefusal; }
    [[nodiscard]] QLabel *referencesTitle() const { return m_referencesTitle; }
    [[nodiscard]] QWidget *analyzingSpinner() const;
    [[nodiscard]] StoryboardReferenceThumb *thumb(const QString &id) const { return m_thumbs.value(id); }
    [[nodiscard]] QList<StoryboardReferenceThumb *> thumbs() const;
    [[nodiscard]] QAbstractButton *uploadTile() const { return m_uploadTile; }
    [[nodiscard]] QAbstractButton *suggestTile() const { return m_suggestTile; }
    // The running collapse or expansion; none when still.
    [[nodiscard]] QPropertyAnimation *animation() const { return m_animation; }

    static constexpr int kAnimationMs = 200;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Header;

    void updateHeader();
    void updateCharacters();
    void updateReferences();
    void showOpen(bool animated);
    void retranslate();
    // Calls one of the model's character actions with the current character of `id`, if both are there.
    void callForCharacter(const QString &id, CastPanelModel::CharacterAction CastPanelModel::*action);
    [[nodiscard]] StoryboardCastCard::Actions cardActions(const QString &id);

    std::shared_ptr<Defaults> m_defaults;
    CastPanelModel m_model;
    bool m_open = true;
    QPointer<ImagePipeline> m_pipeline;

    QAbstractButton *m_header;
    QWidget *m_body;
    QWidget *m_strip;
    QScrollArea *m_stripScroll;
    QAbstractButton *m_narrator;
    QHash<QString, StoryboardCastCard *> m_cards;
    QAbstractButton *m_addTile;
    QAbstractButton *m_takeFromFilm;
    QAbstractButton *m_generateAll;
    QLabel *m_uploadRefusal;
    QLabel *m_referencesTitle;
    CastSpinner *m_analyzing;
    QWidget *m_thumbRow;
    QScrollArea *m_thumbScroll;
    QHash<QString, StoryboardReferenceThumb *> m_thumbs;
    QAbstractButton *m_uploadTile;
    QAbstractButton *m_suggestTile;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace tessary
