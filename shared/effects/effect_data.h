#pragma once
// The record of a client effect chosen by name: one set of parameters that
// every named effect reads the parts it needs of. The server sends it inside
// the effect-dispatch temporary entity; the client's effects read it. Fields
// keep this order and width on every build: the network table reads them by
// offset.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "platform/engine/handle_base.h"

class CEffectData
{
public:
	Vector m_vOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vStart{0.0f, 0.0f, 0.0f};
	Vector m_vNormal{0.0f, 0.0f, 0.0f};
	QAngle m_vAngles{0.0f, 0.0f, 0.0f};
	int32_t m_fFlags = 0;
	int32_t m_nEntIndex = 0;
	float m_flScale = 1.0f;
	float m_flMagnitude = 0.0f;
	float m_flRadius = 0.0f;
	int32_t m_nAttachmentIndex = 0;
	int16_t m_nSurfaceProp = 0; // -1: none
	int32_t m_nMaterial = 0;
	int32_t m_nDamageType = 0;
	int32_t m_nHitBox = 0;
	int32_t m_nExtra = 0; // a client sender's extra value for its effect; never sent
	unsigned char m_nColor = 0;
	// Where the effect's name stands in the "EffectDispatch" string table; the dispatch fills it.
	int32_t m_iEffectName = 0;
	// The entity a client sender means when its index names none (a client-only
	// entity, index -1); never sent.
	CHandleBase m_hEntity;
};
