/*
 * Builds the sheet's form, status texts and buttons once, then shows, hides and refills them as
 * the run moves on. A change in a control runs readForm, which gathers the whole form into
 * m_values and calls redraw; the run's stageChanged calls redraw too, and redraw derives what is
 * shown from the run's stage and m_values. The buttons go the other way: they call into the run
 * and leave the display to its next stageChanged. The model, the music operations and the run are
 * held by QPointer and tested before use, since the sheet owns none of them. m_filling mutes
 * readForm while code changes the voice picker.
 */
#include "Tessary/music/tracks/MusicActionSheet.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/music/tracks/MusicCoverView.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/WrappedLabel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

using Case = MusicActionRun::Stage::Case;

// Keeps a line field's text within the field's limit as it is typed or pasted.
void limit(QLineEdit *field, MusicActionField kind)
{
    // setText emits textChanged again from inside this handler. Writing back only when the text
    // differs ends that recursion: the nested pass stops as soon as the limited text equals the
    // field's own.
    QObject::connect(field, &QLineEdit::textChanged, field, [field, kind](const QString &typed) {
        const QString kept = limitedMusicFieldText(kind, typed);
        if (kept != typed)
            field->setText(kept);
    });
}

// The same rule for a multi-line editor. Its textChanged carries no text, so the handler reads the
// editor itself.
void limit(QPlainTextEdit *editor, MusicActionField kind)
{
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, kind] {
        const QString typed = editor->toPlainText();
        const QString kept = limitedMusicFieldText(kind, typed);
        if (kept != typed) {
            editor->setPlainText(kept);
            // setPlainText puts the cursor at the start of the text; without this move the next
            // typed letter would land in front of what was kept.
            editor->moveCursor(QTextCursor::End);
        }
    });
}

} // namespace

// The run is asked for with m_track, because the parameter has been moved from by then; the body
// must use m_track as well. The labels and four of the buttons are made in the initializer list
// rather than in the body, since building the voice field already reaches redraw through
// fillVoices and readForm, and redraw touches all of them.
MusicActionSheet::MusicActionSheet(AppModel &model, MusicOperations &music, GeneratedAsset track,
    MusicTrackAction action, std::vector<GeneratedAsset> tracks, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_music(&music)
    , m_track(std::move(track))
    , m_action(action)
    , m_tracks(std::move(tracks))
    , m_run(music.actionRun(m_track, action))
    , m_quote(plainWrappedLabel(uiFont(12), this, "MusicActionSheet.quote"))
    , m_busy(new QWidget(this))
    , m_spinner(new QProgressBar(m_busy))
    , m_busyText(plainWrappedLabel(uiFont(12), m_busy, "MusicActionSheet.waiting"))
    , m_busyNote(plainWrappedLabel(uiFont(11), m_busy))
    , m_failure(plainWrappedLabel(uiFont(12), this, "MusicActionSheet.failure"))
    , m_newTrack(plainWrappedLabel(uiFont(12), this, "MusicActionSheet.newTrack"))
    , m_results(new QWidget(this))
    , m_resultRows(new QVBoxLayout(m_results))
    , m_close(new TessaryButton(ButtonKind::secondary, this))
    , m_price(new TessaryButton(ButtonKind::primary, this))
    , m_change(new TessaryButton(ButtonKind::quiet, this))
    , m_confirm(new TessaryButton(ButtonKind::primary, this))
{
    setObjectName(QStringLiteral("MusicActionSheet"));
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new MusicCoverView(MusicCover{m_track, 40}, this));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *title = plainWrappedLabel(uiFont(16, QFont::DemiBold), this);
    title->setText(action.title());
    names->addWidget(title);
    QLabel *trackName = plainWrappedLabel(uiFont(12), this);
    trackName->setWordWrap(false);
    trackName->setText(trackTitle(m_track));
    trackName->setStyleSheet(textColorRule(secondaryColor(Appearance::instance().colorScheme())));
    names->addWidget(trackName);
    header->addLayout(names, 1);
    column->addLayout(header);

    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("MusicActionSheet.form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    const std::vector<MusicActionField> fields = musicActionFields(action);
    for (const MusicActionField field : fields)
        form->addWidget(fieldView(field, m_form));
    // An action without fields has nothing to fill in, so a note on the file it gives stands in
    // the form's place.
    if (fields.empty()) {
        QLabel *note = plainWrappedLabel(uiFont(12), m_form, "MusicActionSheet.fileNote");
        note->setText(text(musicActionFileNote(action)));
        note->setStyleSheet(textColorRule(secondaryColor(Appearance::instance().colorScheme())));
        form->addWidget(note);
    }
    column->addWidget(m_form);

    auto *busy = new QVBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(4);
    auto *busyRow = new QHBoxLayout;
    busyRow->setSpacing(8);
    // An equal minimum and maximum turn the bar into Qt's busy indicator: the job reports no share
    // done.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(60, 6);
    busyRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    busyRow->addWidget(m_busyText, 1);
    busy->addLayout(busyRow);
    busy->addWidget(m_busyNote);
    column->addWidget(m_quote);
    column->addWidget(m_busy);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_failure);
    column->addWidget(m_newTrack);
    m_results->setObjectName(QStringLiteral("MusicActionSheet.results"));
    m_resultRows->setContentsMargins(0, 0, 0, 0);
    m_resultRows->setSpacing(8);
    column->addWidget(m_results);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_close->setObjectName(QStringLiteral("MusicActionSheet.close"));
    m_price->setObjectName(QStringLiteral("MusicActionSheet.price"));
    m_change->setObjectName(QStringLiteral("MusicActionSheet.change"));
    m_confirm->setObjectName(QStringLiteral("MusicActionSheet.confirm"));
    for (TessaryButton *button : {m_close, m_price, m_change, m_confirm})
        button->setLabelSize(13);
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_price);
    buttons->addWidget(m_change);
    buttons->addWidget(m_confirm);
    // Over a held start that is never sent again, on a line of its own above the buttons (the sheet is narrow).
    m_putAway = makePutAwayButton([this](const QString &key) { return text(key); },
        QStringLiteral("MusicActionSheet.putAway"), this);
    m_putAway->setLabelSize(13);
    auto *held = new QHBoxLayout;
    held->addStretch(1);
    held->addWidget(m_putAway);
    column->addLayout(held);
    column->addLayout(buttons);

    // The title starts as the track's own (its raw title, without the "Untitled" of the lists).
    if (m_title)
        m_title->setText(limitedMusicFieldText(MusicActionField::title, m_track.title));
    // Needed besides the title's own textChanged: an action may have no title field, and setting
    // an empty title emits nothing.
    readForm();

    connect(m_close, &QPushButton::clicked, this, &MusicActionSheet::closeRequested);
    connect(m_price, &QPushButton::clicked, this, [this] {
        if (!m_run || missingField())
            return;
        // The run and the arguments are parameters, not captures: a coroutine's parameters live in
        // its frame, while captures would go with the temporary lambda at the first wait. The
        // arguments are fixed at the click, so later changes to m_values don't reach this price
        // request. The task starts at once and runs on after its handle is dropped.
        [](QPointer<MusicActionRun> run, JSONValue::Object arguments) -> QCoro::Task<> {
            if (run)
                co_await run->askPrice(std::move(arguments));
        }(m_run, musicActionArguments(m_action, m_values, m_track.remoteID));
    });
    connect(m_change, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->change();
    });
    connect(m_putAway, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->putAway();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Over a lost start that is never sent again the button looks in My work: nothing is sent.
        if (m_run && m_model && m_run->heldButton() == HeldCallButton::lookInMyWork) {
            // Tested before start(), because both ways leave from the same button. While quoted,
            // heldButton() gives none, so the click falls through to start(), as it does for a
            // lost start that can be checked again.
            lookInMyWork(*m_model, this);
            return;
        }
        [](QPointer<MusicActionRun> run) -> QCoro::Task<> {
            if (run)
                co_await run->start();
        }(m_run);
    });
    // The run outlives the sheet and may already be past editing when a sheet opens on it. The
    // signal brings later stages only, so the redraw that ends the constructor shows the present
    // one.
    if (m_run)
        connect(m_run, &MusicActionRun::stageChanged, this, &MusicActionSheet::redraw);
    // Connected for every action; fillVoices returns at once on a sheet without a voice picker.
    connect(&music, &MusicOperations::musicVoicesChanged, this, &MusicActionSheet::fillVoices);
    redraw();
}

QString MusicActionSheet::text(const QString &english) const
{
    // Falls back to the English text once the model is gone.
    return m_model ? m_model->localized(english) : english;
}

QString MusicActionSheet::credits(double cost) const
{
    return musicPriceText(cost);
}

// Makes one field's label and control, keeps the control in its member and in m_controls, and
// wires its changes to readForm. Members of fields the action lacks stay null, which is how
// readForm and setValues know to pass over them.
QWidget *MusicActionSheet::fieldView(MusicActionField field, QWidget *parent)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(3);
    QLabel *name = plainWrappedLabel(uiFont(11, QFont::DemiBold), view);
    name->setWordWrap(false);
    name->setText(text(musicActionFieldLabel(m_action, field)));
    header->addWidget(name);
    if (!isRequiredMusicField(m_action, field)) {
        QLabel *optional = plainWrappedLabel(uiFont(10), view);
        optional->setWordWrap(false);
        optional->setText(text(QStringLiteral("(optional)")));
        optional->setStyleSheet(textColorRule(tertiaryColor(scheme)));
        header->addWidget(optional);
    }
    header->addStretch(1);
    column->addLayout(header);
    // What is pasted is held to twice a field's limit (the program's own for one without), before the field keeps
    // its limit's worth.
    const auto held = [](MusicActionField kind) { return musicFieldLimit(kind).value_or(kMaxPromptLength); };
    // The limit is connected before readForm and Qt calls slots in the order of connection, so an
    // overlong text is cut before readForm takes it. readForm reads the widget, not the signal's
    // argument, and so gets the cut text in the outer call too.
    const auto line = [&](const QString &placeholder, MusicActionField kind) {
        auto *edit = new SentLineField(held(kind), view);
        edit->setFont(uiFont(12));
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(name->text());
        limit(edit, kind);
        connect(edit, &QLineEdit::textChanged, this, &MusicActionSheet::readForm);
        return edit;
    };
    const auto editor = [&](int height) {
        auto *edit = new SentTextField(held(field), view);
        edit->setFont(uiFont(12));
        edit->setFixedHeight(height);
        edit->setAccessibleName(name->text());
        limit(edit, field);
        connect(edit, &QPlainTextEdit::textChanged, this, &MusicActionSheet::readForm);
        return edit;
    };
    QWidget *control = nullptr;
    switch (field) {
    case MusicActionField::prompt:
        control = m_prompt = editor(80);
        break;
    case MusicActionField::fullLyrics:
        control = m_fullLyrics = editor(100);
        break;
    case MusicActionField::style:
        control = m_style = line(text(QStringLiteral("Genre, mood, instruments, voice")), field);
        break;
    case MusicActionField::title:
        control = m_title = line(text(QStringLiteral("Song title")), field);
        break;
    case MusicActionField::continueAt:
        control = m_continueAt = line(continueAtPlaceholder(m_track.duration).value_or(text(QStringLiteral("the end"))), field);
        m_continueAt->setFixedWidth(120);
        break;
    case MusicActionField::section: {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_start = line(text(QStringLiteral("from")), field);
        m_end = line(text(QStringLiteral("to")), field);
        m_start->setFixedWidth(90);
        m_end->setFixedWidth(90);
        // Both fields stand under one label, so each adds its own placeholder to the accessible
        // name; otherwise a screen reader would call them the same.
        m_start->setAccessibleName(name->text() + u' ' + m_start->placeholderText());
        m_end->setAccessibleName(name->text() + u' ' + m_end->placeholderText());
        row->addWidget(m_start);
        row->addWidget(new QLabel(QStringLiteral("\u2013"), view));
        row->addWidget(m_end);
        // The length is shown as the upper end of the range, and left out when the track's
        // duration is unknown.
        if (m_track.duration) {
            QLabel *of = plainWrappedLabel(uiFont(11), view);
            of->setWordWrap(false);
            of->setText(text(QStringLiteral("of %@")).replace(QLatin1String("%@"), formatTrackTime(*m_track.duration)));
            of->setStyleSheet(textColorRule(secondaryColor(scheme)));
            row->addWidget(of);
        }
        row->addStretch(1);
        column->addLayout(row);
        control = m_start;
        break;
    }
    case MusicActionField::secondTrack: {
        m_secondTrack = new QComboBox(view);
        // The first row carries an empty id, so a picker left alone gives an empty secondTrackID.
        // The other rows carry the track's remote id.
        m_secondTrack->addItem(text(QStringLiteral("Choose a track")), QString());
        for (const GeneratedAsset &candidate : secondTrackCandidates(m_track, m_tracks))
            m_secondTrack->addItem(trackTitle(candidate), *candidate.remoteID);
        // Connected after the rows are in: adding the first row to an empty picker selects it and
        // would call readForm during the filling.
        connect(m_secondTrack, &QComboBox::currentIndexChanged, this, &MusicActionSheet::readForm);
        control = m_secondTrack;
        break;
    }
    case MusicActionField::voice: {
        m_voice = new QComboBox(view);
        // Connected before the picker has rows, unlike the second track's, because fillVoices runs
        // again whenever the voices change. m_filling keeps those changes from being taken for the
        // person's choice.
        connect(m_voice, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (m_filling)
                return;
            if (m_voice->itemData(index, kCreateVoiceRole).toBool()) {
                // The entry starts something; the chosen voice stays as it was.
                m_filling = true;
                // readForm has not run for this change, so m_values still holds the voice chosen
                // before. findData gives -1 when that voice is not in the list, and max turns it
                // into row 0.
                m_voice->setCurrentIndex(std::max(0, m_voice->findData(m_values.voiceID)));
                m_filling = false;
                // Once the picker's list has closed.
                QTimer::singleShot(0, this, &MusicActionSheet::createVoice);
                return;
            }
            readForm();
        });
        // Made before fillVoices is called below, which shows or hides this note.
        m_voiceNote = plainWrappedLabel(uiFont(11), view);
        m_voiceNote->setText(text(QStringLiteral("No voices of your own yet: make one with Create Voice from this track.")));
        m_voiceNote->setStyleSheet(textColorRule(secondaryColor(scheme)));
        control = m_voice;
        fillVoices();
        break;
    }
    }
    m_controls.insert(int(field), control);
    // The section's row is in the column already. Adding its control, m_start, here would take
    // that field out of the row.
    if (field != MusicActionField::section)
        column->addWidget(control);
    if (field == MusicActionField::voice)
        column->addWidget(m_voiceNote);
    return view;
}

// Rebuilds the picker from the voices known now and keeps the choice by its id, not its row, since
// rows shift as voices come and go. Runs once while the form is built, when the voices may still
// be loading, and again at each musicVoicesChanged.
void MusicActionSheet::fillVoices()
{
    if (!m_voice || !m_music)
        return;
    // Read before clear(), which drops the rows and their data.
    const QString chosen = m_voice->currentData().toString();
    m_filling = true;
    m_voice->clear();
    const bool loaded = m_music->musicVoicesLoaded();
    m_voice->addItem(loaded ? text(QStringLiteral("Choose a voice")) : text(QStringLiteral("Loading voices…")), QString());
    bool anyReady = false;
    for (const MusicVoice &voice : m_music->musicVoices()) {
        anyReady = anyReady || voice.ready;
        // A voice still in the making is not offered. With two voices, one of them ready and with
        // an id, the picker lists one, and the note about having no voices stays hidden.
        if (voice.ready && voice.voiceID)
            m_voice->addItem(voice.name, *voice.voiceID);
    }
    if (m_music->serviceHasTool(QString::fromLatin1(kMusicVoiceCreateTool))) {
        m_voice->insertSeparator(m_voice->count());
        m_voice->addItem(text(QStringLiteral("Create a voice…")));
        // The entry is marked by a role of its own, so the handler knows it whatever its row or
        // language.
        m_voice->setItemData(m_voice->count() - 1, true, kCreateVoiceRole);
    }
    const int again = m_voice->findData(chosen);
    // A chosen voice that is no longer listed falls back to the first row, which stands for no
    // choice.
    m_voice->setCurrentIndex(again >= 0 ? again : 0);
    m_filling = false;
    m_voiceNote->setVisible(loaded && !anyReady);
    // The changes above were muted by m_filling, so m_values takes the resulting voice here, after
    // the flag is cleared.
    readForm();
}

void MusicActionSheet::createVoice()
{
    // One voice creation sheet at a time: m_voiceCreation is set until that sheet reports its end.
    if (m_voiceCreation || !m_model)
        return;
    const QPointer<MusicActionSheet> self(this);
    // The callback may come after this sheet is gone, so it goes through a QPointer instead of a
    // bare this.
    m_voiceCreation = openVoiceCreationSheet(window(), *m_model, std::nullopt, this, [self] {
        if (self)
            self->m_voiceCreation.clear();
    });
}

// Writes through the widgets, so the limits apply as they do to typing. Each changed widget may
// call readForm with the form half set; the call at the end leaves m_values complete. An id that
// is not in its picker selects the first row.
void MusicActionSheet::setValues(const MusicActionFormValues &values)
{
    const auto put = [](QLineEdit *field, const QString &value) {
        if (field)
            field->setText(value);
    };
    if (m_prompt)
        m_prompt->setPlainText(values.prompt);
    if (m_fullLyrics)
        m_fullLyrics->setPlainText(values.fullLyrics);
    put(m_style, values.style);
    put(m_title, values.title);
    put(m_start, values.start);
    put(m_end, values.end);
    put(m_continueAt, values.continueAt);
    if (m_secondTrack)
        m_secondTrack->setCurrentIndex(std::max(0, m_secondTrack->findData(values.secondTrackID)));
    if (m_voice)
        m_voice->setCurrentIndex(std::max(0, m_voice->findData(values.voiceID)));
    readForm();
}

// Collects the form afresh each time instead of patching the one changed field; a field the action
// lacks reads as empty. The redraw that follows updates the price button, which depends on what is
// missing. It writes no form field, so the two do not call each other in a loop.
void MusicActionSheet::readForm()
{
    if (m_filling)
        return;
    MusicActionFormValues values;
    values.prompt = m_prompt ? m_prompt->toPlainText() : QString();
    values.fullLyrics = m_fullLyrics ? m_fullLyrics->toPlainText() : QString();
    values.style = m_style ? m_style->text() : QString();
    values.title = m_title ? m_title->text() : QString();
    values.start = m_start ? m_start->text() : QString();
    values.end = m_end ? m_end->text() : QString();
    values.continueAt = m_continueAt ? m_continueAt->text() : QString();
    values.secondTrackID = m_secondTrack ? m_secondTrack->currentData().toString() : QString();
    values.voiceID = m_voice ? m_voice->currentData().toString() : QString();
    m_values = values;
    if (m_close)
        redraw();
}

// None means a price can be asked. The price button's click, its enabled state and its tooltip all
// go by this one answer.
std::optional<QString> MusicActionSheet::missingField() const
{
    return musicActionMissingField(m_action, m_values, m_track.duration,
        [this](const QString &english) { return text(english); });
}

// Qt may show a widget more than once, so both requests are guarded: voices are loaded only for a
// sheet with a picker and only until they are there, and earlier files are looked up only while
// the run is idle in editing. A quoted, followed or ended run is left alone.
void MusicActionSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_voice && m_music && !m_music->musicVoicesLoaded()) {
        [](QPointer<MusicOperations> music) -> QCoro::Task<> {
            if (music)
                co_await music->loadMusicVoices();
        }(m_music);
    }
    if (m_run && m_run->stage().which == Case::editing && !m_run->isRunning()) {
        [](QPointer<MusicActionRun> run) -> QCoro::Task<> {
            if (run)
                co_await run->checkExistingResult();
        }(m_run);
    }
}

// Sets every part from the present state and keeps no memory of the last call except
// m_shownResults, so it can be called at any time and in any order of events.
void MusicActionSheet::redraw()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // A copy, so the whole pass shows one stage. Without a run the default Stage applies: the
    // sheet shows the form, and a click on the price button does nothing.
    const MusicActionRun::Stage stage = m_run ? m_run->stage() : MusicActionRun::Stage{};
    const Case which = stage.which;
    const bool formShown = which == Case::editing || which == Case::checking || which == Case::quoted
        || which == Case::failed;
    m_form->setVisible(formShown);
    // While a price is asked or quoted the form stays in sight but locked, so what is shown is
    // what was priced. After a failure it opens again for another try.
    m_form->setEnabled(which == Case::editing || which == Case::failed);

    m_quote->setVisible(which == Case::quoted);
    m_quote->setText(text(QStringLiteral("The server asks %@ credits for this. Nothing is spent until you confirm."))
                         .replace(QLatin1String("%@"), credits(stage.cost)));
    m_busy->setVisible(which == Case::starting || which == Case::waiting);
    m_busyText->setText(which == Case::starting ? text(QStringLiteral("Starting…")) : stage.text);
    m_busyNote->setVisible(which == Case::waiting);
    m_busyNote->setText(text(QStringLiteral("You can close this window: the result will still arrive.")));
    m_busyNote->setStyleSheet(textColorRule(secondaryColor(scheme)));
    // failed and lost share this label; they differ in the buttons, and in the form, which is
    // hidden for a lost start.
    m_failure->setVisible(which == Case::failed || which == Case::lost);
    m_failure->setText(stage.text);
    m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    m_newTrack->setVisible(which == Case::newTrack);
    m_newTrack->setText(QStringLiteral("\u2713 ") + text(QStringLiteral("Ready: the new track is at the top of My tracks.")));
    m_newTrack->setStyleSheet(textColorRule(namedColor(NamedColor::systemGreen, scheme)));

    m_results->setVisible(which == Case::ready);
    // The rows are rebuilt only when the files differ. redraw also runs for reasons that have
    // nothing to do with them, and would otherwise replace the download buttons each time.
    if (which == Case::ready && stage.urls != m_shownResults) {
        m_shownResults = stage.urls;
        while (QLayoutItem *item = m_resultRows->takeAt(0)) {
            // A layout item does not own its widget, so the row and the item are deleted
            // separately. takeAt(0) gives null once the layout is empty, which ends the loop.
            delete item->widget();
            delete item;
        }
        for (const QUrl &url : m_shownResults) {
            auto *row = new QWidget(m_results);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            QLabel *name = plainWrappedLabel(uiFont(11), row);
            name->setWordWrap(false);
            name->setText(musicResultBaseName(url));
            line->addWidget(name, 1);
            line->addWidget(new DownloadFileButton(url, musicResultFileName(m_track, m_action, url), false, row));
            m_resultRows->addWidget(row);
        }
    }

    // failed is not counted as an end here, since the form is open for another try. Either way the
    // button only asks for the sheet to be closed.
    const bool ended = which == Case::ready || which == Case::newTrack;
    m_close->setText(ended ? text(QStringLiteral("Done")) : text(QStringLiteral("Cancel")));
    const std::optional<QString> missing = missingField();
    m_price->setVisible(which == Case::editing || which == Case::failed);
    m_price->setEnabled(!missing && !(m_run && m_run->isRunning()));
    // The price from the list, found by the action's server name, is for this button's label only;
    // the confirm button shows the quoted cost. An unlisted action gets its bare title.
    const std::optional<double> listed = m_music ? [&]() -> std::optional<double> {
        const std::map<QString, double> prices = m_music->musicActionPrices();
        const auto found = prices.find(musicActionServerName(m_action));
        return found == prices.end() ? std::nullopt : std::optional<double>(found->second);
    }()
                                                 : std::nullopt;
    if (listed) {
        // Two places filled in turn.
        QString label = text(QStringLiteral("%@ · %@ cr"));
        // A single replace would put the same text in both places, so they are filled one by one.
        // With a six-letter title, the first place is at 0 and the search goes on from 6, past the
        // title, finding the second at 9 in the English text. A title that itself contains the
        // placeholder is thus left whole.
        const qsizetype first = label.indexOf(QLatin1String("%@"));
        if (first >= 0)
            label.replace(first, 2, m_action.title());
        const qsizetype second = label.indexOf(QLatin1String("%@"), first >= 0 ? first + m_action.title().size() : 0);
        if (second >= 0)
            label.replace(second, 2, credits(*listed));
        m_price->setText(label);
    } else {
        m_price->setText(m_action.title());
    }
    m_price->setToolTip(missing ? text(QStringLiteral("Fill in: %@")).replace(QLatin1String("%@"), *missing)
                                : text(QStringLiteral("Shows the price first; nothing is spent yet")));
    // A lost start: Check again asks for it without paying twice; a new one is charged again.
    const bool lost = which == Case::lost;
    m_change->setVisible(which == Case::quoted || lost);
    m_change->setText(lost ? text(QStringLiteral("Make another · charged again")) : text(QStringLiteral("Change")));
    m_change->setAccessibleName(m_change->text());
    m_confirm->setVisible(which == Case::quoted || lost);
    // Still null when building the voice field brings the first redraw, before the button is made.
    if (m_putAway)
        m_putAway->setVisible(m_run && m_run->heldButton() == HeldCallButton::lookInMyWork);
    m_confirm->setText(lost ? text(heldCallButtonTitle(m_run ? m_run->heldButton() : HeldCallButton::checkAgain))
                            : text(QStringLiteral("Confirm · %@ cr")).replace(QLatin1String("%@"), credits(stage.cost)));
    // The button's text changes with the stage, so its accessible name is set again along with it.
    m_confirm->setAccessibleName(m_confirm->text());
    // Return confirms only while there is something to confirm; in other stages the button gives
    // up being the default.
    m_confirm->setDefault(which == Case::quoted || lost);
}

} // namespace tessary
