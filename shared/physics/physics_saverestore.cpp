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

namespace
{
constexpr int16_t kPhysicsBlockVersion = 5;
// The world object of the saving game travels as the token the physics records name it by
// (its address then, 64 bits, never followed); 0 for none.
constexpr uint64_t kNoWorldObject = 0;

struct BoxRecord
{
	Vector mins, maxs;
};

// One physics item of one entity's field.
struct QueuedItem
{
	int type = 0;
	CHandleBase hEntity;
	string_t fieldName;
	int nObjects = 0;
	string_t modelName;
	Vector bboxMins, bboxMaxs;
	float sphereRadius = 0.0f;
	int iCollide = 0;
	// The field: an array of item pointers.
	void** field = nullptr;
	int fieldCount = 0;
};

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
		return size <= 0 || m_restore->ReadData(static_cast<char*>(data), size, 0) == size;
	}

private:
	IRestore* m_restore;
};

SaveEntity* OwnerOf(const CHandleBase& handle) { return SaveEntityFromHandle(handle); }

class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler, public IPhysSaveRestoreManager
{
public:
	const char* GetBlockName() override { return "Physics"; }

	// --- the model bookkeeping ---------------------------------------------------------------------------
	void NoteBBox(const Vector& mins, const Vector& maxs, PhysicsShape* collide) override
	{
		if (collide && m_boxes.find(collide) == m_boxes.end())
			m_boxes[collide] = {mins, maxs};
	}
	void AssociateModel(IPhysicsObject* object, PhysicsShape* collide) override { m_customModels[object] = collide; }
	void AssociateModel(IPhysicsObject* object, int modelIndex) override { m_modelIndices[object] = modelIndex; }
	void ForgetModel(IPhysicsObject* object) override
	{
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
		if (!entity)
			return;
		QueuedItem item;
		item.type = type;
		item.hEntity = SaveHandleOfEntity(entity);
		item.fieldName = SavePooledString(fieldInfo.pTypeDesc->fieldName);
		item.field = static_cast<void**>(fieldInfo.pField);
		item.fieldCount = fieldInfo.pTypeDesc->fieldSize;
		bool savePhysics = PhysSaveOwnerSavesPhysics(entity);
		item.nObjects = savePhysics ? item.fieldCount : 0;
		auto* object = static_cast<IPhysicsObject*>(item.field[0]);
		if (savePhysics && type == PIID_IPHYSICSOBJECT && object)
			DescribeModel(entity, object, item);
		m_saveQueue.push_back(item);
	}

	void PreSave(CSaveRestoreData*) override
	{
		m_nSaved = 0;
		m_worldToken = kNoWorldObject;
	}

	void Save(CSave* save) override
	{
		// The world object's token is the engine's, as its records name the world.
		IPhysicsEnvironment* environment = SharedPhysicsEnvironment();
		m_worldToken = environment ? environment->GetSaveToken(PhysSaveWorldObject()) : kNoWorldObject;
		// Objects before springs, groups, constraints and controllers; lower entity indices first.
		std::stable_sort(m_saveQueue.begin(), m_saveQueue.end(),
						 [](const QueuedItem& a, const QueuedItem& b)
						 {
							 if (a.type != b.type)
								 return a.type < b.type;
							 return a.hEntity.GetEntryIndex() < b.hEntity.GetEntryIndex();
						 });
		m_nSaved = static_cast<int>(m_saveQueue.size());
		CSaveStream stream(save);
		for (const QueuedItem& item : m_saveQueue)
		{
			// An item whose entity is gone still gets its record, empty, so the count holds.
			SaveEntity* entity = OwnerOf(item.hEntity);
			WriteHeader(save, item);
			save->StartBlock();
			for (int i = 0; entity && i < item.nObjects; ++i)
			{
				save->StartBlock();
				if (SharedPhysicsEnvironment() && item.field[i])
				{
					physsaveparams_t params;
					params.pSave = &stream;
					params.pObject = item.field[i];
					params.type = static_cast<PhysInterfaceId_t>(item.type);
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
		save->WriteInt("nSaved", &m_nSaved);
		save->WriteData("pWorldObject", sizeof(m_worldToken), reinterpret_cast<const char*>(&m_worldToken));
	}

	void PostSave() override { m_saveQueue.clear(); }

	// --- restoring ---------------------------------------------------------------------------------------------
	void QueueRestore(SaveEntity* entity, const SaveRestoreFieldInfo_t& fieldInfo, int type)
	{
		QueuedItem item;
		item.type = type;
		item.hEntity = SaveHandleOfEntity(entity);
		item.fieldName = SavePooledString(fieldInfo.pTypeDesc->fieldName);
		item.field = static_cast<void**>(fieldInfo.pField);
		item.fieldCount = fieldInfo.pTypeDesc->fieldSize;
		// Kept by handle: an owner deleted before the block is read no longer resolves.
		if (entity)
			m_pending[item.hEntity.ToInt()].push_back(item);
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
		m_fDoLoad = version == kPhysicsBlockVersion;
		m_nSaved = 0;
		m_worldToken = kNoWorldObject;
		SaveRecordHeader header;
		for (int field = 0; field < 2 && restore->BytesLeft() > 0; ++field)
		{
			restore->ReadHeader(&header);
			const char* name = restore->StringFromHeaderSymbol(header.symbol);
			if (!strcmp(name, "nSaved") && header.size == static_cast<int16_t>(sizeof(int)))
				restore->ReadInt(&m_nSaved, 1, header.size);
			else if (!strcmp(name, "pWorldObject") && header.size == static_cast<int16_t>(sizeof(m_worldToken)))
				restore->ReadData(reinterpret_cast<char*>(&m_worldToken), sizeof(m_worldToken), header.size);
			else
				restore->ReadData(nullptr, 0, header.size);
		}
	}

	void Restore(CRestore* restore, bool) override
	{
		IPhysicsEnvironment* environment = SharedPhysicsEnvironment();
		if (!m_fDoLoad || !environment)
			return;
		physprerestoreparams_t remap;
		remap.recreatedObjectCount = 1;
		remap.recreatedObjectList[0].oldObject = m_worldToken;
		remap.recreatedObjectList[0].pNewObject = m_worldToken != kNoWorldObject ? PhysSaveWorldObject() : nullptr;
		environment->PreRestore(remap);
		// The count is the saved game's word: the records stop where the block's bytes do.
		for (int i = 0; i < m_nSaved && restore->BytesLeft() > 0; ++i)
		{
			QueuedItem header;
			if (!ReadHeader(restore, header))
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
		m_pending.clear();
		PhysSaveListenForDeletions(nullptr);
	}

	// An entity deleted while the restore runs takes its pending fields with it.
	static void ForgetPendingOf(SaveEntity* entity);

private:
	void DescribeModel(SaveEntity* entity, IPhysicsObject* object, QueuedItem& item)
	{
		IModelInfo* modelinfo = PhysSaveModelInfo();
		auto model = m_modelIndices.find(object);
		const model_t* modelRecord = model != m_modelIndices.end() && modelinfo ? modelinfo->GetModel(model->second)
																			   : nullptr;
		if (modelRecord)
		{
			item.modelName = SavePooledString(modelinfo->GetModelName(modelRecord));
			vcollide_t* collide = modelinfo->GetVCollide(model->second);
			for (int i = 0; collide && i < collide->solidCount; ++i)
				if (collide->solids[i] == object->GetCollide())
					item.iCollide = i;
			return;
		}
		auto custom = m_customModels.find(object);
		auto box = custom != m_customModels.end() ? m_boxes.find(custom->second) : m_boxes.end();
		if (box != m_boxes.end())
		{
			item.bboxMins = box->second.mins;
			item.bboxMaxs = box->second.maxs;
		}
		else if (object->GetSphereRadius() != 0.0f)
		{
			item.sphereRadius = object->GetSphereRadius();
		}
		else
		{
			DevMsg("Don't know how to save model for physics object (class \"%s\")\n", entity->GetClassname());
		}
	}

	static void WriteHeader(CSave* save, const QueuedItem& item)
	{
		save->StartBlock("PhysObjectHeader");
		save->WriteInt("type", &item.type);
		save->WriteEHandle("hEntity", &item.hEntity);
		save->WriteString("fieldName", &item.fieldName, 1);
		save->WriteInt("nObjects", &item.nObjects);
		save->WriteString("modelName", &item.modelName, 1);
		save->WriteVector("bbox.mins", item.bboxMins);
		save->WriteVector("bbox.maxs", item.bboxMaxs);
		save->WriteFloat("sphere.radius", &item.sphereRadius);
		save->WriteInt("iCollide", &item.iCollide);
		save->EndBlock();
	}

	// False when the bytes are not a header.
	static bool ReadHeader(CRestore* restore, QueuedItem& item)
	{
		if (restore->BytesLeft() <= 0)
			return false;
		restore->StartBlock();
		SaveRecordHeader header;
		for (int field = 0; field < 9 && restore->BytesLeft() > 0; ++field)
		{
			restore->ReadHeader(&header);
			const char* name = restore->StringFromHeaderSymbol(header.symbol);
			if (!strcmp(name, "type"))
				restore->ReadInt(&item.type, 1, header.size);
			else if (!strcmp(name, "hEntity"))
				restore->ReadEHandle(&item.hEntity, 1, header.size);
			else if (!strcmp(name, "fieldName"))
				restore->ReadString(&item.fieldName, 1, header.size);
			else if (!strcmp(name, "nObjects"))
				restore->ReadInt(&item.nObjects, 1, header.size);
			else if (!strcmp(name, "modelName"))
				restore->ReadString(&item.modelName, 1, header.size);
			else if (!strcmp(name, "bbox.mins"))
				restore->ReadVector(&item.bboxMins, 1, header.size);
			else if (!strcmp(name, "bbox.maxs"))
				restore->ReadVector(&item.bboxMaxs, 1, header.size);
			else if (!strcmp(name, "sphere.radius"))
				restore->ReadFloat(&item.sphereRadius, 1, header.size);
			else if (!strcmp(name, "iCollide"))
				restore->ReadInt(&item.iCollide, 1, header.size);
			else
				restore->ReadData(nullptr, 0, header.size);
		}
		restore->EndBlock();
		return true;
	}

	void RestoreItem(CRestore* restore, const QueuedItem& header)
	{
		SaveEntity* entity = OwnerOf(header.hEntity);
		auto pending = m_pending.find(header.hEntity.ToInt());
		if (!entity || pending == m_pending.end())
			return;
		if (!PhysSaveOwnerSavesPhysics(entity) || header.nObjects < 1)
		{
			PhysSaveOwnerNotRestored(entity);
			return;
		}
		auto item = std::find_if(pending->second.begin(), pending->second.end(),
								 [&](const QueuedItem& p) { return p.fieldName == header.fieldName; });
		if (item == pending->second.end())
			return;
		int count = std::min(header.nObjects, item->fieldCount);
		if (header.type == PIID_IPHYSICSOBJECT)
		{
			if (count == 1)
				RestoreObjectWithModel(restore, entity, header, item->field);
			else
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
				if (IMotionEvent* handler = dynamic_cast<IMotionEvent*>(entity))
					static_cast<IPhysicsMotionController*>(item->field[i])->SetEventHandler(handler);
			}
			restore->EndBlock();
		}
	}

	// The environment makes the object again from its record in the stream, with that collision model.
	static void RecreateObject(CRestore* restore, SaveEntity* entity, const QueuedItem& header, void** field,
							   const PhysicsShape* collide)
	{
		CRestoreStream stream(restore);
		physrestoreparams_t params;
		params.pRestore = &stream;
		params.ppObject = field;
		params.type = PIID_IPHYSICSOBJECT;
		params.pGameData = entity;
		params.pName = STRING(header.modelName);
		params.pCollisionModel = collide;
		params.pEnvironment = SharedPhysicsEnvironment();
		params.pGameTrace = PhysSaveGameTrace();
		params.pEnvironment->Restore(params);
	}

	void RestoreObjectWithModel(CRestore* restore, SaveEntity* entity, const QueuedItem& header, void** field)
	{
		IModelInfo* modelinfo = PhysSaveModelInfo();
		restore->StartBlock();
		const PhysicsShape* collide = nullptr;
		int modelIndex = -1;
		PhysicsShape* custom = nullptr;
		bool ready = true;
		if (header.modelName != STRING_NONE)
		{
			modelIndex = entity->GetModelIndex() > 0 || !modelinfo ? entity->GetModelIndex()
																	: modelinfo->GetModelIndex(STRING(header.modelName));
			vcollide_t* model = modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr;
			if (!model || model->solidCount < 1 || header.iCollide < 0 || header.iCollide >= model->solidCount)
			{
				DevMsg("Failed to reestablish collision model for object\n");
				ready = false;
			}
			else
			{
				collide = model->solids[header.iCollide];
			}
		}
		else if (header.bboxMins != Vector(0, 0, 0) || header.bboxMaxs != Vector(0, 0, 0))
		{
			custom = PhysCreateBbox(header.bboxMins, header.bboxMaxs);
			collide = custom;
		}
		else if (header.sphereRadius == 0.0f)
		{
			DevMsg("Failed to reestablish collision model for object\n");
			ready = false;
		}
		else
		{
			// A sphere: the engine rebuilds it from its own record, when the field is still empty.
			if (!*field && SharedPhysicsEnvironment())
				RecreateObject(restore, entity, header, field, nullptr);
			restore->EndBlock();
			return;
		}
		if (ready && *field)
		{
			DevMsg("Physics object pointer unexpectedly non-null before restore. Should be creating physics object "
				   "in CreatePhysics()?\n");
			ready = false;
		}
		if (ready && !SharedPhysicsEnvironment())
			ready = false;
		if (ready)
		{
			RecreateObject(restore, entity, header, field, collide);
			auto* object = static_cast<IPhysicsObject*>(*field);
			if (!object)
				DevMsg("Failed to restore physics object\n");
			else if (custom)
				AssociateModel(object, custom);
			else if (collide)
				AssociateModel(object, modelIndex);
		}
		restore->EndBlock();
	}

	std::vector<QueuedItem> m_saveQueue;
	std::map<uint32_t, std::vector<QueuedItem>> m_pending;
	std::map<IPhysicsObject*, int> m_modelIndices;
	std::map<IPhysicsObject*, PhysicsShape*> m_customModels;
	std::map<PhysicsShape*, BoxRecord> m_boxes;
	int m_nSaved = 0;
	uint64_t m_worldToken = kNoWorldObject;
	bool m_fDoLoad = false;
};
CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;

void CPhysSaveRestoreBlockHandler::ForgetPendingOf(SaveEntity* entity)
{
	if (entity)
		g_PhysSaveRestoreBlockHandler.m_pending.erase(SaveHandleOfEntity(entity).ToInt());
}

class CPhysObjSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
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

CPhysObjSaveRestoreOps g_PhysObjOps[] = {
	CPhysObjSaveRestoreOps(0), CPhysObjSaveRestoreOps(1), CPhysObjSaveRestoreOps(2), CPhysObjSaveRestoreOps(3),
	CPhysObjSaveRestoreOps(4), CPhysObjSaveRestoreOps(5), CPhysObjSaveRestoreOps(6), CPhysObjSaveRestoreOps(7),
	CPhysObjSaveRestoreOps(8), CPhysObjSaveRestoreOps(9), CPhysObjSaveRestoreOps(10)};
} // namespace

ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler() { return &g_PhysSaveRestoreBlockHandler; }

ISaveRestoreOps* GetPhysObjSaveRestoreOps(int type)
{
	return type >= 0 && type <= 10 ? &g_PhysObjOps[type] : &g_PhysObjOps[0];
}

IPhysSaveRestoreManager* g_pPhysSaveRestoreManager = &g_PhysSaveRestoreBlockHandler;
