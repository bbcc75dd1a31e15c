/*
 * Shows a prompt as plain monospace text with a copy button and a create button, and builds the
 * callbacks through which it reaches the program. A block keeps its prompt, kind, copied flag and
 * price as fields, and retranslate() derives both button titles from them, so a change of state is
 * followed by a call to it. With a kind, the create button hands the prompt over directly and
 * loadPrice() looks up a figure for its title; without one, rebuildMenu() hangs a menu of kinds on
 * the button. The callbacks hold guarded pointers to the model and its runs, so they may be called
 * after either is gone.
 */
#include "Tessary/chat/ui/PromptBlock.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/async/Race.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr int kInset = 11;
constexpr int kSpacing = 8;
constexpr qreal kCornerRadius = 10;
constexpr qreal kBackgroundOpacity = 0.05;
constexpr qreal kPromptTextSize = 12;
// Both the lookup key for the translated format and the format used when there is no lookup. The
// middle dot is not ASCII, so it has to be read with fromUtf8.
constexpr char kPricedFormat[] = "Create in Vemaris · %@ cr";

QString text(const char *key)
{
    return mcp::clientText(key);
}

} // namespace

PromptBlockServices promptBlockServices(AppModel &model)
{
    PromptBlockServices services;
    QPointer<AppModel> owner(&model);
    QPointer<GenerationRuns> runs(GenerationRuns::of(model));
    // The captures live in the closure, not in the coroutine's frame, so `runs` is read before the
    // first suspension and not again after co_await.
    services.previewPrice = [runs](CreationKind kind) -> QCoro::Task<std::optional<double>> {
        if (!runs)
            co_return std::nullopt;
        auto pricing = runs->previewPrice(kind, MusicMode::simple);
        co_return co_await pricing;
    };
    services.handOver = [runs](const QString &prompt, CreationKind kind) {
        if (runs)
            runs->handOverPrompt(prompt, kind);
    };
    services.enabledKinds = [owner]() -> std::vector<CreationKind> {
        return owner ? owner->configuration().ui.enabledCreationKinds : std::vector<CreationKind>{};
    };
    // A creation kind names the Create destination of the same raw value.
    services.kindTitle = [owner](CreationKind kind) {
        // A kind without a matching tool falls back to the title of the image tool.
        return appToolTitle(appToolFromRawValue(rawValue(kind)).value_or(AppTool::image), owner.data());
    };
    services.localized = [owner](const QString &key) {
        return localizedText(key, owner ? &owner->configuration() : nullptr);
    };
    services.language = [language = model.environment().interfaceLanguage] {
        return language ? language() : QStringLiteral("en");
    };
    // The opener is copied when the services are built, so one set on the environment later is not
    // picked up here.
    services.openLink = [opener = model.environment().browserOpener](const QUrl &url) {
        if (opener)
            (void)opener->open(url);
        else
            QDesktopServices::openUrl(url);
    };
    services.sleeper = model.environment().sleeper;
    return services;
}

// Checks the number before it is formatted: NaN, infinity and -1 give none, on which the caller
// keeps its plain title, while 0 passes and is written as a price.
std::optional<QString> pricedTitle(double price, const QString &format, const QString &language)
{
    // Beyond what a 64-bit count holds exactly it is no price at all.
    if (!std::isfinite(price) || price < 0 || price > 9.0e15)
        return std::nullopt;
    return mcp::fillFormat(format, {formatCredits(price, language)});
}

PromptBlock::PromptBlock(QString prompt, std::optional<CreationKind> kind, PromptBlockServices services, QWidget *parent)
    : QFrame(parent), m_prompt(std::move(prompt)), m_kind(kind), m_services(std::move(services))
{
    setObjectName(QStringLiteral("promptBlock"));
    // paintEvent() draws the background itself.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, kInset, kInset, kInset);
    stack->setSpacing(kSpacing);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("promptText"));
    // The model's text is shown as written: never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(monospaceFont(kPromptTextSize));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setText(m_prompt);
    stack->addWidget(m_text);

    auto *row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    m_copy = new TessaryButton(ButtonKind::quiet, this);
    m_copy->setObjectName(QStringLiteral("copyPrompt"));
    connect(m_copy, &QPushButton::clicked, this, &PromptBlock::copyPrompt);
    row->addWidget(m_copy);
    m_create = new TessaryButton(m_kind ? ButtonKind::primary : ButtonKind::quiet, this);
    m_create->setObjectName(QStringLiteral("createFromPrompt"));
    m_menu = new QMenu(this);
    // Reads m_kind at the moment of the click, so setPrompt() can change the kind without a new
    // connection. Without a kind the click does nothing here and the menu does the work.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_kind)
            create(*m_kind);
    });
    row->addWidget(m_create);
    row->addStretch(1);
    stack->addLayout(row);

    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &PromptBlock::applyColors);
    // These calls need the label, both buttons and the menu to exist: applyColors() ends in
    // retranslate(), which writes to both buttons. loadPrice() comes last because it may start a
    // lookup that reports back to the finished block.
    rebuildMenu();
    applyColors();
    retranslate();
    loadPrice();
}

PromptBlock::~PromptBlock() = default;

void PromptBlock::setPrompt(const QString &prompt, std::optional<CreationKind> kind)
{
    if (prompt != m_prompt) {
        m_prompt = prompt;
        m_text->setText(m_prompt);
    }
    // With the same kind, a price already found or a lookup still running is left alone, so an
    // answer that grows piece by piece does not start a lookup for every piece.
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_create->setKind(m_kind ? ButtonKind::primary : ButtonKind::quiet);
    rebuildMenu();
    loadPrice();
}

void PromptBlock::copyPrompt()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_prompt);
    }
    // Nothing in this class sets the flag back, so the button keeps its checkmark as long as the
    // block lives.
    m_copied = true;
    retranslate();
}

// The click and the menu entries both end here, and the prompt is read now, so a menu built
// earlier still hands over the latest text.
void PromptBlock::create(CreationKind kind)
{
    if (m_services.handOver)
        m_services.handOver(m_prompt, kind);
}

void PromptBlock::loadPrice()
{
    // The old price goes before the early return below: when the kind changes from image to none,
    // no lookup follows, yet the title must lose the image price.
    m_priceTask.cancel();
    m_price.reset();
    retranslate();
    if (!m_kind || !m_services.previewPrice || !m_services.sleeper)
        return;
    // The work gets copies of what it needs and does not touch the block; only the callback that
    // takes the result uses `this`. m_priceTask is declared last and therefore destroyed first,
    // while the fields written by the callback still exist. Keep it last.
    m_priceTask.start(
        [previewPrice = m_services.previewPrice, sleeper = m_services.sleeper, kind = *m_kind](
            CancellationToken token) -> QCoro::Task<std::optional<double>> {
            // Two levels: the outer one stays empty when the lookup throws, the inner one is empty
            // when no price is known. The return below folds both into none.
            std::optional<std::optional<double>> found;
            try {
                auto pricing = withTimeout([previewPrice, kind](CancellationToken) { return previewPrice(kind); },
                    kPriceTimeout, *sleeper, token);
                found = co_await pricing;
            } catch (const CancellationError &) {
                // Passed on so that a cancelled lookup does not end as an ordinary result without
                // a price.
                throw;
            } catch (...) {
                // A lookup that fails leaves the plain title.
            }
            co_return found ? *found : std::nullopt;
        },
        [this](std::optional<double> price) {
            m_price = price;
            retranslate();
        });
}

void PromptBlock::rebuildMenu()
{
    // Clearing also deletes the menu's own actions with their connections, so a rebuild leaves no
    // doubled entries.
    m_menu->clear();
    if (m_kind) {
        // A button with a menu opens it when pressed, so the menu must be detached for a click to
        // hand over directly.
        m_create->setMenu(nullptr);
        return;
    }
    const std::vector<CreationKind> kinds = m_services.enabledKinds ? m_services.enabledKinds() : std::vector<CreationKind>{};
    for (const CreationKind kind : kinds) {
        // Speech is left out of the menu even when the configuration enables it.
        if (kind == CreationKind::speech)
            continue;
        const QString title = m_services.kindTitle ? m_services.kindTitle(kind) : rawValue(kind);
        QAction *action = m_menu->addAction(title);
        action->setData(int(kind));
        connect(action, &QAction::triggered, this, [this, kind] { create(kind); });
    }
    m_create->setMenu(m_menu);
}

void PromptBlock::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_copy->setText(m_copied ? text("Copied") : text("Copy"));
    m_copy->setIcon(symbolIcon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
        symbolColor(QIcon::Normal, scheme)));
    // The plain title is the starting point and stays unless there is a kind, a price and a price
    // that pricedTitle() accepts.
    QString title = text("Create in Vemaris");
    if (m_kind && m_price) {
        const QString format = m_services.localized ? m_services.localized(QString::fromUtf8(kPricedFormat))
                                                    : QString::fromUtf8(kPricedFormat);
        const QString language = m_services.language ? m_services.language() : QStringLiteral("en");
        title = pricedTitle(*m_price, format, language).value_or(title);
    }
    m_create->setText(title);
    m_create->setToolTip(text("Opens Create with this prompt; nothing is spent until you confirm there"));
    // A title with a price is wider than the plain one, so the layout has to ask for the size
    // again.
    updateGeometry();
}

void PromptBlock::applyColors()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, primaryColor(scheme));
    m_text->setPalette(palette);
    // The copy icon is drawn in a colour of the scheme, so it must be made anew along with the
    // palette.
    retranslate();
    update();
}

void PromptBlock::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

// Fills the rounded shape with the primary colour at 5 % opacity. The scheme is read at paint
// time, so update() is enough after a change. The base class is not called, so no frame is drawn.
void PromptBlock::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, withOpacity(primaryColor(Appearance::instance().colorScheme()), kBackgroundOpacity));
}

} // namespace tessary
