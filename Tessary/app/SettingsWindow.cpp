/*
 * Fills a tab widget from the catalogue's settings slots and keeps its selection in step with the
 * model. Each page carries its slot's id as a property, and that tag, not the tab's index, is what
 * passes between widget and model. A chosen tab writes its tag to the model, and a changed model
 * tag goes through selectTag.
 */
#include "Tessary/app/SettingsWindow.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Symbols.h"

#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr char kTagProperty[] = "tessarySettingsTag";

} // namespace

// Keeps a reference to `actions`, so that object must outlive the window.
SettingsWindow::SettingsWindow(AppModel *model, const RootActions &actions, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
    , m_actions(actions)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(kSize);
    m_metrics.setSize(kSize);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // Runs after the metrics have their size, since each view's context refers to them.
    rebuildTabs();

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 once no tab is left, and there is no page to read a tag from.
        if (!m_model || index < 0)
            return;
        m_model->setSettingsTab(m_tabs->widget(index)->property(kTagProperty).toString());
    });
    if (m_model)
        connect(m_model, &AppModel::settingsTabChanged, this, [this] { selectTag(m_model->settingsTab()); });
    // Closed from the keyboard as a dialog is, by Escape (Ctrl+W is the menu's Close Tab).
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void SettingsWindow::rebuildTabs()
{
    // Taking the tabs down must not write a tab into the model.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0) {
        QWidget *old = m_tabs->widget(0);
        // removeTab only takes the page out of the widget, so it is deleted separately.
        m_tabs->removeTab(0);
        delete old;
    }
    for (const ViewSlot *slot : viewSlots(ViewKind::settingsTab)) {
        ViewContext context{m_model, m_actions, m_metrics, {}};
        QWidget *view = slot->factory(context, m_tabs);
        view->setProperty(kTagProperty, slot->id);
        m_tabs->addTab(view, symbolIcon(slot->symbol), slot->title);
    }
    if (m_model)
        selectTag(m_model->settingsTab());
}

QString SettingsWindow::currentTag() const
{
    QWidget *current = m_tabs->currentWidget();
    return current ? current->property(kTagProperty).toString() : QString();
}

void SettingsWindow::selectTag(const QString &tag)
{
    // A tag that names no tab leaves the selection as it is.
    for (int index = 0; index < m_tabs->count(); ++index) {
        if (m_tabs->widget(index)->property(kTagProperty).toString() == tag) {
            // Selecting the tab already in front emits no currentChanged, which ends the round
            // trip with the model.
            m_tabs->setCurrentIndex(index);
            return;
        }
    }
}

} // namespace tessary
