#pragma once

#include <QString>
#include <QWidget>

namespace tessary {

// Stands in for a view whose owner has not landed yet: the place's symbol, title and subtitle, centred.
class PlaceholderView final : public QWidget {
    Q_OBJECT

public:
    PlaceholderView(const QString &symbol, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;

private:
    QString m_symbol;
};

} // namespace tessary
