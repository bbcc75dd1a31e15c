/*
 * Draws the browser beside a chat and turns clicks, drags, typed addresses and menu commands into
 * calls on the ChatBrowser, which holds the tabs, the selection, the open and expanded state and
 * the stored width. The widgets do not update themselves after such a call: ChatBrowser's signals
 * lead back to the refresh functions, which read its state anew. The panel follows one tab at a
 * time, m_shownTab, and the bar, the line under the address and the page area show that tab. Tab
 * views are lent to the page stack and have to be taken out before the panel goes.
 */
#include "Tessary/browser/ChatBrowserPanel.h"

#include "Tessary/browser/BrowserDownloadRow.h"
#include "Tessary/browser/BrowserTab.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TileButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tessary {

namespace {

// The two limits can't both hold in a host narrower than 680. The panel's minimum then wins, and
// the chat gets what is left.
constexpr double kSmallestPanel = 320;
constexpr double kKeptForChat = 360;

// Looks up a text in the app's language. Inside widgets that have a text() of their own, such as
// the tab chips, it must be called as tessary::text, since the member hides it.
QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// A line without a color as yet: retranslate() finds the dividers by this shared object name and
// colors them for the current scheme.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("ChatBrowserPanel.divider"));
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

ToolbarGlyphButton *glyph(const char *symbol, const char *name, QWidget *parent)
{
    auto *button = new ToolbarGlyphButton(QString::fromLatin1(symbol), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// One tab of the strip: the model's mark, the title, the close control; a click, Space or Return selects the tab.
class TabChip final : public TileButton {
public:
    // `number` counts the tabs from 1 in the strip's order: two blank tabs are told apart by it.
    TabChip(ChatBrowser &browser, BrowserTab &tab, int number, QWidget *parent)
        : TileButton(parent), m_browser(&browser), m_tab(&tab), m_number(number)
    {
        setObjectName(QStringLiteral("ChatBrowserPanel.tab"));
        setFixedHeight(26);
        setMaximumWidth(180);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(9, 0, 5, 0);
        row->setSpacing(6);
        m_mark = new QLabel(this);
        m_mark->setToolTip(tessary::text("The chat model's tab: no cookies, sites you allowed"));
        row->addWidget(m_mark);
        m_title = new QLabel(this);
        m_title->setFont(uiFont(12));
        m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(m_title, 1);
        m_close = new QToolButton(this);
        m_close->setObjectName(QStringLiteral("ChatBrowserPanel.closeTab"));
        m_close->setAutoRaise(true);
        m_close->setIconSize(QSize(8, 8));
        m_close->setToolTip(tessary::text("Close tab"));
        m_close->setAccessibleName(tessary::text("Close tab"));
        QObject::connect(m_close, &QToolButton::clicked, this, [this] {
            if (m_browser && m_tab)
                m_browser->close(m_tab);
        });
        row->addWidget(m_close);
        // The chip is the connection's context, so the connection ends with the chip when the
        // strip is rebuilt while the tab lives on.
        QObject::connect(&tab, &BrowserTab::stateChanged, this, [this] { refresh(); });
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_browser && m_tab)
                m_browser->select(m_tab->id());
        });
        refresh();
    }

    void refresh()
    {
        if (!m_tab || !m_browser)
            return;
        const ColorScheme scheme = Appearance::instance().colorScheme();
        m_mark->setVisible(m_tab->forModel());
        m_mark->setPixmap(symbolIcon(QStringLiteral("sparkles"), namedColor(NamedColor::appCoral, scheme)).pixmap(12, 12));
        // The title falls back to the address's host and then to "New tab". The loading mark goes
        // on after that choice, so an untitled page of example.org that is loading reads "…
        // example.org".
        QString title = m_tab->title();
        if (title.isEmpty())
            title = m_tab->url().host();
        if (title.isEmpty())
            title = tessary::text("New tab");
        if (m_tab->isLoading())
            title = QString::fromUtf8("… ") + title;
        // The model's tab has 18 pixels less for its title: the mark takes 12 and the row's
        // spacing 6, so 130 becomes 112. The tooltip and the accessible name keep the whole title.
        m_title->setText(m_title->fontMetrics().elidedText(title, Qt::ElideRight, m_tab->forModel() ? 112 : 130));
        m_title->setToolTip(title);
        setAccessibleName(tessary::text("%1, tab %2").arg(title).arg(m_number));
        m_close->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Compared with selectedTab() and not with the selected id, so the tab the browser falls
        // back to is drawn as selected even when that id names no tab.
        const bool selected = m_browser && m_tab && m_browser->selectedTab() == m_tab;
        if (!selected && !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = primaryColor(Appearance::instance().colorScheme());
        painter.setPen(hasFocus() ? QPen(withOpacity(primary, 0.6), 1.5) : QPen(Qt::NoPen));
        painter.setBrush(selected ? withOpacity(primary, 0.09) : QColor(Qt::transparent));
        // Inset by half the width of the 1.5 focus pen, so that the outline isn't cut off at the
        // chip's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
    }

private:
    QPointer<ChatBrowser> m_browser;
    QPointer<BrowserTab> m_tab;
    int m_number;
    QLabel *m_mark;
    QLabel *m_title;
    QToolButton *m_close;
};

} // namespace

// Fits the stored width into the host without changing what is stored, so a wider window gives the
// person's width back. With 520 stored, a host of 1200 gives 520, one of 800 gives 440 (800 -
// 360), and one of 600 gives 320, as the 240 left beside the chat is below the minimum.
double browserPanelWidth(double total, double stored)
{
    return std::min(std::max(kSmallestPanel, total - kKeptForChat), std::max(stored, kSmallestPanel));
}

// The edge is on the panel's left, so a move to the right (positive) narrows the panel. From 520
// in a host of 1200, a move of -100 gives 620, a move of 300 stops at 320, and a move of -500
// stops at 840.
double draggedBrowserPanelWidth(double start, double translation, double total)
{
    return std::min(std::max(kSmallestPanel, start - translation), std::max(kSmallestPanel, total - kKeptForChat));
}

// --- BrowserAddressField

BrowserAddressField::BrowserAddressField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("ChatBrowserPanel.address"));
    setFrame(false);
    setFont(uiFont(12.5));
    setFixedHeight(28);
    setTextMargins(10, 0, 10, 0);
    // Tells typing from text the panel puts in: m_showing is true during showText(), and such a
    // change leaves m_typing alone. Only the first change of a stretch of typing sends
    // typingChanged, because the exchange finds m_typing already true on the later ones.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_showing || std::exchange(m_typing, true))
            return;
        Q_EMIT typingChanged();
    });
    // Typing ends before the focus is given up, so focusOutEvent() finds nothing to end and
    // typingChanged is sent once. It also ends before submitted, because showAddress() turns every
    // address away while m_typing is set, and the address of the load would not appear.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (std::exchange(m_typing, false))
            Q_EMIT typingChanged();
        const QString typed = text();
        clearFocus();
        Q_EMIT submitted(typed);
    });
}

// Shows the tab's address unless the person is typing, so a page that moves on doesn't overwrite a
// half-written address. Equal text is left alone, which keeps the caret and selection through the
// many state changes of one load. In a focused field the new address is selected, so the next key
// replaces it.
void BrowserAddressField::showAddress(const QUrl &url)
{
    if (m_typing)
        return;
    const QString shown = url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
    if (text() == shown)
        return;
    showText(shown);
    if (hasFocus())
        selectAll();
}

// Empties the field for another tab, whatever was being typed. If the field has the focus,
// clearFocus() ends the typing through focusOutEvent(); the last step covers typing that is still
// marked when no focus-out event came. Either way typingChanged is sent at most once.
void BrowserAddressField::startAfresh()
{
    showText(QString());
    clearFocus();
    if (std::exchange(m_typing, false))
        Q_EMIT typingChanged();
}

// Sets the text without it counting as typing. textChanged is sent during setText(), so the flag
// has to be up around that call. The earlier value is put back instead of false, so a call nested
// in another one doesn't lower the flag too soon.
void BrowserAddressField::showText(const QString &shown)
{
    const bool before = std::exchange(m_showing, true);
    setText(shown);
    m_showing = before;
}

// Several callers come here through a zero timer, and the bar may have been hidden by then; a
// hidden field is left without focus.
void BrowserAddressField::focusAndSelectAll()
{
    if (!window() || !isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void BrowserAddressField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Deferred: a click's own handling would place the caret after it.
    QTimer::singleShot(0, this, [self = QPointer<BrowserAddressField>(this)] {
        // The focus may have moved on before the timer fires; the selection is then left alone.
        if (self && self->hasFocus())
            self->selectAll();
    });
}

// Leaving the field ends typing without loading anything. typingChanged lets the line below go
// from what the text would open back to the tab's load error, if it has one.
void BrowserAddressField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (std::exchange(m_typing, false))
        Q_EMIT typingChanged();
}

void BrowserAddressField::mousePressEvent(QMouseEvent *event)
{
    // The first click into the field selects the whole address instead of placing the caret.
    if (!hasFocus()) {
        focusAndSelectAll();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// --- BrowserPanelEdge

BrowserPanelEdge::BrowserPanelEdge(ChatBrowser &browser, QWidget *parent) : QWidget(parent), m_browser(&browser)
{
    setObjectName(QStringLiteral("ChatBrowserPanel.edge"));
    setFixedWidth(7);
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(text("Browser width"));
    setToolTip(text("Drag to resize · double-click for the usual width"));
}

void BrowserPanelEdge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The edge is 7 pixels wide so that it can be grabbed, but only its middle pixel is painted:
    // it starts at 7 / 2 - 0.5 = 3.
    painter.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), namedColor(NamedColor::railLine));
}

void BrowserPanelEdge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates, since the edge itself moves as the panel's width changes and positions
    // relative to it would shift during the drag. The start width stays unset until the mouse has
    // really moved.
    m_pressX = event->globalPosition().x();
    m_startWidth.reset();
}

void BrowserPanelEdge::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressX || !m_browser)
        return;
    const double translation = event->globalPosition().x() - *m_pressX;
    // A move of less than one pixel doesn't start a drag, so a plain click doesn't write a width.
    // Once started, the drag may come back to 0.
    if (!m_startWidth && std::abs(translation) < 1)
        return;
    // Taken once per drag. Each move is worked out from this width and the whole distance since
    // the press, so rounding and the limits don't add up from one move to the next.
    if (!m_startWidth)
        m_startWidth = m_browser->panelWidth();
    m_browser->setPanelWidth(draggedBrowserPanelWidth(*m_startWidth, translation, m_total));
}

void BrowserPanelEdge::mouseReleaseEvent(QMouseEvent *)
{
    m_pressX.reset();
    m_startWidth.reset();
}

// Returns to the usual width. The second press of a double-click arrives here and not in
// mousePressEvent(), and the first release has cleared m_pressX, so moving the mouse with the
// button still down doesn't drag.
void BrowserPanelEdge::mouseDoubleClickEvent(QMouseEvent *)
{
    if (m_browser)
        m_browser->setPanelWidth(kUsualBrowserPanelWidth);
}

// --- BrowserToggle

BrowserToggle::BrowserToggle(ChatBrowser &browser, QWidget *parent) : QWidget(parent), m_browser(&browser)
{
    setObjectName(QStringLiteral("BrowserToggle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = glyph("globe", "BrowserToggle.button", this);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_browser)
            m_browser->toggle();
    });
    // The button follows the browser's state, not its own clicks, so it is also right when the
    // panel is opened or closed from the menu or by the panel's own close button.
    connect(&browser, &ChatBrowser::panelChanged, this, &BrowserToggle::refresh);
    refresh();
}

void BrowserToggle::refresh()
{
    const bool open = m_browser && m_browser->isOpen();
    m_button->setOn(open);
    m_button->setToolTip(open ? text("Hide the browser") : text("Open the browser"));
    m_button->setAccessibleName(open ? text("Hide browser") : text("Show browser"));
}

// --- ChatBrowserPanel

ChatBrowserPanel::ChatBrowserPanel(ChatBrowser &browser, QWidget *parent) : QWidget(parent), m_browser(&browser)
{
    setObjectName(QStringLiteral("ChatBrowserPanel"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_edge = new BrowserPanelEdge(browser, this);
    outer->addWidget(m_edge);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addLayout(column, 1);

    // The tab strip.
    auto *strip = new QWidget(this);
    strip->setFixedHeight(38);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(6, 0, 8, 0);
    stripRow->setSpacing(4);
    auto *scroll = new QScrollArea(strip);
    scrollWithContent(*scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_chips = new QWidget(scroll);
    m_chips->setObjectName(QStringLiteral("ChatBrowserPanel.tabs"));
    m_chipLayout = new QHBoxLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(4);
    // The stretch keeps the chips to the left. It stays the last item: rebuildChips() puts chips
    // in front of it and clears down to this one item.
    m_chipLayout->addStretch(1);
    scroll->setWidget(m_chips);
    stripRow->addWidget(scroll, 1);
    m_newTab = glyph("plus", "ChatBrowserPanel.newTab", strip);
    connect(m_newTab, &QAbstractButton::clicked, this, [this] {
        if (m_browser)
            m_browser->openTab(std::nullopt, true);
    });
    m_expand = glyph("arrow.up.left.and.arrow.down.right", "ChatBrowserPanel.expand", strip);
    connect(m_expand, &QAbstractButton::clicked, this, [this] {
        if (m_browser)
            m_browser->setExpanded(!m_browser->isExpanded());
    });
    m_close = glyph("xmark", "ChatBrowserPanel.close", strip);
    // toggle() would open a closed browser, so the open state is checked first; this button can
    // only close.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_browser && m_browser->isOpen())
            m_browser->toggle();
    });
    for (QWidget *each : {static_cast<QWidget *>(m_newTab), static_cast<QWidget *>(m_expand), static_cast<QWidget *>(m_close)})
        stripRow->addWidget(each);
    column->addWidget(strip);
    column->addWidget(divider(this));

    // The notice while the chat model uses the browser.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("ChatBrowserPanel.modelNotice"));
    m_notice->setAttribute(Qt::WA_StyledBackground);
    m_notice->setFixedHeight(34);
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(10, 0, 8, 0);
    auto *spinner = new QProgressBar(m_notice);
    // An empty range makes the bar show a running animation without a value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(22, 5);
    noticeRow->addWidget(spinner);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setFont(uiFont(12));
    noticeRow->addWidget(m_noticeText, 1);
    m_stop = new TessaryButton(ButtonKind::secondary, m_notice);
    m_stop->setObjectName(QStringLiteral("ChatBrowserPanel.stop"));
    m_stop->setFont(uiFont(13, QFont::Medium));
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_browser)
            m_browser->stop();
    });
    noticeRow->addWidget(m_stop);
    column->addWidget(m_notice);

    // The bar of the selected tab.
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(40);
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(6);
    m_back = glyph("chevron.backward", "ChatBrowserPanel.back", m_bar);
    m_forward = glyph("chevron.forward", "ChatBrowserPanel.forward", m_bar);
    m_reload = glyph("arrow.clockwise", "ChatBrowserPanel.reload", m_bar);
    // The bar's buttons act on m_shownTab, the tab whose state the bar displays, and do nothing
    // once that tab is gone.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_shownTab)
            m_shownTab->goBack();
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        if (m_shownTab)
            m_shownTab->goForward();
    });
    // One button with two tasks: refreshBar() gives it the stop symbol while the tab loads, and
    // the click asks the same question of the tab at that moment.
    connect(m_reload, &QAbstractButton::clicked, this, [this] {
        if (!m_shownTab)
            return;
        if (m_shownTab->isLoading())
            m_shownTab->stopLoading();
        else
            m_shownTab->reload();
    });
    barRow->addWidget(m_back);
    barRow->addWidget(m_forward);
    barRow->addWidget(m_reload);
    auto *fieldHost = new QWidget(m_bar);
    fieldHost->setObjectName(QStringLiteral("ChatBrowserPanel.addressBox"));
    fieldHost->setAttribute(Qt::WA_StyledBackground);
    fieldHost->setFixedHeight(30);
    auto *fieldColumn = new QVBoxLayout(fieldHost);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(0);
    m_address = new BrowserAddressField(fieldHost);
    fieldColumn->addWidget(m_address);
    m_progress = new QProgressBar(fieldHost);
    m_progress->setObjectName(QStringLiteral("ChatBrowserPanel.progress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    fieldColumn->addWidget(m_progress);
    connect(m_address, &BrowserAddressField::submitted, this, &ChatBrowserPanel::openAddressText);
    barRow->addWidget(fieldHost, 1);
    m_openElsewhere = glyph("arrow.up.right.square", "ChatBrowserPanel.openElsewhere", m_bar);
    connect(m_openElsewhere, &QAbstractButton::clicked, this, [this] {
        // Only web pages go to the default browser.
        if (m_shownTab && (m_shownTab->url().scheme() == QLatin1String("https") || m_shownTab->url().scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(m_shownTab->url());
    });
    barRow->addWidget(m_openElsewhere);
    column->addWidget(m_bar);
    m_addressLine = new QLabel(this);
    m_addressLine->setObjectName(QStringLiteral("ChatBrowserPanel.addressLine"));
    m_addressLine->setFont(uiFont(11));
    // This line can carry typed text or a load's error. With the label's automatic format, text
    // that looks like markup would be rendered as such.
    m_addressLine->setTextFormat(Qt::PlainText);
    m_addressLine->setWordWrap(true);
    m_addressLine->setContentsMargins(16, 0, 16, 6);
    m_addressLine->hide();
    column->addWidget(m_addressLine);
    // Both signals are needed. textChanged updates the line at each letter, while the end of
    // typing leaves the text as it is and only typingChanged tells of it. The field's own
    // textChanged handler was connected first, in its constructor, so isTyping() is already true
    // when the first letter gets here.
    connect(m_address, &QLineEdit::textChanged, this, &ChatBrowserPanel::refreshAddressLine);
    connect(m_address, &BrowserAddressField::typingChanged, this, &ChatBrowserPanel::refreshAddressLine);
    column->addWidget(divider(this));

    // The page, the start page over a tab that shows nothing, an empty area without a tab.
    m_pages = new QStackedWidget(this);
    m_startPage = new QWidget(m_pages);
    m_startPage->setObjectName(QStringLiteral("BrowserStartPage"));
    auto *start = new QVBoxLayout(m_startPage);
    start->setSpacing(16);
    start->addStretch(1);
    auto *globe = new QLabel(m_startPage);
    globe->setObjectName(QStringLiteral("BrowserStartPage.globe"));
    start->addWidget(globe, 0, Qt::AlignHCenter);
    m_startHint = new QLabel(m_startPage);
    m_startHint->setFont(uiFont(14));
    start->addWidget(m_startHint, 0, Qt::AlignHCenter);
    auto *recent = new QWidget(m_startPage);
    recent->setFixedWidth(280);
    // The heading is item 0 and stays; refreshPage() removes and adds rows from item 1 on.
    m_recentRows = new QVBoxLayout(recent);
    m_recentRows->setContentsMargins(0, 0, 0, 0);
    m_recentRows->setSpacing(4);
    m_recentHeading = new QLabel(recent);
    m_recentHeading->setFont(uiFont(11, QFont::DemiBold));
    m_recentRows->addWidget(m_recentHeading);
    start->addWidget(recent, 0, Qt::AlignHCenter);
    start->addStretch(2);
    m_pages->addWidget(m_startPage);
    // Shown when there is no tab, and for a tab that has an address but no view.
    m_empty = new QWidget(m_pages);
    m_pages->addWidget(m_empty);
    column->addWidget(m_pages, 1);
    m_downloadSlot = new QVBoxLayout;
    m_downloadSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_downloadSlot);

    // A change of the selection rebuilds the strip as well, because the chips paint the selection
    // and don't listen for it themselves.
    connect(&browser, &ChatBrowser::tabsChanged, this, [this] {
        rebuildChips();
        followSelectedTab();
    });
    connect(&browser, &ChatBrowser::selectionChanged, this, [this] {
        rebuildChips();
        followSelectedTab();
    });
    connect(&browser, &ChatBrowser::panelChanged, this, &ChatBrowserPanel::refreshPanel);
    connect(&browser, &ChatBrowser::panelWidthChanged, this, &ChatBrowserPanel::fitWidth);
    connect(&browser, &ChatBrowser::recentChanged, this, &ChatBrowserPanel::refreshPage);
    connect(&browser, &ChatBrowser::modelStateChanged, this, &ChatBrowserPanel::refreshPanel);
    connect(&browser, &ChatBrowser::downloadsChanged, this, &ChatBrowserPanel::refreshDownloads);
    // The colors are written into style sheets and pixmaps, so a change of scheme needs them made
    // again, which retranslate() does along with the texts.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &ChatBrowserPanel::retranslate);
    if (ShellRequests *requests = browser.shell())
        connect(requests, &ShellRequests::menuCommandChanged, this, &ChatBrowserPanel::takeMenuCommand);
    // The panel's width depends on its host's width, so it listens for the host's resize events in
    // eventFilter().
    if (parent)
        parent->installEventFilter(this);
    // The first fill, as no signal has come yet. refreshPanel() is last because it may show the
    // panel, which by then has its texts, chips and page.
    retranslate();
    rebuildChips();
    followSelectedTab();
    refreshDownloads();
    refreshPanel();
}

ChatBrowserPanel::~ChatBrowserPanel()
{
    // The tabs' views belong to their tabs: they outlive the panel.
    if (m_browser) {
        for (BrowserTab *tab : m_browser->tabs()) {
            // Only views still in this panel's stack are taken out. Without setParent(nullptr)
            // they would stay children of the stack and be deleted with it, leaving their tabs
            // with dangling views.
            if (QWidget *view = tab->view(); view && view->parentWidget() == m_pages) {
                m_pages->removeWidget(view);
                view->setParent(nullptr);
            }
        }
        // Said here because the hide during QWidget's own destruction no longer reaches this
        // class's hideEvent().
        m_browser->setOnScreen(false);
    }
    // A panel that goes while expanded gives the chat its views back. When the whole host is being
    // destroyed some of them may already be gone, hence the check of each pointer.
    for (const QPointer<QWidget> &each : m_hiddenSiblings) {
        if (each)
            each->show();
    }
}

// Loads what was typed into the selected tab. Blank text gives no address and nothing happens.
// From the model's tab the address goes to a tab of the person's instead, and the model's tab
// stays where it is.
void ChatBrowserPanel::openAddressText(const QString &typed)
{
    if (!m_browser)
        return;
    const std::optional<QUrl> url = m_browser->addressFor(typed);
    if (!url)
        return;
    BrowserTab *tab = m_browser->selectedTab();
    if (!tab)
        return;
    if (tab->forModel()) {
        m_browser->openInPersonsTab(*url);
        return;
    }
    // The last load's error and the count of approval reloads belong to the old address. They are
    // cleared before load(), so that nothing the new load sets is wiped.
    tab->setLoadError(std::nullopt);
    tab->setApprovalReloads(0);
    tab->load(*url);
}

// Carries out a browser command of the menu. The checks come before the first take(), so a panel
// that isn't in front leaves the request untouched for another one. A command is taken before its
// own conditions are tested: closing a tab while the panel is closed uses the command up and does
// nothing.
void ChatBrowserPanel::takeMenuCommand()
{
    ShellRequests *requests = m_browser ? m_browser->shell() : nullptr;
    QWidget *screen = parentWidget();
    // Only the browser of the chat screen in front of the active window.
    if (!requests || !requests->menuCommand() || !screen || !screen->isVisible() || !window()->isActiveWindow())
        return;
    if (requests->take(AppCommand::toggleBrowser)) {
        m_browser->toggle();
    } else if (requests->take(AppCommand::newBrowserTab)) {
        m_browser->openTab(std::nullopt, true);
    } else if (requests->take(AppCommand::openLocation)) {
        // Opens the panel only if it is closed. The focus request comes after that and is a count,
        // which refreshBar() answers once a tab is shown.
        if (!m_browser->isOpen())
            m_browser->openTab(std::nullopt, false);
        m_browser->requestAddressFocus();
    } else if (requests->take(AppCommand::closeBrowserTab)) {
        if (BrowserTab *tab = m_browser->isOpen() && m_browser->isOnScreen() ? m_browser->selectedTab() : nullptr)
            m_browser->close(tab);
    } else if (requests->take(AppCommand::reloadPage)) {
        // A blank tab has no page to load again.
        if (BrowserTab *tab = m_browser->isOpen() ? m_browser->selectedTab() : nullptr; tab && !tab->url().isEmpty())
            tab->reload();
    }
}

// Makes the strip anew instead of patching it, because the chips carry their place: when the
// second of three tabs closes, the third has to become number 2. Taking items from the front until
// one is left spares the stretch at the end.
void ChatBrowserPanel::rebuildChips()
{
    while (m_chipLayout->count() > 1) {
        QLayoutItem *item = m_chipLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    if (!m_browser)
        return;
    int place = 0;
    for (BrowserTab *tab : m_browser->tabs()) {
        m_chipLayout->insertWidget(place, new TabChip(*m_browser, *tab, place + 1, m_chips));
        ++place;
    }
}

// Switches the panel to the selected tab, or only refreshes when it is the same one. tabsChanged
// and selectionChanged both lead here, so repeated calls for one tab must not connect it twice or
// wipe what is being typed.
void ChatBrowserPanel::followSelectedTab()
{
    BrowserTab *tab = m_browser ? m_browser->selectedTab() : nullptr;
    if (tab != m_shownTab) {
        // Otherwise a tab left behind would go on refreshing the bar, and coming back to it would
        // add a second connection.
        if (m_shownTab)
            disconnect(m_shownTab, nullptr, this, nullptr);
        m_shownTab = tab;
        // Starts from the address the tab already has, so merely selecting a tab doesn't put its
        // site among the recent ones; only an address reached while the tab is shown does.
        m_shownAddress = tab ? tab->url() : QUrl();
        if (tab) {
            connect(tab, &BrowserTab::stateChanged, this, [this] {
                // An address the shown tab reached may join the recent sites.
                if (m_shownTab && m_browser && m_shownTab->url() != m_shownAddress) {
                    m_shownAddress = m_shownTab->url();
                    if (!m_shownAddress.isEmpty())
                        m_browser->remember(m_shownAddress);
                }
                refreshBar();
                refreshPage();
            });
            // A view is added once and stays in the stack when another tab is selected, so coming
            // back only changes the current widget.
            if (QWidget *view = tab->view(); view && m_pages->indexOf(view) < 0)
                m_pages->addWidget(view);
        }
        // A fresh bar for each tab: what was typed into the last one goes.
        m_address->startAfresh();
        // Only a blank tab of the person's draws the focus, never the model's. It waits for the
        // event loop because the bar may still be hidden here and is shown by refreshBar() below;
        // focusAndSelectAll() ignores a hidden field.
        if (tab && tab->url().isEmpty() && !tab->forModel())
            QTimer::singleShot(0, m_address, [field = QPointer<BrowserAddressField>(m_address)] {
                if (field)
                    field->focusAndSelectAll();
            });
    }
    refreshBar();
    refreshPage();
}

void ChatBrowserPanel::refreshBar()
{
    BrowserTab *tab = m_shownTab;
    m_bar->setVisible(tab != nullptr);
    if (!tab)
        m_addressLine->hide();
    // Named while the bar is hidden too, for the moment it shows.
    setControlName(*m_back, text("Back"));
    setControlName(*m_forward, text("Forward"));
    m_address->setAccessibleName(text("Address"));
    m_reload->setToolTip(tab && tab->isLoading() ? text("Stop") : text("Reload"));
    m_reload->setAccessibleName(m_reload->toolTip());
    if (!tab)
        return;
    m_back->setEnabled(tab->canGoBack());
    m_forward->setEnabled(tab->canGoForward());
    m_reload->setSymbol(tab->isLoading() ? QStringLiteral("xmark") : QStringLiteral("arrow.clockwise"));
    m_reload->setToolTip(tab->isLoading() ? text("Stop") : text("Reload"));
    m_reload->setAccessibleName(m_reload->toolTip());
    m_address->showAddress(tab->url());
    // Called outright, since a load can fail or recover without any change of the field's text.
    refreshAddressLine();
    m_progress->setVisible(tab->isLoading());
    // The tab's progress runs from 0 to 1 and the bar from 0 to 100; 0.456 shows as 46. Values
    // outside that range are brought to its ends.
    m_progress->setValue(int(std::lround(std::clamp(tab->progress(), 0.0, 1.0) * 100)));
    m_openElsewhere->setVisible(!tab->url().isEmpty());
    // Compares the browser's count with the last one answered. Several requests between two
    // refreshes give one focus, and a request made while there was no tab is still open when one
    // appears, because the early return above leaves the count unanswered.
    if (m_browser && m_browser->addressFocusRequest() != m_servedFocusRequest) {
        m_servedFocusRequest = m_browser->addressFocusRequest();
        QTimer::singleShot(0, m_address, [field = QPointer<BrowserAddressField>(m_address)] {
            if (field)
                field->focusAndSelectAll();
        });
    }
}

void ChatBrowserPanel::refreshAddressLine()
{
    // While the person types: what the text opens. Otherwise why the tab's last load failed, if it did.
    std::optional<QString> line;
    bool failure = false;
    // Typing comes before a failure, so an old error doesn't hide what the new text would open. It
    // returns when the typing ends.
    if (m_address->isTyping() && m_browser) {
        line = m_browser->addressLine(m_address->text());
    } else if (m_shownTab && m_shownTab->loadError()) {
        line = m_shownTab->loadError();
        failure = true;
    }
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_addressLine->setStyleSheet(textColorRule(failure ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme)));
    m_addressLine->setText(line.value_or(QString()));
    // An empty line would still take up room through its margins, so the label is hidden, not just
    // cleared.
    m_addressLine->setVisible(line.has_value() && m_shownTab != nullptr);
}

void ChatBrowserPanel::refreshPage()
{
    BrowserTab *tab = m_shownTab;
    if (!tab) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    // An empty address gives the start page; an address without a view gives the empty area, so
    // the recent sites don't show over a tab that is on its way somewhere.
    if (tab->url().isEmpty() || !tab->view()) {
        // The start page: the recent sites as rows.
        while (m_recentRows->count() > 1) {
            QLayoutItem *item = m_recentRows->takeAt(1);
            delete item->widget();
            delete item;
        }
        const QList<QUrl> recent = m_browser ? m_browser->recent() : QList<QUrl>{};
        m_recentHeading->setVisible(!recent.isEmpty() && tab->url().isEmpty());
        if (tab->url().isEmpty()) {
            for (const QUrl &site : recent) {
                auto *row = new TessaryButton(ButtonKind::quiet, m_recentHeading->parentWidget());
                row->setObjectName(QStringLiteral("BrowserStartPage.recent"));
                row->setIcon(symbolIcon(QStringLiteral("clock"), SymbolTone::secondary));
                // Rows are named by host; an address without one is shown whole, so no row is left
                // without a name.
                row->setText(site.host().isEmpty() ? site.toString(QUrl::FullyEncoded) : site.host());
                row->setFont(uiFont(12.5));
                row->setFixedHeight(28);
                // The row keeps the tab it was made for and checks that it still exists. As in
                // openAddressText(), the old error and count go before the load.
                connect(row, &QAbstractButton::clicked, this, [tab = QPointer<BrowserTab>(tab), site] {
                    if (!tab)
                        return;
                    tab->setLoadError(std::nullopt);
                    tab->setApprovalReloads(0);
                    tab->load(site);
                });
                m_recentRows->addWidget(row, 0, Qt::AlignLeft);
            }
        }
        m_pages->setCurrentWidget(tab->url().isEmpty() ? m_startPage : m_empty);
        return;
    }
    m_pages->setCurrentWidget(tab->view());
}

void ChatBrowserPanel::refreshDownloads()
{
    // The row is made anew at each change instead of updated. Deleting null on the first call does
    // nothing, and the pointer is cleared because the function may return before a new row exists.
    delete m_download;
    m_download = nullptr;
    if (!m_browser || m_browser->downloads().empty())
        return;
    // The newest download only.
    m_download = new BrowserDownloadRow(*m_browser, m_browser->downloads().back().id, this);
    m_download->setObjectName(QStringLiteral("ChatBrowserPanel.download"));
    m_downloadSlot->addWidget(m_download);
}

// Brings the notice, the expand button and the panel's visibility in line with the browser.
// fitWidth() is called last and also when the panel closes: hideEvent() doesn't call it, and an
// expanded panel that closes has to give the chat's views back.
void ChatBrowserPanel::refreshPanel()
{
    if (!m_browser)
        return;
    const bool expanded = m_browser->isExpanded();
    m_notice->setVisible(m_browser->modelBusy());
    m_expand->setSymbol(expanded ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                 : QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_expand->setToolTip(expanded ? text("Beside the chat") : text("Expand"));
    m_expand->setAccessibleName(expanded ? text("Browser beside the chat") : text("Expand browser"));
    m_edge->setVisible(!expanded);
    setVisible(m_browser->isOpen());
    fitWidth();
}

// Sets the width for the host's current size and, when expanded, hides the rest of the host. It
// runs at each resize, so hiding and showing happen only when the state changes, which an empty or
// filled m_hiddenSiblings tells.
void ChatBrowserPanel::fitWidth()
{
    QWidget *host = parentWidget();
    if (!host || !m_browser)
        return;
    const double total = host->width();
    m_edge->setTotal(total);
    const bool expanded = m_browser->isOpen() && m_browser->isExpanded();
    // Expanded, the chat's own views give way to the panel.
    if (expanded && m_hiddenSiblings.empty()) {
        for (QWidget *sibling : host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Only views that are visible now are noted, so one the chat had hidden itself stays
            // hidden afterwards. Windows that merely have the host as parent, such as dialogs, are
            // left alone.
            if (sibling != this && sibling->isVisible() && !sibling->isWindow()) {
                m_hiddenSiblings.emplace_back(sibling);
                sibling->hide();
            }
        }
    } else if (!expanded && !m_hiddenSiblings.empty()) {
        for (const QPointer<QWidget> &each : m_hiddenSiblings) {
            if (each)
                each->show();
        }
        m_hiddenSiblings.clear();
    }
    if (expanded) {
        // setFixedWidth() below sets the minimum and maximum alike, so both have to be released
        // before the layout can stretch the panel over the whole host.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        // Fits the stored width to the host without storing the result: 900 stored in a host of
        // 1000 shows as 640.
        setFixedWidth(int(std::lround(browserPanelWidth(total, m_browser->panelWidth()))));
    }
}

bool ChatBrowserPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitWidth();
    // The event is only watched and goes on to the host, which still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Also comes when the chat screen around the panel is shown, as hideEvent() does when it is
// hidden, so the browser's on-screen state covers more than opening and closing the panel.
void ChatBrowserPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_browser)
        m_browser->setOnScreen(true);
    fitWidth();
}

void ChatBrowserPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_browser)
        m_browser->setOnScreen(false);
}

void ChatBrowserPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void ChatBrowserPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appPanel));
}

// Sets the fixed texts and everything whose color depends on the scheme; it runs at the start, on
// a language change and on a change of scheme. Texts that vary with the state are set in the
// refresh functions instead.
void ChatBrowserPanel::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_newTab->setToolTip(text("New tab · Ctrl+T"));
    m_newTab->setAccessibleName(text("New tab"));
    m_close->setToolTip(text("Close the browser"));
    m_close->setAccessibleName(text("Close browser"));
    m_noticeText->setText(text("The model is using the browser"));
    m_stop->setText(text("Stop"));
    // The dot in the object name is escaped, as a style sheet would otherwise read what follows it
    // as a class name. The color is written with its alpha part, without which the faint tint
    // would become a solid fill.
    m_notice->setStyleSheet(QStringLiteral("#ChatBrowserPanel\\.modelNotice { background: %1; }")
                                .arg(withOpacity(namedColor(NamedColor::appCoral, scheme), 0.12).name(QColor::HexArgb)));
    m_address->setPlaceholderText(text("Search or enter an address"));
    m_openElsewhere->setToolTip(text("Open in the default browser"));
    m_openElsewhere->setAccessibleName(text("Open in the default browser"));
    m_startHint->setText(text("Search or enter an address"));
    m_startHint->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_recentHeading->setText(text("Recently opened"));
    m_recentHeading->setStyleSheet(textColorRule(tertiaryColor(scheme)));
    if (auto *globe = m_startPage->findChild<QLabel *>(QStringLiteral("BrowserStartPage.globe")))
        globe->setPixmap(symbolIcon(QStringLiteral("globe"), SymbolTone::secondary).pixmap(30, 30));
    const QString field = withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb);
    // The second rule reaches the address field inside the box and keeps it from painting its own
    // background over the rounded one.
    if (auto *box = findChild<QWidget *>(QStringLiteral("ChatBrowserPanel.addressBox")))
        box->setStyleSheet(QStringLiteral("#ChatBrowserPanel\\.addressBox { background: %1; border-radius: 8px; } "
                                          "QLineEdit { background: transparent; }")
                               .arg(field));
    const QString line = withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb);
    for (QWidget *each : findChildren<QWidget *>(QStringLiteral("ChatBrowserPanel.divider")))
        each->setStyleSheet(QStringLiteral("background: %1;").arg(line));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; } "
                                             "QProgressBar::chunk { background: %1; }")
                                  .arg(namedColor(NamedColor::appCoral, scheme).name(QColor::HexArgb)));
    update();
}

} // namespace tessary
