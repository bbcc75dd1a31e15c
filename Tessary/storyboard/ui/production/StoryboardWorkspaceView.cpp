/*
 * Switches one stacked layout between the storyboard home and the production view of the current
 * workspace project. The constructor builds the home once as the first page and connects the
 * model's project, film and selection signals to sync. On each call sync reads the model afresh,
 * then creates, updates or deletes the production view to match. The home therefore lives as long
 * as this widget, while a production view serves a single project id.
 */
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHideEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kHomeColumnWidth = 820;

} // namespace

StoryboardWorkspaceView::StoryboardWorkspaceView(AppModel *model, QWidget *parent)
    : StoryboardWorkspaceView(model, {}, parent)
{
}

StoryboardWorkspaceView::StoryboardWorkspaceView(AppModel *model,
    std::function<void(const GeneratedAsset &asset)> openAsset, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_openAsset(std::move(openAsset))
{
    setObjectName(QStringLiteral("storyboardWorkspaceView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The home scrolls as one column, at most 900 px wide, centred.
    auto *scroll = makeVerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("storyboardHomeScroll"));
    m_homePage = new QWidget;
    m_homePage->setObjectName(QStringLiteral("storyboardHomePage"));
    auto *page = new QHBoxLayout(m_homePage);
    page->setContentsMargins(24, 32, 24, 32);
    auto *column = new QVBoxLayout;
    column->setSpacing(30);
    auto *columnBox = new QWidget(m_homePage);
    columnBox->setMaximumWidth(kHomeColumnWidth);
    columnBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columnBox->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    // Without a model the home page still exists, but has neither the wizard nor the recent strip.
    if (m_model) {
        m_wizard = new NewStoryboardView(*m_model, columnBox);
        column->addWidget(m_wizard);
    }
    if (m_model) {
        m_home = new StoryboardRecentStrip(*m_model, columnBox);
        column->addWidget(m_home);
    }
    column->addStretch(1);
    // Centred by stretches rather than by alignment, so that the column's height is measured at the width it is
    // given (its wrapped texts then take the height they need).
    page->addStretch(1);
    // The weights 1, 100 and 1 give the column nearly the whole width until its maximum stops it.
    // In a page 1600 px wide the margins leave 1552, the column takes 820, and the stretches share
    // the other 732, about 366 on each side.
    page->addWidget(columnBox, 100);
    page->addStretch(1);
    scroll->setWidget(m_homePage);
    m_stack->addWidget(scroll);
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        connect(projects, &StoryboardProjects::projectsChanged, this, &StoryboardWorkspaceView::sync);
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &StoryboardWorkspaceView::sync);
        connect(projects, &StoryboardProjects::storyboardViewOfFilmChanged, this, &StoryboardWorkspaceView::sync);
        connect(projects, &StoryboardProjects::stateChanged, this, &StoryboardWorkspaceView::sync);
        // The selection lives in the model's core.
        connect(&m_model->openStoryboard(), &OpenStoryboard::changed, this, &StoryboardWorkspaceView::sync);
    }
    // The first choice of page is made last, once the home is in the stack for sync to fall back
    // on.
    sync();
}

QString StoryboardWorkspaceView::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

void StoryboardWorkspaceView::sync()
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const StoryboardProject *project = projects ? projects->storyboardWorkspaceProject() : nullptr;
    if (!project) {
        if (m_production) {
            m_stack->removeWidget(m_production);
            // m_production is a QPointer, so the delete also clears it, and a later sync finds no
            // production view instead of a dangling one.
            delete m_production.data();
        }
        // Index 0 is the home, the first page added to the stack.
        m_stack->setCurrentIndex(0);
        return;
    }
    // A view is kept for one project id. Deleting it here leaves m_production null, so the next
    // step builds the view for the new project.
    if (m_production && m_production->project().id != project->id) {
        m_stack->removeWidget(m_production);
        delete m_production.data();
    }
    if (!m_production) {
        StoryboardProductionView::Options options;
        // The viewer is copied rather than moved, since later production views need it too.
        options.openAsset = m_openAsset;
        m_production = new StoryboardProductionView(m_model.data(), *project, std::move(options), this);
        m_stack->addWidget(m_production);
    } else if (!(m_production->project() == *project)) {
        // The same project with changed contents is handed to the existing view, which keeps that
        // view alive. An equal project is not set again.
        m_production->setProject(*project);
    }
    m_stack->setCurrentWidget(m_production);
}

} // namespace tessary
