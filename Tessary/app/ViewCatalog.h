#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

class AppModel;

// The size of the window a view lives in, for views that lay themselves out by it. One per window.
class WindowMetrics final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] QSize size() const { return m_size; }
    void setSize(QSize size);

Q_SIGNALS:
    void sizeChanged();

private:
    QSize m_size;
};

// What the shell lets a view ask of it. Every member is set by the shell.
struct RootActions {
    std::function<void()> openMainWindow;
    std::function<void()> newMainWindow;
    std::function<void(const QString &threadID)> openChatWindow;
    std::function<void(const std::optional<QString> &tab)> openSettingsWindow;
    std::function<void()> requestQuit;
};

// What a factory of the catalogue gets: the model (none when the configuration could not be read), the shell's
// actions, the metrics of the window the view goes into, and, for a chat window, the thread it shows.
struct ViewContext {
    AppModel *model = nullptr;
    const RootActions &actions;
    WindowMetrics &metrics;
    QString threadID;
};

// The places where the program's views plug into the shell.
enum class ViewKind { screen, welcome, studio, filmWorkspace, sidebar, settingsTab, chatWindow, sheet, banner, topBarItem };

using ViewFactory = std::function<QWidget *(ViewContext &context, QWidget *parent)>;

// One place: its id (a destination's raw value, a settings tab's tag), the symbol, title and subtitle it is
// known by, and the factory of its view. A place whose owner has not landed yet shows a PlaceholderView.
struct ViewSlot {
    ViewKind kind;
    QString id;
    QString symbol;
    QString title;
    QString subtitle;
    ViewFactory factory;
};

// Every place, grouped by kind and in the order the shell shows them (the settings tabs in tab order).
[[nodiscard]] const std::vector<ViewSlot> &viewCatalog();
[[nodiscard]] std::vector<const ViewSlot *> viewSlots(ViewKind kind);
[[nodiscard]] const ViewSlot *findViewSlot(ViewKind kind, const QString &id);
// The view of a place, made fresh; none for an unknown place.
[[nodiscard]] QWidget *makeView(ViewKind kind, const QString &id, ViewContext &context, QWidget *parent);

} // namespace tessary
