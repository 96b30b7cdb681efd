// Physics setup both libraries share: the default object parameters, the
// surface properties a manifest lists, the solids of a model's collision key
// text, the objects made from models, boxes and spheres, the world's static
// objects and water, and the contact helpers.
#include "shared/physics/physics_setup.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/qstrings.h"
#include "physics_binding.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_saverestore.h"

namespace
{
const char kManifest[] = "scripts/surfaceproperties_manifest.txt";

// Returns -1 without asking the table when the name is null or empty or when there is no table.
int SurfaceIndex(const char* name)
{
	return name && name[0] && SharedSurfaceProps() ? SharedSurfaceProps()->GetSurfaceIndex(name) : -1;
}

// An index the collision key text gives that the set has no model for: nothing is made.
void OutsideCollisionModels(const char* block, int index, int count, const CSharedEntity* owner)
{
	const char* name = SharedModelName(owner);
	DevMsg("%s %d is outside the %d collision models of %s\n", block, index, count, name[0] ? name : "the world");
}

// Returns null when there is no model interface, so callers need only the one test of the result.
PhysModelCollide_t* ModelCollide(int modelIndex) { return modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr; }

// The single source of default values. g_PhysDefaultObjectParams is copied from it, and the solid
// parsing below starts from that copy, so a change here reaches every solid whose text leaves the
// key out.
objectparams_t MakeDefaultParams()
{
	objectparams_t params;
	params.massCenterOverride = nullptr;
	params.mass = 1.0f;
	params.inertia = 1.0f;
	params.damping = 0.1f;
	params.rotdamping = 0.1f;
	params.rotInertiaLimit = 0.05f;
	params.pName = "DEFAULT";
	params.pGameData = nullptr;
	params.volume = 0.0f;
	params.dragCoefficient = 1.0f;
	params.enableCollisions = true;
	return params;
}

// Reads the whole file as text; false when it cannot be opened.
bool ReadText(IFileSystem* fileSystem, const char* path, std::string& text)
{
	FileRef file = fileSystem ? fileSystem->Open(path, "rb", "GAME") : nullptr;
	if (!file)
		return false;
	text.assign(fileSystem->Size(file), '\0');
	int got = fileSystem->Read(text.data(), static_cast<int>(text.size()), file);
	fileSystem->Close(file);
	// Cuts the text to what was really read: 90 bytes got from a file of 100 leave 90 characters.
	// A failed read leaves an empty text and still returns true, as only a failed open counts as
	// failure.
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	return true;
}
// Keys the override text may set that the parser reads itself; nothing else.
class CSkipKeys final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void*, const char*, const char*) override {}
	// Has to stay empty. PhysSolidOverride parses into a solid that is already filled, and setting
	// defaults here would wipe the values the override does not name.
	void SetDefaults(void*) override {}
};
CSkipKeys g_SkipKeys;

// A solid index from collision key text that the model's set has no model for.
void ReportOutsideModels(int index, int count, int modelIndex)
{
	const char* name = modelinfo ? modelinfo->GetModelName(modelinfo->GetModel(modelIndex)) : nullptr;
	DevMsg("solid %d is outside the %d collision models of %s\n", index, count, name ? name : "(no model)");
}

// Returns 0 when there is no model interface, which fails the comparison with 1 in the creation
// functions.
int ModelType(int modelIndex)
{
	return modelinfo ? modelinfo->GetModelType(modelinfo->GetModel(modelIndex)) : 0;
}

} // namespace

const objectparams_t g_PhysDefaultObjectParams = MakeDefaultParams();
CSolidSetDefaults g_SolidSetDefaults;

void CSolidSetDefaults::ParseKeyValue(void*, const char* key, const char* value)
{
	// The key is matched without regard to case and the value is read as decimal: "16" gives 16,
	// while "0x10" stops at the x and gives 0.
	if (key && !strcasecmp(key, "contents"))
		m_contentsMask = static_cast<unsigned int>(strtoul(value, nullptr, 10));
}

void CSolidSetDefaults::SetDefaults(void* data)
{
	static_cast<solid_t*>(data)->params = g_PhysDefaultObjectParams;
	// Puts the mask back, so that a solid without a contents key does not take over the value of
	// the solid parsed before it.
	m_contentsMask = 1;
}

// Files are parsed in the order the manifest lists them. An entry with another key is warned about
// and passed over, but a file that cannot be opened ends the loading, and what was parsed before
// it stays in the table.
void surfaceprops::Init(IPhysicsSurfaceTable* props, IFileSystem* fileSystem)
{
	KeyValues* manifest = new KeyValues(kManifest);
	if (!manifest || !manifest->LoadFromFile(fileSystem, kManifest, "GAME"))
	{
		if (manifest)
			manifest->deleteThis();
		Error("Unable to load manifest file '%s'\n", kManifest);
		return;
	}
	for (KeyValues* key = manifest->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		if (strcasecmp(key->GetNameString(), "file") != 0)
		{
			Warning("surfaceprops::Init:  Manifest '%s' with bogus file type '%s', expecting 'file'\n", kManifest,
					key->GetNameString());
			continue;
		}
		// A copy, because the message below still needs the path after the manifest and its
		// strings are deleted.
		const std::string path = key->GetString();
		std::string text;
		if (!ReadText(fileSystem, path.c_str(), text))
		{
			manifest->deleteThis();
			Error("Unable to load surface prop file '%s' (referenced by manifest file '%s')\n", path.c_str(), kManifest);
			return;
		}
		props->ParseSurfaceData(path.c_str(), text.c_str());
	}
	manifest->deleteThis();
}

// Takes the first solid block when solidIndex is negative, otherwise the block whose own index
// matches. When none matches it returns false, yet solid then holds the defaults with the entity
// and name filled in. Without a collision set or collision interface solid is left untouched.
bool PhysModelParseSolidByIndex(solid_t& solid, CSharedEntity* entity, PhysModelCollide_t* collide, int solidIndex)
{
	if (!collide || !SharedPhysicsCollision())
		return false;
	solid = solid_t();
	solid.params = g_PhysDefaultObjectParams;
	bool found = false;
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(collide->pKeyValues);
	while (!parser->Finished())
	{
		if (strcasecmp(parser->GetCurrentBlockName(), "solid") != 0)
		{
			parser->SkipBlock();
			continue;
		}
		// A fresh block for each solid keeps the keys of a passed-over one out of the result.
		// Looking for index 2 after blocks 0 and 1, nothing of those two is carried along.
		solid_t block;
		block.params = g_PhysDefaultObjectParams;
		parser->ParseSolid(&block, &g_SolidSetDefaults);
		if (solidIndex < 0 || block.index == solidIndex)
		{
			solid = block;
			found = true;
			// Leaves the loop and not the function, since the parser still has to be destroyed
			// below.
			break;
		}
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
	// Set after the parsing, so these three hold whatever the key text said.
	solid.params.enableCollisions = true;
	solid.params.pGameData = entity;
	solid.params.pName = SharedModelName(entity);
	return found;
}

bool PhysModelParseSolidByIndex(solid_t& solid, CSharedEntity* entity, int modelIndex, int solidIndex)
{
	return PhysModelParseSolidByIndex(solid, entity, ModelCollide(modelIndex), solidIndex);
}

bool PhysModelParseSolid(solid_t& solid, CSharedEntity* entity, int modelIndex)
{
	return PhysModelParseSolidByIndex(solid, entity, modelIndex, -1);
}

// Replaces only mass, inertia and surface. The rest keeps the shared defaults, such as a damping
// of 0.1. PhysModelCreateCustom falls back on this when it is given no solid.
void PhysGetDefaultSolid(solid_t& solid)
{
	solid = solid_t();
	solid.params = g_PhysDefaultObjectParams;
	solid.params.mass = 85.0f;
	solid.params.inertia = 1.0e24f;
	Q_strncpy(solid.surfaceprop, "default", sizeof(solid.surfaceprop));
}

// Makes piece 0 the world object first, then walks the key text for further solids, water and the
// material table. The text is read even when no world object was made, so the result may be null
// although static pieces exist.
IPhysicsObject* PhysCreateWorld_Shared(CSharedEntity* world, PhysModelCollide_t* worldCollide,
									   const objectparams_t& defaultParams)
{
	if (!SharedPhysicsEnvironment() || !worldCollide)
		return nullptr;
	int surface = SurfaceIndex("default");
	objectparams_t params = defaultParams;
	params.pGameData = world;
	params.pName = "world";
	// A collision set without pieces has no first one to make the world from.
	IPhysicsObject* worldObject = worldCollide->solidCount < 1
									  ? nullptr
									  : SharedPhysicsEnvironment()->CreatePolyObjectStatic(
											worldCollide->solids[0], surface, Vector(), QAngle(), &params);
	// The flag is added to those already set, so the flags the engine gave the object remain.
	if (worldObject)
		worldObject->SetCallbackFlags(worldObject->GetCallbackFlags() | CALLBACK_NEVER_DELETED);

	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(worldCollide->pKeyValues);
	while (!parser->Finished())
	{
		const char* block = parser->GetCurrentBlockName();
		if (!strcasecmp(block, "solid") || !strcasecmp(block, "staticsolid"))
		{
			solid_t solid;
			parser->ParseSolid(&solid, &g_SolidSetDefaults);
			solid.params.enableCollisions = true;
			solid.params.pGameData = world;
			solid.params.pName = "world";
			// The index comes from the key text and must be checked before it selects a piece.
			// With 3 pieces, 0 to 2 are used and 3 is only reported.
			if (solid.index < 0 || solid.index >= worldCollide->solidCount)
				OutsideCollisionModels("solid", solid.index, worldCollide->solidCount, world);
			else if (IPhysicsObject* object = SharedPhysicsEnvironment()->CreatePolyObjectStatic(
						 worldCollide->solids[solid.index], surface, Vector(), QAngle(), &solid.params))
			{
				object->SetCallbackFlags(object->GetCallbackFlags() | CALLBACK_NEVER_DELETED);
				// The mask belongs to the solid parsed last, so it has to be read before the next
				// ParseSolid call changes it.
				object->SetContents(g_SolidSetDefaults.GetContentsMask());
				// Applies only while there is no world object and the library in use asks for it.
				// Later solids then leave the chosen one in place.
				if (!worldObject && SharedWorldFallsBackToFirstSolid())
					worldObject = object;
			}
		}
		else if (!strcasecmp(block, "fluid"))
		{
			PhysFluid_t fluid;
			parser->ParseFluid(&fluid, nullptr);
			// An index of 0 or less names no fluid and is passed over in silence.
			if (fluid.index >= worldCollide->solidCount)
				OutsideCollisionModels("fluid", fluid.index, worldCollide->solidCount, world);
			// With 4 pieces, indices 1 to 3 make water, 0 makes none, and 4 was reported just
			// above.
			if (fluid.index > 0 && fluid.index < worldCollide->solidCount)
			{
				// Two sets of parameters are in play: these make the static body of the water,
				// while fluid.params sets up the controller that works on that body. Both carry
				// the world as their game data.
				objectparams_t fluidParams = defaultParams;
				fluidParams.enableCollisions = true;
				fluidParams.pName = "fluid";
				fluidParams.pGameData = world;
				fluid.params.pGameData = world;
				IPhysicsObject* water = SharedPhysicsEnvironment()->CreatePolyObjectStatic(
					worldCollide->solids[fluid.index], SurfaceIndex(fluid.surfaceprop), Vector(), QAngle(), &fluidParams);
				if (water)
				{
					water->SetCallbackFlags(water->GetCallbackFlags() | CALLBACK_NEVER_DELETED);
					SharedPhysicsEnvironment()->CreateFluidController(water, &fluid.params);
				}
			}
		}
		else if (!strcasecmp(block, "materialtable"))
		{
			// Entries the text does not set stay 0. The array size and the count passed below must
			// be changed together.
			int table[128] = {};
			parser->ParseSurfaceTable(table, nullptr);
			SharedSurfaceProps()->SetWorldMaterialIndexTable(table, 128);
		}
		else
		{
			// An unknown block has to be stepped over, because the loop moves on only when a
			// parser call consumes the block.
			parser->SkipBlock();
		}
	}
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
	return worldObject;
}

// Makes a movable object from one solid of the model. A caller that passes its own solid decides
// index, surface and parameters; with null, the first solid block of the key text is used. It
// returns null when the model has no collision pieces or the engine makes no object.
IPhysicsObject* PhysModelCreate(CSharedEntity* entity, int modelIndex, const Vector& origin, const QAngle& angles,
								solid_t* solid)
{
	PhysModelCollide_t* collide = ModelCollide(modelIndex);
	if (!SharedPhysicsEnvironment() || !collide || collide->solidCount < 1)
		return nullptr;
	solid_t parsed;
	if (!solid)
	{
		if (!PhysModelParseSolidByIndex(parsed, entity, collide, -1))
			return nullptr;
		solid = &parsed;
	}
	// Needed for a caller's solid as much as for a parsed one, since the index selects directly
	// from the set.
	if (solid->index < 0 || solid->index >= collide->solidCount)
	{
		ReportOutsideModels(solid->index, collide->solidCount, modelIndex);
		return nullptr;
	}
	int surface = SurfaceIndex(solid->surfaceprop);
	IPhysicsObject* object =
		SharedPhysicsEnvironment()->CreatePolyObject(collide->solids[solid->index], surface, origin, angles, &solid->params);
	if (!object)
		return nullptr;
	if (ModelType(modelIndex) == 1 && modelinfo)
	{
		unsigned int contents = static_cast<unsigned int>(modelinfo->GetModelContents(modelIndex));
		// Contents with any of these bits also get bit 1: 0x20 becomes 0x21, while 0x8 stays as it
		// is.
		if (contents & 0x4030)
			contents |= 1;
		if (contents && contents != object->GetContents())
		{
			object->SetContents(contents);
			// Runs after the contents have changed, so that the filter is decided again with the
			// new value. Contents of zero, or equal to the object's own, skip both calls.
			object->RecheckCollisionFilter();
		}
	}
	// Lets DescribeModel find the model name when the object is saved.
	g_pPhysSaveRestoreManager->AssociateModel(object, modelIndex);
	return object;
}

IPhysicsObject* PhysModelCreateUnmoveable(CSharedEntity* entity, int modelIndex, const Vector& origin,
										  const QAngle& angles)
{
	PhysModelCollide_t* collide = ModelCollide(modelIndex);
	if (!SharedPhysicsEnvironment() || !collide || collide->solidCount < 1)
		return nullptr;
	solid_t solid;
	if (!PhysModelParseSolidByIndex(solid, entity, collide, -1))
		return nullptr;
	// The piece may differ from the index in the text, since the library in use maps one to the
	// other. The range check therefore looks at the mapped number.
	const int piece = SharedStaticModelPiece(solid.index);
	if (piece < 0 || piece >= collide->solidCount)
	{
		ReportOutsideModels(piece, collide->solidCount, modelIndex);
		return nullptr;
	}
	IPhysicsObject* object = SharedPhysicsEnvironment()->CreatePolyObjectStatic(
		collide->solids[piece], SurfaceIndex(solid.surfaceprop), origin, angles, &solid.params);
	if (!object)
		return nullptr;
	if (ModelType(modelIndex) == 1 && modelinfo)
	{
		// Unlike in PhysModelCreate, the contents are applied as they are, without an added bit 1,
		// and the filter is rechecked only where the library in use asks for it.
		unsigned int contents = static_cast<unsigned int>(modelinfo->GetModelContents(modelIndex));
		if (contents && contents != object->GetContents())
		{
			object->SetContents(contents);
			if (SharedStaticContentsRecheckFilter())
				object->RecheckCollisionFilter();
		}
	}
	g_pPhysSaveRestoreManager->AssociateModel(object, modelIndex);
	return object;
}

// Writes the entity and the name into the solid it is given, so a caller that reuses its solid
// finds both changed. With no solid, a local one with the defaults is used.
IPhysicsObject* PhysModelCreateCustom(CSharedEntity* entity, const PhysicsShape* collide, const Vector& origin,
									  const QAngle& angles, const char* name, bool isStatic, solid_t* solid)
{
	if (!SharedPhysicsEnvironment() || !collide)
		return nullptr;
	solid_t defaults;
	if (!solid)
	{
		PhysGetDefaultSolid(defaults);
		solid = &defaults;
	}
	solid->params.pGameData = entity;
	solid->params.pName = name;
	int surface = SurfaceIndex(solid->surfaceprop);
	IPhysicsObject* object = isStatic ? SharedPhysicsEnvironment()->CreatePolyObjectStatic(collide, surface, origin, angles, &solid->params)
									  : SharedPhysicsEnvironment()->CreatePolyObject(collide, surface, origin, angles, &solid->params);
	// The shape is remembered by address. A save can describe the object as a box only if
	// PhysCreateBbox made that shape; one from elsewhere has no noted box. The const is cast away
	// because the manager's interface takes a plain pointer.
	if (object)
		g_pPhysSaveRestoreManager->AssociateModel(object, const_cast<PhysicsShape*>(collide));
	return object;
}

namespace
{
IPhysicsObject* CreateBoxObject(CSharedEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								const QAngle& angles, bool isStatic)
{
	solid_t solid;
	PhysGetDefaultSolid(solid);
	const model_t* model = entity && modelinfo ? modelinfo->GetModel(entity->GetModelIndex()) : nullptr;
	// A studio model names its own surface; anything else is flesh.
	const char* surface = "flesh";
	if (model && modelinfo->GetModelType(model) == 3)
	{
		const char* own = StudioHeader_SurfaceProp(modelinfo->GetStudiomodel(model));
		surface = own ? own : "";
	}
	Q_strncpy(solid.surfaceprop, surface, sizeof(solid.surfaceprop));
	Vector size = maxs - mins;
	// The volume follows from the corners: mins (-16, -16, 0) and maxs (16, 16, 72) give 32 * 32 *
	// 72 = 73728. A corner pair in the wrong order on one axis would make it negative.
	solid.params.volume = size.x * size.y * size.z;
	PhysicsShape* collide = PhysCreateBbox(mins, maxs);
	if (!collide)
		return nullptr;
	return PhysModelCreateCustom(entity, collide, origin, angles, SharedModelName(entity), isStatic, &solid);
}
} // namespace

IPhysicsObject* PhysModelCreateBox(CSharedEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   bool isStatic)
{
	return CreateBoxObject(entity, mins, maxs, origin, QAngle(0, 0, 0), isStatic);
}

IPhysicsObject* PhysModelCreateOBB(CSharedEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   const QAngle& angles, bool isStatic)
{
	return CreateBoxObject(entity, mins, maxs, origin, angles, isStatic);
}

IPhysicsObject* PhysSphereCreate(CSharedEntity* entity, float radius, const Vector& origin, solid_t& solid)
{
	return PhysSphereCreate(entity, radius, origin, QAngle(0, 0, 0), solid);
}

// Makes no model association, because a save reads the radius from the object itself. The caller's
// solid has its game data overwritten.
IPhysicsObject* PhysSphereCreate(CSharedEntity* entity, float radius, const Vector& origin, const QAngle& angles,
								 solid_t& solid)
{
	if (!SharedPhysicsEnvironment())
		return nullptr;
	solid.params.pGameData = entity;
	return SharedPhysicsEnvironment()->CreateSphereObject(radius, SurfaceIndex(solid.surfaceprop), origin, angles,
														  &solid.params, false);
}

PhysicsShape* PhysCreateBbox(const Vector& mins, const Vector& maxs)
{
	PhysicsShape* collide = SharedPhysicsCollision() ? SharedPhysicsCollision()->BBoxToCollide(mins, maxs) : nullptr;
	// Every box has to be made through here to be saved as a box. The note is what links the shape
	// to its corners.
	g_pPhysSaveRestoreManager->NoteBBox(mins, maxs, collide);
	return collide;
}

// The object leaves all bookkeeping before the engine destroys it, since the maps and the pair
// hash are keyed by its address. The caller's own pointer is not cleared.
void PhysDestroyObject(IPhysicsObject* object, CSharedEntity* entity)
{
	if (!object)
		return;
	g_pPhysSaveRestoreManager->ForgetModel(object);
	object->SetGameData(nullptr);
	// The pair hash must not keep pointers to what is going away.
	if (SharedPairHash())
	{
		SharedPairHash()->RemoveAllPairsForObject(object);
		// The entity's own pairs go only when the entity is going away too. One that merely loses
		// an object keeps them.
		if (entity && entity->IsMarkedForDeletion())
			SharedPairHash()->RemoveAllPairsForObject(entity);
	}
	if (SharedPhysicsEnvironment())
		SharedPhysicsEnvironment()->DestroyObject(object);
}

// Turns a comma list into a solid block and parses it over the existing values:
// mass,50,damping,0.2 becomes solid { "mass" "50" "damping" "0.2" }. Keys not named keep what the
// solid already had.
void PhysSolidOverride(solid_t& solid, const char* overrideText)
{
	if (!overrideText || !SharedPhysicsCollision())
		return;
	constexpr size_t kMaxText = 4095;
	constexpr size_t kMaxToken = 255;
	std::string text = "solid { ";
	const char* cursor = overrideText;
	while (*cursor)
	{
		const char* comma = std::strchr(cursor, ',');
		size_t length = comma ? static_cast<size_t>(comma - cursor) : std::strlen(cursor);
		// An empty item ends the list, so in mass,50,,damping,1 only the mass is taken.
		if (length == 0)
			break;
		std::string token(cursor, length < kMaxToken ? length : kMaxToken);
		// A quote would end the token early: the parser's text has no escapes.
		for (char& c : token)
			if (c == '"')
				c = '\'';
		std::string piece = "\"" + token + "\" ";
		// The extra 1 keeps room for the closing brace, so the text never exceeds the limit. A
		// piece that does not fit is dropped whole, together with everything after it.
		if (text.size() + piece.size() + 1 > kMaxText)
			break;
		text += piece;
		if (!comma)
			break;
		cursor = comma + 1;
	}
	text += "}";
	// Kept aside and put back after the parsing, so that the override text cannot change it.
	bool enableCollisions = solid.params.enableCollisions;
	IPhysicsKeyParser* parser = SharedPhysicsCollision()->VPhysicsKeyParserCreate(text.c_str());
	parser->ParseSolid(&solid, &g_SkipKeys);
	SharedPhysicsCollision()->VPhysicsKeyParserDestroy(parser);
	solid.params.enableCollisions = enableCollisions;
}

// Takes out of the velocity what presses into each touched surface. With velocity (100, 0, -50)
// and normal (0, 0, -1), the part going in is 50 and (100, 0, 0) remains. Movable objects of at
// most minMass are ignored as obstacles.
void PhysComputeSlideDirection(IPhysicsObject* object, const Vector& velocity, const Vector& angularVelocity,
							   Vector* outVelocity, Vector* outAngularVelocity, float minMass)
{
	// The work is done on copies and written out at the end, so an output may be the same variable
	// as its input.
	Vector v = velocity, w = angularVelocity;
	IPhysicsContactWalk* snapshot = object ? object->CreateFrictionSnapshot() : nullptr;
	for (; snapshot && snapshot->IsValid(); snapshot->NextFrictionData())
	{
		IPhysicsObject* other = snapshot->GetObject(1);
		if (other && other->IsMoveable() && other->GetMass() <= minMass)
			continue;
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		// Keeps only the spin about the normal: (1, 2, 3) against (0, 0, -1) becomes (0, 0, 3). A
		// second contact with a different normal reduces it further.
		if (outAngularVelocity)
			w = normal * DotProduct(w, normal);
		float into = DotProduct(v, normal);
		if (into > 0.0f)
			v -= normal * into;
	}
	// Each snapshot has to be given back to the object that made it. A null object never has one,
	// so the call is reached only with a valid object.
	if (snapshot)
		object->DestroyFrictionSnapshot(snapshot);
	if (outVelocity)
		*outVelocity = v;
	if (outAngularVelocity)
		*outAngularVelocity = w;
}

bool PhysHasContactWithOtherInDirection(IPhysicsObject* object, const Vector& direction)
{
	bool found = false;
	IPhysicsContactWalk* snapshot = object ? object->CreateFrictionSnapshot() : nullptr;
	for (; snapshot && snapshot->IsValid() && !found; snapshot->NextFrictionData())
	{
		IPhysicsObject* other = snapshot->GetObject(1);
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		// Objects with the same game data count as the object's own parts and are passed over.
		// Only the sign of the product matters, so direction need not have unit length, and a
		// contact exactly at right angles does not count.
		found = other && other->GetGameData() != object->GetGameData() && DotProduct(normal, direction) > 0.0f;
	}
	if (snapshot)
		object->DestroyFrictionSnapshot(snapshot);
	return found;
}

void PhysForceClearVelocity(IPhysicsObject* object)
{
	if (!object)
		return;
	Vector zero;
	object->SetVelocity(&zero, &zero);
	IPhysicsContactWalk* snapshot = object->CreateFrictionSnapshot();
	for (; snapshot && snapshot->IsValid(); snapshot->NextFrictionData())
	{
		// Zeroing the velocity does not touch what the contacts hold, so each one's friction force
		// is cleared before its friction is worked out anew.
		snapshot->ClearFrictionForce();
		snapshot->RecomputeFriction();
	}
	if (snapshot)
		object->DestroyFrictionSnapshot(snapshot);
}

namespace
{
class CPhysicsGameTrace final : public IPhysicsGameTrace
{
public:
	void VehicleTraceRay(const Ray& ray, void* vehicle, TraceResult* trace) override
	{
		Trace(ray, vehicle, 0x0200400B, trace);
	}
	void VehicleTraceRayWithWater(const Ray& ray, void* vehicle, TraceResult* trace) override
	{
		// The same mask as for the plain ray with the bits 0x30 added.
		Trace(ray, vehicle, 0x0200403B, trace);
	}
	bool VehiclePointInWater(const Vector& point) override
	{
		// Any one of the bits is enough. Without the trace interface the point counts as dry.
		return enginetrace && (enginetrace->GetPointContents(point, nullptr) & 0x4030) != 0;
	}

private:
	// The vehicle pointer is taken as a CSharedEntity, so the game data given to the engine must
	// be exactly that type. Without a trace interface the result is left as the caller set it.
	static void Trace(const Ray& ray, void* vehicle, unsigned int mask, TraceResult* trace)
	{
		if (!enginetrace || !trace)
			return;
		// The vehicle's own body never stops its wheels' rays.
		CTraceFilterSimple filter(static_cast<CSharedEntity*>(vehicle), 0);
		enginetrace->TraceRay(ray, mask, &filter, trace);
	}
};
CPhysicsGameTrace g_PhysGameTrace;
} // namespace

// Hands out the one static instance, which callers must not delete.
IPhysicsGameTrace* PhysGetGameTrace() { return &g_PhysGameTrace; }
