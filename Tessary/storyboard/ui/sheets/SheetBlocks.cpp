/*
 * Builds the small widgets the sheets are put together from: rounded surfaces, a spinner,
 * captioned fields, a segmented picker, a source picker and a reference chip. Callers push state
 * in through setters, which are quiet, and hear of a person's edits and choices through signals.
 * The two pickers store a value and derive what they show from it in a private refresh(), while
 * the rules for sources and references are asked of sourcePickerMenu() and referenceOpening().
 * Widgets that paint themselves look their colours up during the paint, so a repaint is enough to
 * follow a change of appearance; colours kept in a palette have to be set again instead.
 */
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedMark.h"
#include "Tessary/ui/PaintedWidget.h"
#include "Tessary/ui/PopoverAccessibility.h"
#include "Tessary/ui/Symbols.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSheets, "tessary.sheets")

namespace tessary {

namespace {

// Reads the appearance at the moment of the call. Call it while painting or from inside a
// surface's fill function; a colour stored from it would stay that of the old appearance.
QColor primaryAt(qreal opacity)
{
    return withOpacity(primaryColor(currentColorScheme()), opacity);
}

void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // The widget's whole palette is copied and one role replaced, so the other roles keep their
    // colours.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QLabel *captionLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(AppLanguage::localized(caption), parent);
    label->setFont(uiFont(10, QFont::DemiBold));
    setTextColor(label, QPalette::WindowText, secondaryColor(currentColorScheme()));
    // The label is the context object of the connection, so the connection ends with the label and
    // the captured pointer is not used after it is gone.
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, label,
        [label](ColorScheme now) { setTextColor(label, QPalette::WindowText, secondaryColor(now)); });
    return label;
}

// The icon is asked for at the device's pixel ratio, so on a screen of ratio 2 a 16 by 16 mark can
// come from 32 by 32 pixels and stays sharp. The target rectangle is rounded to whole logical
// pixels.
void paintSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    painter.drawPixmap(rect.toRect(), symbolIcon(name, color).pixmap(rect.size().toSize(), painter.device()->devicePixelRatioF()));
}

// The editor of a field on a rounded fill draws no ground of its own and its text in the named colours of the
// appearance shown. The roles are set anew on each change of appearance: a window region with a style sheet of
// its own keeps the palette its widgets had when first drawn, so inherited colours would stay those of then.
void followFieldColours(QWidget *editor)
{
    followColorScheme(editor, [editor](ColorScheme now) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, primaryColor(now));
        palette.setColor(QPalette::PlaceholderText, secondaryColor(now));
        editor->setPalette(palette);
    });
}

// A plain field on a rounded fill: the frame paints the fill, the field inside draws only text.
template<typename Field>
SheetSurface *fieldSurface(Field *field, qreal radius, qreal opacity, const QMargins &padding, QWidget *parent)
{
    // The layout makes the surface the parent of the field, so the surface owns it from here on.
    // The opacity is captured by value because the fill runs at later paints, long after this call
    // has returned.
    auto *surface = new SheetSurface(radius, parent);
    surface->setFill([opacity] { return primaryAt(opacity); });
    auto *layout = new QHBoxLayout(surface);
    layout->setContentsMargins(padding);
    layout->addWidget(field);
    // This exists on QFrame's descendants, such as QPlainTextEdit, but not on QLineEdit, which is
    // why LabeledTextField puts its surface together by hand.
    field->setFrameShape(QFrame::NoFrame);
    field->setAutoFillBackground(false);
    followFieldColours(field);
    return surface;
}

} // namespace

// --- SheetSurface

SheetSurface::SheetSurface(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

// An empty function takes the fill away again; the same holds for the outline. With neither set,
// paintEvent() draws nothing and whatever lies behind the surface shows.
void SheetSurface::setFill(std::function<QColor()> fill)
{
    m_fill = std::move(fill);
    update();
}

void SheetSurface::setOutline(std::function<QColor()> outline)
{
    m_outline = std::move(outline);
    update();
}

void SheetSurface::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void SheetSurface::paintEvent(QPaintEvent *)
{
    if (!m_fill && !m_outline)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 px wide straddles its path, so the path is moved in by half a pixel to keep the
    // stroke inside the widget. At 100 by 38 the shape runs from 0.5 to 99.5 and from 0.5 to 37.5,
    // and the stroke fills exactly the outermost pixels.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_outline ? QPen(m_outline(), 1) : Qt::NoPen);
    painter.setBrush(m_fill ? QBrush(m_fill()) : Qt::NoBrush);
    painter.drawRoundedRect(shape, m_radius, m_radius);
}

// --- SheetSpinner

SheetSpinner::SheetSpinner(Size size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_spinner(this)
{
    // sizeHint() depends on m_size, which the initialiser list has set by now: a mini spinner is
    // fixed at 10 by 10 here.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SheetSpinner::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    update();
}

QSize SheetSpinner::sizeHint() const
{
    const int side = m_size == Size::mini ? 10 : 14;
    return QSize(side, side);
}

void SheetSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a tint the colour is looked up at each paint and follows the appearance; a tint that
    // was set stays as given.
    m_spinner.paint(painter, QRectF(rect()), m_tint.value_or(secondaryColor(currentColorScheme())));
}

// The animation's activity is tied to visibility here and in hideEvent(), so owners just show or
// hide the widget and need no separate start or stop.
void SheetSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spinner.setActive(true);
}

void SheetSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner.setActive(false);
}

// --- RemoveBadge

RemoveBadge::RemoveBadge(int size, int symbolSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_symbolSize(symbolSize)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(AppLanguage::localized(QStringLiteral("Remove")));
}

void RemoveBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, 0.72));
    painter.drawEllipse(QRectF(rect()));
    // The cross drawn as two bold strokes: a glyph this small loses its weight when scaled.
    const QRectF mark(QPointF((m_size - m_symbolSize) / 2.0, (m_size - m_symbolSize) / 2.0),
        QSizeF(m_symbolSize, m_symbolSize));
    // The stroke grows with the mark but has a floor of 1.4 px, which applies to marks under 6.3
    // px. The chip's badge, 16 px with a 7 px mark, starts its cross 4.5 px in and draws it about
    // 1.56 px thick.
    painter.setPen(QPen(Qt::white, std::max(1.4, m_symbolSize / 4.5), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(mark.topLeft(), mark.bottomRight());
    painter.drawLine(mark.topRight(), mark.bottomLeft());
}

// --- LabeledTextField

LabeledTextField::LabeledTextField(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(captionLabel(caption, this));
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(caption);
    m_field->setAccessibleName(caption);
    m_field->setFont(uiFont(12));
    m_field->setFrame(false);
    auto *surface = new SheetSurface(10, this);
    surface->setFill([] { return primaryAt(0.05); });
    surface->setFixedHeight(38);
    auto *inner = new QHBoxLayout(surface);
    inner->setContentsMargins(11, 0, 11, 0);
    inner->addWidget(m_field);
    followFieldColours(m_field);
    // Drawn through a region's style sheet a line edit fills its panel whatever its palette says; this one has none.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    layout->addWidget(surface);
    // Relays what the line edit announces. Since setText() silences the line edit itself, a text
    // set by the program does not come through here.
    connect(m_field, &QLineEdit::textChanged, this, &LabeledTextField::textChanged);
}

QString LabeledTextField::text() const
{
    return m_field->text();
}

void LabeledTextField::setText(const QString &text)
{
    // Setting the text of a line edit moves its cursor to the end, even for an equal text.
    // Returning early lets a caller hand back what was just typed without disturbing the typing.
    if (m_field->text() == text)
        return;
    // Holds back the line edit's signals until the function returns, so code connected directly to
    // field() hears nothing of this change either.
    const QSignalBlocker quiet(m_field);
    m_field->setText(text);
}

// --- LabeledTextEditor

LabeledTextEditor::LabeledTextEditor(const QString &caption, int height, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(captionLabel(caption, this));
    auto *editor = new SentTextField(kMaxPromptLength, this);
    m_editor = editor;
    m_editor->setFont(uiFont(12));
    // Tab moves on to the next control of the sheet instead of putting a tab character into the
    // text.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(AppLanguage::localized(caption));
    auto *surface = fieldSurface(m_editor, 10, 0.05, QMargins(9, 9, 9, 9), this);
    surface->setFixedHeight(height);
    layout->addWidget(surface);
    m_count = new SentTextCount(editor, kMaxPromptLength, [](const QString &english) { return AppLanguage::localized(english); },
        QStringLiteral("The text is too long: %1 of %2 characters."), this);
    layout->addWidget(m_count);
    // The editor's own signal carries no text, so the whole text is read out anew for each change
    // and passed on.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textChanged(m_editor->toPlainText()); });
}

QString LabeledTextEditor::text() const
{
    return m_editor->toPlainText();
}

void LabeledTextEditor::setText(const QString &text)
{
    if (m_editor->toPlainText() == text)
        return;
    {
        // The inner block ends the silence right after the text is replaced, so the refresh below
        // runs with the editor's signals flowing again.
        const QSignalBlocker quiet(m_editor);
        m_editor->setPlainText(text);
    }
    // The editor announced nothing while it was blocked, so the count is told by hand. Without
    // this, the count and holds() could still speak of the previous text.
    m_count->refresh();
}

bool LabeledTextEditor::holds() const
{
    return m_count->holds();
}

// --- SheetSection

QString sheetText(const char *english)
{
    return AppLanguage::localized(QString::fromUtf8(english));
}

QLabel *sheetLabel(const QFont &font, QWidget *parent, bool secondary)
{
    auto *label = new QLabel(parent);
    // Left to itself a QLabel guesses whether its text is rich text. Fixing the format shows names
    // and messages with angle brackets in them as they are written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Picks a palette role rather than a colour, so the label takes its colour from whatever
    // palette is in force and needs no connection like the one in captionLabel().
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

CachedImageView *referencePicture(const std::optional<QUrl> &url, int height, QWidget *parent)
{
    auto *picture = new CachedImageView(640, parent);
    picture->setFixedHeight(height);
    picture->setContentMode(ImageContentMode::fill);
    picture->setPlaceholderColor(QColor(0, 0, 0, 87));
    picture->setURL(url);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

// The alpha is captured by value because the painting function outlives this call. It has to lie
// within 0 to 255: 0 leaves the ground clear, 255 is solid black.
QWidget *previewGround(int alpha, QWidget *parent)
{
    return new PaintedWidget(
        [alpha](QPainter &painter, const QWidget &ground) { painter.fillRect(ground.rect(), QColor(0, 0, 0, alpha)); },
        parent);
}

// Adding the content to the layout makes the section its parent, so the content is destroyed along
// with the section.
SheetSection::SheetSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(11);
    m_title = new QLabel(AppLanguage::localized(title), this);
    m_title->setFont(uiFont(12, QFont::DemiBold));
    layout->addWidget(m_title);
    layout->addWidget(content);
}

// --- SheetSegmentedPicker

namespace {

// One segment of SheetSegmentedPicker. It draws its raised ground only while checked and leaves
// the track behind it to the picker. Its checked state is kept right by the picker's refresh(),
// not by an exclusive group.
class SegmentButton final : public QAbstractButton {
public:
    explicit SegmentButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFont(uiFont(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // Ten pixels of room on either side of the text: a title 46 px wide asks for 66. When the
        // layout gives less, painting elides the title to the width less 8 px.
        return QSize(fontMetrics().horizontalAdvance(text()) + 20, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            // Raised off the track: a lighter field in the dark, white in the light.
            painter.setBrush(namedColor(currentColorScheme() == ColorScheme::dark ? NamedColor::appFieldRaised : NamedColor::appCard,
                currentColorScheme()));
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
        painter.setPen(isChecked() ? primaryColor(currentColorScheme()) : secondaryColor(currentColorScheme()));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8);
        painter.drawText(rect(), Qt::AlignCenter, shown);
    }
};

} // namespace

SheetSegmentedPicker::SheetSegmentedPicker(const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(AppLanguage::localized(accessibleName));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFixedHeight(24);
}

// Replaces the segments but keeps m_value, so the same choice is raised again if one of the new
// segments has it. m_buttons and m_segments have to stay parallel, as refresh() pairs them by
// index.
void SheetSegmentedPicker::setSegments(const std::vector<Segment> &segments)
{
    for (QAbstractButton *button : m_buttons)
        delete button;
    m_buttons.clear();
    m_segments = segments;
    for (const Segment &segment : segments) {
        auto *button = new SegmentButton(this);
        button->setText(segment.title);
        button->setAccessibleName(segment.title);
        layout()->addWidget(button);
        // A checkable button flips its own state before clicked is sent, so pressing the chosen
        // segment would leave it unchecked; refresh() raises it again, and picked is not emitted
        // because the value is the same. For another segment m_value is set before the signal, so
        // a listener that reads value() gets the new one.
        connect(button, &QAbstractButton::clicked, this, [this, value = segment.value] {
            const bool changed = value != m_value;
            m_value = value;
            refresh();
            if (changed)
                Q_EMIT picked(value);
        });
        m_buttons.push_back(button);
    }
    refresh();
}

// Quiet: picked is reserved for presses on a segment.
void SheetSegmentedPicker::setValue(const QString &value)
{
    m_value = value;
    refresh();
}

void SheetSegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primaryAt(0.06));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void SheetSegmentedPicker::refresh()
{
    // Checking by value means that two segments with the same value are both raised. setChecked()
    // does not emit clicked, so this does not run the handler from setSegments() again.
    for (size_t index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->setChecked(m_segments[index].value == m_value);
    update();
}

// --- StoryboardSourcePicker

StoryboardSourcePicker::StoryboardSourcePicker(const QString &title, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_symbol(symbol)
{
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse() test
    // in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(AppLanguage::localized(title));
    followMenuButton(this);
    connect(this, &QAbstractButton::clicked, this, &StoryboardSourcePicker::openMenu);
    // Fills the menu model before any sources arrive, so a new picker starts disabled with its
    // summary in place.
    refresh();
}

void StoryboardSourcePicker::setSources(std::vector<GenerationSourceOption> sources)
{
    m_sources = std::move(sources);
    refresh();
}

void StoryboardSourcePicker::setSelection(const QString &selection)
{
    m_selection = selection;
    refresh();
}

// Has to follow each change of m_sources or m_selection, since the menu, the tool tip, the enabled
// state and the painted summary come from the model made here. The setters may be called in either
// order: a selection whose source is not there yet is kept, the first source is shown meanwhile,
// and the right one appears once the sources include it.
void StoryboardSourcePicker::refresh()
{
    m_menuModel = sourcePickerMenu(m_sources, m_selection);
    setEnabled(m_menuModel.enabled);
    setToolTip(m_menuModel.summary);
    update();
}

QMenu *StoryboardSourcePicker::buildMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    // An action group is exclusive by default, so the check marks behave like radio buttons across
    // the sections. The group belongs to the menu and goes with it.
    auto *group = new QActionGroup(menu);
    for (const SourcePickerMenu::Section &section : m_menuModel.sections) {
        menu->addSection(section.providerName);
        for (const SourcePickerMenu::Row &row : section.rows) {
            QAction *action = menu->addAction(row.label);
            action->setCheckable(true);
            action->setChecked(row.checked);
            // The id travels with the action; openMenu() reads it back from the triggered action,
            // so labels need not be unique.
            action->setData(row.id);
            group->addAction(action);
        }
    }
    return menu;
}

void StoryboardSourcePicker::openMenu()
{
    if (!m_menuModel.enabled)
        return;
    QMenu *menu = buildMenu(this);
    // A new menu is built for each opening, so a closed one must go, or they would pile up as
    // children of the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The choice is not compared with the old selection. If m_selection matches no source, the
    // first row is shown checked, and choosing that row makes its id the real selection and
    // announces it. The model is refreshed before the signal, so listeners find the picker up to
    // date.
    connect(menu, &QMenu::triggered, this, [this](QAction *action) {
        m_selection = action->data().toString();
        refresh();
        Q_EMIT selectionChanged(m_selection);
    });
    showButtonMenu(this, menu);
}

QSize StoryboardSourcePicker::sizeHint() const
{
    return QSize(280, 46);
}

void StoryboardSourcePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primaryAt(underMouse() && isEnabled() ? 0.08 : 0.055));
    painter.drawRoundedRect(QRectF(rect()), 11, 11);

    const int left = 12;
    const QRectF symbolRect(left, (height() - 16) / 2.0, 16, 16);
    paintSymbol(painter, m_symbol, symbolRect, namedColor(NamedColor::appCoral, currentColorScheme()));
    const QRectF chevron(width() - 12 - 8, (height() - 10) / 2.0, 8, 10);
    paintSymbol(painter, QStringLiteral("chevron.up.chevron.down"), chevron, secondaryColor(currentColorScheme()));

    // The text takes what is left between the two symbols, 10 px clear of each. At a width of 280
    // the symbol ends at 28 and the chevron starts at 260, so the text starts at 38 and is 212 px
    // wide.
    const int textLeft = int(symbolRect.right()) + 10;
    const int textWidth = int(chevron.left()) - 10 - textLeft;
    const QFont titleFont = uiFont(10, QFont::DemiBold);
    const QFont summaryFont = uiFont(11, QFont::DemiBold);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int summaryHeight = QFontMetrics(summaryFont).height();
    // Centres the two lines as one block, with the 2 px gap between them counted in.
    const int top = (height() - titleHeight - 2 - summaryHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(secondaryColor(currentColorScheme()));
    painter.drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(AppLanguage::localized(m_title), Qt::ElideRight, textWidth));
    painter.setFont(summaryFont);
    painter.setPen(isEnabled() ? primaryColor(currentColorScheme()) : secondaryColor(currentColorScheme()));
    painter.drawText(QRect(textLeft, top + titleHeight + 2, textWidth, summaryHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(summaryFont).elidedText(m_menuModel.summary, Qt::ElideRight, textWidth));
}

// --- StoryboardReferenceChip

namespace {

constexpr int kChipHeight = 52;
// How far the remove badge stands out over the chip's top and right edges. The outer margins
// reserve this room and resizeEvent() uses it to place the badge, so the two have to agree, or the
// widget's edge would cut the badge off.
constexpr int kBadgeOverlap = 4;

// The chip's face: the rounded ground; its row of thumbnail and caption lies in its layout.
class ReferenceChipFace final : public QAbstractButton {
public:
    explicit ReferenceChipFace(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(156, kChipHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(primaryAt(underMouse() ? 0.08 : 0.05));
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
    }
};

// The 40 px tile of a clip or a sound.
class SymbolTile final : public PaintedMark {
public:
    SymbolTile(ReferenceThumbnail kind, QWidget *parent)
        : PaintedMark(QSize(40, 40), parent)
        , m_kind(kind)
    {
    }

protected:
    void paintMark(QPainter &painter) override
    {
        const QColor coral = namedColor(NamedColor::appCoral, currentColorScheme());
        const bool video = m_kind == ReferenceThumbnail::video;
        painter.setBrush(video ? withOpacity(Qt::black, 0.5) : withOpacity(coral, 0.12));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // Centres the 16 px mark in the 40 px tile: (40 - 16) / 2 = 12.
        const QRectF mark(12, 12, 16, 16);
        paintSymbol(painter, video ? QStringLiteral("play.fill") : QStringLiteral("waveform"), mark,
            video ? withOpacity(Qt::white, 0.8) : coral);
    }

private:
    ReferenceThumbnail m_kind;
};

} // namespace

// The preview is given the top-level window of the widget it opens over, or no window when there
// is no such widget.
StoryboardReferenceChip::Openers StoryboardReferenceChip::Openers::program()
{
    return {[](const QUrl &url) { QDesktopServices::openUrl(url); },
        [](const QString &path, QWidget *over) { MediaPreviewDialog::show(path, over ? over->window() : nullptr); }};
}

// referenceOpening() decides and this acts on it. An opener left empty is skipped, yet the way is
// still returned, so the result tells what was decided and not that something opened. For a
// refusal the log gets just the scheme, not the whole address.
ReferenceOpening::Way StoryboardReferenceChip::openReferenceURL(const QUrl &url, QWidget *over, const Openers &openers)
{
    const ReferenceOpening opening = referenceOpening(url);
    switch (opening.way) {
    case ReferenceOpening::Way::browser:
        if (openers.openBrowser)
            openers.openBrowser(url);
        break;
    case ReferenceOpening::Way::preview:
        if (openers.showPreview)
            openers.showPreview(opening.path, over);
        break;
    case ReferenceOpening::Way::refused:
        // The address may come from a server: never hand it to whatever the desktop would run for it.
        qCInfo(lcSheets) << "A reference that is neither a web address nor a local picture, clip or sound was not opened:"
                         << url.scheme();
        break;
    }
    return opening.way;
}

StoryboardReferenceChip::StoryboardReferenceChip(ReferenceAsset reference, QWidget *parent, Openers openers)
    : QWidget(parent)
    , m_reference(std::move(reference))
    , m_openers(std::move(openers))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, kBadgeOverlap, kBadgeOverlap, 0);
    m_chip = new ReferenceChipFace(this);
    m_chip->setToolTip(AppLanguage::localized(QStringLiteral("Open preview")));
    m_chip->setFixedHeight(kChipHeight);
    // The row at its widest: margin 6, thumbnail 40, gap 8, caption 96 and margin 6 make 156.
    m_chip->setMaximumWidth(156);
    outer->addWidget(m_chip);

    auto *row = new QHBoxLayout(m_chip);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    const ReferenceThumbnail kind = referenceThumbnail(m_reference.role);
    // Only this branch sets m_picture; for a clip or a sound picture() returns null.
    if (kind == ReferenceThumbnail::picture) {
        m_picture = new CachedImageView(640, m_chip);
        m_picture->setFixedSize(40, 40);
        m_picture->setContentMode(ImageContentMode::fill);
        // The picture, like the two labels below, lets presses through, so they land on the chip's
        // button, whose click opens the file.
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *spinner = new SheetSpinner(SheetSpinner::Size::mini);
        auto *placeholder = new QWidget;
        auto *centre = new QHBoxLayout(placeholder);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
        m_picture->setPlaceholder(placeholder);
        m_picture->setURL(m_reference.url);
        row->addWidget(m_picture);
    } else {
        row->addWidget(new SymbolTile(kind, m_chip));
    }
    auto *caption = new QVBoxLayout;
    caption->setSpacing(2);
    m_caption = new QLabel(rawValue(m_reference.role), m_chip);
    m_caption->setFont(uiFont(10, QFont::DemiBold));
    m_file = new QLabel(m_chip);
    m_file->setFont(uiFont(10));
    setTextColor(m_file, QPalette::WindowText, secondaryColor(currentColorScheme()));
    const QString name = referenceFileCaption(m_reference.url);
    // Measured with the label's own font, so the font has to be set before this line; the 96 px
    // match the maximum width set below.
    m_file->setText(m_file->fontMetrics().elidedText(name, Qt::ElideRight, 96));
    // Keeps the whole name next to the shortened one; fileText() reads it from here.
    m_file->setToolTip(name);
    for (QLabel *label : {m_caption, m_file}) {
        label->setMaximumWidth(96);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->addWidget(label);
    }
    m_caption->setText(m_caption->fontMetrics().elidedText(m_caption->text(), Qt::ElideRight, 96));
    row->addLayout(caption);

    m_remove = new RemoveBadge(16, 7, this);
    // Badge and chip are siblings that overlap, so the badge has to be on top to be seen whole and
    // to receive the presses in the shared corner.
    m_remove->raise();
    connect(m_chip, &QAbstractButton::clicked, this,
        [this] { openReferenceURL(m_reference.url, this, m_openers); });
    // The chip just passes the wish on; taking the reference away is up to the listener.
    connect(m_remove, &QAbstractButton::clicked, this, &StoryboardReferenceChip::removeRequested);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Returns the role's title as shown, which may be elided, whereas fileText() gives the full file
// name.
QString StoryboardReferenceChip::captionText() const
{
    return m_caption->text();
}

QString StoryboardReferenceChip::fileText() const
{
    return m_file->toolTip();
}

// The badge is in no layout and is placed by hand, after the layout has set the chip for the new
// size. With the chip at (0, 4) and 156 px wide, right() is 155, so the 16 px badge goes to x =
// 155 + 1 + 4 - 16 = 144 and y = 0, flush with the widget's top right corner.
void StoryboardReferenceChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect chip = m_chip->geometry();
    m_remove->move(chip.right() + 1 + kBadgeOverlap - m_remove->width(), chip.top() - kBadgeOverlap);
}

} // namespace tessary
