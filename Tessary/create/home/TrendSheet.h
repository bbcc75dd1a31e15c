#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ExclusiveChoice;
class TessaryButton;
class TessaryVideoPlayer;
class TrendPhotoSlot;
class TrendSheetModel;
class CachedImageView;

// The trend sheet: the trend's preview beside a form of one photo slot per photo, the quality chips with their
// prices, the rights box and the start button with the quoted price; while the video is made, its progress; once it
// is there, the video in the preview and its share block. The run is the model's: closing the sheet leaves it going.
class TrendSheet final : public QWidget {
    Q_OBJECT

public:
    TrendSheet(AppModel &model, TrendSheetModel &sheet, QWidget *parent = nullptr);

    [[nodiscard]] TrendSheetModel *sheetModel() const { return m_sheet; }
    [[nodiscard]] const std::vector<TrendPhotoSlot *> &photoSlots() const { return m_slots; }
    [[nodiscard]] const std::vector<QAbstractButton *> &qualityChips() const { return m_chips; }
    [[nodiscard]] QCheckBox *rightsBox() const { return m_rights; }
    [[nodiscard]] TessaryButton *startButton() const { return m_start; }
    // Shown after a lost answer: lets the lost start go and prices a new, charged one.
    [[nodiscard]] TessaryButton *makeAnotherButton() const { return m_makeAnother; }
    // Shown beside Look in My work over a lost start that is never sent again: forgets it once looked for.
    [[nodiscard]] TessaryButton *putAwayButton() const { return m_putAway; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QLabel *progressLabel() const { return m_progress; }
    [[nodiscard]] QWidget *doneBlock() const { return m_done; }

    // Opens the file chooser for a slot, or the My work picker over the sheet.
    void chooseFile(int slot);
    void pickFromMyWork(int slot);

signals:
    void closeRequested();

private:
    [[nodiscard]] QString text(const char *english) const;
    [[nodiscard]] QString language() const;
    [[nodiscard]] bool hasPricingPage() const;
    void redraw();
    void showPreview();
    void buyAndRetry();

    QPointer<AppModel> m_model;
    QPointer<TrendSheetModel> m_sheet;
    QWidget *m_previewBox;
    QVBoxLayout *m_previewLayout;
    QWidget *m_preview = nullptr;
    std::optional<QUrl> m_previewVideo;
    QWidget *m_form;
    std::vector<TrendPhotoSlot *> m_slots;
    ExclusiveChoice *m_qualityChoice = nullptr;
    std::vector<QAbstractButton *> m_chips;
    QCheckBox *m_rights;
    QLabel *m_failure;
    TessaryButton *m_buy;
    QWidget *m_busy;
    QLabel *m_progress;
    TessaryButton *m_start;
    TessaryButton *m_makeAnother;
    TessaryButton *m_putAway = nullptr;
    QWidget *m_done;
    QVBoxLayout *m_doneLayout;
    bool m_doneFilled = false;
};

} // namespace tessary
