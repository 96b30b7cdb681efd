/*
 * Fills a breakable entity's damage, health, explosion and chunk settings from key text, and
 * answers which pieces a model breaks into, how a chunk is turned and how solid a prop is. At
 * level start the shared script is parsed into a tree kept in g_PropData, and its chunk groups are
 * copied into a list. LoadModelPropData then parses a model's own text and hands its section to
 * g_PropData, which applies the named base sections first and the section's own keys over them.
 * The level load has to come before this, since bases and chunk groups are looked up in what it
 * stored. Break pieces come separately, from the model's collision text.
 */
#include "shared/physics/props_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "physics_binding.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "shared/entry/gamesystem.h"

ConVar props_break_max_pieces("props_break_max_pieces", "-1", 0,
							  "Maximum prop breakable piece count (-1 = model default)");
ConVar sv_pushaway_clientside_size("sv_pushaway_clientside_size", "15", 0x2000, "Minimum size of pushback objects");

CPropData g_PropData;

namespace
{
const char kPropDataFile[] = "scripts/propdata.txt";
// Bases naming bases: deeper than this is a cycle.
constexpr int kMaxBaseDepth = 16;
struct Interaction
{
	const char* section;
	const char* key;
	const char* value;
};
// Row order must follow propdata_interactions_t, because the row's index is the bit passed to
// AddInteraction. A new enum value needs its row at the same place.
const Interaction kInteractions[PROPINT_COUNT] = {
	{"physgun_interactions", "onworldimpact", "stick"},  {"physgun_interactions", "onfirstimpact", "break"},
	{"physgun_interactions", "onfirstimpact", "paintsplat"},
	{"physgun_interactions", "onfirstimpact", "impale"}, {"physgun_interactions", "onlaunch", "spin_none"},
	{"physgun_interactions", "onlaunch", "spin_zaxis"},  {"physgun_interactions", "onbreak", "explode_fire"},
	{"physgun_interactions", "damage", "none"},          {"fire_interactions", "flammable", "yes"},
	{"fire_interactions", "explosive_resist", "yes"},    {"fire_interactions", "ignite", "halfhealth"},
};

// A top-level section of a key text tree: the root or one of its peers.
KeyValues* TopSection(KeyValues* tree, const char* name)
{
	for (KeyValues* section = tree; section; section = section->GetNextKey())
		if (!strcasecmp(section->GetNameString(), name))
			return section;
	return nullptr;
}

// Null when the entity is null or its class does not implement the interface, so callers test the
// result.
IBreakableWithPropData* PropDataOf(CSharedEntity* entity) { return dynamic_cast<IBreakableWithPropData*>(entity); }

// Fills one breakpiece_t from one "break" block. The same parser serves all blocks of a model, so
// its per-piece state has to be reset in SetDefaults.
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
		// Without this reset, a "debris" key in one block would stop "fadetime" from setting the
		// collision group in the next.
		m_debrisSeen = false;
	}

	void ParseKeyValue(void* data, const char* key, const char* value) override
	{
		breakpiece_t& piece = *static_cast<breakpiece_t*>(data);
		if (!strcasecmp(key, "model") || !strcasecmp(key, "ragdoll"))
		{
			SetModelName(piece, value);
			if (!strcasecmp(key, "ragdoll"))
				piece.isRagdoll = true;
		}
		else if (!strcasecmp(key, "offset"))
		{
			// Numbers missing from the text stay 0: "4 2" gives (4, 2, 0).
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
			// A fading piece goes to group 1 unless "debris" has already chosen. An explicit
			// "debris" wins in either order: with "debris" 0 and "fadetime" 10 the piece ends in
			// group 4 whichever comes first.
			if (!m_debrisSeen)
				piece.collisionGroup = 1;
		}
		else if (!strcasecmp(key, "debris"))
		{
			// Text that is not a number reads as 0 and so also gives group 4.
			piece.collisionGroup = atoi(value) <= 0 ? 4 : 1;
			m_debrisSeen = true;
		}
		else if (!strcasecmp(key, "placementbone") || !strcasecmp(key, "placementattachment"))
		{
			// Both keys write the same name field, so the later one in the block wins and also
			// decides the flag.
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
		// The length test comes first so that name + length - 4 cannot point before the buffer.
		// The comparison ignores case, so "X.MDL" gets no second extension.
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

void CPropData::LevelInitPreEntity()
{
	// Loading only appends groups, so the last level's are dropped here first.
	m_chunkGroups.clear();
	LoadPropDataFile();
}

void CPropData::LoadPropDataFile()
{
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
	// Without this section the loop does not run and the group list gains nothing, while the tree
	// still serves as a source of bases.
	KeyValues* breakables = m_tree->FindKey("BreakableModels");
	for (KeyValues* group = breakables ? breakables->GetFirstSubKey() : nullptr; group; group = group->GetNextKey())
	{
		propdata_chunkgroup_t chunks;
		chunks.name = PropDataPooledString(group->GetNameString());
		for (KeyValues* model = group->GetFirstSubKey(); model; model = model->GetNextKey())
		{
			chunks.models.push_back(PropDataPooledString(model->GetNameString()));
			PropDataPrecacheModel(model->GetNameString());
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

int CPropData::ApplyPropDataBase(CSharedEntity* entity, const char* baseName)
{
	// Shutdown frees the tree but leaves m_loaded set, so both are tested.
	if (!m_loaded || !m_tree)
		return PROPDATA_NONE;
	IBreakableWithPropData* propData = PropDataOf(entity);
	KeyValues* section = m_tree->FindKey(baseName);
	if (!propData || !section)
	{
		Warning("%s '%s' has a base specified as '%s', but there is no matching entry in propdata.txt.\n",
				entity->GetClassname(), SharedModelName(entity), baseName);
		return PROPDATA_BAD;
	}
	if (m_depth >= kMaxBaseDepth)
	{
		Warning("propdata.txt: section '%s' is reached through more than %d bases; a base names itself\n", baseName,
				kMaxBaseDepth);
		return PROPDATA_BAD;
	}
	// Set before the recursion and only when still empty, so the outermost name is kept: if A has
	// base B, the entity records A.
	if (propData->GetBasePropData() == STRING_NONE)
		propData->SetBasePropData(PropDataPooledString(baseName));
	// Counts the sections open on the call stack. It drops again after the call, so a long list of
	// props does not add up to the limit, only nesting does.
	++m_depth;
	int result = ApplyPropDataSection(entity, section, section, false);
	--m_depth;
	return result;
}

// Recurses through ApplyPropDataBase, then reads each key with the entity's current value as the
// default. A key the section lacks therefore keeps what the base set: a base with "dmg.club" 2
// leaves 2, unless this section names its own value.
int CPropData::ApplyPropDataSection(CSharedEntity* entity, KeyValues* section, KeyValues* interactionRoot,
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
		// A base that fails stops the work here, before this section's own keys are applied.
		if (baseResult != PROPDATA_OK && baseResult != PROPDATA_OK_ALLOW_STATIC)
			return baseResult;
	}
	// -1 stands for an absent key, so the entity's setter is called only when the text gives a
	// value.
	int blockLOS = section->GetInt("blockLOS", -1);
	if (blockLOS != -1)
		propData->SetBlockLOSFromPropData(blockLOS != 0);
	int walkable = section->GetInt("AIWalkable", -1);
	if (walkable != -1)
		propData->SetWalkableFromPropData(walkable != 0);
	const char* table = section->GetString("damage_table", STRING(propData->GetPhysicsDamageTable()));
	propData->SetPhysicsDamageTable(table[0] ? PropDataPooledString(table) : STRING_NONE);
	propData->SetPhysicsMode(section->GetInt("physicsmode", propData->GetPhysicsMode()));
	propData->SetDmgModBullet(section->GetFloat("dmg.bullets", propData->GetDmgModBullet()));
	propData->SetDmgModClub(section->GetFloat("dmg.club", propData->GetDmgModClub()));
	propData->SetDmgModExplosive(section->GetFloat("dmg.explosive", propData->GetDmgModExplosive()));
	const char* className = entity->GetClassname();
	// These two classes keep the health and explosion values they already have; the other keys
	// still apply to them.
	if (strcmp(className, "prop_physics_override") != 0 && strcmp(className, "prop_dynamic_override") != 0)
	{
		PropDataSetHealth(entity, section->GetInt("health", PropDataHealth(entity)));
		propData->SetExplosiveDamage(section->GetFloat("explosive_damage", propData->GetExplosiveDamage()));
		propData->SetExplosiveRadius(section->GetFloat("explosive_radius", propData->GetExplosiveRadius()));
	}
	const char* chunks = section->GetString("breakable_model", STRING(propData->GetBreakableModel()));
	propData->SetBreakableModel(chunks[0] ? PropDataPooledString(chunks) : STRING_NONE);
	propData->SetBreakableSkin(section->GetInt("breakable_skin", propData->GetBreakableSkin()));
	propData->SetBreakableCount(section->GetInt("breakable_count", propData->GetBreakableCount()));

	Vector size = PropDataBoxSize(entity);
	// Setting the thinnest side to 1 turns the volume into the area of the broadest face. A 64 x
	// 32 x 8 box gives 64 * 32 / 1024 = 2, and a 16-unit cube gives 0.
	size[PropSmallestAxis(size)] = 1.0f;
	propData->SetMaxBreakableSize(static_cast<int>(std::floor(size.x * size.y * size.z / 1024.0f)));

	for (int bit = 0; bit < PROPINT_COUNT; ++bit)
	{
		const Interaction& row = kInteractions[bit];
		KeyValues* interactions =
			interactionsAtTop ? TopSection(interactionRoot, row.section) : interactionRoot->FindKey(row.section);
		// Bits are only added here, so a section cannot take away an interaction its base gave.
		// One key holds one value, so a single section matches at most one of the three
		// "onfirstimpact" rows.
		if (interactions && !strcasecmp(interactions->GetString(row.key, ""), row.value))
			propData->AddInteraction(bit);
	}
	// Permission to be static carries up from the base; "allowstatic" 0 in the derived section
	// does not withdraw it.
	if (baseResult == PROPDATA_OK_ALLOW_STATIC || section->GetInt("allowstatic", 0))
		return PROPDATA_OK_ALLOW_STATIC;
	return PROPDATA_OK;
}

string_t CPropData::PickChunkModel(const char* groupName, int maxSize)
{
	if (!m_loaded || !groupName)
		return STRING_NONE;
	size_t length = strlen(groupName);
	for (const propdata_chunkgroup_t& group : m_chunkGroups)
	{
		// The match is on a case-sensitive prefix, and the first group in file order wins. An
		// empty groupName matches the first group.
		if (strncmp(STRING(group.name), groupName, length) != 0)
			continue;
		// An empty group has nothing to draw from.
		if (group.models.empty())
			return STRING_NONE;
		int last = static_cast<int>(group.models.size()) - 1;
		// maxSize caps the index, not the count: with 5 models and maxSize 2 the draw is from
		// indices 0 to 2, so groups should list models from small to large. -1 means no cap.
		if (maxSize != -1 && maxSize < last)
			last = maxSize;
		// Reached when maxSize is below -1, which would otherwise give a negative index.
		if (last < 0)
			return STRING_NONE;
		int index = enginerandom ? enginerandom->RandomInt(0, last) : 0;
		return group.models[static_cast<size_t>(index)];
	}
	return STRING_NONE;
}

int LoadModelPropData(CSharedEntity* entity)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(entity->GetModelIndex()) : nullptr;
	const char* text = model ? modelinfo->GetModelKeyValueText(model) : nullptr;
	if (!text || !text[0])
		return PROPDATA_NONE;
	// This tree lives only for the call, so the strings put into the entity go through
	// PropDataPooledString rather than pointing into it.
	KeyValues* tree = new KeyValues("");
	if (!tree)
		return PROPDATA_NONE;
	int result = PROPDATA_NONE;
	if (tree->LoadFromBuffer(SharedModelName(entity), text))
		if (KeyValues* section = TopSection(tree, "prop_data"))
			result = g_PropData.ApplyPropDataSection(entity, section, tree, true);
	tree->deleteThis();
	return result;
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
	// Rows must stay in ascending order, since the first limit above the mass wins. Limits are
	// exclusive: a mass of exactly 10 is a "dog", not a "bowling ball".
	for (const auto& row : kNames)
		if (mass < row.below)
			return row.name;
	return "really freaking heavy";
}

// --- break pieces ------------------------------------------------------------------------------------

void BuildBreakPieceList(std::vector<breakpiece_t>& list, int modelIndex, float defaultBurstScale,
						 int defaultCollisionGroup)
{
	PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr;
	IPhysicsShapes* physcollision = SharedPhysicsCollision();
	if (!collide || !physcollision)
		return;
	CBreakParser parser(defaultBurstScale, defaultCollisionGroup);
	IPhysicsKeyParser* keys = physcollision->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!keys->Finished())
	{
		if (!strcasecmp(keys->GetCurrentBlockName(), "break"))
		{
			// The piece is added before parsing so the parser writes straight into the list. The
			// pointer holds only until the next emplace_back, which may move the elements.
			list.emplace_back();
			keys->ParseCustom(&list.back(), &parser);
		}
		else
		{
			// Other blocks have to be consumed too, or the parser would never reach the end and
			// the loop would not finish.
			keys->SkipBlock();
		}
	}
	physcollision->VPhysicsKeyParserDestroy(keys);
}

int ChooseMultiplayerPhysicsMode(const Vector& size, float mass)
{
	// The setting is the side of a cube, compared by volume: 15 gives 3375, so a 10 x 10 x 30 prop
	// (3000) is client-side. A 20-unit cube (8000) is not, and its mass then decides, with exactly
	// 8 counting as solid.
	float limit = sv_pushaway_clientside_size.GetFloat();
	if (size.x * size.y * size.z < limit * limit * limit)
		return PHYSICS_MULTIPLAYER_CLIENTSIDE;
	return mass < 8.0f ? PHYSICS_MULTIPLAYER_NON_SOLID : PHYSICS_MULTIPLAYER_SOLID;
}

int PropSmallestAxis(const Vector& size)
{
	int axis = 0;
	// The <= moves ties to the later axis: (8, 8, 20) gives 1.
	for (int k = 1; k < 3; ++k)
		if (size[k] <= size[axis])
			axis = k;
	return axis;
}

int PropLargestAxis(const Vector& size)
{
	int axis = 0;
	for (int k = 1; k < 3; ++k)
		if (size[k] >= size[axis])
			axis = k;
	return axis;
}

// Turns the chunk so its longest axes lie along the breaking entity's.
void PropAlignChunk(CSharedEntity* chunk, CSharedEntity* entity)
{
	// Works on the matrix columns, which are the chunk's own axes in world space. Up to two
	// quarter turns are recorded first, then applied together.
	Matrix3x4 rotation;
	AnglesToMatrix(chunk->GetAbsAngles(), rotation);
	Vector parent = PropDataBoxSize(entity);
	Vector size = PropDataBoxSize(chunk);
	int pairs[2][2];
	int recorded = 0;
	int g = PropLargestAxis(parent), k = PropLargestAxis(size);
	if (g != k)
	{
		pairs[recorded][0] = g;
		pairs[recorded][1] = k;
		++recorded;
		// Carries the first turn over into the sizes, so the second search sees the chunk as
		// already turned. With parent (40, 10, 20) and chunk (5, 30, 10), g is 0 and k is 1; after
		// zeroing axis 0 the chunk is (0, 5, 10), both second axes are 2, and one turn is enough.
		size[k] = size[g];
	}
	parent[g] = 0.0f;
	size[g] = 0.0f;
	int m = PropLargestAxis(parent), u = PropLargestAxis(size);
	if (m != u)
	{
		pairs[recorded][0] = m;
		pairs[recorded][1] = u;
		++recorded;
	}
	// Each turn multiplies the matrix from the right, so the last one recorded has to be applied
	// first.
	for (int p = recorded - 1; p >= 0; --p)
	{
		int w = pairs[p][0], v = pairs[p][1];
		for (int row = 0; row < 3; ++row)
		{
			// Negating one of the swapped columns makes this a 90-degree turn. A bare swap would
			// mirror the axes, and the matrix would no longer be a rotation that angles can
			// express.
			float oldW = rotation[row][w];
			rotation[row][w] = rotation[row][v];
			rotation[row][v] = -oldW;
		}
	}
	QAngle angles;
	MatrixToAngles(rotation, angles);
	// The physics object gets the same angles as the entity, so the two do not disagree after the
	// turn; the origin is unchanged.
	if (IPhysicsObject* object = chunk->VPhysicsGetObject())
		object->SetPosition(chunk->GetAbsOrigin(), angles, true);
	chunk->SetAbsAngles(angles);
}
