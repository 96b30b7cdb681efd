// Breakable brushes and pushables.
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/breakable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/game_events.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/soundscripts.h"
#include "platform/quenlib/commandline.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/effect_dispatch.h"
#include "platform/engine/modelinfo.h"
#include "server/effects/temp_entities.h"
#include "server/entry/recipientfilter.h"
#include "server/effects/explosion_shake.h"
#include "server/entity/entitylist.h"
#include "server/entity/saverestore_range.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "shared/sound/emitsound.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_impact.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/world.h"

// Runs brushes that take damage, break into pieces and may leave an item or an explosion, plus the
// pushable built on them. Map keys fill the fields, then Spawn applies prop data and decides
// whether damage counts. Damage from shots, touches and collisions goes through OnTakeDamage to
// UpdateHealth, which the health inputs call directly; at zero health that leads to Break and then
// Die. Pressure breaking is the exception, scheduling Die as a think. m_Material indexes
// kMaterials without a check, so each way of setting it from a map or a save must keep it in
// range.
extern ConVar func_breakdmg_bullet;
extern ConVar func_breakdmg_club;
extern ConVar func_breakdmg_explosive;

// Die reads this at each break and treats a negative value as 0, which gives no pieces.
ConVar func_break_max_pieces("func_break_max_pieces", "15", 0x2080, "Most pieces a breakable brush breaks into");

namespace
{
// The map's "spawnobject" number is the index, so the order is fixed and the unused rows hold
// their places: 20 must stay weapon_rpg. Entry 0 means no object.
const char* const kSpawnObjects[] = {
	"",
	"item_battery",
	"item_healthkit",
	"item_ammo_pistol",
	"item_ammo_pistol_large",
	"item_ammo_smg1",
	"item_ammo_smg1_large",
	"item_ammo_ar2",
	"item_ammo_ar2_large",
	"item_box_buckshot",
	"item_flare_round",
	"item_box_flare_rounds",
	"item_rpg_round",
	"unused (item_smg1_grenade) 13",
	"item_box_sniper_rounds",
	"unused (?] 15",
	"weapon_stunstick",
	"unused (weapon_ar1) 17",
	"weapon_ar2",
	"unused (?] 19",
	"weapon_rpg",
	"weapon_smg1",
	"unused (weapon_smg2) 22",
	"unused (weapon_slam) 23",
	"weapon_shotgun",
	"unused (weapon_molotov) 25",
	"item_dynamic_resupply",
};

// Indexed by the map's "propdata" number, so the order is fixed here too: 4 is Wooden.Large and 24
// is Glass.Window. Entry 0 means no prop data.
const char* const kPropDataBases[] = {
	"",
	"Wooden.Tiny",	   "Wooden.Small",	  "Wooden.Medium",  "Wooden.Large",		"Wooden.Huge",
	"Metal.Small",	   "Metal.Medium",	  "Metal.Large",	"Cardboard.Small",	"Cardboard.Medium",
	"Cardboard.Large", "Stone.Small",	  "Stone.Medium",	"Stone.Large",		"Stone.Huge",
	"Glass.Small",	   "Plastic.Small",	  "Plastic.Medium", "Plastic.Large",	"Pottery.Small",
	"Pottery.Medium",  "Pottery.Large",	  "Pottery.Huge",	"Glass.Window",
};

// Per material: the sound when hit, the sound when broken, the piece flag and the chunk section.
struct MaterialRow
{
	// Null means a silent hit, since PlayFrom returns on a null name.
	const char* damageSound;
	const char* breakSound;
	// Goes to the break-model effect as its flags and to the break_breakable event as its
	// "material" value, so a change here reaches both.
	int pieceFlag;
	const char* chunks; // null: wood chunks, with a warning
};
// One row for each value of the Materials enum, in the same order. A new material needs its row at
// the matching place.
const MaterialRow kMaterials[matLastMaterial] = {
	{"Breakable.MatGlass", "Breakable.Glass", 0x01, "GlassChunks"},
	{"Breakable.MatWood", "Breakable.Crate", 0x08, "WoodChunks"},
	{"Breakable.MatMetal", "Breakable.Metal", 0x02, "MetalChunks"},
	{nullptr, "Breakable.Flesh", 0x04, nullptr},
	{"Breakable.MatConcrete", "Breakable.Concrete", 0x40, "ConcreteChunks"},
	{nullptr, "Breakable.Ceiling", 0, nullptr},
	{"Breakable.Computer", "Breakable.Computer", 0x02, nullptr},
	{"Breakable.MatGlass", nullptr, 0, "GlassChunks"},
	{"Breakable.MatConcrete", "Breakable.Concrete", 0x40, "ConcreteChunks"},
	{nullptr, "Breakable.Flesh", 0x04, nullptr},
	{nullptr, nullptr, 0, nullptr},
};

// The wave a sound script names, on the script's channel and level, at the
// caller's volume and pitch; nothing for a name without a script entry.
void PlayScriptWave(IRecipientFilter& filter, int entityIndex, const SoundScriptParameters& script, float volume,
					int pitch)
{
	EmitSoundParams params(script, Now());
	params.m_flVolume = volume;
	params.m_nPitch = pitch;
	CBaseEntity::EmitSound(filter, entityIndex, params);
}

// Hits and breaks are heard by the players within attenuation 0.8 of the breakable.
void PlayFrom(CBaseEntity* entity, const char* sound, float volume, int pitch)
{
	// Looked up first, so that a missing name or script entry ends quietly before a filter is
	// built. The filter's 0.8 decides who receives the sound; the script still gives the channel
	// and level.
	SoundScriptParameters script;
	if (!enginesound || !sound || !CBaseEntity::GetParametersForSound(sound, script, nullptr))
		return;
	CPASAttenuationFilter filter(entity, 0.8f);
	PlayScriptWave(filter, entity->entindex(), script, volume, pitch);
}

// The break-model temporary entity: pieces of a model thrown from a box.
void TE_BreakModel(float delay, const Vector& centre, const QAngle& angles, const Vector& size,
				   const Vector& velocity, string_t model, int randomization, int count, float life, int flags)
{
	// Without a model name or the model interface the index falls back to 0, and the effect is
	// sent all the same.
	const int modelIndex = model != STRING_NONE && modelinfo ? modelinfo->GetModelIndex(STRING(model)) : 0;
	CPVSFilter filter(centre);
	g_pTempEntsSystem->BreakModel(filter, delay, centre, angles, size, velocity, modelIndex, randomization, count,
								  life, flags);
}
} // namespace

DATA_BEGIN(CBreakable)
DATA_FIELD(m_angle, FIELD_FLOAT)
DATA_FIELD(m_Material, FIELD_INTEGER)
DATA_FIELD(m_hBreaker, FIELD_EHANDLE)
DATA_KEYFIELD(m_Explosion, FIELD_INTEGER, "explosion")
DATA_KEYFIELD(m_GibDir, FIELD_VECTOR, "gibdir")
DATA_FIELD(m_iszGibModel, FIELD_STRING)
DATA_FIELD(m_iszSpawnObject, FIELD_STRING)
DATA_KEYFIELD(m_ExplosionMagnitude, FIELD_INTEGER, "explodemagnitude")
DATA_KEYFIELD(m_flPressureDelay, FIELD_FLOAT, "PressureDelay")
DATA_KEYFIELD(m_iMinHealthDmg, FIELD_INTEGER, "minhealthdmg")
DATA_FIELD(m_bTookPhysicsDamage, FIELD_BOOLEAN)
DATA_FIELD(m_iszPropData, FIELD_STRING)
DATA_FIELD(m_iszModelName, FIELD_STRING)
DATA_KEYFIELD(m_impactEnergyScale, FIELD_FLOAT, "physdamagescale")
DATA_OUTPUT(m_OnBreak, "OnBreak")
DATA_OUTPUT(m_OnHealthChanged, "OnHealthChanged")
DATA_FIELD(m_flDmgModBullet, FIELD_FLOAT)
DATA_FIELD(m_flDmgModClub, FIELD_FLOAT)
DATA_FIELD(m_flDmgModExplosive, FIELD_FLOAT)
DATA_FIELD(m_iszPhysicsDamageTableName, FIELD_STRING)
DATA_FIELD(m_iszBreakableModel, FIELD_STRING)
DATA_FIELD(m_iBreakableSkin, FIELD_INTEGER)
DATA_FIELD(m_iBreakableCount, FIELD_INTEGER)
DATA_FIELD(m_iMaxBreakableSize, FIELD_INTEGER)
DATA_FIELD(m_iszBasePropData, FIELD_STRING)
DATA_FIELD(m_iInteractions, FIELD_INTEGER)
DATA_FIELD(m_explodeRadius, FIELD_FLOAT)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_VOID, "Break", InputBreak)
DATA_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth)
DATA_INPUTFUNC(FIELD_INTEGER, "AddHealth", InputAddHealth)
DATA_INPUTFUNC(FIELD_INTEGER, "RemoveHealth", InputRemoveHealth)
DATA_INPUTFUNC(FIELD_FLOAT, "physdamagescale", InputSetPhysDamageScale)
DATA_ENTITYFUNC(BreakTouch)
DATA_THINKFUNC(Die)
DATA_END()

QV_ENTITY_FACTORY(func_breakable, CBreakable);

// A failed base restore is passed on before the material is touched.
int CBreakable::Restore(IRestore& restore)
{
	if (!BaseClass::Restore(restore))
		return 0;
	// The material picks this breakable's row of sounds and gibs; a map's unknown one is wood too.
	RestoreInRange(GetDebugName(), "m_Material", m_Material, 0, matLastMaterial - 1, int(matWood));
	return 1;
}

bool CBreakable::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "material") == 0)
	{
		int material = std::atoi(value);
		// Text that is not a number reads as 0 and so becomes glass, while a number outside the
		// enum, such as 11 or -1, becomes wood.
		m_Material = material >= 0 && material < matLastMaterial ? material : matWood;
	}
	else if (Q_strcasecmp(keyName, "deadmodel") == 0 || Q_strcasecmp(keyName, "shards") == 0 ||
			 Q_strcasecmp(keyName, "lip") == 0)
	{
	}
	else if (Q_strcasecmp(keyName, "gibmodel") == 0)
		m_iszGibModel = AllocPooledString(value);
	else if (Q_strcasecmp(keyName, "spawnobject") == 0)
	{
		int object = std::atoi(value);
		// 0 and numbers off the table leave the spawn object as it was.
		if (object >= 1 && object <= 26)
			m_iszSpawnObject = AllocPooledString(kSpawnObjects[object]);
	}
	else if (Q_strcasecmp(keyName, "propdata") == 0)
	{
		int base = std::atoi(value);
		// 0 is the map's way of saying none and passes in silence; other numbers outside 1 to 24
		// earn a warning.
		if (base >= 1 && base <= 24)
			m_iszPropData = AllocPooledString(kPropDataBases[base]);
		else if (base != 0)
			Warning("func_breakable with invalid propdata %d.\n", base);
	}
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

// An unset base, or one that starts with "None" in any case, leaves the brush with its own keys
// and the console's damage factors.
void CBreakable::ParsePropData()
{
	const char* base = STRING(m_iszPropData);
	if (!base || !base[0] || Q_strncasecmp(base, "None", 4) == 0)
		return;
	g_PropData.ApplyPropDataBase(this, base);
}

void CBreakable::Precache()
{
	const MaterialRow& row = kMaterials[m_Material];
	const char* chunks = row.chunks;
	if (!chunks)
	{
		const Vector& origin = GetAbsOrigin();
		Warning("%s (%s) at (%.3f %.3f %.3f) using obsolete or unknown material type.\n", GetClassname(),
				GetDebugName(), origin.x, origin.y, origin.z);
		chunks = "WoodChunks";
	}
	string_t section = AllocPooledString(chunks);
	// The map's own gib model takes the place of the material's chunk section; one that is set but
	// blank leaves no section, and Die then throws pieces without a picked model.
	if (m_iszGibModel != STRING_NONE)
		section = STRING(m_iszGibModel)[0] ? m_iszGibModel : STRING_NONE;
	m_iszModelName = section;
	if (CommandLine() && CommandLine()->HasParm("-makereslists"))
	{
		// A resource list names everything a breakable of any kind could leave behind.
		for (const char* object : kSpawnObjects)
			if (object[0] && Q_strncasecmp(object, "unused", 6) != 0)
				UTIL_PrecacheOther(object);
	}
	else if (m_iszSpawnObject != STRING_NONE)
		UTIL_PrecacheOther(STRING(m_iszSpawnObject));
	// The whole set is loaded whatever the material, because MaterialSoundRandom can be asked for
	// another material's sound and a computer borrows the metal one when hit.
	for (const char* sound : {"Breakable.MatGlass", "Breakable.MatWood", "Breakable.MatMetal", "Breakable.MatFlesh",
							  "Breakable.MatConcrete", "Breakable.Computer", "Breakable.Crate", "Breakable.Glass",
							  "Breakable.Metal", "Breakable.Flesh", "Breakable.Concrete", "Breakable.Ceiling"})
		PrecacheScriptSound(sound);
}

void CBreakable::Spawn()
{
	// The console's factors go in before ParsePropData, so prop data has the last word on those it
	// sets.
	m_flDmgModBullet = func_breakdmg_bullet.GetFloat();
	m_flDmgModClub = func_breakdmg_club.GetFloat();
	m_flDmgModExplosive = func_breakdmg_explosive.GetFloat();
	ParsePropData();
	Precache();
	// No health, or trigger only, means that damage is refused from the start. The Break input
	// still works, because Break looks only at the material.
	if (m_iHealth == 0 || (m_spawnflags & SF_BREAK_TRIGGER_ONLY))
	{
		if (m_Material == matGlass)
			SetHealth(1);
		SetTakeDamage(DAMAGEABLE_NO);
	}
	else
		SetTakeDamage(DAMAGEABLE_YES);
	// At least 1, because UpdateHealth divides by it.
	SetMaxHealth(std::max(m_iHealth, 1));
	SetSolid(SHAPE_BSP);
	SetMoveType(MOVETYPE_PUSH);
	// The yaw is kept aside and the brush stands unrotated while whole; Break puts the yaw back
	// before the pieces fly.
	m_angle = GetLocalAngles().y;
	SetLocalAngles(vec3_angle);
	UseOwnModel(this);
	SetTouch(&CBreakable::BreakTouch);
	if (m_spawnflags & SF_BREAK_TRIGGER_ONLY)
		SetTouch(nullptr);
	if (m_Material == matUnbreakableGlass && m_nRenderMode != 0)
		AddFlag(0x1000000);
	// 0 counts as not set, so a map cannot switch impact damage off with this key; spawn flag
	// 0x400 does that. The input of the same name can set 0 later, since it does not pass through
	// here.
	if (m_impactEnergyScale == 0.0f)
		m_impactEnergyScale = 1.0f;
	CreateVPhysics();
}

bool CBreakable::CreateVPhysics()
{
	VPhysicsInitStatic();
	return true;
}

const char* CBreakable::GetDamageDecal(int damageType, int gameMaterial)
{
	if (m_Material == matGlass)
		return "GlassBreak";
	if (m_Material == matUnbreakableGlass)
		return "BulletProof";
	return BaseClass::GetDamageDecal(damageType, gameMaterial);
}

// For things that strike the material, and not the same as the table's hit sounds: flesh and web
// have a sound here but none in kMaterials. Ceiling tile and matNone give null.
const char* CBreakable::MaterialSound(int material)
{
	switch (material)
	{
	case matWood:
		return "Breakable.MatWood";
	case matMetal:
		return "Breakable.MatMetal";
	case matFlesh:
	case matWeb:
		return "Breakable.MatFlesh";
	case matComputer:
		return "Breakable.Computer";
	case matCinderBlock:
	case matRocks:
		return "Breakable.MatConcrete";
	case matGlass:
	case matUnbreakableGlass:
		return "Breakable.MatGlass";
	default:
		return nullptr;
	}
}

void CBreakable::MaterialSoundRandom(int entityIndex, int material, float volume)
{
	const char* sound = MaterialSound(material);
	SoundScriptParameters script;
	if (!enginesound || !sound || !CBaseEntity::GetParametersForSound(sound, script, nullptr))
		return;
	CBaseEntity* entity = UTIL_EntityByIndex(entityIndex);
	// With no entity at that index the world stands in as the place to hear from, while the sound
	// is still emitted under the index given.
	if (!entity)
		entity = GetWorldEntity();
	// Unlike PlayFrom, the script's own sound level decides who hears it.
	CPASAttenuationFilter filter(entity, script.soundlevel);
	PlayScriptWave(filter, entityIndex, script, volume, script.pitch);
}

// One piece for each 432 square units of three faces, which is half the box's surface. A 64 by 64
// by 8 pane gives 4096 + 512 + 512 = 5120, and 5120 / 432 cuts down to 11.
int CBreakable::PieceCount(const Vector& size)
{
	float area = size.x * size.y + size.y * size.z + size.z * size.x;
	// Written as a negated test so that NaN ends here as well as zero and negative areas.
	if (!(area > 0.0f))
		return 0;
	// The limit is applied while the value is still a float, because casting one too large for an
	// int is undefined.
	return static_cast<int>(std::min(area / 432.0f, 1.0e6f));
}

void CBreakable::DamageSound()
{
	// One hit in three gets a pitch from 95 to 129; the others play at 100.
	int pitch = EngineRandomInt(0, 2) == 0 ? 95 + EngineRandomInt(0, 34) : 100;
	float volume = EngineRandomFloat(0.75f, 1.0f);
	const char* sound = kMaterials[m_Material].damageSound;
	// Half the hits on a computer ring as metal in place of the row's sound.
	if (m_Material == matComputer && EngineRandomInt(0, 1))
		sound = "Breakable.MatMetal";
	PlayFrom(this, sound, volume, pitch);
}

// Only effects are added here, on about half the hits. The damage goes on to the base class in
// either case.
void CBreakable::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (EngineRandomInt(0, 1) == 0 && trace)
	{
		if (m_Material == matComputer)
		{
			if (g_pEffectsInterface)
				g_pEffectsInterface->Sparks(trace->endpos, 1, 1, nullptr);
			EmitSound("Breakable.Computer");
		}
		else if (m_Material == matUnbreakableGlass)
			g_pEffectsInterface->Ricochet(trace->endpos, direction * -1.0f);
	}
	BaseClass::TraceAttack(info, direction, trace);
}

// Returns the next free text line, so a derived class can go on below these.
int CBreakable::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & 0x1))
		return line;
	char text[300];
	if (GetMaxHealth())
	{
		snprintf(text, sizeof(text), "Health: %i", GetHealth());
		EntityText(line++, text, 0.0f);
	}
	if (m_iszBasePropData != STRING_NONE)
	{
		snprintf(text, sizeof(text), "Base PropData: %s", STRING(m_iszBasePropData));
		EntityText(line++, text, 0.0f);
	}
	return line;
}

int CBreakable::OnTakeDamage(const CTakeDamageInfo& info)
{
	CTakeDamageInfo copy = info;
	// The minimum is compared with the damage as dealt, before the scaling below: with a minimum
	// of 10, a hit of 8 does nothing even if its factor would double it.
	if (m_takedamage == DAMAGEABLE_NO || copy.GetDamage() < static_cast<float>(m_iMinHealthDmg))
		return 0;
	// A filtered hit returns 1, unlike the refusals around it, though health is untouched.
	if (!PassesDamageFilter(copy))
	{
		m_bTookPhysicsDamage = false;
		return 1;
	}
	if (!IsBreakable())
		return 0;
	// The factors for bullets, clubs and explosives set in Spawn are applied on the copy; the
	// caller's info stays as it was.
	copy.SetDamage(ScaleBreakableDamage(copy, this));
	int before = m_iHealth;
	BaseClass::OnTakeDamage(copy);
	int after = m_iHealth;
	// The base class has already written the new health, so the old value is put back for
	// UpdateHealth to see a change. Without this it would find both equal, return early, and
	// neither fire the output nor break the brush.
	SetHealth(before);
	// A false result means the break sound has taken over, so no hit sound follows. Burning is
	// silent too, as it would sound at each tick of damage.
	if (UpdateHealth(after, copy.GetAttacker()) && m_takedamage == DAMAGEABLE_YES && !(copy.GetDamageType() & DMG_BURN))
		DamageSound();
	return 1;
}

bool CBreakable::UpdateHealth(int newHealth, CBaseEntity* activator)
{
	// No change: no output fires and the damage mode stays as it is.
	if (newHealth == m_iHealth)
		return true;
	SetHealth(newHealth);
	if (m_iMaxHealth == 0)
		SetMaxHealth(1);
	float fraction = static_cast<float>(m_iHealth) / static_cast<float>(m_iMaxHealth);
	// The output carries the share of full health: 6 left of 10 sends 0.6. The clamp matters
	// because added health can pass the maximum and a heavy hit can take it below zero.
	m_OnHealthChanged.Set(std::clamp(fraction, 0.0f, 1.0f), activator, this);
	if (m_iHealth <= 0)
	{
		Break(activator);
		return false;
	}
	// A brush that spawned without health becomes damageable here once an input gives it some,
	// unless it is trigger only.
	SetTakeDamage((m_spawnflags & SF_BREAK_TRIGGER_ONLY) ? DAMAGEABLE_NO : DAMAGEABLE_YES);
	return true;
}

// Only players count. The two flags are tested in turn, so one brush can have both ways of
// breaking.
void CBreakable::BreakTouch(CBaseEntity* other)
{
	if (!other || !other->IsPlayer() || !IsBreakable())
		return;
	if (m_spawnflags & SF_BREAK_TOUCH)
	{
		// The smoothed speed: a single fast tick does not shatter what the player merely walks into.
		float damage = other->GetSmoothedVelocity().Length() * 0.01f;
		// A hundredth of the speed is the damage: at 300 units a second it is 3, enough for a
		// brush with up to 3 health. Slower contact does no damage at all, so touches do not wear
		// the brush down.
		if (damage >= m_iHealth)
		{
			// A brush without health was set to refuse damage in Spawn, and OnTakeDamage would
			// return at once without this.
			SetTakeDamage(DAMAGEABLE_YES);
			// Taken off before the damage is dealt, so that the same contact cannot start a second
			// break.
			SetTouch(nullptr);
			OnTakeDamage(CTakeDamageInfo(other, other, damage, DMG_CRUSH));
			// The player is cut for a quarter of the damage: 0.75 for the 3 above.
			CTakeDamageInfo hurt(this, this, damage / 4.0f, DMG_SLASH);
			CalculateMeleeDamageForce(&hurt, other->GetAbsOrigin() - GetAbsOrigin(), GetAbsOrigin(), 1.0f);
			other->TakeDamage(hurt);
		}
	}
	// Standing on it is required; brushing against its side does not count.
	if ((m_spawnflags & SF_BREAK_PRESSURE) && other->GetGroundEntity() == this)
	{
		DamageSound();
		// Die runs later from the think and credits the break to whoever is stored here.
		m_hBreaker = other;
		SetThink(&CBreakable::Die);
		// The first step starts the delay; with the touch still on, each further contact would
		// push the think back and the brush might never give way.
		SetTouch(nullptr);
		SetNextThink(Now() + m_flPressureDelay);
	}
}

void CBreakable::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	int other = 1 - index;
	Vector position;
	event->GetContactPoint(position);
	Vector force;
	if (event->pObjects[index])
		force = event->postVelocity[index] * event->pObjects[index]->GetMass();
	// A side that does not move yields a zero force, so the other body's velocity and mass are
	// used instead.
	if (force == vec3_origin && event->pObjects[other])
		force = event->postVelocity[other] * event->pObjects[other]->GetMass();
	float damage = 0.0f;
	int damageType = DMG_CRUSH;
	if (m_spawnflags & SF_BREAK_PHYSICS_BREAK_IMMEDIATELY)
	{
		// One more than the health left, so 5 health gets 6 damage. It still passes the minimum,
		// the filter and the scaling in OnTakeDamage, so those can hold the break back.
		damage = static_cast<float>(m_iHealth + 1);
		m_bTookPhysicsDamage = true;
	}
	else if (!(m_spawnflags & SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE))
		damage = PhysImpactDamageByName(index, event, m_impactEnergyScale, true, damageType,
										STRING(m_iszPhysicsDamageTableName));
	if (damage > 0.0f)
	{
		CBaseEntity* hitter = event->pEntities[other];
		PhysCallbackDamage(this, CTakeDamageInfo(hitter, hitter, force, position, damage, damageType), *event, index);
	}
}

void CBreakable::OnPhysGunPickup(CBasePlayer* player, int)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

void CBreakable::OnPhysGunDrop(CBasePlayer* player, int)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

// With an interval of 4 and a last pickup or drop at time 10, the player is returned up to time
// 14. The cast relies on the handle being set only from the two player calls above. The result can
// be null inside the interval as well.
CBasePlayer* CBreakable::HasPhysicsAttacker(float interval)
{
	if (Now() - interval <= m_flLastPhysicsInfluenceTime)
		return static_cast<CBasePlayer*>(m_hPhysicsAttacker.Get());
	return nullptr;
}

void CBreakable::InputBreak(InputData& data) { Break(data.pActivator); }
void CBreakable::InputSetHealth(InputData& data) { UpdateHealth(data.value.Int(), data.pActivator); }
void CBreakable::InputAddHealth(InputData& data) { UpdateHealth(m_iHealth + data.value.Int(), data.pActivator); }
// Neither adding nor removing is limited to the range from 0 to the maximum; UpdateHealth clamps
// only what it sends out.
void CBreakable::InputRemoveHealth(InputData& data) { UpdateHealth(m_iHealth - data.value.Int(), data.pActivator); }
void CBreakable::InputSetPhysDamageScale(InputData& data) { m_impactEnergyScale = data.value.Float(); }

void CBreakable::Break(CBaseEntity* breaker)
{
	// The one gate for unbreakable glass on this path, which also stops the Break input.
	if (!IsBreakable())
		return;
	QAngle angles = GetLocalAngles();
	angles.y = m_angle;
	SetLocalAngles(angles);
	m_hBreaker = breaker;
	Die();
}

// Carries out the break, called by Break or as the think of a pressure break. Health is not looked
// at to decide anything, so whoever gets here has already settled that the brush goes.
void CBreakable::Die()
{
	int pitch = 95 + EngineRandomInt(0, 29);
	// Pitches from 98 to 102 are rounded to a plain 100.
	if (pitch > 97 && pitch < 103)
		pitch = 100;
	// Overkill is louder: health at -10 adds 0.1 to the random base, and the sum stops at full
	// volume.
	float volume = std::min(1.0f, EngineRandomFloat(0.85f, 1.0f) + std::abs(m_iHealth) * 0.01f);
	const MaterialRow& row = kMaterials[m_Material];
	if (m_Material != matUnbreakableGlass && m_Material != matNone)
	{
		CBaseEntity* breaker = m_hBreaker.Get();
		if (breaker && breaker->IsPlayer() && gameeventmanager)
		{
			if (IGameEvent* event = gameeventmanager->CreateEvent("break_breakable"))
			{
				event->SetInt("userid", static_cast<CBasePlayer*>(breaker)->GetUserID());
				event->SetInt("entindex", entindex());
				event->SetInt("material", row.pieceFlag);
				gameeventmanager->FireEvent(event);
			}
		}
		PlayFrom(this, row.breakSound, volume, pitch);
	}

	Vector velocity;
	switch (m_Explosion)
	{
	case 0:
		break;
	case 1:
		// The pieces fly at 200 units a second against the stored attack direction.
		velocity = GetLastAttackDirection() * -200.0f;
		break;
	case 2:
		velocity = AnglesToForward(m_GibDir) * 200.0f;
		break;
	default:
		DevMsg("**ERROR - Unspecified gib dir method in func_breakable!\n");
		break;
	}

	Vector centre = WorldSpaceCenter();
	Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins();
	// A box worth 42 pieces is cut to 15 by the console's default.
	int pieces = std::min(PieceCount(size), std::max(func_break_max_pieces.GetInt(), 0));
	for (int i = 0; i < pieces; ++i)
	{
		// Each piece draws its own chunk model, which is why the effect is sent once per piece
		// with a count of 1.
		string_t model = m_iszModelName != STRING_NONE ? g_PropData.PickChunkModel(STRING(m_iszModelName), -1)
													   : STRING_NONE;
		TE_BreakModel(0.0f, centre, GetAbsAngles(), size, velocity, model, 100, 1, 2.5f, row.pieceFlag);
	}

	// Comes first, while the brush still has its box, so that what rests on it is let go before it
	// stops being solid.
	ResetOnGroundFlags();
	// The name goes before OnBreak fires, so outputs aimed at that name no longer find the broken
	// brush.
	SetName(STRING_NONE);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	m_OnBreak.FireOutput(m_hBreaker.Get(), this);
	VPhysicsDestroyObject();
	SetThink(&CBaseEntity::SUB_Remove);
	// The brush outlives this call by a tenth of a second, as it is still passed on below as the
	// owner of the item and the explosion.
	SetNextThink(Now() + 0.1f);

	if (m_iszSpawnObject != STRING_NONE)
		CBaseEntity::Create(STRING(m_iszSpawnObject), centre, GetAbsAngles(), this);
	// The radius decides: an "explodemagnitude" key without a radius above 0 makes no explosion.
	// Both values lose their fractions on the way.
	if (GetExplosiveRadius() > 0.0f)
		ExplosionCreateByOptions(centre, GetAbsAngles(), this, static_cast<int>(GetExplosiveDamage()),
						static_cast<int>(GetExplosiveRadius()), true);
}

void CBreakable::ResetOnGroundFlags()
{
	Vector mins, maxs;
	CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	// The box reaches 1 unit below and 8 above, to take in entities standing on top and not
	// overlapping the brush itself.
	mins.z -= 1.0f;
	maxs.z += 8.0f;
	CBaseEntity* list[256];
	int count = UTIL_EntitiesInBox(list, 256, mins, maxs, FL_ONGROUND);
	// With no ground entity they fall instead of hanging where the brush was. The list holds up to
	// 256 of them.
	for (int i = 0; i < count; ++i)
		list[i]->SetGroundEntity(nullptr);
}

// --- func_pushable -------------------------------------------------------------------------

class CPushable : public CBreakable
{
public:
	QV_CLASS(CPushable, CBreakable);

	enum : int
	{
		SF_PUSH_BREAKABLE = 0x80,
	};

	void Spawn() override
	{
		if (m_spawnflags & SF_PUSH_BREAKABLE)
		{
			// The shared Spawn calls the virtual CreateVPhysics, so a breakable pushable still
			// gets the movable body made below and not the static one.
			CBreakable::Spawn();
			return;
		}
		// The plain pushable skips prop data, the damage mode and the touch function; Precache is
		// still needed because the Break input can bring it to Die.
		Precache();
		SetSolid(SHAPE_VPHYSICS);
		SetMoveType(MOVETYPE_PUSH);
		UseOwnModel(this);
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		// A brush for which no physics object could be made is left without a mass, and the call
		// still reports success.
		if (IPhysicsObject* physics = VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false))
			physics->SetMass(30.0f);
		return true;
	}
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		if (m_spawnflags & SF_PUSH_BREAKABLE)
			return CBreakable::OnTakeDamage(info);
		// Reports the hit as taken while leaving health alone, so shots never wear down a plain
		// pushable.
		return 1;
	}
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override
	{
		CBaseEntity* other = event->pEntities[1 - index];
		if (other && other->IsPlayer())
		{
			// Steps over CBreakable's handler, so a player leaning on the brush does it no impact
			// damage. Contact with anything else can hurt it.
			CBaseEntity::VPhysicsCollision(index, event);
			return;
		}
		CBreakable::VPhysicsCollision(index, event);
	}
	int ObjectCaps() override { return BaseClass::ObjectCaps() | 0x40; }
	unsigned int PhysicsSolidMaskForEntity() const override { return 0x0201400B; }
};

QV_ENTITY_FACTORY(func_pushable, CPushable);
