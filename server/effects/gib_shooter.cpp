// Debris throwers: flesh gibs, gibs of any model or sprite in the shooter's
// own colours, and pieces knocked loose by a helicopter's rotor wash.
#include "server/effects/gib_shooter.h"

#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/effect_time.h"
#include "server/effects/entityflame.h"
#include "server/effects/sprite.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/ragdoll_gibs.h"

namespace
{
constexpr int kBloodRed = 247;
constexpr int kNoMaterial = 10;
constexpr int kDebrisGroup = 1;

bool ConVarSaysNo(const char* name)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var && var->GetInt() == 0;
}

// The break material a map's "shootsounds" names.
int MaterialOfShootSounds(int value)
{
	switch (value)
	{
	case 0:
	case 1:
	case 2:
	case 3:
		return value;
	case 4:
		return 8;
	default:
		return kNoMaterial;
	}
}

CGib* CreateGib()
{
	CBaseEntity* entity = CreateEntityByName("gib");
	CGib* gib = dynamic_cast<CGib*>(entity);
	if (!gib)
	{
		Warning("classname %s used to create wrong class type\n", "gib");
		if (entity)
			UTIL_Remove(entity);
	}
	return gib;
}
} // namespace

class CGibShooter : public CBaseEntity
{
public:
	QV_CLASS(CGibShooter, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		kRepeatable = 0x1,
		kBurning = 0x2,
		kPointGibsDie = 0x4,
	};

	void Precache() override
	{
		ConVar* language = cvar ? cvar->FindVar("g_Language") : nullptr;
		m_iGibModelIndex =
			PrecacheModel(language && language->GetInt() == 1 ? "models/germanygibs.mdl" : "models/gibs/hgibs.mdl");
	}

	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
		AddEffects(EFFECTF_NODRAW);
		if (m_flDelay < 0.0f)
			m_flDelay = 0.0f;
		if (m_flGibLife == 0.0f)
			m_flGibLife = 25.0f;
		m_iGibCapacity = m_iGibs;
		const model_t* model = modelinfo ? modelinfo->GetModel(m_iGibModelIndex) : nullptr;
		m_nMaxGibModelFrame = model ? modelinfo->GetModelFrameCount(model) : 0;
	}

	void Use(CBaseEntity*, CBaseEntity*, UseMode, float) override { StartShooting(); }
	void InputShoot(InputData&) { StartShooting(); }

	void ShootThink()
	{
		SetNextThink(Now() + m_flDelay);
		Vector forward, right, up;
		AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
		Vector direction = forward + right * (EngineRandomFloat(-1, 1) * m_flVariance);
		direction += forward * (EngineRandomFloat(-1, 1) * m_flVariance);
		direction += up * (EngineRandomFloat(-1, 1) * m_flVariance);
		NormalizeVector(direction);
		LaunchGib(direction, m_flGibVelocity);
		SpendShot(true);
	}

	virtual CGib* MakeGibEntity()
	{
		if (ConVarSaysNo("violence_hgibs"))
			return nullptr;
		CGib* gib = CreateGib();
		if (!gib)
			return nullptr;
		gib->Spawn("models/gibs/hgibs.mdl");
		gib->SetBloodColor(kBloodRed);
		if (m_nMaxGibModelFrame <= 1)
			DevWarning(2, "GibShooter Body is <= 1!\n");
		// Body 0 is the whole head: never thrown. With one frame or none there is nothing else.
		gib->SetBody(m_nMaxGibModelFrame > 1 ? enginerandom->RandomInt(1, m_nMaxGibModelFrame - 1) : 0);
		return gib;
	}

	CBaseEntity* LaunchGib(const Vector& direction, float speed)
	{
		switch (m_nSimulationType)
		{
		case 0:
		{
			CGib* gib = MakeGibEntity();
			if (!gib)
				return nullptr;
			gib->SetAbsAngles(m_angGibRotation);
			SetupPointGib(gib, direction, speed);
			return gib;
		}
		case 1:
		{
			CGib* gib = MakeGibEntity();
			if (!gib)
				return nullptr;
			gib->SetAbsOrigin(GetAbsOrigin());
			gib->SetAbsAngles(m_angGibRotation);
			gib->m_flLifetime = EngineRandomFloat(0.95f, 1.05f) * m_flGibLife;
			gib->SetCollisionGroup(kDebrisGroup);
			IPhysicsObject* physics = gib->VPhysicsInitNormal(SHAPE_VPHYSICS, gib->GetSolidFlags(), false);
			gib->SetMoveType(MOVETYPE_VPHYSICS);
			if (physics)
			{
				const Vector velocity = direction * speed;
				physics->AddVelocity(&velocity, nullptr);
			}
			else
			{
				SetupPointGib(gib, direction, speed);
			}
			return gib;
		}
		case 2:
			return CreateRagGib(STRING(GetModelName()), GetAbsOrigin(), GetAbsAngles(), direction * speed * 200.0f,
								m_flGibLife);
		default:
			return nullptr;
		}
	}

	void SetupPointGib(CGib* gib, const Vector& direction, float speed)
	{
		gib->SetLocalOrigin(GetAbsOrigin());
		gib->SetAbsVelocity(direction * speed);
		const float yaw = EngineRandomFloat(100, 300);
		gib->SetLocalAngularVelocity(QAngle(EngineRandomFloat(100, 200), yaw, 0));
		const float untilThink = gib->GetNextThink() - Now();
		gib->m_flLifetime = EngineRandomFloat(0.95f, 1.05f) * m_flGibLife;
		if (m_spawnflags & kPointGibsDie)
		{
			gib->SetThink(&CGib::DieThink);
			gib->SetNextThink(Now() + gib->m_flLifetime);
		}
		if (gib->m_flLifetime < untilThink)
		{
			gib->SetNextThink(Now() + gib->m_flLifetime);
			gib->m_flLifetime = 0.0f;
		}
		if (m_bIsSprite)
		{
			CSprite* sprite = CSprite::SpriteCreate(STRING(GetModelName()), gib->GetAbsOrigin(), false);
			// The gib's own removal takes its sprite with it.
			gib->m_hSprite = sprite;
			if (sprite)
			{
				sprite->SetAttachment(gib, 0);
				sprite->SetOwnerEntity(gib);
				sprite->SetScale(1.0f);
				sprite->SetTransparency(m_nRenderMode, m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a,
										m_nRenderFX);
				// The sprite outlives its gib by a second at most, then removes itself.
				sprite->SetFrameRate(5.0f);
				sprite->m_flLastTime = Now();
				sprite->m_flDieTime = Now() + m_flGibLife + 1.0f;
				sprite->SetThink(&CSprite::AnimateUntilDead);
				sprite->SetNextThink(Now());
			}
		}
	}

	// One shot spent; at the end the shooter reloads and waits, or goes.
	void SpendShot(bool fromThink)
	{
		if (--m_iGibs > 0)
			return;
		if (m_spawnflags & kRepeatable)
		{
			m_iGibs = m_iGibCapacity;
			if (fromThink)
				SetThink(nullptr);
			return;
		}
		UTIL_Remove(this);
	}

	int m_iGibs = 0;
	int m_iGibCapacity = 0;
	int m_iGibMaterial = 0;
	int m_iGibModelIndex = 0;
	float m_flGibVelocity = 0.0f;
	float m_flVariance = 0.0f;
	float m_flGibLife = 0.0f;
	int m_nSimulationType = 0;
	int m_nMaxGibModelFrame = 0;
	float m_flDelay = 0.0f;
	QAngle m_angGibRotation{0.0f, 0.0f, 0.0f};
	bool m_bIsSprite = false;

private:
	void StartShooting()
	{
		SetThink(&CGibShooter::ShootThink);
		SetNextThink(ThinkAtOnce());
	}
};

DATA_BEGIN(CGibShooter)
DATA_KEYFIELD(m_iGibs, FIELD_INTEGER, "m_iGibs")
DATA_KEYFIELD(m_flGibVelocity, FIELD_FLOAT, "m_flVelocity")
DATA_KEYFIELD(m_flVariance, FIELD_FLOAT, "m_flVariance")
DATA_KEYFIELD(m_flGibLife, FIELD_FLOAT, "m_flGibLife")
DATA_KEYFIELD(m_nSimulationType, FIELD_INTEGER, "Simulation")
DATA_KEYFIELD(m_flDelay, FIELD_FLOAT, "delay")
DATA_KEYFIELD(m_angGibRotation, FIELD_VECTOR, "gibangles")
DATA_FIELD(m_bIsSprite, FIELD_BOOLEAN)
DATA_FIELD(m_iGibCapacity, FIELD_INTEGER)
DATA_FIELD(m_iGibMaterial, FIELD_INTEGER)
DATA_FIELD(m_iGibModelIndex, FIELD_INTEGER)
DATA_FIELD(m_nMaxGibModelFrame, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "Shoot", InputShoot)
DATA_THINKFUNC(ShootThink)
DATA_END()

QV_ENTITY_FACTORY(gibshooter, CGibShooter);

class CEnvShooter : public CGibShooter
{
public:
	QV_CLASS(CEnvShooter, CGibShooter);
	DATA_DECLARE();

	bool KeyValue(const char* key, const char* value) override
	{
		if (!Q_strcasecmp(key, "shootmodel"))
		{
			m_bIsSprite = Q_stristr(value, ".vmt") != nullptr;
			m_ModelName = AllocPooledString(value);
			return true;
		}
		if (!Q_strcasecmp(key, "shootsounds"))
		{
			m_iGibMaterial = MaterialOfShootSounds(MapEntity_KeyInteger(key, value));
			return true;
		}
		return BaseClass::KeyValue(key, value);
	}

	void Precache() override { m_iGibModelIndex = PrecacheModel(STRING(GetModelName())); }

	CGib* MakeGibEntity() override
	{
		CGib* gib = CreateGib();
		if (!gib)
			return nullptr;
		// A sprite's gib carries no model of its own: the sprite riding on it is what shows.
		const char* model = STRING(GetModelName());
		gib->Spawn(m_bIsSprite || !model[0] ? nullptr : model);
		gib->SetBody(m_nMaxGibModelFrame >= 2 ? enginerandom->RandomInt(0, m_nMaxGibModelFrame - 1) : 0);
		gib->SetBloodColor(-1);
		gib->m_nMaterial = m_iGibMaterial;
		gib->NetworkSet(gib->m_nRenderMode, m_nRenderMode);
		gib->NetworkSet(gib->m_clrRender, m_clrRender);
		gib->NetworkSet(gib->m_nRenderFX, m_nRenderFX);
		gib->SetSkin(m_nSkin);
		gib->m_flLifetime = Now() + m_flGibLife;
		if (m_spawnflags & kBurning)
		{
			if (CEntityFlame* flame = CEntityFlame::Create(gib, false))
				flame->SetLifetime(gib->m_flLifetime);
		}
		return gib;
	}

	int m_nSkin = 0;
	float m_flGibScale = 0.0f;
};

DATA_BEGIN(CEnvShooter)
DATA_KEYFIELD(m_nSkin, FIELD_INTEGER, "skin")
DATA_KEYFIELD(m_flGibScale, FIELD_FLOAT, "scale")
DATA_END()

QV_ENTITY_FACTORY(env_shooter, CEnvShooter);

class CRotorWashShooter : public CEnvShooter, public IRotorWashShooter
{
public:
	QV_CLASS(CRotorWashShooter, CEnvShooter);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		m_flLastWashStartTime = -1.0f;
	}

	CBaseEntity* OnRotorWash(float washStartTime, const Vector& force) override
	{
		// One piece per push of a wash, however often that wash pushes.
		if (washStartTime == m_flLastWashStartTime && m_flNextGibTime > Now())
			return nullptr;
		m_flLastWashStartTime = washStartTime;
		m_flNextGibTime = EngineRandomFloat(-1, 1) * m_flTimeUnderRotorVariance + Now() + m_flTimeUnderRotor;
		if (m_flNextGibTime <= Now())
			m_flNextGibTime = Now() + 0.01f;
		Vector direction = force;
		NormalizeVector(direction);
		direction.x += EngineRandomFloat(-1, 1) * m_flVariance;
		direction.y += EngineRandomFloat(-1, 1) * m_flVariance;
		direction.z += EngineRandomFloat(-1, 1) * m_flVariance;
		NormalizeVector(direction);
		CBaseEntity* gib = LaunchGib(direction, m_flGibVelocity);
		SpendShot(false);
		return gib;
	}

	float m_flTimeUnderRotor = 0.0f;
	float m_flTimeUnderRotorVariance = 0.0f;
	float m_flLastWashStartTime = -1.0f;
	float m_flNextGibTime = 0.0f;
};

DATA_BEGIN(CRotorWashShooter)
DATA_KEYFIELD(m_flTimeUnderRotor, FIELD_FLOAT, "rotortime")
DATA_KEYFIELD(m_flTimeUnderRotorVariance, FIELD_FLOAT, "rotortimevariance")
DATA_FIELD(m_flLastWashStartTime, FIELD_TIME)
DATA_FIELD(m_flNextGibTime, FIELD_TIME)
DATA_END()

QV_ENTITY_FACTORY(env_rotorshooter, CRotorWashShooter);

IRotorWashShooter* ToRotorWashShooter(CBaseEntity* entity)
{
	CRotorWashShooter* shooter = dynamic_cast<CRotorWashShooter*>(entity);
	return shooter;
}
