#pragma once
// The physics cannon on the client: while the server plays its upgrade to the
// strong mode, glowing sparks crawl over the weapon's hit boxes, a flickering
// core burns at its "core" attachment (for good, once started) and motes are
// drawn in towards the core.
#include "client/effects/particles_simple.h"
#include "client/gameplay/c_basekrcombatweapon.h"

struct StudioBBox;
struct Matrix3x4;

class C_WeaponPhysCannon : public C_BaseKRCombatWeapon
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_WeaponPhysCannon);
	datadesc_t* GetPredictionDescMap() override;
	~C_WeaponPhysCannon() override;

	// The effects, then the weapon; 0 (nothing drawn) while the hit boxes cannot be placed,
	// 1 when an emitter refused a particle.
	int DrawModel(int flags) override;
	// Makes whichever of the three effects is missing; false when one cannot be made.
	bool SetupEmitters();

	uint8_t m_bIsCurrentlyUpgrading = 0;
	bool m_bEffectsStarted = false;
	CSmartPtr<CLocalSpaceEmitter> m_pLocalEmitter;
	CSmartPtr<CSimpleEmitter> m_pEmitter;
	CSmartPtr<CParticleAttractor> m_pAttractor;
};

// A rectangle facing the current view that covers the hit box: its centre and two half-axes
// across the view, each at least 5 long (a 10 x 10 rectangle for a small box).
void ComputeHitboxQuad(const StudioBBox* hitbox, const Matrix3x4& boneToWorld, Vector& centre, Vector& axisA,
					   Vector& axisB);
