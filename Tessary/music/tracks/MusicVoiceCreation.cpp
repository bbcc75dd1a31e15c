/*
 * Shows the sheet that makes a singing voice from a track or a recording. MusicVoiceCreateView
 * holds the widgets, while its MusicVoiceCreation holds the form and the stage of the work. Input
 * travels from a field through edit into the form; the creation's changed signal runs redraw,
 * which derives what is visible from form and stage. The main button starts, confirms or checks
 * the call depending on that stage. openVoiceCreationSheet wraps the view in a dialog and reports
 * back when it finishes.
 */
#include "Tessary/music/tracks/MusicVoiceCreation.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr int kNameLimit = 80;
constexpr int kDescriptionLimit = 500;
constexpr int kSecondsLimit = 6;

// The person's songs a voice can be learnt from: made by the service's music engine, with the service's id.
std::vector<GeneratedAsset> eligibleTracks(const MusicOperations &music)
{
    std::vector<GeneratedAsset> tracks;
    for (const GeneratedAsset &track : music.audioAssets()) {
        // The track picker dereferences remoteID without a test of its own, so a track without an
        // id must be dropped here.
        if (!track.remoteID || track.remoteID->isEmpty())
            continue;
        const MusicEngineParts parts = musicEngineParts(track);
        if (parts.family == QStringLiteral("kie") || parts.engine.value_or(QString()).startsWith(QLatin1String("kie-")))
            tracks.push_back(track);
    }
    return tracks;
}

QLabel *textLabel(const QFont &font, QWidget *parent)
{
    QLabel *label = wrappedLabel(QString(), font, parent);
    // Track titles and file names are shown through these labels; as plain text a title such as
    // "<b>Rain" appears letter by letter instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A field that keeps at most `limit` characters as the person sees them.
QLineEdit *limitedField(const char *name, int limit, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFont(uiFont(12));
    field->setMinimumHeight(28);
    QObject::connect(field, &QLineEdit::textChanged, field, [field, limit](const QString &typed) {
        // The comparison leaves text within the limit alone, since setText would move the cursor
        // to the end while the person types in the middle. After a cut, setText emits textChanged
        // once more, and that round finds nothing left to cut.
        const QString kept = graphemePrefix(typed, limit);
        if (kept != typed)
            field->setText(kept);
    });
    return field;
}

} // namespace

// Builds the widgets once; redraw later shows, hides, fills or relabels them. The order matters:
// the form is prepared first, then m_creation is made from it, since the handlers below reach the
// form through it, and the first redraw runs when the widgets it touches exist.
MusicVoiceCreateView::MusicVoiceCreateView(AppModel &model, MusicOperations &music, std::optional<GeneratedAsset> track,
    QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_music(&music)
    , m_track(std::move(track))
    , m_dismiss(new TessaryButton(ButtonKind::secondary, this))
    , m_main(new TessaryButton(ButtonKind::primary, this))
{
    setObjectName(QStringLiteral("MusicVoiceCreate.sheet"));
    setFixedWidth(460);
    MusicVoiceForm form;
    if (m_track) {
        // A track without a service id leaves the id empty. The title is cut to the same limit as
        // the name field, so the field and the form start out equal.
        form.trackID = m_track->remoteID.value_or(QString());
        form.name = graphemePrefix(m_track->title, kNameLimit);
    }
    m_creation = music.makeVoiceCreation(form, this);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QString secondary = textColorRule(secondaryColor(scheme));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel *title = textLabel(uiFont(16, QFont::DemiBold), this);
    title->setObjectName(QStringLiteral("MusicVoiceCreate.title"));
    title->setText(text(m_track ? QStringLiteral("Create a voice from this track") : QStringLiteral("Create a voice")));
    setWindowTitle(title->text());
    column->addWidget(title);

    // With a given track no source switch is built; redraw checks m_fromTrack before it touches
    // the two buttons.
    if (!m_track) {
        m_sourceRow = new QWidget(this);
        auto *row = new QHBoxLayout(m_sourceRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_fromTrack = new TessaryButton(ButtonKind::secondary, text(QString::fromUtf8("From my track · free")), m_sourceRow);
        m_fromTrack->setObjectName(QStringLiteral("MusicVoiceCreate.fromTrack"));
        m_fromRecording = new TessaryButton(ButtonKind::secondary, text(QStringLiteral("From a recording")), m_sourceRow);
        m_fromRecording->setObjectName(QStringLiteral("MusicVoiceCreate.fromRecording"));
        for (TessaryButton *button : {m_fromTrack, m_fromRecording})
            row->addWidget(button, 1);
        connect(m_fromTrack, &QPushButton::clicked, this,
            [this] { edit([](MusicVoiceForm &form) { form.source = MusicVoiceForm::Source::track; }); });
        connect(m_fromRecording, &QPushButton::clicked, this,
            [this] { edit([](MusicVoiceForm &form) { form.source = MusicVoiceForm::Source::recording; }); });
        column->addWidget(m_sourceRow);
    }

    // One parent for the entry fields, so that redraw locks them together with a single setEnabled
    // while the creation is not editable.
    m_inputs = new QWidget(this);
    auto *inputs = new QVBoxLayout(m_inputs);
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->setSpacing(10);
    // The recording.
    m_recordingRow = new QWidget(m_inputs);
    auto *recordingRow = new QHBoxLayout(m_recordingRow);
    recordingRow->setContentsMargins(0, 0, 0, 0);
    recordingRow->setSpacing(8);
    auto *choose = new TessaryButton(ButtonKind::secondary, text(QStringLiteral("Choose a recording…")), m_recordingRow);
    choose->setObjectName(QStringLiteral("MusicVoiceCreate.chooseRecording"));
    connect(choose, &QPushButton::clicked, this, &MusicVoiceCreateView::chooseRecording);
    recordingRow->addWidget(choose);
    m_recordingName = textLabel(uiFont(11), m_recordingRow);
    m_recordingName->setObjectName(QStringLiteral("MusicVoiceCreate.recordingName"));
    m_recordingName->setWordWrap(false);
    m_recordingName->setStyleSheet(secondary);
    recordingRow->addWidget(m_recordingName, 1);
    inputs->addWidget(m_recordingRow);
    // Why the last recording chosen was not taken, where it was chosen.
    m_recordingRefusal = textLabel(uiFont(11), m_inputs);
    m_recordingRefusal->setObjectName(QStringLiteral("MusicVoiceCreate.recordingRefusal"));
    m_recordingRefusal->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    inputs->addWidget(m_recordingRefusal);
    // The track: the one given, or a choice of the person's songs.
    m_trackRow = new QWidget(m_inputs);
    auto *trackRow = new QVBoxLayout(m_trackRow);
    trackRow->setContentsMargins(0, 0, 0, 0);
    trackRow->setSpacing(3);
    if (m_track) {
        QLabel *name = textLabel(uiFont(12), m_trackRow);
        name->setObjectName(QStringLiteral("MusicVoiceCreate.track"));
        name->setText(trackTitle(*m_track));
        trackRow->addWidget(name);
    } else {
        QLabel *label = textLabel(uiFont(11, QFont::DemiBold), m_trackRow);
        label->setText(text(QStringLiteral("Track")));
        trackRow->addWidget(label);
        m_trackPicker = new QComboBox(m_trackRow);
        m_trackPicker->setObjectName(QStringLiteral("MusicVoiceCreate.trackPicker"));
        // Row 0 carries an empty id. Picking it clears the form's trackID, and redraw falls back
        // to it when the form's id matches no row.
        m_trackPicker->addItem(text(QStringLiteral("Choose a track")), QString());
        for (const GeneratedAsset &song : eligibleTracks(music))
            m_trackPicker->addItem(trackTitle(song), *song.remoteID);
        // activated fires for a choice by the person but not for setCurrentIndex, so redraw can
        // set the row without calling edit again.
        connect(m_trackPicker, &QComboBox::activated, this, [this](int index) {
            const QString id = m_trackPicker->itemData(index).toString();
            edit([id](MusicVoiceForm &form) { form.trackID = id; });
        });
        trackRow->addWidget(m_trackPicker);
    }
    inputs->addWidget(m_trackRow);

    // Puts a heading above a field and adds both to the inputs in call order. The field is moved
    // from m_inputs into the new box, which owns it from then on.
    const auto labelled = [&](const QString &label, QLineEdit *field) {
        auto *box = new QWidget(m_inputs);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(3);
        QLabel *heading = textLabel(uiFont(11, QFont::DemiBold), box);
        heading->setText(label);
        // The heading names its field to a screen reader.
        heading->setBuddy(field);
        lines->addWidget(heading);
        field->setParent(box);
        lines->addWidget(field);
        inputs->addWidget(box);
    };
    m_name = limitedField("MusicVoiceCreate.name", kNameLimit, m_inputs);
    // Filled before textChanged is connected to edit below, so this preset value does not go back
    // into the form as if it had been typed.
    m_name->setText(form.name);
    labelled(text(QStringLiteral("Name")), m_name);
    m_description = limitedField("MusicVoiceCreate.description", kDescriptionLimit, m_inputs);
    m_description->setPlaceholderText(text(QStringLiteral("e.g. warm female alto, breathy, soul")));
    labelled(text(QStringLiteral("Description")), m_description);
    connect(m_name, &QLineEdit::textChanged, this,
        [this](const QString &typed) { edit([typed](MusicVoiceForm &form) { form.name = typed; }); });
    connect(m_description, &QLineEdit::textChanged, this,
        [this](const QString &typed) { edit([typed](MusicVoiceForm &form) { form.description = typed; }); });

    auto *span = new QWidget(m_inputs);
    auto *spanRow = new QHBoxLayout(span);
    spanRow->setContentsMargins(0, 0, 0, 0);
    spanRow->setSpacing(8);
    const auto spanText = [&](const QString &words) {
        QLabel *label = textLabel(uiFont(11), span);
        label->setWordWrap(false);
        label->setText(words);
        label->setStyleSheet(secondary);
        spanRow->addWidget(label);
    };
    spanText(text(QStringLiteral("Voice from")));
    m_start = limitedField("MusicVoiceCreate.start", kSecondsLimit, span);
    m_start->setFixedWidth(70);
    m_start->setAccessibleName(text(QStringLiteral("Voice from")));
    m_start->setText(form.start);
    spanRow->addWidget(m_start);
    spanText(text(QStringLiteral("to")));
    m_end = limitedField("MusicVoiceCreate.end", kSecondsLimit, span);
    m_end->setFixedWidth(70);
    m_end->setAccessibleName(text(QStringLiteral("Voice to")));
    m_end->setText(form.end);
    spanRow->addWidget(m_end);
    spanText(text(QString::fromUtf8("s (10–30 s of singing)")));
    spanRow->addStretch(1);
    connect(m_start, &QLineEdit::textChanged, this,
        [this](const QString &typed) { edit([typed](MusicVoiceForm &form) { form.start = typed; }); });
    connect(m_end, &QLineEdit::textChanged, this,
        [this](const QString &typed) { edit([typed](MusicVoiceForm &form) { form.end = typed; }); });
    inputs->addWidget(span);
    column->addWidget(m_inputs);

    // The stage area.
    auto *stage = new QWidget(this);
    auto *stageColumn = new QVBoxLayout(stage);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(4);
    auto *stageRow = new QHBoxLayout();
    stageRow->setSpacing(8);
    m_spinner = new QProgressBar(stage);
    m_spinner->setObjectName(QStringLiteral("MusicVoiceCreate.spinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(60, 6);
    stageRow->addWidget(m_spinner);
    m_stageText = textLabel(uiFont(12), stage);
    m_stageText->setObjectName(QStringLiteral("MusicVoiceCreate.stageText"));
    stageRow->addWidget(m_stageText, 1);
    stageColumn->addLayout(stageRow);
    m_stageNote = textLabel(uiFont(11), stage);
    m_stageNote->setObjectName(QStringLiteral("MusicVoiceCreate.stageNote"));
    m_stageNote->setStyleSheet(secondary);
    stageColumn->addWidget(m_stageNote);
    column->addWidget(stage);

    auto *buttons = new QHBoxLayout();
    m_dismiss->setObjectName(QStringLiteral("MusicVoiceCreate.dismiss"));
    m_main->setObjectName(QStringLiteral("MusicVoiceCreate.main"));
    m_main->setLabelSize(13);
    buttons->addWidget(m_dismiss);
    buttons->addStretch(1);
    m_putAway = makePutAwayButton([this](const QString &key) { return text(key); },
        QStringLiteral("MusicVoiceCreate.putAway"), this);
    m_putAway->setLabelSize(13);
    buttons->addWidget(m_putAway);
    buttons->addWidget(m_main);
    column->addLayout(buttons);
    // The view does not close itself: it emits closeRequested, and openVoiceCreationSheet ties
    // that to the dialog's reject.
    connect(m_dismiss, &QPushButton::clicked, this, &MusicVoiceCreateView::closeRequested);
    connect(m_putAway, &QPushButton::clicked, this, [this] { m_creation->putAway(); });
    connect(m_main, &QPushButton::clicked, this, [this] {
        // Over a lost start that is never sent again the button looks in My work: nothing is sent.
        if (m_creation->heldButton() == HeldCallButton::lookInMyWork) {
            lookInMyWork(m_model, this);
            return;
        }
        // One button serves several stages, so what a click does is decided at the moment of the
        // click. A quoted stage is confirmed with its own cost and opID, so the confirmation names
        // the quote it answers; a lost one is checked again; otherwise begin runs, as when editing
        // or after a failure. The returned values are dropped because the view follows the work
        // through changed.
        const MusicVoiceCreation::Stage stage = m_creation->stage();
        if (stage.which == MusicVoiceCreation::Stage::Case::quoted)
            (void)m_creation->confirm(MusicConfirmation{stage.cost, stage.opID});
        else if (stage.which == MusicVoiceCreation::Stage::Case::lost)
            (void)m_creation->checkAgain();
        else
            (void)m_creation->begin();
    });
    connect(m_creation, &MusicVoiceCreation::changed, this, &MusicVoiceCreateView::redraw);
    redraw();
}

QString MusicVoiceCreateView::text(const QString &english) const
{
    return m_model.localized(english);
}

void MusicVoiceCreateView::edit(const std::function<void(MusicVoiceForm &)> &change)
{
    // Works on a copy and hands it back whole through setForm, which is how the fields, the picker
    // and the source buttons reach the form. A change to one member therefore leaves the others as
    // they were.
    MusicVoiceForm form = m_creation->form();
    change(form);
    m_creation->setForm(form);
}

void MusicVoiceCreateView::chooseRecording()
{
    const std::shared_ptr<FileChooser> chooser = m_model.environment().fileChooser;
    // Does nothing without a file chooser or while one is already open, so a second click cannot
    // stack another dialog.
    if (!chooser || m_choosing)
        return;
    m_choosing = true;
    // The coroutine takes its state as parameters, which are copied into its frame, instead of as
    // captures, which would die with the temporary lambda while the coroutine is suspended. The
    // shared pointer keeps the chooser alive through the wait, and the QPointer turns null if the
    // view is destroyed meanwhile; hence the test right after co_await, before a member is
    // touched.
    [](QPointer<MusicVoiceCreateView> self, std::shared_ptr<FileChooser> chooser) -> QCoro::Task<> {
        FileChooserRequest request;
        request.message = self->text(QStringLiteral("Choose a recording of your singing"));
        request.fileTypes = chosenFileTypes(ChosenFileKind::sound);
        const std::optional<QString> chosen = co_await chooser->openFile(request);
        if (!self)
            co_return;
        // Cleared before the answer is looked at, so a cancelled choice also lets the button open
        // the chooser again.
        self->m_choosing = false;
        // Judged by its contents: a refusal shows under the recording's row.
        if (chosen && !chosen->isEmpty())
            (void)self->m_creation->chooseRecording(*chosen);
    }(this, chooser);
}

// Gives the sheet its keys. Escape asks to close, as the dismiss button does. Return and keypad
// Enter are taken here only in the quoted stage, by clicking m_main so that the same handler runs;
// in other stages they go on to QWidget.
void MusicVoiceCreateView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && m_creation->stage().which == MusicVoiceCreation::Stage::Case::quoted) {
        m_main->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Brings the widgets in line with the creation's current form and stage. It relies on nothing from
// the last run, so stages may follow one another in any order; a new stage needs its text, its
// spinner and its buttons considered here.
void MusicVoiceCreateView::redraw()
{
    using Case = MusicVoiceCreation::Stage::Case;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const MusicVoiceCreation::Stage stage = m_creation->stage();
    const MusicVoiceForm &form = m_creation->form();
    const bool recording = form.source == MusicVoiceForm::Source::recording;
    if (m_fromTrack) {
        m_fromTrack->setKind(recording ? ButtonKind::secondary : ButtonKind::primary);
        m_fromRecording->setKind(recording ? ButtonKind::primary : ButtonKind::secondary);
        m_sourceRow->setEnabled(m_creation->editable());
    }
    m_inputs->setEnabled(m_creation->editable());
    m_recordingRow->setVisible(recording);
    m_recordingName->setText(form.recording ? QFileInfo(*form.recording).fileName() : text(QStringLiteral("No file yet")));
    // The stretch follows a recording chosen; what is typed is the form already.
    if (m_start->text() != form.start)
        m_start->setText(form.start);
    // Only a differing text is written, since setText moves the cursor to the end and would
    // disturb typing in the middle. A write does emit textChanged, but edit then receives the text
    // the form itself supplied.
    if (m_end->text() != form.end)
        m_end->setText(form.end);
    m_recordingRefusal->setVisible(recording && m_creation->recordingRefusal());
    m_recordingRefusal->setText(m_creation->recordingRefusal().value_or(QString()));
    m_trackRow->setVisible(!recording);
    if (m_trackPicker) {
        // findData gives -1 for an id that is not in the list, which becomes row 0, "Choose a
        // track".
        const int index = m_trackPicker->findData(form.trackID);
        m_trackPicker->setCurrentIndex(index < 0 ? 0 : index);
    }

    m_spinner->setVisible(stage.which == Case::uploading || stage.which == Case::checking
        || stage.which == Case::starting || stage.which == Case::waiting);
    // Stays empty for stages without a line of their own, such as editing, checking and starting;
    // the label is then hidden, so a checking stage shows the spinner alone.
    QString shown;
    QColor color = primaryColor(scheme);
    switch (stage.which) {
    case Case::quoted:
        shown = text(QStringLiteral("The server asks %@ credits for this. Nothing is spent until you confirm."))
                    .replace(QLatin1String("%@"), musicPriceText(stage.cost));
        break;
    case Case::failed:
    case Case::lost:
        shown = stage.text;
        color = namedColor(NamedColor::appCoral, scheme);
        break;
    case Case::uploading:
        shown = text(QStringLiteral("Uploading the recording…"));
        break;
    case Case::waiting:
        shown = text(QStringLiteral("Making the voice…"));
        break;
    case Case::ready:
        shown = QStringLiteral("\u2713 ") + text(QStringLiteral("The voice is ready and chosen for the next song."));
        color = namedColor(NamedColor::systemGreen, scheme);
        break;
    default:
        break;
    }
    m_stageText->setVisible(!shown.isEmpty());
    m_stageText->setText(shown);
    m_stageText->setStyleSheet(textColorRule(color));
    m_stageNote->setVisible(stage.which == Case::waiting);
    m_stageNote->setText(text(QStringLiteral("You can close this window: the voice will appear under + Voice.")));

    m_dismiss->setText(text(stage.which == Case::ready ? QStringLiteral("Done") : QStringLiteral("Cancel")));
    // A failed call counts as editing, so the main button comes back and can start again. While
    // uploading, checking, starting or waiting, and once ready, it is hidden, which leaves no
    // second start to click.
    const bool editing = stage.which == Case::editing || stage.which == Case::failed;
    m_main->setVisible(editing || stage.which == Case::quoted || stage.which == Case::lost);
    if (m_putAway)
        m_putAway->setVisible(m_creation->heldButton() == HeldCallButton::lookInMyWork);
    if (stage.which == Case::lost) {
        // The start that was sent, asked for again without paying twice.
        m_main->setText(text(heldCallButtonTitle(m_creation->heldButton())));
        m_main->setEnabled(true);
        m_main->setToolTip(QString());
        m_main->setDefault(true);
    } else if (stage.which == Case::quoted) {
        m_main->setText(text(QString::fromUtf8("Confirm · %@ cr")).replace(QLatin1String("%@"), musicPriceText(stage.cost)));
        m_main->setEnabled(true);
        m_main->setToolTip(QString());
        m_main->setDefault(true);
    } else {
        m_main->setText(text(recording ? QStringLiteral("Check the price") : QStringLiteral("Create voice")));
        const std::optional<QString> missing = missingField(form);
        // Three things must hold: the stage allows a start, no field is missing, and no recording
        // is still being judged. The tooltip explains just the missing field, whose name is
        // translated on its own before it fills the placeholder.
        m_main->setEnabled(editing && !missing && !m_creation->judgingRecording());
        m_main->setToolTip(missing ? text(QStringLiteral("Fill in: %@")).replace(QLatin1String("%@"), text(*missing))
                                   : QString());
        // Takes back the default mark that a quoted or lost stage set, since the same button is
        // reused when editing returns.
        m_main->setDefault(false);
    }
}

// Opens the sheet and returns without waiting for it to end; closed runs once the dialog finishes,
// whether accepted or rejected. If receiver is destroyed first, the connection goes with it and
// closed is not called, so closed may refer to receiver. Without a receiver the sheet itself is
// the context.
SheetDialog *openVoiceCreationSheet(QWidget *window, AppModel &model, const std::optional<GeneratedAsset> &track,
    QObject *receiver, std::function<void()> closed)
{
    MusicOperations *music = MusicOperations::of(model);
    QWidget *view = nullptr;
    MusicVoiceCreateView *creation = nullptr;
    if (music) {
        creation = new MusicVoiceCreateView(model, *music, track);
        view = creation;
    } else {
        // Without MusicOperations the sheet still opens, around an empty widget of the same object
        // name, so the caller gets a dialog and its closed call in either case.
        view = new QWidget();
        view->setObjectName(QStringLiteral("MusicVoiceCreate.sheet"));
    }
    auto *sheet = new SheetDialog(window, view);
    if (creation)
        QObject::connect(creation, &MusicVoiceCreateView::closeRequested, sheet, &QDialog::reject);
    QObject::connect(sheet, &QDialog::finished, receiver ? receiver : sheet, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    sheet->open();
    return sheet;
}

} // namespace tessary
