#pragma once
// One trigger pull: what an entity's FireBullets is asked to fire.
#include "brodel1/math/vector.h"
#include "physics_types_binding.h"

enum : int
{
	// The first bullet of a multi-bullet shot flies straight.
	FIRE_BULLETS_FIRST_SHOT_ACCURATE = 0x1,
	// A bullet stopped by a water surface does no damage and makes no impact.
	FIRE_BULLETS_DONT_HIT_UNDERWATER = 0x2,
	// A bullet stopped by a water surface still makes its impact effect.
	FIRE_BULLETS_ALLOW_WATER_SURFACE_IMPACTS = 0x4,
	// The sound NPCs hear of the impact goes on channel 5 instead of 0.
	FIRE_BULLETS_TEMPORARY_DANGER_SOUND = 0x8,
};

struct BulletFireInfo_t
{
	int m_iShots = 1;
	Vector m_vecSrc{0.0f, 0.0f, 0.0f};
	Vector m_vecDirShooting{0.0f, 0.0f, 0.0f};
	// Half-angles as tangents along the right (x) and up (y) axes.
	Vector m_vecSpread{0.0f, 0.0f, 0.0f};
	float m_flDistance = 8192.0f;
	int m_iAmmoType = -1;
	// A tracer every n-th bullet; 0 none.
	int m_iTracerFreq = 4;
	// 0: the game rules say.
	int m_iDamage = 0;
	// 0: the ammunition's player damage when its flags ask for it.
	int m_iPlayerDamage = 0;
	int m_nFlags = 0;
	float m_flDamageForceScale = 1.0f;
	// Credited with the hits; null: the shooter.
	CSharedEntity* m_pAttacker = nullptr;
	// Ignored by the traces besides the shooter.
	CSharedEntity* m_pAdditionalIgnoreEnt = nullptr;
};
