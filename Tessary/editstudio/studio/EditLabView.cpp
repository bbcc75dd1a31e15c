#include "Tessary/editstudio/studio/EditLabView.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/studio/EditStudio.h"
#include "Tessary/editstudio/studio/EditStudioKeys.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tessary::editstudio {

namespace {

const QString kTimelineHeightKey = QStringLiteral("EditStudio.timelineHeight");
const QString kLibraryWidthKey = QStringLiteral("EditStudio.libraryWidth");
const QString kInspectorWidthKey = QStringLiteral("EditStudio.inspectorWidth");
const QString kLibraryTabKey = QStringLiteral("EditStudio.libraryTab");

double storedSize(const Defaults &defaults, const QString &key, double fallback)
{
    bool ok = false;
    const double value = defaults.value(key, fallback).toDouble(&ok);
    return ok ? value : fallback;
}

// The start screen as far as it stands: the way back, and the recent projects by name. Opening them belongs to the
// project grid.
QWidget *makeStartScreen(const EditLabViewServices &services, const std::function<void()> &leave, QWidget *parent)
{
    auto *screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("studio.start"));
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    if (leave) {
        auto *back = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Back")), screen);
        back->setObjectName(QStringLiteral("studio.back"));
        QObject::connect(back, &QPushButton::clicked, screen, [leave] { leave(); });
        header->addWidget(back);
    }
    header->addWidget(new StudioLabel(QStringLiteral("Studio"), uiFont(22, QFont::Bold), StudioColor::strongText,
                                      screen),
                      1);
    layout->addLayout(header);

    layout->addWidget(new StudioLabel(QStringLiteral("Recent projects"), uiFont(13, QFont::DemiBold),
                                      StudioColor::dimText, screen));
    const QStringList recents = services.folders ? editlab::EditLabRecents::list(*services.folders) : QStringList();
    auto *body = new QWidget(screen);
    body->setObjectName(QStringLiteral("studio.start.grid"));
    auto *grid = new StudioGrid(140, body);
    for (const QString &path : recents) {
        QString name = QFileInfo(path).fileName();
        if (name.endsWith(QStringLiteral(".editlab.json")))
            name.chop(13);
        auto *label = new StudioLabel(name, uiFont(12), StudioColor::strongText);
        label->setGround(StudioLabel::Ground{StudioColor::wellFill, 1, 8});
        label->setMinimumHeight(72);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label);
    }
    if (recents.isEmpty()) {
        auto *none = new StudioLabel(QStringLiteral("No projects yet"), uiFont(12), StudioColor::mutedGrey, body);
        none->setObjectName(QStringLiteral("studio.start.empty"));
        grid->addWidget(none);
    }
    auto *scroll = new QScrollArea(screen);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    return screen;
}

} // namespace

QString studioLibraryTab(const Defaults &defaults)
{
    const QVariant stored = defaults.value(kLibraryTabKey);
    const QString tab = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    return tab.isEmpty() ? QString::fromLatin1(kDefaultStudioLibraryTab) : tab;
}

void rememberStudioLibraryTab(Defaults &defaults, const QString &tab)
{
    defaults.setValue(kLibraryTabKey, tab.isEmpty() ? QString::fromLatin1(kDefaultStudioLibraryTab) : tab);
}

StudioPaneSizes StudioPaneSizes::read(const Defaults &defaults)
{
    StudioPaneSizes sizes;
    sizes.timelineHeight = storedSize(defaults, kTimelineHeightKey, sizes.timelineHeight);
    sizes.libraryWidth = storedSize(defaults, kLibraryWidthKey, sizes.libraryWidth);
    sizes.inspectorWidth = storedSize(defaults, kInspectorWidthKey, sizes.inspectorWidth);
    return sizes;
}

void StudioPaneSizes::write(Defaults &defaults) const
{
    defaults.setValue(kTimelineHeightKey, timelineHeight);
    defaults.setValue(kLibraryWidthKey, libraryWidth);
    defaults.setValue(kInspectorWidthKey, inspectorWidth);
}

EditLabView::EditLabView(EditLabViewServices services, std::function<void()> leave, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_leave(std::move(leave))
    , m_keys(new EditStudioKeys(this))
    , m_faces(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("studio.entry"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    if (m_services.handOff)
        connect(m_services.handOff, &editlab::EditStudioHandOff::openRequested, this, &EditLabView::takePending);
    showStart();
}

EditLabView::~EditLabView()
{
    m_keys->setDocument(nullptr);
    if (m_document)
        m_document->close();
}

bool EditLabView::showsStartScreen() const
{
    return m_start && m_faces->currentWidget() == m_start;
}

StudioPaneSizes EditLabView::paneSizes() const
{
    return m_services.defaults ? StudioPaneSizes::read(*m_services.defaults) : StudioPaneSizes();
}

void EditLabView::open(std::unique_ptr<editlab::EditLabDocument> document)
{
    if (!document)
        return;
    if (m_services.folders && !document->recipePath().isEmpty())
        editlab::EditLabRecents::add(*m_services.folders, document->recipePath());
    m_keys->setDocument(nullptr);
    // The document in front gives its place: what it has not written yet is written now.
    if (m_document)
        m_document->close();
    m_document = std::move(document);
    m_keys->setDocument(m_document.get());
    showDocument();
    Q_EMIT documentChanged();
}

void EditLabView::closeDocument()
{
    if (!m_document)
        return;
    m_keys->setDocument(nullptr);
    m_document->endGesture();
    m_document->close();
    // The shell's own close button may be what called: the document and its shell go once this turn is over.
    m_document.release()->deleteLater();
    showStart();
    Q_EMIT documentChanged();
}

void EditLabView::takePending()
{
    if (!m_services.handOff)
        return;
    if (std::unique_ptr<editlab::EditLabDocument> document = m_services.handOff->take())
        open(std::move(document));
}

void EditLabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takePending();
}

void EditLabView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), studioColor(StudioColor::baseFill, this));
}

void EditLabView::showStart()
{
    // Each return gives a fresh start screen.
    QWidget *previous = m_faces->currentWidget();
    m_start = makeStartScreen(m_services, m_leave, this);
    m_faces->addWidget(m_start);
    m_faces->setCurrentWidget(m_start);
    if (previous) {
        m_faces->removeWidget(previous);
        previous->deleteLater();
    }
    m_shell = nullptr;
}

void EditLabView::showDocument()
{
    QWidget *previous = m_faces->currentWidget();
    m_shell = new EditStudio(*m_document, m_services.defaults, [this] { closeDocument(); }, this);
    m_faces->addWidget(m_shell);
    m_faces->setCurrentWidget(m_shell);
    if (previous) {
        m_faces->removeWidget(previous);
        previous->deleteLater();
    }
    if (previous == m_start)
        m_start = nullptr;
}

} // namespace tessary::editstudio
