#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace tessary {

class AppModel;
class TessaryButton;

// Which of the bar's actions a selection offers: "Use as references" on the picture page (with something to use),
// "Animate" for exactly one picture, "Download" unless one runs or nothing is there to save.
struct SelectedResultsActions {
    bool useAsReferences = false;
    bool useAsReferencesEnabled = false;
    bool animate = false;
    bool downloadEnabled = false;
    bool operator==(const SelectedResultsActions &) const = default;
};
[[nodiscard]] SelectedResultsActions selectedResultsActions(CreationKind page, const std::vector<GeneratedAsset> &selected,
    bool downloading);
// What a download of the selection says afterwards: "2 saved", "2 saved, 1 could not be saved", "Nothing could be
// saved"; `localized` looks the keys up.
[[nodiscard]] QString savedSummary(int saved, int failed, const std::function<QString(const QString &key)> &localized);

// The bar over the Create page's make column while results are selected: the count, "Use as references", "Animate",
// "Download" (copies into the Downloads folder under free numbered names, then shows them in the file manager) and
// "Clear" (Escape).
class SelectedResultsBar final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // The piece's file on this computer (fetched once into the caches); throws when it cannot be had.
        std::function<QCoro::Task<QUrl>(GeneratedAsset)> localFile;
        // Shows the copies in the file manager, selected together.
        std::function<void(const QStringList &paths)> reveal;
        [[nodiscard]] static Services program();
    };

    SelectedResultsBar(AppModel &model, CreationKind page, Services services = Services::program(), QWidget *parent = nullptr);

    // The selected pieces (in the gallery's order) and the number of ids selected.
    void setSelection(std::vector<GeneratedAsset> selected, int count);
    [[nodiscard]] const std::vector<GeneratedAsset> &selection() const { return m_selected; }

    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] TessaryButton *useButton() const { return m_use; }
    [[nodiscard]] TessaryButton *animateButton() const { return m_animate; }
    [[nodiscard]] TessaryButton *downloadButton() const { return m_download; }
    [[nodiscard]] TessaryButton *clearButton() const { return m_clear; }
    // The line after an action ("Only 2 of them fit…", "2 saved, 1 could not be saved").
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] bool isDownloading() const { return m_downloading; }

    void useAsReferences();
    void animate();
    QCoro::Task<> download();

Q_SIGNALS:
    // The selection is to be emptied (after every action, and by Clear).
    void clearRequested();
    // The prompt field is to take the focus (after "Use as references").
    void promptFocusRequested();

private:
    void refresh();
    void setNote(const QString &note);

    QPointer<AppModel> m_model;
    CreationKind m_page;
    Services m_services;
    std::vector<GeneratedAsset> m_selected;
    int m_countSelected = 0;
    bool m_downloading = false;
    QWidget *m_bar = nullptr;
    QLabel *m_count = nullptr;
    TessaryButton *m_use = nullptr;
    TessaryButton *m_animate = nullptr;
    TessaryButton *m_download = nullptr;
    TessaryButton *m_clear = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace tessary
