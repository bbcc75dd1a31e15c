/*
 * Shows a toggle button with a section below it whose content is built by a callback on opening
 * and deleted on closing. Clicks and outside calls both end in setOpen(), which keeps m_open, the
 * button's check mark and arrow, and the tools widget in step.
 */
#include "Tessary/storyboard/ui/scenedetail/LazyClipTools.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The interface language's text of an English key (the application's tables).
QString text(const char *english)
{
    return AppLanguage::localized(QString::fromUtf8(english));
}

} // namespace

LazyClipTools::LazyClipTools(StoryboardScene scene, MakeTools makeTools, QWidget *parent)
    : QWidget(parent)
    , m_scene(std::move(scene))
    , m_makeTools(std::move(makeTools))
{
    setObjectName(QStringLiteral("lazyClipTools"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kToolsSpacing);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("lazyClipTools.toggle"));
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setFont(uiFont(11, QFont::DemiBold));
    setTextColor(m_toggle, secondaryColor(colorSchemeOf(this)));
    m_column->addWidget(m_toggle, 0, Qt::AlignLeft);
    // A click changes the button first and then arrives here as an ordinary setOpen() call.
    connect(m_toggle, &QToolButton::toggled, this, &LazyClipTools::setOpen);
    retranslate();
}

bool LazyClipTools::offeredFor(const StoryboardScene &scene)
{
    // Both are required: the flag alone gives the tools no address to work on.
    return scene.hasVideo && scene.videoURL.has_value();
}

void LazyClipTools::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    {
        // When setOpen() is called from code the button has yet to follow, and without the blocker
        // its toggled signal would call back into setOpen() and reach other listeners.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(open);
    }
    m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (open) {
        // Made afresh, with state of its own, each time the section opens.
        if (m_makeTools && (m_tools = m_makeTools(m_scene, this)))
            m_column->addWidget(m_tools);
    } else if (m_tools) {
        // Gone at once: nothing of the closed tools answers or asks any more.
        delete m_tools.data();
    }
    // The section's height has just changed, so the surrounding layout is told to ask for its size
    // again.
    updateGeometry();
}

void LazyClipTools::retranslate()
{
    m_toggle->setText(text("Clip tools"));
}

} // namespace tessary
