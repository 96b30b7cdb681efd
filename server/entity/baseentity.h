#pragma once
// The root of every server-side game object. The engine sees it through
// IServerEntity; the entity list owns it. Its behaviour is split across
// baseentity*.cpp by concern (lifecycle, think, hierarchy, networking, key
// values and inputs, save/restore, precache, damage).
#include <cstddef>
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/iserverentity.h"
#include "server/entity/collisionproperty.h"
#include "shared/entity/datadesc.h"
#include "server/entity/ehandle.h"
#include "server/entity/entityoutput.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/networkproperty.h"
#include "shared/entity/predictableid.h"
#include "shared/entity/string_t.h"
#include "shared/physics/entity_members.h"

class CBaseEntity;
class CBaseAnimating;
class CBaseCombatCharacter;
class CEntityMapData;
class CSave;
class CRestore;
class IEntitySaveUtils;
class IPhysicsObject;
class IResponseSystem;
class AI_CriteriaSet;
class IServerVehicle;
class CTakeDamageInfo;
class ITraceFilter;
class CEventAction;
class ISave;
class IRestore;
struct model_t;
class CBasePlayer;
class CAI_BaseNPC;
struct objectparams_t;
struct solid_t;
struct gamevcollisionevent_t;
struct vcollisionevent_t;
struct Ray;
struct TraceResult;
struct EdictSlot;
struct TimedDebugText;
struct touchlink_t;
struct groundlink_t;
struct EmitSoundParams;
struct SoundScriptParameters;
class IRecipientFilter;
struct TransmitCheck;
struct StepSimulationData;
struct BulletFireInfo_t;
class CSkyCamera;
class CTeam;

typedef void (CBaseEntity::*BASEPTR)();
typedef void (CBaseEntity::*ENTITYFUNCPTR)(CBaseEntity* other);
typedef void (CBaseEntity::*USEPTR)(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);

// One named think context.
struct thinkfunc_t
{
	DATA_DECLARE_PLAIN();

	BASEPTR m_pfnThink = nullptr;
	string_t m_iszContext;
	int m_nNextThinkTick = 0;
	int m_nLastThinkTick = 0;
};

struct ResponseContext_t
{
	DATA_DECLARE_PLAIN();

	string_t m_iszName;
	string_t m_iszValue;
};

// A multiplier applied to the damage an entity deals (outgoing) or takes (incoming).
struct CDamageModifier
{
	float m_flModifier = 1.0f;
	bool m_bIncoming = false;
};

class CBaseEntity : public IServerEntity
{
public:
	QV_CLASS_ROOT(CBaseEntity);

	explicit CBaseEntity(bool serverOnly = false);
	~CBaseEntity() override;
	CBaseEntity(const CBaseEntity&) = delete;
	CBaseEntity& operator=(const CBaseEntity&) = delete;

	// Entity memory comes from the engine's entity allocator (zero-filled).
	static void* operator new(size_t size);
	static void operator delete(void* memory);

	// --- virtual operations, in slot order ---------------------------------------
	void SetRefHandle(const CHandleBase& handle) override;
	const CHandleBase& GetRefHandle() const override { return m_RefEHandle; }
	ICollideable* GetCollideable() override { return &m_Collision; }
	IServerNetworkable* GetNetworkable() override { return &m_Network; }
	CBaseEntity* GetBaseEntity() override { return this; }
	int GetModelIndex() const override { return m_nModelIndex; }
	string_t GetModelName() const override { return m_ModelName; }
	void SetModelIndex(int index) override;
	virtual datadesc_t* GetPredictionDescMap();
	virtual ServerClass* GetServerClass();
	virtual const char* GetNetworkClassName();
	virtual bool NetworkClassDeclared();
	DATA_DECLARE_ROOT();
	virtual bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) { return false; }
	virtual bool TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace) { return false; }
	virtual void ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs);
	virtual bool ShouldCollide(int collisionGroup, int contentsMask) const;
	virtual void SetOwnerEntity(CBaseEntity* owner);
	// Transmission (baseentity_network.cpp): the send state for a client
	// (FL_EDICT_ALWAYS, FL_EDICT_DONTSEND or FL_EDICT_PVSCHECK), the entity's
	// own rule, and the mark that sends it (with its parent chain).
	virtual int ShouldTransmit(const TransmitCheck* info);
	virtual int UpdateTransmitState();
	virtual void SetTransmit(TransmitCheck* info, bool always);
	// Tells the clients to drop every decal on this entity's model (a cleaned, healed or washed body).
	void RemoveAllDecals();
	// The client effect a tracer of this entity's shots is drawn with; none in the base.
	virtual const char* GetTracerType() { return nullptr; }
	virtual void Spawn();
	virtual void Precache();
	virtual void SetModel(const char* modelName);
	virtual void PostConstructor(const char* className);
	// Takes a slot above the edicts; false (and no slot) when none is free.
	bool AddToServerOnlySlot();
	virtual void ParseMapData(CEntityMapData* mapData);
	virtual bool KeyValueVector(const char* keyName, const Vector& value);
	virtual bool KeyValueFloat(const char* keyName, float value);
	virtual bool KeyValue(const char* keyName, const char* value);
	virtual void ValidateEntityConnections();
	virtual void Activate();
	virtual int ObjectCaps();
	virtual bool AcceptInput(const char* inputName, CBaseEntity* activator, CBaseEntity* caller, variant_t value,
							 int outputID);
	virtual void GetDispatchEffectPosition(const char* point, Vector* origin, QAngle* angles);
	// Drawn each frame while "developer" is on and the entity has debug-overlay bits.
	virtual void DrawDebugGeometryOverlays();
	// Writes the entity's debug text lines; returns the next free line.
	virtual int DrawDebugTextOverlays();
	// The collision and surrounding boxes and the pivot, for an entity with an edict.
	void DrawEdictOverlays();
	virtual int Save(ISave& save);
	virtual int Restore(IRestore& restore);
	virtual bool ShouldSavePhysics();
	virtual void OnSave(IEntitySaveUtils* utils);
	virtual void OnRestore();
	virtual int RequiredEdictIndex();
	virtual void MoveDone();
	virtual void Think();
	virtual void NotifyNetworkStateChange() {}
	virtual CBaseAnimating* GetBaseAnimating() { return nullptr; }
	virtual IResponseSystem* GetResponseSystem() { return nullptr; }
	// Says what the response system finds for the concept (baseentity_response.cpp).
	virtual void DispatchResponse(const char* conceptName);
	virtual int Classify() { return 0; }
	virtual void DeathNotice(CBaseEntity* victim) {}
	// Damage (baseentity_damage.cpp): the entity's damage filter decides, else every hit passes.
	virtual bool PassesDamageFilter(const CTakeDamageInfo& info);
	virtual void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace);
	virtual int OnTakeDamage(const CTakeDamageInfo& info);
	virtual int TakeHealth(float health, int damageType);
	virtual void OnKilled(const CTakeDamageInfo& info);
	virtual int BloodColor() { return -1; }
	virtual bool IsTriggered(CBaseEntity* activator) { return true; }
	virtual bool IsNPC() const { return false; }
	virtual CBaseCombatCharacter* GetCombatCharacter() { return nullptr; }
	// Hands an interaction to the entity's handler; a type of 0 or below is never an interaction.
	bool DispatchInteraction(int interactionType, void* data, CBaseCombatCharacter* source);
	virtual float GetDelay() { return 0.0f; }
	virtual bool IsMoving();
	virtual const char* GetDamageDecal(int damageType, int gameMaterial);
	virtual void DecalTrace(TraceResult* trace, const char* decalName);
	virtual void ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName = nullptr);
	virtual bool OnControls(CBaseEntity* controls) { return false; }
	virtual bool HasTarget(string_t targetName);
	virtual bool IsPlayer() const { return false; }
	virtual bool IsNetClient() const { return false; }
	virtual bool IsTemplate() { return false; }
	// Spare hooks hold their places among the slots; no class overrides them.
	virtual bool SpareHookFalse1() const { return false; }
	virtual IServerVehicle* GetServerVehicle() { return nullptr; }
	virtual bool IsViewable();
	virtual void ChangeTeam(int team);
	virtual void TouchWaterContents(int event, int contents);
	virtual bool CanStandOnTraceHit(EdictSlot* edict);
	virtual bool CanStandOn(CBaseEntity* surface) const;
	virtual CBaseEntity* GetEnemy() { return nullptr; }
	virtual CBaseEntity* GetEnemyConst() const { return nullptr; }
	virtual void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	// A toggle or set use always toggles; an on use only while off, an off use only while on.
	static bool ShouldToggle(int useType, bool currentlyOn);
	virtual void StartTouch(CBaseEntity* other);
	virtual void Touch(CBaseEntity* other);
	virtual void EndTouch(CBaseEntity* other);
	virtual void StartBlocked(CBaseEntity* other) {}
	virtual void Blocked(CBaseEntity* other);
	virtual void EndBlocked() {}
	virtual void PhysicsSimulate();
	virtual void UpdateOnRemove();
	virtual void StopLoopingSounds() {}
	virtual void Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity);
	virtual void NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params) {}
	// Bullets (baseentity_bullets.cpp).
	virtual void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType);
	virtual void FireBullets(const BulletFireInfo_t& info);
	// The same shot as FireBullets, its values passed one by one; the two unused
	// arguments are kept so that every caller passes the same list.
	void FireBulletsFromArgs(int shots, const Vector& source, const Vector& direction, const Vector& spread,
							 float distance, int ammoType, int tracerFreq, int unused1, int unused2, int damage,
							 CBaseEntity* attacker, bool firstShotAccurate);
	virtual void DoImpactEffect(TraceResult& trace, int damageType);
	virtual CBaseEntity* Respawn() { return nullptr; }
	virtual bool IsLockedByMaster() { return false; }
	// The entity's facts for the response system: map, class, name, health, global states and contexts.
	virtual void AppendResponseCriteria(AI_CriteriaSet& set);
	virtual void NotifyLifeStateChange() {}
	virtual void NotifyTakeDamageChange() {}
	virtual void NotifyMaxHealthChange() {}
	virtual void NotifyHealthChange() {}
	virtual void NotifyCameraZoneChange() {}
	virtual int SpareHookZero() { return 0; }
	// The damage the entity deals: none in the base; grenades and missiles keep their own.
	virtual float GetDamage() { return 0.0f; }
	virtual void SetDamage(float damage) {}
	virtual Vector EyePosition();
	virtual const QAngle& EyeAngles();
	virtual const QAngle& LocalEyeAngles();
	virtual Vector EarPosition();
	// The point to aim at from posSrc: the world-space centre in the base.
	virtual Vector BodyTarget(const Vector& posSrc, bool noisy = true) { return WorldSpaceCenter(); }
	// The point to aim at for the head from posSrc: the eyes in the base.
	virtual Vector HeadTarget(const Vector& posSrc) { return EyePosition(); }
	virtual void GetVectors(Vector* forward, Vector* right, Vector* up) const;
	virtual const Vector& GetViewOffset() const { return m_vecViewOffset; }
	// How fast the entity moves, evened out over recent frames where it keeps a record; its velocity otherwise.
	virtual Vector GetSmoothedVelocity() { return GetAbsVelocity(); }
	virtual void GetVelocity(Vector* velocity, QAngle* angularVelocity);
	// Line of sight from the eyes to a point or to another entity's eyes; the
	// entity in the way is handed back through blocker when the answer is false.
	virtual bool FVisiblePoint(const Vector& point, int traceMask = 0x4081, CBaseEntity** blocker = nullptr);
	virtual bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr);
	virtual bool SpareHookTrue() { return true; }
	virtual float GetAttackDamageScale(CBaseEntity* victim);
	virtual float GetReceivedDamageScale(CBaseEntity* attacker);
	virtual bool SpareHookFalse2() { return false; }
	virtual bool SpareHookFalse3() { return false; }
	// What a conveyor gives the entities standing on it.
	virtual void GetGroundVelocityToApply(Vector& velocity) { velocity.Init(0, 0, 0); }
	virtual bool SpareHookFalse4() { return false; }
	virtual void SpareHookEmpty1() {}
	virtual const Vector& WorldSpaceCenter() const;
	virtual Vector GetSoundEmissionOrigin() const { return WorldSpaceCenter(); }
	virtual bool CreateVPhysics() { return false; }
	virtual bool ForceVPhysicsCollide(CBaseEntity* entity) { return false; }
	virtual void VPhysicsDestroyObject();
	virtual void VPhysicsUpdate(IPhysicsObject* physics);
	virtual int VPhysicsTakeDamage(const CTakeDamageInfo& info);
	virtual void VPhysicsShadowCollision(int index, gamevcollisionevent_t* event) {}
	virtual void VPhysicsShadowUpdate(IPhysicsObject* physics) {}
	virtual void VPhysicsCollision(int index, gamevcollisionevent_t* event);
	virtual void VPhysicsFriction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit);
	virtual void UpdatePhysicsShadowToCurrentPosition(float deltaTime);
	virtual int VPhysicsGetObjectList(IPhysicsObject** list, int listMax);
	virtual CBasePlayer* HasPhysicsAttacker(float time) { return nullptr; }
	virtual unsigned int PhysicsSolidMaskForEntity() const { return 0x0200400B; }
	virtual void ResolveFlyCollisionCustom(TraceResult& trace, Vector& move);
	virtual void SpareHookEmpty2() {}
	virtual const Vector& GetStepOrigin() const { return m_vecOrigin; }
	virtual const QAngle& GetStepAngles() const { return m_angRotation; }
	// Shots that meet a water surface under this entity's fire splash.
	virtual bool ShouldEmitWaterImpacts() { return true; }
	virtual void NotifyFlagsChange(int newFlags) {}
	virtual void NotifyGroundEntityChange() {}
	virtual void NotifyBaseVelocityChange() {}
	virtual void NotifyWaterLevelChange(int newLevel) {}
	virtual void NotifyFrictionChange() {}
	virtual void NotifyVelocityChange() {}
	virtual void NotifyViewOffsetChange() {}
	virtual void SetCameraZone(int zone);
	virtual int GetCameraZone() const { return m_intCameraZone; }
	// Whether an NPC's sight may take the entity in at all.
	virtual bool IsSightEligible() const { return true; }
	// Told of a splash it makes entering water; true when it made its own effect.
	virtual bool PhysicsSplash(const Vector& centre, const Vector& normal, float rawSpeed, float scaledSpeed)
	{
		return false;
	}
	// One step of a custom mover (move type 11); nothing in the base.
	virtual void SimulateCustomMove(Vector& origin, Vector& velocity, QAngle& angles, QAngle& angularVelocity) {}
	// A think that ran over the limit: an entity that reports it itself answers true.
	virtual bool ReportOverThinkLimit(float milliseconds) { return false; }
	// The player this entity is, or null: weapons ask it of their owner on every shot, cheaper than a cast.
	virtual CBasePlayer* MyPlayerPointer() { return nullptr; }
	// The NPC this entity is, or null: an enemy choice asks it of every record, cheaper than a cast.
	virtual CAI_BaseNPC* MyNPCPointer() { return nullptr; }

	// --- lifecycle (baseentity.cpp) ----------------------------------------------
	static CBaseEntity* Create(const char* className, const Vector& origin, const QAngle& angles,
							   CBaseEntity* owner = nullptr);
	static CBaseEntity* CreateNoSpawn(const char* className, const Vector& origin, const QAngle& angles,
									  CBaseEntity* owner = nullptr);
	// An entity the running command's client may also make ahead of the server: both stamp it with
	// the same predictable id, from the command's player and number and the class, module and line.
	// Outside a command it is made without an id.
	static CBaseEntity* CreatePredictedEntityByName(const char* className, const char* module, int line);
	// Adds the entity's handle to the predictable list unless the list holds it.
	static void AddToPredictableList(CBaseEntity* entity);
	static CBaseEntity* FromEdict(const EdictSlot* edict);
	static CBaseEntity* FromEdictIndex(int index);
	void MakeDormant();
	bool IsDormant() const { return (m_iEFlags & EFLAG_DORMANT) != 0; }
	void ScheduleRemove();
	void RemoveSelf();
	bool IsMarkedForDeletion() const { return (m_iEFlags & EFLAG_KILLME) != 0; }

	// --- names -------------------------------------------------------------------
	const char* GetClassname() const { return STRING(m_iClassname); }
	void SetClassname(const char* className);
	string_t GetEntityName() const { return m_iName; }
	void SetName(string_t name);
	const char* GetDebugName() const;
	static const char* GetDebugName(const CBaseEntity* entity);
	bool NameMatches(const char* pattern) const;
	bool ClassMatches(const char* pattern) const;
	bool NameMatches(string_t name) const;
	bool ClassMatches(string_t name) const;
	CBaseEntity* GetNextTarget();
	CBaseEntity* GetNPC() { return IsNPC() ? this : nullptr; }

	// --- edict and handles ---------------------------------------------------------
	EdictSlot* edict() const { return m_Network.GetEdict(); }
	int entindex() const { return m_Network.entindex(); }
	CServerNetworkProperty* NetworkProp() { return &m_Network; }
	const CServerNetworkProperty* NetworkProp() const { return &m_Network; }
	CCollisionProperty* CollisionProp() { return &m_Collision; }
	const CCollisionProperty* CollisionProp() const { return &m_Collision; }
	void NetworkStateChanged();
	// Writes the send state into the edict (its other bits kept); 0 without an edict.
	int SetTransmitState(int state);
	// Sky-box entities are sent to every client while a sky camera's area joins theirs.
	bool DetectInSkyArea();
	CSkyCamera* FindSkyCamera();
	// An NPC's movement between two steps, so the position sent passes through it.
	void SetStepIntermediate(float time, const Vector& origin, const QAngle& angles);
	StepSimulationData* GetStepSimulationData() const;

	// --- flags, effects, move types, collision groups --------------------------------
	int GetFlags() const { return m_fFlags; }
	void AddFlag(int flags);
	void RemoveFlag(int flags);
	void ClearFlags();
	int GetEFlags() const { return m_iEFlags; }
	void AddEFlags(int flags);
	void RemoveEFlags(int flags) { m_iEFlags &= ~flags; }
	bool IsEFlagSet(int flags) const { return (m_iEFlags & flags) != 0; }
	int GetEffects() const { return m_fEffects; }
	void AddEffects(int effects);
	void RemoveEffects(int effects);
	void ClearEffects();
	void SetEffects(int effects);
	bool IsEffectActive(int effects) const { return (m_fEffects & effects) != 0; }
	int GetMoveType() const { return m_MoveType; }
	int GetMoveCollide() const { return m_MoveCollide; }
	void SetMoveType(int moveType, int moveCollide = COLLIDEMODE_DEFAULT);
	void SetMoveCollide(int moveCollide);
	void CheckHasGamePhysicsSimulation();
	bool WillSimulateGamePhysics();
	int GetCollisionGroup() const { return m_CollisionGroup; }
	void SetCollisionGroup(int group);
	void CollisionRulesChanged();
	int GetSolid() const { return m_Collision.GetSolid(); }
	void SetSolid(int solid) { m_Collision.SetSolid(solid); }
	int GetSolidFlags() const { return m_Collision.GetSolidFlags(); }
	void SetSolidFlags(int flags) { m_Collision.SetSolidFlags(flags); }
	void ClearSolidFlags() { m_Collision.ClearSolidFlags(); }
	void AddSolidFlags(int flags) { m_Collision.AddSolidFlags(flags); }
	void RemoveSolidFlags(int flags) { m_Collision.RemoveSolidFlags(flags); }
	bool IsSolid() const;
	bool IsStandable() const;
	bool IsBSPModel() const;
	void SetCollisionBounds(const Vector& mins, const Vector& maxs);
	// UTIL_SetSize on this entity: backwards bounds are fatal.
	void SetSize(const Vector& mins, const Vector& maxs);
	void SetCheckUntouch(bool enable);
	void SetBlocksLineOfSight(bool blocks);
	bool BlocksLineOfSight() const { return !IsEFlagSet(EFLAG_DONTBLOCKLOS); }
	void SetNPCStandable(bool standable);
	bool IsNPCStandable() const { return !IsEFlagSet(EFLAG_DONTWALKON); }

	// Navigation ignores the entity for that long from now (FLT_MAX: for good);
	// the time only ever grows through this call (server/world/logic_global.cpp).
	void SetNavigationIgnore(float duration);

	// --- ownership, teams, health ----------------------------------------------------
	CBaseEntity* GetOwnerEntity() const { return m_hOwnerEntity.Get(); }
	CBaseEntity* GetEffectEntity() const { return m_hEffectEntity.Get(); }
	void SetEffectEntity(CBaseEntity* entity);
	int GetTeamNumber() const { return m_iTeamNum; }
	// The team of the entity's team number, null when the list has none.
	CTeam* GetTeam() const;
	// The name of that team, "" without one.
	const char* GetTeamName() const;
	// Score for a player (its own, and its team's); nothing for any other entity.
	void AddScoreIfPlayer(int amount, bool allowNegative);
	void AddTeamScoreIfPlayer(int amount, bool allowNegative);
	int GetHealth() const { return m_iHealth; }
	void SetHealth(int health);
	// Sets red, green and blue (alpha stays); each byte that changes marks the network state.
	void SetRenderColorRGB(uint8_t r, uint8_t g, uint8_t b);
	int GetMaxHealth() const { return m_iMaxHealth; }
	void SetMaxHealth(int health);
	int GetTakeDamage() const { return m_takedamage; }
	void SetTakeDamage(int takeDamage);
	// Text over the entity for a time (debug overlay).
	void EntityText(int line, const char* text, float duration, int r = 255, int g = 255, int b = 255, int a = 255);
	int GetLifeState() const { return m_lifeState; }
	void SetLifeState(int lifeState);
	void AddDamageModifier(CDamageModifier* modifier);
	void RemoveDamageModifier(CDamageModifier* modifier);

	// --- use, touch, blocked and move-done callbacks ------------------------------------
	template <class T> void SetTouch(void (T::*func)(CBaseEntity*)) { m_pfnTouch = static_cast<ENTITYFUNCPTR>(func); }
	void SetTouch(std::nullptr_t) { m_pfnTouch = nullptr; }
	template <class T> void SetUse(void (T::*func)(CBaseEntity*, CBaseEntity*, UseMode, float))
	{
		m_pfnUse = static_cast<USEPTR>(func);
	}
	void SetUse(std::nullptr_t) { m_pfnUse = nullptr; }
	template <class T> void SetBlocked(void (T::*func)(CBaseEntity*))
	{
		m_pfnBlocked = static_cast<ENTITYFUNCPTR>(func);
	}
	void SetBlocked(std::nullptr_t) { m_pfnBlocked = nullptr; }
	template <class T> void SetMoveDone(void (T::*func)()) { m_pfnMoveDone = static_cast<BASEPTR>(func); }
	void SetMoveDone(std::nullptr_t) { m_pfnMoveDone = nullptr; }
	void SetMoveDoneTime(float delay);

	// --- thinking (baseentity_think.cpp) ------------------------------------------------
	template <class T> void SetThink(void (T::*func)(), float time = 0.0f, const char* context = nullptr)
	{
		ThinkSet(static_cast<BASEPTR>(func), time, context);
	}
	void SetThink(std::nullptr_t, float time = 0.0f, const char* context = nullptr)
	{
		ThinkSet(nullptr, time, context);
	}
	BASEPTR ThinkSet(BASEPTR func, float time = 0.0f, const char* context = nullptr);
	BASEPTR GetThink() const { return m_pfnThink; }
	void SetNextThink(float time, const char* context = nullptr);
	void SetNextThink(int contextIndex, float time);
	float GetNextThink(const char* context = nullptr) const;
	int GetNextThinkTick(const char* context = nullptr) const;
	int GetNextThinkTick(int contextIndex) const;
	float GetLastThink(const char* context = nullptr) const;
	int GetLastThinkTick(const char* context = nullptr) const;
	void SetLastThink(int contextIndex, float time);
	int GetIndexForThinkContext(const char* context) const;
	int RegisterThinkContext(const char* context);
	int ThinkContextCount() const { return m_aThinkFunctions.Count(); }
	bool WillThink() const;
	void CheckHasThinkFunction(bool isThinking = false);

	// The think pass (server/physics/physics_think.cpp). thinkMethod: 0 all
	// thinks, 1 the default think only, 2 all but the default think.
	bool PhysicsRunThinks(int thinkMethod = 0);
	bool PhysicsRunOneThink(int contextIndex, BASEPTR func);
	void PhysicsDispatchThink(BASEPTR func);

	// --- movement by move type (server/physics) -------------------------------------------
	void PhysicsNone();
	void PhysicsRigidChild();
	void PhysicsNoclip();
	void PhysicsPusher();
	// One push step of a pusher over moveTime seconds of its own clock (server/physics/physics_push.cpp).
	void PerformPush(float moveTime);
	CBaseEntity* PhysicsPushMove(float moveTime);
	CBaseEntity* PhysicsPushRotate(float moveTime);
	void PhysicsStepMove();
	void PhysicsFlyMove();
	void PhysicsCustom();
	void UpdateGroundBaseVelocity();
	// NaN or infinite velocity and origin components become 0; speed per axis is clamped.
	void PhysicsClampVelocity();
	bool IsPlayerSimulated() const { return m_bIsPlayerSimulated; }
	CBaseEntity* GetSimulatingPlayer() const { return m_hPlayerSimulationOwner.Get(); }
	// The player's own frame simulates the entity from now on.
	void StartPlayerSimulation(CBasePlayer* player);
	void StopPlayerSimulation();
	// On a player only: a punch of the view, a push of the body.
	void NotifyPlayerIfPlayer(const QAngle& angles);
	void PushPlayerIfPlayer(const Vector& velocity);
	// Movement primitives (physics_move.cpp).
	QV_SHARED_ENTITY_MOVES
	// Step movement (physics_step.cpp).
	void RunStepSimulation(float elapsed);
	void UpdateStepSimulationMode();
	void PhysicsStepTimestep(float step);
	// Answers the blocked bits: 0x1 floor, 0x2 step, 4 stuck.
	int PhysicsTryMove(float time, TraceResult* stepTrace);
	void PhysicsStepRecheckGround();
	// Fly and toss collision responses (physics_fly.cpp).
	void ResolveFlyCollision(TraceResult& trace, Vector& move);
	void ResolveFlyCollisionSlide(TraceResult& trace, Vector& move);
	void ResolveFlyCollisionBounce(TraceResult& trace, Vector& move, float minElasticity = 0.0f);

	// Callbacks the save system stores by name.
	void SUB_Remove();
	void SUB_DoNothing();
	void SUB_StartFadeOut();
	void SUB_StartFadeOut(float delay, bool notSolid);
	void SUB_StartFadeOutInstant();
	void SUB_FadeOut();
	void SUB_Vanish();
	void SUB_CallUseToggle();
	void ShadowCastDistThink();
	void SetShadowCastDistance(float distance, float delay = 0.0f);

	// --- hierarchy and placement (baseentity_hierarchy.cpp) -------------------------------
	CBaseEntity* GetMoveParent() const { return m_hMoveParent.Get(); }
	CBaseEntity* FirstMoveChild() const { return m_hMoveChild.Get(); }
	CBaseEntity* NextMovePeer() const { return m_hMovePeer.Get(); }
	CBaseEntity* GetParent() const { return m_pParent.Get(); }
	void SetParent(CBaseEntity* parent, int attachment = -1);
	const Vector& GetAbsOrigin() const;
	const QAngle& GetAbsAngles() const;
	const Vector& GetAbsVelocity() const;
	const Vector& GetLocalOrigin() const { return m_vecOrigin; }
	const QAngle& GetLocalAngles() const { return m_angRotation; }
	const Vector& GetLocalVelocity() const { return m_vecVelocity; }
	const Matrix3x4& EntityToWorldTransform() const;
	// A world point in the entity's own frame (its origin at 0, its axes the frame's).
	void WorldToEntitySpace(const Vector& in, Vector* out) const;
	void SetAbsOrigin(const Vector& origin);
	void SetAbsAngles(const QAngle& angles);
	void SetLocalOrigin(const Vector& origin);
	void SetLocalAngles(const QAngle& angles);
	void SetAbsVelocity(const Vector& velocity);
	void SetLocalVelocity(const Vector& velocity);
	void CalcAbsolutePosition();
	void CalcAbsoluteVelocity();
	void InvalidatePhysicsRecursive(int changeFlags);
	void SetLocalTransform(const Matrix3x4& localTransform);
	void SetBaseVelocity(const Vector& velocity);
	const Vector& GetBaseVelocity() const { return m_vecBaseVelocity; }
	void SetLocalAngularVelocity(const QAngle& angularVelocity);
	const QAngle& GetLocalAngularVelocity() const { return m_vecAngVelocity; }
	void SetViewOffset(const Vector& offset);
	void SetFriction(float friction);
	void SetWaterLevel(int level);
	int GetWaterLevel() const { return m_nWaterLevel; }
	float GetGravity() const { return m_flGravity; }
	void SetGravity(float gravity) { m_flGravity = gravity; }
	void GetParentToWorldTransform(Matrix3x4& out) const;
	void ParentSpaceToWorld(const Vector& point, Vector* out) const;
	bool IsInWorld() const;
	void FollowEntity(CBaseEntity* target, bool boneMerge = true);
	void StopFollowingEntity();
	bool IsFollowingEntity();
	CBaseEntity* GetFollowedEntity();
	void VPhysicsUpdatePusher(IPhysicsObject* physics);
	void UpdateWaterState();
	// Advances the touch stamp and has the engine report what the entity now overlaps.
	void TouchTriggersAfterMove(const Vector* previousAbsOrigin = nullptr);
	// After a physics move: descendants touch their triggers and drive their shadows.
	void UpdateChildrenAfterMove();
	// Touch again each entity a current touch link names, unless either is on its way out.
	void RetouchLinkedEntities();
	bool IsFloating();
	bool Intersects(CBaseEntity* other);

	// --- damage, blood and bullets (baseentity_damage.cpp, baseentity_bullets.cpp) -------------
	// The damage entry point: filters, scales by both sides' modifiers and hands
	// the record to OnTakeDamage; non-zero when damage was taken.
	int TakeDamage(const CTakeDamageInfo& info);
	// TraceAttack, when the damage filter lets the hit through.
	void DispatchTraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace);
	// Blood decals sprayed behind a hit onto what lies beyond.
	void TraceBleed(float damage, const Vector& direction, TraceResult* trace, int damageType);
	// Where a tracer of a shot from source starts.
	void ComputeTracerStartPosition(const Vector& source, Vector* result);
	// Whether a shot from the bullet record's source to end met water (result: where).
	bool HandleShotImpactingWater(const BulletFireInfo_t& info, const Vector& end, ITraceFilter* filter,
								  Vector* result);
	// A shot that hit glass goes on behind the pane as a new bullet (server/ai/ai_shot.cpp).
	void ShootThroughGlass(const BulletFireInfo_t& info, const TraceResult& hit, const Vector& direction,
						   ITraceFilter* filter);
	// The bubbles along a shot fired under water (server/ai/ai_shot.cpp).
	void UnderwaterShotTrail(const Vector& source, const Vector& end, const Vector& direction);
	// The random seed of the player's command being run, -1 when none runs.
	static int GetPredictionRandomSeed();
	static void SetPredictionRandomSeed(int seed);
	// The direction of the last hit that reached OnTakeDamage, shared by all entities.
	static const Vector& GetLastAttackDirection();
	static void SetLastAttackDirection(const Vector& direction);

	// --- physics object binding (baseentity_vphysics.cpp) ---------------------------------
	IPhysicsObject* VPhysicsGetObject() const { return m_pPhysicsObject; }
	IPhysicsObject* VPhysicsInitNormal(int solidType, int solidFlags, bool createAsleep,
									   solid_t* solid = nullptr);
	IPhysicsObject* VPhysicsInitShadow(bool allowPhysicsMovement, bool allowPhysicsRotation,
									   solid_t* solid = nullptr);
	IPhysicsObject* VPhysicsInitStatic();
	void VPhysicsSetObject(IPhysicsObject* physics);
	void VPhysicsSwapObject(IPhysicsObject* swap);
	bool VPhysicsInitSetup();
	void VPhysicsUpdateAllObjects();
	void ApplyAbsVelocityImpulse(const Vector& impulse);
	void ApplyLocalAngularVelocityImpulse(const Vector& angularImpulse);

	// --- ground and touch links (shared/physics/entity_links.cpp) -------------------------
	CBaseEntity* GetGroundEntity() const { return m_hGroundEntity.Get(); }
	void SetGroundEntity(CBaseEntity* ground);
	void SetGroundChangeTime(float time) { m_flGroundChangeTime = time; }
	float GetGroundChangeTime() const { return m_flGroundChangeTime; }
	groundlink_t* AddGroundLink(CBaseEntity* stander);
	static void RemoveGroundLink(CBaseEntity* owner, groundlink_t* link);
	static void PhysicsRemoveAllGroundLinks(CBaseEntity* entity);
	bool HasNPCStandingOn() const;
	// A movement sweep hit other.
	void PhysicsReportImpact(CBaseEntity* other, const TraceResult& trace);
	// The two overlap: each makes or refreshes its link to the other.
	void PhysicsTouchPair(CBaseEntity* other, const TraceResult& trace);
	// The same for a touch the physics events keep (never ended by the untouch check).
	void PhysicsTouchPairEventDriven(CBaseEntity* other, const TraceResult& trace);
	touchlink_t* PhysicsAddTouchLink(CBaseEntity* other);
	// Touch links and data objects (shared/physics/entity_links.cpp, entity_dataobjects.cpp).
	QV_SHARED_ENTITY_TOUCH_LINKS(CBaseEntity)

	// --- response contexts -----------------------------------------------------------------
	void AddContext(const char* text);
	void RemoveContext(const char* name);
	void ClearContexts() { m_ResponseContexts.RemoveAll(); }
	int GetContextCount() const { return m_ResponseContexts.Count(); }
	int FindContextByName(const char* name) const;
	const char* GetContextName(int index) const;
	const char* GetContextValue(int index) const;
	// Each context as a criterion, its name after the prefix.
	void AppendContextToCriteria(AI_CriteriaSet& set, const char* prefix = "");

	// --- inputs, outputs and I/O debugging (baseentity_io.cpp) -----------------------------
	static bool IoProcessingAllowed();
	static bool ConsumeIoStep();
	void ShowOutputMessage(CEventAction* action);
	void ShowInputMessage(const char* inputName, CBaseEntity* caller, const variant_t& value);
	// Debug text shown over the entity for a number of whole seconds, newest first.
	void AddTimedDebugText(const char* text, int durationSeconds);
	void DrawTimedDebugText();
	void RemoveAllTimedDebugText();
	// Parents to the first entity of that name; an empty name clears the parent.
	void SetParentByName(string_t parentName, CBaseEntity* searchingEntity = nullptr, int attachment = -1);
	void InputSetTeam(InputData& data);
	void InputKill(InputData& data);
	void InputKillHierarchy(InputData& data);
	void InputUse(InputData& data);
	void InputAlpha(InputData& data);
	void InputColor(InputData& data);
	void InputSetParent(InputData& data);
	void InputSetParentAttachment(InputData& data);
	void InputClearParent(InputData& data);
	void InputSetDamageFilter(InputData& data);
	void InputEnableDamageForces(InputData& data);
	void InputDisableDamageForces(InputData& data);
	void InputDispatchEffect(InputData& data);
	void InputDispatchResponse(InputData& data);
	void InputAddContext(InputData& data);
	void InputRemoveContext(InputData& data);
	void InputClearContext(InputData& data);
	void InputDisableShadow(InputData& data);
	void InputEnableShadow(InputData& data);
	void InputAddOutput(InputData& data);
	void InputFireUser1(InputData& data);
	void InputFireUser2(InputData& data);
	void InputFireUser3(InputData& data);
	void InputFireUser4(InputData& data);

	// --- sounds (server/sound) --------------------------------------------------------------
	// Plays to the players who hear this entity, at soundTime (0: now).
	void EmitSound(const char* soundName, float soundTime = 0.0f, float* duration = nullptr);
	static void EmitSound(IRecipientFilter& filter, int entityIndex, const char* soundName,
						  const Vector* origin = nullptr, float soundTime = 0.0f, float* duration = nullptr);
	static void EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params);
	// Volume and pitch count only with the change flags; the script's level always.
	static void EmitAmbientSound(int entityIndex, const Vector& origin, const char* soundName, int flags = 0,
								 float soundTime = 0.0f, float* duration = nullptr);
	// A sentence of the engine's list, played from the entity to the filter's players.
	static void EmitSentenceByIndex(IRecipientFilter& filter, int entityIndex, int channel, int sentenceIndex,
									float volume, int soundLevel, int flags, int pitch);
	void StopSound(const char* soundName);
	static void StopSound(int entityIndex, const char* soundName);
	static void StopSoundOnEntity(int entityIndex, int channel, const char* soundName);
	static void PrefetchScriptSound(const char* soundName);
	static bool GetParametersForSound(const char* soundName, SoundScriptParameters& params, const char* actorModel);
	static int LookupSoundLevel(const char* soundName);
	static float GetSoundDuration(const char* soundName, const char* actorModel);
	void GenderExpandString(const char* in, char* out, int outSize);
	// The caption of a looping sound (single-player only).
	static void EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
								 CUtlVector<Vector>& origins, float duration, bool warnIfMissing = false);

	// --- precache and models (baseentity_precache.cpp) -----------------------------------
	static int PrecacheModel(const char* name);
	// Precaches a sound-script entry (or a raw ".wav"/".mp3" name); false for an unknown entry.
	static bool PrecacheScriptSound(const char* soundName);
	static bool IsPrecacheAllowed();
	static void SetAllowPrecache(bool allow);
	const model_t* GetModel();

	// Stores a networked field and marks the network state only when it changes (the
	// value taken as the field's type first, so a narrower field compares what it keeps).
	template <class T, class U> void NetworkSet(T& field, const U& value)
	{
		const T stored(value);
		if (field != stored)
		{
			field = stored;
			NetworkStateChanged();
		}
	}

public:
	// Fields, in the order the entity's description gives them.
	BASEPTR m_pfnMoveDone = nullptr;
	BASEPTR m_pfnThink = nullptr;
	string_t m_iClassname;
	string_t m_iGlobalname;
	string_t m_iParent;
	float m_flSpeed = 0.0f;
	int m_nRenderFX = 0;
	int m_nRenderMode = 0;
	color32 m_clrRender;
	float m_flPrevAnimTime = 0.0f;
	float m_flAnimTime = 0.0f;
	float m_flSimulationTime = 0.0f;
	int m_nLastThinkTick = 0;
	int m_nModelIndex = 0;
	CPredictableId m_PredictableID;
	int touchStamp = 0;
	CUtlVector<thinkfunc_t> m_aThinkFunctions;
	CUtlVector<ResponseContext_t> m_ResponseContexts;
	string_t m_iszResponseContext;
	int m_nNextThinkTick = -1;
	int m_fEffects = 0;
	ENTITYFUNCPTR m_pfnTouch = nullptr;
	USEPTR m_pfnUse = nullptr;
	ENTITYFUNCPTR m_pfnBlocked = nullptr;
	int m_lifeState = 0;
	string_t m_target;
	int m_takedamage = 0;
	int m_iMaxHealth = 0;
	int m_iHealth = 0;
	int m_intCameraZone = 0;
	string_t m_iszDamageFilterName;
	EHANDLE m_hDamageFilter;
	int m_debugOverlays = 0;
	TimedDebugText* m_pTimedOverlay = nullptr;
	int m_nSimulationTick = -1;
	int m_spawnflags = 0;
	// Spawn flags travel to clients on some entities: a change tells the network.
	void AddSpawnFlags(int flags)
	{
		if ((m_spawnflags | flags) != m_spawnflags)
		{
			m_spawnflags |= flags;
			NetworkStateChanged();
		}
	}
	void RemoveSpawnFlags(int flags)
	{
		if (m_spawnflags & flags)
		{
			m_spawnflags &= ~flags;
			NetworkStateChanged();
		}
	}
	int m_iEFlags = 0;
	int m_fFlags = 0;
	string_t m_iName;
	CUtlVector<CDamageModifier*> m_DamageModifiers;
	EHANDLE m_pParent;
	int8_t m_iParentAttachment = 0;
	EHANDLE m_hMoveParent;
	EHANDLE m_hMoveChild;
	EHANDLE m_hMovePeer;
	// The collision property as the entity embeds it: each change to it marks the entity.
	class NetworkVar_m_Collision : public CCollisionProperty
	{
	public:
		void NetworkStateChanged() override;
	};
	NetworkVar_m_Collision m_Collision;
	CServerNetworkProperty m_Network;
	int m_MoveType = MOVETYPE_NONE;
	int m_MoveCollide = COLLIDEMODE_DEFAULT;
	EHANDLE m_hOwnerEntity;
	EHANDLE m_hEffectEntity;
	int m_CollisionGroup = 0;
	IPhysicsObject* m_pPhysicsObject = nullptr;
	float m_flElasticity = 1.0f;
	float m_flShadowCastDistance = 0.0f;
	float m_flDesiredShadowCastDistance = 0.0f;
	int m_iInitialTeamNum = 0;
	int m_iTeamNum = 0;
	uint8_t m_nWaterTouch = 0;
	uint8_t m_nSlimeTouch = 0;
	float m_flNavIgnoreUntilTime = 0.0f;
	EHANDLE m_hGroundEntity;
	float m_flGroundChangeTime = 0.0f;
	string_t m_ModelName;
	Vector m_vecBaseVelocity;
	Vector m_vecAbsVelocity;
	QAngle m_vecAngVelocity;
	Matrix3x4 m_rgflCoordinateFrame;
	int m_nWaterLevel = 0;
	int m_nWaterType = 0;
	EHANDLE m_pBlocker;
	float m_flGravity = 0.0f;
	float m_flFriction = 1.0f;
	float m_flLocalTime = 0.0f;
	float m_flVPhysicsUpdateLocalTime = 0.0f;
	float m_flMoveDoneTime = 0.0f;
	Vector m_vecAbsOrigin;
	Vector m_vecVelocity;
	int m_iTextureFrameIndex = 0;
	bool m_bSimulatedEveryTick = false;
	bool m_bAnimatedEveryTick = false;
	COutputEvent m_OnUser1;
	COutputEvent m_OnUser2;
	COutputEvent m_OnUser3;
	COutputEvent m_OnUser4;
	QAngle m_angAbsRotation;
	Vector m_vecOrigin;
	QAngle m_angRotation;
	CHandleBase m_RefEHandle;
	Vector m_vecViewOffset;
	bool m_bIsPlayerSimulated = false;
	EHANDLE m_hPlayerSimulationOwner;
	uint32_t m_nDataObjectMask = 0;
	int m_nPushStamp = 0; // the push pass that last collected the entity
	bool cqvIsOurInv = false;
	bool cqvIsOurInvTrig = false;
	int cqvType = 0;
};
