#include "server/physics/props_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseanimating.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "shared/entry/gamesystem.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "server/physics/ragdoll_prop.h"
#include "server/physics/props.h"

ConVar props_break_max_pieces("props_break_max_pieces", "-1", 0,
							  "Maximum prop breakable piece count (-1 = model default)");
ConVar breakable_disable_gib_limit("breakable_disable_gib_limit", "0");
ConVar breakable_multiplayer("breakable_multiplayer", "1");
ConVar func_breakdmg_bullet("func_breakdmg_bullet", "0.5");
ConVar func_breakdmg_club("func_breakdmg_club", "1.5");
ConVar func_breakdmg_explosive("func_breakdmg_explosive", "1.25");

CPropData g_PropDataSystem;

namespace
{
const char kPropDataFile[] = "scripts/propdata.txt";
// Bases naming bases: deeper than this is a cycle.
constexpr int kMaxBaseDepth = 16;
// Entity slots kept free below the engine's limit when a prop breaks.
constexpr int kEdictReserve = 64;
constexpr int kMaxEdicts = 2048;

struct Interaction
{
	const char* section;
	const char* key;
	const char* value;
};
const Interaction kInteractions[PROPINT_COUNT] = {
	{"physgun_interactions", "onworldimpact", "stick"},  {"physgun_interactions", "onfirstimpact", "break"},
	{"physgun_interactions", "onfirstimpact", "paintsplat"},
	{"physgun_interactions", "onfirstimpact", "impale"}, {"physgun_interactions", "onlaunch", "spin_none"},
	{"physgun_interactions", "onlaunch", "spin_zaxis"},  {"physgun_interactions", "onbreak", "explode_fire"},
	{"physgun_interactions", "damage", "none"},          {"fire_interactions", "flammable", "yes"},
	{"fire_interactions", "explosive_resist", "yes"},    {"fire_interactions", "ignite", "halfhealth"},
};

float Random(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }

// A top-level section of a key text tree: the root or one of its peers.
KeyValues* TopSection(KeyValues* tree, const char* name)
{
	for (KeyValues* section = tree; section; section = section->GetNextKey())
		if (!strcasecmp(section->GetNameString(), name))
			return section;
	return nullptr;
}

IBreakableWithPropData* PropDataOf(CBaseEntity* entity) { return dynamic_cast<IBreakableWithPropData*>(entity); }

// The smallest axis of a box size; ties go to the later axis.
int SmallestAxis(const Vector& size)
{
	int axis = 0;
	for (int k = 1; k < 3; ++k)
		if (size[k] <= size[axis])
			axis = k;
	return axis;
}

int LargestAxis(const Vector& size)
{
	int axis = 0;
	for (int k = 1; k < 3; ++k)
		if (size[k] >= size[axis])
			axis = k;
	return axis;
}

// Break pieces found per model in this level.
class CBreakModelsPrecached final : public CAutoGameSystem
{
public:
	void LevelShutdownPostEntity() override { m_counts.clear(); }
	std::map<const char*, int> m_counts; // by pooled name
};
CBreakModelsPrecached g_BreakModelsPrecached;

class CPropDataSystem final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override { g_PropDataSystem.LevelInit(); }
	void Shutdown() override { g_PropDataSystem.Shutdown(); }
};
CPropDataSystem g_PropDataGameSystem;

class CBreakParser final : public IVPhysicsKeyHandler
{
public:
	CBreakParser(float defaultBurstScale, int defaultCollisionGroup)
		: m_burstScale(defaultBurstScale), m_collisionGroup(defaultCollisionGroup)
	{
	}

	void SetDefaults(void* data) override
	{
		breakpiece_t& piece = *static_cast<breakpiece_t*>(data);
		piece = breakpiece_t();
		piece.burstScale = m_burstScale;
		piece.collisionGroup = m_collisionGroup;
		m_debrisSeen = false;
	}

	void ParseKeyValue(void* data, const char* key, const char* value) override
	{
		breakpiece_t& piece = *static_cast<breakpiece_t*>(data);
		if (!strcasecmp(key, "model") || !strcasecmp(key, "ragdoll"))
		{
			SetModelName(piece, value);
			piece.isRagdoll = !strcasecmp(key, "ragdoll");
		}
		else if (!strcasecmp(key, "offset"))
		{
			float v[3] = {0, 0, 0};
			sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
			piece.offset = Vector(v[0], v[1], v[2]);
		}
		else if (!strcasecmp(key, "health"))
			piece.health = static_cast<float>(atof(value));
		else if (!strcasecmp(key, "fademindist"))
			piece.fadeMinDist = static_cast<float>(atof(value));
		else if (!strcasecmp(key, "fademaxdist"))
			piece.fadeMaxDist = static_cast<float>(atof(value));
		else if (!strcasecmp(key, "burst"))
			piece.burstScale = static_cast<float>(atof(value));
		else if (!strcasecmp(key, "fadetime"))
		{
			piece.fadeTime = static_cast<float>(atof(value));
			if (!m_debrisSeen)
				piece.collisionGroup = 1;
		}
		else if (!strcasecmp(key, "debris"))
		{
			piece.collisionGroup = atoi(value) <= 0 ? 4 : 1;
			m_debrisSeen = true;
		}
		else if (!strcasecmp(key, "placementbone") || !strcasecmp(key, "placementattachment"))
		{
			Q_strncpy(piece.placementName, value, sizeof(piece.placementName));
			piece.placementIsBone = !strcasecmp(key, "placementbone");
		}
	}

	// "gibs/wood01" becomes "models/gibs/wood01.mdl".
	static void SetModelName(breakpiece_t& piece, const char* value)
	{
		char name[sizeof(piece.modelName)];
		if (strncasecmp(value, "models/", 7) != 0)
			snprintf(name, sizeof(name), "models/%s", value);
		else
			Q_strncpy(name, value, sizeof(name));
		size_t length = strlen(name);
		if (length < 4 || strcasecmp(name + length - 4, ".mdl") != 0)
			Q_strncat(name, ".mdl", sizeof(name));
		Q_strncpy(piece.modelName, name, sizeof(piece.modelName));
	}

private:
	float m_burstScale;
	int m_collisionGroup;
	bool m_debrisSeen = false;
};
} // namespace

// --- the prop-data file -------------------------------------------------------------------------------

void CPropData::LevelInit()
{
	m_chunkGroups.clear();
	// The previous level's tree goes before the new one is read.
	Shutdown();
	KeyValues* tree = new KeyValues("PropDatafile");
	if (!tree || !tree->LoadFromFile(filesystem, kPropDataFile, nullptr))
	{
		if (tree)
			tree->deleteThis();
		return;
	}
	m_tree = tree;
	m_loaded = true;
	KeyValues* breakables = m_tree->FindKey("BreakableModels");
	for (KeyValues* group = breakables ? breakables->GetFirstSubKey() : nullptr; group; group = group->GetNextKey())
	{
		ChunkGroup chunks;
		chunks.name = AllocPooledString(group->GetNameString());
		for (KeyValues* model = group->GetFirstSubKey(); model; model = model->GetNextKey())
		{
			chunks.models.push_back(AllocPooledString(model->GetNameString()));
			CBaseEntity::PrecacheModel(model->GetNameString());
		}
		m_chunkGroups.push_back(chunks);
	}
}

void CPropData::Shutdown()
{
	if (m_tree)
		m_tree->deleteThis();
	m_tree = nullptr;
}

int CPropData::ApplyPropDataBase(CBaseEntity* entity, const char* baseName)
{
	if (!m_loaded || !m_tree)
		return PROPDATA_NONE;
	IBreakableWithPropData* propData = PropDataOf(entity);
	KeyValues* section = m_tree->FindKey(baseName);
	if (!propData || !section)
	{
		Warning("%s '%s' has a base specified as '%s', but there is no matching entry in propdata.txt.\n",
				entity->GetClassname(), STRING(entity->GetModelName()), baseName);
		return PROPDATA_BAD;
	}
	if (m_depth >= kMaxBaseDepth)
	{
		Warning("propdata.txt: section '%s' is reached through more than %d bases; a base names itself\n", baseName,
				kMaxBaseDepth);
		return PROPDATA_BAD;
	}
	if (propData->GetBasePropData() == STRING_NONE)
		propData->SetBasePropData(AllocPooledString(baseName));
	++m_depth;
	int result = ApplyPropDataSection(entity, section, section, false);
	--m_depth;
	return result;
}

int CPropData::ApplyPropDataSection(CBaseEntity* entity, KeyValues* section, KeyValues* interactionRoot,
									bool interactionsAtTop)
{
	IBreakableWithPropData* propData = PropDataOf(entity);
	if (!propData)
		return PROPDATA_BAD;
	int baseResult = PROPDATA_OK;
	const char* base = section->GetString("base", "");
	if (base[0])
	{
		baseResult = ApplyPropDataBase(entity, base);
		if (baseResult != PROPDATA_OK && baseResult != PROPDATA_OK_ALLOW_STATIC)
			return baseResult;
	}
	int blockLOS = section->GetInt("blockLOS", -1);
	if (blockLOS != -1)
		propData->SetBlockLOSFromPropData(blockLOS != 0);
	int walkable = section->GetInt("AIWalkable", -1);
	if (walkable != -1)
		propData->SetWalkableFromPropData(walkable != 0);
	const char* table = section->GetString("damage_table", STRING(propData->GetPhysicsDamageTable()));
	propData->SetPhysicsDamageTable(table[0] ? AllocPooledString(table) : STRING_NONE);
	propData->SetPhysicsMode(section->GetInt("physicsmode", propData->GetPhysicsMode()));
	propData->SetDmgModBullet(section->GetFloat("dmg.bullets", propData->GetDmgModBullet()));
	propData->SetDmgModClub(section->GetFloat("dmg.club", propData->GetDmgModClub()));
	propData->SetDmgModExplosive(section->GetFloat("dmg.explosive", propData->GetDmgModExplosive()));
	const char* className = entity->GetClassname();
	if (strcmp(className, "prop_physics_override") != 0 && strcmp(className, "prop_dynamic_override") != 0)
	{
		entity->SetHealth(section->GetInt("health", entity->GetHealth()));
		propData->SetExplosiveDamage(section->GetFloat("explosive_damage", propData->GetExplosiveDamage()));
		propData->SetExplosiveRadius(section->GetFloat("explosive_radius", propData->GetExplosiveRadius()));
		if (entity->GetHealth() != 0)
			entity->m_spawnflags &= ~0x2;
	}
	const char* chunks = section->GetString("breakable_model", STRING(propData->GetBreakableModel()));
	propData->SetBreakableModel(chunks[0] ? AllocPooledString(chunks) : STRING_NONE);
	propData->SetBreakableSkin(section->GetInt("breakable_skin", propData->GetBreakableSkin()));
	propData->SetBreakableCount(section->GetInt("breakable_count", propData->GetBreakableCount()));

	Vector size = entity->CollisionProp()->OBBMaxs() - entity->CollisionProp()->OBBMins();
	size[SmallestAxis(size)] = 1.0f;
	propData->SetMaxBreakableSize(static_cast<int>(std::floor(size.x * size.y * size.z / 1024.0f)));

	for (int bit = 0; bit < PROPINT_COUNT; ++bit)
	{
		const Interaction& row = kInteractions[bit];
		KeyValues* interactions =
			interactionsAtTop ? TopSection(interactionRoot, row.section) : interactionRoot->FindKey(row.section);
		if (interactions && !strcasecmp(interactions->GetString(row.key, ""), row.value))
			propData->AddInteraction(bit);
	}
	if (baseResult == PROPDATA_OK_ALLOW_STATIC || section->GetInt("allowstatic", 0))
		return PROPDATA_OK_ALLOW_STATIC;
	return PROPDATA_OK;
}

string_t CPropData::PickChunkModel(const char* groupName, int maxSize)
{
	if (!m_loaded || !groupName)
		return STRING_NONE;
	size_t length = strlen(groupName);
	for (const ChunkGroup& group : m_chunkGroups)
	{
		if (strncmp(STRING(group.name), groupName, length) != 0)
			continue;
		// An empty group has nothing to draw from.
		if (group.models.empty())
			return STRING_NONE;
		int last = static_cast<int>(group.models.size()) - 1;
		if (maxSize != -1 && maxSize < last)
			last = maxSize;
		if (last < 0)
			return STRING_NONE;
		int index = enginerandom ? enginerandom->RandomInt(0, last) : 0;
		return group.models[static_cast<size_t>(index)];
	}
	return STRING_NONE;
}

int LoadModelPropData(CBaseEntity* entity)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(entity->GetModelIndex()) : nullptr;
	const char* text = model ? modelinfo->GetModelKeyValueText(model) : nullptr;
	if (!text || !text[0])
		return PROPDATA_NONE;
	KeyValues* tree = new KeyValues("");
	if (!tree)
		return PROPDATA_NONE;
	int result = PROPDATA_NONE;
	if (tree->LoadFromBuffer(STRING(entity->GetModelName()), text))
		if (KeyValues* section = TopSection(tree, "prop_data"))
			result = g_PropDataSystem.ApplyPropDataSection(entity, section, tree, true);
	tree->deleteThis();
	return result;
}

float ScaleBreakableDamage(const CTakeDamageInfo& info, IBreakableWithPropData* propData)
{
	float damage = info.GetDamage();
	int type = info.GetDamageType();
	if (type & DMG_BULLET)
	{
		float scale = propData ? propData->GetDmgModBullet() : func_breakdmg_bullet.GetFloat();
		damage *= (type & 0x20000000) ? scale * 2.0f : scale;
	}
	if (type & DMG_CLUB)
		damage *= propData ? propData->GetDmgModClub() : func_breakdmg_club.GetFloat();
	if (type & DMG_BLAST)
		damage *= propData ? propData->GetDmgModExplosive() : func_breakdmg_explosive.GetFloat();
	if ((type & DMG_SLASH) && (type & DMG_CRUSH))
		damage *= 10.0f;
	if (type & 0x3F8000)
		damage = 0.0f;
	return damage;
}

const char* MassName(float mass)
{
	static const struct
	{
		float below;
		const char* name;
	} kNames[] = {{0.000005f, "snowflake"}, {0.0025f, "ping-pong ball"}, {0.005f, "penny"},
				  {0.05f, "golf ball"},     {0.17f, "billard ball"},     {2.0f, "bag of sugar"},
				  {7.0f, "male cat"},       {10.0f, "bowling ball"},     {30.0f, "dog"},
				  {60.0f, "cheetah"},       {90.0f, "adult male human"}, {250.0f, "refrigerator"},
				  {600.0f, "race horse"},   {1000.0f, "small car"},      {1650.0f, "medium car"},
				  {2500.0f, "large car"},   {6000.0f, "t-rex"},          {7200.0f, "elephant"},
				  {80000.0f, "space shuttle"}, {700000.0f, "locomotive"}, {9200000.0f, "Eiffel tower"},
				  {6e24f, "the Earth"}};
	for (const auto& row : kNames)
		if (mass < row.below)
			return row.name;
	return "really freaking heavy";
}

// --- break pieces ------------------------------------------------------------------------------------

void BuildBreakPieceList(std::vector<breakpiece_t>& list, int modelIndex, float defaultBurstScale,
						 int defaultCollisionGroup)
{
	vcollide_t* collide = modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr;
	if (!collide || !physcollision)
		return;
	CBreakParser parser(defaultBurstScale, defaultCollisionGroup);
	IPhysicsKeyParser* keys = physcollision->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!keys->Finished())
	{
		if (!strcasecmp(keys->GetCurrentBlockName(), "break"))
		{
			list.emplace_back();
			keys->ParseCustom(&list.back(), &parser);
		}
		else
		{
			keys->SkipBlock();
		}
	}
	physcollision->VPhysicsKeyParserDestroy(keys);
}

int PrecacheBreakPieces(const char* modelName)
{
	if (!modelName || !modelName[0])
	{
		Msg("Trying to precache breakable prop, but has no model name\n");
		return 0;
	}
	string_t name = AllocPooledString(modelName);
	auto found = g_BreakModelsPrecached.m_counts.find(name.pszValue);
	if (found != g_BreakModelsPrecached.m_counts.end())
		return found->second;
	int modelIndex = CBaseEntity::PrecacheModel(modelName);
	std::vector<breakpiece_t> list;
	if (modelIndex > 0)
		BuildBreakPieceList(list, modelIndex, 0.0f, 0);
	g_BreakModelsPrecached.m_counts[name.pszValue] = static_cast<int>(list.size());
	for (const breakpiece_t& piece : list)
		PrecacheBreakPieces(piece.modelName);
	return static_cast<int>(list.size());
}

CBaseEntity* CreateBreakPiece(CBaseEntity* owner, const breakpiece_t& piece, const Vector& position,
							  const QAngle& angles, const Vector& velocity, const Vector& angularVelocity, int skin,
							  const breakablepropparams_t& params)
{
	CBaseEntity* entity = nullptr;
	if (piece.isRagdoll)
	{
		entity = SpawnRagdollFromModelName(owner && owner->GetBaseAnimating() ? owner : nullptr, piece.modelName,
										   position, angles, piece.collisionGroup);
	}
	else
	{
		entity = CBaseEntity::CreateNoSpawn("prop_physics", position, angles, owner);
		auto* prop = dynamic_cast<CBreakableProp*>(entity);
		if (prop)
		{
			if (owner)
			{
				prop->m_spawnflags |= owner->m_spawnflags;
				prop->m_spawnflags &= ~0x8;
			}
			prop->m_impactEnergyScale = params.impactEnergyScale;
			if (auto* breakable = dynamic_cast<CBreakableProp*>(owner))
			{
				prop->SetDmgModBullet(breakable->GetDmgModBullet());
				prop->SetDmgModClub(breakable->GetDmgModClub());
				prop->SetDmgModExplosive(breakable->GetDmgModExplosive());
				prop->CopyFadeFrom(breakable);
			}
			prop->m_ModelName = AllocPooledString(piece.modelName);
			prop->UpdateTransmitState();
			prop->SetModel(piece.modelName);
			prop->SetCollisionGroup(piece.collisionGroup);
			if (piece.fadeMinDist > 0.0f && piece.fadeMinDist <= piece.fadeMaxDist)
				prop->SetFadeDistance(piece.fadeMinDist, piece.fadeMaxDist);
			DispatchSpawn(prop);
			auto* breakable = dynamic_cast<CBreakableProp*>(owner);
			if (breakable && (breakable->GetFlags() & FL_ONFIRE) && !prop->IsMarkedForDeletion())
				prop->Ignite(Random(5.0f, 10.0f), false);
		}
		else if (entity)
		{
			UTIL_Remove(entity);
			entity = nullptr;
		}
	}
	if (!entity || entity->IsMarkedForDeletion())
		return nullptr;
	if (auto* animating = entity->GetBaseAnimating())
		animating->SetSkin(skin);
	entity->SetHealth(static_cast<int>(piece.health));
	if (piece.fadeTime != 0.0f)
	{
		entity->SetThink(&CBaseEntity::SUB_StartFadeOut, g_engineGlobals->curtime + piece.fadeTime, "PropFade");
		auto* breakable = dynamic_cast<CBreakableProp*>(entity);
		if (breakable && breakable->m_iNumBreakableChunks == 0 && breakable->GetTakeDamage() == 2)
			breakable->SetTakeDamage(1);
	}
	IPhysicsObject* objects[32];
	int count = entity->VPhysicsGetObjectList(objects, 32);
	if (count == 0)
	{
		UTIL_Remove(entity);
		return nullptr;
	}
	for (int i = 0; i < count; ++i)
		objects[i]->SetVelocity(&velocity, &angularVelocity);
	return entity;
}

namespace
{
int PieceModelIndex(const breakpiece_t& piece) { return modelinfo ? modelinfo->GetModelIndex(piece.modelName) : -1; }

// Turns the chunk so its longest axes lie along the breaking entity's.
void AlignChunk(CBaseEntity* chunk, CBaseEntity* entity)
{
	Matrix3x4 rotation;
	AnglesToMatrix(chunk->GetAbsAngles(), rotation);
	Vector parent = entity->CollisionProp()->OBBMaxs() - entity->CollisionProp()->OBBMins();
	Vector size = chunk->CollisionProp()->OBBMaxs() - chunk->CollisionProp()->OBBMins();
	int pairs[2][2];
	int recorded = 0;
	int g = LargestAxis(parent), k = LargestAxis(size);
	if (g != k)
	{
		pairs[recorded][0] = g;
		pairs[recorded][1] = k;
		++recorded;
		size[k] = size[g];
	}
	parent[g] = 0.0f;
	size[g] = 0.0f;
	int m = LargestAxis(parent), u = LargestAxis(size);
	if (m != u)
	{
		pairs[recorded][0] = m;
		pairs[recorded][1] = u;
		++recorded;
	}
	for (int p = recorded - 1; p >= 0; --p)
	{
		int w = pairs[p][0], v = pairs[p][1];
		for (int row = 0; row < 3; ++row)
		{
			float oldW = rotation[row][w];
			rotation[row][w] = rotation[row][v];
			rotation[row][v] = -oldW;
		}
	}
	QAngle angles;
	MatrixToAngles(rotation, angles);
	if (IPhysicsObject* object = chunk->VPhysicsGetObject())
		object->SetPosition(chunk->GetAbsOrigin(), angles, true);
	chunk->SetAbsAngles(angles);
}

void CreateChunks(CBaseEntity* entity, IBreakableWithPropData* propData, int cap,
				  const breakablepropparams_t& params)
{
	Vector mins = entity->CollisionProp()->OBBMins();
	Vector size = entity->CollisionProp()->OBBMaxs() - mins;
	int smallest = SmallestAxis(size);
	for (int j = 0; (cap == -1 || j < cap) && j < propData->GetBreakableCount(); ++j)
	{
		string_t model = g_PropDataSystem.PickChunkModel(STRING(propData->GetBreakableModel()),
														 propData->GetMaxBreakableSize());
		if (model == STRING_NONE)
			continue;
		breakpiece_t chunk;
		Q_strncpy(chunk.modelName, STRING(model), sizeof(chunk.modelName));
		chunk.health = 1.0f;
		chunk.fadeTime = Random(5.0f, 10.0f);
		chunk.burstScale = params.defaultBurstScale;
		chunk.collisionGroup = 1;
		Vector local;
		for (int k = 0; k < 3; ++k)
			local[k] = mins[k] + size[k] * (k == smallest ? 0.5f : Random(0.0f, 1.0f));
		Vector position;
		entity->CollisionProp()->CollisionToWorldSpace(local, &position);
		Vector direction = position - params.origin;
		NormalizeVector(direction);
		Vector velocity = direction * params.defaultBurstScale;
		CBaseEntity* created = CreateBreakPiece(entity, chunk, position, entity->GetAbsAngles(), velocity, Vector(),
												propData->GetBreakableSkin(), params);
		if (!created)
		{
			DevMsg("PropBreakableCreateAll: Could not create model %s\n", chunk.modelName);
			continue;
		}
		AlignChunk(created, entity);
	}
}
} // namespace

void PropBreakableCreateAll(int modelIndex, IPhysicsObject* physics, const breakablepropparams_t& params,
							CBaseEntity* entity, int maxPieces, bool ignoreGibLimit)
{
	int cap = maxPieces;
	if (!ignoreGibLimit && props_break_max_pieces.GetInt() != -1 &&
		(maxPieces == -1 || maxPieces > props_break_max_pieces.GetInt()))
		cap = props_break_max_pieces.GetInt();

	std::vector<breakpiece_t> list;
	BuildBreakPieceList(list, modelIndex, params.defaultBurstScale, params.defaultCollisionGroup);
	IBreakableWithPropData* propData = entity ? PropDataOf(entity) : nullptr;
	int expected = 0;
	if (cap != -1)
	{
		expected = cap;
	}
	else if (!list.empty())
	{
		for (const breakpiece_t& piece : list)
			expected += PieceModelIndex(piece) > 0 ? 1 : 0;
	}
	else if (propData && propData->GetBreakableModel() != STRING_NONE)
	{
		expected = propData->GetBreakableCount();
	}
	if (expected != 0 && engine && engine->GetEntityCount() + expected + kEdictReserve >= kMaxEdicts)
	{
		DevMsg("Failed to create PropBreakable: would exceed MAX_EDICTS\n");
		return;
	}
	const model_t* model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	if (!model)
		return;
	CBaseEntity* owner = physics ? static_cast<CBaseEntity*>(physics->GetGameData()) : entity;
	if (!owner)
		owner = entity;
	CBaseAnimating* animating = owner ? owner->GetBaseAnimating() : nullptr;
	int parentSkin = animating ? animating->m_nSkin : 0;
	Vector parentPlacement;
	QAngle unused;
	if (animating)
	{
		int attachment = animating->LookupAttachment("placementOrigin");
		if (attachment > 0)
		{
			Matrix3x4 local;
			if (animating->GetAttachmentLocal(attachment, local))
				parentPlacement = Vector(local[0][3], local[1][3], local[2][3]);
		}
	}

	for (size_t i = 0; i < list.size(); ++i)
	{
		const breakpiece_t& piece = list[i];
		if (PieceModelIndex(piece) <= 0)
			continue;
		if (cap != -1 && static_cast<int>(i) >= cap)
			break;
		Matrix3x4 transform;
		AnglesToMatrixWithPosition(params.angles, params.origin, transform);
		Vector position;
		QAngle angles = params.angles;
		bool placed = false;
		if (animating && piece.placementName[0])
		{
			if (piece.placementIsBone)
			{
				int bone = animating->LookupBone(piece.placementName);
				if (bone >= 0)
				{
					animating->GetBonePosition(bone, position, angles);
					AnglesToMatrixWithPosition(angles, position, transform);
					placed = true;
				}
			}
			else if (animating->GetAttachmentByName(piece.placementName, position, angles))
			{
				AnglesToMatrixWithPosition(angles, position, transform);
				placed = true;
			}
		}
		if (!placed)
			MatrixTransformPoint(piece.offset - parentPlacement, transform, position);
		Vector velocity = params.velocity;
		if (physics)
			physics->GetVelocityAtPoint(position, &velocity);
		int skin = parentSkin;
		CBaseEntity* created =
			CreateBreakPiece(owner, piece, position, angles, velocity, params.angularVelocity, skin, params);
		if (created && piece.burstScale != 0.0f)
		{
			Vector direction = position - params.origin;
			if (direction == Vector(0, 0, 0))
				direction = created->WorldSpaceCenter() - params.origin;
			NormalizeVector(direction);
			created->ApplyAbsVelocityImpulse(direction * piece.burstScale);
		}
	}
	if (list.empty() && propData && propData->GetBreakableModel() != STRING_NONE &&
		propData->GetBreakableCount() != 0)
		CreateChunks(entity, propData, cap, params);
}
