#pragma once
// Model props: the base every map prop shares, the breakable prop with its
// health, damage rules and break, and the physics prop the physics engine moves.
#include <memory>

#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/entityoutput.h"
#include "server/physics/props_break.h"

class IPhysicsObject;
class CBasePlayer;
class CBoneFollowerManager;
struct gamevcollisionevent_t;

class CBaseProp : public CBaseAnimating
{
public:
	QV_CLASS(CBaseProp, CBaseAnimating);

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	void Activate() override;
	// With "prop_debug" on: the collision box coloured by how the prop takes damage.
	void DrawDebugGeometryOverlays() override;

	virtual bool IsPropStatic() { return false; }
	// True: the prop-data consistency check at spawn is skipped.
	virtual bool OverridesPropData() { return true; }

	// Small props do not block sight (prop data may have decided otherwise).
	void CalculateBlockLOS();
};

class CBreakableProp : public CBaseProp, public IBreakableWithPropData, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CBreakableProp, CBaseProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CBreakableProp();

	void Spawn() override;
	void Precache() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void Ignite(float lifetime, bool npcOnly = true, float size = 0.0f, bool calledByLevelDesigner = false) override;

	virtual IPhysicsObject* GetBreakPhysicsObject() { return VPhysicsGetObject(); }
	virtual void OnBreaking(const Vector& velocity, const Vector& angularVelocity, CBaseEntity* breaker) {}

	void Break(CBaseEntity* breaker, const CTakeDamageInfo& info);
	// Sets alight every character its burst reaches that would take the damage.
	void IgniteCharactersAround(const Vector& origin, const CTakeDamageInfo& info);
	// The breaking without the removal (a respawnable prop stays).
	void BreakWithoutRemoving(CBaseEntity* breaker, const CTakeDamageInfo& info);
	CBasePlayer* HasPhysicsAttacker(float seconds) override;
	void SetPhysicsAttacker(CBasePlayer* entity, float time);
	void SetFadeDistance(float minDistance, float maxDistance);
	void ForceFadeScaleAlwaysVisible();
	void CopyFadeFrom(CBreakableProp* other);
	// The physics gun's side of the prop.
	bool CanPhysGunPickup(CBasePlayer* player, int reason);
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	bool HasPreferredCarryAngles(CBasePlayer*) { return HasInteraction(PROPINT_LAUNCH_SPIN_Z); }
	QAngle PreferredCarryAngles() { return m_preferredCarryAngles; }
	Vector LaunchAngularImpulse() override;
	// The same answers, as the pickup code asks them.
	bool AllowPickup(CBasePlayer* player, int reason) override { return CanPhysGunPickup(player, reason); }
	bool WantsCarryAngles(CBasePlayer* player) override { return HasPreferredCarryAngles(player); }
	QAngle CarryAngles() override { return PreferredCarryAngles(); }

	// IBreakableWithPropData
	QV_PROP_DATA_DAMAGE_MODIFIERS
	QV_PROP_DATA_EXPLOSION
	QV_PROP_DATA_BREAK_PIECES
	void SetBlockLOSFromPropData(bool blocks) override;
	void SetWalkableFromPropData(bool walkable) override;
	void AddInteraction(int interaction) override { m_iInteractions |= 1 << interaction; }
	bool HasInteraction(int interaction) override { return (m_iInteractions & (1 << interaction)) != 0; }
	void SetPhysicsMode(int) override {}
	int GetPhysicsMode() override { return 0; }

	void InputBreak(InputData& data);
	void InputSetHealth(InputData& data);
	void InputAddHealth(InputData& data);
	void InputRemoveHealth(InputData& data);
	void InputEnablePhyscannonPickup(InputData&);
	void InputDisablePhyscannonPickup(InputData&);
	void BreakThink();
	void RampToDefaultFadeScale();
	void BreakablePropTouch(CBaseEntity* other);

	COutputEvent m_OnBreak;
	COutputFloat m_OnHealthChanged;
	COutputEvent m_OnPhysCannonDetach;
	float m_impactEnergyScale = 0.0f;
	int m_iMinHealthDmg = 0;
	QAngle m_preferredCarryAngles;
	int m_createTick = 0;
	float m_flPressureDelay = 0.0f;
	EHANDLE m_hBreaker;
	int m_PerformanceMode = 0;
	float m_flDmgModBullet = 1.0f, m_flDmgModClub = 1.0f, m_flDmgModExplosive = 1.0f;
	string_t m_iszPhysicsDamageTableName;
	string_t m_iszBreakableModel;
	int m_iBreakableSkin = 0, m_iBreakableCount = 0, m_iMaxBreakableSize = 0;
	string_t m_iszBasePropData;
	int m_iInteractions = 0;
	float m_explodeDamage = 0.0f;
	float m_explodeRadius = 0.0f;
	int m_iNumBreakableChunks = 0;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	bool m_bBlockLOSSetByPropData = false;
	bool m_bIsWalkableSetByPropData = false;
	bool m_bOriginalBlockLOS = false;
	uint8_t m_nPhysgunState = 0;
	EHANDLE m_hLastAttacker;
	float m_fadeMinDist = 0.0f;
	float m_fadeMaxDist = 0.0f;
	float m_flDefaultFadeScale = 1.0f;
	float m_flFadeScale = 1.0f;

protected:
	// The damage rules of a breakable prop without the general take-damage path.
	int BreakableTakeDamage(const CTakeDamageInfo& info);
	void HealthChanged(int health, CBaseEntity* activator);
	// A model that gives no pieces breaks into the chunk group its prop data names, once it is known.
	void CountChunkGroupPieces();
};

class CPhysicsProp : public CBreakableProp
{
public:
	QV_CLASS(CPhysicsProp, CBreakableProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// The physics object's mass centre in the world (zero without one), and its mass (1 without one).
	void GetMassCenterWorld(Vector& out);
	float GetPhysicsMass();

	void Spawn() override;
	void Precache() override;
	bool CreateVPhysics() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	bool OverridesPropData() override;
	int ObjectCaps() override;
	int DrawDebugTextOverlays() override;
	// A player's use: "OnPlayerUse" with spawn flag 0x100, then the player picks the prop up.
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void EnableMotion();
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	// Where a stuck prop was when it stuck (its "point_enable_motion_fixup" child).
	bool GetEnableMotionPosition(Vector* origin, QAngle* angles);
	void ClearEnableMotionPosition();
	// The model's "preferred_carryangles" of its "physgun_interactions"; false without one.
	bool GetModelCarryAngles(QAngle& angles);

	void InputEnableMotion(InputData&) { EnableMotion(); }
	void InputDisableMotion(InputData&);
	void InputWake(InputData&);
	void InputSleep(InputData&);
	void InputDisableFloating(InputData&);
	void ClearFlagsThink();

private:
	void FirstImpact(int index, gamevcollisionevent_t* event);
	void StickToWorld(int index, gamevcollisionevent_t* event);
	// A fast throw along its length pins what it hits: a wall holds it, an NPC goes limp on it.
	void Impale(int index, gamevcollisionevent_t* event);
	void DetachImpaledRagdolls();

public:
	bool m_bAwake = false;
	float m_massScale = 0.0f;
	float m_inertiaScale = 0.0f;
	int m_damageType = 0;
	string_t m_iszOverrideScript;
	int m_damageToEnableMotion = 0;
	float m_flForceToEnableMotion = 0.0f;
	bool m_bThrownByPlayer = false;
	bool m_bFirstCollisionAfterLaunch = false;
	COutputEvent m_OnAwakened;
	COutputEvent m_MotionEnabled;
	COutputEvent m_OnPhysGunPickup;
	COutputEvent m_OnPhysGunDrop;
	COutputEvent m_OnPlayerUse;
};

// An animated model prop that moves only by its sequences: machinery, signs,
// anything a map animates through inputs. It can break like any breakable prop.
class CDynamicProp : public CBreakableProp
{
public:
	QV_CLASS(CDynamicProp, CBreakableProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CDynamicProp();
	~CDynamicProp() override;

	void Spawn() override;
	bool CreateVPhysics() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	bool OverridesPropData() override;
	void HandleAnimEvent(animevent_t* event) override;
	// The first bone follower's object when the prop has one, else the prop's own.
	IPhysicsObject* GetBreakPhysicsObject() override;
	// Null until the model asks for bone followers.
	CBoneFollowerManager* GetBoneFollowerManager() const { return m_pBoneFollowerManager.get(); }

	// Starts the named sequence; an unknown name falls back to sequence 0 without "OnAnimationBegun".
	void PropSetAnim(const char* name);
	// Restarts the prop on the sequence, animating from its first frame.
	void PlaySequence(int sequence);
	void AnimThink();

	void InputSetAnimation(InputData& data) { PropSetAnim(data.value.String()); }
	void InputSetDefaultAnimation(InputData& data);
	void InputTurnOn(InputData&);
	void InputTurnOff(InputData&);

	string_t m_iszDefaultAnim;
	bool m_bRandomAnimator = false;
	float m_flNextRandAnim = 0.0f;
	float m_flMinRandAnimTime = 0.0f;
	float m_flMaxRandAnimTime = 0.0f;
	bool m_bStartDisabled = false;
	bool m_bUseHitboxesForRenderBox = false;
	COutputEvent m_pOutputAnimBegun;
	COutputEvent m_pOutputAnimOver;

private:
	void ScheduleNextRandomAnim();

	std::unique_ptr<CBoneFollowerManager> m_pBoneFollowerManager;
};

// A dynamic prop that rides on another entity, bone by bone.
class COrnamentProp : public CDynamicProp
{
public:
	QV_CLASS(COrnamentProp, CDynamicProp);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;

	// The first entity of that name becomes the owner; no such entity changes nothing.
	void AttachTo(const char* name, CBaseEntity* activator = nullptr);
	void DetachFromOwner();

	void InputSetAttached(InputData& data) { AttachTo(data.value.String(), data.pActivator); }
	void InputDetach(InputData&) { DetachFromOwner(); }

	string_t m_initialOwner;
};
