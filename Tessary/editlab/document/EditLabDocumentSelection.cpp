// The primary selection, the further selected items and the clipboard.

#include "Tessary/editlab/document/EditLabDocument.h"

namespace tessary::editlab {

namespace {

// Holds the extending flag for the length of a selection operation, so assignments keep `also`.
class Extending {
public:
    explicit Extending(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Extending() { m_flag = false; }
    Extending(const Extending &) = delete;
    Extending &operator=(const Extending &) = delete;

private:
    bool &m_flag;
};

} // namespace

void EditLabDocument::setSelection(const EditLabSelection &selection)
{
    bool changed = selection != m_selection;
    m_selection = selection;
    if (!m_extendingSelection && !m_also.isEmpty()) {
        m_also.clear();
        changed = true;
    }
    if (changed)
        emit selectionChanged();
}

bool EditLabDocument::isSelected(const EditLabSelection &selection) const
{
    return selection == m_selection || m_also.contains(selection);
}

bool EditLabDocument::isValid(const EditLabSelection &selection) const
{
    return selection.isValid(m_recipe);
}

void EditLabDocument::clampSelection()
{
    if (!isValid(m_selection))
        setSelection(EditLabSelection::project());
}

void EditLabDocument::extendSelection(const EditLabSelection &item)
{
    Extending extending(m_extendingSelection);
    if (m_selection == EditLabSelection::project()) {
        setSelection(item);
        return;
    }
    if (item != m_selection) {
        if (!m_also.remove(item))
            m_also.insert(item);
        emit selectionChanged();
        return;
    }
    // The primary clicked again: a further item takes its place (the first in the set's own order).
    if (m_also.isEmpty()) {
        setSelection(EditLabSelection::project());
        return;
    }
    const EditLabSelection next = *m_also.constBegin();
    m_also.remove(next);
    setSelection(next);
}

void EditLabDocument::selectItems(const QList<EditLabSelection> &items)
{
    if (items.isEmpty()) {
        setSelection(EditLabSelection::project());
        return;
    }
    setSelection(items.first());
    Extending extending(m_extendingSelection);
    QSet<EditLabSelection> rest(items.begin() + 1, items.end());
    if (rest != m_also) {
        m_also = std::move(rest);
        emit selectionChanged();
    }
}

void EditLabDocument::setClipboard(const std::optional<EditLabClipboard> &clipboard)
{
    // Copying the same item again changes nothing the views show.
    if (clipboard == m_clipboard)
        return;
    m_clipboard = clipboard;
    emit clipboardChanged();
}

} // namespace tessary::editlab
