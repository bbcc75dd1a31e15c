/*
 * Fills the library's audio page, which has a rail with three choices and holds the widgets of one
 * choice at a time. Choosing on the rail makes rebuild() drop the old page, build the new one and
 * store closures in m_pageRefresh, and refresh() runs those closures to copy the document's
 * current state into the widgets. Changes of recipe, media facts, selection and voice recorder all
 * lead to refresh(), so the signals themselves need not say what changed. Clicks go the other way,
 * straight to the document or through a file chooser first. Work that waits for a chooser runs in
 * coroutines that hold the document weakly and test it again when they resume.
 */
#include "Tessary/editstudio/library/AudioPanel.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/jobs/EditLabVoiceRecorder.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/editstudio/library/MediaImport.h"
#include "Tessary/editstudio/library/PanelFrame.h"
#include "Tessary/editstudio/projects/ClipTitles.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

namespace {

// Both the fixed width of LevelMeter and the scale of its fill, so that level 1 covers the widget
// exactly.
constexpr double kMeterWidth = 100;

// Either part may be left out: an empty `symbol` gives a button without an icon, and callers that
// pass an empty `key` supply a tooltip or set the text later. The icon's colour is looked up once,
// when the button is made.
TessaryButton *button(ButtonKind kind, const QString &key, const QString &symbol, QWidget *parent)
{
    auto *made = new TessaryButton(kind, studioText(key), parent);
    made->setFont(uiFont(13, QFont::Medium));
    if (!symbol.isEmpty())
        made->setIcon(symbolIcon(symbol, studioColor(StudioColor::strongText, parent)));
    return made;
}

QWidget *paragraph(const QString &key, NamedColor color, QWidget *parent)
{
    auto *label = new StudioLabel(key, uiFont(12), color, parent);
    // The text's own width is ignored, so a long paragraph takes the width the layout gives it
    // instead of forcing the page wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The level of the microphone, 0 to 1, as a bar 100 points wide.
class LevelMeter final : public QWidget {
public:
    explicit LevelMeter(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("studio.library.audio.level"));
        setFixedSize(int(kMeterWidth), 6);
    }
    void setLevel(double level)
    {
        // The finite test has to come first, because std::clamp hands NaN back unchanged. NaN and
        // both infinities count as silence, while a finite level is cut to the range: 1.7 becomes
        // 1 and -0.2 becomes 0.
        m_level = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
        update();
    }
    // Width of the filled part in points, for example 35 at level 0.35. Painting and
    // AudioPanel::meterFill() both use it, so the reported value is the one drawn.
    [[nodiscard]] double fill() const { return m_level * kMeterWidth; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(StudioColor::wellFill, this));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setBrush(studioColor(StudioColor::successGreen, this));
        painter.drawRoundedRect(QRectF(0, 0, fill(), height()), 3, 3);
    }

private:
    double m_level = 0;
};

// The record button: a dot (red while recording, coral otherwise) and "Record" or "Stop" on a raised capsule.
class RecordButton final : public QAbstractButton {
public:
    explicit RecordButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("studio.library.audio.record"));
        setFixedHeight(34);
        makeStudioClickable(*this);
        // Gives the button its first text and width; until then it has only a height.
        setRecording(false);
    }
    // Called on every refresh of the voiceover page. The width follows the text, since "Record"
    // and "Stop" differ in length.
    void setRecording(bool recording)
    {
        m_recording = recording;
        setText(studioText(recording ? QStringLiteral("Stop") : QStringLiteral("Record")));
        // Left margin 16, dot 12, gap 8, text, right margin 16. The extra 1 makes up for the
        // fraction that int() cuts off: a text 43.6 wide gives 96.6, so 96, which leaves 96 - 36 -
        // 16 = 44 for the text in paintEvent(). The font here must stay the one used there.
        setFixedWidth(int(16 + 12 + 8 + QFontMetricsF(uiFont(13, QFont::DemiBold)).horizontalAdvance(text()) + 16 + 1));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawStudioButtonShape(painter, *this, studioColor(StudioColor::wellFill, this), 16.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_recording ? namedColor(NamedColor::studioRed) : studioColor(StudioColor::accentCoral, this));
        painter.drawEllipse(QRectF(16, (height() - 12) / 2.0, 12, 12));
        painter.setFont(uiFont(13, QFont::DemiBold));
        painter.setPen(studioColor(StudioColor::strongText, this));
        // The text starts at 36, the sum of margin, dot and gap that setRecording() reckons with;
        // change the numbers in both places together.
        painter.drawText(QRectF(36, 0, width() - 36 - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    bool m_recording = false;
};

// A sound of the project: its waveform mark, name and length, then "Add at the playhead" and "Use as the music bed";
// the row drags its file.
class SoundRow final : public QWidget {
public:
    SoundRow(QPointer<EditLabDocument> document, QString path, QWidget *parent)
        : QWidget(parent)
        , m_document(std::move(document))
        , m_path(std::move(path))
    {
        setObjectName(QStringLiteral("studio.library.audio.sound"));
        auto *row = new QHBoxLayout(this);
        // The left margin keeps the layout clear of the mark that paintEvent() draws itself: 6 to
        // its left, 34 for the mark and 10 as the gap.
        row->setContentsMargins(6 + 34 + 10, 6, 6, 6);
        row->setSpacing(10);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        m_name = new StudioLabel(QString(), uiFont(12, QFont::Medium), StudioColor::strongText, this);
        // A long title must not widen the row, so its size hint is ignored and the layout's
        // stretch decides the width.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_length = new StudioLabel(QString(), studioDigitsFont(10.5), StudioColor::mutedGrey, this);
        text->addWidget(m_name);
        text->addWidget(m_length);
        row->addLayout(text, 1);
        auto *add = button(ButtonKind::quiet, QString(), QStringLiteral("plus"), this);
        add->setObjectName(QStringLiteral("studio.library.audio.sound.add"));
        add->setToolTip(studioText(QStringLiteral("Add at the playhead")));
        add->setAccessibleName(add->toolTip());
        connect(add, &QAbstractButton::clicked, this, [this] {
            // The playhead is read at the click, not when the row was made. The path is resolved
            // here too, because the row keeps it in the form the document lists it.
            if (m_document)
                m_document->addSound(m_document->resolve(m_path), std::nullopt, QStringLiteral("sfx"),
                                     m_document->currentTime());
        });
        row->addWidget(add);
        auto *music = button(ButtonKind::quiet, QString(), QStringLiteral("music.note.list"), this);
        music->setObjectName(QStringLiteral("studio.library.audio.sound.music"));
        music->setToolTip(studioText(QStringLiteral("Use as the music bed")));
        music->setAccessibleName(music->toolTip());
        connect(music, &QAbstractButton::clicked, this, [this] {
            if (m_document)
                m_document->setMusic(m_document->resolve(m_path));
        });
        row->addWidget(music);
        refresh();
    }

    // Rereads title and length for the same path, so a row can stay in place while the facts about
    // its file change. Once the document is gone the labels keep their last text.
    void refresh()
    {
        if (!m_document)
            return;
        m_name->setKey(clipTitle(*m_document, m_path));
        // A path with no entry among the durations counts as 0; the panel refreshes again on
        // mediaFactsChanged.
        m_length->setKey(minutesSecondsText(m_document->sourceDurations().value(m_path, 0)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(StudioColor::wellFill, this, 0.5));
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        // The mark is centred vertically and sits inside the left margin that the constructor
        // reserves.
        const QRectF mark(6, (height() - 34) / 2.0, 34, 34);
        painter.setBrush(studioColor(StudioColor::deepFill, this));
        painter.drawRoundedRect(mark, 8, 8);
        drawStudioSymbol(painter, mark, QStringLiteral("waveform"), 15, studioColor(NamedColor::appMint, this));
    }
    // Remembers where the press began; mouseMoveEvent() measures the drag distance from this
    // point.
    void mousePressEvent(QMouseEvent *event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag needs the left button held and at least 6 points of travel, counted as horizontal
        // plus vertical: 3 and 2 make 5 and do nothing, 4 and 2 make 6 and start it. Without the
        // threshold a slightly shaky click would turn into a drag.
        if (!(event->buttons() & Qt::LeftButton) || !m_document ||
            (event->position().toPoint() - m_press).manhattanLength() < 6)
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_document->resolve(m_path))});
        // The drag takes ownership of the mime data, so it is not deleted here.
        drag->setMimeData(data);
        // A drag has no form without a loop of its own: the desktop runs it until the drop.
        drag->exec(Qt::CopyAction);
    }

private:
    // Becomes null when the document is destroyed, which is why each use in the row tests it
    // first.
    QPointer<EditLabDocument> m_document;
    QString m_path;
    StudioLabel *m_name;
    StudioLabel *m_length;
    QPoint m_press;
};

} // namespace

AudioPanel::AudioPanel(EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
{
    setObjectName(QStringLiteral("studio.library.audio"));
    const PanelFrame frame = panelFrame(this,
                                        {{QStringLiteral("project"), QStringLiteral("Project sounds")},
                                         {QStringLiteral("voiceover"), QStringLiteral("Voiceover")},
                                         {QStringLiteral("extract"), QStringLiteral("Extract audio")}},
                                        QStringLiteral("studio.library.audio.body"));
    m_railView = frame.rail;
    m_column = frame.column;
    // Selected before the signal is connected, so this first selection cannot reach setRail() and
    // build a page early; the constructor's closing rebuild() does that once.
    m_railView->setSelected(m_rail);
    connect(m_railView, &StudioRail::selectedChanged, this, [this](const QVariant &value) { setRail(value.toString()); });

    // One loop can connect all three because the signals have the same pointer type, which the
    // braced list requires. A signal with other arguments needs a connect of its own.
    for (const auto signal : {&EditLabDocument::recipeChanged, &EditLabDocument::mediaFactsChanged,
                              &EditLabDocument::selectionChanged})
        connect(&document, signal, this, &AudioPanel::refresh);
    // An environment may have no recorder; the voiceover page then shows its record button
    // disabled.
    if (const std::shared_ptr<editlab::EditLabVoiceRecorder> &recorder = document.environment().voiceRecorder)
        connect(recorder.get(), &editlab::EditLabVoiceRecorder::changed, this, &AudioPanel::refresh);
    rebuild();
}

// Serves the rail's signal as well as direct calls. The page is rebuilt only when chooseOnRail()
// returns true; otherwise the present widgets stay.
void AudioPanel::setRail(const QString &rail)
{
    if (chooseOnRail(*m_railView, m_rail, rail))
        rebuild();
}

// The meter exists only on the voiceover page and shows only while recording, so the result is 0
// at other times. It is found by object name and then cast with dynamic_cast, since LevelMeter has
// no Q_OBJECT of its own for Qt's casts. isVisibleTo() asks about visibility relative to the
// panel, so the answer does not depend on the panel itself being on screen.
double AudioPanel::meterFill() const
{
    const auto *meter = dynamic_cast<const LevelMeter *>(
        findChild<QWidget *>(QStringLiteral("studio.library.audio.level")));
    return meter && meter->isVisibleTo(this) ? meter->fill() : 0;
}

void AudioPanel::rebuild()
{
    // The closures hold plain pointers to the old page's widgets, so they must go before the page
    // does; a refresh that ran them later would touch deleted widgets.
    m_pageRefresh.clear();
    if (m_page) {
        m_column->removeWidget(m_page);
        // deleteLater() acts only once control is back in the event loop, so the old page is
        // hidden now to keep it from showing beside the new one.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = new QWidget(m_column->parentWidget());
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);
    m_column->insertWidget(0, m_page);
    // The stretch below the page pushes it to the top and is added once. In a column that starts
    // empty, the first page makes the count 1; on later rebuilds the stretch has remained, so the
    // new page makes it 2 and no second stretch is added.
    if (m_column->count() == 1)
        m_column->addStretch(1);

    if (m_rail == u"voiceover") {
        m_page->setObjectName(QStringLiteral("studio.library.audio.voiceover"));
        page->addWidget(new StudioLabel(QStringLiteral("Record a voiceover"), uiFont(12, QFont::DemiBold),
                                        StudioColor::strongText, m_page));
        page->addWidget(paragraph(QStringLiteral("Records from the computer's microphone and places the take at the "
                                                 "playhead on a free audio track."),
                                  StudioColor::dimText, m_page));
        auto *controls = new QHBoxLayout;
        controls->setSpacing(12);
        auto *record = new RecordButton(m_page);
        connect(record, &QAbstractButton::clicked, this, [this] {
            if (!m_document)
                return;
            // The lambda captures nothing and takes the document as a parameter, because
            // parameters are copied into the coroutine's frame, while captures would die with the
            // temporary lambda at the first suspension.
            [](QPointer<EditLabDocument> document) -> QCoro::Task<> {
                auto toggling = document->toggleVoiceover();
                co_await toggling;
            }(m_document);
        });
        controls->addWidget(record);
        auto *elapsed = new StudioLabel(QString(), studioDigitsFont(13, QFont::Medium), StudioColor::strongText, m_page);
        elapsed->setObjectName(QStringLiteral("studio.library.audio.elapsed"));
        elapsed->setColor(NamedColor::studioRed);
        controls->addWidget(elapsed);
        auto *meter = new LevelMeter(m_page);
        controls->addWidget(meter);
        controls->addStretch(1);
        page->addLayout(controls);
        auto *problem = new StudioLabel(QString(), uiFont(12), NamedColor::systemYellow, m_page);
        problem->setObjectName(QStringLiteral("studio.library.audio.problem"));
        problem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        page->addWidget(problem);
        // Shows the recorder's state. The recorder is fetched from the document on each run, and a
        // missing document is treated like a missing recorder: the button is disabled and time,
        // meter and problem are hidden.
        m_pageRefresh.push_back([this, record, elapsed, meter, problem] {
            const std::shared_ptr<editlab::EditLabVoiceRecorder> recorder =
                m_document ? m_document->environment().voiceRecorder : nullptr;
            const bool recording = recorder && recorder->recording();
            record->setRecording(recording);
            record->setEnabled(recorder != nullptr);
            elapsed->setVisible(recording);
            meter->setVisible(recording);
            // `recording` is true only with a recorder present, so it can be used here without
            // another test.
            if (recording) {
                elapsed->setKey(minutesSecondsText(recorder->elapsed()));
                meter->setLevel(recorder->level());
            }
            const std::optional<QString> text = recorder ? recorder->problem() : std::nullopt;
            // A problem is shown whether or not a recording is running, so a failure stays
            // readable after the take has stopped.
            problem->setVisible(text.has_value());
            problem->setKey(text.value_or(QString()));
        });
    } else if (m_rail == u"extract") {
        m_page->setObjectName(QStringLiteral("studio.library.audio.extract"));
        page->addWidget(new StudioLabel(QStringLiteral("Extract audio"), uiFont(12, QFont::DemiBold),
                                        StudioColor::strongText, m_page));
        page->addWidget(paragraph(QStringLiteral("Moves a clip's sound onto an audio track of its own, so you can trim, "
                                                 "move or fade it apart from the picture. Select a clip on the main "
                                                 "track, then:"),
                                  StudioColor::dimText, m_page));
        auto *extract = button(ButtonKind::primary, QString(), QString(), m_page);
        extract->setObjectName(QStringLiteral("studio.library.audio.extractClip"));
        connect(extract, &QAbstractButton::clicked, this, [this] {
            // The index names a clip only while a segment is selected, so the kind is checked
            // again at the click rather than relying on the button's visibility.
            if (m_document && m_document->selection().kind() == EditLabSelection::Kind::segment)
                m_document->extractAudio(m_document->selection().index());
        });
        page->addWidget(extract, 0, Qt::AlignLeft);
        auto *none = paragraph(QStringLiteral("No clip selected."), StudioColor::mutedGrey, m_page);
        page->addWidget(none);
        auto *files = button(ButtonKind::secondary, QStringLiteral("Extract from a video file…"), QString(), m_page);
        connect(files, &QAbstractButton::clicked, this, &AudioPanel::extractFromFiles);
        page->addWidget(files, 0, Qt::AlignLeft);
        // Exactly one of the button and the "No clip selected." line is visible, depending on the
        // selection.
        m_pageRefresh.push_back([this, extract, none] {
            const bool clip = m_document && m_document->selection().kind() == EditLabSelection::Kind::segment;
            extract->setVisible(clip);
            none->setVisible(!clip);
            if (clip)
                extract->setText(editlab::EditLabTexts::format(QStringLiteral("Extract audio of clip %lld"),
                                                               {qint64(m_document->selection().index() + 1)}));
        });
    } else {
        // Also the page for a rail value that is neither "voiceover" nor "extract".
        m_page->setObjectName(QStringLiteral("studio.library.audio.project"));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto *import = button(ButtonKind::secondary, QStringLiteral("Import sound"), QStringLiteral("plus"), m_page);
        import->setObjectName(QStringLiteral("studio.library.audio.import"));
        connect(import, &QAbstractButton::clicked, this, [this] { chooseSounds(false); });
        auto *music = button(ButtonKind::secondary, QStringLiteral("Music bed"), QStringLiteral("music.note"), m_page);
        music->setObjectName(QStringLiteral("studio.library.audio.musicBed"));
        music->setToolTip(studioText(QStringLiteral("Loops under the whole film and ducks under speech")));
        connect(music, &QAbstractButton::clicked, this, [this] { chooseSounds(true); });
        buttons->addWidget(import);
        buttons->addWidget(music);
        buttons->addStretch(1);
        page->addLayout(buttons);
        auto *empty = paragraph(
            QStringLiteral("Import music, voice lines or effects. Click one to put it at the playhead."),
            StudioColor::mutedGrey, m_page);
        page->addWidget(empty);
        auto *list = new QWidget(m_page);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(14);
        page->addWidget(list);
        // The new list has no rows yet, so the remembered sounds must be empty too. Otherwise, on
        // coming back with the same sounds, the comparison below would find no change and the list
        // would stay blank.
        m_sounds.clear();
        m_pageRefresh.push_back([this, empty, list, rows] {
            if (!m_document)
                return;
            QStringList sounds;
            for (const QString &path : m_document->mediaFiles()) {
                if (editlab::isSoundPath(m_document->resolve(path)))
                    sounds.append(path);
            }
            empty->setVisible(sounds.isEmpty());
            // Rows are made anew only when the sounds or their order differ. Other refreshes, such
            // as a change of selection, keep the row widgets and only update their labels.
            if (sounds != m_sounds) {
                m_sounds = sounds;
                // Only the direct children are deleted, since each row deletes its own labels and
                // buttons; a recursive search would list those too and delete them twice. Deleted
                // rows leave the layout by themselves.
                qDeleteAll(list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
                for (const QString &path : std::as_const(m_sounds))
                    rows->addWidget(new SoundRow(m_document, path, list));
            }
            // The children of `list` include its layout, which the cast filters out.
            for (QObject *child : list->children()) {
                if (auto *row = dynamic_cast<SoundRow *>(child))
                    row->refresh();
            }
        });
    }
    // A widget created under a parent that is already shown starts hidden, so pages built after
    // the first need this. The refresh comes last, when the page's widgets and closures are all in
    // place.
    m_page->show();
    refresh();
}

// Runs the closures of the current page only, since rebuild() dropped those of the page before it.
void AudioPanel::refresh()
{
    for (const std::function<void()> &refresh : m_pageRefresh)
        refresh();
}

// Both ways share the list of file types. With `music` false the request goes to
// importChosenMedia(); with it true, one chosen file becomes the music bed.
void AudioPanel::chooseSounds(bool music)
{
    if (!m_document || !m_document->environment().chooser)
        return;
    FileChooserRequest request;
    request.fileTypes = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"), QStringLiteral("aif"),
                         QStringLiteral("aiff"), QStringLiteral("caf"), QStringLiteral("aac"), QStringLiteral("flac")};
    if (!music) {
        request.message = studioText(QStringLiteral("Choose sounds"));
        importChosenMedia(m_document, m_document->environment().chooser, std::move(request));
        return;
    }
    request.message = studioText(QStringLiteral("Choose the music bed"));
    // The coroutine does not use the panel, which may be gone before the person answers. The
    // shared pointer keeps the chooser alive meanwhile, and the request lies in the coroutine's
    // frame for as long as the chooser may read it.
    [](QPointer<EditLabDocument> document, std::shared_ptr<FileChooser> chooser,
       FileChooserRequest request) -> QCoro::Task<> {
        auto choosing = chooser->openFile(request);
        const std::optional<QString> chosen = co_await choosing;
        // The document may have closed while the chooser was open, and no choice comes back as an
        // empty optional; in either case the music stays as it was.
        if (document && chosen)
            document->setMusic(*chosen);
    }(m_document, m_document->environment().chooser, std::move(request));
}

// Hands the chosen video files to addSound() as they are, the same call that the add button of a
// sound row makes. Like chooseSounds(), it does nothing without a document or a chooser.
void AudioPanel::extractFromFiles()
{
    if (!m_document || !m_document->environment().chooser)
        return;
    [](QPointer<EditLabDocument> document, std::shared_ptr<FileChooser> chooser) -> QCoro::Task<> {
        FileChooserRequest request;
        request.fileTypes = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("qt")};
        request.message = studioText(QStringLiteral("Choose sounds"));
        auto choosing = chooser->openFiles(request);
        const std::optional<QStringList> chosen = co_await choosing;
        if (!document || !chosen)
            co_return;
        for (const QString &file : *chosen) {
            // The document is tested for each file, not just after the wait, because adding a
            // sound can set off other code between two turns. The playhead is read anew each time,
            // so the files all start at the same time unless it moves.
            if (document)
                document->addSound(file, std::nullopt, QStringLiteral("sfx"), document->currentTime());
        }
    }(m_document, m_document->environment().chooser);
}

} // namespace tessary::editstudio
