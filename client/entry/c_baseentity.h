#pragma once
// The base of every client entity: the replicas of server entities that arrive
// through the receive tables, and the entities the client makes for itself.
// It gives each its slot and handle, its networked state ("DT_BaseEntity"),
// the hooks around each network update, its interpolated origin and angles,
// its place in the movement hierarchy with lazily recomputed absolute values,
// and its membership of the entity list, the leaf system and the think list.
#include <cstddef>
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/dt_recv.h"
#include "client/entry/interpolatedvar.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/iclientnetworkable.h"
#include "client/entry/collisionproperty.h"
#include "physics_types_binding.h"
#include "shared/physics/entity_members.h"
#include "shared/entity/entity_consts.h"

class C_RecipientFilter;
class C_BaseAnimating;
class C_BasePlayer;
class C_BaseCombatWeapon;
class C_BaseCombatCharacter;
class C_Team;
class ConVar;
class IClientVehicle;
class IPhysicsObject;
struct solid_t;
struct TraceResult;
struct BulletFireInfo_t;
struct groundlink_t;
struct touchlink_t;
class IRestore;
class ISave;
class IRecipientFilter;
struct EmitSoundParams;
class CTakeDamageInfo;
struct SoundScriptParameters;
struct datadesc_t;
struct model_t;

// Capability bits of GetClassFlags: a client-only entity saved with the game.
constexpr int ENTCLASS_SAVED_CLIENT_ONLY = 0x400;

// The client's own effect and engine-side flag bits beside the shared ones.
enum : int
{
	EFFECTF_BRIGHTLIGHT = 0x2,
	EFFECTF_DIMLIGHT = 0x4,
	EFFECTF_NORECEIVESHADOW = 0x40,
};
enum : int
{
	// Set with every position change; the collision property reads it.
	// Its shadow waits in the shadow manager's dirty set.
	EFLAG_DIRTY_SHADOWUPDATE = 0x20,
	EFLAG_DIRTY_CLIENT_SURROUNDING_BOUNDS = 0x10000,
	EFLAG_CLEARED = 0x40000,
};

// What changed, for InvalidatePhysicsRecursive.
enum
{
	POSITION_CHANGED = 0x1,
	ANGLES_CHANGED = 0x2,
	VELOCITY_CHANGED = 0x4,
	ANIMATION_CHANGED = 0x8,
};

// The render effect of an entity shown as a ragdoll: it keeps its own origin after creation.
constexpr int kDrawFxRagdoll = 23;

// The entity's list of interpolated variables; a derived class's list runs first.
struct InterpVarEntry
{
	int type;
	void* data;
	IInterpolatedVar* watcher;
};
struct InterpVarMap
{
	CUtlVector<InterpVarEntry> m_Entries;
	bool m_bInitialized = false;
	InterpVarMap* m_pBaseClassVarMapping = nullptr;
};


// The key/value pairs of one entity block of the map's entity text.
constexpr int kMapKeyLength = 256;
class IEntityMapKeys
{
public:
	// Each fills key and value (kMapKeyLength characters each); false after the last pair.
	virtual bool GetFirstKey(char* key, char* value) = 0;
	virtual bool GetNextKey(char* key, char* value) = 0;

protected:
	~IEntityMapKeys() = default;
};

class C_BaseEntity : public IClientEntity
{
public:
	QV_CLIENT_CLASS();
	// Memory comes zero-filled from the host allocator.
	static void* operator new(size_t size);
	static void operator delete(void* memory);

	C_BaseEntity();
	virtual ~C_BaseEntity();
	C_BaseEntity(const C_BaseEntity&) = delete;
	C_BaseEntity& operator=(const C_BaseEntity&) = delete;
	// The shared code's store of a field the server sends: nothing to mark on this side.
	template <class T, class U> void NetworkSet(T& field, const U& value) { field = value; }

	// --- the four faces ---
	void SetRefHandle(const CHandleBase& handle) override { m_hSelfRef = handle; }
	const CHandleBase& GetRefHandle() const override { return m_hSelfRef; }
	const CHandleBase& GetRefEHandle() const { return m_hSelfRef; }
	ICollideable* GetCollideable() override { return &m_Collision; }
	IClientNetworkable* GetClientNetworkable() override { return this; }
	IClientRenderable* GetClientRenderable() override { return this; }
	IClientEntity* GetIClientEntity() override { return this; }
	C_BaseEntity* GetBaseEntity() override { return this; }
	IClientThinkable* GetClientThinkable() override { return this; }
	IClientUnknown* GetIClientUnknown() override { return this; }

	// Networkable.
	void Release() override;
	// Everything Release does but free the object: for an object that outlives its entity.
	void ReleaseFromGame();
	void NotifyShouldTransmit(TransmitChange state) override;
	void OnPreDataChanged(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void PreDataUpdate(DataUpdateKind updateType) override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	bool IsDormant() override;
	int entindex() const override { return m_nEntityIndex; }
	// The world answers without filling anything; a dormant entity cannot place a sound.
	bool GetSoundSpatialization(SoundSpatialization& info) override;
	// Kind 1 removes the decals on the entity's model; other kinds are the derived classes'.
	void ReceiveMessage(int classID, CBitBufferReader& message) override;
	void* GetDataTableBasePtr() override { return this; }

	// Renderable (client/entry/c_baseentity_render.cpp): a plain entity draws only brush models.
	const Vector& GetRenderOrigin() override { return GetAbsOrigin(); }
	const QAngle& GetRenderAngles() override { return GetAbsAngles(); }
	bool ShouldDraw() override;
	IPVSNotifier* GetVisibilityNotifier() override { return nullptr; }
	unsigned short& RenderHandle() override { return m_hLeafRenderable; }
	// Nothing before the entity was interpolated this frame; the top bit of flags draws a brush
	// model's translucent surfaces.
	int DrawModel(int flags) override;
	// A plain entity has no bones.
	bool SetupBones(Matrix3x4*, int, int, float) override { return false; }
	bool IsTransparent() override;
	void ComputeFxBlend() override;
	int GetFxBlend() override { return m_nFxBlend; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	// Red, green and blue of the render colour, 0..1.
	void GetColorModulation(float* color) const override;
	unsigned short GetShadowHandle() const { return m_hShadow; }
	// The render bounds while the shadow asks for them (client flag 0x1 set).
	void GetShadowRenderBounds(Vector& mins, Vector& maxs, ShadowKind type) override;
	// flags 0x1: a flashlight's texture.
	bool ShouldReceiveProjectedTextures(int flags) override;
	bool GetShadowCastDistance(float* distance, ShadowKind type) const;
	// The shadow parent's answer; false without one.
	virtual bool QueryShadowDirection(Vector* direction, ShadowKind type);
	C_BaseEntity* GetShadowParentEntity() const;
	void SetShadowParent(C_BaseEntity* parent);
	// The leaf system's group (RenderGroup_t) for the blend and the model's translucency.
	virtual int ChooseRenderGroup();
	// 0 the entity's partition lists hold no solid, 1 solid, 2 a ragdoll's.
	virtual int GetPartitionCategory();
	// Files the entity in the partition lists its category names.
	void EnterPartitionList();
	// Creates or destroys the shadow to match GetShadowCastType.
	void UpdateShadow();
	void DestroyShadow();
	// A model "*N" of the world's brush entities.
	virtual bool IsBrushModel() const;
	virtual int DrawBrushModel(bool translucent);
	// The bright and dim lights of effects 0x2 and 0x4.
	virtual void CreateLightEffects();
	// The boxes m_nDebugOverlayBits and "r_drawrenderboxes" ask for.
	void DrawDebugBoxes();
	// The drawing apart: most draws ask for no box and need none of its registers saved.
	void DrawDebugBoxesAsked(bool renderBox);
	virtual int GetFadeAlpha() { return 255; }
	// Model instances and the decals on them.
	void CreateModelInstance();
	void ReleaseModelInstance();
	unsigned short GetModelInstance() const { return m_hModelInstance; }
	// Hands this entity's instance (with its decals) to target.
	bool SnatchModelInstance(C_BaseEntity* target);
	// A decal where the ray from start to end (lengthened by a tenth) meets the model; a trace that
	// misses leaves it off. trace: out, when traced.
	void PlaceDecal(const Vector& start, const Vector& end, const Vector& decalCenter, int hitbox, int decalIndex,
					bool doTrace, TraceResult& trace, int maxLodToDecal = 0);
	// PlaceDecal's two kinds of model: the engine shoots a brush model's decal, the model renderer
	// lays a studio model's along the ray (or back along the hit surface).
	void AddDecalToBrushModel(const Ray& ray, const Vector& decalCenter, int decalIndex, bool doTrace,
							  TraceResult& trace);
	void AddDecalToStudioModel(const Ray& ray, int decalIndex, bool doTrace, TraceResult& trace);
	void RemoveModelDecals();
	virtual int GetBody() const { return 0; }
	// Whether the corpse joins the ragdolls that fade when there are too many.
	virtual bool ShouldFadeCorpse() const { return true; }

	// Thinkable.
	void ClientThink() override {}
	unsigned short GetThinkHandle() override { return m_hThink; }
	void SetThinkHandle(unsigned short think) override { m_hThink = think; }

	// --- creation ---
	// A networked entity for a server slot.
	virtual bool Init(int entityIndex, int serialNumber);
	// An entity of the client's own (index -1); false for an unknown model name.
	// A client-only entity: the model (none allowed), joined to the leaf system in that render group.
	virtual bool InitializeAsClientEntity(const char* modelName, int renderGroup);
	virtual void Spawn() {}
	virtual void Precache() {}
	// A name for debugging (kept until the next call): the map class name the class map has for the
	// entity's prediction table, else the entity's run-time class name. A class may answer its own.
	virtual const char* GetClassname() const;
	// The map class name the entity was made under (not owned).
	virtual void SetClassname(const char* className) { m_pszClassname = className; }
	// A click on the entity; the base takes none.
	virtual bool OnClicked() { return false; }
	virtual float GetAttackDamageScale(C_BaseEntity*) { return 1.0f; }
	// Player simulation of the base's own: none (MarkPlayerSimulated keeps the networked flag).
	virtual bool IsPlayerSimulated() const { return false; }
	// The entity of a slot of the client entity list, or null.
	static C_BaseEntity* Instance(int index);
	// An entity of a map class the client makes on its own; null with a warning when there is none.
	static C_BaseEntity* CreateEntityByName(const char* className);
	virtual void OnClientSpawn() {}
	virtual void Clear();
	virtual int GetClassFlags() const { return 0; }
	virtual C_BaseAnimating* GetBaseAnimating() { return nullptr; }
	// The seat a player can sit in, when this entity is one.
	virtual IClientVehicle* GetClientVehicle() { return nullptr; }
	// Only the client's own ragdolls save their physics objects with the game.
	virtual bool IsClientRagdoll() const { return false; }

	// What the network knows the entity as: its client class's own name. The base declares none.
	virtual bool NetworkClassDeclared() const { return false; }
	virtual const char* GetNetworkClassName() const { return "C_BaseEntity"; }
	// When the network made it: the engine's last-packet time then.
	virtual float GetSpawnTime() const { return m_flNetworkSpawnTime; }
	// The networked origin as it was before the latest update.
	virtual const Vector& GetPreUpdateOrigin() const { return m_vecPreUpdateOrigin; }
	// The networked origin and angles before the newest ones arrived (the current ones until two have).
	virtual const Vector& GetPriorLocalOrigin() const;
	virtual const QAngle& GetPriorLocalAngles() const;
	// Teams: the number drawn with, and whether another entity or the local player shares it.
	virtual int GetTeamNumber() const { return m_iTeamNum; }
	// The team record of the team number, or null.
	virtual C_Team* GetTeam() const;
	virtual void ChangeTeam(int team) { m_iTeamNum = team; }
	virtual int GetRenderTeamNumber() const { return GetTeamNumber(); }
	virtual bool InSameTeam(const C_BaseEntity* other) const { return other && other->GetTeamNumber() == GetTeamNumber(); }
	virtual bool InLocalTeam() const;
	// What a target-identification display may name; nothing in the base.
	virtual bool IsValidIDTarget() const { return false; }
	virtual const char* GetIDString() { return ""; }
	virtual void EyePositionCopy(Vector& out) { out = EyePosition(); }
	// Moves the two points towards each other by the distance between the other two.
	virtual void NearestPointOnLine(Vector& a, Vector& b, const Vector& from, const Vector& to) const;
	// The leaf system sorts the entity again, when it has placed it.
	void MarkRenderableChanged();
	void SetRenderMode(int mode) { m_nRenderMode = mode; }
	int GetRenderMode() const { return m_nRenderMode; }
	virtual bool IsNPC() const { return false; }
	C_BaseEntity* AsNPC() { return IsNPC() ? this : nullptr; }
	virtual void SetHealth(int) {}
	virtual int GetHealth() const { return 0; }
	virtual int GetMaxHealth() const { return 1; }
	// Health over maximum health, within 0..1; 1 when there is no maximum.
	float GetHealthRatio() const;
	// Nothing floats on the client: the movement code lands on every ground alike.
	bool IsBuoyant() const { return false; }
	// Whether the level's loading may precache now (false at load); late precaches are reported.
	static bool IsPrecacheAllowed() { return s_bPrecacheAllowed; }
	static void SetAllowPrecache(bool allow) { s_bPrecacheAllowed = allow; }
	// How something that keeps entities in check gets rid of one: at once here,
	// after warning when it still had health; a ragdoll fades first.
	virtual void SUB_Remove();
	// Only SUB_Remove's warning reads it.
	int m_nHealth = 0;
	virtual bool IsPlayer() const { return false; }
	// The weapon this entity is, or null: the weapon lists ask it per slot, cheaper than a cast.
	virtual C_BaseCombatWeapon* MyCombatWeaponPointer() { return nullptr; }
	// The combat character this entity is, or null.
	virtual bool IsBaseCombatCharacter() const { return false; }
	virtual C_BaseCombatCharacter* MyCombatCharacterPointer() { return nullptr; }
	// An entity prediction made while running one of the local player's commands.
	virtual bool IsClientCreated() const { return m_pPredictionRecord != nullptr; }
	virtual bool IsLocalPlayer() const { return false; }
	// Brings the transform, velocity, partition entry and visibility up to date after a restore.
	virtual void OnRestore();
	virtual void UpdateOnRemove();
	// Releases the entity; predicted ones become non-solid first.
	void Remove();

	// --- prediction (one packed copy of the prediction table per outstanding command,
	// plus one of what arrived last) ---
	void InitPredictable();
	void StopPredicting();
	void SetPredicted(bool predicted);
	// Starts predicting the local player once it may be predicted.
	void UpdatePredictionState(const char* context);
	// The material proxies' random value of a newly arrived entity: a draw from the engine's stream.
	virtual float ProxyRandomValue();
	bool GetPredictable() const { return m_bIsPredicted; }
	void SetPredictionEligible(bool canPredict) { m_bMayPredict = canPredict; }
	bool GetPredictionEligible() const { return m_bMayPredict; }
	void AllocatePredictionStorage();
	void FreePredictionStorage();
	int GetPredictionStorageSize();
	bool HasPredictionStorage() const { return m_pOriginalNetworkData != nullptr; }
	// The slot of a command number (any integer, taken modulo the slot count); null without storage.
	void* GetPredictionSlot(int commandNumber);
	void* GetNetworkStateCopy() { return m_pOriginalNetworkData; }
	// Slot -1 is the received state. fields: 0 all, 1 non-networked, 2 networked.
	int SaveData(const char* context, int slot, int fields);
	virtual int RestoreData(const char* context, int slot, int fields);
	void AfterRestoreData();
	void PreEntityPacketReceived(int commandsAcknowledged);
	void PostEntityPacketReceived();
	// Saves the received state and answers whether it differs from the last acknowledged prediction.
	bool PostNetworkDataReceived(int commandsAcknowledged);
	// Moves the first r slots behind the following u - r, which come to the front.
	void RotatePredictionSlots(int remove, int inUse);
	void MarkRemovedByPrediction();
	bool IsRemovedByPredictionAt() const;
	// An entity the local player's current command creates ahead of the server (first prediction only;
	// later runs find it again when persist).
	static C_BaseEntity* CreatePredictedEntity(const char* className, const char* module, int line,
											   bool persist = false);
	static C_BaseEntity* FindPredictedByID(uint32_t predictableId);
	// The random seed of the command being predicted, -1 outside one: random draws that the
	// server makes too seed from it (SeededRandomInt).
	// With "closecaption" off nobody is to see a caption: the filter is emptied.
	static void DropRecipientsWithoutCaptions(C_RecipientFilter& filter);
	static int GetPredictionRandomSeed();
	static void SetPredictionRandomSeed(int seed);
	// The server's entity takes over from the client's predicted copy.
	virtual bool OnPredictedEntityRemove(bool beingRemoved, C_BaseEntity* predicted);
	// The server has sent its own copy of this entity: the id carries the acknowledged bit from now
	// on, and an entity a command predicted lies dormant from the packet being received until
	// prediction drops it.
	void MarkPredictableAcknowledged();
	// Whether the predicted copy went dormant in a packet before the given one.
	bool WentDormantAsPredictableBefore(int packet) const
	{
		return m_bWentDormantAsPredictable && m_nWentDormantAtPacket < packet;
	}
	struct PredictionContext
	{
		bool m_bActive = true;
		int m_nCreationCommandNumber = 0;
		const char* m_pszCreationModule = nullptr;
		int m_nCreationLineNumber = 0;
		CHandleBase m_hServerEntity;
	};
	const PredictionContext* GetPredictionContext() const { return m_pPredictionRecord; }

	// The fields a saved game keeps, and the ones prediction compares (flag 0x100: networked).
	virtual datadesc_t* GetDataDescMap();
	virtual datadesc_t* GetPredictionDescMap();

	// --- simulation and thinking ---
	// A think function: a member-function pointer (function and object adjustment, two words).
	typedef void (C_BaseEntity::*BASEPTR)();
	template <class T> void SetThink(void (T::*think)()) { m_pfnThink = static_cast<BASEPTR>(think); }
	void SetThink(std::nullptr_t) { m_pfnThink = nullptr; }
	// Runs the think function when one is set.
	virtual void Think()
	{
		if (m_pfnThink)
			(this->*m_pfnThink)();
	}
	// Once a frame; the base form simulates.
	virtual bool FrameSimulate() { return Simulate(); }
	// Every entity but the world shines the lights its effects ask for.
	virtual bool Simulate()
	{
		if (m_nEntityIndex != 0)
			CreateLightEffects();
		return true;
	}
	// One simulation step for the engine's current tick, at most once a tick: the move by move type
	// with the thinks that are due (shared/physics/entity_simulate.cpp).
	virtual void PhysicsSimulate();
	// The movers of the move-type table that only think (client/physics/c_physics_simulate.cpp).
	void PhysicsNone();
	void PhysicsStepMove();
	void PhysicsPusher();
	void PhysicsNoclip();
	// No conveyor carries a client entity.
	void UpdateGroundBaseVelocity() {}
	// mode: 0 the main think and every context, 1 the main think only, 2 the contexts only.
	// False when a think removed the entity.
	bool RunThinkFunctions(int mode = 0);
	bool PhysicsRunThinks(int mode = 0) { return RunThinkFunctions(mode); }
	// One due think of a context (-1 the main think); false when it removed the entity.
	bool RunOneThink(int context, BASEPTR think);
	// Runs one think function, timing it against "think_limit".
	void DispatchThink(BASEPTR think);
	void PhysicsRigidChild();
	// Toss (fly and fly with gravity) and custom moves (shared/physics/entity_fly.cpp).
	void PhysicsFlyMove();
	void PhysicsCustom();
	void PhysicsClampVelocity();
	QV_SHARED_ENTITY_MOVES
	void ResolveFlyCollision(TraceResult& trace, Vector& move);
	void ResolveFlyCollisionSlide(TraceResult& trace, Vector& move);
	void ResolveFlyCollisionBounce(TraceResult& trace, Vector& move, float minElasticity = 0.0f);
	virtual void ResolveFlyCollisionCustom(TraceResult& trace, Vector& move);
	// The custom move's own physics: origin, velocity, angles and spin, in and out.
	virtual void SimulateCustomMove(Vector&, Vector&, QAngle&, QAngle&) {}
	virtual unsigned int PhysicsSolidMaskForEntity() const { return 0x0200400B; }
	// The water level and type from the contents at the feet, the centre and the eyes.
	void UpdateWaterState();
	void SetLocalAngularVelocity(const QAngle& angularVelocity) { m_vecAngVelocity = angularVelocity; }
	const QAngle& GetLocalAngularVelocity() const { return m_vecAngVelocity; }

	// --- think contexts (client/entry/c_baseentity_think.cpp) ---
	// The context's index, registered with no function and no next think when new.
	int AddThinkContext(const char* name);
	int FindThinkContext(const char* name) const;
	// Without a name the main think; with one the context's, and its next think unless time is 0.
	BASEPTR SetThinkFunction(BASEPTR think, float time = 0.0f, const char* context = nullptr);
	// -1 never; other times to the nearest tick.
	void SetNextThink(float time, const char* context = nullptr);
	void SetNextThink(int contextIndex, float time);
	void SetLastThinkTick(int contextIndex, float time);
	float GetNextThink(const char* context = nullptr) const;
	float GetLastThink(const char* context = nullptr) const;
	int GetNextThinkTick(const char* context = nullptr) const;
	int GetLastThinkTick(const char* context = nullptr) const;
	int GetNextThinkTick(int contextIndex) const;
	int GetLastThinkTick(int contextIndex) const;
	bool HasScheduledThink() const;
	// Keeps the no-think bit: cleared when thinking, set when nothing is scheduled. True when it will think.
	bool UpdateThinkFlag(bool isThinking);
	int ThinkContextCount() const { return m_aThinkContexts.Count(); }
	// The tick of the last PhysicsSimulate; prediction sets -1 before each command.
	int m_nSimulationTick = -1;
	// Where the entity sees from, and along.
	virtual Vector EyePosition() { return GetAbsOrigin() + m_vecViewOffset; }
	virtual const QAngle& EyeAngles() { return GetAbsAngles(); }
	// The same angles in the parent's space.
	virtual const QAngle& LocalEyeAngles() { return GetLocalAngles(); }
	void SetNextClientThink(float time);

	// --- touches, ground and data objects (shared/physics/entity_links.cpp,
	// shared/physics/entity_dataobjects.cpp, client/entry/c_baseentity_links.cpp) ---
	typedef void (C_BaseEntity::*ENTITYFUNCPTR)(C_BaseEntity* other);
	template <class T> void SetTouch(void (T::*touch)(C_BaseEntity*)) { m_pfnTouch = static_cast<ENTITYFUNCPTR>(touch); }
	void SetTouch(std::nullptr_t) { m_pfnTouch = nullptr; }
	virtual void StartTouch(C_BaseEntity*) {}
	// Runs the touch function when one is set.
	virtual void Touch(C_BaseEntity* other);
	virtual void EndTouch(C_BaseEntity*) {}
	virtual void NotifyGroundEntityChange() {}
	bool IsMarkedForDeletion() const { return (m_iEFlags & EFLAG_KILLME) != 0; }
	int GetSolid() const { return m_Collision.m_Solid; }
	void SetSolid(int solid) { m_Collision.SetSolid(solid); }
	int GetSolidFlags() const { return m_Collision.m_usSolidFlags; }
	bool IsSolid() const;
	// Nothing stands on a not-standable solid; boxes, brushes and physics shapes hold, other shapes
	// only with brush collision.
	bool AllowsStanding() const;
	bool IsStandable() const { return AllowsStanding(); }
	bool HasBrushCollision() const;
	// The client sends nothing: a networked change needs no mark.
	void NetworkStateChanged() {}
	// On: the touch stamp moves on and the untouch check is due; off: it is done.
	void SetCheckUntouch(bool enable);
	bool NeedsUntouchCheck() const { return IsEFlagSet(EFLAG_CHECK_UNTOUCH); }
	C_BaseEntity* GetGroundEntity() const { return m_hGroundEntity.Get(); }
	void SetGroundEntity(C_BaseEntity* ground);
	groundlink_t* AddGroundLink(C_BaseEntity* stander);
	static void RemoveGroundLink(C_BaseEntity* owner, groundlink_t* link);
	static void PhysicsRemoveAllGroundLinks(C_BaseEntity* entity);
	bool HasNPCStandingOn() const;
	// A swept move hit other: both touch, unless either is being removed.
	void PhysicsReportImpact(C_BaseEntity* other, const TraceResult& trace);
	void PhysicsTouchPair(C_BaseEntity* other, const TraceResult& trace);
	// A touch the physics events keep (stamp -1) until they report its end.
	void PhysicsTouchPairEventDriven(C_BaseEntity* other, const TraceResult& trace);
	touchlink_t* PhysicsAddTouchLink(C_BaseEntity* other);
	// Touch links and data objects (shared/physics/entity_links.cpp, entity_dataobjects.cpp).
	QV_SHARED_ENTITY_TOUCH_LINKS(C_BaseEntity)
	int touchStamp = 0;
	CSharedHandle m_hGroundEntity;
	uint32_t m_nDataObjectMask = 0;

	// --- key-values and setters (client/entry/c_baseentity_ops.cpp) ---
	// Every pair of the block through KeyValue.
	void ParseMapData(IEntityMapKeys& reader);
	// True for a key the entity handled; the key is read up to its first '#'.
	virtual bool KeyValue(const char* key, const char* value);
	bool KeyValueFloat(const char* key, float number);
	bool KeyValueVector(const char* key, const Vector& vector);
	void SetRenderColor(uint8_t r, uint8_t g, uint8_t b);
	void SetRenderColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
	void SetRenderAlpha(uint8_t a);
	const color32& GetRenderColor() const { return m_clrRender; }
	int GetCollisionGroup() const { return m_CollisionGroup; }
	void SetCollisionGroup(int group);
	// The physics object rechecks whom it collides with.
	void CollisionRulesChanged();
	// Debris (group 1) collides only with a mask that asks for debris.
	virtual bool ShouldCollide(int collisionGroup, int contentsMask) const;
	void SetBlocksLOS(bool blocks);
	bool BlocksLOS() const { return !IsEFlagSet(EFLAG_DONTBLOCKLOS); }
	void SetAIWalkable(bool walkable);
	bool IsAIWalkable() const { return !IsEFlagSet(EFLAG_DONTWALKON); }
	bool IsMovingOrPlayer();
	// Keeps the static bit set exactly when the entity neither moves nor is a player.
	void UpdateStaticBit();
	void ClearEffects();
	IPhysicsObject* VPhysicsGetObject() const { return m_pPhysObject; }
	void VPhysicsSetObject(IPhysicsObject* object);
	// The object goes with this entity as its owner.
	virtual void VPhysicsDestroyObject();
	// A static object: a box for a box solid, else the model's; none without a solid.
	IPhysicsObject* VPhysicsInitStatic();
	// A moving object from the model; the entity becomes physics-moved and wakes unless asked not to.
	IPhysicsObject* VPhysicsInitNormal(int solidType, int solidFlags, bool createAsleep, solid_t* solid = nullptr);
	// An object that follows the entity, as fast as it likes.
	IPhysicsObject* VPhysicsInitShadow(bool allowMovement, bool allowRotation, solid_t* solid = nullptr);
	virtual int VPhysicsGetObjectList(IPhysicsObject** list, int size);
	// A physics-moved entity takes the object's place; a resting debris object stops colliding as debris.
	virtual void VPhysicsUpdate(IPhysicsObject* object);
	// A physics-moved entity's object takes the change; any other entity's own velocity does.
	void AddVelocityImpulse(const Vector& impulse);
	// The player's prediction simulates the entity from now on (client/player/c_baseplayer_view.cpp);
	// clearing takes it off the owner's list.
	void MarkPlayerSimulated(C_BasePlayer* player);
	void ClearPlayerSimulated();
	CHandleBase m_hPlayerSimulationOwner;
	void AddAngularImpulse(const QAngle& impulse);
	IPhysicsObject* m_pPhysObject = nullptr;

	// --- shooting and bleeding (client/entry/c_baseentity_bullets.cpp) ---
	// The client's own shots: traces, impacts, splashes, tracers and blood, no damage dealt.
	void FireBullets(const BulletFireInfo_t& info);
	// A shot that ends in water splashes there; false when the end is not in water.
	bool HandleShotImpactingWater(const BulletFireInfo_t& info, const Vector& end, Vector* waterEnd);
	void DispatchTraceAttack(const CTakeDamageInfo& info, const Vector& direction, const TraceResult& trace)
	{
		TraceAttack(info, direction, trace);
	}
	// Adds the hit to the multi-damage sum (which the client never applies) and bleeds.
	virtual void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, const TraceResult& trace);
	void TraceBloodSpray(float damage, int damageType, const Vector& direction, const TraceResult& trace);
	virtual void DoImpactEffect(const TraceResult& trace, int damageType);
	// The effect "Impact" (or the name given) at the trace's end.
	virtual void ImpactTrace(const TraceResult& trace, int damageType, const char* effectName);
	virtual void MakeTracer(const Vector& start, const TraceResult& trace, int tracerType);
	void GetTracerStart(const Vector& shotSource, Vector* start);
	virtual const char* GetTracerType() { return nullptr; }
	const char* GetDamageDecal(int damageType, int gameMaterial);
	// The named decal where the trace ends, for every player; a name the engine has no decal for places none.
	virtual void DecalTrace(const TraceResult& trace, const char* decalName);
	virtual int BloodColor() const { return -1; }
	virtual bool TestsShotStartInWater() { return false; }
	virtual bool ShouldEmitWaterImpacts() { return true; }
	// The class-wide count of shots that tracers are spaced by; never reset.
	static int TracerShotCount();
	// 0: the entity's trace attacks do nothing.
	int m_nTakeDamage = 0;

	// --- the model ---
	int GetModelIndex() const { return m_nModelIndex; }
	// Stores the index and the engine's record for it.
	void SetModelIndex(int index);
	// False (index -1) without a name or for a name the engine does not know.
	bool SetModel(const char* name);
	void SetModelName(const char* name) { m_ModelName = name; }
	const char* GetModelName() const { return m_ModelName; }
	const model_t* GetModel() const override { return m_pRenderModel; }
	// A new record: the entity hears OnNewModel and its visibility is refreshed.
	void SetModelPointer(const model_t* model);
	virtual void OnNewModel() {}
	static int PrecacheModel(const char* name);

	// --- sounds (c_soundemitter.cpp) ---
	// Plays to the local player when it hears this entity, at soundTime (0: now).
	void EmitSound(const char* soundName, float soundTime = 0.0f, float* duration = nullptr);
	static void EmitSound(IRecipientFilter& filter, int entityIndex, const char* soundName,
						  const Vector* origin = nullptr, float soundTime = 0.0f, float* duration = nullptr);
	static void EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params);
	void StopSound(const char* soundName);
	static void StopSound(int entityIndex, int channel, const char* soundName);
	static bool GetParametersForSound(const char* soundName, SoundScriptParameters& params, const char* actorModel);
	// The caption of a looping sound; origins are where it plays from.
	static void EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
								 CUtlVector<Vector>& origins, float duration, bool warnIfMissing = false);
	// The engine precaches the client's script sounds itself.
	static void PrecacheScriptSound(const char*) {}

	// --- state ---
	int GetEffects() const { return m_fEffects; }
	void SetEffects(int effects);
	// Visibility is refreshed only when the bits hold "do not draw".
	void AddEffects(int effects)
	{
		m_fEffects |= effects;
		if (effects & EFFECTF_NODRAW)
			UpdateVisibility();
	}
	void RemoveEffects(int effects) { SetEffects(m_fEffects & ~effects); }
	bool IsEffectActive(int effect) const { return (m_fEffects & effect) != 0; }
	int GetEFlags() const { return m_iEFlags; }
	void SetEFlags(int flags) { m_iEFlags = flags; }
	void AddEFlags(int flags) { m_iEFlags |= flags; }
	void RemoveEFlags(int flags) { m_iEFlags &= ~flags; }
	bool IsEFlagSet(int flag) const { return (m_iEFlags & flag) != 0; }
	int GetMoveType() const { return m_MoveType; }
	void SetMoveType(int moveType, int moveCollide = 0)
	{
		m_MoveType = moveType;
		m_MoveCollide = moveCollide;
	}
	int GetMoveCollide() const { return m_MoveCollide; }
	int GetFlags() const { return m_fFlags; }
	void AddFlag(int flags) { m_fFlags |= flags; }
	void RemoveFlag(int flags) { m_fFlags &= ~flags; }
	void ClearFlags() { m_fFlags = 0; }
	void ToggleFlag(int flags) { m_fFlags ^= flags; }
	const Vector& GetViewOffset() const { return m_vecViewOffset; }
	void SetViewOffset(const Vector& offset) { m_vecViewOffset = offset; }
	const Vector& GetBaseVelocity() const { return m_vecBaseVelocity; }
	void SetBaseVelocity(const Vector& velocity) { m_vecBaseVelocity = velocity; }
	// 0 means normal gravity.
	float GetGravity() const { return m_flGravity; }
	void SetGravity(float gravity) { m_flGravity = gravity; }
	int GetWaterLevel() const { return m_nWaterLevel; }
	void SetWaterLevel(int level) { m_nWaterLevel = level; }
	int GetRenderFX() const { return m_nRenderFX; }
	virtual void SetDormant(bool dormant);
	float GetSimulationTime() const { return m_flSimulationTime; }
	float GetAnimTime() const { return m_flAnimTime; }
	void SetAnimTime(float time) { m_flAnimTime = time; }
	const Vector& GetNetworkOrigin() const { return m_vecNetworkOrigin; }
	const QAngle& GetNetworkAngles() const { return m_angNetworkAngles; }
	CHandleBase GetOwnerEntityHandle() const { return m_hOwnerEntity; }
	// Null for none.
	void SetOwnerEntity(C_BaseEntity* owner);
	CCollisionProperty* CollisionProp() { return &m_Collision; }
	const CCollisionProperty* CollisionProp() const { return &m_Collision; }
	// A shape of its own for traces and hit boxes; false: none (the box answers).
	virtual bool TestCollision(const Ray&, unsigned int, TraceResult&) { return false; }
	virtual bool TestHitboxes(const Ray&, unsigned int, TraceResult&) { return false; }
	// The surrounding box a class computes itself (kind 4); false when it does not.
	virtual bool ComputeSurroundingBox(Vector*, Vector*) { return false; }
	// The world-space collision box: the collision box at the entity's place, and, when the box turns
	// with the entity (neither a plain bounding box nor forced world-aligned), the axis-aligned box around it.
	void WorldSpaceAABB(Vector* worldMins, Vector* worldMaxs) const;
	// The collision box in the entity's own frame.
	virtual const Vector& WorldAlignMins() const { return m_Collision.m_vecMins; }
	virtual const Vector& WorldAlignMaxs() const { return m_Collision.m_vecMaxs; }
	// The middle of that box.
	virtual Vector WorldSpaceCenter() const
	{
		Vector mins, maxs;
		WorldSpaceAABB(&mins, &maxs);
		return (mins + maxs) * 0.5f;
	}

	// --- interpolation ---
	// A class with its own map chains it to its base's on first use.
	virtual InterpVarMap* GetVarMapping();
	void RegisterInterpVar(void* data, IInterpolatedVar* watcher, int type, bool setup = false);
	// The same into a derived class's own map (which its GetVarMapping chains to this one's).
	static void RegisterInterpVarIn(InterpVarMap& map, void* data, IInterpolatedVar* watcher, int type);
	void RemoveVar(void* data);
	void Interp_SetupAll();
	void Interp_RefreshDelays();
	void Interp_RefreshDelaysInHierarchy();
	void Interp_ResetAll();
	// Only the origin's, or only the angles', history starts over at the current value.
	void ResetOriginInterpolation();
	void ResetAnglesInterpolation();
	void Interp_Interpolate(float currentTime);
	void Interp_RevertToNetworked();
	virtual void LatchInterpolatedValues(int flags);
	float GetLatchTime(int flags) const;
	virtual void ResetLatched();
	virtual bool ShouldInterpolate() { return true; }
	virtual bool Interpolate(float currentTime);
	float GetInterpolationAmount(int flags) const;
	bool WasInterpolatedThisFrame() const { return m_bReadyToDraw; }
	// Applies "m_bSimulatedEveryTick" and "m_bAnimatedEveryTick" to the delays.
	void OnInterpolationFlagsChanged() { Interp_RefreshDelays(); }
	// The origin's rate of change from its history, extrapolation allowed.
	void EstimateVelocityFromHistory(Vector& velocity);
	const CInterpolatedVar<Vector>& OriginHistory() const { return m_iv_vecOrigin; }
	const CInterpolatedVar<QAngle>& AnglesHistory() const { return m_iv_angRotation; }

	// --- hierarchy and transforms ---
	const Vector& GetAbsOrigin() const override;
	const QAngle& GetAbsAngles() const override;
	const Vector& GetAbsVelocity() const;
	// Alive as the server last said (life state 0).
	bool IsAlive() const { return m_lifeState == 0; }
	const Vector& GetLocalOrigin() const { return m_vecOrigin; }
	const QAngle& GetLocalAngles() const { return m_angRotation; }
	const Vector& GetLocalVelocity() const { return m_vecVelocity; }
	void SetLocalOrigin(const Vector& origin);
	void SetLocalOriginDim(int dim, float value);
	void SetLocalAngles(const QAngle& angles);
	void SetLocalVelocity(const Vector& velocity);
	void SetAbsOrigin(const Vector& origin);
	void SetAbsAngles(const QAngle& angles);
	void SetAbsVelocity(const Vector& velocity);
	const Matrix3x4& EntityToWorldTransform() const;
	void GetParentTransform(Matrix3x4& out) const;
	void InvalidatePhysicsRecursive(int changeFlags);
	void CalcAbsolutePosition();
	void CalcAbsoluteVelocity();
	// Keeps the entity's place in the world; a parent whose chain leads back here is refused.
	void SetParent(C_BaseEntity* parent, int attachment = 0);
	// The network's parent: the local values keep their meaning. A looping chain is refused.
	void ApplyNetworkParent(C_BaseEntity* parent);
	void UnlinkFromHierarchy();
	C_BaseEntity* GetMoveParent() const;
	C_BaseEntity* FirstMoveChild() const;
	C_BaseEntity* NextMovePeer() const;
	C_BaseEntity* GetTopMoveParent();
	bool IsMoveParentChanged() const;
	bool IsFollowingEntity() const;
	// True when this entity is the candidate or one of its move ancestors.
	bool IsAncestorOf(const C_BaseEntity* candidate) const;
	// Attaches to entity with no offset, not solid; bone merge follows it exactly. Null stops following.
	void StartFollowing(C_BaseEntity* entity, bool boneMerge = false);
	void StopFollowing();
	C_BaseEntity* GetFollowedEntity() const { return IsFollowingEntity() ? GetMoveParent() : nullptr; }
	// From the absolute transform: column 0, the negated column 1, column 2 (each optional).
	void GetVectors(Vector* forward, Vector* right, Vector* up) const;
	void SetLocalTransform(const Matrix3x4& local);
	void ParentSpacePointToWorld(const Vector& point, Vector& out) const;
	void ParentSpaceVectorToWorld(const Vector& vector, Vector& out) const;
	// A zero delta does nothing; a physics-driven entity's object takes it; the local velocity otherwise.
	void AddVelocity(const Vector& delta);
	virtual void OnSave();
	// A saved game: every field of GetDataDescMap; true when all were written or read.
	virtual bool Save(ISave& save);
	// Then the coordinate frame again from the restored absolute angles and origin.
	virtual bool Restore(IRestore& restore);
	virtual bool GetAttachment(int number, Vector& origin, QAngle& angles);
	virtual void GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles);

	// --- visibility (the leaf system holds the handle; nothing is drawn) ---
	void UpdateVisibility();
	void AddToLeafSystem();
	void AddToLeafSystem(int renderGroup);
	void RemoveFromLeafSystem();
	bool IsInLeafSystem() const { return m_hLeafRenderable != 0xFFFF; }
	// The entity or one of its move descendants is in the leaf system.
	bool IsInHierarchyVisible();
	// How the shadow manager is to cast the entity's shadow: none when hidden or
	// asked for none, a texture for a studio model, else none.
	virtual ShadowKind GetShadowCastType();

	// The frame's entity passes.
	static void InterpolateServerEntities();
	static void EnableAbsRecomputations(bool enable);
	static bool IsAbsRecomputationsEnabled() { return s_bAbsRecomputationEnabled; }
	static void SetAbsQueriesValid(bool valid) { s_bAbsQueriesValid = valid; }
	static bool IsAbsQueriesValid() { return s_bAbsQueriesValid; }
	static void MarkFollowersDirty();
	static void CalcFollowerPositions();
	static void AddVisibleEntities();
	static bool IsInterpolationEnabled() { return s_bInterpolate; }
	// The entities that have a move parent.
	static int ParentedCount();

	// The entity's pending data-changed event in the client entry's list, -1 for none.
	int m_nDataChangeEventIndex = -1;

	// --- networked fields (received through "DT_BaseEntity") ---
	int m_nEntityIndex = -1;
	int m_nRenderFX = 0;
	color32 m_clrRender;
	const model_t* m_pRenderModel = nullptr; // the engine's record of the model index; not owned
	float m_flAnimTime = 0.0f;
	float m_flPrevAnimTime = 0.0f;
	float m_flSimulationTime = 0.0f;
	float m_flPrevSimulationTime = 0.0f;
	int m_fEffects = 0;
	int m_nRenderMode = 0;
	int m_nPrevRenderMode = 0;
	int m_nModelIndex = 0;
	int m_lifeState = 0;
	int m_iTeamNum = 0;
	int m_PredictableID = 0;
	bool m_bReadyToDraw = false;
	bool m_bEverInterpolated = false;
	unsigned short m_hLeafRenderable = 0xFFFF;
	bool m_bIsPredicted = false;
	bool m_bMayPredict = false;
	bool m_bRemovedByPrediction = false;
	int m_nRemovalCommand = 0;
	bool m_bWentDormantAsPredictable = false;
	int m_nWentDormantAtPacket = 0;
	PredictionContext* m_pPredictionRecord = nullptr;
	static constexpr int kPredictionSlots = 90;
	uint8_t* m_apPredictionSlots[kPredictionSlots] = {};
	uint8_t* m_pOriginalNetworkData = nullptr; // owns one block holding every slot
	float m_flNetworkSpawnTime = 0.0f;
	float m_flLastNetworkUpdateTime = 0.0f;
	float m_flProxyRandomValue = 0.0f;
	// When the entity's animated texture started, for the material proxies.
	float m_flTextureAnimationStartTime = 0.0f;
	float GetTextureAnimationStartTime() const { return m_flTextureAnimationStartTime; }
	// Called by the animated texture proxies when the entity's animation wraps.
	virtual void TextureAnimationWrapped() {}
	int m_iEFlags = 0;
	int m_MoveType = 0;
	int m_MoveCollide = 0;
	uint8_t m_iParentAttachment = 0;
	CHandleBase m_hNetworkMoveParent;
	CHandleBase m_hPreUpdateMoveParent;
	CCollisionProperty m_Collision;
	float m_flElasticity = 0.0f;
	float m_flShadowCastDistance = 0.0f;
	Vector m_vecNetworkOrigin;
	QAngle m_angNetworkAngles;
	int m_fFlags = 0;
	int m_CollisionGroup = 0;
	uint8_t m_bIsPlayerSimulated = 0;
	// Which debug boxes to draw: 1 bounding box, 2 absolute box, 4 render box.
	uint8_t m_nDebugOverlayBits = 0;
	// The frame's blend from the render effect.
	int m_nFxBlend = 255;
	// 0x1 while the shadow asks for the render bounds; 0x2 no inverse kinematics.
	uint16_t m_nClientFlags = 0;
	unsigned short m_hModelInstance = 0xFFFF;
	unsigned short m_hShadow = 0xFFFF;
	CHandleBase m_hShadowParent;
	CHandleBase m_hOwnerEntity;
	CHandleBase m_hEffectEntity;
	int m_iTextureFrameIndex = 0;
	int GetTextureFrameIndex() const { return m_iTextureFrameIndex; }
	uint8_t m_bSimulatedEveryTick = 0;
	uint8_t m_bAnimatedEveryTick = 0;
	uint8_t cqvIsOurInv = 0;
	uint8_t cqvIsOurInvTrig = 0;
	int cqvType = 0;
	// Kept for the player, prediction and physics code that reads them.
	Vector m_vecViewOffset;
	QAngle m_vecAngVelocity;
	Vector m_vecBaseVelocity;
	float m_flFriction = 0.0f;
	float m_flGravity = 0.0f;
	int m_nWaterLevel = 0;
	int m_nWaterType = 0;
	uint8_t m_bPredictedEntity = 0;
	// A client-only entity's model name (not owned).
	const char* m_ModelName = nullptr;
	const char* m_pszClassname = nullptr; // SetClassname's, not owned

protected:
	// The variables of this class; derived classes link theirs in front.
	InterpVarMap m_VarMap;

	Vector m_vecVelocity;
	Vector m_vecAbsVelocity;
	Vector m_vecAbsOrigin;
	QAngle m_angAbsRotation;
	Vector m_vecPreUpdateOrigin;
	QAngle m_angPreUpdateRotation;
	Vector m_vecOrigin;
	CInterpolatedVar<Vector> m_iv_vecOrigin{"m_iv_vecOrigin"};
	QAngle m_angRotation;
	CInterpolatedVar<QAngle> m_iv_angRotation{"m_iv_angRotation"};
	Matrix3x4 m_matCoordinateFrame;

	// Origin, angles and the automatically interpolated variables; false when nothing was interpolated.
	bool InterpolateCore(float currentTime);
	// When the entity follows its parent exactly or interpolation is off, it takes its network
	// place (a ragdoll keeps its own) and the answer is true: nothing is to be interpolated.
	bool HoldsNetworkPlacement();

	// Files the entity in the partition lists its category names.
	void UpdatePartitionListEntry();
private:
	QV_RECV_TABLE_ACCESS(DT_BaseEntity);
	friend class CHierarchyAccess;
	friend struct CBaseEntityDescTables;

	void Teardown();
	void ReleasePredictionState();
	// Arriving with a predictable id: the copy a command of ours predicted hands over to this entity.
	void TakeOverPredictedCopy();
	void InterpolateEntity(float currentTime);
	void LinkChild(C_BaseEntity* child);
	void UnlinkChild(C_BaseEntity* child);
	void AddToParentedList();
	void RemoveFromParentedList();
	// The decal ray clipped against this entity; false when it misses.
	bool ClipDecalRay(const Ray& ray, TraceResult& trace);

	CHandleBase m_hSelfRef;
	BASEPTR m_pfnThink = nullptr;
	int m_nNextThinkTick = -1;
	int m_nLastThinkTick = 0;
	struct ThinkContext
	{
		BASEPTR m_pfnThink;
		char m_szName[33];
		int m_nNextThinkTick;
		int m_nLastThinkTick;
	};
	CUtlVector<ThinkContext> m_aThinkContexts;
	ENTITYFUNCPTR m_pfnTouch = nullptr;
	unsigned short m_hThink = 0xFFFF;
	CHandleBase m_hMoveParent;
	CHandleBase m_hMoveChild;
	CHandleBase m_hMovePeer;
	CHandleBase m_hMovePrevPeer;
	int m_nParentedListIndex = -1;
	bool m_bDormant = true;

	// CalcAbsolutePosition's work once the transform is known to be out of date.
	void RecomputeAbsolutePosition();

	static bool s_bAbsRecomputationEnabled;
	static bool s_bAbsQueriesValid;
	static inline bool s_bPrecacheAllowed = false;
	static bool s_bInterpolate;
};

// How far behind the server entities are drawn, and how far they may run on.
extern ConVar cl_interpolate;
extern ConVar cl_interp;
extern ConVar cl_interp_npcs;
extern ConVar cl_extrapolate;
extern ConVar cl_extrapolate_amount;

// A time sent as 8 bits of its tick, read near the client's tick count.
float TickTimeFromWire(int value, int tickCount, float tickInterval);

// The entity at a handle, null when it is gone.
C_BaseEntity* ClientEntityFromHandle(CHandleBase handle);

struct RecvProxyInput;
// The entity base's velocity receive step: a received vector becomes the entity's local velocity.
void RecvProxy_LocalVelocity(const RecvProxyInput* data, void* object, void* out);

// What a client class's create function does: a zero-filled entity, initialised
// for the slot, or null when it cannot be made.
template <class T> IClientNetworkable* CreateNetworkedEntity(int entityIndex, int serialNumber)
{
	T* entity = new T;
	if (!entity->Init(entityIndex, serialNumber))
	{
		entity->Release();
		return nullptr;
	}
	return entity->GetClientNetworkable();
}

// A list of all live entities of one class. Each list puts itself at the head
// of one library-wide list of lists; every level end empties them all.
class C_BaseEntityClassList
{
public:
	C_BaseEntityClassList();
	virtual ~C_BaseEntityClassList();
	C_BaseEntityClassList(const C_BaseEntityClassList&) = delete;
	C_BaseEntityClassList& operator=(const C_BaseEntityClassList&) = delete;

	virtual void LevelShutdown() = 0;
	C_BaseEntityClassList* m_pNextClassList;

	// Walks the lists from the head.
	static void LevelShutdownAll();
};

// The list of one class: the head of the class's own chain of live entities, let go at level end.
template <class T> class C_EntityClassList final : public C_BaseEntityClassList
{
public:
	void LevelShutdown() override { m_pClassList = nullptr; }
	T* m_pClassList = nullptr;
};
