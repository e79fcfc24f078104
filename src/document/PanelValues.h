#pragma once
// The panel's values live in the core, beside the document codec that reads and writes them.
#include "core/document/PanelValues.h"
