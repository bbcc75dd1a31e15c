#pragma once

#include "Tessary/editstudio/kit/StudioChoices.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tessary::editstudio {

// A widget whose content is a column without margins, `spacing` apart: a block's content or a page.
[[nodiscard]] QWidget *inspectorColumn(QWidget *parent, int spacing = 10);

// The pages of an inspector tab: a page switch over the page chosen, which `make` builds afresh at each switch (the
// page left goes, with its controls). The page sits at the top, so a taller page kept in the inspector beside the tab
// leaves its room below; it is named `name` followed by its id. Main thread.
class InspectorPages final : public QWidget {
    Q_OBJECT

public:
    InspectorPages(std::vector<StudioChoiceItem> pages, QString first, QString name,
                   std::function<QWidget *(const QString &page)> make, int spacing, QWidget *parent = nullptr);

    [[nodiscard]] const QString &page() const { return m_page; }
    void setPage(const QString &page);
    [[nodiscard]] StudioSegments *pageSwitch() const { return m_switch; }

private:
    void showPage();

    QString m_page;
    QString m_name;
    std::function<QWidget *(const QString &)> m_make;
    StudioSegments *m_switch;
    QWidget *m_current = nullptr;
};

} // namespace tessary::editstudio
