// The gun controller that watches drivers: it turns toward its named target,
// and after a first look of 1.5 s fires its output at a player in a vehicle
// every think while the player stays in range and in sight.
#include "server/vehicles/apc_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/entity/entity_consts.h"
#include "shared/sound/emitsound.h"

namespace
{
constexpr unsigned int kMaskSightLine = 0x4081; // solid, moveable and opaque contents
constexpr int kClassPlayer = 1;
constexpr int kChanBody = 4;
constexpr int kApcControllerChanStatic = 6;
constexpr float kFirstShotDelay = 1.5f;
constexpr float kThinkInterval = 0.1f;
constexpr float kSearchInterval = 2.0f;
constexpr float kRadiansToDegrees = 57.29578f;

// The filter's attenuation and the sound level agree: level 75 gives 20 / (75 - 50) = 0.8, so the
// players chosen are those the sound can reach.
void PlayOn(CBaseEntity* entity, int channel, string_t sound, float volume)
{
	CPASAttenuationFilter filter(entity, 0.8f);
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = STRING(sound);
	params.m_flVolume = volume;
	params.m_SoundLevel = 75;
	params.m_nPitch = 100;
	CBaseEntity::EmitSound(filter, entity->entindex(), params);
}
} // namespace

QV_ENTITY_FACTORY(point_apc_controller, CAPCController);

DATA_BEGIN(CAPCController)
DATA_FIELD(m_yawCenter, FIELD_FLOAT)
DATA_KEYFIELD(m_yawRate, FIELD_FLOAT, "yawrate")
DATA_KEYFIELD(m_yawTolerance, FIELD_FLOAT, "yawtolerance")
DATA_FIELD(m_pitchCenter, FIELD_FLOAT)
DATA_KEYFIELD(m_pitchRate, FIELD_FLOAT, "pitchrate")
DATA_KEYFIELD(m_pitchTolerance, FIELD_FLOAT, "pitchtolerance")
DATA_KEYFIELD(m_minRange, FIELD_FLOAT, "minRange")
DATA_KEYFIELD(m_maxRange, FIELD_FLOAT, "maxRange")
DATA_FIELD(m_barrelPos, FIELD_VECTOR)
DATA_FIELD(m_sightOrigin, FIELD_VECTOR)
DATA_KEYFIELD(m_soundStartRotate, FIELD_SOUNDNAME, "rotatestartsound")
DATA_KEYFIELD(m_soundStopRotate, FIELD_SOUNDNAME, "rotatestopsound")
DATA_KEYFIELD(m_soundLoopRotate, FIELD_SOUNDNAME, "rotatesound")
DATA_KEYFIELD(m_targetEntityName, FIELD_STRING, "targetentityname")
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_FIELD(m_parentMatrix, FIELD_MATRIX3X4_WORLDSPACE)
DATA_FIELD(m_flFiringDelay, FIELD_TIME)
DATA_FIELD(m_bFireDelayed, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_OUTPUT(m_OnFireAtTarget, "OnFireAtTarget")
DATA_END()

bool CAPCController::KeyValue(const char* keyName, const char* value)
{
	// The x offset is keyed plain "barrel", without an axis letter. The order of the names must
	// stay x, y, z, since the position in the array picks the component.
	const char* const barrelKeys[3] = {"barrel", "barrely", "barrelz"};
	for (int axis = 0; axis < 3; ++axis)
	{
		if (!strcasecmp(keyName, barrelKeys[axis]))
		{
			m_barrelPos[axis] = MapEntity_KeyFloat(keyName, value);
			return true;
		}
	}
	return BaseClass::KeyValue(keyName, value);
}

// The three sounds are optional, and one the map leaves out is skipped here as it is when playing.
void CAPCController::Precache()
{
	for (string_t sound : {m_soundStartRotate, m_soundStopRotate, m_soundLoopRotate})
		if (STRING(sound)[0])
			PrecacheScriptSound(STRING(sound));
}

void CAPCController::Spawn()
{
	Precache();
	// Turned by its angular velocity, as the tracking asks.
	SetMoveType(MOVETYPE_NOCLIP);
	// The angles at spawn become the centre that TrackAndFire measures its aim from, so a turret
	// has to be placed facing its middle.
	m_yawCenter = GetLocalAngles().y;
	m_pitchCenter = GetLocalAngles().x;
	// An inactive controller gets no think at all until InputActivate sets one.
	if (IsActive())
		SetNextThink(Now() + 1.0f);
	RefreshParentMatrix();
}

// Ends the looping sound, which would otherwise outlive the entity. No stop sound is played.
void CAPCController::UpdateOnRemove()
{
	if (STRING(m_soundLoopRotate)[0])
		StopSoundOnEntity(entindex(), kApcControllerChanStatic, STRING(m_soundLoopRotate));
	BaseClass::UpdateOnRemove();
}

void CAPCController::InputActivate(InputData&)
{
	if (!IsActive())
	{
		AddSpawnFlags(SF_APC_CONTROLLER_ACTIVE);
		NetworkStateChanged();
	}
	// Set even when already active, which also cuts short a two-second wait between target
	// searches.
	SetNextThink(Now() + kThinkInterval);
}

// A think already scheduled still runs once. It sets the turning to zero, and TrackAndFire then
// returns before asking for another, so the controller comes to rest.
void CAPCController::InputDeactivate(InputData&)
{
	RemoveSpawnFlags(SF_APC_CONTROLLER_ACTIVE);
	StopRotateSounds();
}

void CAPCController::RefreshParentMatrix() { MatrixInitFromEntity(m_parentMatrix, GetMoveParent()); }

// Both limits are inclusive, and a maximum of 0 or less means no upper limit. With minimum 100 and
// maximum 0, a distance of 5000 passes and 99 does not.
bool CAPCController::IsInRange(float distance) const
{
	if (distance < m_minRange)
		return false;
	return m_maxRange <= 0.0f || distance <= m_maxRange;
}

Vector CAPCController::BarrelWorldPosition()
{
	Vector world;
	MatrixTransformPoint(m_barrelPos, EntityToWorldTransform(), world);
	return world;
}

// Each root is the squared distance left along the barrel's line after taking off its sideways or
// upward offset. With an offset y of 10 and a target 8 away, 64 - 100 is negative, so it fails and
// leaves the angles untouched. For pitch, an offset z of 60 and a level target 100 away leave
// sqrt(6400) = 80, giving about 36.9 degrees, positive being downward.
bool CAPCController::AnglesToTarget(const Vector& target, QAngle* angles)
{
	const Vector d = target - GetLocalOrigin();
	const float q = d.LengthSqr();
	const float yawRoot = q - m_barrelPos.y * m_barrelPos.y;
	const float pitchRoot = q - m_barrelPos.z * m_barrelPos.z;
	if (yawRoot < 0.0f || pitchRoot < 0.0f)
		return false;
	angles->y = kRadiansToDegrees * (std::atan2(d.y, d.x) + std::atan2(m_barrelPos.y, std::sqrt(yawRoot)));
	angles->x = -kRadiansToDegrees * (std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)) +
									  std::atan2(-m_barrelPos.z, std::sqrt(pitchRoot)));
	angles->z = 0.0f;
	return true;
}

// The parent's frame is refreshed first because the aim is worked out in it. The turning is zeroed
// before tracking, so an early return in TrackAndFire leaves the controller still, and the sounds
// are chosen last, from the speed it really set.
void CAPCController::Think()
{
	RefreshParentMatrix();
	SetLocalAngularVelocity(QAngle(0, 0, 0));
	TrackAndFire();
	const QAngle& turning = GetLocalAngularVelocity();
	if (std::fabs(turning.x) > 1.0f || std::fabs(turning.y) > 1.0f)
		PlayRotateSounds();
	else
		StopRotateSounds();
}

void CAPCController::TrackAndFire()
{
	if (!IsActive())
		return;
	SetNextThink(Now() + kThinkInterval);
	const Vector barrel = BarrelWorldPosition();
	CBaseEntity* target = m_hTarget.Get();
	// A target that is gone or not to be targeted is searched for again. The one found is used
	// from the next think, two seconds later.
	if (!target || (target->GetFlags() & FL_NOTARGET))
	{
		m_hTarget = gEntList.FindEntityGenericNearest(STRING(m_targetEntityName), GetAbsOrigin(), 0.0f, this);
		if (IsActive())
			SetNextThink(Now() + kSearchInterval);
		return;
	}

	const Vector eyes = target->EyePosition();
	// Leaving the range cancels the first look, so the 1.5 seconds start over when the target
	// returns.
	if (!IsInRange((eyes - barrel).Length()))
	{
		m_bFireDelayed = false;
		return;
	}
	TraceResult trace;
	UTIL_TraceLine(barrel, eyes, kMaskSightLine, this, 0, &trace);
	// The line may end on the target itself, since the trace skips only the controller.
	const bool inSight = trace.fraction == 1.0f || trace.m_pEnt == target;
	// The aim point is updated only while a living target is seen. Out of sight, the old value
	// stands and the controller keeps turning to the last place it saw.
	if (inSight && target->GetLifeState() == LIFESTATE_ALIVE)
		m_sightOrigin = target->BodyTarget(GetLocalOrigin(), false);

	Vector local;
	// AnglesToTarget subtracts the local origin, so the point has to be in the parent's frame, as
	// that origin is.
	MatrixInverseTransformPoint(m_sightOrigin, m_parentMatrix, local);
	QAngle aim;
	// A target nearer the pivot than the barrel has no aim that reaches it: the
	// controller keeps its aim and fires nothing this think.
	if (!AnglesToTarget(local, &aim))
		return;
	// Rewrites the aim as the equal angle nearest the centre. With centre 170 and aim -175 the
	// difference is 15, so the aim becomes 185 and does not jump across the -180 to 180 seam.
	aim.y = m_yawCenter + AngleDelta(aim.y, m_yawCenter);
	aim.x = m_pitchCenter + AngleDelta(aim.x, m_pitchCenter);

	QAngle turning = GetLocalAngularVelocity();
	// Ten times the error closes the gap in one think of 0.1 s: 3 degrees off gives 30 degrees a
	// second. A yaw rate of 20 would cap that, turning 2 degrees per think.
	turning.y = std::clamp(10.0f * AngleDelta(aim.y, GetLocalAngles().y), -m_yawRate, m_yawRate);
	turning.x = std::clamp(10.0f * AngleDelta(aim.x, GetLocalAngles().x), -m_pitchRate, m_pitchRate);
	SetLocalAngularVelocity(turning);
	SetMoveDoneTime(kThinkInterval);

	Vector direction;
	AnglesToForward(aim, direction);
	// Tested after the turning is set, so a hidden target stops the shots but not the movement.
	if (!inSight)
	{
		m_bFireDelayed = false;
		return;
	}
	if (!target->IsPlayer())
		return;
	CBasePlayer* player = static_cast<CBasePlayer*>(target);
	IServerVehicle* vehicle = player->GetVehicle();
	// The player must be in a vehicle that classes its passenger as a player; on foot nothing is
	// fired.
	if (!vehicle || vehicle->ClassifyPassenger(player, kClassPlayer) != kClassPlayer)
		return;
	// The first sight only starts the clock. Seen at 10.0, the target is fired at from the first
	// think after 11.5, then at each think until range or sight is lost.
	if (!m_bFireDelayed)
	{
		m_bFireDelayed = true;
		m_flFiringDelay = Now() + kFirstShotDelay;
	}
	else if (Now() > m_flFiringDelay)
	{
		// Sends the wanted aim in the parent's frame, not the present angles, so the output can
		// fire while the controller is still turning.
		m_OnFireAtTarget.Set(direction, this, this);
	}
}

// The loop plays on its own channel, apart from the start and stop sounds, so that one does not
// cut off the other.
void CAPCController::PlayRotateSounds()
{
	if (STRING(m_soundLoopRotate)[0])
		PlayOn(this, kApcControllerChanStatic, m_soundLoopRotate, 0.85f);
	if (STRING(m_soundStartRotate)[0])
		PlayOn(this, kChanBody, m_soundStartRotate, 1.0f);
}

void CAPCController::StopRotateSounds()
{
	if (STRING(m_soundLoopRotate)[0])
		StopSoundOnEntity(entindex(), kApcControllerChanStatic, STRING(m_soundLoopRotate));
	if (STRING(m_soundStopRotate)[0])
		PlayOn(this, kChanBody, m_soundStopRotate, 1.0f);
}
