#pragma once

#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"
#include "Tessary/storyboard/ui/sheets/StoryboardCharacterVoiceEditor.h"

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QMessageBox;
class QStackedLayout;

namespace tessary {

class AppModel;
class CachedImageView;
class CharacterStageReadiness;
class LabeledTextEditor;
class LabeledTextField;
class SheetSegmentedPicker;
class SheetSpinner;
class StoryboardSourcePicker;
class TessaryButton;

// One extra view of a character: the picture, 92 px square, which opens it, and a remove badge in its corner.
class CharacterViewTile final : public QAbstractButton {
    Q_OBJECT

public:
    CharacterViewTile(const QUrl &url, QWidget *parent = nullptr);

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] RemoveBadge *removeButton() const { return m_remove; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(92, 92); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    RemoveBadge *m_remove;
};

// The sheet in which a person edits one character of the open film, 940 × 680: on the left the picture it has (its
// full body, portrait or turnaround sheet, or only its main picture in the stand-alone view) with its scene count;
// on the right its identity, the portrait's source, price, generation and upload, its voice and its extra views.
// Save sends the identity and voice (closing on success); "Delete character" asks first. An extra view opens as a
// piece of work; removing one asks first. The state and operations are the controller's; the sheet draws them.
class CharacterDetailSheet final : public EditingSheet {
    Q_OBJECT

public:
    static constexpr QSize kSize{940, 680};
    static constexpr int kPreviewWidth = 390;

    // The sheet takes `controller`. `openAsset` shows an extra view (none: the tiles open nothing).
    CharacterDetailSheet(CharacterDetailController *controller, VoiceEditorServices voice, QString outputMode,
        std::function<void(const GeneratedAsset &asset)> openAsset, SheetOperation *operation, QWidget *parent = nullptr);
    // Over the model: its cast editing and rendering, the storyboard's image sources and its voice configuration;
    // the reload starts at once, and the preview follows the storyboard's characters.
    [[nodiscard]] static CharacterDetailSheet *make(AppModel &model, const StoryboardCharacter &character,
        std::vector<GenerationSourceOption> sources, QString selectedSourceID, QString outputMode, bool portraitOnly,
        std::function<void(const GeneratedAsset &asset)> openAsset, QWidget *parent = nullptr);

    [[nodiscard]] CharacterDetailController &controller() const { return *m_controller; }
    [[nodiscard]] LabeledTextField *nameField() const { return m_name; }
    [[nodiscard]] LabeledTextEditor *descriptionEditor() const { return m_description; }
    [[nodiscard]] LabeledTextEditor *appearanceEditor() const { return m_appearance; }
    [[nodiscard]] StoryboardCharacterVoiceEditor *voiceEditor() const { return m_voice; }
    [[nodiscard]] SheetSpinner *loadingSpinner() const { return m_loading; }
    [[nodiscard]] CachedImageView *previewImage() const { return m_previewImage; }
    [[nodiscard]] QLabel *missingViewLabel() const { return m_missing; }
    [[nodiscard]] SheetSegmentedPicker *stageSwitch() const { return m_stages; }
    [[nodiscard]] QLabel *stageNote() const { return m_stageNote; }
    [[nodiscard]] StoryboardSourcePicker *sourcePicker() const { return m_source; }
    [[nodiscard]] QCheckBox *referenceToggle() const { return m_useCurrent; }
    [[nodiscard]] QLabel *priceErrorLabel() const { return m_priceError; }
    [[nodiscard]] TessaryButton *retryPriceButton() const { return m_retryPrice; }
    [[nodiscard]] TessaryButton *generateButton() const { return m_generate; }
    [[nodiscard]] TessaryButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QLabel *uploadRefusalLabel() const { return m_refusal; }
    // None when the sheet works on the main picture only.
    [[nodiscard]] QWidget *extraViewsSection() const { return m_extraViews; }
    [[nodiscard]] LabeledTextEditor *angleEditor() const { return m_angle; }
    [[nodiscard]] TessaryButton *generateViewButton() const { return m_generateView; }
    [[nodiscard]] TessaryButton *uploadViewButton() const { return m_uploadView; }
    [[nodiscard]] const std::vector<CharacterViewTile *> &viewTiles() const { return m_tiles; }
    [[nodiscard]] QLabel *noViewsLabel() const { return m_noViews; }
    [[nodiscard]] TessaryButton *deleteButton() const { return m_delete; }
    // The question up now (deleting the character or removing a view), if any.
    [[nodiscard]] QMessageBox *question() const { return m_question; }

    // The storyboard's characters changed: the preview and readiness follow the character as it is now.
    void refreshLive();

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildPreview();
    QWidget *buildPortrait();
    QWidget *buildExtraViews();
    void refresh();
    void pushForm();
    void ask(const QString &title, const QString &message, const QString &confirmTitle, std::function<void()> confirmed);
    [[nodiscard]] QString text(const char *english) const;

    CharacterDetailController *m_controller;
    QString m_outputMode;
    std::function<void(const GeneratedAsset &)> m_openAsset;
    std::function<QString(const QString &)> m_localize;
    bool m_priceAsked = false;
    // The fields are being filled from the form: their change signals are not typing.
    bool m_pushing = false;
    QString m_pricedSource;

    LabeledTextField *m_name = nullptr;
    LabeledTextEditor *m_description = nullptr;
    LabeledTextEditor *m_appearance = nullptr;
    StoryboardCharacterVoiceEditor *m_voice = nullptr;
    SheetSpinner *m_loading = nullptr;
    QWidget *m_loadingRow = nullptr;
    QStackedLayout *m_previewStack = nullptr;
    CachedImageView *m_previewImage = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_missing = nullptr;
    CharacterStageReadiness *m_captionReadiness = nullptr;
    CharacterStageReadiness *m_readiness = nullptr;
    SheetSegmentedPicker *m_stages = nullptr;
    QLabel *m_stageNote = nullptr;
    StoryboardSourcePicker *m_source = nullptr;
    QCheckBox *m_useCurrent = nullptr;
    QLabel *m_priceError = nullptr;
    TessaryButton *m_retryPrice = nullptr;
    TessaryButton *m_generate = nullptr;
    TessaryButton *m_upload = nullptr;
    QLabel *m_refusal = nullptr;
    QWidget *m_extraViews = nullptr;
    LabeledTextEditor *m_angle = nullptr;
    TessaryButton *m_generateView = nullptr;
    TessaryButton *m_uploadView = nullptr;
    std::vector<CharacterViewTile *> m_tiles;
    QLabel *m_noViews = nullptr;
    TessaryButton *m_delete = nullptr;
    QMessageBox *m_question = nullptr;
};

} // namespace tessary
