/*
 * Shows work being made and work just finished: a tile for one running generation, a banner for
 * one finished asset, and a toolbar button whose popover lists both. Elapsed labels share one
 * timer through a follower count; each joins when built and leaves when destroyed. The button
 * works out its text and visibility afresh on every model signal, and once more from a single-shot
 * timer, because finished work ages out without a signal. Popover content is a snapshot built at
 * each opening; after that only its elapsed labels keep moving.
 */
#include "Tessary/generation/runs/RunningWorkViews.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tessary {

namespace {

// The environment's language source is a callable that may be unset, in which case English is
// used. It is asked anew on each call, so a changed language shows at the next refresh or opening
// of the list.
QString languageOf(const AppModel &model)
{
    const auto &language = model.environment().interfaceLanguage;
    return language ? language() : QStringLiteral("en");
}

QLabel *textLabel(const QString &text, qreal px, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    // The colour is written into the style sheet for the scheme in force now; a label that already
    // exists does not follow a later scheme change.
    if (secondary)
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(secondaryColor(Appearance::instance().colorScheme()).name(QColor::HexArgb)));
    return label;
}

// The small mark that stands for work in progress.
QLabel *spinnerMark(QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setObjectName(QStringLiteral("spinner"));
    mark->setPixmap(symbolIcon(QStringLiteral("arrow.clockwise")).pixmap(12, 12));
    mark->setFixedSize(12, 12);
    return mark;
}

std::optional<QUrl> pictureOf(const GeneratedAsset &asset)
{
    return asset.thumbnailURL ? asset.thumbnailURL : asset.previewURL();
}

} // namespace

// --- ElapsedTicker

ElapsedTicker::ElapsedTicker()
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ElapsedTicker::tick);
}

ElapsedTicker &ElapsedTicker::shared()
{
    // Built on first use, so the timer belongs to the thread that asks first.
    static ElapsedTicker ticker;
    return ticker;
}

void ElapsedTicker::join()
{
    // Only the step from 0 to 1 starts the timer. A second label takes the count from 1 to 2 and
    // leaves the running interval undisturbed.
    if (m_followers++ == 0)
        m_timer.start();
}

void ElapsedTicker::leave()
{
    // The first test keeps a surplus call from pushing the count below zero, which would make the
    // next join miss its 0 and never start the timer. With two followers, the first leave gives 1
    // and the second gives 0 and stops it.
    if (m_followers > 0 && --m_followers == 0)
        m_timer.stop();
}

// A new hold does not follow yet; nothing is counted or connected until setFollowing(true).
ElapsedFollow::ElapsedFollow(QObject *receiver, std::function<void()> tick)
    : m_receiver(receiver)
    , m_tick(std::move(tick))
{
}

ElapsedFollow::~ElapsedFollow()
{
    setFollowing(false);
}

void ElapsedFollow::setFollowing(bool following)
{
    // Asking for the state already in force does nothing, so one hold is never counted twice by
    // repeated calls.
    if (following == this->following())
        return;
    ElapsedTicker &ticker = ElapsedTicker::shared();
    if (following) {
        ticker.join();
        // The receiver is the connection's context, so Qt drops the connection when that object
        // dies. The lambda owns a copy of the callback and does not reach back into this hold; an
        // empty callback is passed over.
        m_connection = QObject::connect(&ticker, &ElapsedTicker::tick, m_receiver, [tick = m_tick] {
            if (tick)
                tick();
        });
    } else {
        QObject::disconnect(m_connection);
        m_connection = {};
        ticker.leave();
    }
}

ElapsedLabel::ElapsedLabel(QDateTime since, std::function<QDateTime()> now, QString suffix, QWidget *parent)
    : QLabel(parent)
    , m_since(std::move(since))
    , m_now(std::move(now))
    , m_suffix(std::move(suffix))
{
    // The label counts as a follower for its whole life, hidden or shown; the destructor's leave
    // is the counterpart.
    ElapsedTicker::shared().join();
    connect(&ElapsedTicker::shared(), &ElapsedTicker::tick, this, &ElapsedLabel::refresh);
    // Draws the first text at once, where waiting for the tick could leave the label blank for up
    // to a second.
    refresh();
}

ElapsedLabel::~ElapsedLabel()
{
    ElapsedTicker::shared().leave();
}

void ElapsedLabel::refresh()
{
    // Without a clock of its own the label reads the system time in UTC.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    // A start 75 seconds ago with the suffix " · usually about 3 min" reads "1:15 · usually about
    // 3 min".
    setText(formatElapsed(m_since, now) + m_suffix);
}

// --- RunningTile

RunningTile::RunningTile(const PendingGeneration &pending, std::function<QDateTime()> now, const QString &language,
    QWidget *parent)
    : QFrame(parent)
{
    // The style sheet below selects by this name, which keeps the border and background off the
    // child labels; they are QFrames too.
    setObjectName(QStringLiteral("runningTile"));
    setStyleSheet(QStringLiteral("#runningTile { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(namedColor(NamedColor::appCard).name(QColor::HexArgb),
                          withOpacity(namedColor(NamedColor::appCoral), 0.5).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(7);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(spinnerMark(this));
    // No suffix here, because the usual duration has a label of its own beside the time. The clock
    // is moved, so it must not be used after this line.
    m_elapsed = new ElapsedLabel(pending.createdAt, std::move(now), QString(), this);
    m_elapsed->setFont(monospaceFont(12, QFont::DemiBold));
    first->addWidget(m_elapsed);
    m_usual = textLabel(usualDurationText(pending.kind, language), 10.5, QFont::Normal, true, this);
    first->addWidget(m_usual);
    first->addStretch();
    column->addLayout(first);
    m_label = textLabel(runningLabel(pending), 12, QFont::Normal, true, this);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    setAccessibleName(m_label->text());
}

// --- ReadyBanner

ReadyBanner::ReadyBanner(const GeneratedAsset &asset, const QString &language, QWidget *parent)
    : QFrame(parent)
{
    // As in the tile, the name ties the style to the banner itself and not to its children.
    setObjectName(QStringLiteral("readyBanner"));
    setMaximumWidth(520);
    setStyleSheet(QStringLiteral("#readyBanner { background: %1; border-radius: 14px; }")
                      .arg(namedColor(NamedColor::appPanel).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *picture = new CachedImageView(160, this);
    picture->setFixedSize(48, 32);
    if (asset.kind == MediaKind::audio) {
        // A sound has no picture of its own: its note stands in the frame.
        auto *note = new QLabel;
        note->setAlignment(Qt::AlignCenter);
        note->setPixmap(symbolIcon(QStringLiteral("music.note")).pixmap(16, 16));
        picture->setPlaceholder(note);
    }
    picture->setURL(pictureOf(asset));
    row->addWidget(picture);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // readyBannerTitle gives a text key, not finished wording; applicationText turns it into the
    // banner's language.
    m_title = textLabel(applicationText(readyBannerTitle(asset), language), 12.5, QFont::DemiBold, false, this);
    column->addWidget(m_title);
    auto *prompt = textLabel(asset.prompt, 11, QFont::Normal, true, this);
    // Keeps QLabel from interpreting a prompt that happens to contain tags as rich text.
    prompt->setTextFormat(Qt::PlainText);
    column->addWidget(prompt);
    row->addLayout(column, 1);
    m_open = new TessaryButton(ButtonKind::primary, applicationText(readyBannerOpenText(asset.kind), language), this);
    row->addWidget(m_open);
    m_close = new QPushButton(this);
    m_close->setFlat(true);
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    m_close->setToolTip(applicationText(QStringLiteral("Close"), language));
    // The button shows only an icon, so its tooltip also serves as the name a screen reader
    // speaks.
    m_close->setAccessibleName(m_close->toolTip());
    row->addWidget(m_close);
    // The banner neither opens the asset nor removes itself; it only passes the presses on, and
    // whoever listens must act.
    connect(m_open, &QPushButton::clicked, this, &ReadyBanner::openRequested);
    connect(m_close, &QPushButton::clicked, this, &ReadyBanner::closeRequested);
}

// --- RunningWorkButton

RunningWorkButton::RunningWorkButton(AppModel &model, QWidget *parent)
    : QPushButton(parent)
    , m_model(&model)
{
    setFlat(true);
    setFont(uiFont(11.5, QFont::Medium));
    setFixedHeight(24);
    setStyleSheet(QStringLiteral("QPushButton { padding: 0 9px; border-radius: 12px; background: %1; }")
                      .arg(withOpacity(primaryColor(ColorScheme::dark), 0.07).name(QColor::HexArgb)));
    setToolTip(applicationText(QStringLiteral("What is being made and what just finished"), languageOf(model)));
    // Single-shot, because refresh works out a new delay each time it runs.
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, &RunningWorkButton::refresh);
    connect(&model.savedWork(), &SavedWork::changed, this, &RunningWorkButton::refresh);
    connect(&model.library(), &LibraryState::changed, this, &RunningWorkButton::refresh);
    connect(this, &QPushButton::clicked, this, &RunningWorkButton::togglePopover);
    // Sets the text and visibility before any signal has arrived.
    refresh();
}

void RunningWorkButton::refresh()
{
    // The model is held weakly; once it is gone the button keeps its last state.
    if (!m_model)
        return;
    const AppModel &model = *m_model;
    const auto running = standalonePendingGenerations(model);
    const auto finished = recentlyFinishedAssets(model);
    setVisible(!running.empty() || !finished.empty());
    const QString language = languageOf(model);
    // Running work outranks finished work: with two generations running and one piece finished the
    // button reads "Making · 2", and the finished piece is found only in the list.
    if (!running.empty()) {
        setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
        setText(applicationText(QStringLiteral("Making · %lld"), language)
                    .replace(QLatin1String("%lld"), QString::number(running.size())));
    } else {
        setIcon(symbolIcon(QStringLiteral("checkmark")));
        setText(applicationText(QStringLiteral("Ready"), language));
    }
    // Redraw when the oldest listed piece of finished work leaves the list.
    m_expiry.stop();
    if (!finished.empty()) {
        const auto oldest = std::min_element(finished.begin(), finished.end(),
            [](const GeneratedAsset &a, const GeneratedAsset &b) { return a.createdAt < b.createdAt; });
        // A piece made 890 seconds ago has 10,000 ms left, so the timer is set to 10,001 ms. The
        // extra millisecond puts the refresh past the 900-second limit and not just before it.
        const qint64 remaining = model.now().msecsTo(oldest->createdAt.addSecs(kRecentlyFinishedSeconds));
        // The lower bound turns an overdue time into an immediate refresh; the upper bound of one
        // day keeps the value within int, even for a creation time far in the future.
        m_expiry.start(int(std::clamp<qint64>(remaining + 1, 0, 24 * 3600 * 1000)));
    }
}

bool RunningWorkButton::isShowingPopover() const
{
    return m_popover && m_popover->isVisible();
}

void RunningWorkButton::togglePopover()
{
    if (isShowingPopover()) {
        m_popover->dismiss();
        return;
    }
    // Made at the first opening and reused; the weak pointer lets a destroyed popover be replaced.
    if (!m_popover)
        m_popover = new Popover(this);
    m_popover->setContent(popoverContent());
    m_popover->open();
}

// Returns a widget without a parent, which the caller hands to the popover. If the model is gone
// it is an empty panel of the same width.
QWidget *RunningWorkButton::popoverContent()
{
    auto *content = new QWidget;
    content->setFixedWidth(340);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    if (!m_model)
        return content;
    const AppModel &model = *m_model;
    const QString language = languageOf(model);
    const auto running = standalonePendingGenerations(model);
    const auto finished = recentlyFinishedAssets(model);
    // The labels may outlive the model, so their clock holds it weakly and falls back to system
    // time.
    QPointer<AppModel> clockSource(m_model);
    const auto now = [clockSource] { return clockSource ? clockSource->now() : QDateTime::currentDateTimeUtc(); };
    for (const PendingGeneration &pending : running) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *box = new QFrame(content);
        box->setFixedSize(54, 38);
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;")
                               .arg(namedColor(NamedColor::appCard).name(QColor::HexArgb)));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(spinnerMark(box));
        row->addWidget(box);
        auto *texts = new QVBoxLayout;
        auto *label = textLabel(runningLabel(pending), 12, QFont::Normal, false, content);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("runningLabel"));
        texts->addWidget(label);
        auto *elapsed = new ElapsedLabel(pending.createdAt, now,
            QStringLiteral(" · ") + usualDurationText(pending.kind, language), content);
        elapsed->setFont(monospaceFont(10.5));
        texts->addWidget(elapsed);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    // The line separates two groups, so it is left out when either is empty.
    if (!running.empty() && !finished.empty()) {
        auto *divider = new QFrame(content);
        divider->setObjectName(QStringLiteral("divider"));
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }
    for (const GeneratedAsset &asset : finished) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *picture = new CachedImageView(160, content);
        picture->setFixedSize(54, 38);
        picture->setURL(pictureOf(asset));
        row->addWidget(picture);
        // An asset without a prompt is listed under its title.
        auto *label = textLabel(asset.prompt.isEmpty() ? asset.title : asset.prompt, 12, QFont::Normal, false, content);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("finishedLabel"));
        row->addWidget(label, 1);
        row->addSpacing(6);
        auto *open = new TessaryButton(ButtonKind::secondary, applicationText(QStringLiteral("Open"), language), content);
        open->setObjectName(QStringLiteral("openFinished"));
        // The asset is captured by value because the list it comes from ends with this method,
        // long before a press.
        connect(open, &QPushButton::clicked, this, [this, asset] {
            // The list closes before the asset opens.
            if (m_popover)
                m_popover->dismiss();
            emit openAsset(asset);
        });
        row->addWidget(open);
        column->addLayout(row);
    }
    return content;
}

} // namespace tessary
