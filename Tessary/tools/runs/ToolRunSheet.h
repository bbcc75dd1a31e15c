#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "Tessary/ui/SentTextField.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class FileChooser;
class PlayerEngine;

// What a media field takes, by the kind of media its schema names ("image", "video", "audio"; anything else:
// pictures, clips and sounds): the kinds the gate accepts and the file types its chooser offers.
[[nodiscard]] ChosenFileKinds toolMediaKinds(const QString &mediaType);
[[nodiscard]] QStringList toolMediaFileTypes(const QString &mediaType);

// One catalogue tool or effect run from a sheet (560 × 620, with its header and close button) or inline in a host
// screen (no header, no preview, no voice section): one control per shown field of its schema writing the fixed
// shapes of the form values, media fields that upload the chosen file and keep only its address, the footer with
// the consent box, the status line and the priced Run button, and the run's result (a clip, a sound, a picture, a
// text with Copy, .txt and .srt, a voice made, a failure). The values and the run live in its ToolRunModel, which
// may outlive the sheet (a run goes on after the sheet closed); the sheet seeds the model's values once, when they
// are still empty.
class ToolRunSheet final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool inlineForm = false;
        // Values the opener gives, by schema property name (names of no field are left out).
        JSONValue::Object prefill;
        // What a voice field's picker searches for first.
        std::optional<QString> voiceSearch;
    };
    struct Services {
        // Uploads a chosen file of a media field ("image", "video", "audio") and gives its address.
        std::function<QCoro::Task<QUrl>(QString path, QString kind)> upload;
        std::shared_ptr<FileChooser> fileChooser;
        // Where a saved text is proposed first.
        QString downloadsFolder;
        // Opens an https address with the desktop (other schemes are never opened).
        std::function<void(const QUrl &)> openLink;
        // The picker of a voice field, for a provider's library: it calls `chosen` with the chosen voice (empty
        // for none); its `sync` shows the provider and the chosen voice again. A plain text field without it.
        struct VoicePicker {
            QWidget *widget = nullptr;
            std::function<void(const QString &provider, const QString &selection)> sync;
        };
        std::function<VoicePicker(QString provider, std::optional<QString> search, std::function<void(QString)> chosen,
            QWidget *parent)>
            voicePicker;
        // The player of option samples (the program's own when empty).
        std::function<PlayerEngine *(QObject *parent)> previewPlayer;
    };

    ToolRunSheet(AppModel &model, ToolRunModel &run, Services services, Options options, QWidget *parent = nullptr);

    [[nodiscard]] ToolRunModel &runModel() const { return *m_run; }
    // The row of a shown field, by its name (none when hidden).
    [[nodiscard]] QWidget *fieldRow(const QString &name) const;
    [[nodiscard]] QPushButton *runButton() const { return m_runButton; }
    // Shown after a lost answer: lets it go and prices a new, charged run.
    [[nodiscard]] QPushButton *makeAnotherButton() const { return m_makeAnother; }
    // Shown beside Look in My work over a lost run that is never sent again: forgets it once looked for.
    [[nodiscard]] QPushButton *putAwayButton() const { return m_putAway; }
    [[nodiscard]] QCheckBox *consentBox() const { return m_consent; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QWidget *resultSection() const { return m_results; }
    [[nodiscard]] QAbstractButton *copyButton() const { return m_copy; }
    [[nodiscard]] QAbstractButton *textSaveButton() const { return m_saveText; }
    [[nodiscard]] QAbstractButton *subtitleSaveButton() const { return m_saveSubtitles; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    // A media field's upload failure, shown under it (none without one).
    [[nodiscard]] std::optional<QString> uploadFailure(const QString &field) const;

    // The actions of the text result and of a media field.
    void copyResult();
    QCoro::Task<> saveResult(QString extension);
    QCoro::Task<> chooseMedia(QString fieldName);
    // Files dropped onto a media field: the first is uploaded when it is of the field's kind (a list takes none).
    QCoro::Task<> dropMedia(QString fieldName, QList<QUrl> urls);

signals:
    void closeRequested();

private:
    void buildHeader(QVBoxLayout *column);
    void buildFooter(QVBoxLayout *column);
    void rebuildFields();
    [[nodiscard]] QWidget *fieldView(const ToolFormField &field);
    [[nodiscard]] QWidget *control(const ToolFormField &field, QWidget *parent);
    [[nodiscard]] QWidget *choiceControl(const ToolFormField &field, QWidget *parent);
    [[nodiscard]] QWidget *mediaControl(const ToolFormField &field, QWidget *parent);
    QCoro::Task<> uploadMedia(ToolFormField field, QStringList paths);
    void edit(const std::function<void(ToolFormValues &)> &change);
    void refresh();
    void rebuildResults();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    QPointer<ToolRunModel> m_run;
    Services m_services;
    Options m_options;
    QString m_optionSourceKey;

    QVBoxLayout *m_fields = nullptr;
    QStringList m_shownFields;
    std::map<QString, QWidget *> m_rows;
    // Each shown control's reading of the values (run after every change, its own signals blocked).
    std::vector<std::function<void()>> m_syncs;
    // The cut of what was pasted into a shown text field, as its control tells it, by the field's name.
    std::map<QString, std::function<std::optional<PasteCut>()>> m_cuts;
    std::map<QString, QString> m_uploadFailures;
    QString m_uploading;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QString m_shownResult;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_saveText = nullptr;
    QAbstractButton *m_saveSubtitles = nullptr;
    QLabel *m_failure = nullptr;
    std::optional<GenerationFailure> m_saveFailure;
    QCheckBox *m_consent = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_busy = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_makeAnother = nullptr;
    QPushButton *m_putAway = nullptr;
};

} // namespace tessary
