#pragma once
// Prop data: a model prop's gameplay numbers from the model's key text and the
// shared sections of "scripts/propdata.txt", and the pieces a model breaks into.
#include <vector>

#include "brodel1/math/vector.h"
#include "physics_types_binding.h"
#include "shared/entity/string_t.h"
#include "shared/entry/gamesystem.h"

class IPhysicsObject;
class KeyValues;

// What applying prop data answered.
enum
{
	PROPDATA_OK = 0,
	PROPDATA_OK_ALLOW_STATIC = 1,
	PROPDATA_NONE = 2,
	PROPDATA_BAD = 3,
};

// Bits of a prop's interaction mask, from its model's key text.
enum propdata_interactions_t
{
	PROPINT_STICK_TO_WORLD = 0,
	PROPINT_BREAK_ON_FIRST_IMPACT,
	PROPINT_PAINTSPLAT_ON_FIRST_IMPACT,
	PROPINT_IMPALE_ON_FIRST_IMPACT,
	PROPINT_LAUNCH_SPIN_NONE,
	PROPINT_LAUNCH_SPIN_Z,
	PROPINT_EXPLODE_FIRE_ON_BREAK,
	PROPINT_NO_PHYSGUN_DAMAGE,
	PROPINT_FLAMMABLE,
	PROPINT_EXPLOSIVE_RESIST,
	PROPINT_IGNITE_AT_HALF_HEALTH,
	PROPINT_COUNT
};

// What prop data writes into an entity.
class IBreakableWithPropData
{
public:
	virtual void SetDmgModBullet(float value) = 0;
	virtual void SetDmgModClub(float value) = 0;
	virtual void SetDmgModExplosive(float value) = 0;
	virtual float GetDmgModBullet() = 0;
	virtual float GetDmgModClub() = 0;
	virtual float GetDmgModExplosive() = 0;
	virtual void SetExplosiveRadius(float radius) = 0;
	virtual void SetExplosiveDamage(float damage) = 0;
	virtual float GetExplosiveRadius() = 0;
	virtual float GetExplosiveDamage() = 0;
	virtual void SetPhysicsDamageTable(string_t table) = 0;
	virtual string_t GetPhysicsDamageTable() = 0;
	virtual void SetBreakableModel(string_t model) = 0;
	virtual string_t GetBreakableModel() = 0;
	virtual void SetBreakableSkin(int skin) = 0;
	virtual int GetBreakableSkin() = 0;
	virtual void SetBreakableCount(int count) = 0;
	virtual int GetBreakableCount() = 0;
	virtual void SetMaxBreakableSize(int size) = 0;
	virtual int GetMaxBreakableSize() = 0;
	virtual void SetBlockLOSFromPropData(bool blocks) = 0;
	virtual void SetWalkableFromPropData(bool walkable) = 0;
	virtual void AddInteraction(int interaction) = 0;
	virtual bool HasInteraction(int interaction) = 0;
	virtual void SetPhysicsMode(int mode) = 0;
	virtual int GetPhysicsMode() = 0;
	virtual void SetBasePropData(string_t base) = 0;
	virtual string_t GetBasePropData() = 0;

protected:
	~IBreakableWithPropData() = default;
};

// The plain stored answers of the interface, for a class that keeps them in fields of
// these names (m_flDmgMod..., m_explodeRadius, m_explodeDamage, m_isz..., m_iBreakable...,
// m_iMaxBreakableSize); each expands inside the class body.
#define QV_PROP_DATA_DAMAGE_MODIFIERS                                                                              \
	void SetDmgModBullet(float value) override { m_flDmgModBullet = value; }                                      \
	void SetDmgModClub(float value) override { m_flDmgModClub = value; }                                          \
	void SetDmgModExplosive(float value) override { m_flDmgModExplosive = value; }                                \
	float GetDmgModBullet() override { return m_flDmgModBullet; }                                                 \
	float GetDmgModClub() override { return m_flDmgModClub; }                                                     \
	float GetDmgModExplosive() override { return m_flDmgModExplosive; }
#define QV_PROP_DATA_EXPLOSION                                                                                     \
	void SetExplosiveRadius(float radius) override { m_explodeRadius = radius; }                                  \
	void SetExplosiveDamage(float damage) override { m_explodeDamage = damage; }                                  \
	float GetExplosiveRadius() override { return m_explodeRadius; }                                               \
	float GetExplosiveDamage() override { return m_explodeDamage; }
#define QV_PROP_DATA_BREAK_PIECES                                                                                  \
	void SetPhysicsDamageTable(string_t table) override { m_iszPhysicsDamageTableName = table; }                  \
	string_t GetPhysicsDamageTable() override { return m_iszPhysicsDamageTableName; }                             \
	void SetBreakableModel(string_t model) override { m_iszBreakableModel = model; }                              \
	string_t GetBreakableModel() override { return m_iszBreakableModel; }                                         \
	void SetBreakableSkin(int skin) override { m_iBreakableSkin = skin; }                                         \
	int GetBreakableSkin() override { return m_iBreakableSkin; }                                                  \
	void SetBreakableCount(int count) override { m_iBreakableCount = count; }                                     \
	int GetBreakableCount() override { return m_iBreakableCount; }                                                \
	void SetMaxBreakableSize(int size) override { m_iMaxBreakableSize = size; }                                   \
	int GetMaxBreakableSize() override { return m_iMaxBreakableSize; }                                           \
	void SetBasePropData(string_t base) override { m_iszBasePropData = base; }                                    \
	string_t GetBasePropData() override { return m_iszBasePropData; }

// Physics modes of a multiplayer prop.
enum
{
	PHYSICS_MULTIPLAYER_AUTODETECT = 0,
	PHYSICS_MULTIPLAYER_SOLID = 1,
	PHYSICS_MULTIPLAYER_NON_SOLID = 2,
	PHYSICS_MULTIPLAYER_CLIENTSIDE = 3,
};

// One piece a model breaks into. Field order and sizes are fixed.
struct breakpiece_t
{
	Vector offset;
	char modelName[512] = {};
	char placementName[512] = {};
	float fadeTime = 20.0f;
	float fadeMinDist = 0.0f;
	float fadeMaxDist = 0.0f;
	float health = 1.0f;
	float burstScale = 0.0f;
	int collisionGroup = 0;
	bool isRagdoll = false;
	bool placementIsBone = false;
};

struct breakpieceparams_t
{
	breakpieceparams_t(const Vector& origin, const QAngle& angles, const Vector& velocity,
						  const Vector& angularVelocity)
		: origin(origin), angles(angles), velocity(velocity), angularVelocity(angularVelocity)
	{
	}
	const Vector& origin;
	const QAngle& angles;
	const Vector& velocity;
	const Vector& angularVelocity;
	float impactEnergyScale = 0.0f;
	float defaultBurstScale = 0.0f;
	int defaultCollisionGroup = 0;
};

// A breakable chunk group: its name and the models a chunk of it may take.
struct propdata_chunkgroup_t
{
	string_t name;
	std::vector<string_t> models;
};

// Loads "scripts/propdata.txt" at every level start and applies prop data.
// The prop-type script and its chunk sets, loaded again at each level's start.
class CPropData final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override;
	void Shutdown() override;
	// Reads "scripts/propdata.txt" again, the earlier tree freed first.
	void LoadPropDataFile();
	bool IsLoaded() const { return m_loaded; }
	// A loaded text's top-level blocks are a chain of peers, so whether the interactions are looked
	// up among them (a model's whole tree) or inside the root (a base section) is said apart.
	int ApplyPropDataSection(CSharedEntity* entity, KeyValues* section, KeyValues* interactionRoot,
							 bool interactionsAtTop);
	int ApplyPropDataBase(CSharedEntity* entity, const char* baseName);
	// A model of the first chunk group whose name starts with groupName; none when there is none.
	string_t PickChunkModel(const char* groupName, int maxSize);

private:
	KeyValues* m_tree = nullptr;
	bool m_loaded = false;
	int m_depth = 0; // of nested base sections being applied
	std::vector<propdata_chunkgroup_t> m_chunkGroups;
};
extern CPropData g_PropData;

// Applies the prop data of the entity's model; a PROPDATA_ value.
int LoadModelPropData(CSharedEntity* entity);
// "bowling ball" and the like, for a mass in kilograms.
const char* MassName(float mass);
// Small props live on the client alone (3); larger ones are non-solid (2) when light, else solid (1).
int ChooseMultiplayerPhysicsMode(const Vector& size, float mass);
// The axis a chunk of a box keeps at its middle (the smallest; ties go to the later axis), and the
// axis chunks are turned along (the largest; ties go to the later axis).
int PropSmallestAxis(const Vector& size);
int PropLargestAxis(const Vector& size);
// Turns a chunk so its two longest axes lie along the breaking entity's two longest.
void PropAlignChunk(CSharedEntity* chunk, CSharedEntity* entity);

// Appends the "break" blocks of the model's collision text, in order.
void BuildBreakPieceList(std::vector<breakpiece_t>& list, int modelIndex, float defaultBurstScale,
						 int defaultCollisionGroup);
// The pieces of one break, made by the library the breaking entity lives in; maxPieces -1 leaves
// the cap to "props_break_max_pieces".
void PropBreakableCreateAll(int modelIndex, IPhysicsObject* physics, const breakpieceparams_t& params,
							CSharedEntity* entity, int maxPieces, bool ignoreGibLimit);
