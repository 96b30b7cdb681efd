// The track train: speed inputs and the player's notches, the per-tick walk
// along the chain, the speed blend between tracks, turning and banking, the
// engine sound, the dead end and the search for a track after a restore.
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/tracktrain.h"

#include "server/world/keyframe_interp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_solver.h"
#include "server/world/brushes.h"
#include "server/world/pathtrack.h"

namespace
{
constexpr int kChannelItem = 3;
constexpr int kTracktrainChannelStatic = 6;
constexpr int kChangePitch = 2;
constexpr float kTracktrainSoundAttenuation = 0.8f;

// A think due now; at the level's first instant that is its first tick, as tick 0 never thinks.
float ThinkNow() { return std::fmax(Now(), TickInterval()); }

// Of the movable objects touching the train's physics object, the one the
// train presses hardest along its velocity; null when none touches.
CBaseEntity* HardestPushedContact(IPhysicsObject* physics, const Vector& velocity)
{
	// The snapshot belongs to this function and must go back through the same physics object. Past
	// this check there is no early return, so the destroy call below is reached for each snapshot
	// made.
	IPhysicsContactWalk* snapshot = physics ? physics->CreateFrictionSnapshot() : nullptr;
	if (!snapshot)
		return nullptr;
	CBaseEntity* hardest = nullptr;
	float hardestPush = 0.0f;
	for (; snapshot->IsValid(); snapshot->NextFrictionData())
	{
		IPhysicsObject* other = snapshot->GetObject(1);
		auto* entity = other && other->IsMoveable() ? static_cast<CBaseEntity*>(other->GetGameData()) : nullptr;
		if (!entity)
			continue;
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		// Weighs the contact force by how far the contact lies along the motion. With velocity
		// (100, 0, 0) and force 5, a normal of (1, 0, 0) gives 500, while an upright normal (0, 0,
		// 1) gives 0.
		const float push = DotProduct(velocity, normal) * snapshot->GetNormalForce();
		// The first entity is taken whatever its push, even a negative one, so the result is null
		// only when no movable entity touches.
		if (!hardest || push > hardestPush)
		{
			hardest = entity;
			hardestPush = push;
		}
	}
	physics->DestroyFrictionSnapshot(snapshot);
	return hardest;
}

constexpr int kTracktrainOverlayText = 0x1;
constexpr int kTracktrainOverlayBox = 0x4;

// Where the look-ahead stopped (red) and the track after it (green).
void DrawLookAhead(const Vector& lookAhead, CPathTrack* next, CPathTrack* nextNext)
{
	const Vector box(8, 8, 8);
	if (next)
	{
		DebugOverlay_Line(lookAhead, next->GetAbsOrigin(), 255, 0, 0, true, 0.1f);
		DebugOverlay_Box(next->GetAbsOrigin(), -box, box, 255, 0, 0, 0, 0.1f);
	}
	if (next && nextNext)
	{
		DebugOverlay_Line(next->GetAbsOrigin(), nextNext->GetAbsOrigin(), 0, 255, 0, true, 0.1f);
		DebugOverlay_Box(nextNext->GetAbsOrigin(), -box, box, 0, 255, 0, 0, 0.1f);
	}
}

float TracktrainClamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with a flat slope at both ends: 0.25 becomes 0.0625 * 2.5 =
// 0.15625. Expects t from 0 to 1.
float Ease(float t) { return t * t * (3.0f - 2.0f * t); }

// Works on a copy, as the wrap changes its argument in place. Folded, -90 and 270 are the same
// heading and pass the equality test in UpdateTrainOrientation.
QAngle FoldPositive(const QAngle& angles)
{
	QAngle folded = angles;
	WrapAnglesInto360(folded);
	return folded;
}

// A float input's value; anything else counts as not given.
bool FloatValue(const InputData& data, float& value)
{
	// On another type value is left untouched, so the 0 the callers start from stands.
	if (data.value.FieldType() != FIELD_FLOAT)
		return false;
	value = data.value.Float();
	return true;
}
} // namespace

// The startspeed key fills m_maxSpeed, the ceiling for the speed inputs, and not m_flSpeed. A
// train given only that key waits after Find, unless its first track sets a speed. The wheels key
// gives m_length, the distance looked ahead for the heading.
DATA_BEGIN(CFuncTrackTrain)
DATA_KEYFIELD(m_length, FIELD_FLOAT, "wheels")
DATA_KEYFIELD(m_height, FIELD_FLOAT, "height")
DATA_KEYFIELD(m_maxSpeed, FIELD_FLOAT, "startspeed")
DATA_KEYFIELD(m_flBank, FIELD_FLOAT, "bank")
DATA_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg")
DATA_KEYFIELD(m_iszSoundMove, FIELD_SOUNDNAME, "MoveSound")
DATA_KEYFIELD(m_iszSoundMovePing, FIELD_SOUNDNAME, "MovePingSound")
DATA_KEYFIELD(m_iszSoundStart, FIELD_SOUNDNAME, "StartSound")
DATA_KEYFIELD(m_iszSoundStop, FIELD_SOUNDNAME, "StopSound")
DATA_KEYFIELD(m_nMoveSoundMinPitch, FIELD_INTEGER, "MoveSoundMinPitch")
DATA_KEYFIELD(m_nMoveSoundMaxPitch, FIELD_INTEGER, "MoveSoundMaxPitch")
DATA_KEYFIELD(m_flMoveSoundMinTime, FIELD_FLOAT, "MoveSoundMinTime")
DATA_KEYFIELD(m_flMoveSoundMaxTime, FIELD_FLOAT, "MoveSoundMaxTime")
DATA_FIELD(m_flNextMoveSoundTime, FIELD_TIME)
DATA_KEYFIELD(m_eVelocityType, FIELD_INTEGER, "velocitytype")
DATA_KEYFIELD(m_eOrientationType, FIELD_INTEGER, "orientationtype")
DATA_FIELD(m_ppath, FIELD_CLASSPTR)
DATA_FIELD(m_dir, FIELD_FLOAT)
DATA_FIELD(m_controlMins, FIELD_VECTOR)
DATA_FIELD(m_controlMaxs, FIELD_VECTOR)
DATA_FIELD(m_flVolume, FIELD_FLOAT)
DATA_FIELD(m_oldSpeed, FIELD_FLOAT)
DATA_FIELD(m_bSoundPlaying, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Stop", InputStop)
DATA_INPUTFUNC(FIELD_VOID, "StartForward", InputStartForward)
DATA_INPUTFUNC(FIELD_VOID, "StartBackward", InputStartBackward)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Resume", InputResume)
DATA_INPUTFUNC(FIELD_VOID, "Reverse", InputReverse)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeedDir", InputSetSpeedDir)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeedReal", InputSetSpeedReal)
DATA_FUNCTION(Next)
DATA_FUNCTION(Find)
DATA_FUNCTION(NearestPath)
DATA_FUNCTION(DeadEnd)
DATA_END()
QV_ENTITY_FACTORY(func_tracktrain, CFuncTrackTrain);

// The client places the train's sound along its length: it needs the train as its own class.
EXTERN_SEND_TABLE(DT_BaseEntity);
QV_SERVER_CLASS_IMPL(CFuncTrackTrain, DT_FuncTrackTrain)
SEND_TABLE_BEGIN(CFuncTrackTrain, DT_FuncTrackTrain)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)), SEND_TABLE_END()

bool CFuncTrackTrain::KeyValue(const char* keyName, const char* value)
{
	// The key counts in tenths: 7 gives 0.7 and 10 gives full volume. A 0 can't mute the train,
	// because Precache takes it for unset and makes it 1.
	if (Q_strcasecmp(keyName, "volume") == 0)
	{
		m_flVolume = static_cast<float>(MapEntity_KeyInteger(keyName, value)) * 0.1f;
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CFuncTrackTrain::Spawn()
{
	// Zero means not given for the top speed and both pitches. A train with speed 150 and no
	// startspeed gets 150 as its top; with neither it gets 100.
	if (m_maxSpeed == 0)
		m_maxSpeed = m_flSpeed != 0 ? m_flSpeed : 100;
	if (m_nMoveSoundMinPitch == 0)
		m_nMoveSoundMinPitch = 60;
	if (m_nMoveSoundMaxPitch == 0)
		m_nMoveSoundMaxPitch = 200;
	SetLocalVelocity(vec3_origin);
	SetLocalAngularVelocity(vec3_angle);
	m_dir = 1;
	if (m_target == STRING_NONE)
		Msg("FuncTrain with no target");

	// The model has to be set before the bounds are read for the control volume below.
	UseOwnModel(this);
	SetMoveType(MOVETYPE_PUSH);
	SetSolid((m_spawnflags & SF_TRACKTRAIN_HL_TRAIN) ? SHAPE_BSP : SHAPE_VPHYSICS);
	if (m_spawnflags & SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER)
		AddFlag(0x40000000);
	if (m_spawnflags & SF_TRACKTRAIN_PASSABLE)
		AddSolidFlags(SOLIDF_NOT_SOLID);

	// Until a func_traincontrols replaces it, the control volume is the train's own box with 72
	// units added on top, so a player standing on the roof is inside. A box 8 high reaches up to
	// 80.
	m_controlMins = CollisionProp()->OBBMins();
	m_controlMaxs = CollisionProp()->OBBMaxs() + Vector(0, 0, 72);

	// The search waits for a think because the target track may spawn after the train.
	SetThink(&CFuncTrackTrain::Find);
	SetNextThink(ThinkNow());
	Precache();
	CreateVPhysics();
}

void CFuncTrackTrain::Precache()
{
	if (m_flVolume == 0)
		m_flVolume = 1;
	for (string_t sound : {m_iszSoundMove, m_iszSoundMovePing, m_iszSoundStart, m_iszSoundStop})
		if (sound != STRING_NONE)
			PrecacheScriptSound(STRING(sound));
}

bool CFuncTrackTrain::CreateVPhysics()
{
	VPhysicsInitShadow(false, false);
	return true;
}

void CFuncTrackTrain::UpdateOnRemove()
{
	// The looping move sound hangs on this entity's index, so it is ended before the base class
	// takes the entity down.
	SoundStop();
	BaseClass::UpdateOnRemove();
}

// --- speed and direction ------------------------------------------------------------------------

void CFuncTrackTrain::SetTrainSpeed(float speed)
{
	// Only the size of the argument counts; the sign comes from m_dir, so a new direction must be
	// set before this call. With m_dir -1, a speed of 50 is stored as -50. An unchanged speed does
	// nothing, and a changed one runs Next at once instead of waiting for a think.
	const float old = m_flSpeed;
	m_flSpeed = std::fabs(speed) * m_dir;
	if (m_flSpeed != old)
	{
		if (m_flSpeed == 0)
			StopTrain();
		else
			Next();
	}
	DevMsg(2, "TRAIN(%s), speed to %.2f\n", GetDebugName(), m_flSpeed);
}

void CFuncTrackTrain::StopTrain()
{
	SetLocalVelocity(vec3_origin);
	SetLocalAngularVelocity(vec3_angle);
	// The Stop input gets here with the speed still in m_flSpeed, so its signed value is kept for
	// Resume: a train stopped at -50 gets -50 back.
	m_oldSpeed = m_flSpeed;
	m_flSpeed = 0;
	SoundStop();
	SetThink(nullptr);
}

void CFuncTrackTrain::SetTravelDirection(bool forward)
{
	const float dir = forward ? 1.0f : -1.0f;
	// Without this return a repeated call in the same direction would shift m_ppath one track each
	// time.
	if (dir == m_dir)
		return;
	// The last track passed in the new direction lies on the other side.
	if (m_ppath)
	{
		// Between t1 and t2 a forward train holds t1. Turned round it holds t2, as if it had just
		// passed that one, and turned again it holds t1. At an end with no track on that side
		// m_ppath stays. The sign of m_flSpeed is left to the SetTrainSpeed that the callers run
		// next.
		CPathTrack* step = forward ? m_ppath->GetPrevious() : m_ppath->GetNext();
		if (step)
			m_ppath = step;
	}
	m_dir = dir;
}

void CFuncTrackTrain::SetControlVolume(CBaseEntity* controls)
{
	// The box is kept in the train's frame, the one OnControls tests in. The controls' local
	// origin serves as the offset from the train's origin; the train's position is not subtracted.
	m_controlMins = controls->GetLocalOrigin() + controls->CollisionProp()->OBBMins();
	m_controlMaxs = controls->GetLocalOrigin() + controls->CollisionProp()->OBBMaxs();
}

bool CFuncTrackTrain::OnControls(CBaseEntity* tested)
{
	if (m_spawnflags & SF_TRACKTRAIN_NOCONTROL)
		return false;
	Matrix3x4 frame;
	AnglesToMatrix(GetLocalAngles(), frame);
	Vector local;
	// Turns the offset into the train's frame, so the box test holds at any heading. With the
	// train at yaw 90, someone 50 units along y is at (50, 0, 0), straight ahead of the centre.
	// The faces of the box count as inside.
	MatrixInverseRotateVector(tested->GetLocalOrigin() - GetLocalOrigin(), frame, local);
	return local.x >= m_controlMins.x && local.y >= m_controlMins.y && local.z >= m_controlMins.z &&
		   local.x <= m_controlMaxs.x && local.y <= m_controlMaxs.y && local.z <= m_controlMaxs.z;
}

void CFuncTrackTrain::Use(CBaseEntity*, CBaseEntity*, UseMode useType, float value)
{
	if (useType != USEMODE_SET)
		return;
	// A top speed under 1 has no whole units to divide by: count it as 1.
	int top = static_cast<int>(m_maxSpeed);
	if (top == 0)
		top = 1;
	// The present speed is cut down to whole quarters of the top speed, then value notches are
	// added. At 100 of 200 a value of 1 gives (2 + 1) * 0.25 = 0.75, so 150; at 149 the division
	// still gives 2. The clamp allows four notches forward and one back.
	float notch = (static_cast<float>(static_cast<int>(m_flSpeed) * 4 / top) + value) * 0.25f;
	notch = TracktrainClamp(notch, -0.25f, 1.0f);
	if ((m_spawnflags & SF_TRACKTRAIN_FORWARDONLY) && notch < 0)
		notch = 0;
	// The direction comes first, because SetTrainSpeed signs the speed with it. Notch 0 counts as
	// forward.
	SetTravelDirection(notch >= 0);
	SetTrainSpeed(std::fabs(notch) * m_maxSpeed);
}

void CFuncTrackTrain::InputStop(InputData&) { StopTrain(); }

void CFuncTrackTrain::InputResume(InputData&)
{
	// The stored speed already has its sign, so it is put back directly and not through
	// SetTrainSpeed. If it is 0, Next returns without moving the train.
	m_flSpeed = m_oldSpeed;
	Next();
}

void CFuncTrackTrain::InputReverse(InputData&)
{
	SetTravelDirection(!IsTravellingForward());
	// The speed still has its old sign here, but only its size is used: 80 becomes -80, which
	// counts as a change and makes Next head the other way.
	SetTrainSpeed(m_flSpeed);
}

void CFuncTrackTrain::InputStartForward(InputData&)
{
	SetTravelDirection(true);
	SetTrainSpeed(m_maxSpeed);
}

void CFuncTrackTrain::InputStartBackward(InputData&)
{
	SetTravelDirection(false);
	SetTrainSpeed(m_maxSpeed);
}

void CFuncTrackTrain::InputToggle(InputData&)
{
	// Switching on goes to the top speed, not to the speed before the stop, and keeps the present
	// direction.
	SetTrainSpeed(m_flSpeed != 0 ? 0 : m_maxSpeed);
}

void CFuncTrackTrain::InputSetSpeed(InputData& data)
{
	float ratio = 0;
	FloatValue(data, ratio);
	// A share of the top speed in the present direction: 0.5 of 200 is 100. Negative values are
	// clamped to 0 and, like a value that is not a float, stop the train.
	SetTrainSpeed(TracktrainClamp(ratio, 0, 1) * m_maxSpeed);
}

void CFuncTrackTrain::InputSetSpeedDir(InputData& data)
{
	float value = 0;
	FloatValue(data, value);
	// The sign picks the direction and the size the share: -0.25 with a top speed of 200 gives
	// -50. A value of 0 stops the train and leaves it facing forward travel.
	SetTravelDirection(value >= 0);
	SetTrainSpeed(std::fmin(std::fabs(value), 1.0f) * m_maxSpeed);
}

void CFuncTrackTrain::InputSetSpeedReal(InputData& data)
{
	float value = 0;
	// This value is in units a second, not a share. It can't turn the train: below 0 it stops, and
	// above the top speed it is cut to it.
	if (!FloatValue(data, value) || value < 0)
		SetTrainSpeed(0);
	else
		SetTrainSpeed(value > m_maxSpeed ? m_maxSpeed : value);
}

// --- sounds ------------------------------------------------------------------------------------

float CFuncTrackTrain::SoundRatio() const
{
	// Without the flag the ratio is full at 1000 units a second, so 250 gives 0.25. With it the
	// train's own top speed is the measure, except when that is 0 and can't be divided by.
	float ratio = (m_spawnflags & SF_TRACKTRAIN_USE_MAXSPEED_FOR_PITCH) && m_maxSpeed != 0
					  ? std::fabs(m_flSpeed) / m_maxSpeed
					  : std::fabs(m_flSpeed) * 0.001f;
	return TracktrainClamp(ratio, 0, 1);
}

void CFuncTrackTrain::SoundUpdate()
{
	// A train that has only a stop sound leaves here, so m_bSoundPlaying stays false and SoundStop
	// plays nothing for it.
	if ((m_iszSoundMove == STRING_NONE && m_iszSoundStart == STRING_NONE && m_iszSoundMovePing == STRING_NONE) ||
		!enginesound)
		return;
	const float ratio = SoundRatio();
	// At a ratio of 0.25 the default pitches give 60 + 140 * 0.25 = 95. The ping delay runs the
	// other way, from the longest time at rest to the shortest at full speed: times of 1 and 4
	// give 2.5 at half.
	const int pitch = static_cast<int>(m_nMoveSoundMinPitch + (m_nMoveSoundMaxPitch - m_nMoveSoundMinPitch) * ratio);
	const float pingDelay = m_flMoveSoundMaxTime + (m_flMoveSoundMinTime - m_flMoveSoundMaxTime) * ratio;
	// The first call after silence plays the start sound, starts the loop and returns, so the
	// first ping waits for a whole delay. Later calls only bend the pitch of the loop already
	// playing on that channel.
	if (!m_bSoundPlaying)
	{
		if (m_iszSoundStart != STRING_NONE)
			EmitEntitySound(entindex(), kChannelItem, STRING(m_iszSoundStart), m_flVolume, kTracktrainSoundAttenuation, 0,
								   100);
		if (m_iszSoundMove != STRING_NONE)
			EmitEntitySound(entindex(), kTracktrainChannelStatic, STRING(m_iszSoundMove), m_flVolume,
							kTracktrainSoundAttenuation, 0, pitch, true);
		m_bSoundPlaying = true;
		m_flNextMoveSoundTime = Now() + pingDelay;
		return;
	}
	if (m_iszSoundMove != STRING_NONE)
		EmitEntitySound(entindex(), kTracktrainChannelStatic, STRING(m_iszSoundMove), m_flVolume, kTracktrainSoundAttenuation,
							   kChangePitch, pitch);
	if (m_iszSoundMovePing != STRING_NONE && Now() > m_flNextMoveSoundTime)
	{
		EmitSound(STRING(m_iszSoundMovePing));
		m_flNextMoveSoundTime = Now() + pingDelay;
	}
}

void CFuncTrackTrain::SoundStop()
{
	// Several paths of the train end here, some in a row; the flag keeps the stop sound to one
	// play for each start.
	if (!m_bSoundPlaying)
		return;
	if (enginesound)
	{
		if (m_iszSoundMove != STRING_NONE)
			CBaseEntity::StopSoundOnEntity(entindex(), kTracktrainChannelStatic, STRING(m_iszSoundMove));
		if (m_iszSoundStop != STRING_NONE)
			EmitEntitySound(entindex(), kChannelItem, STRING(m_iszSoundStop), m_flVolume, kTracktrainSoundAttenuation, 0,
								   100);
	}
	m_bSoundPlaying = false;
}

// --- the walk along the chain ------------------------------------------------------------------

void CFuncTrackTrain::FirePassAlong(CBaseEntity* activator, CPathTrack* start, CPathTrack* end, bool forward)
{
	// The first track fired is included and the last is not: forward goes from start up to end,
	// backward from end down to start.
	CPathTrack* track = forward ? start : end;
	CPathTrack* stop = forward ? end : start;
	// The step limit ends the walk on a loop that doesn't contain stop.
	for (int steps = 0; track && track != stop && steps <= CPathTrack::kMaxWalkSteps; ++steps)
	{
		track->AcceptInput("InPass", activator, activator, variant_t(), 0);
		track = forward ? track->GetNext() : track->GetPrevious();
	}
}

void CFuncTrackTrain::ReachTrack(CPathTrack* node)
{
	// With the node's own next track as the end, the node alone gets InPass. At the last track the
	// end is null and the walk stops there by itself.
	FirePassAlong(this, node, node->GetNext(), true);
	// Done before the speed test, so a track that takes the controls away can also set the speed
	// in the same pass.
	if (node->m_spawnflags & CPathTrack::SF_PATH_DISABLE_TRAIN)
		AddSpawnFlags(SF_TRACKTRAIN_NOCONTROL);
	// A train that a player can still drive keeps its speed here, and a track speed of 0 means no
	// change.
	if ((m_spawnflags & SF_TRACKTRAIN_NOCONTROL) && node->m_flSpeed != 0)
	{
		SetTrainSpeed(node->m_flSpeed);
		DevMsg("TrackTrain %s arrived at %s, speed to %4.2f\n", GetDebugName(), node->GetDebugName(),
			   node->m_flSpeed);
	}
}

void CFuncTrackTrain::Find()
{
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, m_target);
	if (!target)
		return;
	m_ppath = CPathTrack::Instance(target);
	if (!m_ppath)
	{
		Warning("func_track_train must be on a path of path_track\n");
		return;
	}
	Vector nextPos = m_ppath->GetLocalOrigin();
	Vector look = nextPos;
	// Walks m_length along the chain from the first track, and the line between the two points
	// gives the heading. m_height is added to both, so it doesn't tilt the train.
	m_ppath->AdvanceAlongPath(look, m_length, false);
	nextPos.z += m_height;
	look.z += m_height;

	QAngle angles;
	if (m_spawnflags & SF_TRACKTRAIN_FIXED_ORIENTATION)
		angles = GetLocalAngles();
	else
	{
		VectorToAngles(look - nextPos, angles);
		if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
			angles.x = 0;
	}
	Teleport(&nextPos, &angles, nullptr);
	// The train must already be in place: a track with a speed can lead through SetTrainSpeed into
	// Next, which reads the position. That is also why the speed is tested after this call.
	ReachTrack(m_ppath);
	if (m_flSpeed != 0)
	{
		SetThink(&CFuncTrackTrain::Next);
		SetNextThink(Now() + 0.1f);
		SoundUpdate();
	}
	else
		SetThink(nullptr);
}

void CFuncTrackTrain::Next()
{
	if (m_flSpeed == 0)
	{
		DevMsg("TRAIN(%s): Speed is 0\n", GetDebugName());
		SoundStop();
		return;
	}
	// The track can be gone while the speed is not, for example when something carries the train
	// off the chain. The walk needs a track to start from, so the speed is dropped.
	if (!m_ppath)
	{
		DevMsg("TRAIN(%s): Lost path\n", GetDebugName());
		SoundStop();
		m_flSpeed = 0;
		return;
	}
	SoundUpdate();

	// Tracks lie m_height below the train's origin. The walk runs at their level and the height is
	// added again afterwards.
	Vector nextPos = GetLocalOrigin();
	nextPos.z -= m_height;
	CPathTrack* nextNext = nullptr;
	// Looks a tenth of a second ahead: 20 units at speed 200. The signed speed makes a reversing
	// train walk backward. Next is the track to hold from here on, nextNext the one after it; a
	// null next means the chain has ended.
	CPathTrack* next = m_ppath->AdvanceAlongPath(nextPos, m_flSpeed * 0.1f, true, &nextNext);
	if (m_debugOverlays & kTracktrainOverlayBox)
		DrawLookAhead(nextPos, next, nextNext);
	nextPos.z += m_height;

	if (next)
	{
		const float frameTime = FrameTime();
		// Velocity goes first, as it may blend m_flSpeed for this tick; the heading is worked out
		// after it.
		UpdateTrainVelocity(next, nextNext, nextPos, frameTime);
		UpdateTrainOrientation(next, nextNext, nextPos, frameTime);
		if (next != m_ppath)
		{
			// Set before ReachTrack, which can come back into Next through SetTrainSpeed. With the
			// old track still held, that inner walk could reach this same track and fire its
			// InPass again.
			m_ppath = next;
			ReachTrack(next);
			CPathTrack* ahead = next->GetNext();
			// A teleport track is not travelled to: the train jumps there as soon as it reaches
			// the track before it.
			if (ahead && (ahead->m_spawnflags & CPathTrack::SF_PATH_TELEPORT))
				TeleportToPathTrack(ahead);
		}
		SetThink(&CFuncTrackTrain::Next);
		// The aim point lies a tenth of a second away but is worked out anew each tick, so the
		// train bends round a track instead of running straight to an old point.
		SetNextThink(Now() + TickInterval());
		// Clears a DeadEnd left from coasting, or the Next that NearestPath sets, which could
		// otherwise still fire on a train that is travelling again.
		SetMoveDone(nullptr);
		SetMoveDoneTime(0.5f);
		return;
	}

	// The end of the usable chain: coast to where the look-ahead stopped.
	SoundStop();
	Vector velocity = nextPos - GetLocalOrigin();
	SetLocalAngularVelocity(vec3_angle);
	// Kept with its sign before the speed is cleared: the coast below uses its size, and DeadEnd
	// reads the direction from it.
	m_oldSpeed = m_flSpeed;
	m_flSpeed = 0;
	const float distance = velocity.Length();
	if (distance > 0 && m_oldSpeed != 0)
	{
		// Covers the last stretch at the old speed and calls DeadEnd on arrival: 10 units at 200
		// take 0.05 seconds. The think is cleared so that Next doesn't cut the coast short.
		SetLocalVelocity(velocity * (std::fabs(m_oldSpeed) / distance));
		SetThink(nullptr);
		SetMoveDone(&CFuncTrackTrain::DeadEnd);
		SetMoveDoneTime(distance / std::fabs(m_oldSpeed));
	}
	else
	{
		// Already at the end, or without a speed to divide by: DeadEnd runs now and clears the
		// velocity.
		SetLocalVelocity(velocity);
		DeadEnd();
	}
}

void CFuncTrackTrain::UpdateTrainVelocity(CPathTrack* next, CPathTrack* nextNext, const Vector& nextPos, float)
{
	// Type 0 keeps the speed, 1 blends it evenly between the two tracks' speeds and 2 eases it. An
	// unknown type returns before the velocity is set, so the train keeps the one it has.
	switch (m_eVelocityType)
	{
	case 0:
		break;
	case 1:
	case 2:
		if (next && nextNext)
		{
			float prev = next->m_flSpeed != 0 ? next->m_flSpeed : m_flSpeed;
			float ahead = nextNext->m_flSpeed != 0 ? nextNext->m_flSpeed : prev;
			if (prev == ahead)
				m_flSpeed = prev * m_dir;
			else
			{
				const float length = (nextNext->GetLocalOrigin() - next->GetLocalOrigin()).Length();
				// Two tracks on the same spot have no stretch to blend over, so the speed stays as
				// it is.
				if (length != 0)
				{
					float t = (GetLocalOrigin() - next->GetLocalOrigin()).Length() / length;
					if (m_eVelocityType == 2)
						t = Ease(t);
					// Going forward from a track with 100 to one with 200, a quarter of the way
					// along gives 125 evenly and 115.625 eased.
					m_flSpeed = (prev * (1 - t) + ahead * t) * m_dir;
				}
			}
		}
		break;
	default:
		return;
	}
	// Only the direction comes from the look-ahead, which already points backward for a reversing
	// train; hence the size of the speed without its sign. With no distance to go the train
	// stands.
	Vector direction = nextPos - GetLocalOrigin();
	const float length = direction.Length();
	SetLocalVelocity(length > 0 ? direction * (std::fabs(m_flSpeed) / length) : vec3_origin);
}

void CFuncTrackTrain::UpdateTrainOrientation(CPathTrack* next, CPathTrack* nextNext, const Vector&, float frameTime)
{
	if (m_spawnflags & SF_TRACKTRAIN_FIXED_ORIENTATION)
		return;
	QAngle current;
	QAngle target;
	switch (m_eOrientationType)
	{
	case 1:
	{
		// Type 1 heads for a point on the chain one train length away, or 100 units when no length
		// is given.
		float ahead = m_length > 0 ? m_length : 100.0f;
		if (!IsTravellingForward())
			ahead = -ahead;
		Vector look = GetLocalOrigin();
		look.z -= m_height;
		m_ppath->AdvanceAlongPath(look, ahead, false);
		look.z += m_height;
		Vector delta = look - GetLocalOrigin();
		// In reverse the point lies behind the train. Flipping the offset keeps the nose toward
		// the front of the chain, so the train backs up instead of turning round.
		if (!IsTravellingForward())
			delta = delta * -1.0f;
		current = FoldPositive(GetLocalAngles());
		// A point straight above, below or at the train gives no yaw, so the present heading is
		// kept.
		if (!next || (delta.x == 0 && delta.y == 0))
			target = current;
		else
		{
			VectorToAngles(delta, target);
			target = FoldPositive(target);
		}
		break;
	}
	case 2:
	case 3:
	{
		if (!next)
			return;
		const bool forward = IsTravellingForward();
		// Types 2 and 3 ignore the look-ahead point and blend the angles of the two tracks by how
		// far the train is between them. Type 3 eases that share.
		QAngle a = FoldPositive(next->TrackAngles(forward));
		QAngle b = nextNext ? FoldPositive(nextNext->TrackAngles(forward)) : a;
		// Gives both ends the same pitch, so the blend has none to mix in.
		if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
			b.x = a.x;
		float t = 0;
		if (nextNext && a != b)
		{
			const float length = (nextNext->GetLocalOrigin() - next->GetLocalOrigin()).Length();
			if (length != 0)
				t = (GetLocalOrigin() - next->GetLocalOrigin()).Length() / length;
		}
		if (m_eOrientationType == 3)
			t = Ease(t);
		// Blending as quaternions takes the short way round: halfway from yaw 350 to 10 is 0,
		// where plain numbers would give 180.
		Quaternion qa, qb;
		AnglesToQuaternion(a, qa);
		AnglesToQuaternion(b, qb);
		if (qa.x != qb.x || qa.y != qb.y || qa.z != qb.z || qa.w != qb.w)
		{
			Quaternion blended;
			QuaternionSlerp(qa, qb, t, blended);
			QuaternionToAngles(blended, target);
		}
		else
			target = b;
		if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
			target.x = a.x;
		current = GetLocalAngles();
		break;
	}
	default:
		return;
	}

	// Normalizing also takes the short way: from 350 to 10 is -340, which becomes 20. Turns under
	// 0.1 degree are dropped below.
	float pitchDelta = (m_spawnflags & SF_TRACKTRAIN_NOPITCH) ? 0 : AngleNormalize(target.x - current.x);
	float yawDelta = AngleNormalize(target.y - current.y);
	if (std::fabs(pitchDelta) < 0.1f)
		pitchDelta = 0;
	if (std::fabs(yawDelta) < 0.1f)
		yawDelta = 0;
	// The rate is set to finish the whole turn within one frame: 1.5 degrees in 0.015 seconds is
	// 100 a second. A frame time of 0 counts as 0.1.
	const float dt = frameTime != 0 ? frameTime : 0.1f;
	// Starts from the present rates, so the roll rate survives when no bank is set.
	QAngle rates = GetLocalAngularVelocity();
	rates.x = pitchDelta / dt;
	rates.y = yawDelta / dt;
	// Yaw rates beyond 5 either way lean the train toward m_flBank on that side. The roll rate
	// equals what is left to go: with a bank of 10, a roll of 0 gives 10 a second and a roll of 5
	// gives 5. On the straight it levels four times as fast, -40 from a roll of 10.
	if (m_flBank != 0)
	{
		const float roll = GetLocalAngles().z;
		if (rates.y < -5)
			rates.z = AngleNormalize(ApproachValue(-m_flBank, roll, m_flBank * 2) - roll);
		else if (rates.y > 5)
			rates.z = AngleNormalize(ApproachValue(m_flBank, roll, m_flBank * 2) - roll);
		else
			rates.z = AngleNormalize(ApproachValue(0, roll, m_flBank * 4) - roll) * 4;
	}
	SetLocalAngularVelocity(rates);
}

void CFuncTrackTrain::TeleportToPathTrack(CPathTrack* track)
{
	Vector look = track->GetLocalOrigin();
	track->AdvanceAlongPath(look, m_length, false);
	QAngle angles;
	// If the walk ahead doesn't leave the track there is no direction to take, so the train keeps
	// its angles.
	if ((m_spawnflags & SF_TRACKTRAIN_FIXED_ORIENTATION) || look == track->GetLocalOrigin())
		angles = GetLocalAngles();
	else
	{
		angles = track->TrackAngles(IsTravellingForward());
		if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
			angles.x = GetLocalAngles().x;
	}
	Vector origin = track->GetLocalOrigin();
	Teleport(&origin, &angles, nullptr);
	// The turn worked out for the old place would otherwise go on at the new one.
	SetLocalAngularVelocity(vec3_angle);
}

void CFuncTrackTrain::DeadEnd()
{
	DevMsg("TRAIN(%s): Dead end ", GetDebugName());
	// m_flSpeed is already 0 here, so the direction of travel comes from m_oldSpeed.
	const bool forward = m_oldSpeed >= 0;
	CPathTrack* last = m_ppath;
	if (last)
	{
		// A loop of enabled tracks has no end: stop on coming round or after the step limit.
		int steps = 0;
		for (CPathTrack* step = last->TrackInDirection(forward);
			 step && step->IsEnabled() && step != m_ppath && steps < CPathTrack::kMaxWalkSteps;
			 step = step->TrackInDirection(forward), ++steps)
			last = step;
	}
	// The train is stopped before the pass is fired, so that whatever the pass sets going isn't
	// wiped out afterwards.
	SetLocalVelocity(vec3_origin);
	SetLocalAngularVelocity(vec3_angle);
	if (last)
	{
		DevMsg("at %s\n", last->GetDebugName());
		last->AcceptInput("InPass", this, this, variant_t(), 0);
	}
	else
		DevMsg("\n");
}

// --- blocking and restoring --------------------------------------------------------------------

void CFuncTrackTrain::Blocked(CBaseEntity* other)
{
	if ((other->GetFlags() & FL_ONGROUND) && other->GetGroundEntity() == this)
	{
		DevMsg(1, "TRAIN(%s): Blocked by %s\n", GetDebugName(), other->GetClassname());
		Vector velocity = other->GetAbsVelocity();
		// A rider is not hurt. One without vertical speed gets a lift at the train's speed, up to
		// 50, to come free of the floor; one already rising or falling is left alone.
		if (velocity.z == 0)
		{
			velocity.z += std::fmin(std::fabs(m_flSpeed), 50.0f);
			other->SetAbsVelocity(velocity);
		}
		return;
	}
	Vector away = other->GetAbsOrigin() - GetAbsOrigin();
	const float length = away.Length();
	// The block damage doubles as the speed of the shove: 20 damage pushes away at 20 units a
	// second, and none leaves the blocker standing still.
	other->SetAbsVelocity(length > 0 ? away * (m_flBlockDamage / length) : vec3_origin);
	if (m_spawnflags & SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER)
	{
		// Works from the train's physics contacts, so the object given to the solver may differ
		// from the entity that was reported as blocking.
		if (CBaseEntity* pushed = HardestPushedContact(VPhysicsGetObject(), GetAbsVelocity()))
			CreatePhysicsEntitySolver(this, pushed, true, 4.0f);
	}
	DevWarning(2, "TRAIN(%s): Blocked by %s (dmg:%.2f)\n", GetDebugName(), other->GetClassname(), m_flBlockDamage);
	if (m_flBlockDamage > 0)
		other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
}

void CFuncTrackTrain::OnRestore()
{
	BaseClass::OnRestore();
	if (!m_ppath)
	{
		NearestPath();
		// NearestPath restarts a moving train through move-done and not through a think, so
		// clearing the think doesn't cancel it.
		SetThink(nullptr);
	}
}

void CFuncTrackTrain::NearestPath()
{
	CPathTrack* nearest = nullptr;
	// Distances are compared squared, so the start value lets in tracks up to 1024 units away and
	// no further.
	float best = 1024.0f * 1024.0f + 1;
	const Vector origin = GetAbsOrigin();
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "path_track"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "path_track"))
	{
		CPathTrack* track = CPathTrack::Instance(entity);
		if (!track || (entity->GetFlags() & (0x80 | 0x2000)))
			continue;
		const float distance = (entity->GetAbsOrigin() - origin).LengthSqr();
		if (distance < best)
		{
			best = distance;
			nearest = track;
		}
	}
	if (!nearest)
	{
		Msg("Can't find a nearby track !!!\n");
		SetThink(nullptr);
		return;
	}
	DevMsg("TRAIN: %s, Nearest track is %s\n", GetDebugName(), nearest->GetDebugName());
	if (CPathTrack* next = nearest->GetNext())
		if ((next->GetAbsOrigin() - origin).LengthSqr() < (nearest->GetAbsOrigin() - origin).LengthSqr())
			nearest = next;
	m_ppath = nearest;
	// A standing train just gets its track back; a moving one goes on with Next after a tenth of a
	// second.
	if (m_flSpeed != 0)
	{
		SetMoveDone(&CFuncTrackTrain::Next);
		SetMoveDoneTime(0.1f);
	}
}

// --- func_traincontrols ------------------------------------------------------------------------

class CFuncTrainControls : public CBaseEntity
{
public:
	QV_CLASS(CFuncTrainControls, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		// The model is there for its bounds, which SetControlVolume reads; the entity itself is
		// neither solid nor drawn.
		UseOwnModel(this);
		AddEffects(EFFECTF_NODRAW);
		SetThink(&CFuncTrainControls::Find);
		SetNextThink(ThinkNow());
	}

	void Find()
	{
		CBaseEntity* target = nullptr;
		// Other entities may share the name. Skipping all but func_tracktrain makes the cast below
		// valid, and the first match alone gets the volume.
		do
			target = gEntList.FindEntityByName(target, m_target);
		while (target && !target->ClassMatches("func_tracktrain"));
		if (target)
			static_cast<CFuncTrackTrain*>(target)->SetControlVolume(this);
		else
			Msg("No train %s\n", STRING(m_target));
		SetThink(nullptr);
	}
};
DATA_BEGIN(CFuncTrainControls)
DATA_FUNCTION(Find)
DATA_END()
QV_ENTITY_FACTORY(func_traincontrols, CFuncTrainControls);

// --- debug overlays ---------------------------------------------------------------------------------------------

int CFuncTrackTrain::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & kTracktrainOverlayText))
		return line;
	char text[256];
	const QAngle angles = GetLocalAngles();
	snprintf(text, sizeof(text), "angles: %g %g %g", angles.x, angles.y, angles.z);
	EntityText(line++, text, 0);
	// The two numbers can differ: while coasting to a dead end the velocity is still there but
	// m_flSpeed is already 0.
	snprintf(text, sizeof(text), "current speed (goal): %g (%g)", GetLocalVelocity().Length(), m_flSpeed);
	EntityText(line++, text, 0);
	snprintf(text, sizeof(text), "max speed: %g", m_maxSpeed);
	EntityText(line++, text, 0);
	return line;
}

void CFuncTrackTrain::DrawDebugGeometryOverlays()
{
	BaseClass::DrawDebugGeometryOverlays();
	if (!(m_debugOverlays & kTracktrainOverlayBox))
		return;
	const Vector box(4, 4, 4);
	Vector forward;
	AnglesToVectors(GetLocalAngles(), &forward, nullptr, nullptr);
	DebugOverlay_Box(GetAbsOrigin(), -box, box, 255, 0, 255, 0, 0);
	// Marks the point m_length ahead along the nose, the distance that Find and the heading of
	// type 1 look ahead, so a box off the chain shows a train out of line with it.
	DebugOverlay_Box(GetAbsOrigin() + forward * m_length, -box, box, 255, 0, 255, 0, 0);
}
