// The ball field's timing (pending-ball times that freeze while disabled), the
// balls it creates, the outputs it fires and the returning balls it catches.
#include "server/energy/ball_field.h"

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/energy/combine_ball.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"

namespace
{
// A 32-bit count, then the entries as plain floats. A count that is negative or larger than the
// rest of the block could hold refuses the block: the field keeps no entries.
class CBallRespawnTimeOps final : public CDefSaveRestoreOps
{
public:
	// Restore reads back exactly this layout: two pending times are written as the count 2
	// followed by two floats, and an empty list as the count 0 alone.
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		auto* times = static_cast<CUtlVector<float>*>(info.pField);
		const int32_t count = times->Count();
		int value = count;
		save->WriteInt(&value, 1);
		if (count > 0)
			save->WriteFloat(times->Base(), count);
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		auto* times = static_cast<CUtlVector<float>*>(info.pField);
		// Cleared before the count is checked, so a refused block leaves the list empty instead of
		// keeping old entries.
		times->RemoveAll();
		const int32_t count = restore->ReadInt();
		if (count < 0 || !RestoreCountFits(restore, count, static_cast<int>(sizeof(float)), "pending balls"))
		{
			if (count < 0)
				Warning("Ball field: negative pending-ball count %d, none restored\n", count);
			return;
		}
		if (count == 0)
			return;
		// The list has to be sized first, because ReadFloat writes straight into its storage.
		times->SetCount(count);
		restore->ReadFloat(times->Base(), count);
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		return static_cast<CUtlVector<float>*>(info.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		static_cast<CUtlVector<float>*>(info.pField)->RemoveAll();
	}
};
} // namespace

ISaveRestoreOps* GetBallRespawnTimeSaveOps()
{
	// One stateless object serves every field; being static, it outlives the data description that
	// holds the pointer.
	static CBallRespawnTimeOps ops;
	return &ops;
}

QV_ENTITY_FACTORY(func_combine_ball_spawner, CFuncCombineBallSpawner);

DATA_BEGIN(CFuncCombineBallSpawner)
DATA_CUSTOM_FIELD(m_BallRespawnTime, GetBallRespawnTimeSaveOps())
DATA_KEYFIELD(m_nBallCount, FIELD_INTEGER, "ballcount")
DATA_FIELD(m_nBallsRemainingInField, FIELD_INTEGER)
DATA_KEYFIELD(m_flBallRadius, FIELD_FLOAT, "ballradius")
DATA_KEYFIELD(m_flMinSpeed, FIELD_FLOAT, "minspeed")
DATA_KEYFIELD(m_flMaxSpeed, FIELD_FLOAT, "maxspeed")
DATA_FIELD(m_flRadius, FIELD_FLOAT)
DATA_KEYFIELD(m_flBallRespawnTime, FIELD_FLOAT, "ballrespawntime")
DATA_FIELD(m_flDisableTime, FIELD_TIME)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnBallGrabbed, "OnBallGrabbed")
DATA_OUTPUT(m_OnBallReinserted, "OnBallReinserted")
DATA_OUTPUT(m_OnBallHitTopSide, "OnBallHitTopSide")
DATA_OUTPUT(m_OnBallHitBottomSide, "OnBallHitBottomSide")
DATA_OUTPUT(m_OnLastBallGrabbed, "OnLastBallGrabbed")
DATA_OUTPUT(m_OnFirstBallReinserted, "OnFirstBallReinserted")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_THINKFUNC(BallThink)
DATA_ENTITYFUNC(GrabBallTouch)
DATA_END()

void CFuncCombineBallSpawner::Precache() { UTIL_PrecacheOther("prop_combine_ball"); }

void CFuncCombineBallSpawner::Spawn()
{
	BaseClass::Spawn();
	Precache();
	AddEffects(EFFECTF_NODRAW);
	const char* model = STRING(GetModelName());
	if (model && model[0] && PrecacheModel(model) >= 0)
		SetModel(model);
	// The brush shape gives the field its bounds, which the size and the random points are
	// computed from, while the not-solid flag keeps it from blocking anything.
	SetSolid(SHAPE_BSP);
	AddSolidFlags(SOLIDF_NOT_SOLID);

	m_nBallsRemainingInField = m_nBallCount;

	const Vector size = (CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins());
	// Half the shorter horizontal side: a field 128 by 64 units gets 32. A result of zero means a
	// flat or missing volume, and the field is removed before any ball is queued.
	m_flRadius = 0.5f * (size.x < size.y ? size.x : size.y);
	if (m_flRadius <= 0.0f)
	{
		Warning("Zero dimension func_combine_ball_spawner! Removing...\n");
		UTIL_Remove(this);
		return;
	}

	// The mean speed or the count may be zero (speeds -100 and 100, no balls):
	// the spacing then stays 1 s rather than becoming infinite or NaN.
	float spacing = 1.0f;
	// Spreads the first balls over one crossing of the field. With height 240, ball radius 20,
	// speeds 50 and 150 and 4 balls, the way is 200 units, the mean speed 100 and the crossing 2
	// s, so the balls are queued 0.5 s apart.
	const float meanSpeed = (m_flMaxSpeed + m_flMinSpeed) * 0.5f;
	if ((m_flMinSpeed != 0.0f || m_flMaxSpeed != 0.0f) && meanSpeed != 0.0f && m_nBallCount > 0)
		spacing = ((size.z - 2.0f * m_flBallRadius) / meanSpeed) / static_cast<float>(m_nBallCount);

	const float now = Now();
	for (int32_t i = 0; i < m_nBallCount; ++i)
		m_BallRespawnTime.AddToTail(static_cast<float>(i) * spacing + now - m_flDisableTime);

	// Has to be set before Disable is called, since Disable returns at once on a field that isn't
	// enabled and the queued times would stay absolute.
	m_bEnabled = true;
	if ((m_spawnflags & SF_SPAWNER_START_DISABLED))
		Disable();
	else
	{
		SetThink(&CFuncCombineBallSpawner::BallThink);
		SetNextThink(now + 0.1f);
	}
}

// Spawns a ball for each time that has passed, filling the gap with the last entry. Walking from
// the end means that entry has already been examined. With times 1, 9, 2 at time 5, the 2 is
// spawned and dropped, the 9 stays, then the 1 is spawned and the 9 takes its place.
void CFuncCombineBallSpawner::BallThink()
{
	const float now = Now();
	for (int i = m_BallRespawnTime.Count() - 1; i >= 0; --i)
	{
		if (m_BallRespawnTime[i] < now)
		{
			SpawnOneBall();
			m_BallRespawnTime[i] = m_BallRespawnTime[m_BallRespawnTime.Count() - 1];
			m_BallRespawnTime.Remove(m_BallRespawnTime.Count() - 1);
		}
	}
	SetNextThink(now + 0.1f);
}

// Picks a point on the bottom face, in coordinates from 0 to 1, at least a ball radius from the
// sides. Radius 20 in a width of 100 gives 0.2 to 0.8.
Vector CFuncCombineBallSpawner::PickRandomPointOnFloor() const
{
	const Vector size = (CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins());
	float bx = size.x > 0.0f ? m_flBallRadius / size.x : 0.0f;
	float by = size.y > 0.0f ? m_flBallRadius / size.y : 0.0f;
	// On a side shorter than the ball's diameter the margin would pass the middle and turn the
	// range round; at 0.5 the point is simply the centre.
	bx = bx > 0.5f ? 0.5f : bx;
	by = by > 0.5f ? 0.5f : by;
	const float x = EngineRandomFloat(bx, 1.0f - bx);
	const float y = EngineRandomFloat(by, 1.0f - by);
	Vector normalized(x, y, 0.0f);
	Vector point;
	CollisionProp()->NormalizedToWorldSpace(normalized, &point);
	return point;
}

// Unlike the floor point, this one keeps no margin and may lie right at an edge.
Vector CFuncCombineBallSpawner::PickRandomPointOnFace(bool top) const
{
	const float x = EngineRandomFloat(0.0f, 1.0f);
	const float y = EngineRandomFloat(0.0f, 1.0f);
	Vector normalized(x, y, top ? 1.0f : 0.0f);
	Vector point;
	CollisionProp()->NormalizedToWorldSpace(normalized, &point);
	return point;
}

// Sets the ball up completely before DispatchSpawn, so its own spawn code finds radius, spawner,
// velocity and flags in place. Up follows the field's rotation, and the start is lifted by one
// radius so the ball doesn't begin inside the floor. The count of balls in the field is not
// changed here.
void CFuncCombineBallSpawner::SpawnOneBall()
{
	auto* ball = dynamic_cast<CPropCombineBall*>(CreateEntityByName("prop_combine_ball"));
	if (!ball)
		return;
	ball->SetBallRadius(m_flBallRadius);
	Vector up;
	AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
	ball->SetAbsOrigin(PickRandomPointOnFloor() + up * m_flBallRadius);
	ball->SetSpawner(this);
	ball->SetAbsVelocity(up * EngineRandomFloat(m_flMinSpeed, m_flMaxSpeed));
	if ((m_spawnflags & SF_SPAWNER_POWER_SUPPLY))
		ball->AddSpawnFlags(SF_COMBINE_BALL_BOUNCING_IN_SPAWNER);
	DispatchSpawn(ball);
}

void CFuncCombineBallSpawner::NoteBallGrabbed(CPropCombineBall* ball)
{
	m_OnBallGrabbed.FireOutput(ball, this);
	--m_nBallsRemainingInField;
	if (m_nBallsRemainingInField == 0)
		m_OnLastBallGrabbed.FireOutput(ball, this);
	// Only a field with the catch flag becomes a trigger, and only once a ball is missing;
	// GrabBallTouch undoes this when the field is full again.
	if ((m_spawnflags & SF_SPAWNER_POWER_SUPPLY))
	{
		AddSolidFlags(SOLIDF_TRIGGER);
		SetTouch(&CFuncCombineBallSpawner::GrabBallTouch);
	}
}

void CFuncCombineBallSpawner::GrabBallTouch(CBaseEntity* other)
{
	if (m_nBallsRemainingInField >= m_nBallCount || !other || other->GetCollisionGroup() != kBallCollisionGroup)
		return;
	auto* ball = dynamic_cast<CPropCombineBall*>(other);
	if (!ball || ball->WasWeaponLaunched() || !ball->VPhysicsGetObject() || ball->State() == BALL_STATE_FIELD ||
		!ball->IsSolid())
		return;
	// A ball whose capture time is less than half a second old is left alone: with a capture time
	// of 10.0, a touch at 10.3 is ignored and one at 10.5 is accepted.
	if (Now() - ball->CaptureTimeForSpawner() < 0.5f)
		return;

	ball->AddSpawnFlags(SF_COMBINE_BALL_BOUNCING_IN_SPAWNER);
	// Runs while the ball still has its earlier spawner, so keep it ahead of SetSpawner(this).
	ball->TellSpawnerToReplace();
	ball->SetOwnerEntity(nullptr);
	ball->SetSpawner(this);
	ball->CaptureBySpawner();

	++m_nBallsRemainingInField;
	if (m_nBallsRemainingInField >= m_nBallCount)
	{
		RemoveSolidFlags(SOLIDF_TRIGGER);
		SetTouch(nullptr);
	}
	m_OnBallReinserted.FireOutput(ball, this);
	// A count of 1 after the increase means the field was empty. With a ball count of 1, the same
	// catch also fills the field.
	if (m_nBallsRemainingInField == 1)
		m_OnFirstBallReinserted.FireOutput(ball, this);
}

void CFuncCombineBallSpawner::FireBallHitSide(bool top, CPropCombineBall* ball)
{
	(top ? m_OnBallHitTopSide : m_OnBallHitBottomSide).FireOutput(ball, this);
}

// While enabled, m_flDisableTime is 0 and the entry is an absolute time. While disabled, it is
// stored relative to the moment of disabling: disabled at 100, a ball due at 107 is stored as 7.
void CFuncCombineBallSpawner::AddEntry(float time) { m_BallRespawnTime.AddToTail(time - m_flDisableTime); }

void CFuncCombineBallSpawner::QueueBallReplacement()
{
	// A negative respawn time means lost balls are not replaced, and 0 selects the 4 s default.
	if (m_flBallRespawnTime < 0.0f)
		return;
	AddEntry(Now() + (m_flBallRespawnTime == 0.0f ? 4.0f : m_flBallRespawnTime));
}

void CFuncCombineBallSpawner::QueueBallRespawn(float delay) { AddEntry(Now() + delay); }

void CFuncCombineBallSpawner::Enable()
{
	if (m_bEnabled)
		return;
	const float now = Now();
	m_bEnabled = true;
	// Zeroed together with the shift below, so entries added from now on are absolute like the
	// rest. An entry of 7 enabled at 250 becomes 257: the time spent disabled doesn't count.
	m_flDisableTime = 0.0f;
	for (int i = 0; i < m_BallRespawnTime.Count(); ++i)
		m_BallRespawnTime[i] += now;
	SetThink(&CFuncCombineBallSpawner::BallThink);
	SetNextThink(now + 0.1f);
}

void CFuncCombineBallSpawner::Disable()
{
	// A second call must not subtract the time again, or the entries would lose their remaining
	// delay. The matching test in Enable guards the addition in the same way.
	if (!m_bEnabled)
		return;
	const float now = Now();
	m_flDisableTime = now;
	m_bEnabled = false;
	for (int i = 0; i < m_BallRespawnTime.Count(); ++i)
		m_BallRespawnTime[i] -= now;
	// With no think function no ball is spawned, however the stored times compare with the clock;
	// Enable installs it again.
	SetThink(nullptr);
}

void CFuncCombineBallSpawner::InputEnable(InputData&) { Enable(); }

void CFuncCombineBallSpawner::InputDisable(InputData&) { Disable(); }
