// The fixed defences' shared aiming step, hull, glow looks and dying puff.
#include "server/ai/ai_class_schedules.h"
#include "server/npc/npc_turret_common.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseanimating.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/sprite.h"
#include "server/effects/temp_entities.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/takedamageinfo.h"

// Holds the helpers that the fixed defences share for aiming, hull size, glow, damage, sight and
// shots. They keep no state between calls, so each caller passes its entity in and acts on the
// result. TurretTurnTowardGoal makes one small step per call and has to be called think after
// think until it returns false. DefenceTakeDamage changes health and flags itself, but leaves the
// death sequence to whoever receives Killed.
void ApplyTurretGlowLook(CSprite* sprite, const TurretGlowLook& look)
{
	if (!sprite)
		return;
	sprite->SetRenderColorRGB(static_cast<uint8_t>(look.r), static_cast<uint8_t>(look.g),
							  static_cast<uint8_t>(look.b));
	sprite->SetBrightness(look.brightness, look.time);
	sprite->SetScale(look.scale, look.time);
}

namespace
{
void DrawDirection(const Vector& from, const Vector& direction, int r, int g, int b)
{
	const Vector tip = from + direction * 256.0f;
	const Vector half(2, 2, 2);
	DebugOverlay_Box(from, -half, half, r, g, b, 255, 0.05f);
	DebugOverlay_Box(tip, -half, half, r, g, b, 255, 0.05f);
	DebugOverlay_Line(from, tip, r, g, b, true, 0.05f);
}

// The pose parameter moved by 2/3 of a step toward the local angle; true when the step counts as moving.
bool StepAxis(CBaseAnimating* turret, const char* pose, float localAngle, float maxStep)
{
	// The local angle is the error still left, so the step runs from 0 toward it. An angle of 350
	// with a maxStep of 5 gives -5 after normalising, and the parameter moves by -3.33.
	const float diff = AngleNormalize(ApproachAngle(localAngle, 0.0f, maxStep));
	const int index = turret->LookupPoseParameter(pose);
	if (index >= 0)
		turret->SetPoseParameter(index, turret->GetPoseParameter(index) + diff * (2.0f / 3.0f));
	return std::fabs(diff) > 0.1f;
}
} // namespace

bool TurretTurnTowardGoal(CBaseAnimating* turret, int attachment, const QAngle& goalAngles, float maxStep,
						  bool debug)
{
	Matrix3x4 frame;
	// Without the attachment nothing moves, and callers read false as having settled.
	if (!turret->GetAttachmentMatrix(attachment, frame))
		return false;
	Vector goal, local;
	AnglesToForward(goalAngles, goal);
	// In the attachment's frame a gun that is on target has zero pitch and yaw left.
	MatrixInverseRotateVector(goal, frame, local);
	QAngle localAngles;
	VectorToAngles(local, localAngles);

	bool moving = StepAxis(turret, "aim_pitch", localAngles.x, maxStep);
	// The |= still runs the yaw step when pitch is moving; a short-circuiting || would skip it.
	moving |= StepAxis(turret, "aim_yaw", localAngles.y, maxStep);
	// The cached bones belong to the old pose, and the next attachment query must see the new one.
	turret->InvalidateBoneCache();

	if (debug)
	{
		Vector origin, current;
		MatrixGetColumn(frame, 3, origin);
		MatrixGetColumn(frame, 0, current);
		DrawDirection(origin, current, 255, 255, 0);
		DrawDirection(origin, goal, 255, 0, 0);
	}
	return moving;
}

void TurretSetHullDepth(CBaseEntity* turret, float depth)
{
	Vector forward, right, up;
	AnglesToVectors(turret->GetLocalAngles(), &forward, &right, &up);
	// At zero angles and depth 64 the corners are (-16, 16, 0) and (16, -16, -64). Neither is the
	// smaller on every axis, hence the sorting below.
	const Vector a = forward * -16.0f - right * 16.0f;
	const Vector b = forward * 16.0f + right * 16.0f - up * depth;
	const Vector mins(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
	const Vector maxs(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
	UTIL_SetSize(turret, mins, maxs);
}

void TurretSmokeAndSparks(CBaseEntity* turret)
{
	Vector point;
	// The bounds 0 to 1 are fractions of the box, so the whole of it can be picked.
	turret->CollisionProp()->RandomPointInBounds(Vector(0, 0, 0), Vector(1, 1, 1), &point);
	if (!g_pTempEntsSystem)
		return;
	CBroadcastRecipientFilter everyone;
	g_pTempEntsSystem->Smoke(everyone, 0.0f, &point, g_sModelIndexSmoke, 2.5f, 10);
	g_pTempEntsSystem->Sparks(everyone, 0.0f, &point, 1, 1, nullptr);
}

int TurretActivity(const char* name) { return AI_DeclarePrivateActivity(name); }

DefenceDamage DefenceTakeDamage(CAI_BaseNPC* defence, const CTakeDamageInfo& info, bool active, int minHealthDmg)
{
	if (defence->GetTakeDamage() == DAMAGEABLE_NO)
		return DefenceDamage::Ignored;
	CTakeDamageInfo taken = info;
	if (!active)
		taken.ScaleDamage(0.1f);
	// The minimum is compared after the scaling: 50 damage on an inactive defence counts as 5 and
	// is ignored if the minimum is 10.
	if (minHealthDmg > taken.GetDamage())
		return DefenceDamage::Ignored;
	defence->SetHealth(defence->GetHealth() - DamageAsInt(taken.GetDamage()));
	if (defence->GetHealth() > 0)
		return DefenceDamage::Survived;
	defence->SetHealth(0);
	// Later blows now stop at the first test, so a death is not reported again.
	defence->SetTakeDamage(DAMAGEABLE_NO);
	defence->RemoveFlag(FL_NPC);
	ExplosionCreate(defence->GetAbsOrigin(), defence->GetLocalAngles(), defence, 100, 100, SF_ENVEXPLOSION_NODAMAGE);
	return DefenceDamage::Killed;
}

Vector DefenceShootOffset(CBaseAnimating* defence)
{
	const StudioHdr* header = defence->GetStudioHeader();
	if (!header)
		return Vector(0, 0, -64);
	Vector eye;
	GetEyePosition(header, eye);
	return eye;
}

bool DefenceFVisible(CAI_BaseNPC* defence, CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	CBaseEntity* inTheWay = nullptr;
	// The qualified call skips overrides; an FVisible override that calls this helper would
	// otherwise recurse.
	if (defence->CAI_BaseNPC::FVisible(entity, traceMask, &inTheWay))
		return true;
	if (inTheWay && inTheWay->GetCombatCharacter() && defence->GetRelationshipDisposition(inTheWay) == D_HT)
		return true;
	// The blocker is written only when the result is false.
	if (blocker)
		*blocker = inTheWay;
	return false;
}

BulletFireInfo_t TurretShot(CBaseEntity* turret, const Vector& muzzle, int ammoType)
{
	// Direction and spread are left for the caller to fill in before firing.
	BulletFireInfo_t info;
	info.m_iShots = 1;
	info.m_vecSrc = muzzle;
	info.m_flDistance = 16384.0f;
	info.m_iAmmoType = ammoType;
	info.m_iTracerFreq = 1;
	info.m_iDamage = 0;
	info.m_iPlayerDamage = 0;
	info.m_pAttacker = turret;
	return info;
}
