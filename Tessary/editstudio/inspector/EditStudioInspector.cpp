/*
 * Keeps the inspector's tabs and pages in step with the document's selection. Changes of selection
 * or recipe lead to sync, which compares the new target and tab list with the stored ones and,
 * where either differs, discards the pages, updates the top and shows the current tab. Choosing a
 * tab skips that comparison and goes straight to showCurrent, which makes a page on first need and
 * keeps it by tab id. The pages share one InspectorBindings object.
 */
#include "Tessary/editstudio/inspector/EditStudioInspector.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/AdjustTab.h"
#include "Tessary/editstudio/inspector/AnimationTab.h"
#include "Tessary/editstudio/inspector/ClipAudioTab.h"
#include "Tessary/editstudio/inspector/EffectTab.h"
#include "Tessary/editstudio/inspector/ProjectTab.h"
#include "Tessary/editstudio/inspector/SpeedTab.h"
#include "Tessary/editstudio/inspector/StickerTab.h"
#include "Tessary/editstudio/inspector/TextTab.h"
#include "Tessary/editstudio/inspector/TransitionTab.h"
#include "Tessary/editstudio/inspector/VisualTab.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tessary::editstudio {

namespace {

constexpr int kHeadingHeight = 36;
// Used by both the heading row and the page holder, so that the heading lines up with the controls
// below it.
constexpr int kSideMargin = 14;
constexpr int kBottomMargin = 20;

} // namespace

// The bindings object is a child of the inspector and is created before any page, since the pages
// receive a reference to it.
EditStudioInspector::EditStudioInspector(editlab::EditLabDocument &document, QWidget *parent,
                                         std::shared_ptr<Defaults> defaults)
    : QWidget(parent)
    , m_document(&document)
    , m_defaults(std::move(defaults))
    , m_bindings(new InspectorBindings(document, this))
{
    setObjectName(QStringLiteral("studio.inspector"));
    QVBoxLayout *column = studioPaneColumn(this);
    QWidget *inside = column->parentWidget();

    m_top = new QWidget(inside);
    m_top->setObjectName(QStringLiteral("studio.inspector.top"));
    auto *topRow = new QVBoxLayout(m_top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    column->addWidget(m_top);
    column->addWidget(studioHairline(inside));

    m_scroll = makeVerticalScrollArea(inside);
    m_scroll->setObjectName(QStringLiteral("studio.inspector.scroll"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(kSideMargin, 0, kSideMargin, kBottomMargin);
    holderColumn->setSpacing(0);
    m_pages = new QStackedWidget(holder);
    m_pages->setObjectName(QStringLiteral("studio.inspector.pages"));
    holderColumn->addWidget(m_pages);
    // Takes up the spare height, so a short page stays at the top of the scroll area.
    holderColumn->addStretch(1);
    m_scroll->setWidget(holder);
    // The pane's own ground shows through (the scroll area would fill its content with the window's).
    holder->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Both signals are needed because the tab list is worked out from the recipe as well as from
    // the selection: an edit can change the tabs while the same item stays selected.
    connect(&document, &editlab::EditLabDocument::selectionChanged, this, &EditStudioInspector::sync);
    connect(&document, &editlab::EditLabDocument::recipeChanged, this, &EditStudioInspector::sync);
    // Must come last: it fills m_top and m_pages and moves the scroll bar, so all three have to
    // exist. It also gives the pane its first page without waiting for a signal.
    sync();
}

QString EditStudioInspector::currentTab() const
{
    return editlab::ops::currentInspectorTab(m_tabs, m_chosen);
}

void EditStudioInspector::chooseTab(const QString &tab)
{
    // The wish is stored as given, even if the present item does not offer that tab. The row is
    // then set from currentTab(), which resolves the wish against the offered tabs.
    m_chosen = tab;
    if (m_tabRow)
        m_tabRow->setSelected(currentTab());
    showCurrent();
}

QWidget *EditStudioInspector::currentPage() const
{
    return m_pages->currentWidget();
}

void EditStudioInspector::sync()
{
    if (!m_document)
        return;
    const EditLabSelection target = m_document->selection();
    const QList<editlab::ops::InspectorTab> tabs = editlab::ops::inspectorTabs(target, m_document->recipe());
    // Leaves the pages alone when an edit changes neither the target nor the tabs, so a control in
    // use is not destroyed by its own edit. The first call always gets past this, because m_target
    // is still empty.
    if (m_target == target && tabs == m_tabs)
        return;
    // Has to be worked out before m_tabs is overwritten below.
    const bool sameTabs = tabs == m_tabs;
    m_target = target;
    m_tabs = tabs;
    // Another item: its pages are made afresh.
    for (QWidget *page : std::as_const(m_pageOf)) {
        // removeWidget only takes the page out of the stack and does not delete it. Deletion is
        // deferred because this may run inside a signal set off by a control on that very page,
        // which must survive until its handler returns.
        m_pages->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    // The map would otherwise hand showCurrent a page that is about to be deleted.
    m_pageOf.clear();
    // The count test covers the first call with an empty tab list: it equals the initial m_tabs,
    // yet the top has not been built. With the same tabs and a built top, only the selected tab is
    // set again.
    if (!sameTabs || !m_top->layout()->count())
        rebuildTop();
    else if (m_tabRow)
        m_tabRow->setSelected(currentTab());
    showCurrent();
}

void EditStudioInspector::rebuildTop()
{
    QLayout *layout = m_top->layout();
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately:
    // the item at once, the widget later, as a tab row may still be delivering its signal.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both are cleared first and just one is set again below. Callers rely on a null m_tabRow to
    // tell that the heading is shown.
    m_tabRow = nullptr;
    m_heading = nullptr;
    if (m_tabs.size() >= 2) {
        std::vector<StudioTabItem> items;
        for (const editlab::ops::InspectorTab &tab : std::as_const(m_tabs))
            items.push_back(StudioTabItem{tab.id, tab.title, QString()});
        auto *holder = new QWidget(m_top);
        auto *row = new QVBoxLayout(holder);
        row->setContentsMargins(0, 2, 0, 0);
        m_tabRow = new StudioTabs(std::move(items), holder);
        m_tabRow->setObjectName(QStringLiteral("studio.inspector.tabs"));
        // Selected before the signal is connected, so showing a fallback tab here cannot overwrite
        // the tab the person chose.
        m_tabRow->setSelected(currentTab());
        connect(m_tabRow, &StudioTabs::selectedChanged, this,
                [this](const QVariant &value) { chooseTab(value.toString()); });
        row->addWidget(m_tabRow);
        layout->addWidget(holder);
        return;
    }
    auto *holder = new QWidget(m_top);
    holder->setFixedHeight(kHeadingHeight);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    // An empty tab list still gets a heading row, with no text, so the top keeps its height.
    m_heading = new StudioLabel(m_tabs.isEmpty() ? QString() : m_tabs.front().title, uiFont(12.5, QFont::DemiBold),
                                StudioColor::accentCoral, holder);
    m_heading->setObjectName(QStringLiteral("studio.inspector.heading"));
    row->addWidget(m_heading);
    row->addStretch(1);
    layout->addWidget(holder);
}

void EditStudioInspector::showCurrent()
{
    if (!m_document || !m_target)
        return;
    const QString tab = currentTab();
    // value() gives null for a tab without a page yet. Moving between "video" and "audio" on one
    // item therefore makes each page once and then reuses it.
    QWidget *page = m_pageOf.value(tab);
    if (!page) {
        page = makePage(tab, *m_target);
        page->setObjectName(QStringLiteral("studio.inspector.page.") + tab);
        m_pageOf.insert(tab, page);
        // Pages are made without a parent; adding them to the stack gives them one.
        m_pages->addWidget(page);
    }
    m_pages->setCurrentWidget(page);
    // The pages share one scroll area, so the position left by the previous page is reset.
    m_scroll->verticalScrollBar()->setValue(0);
}

// Matches the tab id together with the item's kind, because each page reads its index against a
// particular list: "audio" with a cue gives a ClipAudioTab, while "text" with a segment falls
// through to the placeholder. A new tab needs its branch above that fallback.
QWidget *EditStudioInspector::makePage(const QString &tab, const EditLabSelection &item)
{
    using Kind = EditLabSelection::Kind;
    if (tab == u"video" && (item.kind() == Kind::segment || item.kind() == Kind::layer))
        return new VisualTab(*m_document, *m_bindings, item);
    if (tab == u"project")
        return new ProjectTab(*m_document, *m_bindings);
    if (tab == u"effect" && item.kind() == Kind::effect)
        return new EffectTab(*m_document, *m_bindings, item.index());
    if (tab == u"transition" && item.kind() == Kind::transition)
        return new TransitionTab(*m_document, *m_bindings, item.index());
    if (tab == u"audio" && (item.kind() == Kind::segment || item.kind() == Kind::layer || item.kind() == Kind::cue))
        return new ClipAudioTab(*m_document, *m_bindings, item);
    if (tab == u"speed" && (item.kind() == Kind::segment || item.kind() == Kind::layer || item.kind() == Kind::cue))
        return new SpeedTab(*m_document, *m_bindings, item);
    if (tab == u"animation" &&
        (item.kind() == Kind::segment || item.kind() == Kind::layer || item.kind() == Kind::overlay))
        return new AnimationTab(*m_document, *m_bindings, item);
    if (tab == u"adjust" &&
        (item.kind() == Kind::segment || item.kind() == Kind::layer || item.kind() == Kind::adjustment))
        return new AdjustTab(*m_document, *m_bindings, item);
    if (tab == u"text" && item.kind() == Kind::overlay)
        return new TextTab(*m_document, *m_bindings, item.index(), m_defaults);
    if (tab == u"sticker" && item.kind() == Kind::overlay)
        return new StickerTab(*m_document, *m_bindings, item.index());
    if (tab == u"music" && item.kind() == Kind::music)
        return new MusicTab(*m_document, *m_bindings);
    // Each tab's page; those still to come show their title.
    const auto titled = std::find_if(m_tabs.begin(), m_tabs.end(),
                                     [&](const editlab::ops::InspectorTab &offered) { return offered.id == tab; });
    // The title comes from the offered tabs; an id not among them, as with an empty list, gets the
    // fixed text.
    return studioPlaceholderPage(titled != m_tabs.end() ? titled->title : QStringLiteral("Draft settings"),
                                 QMargins(0, 24, 0, 0));
}

} // namespace tessary::editstudio
