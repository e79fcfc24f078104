#pragma once
// The format's name, version and limits live in the core, beside the document codec.
#include "core/document/DocumentLimits.h"
