/*
 * Builds the content, media and audio tabs of the scene inspector as widgets over one shared
 * SceneDetailModel. Controls write to the model through its setters, and when the model emits
 * changed the pages copy its edits and flags back into the controls, blocking signals where a
 * write-back would do harm. Parts whose widgets depend on the data keep a shape string or a list
 * of ids and are rebuilt when it differs, so typing does not lose its field. The version strip
 * works apart from that signal: it reads when first shown and again after a choice. The pages
 * refer to the model without owning it, so it must outlive them.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>

#include <limits>

namespace tessary {

namespace {

QString sectionText(const char *english)
{
    return mcp::clientText(english);
}

// For texts picked or built at run time as a QString. The UTF-8 bytes are a temporary that lasts
// to the end of the statement, long enough for the call that reads them.
QString sectionText(const QString &english)
{
    return mcp::clientText(english.toUtf8().constData());
}

QLabel *noteLabel(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    // Without this QLabel guesses the format, and a text that happens to contain tags would be
    // drawn as rich text instead of as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(10));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A caption over a control, 6 px apart.
QWidget *captioned(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(caption, holder);
    label->setFont(uiFont(10, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(label);
    // The layout gives the control to the holder, whatever parent it was made with. Callers can
    // create it under the section's body first and pass it in.
    column->addWidget(control);
    return holder;
}

// A section of a tab, kept at its full height inside the inspector's scroll area.
SheetSection *tabSection(const QString &title, QWidget *body, QWidget *parent)
{
    auto *section = new SheetSection(title, body, parent);
    // Minimum makes the size hint the least height: the section may grow, but the layout does not
    // squeeze it below its contents.
    section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return section;
}

TessaryButton *actionButton(ButtonKind kind, const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new TessaryButton(kind, title, parent);
    button->setIcon(symbolIcon(symbol));
    return button;
}

// Gives the fixed sentence for a reason that keeps a regenerate button off. The order of the
// reasons is settled by sceneRegenerateBlock; this only words the one that won.
QString blockTip(SceneRegenerateBlock block)
{
    switch (block) {
    case SceneRegenerateBlock::noSource: return sectionText("Choose a model first.");
    case SceneRegenerateBlock::blankPrompt: return sectionText("Write a prompt first.");
    case SceneRegenerateBlock::longPrompt: return sectionText("Shorten the prompt first.");
    case SceneRegenerateBlock::generationBusy: return sectionText("Another generation is on its way.");
    case SceneRegenerateBlock::sceneBusy: return sectionText("This scene is being made.");
    case SceneRegenerateBlock::saving: return sectionText("Saving the scene…");
    case SceneRegenerateBlock::untakenInputs: // the model's own sentence
    case SceneRegenerateBlock::none: break;
    }
    // Empty in two cases: a button that is on needs no tip, and for untakenInputs
    // SceneMediaPage::sync shows the model's sentence instead of asking here.
    return {};
}

} // namespace

// --- Model inputs

namespace {

QLabel *inputHeading(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(10, QFont::DemiBold));
    return label;
}

// A row of buttons or chips that scrolls sideways when it is wider than the sheet; as tall as its items and a
// scroll bar, so nothing is ever cut.
class ScrollingRow final : public QScrollArea {
public:
    // Use it in three steps: create items as children of inner(), pass each to add(), then call
    // fit() once after the last.
    explicit ScrollingRow(int spacing, QWidget *parent)
        : QScrollArea(parent)
        , m_inner(new QWidget)
        , m_row(new QHBoxLayout(m_inner))
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Lets the inner widget widen to the viewport when its items are narrower, while wider
        // items keep their width and bring up the scroll bar.
        setWidgetResizable(true);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(spacing);
        // The scroll area takes ownership of the inner widget here. Its layout has to exist by
        // now, which the initialiser list sees to.
        setWidget(m_inner);
        // Has to follow setWidget, which switches background filling on for the widget it is
        // given. With both off, the surface behind the row shows through.
        viewport()->setAutoFillBackground(false);
        m_inner->setAutoFillBackground(false);
    }
    [[nodiscard]] QWidget *inner() const { return m_inner; }
    void add(QWidget *item) { m_row->addWidget(item, 0, Qt::AlignTop); }
    // Called once the items are in.
    void fit()
    {
        // The stretch takes the spare width, so a few items sit at the left instead of spreading.
        // An item added after this would land behind the stretch and be missing from the height
        // below.
        m_row->addStretch(1);
        // The bar's height is counted even while no bar is shown: items 30 high and a bar of 14
        // give 44. When the bar appears it then takes none of the items' room.
        setFixedHeight(m_inner->sizeHint().height() + horizontalScrollBar()->sizeHint().height());
    }

private:
    // Declared before m_row because members are initialised in this order and m_row is built on
    // this widget.
    QWidget *m_inner;
    QHBoxLayout *m_row;
};

// Starts a task from a plain signal handler that cannot await it. Nothing is reported back, so a
// task given to it has to deal with its own outcome.
void runTask(QCoro::Task<> task)
{
    // The task is moved into a parameter, which is stored in the coroutine's frame and lives as
    // long as the wait. A capture would belong to the lambda object, which is gone at the end of
    // this statement.
    [](QCoro::Task<> held) -> QCoro::Task<> { co_await std::move(held); }(std::move(task));
}

} // namespace

// Shows the files and switches the chosen video model takes. The widgets are made by rebuild(),
// which runs once here and then whenever shape() gives another string than the one stored.
SceneModelInputsView::SceneModelInputsView(SceneDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("sceneModelInputs"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(9);
    connect(&m_model, &SceneDetailModel::changed, this, [this] {
        // A rebuild reads the native audio switch from the model itself, so the switch needs
        // separate care only when the shape is unchanged.
        if (shape() != m_shape)
            rebuild();
        else if (m_nativeAudio && m_nativeAudio->isChecked() != m_model.modelInputs().nativeAudio) {
            // Without the blocker setChecked would emit toggled and send the value straight back
            // to the model.
            const QSignalBlocker block(m_nativeAudio);
            m_nativeAudio->setChecked(m_model.modelInputs().nativeAudio);
        }
        // Runs after a rebuild too, because the role buttons are then new and start out enabled.
        // One file choice at a time: while it is open, all role buttons are off.
        const bool free = !m_model.choosingInput();
        for (TessaryButton *button : m_roleButtons)
            button->setEnabled(free);
    });
    rebuild();
}

// What the controls are made of: the tool's offer and the files given; a name typed or the switch changes none.
QString SceneModelInputsView::shape() const
{
    QStringList parts;
    const std::optional<VideoToolCapabilities> capabilities = m_model.selectedVideoCapabilities();
    if (capabilities) {
        for (const ReferenceRole role : sceneInputRoles(capabilities))
            parts.append(rawValue(role));
        // The four offers become digits. A tool with elements, no element videos, voice samples
        // and native audio gives "e10v1a1", so a change in one offer alone changes the shape.
        parts.append(QStringLiteral("e%1%2v%3a%4").arg(capabilities->supportsElements).arg(capabilities->supportsElementVideos)
                         .arg(capabilities->supportsVoiceReferences).arg(capabilities->supportsNativeAudio));
    }
    const SceneModelInputs &inputs = m_model.modelInputs();
    // The sign says whether the tool uses the file. Switching tools can leave the files as they
    // are and still flip a sign, and the rebuild that follows updates the "Not used by this model"
    // mark.
    for (const ReferenceAsset &reference : inputs.references)
        parts.append(reference.id.toString() + (sceneInputUnused(reference, capabilities) ? u'-' : u'+'));
    // The element's name is left out because its field reports each keystroke; counting it would
    // rebuild the view and take away the field being typed in.
    for (const KlingElementDraft &element : inputs.elements) {
        parts.append(element.id.toString());
        for (const ReferenceAsset &reference : element.references)
            parts.append(reference.id.toString());
    }
    for (const ReferenceAsset &voice : inputs.voices)
        parts.append(voice.id.toString());
    // The sentence itself is part of the shape, so the note below the inputs is made anew when its
    // wording changes and goes when nothing is refused.
    parts.append(m_model.untakenInputs().value_or(QString()));
    return parts.join(u'|');
}

void SceneModelInputsView::rebuild()
{
    // Stored before the widgets are made, so the next changed signal compares with the state this
    // build was made from.
    m_shape = shape();
    emptyLayout(m_column);
    // These lists and pointers refer to widgets that were in the emptied layout, so they are
    // cleared before new ones are made. A control the current tool does not offer stays null, and
    // the changed handler relies on that for the native audio switch.
    m_roleButtons.clear();
    m_referenceChips.clear();
    m_unusedMarks.clear();
    m_elementNames.clear();
    m_voiceChips.clear();
    m_addElement = nullptr;
    m_addVoice = nullptr;
    m_nativeAudio = nullptr;
    m_untaken = nullptr;

    const std::optional<VideoToolCapabilities> capabilities = m_model.selectedVideoCapabilities();
    const SceneModelInputs &inputs = m_model.modelInputs();
    const std::vector<ReferenceRole> roles = sceneInputRoles(capabilities);
    // Files kept from another tool still show, so they can be removed.
    if (!roles.empty() || !inputs.references.empty()) {
        auto *block = new QWidget(this);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        auto *heading = inputHeading(sectionText("Inputs for this model"), block);
        heading->setForegroundRole(QPalette::PlaceholderText);
        blockColumn->addWidget(heading);
        if (!roles.empty()) {
            auto *buttons = new ScrollingRow(7, block);
            for (const ReferenceRole role : roles) {
                auto *button = actionButton(ButtonKind::secondary, rawValue(role), symbolName(role), buttons->inner());
                button->setObjectName(QStringLiteral("sceneInputRole"));
                button->setProperty("role", rawValue(role));
                // The role is captured by value because the loop variable is gone long before the
                // click.
                connect(button, &QPushButton::clicked, this, [this, role] { runTask(m_model.addVideoReference(role)); });
                buttons->add(button);
                m_roleButtons.append(button);
            }
            buttons->fit();
            blockColumn->addWidget(buttons);
        }
        if (!inputs.references.empty()) {
            auto *chips = new ScrollingRow(8, block);
            for (const ReferenceAsset &reference : inputs.references) {
                auto *holder = new QWidget(chips->inner());
                auto *holderColumn = new QVBoxLayout(holder);
                holderColumn->setContentsMargins(0, 0, 0, 0);
                holderColumn->setSpacing(2);
                auto *chip = new StoryboardReferenceChip(reference, holder);
                // The handler keeps a copy of the id, not of the loop's reference: that refers
                // into the model's list, which can change before the chip is removed.
                connect(chip, &StoryboardReferenceChip::removeRequested, this,
                    [this, id = reference.id] { m_model.removeVideoReference(id); });
                holderColumn->addWidget(chip);
                // The mark is made for each file and shown only where it applies, so m_unusedMarks
                // and m_referenceChips have the same length and order.
                auto *unused = noteLabel(sectionText("Not used by this model"), holder);
                unused->setObjectName(QStringLiteral("sceneInputUnused"));
                // Kept on one line: the row can scroll sideways, while its height is set once by
                // fit() and would not follow a wrapped text.
                unused->setWordWrap(false);
                unused->setVisible(sceneInputUnused(reference, capabilities));
                holderColumn->addWidget(unused);
                chips->add(holder);
                m_referenceChips.append(chip);
                m_unusedMarks.append(unused);
            }
            chips->fit();
            blockColumn->addWidget(chips);
        }
        m_column->addWidget(block);
    }

    // Elements and voice samples kept from a tool that took them show too, with their remove controls only.
    const bool elementsTaken = capabilities && capabilities->supportsElements;
    // elementsTaken is true only when capabilities holds a value, so the code below may read
    // through capabilities wherever it has tested this flag.
    if (elementsTaken || !inputs.elements.empty()) {
        auto *block = new QWidget(this);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(9);
        auto *header = new QHBoxLayout;
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(inputHeading(sectionText("Kling elements"), block));
        titles->addWidget(noteLabel(sectionText("Keep a person or object consistent across camera angles."), block));
        header->addLayout(titles, 1);
        if (elementsTaken) {
            m_addElement = actionButton(ButtonKind::secondary, sectionText("Add element"), QStringLiteral("plus"), block);
            m_addElement->setObjectName(QStringLiteral("sceneAddElement"));
            // With a maximum of 3 the button is on at 2 elements and off at 3. Adding or removing
            // an element changes the shape, so the rebuild works this out again.
            m_addElement->setEnabled(qint64(inputs.elements.size()) < capabilities->maximumElements);
            connect(m_addElement, &QPushButton::clicked, this, [this] { m_model.addKlingElement(); });
            header->addWidget(m_addElement, 0, Qt::AlignVCenter);
        }
        blockColumn->addLayout(header);
        for (const KlingElementDraft &element : inputs.elements) {
            auto *card = new SheetSurface(12, block);
            // Given as a function rather than a finished colour, so that the colour scheme is
            // looked up whenever the fill is asked for.
            card->setFill([] { return withOpacity(primaryColor(currentColorScheme()), 0.035); });
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(10, 10, 10, 10);
            cardColumn->setSpacing(8);
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *name = new QLineEdit(element.name, card);
            name->setObjectName(QStringLiteral("sceneElementName"));
            name->setPlaceholderText(sectionText("Element name"));
            // Connected after the field was created with its name, so building the card does not
            // report a change. The id is copied because the element may move in the list while the
            // field lives.
            connect(name, &QLineEdit::textChanged, this,
                [this, id = element.id](const QString &text) { m_model.setKlingElementName(id, text); });
            row->addWidget(name, 1);
            if (elementsTaken) {
                auto *angles = actionButton(ButtonKind::secondary, sectionText("Angles"), QStringLiteral("photo.stack"), card);
                connect(angles, &QPushButton::clicked, this,
                    [this, id = element.id] { runTask(m_model.addKlingElementFile(id, false)); });
                row->addWidget(angles);
            }
            if (elementsTaken && capabilities->supportsElementVideos) {
                // The same call serves both buttons; the flag tells them apart, true for a video
                // and false for angles.
                auto *video = actionButton(ButtonKind::secondary, sectionText("Video"), QStringLiteral("play.rectangle"), card);
                connect(video, &QPushButton::clicked, this,
                    [this, id = element.id] { runTask(m_model.addKlingElementFile(id, true)); });
                row->addWidget(video);
            }
            auto *remove = new TessaryButton(ButtonKind::quiet, card);
            remove->setIcon(symbolIcon(QStringLiteral("trash")));
            // The button shows only an icon, so this name is what a screen reader has to announce.
            remove->setAccessibleName(sectionText("Delete"));
            remove->setToolTip(sectionText("Delete"));
            connect(remove, &QPushButton::clicked, this, [this, id = element.id] { m_model.removeKlingElement(id); });
            row->addWidget(remove);
            cardColumn->addLayout(row);
            if (!element.references.empty()) {
                auto *chips = new ScrollingRow(8, card);
                for (const ReferenceAsset &reference : element.references) {
                    auto *chip = new StoryboardReferenceChip(reference, chips->inner());
                    // Both ids go along because the file belongs to an element: the first finds
                    // the element, the second the file within it.
                    connect(chip, &StoryboardReferenceChip::removeRequested, this,
                        [this, elementID = element.id, id = reference.id] { m_model.removeKlingElementFile(elementID, id); });
                    chips->add(chip);
                }
                chips->fit();
                cardColumn->addWidget(chips);
            }
            blockColumn->addWidget(card);
            m_elementNames.append(name);
        }
        m_column->addWidget(block);
    }

    // The same pattern as for elements: the add button depends on the tool, while samples already
    // given are listed either way and can be removed.
    const bool voicesTaken = capabilities && capabilities->supportsVoiceReferences;
    if (voicesTaken || !inputs.voices.empty()) {
        auto *block = new QWidget(this);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->addWidget(inputHeading(sectionText("Voice samples"), block), 1);
        if (voicesTaken) {
            m_addVoice = actionButton(ButtonKind::secondary, sectionText("Add sample"), QStringLiteral("waveform.badge.mic"), block);
            m_addVoice->setObjectName(QStringLiteral("sceneAddVoiceSample"));
            connect(m_addVoice, &QPushButton::clicked, this, [this] { runTask(m_model.addVoiceSample()); });
            header->addWidget(m_addVoice, 0, Qt::AlignVCenter);
        }
        blockColumn->addLayout(header);
        if (!inputs.voices.empty()) {
            auto *chips = new ScrollingRow(8, block);
            for (const ReferenceAsset &voice : inputs.voices) {
                auto *chip = new StoryboardReferenceChip(voice, chips->inner());
                connect(chip, &StoryboardReferenceChip::removeRequested, this,
                    [this, id = voice.id] { m_model.removeVoiceSample(id); });
                chips->add(chip);
                m_voiceChips.append(chip);
            }
            chips->fit();
            blockColumn->addWidget(chips);
        }
        m_column->addWidget(block);
    }

    if (capabilities && capabilities->supportsNativeAudio) {
        m_nativeAudio = new QCheckBox(sectionText("Generate native audio with this video"), this);
        m_nativeAudio->setObjectName(QStringLiteral("sceneNativeAudio"));
        m_nativeAudio->setFont(uiFont(11));
        // Set before the connection below, so that building the view writes nothing to the model.
        m_nativeAudio->setChecked(inputs.nativeAudio);
        connect(m_nativeAudio, &QCheckBox::toggled, this, [this](bool on) { m_model.setNativeAudio(on); });
        m_column->addWidget(m_nativeAudio);
    }
    // What the tool cannot take of them, said under them: the clip does not start until it is removed.
    if (const std::optional<QString> untaken = m_model.untakenInputs()) {
        m_untaken = noteLabel(*untaken, this);
        m_untaken->setObjectName(QStringLiteral("sceneInputsUntaken"));
        m_untaken->setForegroundRole(QPalette::BrightText);
        m_column->addWidget(m_untaken);
    }
    // With nothing to show the whole view is hidden and so leaves its parent's layout; otherwise
    // its margins and the spacing around it would remain as a gap.
    setVisible(m_column->count() > 0);
}

// --- Content

SceneContentPage::SceneContentPage(SceneDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The cast, dialogue and reference sections are laid out once here. Later changes of cast and
    // dialogue come through sync(), which remakes only the rows or chips that no longer fit the
    // model.
    setObjectName(QStringLiteral("sceneContentPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(21);

    // Embedded, no cast widget is made and m_castFlow stays null; rebuildCast and sync test it
    // before they touch the cast.
    if (!model.isEmbedded()) {
        auto *cast = new QWidget(this);
        auto *castColumn = new QVBoxLayout(cast);
        castColumn->setContentsMargins(0, 0, 0, 0);
        castColumn->setSpacing(8);
        m_castHint = noteLabel(sectionText("Add characters to the project before assigning a cast."), cast);
        castColumn->addWidget(m_castHint);
        m_castGrid = new QWidget(cast);
        m_castGrid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        m_castFlow = new FlowLayout(8, m_castGrid);
        m_castFlow->setContentsMargins(0, 0, 0, 0);
        castColumn->addWidget(m_castGrid);
        m_castSection = tabSection(QStringLiteral("Cast"), cast, this);
        m_castSection->setObjectName(QStringLiteral("sceneCastSection"));
        column->addWidget(m_castSection);
    }

    auto *dialogue = new QWidget(this);
    auto *dialogueColumn = new QVBoxLayout(dialogue);
    dialogueColumn->setContentsMargins(0, 0, 0, 0);
    dialogueColumn->setSpacing(8);
    // The rows have a layout of their own above the add button, so rebuildDialogue can empty it
    // and leave the button alone.
    m_dialogueRows = new QVBoxLayout;
    m_dialogueRows->setSpacing(8);
    dialogueColumn->addLayout(m_dialogueRows);
    m_addLine = actionButton(ButtonKind::secondary, sectionText("Add dialogue line"), QStringLiteral("plus"), dialogue);
    m_addLine->setObjectName(QStringLiteral("sceneAddDialogueLine"));
    connect(m_addLine, &QPushButton::clicked, this, [this] {
        std::vector<StoryboardDialogueLine> lines = m_model.edits().dialogue;
        // The new line needs its own id from the start: sync compares ids to notice new rows, and
        // the remove button finds its line by id.
        lines.push_back(StoryboardDialogueLine{QUuid::createUuid(), QString(), QString()});
        m_model.setDialogue(std::move(lines));
        // The new line is the last one, so once sync has made its row the last speaker field is
        // the place to type. Both lists are filled together, so testing one covers the other.
        if (!m_lines.isEmpty())
            m_speakers.back()->setFocus(Qt::OtherFocusReason);
    });
    dialogueColumn->addWidget(m_addLine, 0, Qt::AlignLeft);
    column->addWidget(tabSection(QStringLiteral("Dialogue"), dialogue, this));

    auto *references = new QWidget(this);
    auto *referencesColumn = new QVBoxLayout(references);
    referencesColumn->setContentsMargins(0, 0, 0, 0);
    referencesColumn->setSpacing(8);
    auto *referencesRow = new QHBoxLayout;
    referencesRow->addWidget(noteLabel(
        sectionText("Choose reusable characters, locations, props and style anchors from the Vemaris library."),
        references), 1);
    // Read once, when the page is built. sync() does not touch this section, so the button's
    // wording and the chips below keep the names of that moment.
    const QStringList names = model.scene().referenceNames;
    m_references = actionButton(ButtonKind::secondary,
        sectionText(names.isEmpty() ? "Add references" : "Manage"), QStringLiteral("photo.stack"), references);
    m_references->setObjectName(QStringLiteral("sceneReferencesButton"));
    connect(m_references, &QPushButton::clicked, this, &SceneContentPage::referencesRequested);
    referencesRow->addWidget(m_references, 0, Qt::AlignVCenter);
    referencesColumn->addLayout(referencesRow);
    if (names.isEmpty()) {
        m_noReferences = noteLabel(sectionText("No library references attached to this scene."), references);
        referencesColumn->addWidget(m_noReferences);
    } else {
        auto *chips = new QWidget(references);
        chips->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto *flow = new FlowLayout(6, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &name : names) {
            auto *chip = new ChipButton(chips);
            chip->setTitle(name);
            chip->setPicture(symbolIcon(QStringLiteral("photo")));
            // These chips only show names and have no click handler, so they are kept out of the
            // keyboard's tab order.
            chip->setFocusPolicy(Qt::NoFocus);
            flow->addWidget(chip);
        }
        referencesColumn->addWidget(chips);
    }
    column->addWidget(tabSection(QStringLiteral("Scene references"), references, this));
    column->addStretch(1);

    connect(&m_model, &SceneDetailModel::changed, this, &SceneContentPage::sync);
    // Order matters: rebuildCast makes bare chips with a name and an id, and sync then ticks them,
    // picks their icons and sets whether they can be used.
    rebuildCast();
    sync();
}

void SceneContentPage::rebuildCast()
{
    if (!m_castFlow)
        return;
    const std::vector<StoryboardCharacter> characters = m_model.characters();
    for (ChipButton *chip : m_castChips) {
        // Hidden at once but deleted only from the event loop, since a rebuild can be set off
        // while a chip's own click is still being handled.
        chip->hide();
        chip->deleteLater();
    }
    m_castChips.clear();
    m_castHint->setVisible(characters.empty());
    for (const StoryboardCharacter &character : characters) {
        auto *chip = new ChipButton(m_castGrid);
        chip->setObjectName(QStringLiteral("sceneCastChip"));
        chip->setTitle(character.name);
        chip->setCheckable(true);
        // sync() reads this property to find the character a chip stands for, so it does not
        // depend on the order of the chips.
        chip->setProperty("characterID", character.id);
        // The click changes a copy of the model's set and hands it back; the tick follows from the
        // model in sync(). It listens to clicked, which setChecked does not emit, so sync cannot
        // toggle the cast.
        connect(chip, &QAbstractButton::clicked, this, [this, id = character.id] {
            QSet<QString> cast = m_model.edits().castIDs;
            if (cast.contains(id))
                cast.remove(id);
            else
                cast.insert(id);
            m_model.setCastIDs(std::move(cast));
        });
        m_castFlow->addWidget(chip);
        m_castChips.append(chip);
    }
}

// Makes one row for each dialogue line and fills the three widget lists and m_shownLineIDs in
// step. sync() and writeDialogue() use one index for all of them, so a row must add to every list.
void SceneContentPage::rebuildDialogue()
{
    emptyLayout(m_dialogueRows);
    m_speakers.clear();
    m_lines.clear();
    m_removes.clear();
    m_shownLineIDs.clear();
    for (const StoryboardDialogueLine &line : m_model.edits().dialogue) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The fields get their texts as they are created, before their signals are connected, so
        // building a row does not write to the model.
        auto *speaker = new QLineEdit(line.speaker, row);
        speaker->setObjectName(QStringLiteral("sceneDialogueSpeaker"));
        speaker->setPlaceholderText(sectionText("Speaker"));
        speaker->setFixedWidth(125);
        auto *text = new QLineEdit(line.text, row);
        text->setObjectName(QStringLiteral("sceneDialogueLine"));
        text->setPlaceholderText(sectionText("Line"));
        auto *remove = new TessaryButton(ButtonKind::quiet, row);
        remove->setIcon(symbolIcon(QStringLiteral("xmark")));
        remove->setAccessibleName(sectionText("Remove line"));
        remove->setToolTip(sectionText("Remove line"));
        layout->addWidget(speaker);
        layout->addWidget(text, 1);
        layout->addWidget(remove);
        // Both fields report to one slot that takes no argument; it reads all rows again rather
        // than working out which field sent the change.
        for (QLineEdit *field : {speaker, text})
            connect(field, &QLineEdit::textChanged, this, &SceneContentPage::writeDialogue);
        connect(remove, &QPushButton::clicked, this, [this, id = line.id] {
            std::vector<StoryboardDialogueLine> lines = m_model.edits().dialogue;
            // The line is found by its id. A row number remembered here would point at the wrong
            // line after an earlier row is removed.
            std::erase_if(lines, [&id](const StoryboardDialogueLine &each) { return each.id == id; });
            m_model.setDialogue(std::move(lines));
        });
        m_dialogueRows->addWidget(row);
        m_speakers.append(speaker);
        m_lines.append(text);
        m_removes.append(remove);
        // sync() compares this list with the model's lines to decide whether the rows still fit.
        m_shownLineIDs.append(line.id.toString());
    }
}

void SceneContentPage::writeDialogue()
{
    // Starts from the model's lines so that ids are kept; only speaker and text are replaced. A
    // list made from the fields alone would have new ids and force the rows to be rebuilt on each
    // keystroke.
    std::vector<StoryboardDialogueLine> lines = m_model.edits().dialogue;
    // Bounded by both counts, so that a moment when model and rows differ in length cannot read
    // past either list. Lines without a row keep their texts.
    for (std::size_t index = 0; index < lines.size() && index < std::size_t(m_lines.size()); ++index) {
        lines[index].speaker = m_speakers[qsizetype(index)]->text();
        lines[index].text = m_lines[qsizetype(index)]->text();
    }
    m_model.setDialogue(std::move(lines));
}

// Brings the page in line with the model after each change. Rows and chips are remade first where
// needed, and only then are texts, ticks and enabled states written, because these go by index or
// by chip.
void SceneContentPage::sync()
{
    const SceneEdits &edits = m_model.edits();
    // Nothing can be edited before the details are loaded, or while a save is running.
    const bool editable = m_model.detailsLoaded() && !m_model.saving();
    // Order counts as well: the same ids in another order are a different list, and the rows are
    // made again.
    QStringList ids;
    for (const StoryboardDialogueLine &line : edits.dialogue)
        ids.append(line.id.toString());
    // Rows are made again only when lines come or go: typing keeps its field and cursor.
    if (ids != m_shownLineIDs)
        rebuildDialogue();
    for (qsizetype index = 0; index < m_lines.size(); ++index) {
        // The ids were matched above, so row and line with the same index belong together and the
        // index is within the dialogue.
        const StoryboardDialogueLine &line = edits.dialogue[std::size_t(index)];
        // Quietly: a row's write-back would send its other field's text before that is brought up to date.
        if (m_speakers[index]->text() != line.speaker) {
            const QSignalBlocker quiet(m_speakers[index]);
            m_speakers[index]->setText(line.speaker);
        }
        // Written only when different: setText puts the cursor at the end, which would disturb
        // typing in the middle of a line.
        if (m_lines[index]->text() != line.text) {
            const QSignalBlocker quiet(m_lines[index]);
            m_lines[index]->setText(line.text);
        }
        m_speakers[index]->setEnabled(editable);
        m_lines[index]->setEnabled(editable);
        m_removes[index]->setEnabled(editable);
    }
    m_addLine->setEnabled(editable);
    if (m_castFlow && m_castChips.size() != qsizetype(m_model.characters().size()))
        rebuildCast();
    for (ChipButton *chip : m_castChips) {
        const bool cast = edits.castIDs.contains(chip->property("characterID").toString());
        // The tick is display only here, so the chip stays silent while the model's value is put
        // in.
        const QSignalBlocker block(chip);
        chip->setChecked(cast);
        chip->setPicture(symbolIcon(cast ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle")));
        chip->setEnabled(editable);
    }
}

// --- Media

SceneMediaPage::SceneMediaPage(SceneDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // Frame and motion share their building code through addPromptAndSource and addStartButtons,
    // with a flag for the clip. Both sections must be complete before the closing sync(), which
    // uses their widgets without testing most of them for null.
    setObjectName(QStringLiteral("sceneMediaPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(21);
    // Embedded, the frame prompt's length sets the height of both editors, measured once as the
    // page is built. Three short lines count as the minimum of 5 rows and give 98; the sheet uses
    // 118 regardless of the text.
    const int editorHeight = model.isEmbedded() ? int(promptEditorHeight(model.edits().imagePrompt)) : 118;

    // Frame.
    auto *frame = new QWidget(this);
    auto *frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(6);
    addPromptAndSource(false, editorHeight, frameColumn, frame);
    addStartButtons(false, frameColumn, frame);
    m_frameVersions = new SceneVersionStrip(model, false, frame);
    frameColumn->addWidget(m_frameVersions);
    column->addWidget(tabSection(QStringLiteral("Frame"), frame, this));

    // Motion.
    auto *motion = new QWidget(this);
    auto *motionColumn = new QVBoxLayout(motion);
    motionColumn->setContentsMargins(0, 0, 0, 0);
    motionColumn->setSpacing(6);
    addPromptAndSource(true, editorHeight, motionColumn, motion);
    // Sits between the model picker and the start buttons: which inputs appear depends on the
    // model chosen above, and they belong to the clip started below.
    m_inputs = new SceneModelInputsView(model, motion);
    motionColumn->addWidget(m_inputs);
    addStartButtons(true, motionColumn, motion);
    // The wording is settled when the page is built, from whether the scene has cuts; sync()
    // updates only whether the button is visible.
    m_trim = actionButton(ButtonKind::secondary,
        sectionText(model.scene().cuts.empty() ? "Trim clip" : "Edit trim"), QStringLiteral("scissors"), motion);
    m_trim->setObjectName(QStringLiteral("sceneTrimClip"));
    m_trim->setVisible(model.canTrim());
    connect(m_trim, &QPushButton::clicked, this, &SceneMediaPage::trimRequested);
    motionColumn->addWidget(m_trim, 0, Qt::AlignLeft);
    m_clipVersions = new SceneVersionStrip(model, true, motion);
    motionColumn->addWidget(m_clipVersions);
    m_refusal = new QLabel(motion);
    m_refusal->setObjectName(QStringLiteral("sceneUploadRefusal"));
    m_refusal->setFont(uiFont(11));
    m_refusal->setWordWrap(true);
    m_refusal->setForegroundRole(QPalette::BrightText);
    motionColumn->addWidget(m_refusal);
    column->addWidget(tabSection(QStringLiteral("Motion"), motion, this));

    // Timing and source.
    auto *timing = new QWidget(this);
    auto *timingRow = new QHBoxLayout(timing);
    timingRow->setContentsMargins(0, 0, 0, 0);
    timingRow->setSpacing(12);
    m_duration = new QSpinBox(timing);
    m_duration->setObjectName(QStringLiteral("sceneDuration"));
    // A spin box starts with a range of 0 to 99 and would cut a duration of 120 down to 99. The
    // lower end is 0; sceneSave raises that to 1 when saving.
    m_duration->setRange(0, std::numeric_limits<int>::max());
    m_duration->setFixedSize(110, 38);
    m_duration->setAccessibleName(sectionText("Duration in seconds"));
    connect(m_duration, &QSpinBox::valueChanged, this, [this](int seconds) { m_model.setDuration(seconds); });
    timingRow->addWidget(captioned(sectionText("Duration in seconds"), m_duration, timing));
    m_videoInput = new ChipButton(timing);
    m_videoInput->setObjectName(QStringLiteral("sceneVideoInput"));
    m_videoInput->setMaximumWidth(250);
    // A function instead of a ready list, so the modes and the tick are read from the model at the
    // time the items are asked for.
    m_videoInput->setMenuItems([this] {
        QList<PopoverMenuItem> items;
        for (const QString &mode : m_model.videoInputModes()) {
            PopoverMenuItem item;
            // Only the title is made readable and translated; the action below hands the model the
            // mode as it came, such as "first_frame".
            item.title = mcp::clientText(videoInputModeName(mode).toUtf8().constData());
            item.checked = m_model.edits().referenceMode == mode;
            item.action = [this, mode] { m_model.setReferenceMode(mode); };
            items.append(item);
        }
        return items;
    });
    timingRow->addWidget(captioned(sectionText("Video input"), m_videoInput, timing));
    timingRow->addStretch(1);
    column->addWidget(tabSection(QStringLiteral("Timing & source"), timing, this));
    column->addStretch(1);

    connect(&m_model, &SceneDetailModel::changed, this, &SceneMediaPage::sync);
    sync();
}

// Builds the prompt editor and the model picker for the frame or, with `video`, for the clip, and
// leaves them in the matching members. Each flag value is used once, by the constructor.
void SceneMediaPage::addPromptAndSource(bool video, int editorHeight, QVBoxLayout *column, QWidget *parent)
{
    // A reference to the member pointer itself, so the assignment below stores the new editor in
    // the right member without a second branch.
    LabeledTextEditor *&prompt = video ? m_videoPrompt : m_imagePrompt;
    prompt = new LabeledTextEditor(video ? sectionText("Video prompt") : sectionText("Image prompt"), editorHeight, parent);
    prompt->setObjectName(video ? QStringLiteral("sceneVideoPrompt") : QStringLiteral("sceneImagePrompt"));
    prompt->editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two setters have the same signature, so one pointer to a member function can stand for
    // either, and the connection is written once.
    const auto setPrompt = video ? &SceneDetailModel::setVideoPrompt : &SceneDetailModel::setImagePrompt;
    connect(prompt, &LabeledTextEditor::textChanged, this, [this, setPrompt](const QString &text) { (m_model.*setPrompt)(text); });
    column->addWidget(prompt);
    StoryboardSourcePicker *&source = video ? m_videoSource : m_imageSource;
    source = video ? new StoryboardSourcePicker(QStringLiteral("Video model"), QStringLiteral("play.rectangle"), parent)
                   : new StoryboardSourcePicker(QStringLiteral("Image model"), QStringLiteral("photo"), parent);
    // Filled before the connection below, so a selection that changes while the list is set up is
    // not taken for the user's choice.
    source->setSources(video ? m_model.videoSources() : m_model.imageSources());
    const auto setSource = video ? &SceneDetailModel::setVideoSourceID : &SceneDetailModel::setImageSourceID;
    connect(source, &StoryboardSourcePicker::selectionChanged, this,
        [this, setSource](const QString &id) { (m_model.*setSource)(id); });
    column->addWidget(source);
}

// Builds the row of start buttons for the frame or the clip. Texts, visibility and enabled states
// that depend on a kept start are left to sync(), which the constructor calls at the end.
void SceneMediaPage::addStartButtons(bool video, QVBoxLayout *column, QWidget *parent)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    TessaryButton *&regenerate = video ? m_regenerateVideo : m_regenerateImage;
    // Created without a title, since it depends on the scene, the price and a kept start; sync()
    // writes it.
    regenerate = actionButton(ButtonKind::primary, QString(),
        video ? QStringLiteral("play.fill") : QStringLiteral("wand.and.stars"), parent);
    regenerate->setObjectName(video ? QStringLiteral("sceneRegenerateVideo") : QStringLiteral("sceneRegenerateFrame"));
    connect(regenerate, &QPushButton::clicked, this, [this, video] {
        // Over a kept start that is never sent again the button looks in My work: nothing is sent.
        if (m_model.startHeld(video) == HeldCallButton::lookInMyWork) {
            m_model.lookInMyWork(this);
            return;
        }
        // The model and the flag are passed as parameters because those are stored in the
        // coroutine's frame. Captures of this temporary lambda would be gone once the coroutine
        // first suspends.
        [](SceneDetailModel *model, bool clip) -> QCoro::Task<> { co_await model->saveAndGenerate(clip); }(&m_model, video);
    });
    TessaryButton *&upload = video ? m_uploadVideo : m_uploadImage;
    upload = actionButton(ButtonKind::secondary, video ? sectionText("Upload video") : sectionText("Upload image"),
        QStringLiteral("square.and.arrow.up"), parent);
    upload->setObjectName(video ? QStringLiteral("sceneUploadVideo") : QStringLiteral("sceneUploadImage"));
    const StoryboardMediaType kind = video ? StoryboardMediaType::video : StoryboardMediaType::image;
    connect(upload, &QPushButton::clicked, this, [this, kind] {
        [](SceneDetailModel *model, StoryboardMediaType media) -> QCoro::Task<> { co_await model->upload(media); }(&m_model, kind);
    });
    TessaryButton *&another = video ? m_makeAnotherVideo : m_makeAnotherImage;
    another = new TessaryButton(ButtonKind::quiet, sectionText("Make another · charged again"), parent);
    another->setObjectName(video ? QStringLiteral("sceneMakeAnotherVideo") : QStringLiteral("sceneMakeAnotherFrame"));
    connect(another, &QPushButton::clicked, this, [this, video] { m_model.makeAnotherStart(video); });
    TessaryButton *&putAway = video ? m_putAwayVideo : m_putAwayImage;
    putAway = new TessaryButton(ButtonKind::quiet, sectionText("Put away"), parent);
    putAway->setObjectName(video ? QStringLiteral("scenePutAwayVideo") : QStringLiteral("scenePutAwayFrame"));
    putAway->setToolTip(sectionText(putAwayHelpText()));
    connect(putAway, &QPushButton::clicked, this, [this, video] { m_model.putAwayStart(video); });
    // The order on screen differs from the order of creation: the two buttons for a kept start
    // stand next to the start button, and upload comes last.
    buttons->addWidget(regenerate);
    buttons->addWidget(another);
    buttons->addWidget(putAway);
    buttons->addWidget(upload);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// Writes the model's state into every control of the page. Kept starts change what the start
// buttons mean, so each button's text, tip and enabled state are worked out together for frame and
// clip.
void SceneMediaPage::sync()
{
    const SceneEdits &edits = m_model.edits();
    const bool editable = m_model.detailsLoaded() && !m_model.saving();
    m_imagePrompt->setText(edits.imagePrompt);
    m_videoPrompt->setText(edits.videoPrompt);
    // Read only rather than disabled, so the prompt can still be selected and copied while it is
    // locked.
    m_imagePrompt->editor()->setReadOnly(!editable);
    m_videoPrompt->editor()->setReadOnly(!editable);
    // The picker is told what the model has settled on; with no source chosen it gets an empty id.
    m_imageSource->setSelection(m_model.selectedImageSource() ? m_model.selectedImageSource()->identity() : QString());
    m_videoSource->setSelection(m_model.selectedVideoSource() ? m_model.selectedVideoSource()->identity() : QString());
    const StoryboardScene &scene = m_model.scene();
    for (const bool video : {false, true}) {
        TessaryButton *button = video ? m_regenerateVideo : m_regenerateImage;
        const std::optional<double> cost = video ? m_model.videoCost() : m_model.imageCost();
        const bool loading = video ? m_model.videoPriceLoading() : m_model.imagePriceLoading();
        // A start whose answer was lost is kept: the button asks for it again, charging nothing new.
        const bool kept = m_model.startKept(video);
        // The price belongs to the second branch alone: a kept start shows just its title, a new
        // one shows "Generate frame" or the like followed by the price.
        button->setText(kept ? sectionText(heldCallButtonTitle(m_model.startHeld(video))) : sectionText(sceneRegenerateTitle(video, scene)) + storyboardPriceSuffix(cost, loading));
        const SceneRegenerateBlock block = m_model.regenerateBlock(video);
        // For a kept start the reasons in `block` do not count, because nothing new is made from
        // the prompt: the button can work even with a blank prompt or no model.
        button->setEnabled(kept ? m_model.canCheckAgainStart(video) : block == SceneRegenerateBlock::none);
        // untakenInputs takes the model's sentence, which can name the file; the other reasons
        // have fixed sentences. A kept start gets no tip, since the reason would not be why its
        // button is off.
        button->setToolTip(kept ? QString()
                : block == SceneRegenerateBlock::untakenInputs ? m_model.untakenInputs().value_or(QString())
                                                                : blockTip(block));
        TessaryButton *another = video ? m_makeAnotherVideo : m_makeAnotherImage;
        // Offered for any kept start, as the main button then repeats the old one and a new start
        // needs a button of its own.
        another->setVisible(kept);
        another->setEnabled(m_model.canCheckAgainStart(video));
        if (TessaryButton *putAway = video ? m_putAwayVideo : m_putAwayImage) {
            // Narrower than the button above: it shows only for a kept start whose main button
            // leads to My work, not for one that can be asked for again.
            putAway->setVisible(m_model.startHeld(video) == HeldCallButton::lookInMyWork);
            putAway->setEnabled(m_model.canCheckAgainStart(video));
        }
    }
    // Uploads depend only on an upload of the same medium already running. They stay on while
    // texts are locked, and a picture on its way does not block the video button.
    m_uploadImage->setEnabled(!m_model.uploading(StoryboardMediaType::image));
    m_uploadVideo->setEnabled(!m_model.uploading(StoryboardMediaType::video));
    m_trim->setVisible(m_model.canTrim());
    // Always in the layout (empty, it takes no room): a wrapped line makes the page's height follow its width as the
    // other tabs' pages do, and the inspector's scroll area, which sizes its contents by that height when any page
    // has one, then gives this page all of its height.
    m_refusal->setText(m_model.uploadRefusal().value_or(QString()));
    {
        const QSignalBlocker block(m_duration);
        // The model counts in 64 bits and the spin box in int, so the value is brought into range
        // for display: -3 shows as 0 and 5000000000 as 2147483647. Signals are blocked, so the
        // model keeps its own number.
        const qint64 seconds = std::clamp<qint64>(edits.duration, 0, std::numeric_limits<int>::max());
        if (m_duration->value() != seconds)
            m_duration->setValue(int(seconds));
    }
    m_duration->setEnabled(editable);
    // No mode is shown as "Auto" without writing it into the edits, which would make the scene
    // look changed.
    const QString mode = edits.referenceMode.isEmpty() ? QStringLiteral("auto") : edits.referenceMode;
    m_videoInput->setTitle(mcp::clientText(videoInputModeName(mode).toUtf8().constData()));
    m_videoInput->setEnabled(editable);
}

// --- Audio

namespace {

QLabel *tabLabel(const QString &content, qreal size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(size, weight));
    return label;
}

void paintText(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    // WindowText is the role a label draws its text with. The change is made on a copy of the
    // label's palette, so its other colours stay.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The card at the top of an audio panel: a symbol on a tinted square, a title and its explanation.
SheetSurface *explanationCard(const QString &symbol, const QColor &tint, const QString &title, const QString &body,
    QLabel *&titleLabel, QWidget *parent)
{
    auto *card = new SheetSurface(13, parent);
    card->setFill([] { return withOpacity(primaryColor(currentColorScheme()), 0.035); });
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(13, 13, 13, 13);
    row->setSpacing(12);
    auto *tile = new SheetSurface(10, card);
    // The tint is captured by value because the fill can be asked for long after this function has
    // returned, when a reference to the argument would be dead.
    tile->setFill([tint] { return withOpacity(tint, 0.12); });
    tile->setFixedSize(38, 38);
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    auto *mark = new QLabel(tile);
    mark->setPixmap(symbolIcon(symbol).pixmap(17, 17));
    mark->setAlignment(Qt::AlignCenter);
    tileRow->addWidget(mark);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Handed back through the reference parameter, so the page can keep the title while the card
    // itself is just put into the layout.
    titleLabel = tabLabel(title, 12, QFont::DemiBold, card);
    auto *explanation = noteLabel(body, card);
    texts->addWidget(titleLabel);
    texts->addWidget(explanation);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

SceneAudioPage::SceneAudioPage(SceneDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_column(new QVBoxLayout(this))
{
    // Unlike the other two pages this one has no lasting widgets: its contents depend on the audio
    // mode, so rebuild() makes the whole panel and sync() sets the states that can change without
    // a new shape.
    setObjectName(QStringLiteral("sceneAudioPage"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(11);
    connect(&m_model, &SceneDetailModel::changed, this, [this] {
        // sync() follows in either case, because a fresh panel comes without the model's tick, the
        // selected speech model or the enabled states.
        if (shape() != m_shape)
            rebuild();
        sync();
    });
    rebuild();
    sync();
}

// What the panel is made of: the mode, the spoken lines, the voice and the speech model.
QString SceneAudioPage::shape() const
{
    QStringList parts{QString::number(int(m_model.audioMode()))};
    // Control characters separate the parts, as they are not expected in typed text. Joined
    // directly, speaker "AB" with "C" and speaker "A" with "BC" would both read "ABC" and hide a
    // change.
    for (const StoryboardDialogueLine &line : m_model.spokenLines())
        parts.append(line.speaker + u'\x1f' + line.text);
    const std::optional<StoryboardCharacter> voice = m_model.voiceCharacter();
    // An empty id stands in for no voice, so the speech model's id always comes at the same place
    // after it.
    parts.append(voice ? voice->id : QString());
    const std::optional<GenerationSourceOption> speech = m_model.selectedSpeechSource();
    parts.append(speech ? speech->identity() : QString());
    return parts.join(u'\x1e');
}

// Stacks heading, explanation card, spoken lines and controls. Two switches over the same mode
// surround the list of lines, which is the same in all modes and so is written once between them.
void SceneAudioPage::rebuild()
{
    m_shape = shape();
    emptyLayout(m_column);
    m_speakers.clear();
    // Each mode makes only some of these controls. The others stay null, and sync() tests for that
    // before using them.
    m_speechSource = nullptr;
    m_voiceName = nullptr;
    m_voiceover = nullptr;
    m_upload = nullptr;
    m_ownAudio = nullptr;
    m_hint = nullptr;

    const StoryboardScene &scene = m_model.scene();
    const SceneAudioMode mode = m_model.audioMode();
    const std::vector<StoryboardDialogueLine> spoken = m_model.spokenLines();
    // The mode goes before the audio file: "Voiceover ready" appears only when the scene is
    // neither on clip sound nor on the master track.
    const char *heading = mode == SceneAudioMode::clipSound ? "Clip sound"
        : mode == SceneAudioMode::masterTrack               ? "Master voice track"
        : scene.hasAudio                                    ? "Voiceover ready"
                                                            : "Voiceover";
    m_heading = tabLabel(sectionText(heading), 12, QFont::DemiBold, this);
    m_heading->setObjectName(QStringLiteral("sceneAudioHeading"));
    m_column->addWidget(m_heading);

    const QString voiceBody = sectionText("The written lines below are rendered with the voices selected on the character "
                                          "and narrator cards. Voice IDs stay out of the scene editor.");
    switch (mode) {
    case SceneAudioMode::masterTrack:
        m_column->addWidget(explanationCard(QStringLiteral("waveform.path.ecg"), namedColor(NamedColor::appMint),
            sectionText("This scene follows the master narration"),
            sectionText("Voice-first projects create one continuous performance for the whole film. Scene timing is cut "
                        "from that master track, so there is no separate voice generator here."),
            m_cardTitle, this));
        break;
    case SceneAudioMode::clipSound:
        m_column->addWidget(explanationCard(QStringLiteral("video.badge.waveform"),
            withOpacity(namedColor(NamedColor::systemBlue), 0.9), sectionText("Sound is created with the video"),
            sectionText("The video model uses the scene dialogue and each character's voice direction. A separate TTS "
                        "voice is not selected for this scene."),
            m_cardTitle, this));
        m_ownAudio = new QCheckBox(sectionText("Use this clip's sound in the final film"), this);
        m_ownAudio->setObjectName(QStringLiteral("sceneOwnAudio"));
        m_ownAudio->setFont(uiFont(11, QFont::Medium));
        // The box is connected before it has its value. sync() runs after each rebuild and ticks
        // it with signals blocked, so the first value is not sent to the model.
        connect(m_ownAudio, &QCheckBox::toggled, this, [this](bool on) { m_model.setOwnAudio(on); });
        m_column->addWidget(m_ownAudio);
        break;
    case SceneAudioMode::voiceTrack:
        m_column->addWidget(scene.hasAudio
                ? explanationCard(QStringLiteral("checkmark.waveform"), namedColor(NamedColor::appMint),
                      sectionText("This scene has a voiceover"), voiceBody, m_cardTitle, this)
                : explanationCard(QStringLiteral("person.wave.2"), namedColor(NamedColor::appCoral),
                      sectionText("Dialogue becomes the voice track"), voiceBody, m_cardTitle, this));
        break;
    }

    // The spoken lines, read only.
    auto *summary = new SheetSurface(12, this);
    summary->setFill([] { return withOpacity(primaryColor(currentColorScheme()), 0.035); });
    summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *lines = new QVBoxLayout(summary);
    lines->setContentsMargins(13, 13, 13, 13);
    lines->setSpacing(9);
    auto *top = new QHBoxLayout;
    top->addWidget(tabLabel(sectionText("Dialogue"), 10, QFont::DemiBold, summary));
    top->addStretch(1);
    // The format is translated before the number goes in, so one text entry covers every count; 3
    // lines read "3 lines" in English.
    m_lineCount = tabLabel(mcp::fillFormat(sectionText("%lld lines"), {QString::number(spoken.size())}), 10,
        QFont::Medium, summary);
    m_lineCount->setObjectName(QStringLiteral("sceneSpokenLineCount"));
    m_lineCount->setForegroundRole(QPalette::PlaceholderText);
    top->addWidget(m_lineCount);
    lines->addLayout(top);
    if (spoken.empty()) {
        auto *none = noteLabel(sectionText("No spoken lines in this scene"), summary);
        none->setContentsMargins(0, 5, 0, 5);
        lines->addWidget(none);
    }
    for (std::size_t index = 0; index < spoken.size(); ++index) {
        const StoryboardDialogueLine &line = spoken[index];
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *speaker = tabLabel(speakerLabel(line.speaker), 10, QFont::Bold, summary);
        // The same width for each speaker makes the spoken texts start at one left edge.
        speaker->setFixedWidth(92);
        // The colour tells the narrator, in purple, from the characters, in coral.
        paintText(speaker, speaksAsNarrator(line.speaker) ? withOpacity(namedColor(NamedColor::studioPurple), 0.9)
                                                           : namedColor(NamedColor::appCoral));
        row->addWidget(speaker, 0, Qt::AlignTop);
        auto *said = tabLabel(line.text, 10, QFont::Normal, summary);
        said->setWordWrap(true);
        row->addWidget(said, 1);
        lines->addLayout(row);
        m_speakers.append(speaker);
        // Dividers go between lines, not after the last: 3 lines get 2.
        if (index + 1 < spoken.size()) {
            lines->addWidget(makeDivider(summary));
        }
    }
    m_column->addWidget(summary);

    switch (mode) {
    case SceneAudioMode::masterTrack:
        m_column->addWidget(noteLabel(sectionText("Edit the words in Content. The master voice and timing are managed "
                                                  "for the whole storyboard, not scene by scene."), this));
        break;
    case SceneAudioMode::clipSound:
        m_column->addWidget(noteLabel(sectionText("Change a character's delivery in Cast & continuity. After the film is "
                                                  "assembled, the Voices step can replace speakers across the finished cut."),
            this));
        break;
    case SceneAudioMode::voiceTrack: {
        // Without a spoken line there is nothing to render, so the hint takes the place of the
        // model picker and m_speechSource stays null.
        if (spoken.empty()) {
            m_hint = tabLabel(sectionText("Add a dialogue or narration line in Content before generating audio."), 10,
                QFont::Medium, this);
            m_hint->setWordWrap(true);
            paintText(m_hint, namedColor(NamedColor::systemYellow));
            m_column->addWidget(m_hint);
        } else {
            m_speechSource = new StoryboardSourcePicker(QStringLiteral("Voice model"), QStringLiteral("waveform.badge.mic"), this);
            m_speechSource->setObjectName(QStringLiteral("sceneSpeechSource"));
            // Filled before the connection, so setting up the list is not reported to the model as
            // a choice.
            m_speechSource->setSources(m_model.speechSources());
            connect(m_speechSource, &StoryboardSourcePicker::selectionChanged, this,
                [this](const QString &id) { m_model.setSpeechSourceID(id); });
            m_column->addWidget(m_speechSource);
            if (const std::optional<StoryboardCharacter> voice = m_model.voiceCharacter()) {
                auto *row = new SheetSurface(9, this);
                row->setFill([] { return withOpacity(primaryColor(currentColorScheme()), 0.04); });
                row->setFixedHeight(45);
                auto *layout = new QHBoxLayout(row);
                layout->setContentsMargins(12, 0, 12, 0);
                layout->setSpacing(8);
                auto *mark = new QLabel(row);
                mark->setPixmap(symbolIcon(QStringLiteral("person.crop.circle")).pixmap(16, 16));
                layout->addWidget(mark);
                auto *names = new QVBoxLayout;
                names->setSpacing(2);
                names->addWidget(tabLabel(voice->name, 10, QFont::DemiBold, row));
                // Trimmed first, so that a voice name made of blanks also falls back to "Character
                // voice".
                const QString voiceName = voice->voiceName.trimmed();
                m_voiceName = noteLabel(voiceName.isEmpty() ? sectionText("Character voice") : voiceName, row);
                m_voiceName->setObjectName(QStringLiteral("sceneVoiceName"));
                names->addWidget(m_voiceName);
                layout->addLayout(names, 1);
                auto *provider = tabLabel(voiceProviderLabel(voice->voiceProvider), 10, QFont::Bold, row);
                provider->setForegroundRole(QPalette::PlaceholderText);
                layout->addWidget(provider);
                m_column->addWidget(row);
            }
        }
        // The buttons are made with or without spoken lines: a finished track can be uploaded even
        // where there is nothing to generate.
        auto *actions = new QHBoxLayout;
        actions->setSpacing(9);
        m_voiceover = actionButton(ButtonKind::primary,
            sectionText(scene.hasAudio ? "Regenerate voiceover" : "Generate voiceover"), QStringLiteral("waveform.badge.mic"), this);
        m_voiceover->setObjectName(QStringLiteral("sceneVoiceoverButton"));
        connect(m_voiceover, &QPushButton::clicked, this, [this] { m_model.generateVoiceover(); });
        m_upload = actionButton(ButtonKind::secondary, sectionText(scene.hasAudio ? "Replace audio" : "Upload audio"),
            QStringLiteral("square.and.arrow.up"), this);
        m_upload->setObjectName(QStringLiteral("sceneUploadAudio"));
        connect(m_upload, &QPushButton::clicked, this, [this] {
            runTask(m_model.upload(StoryboardMediaType::audio));
        });
        actions->addWidget(m_voiceover);
        actions->addWidget(m_upload);
        actions->addStretch(1);
        auto *holder = new QWidget(this);
        holder->setLayout(actions);
        actions->setContentsMargins(0, 0, 0, 0);
        m_column->addWidget(holder);
        // Applies only when there are lines, so it never meets the hint for a scene without any,
        // and m_hint is set at most once in a build.
        if (!spoken.empty() && !m_model.selectedSpeechSource()) {
            m_hint = noteLabel(sectionText("Connect a speech service to render this voiceover, or upload a finished track."), this);
            m_column->addWidget(m_hint);
        }
        break;
    }
    }
    m_column->addStretch(1);
}

// Sets what can change while the panel keeps its shape. Each control is tested first because the
// current mode may not have made it.
void SceneAudioPage::sync()
{
    const bool editable = m_model.detailsLoaded() && !m_model.saving();
    if (m_ownAudio) {
        // Keeps the model's value from coming back as a user's toggle.
        const QSignalBlocker block(m_ownAudio);
        m_ownAudio->setChecked(m_model.edits().ownAudio);
        m_ownAudio->setEnabled(editable);
    }
    if (m_speechSource) {
        const std::optional<GenerationSourceOption> speech = m_model.selectedSpeechSource();
        m_speechSource->setSelection(speech ? speech->identity() : QString());
    }
    if (m_voiceover)
        m_voiceover->setEnabled(m_model.canGenerateVoiceover());
    // Goes by a running audio upload alone, not by `editable`, as for the picture and video
    // uploads.
    if (m_upload)
        m_upload->setEnabled(!m_model.uploading(StoryboardMediaType::audio));
}

// --- Versions

SceneVersionStrip::SceneVersionStrip(SceneDetailModel &model, bool clip, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_clip(clip)
{
    setObjectName(clip ? QStringLiteral("sceneClipVersions") : QStringLiteral("sceneFrameVersions"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The strip itself stays in the layout (with no height while empty), so that it is shown with its tab and reads.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The body carries the title, chips and failure text and is what rebuild() hides, so the strip
    // itself can still receive the show event that starts its first read.
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto *title = new QLabel(sectionText(clip ? "Clip versions" : "Frame versions"), m_body);
    title->setFont(uiFont(11));
    title->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(title);
    m_row = new QWidget(m_body);
    m_chipRow = new QHBoxLayout(m_row);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    column->addWidget(m_row);
    m_failure = new QLabel(m_body);
    m_failure->setObjectName(QStringLiteral("sceneVersionFailure"));
    m_failure->setFont(uiFont(10.5));
    m_failure->setWordWrap(true);
    QPalette salmon = m_failure->palette();
    salmon.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    m_failure->setPalette(salmon);
    column->addWidget(m_failure);
    // No versions have been read yet, so this first build leaves the body hidden.
    rebuild();
}

bool SceneVersionStrip::showsVersions() const
{
    // Asks for the body's own hidden flag rather than isVisible(), which would be false whenever
    // the tab around it is not on screen.
    return !m_body->isHidden();
}

void SceneVersionStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the tab is opened. The flag is set before the read starts,
    // so it starts once in the strip's life, whatever comes of it.
    if (!m_started) {
        m_started = true;
        runTask(load());
    }
}

// Reads the scene's details and turns them into the versions of this strip's medium. A failed read
// is treated as a read without an answer.
QCoro::Task<> SceneVersionStrip::load()
{
    const auto &read = m_model.services().sceneDetails;
    if (!read)
        co_return;
    // The strip can be deleted while the read is under way. The guarded pointer then turns null,
    // and the test after the wait ends the coroutine before it touches a member.
    const QPointer<SceneVersionStrip> self(this);
    std::optional<JSONValue::Object> detail;
    try {
        detail = co_await read(m_model.scene(), false);
    } catch (...) {
        detail.reset();
    }
    if (!self)
        co_return;
    m_versions = sceneVersions(detail, m_clip);
    m_loaded = true;
    rebuild();
}

// The address is taken by value: the rebuild below replaces the chip whose handler supplied it,
// and the coroutine needs the text until its end.
QCoro::Task<> SceneVersionStrip::choose(QString url)
{
    const auto chosen = std::find_if(m_versions.begin(), m_versions.end(),
        [&url](const SceneVersion &version) { return version.url == url; });
    const auto &select = m_model.services().selectSceneTake;
    const auto &read = m_model.services().sceneDetails;
    // Does nothing while another choice runs, for an address no longer in the list, for the
    // version already in use, or when either service is absent.
    if (m_choosing || chosen == m_versions.end() || chosen->current || !select || !read)
        co_return;
    const QPointer<SceneVersionStrip> self(this);
    // Set before the rebuild, which reads it to show "…" on this chip and to switch all chips off.
    // From here a second click ends at the test above.
    m_choosing = url;
    rebuild();
    std::optional<QString> failure;
    try {
        // The last argument is true for a frame and false for a clip, the reverse of m_clip.
        failure = co_await select(m_model.scene(), url, !m_clip);
    } catch (...) {
        // An exception gets a general sentence; a refusal from the service arrives as the returned
        // text. With neither, `failure` stays empty.
        failure = sectionText("The version could not be chosen.");
    }
    if (!self)
        co_return;
    // Also assigned after a success, where it is empty and so clears the sentence of an earlier
    // failed try.
    m_failureText = failure;
    // Read again whatever came of it: the strip shows what the service holds.
    std::optional<JSONValue::Object> detail;
    try {
        detail = co_await read(m_model.scene(), true);
    } catch (...) {
        detail.reset();
    }
    // The second wait needs its own test, as the strip may have gone since the first one.
    if (!self)
        co_return;
    m_versions = sceneVersions(detail, m_clip);
    // Cleared before the rebuild; otherwise the new chips would still be disabled and one would
    // keep its "…".
    m_choosing.reset();
    rebuild();
}

void SceneVersionStrip::rebuild()
{
    emptyLayout(m_chipRow);
    m_chips.clear();
    for (const SceneVersion &version : m_versions) {
        // An empty m_choosing equals no address, so without a running choice no chip is busy.
        const bool busy = m_choosing == version.url;
        auto *chip = new ChipButton(m_row);
        chip->setObjectName(QStringLiteral("sceneVersionChip"));
        chip->setTitle(busy ? QStringLiteral("…") : QStringLiteral("v%1").arg(version.number));
        chip->setToolTip(sectionText(version.current ? "In the film" : "Use this version · free"));
        // Joins the short title with the tip, for example "v2, Use this version · free", because
        // the number alone does not say what a click does.
        chip->setAccessibleName(chip->title() + QStringLiteral(", ") + chip->toolTip());
        chip->setProperty("current", version.current);
        if (version.current)
            chip->setColors(QColor(Qt::white), namedColor(NamedColor::appCoral));
        chip->setEnabled(!m_choosing);
        // The chip keeps its own copy of the address, as m_versions is replaced after each read.
        connect(chip, &QAbstractButton::clicked, this, [this, url = version.url] { runTask(choose(url)); });
        m_chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipRow->addStretch(1);
    m_failure->setText(m_failureText.value_or(QString()));
    m_failure->setVisible(m_failureText.has_value());
    // One version leaves nothing to choose, so the strip appears from two on.
    m_body->setVisible(m_versions.size() >= 2);
}

} // namespace tessary
