#pragma once

namespace tessary {

// Registers the library's resources (fonts, pictures, symbols) once; a static build drops them otherwise.
void ensureUiResources();

} // namespace tessary
