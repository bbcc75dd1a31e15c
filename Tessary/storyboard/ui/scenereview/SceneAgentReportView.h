#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReport.h"

#include "Tessary/ui/SheetDialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tessary {

class AppModel;

// The scene agent report as plain content (no title, frame or close control of its own): the footage check, the
// preparation offer while the scene has no clip, the agent's steps with their audit findings and the takes. Its
// owner places it in a sheet or inline. It follows the model's account and open storyboard; the owner passes new
// values of the scene. Shown: its reads and its quote run; hidden: they are cancelled.
class SceneAgentReportView final : public QWidget {
    Q_OBJECT

public:
    // The take sheet's content for a take of the scene; none: a stand-in naming the sheet.
    using TakeSheetFactory = std::function<QWidget *(const StoryboardScene &scene, const QString &takeURL, QWidget *parent)>;

    SceneAgentReportView(AppModel &model, StoryboardScene scene, QWidget *parent = nullptr);
    SceneAgentReportView(SceneReportServices services, StoryboardScene scene, QWidget *parent = nullptr);

    [[nodiscard]] SceneAgentReport &report() const { return *m_report; }
    void setScene(StoryboardScene scene) { m_report->setScene(std::move(scene)); }
    void setTakeSheetFactory(TakeSheetFactory factory) { m_takeSheetFactory = std::move(factory); }

    // The open confirmation and take sheet, if any.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    [[nodiscard]] SheetDialog *takeSheet() const { return m_takeSheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void addFootage(QVBoxLayout *column, const FootageRows &rows);
    void addPreparation(QVBoxLayout *column, const PreparationSection &section);
    void addAgentPart(QVBoxLayout *column, const AgentReportModel &model);
    void addTakes(QVBoxLayout *column, const AgentReportModel &model);
    [[nodiscard]] QWidget *failureView(const ReportFailure &failure, const QString &name);
    void confirmPreparation();
    void syncTakeSheet();

    SceneAgentReport *m_report;
    QWidget *m_content = nullptr;
    QPointer<QMessageBox> m_confirmation;
    QPointer<SheetDialog> m_takeSheet;
    TakeSheetFactory m_takeSheetFactory;
};

// The production view's "Preparation log" sheet: the title, "Close" (which closes the dialog it lies in) and the
// scene's agent report in a vertical scroll view, following the open storyboard's values of the scene.
[[nodiscard]] QWidget *makePreparationLogSheet(AppModel &model, const StoryboardScene &scene, QWidget *parent);

} // namespace tessary
