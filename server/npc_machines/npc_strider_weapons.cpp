// The strider's two guns: how it serves the minigun component (bullets, gun
// pose, burst callbacks, the input that forces a burst) and its warp cannon
// (target choice, aim swing, shot, the blast 0.2 s later and the direct kill
// when the blast leaves the target standing).
#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/energy/concussive_blast.h"
#include "server/entity/entitylist.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_bullseye.h"
#include "server/npc_machines/npc_strider.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
constexpr unsigned int kShotMask = 0x46004003;
// DischargeCannon looks up its pending blast under this name and sets it under the same one; with
// two different names the refire check would find nothing.
constexpr const char* kCannonHitContext = "CANNON_HIT";
} // namespace

// --- the minigun's host ----------------------------------------------------------------------------------------

void CNPC_Strider::FireAt(const Vector* position, float, const Vector& spread)
{
	// Without an aim point there is no bullet, flash or sound.
	if (!position)
		return;
	Vector muzzle;
	if (!AttachmentWorld("minigun", muzzle))
		muzzle = EyePosition();
	Vector direction = *position - muzzle;
	NormalizeVector(direction);
	FireBulletsFromArgs(1, muzzle, direction, spread, 8192.0f, m_miniGunAmmo, 1, -1, -1, 0, nullptr, false);
	DoMuzzleFlash();
	EmitSound("NPC_Strider.FireMinigun");
}

// Both angles go in and out: each is written to its pose parameter and read back, so the gun
// carries on from what the model accepted and not from what it asked for. A negative index means
// not found yet; it is looked up again on the next call and the angle passes through unchanged.
void CNPC_Strider::ApplyGunPose(float& yaw, float& pitch)
{
	if (m_poseMinigunYaw < 0)
		m_poseMinigunYaw = LookupPoseParameter("miniGunYaw");
	if (m_poseMinigunPitch < 0)
		m_poseMinigunPitch = LookupPoseParameter("miniGunPitch");
	if (m_poseMinigunYaw >= 0)
	{
		SetPoseParameter(m_poseMinigunYaw, yaw);
		yaw = GetPoseParameter(m_poseMinigunYaw);
	}
	if (m_poseMinigunPitch >= 0)
	{
		SetPoseParameter(m_poseMinigunPitch, pitch);
		pitch = GetPoseParameter(m_poseMinigunPitch);
	}
}

void CNPC_Strider::GetSightCone(MinigunSightCone_t& cone)
{
	cone.apex = EyePosition();
	AnglesToVectors(GetAbsAngles(), &cone.axis, nullptr, nullptr);
	// A cosine of 0.5 is an angle of 60 degrees from the axis, which follows the body and not the
	// gun.
	cone.cosine = 0.5f;
	cone.length = 2048.0f;
}

void CNPC_Strider::OnTargetAcquired() { m_flTargetAcquiredTime = Now(); }

void CNPC_Strider::OnBurstEnd(CBaseEntity* target)
{
	// Only the entity that is still the focus turns neutral; a burst at another target leaves
	// relationships alone.
	if (target && target == m_hFocus.Get())
		AddEntityRelationship(target, D_NU, 0);
}

// Returns true even without the attachment, with the eye and body angles standing in. While a pose
// index is negative its turn is left out of the frame.
bool CNPC_Strider::HostGunBaseFrame(Vector& origin, QAngle& angles)
{
	if (!AttachmentWorld("minigunbase", origin, &angles))
	{
		origin = EyePosition();
		angles = GetAbsAngles();
	}
	// The gun base hangs on the hub; the gun's own yaw and pitch, as posed, turn the frame it aims in.
	if (m_poseMinigunYaw >= 0)
		angles.y -= GetPoseParameter(m_poseMinigunYaw);
	if (m_poseMinigunPitch >= 0)
		angles.x += GetPoseParameter(m_poseMinigunPitch);
	return true;
}

void CNPC_Strider::DoMuzzleFlash()
{
	BaseClass::DoMuzzleFlash();
	CEffectData data;
	data.m_nEntIndex = entindex();
	data.m_nAttachmentIndex = LookupAttachment("MiniGun");
	data.m_flScale = 1.0f;
	DispatchEffect("StriderMuzzleFlash", data);
}

void CNPC_Strider::MakeTracer(const Vector& source, const TraceResult& trace, int)
{
	UTIL_Tracer(source, trace.endpos, 0, -1, 5000.0f, true, "StriderTracer");
}

void CNPC_Strider::DoImpactEffect(TraceResult& trace, int damageType)
{
	BaseClass::DoImpactEffect(trace, damageType);
	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter everyone;
		const int ring = modelinfo ? modelinfo->GetModelIndex("sprites/physbeam.vmt") : 0;
		g_pTempEntsSystem->BeamRingPoint(everyone, 0.0f, trace.endpos, 0.0f, 64.0f, ring, 0, 0, 0, 0.2f, 10.0f, 0.0f,
										 0.0f, 255, 255, 255, 50, 0, 0x8);
	}
	if (g_pEffectsInterface)
		g_pEffectsInterface->EnergySplash(trace.endpos, trace.plane.normal, false);

	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	// Only a struck entity that is not an NPC can get a mark on its far side.
	if (!hit || hit->IsNPC())
		return;
	Vector direction = trace.endpos - trace.startpos;
	NormalizeVector(direction);
	// The probe point lies 12 units past the hit along the shot. If it is in the open, the wall is
	// thinner than that, and a trace back over 24 units meets its far face. If it is inside
	// something solid, there is no exit mark.
	const Vector beyond = trace.endpos + direction * 12.0f;
	if (!enginetrace || enginetrace->GetPointContents(beyond, nullptr) != 0)
		return;
	TraceResult exit;
	UTIL_TraceLine(beyond, beyond - direction * 24.0f, kShotMask, static_cast<const IHandleEntity*>(nullptr), 0, &exit);
	BaseClass::DoImpactEffect(exit, damageType);
}

void CNPC_Strider::InputSetMinigunTarget(InputData& data)
{
	// The running burst is stopped before the name is looked up, so an unknown name still ends it.
	m_pMinigun->PauseFiring(this, m_pMinigun->GetTarget(), 0.0f);
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, data.value.String(), data.pActivator);
	m_pMinigun->ForceBurstAt(this, target, m_miniGunShootDuration);
	// A set duration serves one forced burst; 0 leaves the length to the gun.
	m_miniGunShootDuration = 0.0f;
}

// --- the cannon ------------------------------------------------------------------------------------------------

void CNPC_Strider::InputSetCannonTarget(InputData& data)
{
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, data.value.String(), data.pActivator);
	if (!target)
	{
		m_hCannonTarget = nullptr;
		return;
	}
	if (target == m_hCannonTarget.Get())
		return;
	// One target per strider: another one already aiming at it keeps it.
	for (CBaseEntity* other = gEntList.FindEntityByClassname(nullptr, GetClassname()); other;
		 other = gEntList.FindEntityByClassname(other, GetClassname()))
	{
		auto* strider = dynamic_cast<CNPC_Strider*>(other);
		// Returning here leaves this strider's earlier target, if it has one, in place.
		if (strider && strider != this && strider->m_hCannonTarget.Get() == target)
			return;
	}
	if (dynamic_cast<CBaseCombatCharacter*>(target) && target->GetLifeState() == LIFESTATE_ALIVE)
	{
		m_hCannonTarget = target;
		// The timer is forced only when a new target is taken; naming the current one again
		// returns earlier and does not touch it.
		m_AttemptCannonLOSTimer.Force();
	}
	else
	{
		m_hCannonTarget = nullptr;
	}
}

// The reader must take the byte first and the point second, in the order written here. When the
// message cannot be begun, nothing is written or ended.
void CNPC_Strider::SendCannonMessage(int kind, const Vector& point)
{
	if (!EntityMessageBegin(this, true))
		return;
	WRITE_BYTE(kind);
	WriteVec3Coord(point);
	MessageEnd();
}

// Gives the size of a step, without its sign. An error of 60 degrees over 0.1 s gives 96, more
// than the error itself, while 2 degrees gives 3.2 and is raised to 5, so small errors close at
// once and do not creep.
float CNPC_Strider::CannonAimStep(float errorDegrees, float interval)
{
	return std::max(std::fabs(errorDegrees * interval * 16.0f), 5.0f);
}

// Returns true when the cannon is within one degree of the target, measured before this call's
// swing; a swing that lands on the target is therefore reported by the next call. No target counts
// as aimed.
bool CNPC_Strider::SwingCannonToward(CBaseEntity* target, float interval)
{
	if (!target)
		return true;
	const Vector at = target->GetAbsOrigin();
	if (at != m_vecHitPos)
		NetworkSet(m_vecHitPos, at);

	Vector origin;
	QAngle frame;
	if (!AttachmentWorld("BigGun", origin, &frame))
	{
		origin = Weapon_ShootPosition();
		frame = GetAbsAngles();
	}
	// These angles are measured in the gun's own frame, so they are the error still to close. That
	// is why they are added to the current aim below.
	const QAngle angles = AnglesToPointInFrame(origin, frame, at);
	const float pitch = angles.x;
	const float yaw = angles.y;
	const float error = std::sqrt(pitch * pitch + yaw * yaw);

	m_aimYaw = ApproachAngle(m_aimYaw + yaw, m_aimYaw, CannonAimStep(yaw, interval));
	m_aimPitch = ApproachAngle(m_aimPitch + pitch, m_aimPitch, CannonAimStep(pitch, interval));
	if (m_poseYaw >= 0)
		m_aimYaw = SetPoseParameter(m_poseYaw, m_aimYaw);
	if (m_posePitch >= 0)
		m_aimPitch = SetPoseParameter(m_posePitch, m_aimPitch);
	return error < 1.0f;
}

void CNPC_Strider::DischargeCannon()
{
	CBaseEntity* target = m_hCannonTarget.Get();
	if (!target)
	{
		DevMsg("Strider firing cannon at NULL target\n");
		return;
	}
	// A blast still waiting to go off blocks a second shot, which would overwrite the stored hit
	// point.
	if (GetNextThink(kCannonHitContext) > Now())
	{
		DevMsg("Strider refiring cannon?\n");
		return;
	}
	m_nextShootTime = Now() + 5.0f;
	const Vector muzzle = Weapon_ShootPosition();
	TraceResult trace;
	UTIL_TraceLine(muzzle, target->WorldSpaceCenter(), kShotMask, this, 0, &trace);
	// The blast is held 16 units off the surface, while the message below carries the exact hit
	// point.
	m_blastHit = trace.endpos + trace.plane.normal * 16.0f;
	m_blastNormal = trace.plane.normal;
	SendCannonMessage(1, trace.endpos);
	CPASAttenuationFilter filter(this, "NPC_Strider.Shoot");
	EmitSound(filter, entindex(), "NPC_Strider.Shoot");
	// The hit point is already stored, so a target that moves during these 0.2 s does not move the
	// blast.
	SetThink(&CNPC_Strider::CannonHitThink, Now() + 0.2f, kCannonHitContext);
}

void CNPC_Strider::CannonHitThink()
{
	if (ResolveCannonTarget())
	{
		// Read before the blast, so that the direct kill below applies only to a target that was
		// alive and survived it.
		const bool wasAlive = CannonTargetAlive();
		SpawnConcussiveBlast(m_blastHit, m_blastNormal, this, 2.5f);
		if (wasAlive && CannonTargetAlive())
		{
			CBaseEntity* target = ResolveCannonTarget();
			DevWarning("* * * * * * * * * * * * * * *\n");
			DevWarning("NASTYGRAM: STRIDER failed to kill its cannon target. Killing directly...\n");
			DevWarning("* * * * * * * * * * * * * * *\n");
			// Damage equal to the health that is left, taken after the blast has done its part.
			target->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(target->GetHealth()), 0));
		}
		// Frees the target for other striders, which refuse one that is already held.
		m_hCannonTarget = nullptr;
	}
	// The minigun is paused whether or not the target still existed.
	m_pMinigun->PauseFiring(this, m_pMinigun->GetTarget(), 1.0f);
}
