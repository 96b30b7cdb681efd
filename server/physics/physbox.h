/*
 * Declares map entities of two kinds: some carry a physics object and answer its callbacks, such
 * as the box and the magnet, while others act once on something else when an input fires, such as
 * the radial push, the line push and the conversion. Map values land in the public fields, and
 * several inputs only forward to a plain method that other code can call directly. Pointers to
 * joints and springs are raw, whereas entities are held by handle. Two free functions move a
 * physics object between entities or replace an entity by a physics one.
 */
#pragma once
// Physics entities of the map beyond constraints and controllers: the physics
// brush, springs, magnets, radial pushes and mass-centre points.
#include <vector>

#include "platform/engine/physics_engine.h"
#include "server/entity/pointentity.h"
#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/physics/physics_pushaway.h"
#include "server/world/breakable.h"

class CPhysBox : public CBreakable
{
public:
	QV_CLASS(CPhysBox, CBreakable);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;
	bool CreateVPhysics() override;
	int ObjectCaps() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	int DrawDebugTextOverlays() override;
	void EnableMotion();
	// Carried by the player's physics pickup (a motion-disabled box may start moving then).
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	bool HasPreferredCarryAngles(CBasePlayer* player);
	QAngle PreferredCarryAngles() { return m_angPreferredCarryAngles; }
	// Both overrides forward to the non-virtual pair above, so the preference and its angles are
	// decided in one place.
	bool WantsCarryAngles(CBasePlayer* player) override { return HasPreferredCarryAngles(player); }
	QAngle CarryAngles() override { return PreferredCarryAngles(); }
	void InputForceDrop(InputData& data);
	void InputWake(InputData& data);
	void InputSleep(InputData& data);
	void InputEnableMotion(InputData& data);
	void InputDisableMotion(InputData& data);
	void InputDisableFloating(InputData& data);

	int m_damageType = 0;
	float m_massScale = 0.0f;
	string_t m_iszOverrideScript = STRING_NONE;
	// Compared with the health that is left, not with the damage of one blow: with a mark of 20, a
	// box at health 30 stays still and one at 15 starts moving. It goes back to 0 then, so this
	// happens once.
	int m_damageToEnableMotion = 0;
	float m_flForceToEnableMotion = 0.0f;
	QAngle m_angPreferredCarryAngles;
	bool m_bNotSolidToWorld = false;
	COutputEvent m_OnDamaged, m_OnAwakened, m_OnMotionEnabled, m_OnPhysGunPickup, m_OnPhysGunDrop, m_OnPlayerUse;
	EHANDLE m_hCarryingPlayer;
};

class CPhysBoxMultiplayer : public CPhysBox, public IMultiplayerPhysics
{
public:
	QV_CLASS(CPhysBoxMultiplayer, CPhysBox);
	QV_SERVER_CLASS();
	void Activate() override;
	int GetNetworkPhysicsMode() override { return m_iPhysicsMode; }
	// Answers from the stored copy, not from the physics object, so it gives 0 until m_fMass has
	// been filled.
	float GetNetworkMass() override { return m_fMass; }
	bool IsNetworkAsleep() override;

	int m_iPhysicsMode = 1;
	float m_fMass = 0.0f;
};

class CPhysicsSpring : public CBaseEntity
{
public:
	QV_CLASS(CPhysicsSpring, CBaseEntity);
	DATA_DECLARE();
	~CPhysicsSpring() override;

	void Spawn() override;
	void Activate() override;
	void NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params) override;
	void DrawDebugGeometryOverlays() override;
	int DrawDebugTextOverlays() override;
	void InputSetSpringConstant(InputData& data);
	void InputSetSpringLength(InputData& data);
	void InputSetSpringDamping(InputData& data);
	IPhysicsSpring* GetSpring() const { return m_pSpring; }

	IPhysicsSpring* m_pSpring = nullptr;
	bool m_isLocal = false;
	float m_tempConstant = 150.0f;
	// At 0 the distance between the two ends is taken instead: ends at x 10 and x 190 give 180.
	float m_tempLength = 0.0f;
	float m_tempDamping = 2.0f;
	float m_tempRelativeDamping = 0.01f;
	string_t m_nameAttachStart = STRING_NONE;
	string_t m_nameAttachEnd = STRING_NONE;
	Vector m_start;
	Vector m_end;
	int m_teleportTick = -1;
};

class CPhysExplosion : public CPointEntity
{
public:
	QV_CLASS(CPhysExplosion, CPointEntity);
	DATA_DECLARE();
	void Spawn() override;
	void Explode(CBaseEntity* activator);
	void InputExplode(InputData& data) { Explode(data.pActivator); }

	float m_damage = 0.0f;
	// With 0 here a default reach applies; magnitude 100 then reaches 250 units.
	float m_radius = 0.0f;
	string_t m_targetEntityName = STRING_NONE;
};

// One caught object and the joint that holds it. The handle reads null once the entity is gone,
// but the joint pointer does not clear itself, so an entry needs both sides looked after.
struct magnetted_objects_t
{
	IPhysicsConstraint* pConstraint = nullptr;
	EHANDLE hEntity;
};

class CPhysMagnet : public CBaseAnimating, public IPhysicsConstraintEvent
{
public:
	QV_CLASS(CPhysMagnet, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	~CPhysMagnet() override;

	void Spawn() override;
	void Precache() override;
	// Entity touches do nothing; catching starts from VPhysicsCollision, whose event carries the
	// surface of each side.
	void Touch(CBaseEntity*) override {}
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	void ConstraintBroken(IPhysicsConstraint* constraint) override;
	void OnRestore() override;

	void DoMagnetSuck(CBaseEntity* skip);
	void DetachAll();
	// Only sets the flag. Objects already resting on the magnet are not caught here but by their
	// next collision.
	void InputTurnOn(InputData&) { m_bActive = true; }
	void InputTurnOff(InputData&);
	void InputToggle(InputData& data);

	void SetConstraintGroup(IPhysicsConstraintGroup* group) { m_pConstraintGroup = group; }
	float GetTotalMassAttachedObjects() const { return m_flTotalMass; }
	// Counts list entries without looking at their handles, so an entry whose entity has gone
	// still counts until it is taken out.
	int GetAttachedObjectCount() const { return static_cast<int>(m_MagnettedEntities.size()); }
	CBaseEntity* GetAttachedObject(int index) const;

	COutputEvent m_OnMagnetAttach, m_OnMagnetDetach;
	float m_massScale = 0.0f;
	string_t m_iszOverrideScript = STRING_NONE;
	float m_forceLimit = 0.0f;
	float m_torqueLimit = 0.0f;
	std::vector<magnetted_objects_t> m_MagnettedEntities;
	// What a save hands the physics block, and what a load gets back from it before
	// OnRestore pairs the joints with their objects again.
	std::vector<IPhysicsConstraint*> m_savedJoints;
	std::vector<EHANDLE> m_restoredHeld;
	IPhysicsConstraintGroup* m_pConstraintGroup = nullptr;
	bool m_bActive = true;
	bool m_bHasHitSomething = false;
	// Kept apart from the list, so attaching and detaching have to update both.
	float m_flTotalMass = 0.0f;
	float m_flRadius = 0.0f;
	// After a pull, contacts within the next two seconds pull nothing.
	float m_flNextSuckTime = 0.0f;
	int m_iMaxObjectsAttached = 0;
};

class CInfoMassCenter : public CPointEntity
{
public:
	QV_CLASS(CInfoMassCenter, CPointEntity);
	void Spawn() override;
};

class CPhysImpact : public CPointEntity
{
public:
	QV_CLASS(CPhysImpact, CPointEntity);
	DATA_DECLARE();
	void Spawn() override;
	void Impact();
	// Turns to face the direction entity.
	void PointAtEntity();
	void InputImpact(InputData&) { Impact(); }

	float m_damage = 0.0f;
	// 0 stands for 256 units. The push weakens along it: 192 units out, a quarter of the magnitude
	// is left.
	float m_distance = 0.0f;
	string_t m_directionEntityName = STRING_NONE;
};

class CPhysConvert : public CLogicalEntity
{
public:
	QV_CLASS(CPhysConvert, CLogicalEntity);
	DATA_DECLARE();
	// A target that already moves by physics is refused with an error and stays as it is;
	// otherwise a new entity takes over its name and place.
	void ConvertTarget(CBaseEntity* activator);
	void InputConvertTarget(InputData& data) { ConvertTarget(data.pActivator); }

	COutputEvent m_OnConvert;
	string_t m_swapModel = STRING_NONE;
};

// Hands from's physics object over to to; false when from has none, or a static one.
bool TransferPhysicsObject(CBaseEntity* from, CBaseEntity* to, bool wakeUp);
// A plain physics entity of the entity's model in its place; the entity goes.
CBaseEntity* ConvertToPhysics(bool dontWake, CBaseEntity* entity);
