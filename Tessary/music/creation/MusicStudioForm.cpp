/*
 * Draws the music creation card and keeps it in step with the model's draft, which holds what the
 * user enters. Signals from the model, the provider connections and the appearance lead to
 * follow(), which works out which parts the card should have, rebuilds the body when that differs
 * from last time, and then runs sync(). Building a control usually adds a refresher to m_syncs,
 * and sync() runs those to carry draft values back into the widgets. Edits go the other way
 * through change(). Inspirations pass their checks here and are then handed to MusicOperations.
 */
#include "Tessary/music/creation/MusicStudioForm.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/media/SoundDuration.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/music/creation/MusicFormRules.h"
#include "Tessary/music/creation/MusicInspoRules.h"
#include "Tessary/music/creation/MusicInspoViews.h"
#include "Tessary/music/creation/MusicVoiceMenu.h"
#include "Tessary/music/tracks/MusicActionPricing.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kModeChoice{"music.mode", "Music: “Simple”, “Advanced” or “Sounds”"};

// A slider counts in whole numbers, so a share from 0 to 1 is spread over 1000 steps: position 370
// stands for 0.37, and the finest move is 0.001.
constexpr int kSliderSteps = 1000;

// The alpha goes first in this notation, which Qt style sheets read as #AARRGGBB: red at alpha 128
// gives "#80ff0000". A plain colour name would drop the transparency that the tints of this card
// rely on.
QString rgba(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Collects just the names of a schema's properties. They go into the Shape, so a tool that gains
// or loses a property causes a rebuild.
QStringList keysOf(const JSONValue::Object &object)
{
    QStringList keys;
    for (const auto &[key, value] : object)
        keys.append(key);
    return keys;
}

// Prefixes a part's name with that of the form, so "body" becomes "MusicStudioForm.body". Style
// sheets that select such a name must escape its dot, and labeledField() finds its editor by it,
// so both sides have to pass the same short name.
QString partName(const char *name)
{
    return QStringLiteral("MusicStudioForm.") + QString::fromLatin1(name);
}

// A text editor whose placeholder sits where the text begins; it can tell when it first comes on screen, and how
// long the text being pasted or dropped into it is.
class LimitedEditor final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Set by the owner after the editor is made and before it is shown. It is called at most once
    // for each time it is set.
    std::function<void()> firstShown;
    // The characters of the paste or drop under way (its change is announced inside it).
    std::optional<qsizetype> pasting;

protected:
    void showEvent(QShowEvent *event) override
    {
        QPlainTextEdit::showEvent(event);
        // The callback is moved out of the member before it is called, so a later show event, or
        // one caused by the callback itself, finds nothing left to run.
        if (firstShown)
            std::exchange(firstShown, nullptr)();
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        // Measured before the base class inserts anything, because textChanged fires inside that
        // call and its handler reads this value. Data without text leaves it empty, and the cut is
        // then worked out from how much the text grew.
        pasting = source && source->hasText() ? std::optional<qsizetype>(textCount(source->text())) : std::nullopt;
        QPlainTextEdit::insertFromMimeData(source);
        // Cleared as soon as the insertion is over; otherwise the next typed character would be
        // taken for part of this paste and could be reported as a cut.
        pasting.reset();
    }
};

// What was cut of a text that came in at once (a paste, a drop, a text set by a screen reader) to keep a field
// within its limit: none when nothing was cut or the text grew by one typed character (typing at the limit only
// stops).
std::optional<PasteCut> limitCut(const QString &typed, const QString &kept, const QString &before,
    std::optional<qsizetype> pasting)
{
    // With a limit of 200, a draft of 190 characters and a paste of 30, typed counts 220 and kept
    // 200, so 20 are over. The paste's own length wins over the growth, and the result says that
    // 10 of 30 came in. If the paste also replaced a selection, the growth would be smaller than
    // what was pasted, which is why the paste is measured separately.
    const qsizetype typedCount = textCount(typed);
    const qsizetype over = typedCount - textCount(kept);
    if (over <= 0)
        return std::nullopt;
    // Without the paste's own length (a line field, a text set from outside), what came in is what the text grew by.
    const qsizetype grown = typedCount - textCount(before);
    // Growth of one character or less without a known paste is taken as typing against the limit,
    // which stops without a message. A paste of a single character still counts as a paste, since
    // its length is known.
    if (!pasting && grown <= 1)
        return std::nullopt;
    // What came in is taken to be at least what was cut, so the first number below cannot fall
    // under zero. If the text before was already 50 over the limit and grew by 5, 55 are over
    // while only 5 came in; the result is then 0 of 55.
    const qsizetype given = std::max(pasting ? *pasting : grown, over);
    return PasteCut{given - over, given};
}

} // namespace

// The version and action widgets come from the page and may be null. rebuild() places them into
// each new body and takes them out again before the old one goes, so the same two widgets outlive
// many bodies.
MusicStudioForm::MusicStudioForm(AppModel &model, QWidget *version, QWidget *action, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_version(version)
    , m_action(action)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("MusicStudioForm"));
    setFixedWidth(kWidth);
    // The coroutine captures nothing and takes its arguments by value, so path and kind live in
    // its own frame while it waits. The file is read on a thread pool thread, which keeps the
    // interface responsive. importFile() accepts an empty function here and then goes on without a
    // length.
    measureDuration = [](QString path, MusicInspo::Kind kind) -> QCoro::Task<std::optional<double>> {
        QFuture<std::optional<double>> measuring = QtConcurrent::run([path, kind] {
            return kind == MusicInspo::Kind::video ? mediacache::clipDuration(path) : mediacache::soundDuration(path);
        });
        co_return co_await measuring;
    };
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(14);
    connect(&model, &AppModel::generationChanged, this, &MusicStudioForm::follow);
    // A model without provider connections is allowed; the form then follows the model's own
    // signals and the appearance.
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::serverInfoChanged, this, &MusicStudioForm::follow);
        connect(connections, &ProviderConnections::connectionsChanged, this, &MusicStudioForm::follow);
    }
    connect(&model, &AppModel::providersChanged, this, &MusicStudioForm::follow);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] {
        // Colours are written into the style sheets when the controls are built, so a new colour
        // scheme needs new controls. Forgetting the shape makes follow() rebuild even though no
        // part was added or removed; update() repaints the card behind them, which paintEvent()
        // draws.
        m_shape.reset();
        follow();
        update();
    });
    // The shape is still empty here, so this first call differs from it and builds the body.
    follow();
}

QString MusicStudioForm::text(const char *key) const
{
    return m_model->localized(QString::fromUtf8(key));
}

// Without music operations this asks for the properties of no route, so callers get an object to
// look into either way and need no null check.
JSONValue::Object MusicStudioForm::musicProperties() const
{
    const MusicOperations *music = MusicOperations::of(*m_model);
    return schemaProperties(music ? music->musicRoute() : std::nullopt);
}

// Unlike musicProperties(), this can answer with nothing, and rebuild() depends on that: no value
// shows the "Coming soon" card in place of the sound fields.
std::optional<JSONValue::Object> MusicStudioForm::soundProperties() const
{
    const MusicOperations *music = MusicOperations::of(*m_model);
    return soundSchemaProperties(music ? music->soundRoute() : std::nullopt);
}

std::vector<MusicMode> MusicStudioForm::availableModes() const
{
    // The qualification is needed because this member hides the free function of the same name; an
    // unqualified call would find the member, which takes no arguments. takesVoice() and
    // ensureAvailableMode() do the same.
    return tessary::availableModes(musicProperties());
}

bool MusicStudioForm::takesVoice() const
{
    const MusicOperations *music = MusicOperations::of(*m_model);
    // Whether the service offers the voices tool is passed on beside the schema, and the free
    // function decides from both. Without music operations the tool counts as not offered.
    const bool listsVoices = music && music->serviceHasTool(QString::fromLatin1(kMusicVoicesTool));
    return tessary::takesVoice(musicProperties(), listsVoices);
}

// Copies the draft, edits the copy and sets it whole. The edit has finished before this returns,
// so callers may capture local variables by reference. An edit must not call change() itself: the
// outer copy was taken earlier and would overwrite what the inner call stored.
void MusicStudioForm::change(const std::function<void(GenerationDraft &)> &edit)
{
    GenerationDraft draft = m_model->draft();
    edit(draft);
    m_model->setDraft(std::move(draft));
}

void MusicStudioForm::selectMode(MusicMode mode)
{
    change([mode](GenerationDraft &draft) { draft.musicMode = mode; });
}

void MusicStudioForm::ensureAvailableMode()
{
    const MusicMode kept = tessary::ensureAvailableMode(m_model->draft().musicMode, availableModes());
    // Writes only when the mode really has to move, so opening the form on an available mode
    // leaves the draft untouched.
    if (kept != m_model->draft().musicMode)
        selectMode(kept);
}

// The unfolding is kept in the form and not in the draft. It is part of the Shape, so follow()
// rebuilds the body with or without the extra controls, and the early return spares a rebuild when
// nothing changes.
void MusicStudioForm::setMoreOptions(bool unfolded)
{
    if (unfolded == m_moreOptions)
        return;
    m_moreOptions = unfolded;
    follow();
}

// stylesAdding() answers with the whole new text of the styles field, not just the added word. It
// answers with nothing when there is nothing to store, and the draft then stays as it is.
void MusicStudioForm::addStyle(const QString &suggestion)
{
    if (const std::optional<QString> styles = stylesAdding(m_model->draft().musicStyle, suggestion))
        change([&](GenerationDraft &draft) { draft.musicStyle = *styles; });
}

void MusicStudioForm::setTempoText(const QString &typed)
{
    const TempoEntry entry = tempoFromText(typed);
    if (entry.accepted)
        change([&](GenerationDraft &draft) { draft.soundTempo = entry.tempo; });
    // A refused number leaves the tempo; the field shows the stored one again.
    sync();
}

void MusicStudioForm::retranslate()
{
    // Titles and tooltips are put into the widgets when they are built, so new words need a
    // rebuild; an empty shape forces one.
    m_shape.reset();
    follow();
}

void MusicStudioForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once, when the mode row first shows; a later change of the tool leaves the mode as it is.
    if (!m_ensured) {
        // The flag is set before the mode is checked, because that check may change the draft and
        // lead back into this form.
        m_ensured = true;
        ensureAvailableMode();
    }
}

// The wrapping labels and the style chips grow taller as they get narrower, so their height is
// known only for a given width. The form's width is fixed, so the height is asked for at exactly
// kWidth, and the larger of the two answers is used so that no row is squeezed.
QSize MusicStudioForm::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (layout() && layout()->hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), layout()->totalHeightForWidth(kWidth)));
    return hint;
}

// The same height as in sizeHint() holds as a minimum too; with the plain minimum a surrounding
// layout could press the wrapped texts below the height they need.
QSize MusicStudioForm::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (layout() && layout()->hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), layout()->totalHeightForWidth(kWidth)));
    return hint;
}

void MusicStudioForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half pixel inset puts the middle of the one pixel outline on pixel centres and keeps the
    // whole line inside the widget; drawn on the edge itself, half of it would be clipped.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter.fillPath(card, namedColor(NamedColor::appCard, currentColorScheme()));
    painter.setPen(QPen(withOpacity(primaryColor(currentColorScheme()), 0.08), 1));
    painter.drawPath(card);
}

// Gathers what decides which widgets exist. A builder that adds or leaves out a control on some
// new condition needs that condition in here, or the card keeps its old parts when it changes.
// Plain values do not belong here but in a refresher: a rebuild on each keystroke would take the
// focus from the field being typed in.
MusicStudioForm::Shape MusicStudioForm::currentShape() const
{
    const GenerationDraft &draft = m_model->draft();
    const MusicOperations *music = MusicOperations::of(*m_model);
    Shape shape;
    shape.mode = draft.musicMode;
    shape.modes = availableModes();
    shape.musicKeys = keysOf(musicProperties());
    if (const std::optional<JSONValue::Object> sound = soundProperties())
        shape.soundKeys = keysOf(*sound);
    shape.inspoPresent = !draft.musicInspo.empty();
    // Inspirations, a voice or lyrics the engine has no place for stay in sight, with their remove buttons, while
    // the Create button names them.
    const bool voice = takesVoice();
    // A voice is stranded when the draft names one that the engine cannot take; the row then stays
    // so that the user can reach the voice menu and clear it.
    shape.voiceStranded = !voice && !draft.musicVoiceID.isEmpty();
    // The row is left out in Sounds mode whatever the draft holds. In the other modes one reason
    // is enough: the engine takes some inspiration or a voice, or the draft still carries one.
    shape.inspoRow = draft.musicMode != MusicMode::sounds
        && (takesAnyInspo(musicProperties()) || voice || shape.inspoPresent || shape.voiceStranded);
    // Lyrics of blanks alone do not count, so they do not bring up a field the engine has no use
    // for.
    shape.lyricsStranded = !shape.musicKeys.contains(QStringLiteral("lyrics")) && !draft.lyrics.trimmed().isEmpty();
    shape.moreOptions = m_moreOptions;
    shape.servesLyrics = music && music->serviceHasTool(QStringLiteral("music_lyrics"));
    shape.language = AppLanguage::current();
    return shape;
}

void MusicStudioForm::follow()
{
    const Shape shape = currentShape();
    if (m_shape != shape) {
        // Stored before rebuilding, because the builders read m_shape to decide on the inspiration
        // row, the lyrics field and the "Write lyrics" button. With the old shape they would build
        // the card for the previous state.
        m_shape = shape;
        rebuild();
    }
    // Runs after a rebuild as well as without one: new widgets get their values here, since most
    // builders only create them and leave the filling to their refreshers.
    sync();
}

// Runs the refreshers in the order they were added. None of them may set off a rebuild, since
// rebuild() clears this list while the loop is still walking it; that is why they block a widget's
// signals before writing into it.
void MusicStudioForm::sync()
{
    for (const auto &refresh : m_syncs)
        refresh();
}

// Replaces the whole body. The order matters: the refreshers go first, then the page's two widgets
// are moved out, then the old body is retired, and the new one is built last.
void MusicStudioForm::rebuild()
{
    // Several refreshers hold bare pointers to labels and buttons of the old body, so they have to
    // go before that body is deleted.
    m_syncs.clear();
    // Moved up to the form so that deleting the old body does not delete them with it.
    if (m_version)
        m_version->setParent(this);
    if (m_action)
        m_action->setParent(this);
    if (m_body) {
        // Out of the form at once; deleted once the click or key that led here is done with it.
        m_body->hide();
        // Losing its parent also takes the old body out of the form's layout, so the new one does
        // not share the column with it until the deletion happens.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    m_body->setObjectName(partName("body"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(modeRow());
    // The row comes before the mode's own section and is shared by Simple and Advanced.
    if (m_shape && m_shape->inspoRow)
        column->addWidget(inspoBlock());
    switch (m_model->draft().musicMode) {
    case MusicMode::simple:
        column->addWidget(simpleSection());
        break;
    case MusicMode::advanced:
        column->addWidget(advancedSection());
        break;
    case MusicMode::sounds:
        if (const std::optional<JSONValue::Object> sound = soundProperties())
            column->addWidget(soundSection(*sound));
        else
            column->addWidget(comingSoonCard());
        break;
    }
    // The page's Create controls across the form's foot: their button keeps to the trailing edge, and what they say
    // of a run (a lost answer, Check again) has the form's width to wrap in.
    if (m_action) {
        column->addWidget(m_action);
        // Changing a widget's parent hides it, so it has to be shown again after each rebuild. The
        // same holds for m_version in modeRow().
        m_action->show();
    }
    m_column->addWidget(m_body);
    // A child added to a form that is already on screen stays hidden until it is shown.
    m_body->show();
}

// Builds the mode buttons and puts the page's version widget at the trailing edge. Nothing here
// needs a refresher: the chosen mode and the list of modes are both in the Shape, so a change of
// either makes the row anew with the right weight and colours.
QWidget *MusicStudioForm::modeRow()
{
    auto *row = new QWidget(m_body);
    row->setObjectName(partName("modeRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *picker = new QWidget(row);
    picker->setObjectName(partName("modes"));
    picker->setAttribute(Qt::WA_StyledBackground);
    // The dot of the object name is escaped, since a style sheet would otherwise end the name
    // there and the rule would match nothing. Selecting by name also keeps the background off the
    // buttons inside.
    picker->setStyleSheet(QStringLiteral("#MusicStudioForm\\.modes { background: %1; border-radius: 10px; }")
                              .arg(rgba(withOpacity(primaryColor(currentColorScheme()), 0.05))));
    auto *buttons = new QHBoxLayout(picker);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    const MusicMode chosen = m_model->draft().musicMode;
    auto *modes = new ExclusiveChoice(kModeChoice, picker);
    for (const MusicMode mode : availableModes()) {
        const char *title = mode == MusicMode::simple ? "Simple" : mode == MusicMode::advanced ? "Advanced" : "Sounds";
        auto *button = new QPushButton(text(title), picker);
        button->setObjectName(QStringLiteral("MusicStudioForm.mode.") + rawValue(mode));
        const bool selected = mode == chosen;
        // The mode's number serves as the id of the choice; chose hands the same number back
        // below, where it is turned into the mode again.
        modes->addChoice(button, int(mode));
        button->setFont(uiFont(12, selected ? QFont::DemiBold : QFont::Medium));
        button->setFixedHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 0 12px;"
                                             " color: %1; background: %2; }")
                                  .arg(rgba(selected ? primaryColor(currentColorScheme()) : secondaryColor(currentColorScheme())),
                                      selected ? rgba(namedColor(NamedColor::appFieldRaised, currentColorScheme()))
                                               : QStringLiteral("transparent")));
        buttons->addWidget(button);
    }
    modes->show(int(chosen));
    connect(modes, &ExclusiveChoice::chose, this, [this](int mode) { selectMode(MusicMode(mode)); });
    line->addWidget(picker);
    line->addStretch(1);
    if (m_version) {
        line->addWidget(m_version);
        m_version->show();
    }
    return row;
}

QLabel *MusicStudioForm::rowLabel(const QString &title)
{
    auto *label = new QLabel(title);
    label->setFont(uiFont(11));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondaryColor(currentColorScheme()))));
    return label;
}

// Wraps an editor with its heading, a counter and the note about a cut paste. The limit is only
// shown here; the cutting is done by limitedEditor(), so both calls must be given the same limit
// and the same name. The returned widget has no parent until the caller puts it into a layout.
QWidget *MusicStudioForm::labeledField(const QString &title, const char *name, QWidget *content, int limit)
{
    auto *field = new QWidget();
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout();
    auto *heading = new QLabel(title, field);
    heading->setFont(uiFont(12, QFont::DemiBold));
    header->addWidget(heading);
    header->addStretch(1);
    auto *counter = new QLabel(field);
    counter->setObjectName(partName(name) + QStringLiteral(".count"));
    counter->setFont(monospaceFont(10));
    header->addWidget(counter);
    column->addLayout(header);
    column->addWidget(content);
    // Sits below the content and stays hidden until a cut is recorded under the same name.
    column->addWidget(pasteCutNote(name, field));
    // The counter reads the draft through the editor it counts.
    auto *editor = qobject_cast<QPlainTextEdit *>(content->findChild<QPlainTextEdit *>(partName(name)));
    // The search above looks at descendants only. The lyrics and styles pass a container with the
    // editor inside and are found there; the song description and the sound pass the editor
    // itself, which this second look catches.
    if (!editor)
        editor = qobject_cast<QPlainTextEdit *>(content);
    // The heading names the editor to a screen reader.
    if (editor && editor->accessibleName().isEmpty())
        editor->setAccessibleName(title);
    QPointer<QPlainTextEdit> counted(editor);
    // The counter is a bare pointer, which holds as long as rebuild() empties m_syncs before the
    // old body goes. The editor is guarded, and a missing one counts as zero.
    m_syncs.push_back([counter, counted, limit] {
        const int count = counted ? textCount(counted->toPlainText()) : 0;
        counter->setText(QString::number(count) + u'/' + QString::number(limit));
        // Turns coral on reaching the limit, not on passing it, since the text is cut and does not
        // stay longer: 199/200 is still grey, 200/200 is coral.
        counter->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(
            count >= limit ? namedColor(NamedColor::appCoral, currentColorScheme()) : secondaryColor(currentColorScheme()))));
    });
    return field;
}

// Builds an editor tied both ways to one text member of the draft: typing writes the member, and a
// refresher writes the member back when something else changed it. The name is kept as a bare
// pointer by the handlers, so it has to be a string literal or live as long as they do.
QWidget *MusicStudioForm::limitedEditor(const char *name, const QString &placeholder, int minimumHeight, int limit,
    QString GenerationDraft::*field)
{
    auto *editor = new LimitedEditor();
    editor->setObjectName(partName(name));
    editor->setPlaceholderText(placeholder);
    editor->setFont(uiFont(13));
    // Its own height, whatever room the card has; longer texts scroll inside it.
    editor->setFixedHeight(minimumHeight);
    // Tab moves on to the next control and does not enter a tab character, so the form can be
    // walked through with the keyboard.
    editor->setTabChangesFocus(true);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; border-radius: 10px; padding: 6px;"
                                         " background: %1; color: %2; }")
                              .arg(rgba(withOpacity(primaryColor(currentColorScheme()), 0.05)), rgba(primaryColor(currentColorScheme()))));
    QPointer<LimitedEditor> held(editor);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, held, limit, field, name] {
        if (!held)
            return;
        const QString typed = held->toPlainText();
        const QString kept = limitedText(typed, limit);
        // Must come before the draft is written: the draft still holds the text from before this
        // change, and limitCut() needs it to tell how much came in.
        notePasteCut(name, limitCut(typed, kept, m_model->draft().*field, held->pasting), kept != typed);
        if (kept != typed) {
            // Pasted past the limit: its beginning stays, the cursor at the end.
            const QSignalBlocker quiet(held.data());
            held->setPlainText(kept);
            held->moveCursor(QTextCursor::End);
        }
        // The comparison avoids setting the whole draft when the kept text is what it already
        // holds, as when a character typed at the end of a full field is cut off again.
        if (m_model->draft().*field != kept)
            change([&](GenerationDraft &draft) { draft.*field = kept; });
        sync();
    });
    m_syncs.push_back([this, held, field, name] {
        // While the user types, editor and draft already agree and nothing is touched. That
        // matters because setPlainText() moves the cursor to the start and drops the undo history.
        // A difference means that the draft was written by something else, such as a suggestion
        // chip.
        if (held && held->toPlainText() != m_model->draft().*field) {
            // Written elsewhere: what was said of a cut paste no longer holds.
            m_pasteCuts.erase(QString::fromLatin1(name));
            const QSignalBlocker quiet(held.data());
            held->setPlainText(m_model->draft().*field);
        }
    });
    return editor;
}

// The single line counterpart of limitedEditor(), with the same two way tie to a draft member and
// the same rule for the name. It returns a holder with the line and its note, not the line itself.
QWidget *MusicStudioForm::oneLineField(const char *name, const QString &accessibleName, const QString &placeholder,
    int limit, QString GenerationDraft::*field)
{
    auto *line = new QLineEdit();
    line->setObjectName(partName(name));
    line->setPlaceholderText(placeholder);
    line->setAccessibleName(accessibleName);
    line->setFont(uiFont(12));
    line->setFixedHeight(30);
    line->setFrame(false);
    line->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 9px; padding: 0 10px;"
                                       " background: %1; color: %2; }")
                            .arg(rgba(withOpacity(primaryColor(currentColorScheme()), 0.05)), rgba(primaryColor(currentColorScheme()))));
    QPointer<QLineEdit> held(line);
    connect(line, &QLineEdit::textChanged, this, [this, held, limit, field, name](const QString &typed) {
        const QString kept = limitedText(typed, limit);
        // A line field does not tell how long a paste was, so the cut is judged by growth. With 75
        // characters before, 95 after and a limit of 80, 15 are over and 20 came in, which reads
        // as 5 of 20.
        notePasteCut(name, limitCut(typed, kept, m_model->draft().*field, std::nullopt), kept != typed);
        if (held && kept != typed) {
            // Without the blocker, putting the shortened text back would run this handler again
            // from inside itself.
            const QSignalBlocker quiet(held.data());
            held->setText(kept);
        }
        change([&](GenerationDraft &draft) { draft.*field = kept; });
        sync();
    });
    m_syncs.push_back([this, held, field, name] {
        // Writes only on a difference, for setText() would otherwise move the cursor to the end on
        // each refresh while the user edits in the middle.
        if (held && held->text() != m_model->draft().*field) {
            m_pasteCuts.erase(QString::fromLatin1(name));
            const QSignalBlocker quiet(held.data());
            held->setText(m_model->draft().*field);
        }
    });
    // The line with the words of a cut paste under it.
    auto *holder = new QWidget();
    auto *lines = new QVBoxLayout(holder);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(line);
    lines->addWidget(pasteCutNote(name, holder));
    return holder;
}

// Takes one of three ways. A cut with numbers is stored and replaces the last one. A character
// typed against the limit has no numbers but was cut, so the last message stays. A text that fits
// erases it, for example after one deletion from a full field. The caller runs sync() afterwards
// to show the result.
void MusicStudioForm::notePasteCut(const char *name, const std::optional<PasteCut> &cut, bool cutNow)
{
    const QString key = QString::fromLatin1(name);
    // A text that came in whole, or was cut by typing, leaves the last cut said until the field is within its limit
    // again; a cut of its own replaces it.
    if (cut)
        m_pasteCuts[key] = *cut;
    else if (!cutNow)
        m_pasteCuts.erase(key);
}

// Makes the message line for one field and finds its cut by the field's name. Cuts are kept in
// m_pasteCuts and not in the label, so a message survives a rebuild of the body.
QLabel *MusicStudioForm::pasteCutNote(const char *name, QWidget *parent)
{
    auto *note = new QLabel(parent);
    note->setObjectName(partName(name) + QStringLiteral(".pasteCut"));
    note->setFont(uiFont(11));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(namedColor(NamedColor::appCoral, currentColorScheme()))));
    note->hide();
    QPointer<QLabel> held(note);
    // Copies the name into a string, so this refresher does not depend on the caller's characters
    // staying alive.
    m_syncs.push_back([this, held, key = QString::fromLatin1(name)] {
        if (!held)
            return;
        const auto found = m_pasteCuts.find(key);
        if (found == m_pasteCuts.end()) {
            held->hide();
            return;
        }
        // The sentence is put together on each refresh from the stored numbers, in the language in
        // use at that moment.
        held->setText(pasteCutText(found->second, text(kPasteCutFormat), AppLanguage::current()));
        held->show();
    });
    return note;
}

// A small toggle button that keeps no state of its own: selected is asked on each refresh, and
// action is expected to change what selected reads. The name is used only during this call, so a
// temporary string is fine here.
QWidget *MusicStudioForm::pill(const char *name, const QString &title, std::function<bool()> selected,
    std::function<void()> action)
{
    auto *button = new QPushButton(title);
    button->setObjectName(partName(name));
    button->setCheckable(true);
    button->setFont(uiFont(11, QFont::DemiBold));
    button->setFixedHeight(24);
    button->setCursor(Qt::PointingHandCursor);
    // A checkable button flips itself on a click, even when it was the chosen one. The sync()
    // after the action sets it back to what the draft says, so clicking "Loop" while it is chosen
    // leaves it lit. Setting the check from code does not emit clicked, so no blocker is needed.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        sync();
    });
    QPointer<QPushButton> held(button);
    m_syncs.push_back([held, selected = std::move(selected)] {
        if (!held)
            return;
        const bool on = selected();
        held->setChecked(on);
        held->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 0 10px;"
                                           " color: %1; background: %2; }")
                                .arg(rgba(on ? primaryColor(currentColorScheme()) : secondaryColor(currentColorScheme())),
                                    rgba(on ? withOpacity(namedColor(NamedColor::appAccent, currentColorScheme()), 0.16)
                                            : withOpacity(primaryColor(currentColorScheme()), 0.05))));
    });
    return button;
}

// Ties a slider to an optional share of the draft. Having no value is a state of its own, shown as
// "Auto", and differs from 0.5 although the handle stands in the middle for both.
QWidget *MusicStudioForm::percentSlider(const char *name, const QString &title, const QString &hint,
    std::optional<double> GenerationDraft::*field)
{
    auto *box = new QWidget();
    box->setToolTip(hint);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *header = new QHBoxLayout();
    header->addWidget(rowLabel(title));
    header->addStretch(1);
    auto *value = new QLabel(box);
    value->setObjectName(partName(name) + QStringLiteral(".value"));
    auto *automatic = new QPushButton(text("Auto"), box);
    automatic->setObjectName(partName(name) + QStringLiteral(".auto"));
    automatic->setFlat(true);
    automatic->setFont(uiFont(11));
    automatic->setCursor(Qt::PointingHandCursor);
    automatic->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; background: transparent; }")
                                 .arg(rgba(namedColor(NamedColor::appAccent, currentColorScheme()))));
    header->addWidget(value);
    header->addWidget(automatic);
    column->addLayout(header);
    auto *slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(partName(name));
    slider->setAccessibleName(title);
    slider->setAccessibleDescription(hint);
    slider->setRange(0, kSliderSteps);
    column->addWidget(slider);
    connect(slider, &QSlider::valueChanged, this, [this, field](int position) {
        const double chosen = double(position) / kSliderSteps;
        // An empty value differs from any number, so the first move of the handle stores one and
        // ends "Auto".
        if (m_model->draft().*field != chosen)
            change([&](GenerationDraft &draft) { draft.*field = chosen; });
    });
    // Clears the value and does not store a middle one, so the draft again holds no choice for
    // this setting.
    connect(automatic, &QPushButton::clicked, this,
        [this, field] { change([&](GenerationDraft &draft) { (draft.*field).reset(); }); });
    QPointer<QSlider> held(slider);
    m_syncs.push_back([this, held, value, automatic, field] {
        const std::optional<double> current = m_model->draft().*field;
        if (held) {
            // Needed above all for "Auto": moving the handle to the middle would otherwise emit
            // valueChanged, store 0.5 and turn an unset value into a chosen one merely by showing
            // it.
            const QSignalBlocker quiet(held.data());
            // Rounded, since a product such as 0.37 times 1000 may come out a hair below the whole
            // number, and cutting it off would move the handle one step down.
            held->setValue(int(std::lround(current.value_or(0.5) * kSliderSteps)));
        }
        value->setText(current ? percentText(*current) : text("Auto"));
        value->setFont(current ? monospaceFont(11) : uiFont(11));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(
            rgba(current ? primaryColor(currentColorScheme()) : tertiaryColor(currentColorScheme()))));
        // The button is there only while a value is set, as there is nothing to give back
        // otherwise.
        automatic->setVisible(current.has_value());
    });
    return box;
}

QWidget *MusicStudioForm::simpleSection()
{
    auto *section = new QWidget(m_body);
    section->setObjectName(partName("simple"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget *editor = limitedEditor("songDescription", text("A cheerful pop song about a summer road trip"), 110,
        kSongDescriptionLimit, &GenerationDraft::prompt);
    // A newcomer's eye is drawn to the description the first times it shows. The spotlight is made once the editor
    // is on screen, so that its ring and bubble join the window the form ends up in.
    if (const std::shared_ptr<Defaults> defaults = m_model->environment().defaults) {
        // Both are captured as shared pointers, so they still exist when the callback runs, which
        // may be long after this function has returned.
        const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
        // The cast relies on limitedEditor() returning a LimitedEditor. A checked qobject_cast is
        // not possible, since that class has no Q_OBJECT.
        static_cast<LimitedEditor *>(editor)->firstShown = [this, editor, defaults, sleeper] {
            auto *spotlight = new PromptSpotlight(editor, QStringLiteral("music"),
                text("Describe the song here: the mood, the style, what it is about"), *defaults,
                sleeper ? *sleeper : systemSleeper());
            spotlight->setObjectName(partName("songDescription.spotlight"));
            spotlight->setCornerRadius(10);
            spotlight->setBubbleBelow(false);
        };
    }
    column->addWidget(labeledField(text("Song description"), "songDescription", editor, kSongDescriptionLimit));
    // The box appears only if the tool has this property. Its key is part of the Shape, so
    // switching to a tool without it removes the box on the next follow().
    if (musicProperties().contains(QStringLiteral("instrumental"))) {
        auto *instrumental = new QCheckBox(text("Instrumental"), section);
        instrumental->setObjectName(partName("instrumental"));
        instrumental->setFont(uiFont(12));
        instrumental->setToolTip(text("No vocals"));
        connect(instrumental, &QCheckBox::toggled, this, [this](bool on) {
            if (m_model->draft().instrumental != on)
                change([on](GenerationDraft &draft) { draft.instrumental = on; });
        });
        QPointer<QCheckBox> held(instrumental);
        m_syncs.push_back([this, held] {
            if (held) {
                const QSignalBlocker quiet(held.data());
                held->setChecked(m_model->draft().instrumental);
            }
        });
        column->addWidget(instrumental);
    }
    return section;
}

QWidget *MusicStudioForm::advancedSection()
{
    const JSONValue::Object properties = musicProperties();
    // Read once while building. Adding the first inspiration or removing the last one changes the
    // Shape, so the notice and the dimming below need no refresher.
    const bool inspoPresent = !m_model->draft().musicInspo.empty();
    auto *section = new QWidget(m_body);
    section->setObjectName(partName("advanced"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (inspoPresent) {
        auto *notice = new QWidget(section);
        notice->setObjectName(partName("inspoNotice"));
        auto *line = new QHBoxLayout(notice);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *info = new QLabel(notice);
        info->setPixmap(symbolIcon(QStringLiteral("info.circle"), secondaryColor(currentColorScheme())).pixmap(11, 11));
        line->addWidget(info);
        QLabel *words = rowLabel(text("Inspo uses the description only"));
        line->addWidget(words);
        line->addStretch(1);
        auto *back = new QPushButton(text("Back to Simple"), notice);
        back->setObjectName(partName("backToSimple"));
        back->setFlat(true);
        back->setFont(uiFont(11, QFont::DemiBold));
        back->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; background: transparent; }")
                                .arg(rgba(namedColor(NamedColor::appAccent, currentColorScheme()))));
        // Leaving for Simple only changes the mode; lyrics, styles and title stay in the draft and
        // are there again on return.
        connect(back, &QPushButton::clicked, this, [this] { selectMode(MusicMode::simple); });
        line->addWidget(back);
        column->addWidget(notice);
    }
    // Holds the fields apart from the notice above. They can then be disabled as one while "Back
    // to Simple" stays clickable.
    auto *fields = new QWidget(section);
    fields->setObjectName(partName("fields"));
    auto *stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // The field also shows for an engine without lyrics as long as the draft has some, so the user
    // can read and remove them. Once they are emptied, the Shape changes and the field goes with
    // the next follow().
    if (properties.contains(QStringLiteral("lyrics")) || (m_shape && m_shape->lyricsStranded)) {
        auto *content = new QWidget(fields);
        auto *lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        if (m_shape && m_shape->servesLyrics) {
            const QIcon sparkles = symbolIcon(QStringLiteral("sparkles"), namedColor(NamedColor::appAccent, currentColorScheme()));
            auto *write = new QPushButton(sparkles, text("Write lyrics"), content);
            write->setObjectName(partName("writeLyrics"));
            write->setFlat(true);
            write->setFont(uiFont(11, QFont::DemiBold));
            write->setToolTip(text("The engine writes two variants from your idea; the price is shown first"));
            write->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; background: transparent;"
                                                " text-align: left; }")
                                     .arg(rgba(namedColor(NamedColor::appAccent, currentColorScheme()))));
            // The form only announces the wish by its own signal; opening the lyrics writer is
            // left to whoever listens. Text that arrives in the draft from there reaches the
            // editor through its refresher.
            connect(write, &QPushButton::clicked, this, &MusicStudioForm::lyricsRequested);
            lines->addWidget(write, 0, Qt::AlignLeft);
        }
        lines->addWidget(limitedEditor("lyrics", text("Write your own lyrics. Leave empty for an instrumental."), 150,
            kLyricsLimit, &GenerationDraft::lyrics));
        stack->addWidget(labeledField(text("Lyrics"), "lyrics", content, kLyricsLimit));
    }
    if (properties.contains(QStringLiteral("style"))) {
        auto *content = new QWidget(fields);
        auto *lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        lines->addWidget(limitedEditor("styles", text("Genre, mood, instruments, voice"), 60, kStylesLimit,
            &GenerationDraft::musicStyle));
        auto *suggestions = new QWidget(content);
        suggestions->setObjectName(partName("styleSuggestions"));
        auto *flow = new FlowLayout(6, suggestions);
        flow->setContentsMargins(0, 0, 0, 0);
        const QStringList &all = styleSuggestions();
        for (int index = 0; index < all.size(); ++index) {
            const QString suggestion = all.at(index);
            auto *button = new QPushButton(suggestion, suggestions);
            button->setObjectName(QStringLiteral("MusicStudioForm.style.%1").arg(index));
            button->setFont(uiFont(11));
            button->setFixedHeight(24);
            button->setCursor(Qt::PointingHandCursor);
            button->setIconSize(QSize(8, 8));
            // The chip's text is captured by value, because the loop variable is gone by the time
            // of the click.
            connect(button, &QPushButton::clicked, this, [this, suggestion] { addStyle(suggestion); });
            QPointer<QPushButton> held(button);
            m_syncs.push_back([this, held, suggestion] {
                if (!held)
                    return;
                // Asked of the styles text itself, so a suggestion typed by hand counts as chosen
                // too, and deleting the word from the field frees its chip again.
                const bool chosen = isStyleChosen(m_model->draft().musicStyle, suggestion);
                // A chosen chip is disabled, which keeps the same style from being added twice by
                // clicking. It is taken out again by editing the text.
                held->setEnabled(!chosen);
                held->setIcon(symbolIcon(chosen ? QStringLiteral("checkmark") : QStringLiteral("plus"),
                    chosen ? secondaryColor(currentColorScheme()) : primaryColor(currentColorScheme())));
                held->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 0 9px;"
                                                   " color: %1; background: %2; }")
                                        .arg(rgba(chosen ? secondaryColor(currentColorScheme()) : primaryColor(currentColorScheme())),
                                            rgba(withOpacity(primaryColor(currentColorScheme()), chosen ? 0.03 : 0.06))));
            });
            flow->addWidget(button);
        }
        lines->addWidget(suggestions);
        stack->addWidget(labeledField(text("Styles"), "styles", content, kStylesLimit));
    }
    if (properties.contains(QStringLiteral("title")))
        stack->addWidget(
            oneLineField("title", text("Song title"), text("Song title (optional)"), kSongTitleLimit,
                &GenerationDraft::musicTitle));
    if (hasMoreOptions(properties)) {
        auto *disclosure = new QToolButton(fields);
        disclosure->setObjectName(partName("moreOptions"));
        disclosure->setText(text("More Options"));
        disclosure->setFont(uiFont(12, QFont::DemiBold));
        disclosure->setCheckable(true);
        disclosure->setChecked(m_moreOptions);
        disclosure->setAutoRaise(true);
        disclosure->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                                      .arg(rgba(primaryColor(currentColorScheme()))));
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setIcon(
            symbolIcon(m_moreOptions ? QStringLiteral("chevron.down") : QStringLiteral("chevron.forward")));
        disclosure->setIconSize(QSize(10, 10));
        disclosure->setCursor(Qt::PointingHandCursor);
        connect(disclosure, &QToolButton::toggled, this, [this](bool on) {
            // After the click has finished with the button that the new controls replace.
            QTimer::singleShot(0, this, [this, on] { setMoreOptions(on); });
        });
        stack->addWidget(disclosure, 0, Qt::AlignLeft);
        // Built only while unfolded. The values behind these controls live in the draft, so
        // folding them away loses nothing.
        if (m_moreOptions)
            stack->addWidget(moreOptionsContent(properties));
    }
    if (inspoPresent) {
        // Disabling the container disables the controls inside it, and the opacity effect shows
        // this; the texts in them are kept and not cleared.
        fields->setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(fields);
        dim->setOpacity(0.38);
        fields->setGraphicsEffect(dim);
    }
    column->addWidget(fields);
    return section;
}

// Adds one control for each optional property the tool has. The caller has already asked
// hasMoreOptions(), and the returned widget gets its parent from the layout it is put into.
QWidget *MusicStudioForm::moreOptionsContent(const JSONValue::Object &properties)
{
    auto *content = new QWidget();
    content->setObjectName(partName("moreOptionsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    if (properties.contains(QStringLiteral("vocal_gender"))) {
        auto *row = new QWidget(content);
        row->setObjectName(partName("vocalGender"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(rowLabel(text("Vocal Gender")));
        line->addStretch(1);
        for (const QString &option : vocalGenderOptions()) {
            const QString label = vocalGenderLabel(properties, option, [this](const QString &key) {
                return m_model->localized(key);
            });
            // Kept in a local variable so that the characters stay alive through the pill() call,
            // which reads the name and does not keep it.
            const QByteArray name = "vocalGender." + option.toLatin1();
            line->addWidget(pill(
                name.constData(), label, [this, option] { return m_model->draft().vocalGender == option; },
                [this, option] {
                    // Clicking the chosen option again clears it, so the choice can be undone
                    // without a third button. With "a" stored, a click on "a" stores an empty
                    // string and a click on "b" stores "b".
                    change([&](GenerationDraft &draft) {
                        draft.vocalGender = draft.vocalGender == option ? QString() : option;
                    });
                }));
        }
        // Without lyrics nobody sings: the row waits, dimmed, for them.
        auto *dim = new QGraphicsOpacityEffect(row);
        // The row owns the effect from here on, so checking in the refresher that the row still
        // exists covers the bare pointer to the effect as well.
        row->setGraphicsEffect(dim);
        QPointer<QWidget> held(row);
        m_syncs.push_back([this, held, dim] {
            if (!held)
                return;
            // Asks for the effective state and not the checkbox's flag alone, because a song
            // without lyrics has nobody singing either.
            const bool instrumental = m_model->draft().effectiveInstrumental();
            held->setEnabled(!instrumental);
            held->setToolTip(instrumental ? text("Add lyrics to choose the voice") : text("Who sings"));
            dim->setOpacity(instrumental ? 0.38 : 1.0);
        });
        column->addWidget(row);
    }
    if (properties.contains(QStringLiteral("weirdness_constraint"))) {
        column->addWidget(percentSlider("weirdness", text("Weirdness"),
            text("Low keeps the song expected, high makes it experimental"), &GenerationDraft::weirdness));
    }
    if (properties.contains(QStringLiteral("style_weight"))) {
        column->addWidget(percentSlider("styleWeight", text("Style Influence"),
            text("How strictly the song follows the styles"), &GenerationDraft::styleWeight));
    }
    if (properties.contains(QStringLiteral("negative_tags"))) {
        auto *box = new QWidget(content);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(5);
        lines->addWidget(rowLabel(text("Exclude styles")));
        lines->addWidget(oneLineField("excludeStyles", text("Exclude styles"), text("e.g. heavy metal, autotune"),
            kExcludedStylesLimit, &GenerationDraft::negativeTags));
        column->addWidget(box);
    }
    return content;
}

// Builds the sound description and then a row for each of loop, tempo and key that the tool takes.
// A tool with none of the three gets the description alone, without the "Advanced Options"
// heading.
QWidget *MusicStudioForm::soundSection(const JSONValue::Object &properties)
{
    auto *section = new QWidget(m_body);
    section->setObjectName(partName("sounds"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget *editor = limitedEditor("sound", text("A door creaks open in an empty hall"), 90, kSoundDescriptionLimit,
        &GenerationDraft::soundPrompt);
    column->addWidget(labeledField(text("Sound"), "sound", editor, kSoundDescriptionLimit));
    const bool loop = properties.contains(QStringLiteral("loop"));
    const bool tempo = properties.contains(QStringLiteral("tempo"));
    const bool key = properties.contains(QStringLiteral("key"));
    if (!loop && !tempo && !key)
        return section;
    auto *heading = new QLabel(text("Advanced Options"), section);
    heading->setObjectName(partName("advancedOptions"));
    heading->setFont(uiFont(12, QFont::DemiBold));
    column->addWidget(heading);
    // Captures by reference, which is fine because it is called only while this function runs; it
    // must not be handed to a signal handler.
    const auto row = [&](const char *label) {
        auto *line = new QHBoxLayout();
        line->setSpacing(6);
        line->addWidget(rowLabel(text(label)));
        line->addStretch(1);
        column->addLayout(line);
        return line;
    };
    if (loop) {
        QHBoxLayout *line = row("Type");
        // Captured by value in the two pills below, since they call it long after this function
        // has returned. Both pills read the same flag, so exactly one of them is lit after a
        // refresh.
        const auto setLoop = [this](bool on) { change([on](GenerationDraft &edited) { edited.soundLoop = on; }); };
        line->addWidget(pill(
            "soundType.oneShot", text("One-Shot"), [this] { return !m_model->draft().soundLoop; },
            [setLoop] { setLoop(false); }));
        line->addWidget(pill(
            "soundType.loop", text("Loop"), [this] { return m_model->draft().soundLoop; },
            [setLoop] { setLoop(true); }));
    }
    if (tempo) {
        QHBoxLayout *line = row("BPM");
        // "Auto" means that no tempo is stored. It is lit while the tempo is empty, and a click
        // empties it.
        line->addWidget(pill(
            "tempo.auto", text("Auto"), [this] { return !m_model->draft().soundTempo.has_value(); },
            [this] { change([](GenerationDraft &edited) { edited.soundTempo.reset(); }); }));
        auto *field = new QLineEdit(section);
        field->setObjectName(partName("tempo"));
        // Its row reads "BPM": a screen reader hears what the number is.
        field->setAccessibleName(text("Tempo (BPM)"));
        field->setPlaceholderText(QStringLiteral("120"));
        field->setFont(monospaceFont(12));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedSize(52, 24);
        field->setFrame(false);
        field->setStyleSheet(
            QStringLiteral("QLineEdit { border: none; border-radius: 7px; background: %1; color: %2; }")
                .arg(rgba(withOpacity(primaryColor(currentColorScheme()), 0.05)), rgba(primaryColor(currentColorScheme()))));
        // A refused number gives way to the stored tempo once the field is left, or at once when nobody types in it
        // (a screen reader or a paste set it whole): the field never shows a tempo that is not the one sent.
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString &typed) {
            // Judged on each change, so an accepted number is in the draft at once, without
            // waiting for Return. A refused one leaves the draft alone and stays visible while the
            // user is still typing.
            const TempoEntry entry = tempoFromText(typed);
            if (entry.accepted)
                change([&](GenerationDraft &edited) { edited.soundTempo = entry.tempo; });
            else if (!field->hasFocus())
                sync();
        });
        connect(field, &QLineEdit::editingFinished, this, &MusicStudioForm::sync);
        QPointer<QLineEdit> held(field);
        m_syncs.push_back([this, held] {
            const QString shown = tempoText(m_model->draft().soundTempo);
            // The field is left alone while it has the focus; otherwise a refresh would replace a
            // number that is only half typed. Once the focus is gone, editingFinished runs sync()
            // and the stored tempo comes back.
            if (held && !held->hasFocus() && held->text() != shown) {
                const QSignalBlocker quiet(held.data());
                held->setText(shown);
            }
        });
        line->addWidget(field);
    }
    if (key) {
        QHBoxLayout *line = row("Key");
        auto *menu = new QComboBox(section);
        menu->setObjectName(partName("key"));
        menu->setFont(uiFont(12));
        // The label may be translated, but the item's data keeps the plain choice, and that is
        // what the draft stores. A change of language therefore does not change the stored key.
        for (const QString &choice : soundKeyChoices())
            menu->addItem(choice == u"Any" ? text("Any key") : choice, choice);
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // activated comes from the user's choice only, not from setting the index in code, so
        // filling the menu does not write to the draft.
        connect(menu, &QComboBox::activated, this, [this, menu](int index) {
            const QString chosen = menu->itemData(index).toString();
            change([&](GenerationDraft &edited) { edited.soundKey = chosen; });
        });
        QPointer<QComboBox> held(menu);
        m_syncs.push_back([this, held] {
            if (held) {
                const QSignalBlocker quiet(held.data());
                // The items were added in the order of soundKeyChoices(), so a position in that
                // list is also the position in the menu. A stored key that is not in the list
                // gives -1, which leaves the menu without a selection.
                held->setCurrentIndex(int(soundKeyChoices().indexOf(m_model->draft().soundKey)));
            }
        });
        line->addWidget(menu);
    }
    return section;
}

// Stands in for the sound section as long as there is no sound route. When a route with properties
// arrives, its keys change the Shape and the next follow() replaces this card.
QWidget *MusicStudioForm::comingSoonCard()
{
    auto *card = new QWidget(m_body);
    card->setObjectName(partName("comingSoon"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMinimumHeight(110);
    card->setStyleSheet(QStringLiteral("#MusicStudioForm\\.comingSoon { background: %1; border-radius: 12px; }")
                            .arg(rgba(withOpacity(primaryColor(currentColorScheme()), 0.04))));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *title = new QLabel(text("Coming soon"), card);
    title->setFont(uiFont(13, QFont::DemiBold));
    column->addWidget(title);
    auto *body = new QLabel(text("Short sounds, one-shots and loops arrive with the next server update."), card);
    body->setFont(uiFont(12));
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondaryColor(currentColorScheme()))));
    column->addWidget(body);
    column->addStretch(1);
    return card;
}

// --- Inspirations

std::optional<QString> MusicStudioForm::inspoNotice() const
{
    // The member holds the English key, and the translation is made on reading, so a notice that
    // is already showing follows a change of language.
    return m_inspoNotice ? std::optional<QString>(m_model->localized(*m_inspoNotice)) : std::nullopt;
}

// Gives the reason why the engine cannot take this kind, or nothing if it can. The sentences are
// keys for translation; setInspoNotice() stores them as they are.
std::optional<QString> MusicStudioForm::untakenInspoNotice(MusicInspo::Kind kind) const
{
    if (takesInspo(musicProperties(), kind))
        return std::nullopt;
    switch (kind) {
    case MusicInspo::Kind::image:
        return QStringLiteral("This engine takes no picture inspirations.");
    case MusicInspo::Kind::video:
        return QStringLiteral("This engine takes no video inspirations.");
    case MusicInspo::Kind::audio:
        return QStringLiteral("This engine takes no audio inspirations.");
    }
    return std::nullopt;
}

// Sets the line under the chips, or clears it when given nothing. Repeating the same notice does
// no work.
void MusicStudioForm::setInspoNotice(std::optional<QString> key)
{
    if (m_inspoNotice == key)
        return;
    m_inspoNotice = std::move(key);
    sync();
}

// Checks run from cheap to costly: what the file is, whether the engine takes it, whether there is
// room, and last its length. The first refusal becomes the notice and ends the import. The path is
// taken by value because the coroutine outlives the caller's string.
QCoro::Task<> MusicStudioForm::importFile(QString path, bool audio)
{
    // The form may be closed while this waits, so the pointer is checked after each co_await
    // before a member is touched.
    const QPointer<MusicStudioForm> self(this);
    // What the file is, its contents say (the one gate of chosen files); one that is none is named with why.
    const ChosenFileJudgement judged = co_await checkChosenFile(path, inspoFileKinds(audio));
    if (!self)
        co_return;
    if (!judged.file) {
        setInspoNotice(judged.refusal);
        co_return;
    }
    const std::optional<MusicInspo::Kind> kind = inspoKindOf(judged.file->kind);
    // A kind the engine has no place for is never uploaded: it could only be left out of the song.
    if (const std::optional<QString> refusal = untakenInspoNotice(*kind)) {
        setInspoNotice(refusal);
        co_return;
    }
    // Asked before the length is read, so a full list refuses at once and a long film is not
    // opened for nothing.
    if (!MusicInspo::canAdd(*kind, m_model->draft().musicInspo)) {
        setInspoNotice(QString::fromUtf8(*inspoFileRefusal(kind, std::nullopt, m_model->draft().musicInspo)));
        co_return;
    }
    std::optional<double> seconds;
    // Pictures have no length. For video and audio the length stays empty when no measuring
    // function is set, and the check further down then decides without it.
    if (*kind != MusicInspo::Kind::image && measureDuration) {
        try {
            auto measuring = measureDuration(path, *kind);
            seconds = co_await std::move(measuring);
        } catch (const std::exception &) {
            // A failed reading is treated like an unknown length and does not end the import here.
            seconds.reset();
        }
        if (!self)
            co_return;
    }
    // The draft may have changed while the length was read: the decision looks at it as it is now.
    if (const std::optional<const char *> refusal = inspoFileRefusal(kind, seconds, m_model->draft().musicInspo)) {
        setInspoNotice(QString::fromUtf8(*refusal));
        co_return;
    }
    // A notice from an earlier attempt goes only now, when this file has passed all the checks.
    setInspoNotice(std::nullopt);
    if (MusicOperations *music = MusicOperations::of(*m_model))
        music->applyMusicInspo(path, *kind);
}

// Does for an item of the user's own library what importFile() does for a file, but without
// waiting and without measuring a length. An asset that cannot serve as an inspiration is passed
// over without a notice.
void MusicStudioForm::addFromLibrary(const GeneratedAsset &asset)
{
    const std::optional<LibraryInspo> inspo = libraryInspo(asset);
    if (!inspo)
        return;
    if (const std::optional<QString> refusal = untakenInspoNotice(inspo->kind)) {
        setInspoNotice(refusal);
        return;
    }
    if (!MusicInspo::canAdd(inspo->kind, m_model->draft().musicInspo)) {
        setInspoNotice(QString::fromUtf8(inspoLimitNotice(inspo->kind)));
        return;
    }
    setInspoNotice(std::nullopt);
    if (MusicOperations *music = MusicOperations::of(*m_model))
        music->addMusicInspo(inspo->kind, inspo->url, inspo->title, inspo->preview);
}

// Removal goes by id, so it finds the right entry even if the list has changed since the chip was
// made.
void MusicStudioForm::removeInspo(const MusicInspo &inspo)
{
    if (MusicOperations *music = MusicOperations::of(*m_model))
        music->removeMusicInspo(inspo.id);
}

// The kind only decides between audio and visual files: asking with image opens a panel for
// pictures and videos alike, and importFile() finds out from the contents which of them was
// chosen.
void MusicStudioForm::chooseFile(MusicInspo::Kind kind)
{
    const std::shared_ptr<FileChooser> chooser = m_model->environment().fileChooser;
    // One panel at a time: while m_importing is set, further requests are dropped. Without a file
    // chooser there is nothing to open.
    if (m_importing || !chooser)
        return;
    m_importing = kind;
    // The form and the chooser are passed as parameters and not captured. The lambda object is
    // gone at the end of this statement, and captures would go with it, while parameters are kept
    // in the coroutine's frame until it ends.
    [](QPointer<MusicStudioForm> self, std::shared_ptr<FileChooser> chooser, bool audio) -> QCoro::Task<> {
        FileChooserRequest request;
        request.fileTypes = inspoFileTypes(audio);
        auto asking = chooser->openFile(std::move(request));
        const std::optional<QString> chosen = co_await std::move(asking);
        if (!self)
            co_return;
        // Released once the panel has answered, also when it was cancelled, and before the import
        // begins. Another file can therefore be chosen while a long one is still being read.
        self->m_importing.reset();
        if (!chosen)
            co_return;
        auto importing = self->importFile(*chosen, audio);
        co_await std::move(importing);
    }(QPointer<MusicStudioForm>(this), chooser, kind == MusicInspo::Kind::audio);
}

// Opens or closes the library picker. The flag makes repeated calls harmless, and it is reset on
// each way out: a pick, a cancel, or the sheet closing by itself.
void MusicStudioForm::setPickingFromLibrary(bool picking)
{
    if (picking == m_pickingFromLibrary)
        return;
    m_pickingFromLibrary = picking;
    if (!picking) {
        if (SheetDialog *sheet = m_pickerSheet.data()) {
            m_pickerSheet.clear();
            // Rejecting the sheet emits finished, whose handler below resets the same state.
            // Cutting the connection first keeps it from running during a close that began here.
            sheet->disconnect(this);
            sheet->reject();
        }
        return;
    }
    auto *picker = new MusicInspoLibraryPicker(*m_model);
    auto *sheet = new SheetDialog(window(), picker);
    m_pickerSheet = sheet;
    connect(picker, &MusicInspoLibraryPicker::picked, this, [this](const std::optional<GeneratedAsset> &asset) {
        // The sheet is closed before the asset is looked at, so a refusal appears on the form and
        // not behind the sheet. An empty asset means that nothing was picked.
        setPickingFromLibrary(false);
        if (asset)
            addFromLibrary(*asset);
    });
    // Escape or the window's own close ends the picking too.
    connect(sheet, &QDialog::finished, this, [this] {
        m_pickerSheet.clear();
        m_pickingFromLibrary = false;
    });
    sheet->open();
}

// Builds the button and its entries from the kinds the engine takes at this moment. A different
// engine changes the schema keys, and the rebuild makes a new menu.
QWidget *MusicStudioForm::inspoMenu(QWidget *parent)
{
    const JSONValue::Object properties = musicProperties();
    const bool pictures = takesInspo(properties, MusicInspo::Kind::image);
    const bool videos = takesInspo(properties, MusicInspo::Kind::video);
    const bool visual = pictures || videos;
    const bool audio = takesInspo(properties, MusicInspo::Kind::audio);
    auto *button = new QToolButton(parent);
    button->setObjectName(partName("inspoMenu"));
    button->setText(text("Inspo"));
    button->setIcon(symbolIcon(QStringLiteral("plus"), primaryColor(currentColorScheme())));
    button->setIconSize(QSize(9, 9));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(uiFont(12, QFont::DemiBold));
    button->setFixedHeight(26);
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(
        text("Music from pictures, a video or audio: up to 5 pictures, 1 video up to 241 s, audio from 6 s to 30 min"));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 13px; padding: 0 10px;"
                                         " color: %1; background: %2; }"
                                         " QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(rgba(primaryColor(currentColorScheme())), rgba(withOpacity(primaryColor(currentColorScheme()), 0.06))));
    auto *menu = new QMenu(button);
    menu->setObjectName(partName("inspoMenu.entries"));
    // The name and title are read during the call, while the action is moved into the connection
    // and kept there. The form is the timer's context, so an action still waiting is dropped if
    // the form is destroyed first.
    const auto entry = [&](const char *name, const char *title, std::function<void()> action) {
        QAction *item = menu->addAction(text(title));
        item->setObjectName(partName(name));
        // After the menu has closed: a sheet or a file panel opens over the form, not over the menu.
        connect(item, &QAction::triggered, this, [this, action = std::move(action)] {
            QTimer::singleShot(0, this, action);
        });
    };
    if (visual) {
        entry("inspo.fromLibrary", "From My work…", [this] { setPickingFromLibrary(true); });
        // Named for the kinds the engine takes: a kind it has none of is refused when chosen.
        entry("inspo.pictureFromDisk", !videos ? "Image from disk…" : !pictures ? "Video from disk…" : "Image or video from disk…",
            [this] { chooseFile(MusicInspo::Kind::image); });
    }
    if (audio)
        entry("inspo.audioFromDisk", "Audio from disk…", [this] { chooseFile(MusicInspo::Kind::audio); });
    button->setMenu(menu);
    QPointer<QToolButton> held(button);
    m_syncs.push_back([this, held] {
        // Switches the button off when the total is reached. Limits for a single kind are not
        // visible here; those are checked once a file or an asset has been chosen.
        if (held)
            held->setEnabled(qsizetype(m_model->draft().musicInspo.size()) < MusicInspo::kMostInspirations);
    });
    return button;
}

// Lays out the inspiration menu, the voice menu and the strip of chips in one row, with the notes
// below. Its refresher shows or hides the notes on each sync() but remakes the chips only when the
// list differs.
QWidget *MusicStudioForm::inspoBlock()
{
    auto *block = new QWidget(m_body);
    block->setObjectName(partName("inspo"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // An engine that takes no inspirations gets no menu, but the strip below is still built, so
    // chips left over from another engine can be removed.
    if (takesAnyInspo(musicProperties()))
        row->addWidget(inspoMenu(block));
    // The voice menu also appears for a stranded voice, since it is the place where that voice can
    // be taken back.
    if (takesVoice() || (m_shape && m_shape->voiceStranded))
        row->addWidget(new MusicVoiceMenu(*m_model, block));

    auto *strip = new QScrollArea(block);
    strip->setObjectName(partName("inspoChips"));
    scrollWithContent(*strip);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner row fills the strip's width, so the stretch at its end has room to push the chips
    // to the leading side.
    strip->setWidgetResizable(true);
    strip->setFixedHeight(28);
    auto *chips = new QWidget();
    chips->setObjectName(partName("inspoChips.row"));
    // The card shows through the strip.
    strip->setStyleSheet(QStringLiteral("QScrollArea, #MusicStudioForm\\.inspoChips\\.row { background: transparent; }"));
    strip->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    // This stretch stays the last item of the row for good. The refresher counts on it: it stops
    // removing at one item and inserts new chips in front of it.
    chipRow->addStretch(1);
    strip->setWidget(chips);
    strip->viewport()->setAutoFillBackground(false);
    row->addWidget(strip, 1);
    column->addLayout(row);

    auto *longFilm = rowLabel(text("Long film: the music gets 5 key frames and the story, not the video"));
    longFilm->setObjectName(partName("inspoLongFilm"));
    longFilm->setWordWrap(true);
    column->addWidget(longFilm);
    // A voice chosen for a song without words: said, since the voice is not sent with it.
    auto *silentVoice = rowLabel(text("The song is instrumental: the chosen voice will not sing."));
    silentVoice->setObjectName(partName("silentVoice"));
    silentVoice->setWordWrap(true);
    column->addWidget(silentVoice);
    auto *notice = new QLabel(block);
    notice->setObjectName(partName("inspoNotice"));
    notice->setFont(uiFont(11));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(namedColor(NamedColor::appCoral, currentColorScheme()))));
    column->addWidget(notice);

    // The chips are made again only when the list (or a chip's state) changes; the chip whose remove button led
    // here goes once that click is done with it.
    auto shown = std::make_shared<std::optional<std::vector<MusicInspo>>>();
    QPointer<QWidget> heldChips(chips);
    m_syncs.push_back([this, heldChips, chipRow, shown, longFilm, notice, silentVoice] {
        const GenerationDraft &draft = m_model->draft();
        // Both conditions are needed: the draft's mark of a long film means nothing to the user
        // once the last inspiration has been removed.
        longFilm->setVisible(draft.musicInspoFromLongFilm && !draft.musicInspo.empty());
        silentVoice->setVisible(!draft.musicVoiceID.isEmpty() && draft.effectiveInstrumental()
            && draft.musicMode != MusicMode::sounds);
        notice->setVisible(m_inspoNotice.has_value());
        notice->setText(m_inspoNotice ? m_model->localized(*m_inspoNotice) : QString());
        // The remembered list starts as no value, which differs even from an empty list, so the
        // first run after a rebuild goes through. It is held by a shared pointer to keep it from
        // one run to the next.
        if (!heldChips || *shown == draft.musicInspo)
            return;
        *shown = draft.musicInspo;
        // Takes items from the front until the stretch alone is left. With two chips the count
        // goes from 3 to 2 to 1 and the loop ends.
        while (chipRow->count() > 1) {
            QLayoutItem *item = chipRow->takeAt(0);
            if (QWidget *chip = item->widget()) {
                // Hidden at once, because the deletion waits for the event loop and the old chip
                // would otherwise stay visible beside the new ones.
                chip->hide();
                chip->deleteLater();
            }
            // takeAt() hands over the layout's item, which is separate from the chip it carried,
            // so it has to be deleted here.
            delete item;
        }
        int position = 0;
        for (const MusicInspo &inspo : draft.musicInspo) {
            auto *chip = new MusicInspoChip(inspo, heldChips);
            connect(chip, &MusicInspoChip::removeRequested, this, &MusicStudioForm::removeInspo);
            // Counting up from the front keeps the order of the draft and leaves the stretch
            // behind the last chip.
            chipRow->insertWidget(position++, chip);
        }
    });
    return block;
}

} // namespace tessary
