#pragma once
// The drawing surface as the material system sees it, "MatSystemSurface003",
// asked of the surface itself. It adds what drawing through materials needs
// (in-world panels).
// Stand-in: waits for IMatSystemSurface::DrawPanelIn3DSpace.
#include "platform/engine/panex/isurface.h"

#define MAT_SYSTEM_SURFACE_INTERFACE_VERSION "MatSystemSurface003"

namespace panex
{
class IMatSystemSurface : public ISurface
{
protected:
	~IMatSystemSurface() = default;
};
} // namespace panex
