#pragma once
// A book header that reaches inside the engine: the include check must name line 5 and only line 5.
#include "platform/core/Behaviour.h"
// Public headers are fine; a detail/ header is not.
#include "platform/render/detail/RenderDevice.h"
