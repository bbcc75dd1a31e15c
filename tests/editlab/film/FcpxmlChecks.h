#pragma once

#include <QString>
#include <QStringList>

namespace tessary::test {

// Checks of an FCPXML document the interchange export wrote. Each gives its problems; none when it passes.

// xmllint's own word: well-formed (`--noout`), and valid against our RELAX NG schema of the subset the export
// writes (tests/editlab/film/fcpxml-subset.rng) when `schema`.
[[nodiscard]] QStringList xmllintProblems(const QString &file, bool schema);

// The document's inner consistency: ids unique, every `ref` an asset and every `format` a format, every time "0s"
// or an unreduced fraction, spine items end to end from 0 with the sequence lasting their sum, and each spine clip's
// start plus duration within its asset's duration (to a frame).
[[nodiscard]] QStringList structuralProblems(const QString &text);

// The `name` attributes of the spine's clips, in order.
[[nodiscard]] QStringList spineClipNames(const QString &text);

} // namespace tessary::test
