#pragma once
// Dust puffs: a short burst of lit, smoke-like motes raised where something
// struck, and the server's dust event that asks for one.
#include "brodel1/math/vector.h"
#include "client/effects/c_te_sparks.h"

// Up to 32 motes (half the size, at least one) around position + direction × size; the
// first of them stays where it is born.
void FX_Dust(const Vector& position, const Vector& direction, float size, float speed);
class IRecipientFilter;
// The dust event raised on the client itself: the same puff.
void TempEntDust(IRecipientFilter& filter, float delay, const Vector& position, const Vector& direction, float size,
				 float speed);

class C_TEDust : public C_TEParticleSystem
{
public:
	const char* GetNetworkClassName() override { return "C_TEDust"; }
	ClientClass* GetClientClass() override;
	void PostDataUpdate(DataUpdateKind updateType) override;

	float m_flSize = 1.0f;
	float m_flSpeed = 1.0f;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
};

