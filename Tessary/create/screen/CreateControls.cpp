#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/Notifier.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/ComposerCard.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

namespace tessary {

namespace {

// The picture and clip sizes the person last picked on the size chip.
const QString kPickedImageSizeKey = QStringLiteral("home.imageSize");
const QString kPickedVideoSizeKey = QStringLiteral("home.videoSize");

constexpr int kButtonMinimumWidth = 132;
constexpr int kButtonHeight = 42;
constexpr int kButtonPadding = 18;
constexpr qreal kButtonRadius = 12;
constexpr qreal kDisabledOpacity = 0.38;
constexpr int kFieldHeight = 30;

bool isBusy(const GenerationState &state)
{
    using enum GenerationState::Case;
    return state.which == preparing || state.which == quoting || state.which == running;
}

void setInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, color);
        palette.setColor(QPalette::Disabled, role, withOpacity(color, 0.4));
    }
    widget->setPalette(palette);
}

QLabel *smallLabel(qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setFont(uiFont(px, weight));
    return label;
}

QString withSeconds(QString text, qint64 seconds)
{
    return text.replace(QLatin1String("%lld"), QString::number(seconds));
}

} // namespace

// --- CreateButton

CreateButton::CreateButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFont(uiFont(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CreateButton::setFree(bool free)
{
    if (free != m_free) {
        m_free = free;
        update();
    }
}

void CreateButton::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        updateGeometry();
        update();
    }
}

QSize CreateButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int spinner = m_busy ? 12 + 8 : 0;
    return {std::max(kButtonMinimumWidth, metrics.horizontalAdvance(text()) + spinner + 2 * kButtonPadding), kButtonHeight};
}

void CreateButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
    painter.fillPath(shape, namedColor(m_free ? NamedColor::systemGreen : NamedColor::appAccent, scheme));
    const QColor white(Qt::white);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int spinner = m_busy ? 12 + 8 : 0;
    int x = (width() - textWidth - spinner) / 2;
    if (m_busy) {
        // A still mark of work in progress: three quarters of a ring.
        painter.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(x, (height() - 12) / 2.0, 12, 12), 90 * 16, 270 * 16);
        x += spinner;
    }
    painter.setPen(white);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), int(Qt::AlignLeading | Qt::AlignVCenter), text());
}

// --- VideoShotsEditor

VideoShotsEditor::VideoShotsEditor(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 0);
    column->setSpacing(8);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("VideoShotsEditor.add"));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setAutoRaise(true);
    m_add->setFont(uiFont(12, QFont::DemiBold));
    m_add->setIcon(symbolIcon(QStringLiteral("plus"), namedColor(NamedColor::appAccent)));
    m_add->setText(model.localized(QStringLiteral("Add shot")));
    setInk(m_add, namedColor(NamedColor::appAccent));
    connect(m_add, &QToolButton::clicked, this, [this] {
        const qint64 maximum = m_maximum;
        edit([maximum](std::vector<VideoShot> shots) { return addShot(std::move(shots), maximum); });
    });
    footer->addWidget(m_add);
    footer->addStretch(1);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("VideoShotsEditor.total"));
    m_total->setFont(monospaceFont(11));
    footer->addWidget(m_total);
    column->addLayout(footer);
}

void VideoShotsEditor::edit(const std::function<std::vector<VideoShot>(std::vector<VideoShot>)> &change)
{
    if (!m_model)
        return;
    GenerationDraft draft = m_model->draft();
    std::vector<VideoShot> shots = change(draft.videoShots);
    if (shots == draft.videoShots)
        return;
    draft.videoShots = std::move(shots);
    m_model->setDraft(std::move(draft));
}

void VideoShotsEditor::showShots(const std::vector<VideoShot> &shots, qint64 maximum)
{
    m_maximum = maximum;
    std::vector<QUuid> ids;
    for (const VideoShot &shot : shots)
        ids.push_back(shot.id);
    if (ids != m_shown)
        rebuildRows(shots);
    // Fields being typed in keep their text; the seconds follow the draft.
    const QList<QLineEdit *> prompts = promptFields();
    const QList<QSpinBox *> seconds = secondsFields();
    for (std::size_t index = 0; index < shots.size() && int(index) < prompts.size(); ++index) {
        if (prompts[int(index)]->text() != shots[index].prompt)
            prompts[int(index)]->setText(shots[index].prompt);
        const QSignalBlocker blocker(seconds[int(index)]);
        seconds[int(index)]->setValue(int(shots[index].seconds));
    }
    for (QToolButton *remove : removeButtons())
        remove->setEnabled(shots.size() >= 3);
    m_add->setVisible(showsAddShot(shots, maximum));
    m_add->setEnabled(canAddShot(shots, maximum));
    const qint64 total = shotsTotal(shots);
    QString format = m_model ? m_model->localized(QStringLiteral("%lld of %lld s")) : QStringLiteral("%lld of %lld s");
    for (const qint64 number : {total, kShotsTotalLimit}) {
        if (const qsizetype at = format.indexOf(QLatin1String("%lld")); at >= 0)
            format.replace(at, 4, QString::number(number));
    }
    m_total->setText(format);
    setInk(m_total, total > kShotsTotalLimit ? namedColor(NamedColor::appCoral) : secondaryColor(colorSchemeOf(this)));
}

void VideoShotsEditor::rebuildRows(const std::vector<VideoShot> &shots)
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_shown.clear();
    const QString placeholder = m_model ? m_model->localized(QStringLiteral("Shot %lld: what happens"))
                                        : QStringLiteral("Shot %lld: what happens");
    for (std::size_t index = 0; index < shots.size(); ++index) {
        const QUuid id = shots[index].id;
        m_shown.push_back(id);
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("VideoShotsEditor.row.%1").arg(index));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        QLabel *number = smallLabel(11, row, QFont::DemiBold);
        number->setFont(monospaceFont(11, QFont::DemiBold));
        number->setFixedWidth(16);
        number->setText(QString::number(index + 1));
        setInk(number, secondaryColor(colorSchemeOf(this)));
        line->addWidget(number);
        auto *prompt = new QLineEdit(row);
        prompt->setFont(uiFont(14));
        prompt->setPlaceholderText(withSeconds(placeholder, qint64(index) + 1));
        // Each row's controls are named after its shot.
        const QString shot = m_model ? m_model->localized(QStringLiteral("Shot %1")).arg(index + 1) : QString::number(index + 1);
        prompt->setAccessibleName(shot);
        prompt->setText(shots[index].prompt);
        connect(prompt, &QLineEdit::textEdited, this, [this, id](const QString &text) {
            edit([&](std::vector<VideoShot> all) { return setShotPrompt(std::move(all), id, text); });
        });
        line->addWidget(prompt, 1);
        auto *seconds = new QSpinBox(row);
        seconds->setRange(int(kShotMinimumSeconds), int(kShotMaximumSeconds));
        seconds->setSuffix(QStringLiteral(" s"));
        seconds->setFont(monospaceFont(12));
        seconds->setValue(int(shots[index].seconds));
        seconds->setAccessibleName(m_model ? m_model->localized(QStringLiteral("Length of %1")).arg(shot) : shot);
        connect(seconds, &QSpinBox::valueChanged, this, [this, id](int value) {
            edit([&](std::vector<VideoShot> all) { return setShotSeconds(std::move(all), id, value); });
        });
        line->addWidget(seconds);
        auto *remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(colorSchemeOf(this))));
        remove->setToolTip(m_model ? m_model->localized(QStringLiteral("Remove the shot")) : QString());
        remove->setAccessibleName(m_model ? m_model->localized(QStringLiteral("Remove %1")).arg(shot) : shot);
        connect(remove, &QToolButton::clicked, this, [this, id] {
            edit([&](std::vector<VideoShot> all) { return removeShot(std::move(all), id); });
        });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
}

QList<QLineEdit *> VideoShotsEditor::promptFields() const
{
    QList<QLineEdit *> fields;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            fields.append(row->findChild<QLineEdit *>());
    }
    return fields;
}

QList<QSpinBox *> VideoShotsEditor::secondsFields() const
{
    QList<QSpinBox *> fields;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            fields.append(row->findChild<QSpinBox *>());
    }
    return fields;
}

QList<QToolButton *> VideoShotsEditor::removeButtons() const
{
    QList<QToolButton *> buttons;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            buttons.append(row->findChild<QToolButton *>());
    }
    return buttons;
}

// --- CreateControls

CreateControls::CreateControls(AppModel &model, CreationKind page, QWidget *parent,
    std::optional<CreateQuotes::Services> quotes)
    : QWidget(parent)
    , m_model(&model)
    , m_runs(GenerationRuns::of(model))
    , m_credits(Credits::of(model))
    , m_page(page)
    , m_quotes(quotes ? new CreateQuotes(std::move(*quotes), this) : &CreateQuotes::shared(model))
    , m_start(new CreateStart(model, this))
{
    if (m_quotes->parent() == this)
        m_quotes->followModel(model);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);

    // The Image and Video pages keep their prompt box (attachments, field, chips, Create) on one rounded card.
    QVBoxLayout *box = column;
    if (page == CreationKind::image || page == CreationKind::video) {
        m_card = new ComposerCard(this);
        m_card->setObjectName(QStringLiteral("CreateControls.card"));
        column->addWidget(m_card);
        box = m_card->content();
    }

    // The attached files, over the prompt.
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("CreateControls.attachments"));
    m_stripRow = new QHBoxLayout(m_strip);
    m_stripRow->setContentsMargins(0, 0, 0, 0);
    m_stripRow->setSpacing(7);
    m_attachCounter = smallLabel(11, m_strip);
    m_attachCounter->setObjectName(QStringLiteral("CreateControls.attachments.counter"));
    m_attachCounter->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setInk(m_attachCounter, secondaryColor(colorSchemeOf(this)));
    m_stripRow->addWidget(m_attachCounter);
    m_stripRow->addStretch(1);
    m_strip->hide();
    box->addWidget(m_strip);

    m_prompt = new QPlainTextEdit(this);
    m_prompt->setObjectName(QStringLiteral("CreateControls.prompt"));
    m_prompt->setFont(uiFont(16));
    m_prompt->setPlaceholderText(text(promptPlaceholder(page)));
    m_prompt->setAccessibleName(text("Describe what you want to create"));
    m_prompt->setTabChangesFocus(true);
    m_prompt->setPlainText(model.draft().prompt);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_prompt->toPlainText();
        editDraft([&typed](GenerationDraft &draft) { draft.prompt = typed; });
        fitPromptHeight();
    });
    // Return creates when the page can; Shift+Return (or Alt+Return) adds a line at the end of the prompt.
    installReturnKeyHandler(m_prompt, [this] { return canSubmit(buttonInputs()); }, [this] { submit(); },
        [this] { m_prompt->setPlainText(m_prompt->toPlainText() + QLatin1Char('\n'));
                 m_prompt->moveCursor(QTextCursor::End); });
    box->addWidget(m_prompt);
    fitPromptHeight();
    // Drops onto the card or the field go to this page's drop road.
    setAcceptDrops(true);
    if (m_card) {
        m_prompt->setFrameShape(QFrame::NoFrame);
        m_prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        m_card->watchFocusOf(m_prompt);
    }

    m_shots = new VideoShotsEditor(model, this);
    m_shots->setObjectName(QStringLiteral("CreateControls.shots"));
    box->addWidget(m_shots);

    buildMusicPanel(column);
    buildControlRow();
    box->addWidget(m_row);

    // The sizes the person picked come back as they were left; a newcomer's first picture is priced at the smallest
    // size, once per screen state.
    if (GenerationRuns *runs = m_runs.data()) {
        const std::shared_ptr<Defaults> defaults = model.environment().defaults;
        if (defaults) {
            GenerationDraft draft = model.draft();
            const std::optional<QString> image = restoredPickedSize(
                defaults->value(kPickedImageSizeKey), draft.imageResolution, runs->imageResolutionChoices());
            const std::optional<QString> video = restoredPickedSize(
                defaults->value(kPickedVideoSizeKey), draft.videoResolution, runs->videoResolutionChoices());
            if (image)
                draft.imageResolution = *image;
            if (video)
                draft.videoResolution = *video;
            if (image || video)
                model.setDraft(draft);
        }
        FirstAppearance first;
        first.promptHandedOver = !model.draft().prompt.trimmed().isEmpty();
        first.sizePicked = defaults && defaults->value(QStringLiteral("home.sizePicked")).toBool();
        first.libraryEmpty = model.library().assets().empty();
        first.kind = page;
        first.imageResolutions = runs->imageResolutionChoices();
        if (const std::optional<QString> size = firstAppearanceImageResolution(first); size && model.draft().imageResolution != *size) {
            GenerationDraft draft = model.draft();
            draft.imageResolution = *size;
            model.setDraft(draft);
        }
    }
    m_attachProblem = smallLabel(11, this);
    m_attachProblem->setObjectName(QStringLiteral("CreateControls.attachProblem"));
    m_attachProblem->setWordWrap(true);
    setInk(m_attachProblem, namedColor(NamedColor::appCoral));
    m_attachProblem->hide();
    column->addWidget(m_attachProblem);
    m_improveNote = smallLabel(10, this);
    m_improveNote->setObjectName(QStringLiteral("CreateControls.improveNote"));
    m_improveNote->setWordWrap(true);
    m_improveNote->setContentsMargins(14, 0, 0, 0);
    setInk(m_improveNote, secondaryColor(colorSchemeOf(this)));
    m_improveNote->hide();
    column->addWidget(m_improveNote);

    m_problem = smallLabel(11, this);
    m_problem->setObjectName(QStringLiteral("CreateControls.problem"));
    m_problem->setWordWrap(true);
    setInk(m_problem, namedColor(NamedColor::appCoral));
    column->addWidget(m_problem);

    buildRunLine(column);
    buildNotificationsNote(column);

    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("CreateControls.priceUnknown"));
    auto *notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(8);
    auto *noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(2);
    m_noticeText = smallLabel(11, m_notice);
    m_noticeText->setObjectName(QStringLiteral("CreateControls.priceUnknown.text"));
    m_noticeText->setText(text("Price unknown for this engine — pick another"));
    setInk(m_noticeText, namedColor(NamedColor::appCoral));
    noticeTexts->addWidget(m_noticeText);
    // Why the price could not be asked, in the words of the error (a route that cannot be made, a refusal).
    m_noticeDetail = smallLabel(10, m_notice);
    m_noticeDetail->setObjectName(QStringLiteral("CreateControls.priceUnknown.detail"));
    m_noticeDetail->setWordWrap(true);
    m_noticeDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_noticeDetail, secondaryColor(colorSchemeOf(this)));
    noticeTexts->addWidget(m_noticeDetail);
    notice->addLayout(noticeTexts, 1);
    auto *retry = new QToolButton(m_notice);
    retry->setAutoRaise(true);
    retry->setFont(uiFont(11, QFont::DemiBold));
    retry->setText(text("Try again"));
    setInk(retry, namedColor(NamedColor::appAccent));
    connect(retry, &QToolButton::clicked, this, [this] { m_quotes->retry(settingsKeyNow()); });
    m_retry = retry;
    notice->addWidget(retry, 0, Qt::AlignTop);
    column->addWidget(m_notice);
    column->addStretch(1);

    const auto refreshLater = [this] { scheduleRefresh(); };
    connect(&model, &AppModel::generationChanged, this, refreshLater);
    connect(&model, &AppModel::providersChanged, this, refreshLater);
    connect(&model, &AppModel::connectionStatusChanged, this, refreshLater);
    connect(&model, &AppModel::configurationChanged, this, refreshLater);
    if (m_credits) {
        connect(m_credits, &Credits::balanceChanged, this, refreshLater);
        connect(m_credits, &Credits::purchaseChanged, this, refreshLater);
        connect(m_credits, &Credits::ratesChanged, this, refreshLater);
    }
    connect(m_quotes, &CreateQuotes::changed, this, refreshLater);
    if (m_runs)
        connect(&m_runs->improvement(), &PaidCall::changed, this, refreshLater);
    connect(&model.savedWork(), &SavedWork::changed, this, refreshLater);
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, refreshLater);
    refresh();
}

QString CreateControls::text(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_model ? m_model->localized(source) : source;
}

void CreateControls::editDraft(const std::function<void(GenerationDraft &)> &change)
{
    if (m_model)
        editModelDraft(*m_model, change);
}

void CreateControls::buildMusicPanel(QVBoxLayout *column)
{
    m_musicPanel = new QWidget(this);
    m_musicPanel->setObjectName(QStringLiteral("CreateControls.musicOptions"));
    auto *rows = new QVBoxLayout(m_musicPanel);
    rows->setContentsMargins(14, 0, 14, 12);
    rows->setSpacing(8);

    m_style = new QLineEdit(m_musicPanel);
    m_style->setFont(uiFont(12));
    m_style->setFixedHeight(kFieldHeight);
    m_style->setPlaceholderText(text("Style (optional), e.g. lo-fi hip hop, warm piano"));
    m_style->setAccessibleName(text("Style (optional)"));
    connect(m_style, &QLineEdit::textEdited, this, [this](const QString &typed) {
        editDraft([&typed](GenerationDraft &draft) { draft.musicStyle = typed; });
    });
    rows->addWidget(m_style);

    m_voiceRow = new QWidget(m_musicPanel);
    auto *voices = new QHBoxLayout(m_voiceRow);
    voices->setContentsMargins(0, 0, 0, 0);
    voices->setSpacing(6);
    QLabel *voice = smallLabel(11, m_voiceRow);
    voice->setText(text("Voice"));
    setInk(voice, secondaryColor(colorSchemeOf(this)));
    voices->addWidget(voice);
    for (const char *value : {"", "m", "f"}) {
        auto *button = new ChipButton(m_voiceRow);
        button->setFont(uiFont(11, QFont::DemiBold));
        const QString stored = QString::fromLatin1(value);
        connect(button, &ChipButton::clicked, this, [this, stored] {
            editDraft([&stored](GenerationDraft &draft) { draft.vocalGender = stored; });
        });
        m_voiceButtons.append(button);
        voices->addWidget(button);
    }
    voices->addStretch(1);
    rows->addWidget(m_voiceRow);

    m_lyricsToggle = new QToolButton(m_musicPanel);
    m_lyricsToggle->setCheckable(true);
    m_lyricsToggle->setAutoRaise(true);
    m_lyricsToggle->setFont(uiFont(12));
    m_lyricsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_lyricsToggle->setIcon(symbolIcon(QStringLiteral("chevron.down")));
    rows->addWidget(m_lyricsToggle, 0, Qt::AlignLeft);
    m_lyrics = new QPlainTextEdit(m_musicPanel);
    m_lyrics->setFont(uiFont(12));
    m_lyrics->setAccessibleName(text("Lyrics"));
    m_lyrics->setMinimumHeight(70);
    m_lyrics->setMaximumHeight(160);
    connect(m_lyrics, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_lyrics->toPlainText();
        editDraft([&typed](GenerationDraft &draft) { draft.lyrics = typed; });
    });
    rows->addWidget(m_lyrics);
    m_lyricsNote = smallLabel(10, m_musicPanel);
    m_lyricsNote->setText(text("Sung exactly as written."));
    setInk(m_lyricsNote, tertiaryColor(colorSchemeOf(this)));
    rows->addWidget(m_lyricsNote);
    connect(m_lyricsToggle, &QToolButton::toggled, this, [this] { scheduleRefresh(); });
    column->addWidget(m_musicPanel);
}

void CreateControls::buildControlRow()
{
    m_row = new QWidget(this);
    auto *line = new QHBoxLayout(m_row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_improve = new QToolButton(m_row);
    m_improve->setObjectName(QStringLiteral("CreateControls.improve"));
    m_improve->setFixedSize(32, 32);
    m_improve->setIconSize(QSize(15, 15));
    m_improve->setIcon(symbolIcon(QStringLiteral("sparkles")));
    m_improve->setToolTip(text("Improve the prompt for this engine · a few credits"));
    m_improve->setAccessibleName(text("Improve the prompt"));
    m_improve->setStyleSheet(QStringLiteral("QToolButton#CreateControls\\.improve { background: %1; border: none; border-radius: 9px; }")
                                 .arg(withOpacity(primaryColor(colorSchemeOf(this)), 0.05).name(QColor::HexArgb)));
    connect(m_improve, &QToolButton::clicked, this, [this] { improvePrompt(); });
    line->addWidget(m_improve, 0, Qt::AlignVCenter);
    m_attach = new QToolButton(m_row);
    m_attach->setObjectName(QStringLiteral("CreateControls.attach"));
    m_attach->setFixedSize(32, 32);
    m_attach->setIconSize(QSize(15, 15));
    m_attach->setIcon(symbolIcon(QStringLiteral("paperclip")));
    m_attach->setAccessibleName(text("Attach a file"));
    m_attach->setStyleSheet(m_improve->styleSheet().replace(QLatin1String("improve"), QLatin1String("attach")));
    connect(m_attach, &QToolButton::clicked, this, [this] { chooseAttachments(); });
    line->addWidget(m_attach, 0, Qt::AlignVCenter);
    auto *chips = new QWidget(m_row);
    m_flow = new FlowLayout(6, chips);
    line->addWidget(chips, 1, Qt::AlignVCenter);

    const auto chip = [this](const char *name, const char *tip) {
        auto *made = new ChipButton(this);
        made->setObjectName(QStringLiteral("CreateControls.") + QLatin1String(name));
        if (tip)
            made->setToolTip(text(tip));
        return made;
    };
    m_engine = chip("engine", "The engine is picked for you; take another one here");
    m_engine->setMenuItems([this] { return engineItems(); });
    m_shape = chip("shape", "The shape of the result");
    m_shape->setMenuItems([this] { return shapeItems(); });
    m_size = chip("size", "The size of the result. It changes the price.");
    m_size->setMenuItems([this] { return sizeItems(); });
    m_length = chip("length", "How long the clip is. It changes the price.");
    m_length->setMenuItems([this] { return lengthItems(); });
    m_shotMode = chip("shotMode", "Several shots in one clip, each with its own text and length, 15 s in all");
    m_shotMode->setMenuItems([this] { return shotModeItems(); });
    m_visibility = chip("visibility", nullptr);
    connect(m_visibility, &ChipButton::clicked, this, [this] {
        editDraft([](GenerationDraft &draft) { draft.videoIsPublic = !draft.videoIsPublic; });
    });
    m_relaxed = chip("relaxed", nullptr);
    connect(m_relaxed, &ChipButton::clicked, this, [this] {
        editDraft([](GenerationDraft &draft) { draft.videoRelaxed = !draft.videoRelaxed; });
    });
    m_instrumental = chip("instrumental", "No vocals");
    connect(m_instrumental, &ChipButton::clicked, this, [this] {
        editDraft([](GenerationDraft &draft) { draft.instrumental = !draft.instrumental; });
    });

    m_create = new CreateButton(m_row);
    m_create->setObjectName(QStringLiteral("CreateControls.create"));
    m_create->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        if (canSubmit(buttonInputs()))
            submit();
    });
    line->addWidget(m_create, 0, Qt::AlignBottom);
}

void CreateControls::setVideoInputsElsewhere(bool elsewhere)
{
    if (m_videoInputsElsewhere == elsewhere)
        return;
    m_videoInputsElsewhere = elsewhere;
    refresh();
}

void CreateControls::setSoundChip(QWidget *chip)
{
    m_soundChip = chip;
    if (chip)
        chip->setParent(this);
    // The row is laid out again with it.
    m_optionNames.clear();
    while (QLayoutItem *item = m_flow->takeAt(0))
        delete item;
    refresh();
}

void CreateControls::setRunShownElsewhere(bool elsewhere)
{
    m_runElsewhere = elsewhere;
    scheduleRefresh();
}

void CreateControls::setFieldsElsewhere(bool elsewhere)
{
    if (m_fieldsElsewhere == elsewhere)
        return;
    m_fieldsElsewhere = elsewhere;
    refresh();
}

void CreateControls::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The spotlight over the card, made once the card is on screen so that its ring and bubble join the window the
    // page ends up in; each page its own section.
    if (m_card && !m_spotlight && m_model && !m_fieldsElsewhere) {
        if (const std::shared_ptr<Defaults> defaults = m_model->environment().defaults) {
            const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
            const bool video = m_page == CreationKind::video;
            m_spotlight = new PromptSpotlight(m_card->face(), video ? QStringLiteral("video") : QStringLiteral("image"),
                video ? text("Describe the clip here, or add a picture to start from")
                      : text("Describe the picture here. The price is on the button"),
                *defaults, sleeper ? *sleeper : systemSleeper());
            m_spotlight->setObjectName(QStringLiteral("CreateControls.spotlight"));
            m_spotlight->setCornerRadius(ComposerCard::kCornerRadius);
            m_spotlight->setBubbleBelow(false);
            connect(m_prompt, &QPlainTextEdit::textChanged, m_spotlight, &PromptSpotlight::noteTyping);
        }
    }
    refresh();
}

void CreateControls::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

QString CreateControls::settingsKeyNow() const
{
    if (!m_runs)
        return {};
    return settingsKey(priceKeyInputs(*m_runs, m_page));
}

bool CreateControls::hasPricingPage() const
{
    return createHasPricingPage(m_credits);
}

bool createHasPricingPage(const Credits *credits)
{
    // The credits' own road to the pricing page (the workspace's, as the program installs it).
    return credits && credits->pricingPageURL && credits->pricingPageURL().has_value();
}

CreateButtonInputs createButtonInputs(const AppModel &model, const CreateQuotes &quotes, const QString &key)
{
    CreateButtonInputs inputs;
    const GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return inputs;
    const GenerationDraft &draft = model.draft();
    inputs.busy = isBusy(model.generationState());
    inputs.invalid = runs->validateDraft().has_value();
    inputs.hasTool = runs->selectedTool().has_value();
    inputs.kind = draft.kind;
    inputs.videoRelaxed = draft.videoRelaxed;
    inputs.durationSeconds = draft.durationSeconds;
    for (const VideoShot &shot : draft.videoShots)
        inputs.shotSeconds.push_back(shot.seconds);
    inputs.status = quotes.status(key);
    const Credits *credits = Credits::of(model);
    if (credits)
        inputs.balance = credits->storyChatBalance();
    inputs.hasPricingPage = createHasPricingPage(credits);
    return inputs;
}

CreateButtonInputs CreateControls::buttonInputs() const
{
    if (!m_model || !m_runs)
        return {};
    return createButtonInputs(*m_model, *m_quotes, settingsKeyNow());
}

// --- CreateStart

CreateStart::CreateStart(AppModel &model, QWidget *owner)
    : QObject(owner)
    , m_model(&model)
    , m_owner(owner)
{
}

QString CreateStart::text(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_model ? m_model->localized(source) : source;
}

void CreateStart::submit(std::function<CreateButtonInputs()> inputsNow, std::function<void()> afterPurchase,
    std::function<void()> beforeStart)
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs || !inputsNow)
        return;
    const CreateButtonInputs inputs = inputsNow();
    const SubmitDecision decision = submitDecision(inputs);
    if (decision.which == SubmitDecision::Case::buyCredits) {
        Credits *credits = Credits::of(*m_model);
        if (!credits)
            return;
        credits->setPurchaseNeed(decision.price);
        credits->setAfterPurchase([afterPurchase] {
            if (afterPurchase)
                afterPurchase();
        });
        credits->showBuyCredits();
        return;
    }
    const auto start = [this, inputsNow, beforeStart](GenerationRuns::KeptReceiptChoice choice) {
        GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
        if (!runs)
            return;
        if (beforeStart)
            beforeStart();
        runs->beginAwaitingCreateResult();
        // The price on the button goes with the run; the run asks for its own quote, and the confirmation shows it
        // before anything is charged.
        runs->startGeneration(submitDecision(inputsNow()).price, choice);
    };
    if (!runs->standingReceipt(m_model->selectedProviderID(), m_model->draft())) {
        start(GenerationRuns::KeptReceiptChoice::checkFirst);
        return;
    }
    // The same paid work may be under way already: checking on it is the default, making another the choice.
    if (m_question)
        return;
    auto *question = new QMessageBox(m_owner);
    question->setObjectName(QStringLiteral("CreateControls.keptCallQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    const QString title = text("A paid request may already be running. Check on it first?");
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(text("Its answer was lost on the way. Check again asks for it without paying twice; "
                                      "Make another starts a new piece, which is charged."));
    QPushButton *check = question->addButton(text("Check again"), QMessageBox::AcceptRole);
    check->setObjectName(QStringLiteral("CreateControls.keptCallQuestion.checkAgain"));
    QPushButton *another = question->addButton(text("Make another"), QMessageBox::DestructiveRole);
    another->setObjectName(QStringLiteral("CreateControls.keptCallQuestion.makeAnother"));
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(check);
    question->setEscapeButton(cancel);
    m_question = question;
    connect(question, &QDialog::finished, this, [this, question, check, another, start] {
        if (m_question == question)
            m_question.clear();
        GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
        if (!runs)
            return;
        if (question->clickedButton() == check)
            runs->checkAgain();
        else if (question->clickedButton() == another)
            start(GenerationRuns::KeptReceiptChoice::makeAnother);
    });
    question->open();
}

void CreateControls::submit()
{
    const QPointer<CreateControls> self(this);
    m_start->submit([self] { return self ? self->buttonInputs() : CreateButtonInputs{}; },
        [self] {
            if (self)
                self->afterPurchase();
        },
        [self] {
            if (self)
                self->m_failureDraft.reset();
        });
}

void CreateControls::buildRunLine(QVBoxLayout *column)
{
    m_runLine = new QWidget(this);
    m_runLine->setObjectName(QStringLiteral("CreateControls.runLine"));
    auto *line = new QHBoxLayout(m_runLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_runMark = new QLabel(m_runLine);
    m_runMark->setFixedSize(14, 14);
    line->addWidget(m_runMark, 0, Qt::AlignTop);
    m_runText = smallLabel(12, m_runLine);
    m_runText->setObjectName(QStringLiteral("CreateControls.runLine.text"));
    m_runText->setWordWrap(true);
    m_runText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_runText);
    // The failure's own words, selectable for copying, when they say more than its text.
    m_runDetail = smallLabel(11, m_runLine);
    m_runDetail->setObjectName(QStringLiteral("CreateControls.runLine.detail"));
    m_runDetail->setWordWrap(true);
    m_runDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_runDetail, secondaryColor(colorSchemeOf(this)));
    m_runDetail->hide();
    texts->addWidget(m_runDetail);
    line->addLayout(texts, 1);
    m_failureAction = new TessaryButton(ButtonKind::secondary, m_runLine);
    m_failureAction->setObjectName(QStringLiteral("CreateControls.failureAction"));
    m_failureAction->hide();
    connect(m_failureAction, &QPushButton::clicked, this, &CreateControls::fixFailure);
    line->addWidget(m_failureAction, 0, Qt::AlignTop);
    auto *check = new QToolButton(m_runLine);
    check->setObjectName(QStringLiteral("CreateControls.checkAgain"));
    check->setAutoRaise(true);
    check->setFont(uiFont(12, QFont::DemiBold));
    check->setText(text("Check again"));
    check->setToolTip(text("Asks for the answer of the paid request again, without paying twice"));
    setInk(check, namedColor(NamedColor::appAccent));
    connect(check, &QToolButton::clicked, this, [this] {
        if (m_runs)
            m_runs->checkAgain();
    });
    m_checkAgain = check;
    line->addWidget(check, 0, Qt::AlignTop);
    column->addWidget(m_runLine);
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, [this] { scheduleRefresh(); });
}

NotificationsOffNote::NotificationsOffNote(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("CreateControls.notificationsOff"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    QLabel *words = smallLabel(11, this);
    words->setText(model.localized(QStringLiteral("Notifications are off, so we can't tell you when it is ready.")));
    words->setWordWrap(true);
    setInk(words, secondaryColor(colorSchemeOf(this)));
    row->addWidget(words, 1);
    auto *turnOn = new QToolButton(this);
    turnOn->setObjectName(QStringLiteral("CreateControls.notificationsOff.turnOn"));
    turnOn->setAutoRaise(true);
    turnOn->setFont(uiFont(11, QFont::DemiBold));
    turnOn->setText(model.localized(QStringLiteral("Turn on")));
    setInk(turnOn, namedColor(NamedColor::appAccent));
    // The desktop has no page of its own for one program's notices: the program's notification settings open.
    connect(turnOn, &QToolButton::clicked, this, [this] {
        if (GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr)
            runs->openNotificationSettings();
    });
    row->addWidget(turnOn);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CreateControls.notificationsOff.close"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
    close->setIconSize(QSize(9, 9));
    close->setToolTip(model.localized(QStringLiteral("Close")));
    close->setAccessibleName(close->toolTip());
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_model && m_model->environment().defaults)
            m_model->environment().defaults->setValue(QString::fromLatin1(kNotificationsOffNoteClosedKey), true);
        emit closed();
    });
    row->addWidget(close);
    m_turnOn = turnOn;
    m_close = close;
    hide();
}

bool NotificationsOffNote::applies(const AppModel &model, bool pendingOfKind)
{
    const GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return false;
    const std::shared_ptr<Notifier> &notifier = model.environment().notifier;
    const std::optional<bool> allowed = notifier ? notifier->knownAllowed() : std::nullopt;
    const bool settingOn = runs->notices() ? runs->notices()->notificationSettingEnabled(QStringLiteral("notify.ready")) : true;
    const bool closed = model.environment().defaults
        && model.environment().defaults->boolean(QString::fromLatin1(kNotificationsOffNoteClosedKey), false);
    return showsNotificationsOffNote(pendingOfKind, runs->announcesReady(), allowed, settingOn, closed);
}

void CreateControls::buildNotificationsNote(QVBoxLayout *column)
{
    auto *note = new NotificationsOffNote(*m_model, this);
    connect(note, &NotificationsOffNote::closed, this, &CreateControls::refreshNotificationsNote);
    m_notificationsNote = note;
    m_notificationsTurnOn = note->turnOnButton();
    m_notificationsClose = note->closeButton();
    column->addWidget(m_notificationsNote);
}

void CreateControls::refreshNotificationsNote()
{
    if (!m_model || !m_runs || !m_notificationsNote)
        return;
    const AppModel &model = *m_model;
    const std::vector<PendingGeneration> &pending = model.savedWork().pendingGenerations();
    const bool pendingOfKind = std::any_of(pending.begin(), pending.end(), [&model](const PendingGeneration &each) {
        return !each.storyboardTarget && each.kind == model.draft().kind;
    });
    m_notificationsNote->setVisible(
        !m_runElsewhere && page() == model.draft().kind && NotificationsOffNote::applies(model, pendingOfKind));
}

RunLineInputs createRunLineInputs(const AppModel &model, CreationKind page, bool failureDismissed)
{
    RunLineInputs inputs;
    const GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return inputs;
    inputs.state = model.generationState();
    inputs.hasPricingPage = createHasPricingPage(Credits::of(model));
    inputs.failureDismissed = failureDismissed;
    const QUuid provider = model.selectedProviderID();
    const std::vector<ConfirmedCallReceipt> kept = runs->keptReceipts(provider);
    if (!kept.empty())
        inputs.keptCallText = runs->lostAnswerText(kept.front().providerName);
    inputs.checkingAgain = runs->isCheckingAgain(provider);
    const SavedWork &saved = model.savedWork();
    for (const PendingGeneration &pending : saved.pendingGenerations()) {
        if (pending.storyboardTarget || pending.providerID != provider)
            continue;
        if (saved.stalledGenerationIDs().contains(pending.id)) {
            inputs.stalledWork = true;
        } else if (pending.kind == page && !inputs.makingText) {
            const QString language = billingview::interfaceLanguage(model);
            const QDateTime now = model.now();
            inputs.makingText = model.localized(QStringLiteral("Making: %@")).replace(QLatin1String("%@"), localizedText(rawValue(pending.kind), &model.configuration()))
                + QStringLiteral(" · ") + formatElapsed(pending.createdAt, now) + QStringLiteral(" · ")
                + usualDurationText(pending.kind, language);
        }
    }
    return inputs;
}

void CreateControls::refreshRunLine()
{
    const GenerationState &state = m_model->generationState();
    const GenerationDraft &draft = m_model->draft();
    if (state.which != GenerationState::Case::failed)
        m_failureDraft.reset();
    else if (!m_failureDraft)
        m_failureDraft = draft;
    const RunLineInputs inputs = createRunLineInputs(*m_model, m_page, m_failureDraft && *m_failureDraft != draft);
    // The elapsed time moves on once a second while work is being made.
    if (inputs.makingText && !m_tick->isActive())
        m_tick->start();
    else if (!inputs.makingText)
        m_tick->stop();
    const RunLine line = tessary::runLine(inputs);
    // With the run shown by the page, the line stays only for what the page does not show: work to check again.
    m_runLine->setVisible(line.which != RunLine::Case::none && (!m_runElsewhere || line.offersCheckAgain));
    QString shown = line.text;
    if (line.progress)
        shown += QStringLiteral(" · %1%").arg(qRound(std::clamp(*line.progress, 0.0, 1.0) * 100));
    m_runText->setText(shown);
    const ColorScheme scheme = colorSchemeOf(this);
    const bool failed = line.which == RunLine::Case::failed;
    setInk(m_runText, failed ? namedColor(NamedColor::appCoral, scheme) : primaryColor(scheme));
    m_runMark->setPixmap(symbolIcon(failed ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("clock"),
        failed ? namedColor(NamedColor::appCoral, scheme) : namedColor(NamedColor::appAccent, scheme))
                             .pixmap(14, 14));
    m_checkAgain->setVisible(line.offersCheckAgain);
    m_checkAgain->setEnabled(line.checkAgainEnabled);
    m_runDetail->setText(line.detail.value_or(QString()));
    m_runDetail->setVisible(line.detail.has_value());
    m_shownFailureAction = line.action;
    if (line.action) {
        m_failureAction->setKind(isPrimaryFailureAction(*line.action) ? ButtonKind::primary : ButtonKind::secondary);
        m_failureAction->setText(text(failureActionTitle(*line.action).toUtf8().constData()));
    }
    m_failureAction->setVisible(line.action.has_value());
}

QList<QWidget *> CreateControls::attachmentChips() const
{
    QList<QWidget *> chips;
    for (int index = 0; index < m_stripRow->count(); ++index) {
        QWidget *widget = m_stripRow->itemAt(index)->widget();
        if (widget && widget->objectName() == u"CreateControls.attachment")
            chips.append(widget);
    }
    return chips;
}

ReferenceRole CreateControls::attachRole() const
{
    // A clip engine that starts from a first frame takes the picture as that frame.
    if (m_model->draft().kind == CreationKind::video && m_runs) {
        if (const auto capabilities = m_runs->selectedToolCapabilities()) {
            const auto roles = referenceRoles(*capabilities);
            if (std::find(roles.begin(), roles.end(), ReferenceRole::firstFrame) != roles.end())
                return ReferenceRole::firstFrame;
        }
    }
    return ReferenceRole::reference;
}

void CreateControls::attachFiles(const QList<QUrl> &urls)
{
    if (!m_model || !m_runs)
        return;
    const AttachSplit split = splitAttachments(urls, m_model->draft().kind);
    for (const QUrl &url : split.accepted)
        m_runs->attachReferences({url}, attachRole());
    const QString refused = refusedAttachmentsText(split.refused, m_model->draft().kind,
        [this](const QString &key) { return m_model->localized(key); });
    m_attachProblem->setText(refused);
    m_attachProblem->setVisible(!refused.isEmpty());
    scheduleRefresh();
}

QCoro::Task<> CreateControls::chooseAttachments()
{
    if (!m_model || m_choosing || !m_model->environment().fileChooser)
        co_return;
    QPointer<CreateControls> self(this);
    m_choosing = true;
    FileChooserRequest request;
    request.message = text(m_model->draft().kind == CreationKind::video ? "Pictures or clips to start from" : "Pictures to start from");
    request.fileTypes = createAttachFileTypes(m_model->draft().kind);
    const std::shared_ptr<FileChooser> chooser = m_model->environment().fileChooser;
    std::optional<QStringList> chosen;
    try {
        auto choosing = chooser->openFiles(request);
        chosen = co_await std::move(choosing);
    } catch (const std::exception &) {
        // A panel that fails changes nothing.
    }
    if (!self)
        co_return;
    m_choosing = false;
    if (!chosen)
        co_return;
    QList<QUrl> urls;
    for (const QString &path : *chosen)
        urls.append(QUrl::fromLocalFile(path));
    attachFiles(urls);
}

void CreateControls::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && data->hasUrls() && !m_fieldsElsewhere) {
        event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(event);
}

void CreateControls::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls()) {
        QWidget::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    attachFiles(data->urls());
}

void CreateControls::refreshAttachments()
{
    const GenerationDraft &draft = m_model->draft();
    const std::optional<qint64> limit = draft.kind == CreationKind::image ? m_runs->referenceImageLimit() : std::nullopt;
    const AttachButtonState button = attachButtonState(draft.kind, limit, draft.references.size());
    const bool panelShows = m_videoInputsElsewhere && showsInputsStrip(draft.kind, m_runs->selectedToolCapabilities());
    m_attach->setVisible(!m_fieldsElsewhere && !panelShows);
    m_attach->setEnabled(!button.full);
    m_attach->setToolTip(text(button.help.toUtf8().constData()).replace(QLatin1String("%lld"), QString::number(limit.value_or(0))));
    if (limit) {
        m_attachCounter->setText(QStringLiteral("%1/%2").arg(draft.references.size()).arg(*limit));
        m_attachCounter->setToolTip(text("This engine takes up to %lld reference pictures.").replace(QLatin1String("%lld"), QString::number(*limit)));
    }
    m_attachCounter->setVisible(limit.has_value());
    std::vector<QUuid> ids;
    for (const ReferenceAsset &reference : draft.references)
        ids.push_back(reference.id);
    m_strip->setVisible(!draft.references.empty() && !m_fieldsElsewhere && !panelShows);
    if (ids == m_shownReferences)
        return;
    m_shownReferences = ids;
    for (QWidget *chip : attachmentChips())
        delete chip;
    const ColorScheme scheme = colorSchemeOf(this);
    int at = 1; // after the counter
    for (const ReferenceAsset &reference : draft.references) {
        auto *chip = new QWidget(m_strip);
        chip->setObjectName(QStringLiteral("CreateControls.attachment"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setFixedHeight(38);
        chip->setStyleSheet(QStringLiteral("#CreateControls\\.attachment { background: %1; border-radius: 10px; }")
                                .arg(withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb)));
        chip->setToolTip(reference.label.isEmpty() ? reference.url.fileName() : reference.label);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(4, 4, 9, 4);
        row->setSpacing(6);
        auto *thumbnail = new CachedImageView(96, chip);
        thumbnail->setFixedSize(30, 30);
        auto *placeholder = new QLabel(thumbnail);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setPixmap(symbolIcon(reference.role == ReferenceRole::firstFrame ? QStringLiteral("photo.badge.arrow.down")
                                                                                      : QStringLiteral("photo"),
            SymbolTone::secondary)
                                   .pixmap(12, 12));
        thumbnail->setPlaceholder(placeholder);
        thumbnail->setURL(reference.url);
        row->addWidget(thumbnail);
        if (reference.role == ReferenceRole::firstFrame) {
            QLabel *tag = smallLabel(11, chip);
            tag->setText(text("First frame"));
            row->addWidget(tag);
        }
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("CreateControls.attachment.remove"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
        remove->setIconSize(QSize(8, 8));
        remove->setToolTip(text("Remove the attachment"));
        remove->setAccessibleName(text("Remove the attachment"));
        connect(remove, &QToolButton::clicked, this, [this, id = reference.id] {
            editDraft([&id](GenerationDraft &draft) {
                std::erase_if(draft.references, [&id](const ReferenceAsset &each) { return each.id == id; });
            });
        });
        row->addWidget(remove);
        m_stripRow->insertWidget(at++, chip);
    }
}

void CreateControls::fitPromptHeight()
{
    // One line to six, then it scrolls.
    const QFontMetrics metrics(m_prompt->font());
    const int lines = std::clamp(int(m_prompt->document()->size().height()), 1, 6);
    const int frame = 2 * m_prompt->frameWidth() + int(2 * m_prompt->document()->documentMargin());
    m_prompt->setFixedHeight(lines * metrics.lineSpacing() + frame + 4);
}

void CreateControls::takeRequests()
{
    if (!m_model || !m_runs || !isVisible() || m_page != m_model->draft().kind)
        return;
    // Another screen asked for the file panel (0.2 s after the page shows) or for the prompt's focus (0.12 s).
    if (m_runs->createAttachRequested) {
        m_runs->createAttachRequested = false;
        QTimer::singleShot(200, this, [this] { chooseAttachments(); });
    }
    if (ShellRequests *shell = ShellRequests::of(*m_model); shell && shell->composerFocusRequested) {
        shell->composerFocusRequested = false;
        QTimer::singleShot(120, this, [this] { m_prompt->setFocus(Qt::OtherFocusReason); });
    }
}

void CreateControls::refreshImprove()
{
    const GenerationDraft &draft = m_model->draft();
    // A lost paid improvement: Check again where the button is, the lost text below the prompt.
    const PaidCall *paid = m_runs ? &m_runs->improvement() : nullptr;
    const bool lost = paid && paid->isLost() && !m_improving;
    m_improve->setVisible(offersImprove(m_page) && offersImprove(draft.kind) && !m_fieldsElsewhere);
    m_improve->setEnabled(lost || canImprove(draft, m_improving));
    m_improve->setToolButtonStyle(lost ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_improve->setIcon(m_improving || lost ? QIcon() : symbolIcon(QStringLiteral("sparkles")));
    m_improve->setText(m_improving ? QStringLiteral("…") : lost ? text("Check again") : QString());
    if (lost) {
        m_improve->setFixedSize(m_improve->sizeHint().expandedTo(QSize(32, 32)));
        if (m_improveNote->text() != paid->lostText()) {
            m_improveNote->setText(paid->lostText());
            m_improveNote->show();
        }
    } else {
        m_improve->setFixedSize(32, 32);
    }
}

QCoro::Task<> CreateControls::improvePrompt()
{
    if (!m_model || !m_runs || m_improving)
        co_return;
    // Check again sends the held call as it was: its prompt is the one the improvement answers.
    const PaidCall &paid = m_runs->improvement();
    std::optional<QString> held;
    if (paid.isLost() && paid.receipt()) {
        const auto prompt = paid.receipt()->arguments.find(QStringLiteral("prompt"));
        held = prompt == paid.receipt()->arguments.end() ? QString() : prompt->second.stringValue().value_or(QString());
    }
    if (!held && !canImprove(m_model->draft(), m_improving))
        co_return;
    QPointer<CreateControls> self(this);
    QPointer<AppModel> model = m_model;
    const QString sent = held.value_or(m_model->draft().prompt);
    const QString mode = improveMode(m_model->draft());
    m_improving = true;
    m_improveNote->clear();
    m_improveNote->hide();
    refreshImprove();
    GenerationRuns::ImprovementConfirmer confirmer = improvementConfirmer;
    if (!confirmer) {
        confirmer = [self](double credits) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            auto asking = self->askToPayImprovement(credits);
            co_return co_await std::move(asking);
        };
    }
    QString note;
    try {
        auto improving = m_runs->improvePrompt(sent, mode, std::move(confirmer));
        const auto [improved, credits] = co_await std::move(improving);
        if (!model)
            co_return;
        // The person's own edits made meanwhile win over the improvement; a checked-again one also fills a blank
        // prompt (the page after a relaunch).
        if (takesImprovement(sent, model->draft().prompt) || (held && model->draft().prompt.trimmed().isEmpty())) {
            editModelDraft(*model, [&improved](GenerationDraft &draft) { draft.prompt = improved; });
        }
        note = improvedNote(credits, billingview::interfaceLanguage(*model),
            [&model](const QString &key) { return model->localized(key); });
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        note = runErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_improving = false;
    m_improveNote->setText(note);
    m_improveNote->setVisible(!note.isEmpty());
    refreshImprove();
}

QCoro::Task<bool> CreateControls::askToPayImprovement(double credits)
{
    QPointer<QMessageBox> question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("CreateControls.improveQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    const QString title = text("Improve the prompt for %@ cr?")
                              .replace(QLatin1String("%@"), QLocale(billingview::interfaceLanguage(*m_model)).toString(credits, 'f', credits == std::floor(credits) ? 0 : 1));
    question->setWindowTitle(title);
    question->setText(title);
    QPushButton *pay = question->addButton(text("Improve"), QMessageBox::AcceptRole);
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(pay);
    question->setEscapeButton(cancel);
    // The answer is taken when the question ends (closed without a button: no).
    Completion<bool> answer;
    connect(question, &QDialog::finished, question,
        [answer, question, pay]() mutable { answer.complete(question && question->clickedButton() == pay); });
    connect(question, &QObject::destroyed, [answer]() mutable { answer.complete(false); });
    question->open();
    co_return co_await answer.wait();
}

void performFailureAction(AppModel &model, FailureAction action)
{
    switch (action) {
    case FailureAction::buyCredits:
        if (Credits *credits = Credits::of(model))
            credits->showBuyCredits();
        break;
    case FailureAction::openSpendingLimit:
        model.openSettingsWindow(QStringLiteral("spending"));
        break;
    case FailureAction::openActivity:
        if (ShellRequests *shell = ShellRequests::of(model))
            shell->requestTool(AppTool::activity);
        break;
    case FailureAction::reconnect:
        if (ShellRequests *shell = ShellRequests::of(model))
            shell->setShowingProviderManager(true);
        break;
    }
}

void CreateControls::fixFailure()
{
    if (m_model && m_shownFailureAction)
        performFailureAction(*m_model, *m_shownFailureAction);
}

void CreateControls::afterPurchase()
{
    // The balance that let the purchase resume has already dropped every price (CreateQuotes follows it), so the
    // button is asking afresh for the settings in force; the person presses again to start.
    scheduleRefresh();
}

void CreateControls::refresh()
{
    if (!m_model || !m_runs)
        return;
    const GenerationDraft &draft = m_model->draft();
    const QString key = settingsKeyNow();
    if (isVisible())
        m_quotes->request(key);

    const bool video = draft.kind == CreationKind::video;
    const bool multiShot = video && !draft.videoShots.empty();
    if (m_prompt->toPlainText() != draft.prompt) {
        const QSignalBlocker blocker(m_prompt);
        m_prompt->setPlainText(draft.prompt);
    }
    m_prompt->setVisible(!multiShot && !m_fieldsElsewhere);
    refreshImprove();
    refreshAttachments();
    takeRequests();
    m_shots->setVisible(multiShot);
    const SettingControls controls = settingControls(*m_runs);
    if (multiShot)
        m_shots->showShots(draft.videoShots, controls.shotLimit.value_or(2));
    refreshChips(controls);
    refreshMusic();

    const CreateButtonInputs inputs = buttonInputs();
    const QString language = billingview::interfaceLanguage(*m_model);
    const CreateTexts texts = [this](const QString &textKey) { return m_model ? m_model->localized(textKey) : textKey; };
    m_create->setText(createButtonTitle(inputs, texts, language));
    m_create->setEnabled(canSubmit(inputs));
    m_create->setFree(relaxedFree(inputs));
    m_create->setBusy(inputs.busy || (inputs.status.which == PriceStatus::Case::asking && !inputs.invalid && inputs.hasTool));
    const std::optional<QString> problem = m_runs->validateDraft();
    m_create->setToolTip(problem ? m_model->localized(*problem) : text("Nothing is spent until you confirm this price"));
    m_problem->setText(problem && !draft.prompt.trimmed().isEmpty() ? m_model->localized(*problem) : QString());
    m_problem->setVisible(!m_problem->text().isEmpty());
    const bool engineChoice = m_engine->isVisible() || !engineOptions(*m_runs).empty();
    const bool unpriced = inputs.status.which == PriceStatus::Case::failed && !relaxedFree(inputs);
    m_notice->setVisible(unpriced || (!inputs.hasTool && !inputs.invalid));
    m_noticeText->setText(m_model->localized(priceNoticeText(inputs.hasTool, engineChoice)));
    const std::optional<QString> why = inputs.hasTool ? m_quotes->failureText(key) : std::nullopt;
    m_noticeDetail->setText(why.value_or(QString()));
    m_noticeDetail->setVisible(why.has_value());
    m_retry->setVisible(inputs.hasTool);
    refreshRunLine();
    refreshNotificationsNote();
    m_create->updateGeometry();
}

void CreateControls::refreshChips(const SettingControls &controls)
{
    const GenerationDraft &draft = m_model->draft();
    const bool visual = isVisual(draft.kind);
    const bool video = draft.kind == CreationKind::video;
    const bool multiShot = video && !draft.videoShots.empty();
    const ColorScheme scheme = colorSchemeOf(this);

    const std::vector<ModelOption> options = engineOptions(*m_runs);
    m_engine->setVisible(!options.empty());
    m_engine->setTitle(engineTitle(options).value_or(text("Model")));

    m_shape->setVisible(visual && controls.showsShape());
    if (draft.aspectRatio.isEmpty()) {
        m_shape->setPicture({});
        m_shape->setTitle(text("Format"));
    } else {
        m_shape->setPicture(aspectRatioGlyphIcon(draft.aspectRatio));
        m_shape->setTitle(aspectRatioTitle(draft.aspectRatio));
    }

    m_size->setVisible(visual && controls.showsSize());
    const QString size = video ? draft.videoResolution : draft.imageResolution;
    const auto match = std::find_if(controls.sizes.begin(), controls.sizes.end(),
        [&size](const StudioChoiceConfiguration &choice) { return choice.value == size; });
    m_size->setTitle(m_model->localized(match != controls.sizes.end() ? match->label : size));

    refreshOptionChips(controls);

    m_length->setVisible(video && !multiShot && controls.showsLength());
    m_length->setTitle(withSeconds(text("%lld s"), draft.durationSeconds));
    m_shotMode->setVisible(video && controls.shotMode);
    m_shotMode->setTitle(multiShot ? text("Multi-shot") : text("Single shot"));

    m_visibility->setVisible(video && controls.visibility);
    if (draft.videoIsPublic) {
        m_visibility->setPicture(symbolIcon(QStringLiteral("globe")));
        m_visibility->setTitle(text("Public"));
        m_visibility->setColors(std::nullopt, std::nullopt);
        m_visibility->setToolTip(text("Others can see this clip in the public gallery"));
    } else {
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        m_visibility->setPicture(symbolIcon(QStringLiteral("lock.fill")));
        m_visibility->setTitle(text("Private"));
        m_visibility->setColors(accent, withOpacity(accent, 0.10));
        m_visibility->setToolTip(text("Only you can see this clip"));
    }

    const std::optional<RelaxedQueueStatus> relaxed = m_runs->relaxedQueueStatus();
    m_relaxed->setVisible(video && controls.relaxed);
    m_relaxed->setPicture(symbolIcon(QStringLiteral("clock")));
    m_relaxed->setTitle(text("Relaxed"));
    if (draft.videoRelaxed) {
        const QColor green = namedColor(NamedColor::systemGreen, scheme);
        m_relaxed->setColors(green, withOpacity(green, 0.12));
    } else {
        m_relaxed->setColors(secondaryColor(scheme), withOpacity(primaryColor(scheme), 0.05));
    }
    m_relaxed->setToolTip(relaxed && relaxed->maximumSeconds
            ? withSeconds(text("Free, in a slow queue. Up to %lld s, without references."), *relaxed->maximumSeconds)
            : text("Free, in a slow queue. Without references."));

    m_instrumental->setVisible(draft.kind == CreationKind::music && !m_fieldsElsewhere);
    m_instrumental->setTitle(text("Instrumental"));
    m_instrumental->setPicture(draft.instrumental ? symbolIcon(QStringLiteral("checkmark")) : QIcon());
    m_instrumental->setColors(draft.instrumental ? primaryColor(scheme) : secondaryColor(scheme), std::nullopt);
}

void CreateControls::refreshOptionChips(const SettingControls &controls)
{
    const GenerationDraft &draft = m_model->draft();
    const bool visual = isVisual(draft.kind);
    QStringList names;
    for (const ToolFormField &field : controls.optionFields)
        names.append(field.name);
    if (!visual)
        names.clear();
    if (names != m_optionNames || m_flow->count() == 0) {
        qDeleteAll(m_optionChips);
        m_optionChips.clear();
        m_optionNames = names;
        for (const QString &name : names) {
            auto *made = new ChipButton(this);
            made->setObjectName(QStringLiteral("CreateControls.option.") + name);
            made->setMenuItems([this, name] { return optionItems(name); });
            m_optionChips.append(made);
        }
        // The row in its order: engine, shape, size, the engine's own choices, then the rest.
        while (QLayoutItem *item = m_flow->takeAt(0))
            delete item;
        QList<QWidget *> order{m_engine, m_shape, m_size};
        for (ChipButton *option : std::as_const(m_optionChips))
            order.append(option);
        order << m_length;
        if (m_soundChip)
            order << m_soundChip.data();
        order << m_shotMode << m_visibility << m_relaxed << m_instrumental;
        for (QWidget *widget : order)
            m_flow->addWidget(widget);
    }
    for (int index = 0; index < m_optionChips.size(); ++index) {
        const ToolFormField &field = controls.optionFields[std::size_t(index)];
        const QString value = modelOptionValue(field, draft);
        const auto option = std::find_if(field.options.begin(), field.options.end(),
            [&value](const ToolFormField::Option &each) { return each.value == value; });
        m_optionChips[index]->setTitle(option != field.options.end() ? option->label : value);
        m_optionChips[index]->setToolTip(field.help.value_or(field.title));
    }
}

void CreateControls::refreshMusic()
{
    const GenerationDraft &draft = m_model->draft();
    const bool music = draft.kind == CreationKind::music;
    const MusicRows rows = music ? musicRows(m_runs->selectedTool(), draft.instrumental) : MusicRows{};
    m_musicPanel->setVisible(rows.panel() && !m_fieldsElsewhere);
    m_style->setVisible(rows.style);
    if (m_style->text() != draft.musicStyle)
        m_style->setText(draft.musicStyle);
    m_voiceRow->setVisible(rows.voice);
    const CreateTexts texts = [this](const QString &key) { return m_model ? m_model->localized(key) : key; };
    const ColorScheme scheme = colorSchemeOf(this);
    const QStringList values{QString(), QStringLiteral("m"), QStringLiteral("f")};
    for (int index = 0; index < m_voiceButtons.size(); ++index) {
        ChipButton *button = m_voiceButtons[index];
        button->setTitle(vocalGenderTitle(values[index], rows.voiceLabels, texts));
        if (draft.vocalGender == values[index])
            button->setColors(primaryColor(scheme), withOpacity(namedColor(NamedColor::appAccent, scheme), 0.16));
        else
            button->setColors(secondaryColor(scheme), std::nullopt);
    }
    m_lyricsToggle->setVisible(rows.lyrics);
    m_lyricsToggle->setText(draft.lyrics.isEmpty() ? text("Lyrics (optional)") : text("Lyrics"));
    const bool lyricsOpen = rows.lyrics && m_lyricsToggle->isChecked();
    m_lyrics->setVisible(lyricsOpen);
    m_lyricsNote->setVisible(lyricsOpen);
    if (m_lyrics->toPlainText() != draft.lyrics) {
        const QSignalBlocker blocker(m_lyrics);
        m_lyrics->setPlainText(draft.lyrics);
    }
}

QList<PopoverMenuItem> CreateControls::engineItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const std::vector<ModelOption> options = engineOptions(*m_runs);
    if (options.empty()) {
        PopoverMenuItem none;
        none.title = text("No model for this kind on the connected services");
        none.disabled = true;
        items.append(none);
        return items;
    }
    const QPointer<GenerationRuns> runs = m_runs;
    for (const ModelGrouping::Section &section :
        ModelGrouping::sections(options, m_model->draft().kind == CreationKind::video)) {
        bool first = true;
        for (const QString &id : section.ids) {
            const auto option = std::find_if(options.begin(), options.end(),
                [&id](const ModelOption &each) { return each.id() == id; });
            if (option == options.end())
                continue;
            PopoverMenuItem item;
            item.title = option->label;
            if (option->recommended)
                item.title += QStringLiteral(" · ") + text("Recommended");
            if (!option->quotable && !option->selected)
                item.title += QStringLiteral(" — ") + text("price unknown");
            item.checked = option->selected;
            item.detail = option->hint;
            item.disabled = !option->enabled();
            if (first && !section.title.isEmpty())
                item.section = m_model->localized(section.title);
            first = false;
            item.action = [runs, chosen = *option] {
                if (runs)
                    runs->selectSource(chosen.providerID, chosen.toolName, chosen.model);
            };
            items.append(item);
        }
    }
    return items;
}

QList<PopoverMenuItem> CreateControls::shapeItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const QPointer<GenerationRuns> runs = m_runs;
    const QPointer<AppModel> model = m_model;
    for (const QString &ratio : m_runs->aspectRatioChoices()) {
        PopoverMenuItem item;
        item.title = aspectRatioTitle(ratio);
        item.checked = ratio == m_model->draft().aspectRatio;
        item.action = [runs, model, ratio] {
            if (!model || !runs)
                return;
            GenerationDraft draft = model->draft();
            draft.aspectRatio = ratio;
            model->setDraft(draft);
            runs->conformDraftToEngine();
        };
        items.append(item);
    }
    return items;
}

QList<PopoverMenuItem> CreateControls::sizeItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const bool video = m_model->draft().kind == CreationKind::video;
    const QString current = video ? m_model->draft().videoResolution : m_model->draft().imageResolution;
    const QPointer<AppModel> model = m_model;
    for (const StudioChoiceConfiguration &choice :
        video ? m_runs->videoResolutionChoices() : m_runs->imageResolutionChoices()) {
        PopoverMenuItem item;
        item.title = m_model->localized(choice.label);
        item.checked = choice.value == current;
        item.action = [model, video, value = choice.value] {
            if (!model)
                return;
            if (const auto &defaults = model->environment().defaults) {
                defaults->setValue(QStringLiteral("home.sizePicked"), true);
                defaults->setValue(video ? kPickedVideoSizeKey : kPickedImageSizeKey, value);
            }
            GenerationDraft draft = model->draft();
            (video ? draft.videoResolution : draft.imageResolution) = value;
            model->setDraft(draft);
        };
        items.append(item);
    }
    return items;
}

QList<PopoverMenuItem> CreateControls::optionItems(const QString &fieldName) const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const std::vector<ToolFormField> fields = settingControls(*m_runs).optionFields;
    const auto field = std::find_if(fields.begin(), fields.end(),
        [&fieldName](const ToolFormField &each) { return each.name == fieldName; });
    if (field == fields.end())
        return items;
    const QString current = modelOptionValue(*field, m_model->draft());
    const QPointer<AppModel> model = m_model;
    for (const ToolFormField::Option &option : field->options) {
        PopoverMenuItem item;
        item.title = option.label;
        item.checked = option.value == current;
        item.detail = option.hint;
        item.action = [model, fieldName, value = option.value] {
            if (!model)
                return;
            GenerationDraft draft = model->draft();
            draft.modelOptions[fieldName] = value;
            model->setDraft(draft);
        };
        items.append(item);
    }
    return items;
}

QList<PopoverMenuItem> CreateControls::lengthItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_runs || !m_model)
        return items;
    const QPointer<AppModel> model = m_model;
    for (const qint64 seconds : settingControls(*m_runs).durations) {
        PopoverMenuItem item;
        item.title = withSeconds(text("%lld s"), seconds);
        item.checked = seconds == m_model->draft().durationSeconds;
        item.action = [model, seconds] {
            if (!model)
                return;
            GenerationDraft draft = model->draft();
            draft.durationSeconds = seconds;
            model->setDraft(draft);
        };
        items.append(item);
    }
    PopoverMenuItem film;
    film.title = text("Longer: make a film…");
    film.divider = !items.isEmpty();
    film.action = [model] {
        if (!model)
            return;
        const QString idea = model->draft().prompt.trimmed();
        if (DirectorsHome *directors = DirectorsHome::of(*model); directors && !idea.isEmpty())
            directors->requestDirector(QStringLiteral("default"), idea, std::nullopt, std::nullopt);
        if (ShellRequests *shell = ShellRequests::of(*model))
            shell->requestTool(AppTool::films);
    };
    items.append(film);
    return items;
}

QList<PopoverMenuItem> CreateControls::shotModeItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_model)
        return items;
    const bool multiShot = !m_model->draft().videoShots.empty();
    const QPointer<AppModel> model = m_model;
    PopoverMenuItem single;
    single.title = text("Single shot");
    single.checked = !multiShot;
    single.action = [model] {
        if (!model)
            return;
        GenerationDraft draft = model->draft();
        draft.videoShots.clear();
        model->setDraft(draft);
    };
    PopoverMenuItem multi;
    multi.title = text("Multi-shot");
    multi.checked = multiShot;
    multi.action = [model] {
        if (!model || !model->draft().videoShots.empty())
            return;
        GenerationDraft draft = model->draft();
        draft.videoShots = multiShotStart(draft.prompt);
        model->setDraft(draft);
    };
    items << single << multi;
    return items;
}

} // namespace tessary
