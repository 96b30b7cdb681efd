// The local player's buttons, thinks around a predicted command, and the
// smoothing of prediction errors in its view.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/ivphysics.h"
#include "platform/engine/random.h"
#include "brodel1/math/mathlib.h"
#include "shared/playerdefs.h"
#include "shared/usercmd.h"
#include "client/entry/cdll_engine.h"
#include "platform/engine/cdll_int.h"
#include "client/player/c_baseplayer.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_tracefilters.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/prediction.h"

namespace
{
ConVar cl_smooth("cl_smooth", "1", 0, "Smooth view/eye origin after prediction errors");
ConVar cl_smoothtime("cl_smoothtime", "0.1", 0, "Smooth client's view after prediction error over this many seconds",
					 true, 0.01f, true, 2.0f);
} // namespace

void C_BasePlayer::UpdateButtonState(int buttons)
{
	m_afButtonLast = m_nButtons;
	m_nButtons = buttons;
	const int changed = m_afButtonLast ^ m_nButtons;
	m_afButtonPressed = changed & m_nButtons;
	m_afButtonReleased = changed & ~m_nButtons;
}

void C_BasePlayer::PreThink()
{
	// A live player in the air remembers how fast it falls.
	if (m_lifeState == 0 && !(GetFlags() & 0x1))
		m_Local.m_flFallVelocity = -GetAbsVelocity().z;
}

void C_BasePlayer::PostThink()
{
	if (m_lifeState == 0 && (GetFlags() & 0x1))
		m_Local.m_flFallVelocity = 0.0f;
}

void C_BasePlayer::NotePredictionError(const Vector& delta)
{
	Vector offset = GetPredictionErrorSmoothingVector() + delta;
	m_vecPredictionError = offset;
	m_flPredictionErrorTime = gpGlobals ? gpGlobals->curtime : 0.0f;
	m_iv_vecOrigin.Reset();
}

Vector C_BasePlayer::GetPredictionErrorSmoothingVector() const
{
	if ((engine && engine->IsPlayingDemo()) || !cl_smooth.GetInt() || !CPrediction::PredictionEnabled() ||
		m_flPredictionErrorTime < 0.0f || !gpGlobals)
		return Vector();
	const float fraction = (gpGlobals->curtime - m_flPredictionErrorTime) / cl_smoothtime.GetFloat();
	if (fraction >= 1.0f || fraction < 0.0f)
		return Vector();
	return m_vecPredictionError * (1.0f - fraction);
}

namespace
{
ConVar sv_suppress_viewpunch("sv_suppress_viewpunch", "0", 0x4000);
ConVar smoothstairs("smoothstairs", "1", 0x2000, "Smooth player eye z coordinate when climbing stairs.");

constexpr int kFlagOnGround = 0x1;
constexpr int kFlagDucking = 0x2;
constexpr int kFlagFrozen = 0x20;
constexpr int kFlagUiControl = 0x40;
constexpr int kMoveTypeLadder = 9;
constexpr int kMoveTypeNoclip = 8;
constexpr int kMoveTypeObserver = 10;
constexpr int kContentsWater = 0x4030;
constexpr float kStairsRise = 150.0f;
constexpr float kStairsLag = 18.0f;

int PointContents(const Vector& point)
{
	return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0;
}

float CVarFloat(const char* name, float fallback)
{
	ConCommandBase* base = ConCommandBase::FindByName(name);
	return base && !base->IsCommand() ? static_cast<ConVar*>(base)->GetFloat() : fallback;
}
} // namespace

void C_BasePlayer::ViewPunch(const QAngle& angles)
{
	if (sv_suppress_viewpunch.GetInt() || m_hVehicle.IsValid())
		return;
	QAngle& velocity = m_Local.m_vecPunchAngleVel;
	velocity.Init(velocity.x + angles.x * 20.0f, velocity.y + angles.y * 20.0f, velocity.z + angles.z * 20.0f);
}

void C_BasePlayer::SetVehicleRole(int role)
{
	if (!m_hVehicle.IsValid() || role > 0 || !engine)
		return;
	char command[32];
	snprintf(command, sizeof(command), "vehicleRole %i\n", role);
	engine->ClientCmd(command);
}

float C_BasePlayer::SmoothStairsEyeZ(float eyeZ, float frameTime)
{
	const float z = GetLocalOrigin().z;
	const float offsetZ = GetViewOffset().z;
	if ((GetFlags() & kFlagOnGround) && z > m_flOldPlayerZ && smoothstairs.GetInt() &&
		offsetZ == m_flOldPlayerViewOffsetZ)
	{
		float smoothed = std::min(z, m_flOldPlayerZ + std::max(frameTime, 0.0f) * kStairsRise);
		smoothed = std::max(smoothed, z - kStairsLag);
		m_flOldPlayerZ = smoothed;
		return eyeZ + (smoothed - z);
	}
	m_flOldPlayerZ = z;
	m_flOldPlayerViewOffsetZ = offsetZ;
	return eyeZ;
}

float C_BasePlayer::GrowChaseDistance(float frameTime)
{
	m_flObserverChaseDistance = std::clamp(m_flObserverChaseDistance + frameTime * 48.0f, 16.0f, 96.0f);
	return m_flObserverChaseDistance;
}

void C_BasePlayer::UpdateStepSound(const surfacedata_t* surface, const Vector& origin, const Vector& velocity)
{
	const float frameTime = gpGlobals ? gpGlobals->frametime : 0.0f;
	if (m_flStepSoundTime > 0.0f)
	{
		m_flStepSoundTime = std::max(0.0f, m_flStepSoundTime - frameTime * 1000.0f);
		if (m_flStepSoundTime > 0.0f)
			return;
	}
	if ((GetFlags() & (kFlagFrozen | kFlagUiControl)) || GetMoveType() == kMoveTypeNoclip ||
		GetMoveType() == kMoveTypeObserver || CVarFloat("sv_footsteps", 1.0f) == 0.0f)
		return;

	const float speed = velocity.Length();
	const float groundSpeed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
	const bool onLadder = GetMoveType() == kMoveTypeLadder;
	const bool slow = onLadder || (GetFlags() & kFlagDucking);
	const float walkSpeed = slow ? 60.0f : 90.0f;
	const float runSpeed = slow ? 80.0f : 220.0f;
	const float extraDelay = slow ? 100.0f : 0.0f;
	if (speed < walkSpeed)
		return;
	if (!onLadder && (!(GetFlags() & kFlagOnGround) || groundSpeed == 0.0f))
		return;

	const bool walking = speed < runSpeed;
	Vector knee = origin;
	// The hull's bottom is at the origin: a fifth of the way up to the eyes.
	knee.z += 0.2f * GetViewOffset().z;
	float delay, volume;
	if (onLadder)
	{
		// The ladder's own surface is the game's; the sound is the caller's to choose.
		delay = 350.0f;
		volume = 0.5f;
	}
	else if (PointContents(knee) & kContentsWater)
	{
		// Wading: every fourth step is silent, but still takes its time.
		const int step = m_nWadeStep;
		m_nWadeStep = (m_nWadeStep + 1) % 4;
		delay = 600.0f;
		volume = 0.65f;
		if (step == 0)
		{
			m_flStepSoundTime = delay + extraDelay;
			return;
		}
	}
	else if (PointContents(origin) & kContentsWater)
	{
		delay = walking ? 400.0f : 300.0f;
		volume = walking ? 0.2f : 0.5f;
	}
	else
	{
		if (!surface)
			return;
		delay = walking ? 400.0f : 300.0f;
		volume = StepVolumeForMaterial(surface->game.material, walking);
	}
	m_flStepSoundTime = delay + extraDelay;
	if (GetFlags() & kFlagDucking)
		volume *= 0.65f;
	PlayStepSound(origin, surface, volume, false);
}

void C_BasePlayer::CreateMove(float, CUserCmd* cmd)
{
	if (GetFlags() & kFlagFrozen)
	{
		// The first frozen command starts the freeze; from then on the view stays put.
		if (!m_bWasFrozen)
		{
			m_bWasFrozen = true;
			m_vecFrozenAngles = cmd->viewAngles;
		}
		cmd->viewAngles = m_vecFrozenAngles;
		if (engine)
			engine->SetViewAngles(cmd->viewAngles);
	}
	else
	{
		m_bWasFrozen = false;
	}
	m_vecFrozenAngles = cmd->viewAngles;
}

bool C_BasePlayer::Simulate()
{
	if (IsLocalPlayer())
	{
		UpdateFlashlight();
		UpdateUnderWaterParticles(gpGlobals ? gpGlobals->frametime : 0.0f);
	}
	return C_BaseCombatCharacter::Simulate();
}

void C_BasePlayer::UpdateFlashlight()
{
	constexpr int kEffectFlashlight = 0x4;
	if (!IsEffectActive(kEffectFlashlight))
	{
		m_pFlashlight.reset();
		return;
	}
	if (!m_pFlashlight)
		m_pFlashlight.reset(new CFlashlightEffect(entindex()));
	Vector forward;
	AnglesToVectors(m_angEyeAngles, &forward, nullptr, nullptr);
	m_pFlashlight->UpdateLight(GetAbsOrigin() + GetViewOffset(), forward, 1000.0f);
}

void C_BasePlayer::UpdateUnderWaterParticles(float frameTime)
{
	constexpr float kInterval = 1.0f / 32.0f;
	if (GetWaterLevel() != 3)
	{
		m_bResampleWaterSurface = true;
		return;
	}
	const Vector eye = GetAbsOrigin() + GetViewOffset();
	if (m_bResampleWaterSurface)
	{
		// The surface above the eyes, up to 256 units.
		m_flWaterSurfaceZ = eye.z + 256.0f;
		for (float up = 0.0f; up <= 256.0f; up += 8.0f)
		{
			if (!(PointContents(Vector(eye.x, eye.y, eye.z + up)) & kContentsWater))
			{
				m_flWaterSurfaceZ = eye.z + up;
				break;
			}
		}
		m_flParticleTimer = 0.0f;
		m_bResampleWaterSurface = false;
	}
	if (!m_pUnderWaterEmitter)
		m_pUnderWaterEmitter.reset(new CSimpleEmitter("splish"));
	m_pUnderWaterEmitter->SetSortOrigin(eye);
	Vector forward;
	AnglesToVectors(m_angEyeAngles, &forward, nullptr, nullptr);
	auto random = [](float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; };
	for (m_flParticleTimer += frameTime; m_flParticleTimer >= kInterval; m_flParticleTimer -= kInterval)
	{
		Vector position = eye + forward * 128.0f + Vector(random(-128, 128), random(-128, 128), random(-128, 128));
		position.z = std::min(position.z, m_flWaterSurfaceZ - 8.0f);
		m_pUnderWaterEmitter->AddParticle(position,
										  random(0, 1) < 0.5f ? "effects/fleck_cement1" : "effects/fleck_cement2");
	}
}

void C_BasePlayer::SelectItem(const char* name, int subType)
{
	if (!name || !name[0])
		return;
	C_BaseCombatWeapon* weapon = Weapon_OwnsThisType(name, subType);
	if (!weapon || !Weapon_ShouldSelectItem(weapon))
		return;
	C_BaseCombatWeapon* active = GetActiveWeapon();
	if (active && !active->CanHolster())
		return;
	if (active)
		m_fOnTarget = 0;
	Weapon_Switch(weapon);
}

void C_BasePlayer::SelectLastItem()
{
	C_BaseCombatWeapon* last = GetLastWeapon();
	C_BaseCombatWeapon* active = GetActiveWeapon();
	if (!last || (active && !active->CanHolster()))
		return;
	SelectItem(last->GetWeaponClassName(), last->GetSubType());
}

bool C_BasePlayer::Weapon_Switch(C_BaseCombatWeapon* weapon, int viewModelIndex)
{
	C_BaseCombatWeapon* previous = GetActiveWeapon();
	if (!C_BaseCombatCharacter::Weapon_Switch(weapon, viewModelIndex))
		return false;
	if (previous && previous != weapon && Weapon_ShouldSetLast(previous, weapon))
		SetLastWeapon(previous);
	// View models are not placed yet: nothing to show for the index.
	m_fOnTarget = 0;
	return true;
}

void C_BasePlayer::SetLastWeapon(C_BaseCombatWeapon* weapon)
{
	m_hLastWeapon = weapon ? weapon->GetRefEHandle() : CBaseHandle();
}

C_BaseCombatWeapon* C_BasePlayer::GetLastWeapon() const
{
	return static_cast<C_BaseCombatWeapon*>(ClientEntityFromHandle(m_hLastWeapon));
}

void C_BasePlayer::ComputeView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	// Vehicles arrive with their own views; none carries the player yet.
	if (GetObserverMode() != 0)
		CalcObserverView(eyeOrigin, eyeAngles, fov);
	else
		CalcPlayerView(eyeOrigin, eyeAngles, fov);
}

void C_BasePlayer::CalcPlayerView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	eyeOrigin = GetAbsOrigin() + GetViewOffset();
	eyeAngles = m_angEyeAngles;
	if (!prediction || !prediction->InPrediction())
		eyeOrigin.z = SmoothStairsEyeZ(eyeOrigin.z, gpGlobals ? gpGlobals->frametime : 0.0f);
	const QAngle& punch = m_Local.m_vecPunchAngle;
	eyeAngles.Init(eyeAngles.x + punch.x, eyeAngles.y + punch.y, eyeAngles.z + punch.z);
	eyeOrigin += GetPredictionErrorSmoothingVector();
	m_flObserverChaseDistance = 0.0f;
	fov = GetFOV();
}

void C_BasePlayer::CalcObserverView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	switch (GetObserverMode())
	{
	case 4:
		CalcChaseCamView(eyeOrigin, eyeAngles, fov);
		break;
	case 3:
	case 1:
	case 2:
	case 5:
	default:
		// In-eye, death and roaming views come with the spectator's camera; until then the
		// player's own eyes, eased like them.
		CalcPlayerView(eyeOrigin, eyeAngles, fov);
		break;
	}
}

void C_BasePlayer::CalcChaseCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov)
{
	C_BaseEntity* target = GetObserverTarget();
	fov = GetFOV();
	if (!target)
	{
		eyeOrigin = GetAbsOrigin() + GetViewOffset();
		eyeAngles = m_angEyeAngles;
		return;
	}
	constexpr float kDeadViewHeight = 14.0f;
	Vector origin = target->GetRenderOrigin();
	origin.z += target->m_lifeState == 0 ? target->GetViewOffset().z : kDeadViewHeight;
	if (IsLocalPlayer() && engine)
		engine->GetViewAngles(eyeAngles);
	else
		eyeAngles = m_angEyeAngles;
	const float distance = GrowChaseDistance(gpGlobals ? gpGlobals->frametime : 0.0f);
	Vector forward;
	AnglesToVectors(eyeAngles, &forward, nullptr, nullptr);
	eyeOrigin = origin - forward * distance;
	// A wall between the target and the camera pulls it in.
	TraceResult trace;
	UTIL_TraceHull(origin, eyeOrigin, Vector(-6, -6, -6), Vector(6, 6, 6), 0x200400B, target, 0, &trace);
	if (trace.fraction < 1.0f)
	{
		eyeOrigin = trace.endpos;
		m_flObserverChaseDistance = (origin - eyeOrigin).Length();
	}
}
