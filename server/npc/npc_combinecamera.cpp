// The security camera: sweeping, finding and tracking, the angry alarm with its
// flash photographs, greeting friends, damage and death.
#include "server/npc/npc_combinecamera.h"

#include <cmath>
#include <utility>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_senses.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/sprite.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc/npc_turret_common.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

// Runs a camera as a chain of think functions. Deploy opens it and hands over to SearchThink,
// which sweeps until FindTarget returns something. ActiveThink then follows that target and goes
// back to searching when there is none, and a killing hit switches to DeathThink. The last three
// begin with PreThink, which stops them while m_bEnabled is false. m_hEnemyTarget holds a player
// accepted inside the inner radius, and m_bAngry overrides the eye's colour and drives the flash;
// the map inputs change this same state between thinks.
ConVar g_debug_combine_camera("g_debug_combine_camera", "0");

namespace
{
constexpr int kOverlayText = 0x1;
constexpr int kOverlayViewCone = 0x400000;
// Holds every sound name the camera emits, so that Precache can load them in one loop. A new sound
// has to be added here as well.
constexpr const char* kSounds[] = {"NPC_CombineCamera.Move",	 "NPC_CombineCamera.BecomeIdle",
								   "NPC_CombineCamera.Active", "NPC_CombineCamera.Click",
								   "NPC_CombineCamera.Ping",	 "NPC_CombineCamera.Angry",
								   "NPC_CombineCamera.Die"};

int ActClose() { return TurretActivity("ACT_COMBINE_CAMERA_CLOSE"); }
int ActClosedIdle() { return TurretActivity("ACT_COMBINE_CAMERA_CLOSED_IDLE"); }
int ActOpenIdle() { return TurretActivity("ACT_COMBINE_CAMERA_OPEN_IDLE"); }

void DrawMark(const Vector& at)
{
	const Vector half(2, 2, 2);
	DebugOverlay_Box(at, -half, half, 0, 255, 0, 255, 0.05f);
}
} // namespace

// The four functions handed to SetThink are all listed, and a new one belongs here too. The radii
// come from map keys, and Spawn replaces those left at zero or below.
DATA_BEGIN(CNPC_CombineCamera)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_KEYFIELD(m_iMinHealthDmg, FIELD_INTEGER, "minhealthdmg")
DATA_KEYFIELD(m_nInnerRadius, FIELD_INTEGER, "innerradius")
DATA_KEYFIELD(m_nOuterRadius, FIELD_INTEGER, "outerradius")
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_bAngry, FIELD_BOOLEAN)
DATA_FIELD(m_bBlinkState, FIELD_BOOLEAN)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_KEYFIELD(m_sDefaultTarget, FIELD_STRING, "defaulttarget")
DATA_FIELD(m_hEnemyTarget, FIELD_EHANDLE)
DATA_FIELD(m_flPingTime, FIELD_TIME)
DATA_FIELD(m_flClickTime, FIELD_TIME)
DATA_FIELD(m_nClickCount, FIELD_INTEGER)
DATA_FIELD(m_flMoveSoundTime, FIELD_TIME)
DATA_FIELD(m_flTurnOffEyeFlashTime, FIELD_TIME)
DATA_FIELD(m_flEyeHappyTime, FIELD_TIME)
DATA_FIELD(m_vecGoalAngles, FIELD_VECTOR)
DATA_FIELD(m_pEyeGlow, FIELD_EHANDLE)
DATA_FIELD(m_pEyeFlash, FIELD_EHANDLE)
DATA_THINKFUNC(Deploy)
DATA_THINKFUNC(ActiveThink)
DATA_THINKFUNC(SearchThink)
DATA_THINKFUNC(DeathThink)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "SetAngry", InputSetAngry)
DATA_INPUTFUNC(FIELD_VOID, "SetIdle", InputSetIdle)
DATA_END()

QV_ENTITY_FACTORY(npc_combine_camera, CNPC_CombineCamera);

void CNPC_CombineCamera::Precache()
{
	PrecacheModel("models/combine_camera/combine_camera.mdl");
	PrecacheModel("sprites/glow1.vmt");
	PrecacheModel("sprites/light_glow03.vmt");
	for (const char* name : {"ACT_COMBINE_CAMERA_OPEN", "ACT_COMBINE_CAMERA_CLOSE", "ACT_COMBINE_CAMERA_CLOSED_IDLE",
							 "ACT_COMBINE_CAMERA_OPEN_IDLE", "ACT_COMBINE_CAMERA_FIRE"})
		TurretActivity(name);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_CombineCamera::Spawn()
{
	// The model and sprites must be precached before they are used below.
	Precache();
	SetModel("models/combine_camera/combine_camera.mdl");
	// The flash sprite is made once and kept dark; UpdateFlash lights it by raising its
	// brightness. If it cannot be made, the handle stays empty and the users of EyeFlash skip it.
	if (CSprite* flash = CSprite::SpriteCreate("sprites/light_glow03.vmt", GetLocalOrigin(), false))
	{
		flash->TurnOff();
		flash->SetTransparency(3, 255, 255, 255, 0, 14);
		flash->SetAttachment(this, 2);
		flash->SetBrightness(0);
		flash->SetScale(1.0f);
		m_pEyeFlash = flash;
	}

	CBaseEntity::Spawn();
	SetBlocksLineOfSight(false);
	m_HackedGunPos = Vector(0, 0, 12.75f);
	SetViewOffset(GetShootOffset(ACT_IDLE));
	m_flFieldOfView = 0.5f;
	SetTakeDamage(DAMAGEABLE_YES);
	SetHealth(50);
	SetBloodColor(20);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetHullDepth(24.0f);
	AddFlag(FL_AIMTARGET);
	SetPoseParameterByName("aim_yaw", 0.0f);
	SetPoseParameterByName("aim_pitch", 0.0f);
	m_iAmmoType = GetAmmoDef()->Index("Pistol");

	// The glow has to exist before Deploy or SetEyeState runs further down, as both set its look.
	if (CSprite* glow = CSprite::SpriteCreate("sprites/glow1.vmt", GetLocalOrigin(), false))
	{
		glow->SetTransparency(9, 255, 0, 0, 128, 14);
		glow->SetAttachment(this, 2);
		m_pEyeGlow = glow;
	}

	m_bEnabled = (m_spawnflags & SF_COMBINE_CAMERA_STARTINACTIVE) == 0;
	if (m_nInnerRadius <= 0)
		m_nInnerRadius = 450;
	if (m_nOuterRadius <= 0)
		m_nOuterRadius = 300;
	// Keeps the inner radius no larger than the outer. With neither key set, the defaults 450 and
	// 300 are exchanged here, giving inner 300 and outer 450. Setting only innerradius to 200
	// gives 200 and 300.
	if (m_nOuterRadius < m_nInnerRadius)
		std::swap(m_nInnerRadius, m_nOuterRadius);

	if (m_bEnabled)
		Deploy();
	else
		SetEyeState(CAMERA_EYE_DISABLED);
	AddEffects(0x10);
	// Replaces the immediate think that Deploy asked for. The random delay keeps cameras that
	// spawn together from all thinking in the same tick.
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.3f));
}

// Switching the camera off also takes it out of its class, so relationships that go by class
// change with m_bEnabled.
int CNPC_CombineCamera::Classify() { return m_bEnabled ? CLASS_MILITARY : CLASS_NONE; }

Vector CNPC_CombineCamera::GetShootOffset(int) { return DefenceShootOffset(this); }

Vector CNPC_CombineCamera::EyePosition() { return GetAbsOrigin() + GetShootOffset(GetActivity()); }

Vector CNPC_CombineCamera::EyeDirection2D()
{
	Vector origin, forward;
	// A model without the attachment falls back to the base class's direction.
	if (!GetAttachmentVectors(LookupAttachment("eyes"), origin, &forward, nullptr, nullptr))
		return BaseClass::EyeDirection2D();
	// Height is dropped before normalising, so the result is a unit vector in the horizontal plane
	// even when the head looks down.
	forward.z = 0.0f;
	NormalizeVector(forward);
	return forward;
}

// TurnTowardGoal passes on a tenth of this: 18 with an accepted player, 6 while sweeping or
// following something not accepted.
float CNPC_CombineCamera::MaxYawSpeed() { return m_hEnemyTarget.Get() ? 180.0f : 60.0f; }

bool CNPC_CombineCamera::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	return DefenceFVisible(this, entity, traceMask, blocker);
}

bool CNPC_CombineCamera::IsValidEnemy(CBaseEntity* entity)
{
	if (!entity)
		return false;
	// Cheap range and cone tests come before the base class's own. A target exactly at the outer
	// radius passes here but is turned down by FindTarget, which wants it strictly nearer.
	if ((entity->GetAbsOrigin() - GetAbsOrigin()).Length() > m_nOuterRadius || !FInViewConeEntity(entity))
		return false;
	return BaseClass::IsValidEnemy(entity);
}

// The sprites are kept as entity handles, so one that has been removed reads as null instead of
// leaving a dangling pointer.
CSprite* CNPC_CombineCamera::EyeGlow() const { return static_cast<CSprite*>(m_pEyeGlow.Get()); }
CSprite* CNPC_CombineCamera::EyeFlash() const { return static_cast<CSprite*>(m_pEyeFlash.Get()); }

void CNPC_CombineCamera::SetEyeState(int state)
{
	// Anger wins over whatever state was asked for. Code that calms the camera must therefore
	// clear m_bAngry before calling this, or the eye stays red.
	if (m_bAngry)
	{
		ApplyTurretGlowLook(EyeGlow(), {255, 0, 0, 164, 0.4f, 0.1f});
		return;
	}
	// After a greeting, requests for idle show the happy look until the time runs out: greeted at
	// 10, it lasts until 12. Other states are not delayed.
	if (state == CAMERA_EYE_IDLE && Now() < m_flEyeHappyTime)
		state = CAMERA_EYE_HAPPY;
	switch (state)
	{
	case CAMERA_EYE_SEEKING_TARGET:
		// Each call flips the blink, so its pace is the rate at which ActiveThink asks for this
		// state, about every 0.1 seconds.
		m_bBlinkState = !m_bBlinkState;
		ApplyTurretGlowLook(EyeGlow(),
							{255, 128, 0, m_bBlinkState ? 164 : 64, m_bBlinkState ? 0.25f : 0.2f, 0.1f});
		break;
	case CAMERA_EYE_FOUND_TARGET:
		ApplyTurretGlowLook(EyeGlow(), {255, 128, 0, 220, 0.45f, 0.1f});
		break;
	case CAMERA_EYE_DORMANT:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 64, 0.1f, 0.5f});
		break;
	case CAMERA_EYE_DEAD:
		ApplyTurretGlowLook(EyeGlow(), {255, 0, 0, 0, 0.1f, 3.0f});
		break;
	case CAMERA_EYE_DISABLED:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 0, 0.1f, 1.0f});
		break;
	case CAMERA_EYE_HAPPY:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 255, 0.5f, 0.1f});
		break;
	default: // idle, and the state that looks as idle
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 164, 0.4f, 0.1f});
		break;
	}
}

void CNPC_CombineCamera::SetHullDepth(float depth) { TurretSetHullDepth(this, depth); }

// Advances the animation and tells the caller whether to stop. True means the camera is disabled;
// the next think is already set, so the caller must return at once. The think function stays in
// place and goes on idling until InputEnable replaces it with Deploy.
bool CNPC_CombineCamera::PreThink()
{
	MaintainActivity();
	StudioFrameAdvance();
	if (m_bEnabled)
		return false;
	SetIdealActivity(ActClosedIdle());
	SetNextThink(Now() + 0.1f);
	return true;
}

// Called directly by Spawn and as a think function after InputEnable. It takes the camera's own
// angles as the goal, so the head starts from straight ahead.
void CNPC_CombineCamera::Deploy()
{
	m_vecGoalAngles = GetAbsAngles();
	SetNextThink(Now());
	SetEyeState(CAMERA_EYE_IDLE);
	m_bActive = true;
	SetHullDepth(64.0f);
	SetIdealActivity(ActOpenIdle());
	SetPlaybackRate(0.0f);
	SetThink(&CNPC_CombineCamera::SearchThink);
	EmitSound("NPC_CombineCamera.Move");
}

CBaseEntity* CNPC_CombineCamera::FindTarget()
{
	if (m_spawnflags & SF_COMBINE_CAMERA_IGNOREENEMIES)
		return nullptr;
	// Looking comes first, so that BestEnemy chooses with what is in sight now.
	GetSenses()->Look(m_nOuterRadius);
	CBaseEntity* candidate = BestEnemy();
	if (!candidate)
		return nullptr;
	const float distance = (candidate->GetAbsOrigin() - GetAbsOrigin()).Length();
	// The pick is tested again for range, cone and line of sight, so a best enemy that is hidden
	// counts as no target and ActiveThink gives up on it.
	if (distance < m_nOuterRadius && FInViewConeEntity(candidate) && FVisible(candidate, 0x4081))
		return candidate;
	return nullptr;
}

void CNPC_CombineCamera::SearchThink()
{
	if (PreThink())
		return;
	SetNextThink(Now() + 0.05f);
	SetIdealActivity(ActOpenIdle());
	// The target found is not stored here. ActiveThink searches again and decides whether to
	// accept it, greet it or merely watch it.
	if (!m_hEnemyTarget.Get() && FindTarget())
	{
		SetThink(&CNPC_CombineCamera::ActiveThink);
		return;
	}
	m_vecGoalAngles.x = 15.0f;
	// Swings 45 degrees to either side of the mounting direction, one full sweep taking about 3.1
	// seconds. It is worked out from the clock, so the sweep needs no stored phase.
	m_vecGoalAngles.y = GetAbsAngles().y + 45.0f * std::sin(2.0f * Now());
	TurnTowardGoal();
	if (m_flPingTime < Now())
	{
		EmitSound("NPC_CombineCamera.Ping");
		m_flPingTime = Now() + 1.0f;
	}
	SetEyeState(CAMERA_EYE_IDLE);
}

void CNPC_CombineCamera::ActiveThink()
{
	if (PreThink())
		return;
	CBaseEntity* target = FindTarget();
	if (!target)
	{
		EmitSound("NPC_CombineCamera.BecomeIdle");
		// Cleared before SetAngry, which reads it to choose between the seeking and the idle look.
		m_hEnemyTarget = nullptr;
		SetAngry(false);
		SetThink(&CNPC_CombineCamera::SearchThink);
		SetNextThink(Now());
		return;
	}
	// Runs until a target is accepted, then not again for that player. Since the inner radius is
	// tested only here, a player accepted at 290 with the default radii is still followed at 400
	// and lost at 450.
	if (target != m_hEnemyTarget.Get())
	{
		const float distance = (target->GetAbsOrigin() - GetAbsOrigin()).Length();
		if (distance < m_nInnerRadius && FInViewConeEntity(target))
		{
			m_OnFoundEnemy.Set(EHANDLE(target), target, this);
			if (target->IsPlayer())
			{
				// Set before SetAngry, so that the red look is the one that stays.
				SetEyeState(CAMERA_EYE_FOUND_TARGET);
				if (m_spawnflags & SF_COMBINE_CAMERA_BECOMEANGRY)
					SetAngry(true);
				else
					EmitSound("NPC_CombineCamera.Active");
				m_OnFoundPlayer.Set(EHANDLE(target), target, this);
				m_hEnemyTarget = target;
			}
			else
			{
				// A friend is glanced at, greeted, and from then on left alone.
				if (m_bAngry)
					ApplyTurretGlowLook(EyeGlow(), {255, 0, 0, 164, 0.4f, 0.1f});
				else
					ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 255, 0.5f, 0.1f});
				m_flEyeHappyTime = Now() + 2.0f;
				// Neutral from now on, so it should no longer come back from BestEnemy and the
				// camera returns to its sweep.
				AddEntityRelationship(target, D_NU, 99);
			}
		}
		else
		{
			if ((m_spawnflags & SF_COMBINE_CAMERA_BECOMEANGRY) && m_bAngry)
				SetAngry(false);
			m_hEnemyTarget = nullptr;
			SetEyeState(CAMERA_EYE_SEEKING_TARGET);
		}
	}
	SetNextThink(Now() + 0.1f);
	// The head follows whatever was found, even something between the two radii that has not been
	// accepted, though at the slower rate.
	TrackTarget(target);
	UpdateFlash();
}

void CNPC_CombineCamera::TrackTarget(CBaseEntity* target)
{
	// Aims from the eye to the middle of the target and keeps the pitch and yaw as world angles,
	// the same form in which SearchThink writes its goal.
	Vector toTarget = target->WorldSpaceCenter() - EyePosition();
	NormalizeVector(toTarget);
	QAngle angles;
	VectorToAngles(toTarget, angles);
	m_vecGoalAngles.x = angles.x;
	m_vecGoalAngles.y = angles.y;
	SetIdealActivity(ActOpenIdle());
	TurnTowardGoal();
	if (g_debug_combine_camera.GetBool())
	{
		const Vector eye = EyePosition(), centre = target->WorldSpaceCenter(), body = target->BodyTarget(eye, false);
		DrawMark(eye);
		DrawMark(centre);
		DrawMark(body);
		DebugOverlay_Line(eye, centre, 0, 255, 0, false, 0.05f);
		DebugOverlay_Line(eye, body, 0, 255, 0, false, 0.05f);
	}
}

bool CNPC_CombineCamera::TurnTowardGoal()
{
	const bool moving =
		TurretTurnTowardGoal(this, LookupAttachment("eyes"), m_vecGoalAngles, 0.1f * MaxYawSpeed(), false);
	// The sound is limited to once a second, because this runs on every think while the head
	// turns. The result tells DeathThink whether the head is still moving.
	if (moving && m_flMoveSoundTime < Now())
	{
		EmitSound("NPC_CombineCamera.Move");
		m_flMoveSoundTime = Now() + 1.0f;
	}
	return moving;
}

// Acts only on a change, so repeated calls neither replay the alarm nor restart the count of
// photographs.
void CNPC_CombineCamera::SetAngry(bool angry)
{
	if (angry && !m_bAngry)
	{
		m_bAngry = true;
		m_nClickCount = 0;
		m_flClickTime = Now() + 0.4f;
		EmitSound("NPC_CombineCamera.Angry");
		SetEyeState(CAMERA_EYE_ANGRY);
	}
	else if (!angry && m_bAngry)
	{
		// Cleared first, since SetEyeState would otherwise keep the red look.
		m_bAngry = false;
		if (CSprite* flash = EyeFlash())
			flash->SetBrightness(0);
		SetEyeState(m_hEnemyTarget.Get() ? CAMERA_EYE_SEEKING_TARGET : CAMERA_EYE_IDLE);
	}
}

void CNPC_CombineCamera::UpdateFlash()
{
	// The count rises when a flash goes out, so the values 0 to 3 allow four photographs for each
	// fit of anger.
	if (!m_bAngry || m_nClickCount > 3)
		return;
	// The first click is due 0.4 seconds after the anger starts, the flash ends 0.1 later, and the
	// next click is due 0.5 after the last. ActiveThink calls this about every 0.1 seconds, so
	// real times run slightly late.
	if (m_flClickTime != 0.0f && m_flClickTime < Now())
	{
		if (CSprite* flash = EyeFlash())
		{
			flash->SetScale(1.0f);
			flash->SetBrightness(255);
			flash->SetRenderColorRGB(255, 255, 255);
		}
		EmitSound("NPC_CombineCamera.Click");
		m_flTurnOffEyeFlashTime = Now() + 0.1f;
		m_flClickTime = Now() + 0.5f;
	}
	else if (m_flTurnOffEyeFlashTime != 0.0f && m_flTurnOffEyeFlashTime < Now())
	{
		// Zero marks the flash as already out, so one photograph is counted once.
		m_flTurnOffEyeFlashTime = 0.0f;
		if (CSprite* flash = EyeFlash())
			flash->SetBrightness(0, 0.25f);
		++m_nClickCount;
	}
}

int CNPC_CombineCamera::OnTakeDamage(const CTakeDamageInfo& info)
{
	const DefenceDamage result = DefenceTakeDamage(this, info, m_bActive, m_iMinHealthDmg);
	// A hit that does not kill ends here, returning 1 if the camera survived it and 0 otherwise. A
	// kill does not remove the camera but leaves the rest to DeathThink.
	if (result != DefenceDamage::Killed)
		return result == DefenceDamage::Survived ? 1 : 0;
	SetThink(&CNPC_CombineCamera::DeathThink);
	SetNextThink(Now() + 0.1f);
	m_OnDamaged.FireOutput(info.GetInflictor(), this);
	return 0;
}

void CNPC_CombineCamera::DeathThink()
{
	if (PreThink())
		return;
	// The goal becomes the camera's own facing, so the head swings back to the middle as it
	// closes.
	m_vecGoalAngles = GetAbsAngles();
	SetNextThink(Now() + 0.1f);
	// The life state doubles as a first-pass mark: sound, sparks and the closing animation start
	// once, and later passes only wait.
	if (GetLifeState() != LIFESTATE_DEAD)
	{
		SetLifeState(LIFESTATE_DEAD);
		EmitSound("NPC_CombineCamera.Die");
		TurretSmokeAndSparks(this);
		SetActivity(ActClose());
	}
	StudioFrameAdvance();
	// The head starts turning back only after the closing animation has finished, because the
	// second test is skipped until then. When both are done, the thinking stops for good.
	if (IsSequenceFinished() && !TurnTowardGoal())
	{
		SetHullDepth(24.0f);
		SetPlaybackRate(0.0f);
		SetThink(nullptr);
	}
}

void CNPC_CombineCamera::InputEnable(InputData&)
{
	m_bEnabled = true;
	// Goes through Deploy rather than straight to searching, so that hull, pose and goal angles
	// are set afresh.
	SetThink(&CNPC_CombineCamera::Deploy);
	SetNextThink(Now() + 0.05f);
}

void CNPC_CombineCamera::InputDisable(InputData&)
{
	m_bEnabled = false;
	// The target is dropped so that, once enabled again, the camera has to find and accept it
	// anew. The think function is left alone, as PreThink holds it.
	m_hEnemyTarget = nullptr;
	SetNextThink(Now() + 0.1f);
}

void CNPC_CombineCamera::InputToggle(InputData& data)
{
	if (m_bEnabled)
		InputDisable(data);
	else
		InputEnable(data);
}

// The camera turns red at once, but photographs wait for ActiveThink, so one that is still
// sweeping takes none until it finds something.
void CNPC_CombineCamera::InputSetAngry(InputData&) { SetAngry(true); }

void CNPC_CombineCamera::InputSetIdle(InputData&)
{
	if (!m_bAngry)
		return;
	// Takes the same steps as SetAngry(false). An accepted player stays the target, so ActiveThink
	// does not become angry at the same one again straight away.
	m_bAngry = false;
	if (CSprite* flash = EyeFlash())
		flash->SetBrightness(0);
	SetEyeState(m_hEnemyTarget.Get() ? CAMERA_EYE_SEEKING_TARGET : CAMERA_EYE_IDLE);
}

void CNPC_CombineCamera::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & kOverlayViewCone)
	{
		const Vector eye = EyePosition();
		const Vector view = EyeDirection2D();
		// About 45 degrees. The flat view direction is rotated by this to each side: facing (1,
		// 0), the two edges point along (0.707, -0.707) and (0.707, 0.707).
		const float spread = std::acos(0.707f);
		for (float side : {-1.0f, 1.0f})
		{
			const float c = std::cos(spread * side), s = std::sin(spread * side);
			const Vector direction(view.x * c - view.y * s, view.x * s + view.y * c, 0.0f);
			DebugOverlay_BoxDirection(eye, Vector(0, -1, -40), Vector(200, 1, 40), direction, 255, 255, 0, 50, 0.0f);
		}
		const Vector half(2, 2, 2);
		DebugOverlay_Box(eye, -half, half, 255, 255, 0, 128, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

int CNPC_CombineCamera::DrawDebugTextOverlays()
{
	// The base class returns the next free line; this adds its own below and returns the new count
	// so that further text does not overlap.
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & kOverlayText)
	{
		char text[256];
		CBaseEntity* target = m_hEnemyTarget.Get();
		snprintf(text, sizeof(text), "Enemy     : %s", target ? target->GetDebugName() : "<none>");
		EntityText(line++, text, 0.0f);
	}
	return line;
}
