#pragma once
// The server entity that plays skeletal ("studio") model animation: it binds a
// model, plays and advances sequences, keeps pose parameters and bone
// controllers as fractions of their ranges, sets up bones (with inverse
// kinematics and a shared bone cache), answers attachment and hitbox queries,
// fires the animation events it passes and hands a dying body to the client.
// Its behaviour is split across baseanimating*.cpp by concern.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "shared/animation/bone_setup.h"

struct StudioHdr;
struct StudioHitboxSet;
struct animevent_t;
class CIKState;
class CBoneCache;
class KeyValues;
class ConVar;

// "npc_height_adjust": a stepping NPC estimates how far its feet reach down to
// the ground, and a blended motor slows on the slopes it probes.
extern ConVar npc_height_adjust;

class CBaseAnimating : public CBaseEntity
{
public:
	QV_CLASS(CBaseAnimating, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CBaseAnimating();
	~CBaseAnimating() override;

	// Where a sequence that does not loop comes to rest once it has played out: never 1.0.
	static constexpr float kLastCycle = 0.999f;

	// --- CBaseEntity operations ---------------------------------------------------------------
	// A client that sees the model also gets its lighting origin.
	void SetTransmit(TransmitCheck* info, bool always) override;
	bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	bool TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	void SetModel(const char* modelName) override;
	bool KeyValue(const char* keyName, const char* value) override;
	void Activate() override;
	void GetDispatchEffectPosition(const char* point, Vector* origin, QAngle* angles) override;
	void OnRestore() override;
	void Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity) override;
	void GetVelocity(Vector* velocity, QAngle* angularVelocity) override;
	const Vector& GetStepOrigin() const override;
	const QAngle& GetStepAngles() const override;
	CBaseAnimating* GetBaseAnimating() override { return this; }

	// --- its own virtual operations, in slot order -------------------------------------------------
	virtual float GetIdealSpeed() const;
	virtual float GetIdealAccel() const;
	virtual void StudioFrameAdvance();
	virtual bool IsSequenceFinished();
	virtual void ModifyRagdollForce(const Vector& force, Vector& out) { out = force; }
	virtual bool BecomeRagdollOnClient(const Vector& force);
	virtual bool IsRagdoll();
	virtual bool CanBecomeRagdoll();
	virtual void GetSkeleton(Vector pos[], Quaternion q[], int boneMask);
	virtual void GetBoneTransform(int bone, Matrix3x4& out);
	virtual void SetupBones(Matrix3x4* boneToWorld, int boneMask);
	virtual void CalculateIKLocks(float currentTime);
	virtual void DispatchAnimEvents(CBaseAnimating* handler);
	virtual void HandleAnimEvent(animevent_t* event) {}
	virtual bool GetAttachmentMatrix(int attachment, Matrix3x4& out);
	virtual void InitBoneControllers();
	virtual Vector GetGroundMotionVelocity();
	virtual void DrawServerHitboxes(float duration = 0.0f, bool singleColour = false);
	virtual void Ignite(float lifetime, bool npcOnly = true, float size = 0.0f, bool calledByLevelDesigner = false);
	virtual void Extinguish() { RemoveFlag(FL_ONFIRE); }
	virtual void SetLightingOrigin(CBaseEntity* entity);
	// The debug text lines over the entity; answers the next free line.
	int DrawDebugTextOverlays() override;

	// --- model and sequences -----------------------------------------------------------------------
	const StudioHdr* GetStudioHeader() const;
	int LookupSequence(const char* label);
	int SelectWeightedSequence(int activity);
	int SelectWeightedSequenceFrom(int activity, int current);
	int SelectHeaviestSequence(int activity);
	int LookupActivity(const char* name);
	int FindTransitionSequence(int current, int goal, int* direction);
	int FindTransitionSequence(int current, int goal);
	int GetEntryNode(int sequence);
	int GetExitNode(int sequence);
	int GetSequenceActivity(int sequence);
	const char* GetSequenceName(int sequence);
	const char* GetSequenceActivityName(int sequence);
	bool ExtractBbox(int sequence, Vector& mins, Vector& maxs);
	// A new key-value block from the sequence's text (the caller frees it); null without one.
	KeyValues* GetSequenceKeyValues(int sequence);
	void ResetActivityIndexes();
	void ResetEventIndexes();
	bool HasAnimEvent(int sequence, int event);
	bool IsValidSequence(int sequence);
	int GetSequenceFlags(int sequence);
	void ResetSequence(int sequence);
	void ResetSequenceInfo();
	void SetSequence(int sequence);
	void SetCycle(float cycle);
	void SetPlaybackRate(float rate);
	int GetSequence() const { return m_nSequence; }
	float GetCycle() const { return m_flCycle; }
	float GetPlaybackRate() const { return m_flPlaybackRate; }

	// --- advancing ---------------------------------------------------------------------------------
	void AdvanceCycle(float delta);
	void AdvanceCycleManually(float delta);
	float LastVisibleCycle(int sequence);
	float ElapsedAnimTime();

	// --- timing and movement -------------------------------------------------------------------------
	float SequenceDuration(int sequence);
	float SequenceDuration() { return SequenceDuration(m_nSequence); }
	float SequenceCycleRate(int sequence);
	float SequenceGroundSpeed(int sequence);
	float SequenceMoveDistance(int sequence);
	float SequenceMoveYaw(int sequence);
	void SequenceLinearMotion(int sequence, Vector* out);
	float InstantaneousSpeed(float interval);
	float SequenceEntrySpeed(int sequence);
	float SequenceExitSpeed(int sequence);
	bool IntervalMovement(float interval, bool& finished, Vector& newPosition, QAngle& newAngles);
	bool SequenceMovement(int sequence, float fromCycle, float toCycle, Vector& delta, QAngle& deltaAngles);
	float CycleAtMoveDistance(float distance);
	bool SequenceHasMovement(int sequence);
	void SetSequenceFootprintBox();

	// --- pose parameters and controllers -------------------------------------------------------------
	int LookupPoseParameter(const char* name);
	float SetPoseParameter(int index, float value);
	float SetPoseParameterByName(const char* name, float value);
	float GetPoseParameter(int index);
	float GetPoseParameterByName(const char* name);
	bool SequenceUsesPoseParameter(int sequence, const char* name);
	bool SequenceUsesPoseParameterIndex(int sequence, int index);
	float EdgeLimitPoseParameter(int index, float value, float base = 0.0f);
	float SetBoneController(int index, float value);
	float GetBoneController(int index);

	// --- body, skin, hitbox set, flexes and small state ------------------------------------------------
	void SetBodygroup(int group, int value);
	int GetBodygroup(int group);
	const char* GetBodygroupName(int group);
	int FindBodygroupByName(const char* name);
	int GetBodygroupCount(int group);
	int GetNumBodyGroups();
	void SetSkin(int skin);
	void SetBody(int body);
	void SetHitboxSet(int set);
	void SetHitboxSetByName(const char* name);
	int GetHitboxSet() const { return m_nHitboxSet; }
	const char* GetHitboxSetName();
	int GetHitboxSetCount();
	int GetFlexControllerCount();
	const char* GetFlexControllerName(int index);
	const char* GetFlexControllerType(int index);
	const char* GetFlexDescName(int index);
	void UseClientSideAnimation();
	void ResetClientsideFrame();
	void BumpMuzzleFlashParity();
	void SetModelWidthScale(float scale, float changeTime = 0.0f);
	void UpdateModelWidthScale();
	float GetModelWidthScale() const { return m_flModelWidthScale; }
	void CopyAnimationDataFrom(CBaseAnimating* source);

	// --- bones ---------------------------------------------------------------------------------------
	CBoneCache* RefreshBoneCache();
	CBoneCache* InvalidateBoneCache();
	void GetBonePosition(int bone, Vector& origin, QAngle& angles);
	int LookupBone(const char* name);
	int GetPhysicsBone(int bone);

	// --- attachments (numbered from 1; 0 is none) ------------------------------------------------------
	int LookupAttachment(const char* name);
	bool GetAttachment(int attachment, Vector& origin, QAngle& angles);
	bool GetAttachmentByName(const char* name, Vector& origin, QAngle& angles);
	bool GetAttachmentVectors(int attachment, Vector& origin, Vector* forward, Vector* right, Vector* up);
	bool GetAttachmentVectorsByName(const char* name, Vector& origin, Vector* forward, Vector* right, Vector* up);
	bool GetAttachmentLocal(int attachment, Matrix3x4& out);

	// --- hitboxes --------------------------------------------------------------------------------------
	int GetHitboxBone(int hitbox);
	bool ComputeHitboxSurroundingBox(Vector* mins, Vector* maxs);
	bool ComputeEntitySpaceHitboxSurroundingBox(Vector* mins, Vector* maxs);
	int GetHitboxesInFrontOfPlane(int* list, int capacity, const Vector& normal, float distance);

	// --- inverse kinematics and stepping --------------------------------------------------------------
	void EnableServerIK();
	CIKState* GetIKState() const { return m_pIk; }
	void SetIKGroundContactInfo(float minHeight, float maxHeight);
	void UpdateStepOrigin();

	// --- lighting origin, fire, dissolve ----------------------------------------------------------------
	void SetLightingOriginByName(string_t name);
	void InputSetLightingOriginHack(InputData& data);
	void InputIgnite(InputData& data);
	bool IsOnFire() const { return (GetFlags() & FL_ONFIRE) != 0; }
	bool IsDissolving() const { return (GetFlags() & FL_DISSOLVING) != 0; }
	bool Dissolve(const char* materialName, float startTime, bool npcOnly, int dissolveType);

	// --- render colour -----------------------------------------------------------------------------------
	// Darkens every colour channel brighter than the threshold by the amount.
	void DarkenRenderColor(int32_t amount, int32_t threshold);

	enum : int
	{
		FL_ONFIRE = 0x8000000,
		FL_DISSOLVING = 0x10000000,
		FL_TRANSRAGDOLL = 0x20000000,
		kDrawFxRagdoll = 23,
	};

public:
	float m_flGroundSpeed = 0.0f;
	float m_flLastEventCheck = 0.0f;
	int m_nForceBone = 0;
	Vector m_vecForce;
	int m_nSkin = 0;
	int m_nBody = 0;
	int m_nHitboxSet = 0;
	float m_flModelWidthScale = 1.0f;
	float m_flPlaybackRate = 1.0f;
	float m_flIKGroundContactTime = 0.0f;
	float m_flIKGroundMinHeight = 0.0f;
	float m_flIKGroundMaxHeight = 0.0f;
	float m_flEstIkFloor = 0.0f;
	float m_flEstIkOffset = 0.0f;
	CIKState* m_pIk = nullptr;
	int m_iIKCounter = 0;
	bool m_bSequenceFinished = false;
	bool m_bSequenceLoops = false;
	float m_flDissolveStartTime = 0.0f;
	float m_flCycle = 0.0f;
	int m_nSequence = 0;
	float m_flPoseParameter[STUDIO_MAX_POSE_PARAMS] = {};
	float m_flEncodedController[STUDIO_MAX_BONE_CTRLS] = {};
	bool m_bClientSideAnimation = false;
	bool m_bClientSideFrameReset = false;
	int m_nNewSequenceParity = 0;
	int m_nResetEventsParity = 0;
	uint8_t m_nMuzzleFlashParity = 0;
	EHANDLE m_hLightingOrigin;
	string_t m_iszLightingOrigin;
	uint32_t m_boneCacheHandle = 0;
	COutputEvent m_OnIgnite;

protected:
	// Names the surface a hitbox trace met: the studio surface, flagged as a hitbox, with its bone's material.
	static void SetHitboxSurface(const StudioHdr* header, const StudioHitboxSet* set, TraceResult& trace);

private:
	void MergeBonesFromParent(CBaseAnimating* parent, CBoneCache* parentCache, const Vector pos[], const Quaternion q[],
							  const QAngle& angles, const Vector& origin, Matrix3x4* boneToWorld);

	mutable const StudioHdr* m_pStudioHdr = nullptr;
	mutable int m_studioHdrModelIndex = -1;
	mutable Vector m_vecStepOrigin;
};

// The entity whose lighting origin a model borrows, optionally relative to a landmark.
class CInfoLightingRelative : public CBaseEntity
{
public:
	QV_CLASS(CInfoLightingRelative, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Sent with its landmark.
	void SetTransmit(TransmitCheck* info, bool always) override;
	void Activate() override;

	string_t m_strLightingLandmark;
	EHANDLE m_hLightingLandmark;
};

// Saves whether an inverse-kinematics state exists; a restored entity gets a fresh one.
ISaveRestoreOps* GetIKSaveRestoreOps();
