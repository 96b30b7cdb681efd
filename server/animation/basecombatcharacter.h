#pragma once
// The base of everything that fights: the player and every NPC. To the face of
// its base it adds up to 48 carried weapons with one active, a count of carried
// ammunition per ammunition type, how it feels about other entities, and the
// geometric questions the AI and aiming ask of it (cones, facing, where its gun
// is). Its behaviour is split across basecombatcharacter*.cpp by concern.
#include <cstdint>

#include "shared/gameplay/ammodef.h"
#include "server/animation/baseflex.h"
#include "server/animation/relationships.h"

class CBaseCombatWeapon;
struct animevent_t;
struct physdamagetable_t;

// Weapon proficiency levels, set on every equip.
enum WeaponProficiency_t
{
	WEAPON_PROFICIENCY_POOR = 0,
	WEAPON_PROFICIENCY_AVERAGE,
	WEAPON_PROFICIENCY_GOOD,
	WEAPON_PROFICIENCY_VERY_GOOD,
	WEAPON_PROFICIENCY_PERFECT,
};
// "Poor" … "Perfect", "<<Invalid>>" outside the levels.
const char* GetWeaponProficiencyName(int proficiency);

class CBaseCombatCharacter : public CBaseFlex
{
public:
	QV_CLASS(CBaseCombatCharacter, CBaseFlex);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum : int
	{
		MAX_WEAPONS = 48,
	};

	CBaseCombatCharacter();
	~CBaseCombatCharacter() override;

	// --- CBaseEntity operations ---------------------------------------------------------------
	void Precache() override;
	// The character's own client gets every carried weapon; others only the active one, while drawn.
	void SetTransmit(TransmitCheck* info, bool always) override;
	int TakeHealth(float health, int damageType) override;
	// Damage by life state (basecombatcharacter_damage.cpp).
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	int BloodColor() override { return m_bloodColor; }
	void UpdateOnRemove() override;
	void SetLightingOrigin(CBaseEntity* entity) override;
	CBaseCombatCharacter* GetCombatCharacter() override { return this; }
	// Physics impact and stress damage (basecombatcharacter_damage.cpp).
	void VPhysicsShadowCollision(int index, gamevcollisionevent_t* event) override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;

	// --- its own virtual operations, in slot order -------------------------------------------------
	virtual const physdamagetable_t& GetPhysicsImpactDamageTable();
	virtual bool FInViewCone(const Vector& point);
	virtual bool FInViewConeEntity(CBaseEntity* entity);
	virtual bool FInAimCone(const Vector& point);
	virtual bool FInAimConeEntity(CBaseEntity* entity);
	virtual bool ShouldShootMissTarget(CBaseCombatCharacter* attacker) { return false; }
	virtual CBaseEntity* FindMissTarget();
	virtual bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity);
	virtual QAngle BodyAngles();
	virtual Vector BodyDirection2D();
	virtual Vector BodyDirection3D();
	virtual Vector HeadDirection2D() { return BodyDirection2D(); }
	virtual Vector HeadDirection3D() { return BodyDirection2D(); }
	virtual Vector EyeDirection2D() { return HeadDirection2D(); }
	virtual Vector EyeDirection3D() { return HeadDirection3D(); }
	virtual int GiveAmmo(int count, int ammoIndex, bool suppressSound = false);
	virtual int NPC_TranslateActivity(int activity) { return activity; }
	virtual int Weapon_TranslateActivity(int activity, bool* required = nullptr);
	virtual bool Weapon_CanUse(CBaseCombatWeapon* weapon);
	virtual void Weapon_Equip(CBaseCombatWeapon* weapon);
	virtual bool Weapon_EquipAmmoOnly(CBaseCombatWeapon* weapon);
	virtual void Weapon_Drop(CBaseCombatWeapon* weapon, const Vector* target = nullptr,
							 const Vector* velocity = nullptr);
	virtual bool Weapon_Switch(CBaseCombatWeapon* weapon, int viewModelIndex = 0);
	virtual Vector Weapon_ShootPosition();
	virtual bool Weapon_CanSwitchTo(CBaseCombatWeapon* weapon);
	virtual bool Weapon_SlotOccupied(CBaseCombatWeapon* weapon);
	virtual CBaseCombatWeapon* Weapon_GetSlot(int slot) const;
	virtual bool WeaponQueryReserved(int) { return false; }
	virtual bool RemovePlayerItem(CBaseCombatWeapon* item) { return false; }
	virtual int OnTakeDamage_Alive(const CTakeDamageInfo& info);
	virtual int OnTakeDamage_Dying(const CTakeDamageInfo& info) { return 1; }
	virtual int OnTakeDamage_Dead(const CTakeDamageInfo& info);
	virtual void OnFriendDamaged(CBaseCombatCharacter* friendCharacter, CBaseEntity* attacker) {}
	virtual void NotifyFriendsOfDamage(CBaseEntity* attacker) {}
	// The activity to die with: by hit group or by where the last hit came from,
	// falling forward or backward only with 64 units of room.
	virtual int GetDeathActivity();
	virtual bool CorpseGib(const CTakeDamageInfo& info);
	// The body stops, stays put and fades out a while later.
	virtual void BecomeCorpseStill();
	virtual bool HasHumanGibs();
	virtual bool HasAlienGibs();
	virtual bool ShouldGib(const CTakeDamageInfo& info) { return false; }
	virtual void Event_KilledOther(CBaseEntity* victim) {}
	virtual bool Event_Gibbed(const CTakeDamageInfo& info);
	virtual void Event_Dying() {}
	// The body goes to the client as a ragdoll, or is removed where a server ragdoll would replace it.
	virtual bool BecomeRagdoll(const CTakeDamageInfo& info, const Vector& forceVector);
	// Melee sweeps (basecombatcharacter_melee.cpp): damage what the sweep
	// meets and answer the character that stopped it, or null.
	virtual CBaseEntity* CheckTraceHullAttack(const Vector& start, const Vector& end, const Vector& mins,
											  const Vector& maxs, int damage, int damageType,
											  float forceScale = 1.0f, bool damageAnyNPC = false);
	virtual CBaseEntity* CheckTraceHullAttackForward(float distance, const Vector& mins, const Vector& maxs,
													 int damage, int damageType, float forceScale = 1.0f,
													 bool damageAnyNPC = false);
	virtual int GetRelationshipDisposition(CBaseEntity* target);
	virtual int GetRelationshipPriority(CBaseEntity* target);
	virtual int CalcWeaponProficiency(CBaseCombatWeapon* weapon) { return WEAPON_PROFICIENCY_AVERAGE; }
	// How widely the character scatters its shots with the weapon at the target: the weapon's
	// spread and bias at the character's proficiency; without a weapon a fifteen-degree cone and 1.
	virtual Vector GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity* target);
	virtual float GetSpreadBias(CBaseCombatWeapon* weapon, CBaseEntity* target);
	virtual void DoMuzzleFlash();
	virtual void AddEntityRelationship(CBaseEntity* entity, int disposition, int priority);
	virtual void AddClassRelationship(int classType, int disposition, int priority);
	virtual void OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon) {}
	virtual void OnAmmoArrayChanged() {}

	// The push a death gives the body; no character changes it, so it takes no slot.
	Vector CalcDeathForceVector(const CTakeDamageInfo& info);

	// --- ammunition (indices of the ammunition table) ----------------------------------------------
	int GiveAmmo(int count, const char* ammoName, bool suppressSound = false);
	void RemoveAmmo(int count, int ammoIndex);
	void RemoveAmmo(int count, const char* ammoName);
	void RemoveAllAmmo();
	void SetAmmoCount(int count, int ammoIndex);
	int GetAmmoCount(int ammoIndex) const;
	int GetAmmoCount(const char* ammoName) const;

	// --- weapons -------------------------------------------------------------------------------------
	static int WeaponCount() { return MAX_WEAPONS; }
	CBaseCombatWeapon* GetWeapon(int i) const;
	CBaseCombatWeapon* GetActiveWeapon() const;
	void SetActiveWeapon(CBaseCombatWeapon* weapon);
	// No active weapon from now on, without telling OnChangeActiveWeapon.
	void ClearActiveWeapon();
	bool Weapon_Detach(CBaseCombatWeapon* weapon);
	void Weapon_DropAll(bool disallowPickup = false);
	void RemoveAllWeapons();
	bool SwitchToNextBestWeapon(CBaseCombatWeapon* current);
	CBaseCombatWeapon* Weapon_OwnsThisType(const char* className, int subType = 0) const;
	CBaseCombatWeapon* Weapon_FindByAmmo(int ammoIndex) const;
	// Made at the character's origin and angles, owned by it, and spawned.
	CBaseEntity* Weapon_Create(const char* className);
	// The NPC code's hold on the active weapon, each nothing without one: its activity for a
	// while, its frame with the character operating it, and an animation event for it to handle.
	void Weapon_SetActivity(int activity, float duration);
	void Weapon_FrameUpdate();
	void Weapon_HandleAnimEvent(animevent_t* event);

	// --- relationships -------------------------------------------------------------------------------
	const Relationship_t* FindEntityRelationship(CBaseEntity* target);

	// --- perception and aiming -----------------------------------------------------------------------
	// The next interaction identifier; the first handed out is 1.
	static int NewInteractionId();
	// The interaction a physics object the player threw sends to the character it hits; taken once.
	static int InteractionHitByPlayerThrownObject();
	// A weapon lying within range of the character (half-extents per axis) that it may go and take.
	CBaseCombatWeapon* Weapon_FindUsable(const Vector& range);
	bool Weapon_IsOnGround(CBaseCombatWeapon* weapon);
	CBaseEntity* FindHealthItem(const Vector& center, const Vector& extents);

	void SetBloodColor(int color) { m_bloodColor = color; }
	int GetCurrentWeaponProficiency() const { return m_CurrentWeaponProficiency; }

	// Fields, in the order of the description.
	float m_flNextAttack = 0.0f;
	int32_t m_eHull = 0;
	int32_t m_bloodColor = 0;
	float m_flFieldOfView = 0.0f;
	Vector m_HackedGunPos;
	string_t m_RelationshipString;
	float m_impactEnergyScale = 1.0f;
	int32_t m_LastHitGroup = 0;
	float m_flDamageAccumulator = 0.0f;
	int32_t m_CurrentWeaponProficiency = WEAPON_PROFICIENCY_AVERAGE;
	CRelationshipList m_Relationship;
	int32_t m_iAmmo[MAX_AMMO_SLOTS] = {};
	EHANDLE m_hMyWeapons[MAX_WEAPONS];
	EHANDLE m_hActiveWeapon;

private:
	void InputKilledNPC(InputData& data);
	// The weapon after a drop: where it starts and how fast it goes.
	void PlaceDroppedWeapon(CBaseCombatWeapon* weapon);
	Vector ThrowDirection(CBaseCombatWeapon* weapon, const Vector& forward);
	// Changes one count, telling the entity first.
	void WriteAmmo(int ammoIndex, int count);
};

// The barnacle's three interactions with what it catches, handed out when its class
// registers (0 until then, which matches no interaction): it notices its victim
// (dangle), lets go of it (release), and asks before seizing it (grab).
extern int g_interactionBarnacleDangle;
extern int g_interactionBarnacleRelease;
extern int g_interactionBarnacleGrab;
