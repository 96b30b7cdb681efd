#pragma once
// The client's animated entity: the fields of "DT_BaseAnimating" arrive and are
// kept; bones are set up on demand (only the masks asked for, at most once per
// frame each), sequences fading out are blended under the current one, and
// attachments follow the bones. The server may hand the cycle to the client,
// which then advances it each frame itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/animation/c_modelropes.h"
#include "client/animation/bonemergecache.h"
#include "client/entry/c_baseentity.h"
#include "platform/engine/mouthinfo.h"
#include "shared/animation/bone_setup.h"

struct ModelDrawInfo;
struct StudioHdr;
struct StudioHitboxSet;
struct StudioEvent;
struct StudioSeqDesc;
struct BonesDoneBits;
struct Ray;
struct TraceResult;
class CIKState;
class CIKGoal;
class CBoneCache;
class C_BaseAnimating;
class IRagdoll;

// The pose a ragdoll left, each bone relative to its parent; the animation
// blends back from it over a short time.
struct RagdollInfo_t
{
	bool m_bActive = false;
	float m_flSaveTime = 0.0f;
	int m_nNumBones = 0;
	Vector m_rgBonePos[STUDIO_MAX_BONES];
	Quaternion m_rgBoneQuaternion[STUDIO_MAX_BONES];
};

// Which of the entity's cached bones may be read and written this frame.
struct CBoneAccess
{
	C_BaseAnimating* owner = nullptr;
	Matrix3x4* bones = nullptr;
	uint32_t readableBones = 0;
	uint32_t writableBones = 0;
};

// One sequence of the blend list; the list's last entry is the current sequence.
struct CSequenceTransition
{
	int m_nSequence = 0;
	float m_flWeight = 0.0f;
	float m_flPlaybackRate = 0.0f;
	float m_flCycle = 0.0f;
	float m_flAnimationTime = 0.0f;
	float m_flFadeOutTime = 0.0f;
};

// One frame of a blend list: the last entry follows the sequence; a new
// sequence (or the signal) starts another entry unless it snaps or interpolation
// is off, and older entries fade out by their fade-out time and leave.
void UpdateTransitionList(std::vector<CSequenceTransition>& list, const StudioHdr* header, int sequence, float cycle,
						  float playbackRate, float currentTime, bool newSequence, bool interpolate);

class C_BaseAnimating : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseAnimating);
	QV_RECV_TABLE_ACCESS(DT_ServerAnimationData);

	C_BaseAnimating();
	~C_BaseAnimating() override;

	C_BaseAnimating* GetBaseAnimating() override { return this; }
	bool NetworkClassDeclared() const override { return false; }
	const char* GetNetworkClassName() const override { return "C_BaseAnimating"; }
	// What prediction compares and carries of the animation: sequence, cycle, rate, skin, body,
	// controllers and the three parities.
	datadesc_t* GetPredictionDescMap() override;
	// Drops the inverse-kinematics context (its goals and locks), then the entity's latches.
	void ResetLatched() override;
	// The mouth record too.
	void Clear() override;
	bool ShouldInterpolate() override;
	bool Interpolate(float currentTime) override;
	void PreDataUpdate(DataUpdateKind updateType) override;
	void OnPreDataChanged(DataUpdateKind updateType) override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	// The studio header of the entity's model; null without a model or header.
	const StudioHdr* GetModelPtr() const;
	void OnNewModel() override;

	int GetSequence() const { return m_nSequence; }
	void SetSequence(int sequence);
	float GetCycle() const { return m_flCycle; }
	void SetCycle(float cycle);
	float GetPlaybackRate() const { return m_flPlaybackRate; }
	void SetPlaybackRate(float rate) { m_flPlaybackRate = rate; }
	float GetPoseParameter(int index) const
	{
		return index >= 0 && index < STUDIO_MAX_POSE_PARAMS ? m_flPoseParameter[index] : 0.0f;
	}
	void GetBoneControllers(float controllers[STUDIO_MAX_BONE_CTRLS]);
	// The pose parameters bone setup blends with (the model's count of them); 0 without a model.
	virtual int GetPoseParameters(float poseParameters[STUDIO_MAX_POSE_PARAMS]);
	void SetModelWidthScale(float scale) { m_flModelWidthScale = scale; }
	float SetPoseParameter(int index, float value);
	float SetBoneController(int index, float value);
	float GetEncodedController(int index) const
	{
		return index >= 0 && index < STUDIO_MAX_BONE_CTRLS ? m_flEncodedController[index] : 0.0f;
	}

	// --- questions about the model (attachments numbered from 1) ---
	int LookupAttachment(const char* name) const;
	int PickAttachmentContaining(const char* text) const;
	int LookupPoseParameter(const char* name) const;
	float SetPoseParameter(const char* name, float value);
	int LookupSequence(const char* label) const;
	int LookupActivity(const char* name) const;
	int SelectWeightedSequence(int activity) const;
	int FindTransitionSequence(int current, int goal, int* direction) const;
	const char* GetSequenceName(int sequence) const;
	const char* GetSequenceActivityName(int sequence) const;
	int GetSequenceActivity(int sequence) const;
	int GetSequenceFlags(int sequence) const;
	void SetBodygroup(int group, int choice);
	int GetBodygroup(int group) const;
	const char* GetBodygroupName(int group) const;
	int FindBodygroupByName(const char* name) const;
	int GetBodygroupCount() const;
	int GetBodygroupChoiceCount(int group) const;
	void SetHitboxSetByName(const char* name);
	const char* GetHitboxSetName() const;
	int GetHitboxSetCount() const;
	int GetBody() const override { return m_nBody; }
	int GetSkin() const { return m_nSkin; }
	void DoMuzzleFlash();
	// The short bright light of one muzzle flash at the first attachment.
	void CreateMuzzleFlashLight();
	// A flash at an attachment (from 1) the model has.
	void MuzzleFlashAtAttachment(int attachment, int type, bool firstPerson);

	// --- sequences and frames ---
	bool IsSequenceLooping(int sequence) const;
	float SequenceDuration(int sequence) const;
	float GetSequenceCycleRate(int sequence) const;
	float GetSequenceGroundSpeed(int sequence) const;
	// The length of the sequence's linear motion, and the motion itself (at the current pose).
	float GetSequenceMoveDist(int sequence) const;
	void GetSequenceLinearMotion(int sequence, Vector* motion) const;
	// The sequence again from its start, as a new sequence.
	void ResetSequenceInfo();
	// Moves the cycle on by the interval (0: the time since the last advance); answers the interval used.
	virtual float FrameAdvance(float interval);
	// The advance of an entity the server animates, capped at a fifth of a second.
	virtual void StudioFrameAdvance();
	virtual bool IsSequenceFinished() const { return m_bSequenceEnded != 0; }

	// --- client-side animation ---
	virtual void UpdateClientSideAnimation();
	virtual unsigned int ComputeClientSideAnimationFlags() { return 1; }
	bool IsClientSideAnimated() const { return m_bClientSideAnimation != 0; }
	void AddToClientSideAnimationList();
	// Switches client-side animation on, then joins the list.
	void UseClientSideAnimation();
	void RemoveFromClientSideAnimationList();
	int ClientSideAnimationListIndex() const { return m_nClientAnimListIndex; }
	virtual bool IsViewModel() const { return false; }

	// --- drawing ---
	// Only an entity interpolated this frame is drawn; one that follows another
	// with bone merge is drawn only when the followed entity drew something.
	int DrawModel(int flags) override;
	// Hands the model to the model renderer; what it returned.
	virtual int InternalDrawModel(int flags);
	// What the model renderer needs of the entity to draw its studio model as it stands now.
	void FillStudioRenderInfo(ModelDrawInfo& info, int flags);
	// The model's box widened by the sequence's; a follower's is its parent's.
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	// The same box; the header it was measured with, null for a ragdoll or an entity without a
	// model (a layered model widens the box by its layers' sequences in that header).
	const StudioHdr* AnimatedRenderBounds(Vector& mins, Vector& maxs);
	// With "vcollide_wireframe", a model of one collision solid shows it.
	void DrawCollisionWireframe();
	// A texture that follows the animation unless the model cannot move its
	// bones (no sequences, pose parameters, bone controllers or IK chains).
	ShadowKind GetShadowCastType() override;

	// --- bones ---
	// Bones for the mask at the current time; copied into the array when one is
	// given and it holds every bone. False without a model or sequence.
	bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) override;
	bool SetupBonesAtTime(Matrix3x4* boneToWorld, float time);
	// As SetupBonesAtTime, computed afresh, and left in the cache for that time: the
	// starting bones of a ragdoll made from this entity (an NPC starts from its death pose).
	virtual bool SetupBonesAtTimeFresh(Matrix3x4* boneToWorld, float time);
	// The entity's own cache counts as stale until bones are set up again.
	void InvalidateBoneCache();
	const CBoneAccess& BoneAccess() const { return m_BoneAccess; }
	const Matrix3x4* CachedBones() const { return m_CachedBones.empty() ? nullptr : m_CachedBones.data(); }
	// The cache a derived class's own transformations write into; null before the model is known.
	Matrix3x4* WritableCachedBones() { return m_CachedBones.empty() ? nullptr : m_CachedBones.data(); }
	int CachedBoneCount() const { return static_cast<int>(m_CachedBones.size()); }
	int FrameBoneMask() const { return m_nFrameBoneMask; }

	virtual void StandardBlendingRules(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime,
									   int boneMask);
	virtual void AccumulateLayers(const StudioHdr* /*header*/, Vector* /*pos*/, Quaternion* /*q*/,
								  const float* /*poseParameters*/, float /*currentTime*/, int /*boneMask*/)
	{
	}
	virtual void BuildTransformations(const StudioHdr* header, Vector pos[], Quaternion q[],
									  const Matrix3x4& rootTransform, int boneMask, BonesDoneBits& computed);
	virtual void ApplyBoneMatrixTransform(Matrix3x4& transform);
	const std::vector<CSequenceTransition>& SequenceTransitions() const { return m_SequenceTransitions; }
	// The inverse-kinematics context of the bones being set up; null for a model without chains.
	CIKState* IKContext() const { return m_pIKContext.get(); }
	// A class that knows where some of its targets belong (sent by the server) puts them there,
	// between the targets' update and the search for what they lock onto.
	virtual void UpdateIKLocks(float /*currentTime*/) {}
	// Ground targets find the ground under them, attachment targets the nearest matching attachment
	// of another model; the heights the feet found go to the input system with the next command.
	virtual void CalculateIKLocks(float currentTime);
	// The target takes the closest attachment of its name on another model within its radius; it
	// fails without one.
	void LockOntoNearestAttachment(CIKGoal& goal);

	// The pose a ragdoll left, which the animation blends back from; null for none.
	RagdollInfo_t* SavedRagdollPose() { return m_pSavedRagdollPose.get(); }
	// Copies the pose into the record, made when there is none; without memory, nothing is saved.
	void SetSavedRagdollPose(const RagdollInfo_t& pose);

	// --- ragdolls (c_baseanimating_ragdoll.cpp) ---
	// The entity that shows this one as a ragdoll: a new client ragdoll when copy is set, else this
	// entity itself; none without a model, with a ragdoll, or once one was built for it.
	C_BaseAnimating* BecomeRagdollOnClient(bool copy);
	// Lets the ragdoll go and takes back the bounds the entity had before it.
	void DropRagdoll();
	// The entity stands where the ragdoll lies, unturned, with the ragdoll's bounds.
	void FollowRagdollPhysics();
	// Shown as a ragdoll: it has one and the render effect asks for one.
	bool IsRagdoll() const { return m_pRagdoll && m_nRenderFX == kDrawFxRagdoll; }
	IRagdoll* GetRagdoll() const { return m_pRagdoll; }
	bool IsRagdollBuilt() const { return m_bRagdollBuilt != 0; }
	// What shows this entity as a ragdoll: its client copy, itself, or none.
	C_BaseEntity* GetRagdollShown() const;
	// While its ragdoll is active the entity is filed with the bodies shots and blasts push.
	int GetPartitionCategory() override { return m_pRagdoll ? 2 : C_BaseEntity::GetPartitionCategory(); }
	void VPhysicsUpdate(IPhysicsObject* object) override;
	int VPhysicsGetObjectList(IPhysicsObject** list, int size) override;
	void UpdateOnRemove() override;
	// A jump (no interpolation) restarts the histories before the entity simulates.
	bool Simulate() override;
	// The simulation, then a ragdoll the render effect no longer asks for goes.
	bool FrameSimulate() override;

	// Keeps bones (bone-to-world, count of them) relative to their parents, or to root for a
	// bone without one, as the pose the animation blends back from.
	void StoreRagdollStartPose(int boneCount, const Matrix3x4& root, const Matrix3x4* bones);
	// The pose another ragdoll entity shows now, all its bones set up, relative to this entity.
	void CaptureRagdollPoseFrom(C_BaseAnimating* ragdoll);
	// The kept pose, when asked to keep one and one is kept.
	bool ReadRagdollStartPose(Vector* positions, Quaternion* rotations);
	// A ragdoll made for this entity keeps the pose it started from.
	bool m_bStoreRagdollPose = false;
	// "vcollide_wireframe": ragdolls show their elements' collision models.
	static bool CollisionWireframeWanted();

	// --- hitboxes, of the set "m_nHitboxSet" names ---
	// Rays against the hitboxes when the solid flags ask for a custom test; true when it answered.
	bool TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	// Traces a ray against the hitboxes; false for a swept box or a model without hitboxes.
	bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	bool GetHitboxWorldBounds(Vector& mins, Vector& maxs);
	bool GetHitboxLocalBounds(Vector& mins, Vector& maxs);
	void DrawHitboxOverlays(float duration, bool singleColour);
	// The bone's matrix of a recent frame (the entity's own transform when it is not held).
	bool GetCachedBoneMatrix(int bone, Matrix3x4& out);
	// Its origin and angles.
	bool GetCachedBoneOrigin(int bone, Vector& origin, QAngle& angles);
	// The bone-to-world matrix of every bone the current hitbox set uses (out, indexed by bone, null
	// for a bone not placed); false without a model or without hitboxes in the set.
	bool HitboxToWorldTransforms(Matrix3x4* out[STUDIO_MAX_BONES]);
	const StudioHitboxSet* GetCurrentHitboxSet() const { return CurrentHitboxSet(); }
	// The world centre of hitbox NUMBER (counted from 1) of the current set; false when the set has no such box or
	// the bones cannot be set up.
	bool GetHitboxWorldCentre(int number, Vector& centre);

	// --- following another animated entity ---
	// Where a following entity stands: on the shared bones of the followed model when it has them.
	void GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles) override;
	CMergedBoneCache& BoneMerge() { return m_BoneMerge; }

	// --- attachments, numbered from 1 ---
	bool CalcAttachments();
	bool GetAttachment(int number, Vector& origin, QAngle& angles) override;
	bool GetAttachmentMatrix(int number, Matrix3x4& matrix);
	// The attachment in the entity's own frame.
	bool GetAttachmentInEntitySpace(int number, Matrix3x4& matrix);
	bool GetAttachmentInEntitySpace(int number, Vector& origin, QAngle& angles);
	virtual void OnAttachmentComputed(int /*attachment*/, const Vector& /*origin*/, const QAngle& /*angles*/) {}

	// --- animation events (c_baseanimating_events.cpp) ---
	// Coming back into the server's updates, the event cursors start from where the entity is
	// now: what changed while it was away fires nothing.
	void NotifyShouldTransmit(TransmitChange state) override;
	// Fires the client-side events the cycle passed since the last frame; once a drawn frame.
	virtual void FireAnimationEvents();
	// One event: sounds, footsteps and effects at attachments; numbers it does not know do nothing.
	virtual void FireEvent(const Vector& origin, const QAngle& angles, int event, const char* options);
	// Events the client fires itself: numbers from 5000, or named ones of a client type.
	static bool IsClientEvent(const StudioEvent* event);
	// Fires the sequence's client events with a cycle above after and not above upTo.
	void FireClientEventsBetween(const StudioSeqDesc* sequence, float after, float upTo);
	// "TYPE ATTACHMENT": a flash of that type (COMBINE, SMG1, PISTOL, SHOTGUN, 357, RPG, else 0)
	// following the named attachment; false when the model has no such attachment.
	bool ParseMuzzleFlashType(const char* options, bool firstPerson);
	int GetEyesAttachment() const { return m_nEyesAttachment; }
	// What the model's "Cables" key text asked for, rebuilt with each new model; a client rope
	// hangs for each while the model stays.
	const std::vector<CModelRope>& ModelRopes() const { return m_ModelRopes; }
	const std::vector<CHandleBase>& ModelRopeEntities() const { return m_ModelRopeEntities; }
	CMouthInfo* GetMouth() override { return &m_mouth; }
	// An NPC with inverse kinematics sounds from the middle of its model, not its feet.
	bool GetSoundSpatialization(SoundSpatialization& info) override;
	// Opens the pose parameter "mouth" by the mouth's envelope; the history keeps it there.
	virtual void ControlMouth(const StudioHdr* header);

protected:
	int m_nForceBone = 0;
	Vector m_vecForce;
	int m_nSkin = 0;
	int m_nBody = 0;
	int m_nHitboxSet = 0;
	float m_flModelWidthScale = 1.0f;
	float m_flPoseParameter[STUDIO_MAX_POSE_PARAMS] = {};
	float m_flPlaybackRate = 1.0f;
	float m_flEncodedController[STUDIO_MAX_BONE_CTRLS] = {};
	int m_nNewSequenceParity = 0;
	int m_nResetEventsParity = 0;
	uint8_t m_nMuzzleFlashParity = 0;
	CHandleBase m_hLightingOrigin;
	uint8_t m_bClientSideAnimation = 0;
	uint8_t m_bClientSideFrameReset = 0;
	// The sequence, the cycle and the ragdoll the entity is shown as (owned) side by side: the
	// interpolation, the simulation, the render box and the draw of every animated entity read
	// them together, and each on a cache line of its own would be a miss per entity each time.
	int m_nSequence = 0;
	float m_flCycle = 0.0f;
	IRagdoll* m_pRagdoll = nullptr;

private:
	// Whether the sequence loops, for the cycle's history: kept with the header and sequence it
	// was read for, since every frame's interpolation asks again (beside the cycle it is for).
	const StudioHdr* m_pLoopingHeader = nullptr;
	int m_nLoopingSequence = 0;
	bool m_bSequenceLoops = false;
	// The model's box widened by its sequence's, kept for the rest of the frame it was made in
	// for the same model, header and sequence: the leaf system, the shadow, the distance fade and
	// the layers each ask for it, several times a frame (after the sequence and the ragdoll, which
	// every ask reads too).
	struct RenderBoxMemo
	{
		int frame = -1;
		const void* info = nullptr;
		const model_t* model = nullptr;
		const StudioHdr* header = nullptr;
		int sequence = 0;
		Vector mins, maxs, seqMins, seqMaxs;
	};
	RenderBoxMemo m_RenderBoxMemo;

protected:

	int m_nLastNewSequenceParity = -1;
	int m_nLastResetEventsParity = -1;
	int m_nPrevSequence = -1;
	// The sequence to play again once a ragdoll that took the entity over is gone; -1 none.
	int m_nSequenceToRestore = -1;
	// The model the last data change saw, so the next one can tell a new model.
	const model_t* m_pDataChangedModel = nullptr;
	float m_flCycleBeforeUpdate = 0.0f;
	int m_nSequenceBeforeUpdate = 0;
	uint8_t m_bLastFrameResetState = 0;
	float m_flSequenceGroundSpeed = 0.0f;
	uint8_t m_bSequenceEnded = 0;
	float m_flLastEventCheckTime = 0.0f;
	int m_nLastMuzzleFlashParity = 0;
	int m_nEventsSequence = -1;		 // the sequence whose events were last fired
	float m_flLastEventCycle = 0.0f; // events up to and including this cycle have fired
	CInterpolatedVarArray<float, STUDIO_MAX_BONE_CTRLS> m_iv_flEncodedController;
	CInterpolatedVarArray<float, STUDIO_MAX_POSE_PARAMS> m_iv_flPoseParameter;
	// The two histories' own per-element loop flags: a set flag wraps that element round.
	uint8_t* const m_bControllerLoops = m_iv_flEncodedController.ElementFlags();
	uint8_t* const m_bPoseParameterLoops = m_iv_flPoseParameter.ElementFlags();
	CInterpolatedVar<float> m_iv_flCycle{"C_BaseAnimating::m_iv_flCycle"};

	// Whether one was ever built for the entity (the ragdoll itself is kept beside the cycle).
	uint8_t m_bRagdollBuilt = 0;
	CHandleBase m_hRagdollCopy;
	// The world bounds when the ragdoll was made, given back when it goes.
	Vector m_vecRagdollStartMins;
	Vector m_vecRagdollStartMaxs;

	// The render effect turning to or from the ragdoll one.
	void UpdateRagdollTransition();

private:
	friend class CMergedBoneCache;
	struct Attachment
	{
		Vector origin;
		QAngle angles;
	};
	void ReportBoneAccess();
	void ComputeBones(const StudioHdr* header, int bonesToCompute, const Matrix3x4& rootTransform, float currentTime);
	void UpdateSequenceTransitions(const StudioHdr* header, float currentTime);
	void MaintainSequenceTransitions(const StudioHdr* header, const float poseParameters[], Vector pos[],
									 Quaternion q[], int boneMask, float currentTime);
	void BlendFromRagdollPose(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime);
	void SetupAttachments(const StudioHdr* header);
	void UpdateRelevantClientSideAnimationFlags();
	const StudioHitboxSet* CurrentHitboxSet() const;
	// The hitbox bones of a recent frame, set up again when too old.
	CBoneCache* GetBoneCache();
	bool HitboxBounds(bool worldSpace, Vector& mins, Vector& maxs);

	std::vector<Matrix3x4> m_CachedBones;
	CBoneAccess m_BoneAccess;
	int m_nBoneCacheFrame = -1;
	uint32_t m_nPrevFrameBoneMask = 0;
	uint32_t m_nFrameBoneMask = 0;
	std::unique_ptr<CIKState> m_pIKContext;
	std::vector<Attachment> m_Attachments;
	std::vector<CSequenceTransition> m_SequenceTransitions;
	std::unique_ptr<RagdollInfo_t> m_pSavedRagdollPose;
	int m_nEyesAttachment = 0;
	// The pose parameter "mouth" of the header asked about last: every bone set-up asks,
	// and a name search per set-up is the same answer again for the same model.
	const StudioHdr* m_pMouthHeader = nullptr;
	int m_nMouthPoseParameter = -1;
	int MouthPoseParameter(const StudioHdr* header);
	// The box's rare paths apart, so the kept answer is read without their registers saved.
	void RefreshRenderBox(const model_t* model, const StudioHdr* header, int frame);
	void FollowParentRenderBounds(Vector& mins, Vector& maxs);
	bool SequenceLoops(const StudioHdr* header, int sequence);
	std::vector<CModelRope> m_ModelRopes;
	std::vector<CHandleBase> m_ModelRopeEntities;
	void ReleaseModelRopes();
	// The ropes the model's "Cables" keys hang from it, made anew.
	void RebuildModelRopes();
	CMouthInfo m_mouth;
	float m_flLastBoneAccessReport = -1.0f;
	int m_nClientAnimListIndex = -1;
	uint32_t m_hBoneCacheEntry = 0;
	CMergedBoneCache m_BoneMerge{this};
};
