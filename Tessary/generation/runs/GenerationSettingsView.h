#pragma once

#include "Tessary/config/CreationKind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tessary {

class AppModel;
class GenerationRuns;

// Which sections the sheet shows for a kind.
struct GenerationSettingsSections {
    bool tool = true;
    bool model = true;
    bool frame = false;
    bool duration = false;
    bool composition = false;
    bool avoid = true;

    bool operator==(const GenerationSettingsSections &) const = default;
};
[[nodiscard]] GenerationSettingsSections generationSettingsSections(CreationKind kind);
// A slider position in whole seconds, halves away from zero (7.5 is 8).
[[nodiscard]] qint64 roundedSeconds(double value);

// The "Shape the result" sheet: which tool of the selected provider runs the draft ("Automatic": the router
// chooses), its model ("Provider default"), the frame, the duration, the composition and what to avoid. Every
// control writes straight into the draft; the view keeps no state of its own and follows the draft, the
// configuration, the connection and the provider's tools. "Done" and the close button ask to close it (`closeRequested`).
class GenerationSettingsView final : public QWidget {
    Q_OBJECT

public:
    explicit GenerationSettingsView(GenerationRuns &runs, QWidget *parent = nullptr);

    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString toolWarning() const;
    // Sets the draft's duration from a slider position.
    void setDurationValue(double seconds);

    // The controls, for hosts and tests (null when the kind has no such section or it shows the other form).
    [[nodiscard]] QComboBox *toolPicker() const { return m_toolPicker; }
    [[nodiscard]] QLabel *toolWarningLabel() const { return m_toolWarning; }
    [[nodiscard]] QComboBox *modelPicker() const { return m_modelPicker; }
    [[nodiscard]] QLineEdit *modelField() const { return m_modelField; }
    [[nodiscard]] QList<QPushButton *> frameTiles() const { return m_tiles; }
    [[nodiscard]] QSlider *durationSlider() const { return m_duration; }
    [[nodiscard]] QCheckBox *instrumentalSwitch() const { return m_instrumental; }
    [[nodiscard]] QPlainTextEdit *negativePromptField() const { return m_negative; }
    [[nodiscard]] QStringList sectionLabels() const;
    [[nodiscard]] QString toolCountText() const;

signals:
    void closeRequested();

private:
    void rebuild();
    void syncValues();
    [[nodiscard]] QWidget *section(const QString &label, QWidget *body);
    [[nodiscard]] QString kindWord() const;
    [[nodiscard]] QString text(const QString &key) const;

    QPointer<GenerationRuns> m_runs;
    AppModel *m_model;
    QLabel *m_subtitle = nullptr;
    QLabel *m_toolCount = nullptr;
    QVBoxLayout *m_form = nullptr;
    QWidget *m_formHost = nullptr;
    QComboBox *m_toolPicker = nullptr;
    QLabel *m_toolWarning = nullptr;
    QComboBox *m_modelPicker = nullptr;
    QLineEdit *m_modelField = nullptr;
    QList<QPushButton *> m_tiles;
    QSlider *m_duration = nullptr;
    QLabel *m_durationText = nullptr;
    QCheckBox *m_instrumental = nullptr;
    QPlainTextEdit *m_negative = nullptr;
    QStringList m_sectionLabels;
    // What the form was built for; a change of any of these rebuilds it, anything else only updates values.
    QString m_builtFor;
};

} // namespace tessary
