/*
 * Edits one scene on a working copy: m_edits starts from the scene, each field writes into it as
 * the user types or picks, and m_scene stays as it was for comparison. The rows of dialogue are
 * thrown away and rebuilt from m_edits.lines whenever a line is added or removed, and their
 * handlers find their line by its id. The length is set by a spin box or a picker, depending on
 * which kind of limits m_durations holds. save() turns scene and edits into a patch and hands it
 * to the callback in a coroutine, which checks that the editor still exists before touching it
 * again.
 */
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"

#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

using namespace script_scene_card;

constexpr int kSpeakerWidth = 150;
constexpr int kPickerWidth = 160;

// The height of an editor's text wrapped at the editor's width, counted in lines (at least one).
int wrappedLines(const QPlainTextEdit &editor)
{
    // The document's margin is taken off both sides: a viewport of 200 px with a margin of 4
    // leaves 192 for the text. The floor of 1 covers a field that is still narrower than its
    // margins.
    const int width = std::max(1, editor.viewport()->width() - int(editor.document()->documentMargin() * 2));
    const QString text = editor.toPlainText();
    if (text.isEmpty())
        return 1;
    // The rectangle is over a million pixels high, so that only the width limits the text and the
    // height comes back as measured.
    const QRect bounds = editor.fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    // Rounded up so that the last line is not cut: 46 px at a line spacing of 15 counts as 4
    // lines.
    return std::max(1, int(std::ceil(qreal(bounds.height()) / editor.fontMetrics().lineSpacing())));
}

// A text field that grows with its text between `fewest` and `most` lines, then scrolls.
class GrowingField final : public QPlainTextEdit {
public:
    GrowingField(int fewest, int most, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_fewest(fewest)
        , m_most(most)
    {
        setFont(uiFont(12));
        // Tab moves on to the next field instead of putting a tab character into the text.
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height is fixed because fit() alone decides it; the layout may change only the
        // width.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // A new width wraps the text differently, so the height is worked out again after each
        // resize.
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        // Past the upper bound the height stops growing and the text scrolls. For a field of 1 to
        // 4 lines holding 6, with a spacing of 15, a document margin of 4 and no frame, the height
        // is 15 × 4 + 8 + 0 + 2 = 70 px.
        const int lines = std::clamp(wrappedLines(*this), m_fewest, m_most);
        const int height = fontMetrics().lineSpacing() * lines + int(document()->documentMargin() * 2)
            + frameWidth() * 2 + 2;
        // setFixedHeight() can resize the field, which leads back into fit(). Acting only on a
        // changed height lets that round trip come to rest.
        if (height != this->height())
            setFixedHeight(height);
    }

    int m_fewest;
    int m_most;
};

// A prompt section's field: a growing text field on the faint rounded ground, its text 6 px in.
class PromptField final : public QWidget {
public:
    PromptField(int minimumHeight, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        // At least the section's height, growing with the text up to twelve lines.
        const int fewest = std::max(1, (minimumHeight - 12) / QFontMetrics(uiFont(12)).lineSpacing());
        m_editor = new GrowingField(fewest, 12, this);
        layout->addWidget(m_editor);
        m_editor->setFrameShape(QFrame::NoFrame);
        // The rounded ground is painted by this widget's paintEvent(), behind the field, and would
        // be covered if the field or its viewport filled its own background.
        m_editor->viewport()->setAutoFillBackground(false);
        m_editor->setAutoFillBackground(false);
        setMinimumHeight(minimumHeight);
    }

    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryColor(colorSchemeOf(this)), 0.04));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QPlainTextEdit *m_editor = nullptr;
};

QLabel *sectionTitle(QWidget *parent)
{
    auto *title = new QLabel(parent);
    title->setFont(uiFont(11, QFont::DemiBold));
    setTextColor(title, secondaryColor(scheme()));
    return title;
}

} // namespace

// m_edits is made from the members m_scene and m_durations, not from the parameters, which have
// been moved from by then. Members are initialised in the order of their declaration, so both must
// be declared before m_edits. build() has to come before retranslate(), which writes into the
// widgets it creates.
StoryboardScriptSceneEditor::StoryboardScriptSceneEditor(StoryboardScene scene, QStringList speakers,
    bool firstLastFrame, StoryboardDurations durations, Save save, std::function<void()> cancel, QWidget *parent)
    : QWidget(parent)
    , m_scene(std::move(scene))
    , m_speakers(std::move(speakers))
    , m_firstLastFrame(firstLastFrame)
    , m_durations(std::move(durations))
    , m_onSave(std::move(save))
    , m_onCancel(std::move(cancel))
    , m_edits(scriptSceneEdits(m_scene, m_durations))
{
    setObjectName(QStringLiteral("scriptSceneEditor"));
    build();
    retranslate();
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this,
        &StoryboardScriptSceneEditor::retranslate);
}

StoryboardScriptSceneEditor::~StoryboardScriptSceneEditor() = default;

void StoryboardScriptSceneEditor::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("scriptSceneEditorHeading"));
    m_heading->setFont(monospaceFont(14, QFont::Black));
    setTextColor(m_heading, primaryColor(scheme()));
    layout->addWidget(m_heading);

    // The rows sit in a container of their own, so rebuildLines() can empty its layout and hide it
    // whole without touching the rest of the editor.
    m_lines = new QWidget(this);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(8);
    layout->addWidget(m_lines);

    m_addLine = new QPushButton(this);
    m_addLine->setObjectName(QStringLiteral("scriptSceneAddLine"));
    m_addLine->setFlat(true);
    m_addLine->setCursor(Qt::PointingHandCursor);
    m_addLine->setFont(uiFont(12));
    m_addLine->setIcon(symbolIcon(QStringLiteral("plus.circle"), StoryboardPalette::coral()));
    setTextColor(m_addLine, StoryboardPalette::coral());
    connect(m_addLine, &QPushButton::clicked, this, &StoryboardScriptSceneEditor::addLine);
    layout->addWidget(m_addLine, 0, Qt::AlignLeft);

    // The prompt sections: a title over a field.
    const auto section = [this, layout](QLabel *&title, QPlainTextEdit *&editor, int minimumHeight,
                             const QString &text, const char *name) {
        auto *box = new QVBoxLayout;
        box->setSpacing(5);
        title = sectionTitle(this);
        auto *field = new PromptField(minimumHeight, this);
        editor = field->editor();
        editor->setObjectName(QString::fromLatin1(name));
        // Filled before the caller connects textChanged, so putting in the starting text does not
        // count as an edit.
        editor->setPlainText(text);
        box->addWidget(title);
        box->addWidget(field);
        layout->addLayout(box);
        // Returned so that the caller can put a note below the field.
        return box;
    };
    QVBoxLayout *imageBox = section(m_imageTitle, m_imagePrompt, 60, m_edits.imagePrompt, "scriptSceneImagePrompt");
    connect(m_imagePrompt, &QPlainTextEdit::textChanged, this, [this] {
        // The same condition makes the field read-only below. Testing it here too keeps
        // m_edits.imagePrompt as it was even when code, not the user, changes the field's text.
        if (scriptImagePromptEditable(m_scene))
            m_edits.imagePrompt = m_imagePrompt->toPlainText();
    });
    if (!scriptImagePromptEditable(m_scene)) {
        m_imagePrompt->setReadOnly(true);
        m_imagePromptNote = new QLabel(this);
        m_imagePromptNote->setObjectName(QStringLiteral("scriptSceneImagePromptNote"));
        m_imagePromptNote->setFont(uiFont(11));
        setTextColor(m_imagePromptNote, secondaryColor(scheme()));
        imageBox->addWidget(m_imagePromptNote);
    }
    // For other films neither the title nor the field is created, which is why retranslate() tests
    // the title first.
    if (m_firstLastFrame) {
        section(m_lastFrameTitle, m_lastFramePrompt, 50, m_edits.lastFramePrompt, "scriptSceneLastFramePrompt");
        connect(m_lastFramePrompt, &QPlainTextEdit::textChanged, this,
            [this] { m_edits.lastFramePrompt = m_lastFramePrompt->toPlainText(); });
    }
    section(m_videoTitle, m_videoPrompt, 60, m_edits.videoPrompt, "scriptSceneVideoPrompt");
    m_videoPrompt->setReadOnly(!scriptVideoPromptEditable(m_scene));
    connect(m_videoPrompt, &QPlainTextEdit::textChanged, this, [this] {
        if (scriptVideoPromptEditable(m_scene))
            m_edits.videoPrompt = m_videoPrompt->toPlainText();
    });

    // The bottom row: the length, the failure, Cancel and Save.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    // Both length controls are created once; syncDurationControl() decides which of them is shown,
    // as the limits can change while the editor is open.
    m_stepper = new QSpinBox(this);
    m_stepper->setObjectName(QStringLiteral("scriptSceneDurationStepper"));
    m_stepper->setFont(uiFont(12));
    m_stepper->setAccessibleName(localText("Length in seconds"));
    connect(m_stepper, &QSpinBox::valueChanged, this, [this](int value) {
        // The spin box speaks for the length only while the limits are a range; with a list of
        // choices the picker does.
        if (std::holds_alternative<StoryboardDurations::Range>(m_durations.allowed))
            m_edits.duration = value;
    });
    m_pickerLabel = new QLabel(this);
    m_pickerLabel->setFont(uiFont(12));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("scriptSceneDurationPicker"));
    m_pickerLabel->setBuddy(m_picker);
    m_picker->setFixedWidth(kPickerWidth);
    // activated comes only from the user's choice, so refilling the picker or setting its index in
    // code does not alter the edits.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // The seconds travel as the item's data; its text, such as "6 s", is only for show.
        const QVariant value = m_picker->itemData(index);
        if (value.isValid())
            m_edits.duration = value.toLongLong();
    });
    bottom->addWidget(m_stepper);
    bottom->addWidget(m_pickerLabel);
    bottom->addWidget(m_picker);
    bottom->addStretch(1);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("scriptSceneEditorError"));
    m_errorLabel->setFont(uiFont(11));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    // Room for two lines, so a long message cannot stretch the bottom row: 32 px at a line spacing
    // of 15.
    m_errorLabel->setMaximumHeight(m_errorLabel->fontMetrics().lineSpacing() * 2 + 2);
    setTextColor(m_errorLabel, StoryboardPalette::red());
    m_errorLabel->hide();
    bottom->addWidget(m_errorLabel, 1);
    m_cancel = new TessaryButton(ButtonKind::quiet, this);
    m_cancel->setObjectName(QStringLiteral("scriptSceneCancel"));
    // Nothing is reset or closed here; what cancelling does is up to the callback, and without one
    // the button does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    m_save = new TessaryButton(ButtonKind::primary, this);
    m_save->setObjectName(QStringLiteral("scriptSceneSave"));
    connect(m_save, &QPushButton::clicked, this, &StoryboardScriptSceneEditor::save);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_save);
    layout->addLayout(bottom);

    // Escape anywhere in the editor presses Cancel.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Works only while the focus is in this editor or one of its children, so Escape elsewhere in
    // the window is left alone.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);

    // Comes last because both calls fill widgets created above.
    rebuildLines();
    syncDurationControl();
}

// Makes the rows anew from m_edits.lines. No typing is lost, since each change of a field has
// already been written there, but the focus goes with the old row.
void StoryboardScriptSceneEditor::rebuildLines()
{
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        // Deleted later, not at once: the call can come from the remove button inside this very
        // row, which must outlive its own clicked signal.
        if (QWidget *row = item->widget())
            row->deleteLater();
        // takeAt() hands the item over, so it is freed here; that does not delete the row it held.
        delete item;
    }
    for (const StoryboardDialogueLine &line : m_edits.lines) {
        auto *row = new QWidget(m_lines);
        row->setObjectName(QStringLiteral("scriptSceneLine"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        // The handlers keep a copy of the id and not a reference to the line, because adding or
        // erasing lines moves the elements of m_edits.lines.
        const QUuid id = line.id;

        auto *speaker = new QComboBox(row);
        speaker->setObjectName(QStringLiteral("scriptSceneLineSpeaker"));
        speaker->setFixedWidth(kSpeakerWidth);
        speaker->setFont(uiFont(12));
        speaker->addItems(lineSpeakerOptions(m_speakers, line.speaker));
        // A name that is not among the options gives -1, which leaves the picker without a
        // selection.
        speaker->setCurrentIndex(speaker->findText(line.speaker));
        connect(speaker, &QComboBox::textActivated, this, [this, id](const QString &name) {
            // Looked up by id, so a signal from a row whose line is already gone changes nothing.
            for (StoryboardDialogueLine &each : m_edits.lines) {
                if (each.id == id)
                    each.speaker = name;
            }
        });

        auto *text = new GrowingField(1, 4, row);
        text->setObjectName(QStringLiteral("scriptSceneLineText"));
        text->setPlaceholderText(localText("Line"));
        text->setAccessibleName(localText("Line"));
        // Set before the connection below, so that filling the row does not write back into the
        // line being read.
        text->setPlainText(line.text);
        connect(text, &QPlainTextEdit::textChanged, this, [this, id, text] {
            for (StoryboardDialogueLine &each : m_edits.lines) {
                if (each.id == id)
                    each.text = text->toPlainText();
            }
        });

        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("scriptSceneLineRemove"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("minus.circle"), secondaryColor(scheme())));
        remove->setToolTip(localText("Remove this line"));
        remove->setAccessibleName(localText("Remove this line"));
        // removeLine() receives a reference to the id held by this lambda. It stays valid during
        // the call because rebuildLines() only schedules the button for deletion.
        connect(remove, &QToolButton::clicked, this, [this, id] { removeLine(id); });

        // Aligned to the top, the picker and the button stay beside the first line when the text
        // grows to four.
        rowLayout->addWidget(speaker, 0, Qt::AlignTop);
        rowLayout->addWidget(text, 1, Qt::AlignTop);
        rowLayout->addWidget(remove, 0, Qt::AlignTop);
        m_linesLayout->addWidget(row);
    }
    // An empty container would still take up the layout's spacing; hidden, it is skipped.
    m_lines->setVisible(!m_edits.lines.empty());
}

void StoryboardScriptSceneEditor::syncDurationControl()
{
    // Changing the range can move the spin box's value and emit valueChanged, which would
    // overwrite m_edits.duration before it is read below.
    const QSignalBlocker stepperBlock(m_stepper);
    const QSignalBlocker pickerBlock(m_picker);
    if (const auto *range = std::get_if<StoryboardDurations::Range>(&m_durations.allowed)) {
        // The limits may come in either order: 10 and 4 become a range from 4 to 10.
        m_stepper->setRange(int(std::min(range->lower, range->upper)), int(std::max(range->lower, range->upper)));
        m_stepper->setSingleStep(1);
        m_stepper->setValue(int(m_edits.duration));
        m_stepper->show();
        m_pickerLabel->hide();
        m_picker->hide();
        return;
    }
    m_picker->clear();
    // Reached only when the limits are not a range; std::get throws if they are not a list of
    // choices either.
    for (const qint64 seconds : std::get<StoryboardDurations::Choices>(m_durations.allowed).seconds)
        m_picker->addItem(QString::number(seconds) + QStringLiteral(" s"), QVariant::fromValue(seconds));
    // The data is stored and looked up as the same qint64 type. A length missing from the list
    // gives -1, and the picker then shows no choice.
    m_picker->setCurrentIndex(m_picker->findData(QVariant::fromValue(m_edits.duration)));
    m_stepper->hide();
    m_pickerLabel->show();
    m_picker->show();
}

void StoryboardScriptSceneEditor::setDurations(const StoryboardDurations &durations)
{
    if (durations == m_durations)
        return;
    m_durations = durations;
    // The chosen length is fitted to the new limits first, because syncDurationControl() shows
    // what m_edits holds. Equal limits have returned above and leave the choice and the controls
    // alone.
    m_edits.duration = m_durations.nearest(m_edits.duration);
    syncDurationControl();
    retranslate();
}

// Renews only the interface's own words; prompts and lines typed by the user are not touched. The
// note and the last-frame title are tested because not every scene has them.
void StoryboardScriptSceneEditor::retranslate()
{
    m_heading->setText(localText("SCENE %lld").replace(QLatin1String("%lld"), QString::number(sceneNumber(m_scene.position))));
    m_addLine->setText(localText("Add line"));
    m_imageTitle->setText(localText(m_firstLastFrame ? "First Frame Prompt" : "Image Prompt"));
    m_imagePrompt->setAccessibleName(m_imageTitle->text());
    if (m_imagePromptNote)
        m_imagePromptNote->setText(localText("The full prompt is still loading."));
    if (m_lastFrameTitle)
        m_lastFrameTitle->setText(localText("Last Frame Prompt"));
    m_videoTitle->setText(localText("Video Prompt"));
    m_videoPrompt->setAccessibleName(m_videoTitle->text());
    // The stepper's label sits around its number: "Duration: 6 s".
    const QString format = localText("Duration: %lld s");
    // In "Duration: %lld s" the placeholder starts at 10, so the prefix is "Duration: " and the
    // suffix, from 14 on, is " s". A translation without the placeholder becomes the prefix as a
    // whole.
    const qsizetype at = format.indexOf(QLatin1String("%lld"));
    m_stepper->setPrefix(at < 0 ? format : format.left(at));
    m_stepper->setSuffix(at < 0 ? QString() : format.mid(at + 4));
    m_pickerLabel->setText(localText("Duration"));
    m_cancel->setText(localText("Cancel"));
    m_save->setText(localText("Save"));
    const QList<QPlainTextEdit *> texts = lineEditors();
    for (QPlainTextEdit *text : texts)
        text->setPlaceholderText(localText("Line"));
    for (QToolButton *remove : m_lines->findChildren<QToolButton *>(QStringLiteral("scriptSceneLineRemove"))) {
        remove->setToolTip(localText("Remove this line"));
        remove->setAccessibleName(localText("Remove this line"));
    }
}

JSONValue::Object StoryboardScriptSceneEditor::scenePatch() const
{
    // The namespace is spelled out because inside the class the plain name would find this method
    // and not the free function.
    return tessary::scenePatch(m_scene, m_edits, m_firstLastFrame, m_durations);
}

void StoryboardScriptSceneEditor::addLine()
{
    StoryboardDialogueLine line;
    // Each new line needs an id of its own, since the handlers of its row find it by nothing else.
    line.id = QUuid::createUuid();
    // The speaker is chosen from the lines as they stand before the new one joins them.
    line.speaker = addedLineSpeaker(m_edits.lines, m_speakers);
    m_edits.lines.push_back(std::move(line));
    rebuildLines();
    // Fetched after the rebuild, which replaced every field; the last one belongs to the new line,
    // so typing can start at once.
    const QList<QPlainTextEdit *> texts = lineEditors();
    if (!texts.isEmpty())
        texts.back()->setFocus();
}

void StoryboardScriptSceneEditor::removeLine(const QUuid &id)
{
    const auto found = std::find_if(m_edits.lines.begin(), m_edits.lines.end(),
        [&id](const StoryboardDialogueLine &line) { return line.id == id; });
    // An id that is not in the list leaves the lines and their rows as they are.
    if (found == m_edits.lines.end())
        return;
    m_edits.lines.erase(found);
    rebuildLines();
}

void StoryboardScriptSceneEditor::save()
{
    // A second press while a save is running is dropped, as is a press when there is no callback.
    if (m_saving || !m_onSave)
        return;
    // Taken before the task starts: whatever the user types while it runs is not part of this
    // patch.
    JSONValue::Object patch = scenePatch();
    setSaving(true);
    // The editor may be destroyed while the callback is awaited. The coroutine therefore holds a
    // guarded pointer and its own copies of the callback and the patch, and does not reach through
    // this.
    const QPointer<StoryboardScriptSceneEditor> self(this);
    Save handOver = m_onSave;
    m_saveTask.start([self, handOver, patch = std::move(patch)](CancellationToken) mutable -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await handOver(std::move(patch));
        } catch (...) {
            // The exception can be read only inside the handler, so its message is kept for after
            // the check that the editor still exists.
            failure = actionFailureMessage(std::current_exception());
        }
        if (!self)
            co_return;
        // An error stays until the next failure replaces it or the editor goes.
        if (failure)
            self->showError(std::move(failure));
        // Reached after success and failure alike, so Save can be pressed again. The editor does
        // not close itself after a success.
        self->setSaving(false);
    });
}

void StoryboardScriptSceneEditor::setSaving(bool saving)
{
    m_saving = saving;
    // Only Save is disabled; the fields and Cancel stay usable during a save.
    m_save->setEnabled(!saving);
}

// No error empties and hides the label, which then takes no room in the bottom row.
void StoryboardScriptSceneEditor::showError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

QList<QComboBox *> StoryboardScriptSceneEditor::speakerPickers() const
{
    QList<QComboBox *> pickers;
    for (int index = 0; index < m_linesLayout->count(); ++index) {
        QWidget *row = m_linesLayout->itemAt(index)->widget();
        if (auto *picker = row ? row->findChild<QComboBox *>(QStringLiteral("scriptSceneLineSpeaker")) : nullptr)
            pickers.append(picker);
    }
    return pickers;
}

// Walks the layout, not the children of m_lines: rows waiting to be deleted are still children but
// have left the layout. The result follows the order of m_edits.lines, which addLine() relies on
// to focus the last field.
QList<QPlainTextEdit *> StoryboardScriptSceneEditor::lineEditors() const
{
    QList<QPlainTextEdit *> editors;
    for (int index = 0; index < m_linesLayout->count(); ++index) {
        QWidget *row = m_linesLayout->itemAt(index)->widget();
        if (auto *text = row ? row->findChild<QPlainTextEdit *>(QStringLiteral("scriptSceneLineText")) : nullptr)
            editors.append(text);
    }
    return editors;
}

QPushButton *StoryboardScriptSceneEditor::cancelButton() const
{
    return m_cancel;
}

void StoryboardScriptSceneEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1.5 px outline drawn below, so that its outer edge falls on the widget's
    // edge and is not clipped.
    const QRectF area = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    paintStoryboardCard(painter, area, kRadius, colorSchemeOf(this));
    // The open editor stands out from the cards around it by a coral outline.
    QPen outline(withOpacity(StoryboardPalette::coral(), 0.45), 1.5);
    painter.setPen(outline);
    // Without a brush the path is only stroked; a fill would cover the card just painted.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(storyboardCardShape(area, kRadius));
}

} // namespace tessary
