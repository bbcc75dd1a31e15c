#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class SheetDialog;
class SheetSpinner;
class TessaryButton;

// Runs a sheet's one operation (an AppModel operation answering true or false). It belongs to whoever outlives the
// sheet (the model, a controller of the view that opened it), never to the dialog: closing the sheet lets a
// running operation finish, and its success still reloads what the screens show.
class SheetOperation final : public QObject {
    Q_OBJECT

public:
    using Operation = std::function<QCoro::Task<bool>()>;

    explicit SheetOperation(QObject *owner);

    [[nodiscard]] bool isRunning() const { return m_running; }
    // Starts `operation` unless one is running (false then). Its answer comes as finished().
    bool start(Operation operation);

Q_SIGNALS:
    void runningChanged(bool running);
    void finished(bool succeeded);

private:
    QCoro::Task<> run(Operation operation);

    bool m_running = false;
};

// The anatomy every editing sheet shares: a fixed size on the background; a header (a 22 px semibold title, a 10 px
// secondary subtitle, a quiet close button "xmark" named "Close"); dividers at 32 %; a scrolling body; a footer
// with "Cancel" (quiet) on the left and one primary button on the right (optionally a pane before it all), which shows a white spinner and is
// disabled while `saving`. Pressing it runs the sheet's operation: true closes the sheet, false keeps it open with
// every input as it was (the operation tells the reason in the status line). Closing never cancels the operation.
class EditingSheet : public QWidget {
    Q_OBJECT

public:
    EditingSheet(QSize size, const QString &title, const QString &subtitle, const QString &primaryTitle,
        SheetOperation *operation, QWidget *parent = nullptr);

    // The column the subclass fills (sections 12 px semibold, as SheetSection draws them).
    [[nodiscard]] QVBoxLayout *bodyLayout() const { return m_body; }
    [[nodiscard]] TessaryButton *primaryButton() const { return m_primary; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QAbstractButton *closeButton() const;
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] SheetSpinner *savingSpinner() const { return m_spinner; }
    [[nodiscard]] bool isSaving() const { return m_saving; }

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Whether the form allows its operation now (beside `saving`).
    void setCanSave(bool canSave);

    // A pane of `width` px before the sheet's column, as high as the sheet, a divider between (a picture or an
    // inspector). Once, while the sheet is built.
    void setLeadingPane(QWidget *pane, int width);
    // A button or a line at the footer's leading edge (a removal, a count); Cancel then moves beside the primary
    // button.
    void setFooterLeading(QWidget *widget);

    // Shows the sheet over `window` through a SheetDialog, which takes it.
    SheetDialog *present(QWidget *window);

Q_SIGNALS:
    // Cancel, the close button or a finished operation: the dialog holding the sheet closes.
    void closeRequested();

protected:
    // The sheet's operation, with its form values read now.
    [[nodiscard]] virtual SheetOperation::Operation makeOperation() = 0;

private:
    void save();
    void setSaving(bool saving);
    void refreshPrimary();

    QPointer<SheetOperation> m_operation;
    QHBoxLayout *m_root;
    QHBoxLayout *m_footer;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_close;
    QScrollArea *m_scroll;
    QVBoxLayout *m_body;
    TessaryButton *m_cancel;
    TessaryButton *m_primary;
    SheetSpinner *m_spinner;
    bool m_saving = false;
    bool m_canSave = true;
};

} // namespace tessary
