/*
 * Runs the physics props that live on the client alone. RecreateAll empties the list and reads the
 * map text; each matching block fills a prop's keys, and Initialize then builds its physics and
 * turns away a prop that is not client-side. A prop is in s_props from construction to
 * destruction, and that list serves both the limit and DestroyAll. Shots go from ImpactTrace
 * through OnTakeDamage to Break, which makes the pieces and releases the prop. Fading runs
 * separately, started by StartFadeOut and carried on by ClientThink.
 */
#include "client/view/clientleafsystem.h"
#include "client/physics/c_props.h"

#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/effects/effects.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/view/clientthinklist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/map_text.h"
#include "shared/effects/effect_data.h"
#include "shared/physics/physics_setup.h"

ConVar cl_phys_props_max("cl_phys_props_max", "300", 0, "Maximum clientside physic props");
ConVar cl_phys_props_enable("cl_phys_props_enable", "1", 0,
							"Disable clientside physics props (must be set before loading a level).");
ConVar r_propsmaxdist("r_propsmaxdist", "1200", 0, "Maximum visible distance");

CUtlVector<C_PhysPropClientside*> C_PhysPropClientside::s_props;

namespace
{

// Between 0.9 and 1.1, or exactly 1 when there is no random source.
float RandomScale() { return 1.0f + (enginerandom ? enginerandom->RandomFloat(-0.1f, 0.1f) : 0.0f); }

// With a limit of 300, a prop is still allowed while 299 exist and refused once 300 do.
bool PropListFull()
{
	if (C_PhysPropClientside::Count() < cl_phys_props_max.GetInt())
		return false;
	DevMsg("Warning! Client physic props overflow *max %i).\n", cl_phys_props_max.GetInt());
	return true;
}

// Keeps the text in the game's string pool, so a name stays readable after the buffer it was
// parsed into is reused.
string_t Pooled(const char* text) { return string_t{GetGameStringPool()->AllocPooledString(text)}; }

// One block of the map text, read as the entity base reads key-values.
class CMapBlockKeys final : public IEntityMapKeys
{
public:
	explicit CMapBlockKeys(const char* block) : m_reader(block) {}
	bool GetFirstKey(char* key, char* value) override { return Copy(m_reader.GetFirstKey(m_key, m_value), key, value); }
	bool GetNextKey(char* key, char* value) override { return Copy(m_reader.GetNextKey(m_key, m_value), key, value); }

private:
	// At the end of the block the caller's buffers are left untouched. Otherwise both must have
	// room for kMapKeyLength characters.
	bool Copy(bool read, char* key, char* value)
	{
		if (!read)
			return false;
		Q_strncpy(key, m_key, kMapKeyLength);
		Q_strncpy(value, m_value, kMapKeyLength);
		return true;
	}
	CEntityMapData m_reader;
	char m_key[MAPKEY_MAXLENGTH];
	char m_value[MAPKEY_MAXLENGTH];
};
} // namespace

// Zero for null and for any other kind of entity, since the cast gives null for both.
int PropDataHealth(C_BaseEntity* entity)
{
	auto* prop = dynamic_cast<C_PhysPropClientside*>(entity);
	return prop ? prop->GetHealth() : 0;
}

void PropDataSetHealth(C_BaseEntity* entity, int health)
{
	if (auto* prop = dynamic_cast<C_PhysPropClientside*>(entity))
		prop->SetHealth(health);
}

C_PhysPropClientside::C_PhysPropClientside() { s_props.AddToTail(this); }

C_PhysPropClientside::~C_PhysPropClientside()
{
	StopFrictionSound(this);
	VPhysicsDestroyObject();
	s_props.FindAndRemove(this);
}

// Force skips the limit. The map's own props are made that way, so they can take the count past
// cl_phys_props_max, after which unforced requests get null.
C_PhysPropClientside* C_PhysPropClientside::CreateNew(bool force)
{
	if (!force && PropListFull())
		return nullptr;
	return new C_PhysPropClientside;
}

bool C_PhysPropClientside::KeyValue(const char* key, const char* value)
{
	// Names match in any case, and a number that cannot be read becomes 0. Keys not listed here
	// are left to the base, whose answer is returned.
	if (Q_StrCaseEqual(key, "physdamagescale"))
		m_physdamagescale = static_cast<float>(atof(value));
	else if (Q_StrCaseEqual(key, "health"))
		m_iHealth = atoi(value);
	else if (Q_StrCaseEqual(key, "camera_zone"))
		m_intCameraZone = atoi(value);
	else if (Q_StrCaseEqual(key, "spawnflags"))
		m_spawnflags = atoi(value);
	else if (Q_StrCaseEqual(key, "model"))
		SetModelName(Pooled(value).pszValue);
	else if (Q_StrCaseEqual(key, "fademaxdist"))
		m_fadeMaxDist = static_cast<float>(atof(value));
	else if (Q_StrCaseEqual(key, "fademindist"))
		m_fadeMinDist = static_cast<float>(atof(value));
	else if (Q_StrCaseEqual(key, "fadescale"))
		m_flFadeScale = static_cast<float>(atof(value));
	else if (Q_StrCaseEqual(key, "inertiaScale"))
		m_inertiaScale = static_cast<float>(atof(value));
	else
		return C_BreakableProp::KeyValue(key, value);
	return true;
}

bool C_PhysPropClientside::Initialize()
{
	// The model name must be set beforehand. On false the prop still exists, perhaps half built,
	// and the caller has to release it, as Clone and the map parser do.
	if (!InitializeAsClientEntity(GetModelName(), RENDER_GROUP_OPAQUE))
		return false;
	// The model came without the animated entity's own set-up: its bones and attachments.
	OnNewModel();
	if (const model_t* model = modelinfo ? modelinfo->GetModel(GetModelIndex()) : nullptr)
	{
		Vector mins, maxs;
		modelinfo->GetModelRenderBounds(model, mins, maxs);
		m_Collision.SetCollisionBounds(mins, maxs);
	}

	solid_t solid;
	if (!PhysModelParseSolid(solid, this, GetModelIndex()))
	{
		DevMsg("C_PhysPropClientside::Initialize: PhysModelParseSolid failed for entity %i.\n", GetModelIndex());
		return false;
	}
	if (!VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false, &solid))
	{
		DevMsg(" C_PhysPropClientside::Initialize: VPhysicsInitNormal() failed for %s.\n", GetModelName());
		return false;
	}
	Spawn();
	// Guessed only if nothing has chosen a mode by now. The guess needs the size and the mass, so
	// the collision bounds and the physics object must already be in place.
	if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_AUTODETECT)
		m_iPhysicsMode = ChooseMultiplayerPhysicsMode(CollisionProp()->m_vecMaxs - CollisionProp()->m_vecMins, VPhysicsGetObject()->GetMass());
	// The server keeps every other prop, and all of them while the level is being edited.
	if (m_iPhysicsMode != PHYSICS_MULTIPLAYER_CLIENTSIDE || (engine && engine->IsInEditMode()))
		return false;
	// Any negative near distance replaces both values: with r_propsmaxdist at 1200 the prop fades
	// from 900 to 1200.
	if (m_fadeMinDist < 0.0f)
	{
		m_fadeMaxDist = r_propsmaxdist.GetFloat();
		m_fadeMinDist = 0.75f * m_fadeMaxDist;
	}
	SetCollisionGroup(17);
	EnterPartitionList();
	// At once: a refresh queued while the prop was read from the map, before it had a handle, is lost.
	m_Collision.MarkSurroundingBoundsDirty();
	m_Collision.RefreshPartitionEntry();
	SetBlocksLOS(false);
	UpdateShadow();
	UpdateVisibility();
	// An idle prop needs no thinking; StartFadeOut schedules it again.
	SetNextClientThink(CLIENT_THINK_REMOVE);
	return true;
}

int C_PhysPropClientside::ChooseRenderGroup() { return RENDER_GROUP_TWOPASS; }

void C_PhysPropClientside::Spawn()
{
	// Set before LoadModelPropData, so that these are only defaults and cannot overwrite what the
	// model's data supplies.
	m_flDmgModBullet = m_flDmgModClub = m_flDmgModExplosive = 1.0f;
	C_BreakableProp::Spawn();
	m_iNumBreakPieces = CountBreakPieces(GetModelIndex());
	LoadModelPropData(this);
	// Pieces counted from the model itself win; the breakable model's count is used only when
	// there are none.
	if (m_iNumBreakPieces == 0 && m_iszBreakableModel != STRING_NONE && m_iBreakableCount != 0)
		m_iNumBreakPieces = m_iBreakableCount;
	// Decided last, once the keys and the model's data have had their say on health. A prop with
	// zero health cannot be damaged.
	m_takedamage = m_iHealth != 0 ? 2 : 0;
}

void C_PhysPropClientside::SetBlockLOSFromPropData(bool blocks)
{
	m_bBlockLOSSetByPropData = true;
	SetBlocksLOS(blocks);
}

void C_PhysPropClientside::SetWalkableFromPropData(bool walkable)
{
	m_bIsWalkableSetByPropData = true;
	SetAIWalkable(walkable);
}

void C_PhysPropClientside::SetPhysicsMode(int mode)
{
	// The first choice stands and later ones are ignored. Clone relies on this: it picks
	// client-side before Initialize, so nothing set through here afterwards can change it.
	if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_AUTODETECT)
		m_iPhysicsMode = mode;
}

float C_PhysPropClientside::GetMass()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	return physics ? physics->GetMass() : 0.0f;
}

bool C_PhysPropClientside::IsAsleep()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	return physics ? physics->IsAsleep() : true;
}

void C_PhysPropClientside::StartTouch(C_BaseEntity* other)
{
	// A prop rattling against something reacts ten times a second at most.
	if (m_flNextTouchTime < ClientCurTime())
	{
		OnTouchSurface(other);
		m_flNextTouchTime = ClientCurTime() + 0.1f;
	}
	// Outside the time check, so the base hears of every touch, including those too soon for a
	// reaction.
	C_BreakableProp::StartTouch(other);
}

void C_PhysPropClientside::ImpactTrace(const TraceResult& trace, int damageType, const char* effectName)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics)
		return;
	Vector direction = trace.endpos - trace.startpos;
	int damage = 0;
	// This type pushes the whole prop at its centre and grows with the length of the trace: 40
	// units give 40 damage and a force of 20000.
	if (damageType == 64)
	{
		damage = static_cast<int>(direction.Length());
		physics->ApplyForceCenter(direction * 500.0f);
	}
	else
	{
		// Worked out before the direction is normalized, because the fraction is a share of the
		// full segment. After that the force is 4000 whatever the trace's length, and applied off
		// centre it also spins the prop.
		Vector hit = trace.startpos + direction * trace.fraction;
		NormalizeVector(direction);
		physics->ApplyForceOffset(direction * 4000.0f, hit);
		damage = damageType == 2 ? 30 : 50;
		CEffectData data;
		data.m_vOrigin = trace.endpos;
		data.m_vStart = trace.startpos;
		data.m_nSurfaceProp = trace.surface.surfaceProps;
		data.m_nHitBox = trace.hitbox;
		data.m_nDamageType = damageType;
		data.m_nEntIndex = entindex();
		data.m_hEntity = GetRefEHandle();
		DispatchEffect(effectName ? effectName : "Impact", data);
	}
	// Must stay last: the damage may break the prop, and Break releases it.
	OnTakeDamage(damage);
}

void C_PhysPropClientside::OnTakeDamage(int damage)
{
	if (m_takedamage == 0)
		return;
	m_iHealth -= damage;
	if (m_iHealth <= 0)
		Break();
}

void C_PhysPropClientside::Break()
{
	// Cleared first, so that damage arriving while the pieces are made returns early from
	// OnTakeDamage instead of breaking the prop again.
	m_takedamage = 0;
	m_Collision.m_usSolidFlags |= SOLIDF_NOT_SOLID;
	Vector velocity, angularVelocity, origin;
	QAngle angles;
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		physics->GetVelocity(&velocity, &angularVelocity);
		physics->GetPosition(&origin, &angles);
		// Comes after the not-solid flag is set, so that the physics engine's new look at the
		// collisions takes the flag into account.
		physics->RecheckCollisionFilter();
	}
	else
	{
		velocity = GetAbsVelocity();
		angularVelocity = Vector(m_vecAngVelocity.x, m_vecAngVelocity.y, m_vecAngVelocity.z);
		origin = GetAbsOrigin();
		angles = GetAbsAngles();
	}
	breakpieceparams_t params(origin, angles, velocity, angularVelocity);
	params.impactEnergyScale = m_physdamagescale;
	params.defaultBurstScale = 100.0f;
	params.defaultCollisionGroup = GetCollisionGroup() != 0 ? GetCollisionGroup() : 4;
	PropBreakableCreateAll(GetModelIndex(), VPhysicsGetObject(), params, this, -1, false);
	Release();
}

C_PhysPropClientside* C_PhysPropClientside::Clone(const Vector& velocity)
{
	if (PropListFull())
		return nullptr;
	auto* copy = new C_PhysPropClientside;
	// Copies every flag but 0x8: 0xC becomes 0x4.
	copy->m_spawnflags = m_spawnflags & ~0x8;
	copy->m_flDmgModBullet = m_flDmgModBullet;
	copy->m_flDmgModClub = m_flDmgModClub;
	copy->m_flDmgModExplosive = m_flDmgModExplosive;
	copy->SetModelName(GetModelName());
	copy->SetLocalOrigin(GetLocalOrigin());
	copy->SetLocalAngles(GetLocalAngles());
	copy->m_hOwnerEntity = GetRefEHandle();
	copy->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
	if (!copy->Initialize())
	{
		copy->Release();
		return nullptr;
	}
	copy->SetSkin(GetSkin());
	// Copied after Initialize, whose Spawn may set health from the model's data. The copy takes
	// the original's present health, and with none left it can no longer be damaged and moves to
	// collision group 0.
	copy->m_iHealth = m_iHealth;
	copy->m_intCameraZone = m_intCameraZone;
	if (copy->m_iHealth == 0)
	{
		copy->m_takedamage = 0;
		copy->SetCollisionGroup(0);
	}
	IPhysicsObject* physics = copy->VPhysicsGetObject();
	if (!physics)
	{
		copy->Release();
		return nullptr;
	}
	Vector thrown = velocity * RandomScale();
	Vector spin;
	physics->AddVelocity(&thrown, &spin);
	return copy;
}

void C_PhysPropClientside::StartFadeOut(float delay)
{
	// The fade takes the last second: called at time 10 with a delay of 5, the prop first thinks
	// at 15 and is gone at 16.
	m_flFadeOutEnd = ClientCurTime() + delay + 1.0f;
	SetNextClientThink(ClientCurTime() + delay);
}

void C_PhysPropClientside::ClientThink()
{
	// A negative end means no fade was asked for, so the prop stops thinking.
	if (m_flFadeOutEnd < 0.0f)
	{
		SetNextClientThink(CLIENT_THINK_REMOVE);
		return;
	}
	float now = ClientCurTime();
	if (m_flFadeOutEnd <= now)
	{
		Release();
		return;
	}
	m_nRenderMode = 2;
	// The first fading frame comes a whole second before the end: 256 would wrap to invisible.
	int alpha = static_cast<int>((m_flFadeOutEnd - now) * 256.0f);
	SetRenderAlpha(static_cast<uint8_t>(alpha > 255 ? 255 : alpha));
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

// --- the map's props -------------------------------------------------------------------------------

void C_PhysPropClientside::MapEntity_ParseAllEntities(const char* mapData, IClientMapPropSink* sink)
{
	char token[MAPKEY_MAXLENGTH];
	while ((mapData = MapEntity_ParseToken(mapData, token)) != nullptr)
	{
		if (token[0] != '{' || token[1])
			Error("MapEntity_ParseAllEntities: found %s when expecting {", token);
		// Reads the class without moving mapData, which stays just past the brace. The key reader
		// below can therefore start from the same place, and the skip at the end of the loop still
		// finds the end of this block.
		CEntityMapData block(mapData);
		char className[MAPKEY_MAXLENGTH];
		if (!block.ExtractValue("classname", className))
			Error("classname missing from entity!\n");
		if (!strcmp(className, "prop_physics_multiplayer"))
		{
			CMapBlockKeys keys(mapData);
			// With a sink the keys are only handed over and no prop is made here.
			if (sink)
			{
				sink->MapProp(keys);
			}
			else
			{
				C_PhysPropClientside* prop = CreateNew(true);
				prop->ParseMapData(keys);
				// Failure is ordinary here: a prop whose mode is not client-side is turned away
				// and released.
				if (!prop->Initialize())
					prop->Release();
			}
		}
		mapData = MapEntity_SkipToNextEntity(mapData, token);
	}
}

void C_PhysPropClientside::RecreateAll()
{
	// Runs before the check, so that with the props disabled the old ones still go.
	DestroyAll();
	if (cl_phys_props_enable.GetInt() == 0 || !engine)
		return;
	MapEntity_ParseAllEntities(engine->GetMapEntitiesString());
}

void C_PhysPropClientside::DestroyAll()
{
	// Takes the first entry afresh each time, because the destructor removes the prop from the
	// list. The loop ends only because Release destroys the prop at once.
	while (s_props.Count() > 0)
		s_props[0]->Release();
}
