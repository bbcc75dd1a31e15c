/*
 * Runs a timed scene in three phases, with setPhase as the one place that decides which parts are
 * visible and layoutParts placing them by hand. The first show either jumps to a later phase or
 * starts runTimeline, a coroutine that raises m_typed step by step and then moves on to film and
 * invite. IdeaField keeps no progress of its own: it reads typed() and phase() from the intro
 * whenever it paints. The coroutine runs under m_run's token, which hiding, skipping and
 * destroying the intro cancel. Closing is left to m_close; the widget neither hides nor deletes
 * itself.
 */
#include "Tessary/directors/FirstFilmIntro.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/welcome/WelcomeGlass.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VemarisWordmark.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Shared by the card and the solid ground that paintEvent lays under it; with different radii the
// ground would show at the corners.
constexpr qreal kIntroCardRadius = 20;

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// The first `count` user-perceived characters of `words`.
QString firstCharacters(const QString &words, qsizetype count)
{
    // A character may take several QChars (a surrogate pair, a letter with combining marks), so
    // the cut falls on a grapheme boundary. With "abc" and a count of 2 the finder stops at
    // position 2 and "ab" is returned; a count of 0 gives an empty string, and one beyond the end
    // the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    return seen >= count ? words.left(finder.position()) : words;
}

// The idea field: a sparkle, the typed part with its cursor while typing, and the send square that lights up once
// the whole idea is there.
class IdeaField final : public QWidget {
public:
    explicit IdeaField(FirstFilmIntro *intro)
        : QWidget(intro)
        , m_intro(intro)
    {
        setFixedSize(520, 54);
        setAccessibleName(FirstFilmIntro::idea());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = namedColor(NamedColor::appAccent, ColorScheme::dark);
        const QPainterPath shape = WelcomeGlass::shapeIn(rect(), 14);
        painter.fillPath(shape, QColor(0, 0, 0, 77));
        WelcomeGlass::paint(painter, shape, 0, 0.16);
        const QString idea = FirstFilmIntro::idea();
        const qsizetype length = graphemeCount(idea);
        symbolIcon(QStringLiteral("sparkles"), accent).paint(&painter, QRect(16, (height() - 16) / 2, 16, 16));
        painter.setFont(uiFont(17));
        painter.setPen(Qt::white);
        QString shown = firstCharacters(idea, m_intro->typed());
        // The text starts at 42, after margin, icon and gap; at the fixed width of 520 it is 424
        // wide and ends at 466, 10 short of the send square at 476.
        const QRect words(16 + 16 + 10, 0, width() - 42 - 16 - 28 - 10, height());
        // Elided on the left, so the newest characters stay in view; 14 of the width is kept free
        // for the cursor.
        painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(shown, Qt::ElideLeft, words.width() - 14));
        if (m_intro->phase() == FirstFilmIntro::Phase::typing) {
            // Measured on the unelided text and capped: once the text outgrows 410, the cursor
            // stays at the right end.
            const int at = words.left() + std::min(painter.fontMetrics().horizontalAdvance(shown), words.width() - 14);
            painter.setPen(accent);
            painter.drawText(QRect(at, 0, 14, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u258D"));
        }
        const QRectF send(width() - 16 - 28, (height() - 28) / 2.0, 28, 28);
        QPainterPath square;
        square.addRoundedRect(send, 7, 7);
        painter.fillPath(square, m_intro->typed() >= length ? accent : QColor(255, 255, 255, 26));
        symbolIcon(QStringLiteral("arrow.up"), Qt::white).paint(&painter, send.adjusted(8, 8, -8, -8).toRect());
    }

private:
    FirstFilmIntro *m_intro;
};

} // namespace

FirstFilmIntro::FirstFilmIntro(std::optional<WelcomeReelConfiguration> reel, std::function<void()> makeFilm,
    std::function<void()> close, Phase startPhase, std::shared_ptr<Sleeper> sleeper, QWidget *parent)
    : QWidget(parent)
    , m_reel(std::move(reel))
    , m_makeFilm(std::move(makeFilm))
    , m_close(std::move(close))
    , m_startPhase(startPhase)
    , m_sleeper(std::move(sleeper))
{
    setObjectName(QStringLiteral("FirstFilmIntro"));
    setFocusPolicy(Qt::StrongFocus);
    // It takes the keyboard itself (Escape, Return): a screen reader names it there.
    setAccessibleName(text("Your first film"));
    m_field = new IdeaField(this);
    m_line = new QLabel(text("One line. A whole film."), this);
    m_line->setFont(uiFont(26, QFont::DemiBold));
    m_line->setStyleSheet(QStringLiteral("color: white;"));
    auto *glow = new QGraphicsDropShadowEffect(m_line);
    glow->setColor(QColor(0, 0, 0, 153));
    glow->setBlurRadius(24);
    glow->setOffset(0, 0);
    m_line->setGraphicsEffect(glow);
    m_line->adjustSize();
    m_skip = new QPushButton(text("Skip"), this);
    m_skip->setObjectName(QStringLiteral("firstFilmIntro.skip"));
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setFont(uiFont(13, QFont::Medium));
    m_skip->setFixedHeight(30);
    m_skip->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,204); background: rgba(255,255,255,31); "
                                         "border: none; border-radius: 15px; padding: 0 14px; }"));
    connect(m_skip, &QPushButton::clicked, this, &FirstFilmIntro::skip);

    // The invitation card.
    auto *card = new WelcomeGlass(kIntroCardRadius, 0.25, 0.12, this);
    card->setObjectName(QStringLiteral("firstFilmIntro.card"));
    card->setFixedWidth(348);
    // The card is dark in either appearance: what draws itself in the appearance's colours (the wordmark's name)
    // takes the dark one's, as on the welcome.
    card->setProperty(kFixedColorSchemeProperty, QStringLiteral("dark"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 30, 32, 30);
    column->setSpacing(16);
    column->addWidget(new VemarisWordmark(34, card), 0, Qt::AlignHCenter);
    auto *title = new QLabel(text("Your first film starts with one line"), card);
    title->setFont(uiFont(24, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title);
    auto *body = new QLabel(text("Write an idea, pick a director, and Vemaris shoots it scene by scene."), card);
    body->setFont(uiFont(14));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(ColorScheme::dark).name(QColor::HexArgb)));
    column->addWidget(body);
    m_make = new TessaryButton(ButtonKind::primary, text("Make your first film"), card);
    m_make->setObjectName(QStringLiteral("firstFilmIntro.make"));
    m_make->setFont(uiFont(15, QFont::DemiBold));
    m_make->setMinimumHeight(46);
    connect(m_make, &QPushButton::clicked, this, [this] {
        // Copied before closing: m_close may delete the intro and m_makeFilm with it, while the
        // film is to start after the intro has closed.
        const auto makeFilm = m_makeFilm;
        if (m_close)
            m_close();
        if (makeFilm)
            makeFilm();
    });
    column->addWidget(m_make);
    m_notNow = new QPushButton(text("Not now"), card);
    m_notNow->setObjectName(QStringLiteral("firstFilmIntro.notNow"));
    m_notNow->setFlat(true);
    m_notNow->setCursor(Qt::PointingHandCursor);
    m_notNow->setFont(uiFont(13));
    m_notNow->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                                .arg(secondaryColor(ColorScheme::dark).name(QColor::HexArgb)));
    connect(m_notNow, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    column->addWidget(m_notNow, 0, Qt::AlignHCenter);
    m_card = card;
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 115));
    shadow->setBlurRadius(60);
    shadow->setOffset(0, 12);
    card->setGraphicsEffect(shadow);
    // Last, because setPhase shows, hides and places the parts created above. The requested start
    // phase is applied on the first show.
    setPhase(Phase::typing);
}

FirstFilmIntro::~FirstFilmIntro()
{
    // Ends a pending wait. The coroutine then sees the cancelled token and returns without
    // touching the intro.
    if (m_run)
        m_run->cancel();
}

int FirstFilmIntro::typingDelayMs(qsizetype length)
{
    if (length < 35)
        return 70;
    // Between 35 and 96 characters the typing takes about 2.4 seconds whatever the length: 47
    // characters give 2400 / 47 = 51 ms each. The range meets the fixed values closely at its
    // ends, with 68 ms at 35 and 25 ms at 96.
    if (length <= 96)
        return int(2400 / std::max<qsizetype>(length, 1));
    return 25;
}

QString FirstFilmIntro::idea()
{
    return text("A diver finds the last mermaid in a sunken city");
}

void FirstFilmIntro::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
    // The scene plays once per object; showing it again only takes the focus back.
    if (m_started)
        return;
    m_started = true;
    const qsizetype length = graphemeCount(idea());
    // A later start phase has no timeline behind it: started at film, the scene stays there until
    // skip() is called.
    if (m_startPhase != Phase::typing) {
        m_typed = length;
        setPhase(m_startPhase);
        return;
    }
    if (Appearance::instance().reduceMotion() || !m_sleeper) {
        m_typed = length;
        setPhase(Phase::invite);
        return;
    }
    // Kept in a member so that skip, hideEvent and the destructor can cancel it. The returned task
    // is dropped; a QCoro coroutine starts at once and goes on by itself.
    m_run = std::make_unique<CancellationSource>();
    runTimeline(m_run->token());
}

void FirstFilmIntro::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_run)
        m_run->cancel();
}

QCoro::Task<> FirstFilmIntro::runTimeline(CancellationToken token)
{
    // After each wait the intro may be gone. What the coroutine needs across a wait is therefore
    // held in its own frame: the guarded pointer, a share of the sleeper and the token.
    QPointer<FirstFilmIntro> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const qsizetype length = graphemeCount(idea());
    const qsizetype steps = std::max<qsizetype>(length, 1);
    const std::chrono::milliseconds delay(typingDelayMs(length));
    // A cancelled wait ends at once; the check after it stops the timeline.
    const auto wait = [sleeper, token](std::chrono::milliseconds time) -> QCoro::Task<bool> {
        // An exception from the sleeper is swallowed; the token alone decides whether the timeline
        // goes on.
        try {
            co_await sleeper->sleepFor(time, token);
        } catch (...) {
        }
        co_return !token.isCancelled();
    };
    for (qsizetype index = 1; index <= steps; ++index) {
        const bool waited = co_await wait(delay);
        if (!waited || !self)
            co_return;
        self->setTyped(index);
    }
    // For a 47-character idea the typing takes 47 * 51 = 2397 ms; with this pause and the 2300 ms
    // of film, the card comes after about 5 seconds.
    const bool paused = co_await wait(std::chrono::milliseconds(350));
    if (!paused || !self)
        co_return;
    self->setPhase(Phase::film);
    const bool shown = co_await wait(std::chrono::milliseconds(2300));
    if (!shown || !self)
        co_return;
    self->setPhase(Phase::invite);
}

void FirstFilmIntro::skip()
{
    // Cancelled before the state changes, so that a late step can't set the typed count back or
    // return to the film.
    if (m_run)
        m_run->cancel();
    m_typed = graphemeCount(idea());
    setPhase(Phase::invite);
}

void FirstFilmIntro::setTyped(qsizetype typed)
{
    m_typed = typed;
    m_field->update();
}

void FirstFilmIntro::setPhase(Phase phase)
{
    m_phase = phase;
    const bool invite = phase == Phase::invite;
    // The backdrop is made when the film phase is first reached: skipping while the idea types
    // never creates it, and backdropServices can still be set until then.
    if (phase == Phase::film && !m_backdrop) {
        m_backdrop = new WelcomeBackdrop(m_reel, backdropServices, this);
        m_backdrop->setGeometry(rect());
        m_backdrop->lower();
        m_backdrop->show();
    }
    if (m_backdrop)
        m_backdrop->setVisible(phase == Phase::film);
    m_field->setVisible(!invite);
    m_line->setVisible(phase == Phase::film);
    m_skip->setVisible(!invite);
    m_card->setVisible(invite);
    if (invite)
        m_make->setFocus();
    layoutParts();
    update();
}

void FirstFilmIntro::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void FirstFilmIntro::layoutParts()
{
    if (m_backdrop)
        m_backdrop->setGeometry(rect());
    const QPoint centre = rect().center();
    const int lift = m_phase == Phase::film ? 120 : 0;
    const int column = m_field->height() + (m_phase == Phase::film ? 18 + m_line->height() : 0);
    const int top = centre.y() - column / 2 - lift;
    m_field->move(centre.x() - m_field->width() / 2, top);
    m_line->move(centre.x() - m_line->width() / 2, top + m_field->height() + 18);
    m_skip->adjustSize();
    m_skip->move(width() - 20 - m_skip->width(), 20);
    m_card->adjustSize();
    m_card->move(centre.x() - m_card->width() / 2, centre.y() - m_card->height() / 2);
}

void FirstFilmIntro::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black while the idea types and the film shows; the screen beneath, darkened, behind the card.
    painter.fillRect(rect(), m_phase == Phase::invite ? QColor(0, 0, 0, 140) : QColor(Qt::black));
    // The card's glass is a veil: on a solid ground of its own, nothing of the screen beneath reads through it.
    if (m_phase == Phase::invite) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(WelcomeGlass::shapeIn(m_card->geometry(), kIntroCardRadius),
            namedColor(NamedColor::appPanel, ColorScheme::dark));
    }
}

void FirstFilmIntro::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_phase == Phase::invite) {
            if (m_close)
                m_close();
        } else {
            skip();
        }
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_phase == Phase::invite) {
        // Goes through the button, so the keyboard takes the same path as the mouse: close first,
        // then the film.
        m_make->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessary
