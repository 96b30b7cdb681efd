#pragma once
// Electric arcs made of view beams: the tesla's burst of arcs from a point to
// whatever they reach, the single arc of "TeslaZap" and the arcs that run over
// an animated entity's hitboxes ("TeslaHitboxes").
#include "brodel1/math/vector.h"

class C_BaseEntity;
class CEffectData;

struct TeslaInfo
{
	Vector m_vPos;
	QAngle m_vAngles{0.0f, 0.0f, 0.0f};
	int m_nEntIndex = 0; // its model is never hit by the arcs
	const char* m_pszSpriteName = nullptr;
	float m_flBeamWidth = 0.0f;
	int m_nBeams = 0;
	Vector m_vColor; // 0..1
	float m_flTimeVisible = 0.0f;
	float m_flRadius = 0.0f;
};

// About two thirds of the arcs fan out round the yaw from a random start; the rest go anywhere.
void FX_Tesla(const TeslaInfo& info);
void FX_TeslaFromEffectData(const CEffectData& data);
void FX_BuildTeslaZap(C_BaseEntity* entity, const Vector& start, const Vector& end, const char* spriteName,
					  float width, const Vector& colour, int flags, float life);
// The fourth argument changes nothing.
void FX_BuildTeslaHitbox(C_BaseEntity* entity, int hitboxA, int hitboxB, float ignored, const Vector& colour,
						 float life);
