/*
 * Fills the film's place while it is being opened, either with a loading block or, once the
 * opening has stalled, with a prompt to retry or go back. Whether it shows and which film it names
 * come from StoryChatThreadOpening; the stalled flag comes from the workspace state. Signals from
 * the state, resizing and language changes end in refresh(), which reads these values anew, while
 * the two buttons go straight to the opening object.
 */
#include "Tessary/storychat/workspace/StoryChatOpeningView.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Plain text keeps a film title containing "<b>" or similar from being read as markup.
QLabel *centredLabel(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// At most two lines of `text` in `label`'s width, the rest cut with an ellipsis.
QString twoLines(const QString &text, const QFontMetrics &metrics, int width)
{
    // A width of zero or less means the label has no usable size yet, so the text is returned
    // whole; resizeEvent() brings another pass. The tall rectangle leaves room to measure wrapped
    // text: at a line spacing of 30, three lines measure about 90, over the limit of 60.
    if (width <= 0 || metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height()
            <= 2 * metrics.lineSpacing())
        return text;
    // Shortened one character at a time and measured with the ellipsis attached, because the
    // ellipsis itself can push the last word onto a third line. The empty check ends the loop when
    // even the ellipsis alone does not fit.
    QString cut = text;
    while (!cut.isEmpty()
        && metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, cut + QChar(0x2026)).height()
            > 2 * metrics.lineSpacing())
        cut.chop(1);
    return cut.trimmed() + QChar(0x2026);
}

} // namespace

// Neither object is owned here, and refresh() uses both without a null check, so they have to be
// there for as long as the view can be refreshed.
StoryChatOpeningView::StoryChatOpeningView(StoryChatWorkspaceState &state, StoryChatThreadOpening &opening,
    QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_opening(&opening)
{
    setObjectName(QStringLiteral("storyChatWorkspace.opening"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->addStretch(1);

    // The loading block and the prompt block below share one place between the two stretches;
    // refresh() shows one and hides the other.
    m_loading = new QWidget(this);
    auto *loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->setSpacing(10);
    m_title = centredLabel(m_loading, uiFont(26, QFont::DemiBold));
    m_title->setWordWrap(true);
    loadingColumn->addWidget(m_title);
    m_counts = centredLabel(m_loading, uiFont(13));
    loadingColumn->addWidget(m_counts, 0, Qt::AlignHCenter);
    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 6, 0, 0);
    progressRow->setSpacing(8);
    progressRow->addStretch(1);
    m_spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, m_loading);
    m_spinner->setFixedSize(16, 16);
    progressRow->addWidget(m_spinner);
    m_progress = centredLabel(m_loading, uiFont(12));
    progressRow->addWidget(m_progress);
    progressRow->addStretch(1);
    loadingColumn->addLayout(progressRow);
    column->addWidget(m_loading);

    m_prompt = new QWidget(this);
    auto *promptColumn = new QVBoxLayout(m_prompt);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    promptColumn->setSpacing(10);
    m_stalled = centredLabel(m_prompt, uiFont(13, QFont::DemiBold));
    m_stalled->setWordWrap(true);
    promptColumn->addWidget(m_stalled);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_tryAgain = new TessaryButton(ButtonKind::primary, m_prompt);
    m_tryAgain->setObjectName(QStringLiteral("storyChatWorkspace.opening.tryAgain"));
    m_tryAgain->setFont(uiFont(13, QFont::Medium));
    buttons->addWidget(m_tryAgain);
    m_back = new TessaryButton(ButtonKind::secondary, m_prompt);
    m_back->setObjectName(QStringLiteral("storyChatWorkspace.opening.back"));
    m_back->setFont(uiFont(13, QFont::Medium));
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    promptColumn->addLayout(buttons);
    column->addWidget(m_prompt);
    column->addStretch(1);

    connect(m_tryAgain, &QPushButton::clicked, m_opening, &StoryChatThreadOpening::retryOpening);
    connect(m_back, &QPushButton::clicked, m_opening, &StoryChatThreadOpening::backToCreate);
    // The three state signals share one slot because each can change whether the view shows or
    // what it names.
    connect(m_state, &StoryChatWorkspaceState::openingChanged, this, &StoryChatOpeningView::refresh);
    connect(m_state, &StoryChatWorkspaceState::filmChanged, this, &StoryChatOpeningView::refresh);
    connect(m_state, &StoryChatWorkspaceState::newFilmChanged, this, &StoryChatOpeningView::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatOpeningView::restyle);
    // Has to follow the creation of the labels, buttons and blocks, since retranslate() also runs
    // refresh(), which touches nearly all of them.
    retranslate();
    restyle();
    refresh();
}

void StoryChatOpeningView::refresh()
{
    const bool shows = m_opening->showsOpening();
    // While hidden the contents are left as they were; the next refresh that shows the view sets
    // them before it is painted.
    setVisible(shows);
    if (!shows)
        return;
    const bool stalled = m_state->openingStalled();
    m_prompt->setVisible(stalled);
    m_loading->setVisible(!stalled);
    const std::optional<StoryChatConversation> &film = m_opening->openingFilm();
    // A title of spaces counts as none. The title and counts are then hidden, and the progress
    // line says that the film is being opened, not loaded.
    const bool titled = film && !film->project.title.trimmed().isEmpty();
    m_title->setVisible(titled);
    m_counts->setVisible(titled);
    if (titled) {
        // Cut from the film's full title each time, not from the label's text, so words dropped at
        // a narrow width come back when the view grows.
        m_title->setText(twoLines(film->project.title, m_title->fontMetrics(), m_title->contentsRect().width()));
        // The numbers fill the placeholders in order: 12 scenes with 5 videos read "12 scenes · 5
        // shot" in English.
        m_counts->setText(mcp::fillFormat(storyChatText("%lld scenes · %lld shot"),
            {QString::number(film->project.sceneCount), QString::number(film->project.videoCount)}));
    }
    m_progress->setText(titled ? storyChatText("Loading the film…") : storyChatText("Opening the film…"));
}

// Sets the fixed texts itself and leaves those that depend on the film to refresh(), so a language
// change reaches both kinds.
void StoryChatOpeningView::retranslate()
{
    m_stalled->setText(storyChatText("Vemaris did not open the film in 10 seconds."));
    m_tryAgain->setText(storyChatText("Try again"));
    m_back->setText(storyChatText("Back to Create"));
    refresh();
}

void StoryChatOpeningView::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // These two labels need a new palette when the scheme changes; the spinner gets its colour
    // from its own function.
    for (QLabel *label : {m_counts, m_progress}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(scheme));
        label->setPalette(palette);
    }
}

void StoryChatOpeningView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title's two lines depend on the width.
    refresh();
}

// The texts are renewed first, then the event goes on to QWidget for its own handling.
void StoryChatOpeningView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
