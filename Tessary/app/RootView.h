#pragma once

#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/ViewCatalog.h"

#include <QPointer>
#include <QWidget>

class QSplitter;
class QStackedWidget;

namespace tessary {

class PalettePanel;
class UsageConsentQuestion;

// The content of a main window, over its navigator. Three faces: the Studio (from the Studio's open request until
// its leave action), the welcome and sign-in screen (while the model requires the welcome), and the main layout:
// a kTopStripHeight strip over the screen area, which shows the film workspace on the film screen and a sidebar
// beside the screen's detail otherwise. Over the screen area floats the banner layer; over everything, while the
// model shows it and no welcome is due, the first-film intro; and the command palette's panel. Views come from
// the catalogue, made fresh when their place changes. The window's activation clears the dock badge and reloads an
// open film that is older than 20 s. Once signed in, the usage-statistics consent is asked while it is pending.
// Main thread only.
class RootView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopStripHeight = 52;
    static constexpr QSize kMinimumSize{678, 560};
    static constexpr int kSidebarMinimumWidth = 190;
    static constexpr int kSidebarWidth = 220;
    static constexpr int kSidebarMaximumWidth = 340;

    enum class Face { studio, welcome, main };

    RootView(AppModel *model, const RootActions &actions, QWidget *parent = nullptr);
    ~RootView() override;

    [[nodiscard]] RootNavigator &navigator() const { return *m_navigator; }
    [[nodiscard]] WindowMetrics &metrics() const { return *m_metrics; }
    [[nodiscard]] Face face() const;
    // The catalogue id of the detail shown beside the sidebar ("home", "films" for the film start, a
    // destination's raw value), or "film" on the film screen.
    [[nodiscard]] const QString &detailID() const { return m_detailID; }
    [[nodiscard]] QWidget *detail() const { return m_detail; }
    [[nodiscard]] QWidget *sidebar() const { return m_sidebar; }
    [[nodiscard]] QWidget *screenArea() const { return m_screenArea; }
    [[nodiscard]] QWidget *topStrip() const { return m_topStrip; }
    [[nodiscard]] QWidget *bannerLayer() const { return m_bannerLayer; }
    // The first-film intro while it shows; none otherwise.
    [[nodiscard]] QWidget *firstFilmIntro() const { return m_intro; }
    [[nodiscard]] PalettePanel &palettePanel() const { return *m_palette; }
    [[nodiscard]] UsageConsentQuestion &consentQuestion() const { return *m_consent; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    RootNavigatorServices servicesFor(AppModel *model, const RootActions &actions);
    void buildMainLayout();
    void updateFace();
    void updateScreen();
    void updateIntro();
    void placeOverlays();
    [[nodiscard]] QString detailFor(const NavPoint &point) const;
    QWidget *makeSlotView(ViewKind kind, const QString &id, QWidget *parent);
    void fillSlot(QWidget *slot, QWidget *view);

    AppModel *m_model;
    RootActions m_actions;
    WindowMetrics *m_metrics;
    RootNavigator *m_navigator;

    QStackedWidget *m_faces;
    QWidget *m_studioSlot;
    QWidget *m_welcomeSlot;
    QWidget *m_mainLayout;
    QWidget *m_topStrip;
    QWidget *m_screenArea;
    QStackedWidget *m_screens;
    QWidget *m_filmSlot;
    QSplitter *m_split;
    QWidget *m_sidebar;
    QWidget *m_detailSlot;
    QPointer<QWidget> m_detail;
    QString m_detailID;
    QWidget *m_bannerLayer;
    QPointer<QWidget> m_intro;
    PalettePanel *m_palette;
    UsageConsentQuestion *m_consent;
};

} // namespace tessary
