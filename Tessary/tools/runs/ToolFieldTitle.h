#pragma once

#include <Qt>

class QHBoxLayout;
class QString;
class QWidget;

namespace tessary {

struct ToolFormField;

// The line over a tool form field's control: its title, then `required` in the secondary ink where the field must be
// filled, the rest of the line left free. `format` is how the two labels read their text.
[[nodiscard]] QHBoxLayout *toolFieldTitleRow(const ToolFormField &field, const QString &required, QWidget *parent,
    Qt::TextFormat format);

} // namespace tessary
