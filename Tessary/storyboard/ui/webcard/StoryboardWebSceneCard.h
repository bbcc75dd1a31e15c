#pragma once

#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/storyboard/ui/scenecard/SceneEdgeTrimmer.h"
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardState.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QPlainTextEdit;
class QGraphicsOpacityEffect;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QHBoxLayout;
class QPushButton;
class QLabel;
class QVBoxLayout;

namespace tessary {

class CachedImageView;
class PopoverMenu;
class SceneClipTools;
class SpinnerView;
class StoryboardScriptSceneEditor;
class StoryboardWebSceneCard;


// A capsule-shaped button of the card: a symbol and a bold title on a fill (one colour or a two-stop gradient).
class WebCardCapsule final : public QAbstractButton {
    Q_OBJECT

public:
    WebCardCapsule(qreal fontPx, QMargins padding, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol) { m_symbol = symbol; updateGeometry(); update(); }
    void setFill(QColor color, QColor second = {});
    void setTextColor(QColor color) { m_textColor = std::move(color); update(); }
    // The corner radius (none: a capsule) and how faint it draws while disabled.
    void setRadius(qreal radius) { m_radius = radius; update(); }
    void setDimmedOpacity(qreal opacity) { m_dimmed = opacity; update(); }
    [[nodiscard]] const QColor &fill() const { return m_fill; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_fill;
    QColor m_second;
    QColor m_textColor = Qt::white;
    QMargins m_padding;
    qreal m_radius = -1;
    qreal m_dimmed = -1;
};

// The handle a scene is dragged by: the drag carries the scene payload as text and under the program's own type.
class WebCardDragHandle final : public QWidget {
    Q_OBJECT

public:
    explicit WebCardDragHandle(StoryboardWebSceneCard &card);
    [[nodiscard]] QSize sizeHint() const override { return {18, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    StoryboardWebSceneCard &m_card;
    QPoint m_press;
};

// The card's main media box: the clip's player (sharing the card's playhead), the frame, the draw button or the
// failure panel, with the busy cover, the "Voiced" badge and the Animate button over it.
class WebCardMediaArea final : public QWidget {
    Q_OBJECT

public:
    explicit WebCardMediaArea(StoryboardWebSceneCard &card);

    void refresh();
    [[nodiscard]] WebCardMedia shown() const { return m_shown; }
    [[nodiscard]] TessaryVideoPlayer *player() const { return m_player; }
    [[nodiscard]] CachedImageView *picture() const { return m_picture; }
    [[nodiscard]] WebCardCapsule *drawButton() const { return m_draw; }
    [[nodiscard]] QWidget *failurePanel() const { return m_failurePanel; }
    [[nodiscard]] QAbstractButton *retryButton() const { return m_retry; }
    [[nodiscard]] QWidget *busyCover() const { return m_cover; }
    [[nodiscard]] QLabel *busyText() const { return m_coverText; }
    [[nodiscard]] WebCardCapsule *animateButton() const { return m_animate; }
    [[nodiscard]] QWidget *voicedBadge() const { return m_voiced; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    StoryboardWebSceneCard &m_card;
    WebCardMedia m_shown = WebCardMedia::draw;
    std::optional<QUrl> m_playerURL;
    TessaryVideoPlayer *m_player = nullptr;
    CachedImageView *m_picture;
    QWidget *m_drawBox;
    WebCardCapsule *m_draw;
    QWidget *m_failurePanel;
    TessaryButton *m_retry;
    QWidget *m_cover;
    SpinnerView *m_coverSpinner = nullptr;
    QLabel *m_coverText;
    WebCardCapsule *m_animate;
    WebCardCapsule *m_voiced;
};

// One frame tile of a first-and-last-frame film: its label over the picture, a spinner, "Failed" or "Generate".
class WebCardFrameTile final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { first, linked, last };
    WebCardFrameTile(StoryboardWebSceneCard &card, Kind kind);
    void setKind(Kind kind) { m_kind = kind; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    void refresh();
    [[nodiscard]] QAbstractButton *button() const { return m_button; }
    [[nodiscard]] QLabel *label() const { return m_label; }

private:
    StoryboardWebSceneCard &m_card;
    Kind m_kind;
    QLabel *m_label;
    QWidget *m_box;
    CachedImageView *m_picture;
    QGraphicsOpacityEffect *m_opacity;
    SpinnerView *m_spinner;
    QPushButton *m_button;
};

// The card of one scene in the web-style editor, 520 px wide: the header (drag handle, number, length, status
// dots, open), the media (the Image/Video switch, the first and last frames of a first-and-last-frame film, the
// main box), the edge trimmer while the clip is on view, the failure reason, the uploads and the failure line. A
// coral ring follows the pointer and a drag of another scene over it; a drop moves that scene here. Return or Space
// while it has the focus opens the scene. Main thread.
class StoryboardWebSceneCard final : public QWidget {
    Q_OBJECT

public:
    // The production view's sheets the card opens.
    struct Openers {
        std::function<void(const StoryboardScene &scene)> open;
        std::function<void(const StoryboardScene &scene)> trim;
        // Asks to delete the scene (the production view's confirmation).
        std::function<void(const StoryboardScene &scene)> remove;
        // Opens the scene's references.
        std::function<void(const StoryboardScene &scene)> references;
        // Asks to stop the scene's running clip (the production view's take sheet).
        std::function<void(const StoryboardScene &scene)> stop;
        // Opens the shoot sheet to edit the clip; offered only while `editsClips` says the server takes edits (no
        // predicate: whenever the opener is set).
        std::function<void(const StoryboardScene &scene)> editClip;
        std::function<bool()> editsClips;
        // The clip tools of the scene's clip, made while the "Clip tools" group is open. None: the group shows the
        // edit button alone.
        std::function<SceneClipTools *(const StoryboardScene &scene, const QUrl &clip, QWidget *parent)> clipTools;
    };
    struct Media {
        TrimPlayhead::Services playhead = TrimPlayhead::Services::program();
        TessaryVideoPlayer::Services player = TessaryVideoPlayer::Services::program();
        // The trimmer's strip; none: the program's filmstrip cache.
        std::function<QCoro::Task<std::optional<FilmstripCache::Strip>>(QUrl url, int count)> loadStrip;
        // The interface language of the prices (none: the current one).
        QString language;
    };

    StoryboardWebSceneCard(WebSceneCardState::Inputs inputs, WebSceneCardState::Services services, Openers openers,
        Media media, QWidget *parent = nullptr);
    ~StoryboardWebSceneCard() override;

    void setInputs(WebSceneCardState::Inputs inputs);
    [[nodiscard]] WebSceneCardState &state() { return *m_state; }
    [[nodiscard]] const WebSceneCardState &state() const { return *m_state; }
    [[nodiscard]] const StoryboardScene &scene() const { return m_state->scene(); }
    [[nodiscard]] TrimPlayhead &playhead() { return *m_playhead; }
    [[nodiscard]] const Media &media() const { return m_media; }
    // Opens the scene's sheet.
    void open();
    // A localised text of the card.
    [[nodiscard]] QString text(const char *english) const;
    [[nodiscard]] QString text(const QString &english) const;
    [[nodiscard]] QString priceLabel(const char *title, bool video) const;
    // The frame's (false) or clip's paid button title: "Check again" while a start of it is kept, else priced.
    [[nodiscard]] QString startLabel(const char *title, bool video) const;

    // The pieces, for the views' tests.
    [[nodiscard]] WebCardDragHandle *dragHandle() const { return m_handle; }
    [[nodiscard]] QLabel *numberBadge() const { return m_number; }
    [[nodiscard]] QLabel *durationChip() const { return m_duration; }
    [[nodiscard]] QLineEdit *durationField() const { return m_durationField; }
    [[nodiscard]] QAbstractButton *moveEarlierButton() const { return m_earlier; }
    [[nodiscard]] QAbstractButton *moveLaterButton() const { return m_later; }
    [[nodiscard]] WebCardCapsule *offerButton() const { return m_offer; }
    [[nodiscard]] QLabel *outputBadge() const { return m_output; }
    [[nodiscard]] QAbstractButton *deleteButton() const { return m_delete; }
    // Shows the length's text field with the current length; Escape leaves it, Return saves.
    void beginDurationEdit();
    void cancelDurationEdit();
    // The cast row: one avatar per character in frame, the narrator mark, the add menu, the references button.
    [[nodiscard]] QList<QAbstractButton *> castAvatars() const { return m_avatars; }
    [[nodiscard]] QWidget *narratorMark() const { return m_narrator; }
    [[nodiscard]] QToolButton *addCharacterButton() const { return m_addCharacter; }
    [[nodiscard]] QAbstractButton *referencesButton() const { return m_referencesButton; }
    [[nodiscard]] QStringList referenceBadgeTexts() const;
    // The chips row (none without the film's options) and the chip of a key.
    [[nodiscard]] QWidget *chipsRow() const { return m_chipsRow; }
    [[nodiscard]] QToolButton *chip(const QString &key) const;
    // Opens the "Your own words" dialog of a chip with its current value; none while it is closed.
    void openCustomChip(const QString &key);
    [[nodiscard]] QDialog *customChipDialog() const { return m_customDialog; }
    [[nodiscard]] QLineEdit *customChipField() const { return m_customField; }
    void saveCustomChip();
    // The "Clip tools" group (shown while the scene has a clip): its toggle, and while open the edit button and the
    // clip tools.
    [[nodiscard]] QWidget *clipToolsGroup() const { return m_clipGroup; }
    [[nodiscard]] QToolButton *clipToolsToggle() const { return m_clipToggle; }
    [[nodiscard]] bool clipToolsOpen() const { return m_clipContent != nullptr; }
    void setClipToolsOpen(bool open);
    [[nodiscard]] QAbstractButton *editClipButton() const { return m_editClip; }
    [[nodiscard]] SceneClipTools *clipTools() const { return m_clipTools; }
    // The dialogue section: its switches, the pencil, the lines (or the empty text); the scene editor in its place
    // while editing.
    [[nodiscard]] QWidget *dialogueSection() const { return m_dialogue; }
    [[nodiscard]] QAbstractButton *voiceHintsSwitch() const { return m_voiceHints; }
    [[nodiscard]] QAbstractButton *asmrSwitch() const { return m_asmr; }
    [[nodiscard]] QAbstractButton *editButton() const { return m_pencil; }
    [[nodiscard]] QList<QLabel *> dialogueRows() const { return m_lineRows; }
    [[nodiscard]] QLabel *noLinesLabel() const { return m_noLines; }
    [[nodiscard]] StoryboardScriptSceneEditor *sceneEditor() const { return m_editor; }
    // The action row: the free text rewrite, draw or stop the frame, shoot or stop the clip; the hint under it.
    [[nodiscard]] QAbstractButton *textButton() const { return m_textAction; }
    [[nodiscard]] QAbstractButton *frameButton() const { return m_frameAction; }
    [[nodiscard]] QAbstractButton *clipButton() const { return m_clipAction; }
    [[nodiscard]] QLabel *hintLine() const { return m_hint; }
    // "Make another · charged again" of the frame (false) or clip, shown while a start of it is kept.
    [[nodiscard]] QAbstractButton *makeAnotherButton(bool video) const { return video ? m_makeAnotherClip : m_makeAnotherFrame; }
    // "Put away" of the frame (false) or clip, shown while a kept start of it is never sent again.
    [[nodiscard]] QAbstractButton *putAwayButton(bool video) const { return video ? m_putAwayClip : m_putAwayFrame; }
    // The prompts section: its header (folds and unfolds), the fields on show (their keys), a field's pencil, the
    // open editor with its Save.
    [[nodiscard]] QAbstractButton *promptsHeader() const { return m_promptsHeader; }
    [[nodiscard]] bool promptsOpen() const { return m_promptsOpen; }
    [[nodiscard]] QStringList promptKeys() const;
    [[nodiscard]] QAbstractButton *promptPencil(const QString &key) const;
    [[nodiscard]] QLabel *promptText(const QString &key) const;
    [[nodiscard]] const std::optional<QString> &editingPrompt() const { return m_editingPrompt; }
    [[nodiscard]] QPlainTextEdit *promptEditor() const { return m_promptEditor; }
    [[nodiscard]] QAbstractButton *promptSaveButton() const { return m_promptSave; }
    void beginPromptEdit(const QString &key);
    // The engine chip of a key ("image_provider", "video_provider") while the fields show.
    [[nodiscard]] PopoverMenu *engineChip(const QString &key) const;
    void savePrompt();
    // The versions row and its chips.
    [[nodiscard]] QWidget *versionsRow() const { return m_versionsRow; }
    [[nodiscard]] QList<QAbstractButton *> versionChips() const { return m_versionChips; }
    [[nodiscard]] QList<QWidget *> statusDots() const;
    [[nodiscard]] QAbstractButton *openButton() const { return m_open; }
    [[nodiscard]] QWidget *mediaSwitch() const { return m_switch; }
    [[nodiscard]] WebCardCapsule *imageSwitch() const { return m_imageSwitch; }
    [[nodiscard]] WebCardCapsule *videoSwitch() const { return m_videoSwitch; }
    [[nodiscard]] QWidget *framePair() const { return m_framePair; }
    [[nodiscard]] WebCardFrameTile *firstFrame() const { return m_firstFrame; }
    [[nodiscard]] WebCardFrameTile *lastFrame() const { return m_lastFrame; }
    [[nodiscard]] WebCardMediaArea *mediaArea() const { return m_mediaArea; }
    [[nodiscard]] SceneEdgeTrimmer *trimmer() const { return m_trimmer; }
    [[nodiscard]] QLabel *failureReasonLabel() const { return m_reason; }
    [[nodiscard]] QAbstractButton *uploadImageButton() const { return m_uploadImage; }
    [[nodiscard]] QAbstractButton *uploadVideoButton() const { return m_uploadVideo; }
    [[nodiscard]] QLabel *failureLine() const { return m_failure; }

    static constexpr int kWidth = 520;
    static constexpr int kInset = 18;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The card's sections, laid into its column in this order by the constructor.
    void buildHeader(QVBoxLayout *column);
    void buildMedia(QVBoxLayout *column);
    void buildChips(QVBoxLayout *column);
    void buildClipTools(QVBoxLayout *column);
    void buildDialogue(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void buildPrompts(QVBoxLayout *column);
    void refresh();
    void refreshHeader();
    void refreshCast();
    void refreshChips();
    void refreshVersions();
    void refreshClipTools();
    void refreshDialogue();
    void refreshPrompts();
    void refreshActions();
    void refreshTrimmer();
    void retranslate();
    [[nodiscard]] bool takesDrag(const QMimeData *mime, const QObject *source) const;

    WebSceneCardState *m_state;
    Openers m_openers;
    Media m_media;
    TrimPlayhead *m_playhead;

    WebCardDragHandle *m_handle;
    QLabel *m_number;
    QLabel *m_duration;
    QLineEdit *m_durationField;
    QAbstractButton *m_earlier;
    QAbstractButton *m_later;
    WebCardCapsule *m_offer;
    QLabel *m_output;
    QAbstractButton *m_delete;
    QHBoxLayout *m_castRow;
    QString m_castMade;
    QList<QAbstractButton *> m_avatars;
    QWidget *m_narrator = nullptr;
    QToolButton *m_addCharacter = nullptr;
    QAbstractButton *m_referencesButton = nullptr;
    QWidget *m_chipsRow;
    QString m_chipsMade;
    QDialog *m_customDialog = nullptr;
    QLineEdit *m_customField = nullptr;
    QString m_customKey;
    QWidget *m_versionsRow;
    QHBoxLayout *m_versionChipsRow;
    QLabel *m_versionsLabel;
    QString m_versionsMade;
    QList<QAbstractButton *> m_versionChips;
    QWidget *m_clipGroup;
    QToolButton *m_clipToggle;
    QVBoxLayout *m_clipBox;
    QWidget *m_clipContent = nullptr;
    QAbstractButton *m_editClip = nullptr;
    SceneClipTools *m_clipTools = nullptr;
    QWidget *m_dialogue;
    WebCardCapsule *m_voiceHints;
    WebCardCapsule *m_asmr;
    QAbstractButton *m_pencil;
    QVBoxLayout *m_lines;
    QScrollArea *m_linesScroll;
    QString m_linesMade;
    QList<QLabel *> m_lineRows;
    QLabel *m_noLines;
    QVBoxLayout *m_editorBox;
    StoryboardScriptSceneEditor *m_editor = nullptr;
    WebCardCapsule *m_textAction;
    WebCardCapsule *m_frameAction;
    WebCardCapsule *m_clipAction;
    QLabel *m_hint;
    TessaryButton *m_makeAnotherFrame;
    TessaryButton *m_makeAnotherClip;
    TessaryButton *m_putAwayFrame = nullptr;
    TessaryButton *m_putAwayClip = nullptr;
    QHBoxLayout *m_dotsRow;
    QList<QWidget *> m_dots;
    QAbstractButton *m_open;
    QWidget *m_switch;
    WebCardCapsule *m_imageSwitch;
    WebCardCapsule *m_videoSwitch;
    QWidget *m_framePair;
    WebCardFrameTile *m_firstFrame;
    WebCardFrameTile *m_lastFrame;
    WebCardMediaArea *m_mediaArea;
    QVBoxLayout *m_trimmerBox;
    SceneEdgeTrimmer *m_trimmer = nullptr;
    std::optional<QUrl> m_trimmerURL;
    QLabel *m_reason;
    QAbstractButton *m_uploadImage;
    QAbstractButton *m_uploadVideo;
    QLabel *m_failure;
    QAbstractButton *m_promptsHeader;
    QVBoxLayout *m_promptFields;
    QString m_promptsMade;
    bool m_promptsOpen = false;
    std::optional<QString> m_editingPrompt;
    QString m_promptDraft;
    QPlainTextEdit *m_promptEditor = nullptr;
    QAbstractButton *m_promptSave = nullptr;
    std::map<QString, QAbstractButton *> m_promptPencils;
    std::map<QString, QLabel *> m_promptTexts;
    std::map<QString, PopoverMenu *> m_engineChips;
};

} // namespace tessary
