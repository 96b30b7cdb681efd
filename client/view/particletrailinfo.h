#pragma once
// How a particle trail attached to an entity looks: each particle's life and
// its size when born and when it dies. The client's particle-trail entity
// embeds one and receives it as the nested table of its property "m_Info".
#include "client/entry/dt_recv.h"

struct EntityParticleTrailInfo_t
{
	EntityParticleTrailInfo_t();
	virtual ~EntityParticleTrailInfo_t() = default;
	// Told before a field changes; nothing listens on the client.
	virtual void NetworkStateChanged() {}

	// Assigning an equal value changes nothing.
	void SetLifetime(float value) { Set(m_flLifetime, value); }
	void SetStartSize(float value) { Set(m_flStartSize, value); }
	void SetEndSize(float value) { Set(m_flEndSize, value); }

	float m_flLifetime = 0.0f;
	float m_flStartSize = 0.0f;
	float m_flEndSize = 0.0f;

private:
	void Set(float& field, float value)
	{
		if (field == value)
			return;
		NetworkStateChanged();
		field = value;
	}
};

EXTERN_RECV_TABLE(DT_EntityParticleTrailInfo);
