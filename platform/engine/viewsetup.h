#pragma once
// The description of one view the engine's render view takes: where on the
// screen, what to clear, the projection and where the eye is. Fields keep
// their order with natural sizes.
#include "brodel1/math/vector.h"

struct viewsetup_t
{
	int context = 0;
	int x = 0, y = 0, width = 0, height = 0;
	bool clearColor = false;
	bool clearDepth = false;
	bool bForceClearWholeRenderTarget = false; // cleared for 2-D views
	bool m_bOrtho = false;
	float m_OrthoLeft = 0.0f, m_OrthoTop = 0.0f, m_OrthoRight = 0.0f, m_OrthoBottom = 0.0f;
	float fov = 0.0f;
	float fovViewmodel = 0.0f;
	Vector origin;
	Vector m_vUnreflectedOrigin;
	QAngle angles;
	float zNear = 0.0f, zFar = 0.0f;
	float zNearViewmodel = 0.0f, zFarViewmodel = 0.0f;
	// Set for a monitor drawn into the camera texture, for the saved-game picture, for a view
	// drawn into a water texture.
	bool m_bRenderToSubrectOfLargerScreen = false;
	bool m_bForSaveGameScreenshot = false;
	bool m_bForWaterTexture = false;
};
