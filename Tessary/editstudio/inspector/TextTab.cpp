/*
 * Builds the inspector tab for one title of the film, as a column of blocks that edit the title's
 * fields in the document's recipe. Each block pairs its controls with two paths: a write, which
 * goes through the document's edit calls, and a refresh, which reads the recipe again and sets the
 * controls from it. Callbacks hold the title's index rather than a pointer to it, and look the
 * title up afresh when they run. An unset optional field stands for the default look, so several
 * writes clear a field instead of storing its default. The speech block also depends on a voice
 * list that arrives later from a worker thread.
 */
#include "Tessary/editstudio/inspector/TextTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorField.h"
#include "Tessary/editstudio/inspector/InspectorPages.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QCoroTask>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Overlay = EditRecipe::Overlay;
using Keyframe = EditRecipe::Keyframe;

namespace {

// One source shared by all tabs. It starts as an empty function, which speechBlock() takes to mean
// the synthesiser's own list. The function-local static is built on first use, so it does not
// depend on the start-up order of other globals.
TextTab::VoiceSource &voiceSource()
{
    static TextTab::VoiceSource source;
    return source;
}

// Gives a pointer into the document's recipe, or null when the index names no title, so callers
// test it before use. Use the pointer at once and don't keep it across an edit: the callbacks
// below ask again on each run for that reason.
const Overlay *titleAt(const EditLabDocument &document, qsizetype index)
{
    return editlab::items::itemAt(document.recipe().overlays, index);
}

// A change of the title under its control's key; `linked` lets it reach every caption while they share one style.
void editTitle(EditLabDocument &document, qsizetype index, const std::optional<QString> &key,
               const std::function<void(Overlay &)> &change, bool linked = true)
{
    document.editOverlay(key, index, change, linked);
}

// A slider over a number of the title (`fallback` where unset) that stores what `stored` makes of the value.
InspectorBinding titleNumber(qsizetype index, std::optional<double> Overlay::*field, double fallback, const char *key,
                             std::function<std::optional<double>(double)> stored)
{
    // The member pointer picks the field, so size, letter spacing and stroke width share one pair
    // of closures. A missing title reads as the fallback, just as an unset field does, so the
    // slider has a value to show in both cases.
    InspectorBinding binding;
    binding.read = [index, field, fallback](const EditLabDocument &document) {
        const Overlay *title = titleAt(document, index);
        return title ? (title->*field).value_or(fallback) : fallback;
    };
    // `key` is captured as a bare pointer and is read when the slider moves, long after this
    // function has returned. It must therefore outlive the binding, which string literals do. When
    // `stored` returns nullopt the field is cleared, and the next read gives the fallback.
    binding.write = [index, field, key, stored](EditLabDocument &document, double value) {
        const std::optional<double> written = stored(value);
        editTitle(document, index, textStyleKey(QString::fromLatin1(key), index),
                  [&](Overlay &title) { title.*field = written; });
    };
    return binding;
}

// A block's switch over a flag of the title: `on` reads it, `set` writes a press (no key, one step each).
InspectorBinding titleSwitch(qsizetype index, std::function<bool(const Overlay &)> on,
                             std::function<void(Overlay &, bool)> set)
{
    // Bindings carry doubles, so a flag travels as 1.0 or 0.0 and any value other than zero counts
    // as on. With no title the switch reads off, and `on` is not called.
    InspectorBinding binding;
    binding.read = [index, on](const EditLabDocument &document) {
        const Overlay *title = titleAt(document, index);
        return title && on(*title) ? 1.0 : 0.0;
    };
    binding.write = [index, set](EditLabDocument &document, double value) {
        editTitle(document, index, std::nullopt, [&](Overlay &title) { set(title, value != 0); });
    };
    return binding;
}

// The stretch after the label pushes whatever the caller adds next to the right edge. `content`
// must already have a QVBoxLayout, because the cast is unchecked; the columns from
// inspectorColumn() are used that way throughout.
QHBoxLayout *labelledRow(QWidget *content, const char *label)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StudioLabel(QString::fromLatin1(label), uiFont(12), StudioColor::dimText, content));
    row->addStretch(1);
    static_cast<QVBoxLayout *>(content->layout())->addLayout(row);
    return row;
}

} // namespace

// Name and index together keep edits apart: "size" on title 3 gives "text-size-3", which differs
// from "text-kern-3" and from "text-size-4". Two controls that must not share a key need different
// names here.
QString textStyleKey(const QString &name, qsizetype index)
{
    return QStringLiteral("text-%1-%2").arg(name).arg(index);
}

// Unset counts as bold, as the Bold tool's own reading does. An empty optional is not equal to
// false, so the first press on an untouched title gives false; the next press gives true. The
// result is always an explicit value, never unset.
bool toggledBold(std::optional<bool> bold)
{
    return bold == false;
}

// The opposite default to bold: unset means off. Unset or false becomes true, and true goes back
// to unset, so false is never written by a press.
std::optional<bool> toggledFlag(std::optional<bool> flag)
{
    if (flag == true)
        return std::nullopt;
    return true;
}

std::optional<double> letterSpacingValue(double value)
{
    if (!std::isfinite(value) || std::abs(value) < 0.2)
        return std::nullopt;
    return editlab::roundedToStep(value, 1);
}

// Unlike letter spacing, the test is one-sided: 0.1 and -2 both give nullopt. The Stroke switch
// reads an unset width as off, so dragging the thickness to the bottom of its range also switches
// the block off.
std::optional<double> strokeWidthValue(double value)
{
    if (!std::isfinite(value) || value < 0.2)
        return std::nullopt;
    return editlab::roundedToStep(value, editlab::kCoarseStep);
}

// The suffix is fixed, so a picked box colour always ends in CC, whereas the box that the switch
// turns on ends in B3. Picking a colour therefore changes those last two digits as well.
QString boxColour(const editlab::RGBAColor &colour)
{
    return editlab::hexString(colour) + QStringLiteral("CC");
}

// The stored choice can name a voice that this computer doesn't list. If "a" is stored and the
// list holds "b" and "c", the result is nullopt, the same as for an empty choice, which is the
// "System voice" row. An empty `voices` list always gives nullopt.
std::optional<QString> spokenVoice(const QString &stored, const QList<editlab::SpeechVoice> &voices)
{
    if (stored.isEmpty())
        return std::nullopt;
    const bool offered =
        std::any_of(voices.begin(), voices.end(), [&](const editlab::SpeechVoice &voice) { return voice.id == stored; });
    return offered ? std::optional<QString>(stored) : std::nullopt;
}

// The interface family is taken out of the sorted list before it is put back near the top, so it
// appears once. "System" is a marker rather than a family: the font row turns it into an unset
// field.
QStringList textFontChoices()
{
    QStringList families = QFontDatabase::families();
    families.removeAll(QString::fromLatin1(kInterfaceFontFamily));
    families.removeDuplicates();
    families.sort(Qt::CaseInsensitive);
    return QStringList{QStringLiteral("System"), QString::fromLatin1(kInterfaceFontFamily)} + families;
}

// Replaces the source for tabs built afterwards. A tab copies the source while it is being built,
// so one that already exists keeps the list it asked for. The source is run on a worker thread and
// must be able to work there.
void TextTab::setVoiceSource(VoiceSource source)
{
    voiceSource() = std::move(source);
}

// m_voice is read through m_defaults, so the class must declare m_defaults before m_voice: members
// are initialised in declaration order, not in the order written here. Without defaults the voice
// starts empty, and a later choice lasts as long as the tab.
TextTab::TextTab(EditLabDocument &document, InspectorBindings &bindings, qsizetype index,
                 std::shared_ptr<Defaults> defaults, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_bindings(bindings)
    , m_index(index)
    , m_defaults(std::move(defaults))
    , m_voice(m_defaults ? m_defaults->string(QString::fromLatin1(kStudioVoiceKey)) : QString())
{
    setObjectName(QStringLiteral("studio.inspector.text"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    const Overlay *title = titleAt(document, index);
    // The layout is already in place here, so a tab without a title is an empty but valid widget.
    // The blocks below are built once; whether the Captions block appears is decided at this
    // moment too.
    if (!title)
        return;
    outer->addWidget(basicBlock());
    outer->addWidget(strokeBlock());
    outer->addWidget(boxBlock());
    outer->addWidget(shadowBlock());
    outer->addWidget(transformBlock());
    outer->addWidget(speechBlock());
    if (title->isCaption())
        outer->addWidget(captionsBlock());
}

// The controls here write in three ways: the words with a key and unlinked, the sliders and the
// colour with a key, and the font and the tools without one. The refresh callbacks change widgets
// but must not cause a write in turn.
QWidget *TextTab::basicBlock()
{
    const qsizetype index = m_index;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *content = inspectorColumn(this);

    // The words: only this title's, never linked.
    auto *words = new QPlainTextEdit;
    words->setObjectName(QStringLiteral("studio.inspector.text.words"));
    words->setFont(uiFont(13));
    words->document()->setDocumentMargin(6);
    words->setAccessibleName(studioText(QStringLiteral("Text")));
    words->setTabChangesFocus(true);
    // Runs on every change of the text, so it first compares with the recipe and stops when
    // nothing differs. An unset text equals an empty box, which keeps an untouched title from
    // gaining an empty string.
    connect(words, &QPlainTextEdit::textChanged, this, [weak, index, words] {
        const Overlay *title = weak ? titleAt(*weak, index) : nullptr;
        const QString typed = words->toPlainText();
        if (!title || title->text.value_or(QString()) == typed)
            return;
        editTitle(*weak, index, textStyleKey(QStringLiteral("words"), index), [&](Overlay &changed) { changed.text = typed; },
                  false);
    });
    auto *wordsField = new InspectorField(words, 7, content);
    wordsField->setFixedHeight(70);
    content->layout()->addWidget(wordsField);
    // Typing writes to the recipe, and a refresh then finds the same words and leaves the box
    // alone. Without that comparison setPlainText() would run after a keystroke, throw the cursor
    // to the end and drop the box's undo history.
    m_bindings.onRefresh(words, [weak, index, words] {
        const Overlay *title = weak ? titleAt(*weak, index) : nullptr;
        const QString text = title ? title->text.value_or(QString()) : QString();
        if (words->toPlainText() == text)
            return;
        // setPlainText() emits textChanged, which would send the recipe's own words back as an
        // edit. The blocker lasts to the end of the callback.
        const QSignalBlocker blocker(words);
        words->setPlainText(text);
        words->moveCursor(QTextCursor::End);
    });
    // A double click on the title in the picture asks for its words.
    const auto takeRequest = [weak, words] {
        if (!weak || !weak->editTextRequest())
            return;
        // The request is cleared before the focus moves, so it is taken once and a later
        // jobsChanged doesn't pull the focus back to the words.
        weak->setEditTextRequest(false);
        words->setFocus(Qt::OtherFocusReason);
    };
    connect(m_document, &EditLabDocument::jobsChanged, words, takeRequest);
    // A request may have been made before this tab existed, so jobsChanged alone could miss it.
    // The call is queued to run after the constructor, when the box has had the chance to be put
    // in its place and can take the focus.
    QMetaObject::invokeMethod(words, takeRequest, Qt::QueuedConnection);

    QHBoxLayout *fontRow = labelledRow(content, "Font");
    auto *font = new QComboBox;
    font->setObjectName(QStringLiteral("studio.inspector.text.font"));
    font->setFont(uiFont(12));
    font->setAccessibleName(studioText(QStringLiteral("Font")));
    // The visible text of "System" goes through studioText(), but the item's data stays the plain
    // word. Reading and finding rows goes by the data, so the comparison with "System" holds
    // whatever the label says.
    for (const QString &family : textFontChoices())
        font->addItem(family == u"System" ? studioText(family) : family, family);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex(), so the
    // refresh below cannot write a font by itself.
    connect(font, &QComboBox::activated, this, [weak, index, font](int row) {
        if (!weak)
            return;
        const QString family = font->itemData(row).toString();
        editTitle(*weak, index, std::nullopt, [&](Overlay &title) {
            if (family == u"System")
                title.font.reset();
            else
                title.font = family;
        });
    });
    m_bindings.onRefresh(font, [weak, index, font] {
        const Overlay *title = weak ? titleAt(*weak, index) : nullptr;
        const QString family = title ? title->font.value_or(QStringLiteral("System")) : QStringLiteral("System");
        int row = font->findData(family);
        if (row < 0) {
            // A family this computer lacks still shows what the title asks for.
            font->addItem(family, family);
            // The added family takes the last place: with 11 rows before, the count becomes 12 and
            // the row is 11. Later refreshes find it by its data, so it is not added twice.
            row = font->count() - 1;
        }
        const QSignalBlocker blocker(font);
        font->setCurrentIndex(row);
    });
    auto *fontField = new InspectorField(font, 6, content);
    fontField->setFixedWidth(170);
    fontRow->addWidget(fontField);

    auto *size = new StudioSlider(QStringLiteral("Font size"), 12, 300, std::nullopt,
                                  [](double value) { return wholeNumberText(value); }, content);
    size->setObjectName(QStringLiteral("studio.inspector.text.size"));
    m_bindings.bind(size, titleNumber(index, &Overlay::size, 72, "size",
                                      [](double value) { return editlab::roundedToStep(value, 1); }));
    content->layout()->addWidget(size);

    // Style and alignment tools, then the colour.
    auto *styleRow = new QHBoxLayout;
    styleRow->setSpacing(6);
    struct Tool {
        const char *symbol;
        const char *tip;
        std::function<void(Overlay &)> press;
        std::function<bool(const Overlay &)> on;
    };
    // In each entry `press` changes the title and `on` tells whether the button is lit, and the
    // two must agree on what unset means. Bold reads unset as on; italic and underline read it as
    // off. Centre is the unset alignment, so its press clears the field, while a stored "center"
    // lights the button as well.
    const QList<Tool> tools = {
        {"bold", "Bold", [](Overlay &title) { title.bold = toggledBold(title.bold); },
         [](const Overlay &title) { return title.bold.value_or(true); }},
        {"italic", "Italic", [](Overlay &title) { title.italic = toggledFlag(title.italic); },
         [](const Overlay &title) { return title.italic.value_or(false); }},
        {"underline", "Underline", [](Overlay &title) { title.underline = toggledFlag(title.underline); },
         [](const Overlay &title) { return title.underline.value_or(false); }},
        {"text.alignleft", "Align left", [](Overlay &title) { title.align = QStringLiteral("left"); },
         [](const Overlay &title) { return title.align == u"left"; }},
        {"text.aligncenter", "Centre", [](Overlay &title) { title.align.reset(); },
         [](const Overlay &title) { return !title.align || title.align == u"center"; }},
        {"text.alignright", "Align right", [](Overlay &title) { title.align = QStringLiteral("right"); },
         [](const Overlay &title) { return title.align == u"right"; }},
    };
    QList<std::pair<StudioTool *, std::function<bool(const Overlay &)>>> shown;
    for (qsizetype i = 0; i < tools.size(); ++i) {
        // The divider goes in front of the fourth tool, where the style tools end and the
        // alignment tools begin. Adding or removing a style tool means changing this number.
        if (i == 3) {
            auto *divider = new QWidget(content);
            divider->setFixedSize(1, 18);
            divider->setAutoFillBackground(false);
            styleRow->addSpacing(4);
            styleRow->addWidget(divider);
            styleRow->addSpacing(4);
        }
        const Tool &tool = tools[i];
        auto *button = new StudioTool(QString::fromLatin1(tool.symbol), QString::fromLatin1(tool.tip), content);
        button->setObjectName(QStringLiteral("studio.inspector.text.") + QString::fromLatin1(tool.symbol));
        // `press` is copied into the closure because `tool` refers to an entry of a local list
        // that is gone once the block is built. `shown` is copied into the refresh below for the
        // same reason.
        connect(button, &QAbstractButton::clicked, this, [weak, index, press = tool.press] {
            if (weak)
                editTitle(*weak, index, std::nullopt, press);
        });
        styleRow->addWidget(button);
        shown.append({button, tool.on});
    }
    styleRow->addStretch(1);
    auto *colour = new ColourWell(QStringLiteral("Text colour"), 22, content);
    colour->setObjectName(QStringLiteral("studio.inspector.text.colour"));
    connect(colour, &ColourWell::colourPicked, this, [weak, index](const editlab::RGBAColor &picked) {
        if (weak)
            editTitle(*weak, index, textStyleKey(QStringLiteral("color"), index),
                      [&](Overlay &title) { title.color = editlab::hexString(picked); });
    });
    styleRow->addWidget(colour);
    static_cast<QVBoxLayout *>(content->layout())->addLayout(styleRow);
    m_bindings.onRefresh(colour, [weak, index, shown, colour] {
        const Overlay *title = weak ? titleAt(*weak, index) : nullptr;
        if (!title)
            return;
        for (const auto &[button, on] : shown)
            button->setOn(on(*title));
        // A title with no colour, or one that recipeColour() gives no value for, shows as white in
        // the well. This changes the well alone; the recipe keeps what it had.
        colour->showColour(recipeColour(title->color).value_or(QColor(Qt::white)));
    });

    auto *spacing = new StudioSlider(QStringLiteral("Letter spacing"), -5, 20, std::nullopt,
                                     [](double value) { return wholeNumberText(value); }, content);
    spacing->setObjectName(QStringLiteral("studio.inspector.text.kern"));
    m_bindings.bind(spacing, titleNumber(index, &Overlay::letterSpacing, 0, "kern", letterSpacingValue));
    content->layout()->addWidget(spacing);

    auto *block = new StudioBlock(QStringLiteral("Basic"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.text.basic"));
    return block;
}

// The outline exists when its width is above zero; the colour alone does not draw the switch as
// on. That is why both the colour well and the switch also take care of the width.
QWidget *TextTab::strokeBlock()
{
    const qsizetype index = m_index;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *content = inspectorColumn(this);
    QHBoxLayout *row = labelledRow(content, "Colour");
    auto *well = new ColourWell(QStringLiteral("Outline colour"), 22, content);
    well->setObjectName(QStringLiteral("studio.inspector.text.strokeColour"));
    connect(well, &ColourWell::colourPicked, this, [weak, index](const editlab::RGBAColor &picked) {
        if (weak)
            editTitle(*weak, index, textStyleKey(QStringLiteral("stroke"), index), [&](Overlay &title) {
                title.stroke = editlab::hexString(picked);
                // Picking a colour while the outline is off gives it a width of 3.0, so the switch
                // reads on after the pick. A width already set, say 5.0, is kept.
                if (title.strokeWidth.value_or(0) == 0)
                    title.strokeWidth = 3.0;
            });
    });
    row->addWidget(well);
    auto *thickness = new StudioSlider(QStringLiteral("Thickness"), 0, 12, std::nullopt,
                                       [](double value) { return inspectorLocale().toString(value, 'f', 1); }, content);
    thickness->setObjectName(QStringLiteral("studio.inspector.text.strokeWidth"));
    m_bindings.bind(thickness, titleNumber(index, &Overlay::strokeWidth, 0, "strokew", strokeWidthValue));
    content->layout()->addWidget(thickness);
    auto *block = new StudioBlock(QStringLiteral("Stroke"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.text.stroke"));
    const InspectorBinding outline = titleSwitch(
        index, [](const Overlay &title) { return title.strokeWidth.value_or(0) > 0; },
        [](Overlay &title, bool on) {
            if (on) {
                // Switching off clears the width and leaves the colour, so a red outline switched
                // off and on again is red, though its width starts over at 3.0. Black is used when
                // no colour was ever stored.
                title.strokeWidth = 3.0;
                title.stroke = title.stroke.value_or(QStringLiteral("#000000"));
            } else {
                title.strokeWidth.reset();
            }
        });
    m_bindings.bindSwitch(block, outline);
    m_bindings.onRefresh(well, [weak, index, well] {
        const Overlay *title = weak ? titleAt(*weak, index) : nullptr;
        well->showColour(recipeColour(title ? title->stroke : std::nullopt));
    });
    return block;
}

// The background colour is itself the switch: any stored value reads as on. Picking a colour in
// the well therefore also turns the box on, with no separate flag to set.
QWidget *TextTab::boxBlock()
{
    const qsizetype index = m_index;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *content = inspectorColumn(this);
    QHBoxLayout *row = labelledRow(content, "Colour");
    auto *well = new ColourWell(QStringLiteral("Box colour"), 22, content);
    well->setObjectName(QStringLiteral("studio.inspector.text.boxColour"));
    connect(well, &ColourWell::colourPicked, this, [weak, index](const editlab::RGBAColor &picked) {
        if (weak)
            editTitle(*weak, index, textStyleKey(QStringLiteral("bg"), index),
                      [&](Overlay &title) { title.background = boxColour(picked); });
    });
    row->addWidget(well);
    auto *block = new StudioBlock(QStringLiteral("Background"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.text.box"));
    const InspectorBinding box = titleSwitch(
        index, [](const Overlay &title) { return title.background.has_value(); },
        [](Overlay &title, bool on) {
            // Switching off clears the field, so the earlier colour is not remembered: a picked
            // box colour that is switched off and on comes back as this default. The outline above
            // behaves differently.
            if (on)
                title.background = QStringLiteral("#000000B3");
            else
                title.background.reset();
        });
    m_bindings.bindSwitch(block, box);
    m_bindings.onRefresh(well, [weak, index, well] {
        const Overlay *title = weak ? titleAt(*weak, index) : nullptr;
        well->showColour(recipeColour(title ? title->background : std::nullopt));
    });
    return block;
}

QWidget *TextTab::shadowBlock()
{
    const qsizetype index = m_index;
    auto *block = new StudioBlock(QStringLiteral("Shadow"), inspectorColumn(this), this);
    block->setObjectName(QStringLiteral("studio.inspector.text.shadow"));
    // Unset reads on.
    const InspectorBinding shadow = titleSwitch(
        index, [](const Overlay &title) { return title.shadow.value_or(true); },
        [](Overlay &title, bool on) {
            // On is stored as unset and off as an explicit false, so a title whose shadow was
            // switched off and on again is back to having no value here.
            if (on)
                title.shadow.reset();
            else
                title.shadow = false;
        });
    m_bindings.bindSwitch(block, shadow);
    return block;
}

// Position, scale, rotation and opacity go through the live transform bindings on the selection
// `target`, while the duration is a plain field of the title and has its own binding. The
// fallbacks passed here and the values set by the reset must match: 0.5 for x and y, 1 for scale
// and opacity, 0 for rotation.
QWidget *TextTab::transformBlock()
{
    const qsizetype index = m_index;
    const EditLabSelection target = EditLabSelection::overlay(index);
    QPointer<EditLabDocument> weak(m_document);
    QWidget *content = inspectorColumn(this);
    QHBoxLayout *position = labelledRow(content, "Position");
    auto *x = new StudioNumber(QStringLiteral("X"), 0, 10, content);
    x->setObjectName(QStringLiteral("studio.inspector.text.x"));
    auto *y = new StudioNumber(QStringLiteral("Y"), 0, 10, content);
    y->setObjectName(QStringLiteral("studio.inspector.text.y"));
    m_bindings.bind(x, liveTransformBinding(target, QStringLiteral("x"), &Keyframe::x, 0.5, InspectorRounding::none,
                                            InspectorUnit::frameWidth, 0.5));
    m_bindings.bind(y, liveTransformBinding(target, QStringLiteral("y"), &Keyframe::y, 0.5, InspectorRounding::none,
                                            InspectorUnit::frameHeight, 0.5));
    position->addWidget(x);
    position->addWidget(y);
    const auto addSlider = [&](const char *name, const char *object, double lower, double upper,
                               StudioSlider::Format format, InspectorBinding binding) {
        auto *slider = new StudioSlider(QString::fromLatin1(name), lower, upper, std::nullopt, std::move(format), content);
        slider->setObjectName(QStringLiteral("studio.inspector.text.") + QString::fromLatin1(object));
        m_bindings.bind(slider, std::move(binding));
        content->layout()->addWidget(slider);
        return slider;
    };
    const StudioSlider::Format percent = [](double value) { return percentText(value); };
    StudioSlider *scale = addSlider("Scale", "scale", 0.1, 4, percent,
                                    liveTransformBinding(target, QStringLiteral("scale"), &Keyframe::scale, 1,
                                                         InspectorRounding::none));
    addSlider("Rotate", "rotate", -180, 180, [](double value) { return degreesText(value); },
              liveTransformBinding(target, QStringLiteral("rot"), &Keyframe::rotation, 0,
                                   InspectorRounding::wholeDegrees));
    addSlider("Opacity", "opacity", 0, 1, percent,
              liveTransformBinding(target, QStringLiteral("op"), &Keyframe::opacity, 1, InspectorRounding::none));
    InspectorBinding length;
    // With no title the length reads as 0.3, which is the lower end of the slider, so the value
    // stays within its range.
    length.read = [index](const EditLabDocument &document) {
        const Overlay *title = titleAt(document, index);
        return title ? title->duration : 0.3;
    };
    length.write = [index](EditLabDocument &document, double value) {
        const double seconds = editlab::roundedToStep(value, editlab::kCoarseStep);
        editTitle(document, index, textStyleKey(QStringLiteral("dur"), index),
                  [seconds](Overlay &title) { title.duration = seconds; });
    };
    // The upper end is worked out when the block is built: a film of 4 seconds gives 10, one of 42
    // seconds gives 42. The floor of 10 leaves a short film room to lengthen a title.
    addSlider("Duration", "duration", 0.3, std::max(m_document->totalDuration(), 10.0),
              [](double value) { return secondsText(value); }, length);
    // The scale slider shows while the title has keyframes and is hidden otherwise. It stays bound
    // while hidden, so its value is current when it appears.
    m_bindings.onRefresh(scale, [weak, target, scale] {
        if (weak)
            scale->setVisible(!weak->keyframes(target).isEmpty());
    });

    auto *block = new StudioBlock(QStringLiteral("Transform"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.text.transform"));
    block->setResettable(true);
    // All five values are set in one change with no key, so the reset is a single edit. The
    // duration is not part of it.
    connect(block, &StudioBlock::resetRequested, this, [weak, target] {
        if (weak)
            editLiveTransform(*weak, target, std::nullopt, [](Keyframe &values) {
                values.scale = 1.0;
                values.x = 0.5;
                values.y = 0.5;
                values.rotation = 0.0;
                values.opacity = 1.0;
            });
    });
    bindKeyframeButton(m_bindings, *m_document, target, block);
    return block;
}

// "Speak" depends on three things that change at different times: the voice list, the document's
// running job and the title's words. showSpeak() works out the button from all three and is called
// when any of them may have changed.
QWidget *TextTab::speechBlock()
{
    const qsizetype index = m_index;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *content = inspectorColumn(this);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *voice = new QComboBox;
    voice->setObjectName(QStringLiteral("studio.inspector.text.voice"));
    voice->setFont(uiFont(12));
    voice->setAccessibleName(studioText(QStringLiteral("Voice")));
    voice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    voice->setMinimumContentsLength(10);
    // The empty id marks the system voice, and this row must stay first: it is the fallback when
    // the stored voice isn't found.
    voice->addItem(studioText(QStringLiteral("System voice")), QString());
    row->addWidget(new InspectorField(voice, 6, content), 1);
    auto *speak = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Speak")), content);
    speak->setObjectName(QStringLiteral("studio.inspector.text.speak"));
    speak->setFont(uiFont(13, QFont::Medium));
    row->addWidget(speak);
    static_cast<QVBoxLayout *>(content->layout())->addLayout(row);

    connect(voice, &QComboBox::activated, this, [this, voice](int chosen) {
        m_voice = voice->itemData(chosen).toString();
        if (m_defaults)
            m_defaults->setValue(QString::fromLatin1(kStudioVoiceKey), m_voice);
    });
    connect(speak, &QAbstractButton::clicked, this, [this, weak, index] {
        if (!weak || !m_voicesLoaded)
            return;
        // The voice is settled at the click and held by value, so choosing another one while the
        // job runs doesn't affect it. The voices must have loaded first, or spokenVoice() would
        // find no match and drop the stored choice for the system voice.
        startDocumentJob(*weak, [index, chosen = spokenVoice(m_voice, m_voices)](EditLabDocument &document) {
            return document.speakOverlay(index, chosen);
        });
    });
    const auto showSpeak = [this, weak, index, speak] {
        if (!weak)
            return;
        const Overlay *title = titleAt(*weak, index);
        const std::optional<QString> &busy = weak->processing();
        // While the document is busy the button shows the job's own text and is disabled. It needs
        // words as well: both an unset and an empty text keep it disabled.
        speak->setText(busy ? *busy : studioText(QStringLiteral("Speak")));
        speak->setEnabled(m_voicesLoaded && !busy && title && title->text && !title->text->isEmpty());
    };
    connect(m_document, &EditLabDocument::jobsChanged, speak, showSpeak);
    m_bindings.onRefresh(speak, showSpeak);

    // The synthesiser's voices are asked for off the main thread; "Speak" waits for them.
    auto *watcher = new QFutureWatcher<QList<editlab::SpeechVoice>>(voice);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, voice, showSpeak] {
        m_voices = watcher->result();
        m_voicesLoaded = true;
        for (const editlab::SpeechVoice &offered : std::as_const(m_voices))
            voice->addItem(offered.label, offered.id);
        // findData() gives -1 for a voice that isn't listed, and the maximum turns that into row
        // 0, the system voice. m_voice and the saved default are left as they were, so the choice
        // returns if that voice is listed again.
        const int stored = voice->findData(m_voice);
        voice->setCurrentIndex(std::max(stored, 0));
        showSpeak();
    });
    // The source is copied here on the main thread, and the worker runs the copy, so it never
    // touches the shared one. The finished signal is connected before setFuture(), so a quick
    // result isn't missed.
    const VoiceSource source = voiceSource() ? voiceSource() : VoiceSource([] { return editlab::speechVoices(); });
    watcher->setFuture(QtConcurrent::run(source));

    auto *block = new StudioBlock(QStringLiteral("Text to speech"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.text.speech"));
    return block;
}

QWidget *TextTab::captionsBlock()
{
    const qsizetype index = m_index;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *content = inspectorColumn(this);
    auto *together = new LabToggle(QStringLiteral("Style all captions together"), QString(), true, content);
    together->setObjectName(QStringLiteral("studio.inspector.text.linked"));
    InspectorBinding linked;
    // Captions are linked unless the recipe says false, so an unset value shows the toggle on.
    linked.read = [](const EditLabDocument &document) { return document.recipe().captionsLinked.value_or(true) ? 1.0 : 0.0; };
    linked.write = [](EditLabDocument &document, double on) { document.setCaptionsLinked(on != 0); };
    m_bindings.bind(together, linked);
    content->layout()->addWidget(together);
    auto *applyRow = new QHBoxLayout;
    auto *apply = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Apply this style to all captions")),
                                    content);
    apply->setObjectName(QStringLiteral("studio.inspector.text.applyStyle"));
    apply->setFont(uiFont(13, QFont::Medium));
    connect(apply, &QAbstractButton::clicked, this, [weak, index] {
        if (const Overlay *title = weak ? titleAt(*weak, index) : nullptr) {
            // The style is copied out first because `title` points into the recipe that the next
            // call changes.
            const Overlay style = *title;
            weak->applyStyleToAllCaptions(std::nullopt, index, style);
        }
    });
    applyRow->addWidget(apply);
    applyRow->addStretch(1);
    static_cast<QVBoxLayout *>(content->layout())->addLayout(applyRow);
    // The button is of use when captions are styled apart, so it shows for an explicit false. An
    // unset value is not equal to false and keeps it hidden, in step with the toggle above.
    m_bindings.onRefresh(apply, [weak, apply] {
        if (weak)
            apply->setVisible(weak->recipe().captionsLinked == false);
    });
    auto *block = new StudioBlock(QStringLiteral("Captions"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.text.captions"));
    return block;
}

} // namespace tessary::editstudio
