// Precompiled for the libraries that build on the model core: the shared headers and the model core with what it
// reads, which most of their files include.
#pragma once
#ifdef __cplusplus
#include "TessaryPch.h"
#include "Tessary/model/AppModel.h"
#endif
