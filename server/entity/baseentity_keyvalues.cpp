// Key values and inputs of the base entity. Key values go through the data
// description chain; the map-data walk and input dispatch arrive with the map
// parser and the input/output system.
#include <cstdio>

#include "platform/brodel0/dbg.h"

#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"

bool CBaseEntity::KeyValue(const char* keyName, const char* value)
{
	return ParseKeyvalueChain(this, GetDataDescMap(), keyName, value);
}

bool CBaseEntity::KeyValueFloat(const char* keyName, float value)
{
	char text[64];
	snprintf(text, sizeof(text), "%f", value);
	return KeyValue(keyName, text);
}

bool CBaseEntity::KeyValueVector(const char* keyName, const Vector& value)
{
	char text[96];
	snprintf(text, sizeof(text), "%f %f %f", value.x, value.y, value.z);
	return KeyValue(keyName, text);
}

void CBaseEntity::ParseMapData(CEntityMapData*) {}


void NotifyDeliverNamedEvent(CBaseEntity*, CBaseEntity*, const char*) {}

namespace
{
// Classes that use their target without outputs.
const char* const kTargetWithoutOutputs[] = {
	"scripted_*", "trigger_relay", "trigger_auto", "path_*", "monster_*", "trigger_teleport", "func_train",
	"func_tracktrain", "func_plat*", "npc_*", "info_big*", "env_texturetoggle", "env_render",
	"func_areaportalwindow", "point_view*", "func_traincontrols", "multisource", "vyr_plant*"};
} // namespace

void CBaseEntity::ValidateEntityConnections()
{
	if (!m_target)
		return;
	for (const char* pattern : kTargetWithoutOutputs)
	{
		if (ClassMatches(pattern))
			return;
	}
	for (datadesc_t* map = GetDataDescMap(); map; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			if (!(field.flags & FDESC_OUTPUT))
				continue;
			const COutputEvent* output =
				reinterpret_cast<const COutputEvent*>(reinterpret_cast<const char*>(this) + field.fieldOffset);
			if (output->NumberOfElements() > 0)
				return;
		}
	}
	const Vector& centre = WorldSpaceCenter();
	Warning("---------------------------------\n");
	Warning("Entity %s - (%s) has a target and NO OUTPUTS\n", GetDebugName(), GetClassname());
	Warning("Location %f %f %f\n", centre.x, centre.y, centre.z);
	Warning("---------------------------------\n");
}
