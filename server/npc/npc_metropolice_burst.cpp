// The officer's controlled fire: pistol bursts paced by distance, and the SMG
// stitch, a line of bullets walked across the ground toward, in front of or
// beside a target (above all a player driving an airboat) with a fixed budget
// of hits, chosen by weighted chance and fired from above a ledge when it can.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/player.h"
#include "shared/entity/bulletinfo.h"

// Picks a stitch for the current target, lays it out as a line of aim points, then steers and
// counts the bullets as they are fired. SelectStitchSchedule weighs the patterns and claims a
// squad slot. An AimBurst method sizes the burst, sets the hit budget and stores the line in
// shared burst members, which GetActualShootTrajectory reads and advances shot by shot while
// FireBullets counts hits against the budget. SetBurstMode(true) has to come first and needs a
// weapon in hand, because the AimBurst methods return at once while the mode is BURST_NOT_ACTIVE.
extern ConVar sk_metropolice_stitch_reaction;
extern ConVar sk_metropolice_stitch_tight_hitcount;
extern ConVar sk_metropolice_stitch_at_hitcount;
extern ConVar sk_metropolice_stitch_behind_hitcount;
extern ConVar sk_metropolice_stitch_along_hitcount;

namespace
{
constexpr int kGroundMask = 0x403B;
constexpr int kWorldSightMask = 0x200400B;
constexpr int kBulletNoPenetration = 2;
const Vector kUp(0.0f, 0.0f, 1.0f);

// Distance / 500 down, speed / 100 across.
const float kReactionTable[7][6] = {
	{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f},	{0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.65f, 0.8f, 1.0f},
	{0.5f, 0.5f, 0.5f, 0.75f, 1.0f, 1.0f},	{0.5f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}, {0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
	{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
};
// Same axes as the table above. The entries multiply the hit count convar, so a near, slow airboat
// gets the largest extra budget and the last row and column add nothing.
const float kExtraHitTable[6][6] = {
	{3, 3, 2, 1, 1, 0}, {3, 3, 2, 1, 0, 0}, {2, 2, 2, 1, 0, 0}, {2, 2, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
};

// Bilinear reading at (row, column), clamped to the table.
template <int ROWS> float Bilinear(const float (&table)[ROWS][6], float row, float column)
{
	// The clamp keeps the indices inside the table, and the min on r1 and c1 lets the last row and
	// column blend with themselves. On the reaction table, distance 1250 and speed 450 give row
	// 2.5 and column 4.5: row 2 blends to 0.9, row 3 to 1.0, and the result is 0.95.
	row = std::clamp(row, 0.0f, static_cast<float>(ROWS - 1));
	column = std::clamp(column, 0.0f, 5.0f);
	const int r0 = static_cast<int>(row), c0 = static_cast<int>(column);
	const int r1 = std::min(r0 + 1, ROWS - 1), c1 = std::min(c0 + 1, 5);
	const float fr = row - static_cast<float>(r0), fc = column - static_cast<float>(c0);
	const float top = table[r0][c0] + (table[r0][c1] - table[r0][c0]) * fc;
	const float bottom = table[r1][c0] + (table[r1][c1] - table[r1][c0]) * fc;
	return top + (bottom - top) * fr;
}

Vector Horizontal(const Vector& v) { return Vector(v.x, v.y, 0.0f); }

Vector HorizontalUnit(const Vector& v)
{
	Vector flat = Horizontal(v);
	NormalizeVector(flat);
	return flat;
}

Vector Unit(const Vector& v)
{
	Vector out = v;
	NormalizeVector(out);
	return out;
}

// Coordinates run from 0 to 1 along each side of the entity's collision box, so (0.5, 0.5, 0.08)
// is a point in the middle, just above the bottom.
Vector BoxPoint(CBaseEntity* entity, const Vector& normalized)
{
	Vector out;
	entity->CollisionProp()->NormalizedToWorldSpace(normalized, &out);
	return out;
}

Vector Rotated(const Vector& v, const Vector& axis, float degrees)
{
	VMatrix rotation;
	MatrixBuildRotationAboutAxis(rotation, axis, degrees);
	return rotation.ApplyRotation(v);
}
} // namespace

// --- who and where the target is ----------------------------------------------------------------------------

bool CNPC_MetroPolice::IsEnemyInAnAirboat()
{
	auto* player = ToBasePlayer(GetEnemy());
	CBaseEntity* vehicle = player ? player->GetVehicleEntity() : nullptr;
	return vehicle && vehicle->ClassMatches("prop_vehicle_airboat");
}

// Aiming and prediction work on the vehicle a player rides, since its box and velocity are the
// ones that matter; hits are still counted on the player in FireBullets.
CBaseEntity* CNPC_MetroPolice::GetEnemyVehicleOrEnemy()
{
	CBaseEntity* enemy = GetEnemy();
	if (auto* player = ToBasePlayer(enemy))
		if (CBaseEntity* vehicle = player->GetVehicleEntity())
			return vehicle;
	return enemy;
}

bool CNPC_MetroPolice::ShouldUseStitchBehavior()
{
	// An airboat is enough by itself. Any other enemy needs the spawnflag, a target entity and a
	// height at least 36 units below the officer, so that there is ground to walk the bullets
	// over.
	if (IsEnemyInAnAirboat())
		return true;
	CBaseEntity* enemy = GetEnemy();
	return (m_spawnflags & SF_METROPOLICE_ALWAYS_STITCH) && GetTarget() && enemy &&
		   enemy->GetAbsOrigin().z - GetAbsOrigin().z <= -36.0f;
}

// Gives the low point that a stitch should run through, not the body centre: the lower hull of an
// airboat, the feet of a dry player on the ground, or the surface beneath a player who is not
// fully under water. Other enemies use their own BodyTarget. Without an enemy it returns the
// officer's own origin, so callers must check for one if that matters.
Vector CNPC_MetroPolice::GetStitchTargetPoint(const Vector& from, bool random)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return GetAbsOrigin();
	auto* player = ToBasePlayer(enemy);
	if (player)
	{
		if (IsEnemyInAnAirboat())
		{
			CBaseEntity* boat = player->GetVehicleEntity();
			if (!random)
				return BoxPoint(boat, Vector(0.5f, 0.5f, 0.08f));
			Vector out;
			// The random point stays in the middle half of the hull's length and width, at the
			// same low height as the fixed point.
			boat->CollisionProp()->RandomPointInBounds(Vector(0.25f, 0.25f, 0.08f), Vector(0.75f, 0.75f, 0.08f), &out);
			return out;
		}
		if (player->GetWaterLevel() == 0 && (player->GetFlags() & FL_ONGROUND))
			return BoxPoint(player, Vector(0.5f, 0.5f, 0.08f));
		if (player->GetWaterLevel() != 3)
		{
			const Vector top = BoxPoint(player, Vector(0.5f, 0.5f, 1.0f));
			const float height = player->CollisionProp()->OBBMaxs().z - player->CollisionProp()->OBBMins().z;
			TraceResult trace;
			// The ray starts at the top of the player's box and reaches 80 units below its bottom,
			// so it can find ground under someone who is jumping or wading.
			UTIL_TraceLine(top, top - Vector(0, 0, height + 80.0f), kGroundMask, nullptr, 0, &trace);
			return trace.endpos;
		}
	}
	return enemy->BodyTarget(from, random);
}

// Extrapolates in a straight line from a randomised stitch point. The velocity handed back has
// already been flattened and turned, so callers that build a heading from it agree with the
// returned position.
Vector CNPC_MetroPolice::PredictEnemyPosition(float time, float minimumLead, Vector* velocityOut)
{
	CBaseEntity* target = GetEnemyVehicleOrEnemy();
	Vector point = GetStitchTargetPoint(GetAbsOrigin(), true);
	Vector velocity(0, 0, 0);
	if (target)
	{
		velocity = target->GetSmoothedVelocity();
		// Off the ground the vertical speed is dropped, so a bouncing boat or a jumping player
		// does not pull the predicted point up or down.
		if (!(target->GetFlags() & FL_ONGROUND))
			velocity.z = 0.0f;
		Vector linear;
		QAngle angular;
		target->GetVelocity(&linear, &angular);
		const Vector spin(angular.x, angular.y, angular.z);
		const float spinRate = spin.Length();
		// A turning target gets its velocity rotated about the spin axis by a third of the turn
		// beyond 30 degrees per second. At 90 degrees per second over 2 seconds that is 60 * 2 *
		// 0.333, about 40 degrees.
		if (spinRate > 30.0f)
			velocity = Rotated(velocity, Unit(spin), (spinRate - 30.0f) * time * 0.333f);
	}
	if (velocityOut)
		*velocityOut = velocity;
	const float travel = velocity.Length() * time;
	// The lead is a distance floor: with 100 units of travel and a minimum of 500, the point lies
	// 500 units ahead along the velocity.
	if (minimumLead > travel)
		return point + Unit(velocity) * minimumLead;
	return point + velocity * time;
}

// --- the shot regulator and the burst mode -------------------------------------------------------------------

void CNPC_MetroPolice::OnUpdateShotRegulator()
{
	BaseClass::OnUpdateShotRegulator();
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (!weapon || !weapon->ClassMatches("weapon_pistol"))
		return;
	CAI_ShotRegulator& regulator = GetShotRegulator();
	// Distance pacing applies just outside a stitch. While one is running, the shot count and rest
	// interval set by SetBurstShotsForTime must survive this update.
	if (m_nBurstMode == BURST_NOT_ACTIVE)
	{
		if (CBaseEntity* enemy = GetEnemy())
		{
			// b runs from 0 at 180 units to 1 at 1800, making far bursts shorter and rests longer.
			// At 180 units the burst is 4 to 8 shots with 0.6 to 1.2 seconds of rest; at 1000
			// units it is 2 to 6 shots with about 0.9 to 1.6 seconds.
			const float d = std::clamp((enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length(), 180.0f, 1800.0f);
			const float b = (d - 180.0f) * 0.000617284f;
			regulator.SetRestInterval(0.6f * (b + 1.0f), 0.8f * b + 1.2f);
			regulator.SetBurstShotCountRange(static_cast<int>((2.0f - b) * 2.0f),
											 static_cast<int>((1.0f - b) * 3.0f + 5.0f));
		}
		else
		{
			regulator.SetBurstShotCountRange(weapon->GetMinBurst(), weapon->GetMaxBurst());
			regulator.SetRestInterval(0.6f, 1.4f);
		}
	}
	regulator.SetBurstInterval(0.2f, 0.5f);
}

// Turns stitching on or off and clears the steering left by the previous pattern. Turning it on
// without a weapon leaves the mode inactive, which the AimBurst methods test before they do
// anything.
void CNPC_MetroPolice::SetBurstMode(bool on)
{
	m_nBurstSteerMode = BURST_STEER_NONE;
	m_flBurstPredictTime = Now() - 1.0f;
	const int previous = m_nBurstMode;
	if (GetActiveWeapon())
	{
		m_nBurstMode = on ? BURST_ACTIVE : BURST_NOT_ACTIVE;
		if (on)
			m_nBurstHits = 0;
	}
	else
		m_nBurstMode = BURST_NOT_ACTIVE;
	// The regulator is touched only when the mode really changes, so a repeated call does not
	// disturb a burst in progress.
	if (previous == m_nBurstMode)
		return;
	OnUpdateShotRegulator();
	if (m_nBurstMode == BURST_NOT_ACTIVE)
	{
		int minShots = 0, maxShots = 0;
		GetShotRegulator().GetBurstShotCountRange(&minShots, &maxShots);
		// A stitch may leave many shots pending; they are cut to the normal maximum so that they
		// do not run on as one long ordinary burst.
		if (GetShotRegulator().GetBurstShotsRemaining() > maxShots)
			GetShotRegulator().SetBurstShotsRemaining(maxShots);
	}
}

int CNPC_MetroPolice::ShotsForTime(float time)
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	const float rate = weapon ? weapon->GetFireRate() : 0.0f;
	if (rate <= 0.0f)
		return 1;
	// The fire rate is the time between shots, and the count is rounded to the nearest whole: 1
	// second at 0.075 gives 13.3, so 13 shots. A time under half an interval rounds to 0, which
	// BurstStep accepts.
	return static_cast<int>(time / rate + 0.5f);
}

int CNPC_MetroPolice::SetBurstShotsForTime(float time)
{
	const int shots = ShotsForTime(time);
	CAI_ShotRegulator& regulator = GetShotRegulator();
	// Equal minimum and maximum leave the regulator no choice of length, so the burst lasts about
	// the requested time. The range has to be set before Reset, which starts the new burst from
	// it.
	regulator.SetBurstShotCountRange(shots, shots);
	regulator.SetRestInterval(0.7f, 0.9f);
	regulator.Reset(true);
	OnRangeAttack1();
	return regulator.GetBurstShotsRemaining();
}

float CNPC_MetroPolice::StitchReactionTime(float time, float distance, float speed)
{
	float reaction = time * sk_metropolice_stitch_reaction.GetFloat();
	// The table shortens the warning time for an airboat slower than 500 and nearer than 3000
	// units. At distance 1000 and speed 200 the factor is 0.5, so the burst arrives in half the
	// time.
	if (IsEnemyInAnAirboat() && static_cast<int>(speed / 100.0f) < 5 && static_cast<int>(distance / 500.0f) < 6)
		reaction *= Bilinear(kReactionTable, distance / 500.0f, speed / 100.0f);
	return reaction;
}

// Sets the hit budget for the stitch at the enemy and returns the guaranteed part of the airboat
// bonus, which AimBurstAtEnemy uses to place the meeting point. With a convar value of 2, distance
// 500 and speed 200, the table gives 2, so k is 4 and the budget is 2 to 3 plus 4 to 5.
int CNPC_MetroPolice::SetAirboatBurstHits(float distance, float speed)
{
	const int c = sk_metropolice_stitch_at_hitcount.GetInt();
	m_nMaxBurstHits = EngineRandomInt(c, c + 1);
	if (IsEnemyInAnAirboat() && static_cast<int>(speed / 100.0f) < 5 && static_cast<int>(distance / 500.0f) < 5)
	{
		const int k = static_cast<int>(Bilinear(kExtraHitTable, distance / 500.0f, speed / 100.0f) * static_cast<float>(c));
		m_nMaxBurstHits += EngineRandomInt(k, k + 1);
		return k;
	}
	return 0;
}

float CNPC_MetroPolice::StitchLengthAdjustment(float distance)
{
	if (distance < 400.0f)
		return -200.0f;
	if (distance < 1000.0f)
		return -200.0f * (1.0f - (distance - 400.0f) * 0.0016666667f);
	if (distance > 2000.0f)
		return (distance - 2000.0f) * 0.002f * 200.0f;
	return 0.0f;
}

// Divides by the gaps between bullets, not by the bullets, so the last shot lands on the end of
// the line.
Vector CNPC_MetroPolice::BurstStep(const Vector& line, int shots)
{
	// A burst of one shot has no step: its only bullet goes to the line's start.
	if (shots < 2)
		return Vector(0, 0, 0);
	return line / static_cast<float>(shots - 1);
}

// --- the five aim patterns -------------------------------------------------------------------------------------

void CNPC_MetroPolice::AimBurstAtEnemy(float time)
{
	CBaseEntity* target = GetEnemyVehicleOrEnemy();
	if (m_nBurstMode == BURST_NOT_ACTIVE || !target)
		return;
	const Vector shoot = Weapon_ShootPosition();
	Vector linear;
	target->GetVelocity(&linear, nullptr);
	const float speed = linear.Length();
	const float d2 = Horizontal(target->WorldSpaceCenter() - shoot).Length();
	const float h = StitchReactionTime(time, d2, speed);
	const int n = SetBurstShotsForTime(h);
	const bool airboat = IsEnemyInAnAirboat();
	m_nBurstMode = airboat ? BURST_LOCK_ON_AFTER_HIT : BURST_ACTIVE;
	m_flBurstSteerDistance = airboat ? 125.0f : 0.0f;
	m_nBurstSteerMode = BURST_STEER_TOWARD_PREDICTED_POINT;
	const int k = SetAirboatBurstHits(d2, speed);
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	const float rate = weapon ? weapon->GetFireRate() : 0.0f;
	// Time for the k bonus hits plus a fifth of the burst is reserved after the meeting point.
	// With rate 0.1, k of 2 and h of 1, w is 1 - 0.4 = 0.6. The floor of 0.5 keeps at least half
	// the line as a warning.
	float w = h > 0.0f ? 1.0f - (rate * static_cast<float>(k) + 0.2f * h) / h : 0.5f;
	w = std::max(w, 0.5f);
	Vector velocity;
	Vector p = PredictEnemyPosition(w * h, 0.0f, &velocity);
	const Vector u = HorizontalUnit(p - shoot);
	const float c = Horizontal(p - shoot).Length();
	// Caps how far back the line may start, so the first bullet lands no nearer than 50 units from
	// the gun, measured horizontally.
	const float e = std::max(c - 50.0f, 0.0f);
	// Each shot adds 40 units of line. At distance 700 with 20 shots the length is 800 - 100 =
	// 700, and a w of 0.6 puts 420 units before the target and 280 after it.
	float g = StitchLengthAdjustment((p - shoot).Length()) + 40.0f * static_cast<float>(n);
	if (airboat)
	{
		Vector s = target->GetSmoothedVelocity();
		if (!(target->GetFlags() & FL_ONGROUND))
			s.z = 0.0f;
		const float kSpeed = s.Length();
		g += kSpeed * 0.01f * 200.0f;
		Vector side = HorizontalUnit(CrossProduct(s, kUp));
		if (auto* player = ToBasePlayer(GetEnemy()))
		{
			Vector view;
			AnglesToForward(player->EyeAngles(), view);
			// The sideways shift goes to the side the player is looking toward, where the impacts
			// can be seen.
			if (DotProduct(side, view) < 0.0f)
				side = -side;
		}
		// The lower limit drops as the boat speeds up: at speed 350 the shift is 0 to 100 units,
		// and beyond that it can land on the other side.
		p += side * EngineRandomFloat(70.0f - 0.2f * kSpeed, 100.0f);
	}
	Vector start = p - u * std::min(w * g, e);
	const Vector end = p + u * ((1.0f - w) * g);
	TraceResult trace;
	// Only the start is dropped to the ground. The end keeps the height of the predicted point, so
	// the line climbs from the ground toward the target.
	UTIL_TraceLine(start, start - Vector(0, 0, 512), kGroundMask, nullptr, 0, &trace);
	start = trace.endpos;
	m_vecBurstTargetPos = start;
	m_vecBurstLineOfDeathOrigin = start;
	m_vecBurstLineOfDeathDelta = end - start;
	m_vecBurstDelta = BurstStep(end - start, n);
}

// Lays out no line: each shot gets its own point near the enemy from AimTightBurstShot until the
// hit budget is gone. The time is used as given, without the reaction convar.
void CNPC_MetroPolice::AimBurstTightly(float time)
{
	CBaseEntity* target = GetEnemyVehicleOrEnemy();
	if (m_nBurstMode == BURST_NOT_ACTIVE || !target)
		return;
	SetBurstShotsForTime(time);
	const int c = sk_metropolice_stitch_tight_hitcount.GetInt();
	const float distance = (target->WorldSpaceCenter() - Weapon_ShootPosition()).Length();
	// A far or fast target gets the plain budget, a near and slow one about twice as much: with a
	// convar value of 2, that is 2 to 3 against 3 to 5.
	if (distance > 750.0f || target->GetSmoothedVelocity().Length() > 400.0f)
		m_nMaxBurstHits = EngineRandomInt(c, c + 1);
	else
		m_nMaxBurstHits = EngineRandomInt(2 * c - 1, 2 * c + 1);
	m_nBurstMode = BURST_TIGHT_CONTROL;
	m_nBurstSteerMode = BURST_STEER_EXACTLY_TOWARD_TARGET;
	m_vecBurstTargetPos = GetEnemy() ? GetEnemy()->WorldSpaceCenter() : target->WorldSpaceCenter();
}

void CNPC_MetroPolice::AimBurstInFrontOfAirboat(float time)
{
	// Without a gun the burst mode stayed 0; a walking line would only leave a stale aim behind.
	if (m_nBurstMode == BURST_NOT_ACTIVE)
		return;
	const float x = time * sk_metropolice_stitch_reaction.GetFloat();
	const int n = SetBurstShotsForTime(x);
	m_nMaxBurstHits = EngineRandomInt(3, 4);
	m_nBurstMode = BURST_LOCK_ON_AFTER_HIT;
	m_nBurstSteerMode = BURST_STEER_TOWARD_PREDICTED_POINT;
	const Vector shoot = Weapon_ShootPosition();
	Vector v;
	// The line below covers 800 of its 1000 units before it crosses the target's path, so the
	// position is predicted for 0.8 of the burst, and at least 500 units ahead.
	const Vector p = PredictEnemyPosition(0.8f * x, 500.0f, &v);
	Vector heading = Unit(v);
	const Vector b = Unit(shoot - p);
	const Vector axis = CrossProduct(heading, b);
	const float dot = DotProduct(heading, b);
	// The heading is turned by a random share of the angle toward the shooter. When the two
	// directions are parallel or opposite, their cross product gives no usable axis and the
	// heading stays as it is.
	if (std::fabs(dot - 1.0f) >= 0.001f && axis.Length() >= 0.001f)
	{
		const float angle = std::acos(std::clamp(dot, -1.0f, 1.0f)) * (180.0f / 3.14159265f);
		heading = Rotated(heading, Unit(axis), EngineRandomFloat(0.0f, 1.0f) * angle);
	}
	const Vector q = p + heading * 200.0f;
	Vector side = HorizontalUnit(CrossProduct(heading, kUp));
	// The side is flipped to face the shooter, so the stitch starts on the officer's side and runs
	// across the path to the far side.
	if (DotProduct(side, shoot - GetStitchTargetPoint(GetAbsOrigin(), false)) < 0.0f)
		side = -side;
	const Vector start = q + side * 800.0f;
	const Vector end = q - side * 200.0f;
	m_vecBurstLineOfDeathOrigin = start;
	m_vecBurstLineOfDeathDelta = end - start;
	m_flBurstSteerDistance = 150.0f;
	// The aim begins 150 units off the line and walks parallel to it. SteerBurstTowardTarget
	// measures from the line itself and pulls the bullets in once the target comes within the
	// steer distance.
	m_vecBurstTargetPos = start - heading * 150.0f;
	m_vecBurstDelta = BurstStep(m_vecBurstLineOfDeathDelta, n);
}

void CNPC_MetroPolice::AimBurstBehindAirboat(float time)
{
	if (m_nBurstMode == BURST_NOT_ACTIVE)
		return;
	const int n = SetBurstShotsForTime(time * sk_metropolice_stitch_reaction.GetFloat());
	const int c = sk_metropolice_stitch_behind_hitcount.GetInt();
	m_nMaxBurstHits = EngineRandomInt(c, c + 1);
	m_nBurstMode = BURST_LOCK_ON_AFTER_HIT;
	m_nBurstSteerMode = BURST_STEER_TOWARD_PREDICTED_POINT;
	const Vector shoot = Weapon_ShootPosition();
	const Vector p = PredictEnemyPosition(0.0f, 0.0f);
	const Vector b = HorizontalUnit(shoot - p);
	const float e = Horizontal(shoot - p).Length();
	// The line lies across the view between shooter and target, at most 650 units out from the
	// target. The min keeps it from passing behind the officer when the target is closer than
	// that.
	const Vector q = p + b * std::min(e, 650.0f);
	// b is a horizontal unit vector, so this cross product already has unit length, and the line
	// is 1000 units wide.
	const Vector side = CrossProduct(b, kUp);
	const Vector start = q - side * 500.0f;
	const Vector end = q + side * 500.0f;
	m_vecBurstLineOfDeathOrigin = start;
	m_vecBurstLineOfDeathDelta = end - start;
	m_flBurstSteerDistance = 150.0f;
	m_vecBurstTargetPos = start - b * 150.0f;
	m_vecBurstDelta = BurstStep(m_vecBurstLineOfDeathDelta, n);
}

void CNPC_MetroPolice::AimBurstAlongSideOfAirboat(float time)
{
	if (m_nBurstMode == BURST_NOT_ACTIVE)
		return;
	const float x = time * sk_metropolice_stitch_reaction.GetFloat();
	const int n = SetBurstShotsForTime(x);
	const int c = sk_metropolice_stitch_along_hitcount.GetInt();
	m_nMaxBurstHits = EngineRandomInt(c, c + 1);
	m_nBurstMode = BURST_LOCK_ON_AFTER_HIT;
	m_nBurstSteerMode = BURST_STEER_TOWARD_PREDICTED_POINT;
	const Vector shoot = Weapon_ShootPosition();
	Vector v;
	const Vector p = PredictEnemyPosition(0.0f, 225.0f, &v);
	const Vector e = HorizontalUnit(CrossProduct(v, kUp));
	const Vector g = shoot - p;
	// sigma is 1 when the shooter is on the e side of the path and -1 otherwise. It multiplies
	// each sideways offset below, so the whole stitch stays on the officer's side.
	const float sigma = DotProduct(g, e) > 0.0f ? 1.0f : -1.0f;
	const Vector origin = p + e * (sigma * (300.0f + EngineRandomFloat(0.0f, 50.0f)));
	const Vector heading = HorizontalUnit(v);
	// The line covers 90 percent of the distance the target travels during the burst, but at least
	// 1000 units: speed 800 over 2 seconds gives 1440, speed 400 gives 720 and so 1000.
	const float length = std::max(Horizontal(v).Length() * x * 0.9f, 1000.0f);
	Vector delta = heading * length;
	float q = EngineRandomFloat(25.0f, 50.0f);
	if (DotProduct(Unit(g), heading) * sigma < 0.1f)
		q += 100.0f;
	// The line drifts away from the path as it goes, by 25 to 50 units or by 125 to 150.
	delta += e * (sigma * q);
	m_vecBurstLineOfDeathOrigin = origin;
	m_vecBurstLineOfDeathDelta = delta;
	m_flBurstSteerDistance = 200.0f;
	m_vecBurstDelta = BurstStep(delta, n);
	// The aim starts 200 units nearer the path than the stored line, the same amount as the steer
	// distance.
	m_vecBurstTargetPos = origin - e * (sigma * 200.0f);
}

// --- each shot -------------------------------------------------------------------------------------------------

Vector CNPC_MetroPolice::GetActualShootTrajectory(const Vector& shootOrigin)
{
	CBaseEntity* target = GetEnemyVehicleOrEnemy();
	switch (m_nBurstMode)
	{
	case BURST_ACTIVE:
		return ComputeBurstShotDirection(shootOrigin);
	case BURST_LOCK_ON_AFTER_HIT:
	{
		if (target && target->CollisionProp()->IsPointInBounds(m_vecBurstTargetPos))
		{
			CTraceFilterWorldOnly world;
			TraceResult trace;
			UTIL_TraceLine(shootOrigin, m_vecBurstTargetPos, kWorldSightMask, &world, &trace);
			// Lock-on also needs a clear world trace to the point, so the burst does not lock
			// through a wall. This shot still follows the line; the next one goes to the body
			// centre.
			if (trace.fraction == 1.0f)
				m_nBurstMode = BURST_LOCKED_ON;
		}
		return ComputeBurstShotDirection(shootOrigin);
	}
	case BURST_LOCKED_ON:
		if (m_nBurstHits < m_nMaxBurstHits && GetEnemy())
			return Unit(GetEnemy()->WorldSpaceCenter() - shootOrigin);
		// With the budget spent, the aim moves to the top of the box and falls through, so this
		// same shot already goes 8 units above it and each later one 8 higher.
		if (target)
			m_vecBurstTargetPos = BoxPoint(target, Vector(0.5f, 0.5f, 1.0f));
		m_nBurstMode = BURST_ZIGZAG;
		[[fallthrough]];
	case BURST_ZIGZAG:
		m_vecBurstTargetPos.z += 8.0f;
		return Unit(m_vecBurstTargetPos - shootOrigin);
	case BURST_TIGHT_CONTROL:
		return AimTightBurstShot(shootOrigin);
	default:
		return BaseClass::GetActualShootTrajectory(shootOrigin);
	}
}

Vector CNPC_MetroPolice::ComputeBurstShotDirection(const Vector& shootOrigin)
{
	// The aim is copied before steering. The calls further down move the shared point for the next
	// bullet, and this shot must still use the old one.
	Vector aim = m_vecBurstTargetPos;
	float jitter = 32.0f;
	auto* player = ToBasePlayer(GetEnemy());
	if (player && !IsEnemyInAnAirboat())
	{
		Vector normalized;
		player->CollisionProp()->WorldToNormalizedSpace(aim, &normalized);
		// The stitch runs along the ground, so a point at or near a player on foot is raised to
		// body height. The allowance below is large: for a box 72 units tall, -0.7 reaches about
		// 50 units under the feet.
		if (normalized.x >= -0.1f && normalized.x <= 1.1f && normalized.y >= -0.1f && normalized.y <= 1.1f &&
			normalized.z >= -0.7f && normalized.z < 1.1f)
			aim.z = player->WorldSpaceCenter().z;
		jitter = 16.0f;
	}
	Vector direction = aim - shootOrigin;
	const Vector side = HorizontalUnit(CrossProduct(m_vecBurstDelta, kUp));
	direction += side * EngineRandomFloat(-jitter, jitter);
	SteerBurstTowardTarget();
	m_vecBurstTargetPos += m_vecBurstDelta;
	return Unit(direction);
}

// Prepares the step for the next bullet: toward the target if it is close to the line, otherwise
// along the line, turning round at the ends. The other steer modes leave the step alone.
void CNPC_MetroPolice::SteerBurstTowardTarget()
{
	if (m_nBurstSteerMode != BURST_STEER_TOWARD_PREDICTED_POINT || !GetEnemy())
		return;
	const Vector target = GetStitchTargetPoint(GetAbsOrigin(), false);
	const Vector lineStart = m_vecBurstLineOfDeathOrigin;
	const Vector lineEnd = lineStart + m_vecBurstLineOfDeathDelta;
	Vector closest;
	ClosestPointOnLine(m_vecBurstTargetPos, lineStart, lineEnd, closest);
	if ((target - closest).Length() <= m_flBurstSteerDistance)
	{
		// This replaces the even step of the line, capped at 250 units per shot, so a target 1000
		// units away is approached over several bullets. If the target then leaves the band, the
		// walk goes on with this last step.
		m_vecBurstDelta = target - m_vecBurstTargetPos;
		const float length = m_vecBurstDelta.Length();
		if (length > 250.0f)
			m_vecBurstDelta *= 250.0f / length;
		return;
	}
	const Vector next = m_vecBurstTargetPos + m_vecBurstDelta;
	Vector onLine;
	float along = 0.0f;
	ClosestPointOnLine(next, lineStart, lineEnd, onLine, &along);
	// along is the position on the line, 0 at the start and 1 at the end. The walk may overrun by
	// a tenth before it turns back, and the random shift of up to half a step keeps the return
	// from landing on the same points.
	if (along < -0.1f || along > 1.1f)
	{
		m_vecBurstDelta = -m_vecBurstDelta;
		const float length = m_vecBurstDelta.Length();
		m_vecBurstTargetPos += Unit(m_vecBurstDelta) * EngineRandomFloat(-0.5f * length, 0.5f * length);
	}
}

Vector CNPC_MetroPolice::AimTightBurstShot(const Vector& shootOrigin)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return BaseClass::GetActualShootTrajectory(shootOrigin);
	if (m_nBurstHits >= m_nMaxBurstHits)
		return AimBurstMiss(shootOrigin);
	const float d = (enemy->WorldSpaceCenter() - shootOrigin).Length();
	float f = 0.0f;
	if (d > 1000.0f)
	{
		// Smoothstep from 0 at 1000 units to 1 at 2000, widening the box that shots are drawn
		// from. At 1500, f is 0.5 and the sides run from -0.45 to 1.45 of the box, so more shots
		// pass outside it.
		const float y = (std::min(d, 2000.0f) - 1000.0f) * 0.001f;
		f = 3.0f * y * y - 2.0f * y * y * y;
	}
	const float high = 1.2f + 0.5f * f;
	const float low = -0.2f - 0.5f * f;
	Vector point;
	enemy->CollisionProp()->RandomPointInBounds(Vector(low, low, low), Vector(high, high, 0.75f * high), &point);
	return point - shootOrigin;
}

// Aims past the enemy at a random point around the box, used once the tight burst has spent its
// hits. The work is done in box coordinates, so the margin scales with the enemy's size.
Vector CNPC_MetroPolice::AimBurstMiss(const Vector& shootOrigin)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return BaseClass::GetActualShootTrajectory(shootOrigin);
	Vector n;
	enemy->CollisionProp()->WorldToNormalizedSpace(shootOrigin, &n);
	n -= Vector(0.5f, 0.5f, 0.5f);
	// From inside the sphere about the box the miss cone is undefined; such a shooter is treated as standing
	// on its edge, which keeps the miss point finite.
	const float eSq = std::max(n.LengthSqr(), 3.0f + 1e-3f);
	const float e = std::sqrt(eSq);
	Vector unitN = n;
	if (NormalizeVector(unitN) <= 0.0f)
		unitN = Vector(1.0f, 0.0f, 0.0f);
	Vector rho = RandomVectorInRange(-1.0f, 1.0f);
	// Removing the part along the line of sight leaves a purely sideways direction. If nothing is
	// left, a fixed perpendicular takes its place, so the offset never collapses onto the enemy's
	// centre.
	rho -= unitN * DotProduct(rho, unitN);
	if (NormalizeVector(rho) <= 0.0f)
		rho = HorizontalUnit(CrossProduct(unitN, kUp)).LengthSqr() > 0.0f ? HorizontalUnit(CrossProduct(unitN, kUp))
																		   : Vector(0.0f, 1.0f, 0.0f);
	// Width of the cone from the shooter that touches the sphere, measured at the enemy. From far
	// away the offset tends to 0.87 of a box, its corner distance; with eSq of 12, m is 2 and the
	// offset is one full box. At the floor set above it is about 47 boxes.
	const float m = e * std::sqrt(3.0f) / std::sqrt(eSq - 3.0f);
	const Vector normalized = Vector(0.5f, 0.5f, 0.5f) + rho * (0.5f * m);
	return BoxPoint(enemy, normalized) - shootOrigin;
}

// Enforces the hit budget against a player. While hits remain, the bullets are real and counted;
// afterwards they ignore the player, whatever the aim was.
void CNPC_MetroPolice::FireBullets(const BulletFireInfo_t& info)
{
	auto* player = ToBasePlayer(GetEnemy());
	if (!player || m_nBurstMode == BURST_NOT_ACTIVE)
	{
		BaseClass::FireBullets(info);
		return;
	}
	BulletFireInfo_t shot = info;
	if (m_nBurstHits < m_nMaxBurstHits)
	{
		if (!IsEnemyInAnAirboat() && player->GetWaterLevel() != 3)
			shot.m_nFlags |= kBulletNoPenetration;
		const int health = player->GetHealth();
		const int armor = player->ArmorValue();
		BaseClass::FireBullets(shot);
		// A hit is recognised by a drop in health or armor across the base call, so both must be
		// read before firing. Damage that lowers neither is not counted, and one call adds at most
		// one hit.
		if (player->GetHealth() < health || player->ArmorValue() < armor)
			++m_nBurstHits;
		return;
	}
	shot.m_pAdditionalIgnoreEnt = player;
	BaseClass::FireBullets(shot);
}

// --- choosing a stitch -----------------------------------------------------------------------------------------

bool CNPC_MetroPolice::IsInEnemyPlayerViewCone()
{
	auto* player = ToBasePlayer(GetEnemy());
	return player && player->FInViewConeEntity(this);
}

bool CNPC_MetroPolice::AreBothSlotPairsFull()
{
	// An officer without a squad has no slots to compete for, so the stitch stays open to him.
	if (!GetSquad())
		return false;
	return IsStrategySlotRangeOccupied(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2) &&
		   IsStrategySlotRangeOccupied(SQUAD_SLOT_POLICE_COVERING_FIRE1, SQUAD_SLOT_POLICE_COVERING_FIRE2);
}

// Returns 0 when the stitch is not allowed, otherwise 0.5 to 1, growing as the target heads more
// directly at the officer.
float CNPC_MetroPolice::StitchAtAirboatWeight(float dist, float speed, float cosine, float horizon, const Vector&)
{
	if (m_flValidStitchTime > Now())
		return 0.0f;
	if (GetSquad() && IsStrategySlotRangeOccupied(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
		return 0.0f;
	if (dist < 1000.0f || (dist < 1250.0f && speed < 150.0f))
		return 0.0f;
	const Vector shoot = Weapon_ShootPosition();
	const Vector predicted = PredictEnemyPosition(horizon, 0.0f);
	const Vector stitch = GetStitchTargetPoint(GetAbsOrigin(), false);
	// Rejects a target whose predicted direction differs from the present one by more than about
	// 78 degrees, since it would have swept past before the line arrived.
	if (DotProduct(HorizontalUnit(predicted - shoot), HorizontalUnit(stitch - shoot)) <= 0.2f)
		return 0.0f;
	float bound = 0.866f;
	// When the player can see the officer, the cosine that earns full weight falls from 0.707 at
	// 1500 units to 0.3 at 2500. Out of view it is 0.866, where a cosine of 0 gives 0.5 + 0.5 /
	// 1.866, about 0.77.
	if (IsInEnemyPlayerViewCone())
		bound = 0.707f - (std::clamp(dist, 1500.0f, 2500.0f) - 1500.0f) * 0.000407f;
	const float c = std::clamp(cosine, -1.0f, bound);
	return 0.5f + 0.5f * (c + 1.0f) / (bound + 1.0f);
}

float CNPC_MetroPolice::StitchTightlyWeight(float dist, float speed, const Vector& delta, const Vector& velocity)
{
	if (AreBothSlotPairsFull())
		return 0.0f;
	if (dist > 2000.0f)
		return 0.0f;
	// Between 1000 and 2000 units the weight is tiny but not zero: the tight burst stays as a last
	// choice when the other patterns are ruled out, and hardly ever wins otherwise.
	if (dist > 1000.0f)
		return 0.0001f;
	// delta points from the target to the gun, so a cosine above 0.95 means a target coming almost
	// straight at the officer, within about 18 degrees.
	if (DotProduct(Unit(delta), Unit(velocity)) > 0.95f)
		return 8.0f;
	if (std::fabs(delta.z) < 50.0f && dist < 1000.0f)
		return 1.0f;
	// For a target well above or below, the weight falls with speed: 1 up to 300, 0.5 at 375 and
	// close to 0 from 450.
	return 1.0f - (std::clamp(speed, 300.0f, 450.0f) - 300.0f) * 0.006666667f;
}

float CNPC_MetroPolice::StitchAlongSideWeight(float dist, float speed, float cosine)
{
	if (AreBothSlotPairsFull() || dist < 600.0f || speed < 300.0f)
		return 0.0f;
	const bool inCone = IsInEnemyPlayerViewCone();
	const float bound = inCone ? 0.707f : 0.866f;
	// Limits this pattern to targets crossing or angling past: neither coming nearly straight on
	// nor moving clearly away.
	if (cosine > bound || cosine < -0.4f)
		return 0.0f;
	return inCone ? 1.0f : 2.0f;
}

// Returns a schedule, or 0 when no pattern fits or no squad slot is free. A successful pick has
// already claimed its slot.
int CNPC_MetroPolice::SelectStitchSchedule()
{
	CBaseEntity* target = GetEnemyVehicleOrEnemy();
	if (!target)
		return 0;
	const Vector t = GetStitchTargetPoint(GetAbsOrigin(), false);
	const Vector d = Weapon_ShootPosition() - t;
	const float dist = Horizontal(d).Length();
	const Vector towardMe = HorizontalUnit(d);
	if ((m_spawnflags & SF_METROPOLICE_NO_FAR_STITCH) && dist > 6000.0f)
		return 0;
	const Vector v = target->GetSmoothedVelocity();
	const float speed = Horizontal(v).Length();
	const float cosine = DotProduct(HorizontalUnit(v), towardMe);
	const float r = sk_metropolice_stitch_reaction.GetFloat();
	const float weights[5] = {StitchAtAirboatWeight(dist, speed, cosine, 2.0f * r, d), 0.0f,
							  StitchTightlyWeight(dist, speed, d, v), StitchAlongSideWeight(dist, speed, cosine), 0.0f};
	const int picks[5] = {SCHED_METROPOLICE_AIM_STITCH_AT_AIRBOAT, SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT,
						  SCHED_METROPOLICE_AIM_STITCH_TIGHTLY, SCHED_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT,
						  SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT};
	float total = 0.0f;
	for (float w : weights)
		total += w;
	if (total <= 0.0f)
		return 0;
	// Weighted draw by running sum: with weights 0.8, 1 and 2 the total is 3.8, and a draw of 1.5
	// passes 0.8 but not 1.8, so it takes the second.
	const float x = EngineRandomFloat(0.0f, total);
	int pick = picks[4];
	float running = 0.0f;
	for (int i = 0; i < 5; ++i)
	{
		running += weights[i];
		// A pick of weight 0 is never taken, even when the draw lands exactly on its running sum.
		if (weights[i] > 0.0f && running >= x)
		{
			pick = picks[i];
			break;
		}
	}
	if (pick == SCHED_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT || pick == SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT)
	{
		// These patterns prefer the covering fire slots, leaving the attack slots to others, and
		// fall back to an attack slot when both are taken.
		if (OccupySquadSlotRange(SQUAD_SLOT_POLICE_COVERING_FIRE1, SQUAD_SLOT_POLICE_COVERING_FIRE2))
			return pick;
	}
	if (!OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
		return 0;
	// The squad is told only after the slot is secured, so a pick that fails sends nothing.
	if ((pick == SCHED_METROPOLICE_AIM_STITCH_AT_AIRBOAT || pick == SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT) &&
		GetSquad())
		GetSquad()->SendInteraction(InteractionStitch(), nullptr, nullptr);
	return pick;
}

int CNPC_MetroPolice::CheckStitchLedge()
{
	CBaseEntity* target = GetEnemyVehicleOrEnemy();
	if (!target || m_flNextLedgeCheckTime > Now())
		return 0;
	if (GetAbsOrigin().z - target->GetAbsOrigin().z < 150.0f)
		return 0;
	// The wait starts after the height test, so a target too high for this check does not delay
	// the next one. It limits the trace to once every 3 seconds.
	m_flNextLedgeCheckTime = Now() + 3.0f;
	const Vector shoot = Weapon_ShootPosition();
	const Vector u = HorizontalUnit(target->WorldSpaceCenter() - shoot);
	CTraceFilterWorldOnly world;
	TraceResult trace;
	// Looks 100 units forward and 100 down for floor between the officer and the drop. With a gun
	// 60 units above his origin, a clear ray ends 40 below it and nothing is needed; a ray stopped
	// by the floor ends above the -25 limit, so he has to move to get his line of fire.
	UTIL_TraceLine(shoot, shoot + Vector(100.0f * u.x, 100.0f * u.y, -100.0f), kWorldSightMask, &world, &trace);
	if (trace.endpos.z >= GetAbsOrigin().z - 25.0f)
		return SCHED_METROPOLICE_ESTABLISH_STITCH_LINE_OF_FIRE;
	return 0;
}
