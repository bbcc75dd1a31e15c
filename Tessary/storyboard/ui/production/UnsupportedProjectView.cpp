/*
 * Lays out a centred page for a project that cannot be edited here: tile, title, note and one or
 * two buttons whose work is done by the caller's Actions. The constructor builds the widgets, then
 * calls retranslate for the texts and restyle for the label colours. A language change and a
 * colour scheme change later run those same two methods. Both use the labels directly, so they
 * must not run before the widgets exist.
 */
#include "Tessary/storyboard/ui/production/UnsupportedProjectView.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kTileSide = 82;
constexpr qreal kTileRadius = 22;
constexpr int kTileSymbol = 31;
constexpr int kNoteWidth = 540;
constexpr int kMinimumHeight = 430;

// The language is read on each call, so calling this again after a language change gives the new
// text.
QString ownText(const char *key)
{
    return applicationText(QString::fromUtf8(key), AppLanguage::current());
}

// The 82 px tile: violet at 12 % in a rounded square, the mode's symbol in violet on it.
class UnsupportedTile final : public QWidget {
public:
    UnsupportedTile(QString symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        setObjectName(QStringLiteral("unsupportedTile"));
        setFixedSize(kTileSide, kTileSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor violet = StoryboardPalette::violet();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        painter.fillPath(shape, withOpacity(violet, 0.12));
        // The glyph is rendered for the screen's pixel ratio and drawn into a target in logical
        // pixels. At ratio 2 a 62 pixel glyph fills the 31 px target and stays sharp.
        const QPixmap glyph = symbolIcon(m_symbol, violet).pixmap(QSize(kTileSymbol, kTileSymbol), devicePixelRatioF());
        QRectF target(0, 0, kTileSymbol, kTileSymbol);
        // Centring puts the symbol (82 - 31) / 2 = 25.5 px from each edge; the floating-point
        // rectangle keeps the half pixel.
        target.moveCenter(QRectF(rect()).center());
        painter.drawPixmap(target, glyph, QRectF(glyph.rect()));
    }

private:
    QString m_symbol;
};

} // namespace

UnsupportedProjectView::UnsupportedProjectView(AppModel *model, QString mode, std::optional<QUrl> webProjectURL,
    Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_mode(std::move(mode))
    , m_url(std::move(webProjectURL))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("unsupportedProjectView"));
    setMinimumHeight(kMinimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->addStretch(1);

    // The member is read here because the constructor's mode argument has already been moved into
    // it.
    m_tile = new UnsupportedTile(unsupportedSymbol(m_mode), this);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(7);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("unsupportedTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(18, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("unsupportedNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setFont(uiFont(11));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setMaximumWidth(kNoteWidth);
    // No alignment flags on the wrapped labels: a box layout gives an aligned item its one-line height.
    texts->addWidget(m_title);
    auto *noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    // The weights 1, 10 and 1 centre the note without an alignment flag. In a row 1000 px wide the
    // note stops at its 540 px maximum and the stretches take 230 px each.
    noteRow->addWidget(m_note, 10);
    noteRow->addStretch(1);
    texts->addLayout(noteRow);
    layout->addLayout(texts);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_back = new TessaryButton(ButtonKind::secondary, this);
    m_back->setObjectName(QStringLiteral("backToProjects"));
    buttons->addWidget(m_back);
    // Closing the storyboard takes this view (and the screen around it) away: the close runs after the click is
    // over, never inside the button's own signal.
    connect(m_back, &QPushButton::clicked, this, [this] {
        // This view is the context of the queued call, so the call is dropped if the view is
        // destroyed before it is delivered. The action is tested when it runs, as the caller may
        // have left it empty.
        QMetaObject::invokeMethod(this, [this] {
            if (m_actions.backToProjects)
                m_actions.backToProjects();
        }, Qt::QueuedConnection);
    });
    // A page of another scheme (a template gone wrong) is no link at all.
    if (m_url && opensInDesktopBrowser(*m_url)) {
        // In the other case m_open stays null, which is how retranslate and openButton tell that
        // there is no such button.
        m_open = new TessaryButton(ButtonKind::primary, this);
        m_open->setObjectName(QStringLiteral("openInVemaris"));
        m_open->setIcon(symbolIcon(QStringLiteral("arrow.up.right.square")));
        buttons->addWidget(m_open);
        connect(m_open, &QPushButton::clicked, this, &UnsupportedProjectView::openWebProject);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The buttons and labels have no text or colour until these two calls.
    retranslate();
    restyle();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &UnsupportedProjectView::restyle);
}

bool UnsupportedProjectView::openWebProject()
{
    // The address is tested again because this method is public and can be called when no button
    // was made. False means there was no page, the page may not be opened, or no opener was given;
    // otherwise the answer is the opener's own.
    if (!m_url || !opensInDesktopBrowser(*m_url) || !m_actions.openURL)
        return false;
    return m_actions.openURL(*m_url);
}

void UnsupportedProjectView::retranslate()
{
    // The mode picks an English title that serves as the lookup key. With a model the title goes
    // through its localized lookup; without one it falls back to the application's table.
    const QString title = QString::fromUtf8(unsupportedTitle(m_mode));
    m_title->setText(m_model ? m_model->localized(title) : applicationText(title, AppLanguage::current()));
    m_note->setText(ownText(productiontext::unsupportedNote));
    m_back->setText(ownText(productiontext::backToProjects));
    if (m_open)
        m_open->setText(ownText(productiontext::openInVemaris));
}

void UnsupportedProjectView::restyle()
{
    // The scheme is read afresh here, so the same method serves the first colouring and later
    // changes. It sets the two labels and leaves the tile to its own painting.
    const ColorScheme colors = Appearance::instance().colorScheme();
    setTextColor(m_title, primaryColor(colors));
    setTextColor(m_note, secondaryColor(colors));
}

void UnsupportedProjectView::changeEvent(QEvent *event)
{
    // The base class handles the event first, and then a language change sets the texts again in
    // place, with no widget rebuilt.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace tessary
