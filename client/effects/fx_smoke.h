#pragma once
// Smoke: a few rising puffs, a batch of like particles, and an emitter that
// keeps puffing from a point (or an entity's attachment) for a while.
#include "client/effects/particles_simple.h"
#include "platform/engine/handle_base.h"

class C_BaseEntity;

// Keeps emitting batches every interval until its end time, as long as some of its particles live.
class CSmokeEmitter : public CSimpleEmitter
{
public:
	CSmokeEmitter(C_BaseEntity* entity, int attachment, const char* debugName);

	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void EmitBatch();
	// The emitter form's start: the sort origin takes the effect's origin even inside the first bounds.
	void StartAt(const Vector& origin);

	float m_flEndTime = 0.0f;
	float m_flNextEmitTime = 0.0f;
	float m_flEmitInterval = 0.03f;
	Vector m_vecDirection{1.0f, 0.0f, 0.0f};
	float m_flColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	CHandleBase m_hEntity;
	int m_nAttachment = 0;
};

// count puffs along the angles' forward; colour null for random greys, alpha -1 for 10..25.
void FX_Smoke(const Vector& origin, const QAngle& angles, float scale, int count, const unsigned char* colour,
			  int alpha);
// count like particles of the material; result holds the emitter, or nothing when one was refused.
void FX_Smoke(CSmartPtr<CSimpleEmitter>& result, const Vector& origin, const Vector& velocity, float size, int count,
			  float dieTime, const unsigned char* colour, int alpha, const char* material, float roll,
			  float rollSpeed);
// Smoke from the point, or the entity's attachment when it has one, for duration seconds; colour r, g, b, alpha.
void FX_Smoke(const Vector& origin, const QAngle& angles, C_BaseEntity* entity, int attachment, float duration,
			  const float colour[4]);
