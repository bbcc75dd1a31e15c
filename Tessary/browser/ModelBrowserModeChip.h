#pragma once

#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/storychat/ServiceTools.h"

#include <QPointer>
#include <QToolButton>

#include <memory>

class QMenu;
class QMessageBox;

namespace tessary {

class Defaults;
class ModelFileAccess;
using GeneralChat::FileAccessMode;

// The browser modes' words and symbols, in the interface language.
[[nodiscard]] QString modelBrowserModeTitle(ModelBrowserMode mode);
[[nodiscard]] QString modelBrowserModeSummary(ModelBrowserMode mode);
[[nodiscard]] QString modelBrowserModeSymbol(ModelBrowserMode mode);
[[nodiscard]] QString serviceToolModeTitle(ServiceToolMode mode);

// The three modes as the chip reads them: a stored text that is none of a setting's values reads as Ask; without a
// stored browser mode the older on/off setting decides.
[[nodiscard]] ModelBrowserMode chipBrowserMode(const Defaults &settings);
[[nodiscard]] FileAccessMode chipFileAccessMode(const Defaults &settings);
[[nodiscard]] ServiceToolMode chipServiceToolMode(const Defaults &settings);

// "Access: <browser mode>", then " · Files: <files mode>" unless files are on Ask.
[[nodiscard]] QString accessChipText(ModelBrowserMode browser, FileAccessMode files);
// The chip is drawn in the alert colour when the browser or the files allow everything; the services never colour it.
[[nodiscard]] bool accessChipAlerts(ModelBrowserMode browser, FileAccessMode files);

// The Access chip: how far the chat model may go in the browser, in the folders it was given and with the connected
// services, shown and set on one menu. It keeps no copy: every look reads the stored settings again, so a change
// made elsewhere (an "Allow everything" answer in a consent sheet) shows at the next look. Allowing everything in
// the browser or in files asks first; the services' rows store at once. "Give the model access to a folder…" opens
// the folder chooser of the file access.
class ModelBrowserModeChip final : public QToolButton {
    Q_OBJECT

public:
    // `settings` holds the browser and files modes, `serviceSettings` the services' mode (the same store may do).
    ModelBrowserModeChip(std::shared_ptr<Defaults> settings, std::shared_ptr<Defaults> serviceSettings,
        ModelFileAccess *files, QWidget *parent = nullptr);

    // The menu as it is now (filled again each time it opens).
    [[nodiscard]] QMenu *modesMenu() const { return m_menu; }
    void fillMenu();
    // The "Allow everything" question while it is shown.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    // Reads the settings again and redraws the label.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void pickBrowser(ModelBrowserMode mode);
    void pickFiles(FileAccessMode mode);

    std::shared_ptr<Defaults> m_settings;
    std::shared_ptr<Defaults> m_serviceSettings;
    QPointer<ModelFileAccess> m_files;
    QMenu *m_menu;
    QPointer<QMessageBox> m_confirmation;
    bool m_alert = false;
};

} // namespace tessary
