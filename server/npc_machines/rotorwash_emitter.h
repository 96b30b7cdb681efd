#pragma once
// "env_rotorwash_emitter": an invisible marker that rides along with a flying
// machine and tells the client how far below it the downdraft reaches; the
// client draws the dust and spray from it.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CRotorWashEmitter : public CBaseEntity
{
public:
	QV_CLASS(CRotorWashEmitter, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_RotorWashEmitter);

	void SetAltitude(float altitude) { NetworkSet(m_flAltitude, altitude); }
	float GetAltitude() const { return m_flAltitude; }
	void SetEmit(bool emit) { m_bEmit = emit; }

private:
	bool m_bEmit = false; // kept for saves; nothing reads it
	float m_flAltitude = 0.0f;
};

// Makes an emitter (not spawned) at origin and angles that follows parent,
// reaching altitude below it; null when it cannot be made.
CBaseEntity* CreateRotorWashEmitter(const Vector& origin, const QAngle& angles, CBaseEntity* parent, float altitude);
