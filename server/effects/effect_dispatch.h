#pragma once
// Client effects sent by name with one record, and the server's effects
// interface. Both record each call (effect_record.h) instead of sending it.
// Stand-in: waits for CTEEffectDispatch.
#include "brodel1/math/vector.h"

class CBaseEntity;

// The record of a dispatched client effect.
class CEffectData
{
public:
	Vector m_vOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vStart{0.0f, 0.0f, 0.0f};
	Vector m_vNormal{0.0f, 0.0f, 0.0f};
	QAngle m_vAngles{0.0f, 0.0f, 0.0f};
	int m_fFlags = 0;
	int m_nEntIndex = 0;
	float m_flScale = 0.0f;
	float m_flMagnitude = 0.0f;
	float m_flRadius = 0.0f;
	int m_nAttachmentIndex = 0;
	short m_nSurfaceProp = 0;
	int m_nMaterial = 0;
	int m_nDamageType = 0;
	int m_nHitBox = 0;
	unsigned char m_nColor = 0;
	int m_iEffectName = 0;
};

// Sends the named client effect to the players who can hear the record's origin.
void DispatchEffect(const char* name, const CEffectData& data);

// Sparks and smoke, sent by the server to the clients near them.
class IEffects
{
public:
	virtual ~IEffects() = default;
	virtual void Sparks(const Vector& position, int magnitude, int trailLength, const Vector* direction) = 0;
	virtual void Smoke(const Vector& origin, int modelIndex, float scale, float frameRate) = 0;
	virtual void Dust(const Vector& position, const Vector& direction, float size, float speed) = 0;
};

extern IEffects* g_pEffects;
