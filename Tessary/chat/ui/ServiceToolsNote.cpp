/*
 * Keeps a small button in step with the tools left out of the chat's next offer. refresh() is the
 * one place that sets visibility, text, tooltip and colour; it runs at construction, when the
 * tools report a changed offer and when the language changes. It reads the offer afresh each time,
 * so no count is stored.
 */
#include "Tessary/chat/ui/ServiceToolsNote.h"

#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QEvent>

namespace tessary::GeneralChat {

ServiceToolsNote::ServiceToolsNote(ServiceTools *tools, std::function<void()> openChoice,
    std::function<QString(const QString &)> localized, QWidget *parent)
    : QToolButton(parent)
    , m_tools(tools)
    , m_openChoice(std::move(openChoice))
    , m_localized(std::move(localized))
{
    setObjectName(QStringLiteral("chat.composer.serviceToolsNote"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(11));
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_openChoice)
            m_openChoice();
    });
    // Without tools there is nothing to follow, and refresh() then counts zero and hides the note.
    if (m_tools)
        connect(m_tools, &ServiceTools::offerChanged, this, &ServiceToolsNote::refresh);
    refresh();
}

QString ServiceToolsNote::localizedText(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    // Without a lookup the key itself is the text shown.
    return m_localized ? m_localized(raw) : raw;
}

void ServiceToolsNote::refresh()
{
    const ServiceToolDefinitions offer = m_tools ? m_tools->nextServiceToolOffer() : ServiceToolDefinitions();
    const qint64 count = qint64(offer.leftOut.size());
    setVisible(count > 0);
    if (count == 0) {
        // Hidden, it still says what it is to whoever reads the tree.
        setAccessibleName(localizedText("Service tools not offered to the chat"));
        return;
    }
    const auto words = [this](const char *key) { return localizedText(key); };
    setText(serviceToolsLeftOutCount(count, words));
    setAccessibleName(text());
    // m_tools needs no check here: a count above zero can only come from a living object, as a
    // null one gives the empty offer.
    QStringList tip = serviceToolsLeftOutLines(offer.leftOut, m_tools->serviceToolLimit(), words);
    tip << localizedText("Choose the chat's tools in Settings › Connections.");
    setToolTip(tip.join(u'\n'));
    QPalette palette = this->palette();
    const QColor alert = namedColor(NamedColor::appCoral, currentColorScheme());
    palette.setColor(QPalette::ButtonText, alert);
    palette.setColor(QPalette::WindowText, alert);
    setPalette(palette);
    show();
}

void ServiceToolsNote::changeEvent(QEvent *event)
{
    // The base class handles the event first, then the texts are written in the new language.
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

} // namespace tessary::GeneralChat
