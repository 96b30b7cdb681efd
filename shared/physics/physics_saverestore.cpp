// Save and restore of physics objects. Entities' physics fields queue their
// items while the entities are written; the block "Physics" then carries each
// item's engine state, tagged with its entity and field, and on load the items
// are made again and written back into the fields that were emptied.
#include "shared/physics/physics_saverestore.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "physics_binding.h"
#include "physics_save_binding.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/saverestoredata.h"
#include "saverestore_binding.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/physics/physics_setup.h"

// The block's own header and each item's header are saved as whole records.
struct PhysBlockHeader_t
{
	DATA_DECLARE_PLAIN()

	int32_t nSaved = 0;
	// The world object's token (64 bits, never followed) as two integers, low word first.
	int32_t pWorldObject[2] = {0, 0};
};
// WriteAll and ReadAll work from this table, so a member added to the struct must be listed here
// too or it stays out of the saved record.
DATA_BEGIN_PLAIN(PhysBlockHeader_t)
DATA_FIELD(nSaved, FIELD_INTEGER)
DATA_ARRAY(pWorldObject, FIELD_INTEGER, 2)
DATA_END()

struct PhysObjectHeader_t
{
	DATA_DECLARE_PLAIN()

	int32_t type = 0;
	// Together with fieldName this finds the queued field again on load, so the order of the
	// records need not match the order in which the fields were queued.
	CHandleBase hEntity;
	string_t fieldName;
	// Number of item blocks that follow the header. 0 means the owner does not save its physics,
	// and RestoreItem then reports the owner through PhysSaveOwnerNotRestored.
	int32_t nObjects = 0;
	// Set when the object was made from an indexed model. The name is saved and not the index,
	// because RecreateObject looks up the index again in the loading game. It takes precedence
	// over the box and the sphere.
	string_t modelName;
	// Corners of the box the object was made from. Both corners at zero mean that no box was
	// recorded, and the sphere radius is then looked at.
	struct
	{
		Vector mins, maxs;
	} bbox;
	struct
	{
		float radius = 0.0f;
	} sphere;
	// Which solid of the named model's collision set the object uses. It stays 0 when no solid
	// matches and has no meaning without modelName.
	int32_t iCollide = 0;
};
DATA_BEGIN_PLAIN(PhysObjectHeader_t)
DATA_FIELD(type, FIELD_INTEGER)
DATA_FIELD(hEntity, FIELD_EHANDLE)
DATA_FIELD(fieldName, FIELD_STRING)
DATA_FIELD(nObjects, FIELD_INTEGER)
DATA_FIELD(modelName, FIELD_STRING)
DATA_FIELD(bbox.mins, FIELD_VECTOR)
DATA_FIELD(bbox.maxs, FIELD_VECTOR)
DATA_FIELD(sphere.radius, FIELD_FLOAT)
DATA_FIELD(iCollide, FIELD_INTEGER)
DATA_END()

namespace
{
// ReadRestoreHeaders compares this for equality, so a block saved with another number has its
// items passed over. Raise it when the layout of either header changes.
constexpr int16_t kPhysicsBlockVersion = 5;
// The world object of the saving game travels as the token the physics records name it by; 0 for none.
constexpr uint64_t kNoWorldObject = 0;

// Each half goes through uint32_t before it is widened, because a negative low word would
// otherwise extend its sign over the high half. The words {-1, 2} give 0x2FFFFFFFF.
uint64_t WorldToken(const PhysBlockHeader_t& header)
{
	return static_cast<uint32_t>(header.pWorldObject[0]) |
		   (static_cast<uint64_t>(static_cast<uint32_t>(header.pWorldObject[1])) << 32);
}
// The inverse of WorldToken: 0x200000001 is stored as the words {1, 2}.
void SetWorldToken(PhysBlockHeader_t& header, uint64_t token)
{
	header.pWorldObject[0] = static_cast<int32_t>(static_cast<uint32_t>(token));
	header.pWorldObject[1] = static_cast<int32_t>(static_cast<uint32_t>(token >> 32));
}

struct BoxRecord
{
	Vector mins, maxs;
};

// One physics item of one entity's field: its header and the field (an array of item pointers).
struct QueuedPhysItem_t
{
	// The item holds the address of the entity's field, not a copy of its pointers. The address is
	// good only while the entity exists, so Save resolves the handle before it reads through it.
	PhysObjectHeader_t header;
	void** field = nullptr;
	int fieldCount = 0;
};

// Lets the physics engine write its state straight into the open save. The save is borrowed, so
// the stream must not outlive it.
class CSaveStream final : public IPhysicsSaveStream
{
public:
	explicit CSaveStream(ISave* save) : m_save(save) {}
	void WriteData(const void* data, int size) override { m_save->WriteData(static_cast<const char*>(data), size); }

private:
	ISave* m_save;
};

class CRestoreStream final : public IPhysicsRestoreStream
{
public:
	explicit CRestoreStream(IRestore* restore) : m_restore(restore) {}
	bool ReadData(void* data, int size) override
	{
		// A request for no bytes succeeds without touching the save. A short read counts as
		// failure: 8 bytes delivered for a request of 12 return false.
		return size <= 0 || m_restore->ReadData(static_cast<char*>(data), size, 0) == size;
	}

private:
	IRestore* m_restore;
};

SaveEntity* OwnerOf(const CHandleBase& handle) { return SaveEntityFromHandle(handle); }

// Handles the block and keeps the model bookkeeping. The queues live for one save or one load,
// while the model maps are filled during play and stay until ForgetModel or ForgetAllModels, since
// a save has to describe objects made long before it.
class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler, public IPhysSaveRestoreManager
{
public:
	const char* GetBlockName() override { return "Physics"; }

	// --- the model bookkeeping ---------------------------------------------------------------------------
	void NoteBBox(const Vector& mins, const Vector& maxs, PhysicsShape* collide) override
	{
		// A null shape is ignored, which lets PhysCreateBbox pass on its result untested. A shape
		// already noted keeps its first box.
		if (collide && m_boxes.find(collide) == m_boxes.end())
			m_boxes[collide] = {mins, maxs};
	}
	void AssociateModel(IPhysicsObject* object, PhysicsShape* collide) override { m_customModels[object] = collide; }
	void AssociateModel(IPhysicsObject* object, int modelIndex) override { m_modelIndices[object] = modelIndex; }
	void ForgetModel(IPhysicsObject* object) override
	{
		// The two maps are alternatives: the custom one is tried only when no model index was
		// erased. The box stays noted because it belongs to the shape, which other objects may use
		// as well.
		if (!m_modelIndices.erase(object))
			m_customModels.erase(object);
	}
	void ForgetAllModels() override
	{
		m_modelIndices.clear();
		m_customModels.clear();
		m_boxes.clear();
	}

	// --- saving ----------------------------------------------------------------------------------------------
	void QueueSave(SaveEntity* entity, const SaveRestoreFieldInfo_t& fieldInfo, int type)
	{
		// Without an owner there is no handle to find the field by on load, so nothing is queued.
		if (!entity)
			return;
		QueuedPhysItem_t item;
		PhysObjectHeader_t& header = item.header;
		header.type = type;
		header.hEntity = SaveHandleOfEntity(entity);
		header.fieldName = SavePooledString(fieldInfo.pTypeDesc->fieldName);
		item.field = static_cast<void**>(fieldInfo.pField);
		item.fieldCount = fieldInfo.pTypeDesc->fieldSize;
		bool savePhysics = PhysSaveOwnerSavesPhysics(entity);
		// An owner that does not save physics still gets a header with a count of 0, which tells
		// the load that the field was deliberately left out.
		header.nObjects = savePhysics ? item.fieldCount : 0;
		auto* object = static_cast<IPhysicsObject*>(item.field[0]);
		// Only the first pointer is described, since the header has room for one model.
		// RestoreItem uses the description only when it restores a single object.
		if (savePhysics && type == PIID_IPHYSICSOBJECT && object)
			DescribeModel(entity, object, header);
		m_saveQueue.push_back(item);
	}

	void PreSave(CSaveRestoreData*) override
	{
		m_blockHeader.nSaved = 0;
		SetWorldToken(m_blockHeader, kNoWorldObject);
	}

	void Save(CSave* save) override
	{
		// The world object's token is the engine's, as its records name the world.
		IPhysicsEnvironment* environment = SharedPhysicsEnvironment();
		// The header is completed in this method and written by WriteSaveHeaders, which must
		// therefore run later. Called first, it would write the zero count and empty token that
		// PreSave left.
		SetWorldToken(m_blockHeader,
					  environment ? environment->GetSaveToken(PhysSaveWorldObject()) : kNoWorldObject);
		// Objects before springs, groups, constraints and controllers; lower entity indices first.
		std::stable_sort(m_saveQueue.begin(), m_saveQueue.end(),
						 [](const QueuedPhysItem_t& a, const QueuedPhysItem_t& b)
						 {
							 // Type decides before entity: an object of entity 7 comes before a
							 // spring of entity 2. Items equal in both keep their queue order,
							 // because the sort is stable.
							 if (a.header.type != b.header.type)
								 return a.header.type < b.header.type;
							 return a.header.hEntity.GetEntryIndex() < b.header.hEntity.GetEntryIndex();
						 });
		m_blockHeader.nSaved = static_cast<int32_t>(m_saveQueue.size());
		CSaveStream stream(save);
		for (QueuedPhysItem_t& item : m_saveQueue)
		{
			// An item whose entity is gone still gets its record, empty, so the count holds.
			SaveEntity* entity = OwnerOf(item.header.hEntity);
			save->WriteAll(&item.header, &PhysObjectHeader_t::m_DataMap);
			// The outer block encloses the whole item and the inner ones each pointer. A load can
			// thus leave an item partly or wholly unread and still go on at the next header.
			save->StartBlock();
			for (int i = 0; entity && i < item.header.nObjects; ++i)
			{
				// A null pointer still gets its block, empty, so that block i keeps belonging to
				// element i of the field.
				save->StartBlock();
				if (SharedPhysicsEnvironment() && item.field[i])
				{
					physsaveparams_t params;
					params.pSave = &stream;
					params.pObject = item.field[i];
					params.type = static_cast<PhysInterfaceId_t>(item.header.type);
					SharedPhysicsEnvironment()->Save(params);
				}
				save->EndBlock();
			}
			save->EndBlock();
		}
	}

	void WriteSaveHeaders(CSave* save) override
	{
		int16_t version = kPhysicsBlockVersion;
		save->WriteShort(&version);
		save->WriteAll(&m_blockHeader, &PhysBlockHeader_t::m_DataMap);
	}

	void PostSave() override { m_saveQueue.clear(); }

	// --- restoring ---------------------------------------------------------------------------------------------
	void QueueRestore(SaveEntity* entity, const SaveRestoreFieldInfo_t& fieldInfo, int type)
	{
		// Notes where the field lies and empties it. The count, the model and the engine state
		// arrive later from the block, when RestoreItem looks the note up.
		QueuedPhysItem_t item;
		item.header.type = type;
		item.header.hEntity = SaveHandleOfEntity(entity);
		item.header.fieldName = SavePooledString(fieldInfo.pTypeDesc->fieldName);
		item.field = static_cast<void**>(fieldInfo.pField);
		item.fieldCount = fieldInfo.pTypeDesc->fieldSize;
		// Kept by handle: an owner deleted before the block is read no longer resolves.
		if (entity)
			m_pending[item.header.hEntity.ToInt()].push_back(item);
		// Runs even when there is no owner. The old addresses mean nothing in this game, and
		// RecreateObject refuses to fill a pointer that is not null.
		for (int i = 0; i < item.fieldCount; ++i)
			item.field[i] = nullptr;
	}

	void PreRestore() override
	{
		PhysSaveListenForDeletions(&ForgetPendingOf);
		if (SharedPhysicsEnvironment())
			SharedPhysicsEnvironment()->PreRestore(physprerestoreparams_t());
	}

	void ReadRestoreHeaders(CRestore* restore) override
	{
		int16_t version = 0;
		restore->ReadShort(&version);
		// The block header is read even when the version differs, but Restore then returns before
		// it reads any item.
		m_fDoLoad = version == kPhysicsBlockVersion;
		m_blockHeader = PhysBlockHeader_t();
		// A header that is not the block's record reads as no items.
		if (restore->BytesLeft() > 0 && !restore->ReadAll(&m_blockHeader, &PhysBlockHeader_t::m_DataMap))
			m_blockHeader = PhysBlockHeader_t();
	}

	void Restore(CRestore* restore, bool) override
	{
		IPhysicsEnvironment* environment = SharedPhysicsEnvironment();
		if (!m_fDoLoad || !environment)
			return;
		const uint64_t worldToken = WorldToken(m_blockHeader);
		physprerestoreparams_t remap;
		// One pair maps the saved world's token to this game's world object, so that records
		// naming the world find the current one. It must be handed over before the first item is
		// restored.
		remap.recreatedObjectCount = 1;
		remap.recreatedObjectList[0].oldObject = worldToken;
		remap.recreatedObjectList[0].pNewObject = worldToken != kNoWorldObject ? PhysSaveWorldObject() : nullptr;
		environment->PreRestore(remap);
		// The count is the saved game's word: the records stop where the block's bytes do.
		for (int i = 0; i < m_blockHeader.nSaved && restore->BytesLeft() > 0; ++i)
		{
			PhysObjectHeader_t header;
			// A header that cannot be read ends the loop, because it is no longer known where the
			// next record begins.
			if (!restore->ReadAll(&header, &PhysObjectHeader_t::m_DataMap))
				break;
			restore->StartBlock();
			// A type no object has is damage: nothing of the item is read.
			if (header.type <= PIID_UNKNOWN || header.type >= PIID_NUM_TYPES)
			{
				if (auto* data = static_cast<CSaveRestoreData*>(restore->GetGameSaveRestoreInfo()))
					data->MarkDamagedAt(restore->GetReadPos(), "a physics item of no known type");
			}
			else if (OwnerOf(header.hEntity))
				RestoreItem(restore, header);
			restore->EndBlock();
		}
	}

	void PostRestore() override
	{
		if (SharedPhysicsEnvironment())
			SharedPhysicsEnvironment()->PostRestore();
		// The notes hold addresses inside entities, so they are dropped before the deletion
		// listener is removed. In the other order an entity could go away while its notes
		// remained.
		m_pending.clear();
		PhysSaveListenForDeletions(nullptr);
	}

	// An entity deleted while the restore runs takes its pending fields with it.
	static void ForgetPendingOf(SaveEntity* entity);

private:
	void DescribeModel(SaveEntity* entity, IPhysicsObject* object, PhysObjectHeader_t& header)
	{
		IModelInfo* modelinfo = PhysSaveModelInfo();
		auto model = m_modelIndices.find(object);
		// The index must both be known for the object and still give a model. Otherwise the search
		// goes on with the custom shape.
		const model_t* modelRecord = model != m_modelIndices.end() && modelinfo ? modelinfo->GetModel(model->second)
																			   : nullptr;
		if (modelRecord)
		{
			header.modelName = SavePooledString(modelinfo->GetModelName(modelRecord));
			PhysModelCollide_t* collide = modelinfo->GetVCollide(model->second);
			for (int i = 0; collide && i < collide->solidCount; ++i)
				if (collide->solids[i] == object->GetCollide())
					header.iCollide = i;
			return;
		}
		auto custom = m_customModels.find(object);
		// Two lookups in a row, from object to shape and from shape to box. A miss in either gives
		// m_boxes.end(), so one test covers both.
		auto box = custom != m_customModels.end() ? m_boxes.find(custom->second) : m_boxes.end();
		if (box != m_boxes.end())
		{
			header.bbox.mins = box->second.mins;
			header.bbox.maxs = box->second.maxs;
		}
		else if (object->GetSphereRadius() != 0.0f)
		{
			header.sphere.radius = object->GetSphereRadius();
		}
		else
		{
			DevMsg("Don't know how to save model for physics object (class \"%s\")\n", entity->GetClassname());
		}
	}

	void RestoreItem(CRestore* restore, const PhysObjectHeader_t& header)
	{
		SaveEntity* entity = OwnerOf(header.hEntity);
		auto pending = m_pending.find(header.hEntity.ToInt());
		// No note exists when the field was never queued in this load or when ForgetPendingOf
		// removed it. The caller's EndBlock closes the item in either case.
		if (!entity || pending == m_pending.end())
			return;
		if (!PhysSaveOwnerSavesPhysics(entity) || header.nObjects < 1)
		{
			PhysSaveOwnerNotRestored(entity);
			return;
		}
		auto item = std::find_if(pending->second.begin(), pending->second.end(),
								 [&](const QueuedPhysItem_t& p) { return p.header.fieldName == header.fieldName; });
		if (item == pending->second.end())
			return;
		// The saved count must not write past the field as it is now. A record of 4 items for a
		// field of 2 restores the first 2.
		int count = std::min(header.nObjects, item->fieldCount);
		if (header.type == PIID_IPHYSICSOBJECT && count == 1)
		{
			RestoreObjectWithModel(restore, entity, header, item->field);
			return;
		}
		if (header.type == PIID_IPHYSICSOBJECT && !PhysSaveRestoresObjectArrays())
		{
			DevMsg("Don't know how to reconsitite models for physobj array \n");
			return;
		}
		CRestoreStream stream(restore);
		for (int i = 0; i < count; ++i)
		{
			restore->StartBlock();
			physrestoreparams_t params;
			params.pRestore = &stream;
			params.ppObject = &item->field[i];
			params.type = static_cast<PhysInterfaceId_t>(header.type);
			params.pGameData = entity;
			params.pName = STRING(header.modelName);
			params.pEnvironment = SharedPhysicsEnvironment();
			params.pGameTrace = PhysSaveGameTrace();
			if (params.pEnvironment)
				params.pEnvironment->Restore(params);
			// A motion controller is driven by its entity again when the entity is its handler.
			if (header.type == PIID_IPHYSICSMOTIONCONTROLLER && item->field[i])
			{
				// The cast gives null for an entity that does not implement the interface, and no
				// handler is then set here.
				if (IMotionEvent* handler = dynamic_cast<IMotionEvent*>(entity))
					static_cast<IPhysicsMotionController*>(item->field[i])->SetEventHandler(handler);
			}
			restore->EndBlock();
		}
	}

	void RestoreObjectWithModel(CRestore* restore, SaveEntity* entity, const PhysObjectHeader_t& header,
								void** field)
	{
		// The block is opened and closed here so that none of the early returns in RecreateObject
		// can leave it open.
		restore->StartBlock();
		RecreateObject(restore, entity, header, field);
		restore->EndBlock();
	}

	void RecreateObject(CRestore* restore, SaveEntity* entity, const PhysObjectHeader_t& header, void** field)
	{
		IModelInfo* modelinfo = PhysSaveModelInfo();
		IPhysicsEnvironment* environment = SharedPhysicsEnvironment();
		CRestoreStream stream(restore);
		physrestoreparams_t params;
		params.pRestore = &stream;
		params.ppObject = field;
		params.type = PIID_IPHYSICSOBJECT;
		params.pGameData = entity;
		params.pEnvironment = environment;
		params.pGameTrace = PhysSaveGameTrace();

		const PhysicsShape* collide = nullptr;
		int modelIndex = -1;
		PhysicsShape* box = nullptr;
		if (header.modelName != STRING_NONE)
		{
			modelIndex = PhysSaveModelIndex(entity, STRING(header.modelName));
			PhysModelCollide_t* model = modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr;
			// The solid number comes from the saved game, so it is checked against the model as
			// loaded now. In a set of 2 solids, number 2 gives no shape and the object is not
			// made.
			if (model && model->solidCount >= 1 && model->solids && header.iCollide >= 0 &&
				header.iCollide < model->solidCount)
				collide = model->solids[header.iCollide];
		}
		else if (header.bbox.mins == Vector(0, 0, 0) && header.bbox.maxs == Vector(0, 0, 0))
		{
			if (header.sphere.radius != 0.0f)
			{
				// The engine makes the sphere again from its own record; nothing to associate.
				if (!*field && environment)
					environment->Restore(params);
				return;
			}
		}
		else
		{
			// PhysCreateBbox also notes the box for the new shape. With the association made at
			// the end, the restored object can be described again in the next save.
			box = PhysCreateBbox(header.bbox.mins, header.bbox.maxs);
			collide = box;
		}
		if (!collide)
		{
			DevMsg("Failed to reestablish collision model for object\n");
			return;
		}
		// The engine writes the new object through this pointer, so an object the entity already
		// holds would be lost. It is kept, and the saved state is not applied.
		if (*field)
		{
			DevMsg("Physics object pointer unexpectedly non-null before restore. Should be creating physics object "
				   "in CreatePhysics()?\n");
			return;
		}
		if (!environment)
			return;
		params.pName = STRING(header.modelName);
		params.pCollisionModel = collide;
		environment->Restore(params);
		auto* object = static_cast<IPhysicsObject*>(*field);
		if (!object)
			DevMsg("Failed to restore physics object\n");
		else if (box)
			AssociateModel(object, box);
		else
			AssociateModel(object, modelIndex);
	}

	std::vector<QueuedPhysItem_t> m_saveQueue;
	// Notes of the running load by owner handle. They are added by QueueRestore and cleared in
	// PostRestore.
	std::map<uint32_t, std::vector<QueuedPhysItem_t>> m_pending;
	std::map<IPhysicsObject*, int> m_modelIndices;
	std::map<IPhysicsObject*, PhysicsShape*> m_customModels;
	// Keyed by the shape's address, so a custom object can be saved as a box only if it was made
	// from the very shape that was noted.
	std::map<PhysicsShape*, BoxRecord> m_boxes;
	PhysBlockHeader_t m_blockHeader;
	bool m_fDoLoad = false;
};
CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;

// Defined after the global handler because it uses it. It is static so that it can serve as a
// plain callback for deletions.
void CPhysSaveRestoreBlockHandler::ForgetPendingOf(SaveEntity* entity)
{
	if (entity)
		g_PhysSaveRestoreBlockHandler.m_pending.erase(SaveHandleOfEntity(entity).ToInt());
}

class CPhysObjSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	// Type 0 marks a field that is not saved: Save queues nothing, and Restore just empties it.
	explicit CPhysObjSaveRestoreOps(int type) : m_type(type) {}

	void Save(const SaveRestoreFieldInfo_t& fieldInfo, ISave* save) override
	{
		if (m_type != PIID_UNKNOWN)
			g_PhysSaveRestoreBlockHandler.QueueSave(PhysSaveOwnerOf(fieldInfo, save), fieldInfo, m_type);
	}
	void Restore(const SaveRestoreFieldInfo_t& fieldInfo, IRestore* restore) override
	{
		if (m_type != PIID_UNKNOWN)
			g_PhysSaveRestoreBlockHandler.QueueRestore(PhysRestoreOwnerOf(fieldInfo, restore), fieldInfo, m_type);
		else
			MakeEmpty(fieldInfo);
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override
	{
		void** field = static_cast<void**>(fieldInfo.pField);
		for (int i = 0; i < fieldInfo.pTypeDesc->fieldSize; ++i)
			if (field[i])
				return false;
		return true;
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override
	{
		void** field = static_cast<void**>(fieldInfo.pField);
		for (int i = 0; i < fieldInfo.pTypeDesc->fieldSize; ++i)
			field[i] = nullptr;
	}

private:
	int m_type;
};

// The element at index i must be built with type i, because GetPhysObjSaveRestoreOps uses the type
// directly as the index.
CPhysObjSaveRestoreOps g_PhysObjOps[] = {
	CPhysObjSaveRestoreOps(0), CPhysObjSaveRestoreOps(1), CPhysObjSaveRestoreOps(2), CPhysObjSaveRestoreOps(3),
	CPhysObjSaveRestoreOps(4), CPhysObjSaveRestoreOps(5), CPhysObjSaveRestoreOps(6), CPhysObjSaveRestoreOps(7),
	CPhysObjSaveRestoreOps(8), CPhysObjSaveRestoreOps(9), CPhysObjSaveRestoreOps(10)};
} // namespace

const char* const g_PhysInterfaceIdNames[10] = {
	"Unknown",
	"IPhysicsObject",
	"IPhysicsFluidController",
	"IPhysicsSpring",
	"IPhysicsConstraintGroup",
	"IPhysicsConstraint",
	"IPhysicsShadowController",
	"IPhysicsPlayerController",
	"IPhysicsMotionController",
	"IPhysicsVehicleController",
};
static_assert(sizeof(g_PhysInterfaceIdNames) / sizeof(g_PhysInterfaceIdNames[0]) == PIID_NUM_TYPES,
			  "one name a kind");

ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler() { return &g_PhysSaveRestoreBlockHandler; }

ISaveRestoreOps* GetPhysObjSaveRestoreOps(int type)
{
	// A type outside the table, such as -1 or 11, gets the operations of type 0, so its field is
	// emptied on load and nothing is saved.
	return type >= 0 && type <= 10 ? &g_PhysObjOps[type] : &g_PhysObjOps[0];
}

// The same object as the block handler, which is how associations made during play reach
// DescribeModel.
IPhysSaveRestoreManager* g_pPhysSaveRestoreManager = &g_PhysSaveRestoreBlockHandler;
