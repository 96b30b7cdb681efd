// A pool of simple fish: the server steers each fish in the horizontal plane
// at 10 Hz; the client draws it from its place in the pool and its heading.
#include "server/effects/fish.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseanimating.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/physics/water_level.h"

extern ConVar r_visualizetraces;

// Read at each pool think. While it is on no fish is updated, but fish timers hold absolute times
// and so keep running out in the meantime.
ConVar fish_dormant("fish_dormant", "0", 0x6000,
					"Turns off interactive fish behavior. Fish become immobile and unresponsive.");

namespace
{
constexpr unsigned int kFishMask = 0x201400B;
constexpr int kCollisionGroupNone = 0;
// Serves both as the pool's think interval and as the time step handed to each fish; the two have
// to agree or turning and speed changes would run at the wrong rate.
constexpr float kThinkStep = 0.1f;
// FireGameEvent singles out "player_footstep" by name for a short range; a name added here gets
// the long one.
const char* const kHeardEvents[] = {"player_shoot",		  "player_footstep",	"weapon_fire",	  "hegrenade_detonate",
									"flashbang_detonate", "smokegrenade_detonate", "bomb_exploded"};

// A value that is not a number fails both comparisons and comes back unchanged.
float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
} // namespace

// Brings a heading into 0 to 360, both ends included: 370 gives 10, -30 gives 330, 720 gives 360
// and -360 gives 0.
float WrapFishHeading(float degrees)
{
	// Steps of 360 taken at once: a heading that is not finite would never come into range.
	if (!std::isfinite(degrees))
		return 0.0f;
	if (degrees >= 0.0f && degrees <= 360.0f)
		return degrees;
	// fmod keeps the sign of its input, so a negative heading needs one more turn added.
	float wrapped = std::fmod(degrees, 360.0f);
	if (wrapped < 0.0f)
		wrapped += 360.0f;
	// Taken down 360 at a time, a positive heading stops at 360 itself.
	if (wrapped == 0.0f)
		return degrees > 0.0f ? 360.0f : 0.0f;
	return wrapped;
}

// --- the fish ----------------------------------------------------------------------------------

void CountdownTimer::Start(float duration)
{
	m_duration = duration;
	m_timestamp = Now() + duration;
}

// At the exact end time this is still false while the remaining time is already 0, so a timer can
// be neither elapsed nor running for that instant.
bool CountdownTimer::IsElapsed() const { return Now() > m_timestamp; }

float CountdownTimer::GetRemainingTime() const { return m_timestamp - Now(); }

namespace
{
// The server lets m_angle grow past a full turn; it is wrapped here, on the way out, to fit the 0
// to 360 range the property is sent in.
void SendProxy_FishAngle(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	out->m_Float = WrapFishHeading(*static_cast<const float*>(data));
}
} // namespace

DATA_BEGIN(CFish)
DATA_END()

QV_SERVER_CLASS_IMPL(CFish, DT_CFish)
SEND_TABLE_BEGIN(CFish, DT_CFish)
SendPropVector(SEND_MEMBER(m_poolOrigin), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER(m_angle), 7, 0, 0.0f, 360.0f, SendProxy_FishAngle),
	SendPropFloat(SEND_MEMBER(m_x), 7, 0, -255.0f, 255.0f), SendPropFloat(SEND_MEMBER(m_y), 7, 0, -255.0f, 255.0f),
	SendPropFloat(SEND_MEMBER(m_z), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11, 0),
	SendPropInt(SEND_MEMBER(m_lifeState), -1, 0), SendPropFloat(SEND_MEMBER(m_waterLevel), 32, 0, 0.0f),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(fish, CFish);

// Marks the entity as changed only when the value differs, so writing the same value at every
// think costs no network update.
template <class T> void CFish::SetNetworked(T& field, T value)
{
	if (!(field == value))
	{
		field = value;
		NetworkStateChanged();
	}
}

// Ties a new fish to its pool. The pool origin has to be stored first, because x and y are kept as
// offsets from it, while z is the pool's own absolute height.
void CFish::Initialize(CFishPool* pool, unsigned int id)
{
	m_pool = pool;
	m_id = static_cast<int>(id);
	SetNetworked(m_poolOrigin, pool->GetAbsOrigin());
	SetNetworked(m_waterLevel, pool->m_waterLevel);
	SetNetworked(m_x, GetAbsOrigin().x - m_poolOrigin.x);
	SetNetworked(m_y, GetAbsOrigin().y - m_poolOrigin.y);
	SetNetworked(m_z, m_poolOrigin.z);
	const string_t model = pool->GetModelName();
	if (model)
		SetModel(STRING(model));
}

void CFish::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	// The fish blocks nobody, yet as a trigger it still gets the touches that make it panic.
	AddSolidFlags(SOLIDF_NOT_SOLID | SOLIDF_TRIGGER | SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_FLY);
	SetNetworked(m_angle, EngineRandomFloat(0.0f, 360.0f));
	m_angleChange = 0.0f;
	m_forward = Vector(1.0f, 0.0f, 0.0f);
	m_perp = Vector(0.0f, 1.0f, 0.0f);
	m_speed = 0.0f;
	m_calmSpeed = EngineRandomFloat(10.0f, 20.0f);
	// 40 to 100 units a second. It is never zero, which Update relies on when it divides by it.
	m_panicSpeed = m_calmSpeed * EngineRandomFloat(4.0f, 5.0f);
	m_desiredSpeed = m_calmSpeed;
	m_turnClockwise = EngineRandomInt(0, 100) < 50;
	m_avoidRange = EngineRandomFloat(40.0f, 75.0f);
	SetHealth(1);
	SetMaxHealth(1);
	SetTakeDamage(2);
	// Until this runs out FlockTo does nothing, which lets fish that all start at the pool's
	// origin spread out before they school.
	m_disperseTimer.Start(EngineRandomFloat(0.0f, 10.0f));
	m_goTimer.Start(EngineRandomFloat(10.0f, 60.0f));
	m_moveTimer.Start(EngineRandomFloat(2.0f, 10.0f));
}

void CFish::Touch(CBaseEntity* other)
{
	if (other && other->IsPlayer())
		Panic();
}

// The body stays in the pool: Update lets it drift to a stop, and the sight check passes over it.
// m_lifeState is written directly, so the change has to be reported by hand.
void CFish::OnKilled(const CTakeDamageInfo&)
{
	SetTakeDamage(0);
	m_lifeState = 2;
	NetworkStateChanged();
}

// The pool and the other fish hold plain pointers to this one, so it has to leave their lists
// before it goes. m_pool is null if the pool went first.
void CFish::UpdateOnRemove()
{
	if (m_pool)
		m_pool->RemoveFish(this);
	m_pool = nullptr;
	BaseClass::UpdateOnRemove();
}

// When the panic ends before the move timer, the fish swims on at its calm speed for the rest.
// Another scare starts both timers afresh.
void CFish::Panic()
{
	m_panicTimer.Start(EngineRandomFloat(5.0f, 15.0f));
	m_moveTimer.Start(EngineRandomFloat(10.0f, 20.0f));
	m_desiredSpeed = m_panicSpeed;
}

// Adds a turn away from the pool's edge or from obstacles to m_angleChange and returns the danger
// from 0 to 1, which Update uses to weaken schooling. Positive turns go left.
float CFish::Avoid()
{
	const float maxRange = m_pool ? m_pool->m_maxRange : 255.0f;
	const Vector to = m_poolOrigin - GetAbsOrigin();
	if (to.Length() > maxRange - 20.0f)
	{
		// In the outer 20 units a fish heading outward gets a turn of 100 degrees, far more than
		// Update's limit lets through in one think.
		if (to.Dot(m_forward) < 0.0f)
			m_angleChange += m_turnClockwise ? -100.0f : 100.0f;
		return 1.0f;
	}
	// Gives 0 for a clear path and more the nearer the hit: a wall a quarter of the way along
	// gives 0.75.
	auto feel = [this](const Vector& direction) {
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + direction * m_avoidRange, kFishMask, this,
					   kCollisionGroupNone, &trace);
		return trace.fraction < 1.0f ? 1.0f - trace.fraction : 0.0f;
	};
	const float left = feel(m_forward + m_perp * 0.2f);
	const float right = feel(m_forward - m_perp * 0.2f);
	// The turn preference settles which feeler counts when both hit. With left 0.5 and right 0.3,
	// a clockwise fish turns by -50, the other by +30.
	if (m_turnClockwise)
		m_angleChange += left > 0.0f ? -left * 100.0f : right * 100.0f;
	else
		m_angleChange += right > 0.0f ? right * 100.0f : -left * 100.0f;
	return left > right ? left : right;
}

// Steers towards another fish within 100 units or, given null, towards the pool's centre within
// 300. The turn is only added to m_angleChange, so the pulls of several fish sum up.
void CFish::FlockTo(CFish* other, float amount)
{
	if (!m_disperseTimer.IsElapsed())
		return;
	float range = 300.0f;
	Vector dir = m_poolOrigin - GetAbsOrigin();
	if (other)
	{
		range = 100.0f;
		dir = other->GetAbsOrigin() - GetAbsOrigin();
	}
	const float dist = dir.Length();
	// Two fish at the same spot leave the direction at zero rather than dividing by zero.
	if (dist > 0.0f)
		dir = dir * (1.0f / dist);
	if (dist > range)
		return;
	// Too close and still closing in: turn away, harder the nearer, by 3 degrees at 10 units and
	// falling to 0 at 25.
	if (other && dist < 25.0f && (other->GetAbsVelocity() - GetAbsVelocity()).Dot(dir) < 0.0f)
	{
		const float away = (1.0f - dist * 0.04f) * 5.0f;
		m_angleChange += dir.Dot(m_perp) > 0.0f ? -away : away;
		return;
	}
	// 0 for a target dead ahead, 1 at a right angle, 2 straight behind. A fish 50 units off to the
	// left with full amount adds 1 * 0.5 * 0.7 = 0.35 degrees.
	const float behind = 1.0f - dir.Dot(m_forward);
	float side = dir.Dot(m_perp) > 0.0f ? 1.0f : -1.0f;
	if (behind > 1.0f)
		side = m_turnClockwise ? 1.0f : -1.0f;
	m_angleChange += behind * side * (1.0f - dist / range) * amount * 0.7f;
}

void CFish::Update(float dt)
{
	const Vector delta = GetAbsOrigin() - m_poolOrigin;
	// Clamped to the range the offsets are sent in. This comes before the dead fish's early
	// return, so a drifting body's position is still sent.
	SetNetworked(m_x, Clamp(delta.x, -255.0f, 255.0f));
	SetNetworked(m_y, Clamp(delta.y, -255.0f, 255.0f));
	SetNetworked(m_z, m_poolOrigin.z);
	const float maxRange = m_pool ? m_pool->m_maxRange : 255.0f;

	if (m_lifeState == 2)
	{
		Vector velocity = GetAbsVelocity();
		// At steps of 0.1 a dead fish keeps 90% of its velocity each think, and stops outright 5
		// units from the edge.
		velocity = delta.Length() > maxRange - 5.0f ? Vector(0.0f, 0.0f, 0.0f) : velocity - velocity * dt;
		SetAbsVelocity(velocity);
		return;
	}

	if (m_turnTimer.IsElapsed())
	{
		m_turnTimer.Start(EngineRandomFloat(10.0f, 30.0f));
		m_turnClockwise = !m_turnClockwise;
	}

	// Panic outranks a calm swim, and a calm swim outranks rest. Once both have run out the fish
	// slows down and idles until the go timer starts a new swim.
	if (m_panicTimer.GetRemainingTime() > 0.0f)
		m_desiredSpeed = m_panicSpeed;
	else if (m_moveTimer.GetRemainingTime() > 0.0f)
		m_desiredSpeed = m_calmSpeed;
	else if (m_goTimer.IsElapsed())
	{
		m_goTimer.Start(EngineRandomFloat(10.0f, 60.0f));
		m_moveTimer.Start(EngineRandomFloat(2.0f, 10.0f));
		m_desiredSpeed = m_calmSpeed;
	}

	// Has to run before the schooling below, which is scaled by what is left of the danger; at
	// danger 1 the fish ignores the school.
	const float danger = Avoid();
	for (CFish* other : m_visible)
		FlockTo(other, 1.0f - danger);
	FlockTo(nullptr, 1.0f - danger);

	// A faster fish may turn more sharply: 2.5 degrees a think at rest, 20 at full panic speed.
	const float limit = dt * (m_speed / m_panicSpeed * 175.0f + 25.0f);
	m_angleChange = Clamp(m_angleChange, -limit, limit);
	SetNetworked(m_angle, m_angle + m_angleChange);
	m_angleChange = 0.0f;

	const float radians = m_angle * (3.14159265358979323846f / 180.0f);
	m_forward = Vector(std::cos(radians), std::sin(radians), 0.0f);
	m_perp = Vector(-std::sin(radians), std::cos(radians), 0.0f);

	// Closes a fifth of the gap each think: from rest towards 15 the speed goes 3, then 5.4.
	m_speed += dt * (m_desiredSpeed - m_speed) * 2.0f;
	if (m_moveTimer.IsElapsed())
	{
		// Takes effect once no timer above resets the wanted speed; from 15 it then takes about 15
		// seconds to reach 0.
		m_desiredSpeed -= dt;
		if (m_desiredSpeed < 0.0f)
			m_desiredSpeed = 0.0f;
	}

	Vector velocity = m_forward * m_speed;
	if (delta.Length() > maxRange - 5.0f && velocity.Dot(-delta) < 0.0f)
	{
		// At the edge heading out: keep only the part along the edge.
		Vector toCentre(-delta.x, -delta.y, 0.0f);
		const float length = toCentre.Length();
		if (length > 0.0f)
			toCentre = toCentre * (1.0f / length);
		// A quarter turn from the direction to the centre. At offset (252, 0) with velocity (10,
		// 5) the result is (0, 5): the outward part goes and the sideways part stays.
		const Vector along(-toCentre.y, toCentre.x, 0.0f);
		velocity = along * velocity.Dot(along);
	}
	SetAbsVelocity(velocity);
	m_flSpeed = m_speed;
}

// --- the pool ----------------------------------------------------------------------------------

DATA_BEGIN(CFishPool)
DATA_THINKFUNC(Update)
DATA_END()

QV_ENTITY_FACTORY(func_fish_pool, CFishPool);

CFishPool::CFishPool()
{
	m_visTimer.Start(0.5f);
	if (gameeventmanager)
		for (const char* name : kHeardEvents)
			gameeventmanager->AddListener(this, name, true);
}

CFishPool::~CFishPool()
{
	// The manager would otherwise keep calling a listener that no longer exists.
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

// Cuts the links from fish to pool, so that a fish removed later does not call back into a pool
// that is gone.
void CFishPool::UpdateOnRemove()
{
	for (CFish* fish : m_fishes)
		fish->m_pool = nullptr;
	m_fishes.clear();
	BaseClass::UpdateOnRemove();
}

void CFishPool::RemoveFish(CFish* fish)
{
	m_fishes.erase(std::remove(m_fishes.begin(), m_fishes.end(), fish), m_fishes.end());
	for (CFish* other : m_fishes)
		other->m_visible.erase(std::remove(other->m_visible.begin(), other->m_visible.end(), fish),
							   other->m_visible.end());
}

bool CFishPool::KeyValue(const char* key, const char* value)
{
	if (!Q_strcasecmp(key, "fish_count"))
	{
		m_nFishCount = MapEntity_KeyInteger(key, value);
		return true;
	}
	if (!Q_strcasecmp(key, "max_range"))
	{
		// The upper bound matches the 255 units to which a fish's sent offsets are limited.
		m_maxRange = Clamp(MapEntity_KeyFloat(key, value), 1.0f, 255.0f);
		return true;
	}
	// Unlike the two keys above, this one goes on to the base class after its own work.
	if (!Q_strcasecmp(key, "model"))
	{
		PrecacheModel(value);
		m_ModelName = AllocPooledString(value);
		UpdateTransmitState();
	}
	return BaseClass::KeyValue(key, value);
}

void CFishPool::Spawn()
{
	SetThink(&CFishPool::Update);
	SetNextThink(Now());
	// Has to be known before the loop, since Initialize copies it into each fish.
	m_waterLevel = UTIL_WaterLevel(GetAbsOrigin(), GetAbsOrigin().z, GetAbsOrigin().z + 1000.0f);
	// A negative count makes none; a full entity list ends the school early.
	for (int i = 0; i < m_nFishCount; ++i)
	{
		const QAngle heading(0.0f, EngineRandomFloat(0.0f, 360.0f), 0.0f);
		CFish* fish = static_cast<CFish*>(CBaseEntity::Create("fish", GetAbsOrigin(), heading, this));
		if (!fish)
		{
			Warning("func_fish_pool: made %d of %d fish; no more entities could be made\n", i, m_nFishCount);
			break;
		}
		fish->Initialize(this, static_cast<unsigned int>(i));
		m_fishes.push_back(fish);
	}
}

void CFishPool::FireGameEvent(IGameEvent* event)
{
	CBasePlayer* player = UTIL_PlayerByUserId(event->GetInt("userid"));
	const float range = !std::strcmp(event->GetName(), "player_footstep") ? 75.0f : 500.0f;
	for (CFish* fish : m_fishes)
	{
		// Distance is measured to the player named by the event, not to where a grenade or bomb
		// went off. With no such player the whole pool panics.
		if (player && (player->GetAbsOrigin() - fish->GetAbsOrigin()).Length() > range)
			continue;
		fish->Panic();
	}
}

void CFishPool::Update()
{
	// Set before the dormant return, so the pool keeps checking whether it may wake.
	SetNextThink(Now() + kThinkStep);
	if (fish_dormant.GetBool())
	{
		// The fish are stopped once, on going dormant; without this they would glide on at their
		// last velocity.
		if (!m_isDormant)
		{
			for (CFish* fish : m_fishes)
				fish->SetAbsVelocity(Vector(0.0f, 0.0f, 0.0f));
			m_isDormant = true;
		}
		return;
	}
	m_isDormant = false;

	if (m_visTimer.IsElapsed())
	{
		m_visTimer.Start(0.5f);
		for (CFish* fish : m_fishes)
			fish->m_visible.clear();
		for (size_t i = 0; i < m_fishes.size(); ++i)
		{
			CFish* one = m_fishes[i];
			if (one->m_lifeState != 0)
				continue;
			// Starting at i + 1 traces each pair once and records a clear line on both sides; 20
			// living fish take 190 traces every half second.
			for (size_t j = i + 1; j < m_fishes.size(); ++j)
			{
				CFish* two = m_fishes[j];
				if (two->m_lifeState != 0)
					continue;
				TraceResult trace;
				UTIL_TraceLine(one->GetAbsOrigin(), two->GetAbsOrigin(), kFishMask, one, kCollisionGroupNone, &trace);
				if (r_visualizetraces.GetBool())
					DebugOverlay_RaisedLine(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
				if (trace.fraction >= 1.0f)
				{
					one->m_visible.push_back(two);
					two->m_visible.push_back(one);
				}
			}
		}
	}

	// Runs after the sight check, so the fish school by the fresh lists; between checks they use
	// lists up to about half a second old.
	for (CFish* fish : m_fishes)
		fish->Update(kThinkStep);
}
