#pragma once
// What a scripted intro asks of the view while it runs: a second camera, the
// blends between that camera's picture and the player's, and a screen fade.
// The intro entity publishes its record; the renderer and the fades read it.
#include <vector>

#include "brodel1/math/vector.h"

struct ScriptIntroBlend
{
	int mode = 0;
	float weight = 0.0f;
};

struct ScriptIntroData
{
	// The camera pass draws the world (its position is not the origin).
	bool m_bDrawSecondaryView = false;
	// The player pass draws the world.
	bool m_bDrawPrimaryView = false;
	Vector m_vecViewOrigin;
	QAngle m_angViewAngles;
	// 0 when the camera keeps the player's field of view.
	float m_flCameraFOV = 0.0f;
	// One or two entries.
	std::vector<ScriptIntroBlend> m_BlendModes;
	float m_flCurrentFadeColor[3] = {0.0f, 0.0f, 0.0f};
	float m_flCurrentFadeAlpha = 0.0f;
};

// The active intro's record; null when none runs.
extern ScriptIntroData* g_pScriptIntroData;
