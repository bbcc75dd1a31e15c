/*
 * Shows a searchable list of models and tools grouped by provider, and turns a click into a change
 * of the selected source. Model signals and typing in the search field both end in rebuild, which
 * asks modelPickerGroups for the current groups, updates the footer and replaces the row buttons
 * when the groups differ. A click goes through choose, which either selects a model or leads to
 * the provider manager, and asks for the popover to be closed through closeRequested. The model
 * and its runs hold the selection; what is kept here is the last list drawn, for comparison.
 */
#include "Tessary/create/studio/ModelPickerPopover.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/DotPixmap.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/HoverPaintedButton.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The outer size is fixed, and heightFor derives the width of the hint text from kWidth.
constexpr int kWidth = 430;
constexpr int kHeight = 510;

// Green or red, 7 logical pixels wide, drawn at the widget's pixel ratio. The empty row's vertical
// centring repeats the 7, so the two must change together.
QPixmap statusDot(bool connected, const QWidget *widget)
{
    return dotPixmap(7, namedColor(connected ? NamedColor::systemGreen : NamedColor::systemRed, colorSchemeOf(widget)),
        widget->devicePixelRatioF());
}

// One row: the selection mark, the title and the second line (an empty row: its dot, wording and chevron).
class PickerRow final : public HoverPaintedButton {
public:
    PickerRow(ModelPickerRow row, QWidget *parent)
        : HoverPaintedButton(parent)
        , m_row(std::move(row))
    {
        // The parameter was moved into m_row above, so everything from here on reads m_row.
        setObjectName(QStringLiteral("ModelPickerPopover.row"));
        setText(m_row.title);
        setAccessibleName(m_row.title);
        setAccessibleDescription(m_row.hint);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(heightFor(m_row));
    }
    [[nodiscard]] const ModelPickerRow &row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = colorSchemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = primaryColor(scheme);
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        // Selection wins over hover and focus: a selected row keeps the 0.055 tint under the
        // pointer, any other row gets 0.035 while hovered or focused.
        if (m_row.selected || hasFocus() || underMouse()) {
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()), 9, 9);
            painter.fillPath(back, withOpacity(primary, m_row.selected ? 0.055 : 0.035));
        }
        // An empty row has no selection mark and no hint, so its painting ends in this branch. The
        // text starts at 24, clear of the dot at 9 to 16, and stops 24 short of the right edge,
        // where the chevron takes 12 with 9 to spare.
        if (m_row.which == ModelPickerRow::Case::empty) {
            painter.drawPixmap(QPointF(9, (height() - 7) / 2.0), statusDot(m_row.connected, this));
            painter.setFont(uiFont(12));
            painter.setPen(secondaryColor(scheme));
            painter.drawText(QRect(24, 0, width() - 48, height()), int(Qt::AlignLeft | Qt::AlignVCenter), m_row.title);
            symbolIcon(QStringLiteral("chevron.forward"), tertiaryColor(scheme)).paint(&painter, QRect(width() - 21, (height() - 12) / 2, 12, 12));
            return;
        }
        const QRectF mark(9, 9, 16, 16);
        painter.setPen(QPen(m_row.selected ? accent : withOpacity(primary, 0.22), 1.25));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        if (m_row.selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(mark.adjusted(4, 4, -4, -4));
        }
        // The text column starts after the mark: 9 of margin, 16 of mark and 10 of gap make 35.
        // With the 17 kept free on the right, that is the 52 heightFor subtracts.
        const int left = 9 + 16 + 10;
        painter.setPen(primary);
        painter.setFont(uiFont(12.5, QFont::DemiBold));
        const QFontMetrics titleMetrics(painter.font());
        painter.drawText(QRect(left, 8, width() - left - 17, titleMetrics.height()), int(Qt::AlignLeft | Qt::AlignTop),
            titleMetrics.elidedText(m_row.title, Qt::ElideRight, width() - left - 17));
        if (!m_row.hint.isEmpty()) {
            painter.setPen(secondaryColor(scheme));
            painter.setFont(uiFont(11));
            // The 19 is the 8 above, 3 between and 8 below that heightFor added, so the rectangle
            // is left with just the height of the hint's lines.
            painter.drawText(QRect(left, 8 + titleMetrics.height() + 3, width() - left - 17, height() - titleMetrics.height() - 19),
                int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), m_row.hint);
        }
    }

private:
    // Runs once per button, before any layout, so it works from kWidth and not from the row's real
    // width. Fonts, paddings and gaps have to match those in paintEvent, or text is cut off or
    // leaves a hole.
    static int heightFor(const ModelPickerRow &row)
    {
        if (row.which == ModelPickerRow::Case::empty)
            return 38;
        const int title = QFontMetrics(uiFont(12.5, QFont::DemiBold)).height();
        if (row.hint.isEmpty())
            return 8 + title + 8;
        const QFontMetrics hint(uiFont(11));
        // The wrapping width is 430 less the list's side margins (28) and the row's own insets
        // (52), which gives 350. A long hint is capped at two lines.
        const int lines = std::min(2, int(hint.boundingRect(QRect(0, 0, kWidth - 28 - 52, 1000), Qt::TextWordWrap, row.hint).height() / std::max(1, hint.lineSpacing())));
        // With a title 16 high and two hint lines of 14, the row is 8 + 16 + 3 + 28 + 8 = 63 high.
        return 8 + title + 3 + std::max(1, lines) * hint.lineSpacing() + 8;
    }

    // A copy that stays as it was at construction, like the height computed from it. Changed data
    // therefore needs a new button, which is what rebuild makes.
    ModelPickerRow m_row;
};

} // namespace

ModelPickerPopover::ModelPickerPopover(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("ModelPickerPopover"));
    setFixedSize(kWidth, kHeight);
    const ColorScheme scheme = colorSchemeOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchBar = new QWidget(this);
    searchBar->setObjectName(QStringLiteral("ModelPickerPopover.searchBar"));
    searchBar->setFixedHeight(40);
    // The dot in the object name is escaped because a bare dot has its own meaning in a style
    // sheet selector. HexArgb keeps the alpha; the default colour name would drop it and paint the
    // bar opaque.
    searchBar->setStyleSheet(QStringLiteral("QWidget#ModelPickerPopover\\.searchBar { background: %1; border-radius: 11px; }")
                                 .arg(withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb)));
    auto *searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(10, 0, 10, 0);
    searchRow->setSpacing(7);
    auto *glass = new QLabel(searchBar);
    glass->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), SymbolTone::secondary).pixmap(13, 13));
    searchRow->addWidget(glass);
    m_search = new QLineEdit(searchBar);
    m_search->setObjectName(QStringLiteral("ModelPickerPopover.search"));
    m_search->setFrame(false);
    m_search->setFont(uiFont(13));
    m_search->setPlaceholderText(text(QStringLiteral("Search models and tools")));
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    searchRow->addWidget(m_search, 1);
    auto *searchHolder = new QVBoxLayout;
    searchHolder->setContentsMargins(12, 12, 12, 12);
    searchHolder->addWidget(searchBar);
    column->addLayout(searchHolder);
    const auto rule = [this, scheme] {
        auto *line = new QWidget(this);
        line->setFixedHeight(1);
        // A plain child widget does not paint its palette's window colour unless it fills its
        // background.
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, withOpacity(primaryColor(scheme), 0.09));
        line->setPalette(palette);
        return line;
    };
    column->addWidget(rule());

    auto *scroll = makeVerticalScrollArea(this);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_groupsColumn = new QVBoxLayout(m_list);
    m_groupsColumn->setContentsMargins(14, 14, 14, 14);
    m_groupsColumn->setSpacing(18);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    column->addWidget(rule());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(13, 13, 13, 13);
    footer->setSpacing(8);
    m_dot = new QLabel(this);
    footer->addWidget(m_dot);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("ModelPickerPopover.count"));
    m_count->setFont(uiFont(11.5));
    footer->addWidget(m_count);
    footer->addStretch(1);
    auto *manage = new QToolButton(this);
    manage->setObjectName(QStringLiteral("ModelPickerPopover.manage"));
    manage->setAutoRaise(true);
    manage->setFont(uiFont(12, QFont::DemiBold));
    manage->setText(text(QStringLiteral("Manage services")));
    QPalette ink = manage->palette();
    ink.setColor(QPalette::ButtonText, namedColor(NamedColor::appAccent, scheme));
    manage->setPalette(ink);
    connect(manage, &QToolButton::clicked, this, [this] {
        Q_EMIT closeRequested();
        if (m_model) {
            if (ShellRequests *shell = ShellRequests::of(*m_model))
                shell->setShowingProviderManager(true);
        }
    });
    m_manage = manage;
    footer->addWidget(manage);
    column->addLayout(footer);

    // Typing rebuilds at once, while the model's signals below go through scheduleRebuild.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(&model, &AppModel::providersChanged, this, [this] { scheduleRebuild(); });
    connect(&model, &AppModel::connectionStatusChanged, this, [this] { scheduleRebuild(); });
    connect(&model, &AppModel::generationChanged, this, [this] { scheduleRebuild(); });
    connect(&model, &AppModel::configurationChanged, this, [this] { scheduleRebuild(); });
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, [this] { scheduleRebuild(); });
    // Has to come after the search field, dot, count label and list column exist, since rebuild
    // uses all four without checking them.
    rebuild();
    m_search->setFocus();
}

QString ModelPickerPopover::text(const QString &key) const
{
    // Without a model the key itself is shown, which is the English wording.
    return m_model ? m_model->localized(key) : key;
}

QList<QAbstractButton *> ModelPickerPopover::rows() const
{
    return m_rowButtons;
}

void ModelPickerPopover::scheduleRebuild()
{
    m_queuedRebuild.schedule();
}

// Brings footer and list up to date with the model and the search text. Without runs it returns
// early and leaves what is already shown.
void ModelPickerPopover::rebuild()
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs)
        return;
    const ComposerTexts texts = [this](const QString &key) { return text(key); };
    std::vector<ModelPickerGroup> groups = modelPickerGroups(*runs, m_search->text(), texts);
    // The dot stands for the selected provider alone, whereas the text beside it counts over the
    // providers. Both are updated before the comparison below, so they stay current even when the
    // list is kept.
    m_footerConnected = runs->isSelectedProviderConnected();
    m_dot->setPixmap(statusDot(m_footerConnected, this));
    // Two passes fill the two placeholders: the first occurrence gets the connected count, what
    // remains gets the total, so 2 of 5 reads "2/5 services connected". A localized text has to
    // name them in that order.
    QString count = text(QStringLiteral("%lld/%lld services connected"));
    if (const qsizetype first = count.indexOf(QLatin1String("%lld")); first >= 0)
        count.replace(first, 4, QString::number(connectedProviderCount(*runs)));
    m_count->setText(count.replace(QLatin1String("%lld"), QString::number(m_model->providers().size())));
    // Unchanged groups keep their buttons, and with them keyboard focus and hover. The count test
    // lets the first run through: m_groups starts out empty and would equal an empty result, but
    // once built the column holds at least its stretch.
    if (groups == m_groups && m_groupsColumn->count() > 0)
        return;
    m_groups = std::move(groups);
    // Cleared before the widgets go, so that rows() does not hand out buttons awaiting deletion.
    m_rowButtons.clear();
    while (QLayoutItem *item = m_groupsColumn->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the two are released separately.
        // The stretch item has no widget. deleteLater leaves a button alive until control is back
        // in the event loop, in case its own click is still being handled.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const ColorScheme scheme = colorSchemeOf(this);
    for (const ModelPickerGroup &group : m_groups) {
        auto *box = new QWidget(m_list);
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(7);
        auto *heading = new QLabel(group.providerName, box);
        heading->setFont(uiFont(11, QFont::DemiBold));
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(scheme));
        heading->setPalette(palette);
        rows->addWidget(heading);
        for (const ModelPickerRow &row : group.rows) {
            auto *button = new PickerRow(row, box);
            // The click handler holds its own copies because m_groups is replaced by a later
            // rebuild. The rows are left out, as choose needs just the provider from the group.
            const ModelPickerGroup groupCopy{group.providerID, group.providerName, {}};
            connect(button, &QAbstractButton::clicked, this, [this, groupCopy, row] { choose(groupCopy, row); });
            rows->addWidget(button);
            m_rowButtons.append(button);
        }
        m_groupsColumn->addWidget(box);
    }
    // Takes up the spare height, so a short list sits at the top.
    m_groupsColumn->addStretch(1);
}

// Acts on a clicked row: an empty row selects the provider and opens the manager, any other
// selects the row's tool and model. The selection is made before closeRequested in both cases.
void ModelPickerPopover::choose(const ModelPickerGroup &group, const ModelPickerRow &row)
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    if (row.which == ModelPickerRow::Case::empty) {
        // The provider becomes the selected one (connecting it when needed); the manager opens to set it up.
        if (ProviderConnections *connections = ProviderConnections::of(model))
            connections->selectProvider(group.providerID);
        Q_EMIT closeRequested();
        if (ShellRequests *shell = ShellRequests::of(model))
            shell->setShowingProviderManager(true);
        return;
    }
    if (GenerationRuns *runs = GenerationRuns::of(model))
        runs->selectSource(group.providerID, row.toolName, row.model);
    Q_EMIT closeRequested();
}

} // namespace tessary
