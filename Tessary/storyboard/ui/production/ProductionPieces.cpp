/*
 * Builds the labels and small widgets that the production steps share. The heading and the tile
 * store text keys and resolve them in retranslate, once at construction and again on a language
 * change. Colours are set in restyle or read while painting, and both ways are driven by the
 * Appearance signal. Constructors create the labels before the first retranslate and restyle,
 * because those write through the label pointers. Child widgets belong to their Qt parent, while
 * the model is a plain pointer that is not owned.
 */
#include "Tessary/storyboard/ui/production/ProductionPieces.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The tile's outer size is fixed in the header, so more padding only takes room from the texts:
// 168 - 2 × 14 leaves lines of 140 px.
constexpr int kTilePadding = 14;
constexpr int kTileSpacing = 10;
constexpr qreal kTileRadius = 16;
constexpr int kTileSymbol = 24;
constexpr int kPosterSymbol = 34;
constexpr int kHeadingSpacing = 3;

// The configuration's text first, then the application's; the application's alone without a model.
QString lookUp(const AppModel *model, const QString &key)
{
    // This runs again at each language change, so a model that is not null has to stay alive as
    // long as the widget that holds it can receive one.
    return model ? model->localized(key) : applicationText(key, AppLanguage::current());
}

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // QLabel guesses the format by default and would render a text containing tags as rich text;
    // plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

QLabel *stepCardLabel(const QString &text, int size, QFont::Weight weight, QWidget *parent, bool secondary)
{
    // The text is taken as it is, not as a key, and nothing here refreshes it. After a language
    // change the caller has to set it again.
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(uiFont(size, weight));
    // A palette role is resolved when the label paints, so a palette change reaches this label
    // without a restyle step.
    if (secondary)
        made->setForegroundRole(QPalette::PlaceholderText);
    return made;
}

// MARK: StepHeading

StepHeading::StepHeading(AppModel *model, QString eyebrow, QString title, QString subtitle, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_eyebrowKey(std::move(eyebrow))
    , m_titleKey(std::move(title))
    , m_subtitleKey(std::move(subtitle))
{
    setObjectName(QStringLiteral("stepHeading"));
    QFont eyebrowFont = uiFont(10, QFont::Bold);
    // Absolute spacing adds 1.25 px after each letter. With percentage spacing the same number
    // would mean 1.25 percent of the normal advance and crush the letters together.
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.25);
    m_eyebrow = plainLabel(eyebrowFont, this);
    m_eyebrow->setObjectName(QStringLiteral("stepHeadingEyebrow"));
    m_title = plainLabel(uiFont(19, QFont::DemiBold), this);
    m_title->setObjectName(QStringLiteral("stepHeadingTitle"));
    m_subtitle = plainLabel(uiFont(10), this);
    m_subtitle->setObjectName(QStringLiteral("stepHeadingSubtitle"));
    m_subtitle->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kHeadingSpacing);
    layout->addWidget(m_eyebrow);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    retranslate();
    restyle();
    // With `this` as the receiver, Qt drops the connection when the heading is destroyed.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StepHeading::restyle);
}

void StepHeading::retranslate()
{
    // The lookup starts from the stored keys, not from the labels' present texts. Those are
    // already translated and would not serve as keys for the next language.
    m_eyebrow->setText(lookUp(m_model, m_eyebrowKey));
    m_title->setText(lookUp(m_model, m_titleKey));
    m_subtitle->setText(lookUp(m_model, m_subtitleKey));
}

void StepHeading::restyle()
{
    // The scheme is read once per run so that the title and the subtitle are coloured for the same
    // one.
    const ColorScheme colors = currentColorScheme();
    setTextColor(m_eyebrow, withOpacity(StoryboardPalette::coral(), 0.86));
    setTextColor(m_title, primaryColor(colors));
    setTextColor(m_subtitle, secondaryColor(colors));
}

void StepHeading::changeEvent(QEvent *event)
{
    // The base class sees each change event first; only a language change touches the texts, while
    // font or palette changes leave them alone.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// MARK: DashedTile

DashedTile::DashedTile(AppModel *model, QString symbol, QString title, QString subtitle, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_symbolName(std::move(symbol))
    , m_titleKey(std::move(title))
    , m_subtitleKey(std::move(subtitle))
{
    setObjectName(QStringLiteral("dashedTile"));
    setFixedSize(kWidth, kHeight);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("dashedTileSymbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_title = plainLabel(uiFont(11, QFont::DemiBold), this);
    m_title->setObjectName(QStringLiteral("dashedTileTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_subtitle = plainLabel(uiFont(10), this);
    m_subtitle->setObjectName(QStringLiteral("dashedTileSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kTilePadding, kTilePadding, kTilePadding, kTilePadding);
    layout->setSpacing(kTileSpacing);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // vertically centred whether the texts take one line or several.
    layout->addStretch(1);
    layout->addWidget(m_symbol);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    layout->addStretch(1);
    retranslate();
    restyle();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &DashedTile::restyle);
}

void DashedTile::retranslate()
{
    m_title->setText(lookUp(m_model, m_titleKey));
    m_subtitle->setText(lookUp(m_model, m_subtitleKey));
}

void DashedTile::restyle()
{
    const ColorScheme colors = currentColorScheme();
    // The colour is drawn into the pixmap, so each scheme change needs a new one. The size is in
    // logical pixels: at a device pixel ratio of 2, the 24 px symbol is requested at 48 × 48
    // device pixels.
    m_symbol->setPixmap(symbolIcon(m_symbolName, secondaryColor(colors))
            .pixmap(QSize(kTileSymbol, kTileSymbol), devicePixelRatioF()));
    setTextColor(m_title, secondaryColor(colors));
    setTextColor(m_subtitle, tertiaryColor(colors));
    // The ground and the outline are not part of any label. They pick up the new primary colour
    // only when the tile itself is painted again.
    update();
}

void DashedTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(currentColorScheme());
    // A pen 1 px wide is centred on its path, so a path on the very edge would lose half its
    // stroke outside the widget. Moved in by half a pixel, the left stroke covers exactly 0 to 1.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, kTileRadius, kTileRadius);
    painter.fillPath(path, withOpacity(primary, 0.025));
    // Flat caps keep the dashes at their stated length. Square caps would add half a pen width at
    // both ends, turning 6 on and 6 off into 7 on and 5 off.
    QPen dashed(withOpacity(primary, 0.10), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    // The pattern is in pen widths: 6 px on, 6 px off for a 1 px pen.
    dashed.setDashPattern({6, 6});
    dashed.setDashOffset(0);
    painter.setPen(dashed);
    painter.drawPath(path);
}

void DashedTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// MARK: PosterPlaceholder

PosterPlaceholder::PosterPlaceholder(QString symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
{
    setObjectName(QStringLiteral("posterPlaceholder"));
    // Repainting is enough here because paintEvent reads the scheme each time. The overload must
    // be named since QWidget::update has several.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void PosterPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme colors = currentColorScheme();
    const QColor primary = primaryColor(colors);
    const QRectF area(rect());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The painter does not mirror by itself, so the corners are swapped by hand. For an area of
    // 200 × 100 the gradient runs from (0, 0) to (200, 100), and in a right-to-left layout from
    // (200, 0) to (0, 100).
    QLinearGradient ground(rightToLeft ? area.topRight() : area.topLeft(),
        rightToLeft ? area.bottomLeft() : area.bottomRight());
    ground.setColorAt(0, withOpacity(primary, 0.055));
    ground.setColorAt(1, withOpacity(primary, 0.018));
    painter.fillRect(area, ground);
    const QPixmap glyph = symbolIcon(m_symbol, tertiaryColor(colors))
                              .pixmap(QSize(kPosterSymbol, kPosterSymbol), devicePixelRatioF());
    // The target is in logical pixels and the source rectangle in the pixmap's own pixels: at a
    // ratio of 2, a glyph of 68 × 68 is drawn into 34 × 34 and stays sharp.
    QRectF target(0, 0, kPosterSymbol, kPosterSymbol);
    target.moveCenter(area.center());
    painter.drawPixmap(target, glyph, QRectF(glyph.rect()));
}

// MARK: FinalFilmBlock

FinalFilmBlock::FinalFilmBlock(std::function<void()> openFilm, std::function<QWidget *(QWidget *parent)> share,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finalFilmBlock"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_open = new TessaryButton(ButtonKind::primary, this);
    m_open->setObjectName(QStringLiteral("openFinalFilm"));
    m_open->setIcon(symbolIcon(QStringLiteral("play.fill")));
    m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_open);
    connect(m_open, &QPushButton::clicked, this, [openFilm = std::move(openFilm)] {
        // Calling an empty std::function throws, so without a callback a click does nothing.
        if (openFilm)
            openFilm();
    });
    // The factory runs once, during construction, with this block as the parent to use. It may
    // return null; then nothing is added and shareView() stays null.
    if (share) {
        m_share = share(this);
        if (m_share)
            layout->addWidget(m_share);
    }
    retranslate();
}

void FinalFilmBlock::retranslate()
{
    // There is no model here, so unlike the heading and the tile this text comes from the
    // application's tables alone.
    m_open->setText(applicationText(QString::fromUtf8(productiontext::openFilm), AppLanguage::current()));
}

void FinalFilmBlock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the button's text is renewed; the share view is left to follow the language by itself.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace tessary
