/*
 * Switches one area of the window between two faces, a start screen and the editing shell of an
 * open document, both held in a stacked layout. Documents come in through open(), called from the
 * start screen's callback or from takePending() for the hand-over, and go out through
 * closeDocument() or giveUpDocument(). Questions about leaving are put by the shell: this view
 * hands it a continuation and drops the document when the answer was to discard. The document is
 * owned here and the shell is built on a reference to it, so the order in which keys, document and
 * shell let go matters throughout.
 */
#include "Tessary/editstudio/studio/EditLabView.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/projects/EditLabStart.h"
#include "Tessary/editstudio/studio/EditStudio.h"
#include "Tessary/editstudio/studio/EditStudioKeys.h"
#include "Tessary/editstudio/studio/EditStudioShellRules.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPainter>
#include <QStackedLayout>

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

} // namespace

QString studioLibraryTab(const Defaults &defaults)
{
    // The type is checked before converting because toString() would turn a stored number such as
    // 3 into a tab named "3"; here it counts as unset.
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
    // A fresh struct supplies the fallbacks, so each size falls back on its own: with 620 stored
    // for the library width alone, the result is 300, 620 and 340.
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
    // Hears announcements made from now on; a document that was waiting before is picked up by
    // showEvent().
    if (m_services.handOff)
        connect(m_services.handOff, &editlab::EditStudioHandOff::openRequested, this, &EditLabView::takePending);
    if (ShellRequests *requests = m_services.model ? ShellRequests::of(*m_services.model) : nullptr) {
        m_requests = requests;
        connect(requests, &ShellRequests::menuCommandChanged, this, &EditLabView::takeClipCommand);
    }
    showStart();
}

EditLabView::~EditLabView()
{
    if (m_requests && m_clipMenuOn)
        m_requests->setClipEditing(false);
    // The keys were created as a child of this view, and children are deleted after the members,
    // so they must let go of the document before it is destroyed.
    m_keys->setDocument(nullptr);
    // Every way out that can wait asked already: the Studio goes where no question can wait (the program told to
    // stop), and a project that would be lost is kept where it can be written rather than lost. Its views go first:
    // keeping it elsewhere rewrites its media paths for the new folder, and views that heard of that would rebuild
    // themselves inside a window being taken down.
    if (projectWouldBeLost()) {
        delete m_shell;
        m_shell = nullptr;
        (void)m_document->keepWithoutAsking();
    }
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
    // The keys let go of the old document before it is closed here and destroyed by the assignment
    // below.
    m_keys->setDocument(nullptr);
    // The document in front gives its place: what it has not written yet is written now.
    if (m_document)
        m_document->close();
    m_document = std::move(document);
    m_keys->setDocument(m_document.get());
    connect(m_document.get(), &editlab::EditLabDocument::selectionChanged, this, &EditLabView::followClipSelection);
    showDocument();
    // The selection the document arrived with was not announced to the new connection, so the Clip
    // menu is matched to it by hand.
    followClipSelection();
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
    followClipSelection();
    showStart();
    Q_EMIT documentChanged();
}

void EditLabView::giveUpDocument()
{
    if (!m_document)
        return;
    m_keys->setDocument(nullptr);
    // Stands where closeDocument() has close(), which would write the pending save.
    m_document->discardUnsavedEdits();
    m_document.release()->deleteLater();
    followClipSelection();
    showStart();
    Q_EMIT documentChanged();
}

void EditLabView::takePending()
{
    if (!m_services.handOff || !m_services.handOff->isPending())
        return;
    if (asksBeforeLeaving()) {
        QPointer<EditLabView> self(this);
        // The continuation may run much later, so it checks afresh that the view and the hand-over
        // exist and that nothing in front needs asking about. Edits left unsaved or an export
        // started in the meantime leave the new document waiting.
        leaveThen([self] {
            if (self && self->m_services.handOff && !self->asksBeforeLeaving())
                if (std::unique_ptr<editlab::EditLabDocument> document = self->m_services.handOff->take())
                    self->open(std::move(document));
        });
        return;
    }
    if (std::unique_ptr<editlab::EditLabDocument> document = m_services.handOff->take())
        open(std::move(document));
}

bool EditLabView::projectWouldBeLost()
{
    if (!m_document)
        return false;
    m_document->flushPendingSave();
    return StudioShell::asksBeforeLeaving(*m_document);
}

bool EditLabView::asksBeforeLeaving()
{
    const auto *shell = qobject_cast<EditStudio *>(m_shell);
    // projectWouldBeLost() stands first, so a pending save is written even when a running export
    // alone would call for the question.
    return projectWouldBeLost() || (shell && shell->exportWouldStop());
}

void EditLabView::leaveThen(std::function<void()> proceed)
{
    leaveThen(std::move(proceed), false);
}

void EditLabView::quitThen(std::function<void()> proceed)
{
    leaveThen(std::move(proceed), true);
}

// With no project open, proceed runs at once, inside this call. Otherwise the shell decides when,
// and if the person chooses to stay it does not run at all.
void EditLabView::leaveThen(std::function<void()> proceed, bool quitting)
{
    auto *shell = qobject_cast<EditStudio *>(m_shell);
    if (!m_document || !shell) {
        proceed();
        return;
    }
    QPointer<EditLabView> self(this);
    shell->leaveThen([self, proceed = std::move(proceed)](EditStudio::LeaveAnswer answer) {
        // The project is given up before proceed runs, so that proceed finds the start screen and
        // an asksBeforeLeaving() that is false. proceed itself does not depend on this view still
        // being there.
        if (self && answer == EditStudio::LeaveAnswer::discarded)
            self->giveUpDocument();
        proceed();
    }, quitting ? EditStudio::Way::quit : EditStudio::Way::leave);
}

void EditLabView::followClipSelection()
{
    // The Clip menu works on the selected clip of the open project: its pieces are the toolbar's split and trims.
    const bool clip = m_document && m_document->selection().kind() == EditLabSelection::Kind::segment;
    // m_clipMenuOn is the last state sent, so going from one selected clip to another sends
    // nothing.
    if (!m_requests || clip == m_clipMenuOn)
        return;
    m_clipMenuOn = clip;
    m_requests->setClipEditing(clip);
}

void EditLabView::takeClipCommand()
{
    if (!m_requests || !m_clipMenuOn || !m_document)
        return;
    // The waiting command is looked at first and taken only if it is one of the four below, so a
    // command meant for another part stays where it is.
    const std::optional<AppCommand> command = m_requests->menuCommand();
    const bool clipCommand = command
        && (*command == AppCommand::splitClip || *command == AppCommand::markIn || *command == AppCommand::markOut
            || *command == AppCommand::removePiece);
    if (!clipCommand || !m_requests->take(*command))
        return;
    editlab::EditLabDocument &document = *m_document;
    switch (*command) {
    case AppCommand::splitClip:
        document.splitAtPlayhead();
        break;
    case AppCommand::markIn:
        document.trimToPlayhead(true);
        break;
    case AppCommand::markOut:
        document.trimToPlayhead(false);
        break;
    case AppCommand::removePiece:
        document.deleteSelection();
        break;
    default:
        break;
    }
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
    EditLabStartServices start;
    if (m_services.model) {
        start = EditLabStartServices::program(*m_services.model, m_services.makeDocument);
    } else {
        start.makeDocument = m_services.makeDocument;
        start.grid.folders = m_services.folders;
    }
    m_start = new EditLabStart(std::move(start), [this](std::unique_ptr<editlab::EditLabDocument> document) {
        open(std::move(document));
    }, m_leave, this);
    m_faces->addWidget(m_start);
    m_faces->setCurrentWidget(m_start);
    // There is no previous face on the constructor's call. Later the old face may be the sender of
    // the click that led here, so it is removed now but deleted only when control is back in the
    // event loop.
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
    // When one project replaces another, the old face is a shell and m_start is already null.
    // Coming from the start screen the pointer must be cleared, or showsStartScreen() and
    // startScreen() would go on using a widget about to be deleted.
    if (previous == m_start)
        m_start = nullptr;
}

} // namespace tessary::editstudio
