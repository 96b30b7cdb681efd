/*
 * Takes references on the registered effects' materials when a level starts and drops them when it
 * ends. The two passes must walk the same registrations, or the reference counts drift apart.
 */
#include "client/view/clienteffectprecachesystem.h"

#include "client/entry/engine_interfaces.h"
#include "platform/engine/material_system.h"

CClientEffectPrecacheSystem* ClientEffectPrecacheSystem()
{
	static CClientEffectPrecacheSystem system;
	return &system;
}

void CClientEffectPrecacheSystem::LevelInitPreEntity()
{
	for (int i = 0; i < m_Effects.Count(); ++i)
		m_Effects[i]->Cache(true);
	if (materials)
		materials->CacheUsedMaterials();
}

void CClientEffectPrecacheSystem::LevelShutdownPostEntity()
{
	for (int i = 0; i < m_Effects.Count(); ++i)
		m_Effects[i]->Cache(false);
}

void CClientEffectGroup::Cache(bool precache)
{
	if (!materials)
		return;
	for (int i = 0; i < m_count; ++i)
	{
		// Looked up by name on both passes, as no pointer is kept between them.
		IMaterial* material = materials->LookupMaterial(m_materials[i], TEXTURE_GROUP_CLIENT_EFFECTS, true);
		if (!material || material->IsMissingMaterial())
			continue;
		if (precache)
			material->AddReference();
		else
			material->ReleaseReference();
	}
}
