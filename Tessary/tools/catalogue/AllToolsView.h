#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/tools/runs/CatalogEntries.h"
#include "Tessary/ui/ShellRequests.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CatalogueService;
class ExclusiveChoice;

// One tile of the All tools grids: a symbol in a tinted square (none for another service's tool), a title, up to
// three lines of text and a price note, on a card. The whole tile takes the click.
class AllToolsTile final : public QAbstractButton {
    Q_OBJECT

public:
    AllToolsTile(std::optional<QString> symbol, QString title, QString summary, std::optional<QString> priceNote,
        bool large, QWidget *parent = nullptr);

    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines;
    [[nodiscard]] Lines lines(int width) const;

    std::optional<QString> m_symbol;
    QString m_title;
    QString m_summary;
    std::optional<QString> m_priceNote;
    bool m_large;
};

// The screen of the All tools destination: the service's catalogue as a grid that a search text and a group
// narrow, the section's showcase strip, and the tools of the person's other services, one section per service.
// While neither list has anything, the program's own destinations stand in, opened through `openTool`. A catalogue
// tool opens its destination through the shell's requests or asks for its run sheet (launchCatalogTool); another
// service's tool goes to `openServiceTool`.
class AllToolsView final : public QScrollArea {
    Q_OBJECT

public:
    using OpenTool = std::function<void(AppTool tool)>;
    using OpenServiceTool = std::function<void(const MCPProvider &provider, const MCPTool &tool)>;

    AllToolsView(AppModel *model, OpenTool openTool, OpenServiceTool openServiceTool = {}, QWidget *parent = nullptr);

    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] const std::optional<QString> &group() const { return m_group; }
    void setGroup(std::optional<QString> group);

    // "Try this" of a showcase example: the catalogue tool it names, with its settings as the form's first values.
    void tryShowcase(const ShowcaseItem &item);

    // What is on screen, for tests and the gallery.
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] std::vector<AllToolsTile *> catalogueTiles() const;
    [[nodiscard]] std::vector<AllToolsTile *> destinationTiles() const;
    [[nodiscard]] std::vector<AllToolsTile *> serviceTiles() const;
    [[nodiscard]] std::vector<QAbstractButton *> groupChips() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void rebuildChips();
    void rebuildIntro();
    void rebuildTools();
    void relayGrids();
    void restyle();
    QGridLayout *addGrid(QVBoxLayout *column);

    QPointer<AppModel> m_model;
    QPointer<CatalogueService> m_catalogue;
    OpenTool m_openTool;
    OpenServiceTool m_openServiceTool;
    QString m_query;
    std::optional<QString> m_group;
    bool m_introHadTools = false;

    QWidget *m_page = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_main = nullptr;
    QWidget *m_introSlot = nullptr;
    QWidget *m_chips = nullptr;
    QPointer<ExclusiveChoice> m_groupChoice;
    QWidget *m_toolsArea = nullptr;
    QWidget *m_services = nullptr;
    // Every grid with its tiles and its narrowest column.
    struct Grid {
        QGridLayout *layout;
        std::vector<AllToolsTile *> tiles;
        int minimumColumn;
        int spacing;
    };
    std::vector<Grid> m_grids;
    std::vector<QLabel *> m_serviceHeadings;
};

} // namespace tessary
