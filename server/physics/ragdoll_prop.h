#pragma once
// The entity that owns a ragdoll: a dead character's body, a ragdoll placed in
// the map ("prop_ragdoll") or a break piece. It follows its pieces each tick and
// poses its bones from them.
#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "shared/physics/ragdoll_shared.h"

class AI_CriteriaSet;
class CTakeDamageInfo;

class CRagdollProp : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CRagdollProp, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	~CRagdollProp() override;

	// Traces meet the pieces, and the piece a trace hit takes the damage's push.
	bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	// With a damage target set, the damage goes there, marked as coming from a ragdoll.
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	// The first virtual operation a ragdoll prop adds to an animated entity: a query every ragdoll
	// answers false.
	virtual bool FirstAddedQuery() const { return false; }
	virtual void SetDamageTarget(CBaseEntity* target);

	// Carried by the player's physics pickup: the model's "physgun_interactions" say what follows.
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	Vector LaunchAngularImpulse() override;
	CBasePlayer* HasPhysicsAttacker(float interval) override;
	// Hits hurt it by the impact rules (ten times after a launch); a launched one
	// does what its model asks of its first impact.
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	void ClearFlagsThink();

	void Spawn() override;
	void Precache() override;
	void UpdateOnRemove() override;
	// Piece 0 is the entity's object in a saved game, whichever piece a trace last struck.
	void OnSave(IEntitySaveUtils* utils) override;
	// The engine keeps no joints across a save: the ragdoll is built anew from its
	// model with each piece where it was saved.
	void OnRestore() override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	int VPhysicsGetObjectList(IPhysicsObject** list, int listMax) override;
	void SetupBones(Matrix3x4* boneToWorld, int boneMask) override;
	bool IsRagdoll() override { return true; }
	// The map-editor link may write its place and pose back.
	int ObjectCaps() override { return BaseClass::ObjectCaps() | 0x40000000; }
	// The whole body moves: every piece keeps its place in the entity's frame.
	void Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity) override;
	int DrawDebugTextOverlays() override;
	// The server's hit boxes over the pieces while the box overlay is on.
	void DrawDebugGeometryOverlays() override;
	// A character's body answers rules as that character, marked as a ragdoll.
	void AppendResponseCriteria(AI_CriteriaSet& set) override;
	// An overlay of a sequence of the activity (none: -1) the client blends in by m_flBlendWeight.
	void SetOverlayActivity(int activity);
	// A body's pose at rest: now, still, at the start of its ragdoll death sequence (or sequence 0).
	void StartRagdollAnimation();
	void TurnOffDistanceFade()
	{
		m_flDefaultFadeScale = 0.0f;
		NetworkSet(m_flFadeScale, 0.0f);
	}

	void BuildRagdoll(const Vector& forceVector, int forceBone, const Vector& forcePosition,
					  const Matrix3x4* prevBones, const Matrix3x4* currentBones, float boneDt, int collisionGroup,
					  bool activate);
	void StartFade(float delay, float fadeTime);
	bool FadePending() const;
	// The pose as "angleOverride" text: "piece,pitch yaw roll" entries joined by ",";
	// cut at a whole entry when the buffer is too small. Answers the length written.
	int WritePoseText(char* buffer, int size) const;

	const ragdollbody_t& Ragdoll() const { return m_ragdoll; }
	// For those who drive the pieces themselves (a creature that holds the body).
	ragdollbody_t& RagdollBody() { return m_ragdoll; }
	const Vector& PiecePosition(int piece) const { return m_ragPos[piece]; }
	int UpdateCount() const { return m_updates; }

	void FadeOutThink();
	void SetDebrisThink();

	string_t m_anglesOverrideString = STRING_NONE;
	EHANDLE m_hKiller;
	string_t m_strSourceClassName = STRING_NONE;

	EHANDLE m_hUnragdoll;
	EHANDLE m_hDamageEntity;
	float m_flBlendWeight = 0.0f;
	int m_nOverlaySequence = -1;
	float m_fadeMinDist = 0.0f;
	float m_fadeMaxDist = 0.0f;
	float m_flFadeScale = 1.0f;
	float m_flDefaultFadeScale = 1.0f;
	EHANDLE m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	bool m_bHasBeenPhysgunned = false;
	bool m_bFirstCollisionAfterLaunch = false;

	// Networked: each piece's place, for the client's copy.
	Vector m_ragPos[RAGDOLL_ELEMENT_LIMIT];
	QAngle m_ragAngles[RAGDOLL_ELEMENT_LIMIT];

	// The paint or blood a launched ragdoll leaves on what it first strikes, as its model asks.
	void SplatOnFirstImpact(const Vector& position, const Vector& velocity);

protected:
	ragdollbody_t m_ragdoll;
	Vector m_ragdollMins[RAGDOLL_ELEMENT_LIMIT];
	Vector m_ragdollMaxs[RAGDOLL_ELEMENT_LIMIT];
	int m_lastUpdateTickCount = -1;
	bool m_allAsleep = false;
	float m_flFadeOutStartTime = 0.0f;
	float m_flFadeTime = 0.0f;
	int m_updates = 0;

private:
	void ApplyAnglesOverride();
	void ReleasePieces();
};

// A "prop_ragdoll" posed like the character, moving as it moved, pushed by the
// damage; joins the ragdoll limit when asked.
CRagdollProp* CreateServerRagdoll(CBaseAnimating* character, int forceBone, const CTakeDamageInfo& info,
								  int collisionGroup, bool useLRURetirement);
// A ragdoll of the named model at the owner's pose (a break piece).
CBaseEntity* SpawnRagdollFromModelName(CBaseEntity* owner, const char* modelName, const Vector& origin,
									   const QAngle& angles, int collisionGroup);

// The ragdolls that count towards the limit, least recently used first.
class CRagdollLRURetirement
{
public:
	void MarkRecent(CBaseEntity* ragdoll);
	// Retires beyond the maximum, one unseen ragdoll a frame, else the oldest.
	void Update();
	void LevelInitPreEntity() { m_nLevelMaxRagdolls = -1; }
	void SetLevelMaxRagdolls(int count) { m_nLevelMaxRagdolls = count; }
	int Count() const;
	void Clear();

private:
	int m_nLevelMaxRagdolls = -1;
};
extern CRagdollLRURetirement s_RagdollLRU;

bool Ragdoll_MayRetire(CBaseEntity* ragdoll);
// Whether the model's "physgun_interactions" section gives key that value (any case).
bool ModelPhysgunInteractionIs(CBaseEntity* entity, const char* key, const char* value);
// Set at level start: the violence settings forbid blood or gibs.
extern bool g_RagdollLowViolence;

// "game_ragdoll_manager": the level's own ragdoll limit. Its static LevelInit
// runs at every level start and sets the low-violence flag.
class CRagdollManager : public CBaseEntity
{
public:
	QV_CLASS(CRagdollManager, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	void Activate() override;
	int UpdateTransmitState() override;
	void InputSetMaxRagdollCount(InputData& data);
	static void LevelInit(const char* mapName);

	int m_iMaxRagdollCount = -1;
};

// A ragdoll with one piece pinned to another entity's physics object (its
// carrier) until asked to let go; it follows the carrier's entity meanwhile.
class CRagdollPropAttached : public CRagdollProp
{
public:
	QV_CLASS(CRagdollPropAttached, CRagdollProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	~CRagdollPropAttached() override;

	void UpdateOnRemove() override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void Attach(const Vector& forceVector, int forceBone, int collisionGroup, IPhysicsObject* carrier,
				CBaseEntity* follow, int rootBone, const Vector& boneLocalAttach, int carrierBone,
				const Vector& worldAttach, const Matrix3x4* bones);
	void DetachOnNextUpdate() { m_bShouldDetach = true; }
	bool IsAttached() const { return m_pAttachConstraint != nullptr; }

	int m_boneIndexAttached = 0;
	int m_ragdollAttachedObjectIndex = 0;
	Vector m_attachmentPointBoneSpace;
	Vector m_attachmentPointRagdollSpace;
	bool m_bShouldDetach = false;
	IPhysicsConstraint* m_pAttachConstraint = nullptr;

private:
	void Detach();
};

CRagdollPropAttached* CreateAttachedRagdoll(CBaseAnimating* character, const Vector& forceVector, int forceBone,
											int collisionGroup, IPhysicsObject* carrier, CBaseEntity* follow,
											int rootBone, const Vector& boneLocalAttach, int carrierBone,
											const Vector& worldAttach);
void RequestRagdollDetach(CBaseEntity* entity);
void RequestChildRagdollsDetach(CBaseEntity* entity);
