// The relay viewer's camera: the director's events set its state, and each
// frame it turns that state into an origin, angles and field of view.
#include "client/view/krtvcamera.h"

#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "shared/entry/usercmd.h"

namespace
{
C_KRTVCamera g_KRTVCamera;

const char* const kCameraEvents[] = {"game_newmap", "krtv_cameraman", "krtv_fixed",
									 "krtv_chase",	"krtv_fov",		  "krtv_inertia"};

// The chase camera's box, the contents it stops at, and how it climbs over what is behind.
const Vector kCameraHullMin(-6.0f, -6.0f, -6.0f);
const Vector kCameraHullMax(6.0f, 6.0f, 6.0f);
constexpr unsigned int kChaseMask = 0x200400B;
constexpr float kChaseMinDistance = 48.0f;
constexpr float kChaseRise = 24.0f;
constexpr float kChaseRecoverSpeed = 32.0f;
constexpr int kFlagDucking = 0x2;
constexpr int kDuckButton = 0x20000;

// Null for an empty slot and for an entity that is not a player, so callers test one result for
// both.
C_BasePlayer* PlayerAt(int index) { return dynamic_cast<C_BasePlayer*>(PlayerEntityByIndex(index)); }
// Without the engine interface the count comes from the globals, and without those it is 1.
int MaxClients() { return engine ? engine->GetMaxClients() : (g_engineGlobals ? g_engineGlobals->maxClients : 1); }

// The height of the eyes above the entity's origin, lower while its ducking flag is set; 0 when
// there are no game rules to ask.
float EyeHeight(C_BaseEntity* entity)
{
	const PlayerViewVectors* vectors = GameRules() ? GameRules()->GetViewVectors() : nullptr;
	if (!vectors)
		return 0.0f;
	return (entity->GetFlags() & kFlagDucking) ? vectors->m_vDuckView.z : vectors->m_vView.z;
}

QAngle AnglesTowards(const Vector& from, const Vector& to)
{
	QAngle angles;
	VectorToAngles(to - from, angles);
	angles.z = 0.0f;
	return angles;
}

float ConVarValue(const char* name, float absent)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : absent;
}
} // namespace

C_KRTVCamera* KRTVCamera() { return &g_KRTVCamera; }

C_KRTVCamera::C_KRTVCamera() { ResetState(); }

void C_KRTVCamera::Init()
{
	if (gameeventmanager)
		for (const char* name : kCameraEvents)
			gameeventmanager->AddListener(this, name, false);
	ResetState();
}

void C_KRTVCamera::Shutdown()
{
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

// Also drops both targets and puts the chase settings back, so a chase event that leaves out its
// distance after a reset gets 96, not the value of an earlier chase.
void C_KRTVCamera::ResetState()
{
	m_iMode = KRTV_CAM_FIXED;
	m_iCameramanIndex = 0;
	m_iPrimaryTarget = m_iSecondaryTarget = 0;
	m_flFieldOfView = 90.0f;
	m_flAngleInertia = 10.0f;
	m_flChaseHeight = 0.0f;
	m_flChaseYawOffset = m_flChasePitchOffset = 0.0f;
	m_flChaseDistance = m_flCurrentDistance = 96.0f;
	m_vecCameraOrigin.Init();
	m_angCameraAngles.Init();
}

void C_KRTVCamera::FireGameEvent(IGameEvent* event)
{
	// Only a viewer of the relay stream follows the director.
	if (!engine || !engine->IsBroadcastRelay() || !event)
		return;
	const char* name = event->GetName();
	if (!std::strcmp(name, "game_newmap"))
	{
		ResetState();
	}
	else if (!std::strcmp(name, "krtv_cameraman"))
	{
		ResetState();
		m_iMode = KRTV_CAM_ROAMING;
		// An inactive cameraman gives index 0. The mode is still roaming, so the view then comes
		// from the local player's own eyes.
		m_iCameramanIndex = event->GetBool("active") ? event->GetInt("index") : 0;
	}
	else if (!std::strcmp(name, "krtv_fixed"))
	{
		m_iMode = KRTV_CAM_FIXED;
		m_iCameramanIndex = 0;
		m_vecCameraOrigin = Vector(static_cast<float>(event->GetInt("posx")), static_cast<float>(event->GetInt("posy")),
								   static_cast<float>(event->GetInt("posz")));
		// Here theta is the pitch and phi the yaw; in the chase event theta is added to the yaw
		// and phi to the pitch.
		m_angCameraAngles = QAngle(static_cast<float>(event->GetInt("theta")),
								   static_cast<float>(event->GetInt("phi")), 0.0f);
		m_iPrimaryTarget = event->GetInt("target");
	}
	else if (!std::strcmp(name, "krtv_chase"))
	{
		m_iMode = KRTV_CAM_CHASE;
		m_iCameramanIndex = 0;
		m_iPrimaryTarget = event->GetInt("target1");
		m_iSecondaryTarget = event->GetInt("target2");
		// Each of these four falls back to its present value, so an event may change the distance
		// alone and keep the height and both angle offsets.
		m_flChaseDistance = event->GetFloat("distance", m_flChaseDistance);
		m_flChaseHeight = event->GetFloat("offset", m_flChaseHeight);
		m_flChaseYawOffset = event->GetFloat("theta", m_flChaseYawOffset);
		m_flChasePitchOffset = event->GetFloat("phi", m_flChasePitchOffset);
	}
	// "krtv_fov" and "krtv_inertia" are heard and change nothing.
}

// Null also while the index names no player entity. The callers then fall back to the camera's own
// mode and targets, so a cameraman who has not arrived yet does not blank the view.
C_BasePlayer* C_KRTVCamera::CameramanPlayer()
{
	return m_iCameramanIndex >= 1 ? PlayerAt(m_iCameramanIndex) : nullptr;
}

int C_KRTVCamera::CurrentMode()
{
	// The cameraman's own observer mode wins over m_iMode, so a ChangeMode call does not show in
	// this result until the cameraman is gone.
	if (C_BasePlayer* cameraman = CameramanPlayer())
		return cameraman->GetObserverMode();
	return m_iMode;
}

C_BaseEntity* C_KRTVCamera::PrimaryTargetEntity()
{
	if (C_BasePlayer* cameraman = CameramanPlayer())
		return cameraman->GetObserverTarget();
	return m_iPrimaryTarget > 0 ? ClientEntityList().GetBaseEntity(m_iPrimaryTarget) : nullptr;
}

C_BaseEntity* C_KRTVCamera::CameramanEntity() { return ClientEntityList().GetBaseEntity(m_iCameramanIndex); }

void C_KRTVCamera::ComputeView(Vector& origin, QAngle& angles, float& fov)
{
	if (C_BasePlayer* cameraman = CameramanPlayer())
	{
		// The clip planes are needed only to make the call; their values are dropped. The view
		// models are placed after it because they need the finished origin and angles.
		float zNear = 7.0f, zFar = 0.0f;
		cameraman->ComputeView(origin, angles, zNear, zFar, fov);
		for (int index = 0; index < 2; ++index)
			if (auto* viewModel = dynamic_cast<C_BaseViewModel*>(cameraman->GetViewModel(index)))
				viewModel->PlaceViewModel(cameraman, origin, angles);
		return;
	}
	switch (m_iMode)
	{
	case KRTV_CAM_FIXED:
		ComputeFixed(origin, angles, fov);
		break;
	case KRTV_CAM_IN_EYE:
		ComputeInEye(origin, angles, fov);
		break;
	case KRTV_CAM_CHASE:
		ComputeChase(origin, angles);
		break;
	case KRTV_CAM_ROAMING:
		ComputeRoaming(origin, angles, fov);
		break;
	default:
		break;
	}
}

void C_KRTVCamera::ComputeFixed(Vector& origin, QAngle& angles, float& fov)
{
	// The outputs are filled before the aim is renewed, so the angles sent with a fixed event are
	// shown for one view even when it names a target.
	origin = m_vecCameraOrigin;
	angles = m_angCameraAngles;
	fov = m_flFieldOfView;
	// The aim at the target shows from the next view on.
	if (C_BaseEntity* target = m_iPrimaryTarget > 0 ? ClientEntityList().GetBaseEntity(m_iPrimaryTarget) : nullptr)
		m_angCameraAngles = AnglesTowards(m_vecCameraOrigin, target->GetAbsOrigin());
}

void C_KRTVCamera::ComputeInEye(Vector& origin, QAngle& angles, float& fov)
{
	// A target that is no player leaves the outputs and the stored angles untouched.
	C_BasePlayer* player = PlayerAt(m_iPrimaryTarget);
	if (!player)
		return;
	// Only the angles are kept: a later fixed view keeps its own origin and field of view.
	m_angCameraAngles = player->EyeAngles();
	origin = player->GetAbsOrigin();
	origin.z += EyeHeight(player);
	angles = m_angCameraAngles;
	fov = player->GetFOV();
}

void C_KRTVCamera::ComputeRoaming(Vector& origin, QAngle& angles, float& fov)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	origin = player->EyePosition();
	angles = player->EyeAngles();
	fov = player->GetFOV();
}

// Works in stages: choose an aim, ease it, pull the camera back along it from a pivot, then sweep
// a box for obstacles. The field of view is not an output, so the caller's value stands.
void C_KRTVCamera::ComputeChase(Vector& origin, QAngle& angles)
{
	if (m_iPrimaryTarget == 0)
		return;
	C_BasePlayer* cameraman = CameramanPlayer();
	C_BaseEntity* followed =
		cameraman ? cameraman->GetObserverTarget() : ClientEntityList().GetBaseEntity(m_iPrimaryTarget);
	if (!followed)
		return;
	C_BaseEntity* secondary = m_iSecondaryTarget > 0 ? ClientEntityList().GetBaseEntity(m_iSecondaryTarget) : nullptr;

	bool freeLook = false;
	QAngle aim;
	if (secondary)
	{
		// This aim, from the followed entity to the second one, only decides which side the camera
		// stands on; the final angles are worked out again once its position is known.
		const Vector& from = followed->GetAbsOrigin();
		aim = AnglesTowards(from, secondary->GetAbsOrigin());
	}
	else if (engine && engine->IsPlayingDemo())
	{
		// In a demo with no second target the viewer's own angles steer the camera. They are used
		// unchanged: no offsets, no easing.
		engine->GetViewAngles(aim);
		freeLook = true;
	}
	else
		aim = QAngle(0.0f, followed->EyeAngles().y, 0.0f);

	Vector pivot = followed->GetRenderOrigin();
	if (freeLook)
	{
		pivot.z += EyeHeight(followed);
	}
	else
	{
		pivot.z += m_flChaseHeight;
		aim.x += m_flChasePitchOffset;
		aim.y += m_flChaseYawOffset;
		// Eased from last view's angles, the short way round.
		const float fraction = m_flAngleInertia * 0.01f;
		// With an inertia of 10 each view covers a tenth of the remaining angle: from yaw 170 to a
		// wanted -170 the difference of -340 normalizes to 20, giving 172. The step is per view
		// and does not depend on the frame time.
		for (int i = 0; i < 3; ++i)
			aim[i] = m_angCameraAngles[i] + AngleNormalize(aim[i] - m_angCameraAngles[i]) * fraction;
	}

	// Moving out is gradual, moving in is immediate. A camera cut short to 64 units by a wall
	// needs one second at 32 units per second to get back to 96.
	if (m_flCurrentDistance < m_flChaseDistance)
	{
		const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		m_flCurrentDistance += kChaseRecoverSpeed * frameTime;
		if (m_flCurrentDistance > m_flChaseDistance)
			m_flCurrentDistance = m_flChaseDistance;
	}
	else
	{
		m_flCurrentDistance = m_flChaseDistance;
	}

	Vector forward;
	AnglesToVectors(aim, &forward, nullptr, nullptr);
	Vector point = pivot - forward * m_flCurrentDistance;

	// Something behind the followed entity: climb over it a few times, then stop at it.
	const bool queriesValid = C_BaseEntity::IsAbsQueriesValid();
	// The earlier setting is put back after the loop. The loop is left only by break or by running
	// out, so a return added inside it would skip that.
	C_BaseEntity::SetAbsQueriesValid(false);
	// Three sweeps allow two climbs, 48 units in all, because the last sweep has to accept what it
	// hits. Free look has one sweep and therefore no climb.
	int sweepsLeft = freeLook ? 1 : 3;
	while (sweepsLeft-- > 0)
	{
		TraceResult trace;
		UTIL_TraceHull(pivot, point, kCameraHullMin, kCameraHullMax, kChaseMask, followed, 0, &trace);
		if (trace.fraction >= 1.0f)
			break;
		const float distance = (trace.endpos - pivot).Length();
		// A hit 30 units from the pivot is too close, so the end point rises by 24 and the sweep
		// is repeated from the same pivot. A hit at 60 is accepted at once.
		if (distance < kChaseMinDistance && sweepsLeft > 0)
		{
			point.z += kChaseRise;
			continue;
		}
		point = trace.endpos;
		// Remembering the shortened distance makes the next views ease outwards from here instead
		// of jumping back to the full distance.
		m_flCurrentDistance = distance;
		break;
	}
	C_BaseEntity::SetAbsQueriesValid(queriesValid);

	if (secondary)
	{
		// Looks at the point halfway between the two entities from where the camera ended up. This
		// replaces the eased angles, so with a second target the easing shapes only the position.
		const Vector& first = followed->GetAbsOrigin();
		aim = AnglesTowards(point, (first + secondary->GetAbsOrigin()) * 0.5f);
	}
	// The next chase view eases from these angles, and a switch to the fixed mode without a new
	// event holds this position.
	m_vecCameraOrigin = point;
	m_angCameraAngles = aim;
	origin = point;
	angles = aim;
}

void C_KRTVCamera::CycleTarget(bool backwards)
{
	const int maxClients = MaxClients();
	int start = m_iPrimaryTarget;
	// A target outside the player slots counts as slot 1, so with 8 slots the search begins at 2
	// going forwards and at 8 going backwards.
	if (start < 1 || start > maxClients)
		start = 1;
	int index = start;
	do
	{
		index += backwards ? -1 : 1;
		if (index < 1)
			index = maxClients;
		else if (index > maxClients)
			index = 1;
		C_BasePlayer* player = PlayerAt(index);
		// Observer mode 0 means the player is not observing. The starting slot is looked at last,
		// which ends the loop after one full round.
		if (player && player->GetObserverMode() == 0)
			break;
	} while (index != start);
	m_iPrimaryTarget = index;
}

void C_KRTVCamera::TargetPlayerByName(const char* name)
{
	if (!name || !engine)
		return;
	const int maxClients = MaxClients();
	for (int index = 1; index <= maxClients; ++index)
	{
		C_BasePlayer* player = PlayerAt(index);
		player_info_t info;
		if (!player || !engine->QueryPlayerInfo(index, &info))
			continue;
		// One byte longer than the source and zero-filled, so a name that fills the whole field
		// still ends in a terminator.
		char playerName[sizeof(info.name) + 1] = {};
		std::memcpy(playerName, info.name, sizeof(info.name));
		if (strcasecmp(playerName, name) != 0)
			continue;
		// A namesake who fails this test does not end the search; later slots are still tried.
		// With no match the target stays as it was.
		if (player->GetObserverMode() == 0 || player->m_iTeamNum == 1)
		{
			m_iPrimaryTarget = index;
			return;
		}
	}
}

void C_KRTVCamera::FlyByCommand(CUserCmd* cmd)
{
	if (!cmd || !engine || !engine->IsPlayingDemo() || !engine->IsBroadcastRelay())
		return;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	float factor = ConVarValue("sv_specspeed", 3.0f);
	const float maxSpeed = factor * ConVarValue("sv_maxspeed", 320.0f);
	// Halved after the limit was worked out, so ducking slows the flight but leaves the limit
	// alone. With the fallback values a forward move of 400 gives 1200, cut to 960; ducking gives
	// 600, below the limit.
	if (cmd->buttons & kDuckButton)
		factor *= 0.5f;
	Vector forward, right;
	AnglesToVectors(cmd->viewAngles, &forward, &right, nullptr);
	NormalizeVector(forward);
	NormalizeVector(right);
	Vector velocity = forward * (factor * cmd->forwardMove) + right * (factor * cmd->sideMove);
	// Upward movement follows the world's vertical axis, whatever the pitch of the view.
	velocity.z += factor * cmd->upMove;
	const float speed = velocity.Length();
	// Scaling the whole vector keeps the direction of flight, and the second test keeps a zero
	// speed out of the division.
	if (speed > maxSpeed && speed > 0.0f)
		velocity *= maxSpeed / speed;
	// One command moves the camera by one tick's worth of time. The new origin goes straight to
	// prediction with no trace made here.
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	if (prediction)
	{
		Vector origin;
		prediction->GetViewOrigin(origin);
		origin += velocity * interval;
		prediction->SetViewOrigin(origin);
	}
}
