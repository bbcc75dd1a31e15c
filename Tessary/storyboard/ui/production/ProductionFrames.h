#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QPropertyAnimation;
class QVBoxLayout;

// The frames the production view lays its working area out with: the stage scroll that scrolls to an element, the
// floating dock of the rail form, the inspector's column and the inspector that floats in narrow windows, and the
// banner of a failed load.
namespace tessary {

// The vertical scroll of the stage content. Elements register under an id; a scroll to an id moves the element to
// the top in a short ease-out animation, and an id that names nothing leaves the scroll where it is.
class ProductionStageScroll final : public QScrollArea {
    Q_OBJECT

public:
    explicit ProductionStageScroll(QWidget *parent = nullptr);

    // The stage content's stack (28 at the sides, 24 above and below, 30 between elements).
    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_layout; }
    // An element of the content under `id` (it must lie inside the content); a new one replaces the old.
    void setElement(const QString &id, QWidget *element);
    [[nodiscard]] QWidget *element(const QString &id) const;
    // Scrolls the element to the top; false when no shown element has that id.
    bool scrollToElement(const QString &id);
    // The value the scroll is moving to (or stands at).
    [[nodiscard]] int targetValue() const;

private:
    QWidget *m_content;
    QVBoxLayout *m_layout;
    std::map<QString, QPointer<QWidget>> m_elements;
    QPropertyAnimation *m_animation;
};

// The production dock's frame over the bottom of the rail form's stage: a raised rounded card (radius 18) with a
// hairline and a soft shadow under it. It holds one content and shows only while it has one.
class ProductionFloatingDock final : public QWidget {
    Q_OBJECT

public:
    explicit ProductionFloatingDock(QWidget *parent = nullptr);

    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};

// The inspector that lies over the trailing side of the working area in narrow windows: 348 wide and as tall as the
// area, on the window's ground with a hairline at its leading edge and a shadow cast to the leading side. It slides
// in from the trailing edge when shown and out to it when hidden. Its parent is the working area it covers.
class FloatingInspector final : public QWidget {
    Q_OBJECT

public:
    explicit FloatingInspector(QWidget *area);

    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }
    // Slides in or out (`animated` false: at once). Hidden once it is out.
    void setShown(bool shown, bool animated = true);
    [[nodiscard]] bool shown() const { return m_shown; }
    // Follows the area's size (its parent's resize calls it).
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    [[nodiscard]] QPoint shownPosition() const;
    [[nodiscard]] QPoint hiddenPosition() const;

    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QWidget *m_shadow;
    QPropertyAnimation *m_slide;
    bool m_shown = false;
};

// The banner over an embedded step while the film's load failed: a warning symbol and the message on orange at 8 %,
// outlined in orange at 35 %, rounded 12.
// The banner over an embedded step when the film could not be loaded: the orange triangle, "The film could not be
// loaded", "Nothing is lost on the server." with the load's message (selectable), and "Retry", which runs the given
// reload. Its texts come from the application's own tables.
class ProductionFailedBanner final : public QWidget {
    Q_OBJECT

public:
    explicit ProductionFailedBanner(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    void setRetry(std::function<void()> retry);
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_retry;
    std::function<void()> m_onRetry;
};

} // namespace tessary
