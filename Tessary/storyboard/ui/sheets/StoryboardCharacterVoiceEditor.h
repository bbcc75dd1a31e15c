#pragma once

#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/sheets/VoiceCatalogueLoader.h"
#include "Tessary/storyboard/ui/sheets/VoiceEditorState.h"
#include "Tessary/storyboard/ui/sheets/VoicePreview.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tessary {

class AppModel;
class LabeledTextEditor;
class SheetSegmentedPicker;
class TessaryButton;

// What the voice editor reads and calls: the voice configuration in force, the catalogue's pages, the clock of its
// waits, the preview players and the texts that the remote configuration may override.
struct VoiceEditorServices {
    std::function<StoryboardVoiceConfiguration()> configuration;
    VoiceCatalogueLoader::Fetch fetchPage;
    Sleeper *sleeper = nullptr;
    VoicePreview::MakeEngine makeEngine; // none: the program's player
    std::function<QString(const QString &key)> localized;

    // Over the program's model: its open workspace's voice section (or the built-in one), its editing feature's
    // catalogue pages and its environment's sleeper.
    [[nodiscard]] static VoiceEditorServices forModel(AppModel &model);
};

// The preview button of one voice: a 26 px circle with "play.fill", or "stop.fill" in coral while that voice plays;
// disabled without a preview address.
class VoicePreviewButton final : public QAbstractButton {
    Q_OBJECT

public:
    VoicePreviewButton(QString voiceID, std::optional<QUrl> url, VoicePreview &preview, QWidget *parent = nullptr);
    [[nodiscard]] bool showsStop() const;
    [[nodiscard]] QSize sizeHint() const override { return QSize(26, 26); }
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_voiceID;
    std::optional<QUrl> m_url;
    VoicePreview &m_preview;
};

// One voice to choose: a preset (rounded, outlined) or a catalogue row (flat, a divider below). A tap anywhere but
// on its preview button chooses the voice.
class VoiceRow final : public QWidget {
    Q_OBJECT

public:
    enum class Style { preset, catalogue };
    struct Voice {
        QString id;
        QString name;
        QString detail;
        std::optional<QUrl> previewURL;
        bool isMine = false;
    };

    VoiceRow(Style style, Voice voice, VoicePreview &preview, std::function<bool(const QString &id)> isChosen,
        QWidget *parent = nullptr);

    [[nodiscard]] const Voice &voice() const { return m_voice; }
    [[nodiscard]] bool isChosen() const { return m_isChosen(m_voice.id); }
    [[nodiscard]] VoicePreviewButton *previewButton() const { return m_previewButton; }
    void refresh();

Q_SIGNALS:
    void chosen(const QString &id, const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Style m_style;
    Voice m_voice;
    std::function<bool(const QString &)> m_isChosen;
    VoicePreviewButton *m_previewButton;
};

// The voice section a sheet embeds for a speaking role: the voice direction, then (where the film's mode has its
// voices synthesised, or in narrator mode) the provider picker, the chosen-voice chip and the provider's voices:
// its presets, or its catalogue with scope, search, language and gender. It writes the four bindings and tells
// the sheet through bindingsChanged(); it saves nothing.
class StoryboardCharacterVoiceEditor final : public QWidget {
    Q_OBJECT

public:
    StoryboardCharacterVoiceEditor(VoiceEditorServices services, QString outputMode, bool narrator,
        QWidget *parent = nullptr);
    ~StoryboardCharacterVoiceEditor() override;

    [[nodiscard]] const VoiceBindings &bindings() const { return m_bindings; }
    // The sheet's own write (a stored voice arriving with its provider): shown as written, nothing cleared.
    void setBindings(const VoiceBindings &bindings);

    [[nodiscard]] StoryboardVoiceConfiguration voiceConfiguration() const { return m_services.configuration(); }
    [[nodiscard]] VoiceEditorState::Sections sections() const;
    [[nodiscard]] VoiceCatalogueLoader &catalogue() const { return *m_catalogue; }
    [[nodiscard]] VoicePreview &preview() const { return *m_preview; }

    // The editor's operations.
    void ensureProvider();
    void clearSelection();
    void selectVoice(const QString &id, const QString &name);
    // The person picked another provider in the picker: the chosen voice goes, a preview stops.
    void pickProvider(const QString &providerID);

    // For tests and the sheets: the parts drawn now.
    [[nodiscard]] LabeledTextEditor *directionEditor() const { return m_direction; }
    [[nodiscard]] QWidget *voiceSection() const { return m_voiceSection; }
    [[nodiscard]] QWidget *allVideoNote() const { return m_note; }
    [[nodiscard]] SheetSegmentedPicker *providerPicker() const { return m_providerPicker; }
    [[nodiscard]] QWidget *chosenVoiceChip() const { return m_chip; }
    [[nodiscard]] QLabel *chosenVoiceName() const { return m_chipName; }
    [[nodiscard]] QWidget *catalogueBrowser() const { return m_browser; }
    [[nodiscard]] std::vector<VoiceRow *> voiceRows() const;
    [[nodiscard]] SheetSegmentedPicker *scopePicker() const { return m_scope; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QComboBox *languageMenu() const { return m_language; }
    [[nodiscard]] QComboBox *genderMenu() const { return m_gender; }
    [[nodiscard]] QWidget *filterRow() const { return m_filters; }
    [[nodiscard]] TessaryButton *tryAgainButton() const { return m_tryAgain; }
    [[nodiscard]] QAbstractButton *loadMoreButton() const { return m_loadMore; }
    [[nodiscard]] QLabel *listMessage() const { return m_emptyText; }
    [[nodiscard]] QLabel *errorMessage() const { return m_errorText; }
    // Which of the list's faces shows: 0 loading, 1 error, 2 list, 3 empty.
    [[nodiscard]] int listFace() const;

Q_SIGNALS:
    void bindingsChanged(const tessary::VoiceBindings &bindings);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void buildBrowser(QVBoxLayout *into);
    void rebuildProviderContent();
    void rebuildCatalogueRows();
    void refreshChip();
    void refreshRows();
    void refreshFilters();
    void refreshList();
    void updateCatalogueContext();
    void writeBindings(const VoiceBindings &bindings);
    [[nodiscard]] QString localized(const QString &key) const;

    VoiceEditorServices m_services;
    QString m_outputMode;
    bool m_narrator;
    VoiceBindings m_bindings;
    VoicePreview *m_preview;
    VoiceCatalogueLoader *m_catalogue;
    QString m_shownProvider;

    LabeledTextEditor *m_direction = nullptr;
    QWidget *m_voiceSection = nullptr;
    QWidget *m_note = nullptr;
    SheetSegmentedPicker *m_providerPicker = nullptr;
    SheetSurface *m_chip = nullptr;
    QLabel *m_chipName = nullptr;
    QWidget *m_presetGrid = nullptr;
    QGridLayout *m_presetLayout = nullptr;
    QWidget *m_browser = nullptr;
    SheetSegmentedPicker *m_scope = nullptr;
    QLineEdit *m_search = nullptr;
    QAbstractButton *m_clearSearch = nullptr;
    QWidget *m_filters = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_gender = nullptr;
    QStackedLayout *m_listFaces = nullptr;
    QLabel *m_errorText = nullptr;
    TessaryButton *m_tryAgain = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QAbstractButton *m_loadMore = nullptr;
    QLabel *m_emptyText = nullptr;
    std::vector<VoiceRow *> m_presetRows;
    std::vector<VoiceRow *> m_catalogueRows;
};

} // namespace tessary
