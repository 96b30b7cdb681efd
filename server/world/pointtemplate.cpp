/*
 * Turns a group of named entities into stored map text with relative placements, and builds new
 * copies of the group from it. The group is set up in order: CollectTemplateEntities finds the
 * entities, AddTemplate registers each one's text and its place relative to this entity, and
 * FinishTemplateGroup drops the entity pointers and fixes up the group's connections. After that
 * CreateInstance can parse, place and spawn a copy as often as needed. The texts themselves live
 * in the template store; this class keeps only their indexes.
 */
#include "server/world/pointtemplate.h"

#include "platform/brodel0/dbg.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/util.h"
#include "server/world/templates.h"
#include "shared/entity/saverestore_utlvector.h"

// The index is saved as a plain number, so after a load it is right only if the template store
// holds the same text under it.
DATA_BEGIN_PLAIN(template_t)
DATA_FIELD(iTemplateIndex, FIELD_INTEGER)
DATA_FIELD(matEntityToTemplate, FIELD_VMATRIX)
DATA_END()

DATA_BEGIN(CPointTemplate)
DATA_KEYFIELD(m_iszTemplateEntityNames[0], FIELD_STRING, "Template01")
DATA_KEYFIELD(m_iszTemplateEntityNames[1], FIELD_STRING, "Template02")
DATA_KEYFIELD(m_iszTemplateEntityNames[2], FIELD_STRING, "Template03")
DATA_KEYFIELD(m_iszTemplateEntityNames[3], FIELD_STRING, "Template04")
DATA_KEYFIELD(m_iszTemplateEntityNames[4], FIELD_STRING, "Template05")
DATA_KEYFIELD(m_iszTemplateEntityNames[5], FIELD_STRING, "Template06")
DATA_KEYFIELD(m_iszTemplateEntityNames[6], FIELD_STRING, "Template07")
DATA_KEYFIELD(m_iszTemplateEntityNames[7], FIELD_STRING, "Template08")
DATA_KEYFIELD(m_iszTemplateEntityNames[8], FIELD_STRING, "Template09")
DATA_KEYFIELD(m_iszTemplateEntityNames[9], FIELD_STRING, "Template10")
DATA_KEYFIELD(m_iszTemplateEntityNames[10], FIELD_STRING, "Template11")
DATA_KEYFIELD(m_iszTemplateEntityNames[11], FIELD_STRING, "Template12")
DATA_KEYFIELD(m_iszTemplateEntityNames[12], FIELD_STRING, "Template13")
DATA_KEYFIELD(m_iszTemplateEntityNames[13], FIELD_STRING, "Template14")
DATA_KEYFIELD(m_iszTemplateEntityNames[14], FIELD_STRING, "Template15")
DATA_KEYFIELD(m_iszTemplateEntityNames[15], FIELD_STRING, "Template16")
DATA_UTLVECTOR(m_hTemplateEntities, FIELD_CLASSPTR)
DATA_UTLVECTOR(m_hTemplates, FIELD_EMBEDDED)
DATA_OUTPUT(m_pOutputOnSpawned, "OnEntitySpawned")
DATA_INPUTFUNC(FIELD_VOID, "ForceSpawn", InputForceSpawn)
DATA_END()

QV_ENTITY_FACTORY(point_template, CPointTemplate);

void CPointTemplate::Spawn() { Precache(); }

// This only puts the entity on a list; the entities in its templates are precached by
// PrecacheTemplates, which needs the templates to be added first.
void CPointTemplate::Precache() { PointTemplates_AddToPrecache(this); }

// The number is not checked, so it must lie below GetNumTemplates(). Fixed text belongs to the
// current instance, so callers begin an instance first.
const char* CPointTemplate::TemplateText(int templateNumber)
{
	const int index = m_hTemplates[templateNumber].iTemplateIndex;
	if (!AllowNameFixup() || !TemplateStore_NeedsIOFixup(index))
	{
		const char* text = STRING(TemplateStore_GetMapData(index));
		return text ? text : "";
	}
	return TemplateStore_GetFixedMapData(index);
}

void CPointTemplate::PrecacheTemplates()
{
	if (!m_hTemplates.Count())
	{
		Msg("Precache called on a point_template that has no templates: %s\n", STRING(GetEntityName()));
		return;
	}
	// One instance is begun for the whole loop, so the texts of the group are fixed up together.
	TemplateStore_BeginInstance();
	for (int i = 0; i < m_hTemplates.Count(); ++i)
		MapEntity_PrecacheEntity(TemplateText(i));
}

void CPointTemplate::CollectTemplateEntities()
{
	for (const string_t& name : m_iszTemplateEntityNames)
	{
		if (!name)
			continue;
		bool found = false;
		// One name can match several entities and all of them are taken, so the sixteen slots do
		// not limit the group to sixteen. An entity matched by two slots is added twice.
		for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
			 entity = gEntList.FindEntityByName(entity, name))
		{
			m_hTemplateEntities.AddToTail(entity);
			found = true;
		}
		if (!found)
		{
			Warning("Couldn't find any entities named %s, which point_template %s is specifying.\n", STRING(name),
					STRING(GetEntityName()));
		}
	}
}

// Answers null for an index out of range, and so for any index once FinishTemplateGroup has
// emptied the list.
CBaseEntity* CPointTemplate::GetTemplateEntity(int index) const
{
	return m_hTemplateEntities.IsValidIndex(index) ? m_hTemplateEntities[index] : nullptr;
}

void CPointTemplate::AddTemplate(CBaseEntity* entity, const char* mapData, int length)
{
	int index = RegisterTemplateEntity(entity, mapData, length);
	if (index == -1)
	{
		Warning("point_template %s failed to add template.\n", STRING(GetEntityName()));
		return;
	}
	VMatrix worldToTemplate;
	MatrixInvertRigid4x4(SetupMatrixOrgAngles(GetAbsOrigin(), GetAbsAngles()), worldToTemplate);
	template_t added;
	added.iTemplateIndex = index;
	// Stores the entity's place as seen from this one. With the template at (100, 0, 0) and the
	// entity at (110, 0, 0), both unrotated, the offset is (10, 0, 0). The rigid inverse is enough
	// because the matrix holds only a rotation and a move.
	added.matEntityToTemplate = worldToTemplate * SetupMatrixOrgAngles(entity->GetAbsOrigin(), entity->GetAbsAngles());
	m_hTemplates.AddToTail(added);
}

void CPointTemplate::FinishTemplateGroup()
{
	m_hTemplateEntities.RemoveAll();
	// The connections are fixed for the group as a whole, so this comes after the last
	// AddTemplate.
	TemplateStore_FixupGroupConnections(this);
}

bool CPointTemplate::CreateInstance(const Vector& origin, const QAngle& angles, CUtlVector<CBaseEntity*>* newEntities)
{
	if (!m_hTemplates.Count())
	{
		Msg("CreateInstance called on a point_template that has no templates: %s\n", STRING(GetEntityName()));
		return false;
	}
	TemplateStore_BeginInstance();

	const VMatrix instanceToWorld = SetupMatrixOrgAngles(origin, angles);
	CUtlVector<HierarchySpawnEntry> spawnList;
	for (int i = 0; i < m_hTemplates.Count(); ++i)
	{
		const char* mapData = TemplateText(i);
		CBaseEntity* entity = nullptr;
		if (mapData)
			MapEntity_ParseEntity(entity, mapData, nullptr);
		if (!entity)
		{
			Msg("Failed to initialize templated entity with mapdata: %s\n", mapData ? mapData : "");
			return false;
		}
		// The stored offset is turned and moved with the instance: (10, 0, 0) in an instance at
		// (0, 0, 50) with yaw 90 puts the entity at (0, 10, 50).
		const VMatrix entityToWorld = instanceToWorld * m_hTemplates[i].matEntityToTemplate;
		QAngle rotation;
		entityToWorld.GetAngles(rotation);
		entity->SetAbsOrigin(entityToWorld.GetTranslation());
		entity->SetAbsAngles(rotation);
		HierarchySpawnEntry entry;
		entry.m_pEntity = entity;
		spawnList.AddToTail(entry);
	}

	// Spawning waits until the whole group is parsed and placed, so each entity already has its
	// final position when it spawns.
	SpawnHierarchicalList(spawnList.Count(), spawnList.Base(), true);
	for (int i = 0; i < spawnList.Count(); ++i)
	{
		// Entries that hold no entity after the spawn are left out. The caller's list is appended
		// to, not cleared, and may be null.
		if (spawnList[i].m_pEntity && newEntities)
			newEntities->AddToTail(spawnList[i].m_pEntity);
	}
	return true;
}

void CPointTemplate::InputForceSpawn(InputData&)
{
	CUtlVector<CBaseEntity*> created;
	// Spawning at this entity's own place cancels the stored inverse, so if it has not moved since
	// AddTemplate the copies appear where the originals stood.
	if (!CreateInstance(GetAbsOrigin(), GetAbsAngles(), &created))
		return;
	m_pOutputOnSpawned.FireOutput(this, this);
}
