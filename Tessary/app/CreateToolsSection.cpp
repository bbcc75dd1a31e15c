/*
 * Builds the side panel's create section and the pieces it is made of: rows that act as buttons,
 * and a heading that can shrink to a line. The section turns the enabled creation kinds into an
 * ordered set of rows, and throws those rows away and makes them again when the configuration
 * changes. Selection, compactness and running counts are therefore kept outside the rows and
 * pushed back into each new set. Clicks travel outwards through the callback given by the owner
 * or, for the Studio, through the shell requests. A row redraws its whole look from its own state
 * in one place, whichever setter changed it.
 */
#include "Tessary/app/CreateToolsSection.h"

#include "Tessary/app/ViewCatalog.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TabPlace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

std::vector<AppTool> createToolsDestinations(const std::vector<CreationKind> &enabledKinds)
{
    std::vector<AppTool> tools{AppTool::home, AppTool::films, AppTool::storyboards, AppTool::chat};
    // This list sets the order, not enabledKinds: with music and image enabled in that order, the
    // result still ends in image, music. Duplicates in enabledKinds add nothing. A tool added here
    // must have a creation kind, because the optional is dereferenced unchecked.
    for (const AppTool tool : {AppTool::image, AppTool::video, AppTool::music, AppTool::speech}) {
        if (std::find(enabledKinds.begin(), enabledKinds.end(), *creationKind(tool)) != enabledKinds.end())
            tools.push_back(tool);
    }
    return tools;
}

int runningCount(AppTool tool, const std::vector<PendingGeneration> &pendingGenerations)
{
    const std::optional<CreationKind> kind = creationKind(tool);
    if (!kind)
        return 0;
    // With three pending images, one of them aimed at a storyboard, the image destination counts
    // 2.
    return int(std::count_if(pendingGenerations.begin(), pendingGenerations.end(),
        [&](const PendingGeneration &pending) { return !pending.storyboardTarget && pending.kind == *kind; }));
}

QString sidePanelToolTip(const QString &title, const std::optional<QString> &shortcutHint)
{
    return shortcutHint ? title + QStringLiteral(" · ") + *shortcutHint : title;
}

namespace {

// The label lets mouse events through to the row beneath, so that a press on the text or symbol
// still reaches the button.
QLabel *passiveLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SidePanelRow::SidePanelRow(const QString &symbol, const QString &title, const std::optional<QString> &shortcutHint,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    // The button's own text is never painted, since paintEvent draws only the background; the
    // visible title is the label made below.
    setText(title);
    setToolTip(sidePanelToolTip(title, shortcutHint));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 0, 9, 0);
    layout->setSpacing(9);
    m_glyph = passiveLabel(this);
    m_glyph->setFixedWidth(16);
    m_glyph->setAlignment(Qt::AlignCenter);
    m_title = passiveLabel(this);
    m_title->setText(title);
    m_title->setFont(uiFont(12));

    m_badge = new QWidget(this);
    // The attribute covers the badge's children too, so the dot needs no setting of its own.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *badgeLayout = new QHBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->setSpacing(3);
    auto *dot = new QWidget(m_badge);
    dot->setFixedSize(6, 6);
    followColorScheme(dot, [dot](ColorScheme scheme) {
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                               .arg(namedColor(NamedColor::appAccent, scheme).name(QColor::HexArgb)));
    });
    m_badgeCount = passiveLabel(m_badge);
    QFont countFont = uiFont(10, QFont::DemiBold);
    countFont.setStyleHint(QFont::Monospace);
    m_badgeCount->setFont(countFont);
    badgeLayout->addWidget(dot);
    badgeLayout->addWidget(m_badgeCount);

    m_hint = passiveLabel(this);
    m_hint->setFont(monospaceFont(10));
    m_hint->setText(shortcutHint.value_or(QString()));

    // The order matters to restyle(), which finds the stretch by its index: symbol 0, title 1,
    // stretch 2, spacing 3, badge 4, hint 5. An item put in before the stretch would shift it.
    layout->addWidget(m_glyph);
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addSpacing(4);
    layout->addWidget(m_badge);
    layout->addWidget(m_hint);
    // Must come after the layout and all labels exist, because restyle() uses every one of them.
    restyle();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &SidePanelRow::restyle);
}

SidePanelRow::SidePanelRow(AppTool tool, const AppModel *model, QWidget *parent)
    : SidePanelRow(appToolSymbol(tool), appToolTitle(tool, model), appToolShortcutHint(tool), parent)
{
}

// The three setters return early on an unchanged value, so callers may push the same state to
// every row without restyling those that stay as they are.
void SidePanelRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    restyle();
}

void SidePanelRow::setRunning(int running)
{
    if (m_running == running)
        return;
    m_running = running;
    restyle();
}

void SidePanelRow::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    restyle();
}

// Derives colours, texts and visibility from the selection, compactness, running count and colour
// scheme. It depends on nothing from the previous call, so the setters and a scheme change can all
// end here.
void SidePanelRow::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor glyphColor = m_selected ? namedColor(NamedColor::appAccent, scheme) : secondaryColor(scheme);
    m_glyph->setPixmap(symbolIcon(m_symbol, glyphColor).pixmap(12, 12));
    m_title->setStyleSheet(textColorRule(m_selected ? primaryColor(scheme) : withOpacity(primaryColor(scheme), 0.8)));
    m_hint->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_badgeCount->setText(QString::number(m_running));
    m_badge->setToolTip(QStringLiteral("%1 at work").arg(m_running));
    m_title->setVisible(!m_compact);
    // The count is written even at 0, but the badge shows only for a positive count in a
    // full-width row.
    m_badge->setVisible(!m_compact && m_running > 0);
    m_hint->setVisible(!m_compact && !m_hint->text().isEmpty());
    // Compact rows centre their symbol in the rail.
    static_cast<QHBoxLayout *>(layout())->setAlignment(m_glyph, m_compact ? Qt::AlignHCenter : Qt::Alignment());
    // In a compact row the stretch gives up its expanding policy, as there is no title left to
    // push the badge and hint away from.
    if (auto *box = static_cast<QHBoxLayout *>(layout()); box->count() > 2)
        box->itemAt(2)->spacerItem()->changeSize(0, 0, m_compact ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    // A spacer's changeSize() has no effect on a layout already worked out until that layout is
    // invalidated.
    layout()->invalidate();
    update();
}

// The width follows whichever labels are visible, while the height stays fixed so that full and
// compact rows line up alike.
QSize SidePanelRow::sizeHint() const
{
    return {layout()->sizeHint().width(), kHeight};
}

void SidePanelRow::paintEvent(QPaintEvent *)
{
    // A row neither selected nor pressed has no background. Selection wins over pressing: a
    // selected row keeps opacity 0.07 while held down, and an unselected one gets 0.04.
    if (!m_selected && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(path, withOpacity(primaryColor(Appearance::instance().colorScheme()), m_selected ? 0.07 : 0.04));
}

// Builds the full heading and the compact line together, so setCompact() only has to swap which
// one is visible.
SidePanelHeading::SidePanelHeading(const QString &title, const std::optional<QString> &trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_full = new QWidget(this);
    auto *row = new QHBoxLayout(m_full);
    row->setContentsMargins(6, 12, 6, 6);
    row->setSpacing(6);
    m_title = new QLabel(title.toUpper(), m_full);
    QFont font = uiFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_title->setFont(font);
    row->addWidget(m_title);
    row->addStretch(1);
    // Stays null without trailing text. The colour callback below captures the pointer by value,
    // so the label has to be made before that callback is.
    QLabel *tail = nullptr;
    if (trailing) {
        tail = new QLabel(*trailing, m_full);
        tail->setObjectName(QStringLiteral("sidePanelHeading.trailing"));
        tail->setFont(monospaceFont(10));
        row->addWidget(tail);
    }

    // Compact: a 1 px line padded 6 above and below and 8 at the sides.
    auto *lineBox = new QWidget(this);
    auto *lineLayout = new QVBoxLayout(lineBox);
    lineLayout->setContentsMargins(8, 6, 8, 6);
    m_line = new QWidget(lineBox);
    m_line->setFixedHeight(1);
    m_line->setAttribute(Qt::WA_StyledBackground);
    lineLayout->addWidget(m_line);
    followColorScheme(this, [this, tail](ColorScheme scheme) {
        m_title->setStyleSheet(textColorRule(secondaryColor(scheme)));
        if (tail)
            tail->setStyleSheet(textColorRule(secondaryColor(scheme)));
        m_line->setStyleSheet(
            QStringLiteral("background: %1;").arg(namedColor(NamedColor::railLine, scheme).name(QColor::HexArgb)));
    });

    layout->addWidget(m_full);
    layout->addWidget(lineBox);
    // Matches the initial m_compact of false.
    lineBox->hide();
}

void SidePanelHeading::setCompact(bool compact)
{
    m_compact = compact;
    m_full->setVisible(!compact);
    // Hides the box around the line rather than the line alone, otherwise its padding of 6 above
    // and below would still take up 12 px.
    m_line->parentWidget()->setVisible(compact);
}

// Works without a model or metrics: the fixed rows are still made, but nothing updates them and
// the section starts at full width.
CreateToolsSection::CreateToolsSection(AppModel *model, std::function<void(AppTool)> open, WindowMetrics *metrics,
    QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("createToolsSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_heading = new SidePanelHeading(model ? model->localized(QStringLiteral("Create")) : QStringLiteral("Create"),
        std::nullopt, this);
    layout->addWidget(m_heading);
    m_rowsBox = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    layout->addWidget(m_rowsBox);

    if (m_model) {
        connect(m_model, &AppModel::configurationChanged, this, &CreateToolsSection::rebuildRows);
        connect(&m_model->savedWork(), &SavedWork::changed, this, &CreateToolsSection::updateBadges);
    }
    if (metrics) {
        connect(metrics, &WindowMetrics::widthClassChanged, this,
            [this, metrics = QPointer<WindowMetrics>(metrics)] {
                if (metrics)
                    setCompact(metrics->railCompact());
            });
        // Set directly because there are no rows yet; rebuildRows() below applies it to the
        // heading and the rows.
        m_compact = metrics->railCompact();
    }
    rebuildRows();
}

// Replaces every row, so a row pointer obtained earlier from row(), rows() or studioRow() is no
// longer valid afterwards.
void CreateToolsSection::rebuildRows()
{
    for (auto &[tool, row] : m_rows)
        delete row;
    m_rows.clear();
    // Null on the first call, where delete does nothing. It must point to the new row before
    // setCompact() runs below, because rows() reads it.
    delete m_studioRow;
    auto *layout = static_cast<QVBoxLayout *>(m_rowsBox->layout());

    // Without a model no kind counts as enabled, which leaves Home, Film, Storyboard and Chat,
    // then the two rows added here and the Studio: seven in all.
    std::vector<AppTool> tools =
        createToolsDestinations(m_model ? m_model->configuration().ui.enabledCreationKinds : std::vector<CreationKind>{});
    tools.push_back(AppTool::library);
    tools.push_back(AppTool::tools);
    for (const AppTool tool : tools) {
        auto *row = new SidePanelRow(tool, m_model, m_rowsBox);
        row->setObjectName(QStringLiteral("sidePanelRow.") + rawValue(tool));
        connect(row, &QAbstractButton::clicked, this, [this, tool] {
            if (m_open)
                m_open(tool);
        });
        layout->addWidget(row);
        m_rows.emplace_back(tool, row);
    }

    // The Studio's own row, until the Studio brings its own: it asks the shell for the Studio.
    const ViewSlot *studio = findViewSlot(ViewKind::studio, QStringLiteral("studio"));
    m_studioRow = new SidePanelRow(studio ? studio->symbol : QStringLiteral("film"),
        m_model ? m_model->localized(QStringLiteral("Studio")) : QStringLiteral("Studio"), QKeySequence(Qt::CTRL | Qt::Key_0).toString(QKeySequence::NativeText),
        m_rowsBox);
    m_studioRow->setObjectName(QStringLiteral("sidePanelRow.studio"));
    connect(m_studioRow, &QAbstractButton::clicked, this, [this] {
        // The model is looked up at the click, not when the row is made, so a click after the
        // model has gone does nothing.
        if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
            requests->requestEditStudio();
    });
    layout->addWidget(m_studioRow);

    // New rows start unselected, full width and with a count of 0, so the kept state is applied
    // again.
    setSelected(m_selected);
    setCompact(m_compact);
    updateBadges();
    // Rows made again after the window was laid out are reached by Tab where they are drawn, not after the page.
    takeTabPlace(m_rowsBox);
}

void CreateToolsSection::updateBadges()
{
    if (!m_model)
        return;
    const std::vector<PendingGeneration> &pending = m_model->savedWork().pendingGenerations();
    // Rows without a creation kind, such as Home, get 0 and so show no badge.
    for (auto &[tool, row] : m_rows)
        row->setRunning(runningCount(tool, pending));
}

void CreateToolsSection::setSelected(std::optional<AppTool> tool)
{
    // Kept even when no row matches, so that a destination whose row appears in a later rebuild is
    // shown selected then. With no tool the comparison fails for each row, which clears the
    // selection; the Studio's row is not touched.
    m_selected = tool;
    for (auto &[rowTool, row] : m_rows)
        row->setSelected(tool == rowTool);
}

// Does not return early on an equal value, because rebuildRows() passes the current one to bring
// new rows into line.
void CreateToolsSection::setCompact(bool compact)
{
    m_compact = compact;
    m_heading->setCompact(compact);
    for (SidePanelRow *row : rows())
        row->setCompact(compact);
}

std::vector<SidePanelRow *> CreateToolsSection::rows() const
{
    std::vector<SidePanelRow *> found;
    for (const auto &[tool, row] : m_rows)
        found.push_back(row);
    if (m_studioRow)
        found.push_back(m_studioRow);
    return found;
}

// Null when the destination has no row, for instance a creation kind that is not enabled. The
// Studio's row is not searched.
SidePanelRow *CreateToolsSection::row(AppTool tool) const
{
    for (const auto &[rowTool, row] : m_rows) {
        if (rowTool == tool)
            return row;
    }
    return nullptr;
}

} // namespace tessary
