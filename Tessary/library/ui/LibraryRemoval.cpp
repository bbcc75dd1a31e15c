/*
 * Removes a set of pieces and leaves one undo step for them on the window's stack. The command
 * does the removal in its constructor, so the redo that QUndoStack::push runs at once does
 * nothing. While some of its pieces wait for deletion it listens to pendingDeletesChanged, and it
 * withdraws itself when one of their keys leaves the waiting list without an undo.
 */
#include "Tessary/library/ui/LibraryRemoval.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/WindowUndo.h"

#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

namespace tessary {

namespace {

// The undo of one removal: the pieces shown again and their waiting deletions cancelled. It is withdrawn once a
// deletion it covers has been sent to the service, since that can no longer be taken back.
class RemoveCommand final : public QUndoCommand {
public:
    RemoveCommand(AppModel &model, std::vector<GeneratedAsset> assets, const QString &title, QUndoStack *stack)
        : QUndoCommand(title)
        , m_model(&model)
        , m_assets(std::move(assets))
    {
        LibraryActions *actions = LibraryActions::of(model);
        if (!actions)
            return;
        for (const GeneratedAsset &asset : m_assets)
            actions->deleteFromLibrary(asset);
        // Read after the removals, so m_waiting holds just the keys that wait now; with none there
        // is nothing to watch and the step is not withdrawn.
        const QStringList pending = actions->pendingDeletes();
        for (const GeneratedAsset &asset : m_assets)
            if (pending.contains(assetKey(asset)))
                m_waiting.insert(assetKey(asset));
        if (m_waiting.isEmpty() || !stack)
            return;
        QPointer<QUndoStack> heldStack(stack);
        m_watch = QObject::connect(actions, &LibraryActions::pendingDeletesChanged, stack, [this, actions, heldStack] {
            if (m_undone || !heldStack)
                return;
            const QStringList now = actions->pendingDeletes();
            for (const QString &key : std::as_const(m_waiting)) {
                if (!now.contains(key)) {
                    // The watch is cut first, so the step is withdrawn once, and the command is
                    // not touched after withdrawUndo.
                    QObject::disconnect(m_watch);
                    withdrawUndo(*heldStack, *this);
                    return;
                }
            }
        });
    }
    ~RemoveCommand() override { QObject::disconnect(m_watch); }

    void undo() override
    {
        // Set before undoDelete, so that the watch takes the keys leaving the waiting list for an
        // undo and not for sent deletions.
        m_undone = true;
        LibraryActions *actions = m_model ? LibraryActions::of(*m_model) : nullptr;
        if (!actions)
            return;
        for (const GeneratedAsset &asset : m_assets)
            actions->undoDelete(asset);
    }
    void redo() override
    {
        if (!m_undone)
            return; // the first run happened when the command was made
        m_undone = false;
        if (LibraryActions *actions = m_model ? LibraryActions::of(*m_model) : nullptr)
            for (const GeneratedAsset &asset : m_assets)
                actions->deleteFromLibrary(asset);
    }

private:
    QPointer<AppModel> m_model;
    std::vector<GeneratedAsset> m_assets;
    QSet<QString> m_waiting;
    QMetaObject::Connection m_watch;
    bool m_undone = false;
};

} // namespace

void removeFromLibraryWithUndo(AppModel &model, std::vector<GeneratedAsset> assets, const QString &title, QWidget *where)
{
    QUndoStack *stack = windowUndoStack(where);
    auto *command = new RemoveCommand(model, std::move(assets), title, stack);
    // The stack owns the command once pushed; without a stack it is deleted here, and the removal
    // made by its constructor stands.
    if (stack)
        stack->push(command);
    else
        delete command;
}

} // namespace tessary
