#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipeInspector.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollArea;
class QStackedWidget;

namespace tessary {
class Defaults;
}

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;
class StudioLabel;
class StudioTabs;

// The Studio's inspector pane: for the selection of the open document, its tabs (a tab row for two or more, else
// the one tab's title as a heading), a hairline and, scrolling under them, the page of the tab shown. The tab the
// person chose is remembered ("video" at first): a selection that offers it shows it, any other shows its first tab.
// Pages are made when first shown and kept while the selection stays; a new selection or a new list of tabs makes
// them afresh. Their controls are bound through `bindings()`. Main thread.
class EditStudioInspector final : public QWidget {
    Q_OBJECT

public:
    // `defaults` keeps the choices the tabs remember (the voice of spoken titles); none keeps them in the tab only.
    explicit EditStudioInspector(editlab::EditLabDocument &document, QWidget *parent = nullptr,
                                 std::shared_ptr<Defaults> defaults = {});

    [[nodiscard]] const QList<editlab::ops::InspectorTab> &tabs() const { return m_tabs; }
    // The tab shown now, and the one the person chose last.
    [[nodiscard]] QString currentTab() const;
    [[nodiscard]] const QString &chosenTab() const { return m_chosen; }
    // As if the person picked the tab in the row.
    void chooseTab(const QString &tab);
    // The page shown now; the tab row (none while one tab shows as the heading) and the heading (none with a row).
    [[nodiscard]] QWidget *currentPage() const;
    [[nodiscard]] StudioTabs *tabRow() const { return m_tabRow; }
    [[nodiscard]] StudioLabel *heading() const { return m_heading; }
    [[nodiscard]] InspectorBindings &bindings() const { return *m_bindings; }

private:
    void sync();
    void rebuildTop();
    void showCurrent();
    // The page of a tab for the item.
    QWidget *makePage(const QString &tab, const EditLabSelection &item);

    QPointer<editlab::EditLabDocument> m_document;
    std::shared_ptr<Defaults> m_defaults;
    InspectorBindings *m_bindings;
    QString m_chosen = QStringLiteral("video");
    QList<editlab::ops::InspectorTab> m_tabs;
    std::optional<EditLabSelection> m_target;
    QWidget *m_top = nullptr;
    StudioTabs *m_tabRow = nullptr;
    StudioLabel *m_heading = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStackedWidget *m_pages = nullptr;
    QHash<QString, QWidget *> m_pageOf;
};

} // namespace tessary::editstudio
