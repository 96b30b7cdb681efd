// Tank trains, their controller and the target changer.
#include "server/world/tanktrain.h"

#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/random.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "shared/sound/soundenvelope.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/world/pathtrack.h"

namespace
{
constexpr int kTanktrainChannelItem = 3;
constexpr int kTanktrainChannelStatic = 6;
// Bounds the walk when the chain loops back to a track other than the start. From A to B to C and
// back to B, the test against the start would not end the loop.
constexpr int kMaxPathSteps = 9999;
constexpr int kMaxStepsBack = 256;

// A think due now; at the level's first instant that is its first tick, as tick 0 never thinks.
float TanktrainThinkNow() { return std::fmax(Now(), g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f); }
} // namespace

// --- the train ------------------------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankTrain)
DATA_OUTPUT(m_OnDeath, "OnDeath")
DATA_END()
QV_ENTITY_FACTORY(func_tanktrain, CFuncTankTrain);

void CFuncTankTrain::Spawn()
{
	// Damageable, so that blasts can kill it.
	if (m_takedamage != DAMAGEABLE_YES)
		SetTakeDamage(DAMAGEABLE_YES);
	BaseClass::Spawn();
}

// The damage type is a bit mask, so mixed damage that includes the blast bit still passes on to
// the base class. Anything else returns 0 before health is touched.
int CFuncTankTrain::OnTakeDamage(const CTakeDamageInfo& info)
{
	// Only blasts hurt a tank.
	if (!(info.GetDamageType() & DMG_BLAST))
		return 0;
	return BaseClass::OnTakeDamage(info);
}

// Marks the train dead but leaves the entity in place. Its controller sees the life state at its
// next DriveThink and sends KillHierarchy then. Damage is switched off first, so the dead train
// takes no more.
void CFuncTankTrain::OnKilled(const CTakeDamageInfo& info)
{
	if (m_takedamage != DAMAGEABLE_NO)
		SetTakeDamage(DAMAGEABLE_NO);
	if (m_lifeState != LIFESTATE_DEAD)
		SetLifeState(LIFESTATE_DEAD);
	m_OnDeath.FireOutput(info.GetAttacker(), this);
}

// --- the path direction ---------------------------------------------------------------------------------------

int TankTrainPathDirection(CPathTrack* start, const Vector& trainOrigin, const Vector& targetOrigin)
{
	if (!start)
		return 0;
	// Distances are squared segment lengths added up, as the choice only compares them.
	CPathTrack* nearest = start;
	float nearestToTarget = (start->GetAbsOrigin() - targetOrigin).LengthSqr();
	// running sums the segments from the start, toNearest is that sum when the nearest track was
	// found, and onwards sums what follows that track until the walk is back at the start. The
	// last two are the lengths of the two ways round.
	float toNearest = 0.0f;
	float onwards = 0.0f;
	float running = 0.0f;
	CPathTrack* track = start;
	int steps = 0;
	for (;;)
	{
		if (++steps > kMaxPathSteps)
		{
			Warning("Bad sequence of path_tracks from %s\n", start->GetDebugName());
			break;
		}
		CPathTrack* next = track->m_pnext;
		if (next)
		{
			const float segment = (next->GetAbsOrigin() - track->GetAbsOrigin()).LengthSqr();
			running += segment;
			onwards += segment;
		}
		else
		{
			// The end of an open chain: going on means going round the other way,
			// which never beats the way already found ahead.
			next = track;
			for (int back = 0; back < kMaxStepsBack && next->m_pprevious; ++back)
				next = next->m_pprevious;
			// A nearest track found before the end must come out as forward, hence a sum just
			// above toNearest. Tracks reached after the jump to the chain's head lie behind the
			// start, so they get a huge forward sum. With tracks at 0, 100 and 200, start at 100
			// and target at 0, toNearest becomes 2^30 against an onwards of 10000, which gives -1.
			onwards = toNearest + 1.0f;
			running = static_cast<float>(1 << 30);
		}
		if (next == start)
			break;
		const float toTarget = (next->GetAbsOrigin() - targetOrigin).LengthSqr();
		// On equal distances the track met first stays the nearest.
		if (toTarget < nearestToTarget)
		{
			nearest = next;
			nearestToTarget = toTarget;
			toNearest = running;
			onwards = 0.0f;
		}
		track = next;
	}
	if (nearest == start)
		return 0;
	if ((trainOrigin - nearest->GetAbsOrigin()).Length() < 10.0f)
		return 0;
	// On a square ring A, B, C, D with sides of 100, start A and target at D, toNearest is 30000
	// and onwards 10000, so the result is -1. The equal case must count as forward: adding 1 to a
	// large float sum at the open end can leave it unchanged.
	return toNearest <= onwards ? 1 : -1;
}

// --- the controller -------------------------------------------------------------------------------------------

DATA_BEGIN(CTankTrainAI)
DATA_FIELD(m_hTrain, FIELD_EHANDLE)
DATA_FIELD(m_hTargetEntity, FIELD_EHANDLE)
DATA_FIELD(m_soundPlaying, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_soundTreads, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_soundEngine, GetSoundSaveRestoreOps())
DATA_KEYFIELD(m_startSoundName, FIELD_STRING, "startsound")
DATA_KEYFIELD(m_engineSoundName, FIELD_STRING, "enginesound")
DATA_KEYFIELD(m_movementSoundName, FIELD_STRING, "movementsound")
DATA_FIELD(m_targetEntityName, FIELD_STRING)
DATA_INPUTFUNC(FIELD_STRING, "TargetEntity", InputTargetEntity)
DATA_THINKFUNC(DriveThink)
DATA_END()
QV_ENTITY_FACTORY(tanktrain_ai, CTankTrainAI);

CTankTrainAI::~CTankTrainAI() { DestroyPatches(); }

void CTankTrainAI::DestroyPatches()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.DestroyPatch(m_soundTreads);
	controller.DestroyPatch(m_soundEngine);
	// Activate creates a patch only where the pointer is null, and the destructor calls this again
	// after UpdateOnRemove, so no stale pointer may stay behind.
	m_soundTreads = m_soundEngine = nullptr;
}

void CTankTrainAI::UpdateOnRemove()
{
	DestroyPatches();
	BaseClass::UpdateOnRemove();
}

void CTankTrainAI::Precache()
{
	for (string_t name : {m_startSoundName, m_engineSoundName, m_movementSoundName})
		if (name != STRING_NONE)
			PrecacheScriptSound(STRING(name));
}

void CTankTrainAI::Spawn()
{
	BaseClass::Spawn();
	Precache();
	m_soundPlaying = 0;
	m_hTargetEntity = nullptr;
}

// Takes the first entity of the target name that really is a track train, passing over others that
// share the name. Without one it returns before a think function or sound patch is set up.
void CTankTrainAI::Activate()
{
	BaseClass::Activate();
	CBaseEntity* train = nullptr;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, m_target); entity;
		 entity = gEntList.FindEntityByName(entity, m_target))
	{
		if (dynamic_cast<CFuncTrackTrain*>(entity))
		{
			train = entity;
			break;
		}
	}
	m_hTrain = train;
	if (!train)
		return;
	SetThink(&CTankTrainAI::DriveThink);
	SetNextThink(Now() + 0.5f);
	// A restored controller keeps the patches it saved, playing as they were.
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (m_movementSoundName != STRING_NONE && !m_soundTreads)
	{
		// The patches are bound to the train's entity index, so the sound comes from the moving
		// train and not from the controller.
		CPASAttenuationFilter filter(train, 0.4f);
		m_soundTreads =
			controller.CreatePatch(filter, train->entindex(), kTanktrainChannelStatic, STRING(m_movementSoundName), 0.4f);
	}
	if (m_engineSoundName != STRING_NONE && !m_soundEngine)
	{
		CPASAttenuationFilter filter(train, 0.8f);
		m_soundEngine =
			controller.CreatePatch(filter, train->entindex(), kTanktrainChannelStatic, STRING(m_engineSoundName), 0.8f);
	}
}

// The plain cast relies on Activate, which stores only entities that passed its dynamic_cast. The
// result is null once the train is gone, so callers check it.
CFuncTrackTrain* CTankTrainAI::GetTrain() const { return static_cast<CFuncTrackTrain*>(m_hTrain.Get()); }

void CTankTrainAI::InputTargetEntity(InputData& data)
{
	// A value that is not a string, or a name that finds nothing, leaves no target, and the next
	// DriveThink then brakes the train.
	m_targetEntityName = data.value.FieldType() == FIELD_STRING ? data.value.StringID() : STRING_NONE;
	m_hTargetEntity = m_targetEntityName != STRING_NONE
						  ? gEntList.FindEntityByName(nullptr, m_targetEntityName, data.pActivator, this)
						  : nullptr;
	// Brings the think forward, so a new order does not wait out the half or full second already
	// scheduled.
	SetNextThink(TanktrainThinkNow());
}

void CTankTrainAI::DriveThink()
{
	CFuncTrackTrain* train = GetTrain();
	if (!train || train->GetLifeState() != LIFESTATE_ALIVE)
	{
		// The sounds go quiet before the hierarchy is killed and the controller removes itself. A
		// controller does not outlive its train for longer than one think.
		SoundShutdown();
		if (train)
		{
			variant_t none;
			train->AcceptInput("KillHierarchy", this, this, none, 0);
		}
		UTIL_Remove(this);
		return;
	}

	int d = 0;
	if (CBaseEntity* target = m_hTargetEntity.Get())
		d = TankTrainPathDirection(train->GetPath(), train->GetAbsOrigin(), target->GetAbsOrigin());
	const bool braking = d == 0;
	// While braking, d only tells a rolling train from a standing one; its sign is not used. At
	// speed 200 it becomes -1 and the train is stopped below; at the next think the speed is 0, d
	// stays 0 and the idle branch runs.
	if (braking)
		d = train->m_flSpeed > 0 ? -1 : (train->m_flSpeed < 0 ? 1 : 0);
	SetNextThink(Now() + 0.5f);

	if (d == 0)
	{
		SoundEngineStop();
		// Replaces the half second set above, so a standing train without a way to go is polled at
		// half the rate.
		SetNextThink(Now() + 1.0f);
		return;
	}
	// The speed is compared before and after the order so that the sounds change only when the
	// train starts or stops. Otherwise the start sound would play again at each think.
	const bool wasMoving = train->m_flSpeed != 0;
	if (braking)
	{
		// The target is reached or gone: the train stops where it is.
		train->SetTrainSpeed(0);
	}
	else
	{
		train->SetTravelDirection(d > 0);
		train->SetTrainSpeed(train->GetMaxSpeed());
	}
	const bool moving = train->m_flSpeed != 0;
	if (moving && !wasMoving)
		SoundEngineStart();
	else if (!moving && wasMoving)
		SoundEngineStop();
}

void CTankTrainAI::SoundEngineStart()
{
	CFuncTrackTrain* train = GetTrain();
	if (!train)
		return;
	SoundEngineStop();
	if (m_startSoundName != STRING_NONE && enginesound)
		EmitEntitySound(train->entindex(), kTanktrainChannelItem, STRING(m_startSoundName), 1.0f, 0.8f, 0, 100);
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.Play(m_soundTreads, 1.0f, 100);
	if (m_soundEngine)
	{
		controller.Play(m_soundEngine, 0.5f, 90);
		// Pitch changes still queued from an earlier start would mix with the new ones.
		controller.ClearCommands(m_soundEngine);
		// The engine starts at pitch 90, climbs to 130-145 over 1.5 seconds, and the second
		// command, due just as the climb ends, lets it settle to 105-115 over two seconds.
		controller.QueueCommand(m_soundEngine, 0.0f, SOUNDCTRL_CHANGE_PITCH, 1.5f, static_cast<float>(EngineRandomInt(130, 145)));
		controller.QueueCommand(m_soundEngine, 1.5f, SOUNDCTRL_CHANGE_PITCH, 2.0f, static_cast<float>(EngineRandomInt(105, 115)));
	}
	m_soundPlaying = 1;
}

void CTankTrainAI::SoundEngineStop()
{
	if (!m_soundPlaying)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// Only the treads fall silent. The engine keeps running and sinks to pitch 70 as an idle, and
	// both patches stay for the next SoundEngineStart.
	controller.FadeOut(m_soundTreads, 0.25f, false);
	controller.ClearCommands(m_soundEngine);
	controller.ChangePitch(m_soundEngine, 70, 3.0f);
	m_soundPlaying = 0;
}

// Does not test m_soundPlaying, because after SoundEngineStop that flag is 0 while the engine
// patch still idles.
void CTankTrainAI::SoundShutdown()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.StopPatch(m_soundTreads);
	controller.StopPatch(m_soundEngine);
	m_soundPlaying = 0;
}

// --- the target changer ---------------------------------------------------------------------------------------

DATA_BEGIN(CTankTargetChange)
DATA_KEYFIELD(m_newTargetName, FIELD_STRING, "newtarget")
DATA_END()
QV_ENTITY_FACTORY(tanktrain_aitarget, CTankTargetChange);

void CTankTargetChange::Precache()
{
	BaseClass::Precache();
	// Use sends a variant, so the key's string is wrapped once here; Spawn calls this to have it
	// ready.
	m_newTarget.SetString(m_newTargetName);
}

void CTankTargetChange::Spawn()
{
	BaseClass::Spawn();
	Precache();
}

void CTankTargetChange::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	// Reaches each entity of the target name, not just the first. The changer passes itself as
	// activator, so InputTargetEntity resolves the new name with the changer, not its user, as
	// activator.
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, m_target, activator); entity;
		 entity = gEntList.FindEntityByName(entity, m_target, activator))
		entity->AcceptInput("TargetEntity", this, this, m_newTarget, 0);
}
