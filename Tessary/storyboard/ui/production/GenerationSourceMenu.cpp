/*
 * Builds a button that picks a generation source: a painted face with symbol, title and chosen
 * label sits in a popover menu whose rows come from the stored sources. Data enters through
 * setSources, which keeps the list and the key and rewrites the face; the menu's row builder reads
 * the same two members when it runs. A picked row goes through choose, which stores the key first
 * and then emits sourceChosen. The two free functions hold the row and label rules without needing
 * the widget. Colours and symbol pixmaps are redone by restyle.
 */
#include "Tessary/storyboard/ui/production/GenerationSourceMenu.h"

#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kMinimumWidth = 150;
constexpr int kMaximumWidth = 205;
constexpr int kHeight = 45;
constexpr int kPadding = 11;
constexpr int kSpacing = 9;
constexpr int kSymbolSize = 16;
constexpr int kChevronSize = 8;

// The menu's face: its row on the primary colour at 5.5 % in a rounded rectangle of radius 11, its width kept
// between the two bounds whatever the label says.
class SourceMenuFace final : public QWidget {
public:
    using QWidget::QWidget;

    [[nodiscard]] QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        // The width follows the row only inside the bounds: one asking for 120 px gets 150, one
        // asking for 260 gets 205. The height is a floor, so a taller row still fits.
        return QSize(std::clamp(hint.width(), kMinimumWidth, kMaximumWidth), std::max(hint.height(), kHeight));
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return QSize(kMinimumWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryColor(colorSchemeOf(this)), 0.055));
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
    }
};

} // namespace

QList<PopoverMenuItem> generationSourceMenuItems(const std::vector<GenerationSourceOption> &sources,
    const QString &selection, const std::function<QString(const QString &)> &lookup,
    const std::function<void(const QString &key)> &choose)
{
    QList<PopoverMenuItem> items;
    for (const SourcePickerMenu::Section &section : sourcePickerMenu(sources, selection).sections) {
        bool first = true;
        for (const SourcePickerMenu::Row &row : section.rows) {
            PopoverMenuItem item;
            item.title = lookup(row.label);
            // A provider with three sources gets one heading, on its first row, not three.
            if (first)
                item.section = section.providerName;
            first = false;
            item.checked = row.checked;
            // The action holds copies of choose and the key, because row belongs to a temporary
            // menu that is gone once the loop ends. With an empty choose a picked row does
            // nothing.
            item.action = [choose, key = row.id] {
                if (choose)
                    choose(key);
            };
            items.push_back(std::move(item));
        }
    }
    return items;
}

QString generationSourceMenuFace(const std::vector<GenerationSourceOption> &sources, const QString &selection,
    const std::function<QString(const QString &)> &lookup)
{
    const std::optional<GenerationSourceOption> chosen = currentSource(sources, selection);
    return lookup(chosen ? chosen->label : QStringLiteral("Choose model"));
}

GenerationSourceMenu::GenerationSourceMenu(Lookup lookup, QWidget *parent)
    : QWidget(parent)
    , m_lookup(std::move(lookup))
    , m_face(new SourceMenuFace)
    , m_symbol(new QLabel(m_face))
    , m_title(new QLabel(m_face))
    , m_choice(new QLabel(m_face))
    , m_chevron(new QLabel(m_face))
{
    // setSources at the end of this constructor already calls the lookup, and calling an empty
    // std::function throws, so an empty one becomes the identity.
    if (!m_lookup)
        m_lookup = [](const QString &english) { return english; };
    setObjectName(QStringLiteral("generationSourceMenu"));
    auto *row = new QHBoxLayout(m_face);
    row->setContentsMargins(kPadding, 0, kPadding, 0);
    row->setSpacing(kSpacing);
    m_symbol->setFixedSize(kSymbolSize, kSymbolSize);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    m_title->setFont(uiFont(10, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    m_choice->setObjectName(QStringLiteral("generationSourceMenuChoice"));
    m_choice->setFont(uiFont(10, QFont::DemiBold));
    m_choice->setTextFormat(Qt::PlainText);
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_choice);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_chevron->setFixedSize(kChevronSize, kChevronSize + 2);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    m_menu = new PopoverMenu(
        [this] {
            return generationSourceMenuItems(m_sources, m_selection, m_lookup,
                [this](const QString &key) { choose(key); });
        },
        m_face, this);
    m_menu->setObjectName(QStringLiteral("generationSourceMenuButton"));
    m_menu->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_menu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
    // Comes last because setSources writes to m_menu. The empty list makes the face read "Choose
    // model" until sources arrive.
    setSources({}, QString());
}

void GenerationSourceMenu::setTitle(const QString &title, const QString &symbol)
{
    m_title->setText(m_lookup(title));
    m_menu->setAccessibleName(m_title->text());
    m_symbolName = symbol;
    restyle();
}

// Stores the state and refreshes the face without emitting sourceChosen, so an owner can push
// values in without hearing them back.
void GenerationSourceMenu::setSources(std::vector<GenerationSourceOption> sources, const QString &selection)
{
    m_sources = std::move(sources);
    m_selection = selection;
    const QString face = generationSourceMenuFace(m_sources, m_selection, m_lookup);
    // What the widest face leaves for the label: 205 - 22 - 16 - 8 - 18 = 141 px. A longer label
    // is elided to that, and the tool tip keeps the full text.
    const int room = kMaximumWidth - 2 * kPadding - kSymbolSize - kChevronSize - 2 * kSpacing;
    m_choice->setText(m_choice->fontMetrics().elidedText(face, Qt::ElideRight, room));
    m_menu->setToolTip(face);
    m_face->updateGeometry();
    m_menu->updateGeometry();
}

void GenerationSourceMenu::choose(const QString &key)
{
    // The by-value parameter copies m_sources before it is moved back into the member. The new key
    // is stored before the signal, so a slot that reads selection() gets it.
    setSources(m_sources, key);
    Q_EMIT sourceChosen(key);
}

void GenerationSourceMenu::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // restyle changes the palettes of the child labels, not this widget's own, so it does not
    // bring itself back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void GenerationSourceMenu::restyle()
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor secondary = secondaryColor(scheme);
    // The pixmaps are rendered in fixed colours, so a new scheme needs new ones. Until setTitle
    // has named a symbol there is none to render.
    if (!m_symbolName.isEmpty())
        m_symbol->setPixmap(symbolIcon(m_symbolName, namedColor(NamedColor::appCoral, scheme))
                                .pixmap(QSize(kSymbolSize, kSymbolSize), devicePixelRatioF()));
    m_chevron->setPixmap(symbolIcon(QStringLiteral("chevron.up.chevron.down"), secondary)
                             .pixmap(QSize(kChevronSize, kChevronSize + 2), devicePixelRatioF()));
    QPalette titles = m_title->palette();
    titles.setColor(QPalette::WindowText, secondary);
    m_title->setPalette(titles);
    QPalette choice = m_choice->palette();
    choice.setColor(QPalette::WindowText, primaryColor(scheme));
    m_choice->setPalette(choice);
    m_face->update();
}

} // namespace tessary
