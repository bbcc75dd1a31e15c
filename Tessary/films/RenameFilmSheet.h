#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tessary {

class FilmBusyIndicator;
class FilmRenaming;
class TessaryButton;

// The sheet that gives a film a new title: "Rename the film", the title field (the current title to begin with),
// the action's failure under it, Cancel and Save. Save, and Return in the field, rename through the renaming
// object; Save is off while it works and while the trimmed title is empty or unchanged. Cancel only closes: a
// rename under way goes on. Asks to close after Cancel and after a finished rename (`closeRequested`).
class RenameFilmSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 380;

    // Takes `renaming`, which it lets go when it closes.
    explicit RenameFilmSheet(FilmRenaming *renaming, QWidget *parent = nullptr);
    ~RenameFilmSheet() override;

    [[nodiscard]] FilmRenaming *renaming() const;
    [[nodiscard]] QLineEdit *titleField() const { return m_field; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] TessaryButton *saveButton() const { return m_save; }
    [[nodiscard]] FilmBusyIndicator *busyIndicator() const { return m_busy; }

    // What Save and Return do.
    void save();

signals:
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void retranslate();

    QPointer<FilmRenaming> m_renaming;
    QLabel *m_heading;
    QLineEdit *m_field;
    QLabel *m_error;
    TessaryButton *m_cancel;
    FilmBusyIndicator *m_busy;
    TessaryButton *m_save;
};

} // namespace tessary
