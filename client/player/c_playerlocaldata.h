#pragma once
// What only the local player receives of itself ("DT_Local"): posture and its
// timers, the view punch, the field of view, and the fog, 3D sky and sound
// environment its view is drawn and heard in.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "client/entry/interpolatedvar.h"
#include "platform/engine/handle_base.h"

// The fog a view is drawn with; farz -1 means no far clip.
struct fogparams_t
{
	virtual ~fogparams_t() = default;
	bool enable = false;
	bool blend = false;
	Vector dirPrimary;
	uint32_t colorPrimary = 0;
	uint32_t colorSecondary = 0;
	float start = 0.0f;
	float end = 0.0f;
	float farz = -1.0f;
};

// The 3D sky box: its scale, where its camera stands, its area (255 none) and its fog.
struct sky3dparams_t
{
	virtual ~sky3dparams_t() = default;
	int32_t scale = 0;
	Vector origin;
	int32_t area = 0;
	fogparams_t fog;
};

// The sound environment: the points the soundscape plays from and which of them are in use.
struct audioparams_t
{
	virtual ~audioparams_t() = default;
	Vector localSound[8];
	int32_t soundscapeIndex = 0;
	int32_t localBits = 0;
	CHandleBase ent;
};

class CPlayerLocalData
{
public:
	// Changes are received, not sent, on this side: nothing to mark.
	void MarkChanged() {}
	// The shared movement code's store of a field the server marks: a plain store here.
	template <class T, class U> void Set(T& field, const U& value) { field = value; }

	unsigned char m_chAreaBits[32] = {};
	int m_iHideHUD = 0;
	int m_iFOV = 0;           // 0 asks for the default
	float m_flFOVRate = 0.0f; // seconds to reach a new field of view; 0 at once
	// Mutable: the field-of-view query ends a finished zoom by moving its start to where it went.
	mutable int m_iFOVStart = 0;
	float m_flFOVTime = 0.0f;
	int m_iDefaultFOV = 0;
	bool m_bDucked = false;
	bool m_bDucking = false;
	bool m_bInDuckJump = false;
	float m_flDucktime = 0.0f;     // ms
	float m_flDuckJumpTime = 0.0f; // ms
	float m_flJumpTime = 0.0f;     // ms
	int m_nStepside = 0;
	float m_flFallVelocity = 0.0f;
	int m_nOldButtons = 0;
	Vector m_vecClientBaseVelocity;
	QAngle m_vecPunchAngle;
	CInterpolatedVar<QAngle> m_iv_vecPunchAngle{"CPlayerLocalData::m_iv_vecPunchAngle"};
	QAngle m_vecPunchAngleVel;
	bool m_bDrawViewmodel = true;
	bool m_bWearingSuit = false;
	bool m_bPoisoned = false;
	float m_flStepSize = 18.0f;
	bool m_bAllowAutoMovement = true;
	// The server leaves it unset on the client: the client's movement never refuses a slowed jump.
	bool m_bSlowMovement = false;
	sky3dparams_t m_skybox3d;
	fogparams_t m_fog;
	audioparams_t m_audio;
};
