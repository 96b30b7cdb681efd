// Lifts and corner trains. Every move goes through the toggle base's timed
// moves; these entities never think, their move-done callbacks drive them.
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/plats.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/world/brushes.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Loops play on the static channel and arrival sounds on the weapon or voice channel, so the two
// do not compete for one channel on the same entity.
constexpr int kChannelWeapon = 1;
constexpr int kChannelVoice = 2;
constexpr int kChannelStatic = 6;
constexpr float kSoundAttenuation = 0.8f;

// A missing, empty or "0" sound key takes the default.
bool SoundKeyMissing(string_t sound)
{
	return sound == STRING_NONE || !STRING(sound)[0] || std::strcmp(STRING(sound), "0") == 0;
}
} // namespace

// --- the common base ---------------------------------------------------------------------------

DATA_BEGIN(CBasePlatTrain)
DATA_KEYFIELD(m_NoiseMoving, FIELD_SOUNDNAME, "noise1")
DATA_KEYFIELD(m_NoiseArrived, FIELD_SOUNDNAME, "noise2")
DATA_CUSTOM_FIELD(m_pMovementSound, GetSoundSaveRestoreOps())
DATA_KEYFIELD(m_volume, FIELD_FLOAT, "volume")
DATA_FIELD(m_flTWidth, FIELD_FLOAT)
DATA_FIELD(m_flTLength, FIELD_FLOAT)
DATA_KEYFIELD(m_flLip, FIELD_FLOAT, "lip")
DATA_KEYFIELD(m_flWait, FIELD_FLOAT, "wait")
DATA_KEYFIELD(m_flHeight, FIELD_FLOAT, "height")
DATA_END()

CBasePlatTrain::~CBasePlatTrain() { StopMovementSound(); }

bool CBasePlatTrain::KeyValue(const char* keyName, const char* value)
{
	// The angle is kept in the x component as a plain number of degrees; ComputeRotationEnds reads
	// it from there and multiplies it by the move axis.
	if (Q_strcasecmp(keyName, "rotation") == 0)
	{
		m_vecFinalAngle.x = MapEntity_KeyFloat(keyName, value);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CBasePlatTrain::Precache()
{
	// The defaults go in before the precache calls below, so those calls get a usable name even
	// when the map gave none.
	if (SoundKeyMissing(m_NoiseMoving))
		m_NoiseMoving = AllocPooledString("Plat.DefaultMoving");
	if (SoundKeyMissing(m_NoiseArrived))
		m_NoiseArrived = AllocPooledString("Plat.DefaultArrive");
	PrecacheScriptSound(STRING(m_NoiseMoving));
	PrecacheScriptSound(STRING(m_NoiseArrived));
}

void CBasePlatTrain::StartMovementSound()
{
	// Ending the old loop first lets a caller start a ride in mid-ride. A blocked plat that
	// reverses goes through here with its patch still playing, and overwriting the pointer would
	// lose that patch.
	StopMovementSound();
	if (m_NoiseMoving == STRING_NONE)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	CPASAttenuationFilter filter(this, kSoundAttenuation);
	m_pMovementSound = controller.CreatePatch(filter, entindex(), kChannelStatic, STRING(m_NoiseMoving), kSoundAttenuation);
	if (m_pMovementSound)
		controller.Play(m_pMovementSound, m_volume, 100);
}

void CBasePlatTrain::StopMovementSound()
{
	if (!m_pMovementSound)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.StopPatch(m_pMovementSound);
	controller.DestroyPatch(m_pMovementSound);
	// Clearing the pointer makes a second call harmless. The destructor calls this too, often
	// after an arrival has already ended the loop.
	m_pMovementSound = nullptr;
}

void CBasePlatTrain::PlayArrivalSound(int channel)
{
	if (m_NoiseArrived != STRING_NONE && enginesound)
		EmitEntitySound(entindex(), channel, STRING(m_NoiseArrived), m_volume, kSoundAttenuation, 0, 100);
}

// --- the plat's touch volume ------------------------------------------------------------------

// Sends its plat up when a living player steps on it and keeps it up while
// someone stands there. Built by code, never saved: the plat rebuilds it.
class CPlatTrigger : public CBaseEntity
{
public:
	QV_CLASS(CPlatTrigger, CBaseEntity);

	// The plat's handle to this volume is not saved either, so a saved volume would come back
	// beside the one Precache builds.
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_DONT_SAVE; }

	// Needs the plat at its top position with both end positions and its bounds set, because the
	// box is measured downwards from there. CFuncPlat::Spawn keeps that order.
	void SpawnInsideTrigger(CFuncPlat* plat)
	{
		m_hPlat = plat;
		SetSolid(SHAPE_BSP);
		AddSolidFlags(SOLIDF_TRIGGER);
		SetMoveType(MOVETYPE_NONE);
		SetLocalOrigin(plat->GetLocalOrigin());

		const Vector platMins = plat->CollisionProp()->OBBMins();
		const Vector platMaxs = plat->CollisionProp()->OBBMaxs();
		Vector tmin = platMins + Vector(25, 25, 0);
		Vector tmax = platMaxs + Vector(25, 25, 8);
		// The box reaches from the plat's surface at the bottom to 8 units above its surface at
		// the top. With a travel of 100 and a plat 16 high, tmax.z is 24 and tmin.z is 24 - 108 =
		// -84, which is the top face of the lowered plat.
		tmin.z = tmax.z - (plat->m_vecPosition1.z - plat->m_vecPosition2.z + 8);
		// A narrow plat gets a volume one unit wide on that axis, in its middle.
		if (platMaxs.x - platMins.x <= 50)
		{
			// A plat from -16 to 16 is 32 wide, so the volume runs from 0 to 1. A width of exactly
			// 50 counts as narrow.
			tmin.x = (platMins.x + platMaxs.x) / 2;
			tmax.x = tmin.x + 1;
		}
		if (platMaxs.y - platMins.y <= 50)
		{
			tmin.y = (platMins.y + platMaxs.y) / 2;
			tmax.y = tmin.y + 1;
		}
		UTIL_SetSize(this, tmin, tmax);
	}

	void Touch(CBaseEntity* other) override
	{
		// The cast relies on SpawnInsideTrigger having stored a CFuncPlat. The handle gives null
		// once the plat is gone, and the touch is then ignored.
		auto* plat = static_cast<CFuncPlat*>(m_hPlat.Get());
		if (!plat || !other->IsPlayer() || other->GetLifeState() != 0)
			return;
		// At the top each touch sets the pending descent to one second from now, replacing what is
		// left of the three seconds from HitTop. Standing there keeps postponing it; stepping off
		// lets it run out. Touches during a ride do nothing.
		if (plat->m_toggle_state == TS_AT_BOTTOM)
			plat->GoUp();
		else if (plat->m_toggle_state == TS_AT_TOP)
			plat->SetMoveDoneTime(1.0f);
	}

	EHANDLE m_hPlat;
};

// --- func_plat --------------------------------------------------------------------------------

DATA_BEGIN(CFuncPlat)
DATA_FIELD(m_sNoise, FIELD_STRING)
DATA_USEFUNC(PlatUse)
DATA_FUNCTION(CallGoDown)
DATA_FUNCTION(CallHitTop)
DATA_FUNCTION(CallHitBottom)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "GoUp", InputGoUp)
DATA_INPUTFUNC(FIELD_VOID, "GoDown", InputGoDown)
DATA_END()
QV_ENTITY_FACTORY(func_plat, CFuncPlat);

// Fills in defaults, takes the model and works out both ends of the travel. The place where the
// map put the plat is the top, m_vecPosition1. A key of 0 counts as not given.
void CFuncPlat::SetupPlat()
{
	if (m_flTLength == 0)
		m_flTLength = 80;
	if (m_flTWidth == 0)
		m_flTWidth = 10;
	SetLocalAngles(vec3_angle);
	SetSolid(SHAPE_BSP);
	SetMoveType(MOVETYPE_PUSH);
	// The model has to be set before the bounds are read for the default travel below.
	UseOwnModel(this);

	m_vecPosition1 = GetLocalOrigin();
	m_vecPosition2 = GetLocalOrigin();
	// Without a height the plat sinks by its own thickness less 8 units: one that is 16 high goes
	// down 8.
	if (m_flHeight != 0)
		m_vecPosition2.z = GetLocalOrigin().z - m_flHeight;
	else
		m_vecPosition2.z =
			GetLocalOrigin().z - (CollisionProp()->OBBMaxs().z - CollisionProp()->OBBMins().z) + 8;
	if (m_flSpeed == 0)
		m_flSpeed = 150;
	if (m_volume == 0)
		m_volume = 0.85f;
}

void CFuncPlat::Spawn()
{
	// SetupPlat has to run before Precache, which builds the touch volume from the end positions,
	// the bounds and the origin, still at the top here.
	SetupPlat();
	Precache();
	// A named plat waits at the top for a use or an input; an unnamed one waits at the bottom for
	// a touch.
	if (m_iName != STRING_NONE)
	{
		UTIL_SetOrigin(this, m_vecPosition1);
		m_toggle_state = TS_AT_TOP;
		SetUse(&CFuncPlat::PlatUse);
	}
	else
	{
		UTIL_SetOrigin(this, m_vecPosition2);
		m_toggle_state = TS_AT_BOTTOM;
	}
	CreateVPhysics();
}

void CFuncPlat::Precache()
{
	BaseClass::Precache();
	// The handle test keeps a repeated Precache from adding a second volume. Toggle plats get
	// none, since a touch must not move them.
	if (!IsToggleMode() && !m_hTrigger.Get())
	{
		// Made by the plat alone: no map can place one.
		auto* trigger = new CPlatTrigger;
		trigger->PostConstructor("plat_trigger");
		if (EntityFactory_Made(trigger))
		{
			DispatchSpawn(trigger);
			trigger->SpawnInsideTrigger(this);
			m_hTrigger = trigger;
		}
	}
}

bool CFuncPlat::CreateVPhysics()
{
	VPhysicsInitShadow(false, false);
	return true;
}

void CFuncPlat::UpdateOnRemove()
{
	// The plat made the volume and has to remove it, or it would stay behind with nothing to lift.
	if (CBaseEntity* trigger = m_hTrigger.Get())
		UTIL_Remove(trigger);
	m_hTrigger = nullptr;
	BaseClass::UpdateOnRemove();
}

void CFuncPlat::PlatUse(CBaseEntity*, CBaseEntity*, UseMode useType, float)
{
	// The state passed on is "at the bottom", so an "on" use is refused there and an "off" use is
	// refused elsewhere. Plats not in toggle mode ignore the use type.
	if (IsToggleMode() && !ShouldToggle(useType, m_toggle_state == TS_AT_BOTTOM))
		return;
	Toggle();
}

void CFuncPlat::InputToggle(InputData&) { Toggle(); }

// A toggle plat goes to its other end; any other plat, used once, goes down and takes no more use.
void CFuncPlat::Toggle()
{
	if (IsToggleMode())
	{
		if (m_toggle_state == TS_AT_TOP)
			GoDown();
		else if (m_toggle_state == TS_AT_BOTTOM)
			GoUp();
		return;
	}
	// Dropping the use handler affects uses alone; the Toggle input still reaches this function.
	SetUse(nullptr);
	if (m_toggle_state == TS_AT_TOP)
		GoDown();
}

void CFuncPlat::InputGoUp(InputData&)
{
	// Acts just from rest at the bottom, so an input during a ride neither restarts nor reverses
	// it.
	if (m_toggle_state == TS_AT_BOTTOM)
		GoUp();
}

void CFuncPlat::InputGoDown(InputData&)
{
	if (m_toggle_state == TS_AT_TOP)
		GoDown();
}

void CFuncPlat::GoUp()
{
	StartMovementSound();
	m_toggle_state = TS_GOING_UP;
	// Each direction installs its own end callback before moving. That replaces whatever was
	// pending: the descent set by HitTop, or the other end's callback when a blocked plat turns
	// round.
	SetMoveDone(&CFuncPlat::CallHitTop);
	LinearMove(m_vecPosition1, m_flSpeed);
}

void CFuncPlat::GoDown()
{
	StartMovementSound();
	m_toggle_state = TS_GOING_DOWN;
	SetMoveDone(&CFuncPlat::CallHitBottom);
	LinearMove(m_vecPosition2, m_flSpeed);
}

void CFuncPlat::HitTop()
{
	StopMovementSound();
	PlayArrivalSound(kChannelWeapon);
	m_toggle_state = TS_AT_TOP;
	if (!IsToggleMode())
	{
		// Back down after three seconds, unless someone keeps standing on it.
		SetMoveDone(&CFuncPlat::CallGoDown);
		SetMoveDoneTime(3.0f);
	}
}

void CFuncPlat::HitBottom()
{
	StopMovementSound();
	PlayArrivalSound(kChannelWeapon);
	// No timer is set here, so the plat rests until a touch, a use or an input sends it up.
	m_toggle_state = TS_AT_BOTTOM;
}

void CFuncPlat::Blocked(CBaseEntity* other)
{
	DevMsg(2, "%s Blocked by %s\n", GetClassname(), other->GetClassname());
	other->TakeDamage(CTakeDamageInfo(this, this, 1, DMG_CRUSH));
	if (m_sNoise != STRING_NONE && enginesound)
		CBaseEntity::StopSoundOnEntity(entindex(), kChannelStatic, STRING(m_sNoise));
	// GoUp and GoDown are virtual, so a rotating plat that is blocked turns back along with the
	// ride.
	if (m_toggle_state == TS_GOING_UP)
		GoDown();
	else if (m_toggle_state == TS_GOING_DOWN)
		GoUp();
}

// --- func_platrot -----------------------------------------------------------------------------

DATA_BEGIN(CFuncPlatRot)
DATA_FIELD(m_end, FIELD_VECTOR)
DATA_FIELD(m_start, FIELD_VECTOR)
DATA_END()
QV_ENTITY_FACTORY(func_platrot, CFuncPlatRot);

void CFuncPlatRot::Spawn()
{
	BaseClass::Spawn();
	// Has to follow the base Spawn, which resets the local angles that serve here as the starting
	// pose.
	ComputeRotationEnds();
}

void CFuncPlatRot::ComputeRotationEnds()
{
	const float rotation = m_vecFinalAngle.x;
	if (rotation == 0)
	{
		m_start = vec3_angle;
		m_end = vec3_angle;
	}
	else
	{
		AxisDir();
		m_start = GetLocalAngles();
		m_end = GetLocalAngles() + m_vecMoveAng * rotation;
	}
	// A named plat starts at the top, so it takes the top's angles. Both ends are already stored,
	// so this does not shift them.
	if (m_iName != STRING_NONE)
		SetLocalAngles(m_end);
}

// Spreads the remaining turn over the remaining ride: 90 degrees with one second left gives 90
// degrees per second. With under 0.1 seconds left, or no move pending, the turn gets a full second
// and the end callback is put off to match.
void CFuncPlatRot::RotateTowards(const QAngle& destination)
{
	// The turn ends with the ride: it lasts as long as the linear move has left.
	const float time = m_flMoveDoneTime >= 0 ? m_flMoveDoneTime - m_flLocalTime : -1.0f;
	const QAngle delta = destination - GetLocalAngles();
	if (time >= 0.1f)
		SetLocalAngularVelocity(delta * (1.0f / time));
	else
	{
		SetLocalAngularVelocity(delta);
		SetMoveDoneTime(1.0f);
	}
}

void CFuncPlatRot::GoUp()
{
	// The base call starts the linear move and so sets the time that RotateTowards divides by; the
	// order matters.
	BaseClass::GoUp();
	RotateTowards(m_end);
}

void CFuncPlatRot::GoDown()
{
	BaseClass::GoDown();
	RotateTowards(m_start);
}

void CFuncPlatRot::HitTop()
{
	BaseClass::HitTop();
	// The spin does not end by itself. Setting the exact angles also removes any error gathered
	// over the ticks of the ride.
	SetLocalAngularVelocity(vec3_angle);
	SetLocalAngles(m_end);
}

void CFuncPlatRot::HitBottom()
{
	BaseClass::HitBottom();
	SetLocalAngularVelocity(vec3_angle);
	SetLocalAngles(m_start);
}

// --- func_train -------------------------------------------------------------------------------

class CFuncTrain : public CBasePlatTrain
{
public:
	// Next and Wait drive the train in turn: Next picks a corner and starts the leg, Wait handles
	// the arrival and leads back to Next, at once or after a delay. During a leg m_target already
	// names the corner after the one ahead.
	QV_CLASS(CFuncTrain, CBasePlatTrain);
	DATA_DECLARE();

	enum
	{
		// Also the running state: set while the train is halted, by Activate, Wait or Stop, and
		// cleared by Start.
		SF_TRAIN_WAIT_RETRIGGER = 0x1,
		SF_TRAIN_PASSABLE = 0x8,
	};

	void Spawn() override;
	void Activate() override;
	void OnRestore() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void Blocked(CBaseEntity* other) override;

	void Wait();
	void Next();
	void ResolveFirstCorner();
	void PlaceCentreOn(const Vector& point);
	Vector BoxCentre() const { return (CollisionProp()->OBBMins() + CollisionProp()->OBBMaxs()) * 0.5f; }

	void InputToggle(InputData& data);
	void InputStart(InputData& data);
	void InputStop(InputData& data);
	void Start();
	void Stop();
	bool IsWaiting() const { return (m_spawnflags & SF_TRAIN_WAIT_RETRIGGER) != 0; }

	// The corner the train is heading for or standing at. When Next begins it is still the one
	// being left.
	EHANDLE m_hCurrentTarget;
	// Saved, so that Activate does not put a restored train back on its first corner.
	bool m_activated = false;
	// Set by Next to the corner ahead; Stop uses its name to aim the train there again.
	EHANDLE m_hEnemy;
	string_t m_iszLastTarget;
	float m_flNextBlockTime = 0.0f;
	float m_flBlockDamage = 0.0f;
};

DATA_BEGIN(CFuncTrain)
DATA_FIELD(m_hCurrentTarget, FIELD_EHANDLE)
DATA_FIELD(m_activated, FIELD_BOOLEAN)
DATA_FIELD(m_hEnemy, FIELD_EHANDLE)
DATA_FIELD(m_iszLastTarget, FIELD_STRING)
DATA_FIELD(m_flNextBlockTime, FIELD_TIME)
DATA_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg")
DATA_FUNCTION(Wait)
DATA_FUNCTION(Next)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Start", InputStart)
DATA_INPUTFUNC(FIELD_VOID, "Stop", InputStop)
DATA_END()
QV_ENTITY_FACTORY(func_train, CFuncTrain);

void CFuncTrain::Spawn()
{
	Precache();
	if (m_flSpeed == 0)
		m_flSpeed = 100;
	if (m_target == STRING_NONE)
		Warning("FuncTrain with no target\n");
	if (m_flBlockDamage == 0)
		m_flBlockDamage = 2;
	SetMoveType(MOVETYPE_PUSH);
	SetSolid(SHAPE_BSP);
	UseOwnModel(this);
	if (m_spawnflags & SF_TRAIN_PASSABLE)
		AddSolidFlags(SOLIDF_NOT_SOLID);
	// Placement is left to Activate, when the corners exist and can be found by name.
	m_activated = false;
	if (m_volume == 0)
		m_volume = 0.85f;
}

void CFuncTrain::PlaceCentreOn(const Vector& point)
{
	// Corners mark where the middle of the box goes, not the origin. A box from 0 to 64 on x has
	// its centre at 32, so a corner at 100 puts the origin at 68.
	UTIL_SetOrigin(this, point - BoxCentre(), false);
}

void CFuncTrain::ResolveFirstCorner()
{
	if (m_hCurrentTarget.Get())
		return;
	if (CBaseEntity* corner = gEntList.FindEntityByName(nullptr, m_target))
	{
		// The train starts on this corner, so m_target moves on to the corner's own target. With
		// c1 leading to c2, the first Next then heads for c2.
		m_target = corner->m_target;
		m_hCurrentTarget = corner;
	}
	else
		Warning("Can't find target of train %s\n", STRING(m_target));
}

void CFuncTrain::Activate()
{
	BaseClass::Activate();
	if (m_activated)
		return;
	ResolveFirstCorner();
	m_activated = true;
	if (CBaseEntity* corner = m_hCurrentTarget.Get())
		PlaceCentreOn(corner->GetLocalOrigin());
	if (GetSolid() == SHAPE_BSP)
		VPhysicsInitShadow(false, false);
	// A named train waits for a Start, Toggle or use. An unnamed one sets off by itself 0.1
	// seconds later through the move-done timer.
	if (m_iName != STRING_NONE)
		AddSpawnFlags(SF_TRAIN_WAIT_RETRIGGER);
	else
	{
		SetMoveDone(&CFuncTrain::Next);
		SetMoveDoneTime(0.1f);
	}
}

void CFuncTrain::OnRestore()
{
	BaseClass::OnRestore();
	if (!IsWaiting())
		m_target = m_iszLastTarget;
	ResolveFirstCorner();
}

void CFuncTrain::Next()
{
	CBaseEntity* target = GetNextTarget();
	// The end of the route: the train stays where it is, with its loop ended and no new move set.
	if (!target)
	{
		StopMovementSound();
		PlayArrivalSound(kChannelVoice);
		return;
	}
	m_iszLastTarget = m_target;
	m_target = target->m_target;
	// The wait belongs to the corner ahead and is applied by Wait on arrival.
	m_flWait = target->GetDelay();

	// The speed of a corner applies to the leg that leaves it.
	CBaseEntity* leaving = m_hCurrentTarget.Get();
	// Read before m_hCurrentTarget is replaced below. If c1 has speed 50, the 200 units to c2 take
	// 4 seconds; a c2 without a speed leaves the train at 50 for the next leg.
	if (leaving && leaving->m_flSpeed != 0)
	{
		m_flSpeed = leaving->m_flSpeed;
		DevMsg(2, "Train %s speed to %4.2f\n", GetDebugName(), m_flSpeed);
	}
	m_hCurrentTarget = target;
	m_hEnemy = target;

	// A teleport corner is reached without a ride. Interpolation is turned off so the jump is not
	// drawn as a slide, and the next ordinary leg turns it on again. Wait is called directly, so
	// the corner is still told of the passing.
	if (target->m_spawnflags & 0x2)
	{
		AddEffects(EFFECTF_NOINTERP);
		PlaceCentreOn(target->GetLocalOrigin());
		Wait();
		return;
	}
	StartMovementSound();
	RemoveEffects(EFFECTF_NOINTERP);
	SetMoveDone(&CFuncTrain::Wait);
	LinearMove(target->GetLocalOrigin() - BoxCentre(), m_flSpeed);
}

void CFuncTrain::Wait()
{
	CBaseEntity* corner = m_hCurrentTarget.Get();
	// The corner is told before the halt and delay checks, so its output fires even where the
	// train stops.
	if (corner)
		corner->AcceptInput("InPass", this, this, variant_t(), 0);
	if ((corner && (corner->m_spawnflags & 0x1)) || IsWaiting())
	{
		AddSpawnFlags(SF_TRAIN_WAIT_RETRIGGER);
		StopMovementSound();
		PlayArrivalSound(kChannelVoice);
		// Cancels the timer, so nothing moves the train until it is started again.
		SetMoveDoneTime(-1.0f);
		return;
	}
	// With no wait the train runs straight on, without an arrival sound.
	if (m_flWait == 0)
	{
		Next();
		return;
	}
	SetMoveDoneTime(m_flWait);
	StopMovementSound();
	PlayArrivalSound(kChannelVoice);
	SetMoveDone(&CFuncTrain::Next);
}

void CFuncTrain::Start()
{
	if (!IsWaiting())
		return;
	// The flag must be gone before Next, or Wait would halt the train again at the coming corner.
	RemoveSpawnFlags(SF_TRAIN_WAIT_RETRIGGER);
	Next();
}

void CFuncTrain::Stop()
{
	if (IsWaiting())
		return;
	AddSpawnFlags(SF_TRAIN_WAIT_RETRIGGER);
	// A later start heads for the same corner again.
	if (CBaseEntity* heading = m_hEnemy.Get())
		m_target = heading->GetEntityName();
	SetThink(nullptr);
	SetLocalVelocity(vec3_origin);
	PlayArrivalSound(kChannelVoice);
	// Zero velocity alone would leave the timed move pending. Dropping its callback and timer
	// keeps Wait from running for a corner the train has not reached.
	SetMoveDone(nullptr);
	SetMoveDoneTime(-1.0f);
	m_movementType = 0;
}

// The use type is ignored: any use flips between running and halted.
void CFuncTrain::Use(CBaseEntity*, CBaseEntity*, UseMode, float)
{
	if (IsWaiting())
		Start();
	else
		Stop();
}

void CFuncTrain::InputStart(InputData&) { Start(); }
void CFuncTrain::InputStop(InputData&) { Stop(); }
void CFuncTrain::InputToggle(InputData&)
{
	if (IsWaiting())
		Start();
	else
		Stop();
}

void CFuncTrain::Blocked(CBaseEntity* other)
{
	// Limits the damage to one hit per half second: a hit at 10.0 blocks the next until 10.5.
	// Unlike a plat, the train does not turn back.
	if (Now() < m_flNextBlockTime)
		return;
	m_flNextBlockTime = Now() + 0.5f;
	other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
}
