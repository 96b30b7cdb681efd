// Track changers. The changer rides like a toggle lift that never returns by
// itself; every arrival re-enables the track of the end it reached, and a
// train judged to be on board is swung along and re-attached there.
#include "server/world/trackchange.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/brushes.h"
#include "server/world/pathtrack.h"
#include "server/world/tracktrain.h"

namespace
{
// A train this far beyond its wheel base from the changer's centre no longer blocks it.
constexpr float kBlockingMargin = 150.0f;
// Seconds from the changer's spawn to its lookup of tracks and train by name, which leaves time
// for entities that spawn after it.
constexpr float kFindDelay = 2.0f;
const char kBlockingSound[] = "FuncTrackChange.Blocking";

void SetTrackEnabled(CPathTrack* track, bool enabled)
{
	if (enabled)
		track->RemoveSpawnFlags(CPathTrack::SF_PATH_DISABLED);
	else
		track->AddSpawnFlags(CPathTrack::SF_PATH_DISABLED);
}

// The first entity of that name when it is of the expected class; other
// entities under the name count as missing rather than being misused.
CPathTrack* FindTrack(string_t name)
{
	return CPathTrack::Instance(gEntList.FindEntityByName(nullptr, name));
}

CFuncTrackTrain* FindTrain(string_t name)
{
	return dynamic_cast<CFuncTrackTrain*>(gEntList.FindEntityByName(nullptr, name));
}
} // namespace

DATA_BEGIN(CFuncTrackChange)
DATA_GLOBAL_FIELD(m_trackTop, FIELD_CLASSPTR)
DATA_GLOBAL_FIELD(m_trackBottom, FIELD_CLASSPTR)
DATA_GLOBAL_FIELD(m_train, FIELD_CLASSPTR)
DATA_GLOBAL_KEYFIELD(m_trackTopName, FIELD_STRING, "toptrack")
DATA_GLOBAL_KEYFIELD(m_trackBottomName, FIELD_STRING, "bottomtrack")
DATA_GLOBAL_KEYFIELD(m_trainName, FIELD_STRING, "train")
DATA_FIELD(m_code, FIELD_INTEGER)
DATA_FIELD(m_targetState, FIELD_INTEGER)
DATA_FIELD(m_use, FIELD_INTEGER)
DATA_FUNCTION(Find)
DATA_END()
QV_ENTITY_FACTORY(func_trackchange, CFuncTrackChange);

void CFuncTrackChange::Spawn()
{
	SetupPlat();
	// Puts the bottom position at the changer's present height, for a changer that turns without
	// travelling.
	if (m_spawnflags & SF_TRACK_DONT_MOVE)
		m_vecPosition2.z = GetLocalOrigin().z;
	ComputeRotationEnds();
	if (m_spawnflags & SF_TRACK_STARTBOTTOM)
	{
		UTIL_SetOrigin(this, m_vecPosition2);
		m_toggle_state = TS_AT_BOTTOM;
		SetLocalAngles(m_start);
		// The target starts as the end opposite the one the changer stands at. Bottom goes with
		// the angles in m_start and top with those in m_end, and Ride relies on the same pairing.
		m_targetState = TS_AT_TOP;
	}
	else
	{
		UTIL_SetOrigin(this, m_vecPosition1);
		m_toggle_state = TS_AT_TOP;
		SetLocalAngles(m_end);
		m_targetState = TS_AT_BOTTOM;
	}
	m_use = 1;
	Precache();
	CreateVPhysics();
	SetThink(&CFuncTrackChange::Find);
	// The track and train pointers stay null until Find runs. Until then UpdateTrackTargets does
	// nothing and EvaluateTrain answers TRAIN_SAFE.
	SetNextThink((g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + kFindDelay);
}

void CFuncTrackChange::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound(kBlockingSound);
}

void CFuncTrackChange::Find()
{
	m_trackTop = FindTrack(m_trackTopName);
	if (!m_trackTop)
	{
		Warning("Can't find top track for track change! %s\n", STRING(m_trackTopName));
		return;
	}
	m_trackBottom = FindTrack(m_trackBottomName);
	if (!m_trackBottom)
	{
		Warning("Can't find bottom track for track change! %s\n", STRING(m_trackBottomName));
		return;
	}
	m_train = FindTrain(m_trainName);
	// The tracks are already set at this point, so a changer without a train can still ride empty,
	// since a null train counts as TRAIN_SAFE.
	if (!m_train)
	{
		Warning("Can't find train for track change! %s\n", STRING(m_trainName));
		return;
	}
	const Vector center = WorldSpaceCenter();
	// The named node is only where the search begins; the node nearest the changer's centre
	// replaces it.
	m_trackTop = m_trackTop->NearestTrack(center);
	m_trackBottom = m_trackBottom->NearestTrack(center);
	UpdateTrackTargets(m_toggle_state);
	SetThink(nullptr);
}

CPathTrack* CFuncTrackChange::CurrentTrack() const
{
	if (m_toggle_state == TS_AT_TOP)
		return m_trackTop;
	if (m_toggle_state == TS_AT_BOTTOM)
		return m_trackBottom;
	return nullptr;
}

// Decides from the train's node, then its speed, then its distance. The order matters: a moving
// train on a neighbouring node blocks even if it is far off, and a train on any other node is
// never measured.
int CFuncTrackChange::EvaluateTrain(CPathTrack* current) const
{
	if (!current || !m_train)
		return TRAIN_SAFE;
	CPathTrack* trainTrack = m_train->m_ppath;
	if (trainTrack != current && trainTrack != current->m_pprevious && trainTrack != current->m_pnext)
		return TRAIN_SAFE;
	if (m_train->m_flSpeed != 0)
		return TRAIN_BLOCKING;
	Vector offset = GetLocalOrigin() - m_train->GetLocalOrigin();
	// Only the level distance counts. For a train of length 100, standing 60 away means following,
	// 200 away means blocking, and more than 250 away means safe.
	offset.z = 0;
	const float distance = offset.Length();
	if (distance < m_train->m_length)
		return TRAIN_FOLLOWING;
	if (distance > m_train->m_length + kBlockingMargin)
		return TRAIN_SAFE;
	return TRAIN_BLOCKING;
}

void CFuncTrackChange::UpdateTrackTargets(int toggleState)
{
	if (!m_trackTop || !m_trackBottom)
		return;
	// While the changer moves, the state passed in is neither end, so both tracks become disabled.
	SetTrackEnabled(m_trackTop, toggleState == TS_AT_TOP);
	SetTrackEnabled(m_trackBottom, toggleState == TS_AT_BOTTOM);
}

void CFuncTrackChange::Use(CBaseEntity*, CBaseEntity*, UseMode, float)
{
	if (m_toggle_state != TS_AT_TOP && m_toggle_state != TS_AT_BOTTOM)
		return;
	// The verdict is kept for the whole ride: Ride uses it to decide whether to carry the train,
	// and Arrive to decide whether to put it back on a track.
	m_code = EvaluateTrain(CurrentTrack());
	if (m_code == TRAIN_BLOCKING)
	{
		EmitSound(kBlockingSound);
		return;
	}
	m_use = 0;
	if (m_toggle_state == TS_AT_TOP)
		GoDown();
	else
		GoUp();
}

void CFuncTrackChange::GoUp() { Ride(true); }

void CFuncTrackChange::GoDown() { Ride(false); }

void CFuncTrackChange::Ride(bool up)
{
	// GoUp and GoDown can also be called without going through Use, so the last verdict is checked
	// again here.
	if (m_code == TRAIN_BLOCKING)
		return;
	UpdateTrackTargets(up ? TS_GOING_UP : TS_GOING_DOWN);
	const QAngle& destination = up ? m_end : m_start;
	if (m_spawnflags & SF_TRACK_DONT_MOVE)
	{
		// This branch does not go through the base class's ride, so it has to set the arrival
		// callback and the moving state itself before starting the turn.
		if (up)
			SetMoveDone(&CFuncTrackChange::CallHitTop);
		else
			SetMoveDone(&CFuncTrackChange::CallHitBottom);
		m_toggle_state = up ? TS_GOING_UP : TS_GOING_DOWN;
		AngularMove(destination, m_flSpeed);
	}
	else if (up)
		BaseClass::GoUp();
	else
		BaseClass::GoDown();
	// Must come after the move has started, because CarryTrain copies the changer's velocities and
	// remaining time.
	if (m_code == TRAIN_FOLLOWING)
		CarryTrain(destination);
}

// Gives the train the changer's motion for the rest of the move, plus the
// sideways swing that keeps it turning about the changer's origin.
void CFuncTrackChange::CarryTrain(const QAngle& destination)
{
	// Turns the changer's finishing time into the time left; a negative finishing time means no
	// move is pending and is passed on as -1.
	const float time = m_flMoveDoneTime >= 0 ? m_flMoveDoneTime - m_flLocalTime : -1.0f;
	m_train->SetAbsVelocity(GetAbsVelocity());
	m_train->SetLocalAngularVelocity(GetLocalAngularVelocity());
	m_train->SetMoveDoneTime(time);
	if (time > 0)
	{
		const Vector offset = m_train->GetLocalOrigin() - GetLocalOrigin();
		Vector forward, right, up;
		AnglesToVectors(destination - GetLocalAngles(), &forward, &right, &up);
		const Vector swing(DotProduct(forward, offset) - offset.x, DotProduct(right, offset) - offset.y,
						   DotProduct(up, offset) - offset.z);
		// The swing is a displacement to cover in the time left, so dividing by that time gives a
		// velocity: 100 units over 4 seconds adds 25. The check above keeps a zero or negative
		// time out of the division.
		m_train->SetAbsVelocity(m_train->GetAbsVelocity() + swing * (1.0f / time));
	}
	// The train belongs to no node during the ride; Arrive gives it one at the other end.
	m_train->m_ppath = nullptr;
}

void CFuncTrackChange::HitTop()
{
	// The base class handles the arrival first, because Arrive reads m_toggle_state to choose
	// which track to enable.
	BaseClass::HitTop();
	Arrive(m_trackTop);
}

void CFuncTrackChange::HitBottom()
{
	BaseClass::HitBottom();
	Arrive(m_trackBottom);
}

void CFuncTrackChange::Arrive(CPathTrack* arrivedTrack)
{
	// The train gets its node before UpdateTrackTargets runs below, since the override in
	// CFuncTrackAuto may start it moving again.
	if (m_code == TRAIN_FOLLOWING && m_train && arrivedTrack)
		m_train->m_ppath = arrivedTrack->NearestTrack(m_train->GetLocalOrigin());
	SetMoveDone(nullptr);
	SetMoveDoneTime(-1);
	UpdateTrackTargets(m_toggle_state);
	// Uses of a CFuncTrackAuto are ignored from departure until this is set again.
	m_use = 1;
}

// --- func_trackautochange ---------------------------------------------------------------------

DATA_BEGIN(CFuncTrackAuto)
DATA_INPUTFUNC(FIELD_VOID, "Trigger", InputTrigger)
DATA_END()
QV_ENTITY_FACTORY(func_trackautochange, CFuncTrackAuto);

// Ignores the state passed in and goes by m_targetState. It switches the nodes that follow the two
// changer tracks, not those tracks themselves.
void CFuncTrackAuto::UpdateTrackTargets(int)
{
	if (!m_trackTop || !m_trackBottom)
		return;
	CPathTrack* target = (m_targetState == TS_AT_TOP ? m_trackTop : m_trackBottom)->GetNext();
	CPathTrack* other = (m_targetState == TS_AT_TOP ? m_trackBottom : m_trackTop)->GetNext();
	if (target)
	{
		SetTrackEnabled(target, true);
		// A train judged to be on board and standing still takes the speed stored on the target's
		// node; one already moving keeps its own.
		if (m_code == TRAIN_FOLLOWING && m_train && m_train->m_flSpeed == 0)
		{
			m_train->SetTrainSpeed(target->m_flSpeed);
			m_train->Use(this, this, USEMODE_SET, 0);
		}
	}
	if (other)
		SetTrackEnabled(other, false);
}

void CFuncTrackAuto::Use(CBaseEntity* activator, CBaseEntity*, UseMode useType, float)
{
	if (!m_use)
		return;
	CPathTrack* current = CurrentTrack();
	// A train as activator asks for a ride, which starts only if it is on board and the changer is
	// not yet at its target end. Any other activator just switches the target and moves nothing.
	if (activator && activator->ClassMatches("func_tracktrain"))
	{
		m_code = EvaluateTrain(current);
		if (m_code == TRAIN_FOLLOWING && m_toggle_state != m_targetState)
		{
			m_use = 0;
			if (m_toggle_state == TS_AT_BOTTOM)
				GoUp();
			else if (m_toggle_state == TS_AT_TOP)
				GoDown();
		}
		return;
	}
	CPathTrack* next = current ? current->GetNext() : nullptr;
	// The target stays as it is while the train is on the node after the current track.
	// ShouldToggle is given the present setting as a flag, true when the target is the bottom.
	if (next && (!m_train || next != m_train->m_ppath) && ShouldToggle(useType, m_targetState != TS_AT_TOP))
		m_targetState = m_targetState == TS_AT_TOP ? TS_AT_BOTTOM : TS_AT_TOP;
	// Runs even when the target did not change, so the track flags are applied again on each such
	// use.
	UpdateTrackTargets(m_targetState);
}

// The activator is passed on, so a Trigger input set off by a func_tracktrain takes the ride
// branch in Use.
void CFuncTrackAuto::InputTrigger(InputData& data) { Use(data.pActivator, data.pCaller, USEMODE_TOGGLE, 0); }
