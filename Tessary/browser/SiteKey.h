#pragma once

#include <QString>

namespace tessary {

// The site a host belongs to, which the chat model's questions and allowed lists name: the registrable domain of
// the Public Suffix List ("a.b.co.uk" → "b.co.uk", "x.github.io" stays whole), in lower case and without empty
// labels. An IP literal, a single label, or a host that is itself a public suffix is its own site key.
[[nodiscard]] QString siteKey(const QString &host);

} // namespace tessary
