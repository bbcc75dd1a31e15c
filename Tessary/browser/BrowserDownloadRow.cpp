/*
 * Draws one download of the browser as a single line and turns clicks on its buttons into calls
 * back to the browser. The row stores just the entry's id: refresh() looks the entry up again on
 * each change, so an entry that was moved or removed in the browser's list is never reached
 * through an old pointer. A click changes nothing here directly; the browser alters its entry and
 * emits downloadsChanged, which brings the row up to date. Language and colour changes end in the
 * same refresh().
 */
#include "Tessary/browser/BrowserDownloadRow.h"

#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace tessary {

namespace {

constexpr int kRowHeight = 30;
constexpr qreal kTextSize = 11.5;
constexpr int kSymbolSize = 14;

} // namespace

QString browserDownloadText(const BrowserDownload &download)
{
    // The sentence is translated with its %1 in place and the name is put in afterwards, so the
    // lookup does not depend on the name. There is no default branch, which lets a compiler warn
    // when a new state has no sentence.
    switch (download.state) {
    case BrowserDownload::State::held:
        return AppLanguage::localized(QStringLiteral("Download %1?")).arg(download.name);
    case BrowserDownload::State::running:
        return AppLanguage::localized(QStringLiteral("Downloading %1…")).arg(download.name);
    case BrowserDownload::State::done:
        return AppLanguage::localized(QStringLiteral("Downloaded %1")).arg(download.name);
    case BrowserDownload::State::failed:
        return AppLanguage::localized(QStringLiteral("%1 was not downloaded")).arg(download.name);
    }
    // Reached only by a value outside the listed states; the bare name is still readable.
    return download.name;
}

BrowserDownloadRow::BrowserDownloadRow(ChatBrowser &browser, const QUuid &id, QWidget *parent)
    : QWidget(parent)
    , m_browser(&browser)
    , m_id(id)
    , m_symbol(new QLabel(this))
    , m_text(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_save(new TessaryButton(ButtonKind::primary, this))
    , m_discard(new TessaryButton(ButtonKind::quiet, this))
    , m_reveal(new TessaryButton(ButtonKind::quiet, this))
{
    setObjectName(QStringLiteral("browserDownloadRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(m_symbol);
    row->addWidget(m_text);
    row->addWidget(m_progress);
    row->addWidget(m_save);
    row->addWidget(m_discard);
    row->addWidget(m_reveal);
    row->addStretch(1);
    setFixedHeight(kRowHeight);

    m_symbol->setFixedSize(kSymbolSize, kSymbolSize);
    m_text->setFont(uiFont(kTextSize));
    // The name comes from a web page. As plain text, a name such as "<b>x</b>.pdf" is shown letter
    // by letter instead of being read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_progress->setFixedWidth(90);
    m_progress->setFixedHeight(6);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1000);
    // The members are declared as QPushButton, which has no setLabelSize(). The downcast holds
    // because the initializer list made all three as TessaryButton.
    for (TessaryButton *button : {static_cast<TessaryButton *>(m_save), static_cast<TessaryButton *>(m_discard),
             static_cast<TessaryButton *>(m_reveal)}) {
        button->setLabelSize(kTextSize);
        button->setCursor(Qt::PointingHandCursor);
    }

    // The handlers pass the id and check the QPointer first, since the browser may be destroyed
    // before the row.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_browser)
            m_browser->saveDownload(m_id);
    });
    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (m_browser)
            m_browser->discardDownload(m_id);
    });
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_browser)
            m_browser->showDownloadInFolder(m_id);
    });
    // The signal does not say which download changed, so each row looks up its own entry every
    // time.
    connect(&browser, &ChatBrowser::downloadsChanged, this, &BrowserDownloadRow::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &BrowserDownloadRow::refresh);
    // Sets the button texts and ends in refresh(), so the row is filled, or hidden, before it is
    // first shown.
    retranslate();
}

QSize BrowserDownloadRow::sizeHint() const
{
    return {QWidget::sizeHint().width(), kRowHeight};
}

void BrowserDownloadRow::retranslate()
{
    m_save->setText(AppLanguage::localized(QStringLiteral("Save")));
    m_discard->setText(AppLanguage::localized(QStringLiteral("Discard")));
    m_reveal->setText(AppLanguage::localized(QStringLiteral("Show in Folder")));
    refresh();
}

void BrowserDownloadRow::refresh()
{
    // Valid for this call only: the pointer leads into the browser's list and must not be kept.
    const BrowserDownload *download = m_browser ? m_browser->download(m_id) : nullptr;
    if (!download) {
        hide();
        return;
    }
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor coral = namedColor(NamedColor::appCoral, scheme);
    const bool done = download->state == BrowserDownload::State::done;
    m_symbol->setPixmap(symbolIcon(done ? QStringLiteral("checkmark.circle") : QStringLiteral("arrow.down.circle.fill"),
        coral).pixmap(kSymbolSize, kSymbolSize));
    m_text->setText(browserDownloadText(*download));
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, primaryColor(scheme));
    m_text->setPalette(textPalette);
    // Any other state clears the tooltip.
    m_text->setToolTip(download->state == BrowserDownload::State::failed ? download->failure : QString());
    m_save->setVisible(download->state == BrowserDownload::State::held);
    m_discard->setVisible(download->state == BrowserDownload::State::held);
    m_reveal->setVisible(done);
    const bool running = download->state == BrowserDownload::State::running;
    m_progress->setVisible(running);
    if (running) {
        // An unknown size shows the bar's busy form.
        if (download->total > 0) {
            // The range is set again on each pass because an earlier report without a total may
            // have left it at 0 to 0.
            m_progress->setRange(0, 1000);
            // Progress in thousandths: 512 of 2048 bytes gives 512000 / 2048 = 250, a quarter of
            // the bar. The clamp matters when more arrives than was announced, as QProgressBar
            // ignores a value outside its range.
            m_progress->setValue(int(std::clamp<qint64>(download->received * 1000 / download->total, 0, 1000)));
        } else {
            m_progress->setRange(0, 0);
        }
    }
    update();
}

void BrowserDownloadRow::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.04));
}

void BrowserDownloadRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
