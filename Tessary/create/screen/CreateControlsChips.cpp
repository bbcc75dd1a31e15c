/*
 * Fills the row of setting chips and the music panel from the draft, and builds the menus behind
 * the chips. The refresh methods write from the draft to the widgets; the menu actions go the
 * other way, changing the draft or the selected engine without touching a chip. What is offered
 * comes from the engine through m_runs and SettingControls, so chips come and go with the engine
 * and the kind. The actions may run long after their menu was built, so they hold guarded pointers
 * and read the draft afresh when chosen.
 */
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/create/screen/CreateControlsParts.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QSignalBlocker>

namespace tessary {

using namespace createcontrols;

// Sets titles even on chips it hides, so a chip that appears again already carries the draft's
// value. The controls passed in must describe the current engine, since visibility follows them
// and values follow the draft.
void CreateControls::refreshChips(const SettingControls &controls)
{
    const GenerationDraft &draft = m_model->draft();
    const bool visual = isVisual(draft.kind);
    const bool video = draft.kind == CreationKind::video;
    // There is no separate flag for multi-shot: a video draft with at least one shot is in that
    // mode, and one with none is a single shot.
    const bool multiShot = video && !draft.videoShots.empty();
    const ColorScheme scheme = colorSchemeOf(this);

    const std::vector<ModelOption> options = engineOptions(*m_runs);
    m_engine->setVisible(!options.empty());
    // When no engine title can be given the chip reads "Model", so it is not blank while there are
    // options to choose from.
    m_engine->setTitle(engineTitle(options).value_or(text("Model")));

    m_shape->setVisible(visual && controls.showsShape());
    if (draft.aspectRatio.isEmpty()) {
        m_shape->setPicture({});
        m_shape->setTitle(text("Format"));
    } else {
        m_shape->setPicture(aspectRatioGlyphIcon(draft.aspectRatio));
        m_shape->setTitle(aspectRatioTitle(draft.aspectRatio));
    }

    m_size->setVisible(visual && controls.showsSize());
    const QString size = video ? draft.videoResolution : draft.imageResolution;
    const auto match = std::find_if(controls.sizes.begin(), controls.sizes.end(),
        [&size](const StudioChoiceConfiguration &choice) { return choice.value == size; });
    // A size the engine does not list is shown by its raw value, so the chip still tells what the
    // draft holds.
    m_size->setTitle(m_model->localized(match != controls.sizes.end() ? match->label : size));

    refreshOptionChips(controls);

    // Length is hidden in multi-shot mode even if the engine offers durations, as the single
    // duration of the draft is then not the one to set here.
    m_length->setVisible(video && !multiShot && controls.showsLength());
    m_length->setTitle(withSeconds(text("%lld s"), draft.durationSeconds));
    // Shots kept from an engine that took them stay reachable: "Single shot" is how they go.
    m_shotMode->setVisible(video && (controls.shotMode || multiShot));
    m_shotMode->setTitle(multiShot ? text("Multi-shot") : text("Single shot"));

    m_visibility->setVisible(video && controls.visibility);
    if (draft.videoIsPublic) {
        m_visibility->setPicture(symbolIcon(QStringLiteral("globe")));
        m_visibility->setTitle(text("Public"));
        // Empty colours take away the accent that the private state sets. The same chip serves
        // both states, so each branch has to set picture, title, colours and tooltip.
        m_visibility->setColors(std::nullopt, std::nullopt);
        m_visibility->setToolTip(text("Others can see this clip in the public gallery"));
    } else {
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        m_visibility->setPicture(symbolIcon(QStringLiteral("lock.fill")));
        m_visibility->setTitle(text("Private"));
        m_visibility->setColors(accent, withOpacity(accent, 0.10));
        m_visibility->setToolTip(text("Only you can see this clip"));
    }

    const std::optional<RelaxedQueueStatus> relaxed = m_runs->relaxedQueueStatus();
    m_relaxed->setVisible(video && controls.relaxed);
    m_relaxed->setPicture(symbolIcon(QStringLiteral("clock")));
    m_relaxed->setTitle(text("Relaxed"));
    if (draft.videoRelaxed) {
        const QColor green = namedColor(NamedColor::systemGreen, scheme);
        m_relaxed->setColors(green, withOpacity(green, 0.12));
    } else {
        m_relaxed->setColors(secondaryColor(scheme), withOpacity(primaryColor(scheme), 0.05));
    }
    // The time is named only when there is a status and it carries a maximum; a maximum of 120
    // would put 120 in the place of %lld. Otherwise the text leaves the time out.
    m_relaxed->setToolTip(relaxed && relaxed->maximumSeconds
            ? withSeconds(text("Free, in a slow queue. Up to %lld s, without references."), *relaxed->maximumSeconds)
            : text("Free, in a slow queue. Without references."));

    m_instrumental->setVisible(draft.kind == CreationKind::music && !m_fieldsElsewhere);
    m_instrumental->setTitle(text("Instrumental"));
    m_instrumental->setPicture(draft.instrumental ? symbolIcon(QStringLiteral("checkmark")) : QIcon());
    m_instrumental->setColors(draft.instrumental ? primaryColor(scheme) : secondaryColor(scheme), std::nullopt);
}

// Rebuilds the option chips when the set or order of field names changes, and otherwise just
// updates titles and tooltips. That keeps a chip, and a menu it may have open, alive across
// refreshes that change only values.
void CreateControls::refreshOptionChips(const SettingControls &controls)
{
    const GenerationDraft &draft = m_model->draft();
    const bool visual = isVisual(draft.kind);
    QStringList names;
    for (const ToolFormField &field : controls.optionFields)
        names.append(field.name);
    // Kinds that are not visual get no option chips even if the engine has fields. The last loop
    // therefore runs over the chips and not over the fields.
    if (!visual)
        names.clear();
    // The empty row is tested as well because on the first call both name lists may be empty and
    // so equal, and the fixed chips would then not be laid out at all.
    if (names != m_optionNames || m_flow->count() == 0) {
        qDeleteAll(m_optionChips);
        m_optionChips.clear();
        m_optionNames = names;
        for (const QString &name : names) {
            auto *made = new ChipButton(this);
            made->setObjectName(QStringLiteral("CreateControls.option.") + name);
            // The menu is looked up by field name, not by a stored field, so it is built from the
            // engine's options as they stand when the items are asked for.
            made->setMenuItems([this, name] { return optionItems(name); });
            m_optionChips.append(made);
        }
        // The row in its order: engine, shape, size, the engine's own choices, then the rest.
        while (QLayoutItem *item = m_flow->takeAt(0))
            delete item;
        QList<QWidget *> order{m_engine, m_shape, m_size};
        for (ChipButton *option : std::as_const(m_optionChips))
            order.append(option);
        order << m_length;
        // The sound chip is optional, and its place between length and shot mode is closed up when
        // there is none.
        if (m_soundChip)
            order << m_soundChip.data();
        order << m_shotMode << m_visibility << m_relaxed << m_instrumental;
        for (QWidget *widget : order)
            m_flow->addWidget(widget);
    }
    for (int index = 0; index < m_optionChips.size(); ++index) {
        // Chip and field share an index. That holds because the chips were made from the same
        // names in the same order, and any difference in names has just caused a rebuild.
        const ToolFormField &field = controls.optionFields[std::size_t(index)];
        const QString value = modelOptionValue(field, draft);
        const auto option = std::find_if(field.options.begin(), field.options.end(),
            [&value](const ToolFormField::Option &each) { return each.value == value; });
        m_optionChips[index]->setTitle(option != field.options.end() ? option->label : value);
        m_optionChips[index]->setToolTip(field.help.value_or(field.title));
    }
}

// Default rows stand for "nothing to show", so for the other kinds the style, voice and lyrics
// parts are all given their visibility by the same lines.
void CreateControls::refreshMusic()
{
    const GenerationDraft &draft = m_model->draft();
    const bool music = draft.kind == CreationKind::music;
    const MusicRows rows = music ? musicRows(m_runs->selectedTool(), draft.instrumental) : MusicRows{};
    m_musicPanel->setVisible(rows.panel() && !m_fieldsElsewhere);
    m_style->setVisible(rows.style);
    // The text is set only when it differs, since setting it moves the cursor to the end while
    // someone is typing. The blocker keeps the field from announcing a change that came from the
    // draft itself.
    if (m_style->text() != draft.musicStyle) {
        const QSignalBlocker quiet(m_style);
        m_style->setText(draft.musicStyle);
    }
    m_voiceRow->setVisible(rows.voice);
    const CreateTexts texts = [this](const QString &key) { return m_model ? m_model->localized(key) : key; };
    const ColorScheme scheme = colorSchemeOf(this);
    // Matched to m_voiceButtons by index, with the empty value first. The order must stay the same
    // as that of the buttons, and there must be no more buttons than values.
    const QStringList values{QString(), QStringLiteral("m"), QStringLiteral("f")};
    for (int index = 0; index < m_voiceButtons.size(); ++index) {
        ChipButton *button = m_voiceButtons[index];
        button->setTitle(vocalGenderTitle(values[index], rows.voiceLabels, texts));
        if (draft.vocalGender == values[index])
            button->setColors(primaryColor(scheme), withOpacity(namedColor(NamedColor::appAccent, scheme), 0.16));
        else
            button->setColors(secondaryColor(scheme), std::nullopt);
    }
    m_lyricsToggle->setVisible(rows.lyrics);
    m_lyricsToggle->setText(draft.lyrics.isEmpty() ? text("Lyrics (optional)") : text("Lyrics"));
    // The toggle stays checked when the rows go away, so lyrics that were open are open again once
    // the engine takes them.
    const bool lyricsOpen = rows.lyrics && m_lyricsToggle->isChecked();
    m_lyrics->setVisible(lyricsOpen);
    m_lyricsNote->setVisible(lyricsOpen);
    // Replacing the plain text resets the cursor and the undo history, so equal text is left
    // alone, and signals are held back as for the style field.
    if (m_lyrics->toPlainText() != draft.lyrics) {
        const QSignalBlocker blocker(m_lyrics);
        m_lyrics->setPlainText(draft.lyrics);
    }
}

// Lists the engines by section, in the order ModelGrouping gives. With runs but no engine it
// returns one disabled line, so the menu explains itself instead of opening empty.
QList<PopoverMenuItem> CreateControls::engineItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const std::vector<ModelOption> options = engineOptions(*m_runs);
    if (options.empty()) {
        PopoverMenuItem none;
        none.title = text("No model for this kind on the connected services");
        none.disabled = true;
        items.append(none);
        return items;
    }
    const QPointer<GenerationRuns> runs = m_runs;
    for (const ModelGrouping::Section &section :
        ModelGrouping::sections(options, m_model->draft().kind == CreationKind::video)) {
        bool first = true;
        for (const QString &id : section.ids) {
            const auto option = std::find_if(options.begin(), options.end(),
                [&id](const ModelOption &each) { return each.id() == id; });
            // A section may name an id that is not among the options. It is skipped before first
            // is cleared, so the heading moves on to the next engine: if the first of three ids is
            // missing, the second carries the title.
            if (option == options.end())
                continue;
            PopoverMenuItem item;
            item.title = option->label;
            if (option->recommended)
                item.title += QStringLiteral(" · ") + text("Recommended");
            // The engine in use is not marked this way, even if its price is unknown.
            if (!option->quotable && !option->selected)
                item.title += QStringLiteral(" — ") + text("price unknown");
            item.checked = option->selected;
            item.detail = option->hint;
            item.disabled = !option->enabled();
            if (first && !section.title.isEmpty())
                item.section = m_model->localized(section.title);
            first = false;
            // The option is copied into the action, because the options are local to this method
            // and the action runs after it has returned.
            item.action = [runs, chosen = *option] {
                if (runs)
                    runs->selectSource(chosen.providerID, chosen.toolName, chosen.model);
            };
            items.append(item);
        }
    }
    return items;
}

// Each action changes the draft first and then lets m_runs conform it, in that order, so that the
// new ratio is already in the draft when the engine's rules are applied.
QList<PopoverMenuItem> CreateControls::shapeItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const QPointer<GenerationRuns> runs = m_runs;
    const QPointer<AppModel> model = m_model;
    for (const QString &ratio : m_runs->aspectRatioChoices()) {
        PopoverMenuItem item;
        item.title = aspectRatioTitle(ratio);
        item.checked = ratio == m_model->draft().aspectRatio;
        item.action = [runs, model, ratio] {
            if (!model || !runs)
                return;
            GenerationDraft draft = model->draft();
            draft.aspectRatio = ratio;
            model->setDraft(draft);
            runs->conformDraftToEngine();
        };
        items.append(item);
    }
    return items;
}

// Video and picture sizes are separate values in the draft, so the kind at the time the menu is
// built decides which list is offered and which field an action writes.
QList<PopoverMenuItem> CreateControls::sizeItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const bool video = m_model->draft().kind == CreationKind::video;
    const QString current = video ? m_model->draft().videoResolution : m_model->draft().imageResolution;
    const QPointer<AppModel> model = m_model;
    for (const StudioChoiceConfiguration &choice :
        video ? m_runs->videoResolutionChoices() : m_runs->imageResolutionChoices()) {
        PopoverMenuItem item;
        item.title = m_model->localized(choice.label);
        item.checked = choice.value == current;
        item.action = [model, video, value = choice.value] {
            if (!model)
                return;
            if (const auto &defaults = model->environment().defaults) {
                // Besides the draft, the pick is stored in the defaults: one flag that a size was
                // picked, shared by both kinds, and the value under a key of its own for each
                // kind. Without defaults only the draft changes.
                defaults->setValue(QStringLiteral("home.sizePicked"), true);
                defaults->setValue(video ? kPickedVideoSizeKey : kPickedImageSizeKey, value);
            }
            GenerationDraft draft = model->draft();
            (video ? draft.videoResolution : draft.imageResolution) = value;
            model->setDraft(draft);
        };
        items.append(item);
    }
    return items;
}

// Returns an empty menu if the current engine has no field of that name, which can happen when the
// engine changed after the chip was made.
QList<PopoverMenuItem> CreateControls::optionItems(const QString &fieldName) const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const std::vector<ToolFormField> fields = settingControls(*m_runs).optionFields;
    const auto field = std::find_if(fields.begin(), fields.end(),
        [&fieldName](const ToolFormField &each) { return each.name == fieldName; });
    if (field == fields.end())
        return items;
    const QString current = modelOptionValue(*field, m_model->draft());
    const QPointer<AppModel> model = m_model;
    for (const ToolFormField::Option &option : field->options) {
        PopoverMenuItem item;
        item.title = option.label;
        item.checked = option.value == current;
        item.detail = option.hint;
        item.action = [model, fieldName, value = option.value] {
            if (!model)
                return;
            GenerationDraft draft = model->draft();
            // Writes the entry for this field alone, adding it if the draft had none; choices made
            // for other fields stay.
            draft.modelOptions[fieldName] = value;
            model->setDraft(draft);
        };
        items.append(item);
    }
    return items;
}

// Offers the engine's durations, then a way over to films. The film line is added even when there
// are no durations, and then without a divider, as there is nothing above to divide it from.
QList<PopoverMenuItem> CreateControls::lengthItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const QPointer<AppModel> model = m_model;
    for (const qint64 seconds : settingControls(*m_runs).durations) {
        PopoverMenuItem item;
        item.title = withSeconds(text("%lld s"), seconds);
        item.checked = seconds == m_model->draft().durationSeconds;
        item.action = [model, seconds] {
            if (!model)
                return;
            GenerationDraft draft = model->draft();
            draft.durationSeconds = seconds;
            model->setDraft(draft);
        };
        items.append(item);
    }
    PopoverMenuItem film;
    film.title = text("Longer: make a film…");
    film.divider = !items.isEmpty();
    film.action = [model] {
        if (!model)
            return;
        const QString idea = model->draft().prompt.trimmed();
        // The prompt is handed over as the idea before the film tool is requested. A blank prompt
        // starts no request to the directors, but the tool is still opened. The draft itself is
        // not changed.
        if (DirectorsHome *directors = DirectorsHome::of(*model); directors && !idea.isEmpty())
            directors->requestDirector(QStringLiteral("default"), idea, std::nullopt, std::nullopt);
        if (ShellRequests *shell = ShellRequests::of(*model))
            shell->requestTool(AppTool::films);
    };
    items.append(film);
    return items;
}

// Switches mode by emptying or filling the draft's shots, as these are the only record of the
// mode.
QList<PopoverMenuItem> CreateControls::shotModeItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_model)
        return items;
    const bool multiShot = !m_model->draft().videoShots.empty();
    const QPointer<AppModel> model = m_model;
    PopoverMenuItem single;
    single.title = text("Single shot");
    single.checked = !multiShot;
    single.action = [model] {
        if (!model)
            return;
        GenerationDraft draft = model->draft();
        // Going back to a single shot drops the shots from the draft; the prompt is left as it is.
        draft.videoShots.clear();
        model->setDraft(draft);
    };
    PopoverMenuItem multi;
    multi.title = text("Multi-shot");
    multi.checked = multiShot;
    multi.action = [model] {
        // Choosing multi-shot again must not start over, as that would replace the shots already
        // written with fresh ones made from the prompt.
        if (!model || !model->draft().videoShots.empty())
            return;
        GenerationDraft draft = model->draft();
        draft.videoShots = multiShotStart(draft.prompt);
        model->setDraft(draft);
    };
    items << single << multi;
    return items;
}

} // namespace tessary
