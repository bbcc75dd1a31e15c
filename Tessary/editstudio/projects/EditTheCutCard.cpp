/*
 * Builds the card that starts a film's cut in the Studio and shows how the opening goes. The run
 * holds the state: the buttons call into it, its `changed` signal leads to redraw and its
 * `finished` signal to a new cache measurement. A language change goes through retranslate, which
 * ends in redraw, so both kinds of change meet there. The run is held weakly and can go before the
 * card, so the pointer is tested before use. Measuring and pruning are coroutines that can outlast
 * the call that began them.
 */
#include "Tessary/editstudio/projects/EditTheCutCard.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioSpinner.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tessary::editstudio {

namespace {

constexpr int kMargin = 14;
constexpr qreal kCornerRadius = 13;

// Plain text keeps a progress or error text with markup characters in it from being shown as rich
// text, which a QLabel would otherwise detect by itself.
QLabel *textLabel(qreal px, QFont::Weight weight, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(uiFont(px, weight));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// A negative count is shown as zero. SI units step by 1000 and get one decimal, so 1500000 bytes
// reads "1.5 MB" in English.
QString cacheSizeText(qint64 bytes, const QString &language)
{
    return QLocale(language).formattedDataSize(std::max<qint64>(bytes, 0), 1, QLocale::DataSizeSIFormat);
}

// m_shotClips is computed from the member m_scenes, since the parameter has been moved from by
// then. This relies on the header declaring m_scenes before m_shotClips, because members are
// initialised in that order.
EditTheCutCard::EditTheCutCard(EditTheCutRun &run, StoryboardProject film, std::vector<StoryboardScene> scenes,
                               QWidget *parent)
    : QWidget(parent)
    , m_run(&run)
    , m_film(std::move(film))
    , m_scenes(std::move(scenes))
    , m_shotClips(shotClips(m_scenes))
{
    setObjectName(QStringLiteral("editTheCut"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_titleIcon = new QLabel(this);
    m_titleIcon->setFixedSize(15, 15);
    titleRow->addWidget(m_titleIcon);
    m_title = textLabel(13, QFont::DemiBold, QStringLiteral("editTheCut.title"), this);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);
    m_subtitle = textLabel(11.5, QFont::Normal, QStringLiteral("editTheCut.subtitle"), this);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    // While the film opens: the turning ring, the last progress text and "Cancel".
    m_progressRow = new QWidget(this);
    m_progressRow->setObjectName(QStringLiteral("editTheCut.progress"));
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_spinner = new StudioSpinner(m_progressRow);
    progress->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_progressText = textLabel(11.5, QFont::Normal, QStringLiteral("editTheCut.progressText"), m_progressRow);
    progress->addWidget(m_progressText, 1, Qt::AlignVCenter);
    auto *cancel = new TessaryButton(ButtonKind::secondary, m_progressRow);
    cancel->setObjectName(QStringLiteral("editTheCut.cancel"));
    cancel->setLabelSize(13);
    m_cancel = cancel;
    progress->addWidget(m_cancel, 0, Qt::AlignVCenter);
    column->addWidget(m_progressRow);

    // Otherwise: the main button over the whole width, and the last result under it.
    auto *main = new TessaryButton(ButtonKind::primary, this);
    main->setObjectName(QStringLiteral("editTheCut.main"));
    main->setLabelSize(13);
    main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_main = main;
    column->addWidget(m_main);
    m_status = textLabel(11, QFont::Normal, QStringLiteral("editTheCut.status"), this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_status);

    auto *cacheRow = new QHBoxLayout;
    cacheRow->setSpacing(6);
    m_cacheText = textLabel(10.5, QFont::Normal, QStringLiteral("editTheCut.cache"), this);
    cacheRow->addWidget(m_cacheText, 0, Qt::AlignVCenter);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("editTheCut.clear"));
    m_clear->setFont(uiFont(10.5, QFont::DemiBold));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    cacheRow->addWidget(m_clear, 0, Qt::AlignVCenter);
    cacheRow->addStretch(1);
    column->addLayout(cacheRow);

    connect(m_main, &QPushButton::clicked, this, [this] {
        // The run gets the full scene list, since the narration is loaded with it; the shot clips
        // serve here as the test for whether there is something to open.
        if (m_run && !m_shotClips.empty())
            m_run->start(m_film, m_scenes);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->cancel();
    });
    connect(m_clear, &QPushButton::clicked, this, &EditTheCutCard::clear);
    connect(m_run, &EditTheCutRun::changed, this, &EditTheCutCard::redraw);
    // A cancelled or failed opening may have downloaded clips too, so its end also calls for a new
    // measurement.
    connect(m_run, &EditTheCutRun::finished, this, &EditTheCutCard::refreshCacheSize);
    followColorScheme(this, [this](ColorScheme) { redraw(); });
    retranslate();
}

EditTheCutRun *EditTheCutCard::run() const
{
    return m_run;
}

void EditTheCutCard::refreshCacheSize()
{
    if (!m_run)
        return;
    // Both pointers are parameters, not captures: the closure is a temporary that is gone after
    // this statement, while parameters are copied into the coroutine's frame and last through the
    // wait.
    [](QPointer<EditTheCutCard> self, QPointer<EditTheCutRun> run) -> QCoro::Task<> {
        auto measuring = run->cacheSize();
        const qint64 bytes = co_await measuring;
        // The card may have been deleted while the size was measured.
        if (!self)
            co_return;
        self->m_cache = cacheSizeText(bytes, editlab::EditLabTexts::currentLanguage());
        self->redraw();
    }(QPointer<EditTheCutCard>(this), m_run);
}

void EditTheCutCard::clear()
{
    // An opening may be downloading the very media this would remove. The button is disabled then
    // as well, but the rule is kept here too.
    if (!m_run || m_run->isOpening())
        return;
    m_run->clearMedia();
    refreshCacheSize();
}

void EditTheCutCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they start no housekeeping.
    if (event->spontaneous() || !m_run)
        return;
    // Two independent tasks: the size may be measured before or after the stale media are gone.
    [](QPointer<EditTheCutRun> run) -> QCoro::Task<> {
        auto pruning = run->pruneCache();
        co_await pruning;
    }(m_run);
    refreshCacheSize();
}

void EditTheCutCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void EditTheCutCard::retranslate()
{
    m_title->setText(studioText(QStringLiteral("Edit on this computer")));
    // Whole sentences are chosen, not just the noun, so that a language can word each form its own
    // way: no clips gives "Nothing is shot yet.", 1 gives "1 clip · …" and 3 gives "3 clips · …".
    m_subtitle->setText(m_shotClips.empty()
            ? studioText(QStringLiteral("Nothing is shot yet."))
            : editlab::EditLabTexts::format(m_shotClips.size() == 1
                                                ? QStringLiteral("%lld clip · trims go back to the scenes")
                                                : QStringLiteral("%lld clips · trims go back to the scenes"),
                                            {qint64(m_shotClips.size())}));
    m_cancel->setText(studioText(QStringLiteral("Cancel")));
    m_clear->setText(studioText(QStringLiteral("Clear")));
    m_clear->setToolTip(studioText(
        QStringLiteral("Removes the downloaded clips of every film; your Studio projects stay and download them again")));
    redraw();
}

// Derives the look from the run's present state and keeps no copy of that state, so it may be
// called repeatedly. With the run gone it shows the idle look, with the main button and "Clear"
// disabled.
void EditTheCutCard::redraw()
{
    const ColorScheme scheme = colorSchemeOf(this);
    const bool opening = m_run && m_run->isOpening();
    const bool failed = m_run && m_run->state() == EditTheCutRun::State::failed;
    const QString status = m_run ? m_run->status() : QString();

    // The colour is drawn into the pixmap, so a scheme change needs a new one; the device pixel
    // ratio keeps it sharp on dense screens.
    m_titleIcon->setPixmap(symbolIcon(QStringLiteral("scissors"), primaryColor(scheme))
                               .pixmap(m_titleIcon->size(), devicePixelRatioF()));
    setStudioTextColor(m_title, primaryColor(scheme));
    setStudioTextColor(m_subtitle, secondaryColor(scheme));

    m_progressRow->setVisible(opening);
    setStudioTextColor(m_progressText, secondaryColor(scheme));
    // The status is empty from the start of an opening until its first progress text.
    m_progressText->setText(status.isEmpty() ? studioText(QStringLiteral("Preparing…")) : status);

    m_main->setVisible(!opening);
    m_main->setText(studioText(failed ? QStringLiteral("Retry") : QStringLiteral("Edit the cut")));
    m_main->setIcon(symbolIcon(failed ? QStringLiteral("arrow.clockwise") : QStringLiteral("film.stack")));
    m_main->setEnabled(!m_shotClips.empty() && m_run);
    // Idle has an empty status and hides this line; a cancellation shows its text in the secondary
    // colour, a failure in coral.
    m_status->setVisible(!opening && !status.isEmpty());
    m_status->setText(status);
    setStudioTextColor(m_status, failed ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme));

    setStudioTextColor(m_cacheText, secondaryColor(scheme));
    m_cacheText->setText(editlab::EditLabTexts::format(QStringLiteral("Studio cache: %@"), {m_cache}));
    m_clear->setEnabled(!opening && m_run);
    // HexArgb keeps the alpha of translucent colours, which the default name would drop.
    m_clear->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                          "QPushButton:disabled { color: %2; }")
                               .arg(namedColor(NamedColor::appAccent, scheme).name(QColor::HexArgb),
                                    tertiaryColor(scheme).name(QColor::HexArgb)));
    // The background comes from paintEvent, so it needs its own repaint when the colours change.
    update();
}

void EditTheCutCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(card, namedColor(NamedColor::appCard, colorSchemeOf(this)));
}

} // namespace tessary::editstudio
