/*
 * Exposes the grid to assistive technology as a list with an item for each piece asked about. Qt
 * reaches it through the factory, which makes the list interface; that interface creates items on
 * demand and registers them with QAccessible. Items hold just a guarded grid pointer and a piece
 * id, and read everything else from the grid at each call, so a relayout or a new selection needs
 * no update here.
 */
#include "Tessary/library/ui/LibraryGridAccessible.h"

#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/library/ui/LibraryGridView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>

namespace tessary {

namespace {

// One piece of the grid, known by its id: it keeps to its piece as the list changes, and is no longer valid once
// the piece is not shown.
class GridItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GridItemAccessible(LibraryGridView *grid, const QUuid &piece)
        : m_grid(grid)
        , m_piece(piece)
    {
    }

    // Looked up afresh at each call, since a piece's place changes with the list. It is -1 when
    // the grid is gone or the piece is not shown, and the other queries take that as having no
    // piece.
    [[nodiscard]] int index() const { return m_grid ? m_grid->indexOfPiece(m_piece) : -1; }

    bool isValid() const override { return index() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        const GeneratedAsset *asset = m_grid ? m_grid->piece(index()) : nullptr;
        if (!asset)
            return {};
        if (kind == QAccessible::Name)
            return spokenName(*asset);
        if (kind == QAccessible::Description)
            return asset->prompt;
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_grid)
            return {};
        // The grid's rectangle already has the scroll offset taken off: a card at y = 500 with the
        // view scrolled by 300 lies at 200 in the viewport. Only the step to screen coordinates is
        // left.
        const QRect rect = m_grid->pieceRect(index()).toAlignedRect();
        return QRect(m_grid->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int at = index();
        if (!m_grid || at < 0) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.multiSelectable = true;
        state.selected = m_grid->isPieceSelected(at);
        // Both are needed, because the grid remembers its current piece while the keyboard is
        // elsewhere.
        state.focused = m_grid->hasFocus() && m_grid->currentIndex() == at;
        state.offscreen = !m_grid->pieceRect(at).intersects(QRectF(m_grid->viewport()->rect()));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        const int at = index();
        if (!m_grid || at < 0)
            return;
        if (name == pressAction())
            m_grid->openPiece(at);
        else if (name == showMenuAction())
            m_grid->showPieceMenu(at);
        else if (name == setFocusAction()) {
            // Taking focus can make the grid pick a card in view when it has no current one; the
            // next call then settles on this piece and scrolls it into view.
            m_grid->setFocus(Qt::OtherFocusReason);
            m_grid->setCurrentIndex(at);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<LibraryGridView> m_grid;
    QUuid m_piece;
};

// The list interface, which owns the registrations of its items. An item stays registered while
// its piece is filtered out, reporting itself invalid, and serves again if the piece returns.
class GridAccessible final : public QAccessibleWidget {
public:
    explicit GridAccessible(LibraryGridView *grid)
        : QAccessibleWidget(grid, QAccessible::List)
    {
    }
    // Registered interfaces belong to QAccessible's cache, so they are released by id and not
    // deleted directly.
    ~GridAccessible() override
    {
        for (const auto &[piece, id] : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] LibraryGridView *grid() const { return static_cast<LibraryGridView *>(widget()); }

    int childCount() const override { return int(grid()->layoutResult().cards.size()); }
    QAccessibleInterface *child(int index) const override
    {
        const GeneratedAsset *asset = grid()->piece(index);
        if (!asset)
            return nullptr;
        const auto found = m_items.find(asset->id);
        if (found != m_items.end())
            return QAccessible::accessibleInterface(found->second);
        // Registered under the piece's id and not its index, so that a client keeps the same
        // object for a piece wherever the list moves it.
        auto *item = new GridItemAccessible(grid(), asset->id);
        m_items.emplace(asset->id, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares interfaces already handed out, then asks the grid for the piece's present
        // place. An interface that is not one of these gives -1.
        for (const auto &[piece, id] : m_items) {
            if (QAccessible::accessibleInterface(id) == child)
                return grid()->indexOfPiece(piece);
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates; pieceAt wants viewport ones and adds the scroll
        // offset itself. Off the cards there is no piece, and child gives null.
        return child(grid()->pieceAt(grid()->viewport()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface *focusChild() const override
    {
        return grid()->hasFocus() ? child(grid()->currentIndex()) : nullptr;
    }

private:
    mutable std::map<QUuid, QAccessible::Id> m_items;
};

// Qt offers an object's class names from the most derived upwards. The name must match the
// meta-object's, namespace included, and that match is what the cast relies on; null leaves other
// classes to other factories.
QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tessary::LibraryGridView"))
        return new GridAccessible(static_cast<LibraryGridView *>(object));
    return nullptr;
}

} // namespace

void installLibraryGridAccessibility()
{
    // The static's initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tessary
