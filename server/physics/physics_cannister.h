#pragma once
// "physics_cannister": a gas cannister that thrusts along its nozzle once opened.
#include "platform/engine/physics_engine.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/player_pickup_vphysics.h"

// The constant thrust of an open nozzle, in the object's own frame.
class CThrustController : public IMotionEvent
{
public:
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;

	Vector m_thrustVector;
	Vector m_torqueVector;
	float m_thrust = 0.0f;
};

class CPhysicsCannister : public CBaseCombatCharacter, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CPhysicsCannister, CBaseCombatCharacter);
	DATA_DECLARE();
	~CPhysicsCannister() override;

	void Spawn() override;
	void Precache() override;
	bool CreateVPhysics() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	// A shot on a hit group opens the nozzle, pushing away from where it came.
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	// Only a ray into its collision box is tried against its hit boxes.
	bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	// The thrust controller drives the restored motion controller again.
	void OnRestore() override;
	// The player who last carried it, within interval seconds.
	CBasePlayer* HasPhysicsAttacker(float interval) override;
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	// The player may carry it: used, it is picked up.
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void OpenNozzle(CBaseEntity* activator, const Vector& thrustOffset);
	void CloseNozzle();
	// A number input of the vapour jet.
	void SetJetFloat(CBaseEntity* jet, const char* input, float value);
	// Fired from a launcher: four times the thrust for ten seconds, and it bursts on what it hits.
	void LaunchFired(CBaseEntity* activator);
	void BlowUp(CBaseEntity* attacker);
	void BeginShutdownThink();
	void ExplodeTouch(CBaseEntity* other);
	bool IsActive() const { return m_active; }
	// The vapour jet while the nozzle is open, null otherwise.
	CBaseEntity* Jet() const { return m_pJet.Get(); }

	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);
	void InputExplode(InputData& data);
	void InputWake(InputData& data);

	COutputEvent m_onActivate;
	Vector m_thrustOrigin;
	CThrustController m_thruster;
	IPhysicsMotionController* m_pController = nullptr;
	EHANDLE m_pJet;
	bool m_active = false;
	float m_thrustTime = 0.0f;
	float m_damage = 0.0f;
	float m_damageRadius = 0.0f;
	float m_activateTime = 0.0f;
	string_t m_gasSound = STRING_NONE;
	bool m_bFired = false;
	EHANDLE m_hLauncher;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	float m_lastCollisionTime = -1.0f;
};
