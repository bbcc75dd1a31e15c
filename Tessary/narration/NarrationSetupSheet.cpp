/*
 * Edits a film's narration settings and saves them. The controls write into one set of values,
 * m_values; setValues goes the other way and fills the controls from such a set. redraw derives
 * from m_values and the shared NarrationState what is visible, whether saving is allowed and which
 * error shows, and it runs again whenever that state reports a change. saveAndContinue turns the
 * values into settings, waits for the state to send them, closes the sheet and only then passes
 * the film on to FilmNarrations.
 */
#include "Tessary/narration/NarrationSetupSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/sheets/StoryboardCharacterVoiceEditor.h"
#include "Tessary/storyboard/ui/sheets/VoiceEditorState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

QLabel *heading(const char *key, QWidget *parent)
{
    auto *label = new QLabel(text(key), parent);
    label->setFont(uiFont(12, QFont::DemiBold));
    return label;
}

// A nested layout with its own spacing, so a heading sits closer to its control (6 or 8) than one
// block to the next (16 in the form). The column owns the new layout.
QVBoxLayout *block(QVBoxLayout *column, int spacing)
{
    auto *inner = new QVBoxLayout;
    inner->setSpacing(spacing);
    column->addLayout(inner);
    return inner;
}

} // namespace

// Builds all the controls first and fills them last: setValues and redraw touch nearly every
// member widget, and these pointers have no value until they are assigned here. Model and state
// are kept as weak pointers, so later methods check them before use.
NarrationSetupSheet::NarrationSetupSheet(AppModel &model, NarrationState &state, QString projectID,
    std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_projectID(std::move(projectID))
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("NarrationSetupSheet"));
    setFixedSize(kSize);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(text("Narration"), this);
    setWindowTitle(title->text());
    title->setFont(uiFont(20, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("NarrationSetupSheet.close"));
    closeButton->setIcon(symbolIcon(QStringLiteral("xmark")));
    closeButton->setAutoRaise(true);
    closeButton->setAccessibleName(text("Close"));
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    header->addWidget(closeButton);
    column->addLayout(header);

    // Only the form scrolls. Header, footer and error line belong to the outer column and stay in
    // sight within the fixed size.
    auto *scroll = makeVerticalScrollArea(this);
    auto *settings = new QWidget(scroll);
    settings->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = new QVBoxLayout(settings);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(16);

    const auto scale = [this](const char *key, const char *name, QString (*label)(int), int FilmNarration::*) {
        auto *picker = new SheetSegmentedPicker(text(key), this);
        picker->setObjectName(QString::fromLatin1(name));
        std::vector<SheetSegmentedPicker::Segment> segments;
        // Each segment's value is its number as text, "1" to "5". The picked handlers turn it back
        // with toInt, and setValues selects by the same text, so both sides have to keep this
        // form.
        for (int value = 1; value <= 5; ++value)
            segments.push_back({QString::number(value), label(value)});
        picker->setSegments(segments);
        return picker;
    };
    QVBoxLayout *density = block(form, 6);
    density->addWidget(heading("How much of the film speaks", settings));
    m_density = scale("How much of the film speaks", "NarrationSetupSheet.density", narrationDensityLabel,
        &FilmNarration::density);
    density->addWidget(m_density);
    connect(m_density, &SheetSegmentedPicker::picked, this, [this](const QString &value) { m_values.density = value.toInt(); });
    QVBoxLayout *length = block(form, 6);
    length->addWidget(heading("How long each line is", settings));
    m_length = scale("How long each line is", "NarrationSetupSheet.length", narrationLengthLabel, &FilmNarration::length);
    length->addWidget(m_length);
    connect(m_length, &SheetSegmentedPicker::picked, this, [this](const QString &value) { m_values.length = value.toInt(); });

    QVBoxLayout *voice = block(form, 8);
    voice->addWidget(heading("Voice", settings));
    m_provider = new SheetSegmentedPicker(text("Provider"), settings);
    m_provider->setObjectName(QStringLiteral("NarrationSetupSheet.provider"));
    std::vector<SheetSegmentedPicker::Segment> providers;
    // The provider's id is the segment's value and goes into m_values.provider unchanged; the
    // label is only shown.
    for (const QString &id : offeredProviders())
        providers.push_back({id, narrationProviderLabel(id)});
    m_provider->setSegments(providers);
    voice->addWidget(m_provider);
    // A widget rather than a bare layout, so that redraw can hide the note and the field in one
    // call.
    m_seedBlock = new QWidget(settings);
    auto *seed = new QVBoxLayout(m_seedBlock);
    seed->setContentsMargins(0, 0, 0, 0);
    seed->setSpacing(6);
    auto *note = new QLabel(text("Describe the timbre; Seed Audio designs the voice from it."), m_seedBlock);
    note->setFont(uiFont(11));
    note->setStyleSheet(textColorRule(secondaryColor(scheme)));
    note->setWordWrap(true);
    seed->addWidget(note);
    m_direction = new QLineEdit(m_seedBlock);
    m_direction->setObjectName(QStringLiteral("NarrationSetupSheet.direction"));
    m_direction->setPlaceholderText(text("Weathered, low, unhurried"));
    m_direction->setAccessibleName(text("Voice description"));
    seed->addWidget(m_direction);
    // However the description came (typed, or put there by a screen reader or dictation).
    connect(m_direction, &QLineEdit::textChanged, this, [this](const QString &typed) {
        // The signal also comes when setValues fills the field, not only on typing. The redraw
        // lets the save button follow each change of the description.
        m_values.direction = typed;
        redraw();
    });
    voice->addWidget(m_seedBlock);
    m_voices = new StoryboardCharacterVoiceEditor(VoiceEditorServices::forModel(model), QStringLiteral("video"), true,
        settings);
    m_voices->setObjectName(QStringLiteral("NarrationSetupSheet.voices"));
    // The sheet's own picker chooses the provider (Seed Audio included).
    if (QWidget *picker = m_voices->providerPicker())
        picker->hide();
    // The description is typed in m_direction above, so a second field for it in the editor stays
    // hidden.
    if (QWidget *direction = m_voices->directionEditor())
        direction->hide();
    voice->addWidget(m_voices);
    // Only the voice's id and name are taken from the editor. Provider and description stay as the
    // sheet's own controls set them, whatever the bindings carry.
    connect(m_voices, &StoryboardCharacterVoiceEditor::bindingsChanged, this, [this](const VoiceBindings &bindings) {
        m_values.voiceID = bindings.voiceID;
        m_values.voiceName = bindings.voiceName;
        redraw();
    });
    connect(m_provider, &SheetSegmentedPicker::picked, this, [this](const QString &provider) {
        // Choosing Seed Audio leaves the voice id and name in m_values as they are; choosing any
        // other provider clears them.
        m_values.provider = provider;
        if (provider != QLatin1String("seed_audio")) {
            // Another provider: the chosen voice goes, as the editor does it.
            m_voices->pickProvider(provider);
            // Cleared after pickProvider, so that a voice the editor might report during that call
            // does not stay in the values.
            m_values.voiceID.clear();
            m_values.voiceName.clear();
        }
        redraw();
    });

    QVBoxLayout *mix = block(form, 6);
    mix->addWidget(heading("Mix", settings));
    m_mix = new SheetSegmentedPicker(text("Mix"), settings);
    m_mix->setObjectName(QStringLiteral("NarrationSetupSheet.mix"));
    // The segment values "over" and "only" are what m_values.mix holds; setValues selects by the
    // same words.
    m_mix->setSegments({{QStringLiteral("over"), text("Over the clips")}, {QStringLiteral("only"), text("Voice only")}});
    m_mix->setMaximumWidth(320);
    mix->addWidget(m_mix);
    connect(m_mix, &SheetSegmentedPicker::picked, this, [this](const QString &value) { m_values.mix = value; });

    QVBoxLayout *language = block(form, 6);
    language->addWidget(heading("Language", settings));
    m_language = new QComboBox(settings);
    m_language->setObjectName(QStringLiteral("NarrationSetupSheet.language"));
    m_language->setMaximumWidth(320);
    m_language->addItem(text("As the film"), QString());
    // The item shows the language's name and carries its code as data. The code is what is stored
    // and what setValues searches for.
    for (const NarrationLanguage &each : narrationLanguages())
        m_language->addItem(QString::fromUtf8(each.name), QString::fromLatin1(each.code));
    language->addWidget(m_language);
    // activated comes only from the user's choice, not from setCurrentIndex, so filling the form
    // does not write back through here.
    connect(m_language, &QComboBox::activated, this,
        [this](int index) { m_values.language = m_language->itemData(index).toString(); });

    // Heading and both choices share one widget, which redraw hides as long as no scene has
    // narrator lines.
    m_keepBox = new QWidget(settings);
    auto *keep = new QVBoxLayout(m_keepBox);
    keep->setContentsMargins(0, 0, 0, 0);
    keep->setSpacing(4);
    keep->addWidget(heading("Lines already written", m_keepBox));
    m_rewrite = new QRadioButton(text("Rewrite them all"), m_keepBox);
    m_keep = new QRadioButton(text("Keep them, fill the gaps"), m_keepBox);
    m_keep->setObjectName(QStringLiteral("NarrationSetupSheet.keepLines"));
    auto *group = new QButtonGroup(m_keepBox);
    group->addButton(m_rewrite);
    group->addButton(m_keep);
    keep->addWidget(m_rewrite);
    keep->addWidget(m_keep);
    // The two buttons exclude each other, so this one signal covers both: checking "Rewrite them
    // all" unchecks this button and stores false.
    connect(m_keep, &QRadioButton::toggled, this, [this](bool kept) { m_values.keepLines = kept; });
    form->addWidget(m_keepBox);
    form->addStretch(1);
    // Handed over once its layout is in place, so that the scroll area can size it by its
    // contents.
    scroll->setWidget(settings);
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(this));

    m_footer = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addStretch(1);
    auto *busy = new QProgressBar(m_footer);
    // A range from 0 to 0 gives Qt's moving busy bar: the save reports no progress that could be
    // shown in steps.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(36, 6);
    m_busy = busy;
    footer->addWidget(busy);
    m_save = new TessaryButton(ButtonKind::primary, text("Save and continue"), m_footer);
    m_save->setObjectName(QStringLiteral("NarrationSetupSheet.save"));
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    footer->addWidget(m_save);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // The task holds a weak pointer instead of the bare sheet, so it does nothing if the sheet
        // is gone by the time it runs.
        m_saveSlot.start([self = QPointer<NarrationSetupSheet>(this)](CancellationToken) -> QCoro::Task<> {
            if (self)
                co_await self->saveAndContinue();
        });
    });
    column->addWidget(m_footer);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("NarrationSetupSheet.error"));
    m_error->setFont(uiFont(11));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    column->addWidget(m_error);

    // The busy mark and the error live in the state, so its signal is what makes them appear and
    // go away here.
    connect(&state, &NarrationState::changed, this, &NarrationSetupSheet::redraw);
    // Last step: the film's stored values are read against the same provider list that filled the
    // picker.
    setValues(NarrationSetupValues::fromFilm(state.film(), offeredProviders()));
}

// Collects the ids of the configured providers in their order and lets narrationProviderChoices
// decide what is offered. Without a model, projects or an open workspace, the configuration is
// asked for with no workspace.
QStringList NarrationSetupSheet::offeredProviders() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const StoryboardVoiceConfiguration configuration =
        VoiceEditorState::voiceConfiguration(projects ? projects->currentStoryboardWorkspace() : std::nullopt);
    QStringList configured;
    for (const StoryboardVoiceProviderConfiguration &each : configuration.providers)
        configured << each.id;
    return narrationProviderChoices(configured);
}

// Stores the whole set before touching a control. Filling the controls can send signals that write
// to m_values and redraw; they then meet the new provider and voice instead of a mixture of old
// and new.
void NarrationSetupSheet::setValues(const NarrationSetupValues &values)
{
    m_values = values;
    m_density->setValue(QString::number(values.density));
    m_length->setValue(QString::number(values.length));
    m_provider->setValue(values.provider);
    m_direction->setText(values.direction);
    // With Seed Audio the voice editor is hidden and keeps the bindings it had, so it is filled
    // only for the other providers.
    if (values.provider != QLatin1String("seed_audio"))
        m_voices->setBindings(VoiceBindings{values.provider, values.voiceID, values.voiceName, values.direction});
    m_mix->setValue(values.mix);
    // A code that is not in the list gives -1, which max raises to 0: the first entry, "As the
    // film", is shown.
    m_language->setCurrentIndex(std::max(0, m_language->findData(values.language)));
    (values.keepLines ? m_keep : m_rewrite)->setChecked(true);
    redraw();
}

// One scene with narrator lines is enough. Without a model or projects the answer is no, and the
// keep-or-rewrite choice stays hidden.
bool NarrationSetupSheet::hasWrittenLines() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return false;
    const auto &scenes = projects->storyboardScenes();
    return std::any_of(scenes.begin(), scenes.end(),
        [](const StoryboardScene &scene) { return !narratorLines(scene).isEmpty(); });
}

// Works everything out anew from m_values and the state, so it can be called at any time and in
// any order once the controls exist.
void NarrationSetupSheet::redraw()
{
    const bool seed = m_values.provider == QLatin1String("seed_audio");
    m_seedBlock->setVisible(seed);
    m_voices->setVisible(!seed);
    m_keepBox->setVisible(hasWrittenLines());
    // The key must match the one saveSettings builds: it puts "settings." before the name "setup"
    // given in saveAndContinue. If only one side is renamed, the sheet no longer sees its own
    // save.
    const bool saving = m_state && m_state->isBusy(QStringLiteral("settings.setup"));
    m_busy->setVisible(saving);
    m_save->setEnabled(narrationSetupCanSave(m_values, saving));
    // The state keeps one error for all its actions, so a failure of another narration action
    // shows here too.
    const std::optional<QString> error = m_state ? m_state->error() : std::nullopt;
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
}

// A coroutine that may outlive the sheet. Both weak pointers are taken before the first wait and
// checked after it, before any member is read again.
QCoro::Task<> NarrationSetupSheet::saveAndContinue()
{
    const QPointer<NarrationSetupSheet> self(this);
    const QPointer<NarrationState> state = m_state;
    // The same rule that enables the button, checked again because this method is public and can
    // be called without a click.
    if (!state || !narrationSetupCanSave(m_values, state->isBusy(QStringLiteral("settings.setup"))))
        co_return;
    const JSONValue::Object settings = narrationSetupSettings(m_values);
    // Shows narration as switched on while the save is still under way. A failed action withdraws
    // it, and a reload drops it once the film's own setting is known.
    state->setPendingEnabled(true);
    co_await state->saveSettings(settings, QStringLiteral("setup"));
    // A failed save leaves its text in the state's error; the sheet then stays open with the
    // entered values, and redraw shows the text.
    if (!self || !state || state->error())
        co_return;
    m_saved = true;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // A film without scenes has nothing to write lines for, so its settings are saved and the
    // sheet closes without a further question.
    const bool write = projects && !projects->storyboardScenes().empty();
    // Everything the hand-over needs is taken now: closing may end the sheet.
    const QPointer<FilmNarrations> narrations = m_model ? FilmNarrations::of(*m_model) : nullptr;
    const QString film = m_projectID;
    const bool keepLines = m_values.keepLines;
    // The sheet goes first; only then is the write asked for, over the window.
    if (m_close)
        m_close();
    // Uses locals only, as the sheet may be gone by now. The weak pointer also covers
    // FilmNarrations ending during the close.
    if (write && narrations)
        narrations->askToWrite(film, keepLines);
}

} // namespace tessary
