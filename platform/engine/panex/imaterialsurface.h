#pragma once
// The drawing surface as the material system sees it, "MatSystemSurface003",
// asked of the surface itself. It adds what drawing through materials needs
// (in-world panels).
#include "platform/engine/panex/isurface.h"

#define QV_VERSION_MATERIAL_SURFACE "MatSystemSurface003"

struct Matrix3x4;

namespace panex
{
class IMaterialSurface : public ISurface
{
public:
	// Paints the panel onto a rectangle in the world. The matrix places the panel's upper-left
	// corner; its pixels 0..pixelWide run worldWide units along the matrix's x axis and its rows
	// 0..pixelTall run worldTall units toward the matrix's negative y axis.
	virtual void DrawPanelIn3DSpace(PanelHandle panel, const Matrix3x4& panelToWorld, int pixelWide, int pixelTall,
									float worldWide, float worldTall) = 0;

protected:
	~IMaterialSurface() = default;
};
} // namespace panex
