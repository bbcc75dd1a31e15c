#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/MCPTool.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QLabel;
class QMenu;
class QNetworkAccessManager;

namespace tessary {

class AppModel;
class Defaults;
class FileChooser;
class Sleeper;
class TessaryButton;

// The texts of the actions on one piece, as keys of the application's own language tables (the English wording).
namespace assetactiontexts {
inline constexpr char kShare[] = "Share";
inline constexpr char kCopyLink[] = "Copy link";
inline constexpr char kCopyFile[] = "Copy file";
inline constexpr char kShowInFolder[] = "Show in Folder";
inline constexpr char kSaveTo[] = "Save to %1";
inline constexpr char kSaveAs[] = "Save As…";
inline constexpr char kMakeSoundtrack[] = "Make a soundtrack";
inline constexpr char kDownload[] = "Download";
inline constexpr char kSaving[] = "Saving…";
inline constexpr char kSavedTo[] = "Saved to %1";
inline constexpr char kShareTip[] = "A link to its page on Vemaris: whoever opens it can watch it, download it and make their own";
inline constexpr char kDownloadingDragAgain[] = "Downloading… drag again";
} // namespace assetactiontexts

// What the actions on a piece reach outside themselves; the program's own come from `of(model)`, tests fill their own.
struct AssetActionServices {
    // Where "downloads.folder" is kept (the standard settings).
    std::shared_ptr<Defaults> settings;
    std::shared_ptr<FileChooser> fileChooser;
    // The time the "Saved to" row stays.
    std::shared_ptr<Sleeper> sleeper;
    // The site domain in use, read at each share.
    std::function<QString()> siteDomain;
    // The network the share notices go through; it outlives the views that send them.
    QPointer<QNetworkAccessManager> network;
    // Shows files selected in the file manager.
    std::function<void(const QStringList &paths)> showInFolder;
    // The music tool a soundtrack would use now, and the start of one from a video.
    std::function<std::optional<MCPTool>()> musicTool;
    std::function<void(const QUrl &video, const QString &title, const std::optional<QUrl> &preview)> makeSoundtrack;
    // Where a failed action of a menu says so (the status line).
    std::function<void(const QString &text)> showFailure;

    // The program's: the model's environment, its music route and generation runs, the desktop's file manager.
    [[nodiscard]] static AssetActionServices of(AppModel &model);
};

// Fills `menu` with the file actions of a piece, in order: Share (a submenu: Copy link when the piece has a page, Copy
// file, Show in Folder; none for a piece of unknown kind), "Save to <folder>", "Save As…", "Make a soundtrack" (when
// offered), "Show in Folder". "Copy link" puts the page link on the clipboard and tells the site it was shared;
// nothing else sends a notice. Saves run after the menu closed; a failure shows through `showFailure`.
void addAssetFileActions(QMenu *menu, const GeneratedAsset &asset, const AssetActionServices &services);
// The Share submenu on its own (for a Share button): the same three entries; none for a piece of unknown kind.
QMenu *makeAssetShareMenu(const GeneratedAsset &asset, const AssetActionServices &services, QWidget *parent);

// Starts the drag of a piece out of `source`: its local file when there is one; else its download starts, the drag
// carries its https address, and a tip says "Downloading… drag again". Only copies are offered. `exec` runs the drag
// (QDrag::exec when empty). Returns whether a drag began.
bool beginAssetDrag(QWidget *source, const GeneratedAsset &asset,
    std::function<Qt::DropAction(QDrag *drag, Qt::DropActions actions)> exec = {});

// The file actions of a piece as buttons: the action rail's column (Share, "Save to <folder>", "Save As…", "Make a
// soundtrack" when offered, "Show in Folder") or the viewer's two icon buttons ("Save As…" with Ctrl+S, "Show in
// Folder"). While a save copies, every button is disabled; the last failure shows under them.
class AssetFileActionsView final : public QWidget {
    Q_OBJECT

public:
    enum class Form { rail, icons };

    AssetFileActionsView(GeneratedAsset asset, AssetActionServices services, Form form, QWidget *parent = nullptr);

    [[nodiscard]] const GeneratedAsset &asset() const { return m_asset; }
    void setAsset(GeneratedAsset asset);
    [[nodiscard]] bool isWorking() const { return m_working > 0; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // The buttons in order.
    [[nodiscard]] QList<TessaryButton *> buttons() const { return m_buttons; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refresh();
    [[nodiscard]] AssetActionServices reportingServices();
    [[nodiscard]] std::function<void(bool)> workingHook();

    GeneratedAsset m_asset;
    AssetActionServices m_services;
    Form m_form;
    int m_working = 0;
    std::optional<QString> m_failure;
    QWidget *m_column;
    QList<TessaryButton *> m_buttons;
    QLabel *m_failureText;
};

// The main actions on one piece: Download (into the downloads folder; "Saving…" and disabled while it runs, then for
// 6 s a row "Saved to <folder> · Show in Folder") and Share (a menu: Copy link, Copy file, Show in Folder; no Share
// button for a piece of unknown kind), with the last failure under them. Showing another piece clears the row and
// the failure; a save still running for the earlier piece puts nothing on the new one.
class AssetPrimaryActions final : public QWidget {
    Q_OBJECT

public:
    AssetPrimaryActions(GeneratedAsset asset, AssetActionServices services, QWidget *parent = nullptr);

    [[nodiscard]] const GeneratedAsset &asset() const { return m_asset; }
    void setAsset(GeneratedAsset asset);
    void download();

    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &saved() const { return m_saved; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] TessaryButton *downloadButton() const { return m_download; }
    [[nodiscard]] TessaryButton *shareButton() const { return m_share; }
    [[nodiscard]] QMenu *shareMenu() const { return m_shareMenu; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> runDownload(QPointer<AssetPrimaryActions> self, GeneratedAsset asset, AssetActionServices services);
    void rebuildShareMenu();
    void restyle();
    void retranslate();
    void refresh();

    GeneratedAsset m_asset;
    AssetActionServices m_services;
    bool m_saving = false;
    std::optional<QString> m_saved;
    std::optional<QString> m_failure;
    TessaryButton *m_download;
    TessaryButton *m_share;
    QMenu *m_shareMenu = nullptr;
    QWidget *m_savedRow;
    QLabel *m_check = nullptr;
    QLabel *m_savedText;
    QLabel *m_dot = nullptr;
    TessaryButton *m_reveal;
    QLabel *m_failureText;
};

} // namespace tessary
