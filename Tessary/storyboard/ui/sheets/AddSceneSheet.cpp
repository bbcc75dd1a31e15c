/*
 * Builds the sheet that adds a scene and keeps its widgets in step with one shared AddSceneForm,
 * m_form. The widgets' slots write into the form first and then redraw what depends on it:
 * refreshCast for the cast chips, refreshDuration for the length row, rebuildLines for the
 * dialogue rows. formChanged decides from the form and the two prompt editors whether saving is
 * open. On saving, makeOperation turns the form into a self-contained request for
 * Services::insert, which Services::of ties to the model.
 */
#include "Tessary/storyboard/ui/sheets/AddSceneSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr QSize kSheetSize(600, 700);

// A caption of a section: 10 px semibold in the secondary colour.
QLabel *caption(const char *english, QWidget *parent)
{
    auto *label = new QLabel(sheetText(english), parent);
    label->setFont(uiFont(10, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A chosen chip is white on coral; the others take the chip's own look.
void showChosen(ChipButton *chip, bool chosen)
{
    // Passing std::nullopt for both colours takes back an earlier choice, so a chip can be
    // switched on and off any number of times.
    if (chosen)
        chip->setColors(QColor(Qt::white), StoryboardPalette::coral());
    else
        chip->setColors(std::nullopt, std::nullopt);
    // Colour alone tells a screen reader nothing, so the choice is also put into words, and
    // cleared again when the chip is no longer chosen.
    chip->setAccessibleDescription(chosen ? sheetText("Selected") : QString());
}

} // namespace

// The functions hold QPointers, which turn null when the object is destroyed. They may therefore
// outlive the storyboard objects: the cast is then empty, scene types count as unsupported and an
// insert reports false.
AddSceneSheet::Services AddSceneSheet::Services::of(AppModel &model)
{
    Services services;
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    const QPointer<StoryboardEditing> editing(StoryboardEditing::of(model));
    services.characters = [projects] {
        return projects ? projects->storyboardCharacters() : std::vector<StoryboardCharacter>{};
    };
    services.supportsSceneTypes = [editing] { return editing && editing->supportsSceneTypes(); };
    services.insert = [editing](AddSceneForm::InsertRequest request) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        // The request is this coroutine's own copy, so its fields can be moved out. They are
        // passed by position, and the order here has to match the parameters of insertScene.
        co_return co_await editing->insertScene(std::move(request.after), std::move(request.imagePrompt),
            std::move(request.videoPrompt), request.duration, std::move(request.characterIDs),
            std::move(request.dialogue), std::move(request.sceneType));
    };
    return services;
}

// Builds the sections from top to bottom. The order matters at the end: refreshDuration needs the
// chips and the stepper, and formChanged reads m_frame and m_motion, so both run after all of
// these exist.
AddSceneSheet::AddSceneSheet(std::optional<StoryboardScene> after, Services services, SheetOperation *operation,
    QWidget *parent)
    : EditingSheet(kSheetSize, sheetText("Add scene"), QString(), QStringLiteral("Add scene"), operation, parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("addSceneSheet"));
    m_form.after = std::move(after);
    // The base class gets an empty subtitle because m_form does not exist yet while the base is
    // constructed. The text is asked for here, once the form knows the scene to insert after.
    setSubtitle(m_form.headerText());
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(16);

    // Scene type, where the insert tool takes one.
    if (m_services.supportsSceneTypes && m_services.supportsSceneTypes()) {
        // Without scene type support m_sceneType stays null, and sceneTypePicker() hands out that
        // null.
        m_sceneType = new SheetSegmentedPicker(sheetText("Scene type"), this);
        m_sceneType->setSegments({{QString::fromLatin1(AddSceneForm::kVideo), sheetText("Video")},
            {QString::fromLatin1(AddSceneForm::kSlides), sheetText("Slides")}});
        // Set before the connection below, so nothing the picker emits here can reach formChanged
        // while m_frame and m_motion are still null.
        m_sceneType->setValue(m_form.sceneType);
        m_sceneType->setFixedWidth(220);
        body->addWidget(m_sceneType);
        connect(m_sceneType, &SheetSegmentedPicker::picked, this, [this](const QString &type) {
            m_form.setSceneType(type);
            // The quick durations and the upper limit both depend on the scene type, so the whole
            // row is brought up to date after a switch.
            refreshDuration();
            formChanged();
        });
    }

    // The cast, when the film has characters.
    const std::vector<StoryboardCharacter> characters
        = m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{};
    // With an empty cast the section is left out altogether, and m_castChips and m_castIDs stay
    // empty.
    if (!characters.empty()) {
        auto *section = new QWidget(this);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(caption("Characters", section));
        auto *chips = new QWidget(section);
        auto *flow = new FlowLayout(6, chips);
        for (const StoryboardCharacter &character : characters) {
            auto *chip = new ChipButton(chips);
            chip->setObjectName(QStringLiteral("addScene.cast.") + character.id);
            chip->setTitle(character.name);
            flow->addWidget(chip);
            // The two vectors run in parallel: the chip at an index belongs to the ID at the same
            // index. refreshCast relies on this, so they must grow together.
            m_castChips.push_back(chip);
            m_castIDs.push_back(character.id);
            // The ID is captured by value because the characters vector is local to the
            // constructor and gone by the time of a click.
            connect(chip, &QAbstractButton::clicked, this, [this, id = character.id] {
                m_form.toggleCast(id);
                refreshCast();
            });
        }
        column->addWidget(chips);
        body->addWidget(section);
        refreshCast();
    }

    // Dialogue.
    {
        auto *section = new QWidget(this);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(caption("Dialogue", section));
        m_linesBox = new QWidget(section);
        m_linesLayout = new QVBoxLayout(m_linesBox);
        m_linesLayout->setContentsMargins(0, 0, 0, 0);
        m_linesLayout->setSpacing(6);
        column->addWidget(m_linesBox);
        auto *addLine = new QToolButton(section);
        addLine->setObjectName(QStringLiteral("addScene.addLine"));
        addLine->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addLine->setAutoRaise(true);
        addLine->setIcon(symbolIcon(QStringLiteral("plus.circle"), StoryboardPalette::coral()));
        addLine->setText(sheetText("Add line"));
        addLine->setFont(uiFont(12));
        m_addLine = addLine;
        column->addWidget(addLine, 0, Qt::AlignLeft);
        body->addWidget(section);
        connect(addLine, &QAbstractButton::clicked, this, [this] {
            m_form.addLine();
            // Adding a line rebuilds the rows from m_form.lines, so the form stays the one source
            // of what is shown.
            rebuildLines();
            formChanged();
        });
    }

    // The prompts.
    m_frame = new LabeledTextEditor(QStringLiteral("What does the frame show? (optional)"), 76, this);
    m_frame->setObjectName(QStringLiteral("addScene.framePrompt"));
    m_motion = new LabeledTextEditor(QStringLiteral("What moves in the shot?"), 76, this);
    m_motion->setObjectName(QStringLiteral("addScene.motionPrompt"));
    body->addWidget(m_frame);
    body->addWidget(m_motion);
    connect(m_frame, &LabeledTextEditor::textChanged, this, [this](const QString &text) {
        m_form.framePrompt = text;
        formChanged();
    });
    connect(m_motion, &LabeledTextEditor::textChanged, this, [this](const QString &text) {
        m_form.motionPrompt = text;
        formChanged();
    });

    // The length: quick durations of the scene type and a stepper.
    {
        auto *section = new QWidget(this);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(caption("Duration", section));
        m_durationRow = new QWidget(section);
        auto *row = new QHBoxLayout(m_durationRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // Four chips are made once and relabelled for each scene type, so durationOptions must
        // give at least four values for every type the form can hold.
        for (int index = 0; index < 4; ++index) {
            auto *chip = new ChipButton(m_durationRow);
            chip->setObjectName(QStringLiteral("addScene.duration.%1").arg(index));
            chip->setFixedSize(46, 28);
            row->addWidget(chip);
            m_durationChips.push_back(chip);
            connect(chip, &QAbstractButton::clicked, this, [this, index] {
                // The options are looked up at the click, not captured, since the scene type may
                // have changed after the chip was made. The chip at index 2, for example, sets the
                // third duration of the type chosen now.
                const std::vector<qint64> options = AddSceneForm::durationOptions(m_form.sceneType);
                m_form.setDuration(options.at(size_t(index)));
                refreshDuration();
            });
        }
        m_stepper = new QSpinBox(m_durationRow);
        m_stepper->setObjectName(QStringLiteral("addScene.durationStepper"));
        m_stepper->setSuffix(sheetText(" seconds"));
        m_stepper->setAccessibleName(sheetText("Length in seconds"));
        m_stepper->setFont(uiFont(11, QFont::Medium));
        row->addWidget(m_stepper);
        row->addStretch(1);
        column->addWidget(m_durationRow);
        body->addWidget(section);
        // Typing or stepping goes through the form and back through refreshDuration, which also
        // moves the highlight between the quick chips.
        connect(m_stepper, &QSpinBox::valueChanged, this, [this](int seconds) {
            m_form.setDuration(seconds);
            refreshDuration();
        });
    }
    body->addStretch(1);
    refreshDuration();
    formChanged();
}

void AddSceneSheet::refreshCast()
{
    for (size_t index = 0; index < m_castChips.size(); ++index)
        showChosen(m_castChips[index], m_form.cast.contains(m_castIDs[index]));
}

// Shows m_form.duration in both places. If the options were 4, 6, 8 and 10 and the length 7, no
// chip would be highlighted and the stepper alone would show 7.
void AddSceneSheet::refreshDuration()
{
    const std::vector<qint64> options = AddSceneForm::durationOptions(m_form.sceneType);
    for (size_t index = 0; index < m_durationChips.size(); ++index) {
        m_durationChips[index]->setTitle(QString::number(options[index]) + u's');
        showChosen(m_durationChips[index], m_form.duration == options[index]);
    }
    // setRange and setValue can emit valueChanged, whose slot calls this method again. Blocking
    // the signals also keeps a value clamped by the new range from being written into the form.
    const QSignalBlocker quiet(m_stepper);
    // The range comes before the value: QSpinBox clamps to the range in force, so a length allowed
    // by the new type but above the old maximum would otherwise be cut.
    m_stepper->setRange(int(AddSceneForm::minimumDuration()), int(AddSceneForm::maximumDuration(m_form.sceneType)));
    m_stepper->setValue(int(m_form.duration));
}

// Throws the dialogue rows away and makes them anew from m_form.lines. Pointers taken earlier from
// speakerPickers() or lineFields() must not be used after this.
void AddSceneSheet::rebuildLines()
{
    // takeAt returns null once the layout is empty, which ends the loop. It hands over the layout
    // item but not its widget, so the two are freed separately.
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        if (QWidget *row = item->widget())
            row->deleteLater();
        delete item;
    }
    // The old rows die later in the event loop, so the pointers to their fields are dropped now
    // and the vectors match the new rows.
    m_speakers.clear();
    m_lineFields.clear();
    QStringList speakers
        = AddSceneForm::speakerOptions(m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
    for (const StoryboardDialogueLine &line : m_form.lines) {
        auto *row = new QWidget(m_linesBox);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *speaker = new QComboBox(row);
        speaker->setAccessibleName(sheetText("Speaker"));
        speaker->setFixedWidth(140);
        speaker->addItems(speakers);
        // A speaker no longer offered shows no choice and is kept.
        speaker->setCurrentIndex(int(speakers.indexOf(line.speaker)));
        auto *text = new QLineEdit(row);
        text->setPlaceholderText(sheetText("Line"));
        text->setAccessibleName(sheetText("Line"));
        // Filled before textChanged is connected, so building a row does not count as typing.
        text->setText(line.text);
        auto *remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("minus.circle"), SymbolTone::secondary));
        remove->setAccessibleName(sheetText("Remove this line"));
        remove->setToolTip(remove->accessibleName());
        layout->addWidget(speaker, 0, Qt::AlignTop);
        layout->addWidget(text, 1);
        layout->addWidget(remove, 0, Qt::AlignTop);
        m_linesLayout->addWidget(row);
        m_speakers.push_back(speaker);
        m_lineFields.push_back(text);
        const QUuid id = line.id;
        // The line is searched by its ID on each edit, because adding or removing lines can move
        // the elements of m_form.lines and leave a stored pointer or index wrong. Null means the
        // line has gone, which can happen while a removed row still waits for its rebuild.
        const auto lineOf = [this, id]() -> StoryboardDialogueLine * {
            for (StoryboardDialogueLine &each : m_form.lines) {
                if (each.id == id)
                    return &each;
            }
            return nullptr;
        };
        // QComboBox::activated fires on a user's choice and not on setCurrentIndex, so a speaker
        // that is no longer offered stays in the form until another one is picked.
        connect(speaker, &QComboBox::activated, this, [speaker, lineOf](int) {
            if (StoryboardDialogueLine *edited = lineOf())
                edited->speaker = speaker->currentText();
        });
        connect(text, &QLineEdit::textChanged, this, [this, lineOf](const QString &typed) {
            if (StoryboardDialogueLine *edited = lineOf())
                edited->text = typed;
            formChanged();
        });
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            // The line leaves the form at once; only the rebuilding of the widgets waits. With
            // this sheet as the context object, the queued call is dropped if the sheet is
            // destroyed first.
            m_form.removeLine(id);
            // After the click: the row holding the button goes.
            QMetaObject::invokeMethod(this, [this] {
                rebuildLines();
                formChanged();
            }, Qt::QueuedConnection);
        });
    }
}

// Must run after a change that can affect saving. It reads both prompt editors, so it may not be
// called before the constructor has made them.
void AddSceneSheet::formChanged()
{
    // A text over the program's limit is never sent: the count under it says why.
    setCanSave(m_form.canSave() && m_frame->holds() && m_motion->holds());
}

// Gives an empty operation when there is no insert function or a prompt is over its limit, which
// repeats the check of formChanged at the moment of saving.
SheetOperation::Operation AddSceneSheet::makeOperation()
{
    if (!m_services.insert || !m_frame->holds() || !m_motion->holds())
        return {};
    // The cast and the insert tool's scene types as they are when the insert starts.
    const std::vector<StoryboardCharacter> characters
        = m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{};
    const bool sceneTypes = m_services.supportsSceneTypes && m_services.supportsSceneTypes();
    AddSceneForm::InsertRequest request = m_form.insertRequest(characters, sceneTypes);
    // The insert function and the request are captured by value, so the operation does not reach
    // back into the sheet or see later edits. Each run passes a copy of the request, so running it
    // again sends the same input.
    return [insert = m_services.insert, request = std::move(request)]() { return insert(request); };
}

} // namespace tessary
