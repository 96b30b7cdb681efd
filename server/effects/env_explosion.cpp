// The general explosion: its fireball temporary entity, scorch, blast damage
// and, under water, the bouncing spark showers.
#include <cstdio>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_damage.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/temp_entities.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"

namespace
{
// Explosion temporary-entity flags the spawn flags ask for.
constexpr int kTeNoAdditive = 0x1;
constexpr int kTeNoDlights = 0x2;
constexpr int kTeNoSound = 0x4;
constexpr int kTeNoParticles = 0x8;
constexpr int kTeDrawAlpha = 0x10;
constexpr int kTeRotate = 0x20;
constexpr int kTeNoFireball = 0x40;
constexpr int kTeNoFireballSmoke = 0x80;

constexpr int kContentsWater = 0x20;
constexpr int kExplosionTraceMask = 0x403B;
constexpr int kRenderTransAdd = 5;
constexpr int kRenderGlow = 4;
} // namespace

// Waits hidden until the Explode input, then does the whole blast in that one call. What remains
// is a think 0.3 seconds later that removes the entity, unless it is flagged as repeatable.
class CEnvExplosion : public CPointEntity
{
public:
	QV_CLASS(CEnvExplosion, CPointEntity);
	DATA_DECLARE();

	CEnvExplosion() { m_hInflictor = nullptr; }

	void Precache() override
	{
		// With no sprite named the index stays at -1, and InputExplode falls back to the shared
		// fireball.
		if (m_iszFireballSprite != STRING_NONE)
			m_sFireballSprite = static_cast<int16_t>(PrecacheModel(STRING(m_iszFireballSprite)));
	}
	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
		AddEffects(EFFECTF_NODRAW);
		SetMoveType(MOVETYPE_NONE);
		// Magnitude 100 gives 30. Magnitude 60 gives 6, raised to 10, and magnitude 200 gives 90,
		// cut to 50. The two spawn flags widen the limits to 1 and 200. The keys must be set
		// before Spawn, since the scale is worked out here and nowhere else.
		float scale = (m_iMagnitude - 50) * 0.6f;
		const float low = (m_spawnflags & SF_ENVEXPLOSION_NOCLAMPMIN) ? 1.0f : 10.0f;
		const float high = (m_spawnflags & SF_ENVEXPLOSION_NOCLAMPMAX) ? 200.0f : 50.0f;
		if (scale < low)
			scale = low;
		if (scale > high)
			scale = high;
		m_spriteScale = static_cast<int>(scale);
	}
	bool KeyValue(const char* keyName, const char* value) override
	{
		if (strcasecmp(keyName, "fireballsprite") == 0)
		{
			m_iszFireballSprite = AllocPooledString(value);
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}

	// Without an inflictor the explosion names itself as the source of its damage.
	void SetInflictor(CBaseEntity* inflictor) { m_hInflictor = inflictor; }
	void InputExplode(InputData&);
	void Smoke()
	{
		if (!(m_spawnflags & SF_ENVEXPLOSION_REPEATABLE))
			UTIL_Remove(this);
	}

	int m_iMagnitude = 0;
	int m_iRadiusOverride = 0;
	int m_spriteScale = 0;
	float m_flDamageForce = 0.0f;
	string_t m_iszFireballSprite;
	int16_t m_sFireballSprite = -1;
	EHANDLE m_hInflictor;

private:
	// Translates spawn flags into the flags of the temporary entity, then adds at most one more
	// for the render mode: glow asks for alpha drawing, the additive mode adds nothing, and other
	// modes turn additive drawing off.
	int TempEntityFlags() const
	{
		struct
		{
			int spawnFlag, teFlag;
		} const map[] = {{SF_ENVEXPLOSION_NOFIREBALL, kTeNoFireball},
						 {SF_ENVEXPLOSION_NOSOUND, kTeNoSound},
						 {0x80, kTeRotate},
						 {0x100, kTeNoFireballSmoke},
						 {0x200, kTeNoParticles},
						 {SF_ENVEXPLOSION_NODLIGHTS, kTeNoDlights}};
		int flags = 0;
		for (const auto& row : map)
			if (m_spawnflags & row.spawnFlag)
				flags |= row.teFlag;
		if (m_nRenderMode == kRenderGlow)
			flags |= kTeDrawAlpha;
		else if (m_nRenderMode != kRenderTransAdd)
			flags |= kTeNoAdditive;
		return flags;
	}
};

DATA_BEGIN(CEnvExplosion)
DATA_KEYFIELD(m_iMagnitude, FIELD_INTEGER, "iMagnitude")
DATA_KEYFIELD(m_iRadiusOverride, FIELD_INTEGER, "iRadiusOverride")
DATA_FIELD(m_spriteScale, FIELD_INTEGER)
DATA_KEYFIELD(m_flDamageForce, FIELD_FLOAT, "DamageForce")
DATA_FIELD(m_iszFireballSprite, FIELD_STRING)
DATA_FIELD(m_sFireballSprite, FIELD_SHORT)
DATA_FIELD(m_hInflictor, FIELD_EHANDLE)
DATA_FUNCTION(Smoke)
DATA_INPUTFUNC(FIELD_VOID, "Explode", InputExplode)
DATA_END()

QV_ENTITY_FACTORY(env_explosion, CEnvExplosion);

void CEnvExplosion::InputExplode(InputData&)
{
	m_ModelName = STRING_NONE;
	UpdateTransmitState();
	SetSolid(SHAPE_NONE);

	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	// Starts 8 units above the origin, so a floor the explosion rests on is still met from
	// outside, and looks 32 units below it.
	UTIL_TraceLine(origin + Vector(0, 0, 8), origin + Vector(0, 0, -32), kExplosionTraceMask, this, 0,
				   &trace);
	// At a surface the fireball stands clear of it rather than half inside.
	Vector spot = origin;
	// With a floor at height 0 and the origin at 10, the fireball is placed at height 24.
	if (trace.fraction != 1.0f)
		spot = trace.endpos + trace.plane.normal * 24.0f;
	if (!(m_spawnflags & SF_ENVEXPLOSION_NODECAL))
		UTIL_DecalTrace(&trace, "Scorch");

	// A radius of 0 or less means none was given: magnitude 100 then reaches 250 units, and
	// magnitude 25 gives 62.5, cut to 62.
	const int radius = m_iRadiusOverride > 0 ? m_iRadiusOverride : static_cast<int>(m_iMagnitude * 2.5f);
	CPASFilter filter(spot);
	// Below 1 covers both the initial -1 and an index of 0.
	const int sprite = m_sFireballSprite < 1 ? g_sModelIndexFireball : m_sFireballSprite;
	// The tenth turns the whole-number scale from Spawn into the one sent, so 30 goes out as 3.0.
	const float scale = (m_spawnflags & SF_ENVEXPLOSION_NOFIREBALL) ? 0.0f : m_spriteScale * 0.1f;
	g_pTempEntsSystem->Explosion(filter, 0.0f, &spot, sprite, scale, 15, TempEntityFlags(), radius, m_iMagnitude,
								 nullptr, 'C');

	if (!(m_spawnflags & SF_ENVEXPLOSION_NODAMAGE))
	{
		// The owner gets the credit for the damage when there is one; otherwise the explosion is
		// its own attacker.
		CBaseEntity* attacker = GetOwnerEntity() ? GetOwnerEntity() : this;
		CBaseEntity* inflictor = m_hInflictor.Get() ? m_hInflictor.Get() : this;
		CTakeDamageInfo info(inflictor, attacker, static_cast<float>(m_iMagnitude), DMG_BLAST);
		if (m_spawnflags & SF_ENVEXPLOSION_SURFACEONLY)
			info.AddDamageType(0x8000000);
		if (m_flDamageForce != 0.0f)
		{
			info.SetDamageForce(Vector(m_flDamageForce, 0, 0));
			info.SetDamagePosition(origin);
		}
		// The damage spreads from the entity's origin and not from the raised spot where the
		// fireball is drawn.
		RadiusDamage(info, origin, static_cast<float>(radius), 0, nullptr);
	}

	SetThink(&CEnvExplosion::Smoke);
	SetNextThink(Now() + 0.3f);

	// The water test uses the origin, while the showers appear at the fireball's spot and head
	// along the surface normal.
	if (enginetrace && (enginetrace->GetPointContents(origin, nullptr) & kContentsWater) &&
		!(m_spawnflags & SF_ENVEXPLOSION_NOSPARKS))
	{
		QAngle angles;
		VectorToAngles(trace.plane.normal, angles);
		const int count = EngineRandomInt(0, 3);
		for (int i = 0; i < count; ++i)
			CBaseEntity::Create("spark_shower", spot, angles, nullptr);
	}
}

// Builds an explosion from code and sets it off before returning. The numbers go in as key text,
// the same way a map would give them. If the entity cannot be created, nothing happens.
void ExplosionCreate(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude, int radius,
					 int spawnFlags, float force, CBaseEntity* inflictor)
{
	auto* explosion =
		dynamic_cast<CEnvExplosion*>(CBaseEntity::Create("env_explosion", centre, angles, owner));
	if (!explosion)
		return;
	char text[32];
	snprintf(text, sizeof(text), "%3d", magnitude);
	explosion->KeyValue("iMagnitude", text);
	explosion->AddSpawnFlags(spawnFlags);
	// A radius of 0 leaves the key unset, so InputExplode derives the reach from the magnitude.
	if (radius)
	{
		snprintf(text, sizeof(text), "%d", radius);
		explosion->KeyValue("iRadiusOverride", text);
	}
	if (force != 0.0f)
	{
		// Three decimals are kept, so a force smaller than 0.0005 is written as zero and counts as
		// no force.
		snprintf(text, sizeof(text), "%.3f", force);
		explosion->KeyValue("DamageForce", text);
	}
	// In the additive mode TempEntityFlags adds no render flag. It has to be set before the
	// Explode input below, which reads it.
	explosion->NetworkSet(explosion->m_nRenderMode, kRenderTransAdd);
	explosion->SetOwnerEntity(owner);
	// Must come after the magnitude and spawn flags are in place, because Spawn computes the
	// sprite scale from them.
	explosion->Spawn();
	explosion->SetInflictor(inflictor);
	variant_t empty;
	explosion->AcceptInput("Explode", nullptr, nullptr, empty, 0);
}

void ExplosionCreateByOptions(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude,
							  int radius, bool doDamage, float force, bool surfaceOnly, bool silent)
{
	// Explosions made this way go without dynamic lights, sparks and smoke; the three switches add
	// further flags on top.
	int flags = SF_ENVEXPLOSION_NODLIGHTS | SF_ENVEXPLOSION_NOSPARKS | SF_ENVEXPLOSION_NOSMOKE;
	if (!doDamage)
		flags |= SF_ENVEXPLOSION_NODAMAGE;
	if (surfaceOnly)
		flags |= SF_ENVEXPLOSION_SURFACEONLY;
	if (silent)
		flags |= SF_ENVEXPLOSION_NOSOUND;
	ExplosionCreate(centre, angles, owner, magnitude, radius, flags, force, nullptr);
}

// --- spark_shower -------------------------------------------------------------------------------

class CShower : public CPointEntity
{
public:
	QV_CLASS(CShower, CPointEntity);

	// A shower lasts a second or two at most, so it is left out of saved games.
	int ObjectCaps() override { return CAPS_DONT_SAVE; }
	void Spawn() override
	{
		Vector forward;
		// The angles give the direction to fly in, so they must be read before Spawn resets them
		// to zero at its end.
		AnglesToForward(GetLocalAngles(), forward);
		Vector velocity = forward * EngineRandomFloat(200.0f, 300.0f);
		velocity.x += EngineRandomFloat(-100.0f, 100.0f);
		velocity.y += EngineRandomFloat(-100.0f, 100.0f);
		// The extra 200 keeps the sign of the vertical speed, so a shower from a floor is thrown
		// higher and one from a ceiling is driven down.
		velocity.z += velocity.z >= 0.0f ? 200.0f : -200.0f;
		SetAbsVelocity(velocity);
		SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
		SetGravity(UTIL_ConvarFloatRatio(400.0f));
		SetNextThink(Now() + 0.1f);
		SetSolid(SHAPE_NONE);
		SetCollisionBounds(vec3_origin, vec3_origin);
		AddEffects(EFFECTF_NODRAW);
		// This field holds the remaining life in seconds, not a speed. Think takes 0.1 from it
		// every tenth of a second, so a value of 0.5 gives about five bursts of sparks.
		m_flSpeed = EngineRandomFloat(0.5f, 1.5f);
		SetLocalAngles(QAngle(0, 0, 0));
	}
	void Think() override
	{
		if (g_pEffectsInterface)
			g_pEffectsInterface->Sparks(GetAbsOrigin());
		m_flSpeed -= 0.1f;
		if (m_flSpeed > 0.0f)
			SetNextThink(Now() + 0.1f);
		else
			UTIL_Remove(this);
		SetGroundEntity(nullptr);
	}
	void Touch(CBaseEntity*) override
	{
		// Each bounce keeps 60 percent of the velocity, or a tenth when on the ground.
		Vector velocity = GetAbsVelocity() * ((GetFlags() & FL_ONGROUND) ? 0.1f : 0.6f);
		// The limit is on the squared sideways speed, so it is about 3.2 units a second. Setting
		// the life to zero lets the next Think spark once more and then remove the shower.
		if (velocity.x * velocity.x + velocity.y * velocity.y < 10.0f)
			m_flSpeed = 0.0f;
		SetAbsVelocity(velocity);
	}
};

QV_ENTITY_FACTORY(spark_shower, CShower);
