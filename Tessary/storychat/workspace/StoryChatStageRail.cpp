/*
 * Draws the stages of the open film as a column of rows and opens a stage when its row is pressed.
 * The rail listens to the film, navigation, idea and storyboard signals, and each of them leads to
 * refresh(), which gathers the progress inputs once and hands every row its mark, selection and
 * enabled state. A press only saves the stage; the highlight comes from the navigation state. The
 * rows keep what they were given and paint themselves from it.
 */
#include "Tessary/storychat/workspace/StoryChatStageRail.h"

#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The ring around the progress dot.
const QColor kDotRing = QColor::fromRgbF(0.063f, 0.063f, 0.075f);

} // namespace

StoryChatStageRow::StoryChatStageRow(StoryChatStage stage, QWidget *parent)
    : QAbstractButton(parent)
    , m_stage(stage)
{
    setObjectName(QStringLiteral("stageRow.") + storyChatStageRawValue(stage));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The colours are looked up in paintEvent(), so a repaint is enough when the scheme changes.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    retranslate();
}

void StoryChatStageRow::setProgress(StageProgress progress)
{
    // The rail hands progress to every row on each signal, so this stops rows that did not change
    // from repainting.
    if (progress == m_progress)
        return;
    m_progress = std::move(progress);
    // The tool tip depends on the mark and the accessible description on the count, so both are
    // set again with the progress.
    retranslate();
    update();
}

void StoryChatStageRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void StoryChatStageRow::setCompact(bool compact)
{
    m_compact = compact;
    update();
}

QSize StoryChatStageRow::sizeHint() const
{
    // At 40 px wide the 20 px symbol has 10 px on either side.
    return {m_compact ? 40 : 200, kHeight};
}

void StoryChatStageRow::retranslate()
{
    // paintEvent() draws text(), so the title set here is also the one on screen. The count is
    // drawn apart from it and reaches assistive tools through the description.
    setText(storyChatStageTitle(m_stage));
    setToolTip(stageHelp(m_progress.mark, m_stage));
    setAccessibleName(text());
    setAccessibleDescription(m_progress.text);
}

void StoryChatStageRow::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge of the highlight inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Keyboard focus gets the same shape as the selection, only fainter, so that it can be seen on
    // a row that is not selected.
    if (m_selected || hasFocus()) {
        QPainterPath path;
        path.addRoundedRect(bounds, 7, 7);
        painter.fillPath(path, withOpacity(primaryColor(scheme), m_selected ? 0.07 : 0.04));
    }
    const bool locked = m_progress.mark == StageMark::locked;
    const QColor symbolTone = locked ? withOpacity(secondaryColor(scheme), 0.55)
        : m_selected                 ? primaryColor(scheme)
                                     : secondaryColor(scheme);
    const int symbolX = m_compact ? (width() - 20) / 2 : 9;
    const QRect symbolFrame(symbolX, (height() - 20) / 2, 20, 20);
    const QIcon icon = symbolIcon(stageSymbolName(m_stage), symbolTone);
    icon.paint(&painter, symbolFrame.adjusted(2, 2, -2, -2));
    // The dot on the symbol's lower trailing corner, a little outside it.
    const QColor dot = stageMarkColor(m_progress.mark, scheme);
    if (dot.alpha() > 0) {
        // QRect::right() and bottom() lie one pixel inside the true edge, hence the + 1. With the
        // symbol at x 9 and y 7, its edges are 29 and 27; the dot runs from 24 to 31 and from 21
        // to 28, so it stands out by 2 px to the right and 1 px below.
        const QRectF dotRect(symbolFrame.right() + 2 - 7 + 1, symbolFrame.bottom() + 1 - 7 + 1, 7, 7);
        painter.setPen(QPen(kDotRing, 2));
        painter.setBrush(dot);
        painter.drawEllipse(dotRect);
    }
    if (m_compact)
        return;
    const int textLeft = symbolFrame.right() + 1 + 8;
    const int right = width() - 9;
    // Without a count the title may run up to the right margin; with one it gives way to the
    // count's measured width.
    int countLeft = right;
    if (!m_progress.text.isEmpty()) {
        const QFont countFont = monospaceFont(10);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(m_progress.text);
        countLeft = right - countWidth;
        painter.setFont(countFont);
        painter.setPen(secondaryColor(scheme));
        painter.drawText(QRect(countLeft, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignRight, m_progress.text);
    }
    QColor titleColour = locked ? secondaryColor(scheme) : primaryColor(scheme);
    if (!m_selected)
        titleColour = withOpacity(titleColour, 0.8);
    const QFont titleFont = uiFont(12.5);
    painter.setFont(titleFont);
    painter.setPen(titleColour);
    // In a row 200 px wide the title starts at 37. With no count it gets 191 - 8 - 37 = 146 px,
    // and a count 18 px wide leaves 128. The max() keeps a very narrow row from giving a negative
    // width.
    const QRect titleRect(textLeft, 0, std::max(0, countLeft - 8 - textLeft), height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, titleRect.width()));
}

void StoryChatStageRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

StoryChatStageRail::StoryChatStageRail(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatWorkspace.stageRail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    for (const StoryChatStage stage : allStoryChatStages()) {
        auto *row = new StoryChatStageRow(stage, this);
        // The state is held by a QPointer and tested at the press, as the rail may outlive it.
        connect(row, &QAbstractButton::clicked, this, [this, stage] {
            if (m_state && m_state->selected())
                m_state->saveStage(stage);
        });
        column->addWidget(row);
        m_rows.push_back(row);
    }
    // Despite its name this refreshes within the signal, with no queue in between.
    const auto later = [this] { refresh(); };
    connect(&state, &StoryChatWorkspaceState::filmChanged, this, later);
    connect(state.navigationState(), &StoryChatNavigationState::stageChanged, this, later);
    connect(state.navigationState(), &StoryChatNavigationState::threadIDChanged, this, later);
    connect(state.idea(), &StoryChatIdeaState::projectChanged, this, later);
    if (StoryboardProjects *projects = StoryboardProjects::of(state.model())) {
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, later);
        connect(projects, &StoryboardProjects::stateChanged, this, later);
    }
    connect(&state.model().openStoryboard(), &OpenStoryboard::changed, this, later);
    // The signals report only later changes, so the rows need this first fill.
    refresh();
}

void StoryChatStageRail::setCompact(bool compact)
{
    for (StoryChatStageRow *row : m_rows)
        row->setCompact(compact);
}

void StoryChatStageRail::refresh()
{
    if (!m_state)
        return;
    const StageProgressInputs inputs = StageProgressInputs::of(*m_state);
    // While navigation already points to another thread than the film that was read, no row is
    // highlighted; otherwise the new thread's stage would be shown on the old film.
    const bool open = m_state->selected() && m_state->navigationState()->threadID() == m_state->selected()->id;
    for (StoryChatStageRow *row : m_rows) {
        row->setProgress(stageProgress(inputs, row->stage()));
        row->setSelected(open && m_state->navigationState()->stage() == row->stage());
        // Until the film is read a stage cannot be chosen: a press then would be lost.
        row->setEnabled(m_state->selected().has_value());
    }
}

} // namespace tessary
