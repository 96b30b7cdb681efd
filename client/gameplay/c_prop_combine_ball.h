#pragma once
// The energy ball on the client: a flickering core, a motion-blur trail while it
// is held or flies, and either its spinning model (held) or a pulsing glow quad;
// and the moving node that throws burning embers while its spray is on.
#include "client/animation/c_baseanimating.h"
#include "client/effects/particle_collision.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"

class IMaterial;

// A quad facing the current view, turned by angle (radians) in the view's plane, of the bound
// material, with colour 0..1 and full alpha.
void DrawViewAlignedQuad(const Vector& centre, float halfSize, const Vector& colour, float angle);

class C_PropCombineBall : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	void OnDataChanged(DataUpdateKind updateType) override;
	int DrawModel(int flags) override;
	int ChooseRenderGroup() override { return 1; }

	Vector m_vecLastOrigin{0.0f, 0.0f, 0.0f};
	bool m_bEmit = false;
	float m_flRadius = 0.0f;
	bool m_bHeld = false;
	bool m_bLaunched = false;
	IMaterial* m_pFlickerMaterial = nullptr;
	IMaterial* m_pBodyMaterial = nullptr;
	IMaterial* m_pBlurMaterial = nullptr;

private:
	bool FindMaterials();
};

class C_PlasmaBeamNode;

// The node's embers: they fall and are let go with their node or its spray.
class CPlasmaSpray : public CSimpleEmitter
{
public:
	explicit CPlasmaSpray(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CPlasmaSpray> Create(const char* debugName);
	// The motion the embers are given: from where, which way, how fast and how they fall.
	void SetupMotion(const Vector& origin, const Vector& direction, float spread, float minSpeed, float maxSpeed,
					 float gravity, float damping);
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	CHandleBase m_pOwner;
	// Moves the embers: their fall, their damping and their bounces off the world.
	CParticleCollision m_ParticleCollision;
};

class C_PlasmaBeamNode : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_PlasmaBeamNode();
	~C_PlasmaBeamNode() override;
	void OnDataChanged(DataUpdateKind updateType) override;
	bool Simulate() override;
	void ClientThink() override;

	bool m_bSprayOn = false;
	CSmartPtr<CPlasmaSpray> m_hSprayEmitter;
};
