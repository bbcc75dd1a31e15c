#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;

class QToolButton;

namespace tessary {

// The settings row of the interface language: the title, a status line, and a menu of "System language" and the
// languages on offer ("native · English"). Choosing another language (or the system language, always) asks
// "Vemaris will restart to switch the language." with Restart and Cancel; Restart switches this process, stores
// the choice (or forgets it for the system language), shows "Switching to …" and restarts the program after
// kRestartDelayMilliseconds. A restart that could not start a new instance shows "Restart Vemaris to finish
// switching the language." and enables the menu again. Texts follow the interface language (retranslate()).
class SettingsLanguageRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr char kSystemChoice[] = "__system__";
    static constexpr int kRestartDelayMilliseconds = 700;

    explicit SettingsLanguageRow(QWidget *parent = nullptr);
    ~SettingsLanguageRow() override;

    // The native name of the language `id` among the choices; the id itself when it is not on offer.
    [[nodiscard]] static QString nativeName(const QString &id);

    [[nodiscard]] QToolButton *menuButton() const { return m_menuButton; }
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    [[nodiscard]] QString statusText() const;
    // The restart question while one is asked; none otherwise.
    [[nodiscard]] QMessageBox *alert() const { return m_alert; }
    [[nodiscard]] const std::optional<QString> &asking() const { return m_asking; }
    [[nodiscard]] const std::optional<QString> &switching() const { return m_switching; }
    [[nodiscard]] bool failed() const { return m_failed; }

    // What the menu's items do: the language `id`, or kSystemChoice.
    void choose(const QString &id);
    void restart();
    void cancel();

    // The time between the switch and the restart (tests shorten it).
    int restartDelayMilliseconds = kRestartDelayMilliseconds;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void rebuildMenu();
    void ask(const QString &id);

    QLabel *m_title;
    QLabel *m_status;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    QPointer<QMessageBox> m_alert;
    std::optional<QString> m_asking;
    std::optional<QString> m_switching;
    bool m_failed = false;
};

} // namespace tessary
