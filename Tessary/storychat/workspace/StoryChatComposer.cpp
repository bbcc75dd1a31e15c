/*
 * Builds the film workspace's message composer: a box with attached pictures, a status line and a
 * text field with its buttons, beside a context gauge and the film's settings. The workspace state
 * is the source of truth: its change signals, and those of its helpers, lead to
 * StoryChatComposer::refresh, which reads them again and updates the widgets. Input goes the other
 * way, through the actions, dictation and compaction objects or straight into the state's message
 * text. One flag, m_writingText, keeps the two directions from feeding each other. The small
 * buttons and cells paint themselves from the values they were last given.
 */
#include "Tessary/storychat/workspace/StoryChatComposer.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatComposerActions.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/storychat/workspace/StoryChatContextCompaction.h"
#include "Tessary/storychat/workspace/StoryChatDictation.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/ToolbarGlyphButton.h"

#include <QCoroTask>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tessary {

namespace {

ColorScheme scheme()
{
    return Appearance::instance().colorScheme();
}

// The message box: a rounded field that takes dropped pictures (without a highlight while a drag hovers).
class ComposerBox final : public QWidget {
public:
    ComposerBox(StoryChatComposerActions *actions, QWidget *parent)
        : QWidget(parent)
        , m_actions(actions)
    {
        setObjectName(QStringLiteral("composer.box"));
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel border on pixel centres, so it stays sharp and
        // wholly inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // Sunk into the bar: black at 22 % over the dark panel, a lighter shade over the light one.
        const bool dark = scheme() == ColorScheme::dark;
        painter.fillPath(path, QColor(0, 0, 0, int((dark ? 0.22 : 0.05) * 255)));
        painter.setPen(QPen(withOpacity(primaryColor(scheme()), 0.08), 1));
        painter.drawPath(path);
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent *event) override
    {
        // acceptDroppedFiles answers at once, before the files are checked: true means at least
        // one URL was a local file. Files that prove unfit show up later as a picture note on the
        // status line, not as an ignored drop.
        if (m_actions && m_actions->acceptDroppedFiles(event->mimeData()->urls()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    QPointer<StoryChatComposerActions> m_actions;
};

// The remove badge of a picture: a white cross on a dark disc in both appearances.
class RemoveBadge final : public QAbstractButton {
public:
    explicit RemoveBadge(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(15, 15);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(0.75 * 255)));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
};

} // namespace

// --- The film's settings

StoryChatIdeaControls *makeFilmIdeaControls(StoryChatWorkspaceState &state, bool full, QWidget *parent)
{
    auto *controls = new StoryChatIdeaControls(*state.idea(),
        full ? StoryChatIdeaControls::Form::full : StoryChatIdeaControls::Form::compact, full, parent);
    // The callbacks live in the controls they capture, so a bare pointer serves there. The state
    // may end first, so it is held weakly, and a save or reload after that does nothing.
    QPointer<StoryChatWorkspaceState> owner(&state);
    controls->save = [owner, controls] {
        if (owner)
            QCoro::connect(owner->saveIdeaSettings(), controls, [] {});
    };
    controls->reload = [owner, controls] {
        if (owner)
            QCoro::connect(owner->loadIdea(true), controls, [] {});
    };
    bindIdeaChoiceSources(*controls, state.model());
    return controls;
}

// --- StoryChatContextGauge

StoryChatContextGauge::StoryChatContextGauge(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("composer.contextGauge"));
    setCursor(Qt::PointingHandCursor);
    setText(AppLanguage::localized(QStringLiteral("Compact")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Stores what sizeHint and paintEvent read, then asks for both again. The painting never uses
// text(); it is set so that the button's own text, which accessibility can read, says the same as
// the capsule.
void StoryChatContextGauge::setTokens(qint64 tokens, bool heavy, bool busy)
{
    m_tokens = StoryChatComposerRules::contextTokensText(tokens);
    m_heavy = heavy;
    m_busy = busy;
    setText(m_tokens + QStringLiteral(" · ") + AppLanguage::localized(QStringLiteral("Compact")));
    setToolTip(heavy ? storyChatText("The director's context is long: on a long context it calls its tools less often. "
                                     "Compact folds the older messages into a summary. Free; the conversation itself stays.")
                     : storyChatText("The director's context size. Compact folds the older messages into a summary. Free; "
                                     "the conversation itself stays."));
    // The digits and the spinner change the width, and the Fixed size policy gives the widget
    // exactly its size hint, so the layout must ask for it again.
    updateGeometry();
    update();
}

// Adds up the same paddings, gaps and fonts that paintEvent steps through, so the two must change
// together or the last word is cut. With a token text 40 wide, a dot of 3 and a word of 50, the
// width is 10 + 40 + 5 + 3 + 5 + 50 + 10 = 123, and 12 + 5 more, 140, while busy.
QSize StoryChatContextGauge::sizeHint() const
{
    const QFontMetrics mono(monospaceFont(11, QFont::Medium));
    const QFontMetrics plain(uiFont(11, QFont::Medium));
    const int width = 10 + (m_busy ? 12 + 5 : 0) + mono.horizontalAdvance(m_tokens) + 5
        + plain.horizontalAdvance(QStringLiteral("·")) + 5
        + plain.horizontalAdvance(AppLanguage::localized(QStringLiteral("Compact"))) + 10;
    return {width, 26};
}

void StoryChatContextGauge::paintEvent(QPaintEvent *)
{
    const ColorScheme appearance = scheme();
    const QColor coral = namedColor(NamedColor::appCoral, appearance);
    QColor foreground = m_heavy ? coral : secondaryColor(appearance);
    if (!isEnabled())
        foreground = withOpacity(foreground, 0.5);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, m_heavy ? withOpacity(coral, 0.14) : withOpacity(primaryColor(appearance), 0.06));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(primaryColor(appearance), 0.4), 1));
        painter.drawPath(capsule);
    }
    // The running left edge: the spinner, the tokens and the dot each move it past themselves and
    // a gap of 5, and the word takes the width that is left.
    int x = 10;
    if (m_busy) {
        painter.setPen(QPen(foreground, 1.5));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock:
        // this arc starts at the top and runs 270 degrees, leaving the upper right quarter open.
        // It is a still picture; nothing here turns it.
        painter.drawArc(QRectF(x, (height() - 12) / 2.0, 12, 12), 90 * 16, 270 * 16);
        x += 12 + 5;
    }
    painter.setPen(foreground);
    const QFont mono = monospaceFont(11, QFont::Medium);
    painter.setFont(mono);
    const int tokensWidth = QFontMetrics(mono).horizontalAdvance(m_tokens);
    painter.drawText(QRect(x, 0, tokensWidth, height()), Qt::AlignVCenter, m_tokens);
    x += tokensWidth + 5;
    const QFont plain = uiFont(11, QFont::Medium);
    painter.setFont(plain);
    painter.setPen(m_heavy ? foreground : withOpacity(secondaryColor(appearance), 0.8));
    const int dotWidth = QFontMetrics(plain).horizontalAdvance(QStringLiteral("·"));
    painter.drawText(QRect(x, 0, dotWidth, height()), Qt::AlignVCenter, QStringLiteral("·"));
    x += dotWidth + 5;
    painter.setPen(foreground);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter,
        AppLanguage::localized(QStringLiteral("Compact")));
}

// --- StoryChatSendButton

StoryChatSendButton::StoryChatSendButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("composer.send"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(28, 28);
}

void StoryChatSendButton::paintEvent(QPaintEvent *)
{
    const ColorScheme appearance = scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(path, isEnabled() ? namedColor(NamedColor::appAccent, appearance)
                                       : withOpacity(primaryColor(appearance), 0.08));
    if (hasFocus()) {
        painter.setPen(QPen(primaryColor(appearance), 1));
        painter.drawPath(path);
    }
    const QColor arrow = isEnabled() ? QColor(Qt::white) : secondaryColor(appearance);
    symbolIcon(QStringLiteral("arrow.up"), arrow).paint(&painter, rect().adjusted(8, 8, -8, -8));
}

// --- StoryChatAttachmentCell

StoryChatAttachmentCell::StoryChatAttachmentCell(QUuid id, QUrl file, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_file(std::move(file))
{
    setObjectName(QStringLiteral("composer.picture"));
    // Room for the badge that stands out over the top trailing corner.
    setFixedSize(kSide + 5, kSide + 5);
    setToolTip(QFileInfo(m_file.toLocalFile()).fileName());
    m_spinner = new SpinnerView([] { return primaryColor(scheme()); }, 1, this);
    // The picture covers x 0 to 44 and y 5 to 49. A 16-pixel spinner centred in it starts at 14
    // across and 5 + 14 = 19 down.
    m_spinner->setGeometry((kSide - 16) / 2, 5 + (kSide - 16) / 2, 16, 16);
    auto *remove = new RemoveBadge(this);
    remove->setObjectName(QStringLiteral("composer.removePicture"));
    // 44 + 5 - 15 = 34, so the 15-pixel badge ends flush with the cell's right edge at 49 and
    // stands 5 over the picture at the top and the right.
    remove->move(kSide + 5 - 15, 0);
    remove->setToolTip(storyChatText("Remove"));
    remove->setAccessibleName(storyChatText("Remove"));
    m_remove = remove;
    // The cell only asks: the composer passes the id to the actions, which change the attachments,
    // and the next refresh drops the cell.
    connect(remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_id); });
    // Decoded at the size shown, off the main thread, within the pipeline's allocation limit.
    QPointer<StoryChatAttachmentCell> self(this);
    // 44 logical pixels are 88 device pixels at a display ratio of 2. The ratio is read once, when
    // the cell is made.
    const double pixels = kSide * devicePixelRatioF();
    QCoro::connect(ImagePipeline::shared().image(m_file, pixels), this, [self](std::optional<QImage> image) {
        if (!self)
            return;
        if (image)
            self->m_thumbnail = *image;
        // Set on failure too. Until then an empty thumbnail means still decoding; afterwards it
        // means there is no picture to show, and paintEvent draws the photo symbol instead.
        self->m_settled = true;
        self->update();
    });
}

// Called for each cell on every refresh, so it must also bring back the plain state: without a
// failure the tooltip returns to the file name and the outline goes.
void StoryChatAttachmentCell::setStatus(bool uploading, const std::optional<QString> &failure)
{
    m_uploading = uploading;
    m_spinner->setVisible(uploading);
    m_failed = failure.has_value();
    setToolTip(failure ? *failure : QFileInfo(m_file.toLocalFile()).fileName());
    update();
}

void StoryChatAttachmentCell::paintEvent(QPaintEvent *)
{
    const ColorScheme appearance = scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 5, kSide, kSide);
    QPainterPath path;
    path.addRoundedRect(frame, 7, 7);
    painter.save();
    painter.setClipPath(path);
    if (m_thumbnail.isNull()) {
        painter.fillPath(path, withOpacity(primaryColor(appearance), 0.08));
        if (m_settled)
            symbolIcon(QStringLiteral("photo"), SymbolTone::secondary).paint(&painter, frame.toRect().adjusted(12, 12, -12, -12));
    } else {
        // Filled, the picture's proportions kept, the rest cut off.
        const QSizeF size = QSizeF(m_thumbnail.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // The scaled picture is centred on the frame and may overhang it on one axis. A 200 by 100
        // picture becomes 88 by 44, so its target starts at x = 22 - 44 = -22 and the clip cuts 22
        // off each side.
        const QRectF target(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2,
            size.width(), size.height());
        painter.drawImage(target, m_thumbnail);
    }
    // Ends the clip before the failure outline, whose pen is centred on the same path and would
    // lose its outer half.
    painter.restore();
    if (m_failed) {
        painter.setPen(QPen(namedColor(NamedColor::appCoral, appearance), 1.5));
        painter.drawPath(path);
    }
}

// --- StoryChatComposerField

StoryChatComposerField::StoryChatComposerField(QWidget *parent)
    : GrowingTextField(6, StoryChatComposerRules::kMaximumTextLength, parent)
{
    setObjectName(QStringLiteral("composer.field"));
    setFont(uiFont(13));
    document()->setDocumentMargin(6);
    // Comes last because the height depends on the font and the margin set just above.
    fitHeight();
}

// --- StoryChatComposer

StoryChatComposer::StoryChatComposer(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_actions(StoryChatComposerActions::install(state))
    , m_compaction(StoryChatContextCompaction::install(state))
{
    setObjectName(QStringLiteral("storyChatWorkspace.composer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_box = new ComposerBox(m_actions, this);
    m_box->setMinimumWidth(340);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(6, 4, 5, 4);
    boxColumn->setSpacing(6);
    row->addWidget(m_box, 1);

    m_strip = new QWidget(m_box);
    m_stripRow = new QHBoxLayout(m_strip);
    m_stripRow->setContentsMargins(6, 6, 0, 0);
    m_stripRow->setSpacing(6);
    // The stretch keeps the cells to the left and must stay the last item; refreshPictures inserts
    // cells by index in front of it.
    m_stripRow->addStretch(1);
    boxColumn->addWidget(m_strip);

    m_status = new QLabel(m_box);
    m_status->setObjectName(QStringLiteral("composer.status"));
    m_status->setFont(uiFont(11));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setContentsMargins(6, 0, 0, 0);
    // Two lines and 2 pixels to spare; a longer text is cut there rather than pushing the field
    // down.
    m_status->setMaximumHeight(2 * QFontMetrics(m_status->font()).lineSpacing() + 2);
    boxColumn->addWidget(m_status);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(4);
    boxColumn->addLayout(inputRow);
    m_attach = new ToolbarGlyphButton(QStringLiteral("paperclip"), m_box);
    m_attach->setObjectName(QStringLiteral("composer.attach"));
    inputRow->addWidget(m_attach, 0, Qt::AlignBottom);
    m_field = new StoryChatComposerField(m_box);
    inputRow->addWidget(m_field, 1, Qt::AlignBottom);
    m_dictate = new ToolbarGlyphButton(QStringLiteral("mic"), m_box);
    m_dictate->setObjectName(QStringLiteral("composer.dictate"));
    inputRow->addWidget(m_dictate, 0, Qt::AlignBottom);
    m_history = new ToolbarGlyphButton(QStringLiteral("text.bubble"), m_box);
    m_history->setObjectName(QStringLiteral("composer.history"));
    inputRow->addWidget(m_history, 0, Qt::AlignBottom);
    m_send = new StoryChatSendButton(m_box);
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);

    m_gauge = new StoryChatContextGauge(this);
    row->addWidget(m_gauge, 0, Qt::AlignVCenter);
    m_ideaControls = makeFilmIdeaControls(state, false, this);
    row->addWidget(m_ideaControls, 0, Qt::AlignVCenter);

    QPointer<StoryChatComposerActions> actions(m_actions);
    QPointer<StoryChatContextCompaction> compaction(m_compaction);
    connect(m_attach, &QAbstractButton::clicked, this, [actions] {
        if (actions)
            QCoro::connect(actions->attachPictures(), actions.data(), [] {});
    });
    connect(m_history, &QAbstractButton::clicked, m_actions, &StoryChatComposerActions::toggleHistory);
    m_dictation = StoryChatDictation::install(state);
    connect(m_dictate, &QAbstractButton::clicked, m_dictation, &StoryChatDictation::toggle);
    connect(m_dictation, &StoryChatDictation::changed, this, &StoryChatComposer::refresh);
    // One lambda serves both the button and the Return key, so both go through sendComposed(),
    // which checks canSend() again itself.
    const auto send = [actions] {
        if (actions)
            QCoro::connect(actions->sendComposed(), actions.data(), [](bool) {});
    };
    connect(m_send, &QAbstractButton::clicked, m_actions, send);
    connect(m_gauge, &QAbstractButton::clicked, this, [compaction] {
        if (compaction)
            QCoro::connect(compaction->compactContext(), compaction.data(), [] {});
    });
    auto *historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
    // Ctrl+J acts only while the focus is in the composer or one of its children.
    historyKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(historyKey, &QShortcut::activated, m_actions, &StoryChatComposerActions::toggleHistory);
    installReturnKeyHandler(
        m_field, [actions] { return actions && actions->canSend(); }, send,
        [this] { m_field->insertPlainText(QStringLiteral("\n")); });
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_writingText || !m_state)
            return;
        // Storing the text can come straight back as a refresh(); the flag keeps that from writing
        // to the field in the middle of the user's typing.
        m_writingText = true;
        m_state->setMessageText(m_field->toPlainText());
        m_writingText = false;
    });

    // These signals all lead to the same full refresh(), so no handler needs to know what changed.
    // A new value that refresh() reads needs its signal connected here too, or the composer shows
    // the old one until something else changes.
    for (auto signal : {&StoryChatWorkspaceState::composerChanged, &StoryChatWorkspaceState::filmChanged,
             &StoryChatWorkspaceState::threadChanged, &StoryChatWorkspaceState::accountChanged,
             &StoryChatWorkspaceState::dockChanged})
        connect(&state, signal, this, &StoryChatComposer::refresh);
    connect(state.session(), &StoryChatSession::pendingChanged, this, &StoryChatComposer::refresh);
    connect(state.session(), &StoryChatSession::runningChanged, this, &StoryChatComposer::refresh);
    connect(state.idea(), &StoryChatIdeaState::flagsChanged, this, &StoryChatComposer::refresh);
    connect(state.idea(), &StoryChatIdeaState::pendingChanged, this, &StoryChatComposer::refresh);
    connect(state.idea(), &StoryChatIdeaState::settingsChanged, this, &StoryChatComposer::refresh);
    connect(state.compacting(), &SceneFreeAction::busyChanged, this, &StoryChatComposer::refresh);
    connect(state.compacting(), &SceneFreeAction::errorChanged, this, &StoryChatComposer::refresh);
    connect(m_compaction, &StoryChatContextCompaction::noteChanged, this, &StoryChatComposer::refresh);
    connect(m_actions, &StoryChatComposerActions::pictureNoteChanged, this, &StoryChatComposer::refresh);
    connect(m_actions, &StoryChatComposerActions::uploadingChanged, this, &StoryChatComposer::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatComposer::restyle);
    // These run last because they use the widgets and helpers created above, m_dictation among
    // them.
    retranslate();
    restyle();
    refresh();
}

std::vector<StoryChatAttachmentCell *> StoryChatComposer::cells() const
{
    std::vector<StoryChatAttachmentCell *> shown;
    if (!m_state)
        return shown;
    // Walks the attachments rather than the map, which is ordered by id, so the result follows the
    // order on screen. A picture without a cell is skipped.
    for (const StoryChatAttachment &attachment : m_state->attachments()) {
        if (const auto found = m_cells.find(attachment.id); found != m_cells.end())
            shown.push_back(found->second);
    }
    return shown;
}

// Matches cells to attachments by id, so a picture that stays keeps its widget and its decoded
// thumbnail. With A, B and C shown and B removed, A and C move to the new map, B is left in
// m_cells, and what is left there is deleted. While a send uploads, each picture without an
// uploaded id shows its spinner, though they go one by one.
void StoryChatComposer::refreshPictures()
{
    const std::vector<StoryChatAttachment> &attachments = m_state->attachments();
    std::map<QUuid, StoryChatAttachmentCell *> kept;
    int index = 0;
    for (const StoryChatAttachment &attachment : attachments) {
        StoryChatAttachmentCell *cell = nullptr;
        if (const auto found = m_cells.find(attachment.id); found != m_cells.end()) {
            cell = found->second;
            m_cells.erase(found);
        } else {
            cell = new StoryChatAttachmentCell(attachment.id, attachment.file, m_strip);
            connect(cell, &StoryChatAttachmentCell::removeRequested, m_actions, &StoryChatComposerActions::removeAttachment);
        }
        // For a cell already in the row this is a move: Qt takes it out of its old place first, so
        // the strip follows the order of the attachments.
        m_stripRow->insertWidget(index++, cell);
        // A picture waits in the composer until Send, which uploads it.
        cell->setStatus(m_actions->uploadingPictures() && !attachment.uploadedID, attachment.failure);
        kept.emplace(attachment.id, cell);
    }
    // Deleted later because this can run inside the cell's own removeRequested signal, where
    // deleting the sender at once would pull it from under its handler.
    for (auto &[id, cell] : m_cells)
        cell->deleteLater();
    m_cells = std::move(kept);
    m_strip->setVisible(!attachments.empty());
}

// Brings the widgets in line with the state, whatever changed. The check for a state that is gone
// also covers m_actions, which is a child of the state and ends with it.
void StoryChatComposer::refresh()
{
    if (!m_state)
        return;
    StoryChatWorkspaceState &state = *m_state;
    // The rest still runs while the composer is hidden, so its contents are current when a film
    // opens.
    setVisible(state.selected().has_value());
    // The texts are compared first because setPlainText drops the undo history and the cursor
    // position, so it must run only when the text was changed from outside the field. The flag
    // stops the field's textChanged from storing the same text again.
    if (!m_writingText && m_field->toPlainText() != state.messageText()) {
        m_writingText = true;
        m_field->setPlainText(state.messageText());
        m_field->moveCursor(QTextCursor::End);
        m_writingText = false;
    }
    refreshPictures();

    // The first of: the sentence of a message over its limit (why Send is off), the compaction's note, its failure, a
    // picture's failed upload, the note of the files refused and of the pictures left out, the message's count near
    // its limit.
    const SentTextLimit limit = StoryChatComposerRules::textLimit(state.messageText());
    const QString language = AppLanguage::current();
    std::optional<QString> status;
    // Chooses the colour: secondary for plain information (the compaction's note, the count),
    // coral for failures and refusals.
    bool quiet = false;
    // A paste that was cut says so first: the count is of what was kept, not of what was pasted.
    if (const std::optional<QString> tooLong
        = afterPasteCut(limit.refusal(storyChatText("The message is too long: %1 of %2 characters."), language),
            m_field->pasteCut(), storyChatText(kPasteCutFormat), language)) {
        status = tooLong;
    } else if (m_compaction->note()) {
        status = m_compaction->note();
        quiet = true;
    } else if (state.compacting()->error()) {
        status = state.compacting()->error();
    } else {
        for (const StoryChatAttachment &attachment : state.attachments()) {
            if (attachment.failure) {
                status = attachment.failure;
                break;
            }
        }
        if (!status)
            status = m_actions->pictureNote();
        // Assigns inside the condition: quiet is set only if the count gives a text. Otherwise the
        // status stays empty and the line is hidden.
        if (!status && (status = limit.countText(language)))
            quiet = true;
    }
    m_status->setVisible(status.has_value());
    m_status->setText(status.value_or(QString()));
    setStoryChatTextColour(m_status,
        quiet ? secondaryColor(scheme()) : namedColor(NamedColor::appCoral, scheme()));

    m_attach->setEnabled(StoryChatComposerRules::pictureRoom(qsizetype(state.attachments().size())) > 0);
    // Dictation: on while it records; off, with the reason, where it cannot be used.
    const std::optional<QString> unavailable = m_dictation->unavailableReason();
    // A running recording keeps the button enabled even if dictation became unavailable meanwhile,
    // or it could not be stopped from here.
    m_dictate->setEnabled(!unavailable || m_dictation->recording());
    m_dictate->setOn(m_dictation->recording());
    m_dictate->setToolTip(m_dictation->recording() ? storyChatText("Stop and write out what you said")
                                                   : unavailable.value_or(storyChatText("Dictate")));
    m_history->setOn(state.dockPanel() == StoryChatDockPanel::history);
    m_send->setEnabled(m_actions->canSend());
    m_gauge->setVisible(state.contextTokens().has_value());
    if (state.contextTokens())
        m_gauge->setTokens(*state.contextTokens(), state.contextHeavy(), state.compacting()->busy());
    // Off during a compaction, so a second one cannot be started from here, and while a request is
    // pending.
    m_gauge->setEnabled(!state.compacting()->busy() && !state.session()->pending());
    m_ideaControls->setHeld(state.session()->pending().has_value());
}

void StoryChatComposer::retranslate()
{
    m_field->setPlaceholderText(storyChatText("Write to your co-director…"));
    m_field->setAccessibleName(storyChatText("Message"));
    m_attach->setToolTip(storyChatText("Attach pictures (up to 8). You can also drag them onto the field."));
    m_attach->setAccessibleName(storyChatText("Attach pictures"));
    m_dictate->setAccessibleName(storyChatText("Dictate"));
    m_history->setToolTip(storyChatText("Conversation history (Ctrl+J)"));
    m_history->setAccessibleName(storyChatText("Conversation history"));
    m_send->setToolTip(storyChatText("Send. Director responses use credits."));
    m_send->setAccessibleName(storyChatText("Send"));
    // The gauge's text holds a translated word, so it is given its values again and its width is
    // measured with the new word.
    if (m_state && m_state->contextTokens())
        m_gauge->setTokens(*m_state->contextTokens(), m_state->contextHeavy(), m_state->compacting()->busy());
}

void StoryChatComposer::restyle()
{
    setStoryChatTextColour(m_field, primaryColor(scheme()));
    // Starts from the palette the field has now, so only the two roles below change. The
    // transparent base lets the background painted by ComposerBox show through.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, tertiaryColor(scheme()));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    // The status line's colour is chosen in refresh(), so a new colour scheme needs it too.
    refresh();
    update();
}

void StoryChatComposer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool StoryChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

} // namespace tessary
