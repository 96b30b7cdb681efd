// The animated entity's data, model binding, sequence choice and reset,
// advancing the cycle, timing and movement, pose parameters, controllers,
// body groups, skins and hitbox sets.
#include "server/animation/baseanimating.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "shared/physics/entity_links.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/studio_queries.h"

// Sequence messages need this variable and the entity's own overlay bit, so switching it on prints
// only for entities that are marked.
ConVar ai_sequence_debug("ai_sequence_debug", "0");

// A field that is not listed here is not restored through this table. m_flEstIkFloor is one of
// these, so OnRestore works it out again from the origin.
DATA_BEGIN(CBaseAnimating)
DATA_FIELD(m_flGroundSpeed, FIELD_FLOAT)
DATA_FIELD(m_flLastEventCheck, FIELD_TIME)
DATA_INPUT(m_nSkin, FIELD_INTEGER, "skin")
DATA_KEYFIELD(m_nBody, FIELD_INTEGER, "body")
DATA_INPUT_ONLY(m_nBody, FIELD_INTEGER, "SetBodyGroup")
DATA_KEYFIELD(m_nHitboxSet, FIELD_INTEGER, "hitboxset")
DATA_FIELD(m_flModelWidthScale, FIELD_FLOAT)
DATA_KEYFIELD(m_flPlaybackRate, FIELD_FLOAT, "playbackrate")
DATA_CUSTOM_FIELD(m_pIk, GetIKSaveRestoreOps())
DATA_FIELD(m_iIKCounter, FIELD_INTEGER)
DATA_FIELD(m_bSequenceFinished, FIELD_BOOLEAN)
DATA_FIELD(m_bSequenceLoops, FIELD_BOOLEAN)
DATA_FIELD(m_flDissolveStartTime, FIELD_TIME)
DATA_KEYFIELD(m_flCycle, FIELD_FLOAT, "cycle")
DATA_KEYFIELD(m_nSequence, FIELD_INTEGER, "sequence")
DATA_AUTO_ARRAY(m_flPoseParameter, FIELD_FLOAT)
DATA_AUTO_ARRAY(m_flEncodedController, FIELD_FLOAT)
DATA_FIELD(m_bClientSideAnimation, FIELD_BOOLEAN)
DATA_FIELD(m_bClientSideFrameReset, FIELD_BOOLEAN)
DATA_FIELD(m_nNewSequenceParity, FIELD_INTEGER)
DATA_FIELD(m_nResetEventsParity, FIELD_INTEGER)
DATA_FIELD(m_nMuzzleFlashParity, FIELD_CHARACTER)
DATA_FIELD(m_hLightingOrigin, FIELD_EHANDLE)
DATA_KEYFIELD(m_iszLightingOrigin, FIELD_STRING, "LightingOriginHack")
DATA_OUTPUT(m_OnIgnite, "OnIgnite")
DATA_INPUTFUNC(FIELD_VOID, "Ignite", InputIgnite)
DATA_INPUTFUNC(FIELD_STRING, "SetLightingOriginHack", InputSetLightingOriginHack)
DATA_END()

namespace
{
const int kModelTypeStudio = 3;
const int kDebugSequence = 0x1000;
const int kDebugText = 0x1;

} // namespace

// Both times start at the present, so the first advance measures from the entity's creation and
// not from time zero.
CBaseAnimating::CBaseAnimating()
{
	m_flEstIkFloor = GetAbsOrigin().z;
	m_flAnimTime = m_flPrevAnimTime = Now();
}

// The entity owns both: the bone cache through a handle and the IK state through a plain pointer.
CBaseAnimating::~CBaseAnimating()
{
	BoneCache_Destroy(m_boneCacheHandle);
	delete m_pIk;
}

// --- model ---------------------------------------------------------------------------------------------

const StudioHdr* CBaseAnimating::GetStudioHeader() const
{
	// The header is looked up again only when the model index differs from the remembered one. The
	// index is stored before the lookup, so a null result for a missing or non-studio model is
	// remembered too.
	int index = GetModelIndex();
	if (index != m_studioHdrModelIndex)
	{
		m_studioHdrModelIndex = index;
		m_pStudioHdr = nullptr;
		const model_t* model = modelinfo ? modelinfo->GetModel(index) : nullptr;
		if (model && modelinfo->GetModelType(model) == kModelTypeStudio)
			m_pStudioHdr = modelinfo->GetStudiomodel(model);
	}
	return m_pStudioHdr;
}

void CBaseAnimating::SetModel(const char* modelName)
{
	if (modelName && modelName[0] && modelinfo)
	{
		const model_t* model = modelinfo->GetModel(modelinfo->GetModelIndex(modelName));
		// A model that is not found counts as a studio model here, so the message appears only for
		// an existing model of another type. It is only a message: the model is set in either
		// case.
		int type = model ? modelinfo->GetModelType(model) : kModelTypeStudio;
		if (type != kModelTypeStudio)
			Msg("Setting CBaseAnimating to non-studio model %s  (type:%i)\n", modelName, type);
	}
	// The cached bones belong to the old model. Clearing the handle keeps the destructor from
	// passing the destroyed cache's handle on again.
	BoneCache_Destroy(m_boneCacheHandle);
	m_boneCacheHandle = 0;
	UTIL_SetModel(this, modelName);
	// Forces a fresh header lookup even if the model index comes out the same. It has to precede
	// InitBoneControllers, which reads the new model's ranges through that header.
	m_studioHdrModelIndex = -1;
	InitBoneControllers();
}

bool CBaseAnimating::KeyValue(const char* keyName, const char* value)
{
	// A cycle or rate that is not a number would never wrap nor finish: it is not taken.
	if (Q_strcasecmp(keyName, "cycle") == 0 || Q_strcasecmp(keyName, "playbackrate") == 0)
	{
		// atof gives 0 for text that is no number at all, so "abc" passes as 0; it is spellings
		// such as "nan" and "inf" that are refused.
		float number = static_cast<float>(atof(value ? value : ""));
		if (!std::isfinite(number))
		{
			DevWarning("%s: key \"%s\" is not a finite number (\"%s\"); ignored\n", GetDebugName(), keyName,
					   value ? value : "");
			// Reports the key as handled, so the value never reaches the base class, which would
			// store it.
			return true;
		}
	}
	return BaseClass::KeyValue(keyName, value);
}

void CBaseAnimating::OnRestore()
{
	BaseClass::OnRestore();
	// The model may now have fewer sequences than when the game was saved. The value -1 is kept,
	// since ResetSequenceInfo turns it into 0, and without a model the number cannot be checked.
	if (m_nSequence != -1 && GetStudioHeader() && !IsValidSequence(m_nSequence))
		NetworkSet(m_nSequence, 0);
	m_flEstIkFloor = GetLocalOrigin().z;
}

// --- sequences -----------------------------------------------------------------------------------------

int CBaseAnimating::LookupSequence(const char* label) { return StudioHdr_LookupSequence(GetStudioHeader(), label); }

// The playing sequence goes along as the current one; SelectWeightedSequenceFrom lets the caller
// name another. The leading :: is needed because the member of the same name would otherwise hide
// the free function.
int CBaseAnimating::SelectWeightedSequence(int activity)
{
	return ::SelectWeightedSequence(GetStudioHeader(), activity, m_nSequence);
}

int CBaseAnimating::SelectWeightedSequenceFrom(int activity, int current)
{
	return ::SelectWeightedSequence(GetStudioHeader(), activity, current);
}

int CBaseAnimating::SelectHeaviestSequence(int activity)
{
	return StudioHdr_SelectHeaviestSequence(GetStudioHeader(), activity);
}

int CBaseAnimating::LookupActivity(const char* name) { return StudioHdr_LookupActivity(GetStudioHeader(), name); }

int CBaseAnimating::FindTransitionSequence(int current, int goal, int* direction)
{
	return StudioHdr_FindTransitionSequence(GetStudioHeader(), current, goal, direction);
}

int CBaseAnimating::FindTransitionSequence(int current, int goal)
{
	// This overload cannot tell its caller about a direction, so a transition that would have to
	// play in any direction but 1 is answered with -1.
	int direction = 1;
	int sequence = StudioHdr_FindTransitionSequence(GetStudioHeader(), current, goal, &direction);
	return direction == 1 ? sequence : -1;
}

int CBaseAnimating::GetEntryNode(int sequence) { return StudioHeader_SequenceEntryNode(GetStudioHeader(), sequence); }
int CBaseAnimating::GetExitNode(int sequence) { return StudioHeader_SequenceExitNode(GetStudioHeader(), sequence); }

int CBaseAnimating::GetSequenceActivity(int sequence)
{
	if (sequence == -1 || !GetStudioHeader())
		return -1;
	return StudioHdr_GetSequenceActivity(GetStudioHeader(), sequence);
}

namespace
{
// The model's text of a sequence, or what stands for it without one.
const char* SequenceText(const StudioHdr* header, int sequence, const char* (*text)(const StudioHdr*, int))
{
	// The sequence is tested before the model, so -1 reads "Not Found!" even on an entity that has
	// no model.
	if (sequence == -1)
		return "Not Found!";
	return header ? text(header, sequence) : "No model!";
}
} // namespace

const char* CBaseAnimating::GetSequenceName(int sequence)
{
	return SequenceText(GetStudioHeader(), sequence, ::GetSequenceName);
}

const char* CBaseAnimating::GetSequenceActivityName(int sequence)
{
	return SequenceText(GetStudioHeader(), sequence, ::GetSequenceActivityName);
}

bool CBaseAnimating::ExtractBbox(int sequence, Vector& mins, Vector& maxs)
{
	return StudioHdr_ExtractBbox(GetStudioHeader(), sequence, mins, maxs);
}

// Returns a new block that the caller owns and releases with deleteThis, or null when the sequence
// has no text or the text does not parse.
KeyValues* CBaseAnimating::GetSequenceKeyValues(int sequence)
{
	int size = 0;
	const char* text = StudioHdr_SequenceKeyValues(GetStudioHeader(), sequence, &size);
	if (!text)
		return nullptr;
	// The model gives the text's size, not a terminator: the reader gets a terminated copy.
	std::string copy(text, static_cast<size_t>(size));
	KeyValues* block = new KeyValues("");
	if (block->LoadFromBuffer(StudioHeader_ModelName(GetStudioHeader()), copy.c_str()))
		return block;
	// Nobody else holds the block after a failed parse, so it is released here.
	block->deleteThis();
	return nullptr;
}

void CBaseAnimating::ResetActivityIndexes() { StudioHdr_ResetActivityIndexes(GetStudioHeader()); }
void CBaseAnimating::ResetEventIndexes() { StudioHdr_ResetEventIndexes(GetStudioHeader()); }

bool CBaseAnimating::IsValidSequence(int sequence)
{
	return GetStudioHeader() && sequence >= 0 && sequence < StudioHeader_SequenceCount(GetStudioHeader());
}

int CBaseAnimating::GetSequenceFlags(int sequence) { return StudioHdr_GetSequenceFlags(GetStudioHeader(), sequence); }

// Switches to a sequence and refreshes what is remembered about it. Until ResetSequenceInfo runs,
// m_bSequenceLoops still describes the outgoing sequence, and both tests below rely on that.
void CBaseAnimating::ResetSequence(int sequence)
{
	if (ai_sequence_debug.GetBool() && (m_debugOverlays & kDebugSequence))
		DevMsg("ResetSequence : %s: %s -> %s\n", m_iClassname ? GetClassname() : "", GetSequenceName(m_nSequence),
			   GetSequenceName(sequence));
	// Leaving a looping sequence keeps the cycle: a loop left at 0.4 makes the next sequence start
	// at 0.4. After a sequence that does not loop, the next one starts at 0.
	if (!m_bSequenceLoops)
		SetCycle(0.0f);
	// Has to be worked out before SetSequence overwrites the old number.
	bool changed = sequence != m_nSequence;
	SetSequence(sequence);
	// Restarting the looping sequence that already plays changes nothing.
	if (changed || !m_bSequenceLoops)
		ResetSequenceInfo();
}

// Takes loop flag and ground speed from the model for the current sequence and puts the playback
// state back to its start. The cycle is left alone; ResetSequence decides about that.
void CBaseAnimating::ResetSequenceInfo()
{
	if (m_nSequence == -1)
		SetSequence(0);
	m_flGroundSpeed = SequenceGroundSpeed(m_nSequence);
	m_bSequenceLoops = (GetSequenceFlags(m_nSequence) & studio::kSeqLooping) != 0;
	SetPlaybackRate(1.0f);
	m_bSequenceFinished = false;
	m_flLastEventCheck = 0.0f;
	// The counters run from 0 to 7 and wrap, 7 being followed by 0, so a reader should compare for
	// "different", not "greater". They change even when the same sequence restarts, which the
	// sequence number alone would not show.
	NetworkSet(m_nNewSequenceParity, (m_nNewSequenceParity + 1) & 7);
	NetworkSet(m_nResetEventsParity, (m_nResetEventsParity + 1) & 7);
	if (const StudioHdr* header = GetStudioHeader())
		StudioHdr_IndexSequenceEvents(StudioHeader_GetSequenceDesc(header, m_nSequence));
}

void CBaseAnimating::SetSequence(int sequence) { NetworkSet(m_nSequence, sequence); }
void CBaseAnimating::SetCycle(float cycle) { NetworkSet(m_flCycle, cycle); }
void CBaseAnimating::SetPlaybackRate(float rate) { NetworkSet(m_flPlaybackRate, rate); }

// --- advancing -----------------------------------------------------------------------------------------

bool CBaseAnimating::IsSequenceFinished() { return m_bSequenceFinished; }

// Moves the animation on by the time since the last advance. The width scale is updated first, so
// it keeps changing even when the step is too short to move the cycle.
void CBaseAnimating::StudioFrameAdvance()
{
	UpdateModelWidthScale();
	if (m_flPrevAnimTime == 0.0f)
		m_flPrevAnimTime = m_flAnimTime;
	float interval = Now() - m_flAnimTime;
	// A longer gap counts as 0.2 seconds. After 1.5 seconds without an advance, the animation
	// moves by 0.2 and the other 1.3 are dropped, because m_flAnimTime still jumps to now.
	interval = interval > 0.2f ? 0.2f : (interval < 0.0f ? 0.0f : interval);
	// Returning before m_flAnimTime is touched loses nothing: very short steps add up until they
	// exceed a millisecond.
	if (interval <= 0.001f)
		return;
	// The old time has to be saved before it is overwritten; ElapsedAnimTime reads the difference
	// as the length of the last step.
	m_flPrevAnimTime = m_flAnimTime;
	NetworkSet(m_flAnimTime, Now());
	// Seconds times rate times cycles per second: 0.1 seconds at rate 1 in a two-second sequence
	// moves the cycle by 0.05.
	AdvanceCycle(interval * m_flPlaybackRate * SequenceCycleRate(m_nSequence));
	if (ai_sequence_debug.GetBool() && (m_debugOverlays & kDebugSequence))
		Msg("%5.2f : %s : %s : %5.3f\n", Now(), m_iClassname ? GetClassname() : "", GetSequenceName(m_nSequence),
			m_flCycle);
}

// Adds a step measured in cycles, not seconds, then wraps or stops at the ends and marks the
// sequence as finished where that applies.
void CBaseAnimating::AdvanceCycle(float delta)
{
	float cycle = m_flCycle + delta;
	if (cycle < 0.0f || cycle >= 1.0f)
	{
		// Removing the whole part handles several rounds in one step: 2.25 becomes 0.25. A
		// sequence that does not loop stops at 0 or at kLastCycle instead.
		if (m_bSequenceLoops)
			cycle -= std::trunc(cycle);
		else
			cycle = cycle < 0.0f ? 0.0f : kLastCycle;
		// Looping sequences are marked too when they pass an end. The mark stays until
		// ResetSequenceInfo clears it.
		m_bSequenceFinished = true;
	}
	else if (cycle > LastVisibleCycle(m_nSequence))
	{
		// A sequence that does not loop counts as finished once its fade-out begins, although its
		// cycle runs on towards the end.
		m_bSequenceFinished = true;
	}
	SetCycle(cycle);
	// Worked out again at each step because the pose parameters feed into both duration and
	// distance and may have changed.
	float duration = SequenceDuration(m_nSequence);
	m_flGroundSpeed = duration > 0.0f ? SequenceMoveDistance(m_nSequence) / duration : 0.0f;
	InvalidatePhysicsRecursive(0x8);
	if (CBoneCache* cache = BoneCache_Lookup(m_boneCacheHandle))
		if (!cache->IsFresh(Now(), 0.0f))
			cache->Invalidate();
}

void CBaseAnimating::AdvanceCycleManually(float delta)
{
	NetworkSet(m_flAnimTime, Now());
	m_flPrevAnimTime = m_flAnimTime - delta;
	AdvanceCycle(delta);
}

// Gives the cycle at which the fade-out begins. AdvanceCycle compares with "greater than" and only
// for cycles below 1, so an answer of 1.0 means there is no early finish.
float CBaseAnimating::LastVisibleCycle(int sequence)
{
	if (!GetStudioHeader())
	{
		DevWarning(2, "CBaseAnimating::LastVisibleCycle( %d ) NULL pstudiohdr on %s!\n", sequence,
				   m_iClassname ? GetClassname() : "");
		return 1.0f;
	}
	if (GetSequenceFlags(sequence) & studio::kSeqLooping)
		return 1.0f;
	// A model without that sequence (or without any) has nothing to fade out.
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(GetStudioHeader(), sequence);
	if (!desc)
		return 1.0f;
	// At rate 1, a fade-out of 0.2 seconds in a two-second sequence gives 1 - 0.2 * 0.5 = 0.9. A
	// faster rate moves the point earlier.
	return 1.0f - m_flPlaybackRate * StudioSeq_FadeOutTime(desc) * SequenceCycleRate(sequence);
}

float CBaseAnimating::ElapsedAnimTime()
{
	float now = Now();
	// Once the animation has been advanced to the present, the time since then is zero, so the
	// length of the last step is given: after a step from 10.0 to 10.1 the answer is 0.1.
	float elapsed = m_flAnimTime < now ? now - m_flAnimTime : m_flAnimTime - m_flPrevAnimTime;
	return elapsed < 0.0f ? 0.0f : (elapsed > 0.2f ? 0.2f : elapsed);
}

// --- timing and movement -------------------------------------------------------------------------------

float CBaseAnimating::SequenceDuration(int sequence)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
	{
		DevWarning(2, "CBaseAnimating::SequenceDuration( %d ) NULL pstudiohdr on %s!\n", sequence,
				   m_iClassname ? GetClassname() : "");
		// A short positive duration, so callers that divide by it still get a usable number.
		return 0.1f;
	}
	if (sequence < 0 || sequence >= StudioHeader_SequenceCount(header))
	{
		DevWarning(2, "CBaseAnimating::SequenceDuration( %d ) out of range\n", sequence);
		return 0.1f;
	}
	return StudioHdr_SequenceDuration(header, sequence, m_flPoseParameter);
}

float CBaseAnimating::SequenceCycleRate(int sequence)
{
	float duration = SequenceDuration(sequence);
	// A duration of zero is given 10 cycles per second, the same rate that the 0.1 second fallback
	// of SequenceDuration leads to.
	return duration > 0.0f ? 1.0f / duration : 10.0f;
}

void CBaseAnimating::SequenceLinearMotion(int sequence, Vector* out)
{
	GetSequenceLinearMotion(GetStudioHeader(), sequence, m_flPoseParameter, out);
}

float CBaseAnimating::SequenceMoveDistance(int sequence)
{
	Vector motion;
	SequenceLinearMotion(sequence, &motion);
	return motion.Length();
}

float CBaseAnimating::SequenceGroundSpeed(int sequence)
{
	float duration = SequenceDuration(sequence);
	return duration > 0.0f ? SequenceMoveDistance(sequence) / duration : 0.0f;
}

// The answer 99999 means the sequence has no motion and therefore no direction; test for it before
// using the result as an angle.
float CBaseAnimating::SequenceMoveYaw(int sequence)
{
	Vector motion;
	SequenceLinearMotion(sequence, &motion);
	return motion.Length() > 0.0f ? UTIL_VecToYaw(motion) : 99999.0f;
}

float CBaseAnimating::GetIdealSpeed() const { return m_flGroundSpeed; }
// The added 50 leaves some acceleration even when the ground speed is 0.
float CBaseAnimating::GetIdealAccel() const { return GetIdealSpeed() + 50.0f; }

Vector CBaseAnimating::GetGroundMotionVelocity()
{
	if (!GetStudioHeader())
		return Vector(0, 0, 0);
	// The sequence's direction is relative to the entity, so its yaw is added before the change
	// from degrees to radians. A move yaw of 90 on an entity facing 90 gives 180: the velocity
	// points along negative x.
	float yaw = (SequenceMoveYaw(m_nSequence) + GetLocalAngles().y) * 0.017453292f;
	return Vector(std::cos(yaw) * m_flGroundSpeed, std::sin(yaw) * m_flGroundSpeed, 0.0f);
}

float CBaseAnimating::InstantaneousSpeed(float interval)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return 0.0f;
	// Looks ahead to the cycle that would be reached after the interval, without changing
	// m_flCycle.
	float cycle = m_flCycle + m_flPlaybackRate * interval * SequenceCycleRate(m_nSequence);
	Vector velocity;
	StudioHdr_SequenceVelocity(header, m_nSequence, cycle, m_flPoseParameter, velocity);
	// The velocity is scaled by the playback rate. Taking the length drops the sign, so playing
	// backwards still gives a positive speed.
	return (velocity * m_flPlaybackRate).Length();
}

// Speed at cycle 0, for the current pose parameters. Unlike InstantaneousSpeed, neither this nor
// SequenceExitSpeed, which reads cycle 1, takes the playback rate into account.
float CBaseAnimating::SequenceEntrySpeed(int sequence)
{
	Vector velocity;
	StudioHdr_SequenceVelocity(GetStudioHeader(), sequence, 0.0f, m_flPoseParameter, velocity);
	return velocity.Length();
}

float CBaseAnimating::SequenceExitSpeed(int sequence)
{
	Vector velocity;
	StudioHdr_SequenceVelocity(GetStudioHeader(), sequence, 1.0f, m_flPoseParameter, velocity);
	return velocity.Length();
}

// Works out where the sequence would carry the entity in the interval; neither entity nor cycle is
// moved. Without a model it returns false and leaves all three outputs untouched, so callers need
// to check the result before reading them.
bool CBaseAnimating::IntervalMovement(float interval, bool& finished, Vector& newPosition, QAngle& newAngles)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return false;
	float target = SequenceCycleRate(m_nSequence) * m_flPlaybackRate * interval + m_flCycle;
	finished = false;
	// From cycle 0.9 a step of 0.2 would reach 1.1; the target is cut to 1.0, so only the last 0.1
	// of the movement counts. Landing exactly on 1.0 is not yet reported as finished. A looping
	// sequence passes its target on uncut.
	if (!m_bSequenceLoops && target > 1.0f)
	{
		finished = true;
		target = 1.0f;
	}
	Vector delta;
	QAngle turn;
	if (StudioHdr_SequenceMovement(header, m_nSequence, m_flCycle, target, m_flPoseParameter, delta, turn))
	{
		// The movement is turned by the entity's yaw only, and the new angles have no pitch or
		// roll. When there is no movement, the entity's angles are handed back whole.
		float yaw = GetLocalAngles().y;
		Vector rotated;
		VectorRotateYaw(delta, yaw, rotated);
		newPosition = GetLocalOrigin() + rotated;
		newAngles = QAngle(0, yaw + turn.y, 0);
		return true;
	}
	newPosition = GetLocalOrigin();
	newAngles = GetLocalAngles();
	return false;
}

bool CBaseAnimating::SequenceMovement(int sequence, float fromCycle, float toCycle, Vector& delta, QAngle& deltaAngles)
{
	return StudioHdr_SequenceMovement(GetStudioHeader(), sequence, fromCycle, toCycle, m_flPoseParameter, delta,
									  deltaAngles);
}

float CBaseAnimating::CycleAtMoveDistance(float distance)
{
	return StudioHdr_SequenceCycleAtDistance(GetStudioHeader(), m_nSequence, m_flPoseParameter, distance);
}

// Asks for the movement over the full cycle and keeps only whether there was any.
bool CBaseAnimating::SequenceHasMovement(int sequence)
{
	Vector delta;
	QAngle angles;
	return SequenceMovement(sequence, 0.0f, 1.0f, delta, angles);
}

void CBaseAnimating::GetVelocity(Vector* velocity, QAngle* angularVelocity)
{
	// Motion from the sequence counts only on the ground; in the air or under physics control the
	// base class answers.
	if (GetMoveType() == MOVETYPE_VPHYSICS || !(GetFlags() & FL_ONGROUND))
	{
		BaseClass::GetVelocity(velocity, angularVelocity);
		return;
	}
	// Either pointer may be null when the caller wants only one of the two values.
	if (velocity)
	{
		Vector motion;
		SequenceLinearMotion(m_nSequence, &motion);
		Matrix3x4 rotation;
		AnglesToMatrix(GetLocalAngles(), rotation);
		MatrixRotateVector(motion, rotation, *velocity);
	}
	if (angularVelocity)
	{
		const QAngle& spin = GetLocalAngularVelocity();
		*angularVelocity = QAngle(spin.z, spin.x, spin.y);
	}
}

// Fits the entity's box to the sequence's bounds as turned by its yaw. Bounds of 20 by 40 units
// centred on the entity become 40 by 20 at a yaw of 90. If the sequence has no bounds, the size
// stays as it was.
void CBaseAnimating::SetSequenceFootprintBox()
{
	Vector mins, maxs;
	if (!ExtractBbox(m_nSequence, mins, maxs))
		return;
	// The box starts inside out, so the first corner added sets both limits.
	Vector lo(9999, 9999, 9999), hi(-9999, -9999, -9999);
	for (int corner = 0; corner < 8; ++corner)
	{
		// Each bit of the corner number picks the low or high side of one axis: corner 5, binary
		// 101, takes the high x, the low y and the high z.
		Vector p((corner & 1) ? maxs.x : mins.x, (corner & 2) ? maxs.y : mins.y, (corner & 4) ? maxs.z : mins.z);
		VectorRotateYaw(p, GetLocalAngles().y, p);
		BoundsAddPoint(p, lo, hi);
	}
	// Only the ground area matters here, so the height is replaced by a flat slab from 0 to 1.
	lo.z = 0.0f;
	hi.z = 1.0f;
	UTIL_SetSize(this, lo, hi);
}

// --- pose parameters and controllers ---------------------------------------------------------------------

namespace
{
// The parameter array holds 24 entries, whatever the model claims.
bool PoseIndexValid(const StudioHdr* header, int index)
{
	return index >= 0 && index < StudioHeader_PoseParameterCount(header) && index < STUDIO_MAX_POSE_PARAMS;
}
} // namespace

int CBaseAnimating::LookupPoseParameter(const char* name)
{
	return StudioHdr_LookupPoseParameter(GetStudioHeader(), name);
}

// Stores the value as an encoded fraction and returns the value the encoder applied. Without a
// model or with a negative index the given value comes back unchanged; an index past the end gives
// 0. Nothing is stored in either case.
float CBaseAnimating::SetPoseParameter(int index, float value)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || index < 0)
		return value;
	if (!PoseIndexValid(header, index))
		return 0.0f;
	float fraction = 0.0f;
	float applied = EncodePoseParameterValue(header, index, value, fraction);
	NetworkSet(m_flPoseParameter[index], fraction);
	return applied;
}

float CBaseAnimating::SetPoseParameterByName(const char* name, float value)
{
	return SetPoseParameter(LookupPoseParameter(name), value);
}

float CBaseAnimating::GetPoseParameter(int index)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || !PoseIndexValid(header, index))
		return 0.0f;
	return DecodePoseParameterValue(header, index, m_flPoseParameter[index]);
}

float CBaseAnimating::GetPoseParameterByName(const char* name) { return GetPoseParameter(LookupPoseParameter(name)); }

bool CBaseAnimating::SequenceUsesPoseParameterIndex(int sequence, int index)
{
	if (!IsValidSequence(sequence))
		return false;
	return StudioHeader_SequencePoseParameter(GetStudioHeader(), sequence, 0) == index ||
		   StudioHeader_SequencePoseParameter(GetStudioHeader(), sequence, 1) == index;
}

bool CBaseAnimating::SequenceUsesPoseParameter(int sequence, const char* name)
{
	int index = LookupPoseParameter(name);
	// Without the first test, the negative index of an unknown name would be compared with the
	// sequence's two slots and could match one holding the same number.
	return index >= 0 && SequenceUsesPoseParameterIndex(sequence, index);
}

// Eases a value towards the ends of its parameter's range instead of stopping it abruptly. The
// limit applies to value plus base, and the base is taken off again at the end.
float CBaseAnimating::EdgeLimitPoseParameter(int index, float value, float base)
{
	const StudioHdr* header = GetStudioHeader();
	const StudioPoseParamDesc* pose =
		header && index >= 0 ? StudioHeader_GetPoseParameterDesc(header, index) : nullptr;
	if (!pose)
		return value;
	float start = StudioPoseParam_Start(pose), end = StudioPoseParam_End(pose);
	// A looping parameter has no end to ease towards, and a range of zero width would divide by
	// zero below.
	if (StudioPoseParam_Loop(pose) != 0.0f || start == end)
		return value;
	// Maps the range to -1 to 1. The inner three quarters pass unchanged: with a range of -60 to
	// 60 and base 0, a value of 30 gives 0.5 and comes back as 30.
	float f = ((value + base - start) / (end - start)) * 2.0f - 1.0f;
	float magnitude = std::fabs(f);
	if (magnitude > 0.75f)
	{
		float g = (magnitude - 0.75f) * 0.8f;
		if (g >= 1.0f)
		{
			magnitude = 1.0f;
		}
		else
		{
			// A cubic curve from 0.75 at g = 0 to 1 at g = 1, which it reaches with slope zero. In
			// the same range, 90 gives f = 1.5, g = 0.6 and h = 0.352, so the magnitude is 0.984
			// and the result about 59.
			float h = 2.0f * g * g * g - 3.0f * g * g + 1.0f;
			magnitude = 0.75f * h + (1.0f - h) + 0.75f * (g * g * g - 2.0f * g * g + g);
		}
		f = f < 0.0f ? -magnitude : magnitude;
	}
	float h = (f + 1.0f) * 0.5f;
	return start * (1.0f - h) + end * h - base;
}

// The index is checked only against the size of the array, not against the model's own controller
// count. A refused index returns the given value, so the result alone does not show whether
// anything was stored.
float CBaseAnimating::SetBoneController(int index, float value)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || index < 0 || index >= STUDIO_MAX_BONE_CTRLS)
		return value;
	float fraction = 0.0f;
	float applied = EncodeBoneControllerValue(header, index, value, fraction);
	NetworkSet(m_flEncodedController[index], fraction);
	return applied;
}

float CBaseAnimating::GetBoneController(int index)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || index < 0 || index >= STUDIO_MAX_BONE_CTRLS)
		return 0.0f;
	return DecodeBoneControllerValue(header, index, m_flEncodedController[index]);
}

// Puts controllers and pose parameters at the value 0 in the new model's ranges; SetModel calls it
// so that no fraction from the old model remains.
void CBaseAnimating::InitBoneControllers()
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return;
	int controllers = StudioHeader_BoneControllerCount(header);
	for (int i = 0; i < controllers && i < STUDIO_MAX_BONE_CTRLS; ++i)
		SetBoneController(i, 0.0f);
	for (int i = 0; i < StudioHeader_PoseParameterCount(header) && i < STUDIO_MAX_POSE_PARAMS; ++i)
	{
		float fraction = 0.0f;
		// The array holds fractions, so 0 goes through the encoder. Storing a plain 0 would select
		// whatever value that fraction decodes to.
		EncodePoseParameterValue(header, i, 0.0f, fraction);
		NetworkSet(m_flPoseParameter[i], fraction);
	}
}

// --- body, skin, hitbox set, flexes, small state ----------------------------------------------------------

void CBaseAnimating::SetBodygroup(int group, int value)
{
	// One integer holds the choices of all groups. The helper changes it by reference, so it works
	// on a copy and the field itself is written through NetworkSet.
	int body = m_nBody;
	StudioHdr_SetBodygroup(GetStudioHeader(), body, group, value);
	NetworkSet(m_nBody, body);
}

int CBaseAnimating::GetBodygroup(int group) { return StudioHdr_GetBodygroup(GetStudioHeader(), m_nBody, group); }
const char* CBaseAnimating::GetBodygroupName(int group) { return StudioHdr_GetBodygroupName(GetStudioHeader(), group); }
int CBaseAnimating::FindBodygroupByName(const char* name)
{
	return StudioHdr_FindBodygroupByName(GetStudioHeader(), name);
}
int CBaseAnimating::GetBodygroupCount(int group) { return StudioHdr_GetBodygroupCount(GetStudioHeader(), group); }
int CBaseAnimating::GetNumBodyGroups() { return StudioHdr_GetNumBodyGroups(GetStudioHeader()); }

void CBaseAnimating::SetSkin(int skin) { NetworkSet(m_nSkin, skin); }
void CBaseAnimating::SetBody(int body) { NetworkSet(m_nBody, body); }
void CBaseAnimating::SetHitboxSet(int set) { NetworkSet(m_nHitboxSet, set); }
void CBaseAnimating::SetHitboxSetByName(const char* name)
{
	SetHitboxSet(StudioHdr_FindHitboxSetByName(GetStudioHeader(), name));
}
const char* CBaseAnimating::GetHitboxSetName() { return StudioHdr_GetHitboxSetName(GetStudioHeader(), m_nHitboxSet); }
int CBaseAnimating::GetHitboxSetCount() { return StudioHdr_GetHitboxSetCount(GetStudioHeader()); }

int CBaseAnimating::GetFlexControllerCount() { return StudioHeader_FlexControllerCount(GetStudioHeader()); }

// An index without a controller gives null, as in the two methods below, so test the result before
// printing it.
const char* CBaseAnimating::GetFlexControllerName(int index)
{
	const StudioFlexController* flex = StudioHeader_FlexController(GetStudioHeader(), index);
	return flex ? StudioFlexController_Name(flex) : nullptr;
}

const char* CBaseAnimating::GetFlexControllerType(int index)
{
	const StudioFlexController* flex = StudioHeader_FlexController(GetStudioHeader(), index);
	return flex ? StudioFlexController_Type(flex) : nullptr;
}

const char* CBaseAnimating::GetFlexDescName(int index)
{
	const StudioFlexDesc* desc = StudioHeader_FlexDesc(GetStudioHeader(), index);
	return desc ? StudioFlexDesc_Name(desc) : nullptr;
}

void CBaseAnimating::UseClientSideAnimation() { NetworkSet(m_bClientSideAnimation, true); }
// The flag is flipped, not set, so that a reset shows as a change whatever the flag held before.
void CBaseAnimating::ResetClientsideFrame() { NetworkSet(m_bClientSideFrameReset, !m_bClientSideFrameReset); }
void CBaseAnimating::BumpMuzzleFlashParity()
{
	// Counts 0 to 3 and starts over, so only a difference from the last seen number has a meaning.
	NetworkSet(m_nMuzzleFlashParity, static_cast<uint8_t>((m_nMuzzleFlashParity + 1) & 3));
}

void CBaseAnimating::SetModelWidthScale(float scale, float changeTime)
{
	if (changeTime <= 0.0f)
	{
		// A time of zero or less applies the scale at once. A gradual change still under way has
		// to be removed, or UpdateModelWidthScale would overwrite the new value on the next
		// advance.
		NetworkSet(m_flModelWidthScale, scale);
		DestroyDataObject(MODELWIDTHSCALE);
		return;
	}
	auto* change = static_cast<ModelWidthScale*>(CreateDataObject(MODELWIDTHSCALE));
	if (!change)
		return;
	// The change starts from the present scale, so a new goal set halfway through an older change
	// causes no jump.
	change->m_flModelWidthScaleStart = m_flModelWidthScale;
	change->m_flModelWidthScaleGoal = scale;
	change->m_flModelWidthScaleStartTime = Now();
	change->m_flModelWidthScaleFinishTime = Now() + changeTime;
}

void CBaseAnimating::UpdateModelWidthScale()
{
	auto* change = static_cast<ModelWidthScale*>(GetDataObject(MODELWIDTHSCALE));
	if (!change)
		return;
	float now = Now();
	// The goal is stored as given, so no rounding from the blend remains, and the finished change
	// is removed.
	if (now >= change->m_flModelWidthScaleFinishTime)
	{
		NetworkSet(m_flModelWidthScale, change->m_flModelWidthScaleGoal);
		DestroyDataObject(MODELWIDTHSCALE);
		return;
	}
	float span = change->m_flModelWidthScaleFinishTime - change->m_flModelWidthScaleStartTime;
	// One second into a four-second change from 1 to 2, t is 0.25 and the scale 1.25.
	float t = span > 0.0f ? (now - change->m_flModelWidthScaleStartTime) / span : 1.0f;
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	NetworkSet(m_flModelWidthScale, change->m_flModelWidthScaleStart +
										t * (change->m_flModelWidthScaleGoal - change->m_flModelWidthScaleStart));
}

// Copies the look and the place in the animation. The model index is set directly, without
// SetModel, so pose parameters and controllers are neither copied nor reset. The remembered loop
// flag also stays as it was until ResetSequenceInfo runs.
void CBaseAnimating::CopyAnimationDataFrom(CBaseAnimating* source)
{
	if (!source)
		return;
	m_ModelName = source->GetModelName();
	SetModelIndex(source->GetModelIndex());
	SetCycle(source->GetCycle());
	SetEffects(source->GetEffects() | EFFECTF_NOINTERP);
	SetSequence(source->GetSequence());
	NetworkSet(m_flAnimTime, source->m_flAnimTime);
	SetBody(source->m_nBody);
	SetSkin(source->m_nSkin);
}

// Returns the next free line, so that a derived class can go on below the text written here.
int CBaseAnimating::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & kDebugText))
		return line;
	char text[1024];
	Q_snprintf(text, sizeof(text), "Sequence: (%3d) %s", m_nSequence, GetSequenceName(m_nSequence));
	DebugOverlay_EntityText(entindex(), line++, text, 0.0f, 255, 255, 255, 255);
	const char* activity = GetSequenceActivityName(m_nSequence);
	// A sequence without an activity name takes up no line; the cycle moves up into its place.
	if (activity && activity[0])
	{
		Q_snprintf(text, sizeof(text), "Activity %s", activity);
		DebugOverlay_EntityText(entindex(), line++, text, 0.0f, 255, 255, 255, 255);
	}
	Q_snprintf(text, sizeof(text), "Cycle: %.5f", m_flCycle);
	DebugOverlay_EntityText(entindex(), line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}
