/*
 * Lays out the form, footer and results of one tool run as widgets over a ToolRunModel, which
 * holds the values, the price and the run. A control's signal goes through edit() to the model,
 * whose changed signal brings refresh(), and refresh() runs the stored syncs that write the
 * model's values back into the controls. File choosing, uploading and saving are coroutines that
 * may outlive the sheet, so they look at a guarded pointer after a wait before they touch members.
 * rebuildFields() and rebuildResults() replace their widgets just when what they show has changed,
 * so a cursor or a playing video survives other updates.
 */
#include "Tessary/tools/runs/ToolRunSheet.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/tools/runs/PreviewChoiceList.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/tools/runs/ToolFieldTitle.h"
#include "Tessary/tools/runs/ToolFormValues.h"
#include "Tessary/tools/runs/ToolArgumentCheck.h"
#include "Tessary/tools/runs/TranscriptSubtitles.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <QRegularExpression>

#include <cmath>

namespace tessary {

namespace {

// Used for a sheet that stands on its own; with inlineForm the constructor sets no size and the
// surrounding layout decides.
constexpr int kSheetWidth = 560;
constexpr int kSheetHeight = 620;
// A continuous slider moves in this many steps over its range.
constexpr int kSliderSteps = 1000;

QLabel *label(const QString &content, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    return wrappedLabel(content, uiFont(px, weight), parent, secondary);
}

// Starts from the widget's own palette, so the other roles stay as they were. Three roles are set
// because labels draw their text with WindowText, buttons with ButtonText and text inputs with
// Text; one helper then serves them all.
void setInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

// The text a number field shows: the locale's form, at most two fraction digits on a field up to 1, else one.
QString numberText(const ToolFormField &field, double value)
{
    // A field without a maximum gets one digit. There is at least one fraction digit in either
    // case, which the trimming in the next line relies on: were 10 written without a fraction, its
    // own zero would be cut and it would read 1.
    const int digits = field.maximum && *field.maximum <= 1 ? 2 : 1;
    // Cuts trailing zeros, and the decimal point with them when nothing is left behind it: with a
    // point as separator 0.50 becomes 0.5 and 12.0 becomes 12. The separator is taken from the
    // same locale that wrote the number, or a comma would be left hanging at the end.
    return QLocale().toString(value, 'f', digits).remove(QRegularExpression(QStringLiteral("\\%1?0+$").arg(QLocale().decimalPoint())));
}

// A choice's button marked chosen: checked, a check mark and the accent's ink.
void markChosen(QAbstractButton *button, bool chosen)
{
    // Read at each call, so that a refresh after a change of appearance gives the icon and the
    // text the colours of the new scheme.
    const ColorScheme scheme = Appearance::instance().colorScheme();
    button->setChecked(chosen);
    const QColor ink = chosen ? namedColor(NamedColor::appAccent, scheme) : primaryColor(scheme);
    button->setIcon(chosen ? symbolIcon(QStringLiteral("checkmark"), ink) : QIcon());
    setInk(button, ink);
}

// Takes file drops onto a media field (the upload then checks their kind).
class MediaDropTarget final : public QObject {
public:
    // The parent owns the filter, so it goes away together with the widget it watches when that
    // widget is given as the parent.
    MediaDropTarget(std::function<void(const QList<QUrl> &)> dropped, QObject *parent)
        : QObject(parent)
        , m_dropped(std::move(dropped))
    {
    }

protected:
    // Returning true ends the handling of drag and drop events here, also for a drag that carries
    // no URLs: that one is swallowed without being accepted. Other events go on to the base class.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events derive from QDropEvent in Qt, so this one cast reads the mime
            // data of both.
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData() && drop->mimeData()->hasUrls()) {
                drop->acceptProposedAction();
                // Hands over the whole list as dropped; which of the files count is decided by the
                // receiver, here dropMedia().
                m_dropped(drop->mimeData()->urls());
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QList<QUrl> &)> m_dropped;
};

} // namespace

// The one mapping from a field's media type to file kinds. Both the chooser's filter and the check
// of the files' contents in uploadMedia() use it, so the two agree on what a field takes. A type
// other than the three named ones, an empty one included, allows pictures, videos and sounds.
ChosenFileKinds toolMediaKinds(const QString &mediaType)
{
    if (mediaType == QLatin1String("image"))
        return ChosenFileKind::picture;
    if (mediaType == QLatin1String("video"))
        return ChosenFileKind::video;
    if (mediaType == QLatin1String("audio"))
        return ChosenFileKind::sound;
    return ChosenFileKind::picture | ChosenFileKind::video | ChosenFileKind::sound;
}

QStringList toolMediaFileTypes(const QString &mediaType)
{
    return chosenFileTypes(toolMediaKinds(mediaType));
}

// The order matters: values are seeded before anything reads them, the footer is built before the
// first refresh() because that uses the status line and the buttons without a null test, and
// changed is connected after the seeding so that it can't call refresh() on a half-built sheet.
// The model is passed by reference and not made here; the sheet keeps a pointer to it and tests
// that before use.
ToolRunSheet::ToolRunSheet(AppModel &model, ToolRunModel &run, Services services, Options options, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_run(&run)
    , m_services(std::move(services))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("ToolRunSheet"));
    // Seeded once: a model that already holds values (the sheet reopened over a run) keeps them.
    if (run.values().empty()) {
        // Null for an effect, which is then seeded without a tool id.
        const CatalogTool *tool = run.source().tool();
        run.setValues(seededToolRunValues(run.fields(), tool ? std::optional(tool->id) : std::nullopt, m_options.prefill));
    }
    // The starting point for edit(), which compares each new key with this one. Left unset, the
    // first edit could look like a change of the source and clear a seeded value that depends on
    // it.
    m_optionSourceKey = optionSourceKey(run.fields(), run.values());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An inline form gets neither the header, with its close button and Escape shortcut, nor a
    // size of its own.
    if (!m_options.inlineForm) {
        setFixedSize(kSheetWidth, kSheetHeight);
        buildHeader(column);
        column->addWidget(makeDivider(this));
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ToolRunSheet.form"));
    scrollWithContent(*scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);
    // A preview video goes before a thumbnail; an effect with neither, a tool, and an inline form
    // get no preview.
    if (const CatalogEffect *effect = run.source().effect(); effect && !m_options.inlineForm) {
        QWidget *preview = nullptr;
        if (effect->previewVideo) {
            preview = new TessaryVideoPlayer(*effect->previewVideo, TessaryVideoPlayerStyle::thumbnail, false, {},
                std::nullopt, content);
        } else if (effect->thumbnail) {
            auto *picture = new CachedImageView(640, content);
            picture->setURL(*effect->thumbnail);
            preview = picture;
        }
        if (preview) {
            preview->setObjectName(QStringLiteral("ToolRunSheet.preview"));
            preview->setFixedHeight(200);
            form->addWidget(preview);
        }
    }
    // Fields and results sit in separate layouts, so replacing the rows leaves a shown result
    // alone, and a new result leaves the text being typed alone.
    m_fields = new QVBoxLayout;
    m_fields->setSpacing(16);
    form->addLayout(m_fields);
    m_results = new QWidget(content);
    m_results->setObjectName(QStringLiteral("ToolRunSheet.results"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(8);
    form->addWidget(m_results);
    // Takes up the spare height, so a short form stays at the top instead of spreading its rows.
    form->addStretch(1);
    scroll->setWidget(content);
    // The stretch goes to the scroll area, so a long form scrolls while the footer with the Run
    // button stays in view.
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(this));
    buildFooter(column);

    connect(&run, &ToolRunModel::changed, this, &ToolRunSheet::refresh);
    // Creates the controls; the refresh() after it runs their syncs, without which they would
    // stand at their widget defaults instead of the seeded values.
    rebuildFields();
    refresh();
    // Asked when the sheet comes up (a complete form that is not free).
    run.refreshQuote(false, true);
}

// The key is the English text itself, so without a model the sheet still shows readable words.
QString ToolRunSheet::text(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_model ? m_model->localized(source) : source;
}

// Called for a sheet that is not inline. The tile and subtitle come from the tool or the effect,
// whichever the source holds; the other pointer is null.
void ToolRunSheet::buildHeader(QVBoxLayout *column)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    const CatalogTool *tool = m_run->source().tool();
    const CatalogEffect *effect = m_run->source().effect();
    auto *tile = new QLabel(header);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    const QColor accent = namedColor(NamedColor::appAccent, scheme);
    tile->setPixmap(symbolIcon(tool ? tool->icon : QStringLiteral("wand.and.stars"), accent).pixmap(16, 16));
    // HexArgb writes the alpha into the colour's name, which style sheets understand. The plain
    // name would drop the 0.12 and paint the tile in the full accent, hiding the icon that has the
    // same colour.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(withOpacity(accent, 0.12).name(QColor::HexArgb)));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *title = label(m_run->source().title(), 16, header, QFont::DemiBold);
    title->setObjectName(QStringLiteral("ToolRunSheet.title"));
    texts->addWidget(title);
    // An entry with an empty summary or tagline gets no label, so the title stands without a blank
    // line below it.
    const QString subtitle = tool ? tool->summary : effect ? effect->tagline : QString();
    if (!subtitle.isEmpty())
        texts->addWidget(label(subtitle, 11, header, QFont::Normal, true));
    row->addLayout(texts, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("ToolRunSheet.close"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark"), primaryColor(scheme)));
    close->setAccessibleName(text("Close"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // The sheet does not close itself: it emits closeRequested, and the owner decides what
    // happens, for instance while a run is under way.
    connect(close, &QToolButton::clicked, this, &ToolRunSheet::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
}

// Builds the consent box, the status line and the buttons with their handlers. Which of them show,
// and the texts of the status and the Run button, are left to refresh(). m_consent is made just
// when the source needs consent, so code that uses it has to test it first.
void ToolRunSheet::buildFooter(QVBoxLayout *column)
{
    if (m_run->needsConsent()) {
        m_consent = new QCheckBox(text("I have the right to use this person's face and voice"), this);
        m_consent->setObjectName(QStringLiteral("ToolRunSheet.consent"));
        m_consent->setFont(uiFont(12));
        m_consent->setContentsMargins(16, 12, 16, 0);
        // Set before the signal is connected, so taking over the model's state is not sent back to
        // it as if the person had ticked the box.
        m_consent->setChecked(m_run->faceConsent());
        connect(m_consent, &QCheckBox::toggled, this, [this](bool on) {
            if (m_run)
                m_run->setFaceConsent(on);
        });
        auto *holder = new QWidget(this);
        auto *padding = new QHBoxLayout(holder);
        padding->setContentsMargins(16, 12, 16, 0);
        padding->addWidget(m_consent);
        column->addWidget(holder);
    }
    auto *footer = new QWidget(this);
    auto *lines = new QVBoxLayout(footer);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(10);
    // The status on a line of its own above the buttons: a held run's sentence is long, and its buttons are three.
    m_status = label(QString(), 11, footer, QFont::Normal, true);
    m_status->setObjectName(QStringLiteral("ToolRunSheet.status"));
    lines->addWidget(m_status);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    lines->addLayout(row);
    row->addStretch(1);
    // Stands for work under way: refresh() shows it while the model is running or asking for a
    // price.
    auto *busy = label(QStringLiteral("…"), 13, footer, QFont::Normal, true);
    busy->setObjectName(QStringLiteral("ToolRunSheet.busy"));
    m_busy = busy;
    row->addWidget(busy);
    // After a lost answer: a second, charged run only on purpose.
    m_makeAnother = new TessaryButton(ButtonKind::secondary, text("Make another · charged again"), footer);
    m_makeAnother->setObjectName(QStringLiteral("ToolRunSheet.makeAnother"));
    m_makeAnother->setAccessibleName(text("Make another · charged again"));
    m_makeAnother->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden until refresh() finds a lost run that is not being followed at the moment.
    m_makeAnother->hide();
    connect(m_makeAnother, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->makeAnother();
    });
    row->addWidget(m_makeAnother);
    m_putAway = makePutAwayButton([this](const QString &key) { return m_model ? m_model->localized(key) : key; },
        QStringLiteral("ToolRunSheet.putAway"), footer);
    connect(m_putAway, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->putAway();
    });
    row->addWidget(m_putAway);
    m_runButton = new TessaryButton(ButtonKind::primary, QString(), footer);
    m_runButton->setObjectName(QStringLiteral("ToolRunSheet.run"));
    m_runButton->setFont(uiFont(13, QFont::Medium));
    m_runButton->setDefault(true);
    m_runButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The test for a held run that may just be looked up comes before canRun(), because canRun()
    // can hold for a lost run as well: in the other order a press meant to look in My work would
    // start a run.
    connect(m_runButton, &QPushButton::clicked, this, [this] {
        // Over a lost run that is never sent again the button looks in My work: nothing is sent.
        if (m_run && m_model && m_run->heldButton() == HeldCallButton::lookInMyWork) {
            lookInMyWork(*m_model, this);
            return;
        }
        // Asked again at the press rather than trusting the button's enabled state, which dates
        // from the last refresh().
        if (m_run && m_run->canRun()) {
            // rebuildResults() shows a failed save in place of the run's own failure, so an old
            // one left here would cover whatever the new run reports.
            m_saveFailure.reset();
            m_run->startRun();
        }
    });
    row->addWidget(m_runButton);
    column->addWidget(footer);
}

// Null for a field that is unknown or hidden at the moment. The row is replaced when
// rebuildFields() builds anew, so ask again after a change instead of keeping the pointer.
QWidget *ToolRunSheet::fieldRow(const QString &name) const
{
    const auto found = m_rows.find(name);
    return found == m_rows.end() ? nullptr : found->second;
}

// Kept by field name outside the row, so the message is still there when the rows are rebuilt.
std::optional<QString> ToolRunSheet::uploadFailure(const QString &field) const
{
    const auto found = m_uploadFailures.find(field);
    return found == m_uploadFailures.end() ? std::nullopt : std::optional(found->second);
}

// The path by which the controls and uploads change values. The change is made on a copy and
// handed to the model as one whole, so the model sees a single step even when one choice also
// clears another field.
void ToolRunSheet::edit(const std::function<void(ToolFormValues &)> &change)
{
    if (!m_run)
        return;
    ToolFormValues values = m_run->values();
    change(values);
    // A field whose options follow another (a voice listed for a language) loses its value when that one changes.
    const QString key = optionSourceKey(m_run->fields(), values);
    // Example: a voice is chosen from the list for one language, then the language is changed. The
    // key differs, so the voice is removed from the same copy, and the model is not given the new
    // language with the old voice. When there is nothing to clear, the helper returns none and the
    // copy goes on as it is.
    if (key != m_optionSourceKey) {
        if (auto cleared = clearedOptionSourcedValues(m_optionSourceKey, m_run->fields(), values))
            values = std::move(*cleared);
        m_optionSourceKey = key;
    }
    m_run->setValues(std::move(values));
}

// Compares the names of the visible fields, in order, with those already built. Typing leaves the
// names alone, so the controls stay and keep focus and cursor; a choice that shows or hides a
// field changes them and all rows are made anew. The test for empty rows lets the first call
// through.
void ToolRunSheet::rebuildFields()
{
    QStringList names;
    const std::vector<ToolFormField> shown = m_run->visibleFields();
    for (const ToolFormField &field : shown)
        names.append(field.name);
    if (names == m_shownFields && !m_rows.empty())
        return;
    m_shownFields = names;
    // Syncs, paste cuts and rows refer to the old widgets by plain pointer, so they are dropped
    // before the layout is emptied. Note that this can run inside a signal of one of those
    // widgets: a click on a choice leads through edit() and changed back to here.
    m_syncs.clear();
    m_cuts.clear();
    m_rows.clear();
    emptyLayout(m_fields);
    for (const ToolFormField &field : shown) {
        QWidget *row = fieldView(field);
        m_rows[field.name] = row;
        m_fields->addWidget(row);
    }
}

// Stacks the title, the control, the notes and the help of one field. control() has to run before
// the count is considered, since it is what enters a text field in m_cuts. The notes are created
// empty, and their syncs show or hide them at each refresh().
QWidget *ToolRunSheet::fieldView(const ToolFormField &field)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("ToolRunSheet.field.") + field.name);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(toolFieldTitleRow(field, text("required"), row, Qt::AutoText));
    QWidget *body = control(field, row);
    // The title names the field's inputs to a screen reader.
    QList<QWidget *> inputs = body->findChildren<QWidget *>();
    // findChildren() lists descendants but not the widget itself, and for a plain text field the
    // body is the input.
    inputs.prepend(body);
    for (QWidget *input : inputs) {
        // Covers inputs that carry no words of their own. Buttons, chips and check boxes are left
        // out, as they are read by their text, and a name that was already given is kept.
        const bool typed = qobject_cast<QLineEdit *>(input) || qobject_cast<QPlainTextEdit *>(input)
            || qobject_cast<QAbstractSpinBox *>(input) || qobject_cast<QAbstractSlider *>(input);
        if (typed && input->accessibleName().isEmpty())
            input->setAccessibleName(field.title);
    }
    column->addWidget(body);
    const QPointer<ToolRunModel> run = m_run;
    // Text editors and lines have an entry here; a voice picker has none, so it gets no character
    // count.
    if (m_cuts.count(field.name)) {
        // A text's count near and over its limit, as Create's prompt counts it.
        QLabel *count = label(QString(), 10, row, QFont::Normal, true);
        count->setObjectName(QStringLiteral("ToolRunSheet.count"));
        count->setAlignment(Qt::AlignRight);
        const qsizetype limit = toolTextLimit(run->source().inputSchema(), field.name);
        m_syncs.push_back([this, run, field, count, limit] {
            // Counts the text the model holds, which is what would be sent, and not what the
            // widget shows.
            const SentTextLimit counted = SentTextLimit::of(textFieldText(run->values(), field), limit);
            const std::optional<QString> shown = counted.countText(AppLanguage::current());
            count->setText(shown.value_or(QString()));
            count->setAccessibleName(shown ? text("Characters") + u' ' + *shown : QString());
            // Grey while the text is within its limit, coral once it is over; the count has no
            // value, and is hidden, while countText() gives none.
            setInk(count, counted.holds() ? secondaryColor(Appearance::instance().colorScheme()) : namedColor(NamedColor::appCoral));
            count->setVisible(shown.has_value());
        });
        column->addWidget(count);
    }
    // What the check of the arguments finds in the field's value, after the cut of what was pasted into it.
    QLabel *note = label(QString(), 10.5, row);
    note->setObjectName(QStringLiteral("ToolRunSheet.note"));
    setInk(note, namedColor(NamedColor::appCoral));
    m_syncs.push_back([this, run, name = field.name, note] {
        const std::optional<ToolArgumentFault> fault = run->argumentFault(name);
        QString shown = fault ? fault->text() : QString();
        // The cut is looked up by name at each refresh, and told just together with a fault, ahead
        // of it. Once the text has been shortened until it fits, the whole note goes, the mention
        // of the cut included.
        if (const auto cut = m_cuts.find(name); fault && cut != m_cuts.end()) {
            if (const std::optional<PasteCut> pasted = cut->second())
                shown = pasteCutText(*pasted, text(kPasteCutFormat), AppLanguage::current()) + u' ' + shown;
        }
        note->setText(shown);
        note->setVisible(!shown.isEmpty());
    });
    column->addWidget(note);
    // A file or text the person gave a field that this field's choice hides: kept, and said not to go with the call.
    QLabel *unsent = label(QString(), 10.5, row);
    unsent->setObjectName(QStringLiteral("ToolRunSheet.unsent"));
    setInk(unsent, namedColor(NamedColor::appCoral));
    // The hidden field has no row to carry the message, so it stands under the choice that hides
    // it. The text may hold several lines, one for each input kept out.
    m_syncs.push_back([run, name = field.name, unsent] {
        const std::optional<QString> shown = run->unsentInputsLine(name);
        unsent->setText(shown.value_or(QString()));
        unsent->setVisible(shown.has_value());
    });
    column->addWidget(unsent);
    // A toggle is left out because its check box already uses the help as its own text; it would
    // be shown twice.
    if (field.help && field.kind != ToolFormField::Kind::toggle) {
        QLabel *help = label(*field.help, 10.5, row, QFont::Normal, true);
        help->setObjectName(QStringLiteral("ToolRunSheet.help"));
        column->addWidget(help);
    }
    return row;
}

// Makes the widget for a field and registers the sync that keeps it in step with the model; text
// inputs also register their paste cut. The lambdas copy the field, since the reference comes from
// a list local to rebuildFields(). A new kind needs both halves: a signal that calls edit(), and a
// sync that writes the value back without setting that signal off.
QWidget *ToolRunSheet::control(const ToolFormField &field, QWidget *parent)
{
    using Kind = ToolFormField::Kind;
    // The syncs use this without testing it; refresh() returns early when the model is gone,
    // before it runs any of them.
    const QPointer<ToolRunModel> run = m_run;
    switch (field.kind) {
    case Kind::text: {
        // Without the picker service, or when the picker comes back without a widget, the field
        // falls through to the ordinary text input below.
        if (isVoiceField(field) && m_services.voicePicker) {
            // Worked out anew at each sync, because the provider depends on the values of other
            // fields and can change while this picker stays on screen.
            const auto provider = [run, field] { return voiceFieldProvider(field, run->fields(), run->values()); };
            Services::VoicePicker picker = m_services.voicePicker(provider(), m_options.voiceSearch,
                [this, field](const QString &voice) {
                    edit([&](ToolFormValues &values) { setTextFieldText(values, field, voice); });
                },
                parent);
            if (picker.widget) {
                picker.widget->setObjectName(QStringLiteral("ToolRunSheet.voice"));
                m_syncs.push_back([run, field, provider, sync = picker.sync] {
                    // The picker's sync function may be empty, for a picker that has nothing to
                    // update.
                    if (sync)
                        sync(provider(), textFieldText(run->values(), field));
                });
                return picker.widget;
            }
        }
        // What is pasted is held to twice the text's limit; the count and the check of the arguments say the rest.
        const qsizetype limit = toolTextLimit(m_run->source().inputSchema(), field.name);
        if (field.multiline) {
            auto *editor = new SentTextField(limit, parent);
            // Holds the editor by plain pointer; rebuildFields() clears the map before it removes
            // the widgets.
            m_cuts[field.name] = [editor] { return editor->pasteCut(); };
            editor->setObjectName(QStringLiteral("ToolRunSheet.text"));
            editor->setFont(uiFont(13));
            editor->setMinimumHeight(88);
            connect(editor, &QPlainTextEdit::textChanged, this, [this, field, editor] {
                const QString typed = editor->toPlainText();
                edit([&](ToolFormValues &values) { setTextFieldText(values, field, typed); });
            });
            m_syncs.push_back([run, field, editor] {
                const QString shown = textFieldText(run->values(), field);
                // Each keystroke travels to the model and comes back here. Setting the same text
                // again would move the cursor to the start and drop the undo history, so the
                // editor is touched just when the model's text differs, for instance after a
                // dependent value was cleared.
                if (editor->toPlainText() != shown) {
                    // setPlainText() emits textChanged, which would call edit() from within
                    // refresh().
                    const QSignalBlocker blocker(editor);
                    editor->setPlainText(shown);
                }
            });
            return editor;
        }
        auto *line = new SentLineField(limit, parent);
        m_cuts[field.name] = [line] { return line->pasteCut(); };
        line->setObjectName(QStringLiteral("ToolRunSheet.line"));
        line->setFont(uiFont(13));
        connect(line, &QLineEdit::textChanged, this, [this, field](const QString &typed) {
            edit([&](ToolFormValues &values) { setTextFieldText(values, field, typed); });
        });
        m_syncs.push_back([run, field, line] {
            const QString shown = textFieldText(run->values(), field);
            // As in the editor: setText() would throw the cursor to the end, so correcting a
            // letter in the middle of the line would be impossible.
            if (line->text() != shown) {
                const QSignalBlocker quiet(line);
                line->setText(shown);
            }
        });
        return line;
    }
    case Kind::choice:
        return choiceControl(field, parent);
    case Kind::number: {
        auto *holder = new QWidget(parent);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // A slider needs both ends and a real distance between them; the sync divides by that
        // distance, so equal bounds have to take the other branch.
        if (field.minimum && field.maximum && *field.maximum > *field.minimum) {
            const double low = *field.minimum;
            const double high = *field.maximum;
            // A whole-number field from 1 to 10 gets 9 steps, one for each number after the first.
            // From 0 to 5000 the count is held to 1000, so one step moves the value by 5.
            const int steps = field.isInteger ? int(std::min(high - low, double(kSliderSteps))) : kSliderSteps;
            auto *slider = new QSlider(Qt::Horizontal, holder);
            slider->setObjectName(QStringLiteral("ToolRunSheet.slider"));
            // A whole-number field with a range below 1, such as 0 to 0.5, works out at 0 steps.
            // At least 1 keeps the division by the slider's maximum in the handler defined.
            slider->setRange(0, std::max(steps, 1));
            auto *shown = new QLabel(holder);
            shown->setFont(monospaceFont(11));
            shown->setFixedWidth(46);
            shown->setAlignment(Qt::AlignCenter);
            connect(slider, &QSlider::valueChanged, this, [this, field, low, high, slider](int position) {
                // With a range from 0 to 2 and 1000 steps, position 250 gives 0 + 2 * 250 / 1000 =
                // 0.5.
                const double number = low + (high - low) * double(position) / double(slider->maximum());
                edit([&](ToolFormValues &values) { setNumberFieldValue(values, field, number); });
            });
            m_syncs.push_back([run, field, low, high, slider, shown] {
                const double number = numberFieldValue(run->values(), field);
                // The slider knows whole positions only. On a range from 0 to 1 a stored 0.3333
                // lands on position 333, and without the blocker the slider would write 0.333 back
                // over it.
                const QSignalBlocker blocker(slider);
                // The inverse of the handler: 0.5 on a range from 0 to 2 gives 0.25 * 1000 = 250.
                // Rounding matters, since a product a hair below 250 would otherwise be cut to
                // 249. The clamp holds the handle inside the track, while the label beside it
                // shows the stored number as it is.
                slider->setValue(int(std::lround((std::clamp(number, low, high) - low) / (high - low) * slider->maximum())));
                shown->setText(numberText(field, number));
            });
            row->addWidget(slider, 1);
            row->addWidget(shown);
        } else {
            auto *spin = new QDoubleSpinBox(holder);
            spin->setObjectName(QStringLiteral("ToolRunSheet.stepper"));
            spin->setFont(monospaceFont(12));
            const double low = field.minimum.value_or(0);
            // Without bounds the box runs from 0 to 1000000. A maximum below the minimum is raised
            // to it, so a minimum of 5 with a maximum of 3 leaves 5 as the one value.
            spin->setRange(low, std::max(low, field.maximum.value_or(1'000'000)));
            spin->setDecimals(field.isInteger ? 0 : 2);
            spin->setSingleStep(1);
            // Connected after the range is set: a minimum of 5 moves a new box from 0 to 5, and
            // that move should not be stored as if the person had typed it.
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, field](double number) {
                edit([&](ToolFormValues &values) { setNumberFieldValue(values, field, number); });
            });
            m_syncs.push_back([run, field, spin] {
                // setValue() rounds to the box's decimals and holds the number within the range;
                // with signals on, the adjusted number would replace the stored one during a mere
                // refresh.
                const QSignalBlocker blocker(spin);
                spin->setValue(numberFieldValue(run->values(), field));
            });
            row->addWidget(spin);
            row->addStretch(1);
        }
        return holder;
    }
    case Kind::multiChoice: {
        auto *chips = new QWidget(parent);
        chips->setObjectName(QStringLiteral("ToolRunSheet.chips"));
        auto *flow = new FlowLayout(6, chips);
        std::vector<std::pair<QString, QToolButton *>> buttons;
        for (const ToolFormField::Option &option : field.options) {
            auto *chip = new QToolButton(chips);
            chip->setObjectName(QStringLiteral("ToolRunSheet.chip.") + option.value);
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            chip->setCheckable(true);
            chip->setFont(uiFont(11.5));
            chip->setText(option.label);
            // clicked comes from the person, while setChecked() in the sync emits toggled, so this
            // sync needs no signal blocker.
            connect(chip, &QToolButton::clicked, this, [this, field, value = option.value] {
                edit([&](ToolFormValues &values) { toggleMultiChoice(values, field, value); });
            });
            flow->addWidget(chip);
            buttons.emplace_back(option.value, chip);
        }
        m_syncs.push_back([run, field, buttons] {
            const QStringList chosen = multiChoiceSelection(run->values(), field);
            const ColorScheme scheme = Appearance::instance().colorScheme();
            for (const auto &[value, chip] : buttons) {
                const bool on = chosen.contains(value);
                // The click has already flipped the chip on its own; this sets it to what the
                // model holds, so the stored selection decides what is shown.
                chip->setChecked(on);
                const QColor ink = on ? namedColor(NamedColor::appAccent, scheme) : primaryColor(scheme);
                chip->setIcon(symbolIcon(on ? QStringLiteral("checkmark") : QStringLiteral("plus"), ink));
                setInk(chip, ink);
            }
        });
        return chips;
    }
    case Kind::toggle: {
        // The help text serves as the box's label, since the field's title already stands above
        // it. Without help the box stands alone.
        auto *box = new QCheckBox(field.help.value_or(QString()), parent);
        box->setObjectName(QStringLiteral("ToolRunSheet.toggle"));
        box->setFont(uiFont(12));
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            edit([&](ToolFormValues &values) { setToggleFieldValue(values, field, on); });
        });
        m_syncs.push_back([run, field, box] {
            // The handler listens to toggled, which setChecked() also emits, so it has to be
            // silenced here.
            const QSignalBlocker blocker(box);
            box->setChecked(toggleFieldValue(run->values(), field));
        });
        return box;
    }
    case Kind::media:
    case Kind::mediaList:
        return mediaControl(field, parent);
    }
    // Reached by a value outside the cases above; the caller then still gets a widget to lay out.
    // As the switch has no default, a compiler can warn when a kind is added without a case.
    return new QWidget(parent);
}

// Picks one of four forms, and the order of the tests decides. Four options that all have hints
// and no samples become tiles, and seven such options a menu. One sample among the options is
// enough for the playing list, whatever the hints. Three options without hints become segments,
// four of them a menu.
QWidget *ToolRunSheet::choiceControl(const ToolFormField &field, QWidget *parent)
{
    const QPointer<ToolRunModel> run = m_run;
    const auto &options = field.options;
    // True for an empty list as well, so a field without options ends up with an empty tile grid.
    const bool everyHint = std::all_of(options.begin(), options.end(), [](const auto &option) { return option.hint.has_value(); });
    const bool someHint = std::any_of(options.begin(), options.end(), [](const auto &option) { return option.hint.has_value(); });
    const bool somePreview = std::any_of(options.begin(), options.end(), [](const auto &option) { return option.preview.has_value(); });
    // Copied into each button's handler, field included, so it stays valid after this function has
    // returned.
    const auto choose = [this, field](const QString &value) {
        edit([&](ToolFormValues &values) { setChoiceFieldValue(values, field, value); });
    };
    if (options.size() <= 6 && everyHint && !somePreview) {
        // Tiles in two columns: the label over its hint.
        auto *grid = new QWidget(parent);
        grid->setObjectName(QStringLiteral("ToolRunSheet.tiles"));
        auto *layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        std::vector<std::pair<QString, QPushButton *>> tiles;
        for (std::size_t index = 0; index < options.size(); ++index) {
            const ToolFormField::Option &option = options[index];
            auto *tile = new QPushButton(grid);
            tile->setObjectName(QStringLiteral("ToolRunSheet.tile.") + option.value);
            tile->setCheckable(true);
            tile->setMinimumHeight(50);
            tile->setText(option.label + QLatin1Char('\n') + option.hint.value_or(QString()));
            tile->setFont(uiFont(12));
            connect(tile, &QPushButton::clicked, this, [choose, value = option.value] { choose(value); });
            // Fills row by row: index 3 goes to row 1, column 1.
            layout->addWidget(tile, int(index / 2), int(index % 2));
            tiles.emplace_back(option.value, tile);
        }
        m_syncs.push_back([run, field, tiles] {
            // A stored value that matches no option leaves all tiles unmarked.
            const QString current = choiceFieldValue(run->values(), field);
            for (const auto &[value, tile] : tiles)
                markChosen(tile, value == current);
        });
        return grid;
    }
    if (somePreview) {
        // Options with samples: a list that plays them.
        auto *list = new PreviewChoiceList(options, m_services.previewPlayer, parent);
        list->setObjectName(QStringLiteral("ToolRunSheet.previews"));
        connect(list, &PreviewChoiceList::chosen, this, [choose](const QString &value) { choose(value); });
        m_syncs.push_back([run, field, list] { list->setSelection(choiceFieldValue(run->values(), field)); });
        return list;
    }
    if (someHint || options.size() >= 4) {
        // A menu: the chosen option's label (the value itself when it names none), each entry with its hint.
        auto *menuButton = new QToolButton(parent);
        menuButton->setObjectName(QStringLiteral("ToolRunSheet.menu"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        menuButton->setFont(uiFont(12.5));
        auto *menu = new QMenu(menuButton);
        for (const ToolFormField::Option &option : options) {
            // The hint appears in the open menu; the button itself shows the label alone, to stay
            // short.
            QAction *action = menu->addAction(option.hint ? option.label + QStringLiteral(" — ") + *option.hint : option.label);
            action->setData(option.value);
            connect(action, &QAction::triggered, this, [choose, value = option.value] { choose(value); });
        }
        menuButton->setMenu(menu);
        m_syncs.push_back([run, field, menuButton] {
            const QString current = choiceFieldValue(run->values(), field);
            const auto match = std::find_if(field.options.begin(), field.options.end(),
                [&current](const ToolFormField::Option &option) { return option.value == current; });
            menuButton->setText(match != field.options.end() ? match->label : current);
        });
        return menuButton;
    }
    // One to three options: a segmented row.
    auto *segments = new QWidget(parent);
    segments->setObjectName(QStringLiteral("ToolRunSheet.segments"));
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    std::vector<std::pair<QString, QToolButton *>> buttons;
    for (const ToolFormField::Option &option : options) {
        auto *segment = new QToolButton(segments);
        segment->setObjectName(QStringLiteral("ToolRunSheet.segment.") + option.value);
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setMinimumHeight(28);
        segment->setText(option.label);
        segment->setFont(uiFont(12));
        // As with the chips, clicked is not emitted by setChecked(), so marking the chosen segment
        // in the sync does not choose it again.
        connect(segment, &QToolButton::clicked, this, [choose, value = option.value] { choose(value); });
        row->addWidget(segment);
        buttons.emplace_back(option.value, segment);
    }
    row->addStretch(1);
    m_syncs.push_back([run, field, buttons] {
        const QString current = choiceFieldValue(run->values(), field);
        for (const auto &[value, segment] : buttons)
            markChosen(segment, value == current);
    });
    return segments;
}

// Shows the chosen files' names with buttons to add and to remove, and the last upload failure
// below. The row's state lives in the sheet and the model, not in the widgets, so a row rebuilt
// during an upload comes back showing it.
QWidget *ToolRunSheet::mediaControl(const ToolFormField &field, QWidget *parent)
{
    const QPointer<ToolRunModel> run = m_run;
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("ToolRunSheet.media"));
    if (field.kind == ToolFormField::Kind::media) {
        // Drops are switched on for a single file; a list is filled through its button, and
        // dropMedia() turns a list away too.
        holder->setAcceptDrops(true);
        holder->installEventFilter(new MediaDropTarget(
            [this, name = field.name](const QList<QUrl> &urls) { dropMedia(name, urls); }, holder));
    }
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *files = label(QString(), 12, holder);
    files->setObjectName(QStringLiteral("ToolRunSheet.media.files"));
    row->addWidget(files, 1);
    auto *choose = new TessaryButton(ButtonKind::secondary,
        field.kind == ToolFormField::Kind::mediaList ? text("Add files…") : text("Choose a file…"), holder);
    choose->setObjectName(QStringLiteral("ToolRunSheet.media.choose"));
    // The returned task is dropped: the coroutine starts at once and goes on by itself after the
    // click has been handled.
    connect(choose, &QPushButton::clicked, this, [this, name = field.name] { chooseMedia(name); });
    row->addWidget(choose);
    auto *clear = new QToolButton(holder);
    clear->setObjectName(QStringLiteral("ToolRunSheet.media.clear"));
    clear->setAutoRaise(true);
    clear->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(Appearance::instance().colorScheme())));
    setControlName(*clear, text("Remove"));
    connect(clear, &QToolButton::clicked, this, [this, name = field.name] {
        // Removes the field's entry altogether, so a list loses all its files in one press and the
        // field counts as not filled in.
        edit([&](ToolFormValues &values) { values.erase(name); });
    });
    row->addWidget(clear);
    column->addLayout(row);
    QLabel *problem = label(QString(), 11, holder);
    problem->setObjectName(QStringLiteral("ToolRunSheet.media.failure"));
    setInk(problem, namedColor(NamedColor::appCoral));
    column->addWidget(problem);
    // Captures the sheet because m_uploading and the failures are kept there, outside the model.
    m_syncs.push_back([this, run, field, files, choose, clear, problem] {
        const QStringList names = toolMediaNames(run->values(), field);
        const bool uploading = m_uploading == field.name;
        files->setText(uploading ? text("Uploading…") : names.isEmpty() ? text("No file yet") : names.join(QStringLiteral(", ")));
        clear->setVisible(!names.isEmpty() && !uploading);
        // A list with a most of 3 is full at 3 names; a most of 0 or less sets no limit.
        const bool full = field.kind == ToolFormField::Kind::mediaList && field.maxItems > 0 && names.size() >= field.maxItems;
        // One upload runs at a time for the whole sheet, so while any field uploads, the buttons
        // of all media fields are off.
        choose->setEnabled(m_uploading.isEmpty() && !full);
        const auto failure = uploadFailure(field.name);
        problem->setText(failure.value_or(QString()));
        problem->setVisible(failure.has_value());
    });
    return holder;
}

// The name is taken by value because the coroutine is suspended while the chooser is open, long
// after the caller's string may be gone. Once files are picked, the rest is left to uploadMedia().
QCoro::Task<> ToolRunSheet::chooseMedia(QString fieldName)
{
    QPointer<ToolRunSheet> self(this);
    if (!m_run || !m_services.fileChooser || !m_services.upload || !m_uploading.isEmpty())
        co_return;
    const auto &fields = m_run->fields();
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const ToolFormField &each) { return each.name == fieldName; });
    if (field == fields.end())
        co_return;
    // Copied before the wait: the iterator points into the model's own list, and the model may be
    // gone when the chooser closes.
    const ToolFormField chosenField = *field;
    FileChooserRequest request;
    request.fileTypes = toolMediaFileTypes(chosenField.mediaType);
    // Holds a share of the chooser, so it lives until its dialog has answered even if the sheet
    // and its services are destroyed meanwhile.
    const std::shared_ptr<FileChooser> chooser = m_services.fileChooser;
    QStringList paths;
    if (chosenField.kind == ToolFormField::Kind::mediaList) {
        const std::optional<QStringList> picked = co_await chooser->openFiles(request);
        if (picked)
            paths = *picked;
    } else {
        const std::optional<QString> picked = co_await chooser->openFile(request);
        if (picked)
            paths = {*picked};
    }
    // No paths means that the person cancelled; the field keeps what it had.
    if (!self || paths.isEmpty())
        co_return;
    co_await uploadMedia(chosenField, paths);
}

// Finds the field by name and passes the first dropped file to uploadMedia(), by the same road as
// a chosen one, so its contents are checked too.
QCoro::Task<> ToolRunSheet::dropMedia(QString fieldName, QList<QUrl> urls)
{
    if (!m_run || urls.isEmpty())
        co_return;
    const auto &fields = m_run->fields();
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const ToolFormField &each) { return each.name == fieldName; });
    // A list takes its files through the chooser only; a single field takes the first file dropped.
    if (field == fields.end() || field->kind != ToolFormField::Kind::media)
        co_return;
    const QUrl &first = urls.front();
    // A picture dragged out of a web page may arrive as a web address without a local path. The
    // field then says so below its row, and its value is left alone.
    if (!first.isLocalFile()) {
        m_uploadFailures[fieldName] = text("Only files on this computer can be dropped here.");
        refresh();
        co_return;
    }
    // (The list made outside the awaited expression: GCC mishandles braced literals inside it.)
    const ToolFormField chosenField = *field;
    const QStringList paths{first.toLocalFile()};
    co_await uploadMedia(chosenField, paths);
}

// Checks the files, uploads those the field takes one after another, and stores the resulting
// addresses with a single edit(). A file that is refused or fails to upload does not stop the
// rest: with one bad file out of three, the other two are still added and the failure is shown
// beside them.
QCoro::Task<> ToolRunSheet::uploadMedia(ToolFormField chosenField, QStringList paths)
{
    QPointer<ToolRunSheet> self(this);
    const QString fieldName = chosenField.name;
    // The upload test is repeated although chooseMedia() made it: while the chooser was open, a
    // drop on another field may have started an upload.
    if (!m_run || !m_services.upload || paths.isEmpty() || !m_uploading.isEmpty())
        co_return;
    // Acts as the lock against a second upload, so it has to be set before the first wait below.
    m_uploading = fieldName;
    m_uploadFailures.erase(fieldName);
    refresh();
    // Only what the field takes, by the files' contents: anything else is named with why, never uploaded or priced.
    const std::vector<ChosenFileJudgement> judgements = co_await checkChosenFiles(paths, toolMediaKinds(chosenField.mediaType));
    if (!self)
        co_return;
    QStringList uploaded;
    std::optional<QString> failure;
    if (const QString refusals = chosenFileRefusals(judgements); !refusals.isEmpty())
        failure = refusals;
    // Copied into the coroutine, so the function stays callable while it is awaited even if the
    // sheet goes away.
    const auto upload = m_services.upload;
    for (const ChosenFileJudgement &judged : judgements) {
        // No file here means that it was refused; the reason is already part of the refusals
        // collected above.
        if (!judged.file)
            continue;
        const QString path = judged.file->path;
        const QString kind = judged.file->kind == ChosenFileKind::video ? QStringLiteral("video")
            : judged.file->kind == ChosenFileKind::sound                 ? QStringLiteral("audio")
                                                                         : QStringLiteral("image");
        // Caught for each file by itself, so the loop goes on with the next one. The sheet may
        // have gone during the wait on this path as well, so it is tested here too.
        try {
            const QUrl url = co_await upload(path, kind);
            if (!self)
                co_return;
            uploaded.append(url.toString());
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            failure = QFileInfo(path).fileName() + QStringLiteral(": ") + classifyFailure(error).message;
        }
    }
    if (!self)
        co_return;
    // Cleared, and the failure stored, before edit(): the refresh that follows from the new value
    // reads both, and would otherwise still show the row as uploading.
    m_uploading.clear();
    if (failure)
        m_uploadFailures[fieldName] = *failure;
    if (!uploaded.isEmpty()) {
        edit([&](ToolFormValues &values) {
            // Only the addresses are kept; a list adds to what it holds, up to its most.
            if (chosenField.kind != ToolFormField::Kind::mediaList) {
                // A single field takes the first address in place of the one it held.
                values[fieldName] = JSONValue(uploaded.front());
                return;
            }
            JSONValue::Array list;
            // Starts from the addresses already held; a value that is absent or not an array
            // counts as an empty list.
            if (const auto found = values.find(fieldName); found != values.end()) {
                if (const auto *held = found->second.asArray())
                    list = *held;
            }
            for (const QString &url : uploaded) {
                // With a most of 3, two held and two new addresses, the first new one makes three
                // and the second is left out.
                if (chosenField.maxItems <= 0 || qint64(list.size()) < chosenField.maxItems)
                    list.emplace_back(url);
            }
            values[fieldName] = JSONValue(std::move(list));
        });
    }
    // Needed even when nothing was stored: without an edit() the model reports no change, and the
    // row would go on saying that it uploads.
    refresh();
}

void ToolRunSheet::copyResult()
{
    if (!m_run || !m_run->resultText())
        return;
    QApplication::clipboard()->setText(*m_run->resultText());
    // The flag is part of the signature in rebuildResults(), so the button is rebuilt with its
    // check mark and the word Copied.
    m_run->setCopied(true);
}

// Writes the result text, or for srt the subtitles made from the timed words, to a file the person
// picks. Cancelling leaves everything as it was, an earlier save failure included.
QCoro::Task<> ToolRunSheet::saveResult(QString extension)
{
    QPointer<ToolRunSheet> self(this);
    if (!m_run || !m_run->resultText() || !m_services.fileChooser)
        co_return;
    // Put together before the chooser opens, so the file holds the result that was on screen at
    // the press even if another run replaces it while the dialog is up.
    const QString document = extension == QLatin1String("srt") ? transcriptSRT(m_run->resultWords()) : *m_run->resultText();
    FileChooserRequest request;
    request.suggestedName = QStringLiteral("transcript.") + extension;
    request.fileTypes = {extension};
    request.startFolder = m_services.downloadsFolder;
    const std::shared_ptr<FileChooser> chooser = m_services.fileChooser;
    const std::optional<QString> path = co_await chooser->saveFile(request);
    if (!self || !path)
        co_return;
    const std::optional<QString> failure = keptfiles::replace(*path, document.toUtf8(), keptfiles::Access::asBefore);
    if (failure) {
        GenerationFailure failed;
        failed.message = text("The file could not be saved: ") + *failure;
        // Kept in the sheet because the run itself did not fail; rebuildResults() shows it ahead
        // of the run's failure until a save succeeds or a new run is started.
        m_saveFailure = failed;
    } else {
        m_saveFailure.reset();
    }
    refresh();
}

// Brings the whole sheet in line with the model. It runs on each changed signal, and after changes
// to the sheet's own state, such as an upload or a failed save, which the model knows nothing of.
// It writes no values to the model, so it can be called at any time once the footer is built.
void ToolRunSheet::refresh()
{
    if (!m_run)
        return;
    // Comes before the syncs, because it may replace both the rows and the list of syncs that
    // belong to them.
    rebuildFields();
    // A sync must not lead to edit(): the changed signal that followed would enter refresh()
    // again, and a rebuild there would clear this list while it is being walked. That is why the
    // syncs block the signals of the inputs they set.
    for (const auto &sync : m_syncs)
        sync();
    m_runButton->setText(m_run->runLabel());
    m_runButton->setEnabled(m_run->canRun());
    // Hidden while the lost run is being checked again, so that a second, charged run can't be
    // started before that check has ended.
    m_makeAnother->setVisible(m_run->hasLostRun() && !m_run->running());
    if (m_putAway)
        m_putAway->setVisible(m_run->heldButton() == HeldCallButton::lookInMyWork && !m_run->running());
    m_runButton->setToolTip(m_run->runHint());
    const std::optional<QString> status = m_run->statusLine();
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
    m_busy->setVisible(m_run->running() || m_run->quoting());
    // Just a difference is written, with signals blocked, so the model's consent is not set again
    // by its own display.
    if (m_consent && m_consent->isChecked() != m_run->faceConsent()) {
        const QSignalBlocker blocker(m_consent);
        m_consent->setChecked(m_run->faceConsent());
    }
    rebuildResults();
}

// Builds the result, the text with its actions, the new voice and the failure from the model's
// state. All of it is thrown away and made anew when the signature differs, and left untouched
// otherwise.
void ToolRunSheet::rebuildResults()
{
    // A failed save goes first, as the latest thing the person tried; the run's failure shows
    // again once it is cleared.
    const std::optional<GenerationFailure> failure = m_saveFailure ? m_saveFailure : m_run->failure();
    // Rebuilt only when what it shows changes (a player keeps playing through other changes).
    QStringList signature{m_run->result() ? m_run->result()->toString() : QString(), m_run->resultKind(),
        m_run->resultText().value_or(QString()), QString::number(m_run->resultWords().size()),
        m_run->resultVoice() ? m_run->resultVoice()->name : QString(), m_run->copied() ? QStringLiteral("1") : QString(),
        failure ? failure->message + failure->detail.value_or(QString()) : QString()};
    // The separator keeps the parts apart: without it, the same words moving from the result text
    // to the failure message would give the same key, and the old view would stay. For the timed
    // words the count is enough, since nothing here draws them and saveResult() reads them from
    // the model at the press.
    const QString key = signature.join(QChar(0x1f));
    if (key == m_shownResult)
        return;
    m_shownResult = key;
    // These point at widgets inside the layout that is emptied next, and stay null when the new
    // result has no such buttons.
    m_copy = m_saveText = m_saveSubtitles = nullptr;
    m_failure = nullptr;
    emptyLayout(m_resultsLayout);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QWidget *host = m_results;
    if (const std::optional<QUrl> &url = m_run->result()) {
        m_resultsLayout->addWidget(label(text("Result"), 12, host, QFont::DemiBold));
        const QString &kind = m_run->resultKind();
        // Both kinds are moving pictures and share the player; a kind that is neither these nor
        // audio is shown as a picture.
        if (kind == QLatin1String("video") || kind == QLatin1String("lipsync")) {
            auto *player = new TessaryVideoPlayer(*url, TessaryVideoPlayerStyle::thumbnail, false, {}, std::nullopt, host);
            player->setObjectName(QStringLiteral("ToolRunSheet.result.video"));
            player->setFixedHeight(240);
            m_resultsLayout->addWidget(player);
        } else if (kind == QLatin1String("audio")) {
            // A sound plays in the sheet: the player's bar alone.
            QWidget *player = makeToolResultPlayer(*url, false, host);
            player->setObjectName(QStringLiteral("ToolRunSheet.result.audio"));
            m_resultsLayout->addWidget(player);
            m_resultsLayout->addWidget(label(toolMediaName(url->toString()), 11, host, QFont::Normal, true));
        } else {
            auto *picture = new CachedImageView(1600, host);
            picture->setObjectName(QStringLiteral("ToolRunSheet.result.picture"));
            picture->setURL(*url);
            picture->setFixedHeight(280);
            m_resultsLayout->addWidget(picture);
        }
    }
    if (const std::optional<QString> &resultText = m_run->resultText()) {
        m_resultsLayout->addWidget(label(text("Result"), 12, host, QFont::DemiBold));
        auto *box = new QPlainTextEdit(host);
        box->setObjectName(QStringLiteral("ToolRunSheet.result.text"));
        box->setReadOnly(true);
        box->setFont(uiFont(12.5));
        box->setPlainText(*resultText);
        box->setMaximumHeight(220);
        m_resultsLayout->addWidget(box);
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        auto *copy = new TessaryButton(ButtonKind::secondary, m_run->copied() ? text("Copied") : text("Copy"), host);
        copy->setObjectName(QStringLiteral("ToolRunSheet.copy"));
        copy->setIcon(symbolIcon(m_run->copied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")));
        connect(copy, &QPushButton::clicked, this, &ToolRunSheet::copyResult);
        auto *saveText = new TessaryButton(ButtonKind::secondary, QStringLiteral(".txt"), host);
        saveText->setObjectName(QStringLiteral("ToolRunSheet.saveText"));
        saveText->setToolTip(text("Save the text"));
        connect(saveText, &QPushButton::clicked, this, [this] { saveResult(QStringLiteral("txt")); });
        auto *saveSubtitles = new TessaryButton(ButtonKind::secondary, QStringLiteral(".srt"), host);
        saveSubtitles->setObjectName(QStringLiteral("ToolRunSheet.saveSubtitles"));
        saveSubtitles->setToolTip(text("Save subtitles with timings"));
        // Subtitles are made from the timings of the words, so a text without them can be copied
        // and saved as txt, but not as srt.
        saveSubtitles->setEnabled(!m_run->resultWords().empty());
        connect(saveSubtitles, &QPushButton::clicked, this, [this] { saveResult(QStringLiteral("srt")); });
        // The casts give the list one element type; the loop cannot deduce it from different
        // button classes.
        for (QPushButton *button : {static_cast<QPushButton *>(copy), static_cast<QPushButton *>(saveText),
                 static_cast<QPushButton *>(saveSubtitles)}) {
            button->setFont(uiFont(13, QFont::Medium));
            actions->addWidget(button);
        }
        actions->addStretch(1);
        m_resultsLayout->addLayout(actions);
        m_copy = copy;
        m_saveText = saveText;
        m_saveSubtitles = saveSubtitles;
    }
    if (const std::optional<ToolRunVoice> &voice = m_run->resultVoice(); voice && !m_options.inlineForm) {
        // The placeholder is replaced after the lookup, so a translation may put the name wherever
        // its grammar needs it.
        QLabel *ready = label(text("Voice ready: %@").replace(QLatin1String("%@"), voice->name), 12.5, host, QFont::Medium);
        ready->setObjectName(QStringLiteral("ToolRunSheet.result.voice"));
        setInk(ready, namedColor(NamedColor::systemGreen, scheme));
        m_resultsLayout->addWidget(ready);
        m_resultsLayout->addWidget(
            label(text("It is in your voices for Voice, lip sync and films."), 11, host, QFont::Normal, true));
        if (voice->preview) {
            auto *hear = new QToolButton(host);
            hear->setAutoRaise(true);
            hear->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            hear->setIcon(symbolIcon(QStringLiteral("play.fill")));
            hear->setText(text("Hear it"));
            // The address is copied into the handler, since the voice is a reference into the
            // model and a later run may replace it.
            connect(hear, &QToolButton::clicked, this, [this, target = *voice->preview] {
                // The address comes with the run's result, so just https is passed on; with
                // another scheme, or without the service, the press does nothing.
                if (m_services.openLink && target.scheme() == QLatin1String("https"))
                    m_services.openLink(target);
            });
            m_resultsLayout->addWidget(hear, 0, Qt::AlignLeft);
        }
    }
    if (failure) {
        m_failure = label(failure->message, 12, host, QFont::Medium);
        m_failure->setObjectName(QStringLiteral("ToolRunSheet.failure"));
        setInk(m_failure, namedColor(NamedColor::appCoral, scheme));
        m_resultsLayout->addWidget(m_failure);
        // A detail that repeats the message word for word is left out. One that is shown can be
        // selected with the mouse, so it can be copied into a report.
        if (failure->detail && failure->detail != failure->message) {
            QLabel *detail = label(*failure->detail, 10.5, host, QFont::Normal, true);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_resultsLayout->addWidget(detail);
        }
        // Refused for credits: the way to more, as on every paid road.
        Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
        // The decision rests on the failure's message, so a failed save is put through the same
        // test as a run's failure.
        if (billingview::offersGetCredits(credits, failure->message)) {
            QPushButton *getCredits = billingview::getCreditsButton(credits, AppLanguage::current(), host);
            getCredits->show();
            m_resultsLayout->addWidget(getCredits, 0, Qt::AlignLeft);
        }
    }
    // Hidden when empty, so the form's layout leaves no gap for it below the fields.
    m_results->setVisible(m_resultsLayout->count() > 0);
}

} // namespace tessary
