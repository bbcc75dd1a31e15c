/*
 * Turns one tool call into a single line of the chat: a symbol, then words, a link or a busy bar,
 * then an optional folder button. The free functions work out phase, symbol, subject and title
 * from the inputs, and rebuild picks among them by phase: the subject names a call that runs or
 * got no answer, the title one that is done or failed. Inputs are replaced as a whole, and new
 * inputs, language or palette throw away the row's widgets and make them again.
 */
#include "Tessary/browser/ClientToolRow.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// Trailing slashes go first, so "/home/docs/" gives "docs" and not an empty name; the size test
// keeps a lone "/" whole, and text without a slash comes back unchanged.
QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

QString urlHost(const ClientToolRowInputs &inputs)
{
    const std::optional<QUrl> url = clientToolCallURL(inputs.call);
    return url ? url->host() : QString();
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
    // Labels from rowLabel draw with the placeholder role, so without this change of role the new
    // colour would not show on them.
    widget->setForegroundRole(QPalette::WindowText);
}

QLabel *rowLabel(const QString &words, QWidget *parent)
{
    auto *label = new QLabel(words, parent);
    // Words can come from call arguments or failures; plain text keeps a tag in them visible as
    // typed, where a label's default would guess and render it.
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(12.5));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// A missing key and a value that is neither string, boolean nor number both give empty text, so
// callers can't tell them from an empty string. Numbers follow the app's language: 0.5 reads "0,5"
// in German.
QString clientToolArgumentText(const GeneralChat::ClientToolCall &call, const QString &key)
{
    const auto found = call.arguments.find(key);
    if (found == call.arguments.end())
        return {};
    const JSONValue &value = found->second;
    if (const std::optional<QString> string = value.asString())
        return *string;
    if (const std::optional<bool> truth = value.asBool())
        return *truth ? QStringLiteral("true") : QStringLiteral("false");
    if (const std::optional<double> number = value.asNumber())
        return QLocale(AppLanguage::current()).toString(*number, 'g', QLocale::FloatingPointShortest);
    return {};
}

// The address in the call's arguments, if it parses without the repairs of tolerant mode. A result
// doesn't promise a host: "about:blank" is valid and has none, so urlHost gives empty text for it.
std::optional<QUrl> clientToolCallURL(const GeneralChat::ClientToolCall &call)
{
    const auto found = call.arguments.find(QStringLiteral("url"));
    if (found == call.arguments.end() || found->second.isObject() || found->second.isArray() || found->second.isNull())
        return std::nullopt;
    const QUrl url(clientToolArgumentText(call, QStringLiteral("url")), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

// The order settles conflicting inputs: a failure beats everything, and an answer beats a timeout,
// so done together with status "timed_out" is still done. Asking counts only when nothing has
// ended the call; running is what remains.
ClientToolPhase clientToolPhase(const ClientToolRowInputs &inputs)
{
    if (inputs.failure)
        return ClientToolPhase::failed;
    if (inputs.done || inputs.call.status == QStringLiteral("answered"))
        return ClientToolPhase::done;
    if (inputs.call.status == QStringLiteral("timed_out"))
        return ClientToolPhase::timedOut;
    if (inputs.unanswered)
        return ClientToolPhase::unanswered;
    return inputs.asking ? ClientToolPhase::asking : ClientToolPhase::running;
}

QString clientToolSymbol(const QString &toolName)
{
    if (toolName == u"local_browser_open")
        return QStringLiteral("globe");
    if (toolName == u"local_browser_read" || toolName == u"local_browser_read_current")
        return QStringLiteral("doc.text.magnifyingglass");
    if (toolName == u"local_browser_screenshot" || toolName == u"local_browser_screenshot_current")
        return QStringLiteral("camera.viewfinder");
    if (toolName == u"local_browser_tabs")
        return QStringLiteral("square.on.square");
    if (toolName == u"local_files_list")
        return QStringLiteral("folder");
    if (toolName == u"local_files_read")
        return QStringLiteral("doc.text");
    if (toolName == u"local_files_search")
        return QStringLiteral("magnifyingglass");
    return QStringLiteral("wrench.and.screwdriver");
}

// What the call is about, for a row without a finished title. Empty text is a normal result, for
// browser tools other than open and for unknown names without a service route.
QString clientToolSubject(const ClientToolRowInputs &inputs)
{
    const QString &name = inputs.call.name;
    if (name == u"local_browser_open")
        return urlHost(inputs);
    if (name == u"local_files_list" || name == u"local_files_read") {
        const QString path = clientToolArgumentText(inputs.call, QStringLiteral("path"));
        return path.isEmpty() ? text("Your folders") : lastPathComponent(path);
    }
    if (name == u"local_files_search")
        return QStringLiteral("“") + clientToolArgumentText(inputs.call, QStringLiteral("query")) + QStringLiteral("”");
    // Must stay below the test for local_browser_open, which shares this prefix and has a host to
    // show.
    if (name.startsWith(QLatin1String("local_browser_")))
        return {};
    if (inputs.service) {
        const QString subject = inputs.service->service + QStringLiteral(" · ") + inputs.service->tool;
        // Progress follows the name while the call has neither failed nor finished: "Notes ·
        // search — 3 of 10" falls back to "Notes · search" afterwards.
        if (inputs.progress && !inputs.progress->isEmpty() && !inputs.failure && !inputs.done)
            return subject + QStringLiteral(" — ") + *inputs.progress;
        return subject;
    }
    return {};
}

QString clientToolTitle(const ClientToolRowInputs &inputs)
{
    const QString &name = inputs.call.name;
    if (name == u"local_browser_open")
        return clientToolOpenTitle(urlHost(inputs), inputs.failure);
    if (name == u"local_browser_read")
        return text("Read the page");
    if (name == u"local_browser_read_current")
        return inputs.silentSite ? mcp::fillFormat(text("Read your page (allowed on %@)"), {*inputs.silentSite})
                                 : text("Read your page");
    if (name == u"local_browser_screenshot")
        return text("Looked at the page");
    if (name == u"local_browser_screenshot_current")
        return inputs.silentSite ? mcp::fillFormat(text("Looked at your page (allowed on %@)"), {*inputs.silentSite})
                                 : text("Looked at your page");
    if (name == u"local_browser_tabs")
        return text("Looked at the open tabs");
    if (name == u"local_files_list") {
        const QString path = clientToolArgumentText(inputs.call, QStringLiteral("path"));
        return path.isEmpty() ? text("Listed your folders") : mcp::fillFormat(text("Listed %@"), {path});
    }
    if (name == u"local_files_read")
        return mcp::fillFormat(text("Read %@"), {lastPathComponent(clientToolArgumentText(inputs.call, QStringLiteral("path")))});
    if (name == u"local_files_search")
        return mcp::fillFormat(text("Searched files for “%@”"), {clientToolArgumentText(inputs.call, QStringLiteral("query"))});
    if (inputs.service) {
        const QString &service = inputs.service->service;
        const QString &tool = inputs.service->tool;
        if (!inputs.failure)
            return mcp::fillFormat(text("Used %@ · %@"), {service, tool});
        if (isServiceToolRefusal(*inputs.failure))
            return mcp::fillFormat(text("Not allowed: %@ · %@"), {service, tool});
        // This text and the next are compared whole and ahead of the general stop test, so the
        // more exact wording wins where both would match.
        if (*inputs.failure == QLatin1String(kServiceToolClosedText))
            return mcp::fillFormat(text("Stopped when Vemaris closed: %@ · %@"), {service, tool});
        if (*inputs.failure == QLatin1String(kServiceToolLeftText))
            return mcp::fillFormat(text("Stopped when you left the chat: %@ · %@"), {service, tool});
        if (isServiceToolStop(*inputs.failure))
            return mcp::fillFormat(text("Stopped: %@ · %@"), {service, tool});
        const QString reason = clientToolFailureReason(*inputs.service, *inputs.failure);
        const QString title = mcp::fillFormat(text("Could not use %@ · %@"), {service, tool});
        return reason.isEmpty() ? title : title + QStringLiteral(": ") + reason;
    }
    return name;
}

// Cuts a failure text down to what fits after the title, in an order that matters: the repeated
// name goes first, then all but the first line, then what is over the length limit. A text whose
// first line is blank gives an empty reason.
QString clientToolFailureReason(const ServiceToolRoute &route, const QString &failure)
{
    // The answer of a call that failed on the way names the service and tool again: the row names them once.
    QString reason = failure;
    const QString named = route.service + QStringLiteral(" could not run ") + route.tool + QStringLiteral(": ");
    if (reason.startsWith(named))
        reason = reason.mid(named.size());
    reason = trimmedOfBlanks(QStringView(reason).left(reason.indexOf(u'\n') < 0 ? reason.size() : reason.indexOf(u'\n'))).toString();
    // One line of the thread: a long reason is cut at a word, the whole of it in the row's tooltip.
    constexpr qsizetype kLongestReason = 60;
    if (reason.size() > kLongestReason) {
        // Looks backwards from position 60 for a space. One at 57 cuts there; one at 12, or none
        // (-1), would leave too little, so the cut falls at 60 in mid-word.
        qsizetype cut = reason.lastIndexOf(u' ', kLongestReason);
        if (cut < kLongestReason / 2)
            cut = kLongestReason;
        reason = reason.left(cut).trimmed() + QStringLiteral("…");
    }
    return reason;
}

// A failure that already opens with "Couldn't open " loses everything up to its first colon, so
// the title doesn't say it twice: "Couldn't open page: no network" ends as the host's title plus "
// · no network". Other failures are added in full.
QString clientToolOpenTitle(const QString &host, const std::optional<QString> &failure)
{
    if (!failure)
        return mcp::fillFormat(text("Opened %@"), {host});
    QString reason = *failure;
    const qsizetype colon = reason.indexOf(QLatin1Char(':'));
    if (reason.startsWith(QLatin1String("Couldn't open ")) && colon >= 0)
        reason = trimmedOfBlanks(QStringView(reason).mid(colon + 1)).toString();
    return mcp::fillFormat(text("Couldn't open %@"), {host}) + QStringLiteral(" · ") + reason;
}

ClientToolRow::ClientToolRow(ClientToolRowInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("clientToolRow"));
    m_row->setContentsMargins(0, 2, 0, 2);
    m_row->setSpacing(8);
    rebuild();
}

void ClientToolRow::setInputs(ClientToolRowInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

void ClientToolRow::rebuild()
{
    // takeAt hands the item over but leaves its widget a child of the row, so both are deleted;
    // the closing stretch has no widget, and deleting null does nothing. Pointers to the row's
    // child widgets don't survive this loop.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor coral = namedColor(NamedColor::appCoral, currentColorScheme());
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("clientToolRow.symbol"));
    symbol->setProperty("symbol", clientToolSymbol(m_inputs.call.name));
    symbol->setPixmap(symbolIcon(clientToolSymbol(m_inputs.call.name), coral).pixmap(13, 13));
    // Wider than the 13-pixel icon, so the words start at the same place whatever the symbol's
    // width.
    symbol->setFixedWidth(16);
    symbol->setAlignment(Qt::AlignCenter);
    m_row->addWidget(symbol);

    const ClientToolPhase phase = clientToolPhase(m_inputs);
    const std::optional<QUrl> url = clientToolCallURL(m_inputs.call);
    if (phase == ClientToolPhase::asking) {
        QLabel *waiting = rowLabel(text("Waiting for your permission…"), this);
        waiting->setObjectName(QStringLiteral("clientToolRow.text"));
        m_row->addWidget(waiting);
    } else if (phase == ClientToolPhase::running) {
        QLabel *subject = rowLabel(clientToolSubject(m_inputs), this);
        subject->setObjectName(QStringLiteral("clientToolRow.text"));
        m_row->addWidget(subject);
        auto *busy = new QProgressBar(this);
        busy->setObjectName(QStringLiteral("clientToolRow.busy"));
        // Equal ends of zero make Qt show a moving bar without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(28, 5);
        m_row->addWidget(busy);
    } else if (phase == ClientToolPhase::done && m_inputs.call.name == u"local_browser_open" && m_inputs.open && url) {
        // A link needs a handler and an address that parsed; without either, the done call falls
        // through to the plain title below.
        auto *link = new QPushButton(clientToolTitle(m_inputs), this);
        link->setObjectName(QStringLiteral("clientToolRow.link"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        QFont font = uiFont(12.5);
        font.setUnderline(true);
        link->setFont(font);
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
        link->setForegroundRole(QPalette::PlaceholderText);
        connect(link, &QPushButton::clicked, this, [open = m_inputs.open, address = *url] { open(address); });
        m_row->addWidget(link);
    } else if (phase == ClientToolPhase::unanswered) {
        // Ended, not running: no busy line for a call nothing works on any more.
        const QString subject = clientToolSubject(m_inputs);
        if (!subject.isEmpty()) {
            QLabel *named = rowLabel(subject, this);
            named->setObjectName(QStringLiteral("clientToolRow.text"));
            m_row->addWidget(named);
        }
        QLabel *none = rowLabel(text("No answer: the program was closed"), this);
        none->setObjectName(QStringLiteral("clientToolRow.noAnswer"));
        setTextColor(none, tertiaryColor(currentColorScheme()));
        m_row->addWidget(none);
    } else if (phase == ClientToolPhase::timedOut) {
        QLabel *subject = rowLabel(clientToolSubject(m_inputs), this);
        subject->setObjectName(QStringLiteral("clientToolRow.text"));
        m_row->addWidget(subject);
        QLabel *none = rowLabel(text("no answer"), this);
        none->setObjectName(QStringLiteral("clientToolRow.noAnswer"));
        setTextColor(none, tertiaryColor(currentColorScheme()));
        m_row->addWidget(none);
    } else {
        QLabel *title = rowLabel(clientToolTitle(m_inputs), this);
        title->setObjectName(QStringLiteral("clientToolRow.text"));
        // The title may hold a shortened reason, the tooltip the whole failure; a call that didn't
        // fail gets an empty tooltip, which shows nothing.
        title->setToolTip(m_inputs.failure.value_or(QString()));
        m_row->addWidget(title);
    }
    // Independent of the phase: the button appears whenever a handler was given.
    if (m_inputs.addFolder) {
        auto *add = new QPushButton(text("Add folder…"), this);
        add->setObjectName(QStringLiteral("clientToolRow.addFolder"));
        add->setFlat(true);
        add->setCursor(Qt::PointingHandCursor);
        add->setFont(uiFont(12.5, QFont::DemiBold));
        setTextColor(add, coral);
        add->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
        connect(add, &QPushButton::clicked, this, [add = m_inputs.addFolder] { add(); });
        m_row->addWidget(add);
    }
    // Takes the spare width, so the widgets before it stay together at the left edge.
    m_row->addStretch(1);
}

void ClientToolRow::changeEvent(QEvent *event)
{
    // Words and colours are fixed when the widgets are made, so both changes need a rebuild.
    // rebuild sets palettes on the children alone; setting this widget's own there would send
    // PaletteChange back here.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

} // namespace tessary
