/*
 * Draws the capsule and the language rows by hand and runs the panel that opens above the capsule.
 * Opening the panel, typing in the search and a change of language while it is open rebuild the
 * rows from the program's language list and the search text. A click on a row goes through select,
 * which closes the panel and hands the language id to the apply function. The new language then
 * comes back as a signal or a LanguageChange event, and retranslate renews the texts, the reading
 * direction and the size.
 */
#include "Tessary/create/welcome/WelcomeLanguageButton.h"

#include "Tessary/create/welcome/SignInField.h"
#include "Tessary/create/welcome/WelcomeGlass.h"
#include "Tessary/create/welcome/WelcomeRules.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr QSize kPanelSize(270, 340);
const QColor kWhite(Qt::white);

// When no listed language matches the interface language, its bare id stands in for the name, so
// the capsule is not left empty.
QString nameOf(const std::optional<AppLanguageChoice> &choice)
{
    return choice ? choice->native : AppLanguage::current();
}

// The capsule: globe, the language's own name, the up-down chevron, on glass.
class LanguageCapsule final : public QAbstractButton {
public:
    explicit LanguageCapsule(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("welcome.languageButton"));
        setCursor(Qt::PointingHandCursor);
        setFont(uiFont(12.5, QFont::Medium));
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // The width adds up the pieces that paintEvent lays out: margin 12, globe 14, gap 7, text, gap
    // 7, chevron 8, margin 12. A text 50 px wide gives 110 × 32. Change both methods together, or
    // the text and the chevron no longer fit the capsule.
    [[nodiscard]] QSize sizeHint() const override
    {
        const int text = QFontMetrics(font()).horizontalAdvance(this->text());
        return {12 + 14 + 7 + text + 7 + 8 + 12, 32};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        WelcomeGlass::paint(painter, WelcomeGlass::shapeIn(rect(), WelcomeGlass::kCapsule), 0.25, 0.14);
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // Laid out left to right, then mirrored for a right-to-left language.
        QRect globe(12, (height() - 14) / 2, 14, 14);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap. The
        // globe covers 12 to 25, so the text starts at 25 + 1 + 7 = 33.
        QRect label(globe.right() + 1 + 7, 0, textWidth, height());
        QRect chevron(label.right() + 1 + 7, (height() - 12) / 2, 8, 12);
        if (rightToLeft) {
            // In a capsule 110 px wide the globe moves from x = 12 to x = 84, which leaves the
            // same margin of 12 on the right.
            globe = QStyle::visualRect(Qt::RightToLeft, rect(), globe);
            label = QStyle::visualRect(Qt::RightToLeft, rect(), label);
            chevron = QStyle::visualRect(Qt::RightToLeft, rect(), chevron);
        }
        symbolIcon(QStringLiteral("globe"), kWhite).paint(&painter, globe);
        painter.setPen(kWhite);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
        painter.setOpacity(0.7);
        // The two chevrons share the 8 × 12 box, one in the upper 6 px and one in the lower 6 px.
        const QRect up(chevron.x(), chevron.y(), 8, 6);
        const QRect down(chevron.x(), chevron.y() + 6, 8, 6);
        symbolIcon(QStringLiteral("chevron.up"), kWhite).paint(&painter, up);
        symbolIcon(QStringLiteral("chevron.down"), kWhite).paint(&painter, down);
    }
};

// One language of the list: its own name, "· English name" in the secondary colour, a tick for the current one.
class LanguageRow final : public QAbstractButton {
public:
    LanguageRow(AppLanguageChoice choice, bool current, QWidget *parent)
        : QAbstractButton(parent)
        , m_choice(std::move(choice))
        , m_current(current)
    {
        // The id in the object name is how setOpen finds the row of the current language again, so
        // the prefix here and the one there have to stay the same.
        setObjectName(QStringLiteral("welcome.language.") + m_choice.id);
        setFixedHeight(30);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_choice.native + QStringLiteral(" · ") + m_choice.english);
        // Set for the row by itself, so a row in a right-to-left language is mirrored even while
        // the interface reads left to right.
        setLayoutDirection(isRightToLeftLanguage(m_choice.id) ? Qt::RightToLeft : Qt::LeftToRight);
        setAttribute(Qt::WA_Hover);
    }

    [[nodiscard]] const AppLanguageChoice &choice() const { return m_choice; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            painter.fillRect(rect(), withOpacity(kWhite, 0.06));
        const QRect inner = rect().adjusted(12, 0, -12, 0);
        const QFont nativeFont = uiFont(13);
        const QFont englishFont = uiFont(11);
        const int nativeWidth = QFontMetrics(nativeFont).horizontalAdvance(m_choice.native);
        const QString english = QStringLiteral("· ") + m_choice.english;
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        QRect nativeBox(inner.x(), 0, nativeWidth, height());
        // The 20 px kept free at the end hold the tick (11), 1 px after it and a gap of 8. In a
        // row 270 px wide the inner width is 246, so a name of 60 px leaves the English name 246 -
        // 60 - 8 - 20 = 158 px, beyond which it is elided.
        QRect englishBox(nativeBox.right() + 1 + 8, 0, inner.width() - nativeWidth - 8 - 20, height());
        QRect tick(inner.right() - 11, (height() - 11) / 2, 11, 11);
        if (rightToLeft) {
            nativeBox = QStyle::visualRect(Qt::RightToLeft, rect(), nativeBox);
            englishBox = QStyle::visualRect(Qt::RightToLeft, rect(), englishBox);
            tick = QStyle::visualRect(Qt::RightToLeft, rect(), tick);
        }
        const Qt::Alignment align = Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        painter.setFont(nativeFont);
        painter.setPen(kWhite);
        painter.drawText(nativeBox, align, m_choice.native);
        painter.setFont(englishFont);
        painter.setPen(secondaryColor(ColorScheme::dark));
        painter.drawText(englishBox, align, QFontMetrics(englishFont).elidedText(english, Qt::ElideRight,
                                                 englishBox.width()));
        if (m_current)
            symbolIcon(QStringLiteral("checkmark"), namedColor(NamedColor::appAccent, ColorScheme::dark))
                .paint(&painter, tick);
    }

private:
    AppLanguageChoice m_choice;
    bool m_current;
};

} // namespace

// The initialisers rely on the order in which the class declares its members: the scroll area
// needs the panel, and the rows' layout needs the rows' widget. The search field starts without a
// parent and goes into its frame through addContent, while setWidget passes the rows to the scroll
// area.
WelcomeLanguageButton::WelcomeLanguageButton(QWidget *parent, Apply apply)
    : QWidget(parent)
    , m_apply(std::move(apply))
    , m_panel(new WelcomeGlass(14, 0.35, 0.14, this))
    , m_search(new QLineEdit)
    , m_scroll(new QScrollArea(m_panel))
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_capsule(new LanguageCapsule(this))
{
    setObjectName(QStringLiteral("WelcomeLanguageButton"));
    scrollWithContent(*m_scroll);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!m_apply)
        m_apply = [](const QString &id) { AppLanguage::apply(id, true); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A hidden widget takes no room in a layout, so the picker is as small as its capsule while
    // the panel is closed and grows by the panel's 340 px and the spacing of 8 when it opens.
    column->addWidget(m_panel, 0, Qt::AlignRight);
    column->addWidget(m_capsule, 0, Qt::AlignRight);

    m_panel->setObjectName(QStringLiteral("welcome.languagePanel"));
    m_panel->setFixedSize(kPanelSize);
    m_panel->hide();
    auto *panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    auto *field = new SignInField(m_panel);
    m_search->setObjectName(QStringLiteral("welcome.languageSearch"));
    field->addContent(m_search);
    auto *fieldBox = new QVBoxLayout;
    fieldBox->setContentsMargins(10, 10, 10, 10);
    fieldBox->addWidget(field);
    panelColumn->addLayout(fieldBox);
    auto *hairline = new QWidget(m_panel);
    hairline->setFixedHeight(1);
    hairline->setAttribute(Qt::WA_StyledBackground);
    hairline->setStyleSheet(QStringLiteral("background: %1;").arg(withOpacity(kWhite, 0.1).name(QColor::HexArgb)));
    panelColumn->addWidget(hairline);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    m_scroll->setWidget(m_rows);
    panelColumn->addWidget(m_scroll, 1);

    connect(m_capsule, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    connect(m_search, &QLineEdit::textChanged, this, &WelcomeLanguageButton::rebuildList);
    // The filter sits on the search field, which has the focus after opening, and on the panel,
    // which receives the key presses its other children leave unhandled. Escape therefore closes
    // the list from either place.
    m_search->installEventFilter(this);
    m_panel->installEventFilter(this);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &WelcomeLanguageButton::retranslate);
    retranslate();
}

QWidget *WelcomeLanguageButton::panel() const
{
    return m_panel;
}

QString WelcomeLanguageButton::query() const
{
    return m_search->text();
}

void WelcomeLanguageButton::setQuery(const QString &query)
{
    m_search->setText(query);
}

// Does nothing when the state stays the same, so openChanged is sent for real changes alone. It
// goes out last, when the panel is already shown or hidden and the size adjusted, because a
// listener may place the picker by its new size.
void WelcomeLanguageButton::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_panel->setVisible(open);
    if (open) {
        rebuildList();
        m_search->setFocus(Qt::OtherFocusReason);
        // The current language's row in the middle of the list, once the list is laid out.
        QTimer::singleShot(0, this, [this] {
            const auto current = currentLanguageChoice(m_listed, AppLanguage::current());
            if (!current)
                return;
            if (QWidget *row = m_rows->findChild<QWidget *>(QStringLiteral("welcome.language.") + current->id))
                m_scroll->ensureWidgetVisible(row, 0, m_scroll->viewport()->height() / 2);
        });
    }
    adjustSize();
    emit openChanged(open);
}

// The panel closes before the language is applied, so the retranslate that follows a switch finds
// it closed and does not build the rows again.
void WelcomeLanguageButton::select(const AppLanguageChoice &choice)
{
    setOpen(false);
    m_search->clear();
    m_apply(choice.id);
}

// Builds the list from nothing each time. Deleting a layout item does not delete its widget, so
// both are deleted; the stretch at the end has no widget, and deleting null does nothing.
void WelcomeLanguageButton::rebuildList()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<AppLanguageChoice> all = AppLanguage::choices();
    m_listed = filteredLanguageChoices(all, m_search->text());
    // Looked up in the full list, not in the filtered one. With "pt" and "pt-BR" on offer and
    // "pt-BR" in use, a query that finds just "pt" would otherwise tick it through the prefix
    // match.
    const auto current = currentLanguageChoice(all, AppLanguage::current());
    for (const AppLanguageChoice &choice : m_listed) {
        auto *row = new LanguageRow(choice, current && current->id == choice.id, m_rows);
        connect(row, &QAbstractButton::clicked, this, [this, choice] { select(choice); });
        m_rowsLayout->addWidget(row);
    }
    // Takes up the spare height, so a few search results stay at the top at their fixed height
    // instead of spreading out.
    m_rowsLayout->addStretch(1);
}

// Runs once from the constructor, then on languageChanged and on a LanguageChange event. It can
// run twice for one switch without harm, since it sets everything anew from the current language.
void WelcomeLanguageButton::retranslate()
{
    const auto current = currentLanguageChoice(AppLanguage::choices(), AppLanguage::current());
    m_capsule->setText(nameOf(current));
    m_capsule->setAccessibleName(current ? current->native + QStringLiteral(" · ") + current->english
                                         : AppLanguage::current());
    // paintEvent reads this direction to decide whether to mirror the globe, the text and the
    // chevron.
    m_capsule->setLayoutDirection(isRightToLeftLanguage(AppLanguage::current()) ? Qt::RightToLeft : Qt::LeftToRight);
    m_capsule->updateGeometry();
    m_search->setPlaceholderText(AppLanguage::localized(QStringLiteral("Search languages")));
    m_search->setAccessibleName(m_search->placeholderText());
    // A closed panel needs no new rows, because setOpen builds them on opening.
    if (m_open)
        rebuildList();
    adjustSize();
}

void WelcomeLanguageButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Escape is swallowed while the panel is open, so it does not also reach the window around the
// picker. With the panel closed it passes on like other keys.
bool WelcomeLanguageButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_open) {
        setOpen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessary
