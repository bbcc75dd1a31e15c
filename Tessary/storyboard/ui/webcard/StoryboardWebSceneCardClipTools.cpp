/*
 * Keeps a collapsible group of clip tools on the scene card. buildClipTools makes the label button
 * and an empty box, and has to run first because the other two methods use those widgets directly.
 * A click goes to setClipToolsOpen, which creates or deletes the content widget and then calls
 * refreshClipTools to bring icon, colours, visibility and scene into line. The whole group depends
 * on the scene having a clip address; without one it is hidden and closed.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

void StoryboardWebSceneCard::buildClipTools(QVBoxLayout *column)
{
    // The clip tools: a group opened and closed by its label; what it holds is made only while it is open.
    m_clipGroup = new QWidget(this);
    m_clipGroup->setObjectName(QStringLiteral("webSceneCard.clipTools"));
    auto *clipGroup = new QVBoxLayout(m_clipGroup);
    clipGroup->setContentsMargins(0, 0, 0, 0);
    clipGroup->setSpacing(6);
    m_clipToggle = new QToolButton(m_clipGroup);
    m_clipToggle->setObjectName(QStringLiteral("webSceneCard.clipToolsToggle"));
    m_clipToggle->setAutoRaise(true);
    m_clipToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_clipToggle->setIconSize(QSize(10, 10));
    m_clipToggle->setFont(uiFont(11, QFont::DemiBold));
    m_clipToggle->setCursor(Qt::PointingHandCursor);
    connect(m_clipToggle, &QToolButton::clicked, this, [this] { setClipToolsOpen(!clipToolsOpen()); });
    clipGroup->addWidget(m_clipToggle, 0, Qt::AlignLeft);
    m_clipBox = new QVBoxLayout;
    m_clipBox->setContentsMargins(0, 0, 0, 0);
    clipGroup->addLayout(m_clipBox);
    column->addWidget(m_clipGroup);
}

void StoryboardWebSceneCard::setClipToolsOpen(bool open)
{
    const StoryboardScene &scene = m_state->scene();
    // A request to open is turned into a close when the scene has no clip, so the dereference of
    // videoURL further down always has a value.
    open = open && scene.videoURL.has_value();
    if (open == clipToolsOpen())
        return;
    if (!open) {
        // Closed: the tools go, with their loads; opening again makes and loads them afresh.
        delete m_clipContent;
        // Deleting the content also destroys its children, so these pointers must be null before
        // refreshClipTools tests them.
        m_clipContent = nullptr;
        m_editClip = nullptr;
        m_clipTools = nullptr;
        refreshClipTools();
        return;
    }
    m_clipContent = new QWidget(m_clipGroup);
    auto *content = new QVBoxLayout(m_clipContent);
    content->setContentsMargins(0, 6, 0, 0);
    content->setSpacing(6);
    auto *edit = new TessaryButton(ButtonKind::secondary, m_clipContent);
    edit->setObjectName(QStringLiteral("webSceneCard.editClip"));
    edit->setIcon(symbolIcon(QStringLiteral("wand.and.stars")));
    edit->setText(text("Edit clip…"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (m_openers.editClip)
            m_openers.editClip(m_state->scene());
    });
    m_editClip = edit;
    content->addWidget(m_editClip);
    if (m_openers.clipTools) {
        // The opener may return null; the group then holds the edit button alone.
        m_clipTools = m_openers.clipTools(scene, *scene.videoURL, m_clipContent);
        if (m_clipTools)
            content->addWidget(m_clipTools);
    }
    m_clipBox->addWidget(m_clipContent);
    refreshClipTools();
}

void StoryboardWebSceneCard::refreshClipTools()
{
    const StoryboardScene &scene = m_state->scene();
    const bool shown = scene.videoURL.has_value();
    m_clipGroup->setVisible(shown);
    // This calls back into refreshClipTools once the tools are deleted. When control returns here,
    // m_editClip and m_clipTools are null and the steps below pass over them.
    if (!shown && clipToolsOpen())
        setClipToolsOpen(false);
    m_clipToggle->setIcon(symbolIcon(clipToolsOpen() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.forward"),
        secondaryColor(colorSchemeOf(this))));
    setTextColor(m_clipToggle, secondaryColor(colorSchemeOf(this)));
    // An unset editsClips counts as yes; an unset editClip hides the button whatever editsClips
    // says.
    if (m_editClip)
        m_editClip->setVisible(m_openers.editClip && (!m_openers.editsClips || m_openers.editsClips()));
    if (m_clipTools && scene.videoURL)
        m_clipTools->setScene(scene, *scene.videoURL);
}

} // namespace tessary
