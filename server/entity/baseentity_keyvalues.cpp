// Key values of the base entity: the map block walk, the keys the base class
// reads itself, and the data-description keys of every class in the chain.
#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/util_shared.h"

namespace
{
ConVar ent_debugkeys("ent_debugkeys", "");
const int kEffectNoReceiveShadow = 0x40;
} // namespace

// Feeds the pairs to KeyValue in block order, so of two equal keys the later one is applied last.
// A key that KeyValue refuses does not stop the walk.
void CBaseEntity::ParseMapData(CEntityMapData* mapData)
{
	char keyName[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	for (bool more = mapData->GetFirstKey(keyName, value); more; more = mapData->GetNextKey(keyName, value))
	{
		MapEntity_NoteKeyPosition(mapData->CurrentBufferPosition());
		KeyValue(keyName, value);
	}
	// Clears the noted position, so it does not point into the map text once the block is done.
	MapEntity_NoteKeyPosition(nullptr);
}

bool CBaseEntity::KeyValueFloat(const char* keyName, float value)
{
	char text[256];
	// %f keeps six decimals, so 0.1234567 travels as "0.123457". Going through text lets one
	// KeyValue serve every form.
	snprintf(text, sizeof(text), "%f", static_cast<double>(value));
	return KeyValue(keyName, text);
}

bool CBaseEntity::KeyValueVector(const char* keyName, const Vector& value)
{
	// Ample room: even three of the largest floats with signs, decimals and spaces need 143
	// characters.
	char text[256];
	snprintf(text, sizeof(text), "%f %f %f", static_cast<double>(value.x), static_cast<double>(value.y),
			 static_cast<double>(value.z));
	return KeyValue(keyName, text);
}

// Tries the keys handled here first, then the class tables. True means the key was recognised,
// even if its value changed nothing.
bool CBaseEntity::KeyValue(const char* keyNameIn, const char* value)
{
	if (!keyNameIn)
		return false;
	if (!value)
		value = "";
	// One block may hold several keys that differ only behind a '#'.
	char keyName[MAPKEY_MAXLENGTH];
	// Works on a copy so the caller's name stays whole: "OnTrigger#2" is handled as "OnTrigger".
	Q_strncpy(keyName, keyNameIn, sizeof(keyName));
	if (char* hash = strchr(keyName, '#'))
		*hash = 0;

	if (Q_StrCaseEqual(keyName, "rendercolor") || Q_StrCaseEqual(keyName, "rendercolor32"))
	{
		color32 colour;
		UTIL_StringToColor32(&colour, value);
		SetRenderColorRGB(colour.r, colour.g, colour.b);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "renderamt"))
	{
		// Keeps the low eight bits, so 255 stays 255 but 256 gives 0, unlike InputAlpha, which
		// clamps.
		m_clrRender.a = static_cast<uint8_t>(MapEntity_KeyInteger(keyName, value) & 0xFF);
		NetworkStateChanged();
		return true;
	}
	if (Q_StrCaseEqual(keyName, "disableshadows"))
	{
		// Zero leaves the effect as it is and does not clear it; the key still counts as handled.
		if (atoi(value))
			AddEffects(EFFECTF_NOSHADOW);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "mins") || Q_StrCaseEqual(keyName, "maxs"))
	{
		Vector bound;
		UTIL_StringToVector(&bound.x, value);
		// Each key replaces one corner and takes the other from the present bounds, so the two may
		// come in either order.
		if (Q_StrCaseEqual(keyName, "mins"))
			SetCollisionBounds(bound, CollisionProp()->OBBMaxs());
		else
			SetCollisionBounds(CollisionProp()->OBBMins(), bound);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "disablereceiveshadows"))
	{
		if (atoi(value))
			AddEffects(kEffectNoReceiveShadow);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "nodamageforces"))
	{
		if (atoi(value))
			AddEFlags(EFLAG_NO_DAMAGE_FORCES);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "angle"))
	{
		static char text[64];
		float yaw = MapEntity_KeyFloat(keyName, value);
		// A yaw from 0 up replaces only the middle angle. Negative values are special: -1 gives a
		// pitch of -90 and others, such as -2, a pitch of 90. The cast cuts the fraction, so -1.5
		// counts as -1 too.
		if (yaw >= 0.0f)
		{
			snprintf(text, sizeof(text), "%f %f %f", static_cast<double>(GetLocalAngles().x), static_cast<double>(yaw),
					 static_cast<double>(GetLocalAngles().z));
		}
		else if (static_cast<int>(yaw) == -1)
		{
			snprintf(text, sizeof(text), "-90 0 0");
		}
		else
		{
			snprintf(text, sizeof(text), "90 0 0");
		}
		// Goes back through KeyValue, so "angle" and "angles" share one path.
		return KeyValue("angles", text);
	}
	if (Q_StrCaseEqual(keyName, "angles"))
	{
		QAngle angles;
		UTIL_StringToVector(&angles.x, value);
		SetAbsAngles(angles);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "origin"))
	{
		Vector origin;
		UTIL_StringToVector(&origin.x, value);
		SetAbsOrigin(origin);
		return true;
	}
	if (Q_StrCaseEqual(keyName, "targetname"))
	{
		// An empty name clears the targetname rather than pooling an empty string.
		SetName(value[0] ? AllocPooledString(value) : STRING_NONE);
		return true;
	}

	// Names a class whose keys are printed. The keys handled above have already returned, so they
	// are not printed.
	const char* debugClass = ent_debugkeys.GetString();
	bool debugging = debugClass && debugClass[0];
	bool printing = debugging && Q_strcasecmp(GetClassname(), debugClass) == 0;
	for (datadesc_t* map = GetDataDescMap(); map; map = map->baseMap)
	{
		// Also matches a base class, but only from the moment the walk reaches its table. A key
		// taken by a more derived table is not printed for it.
		if (debugging && !printing && map->dataClassName && Q_strcasecmp(map->dataClassName, debugClass) == 0)
			printing = true;
		// The first table to accept the key ends the walk, so a derived class takes a key before
		// its bases.
		if (ParseKeyvalue(this, map->dataDesc, map->dataNumFields, keyName, value))
		{
			if (printing)
				Msg("(%s) key: %-16s value: %s\n", debugClass, keyName, value);
			return true;
		}
	}
	if (printing)
		Msg("!! (%s) key not handled: \"%s\" \"%s\"\n", GetClassname(), keyName, value);
	return false;
}

namespace
{
// Classes that use their target without outputs.
const char* const kTargetWithoutOutputs[] = {"scripted_*",   "trigger_relay",
											 "trigger_auto", "path_*",
											 "monster_*",    "trigger_teleport",
											 "func_train",   "func_tracktrain",
											 "func_plat*",   "npc_*",
											 "info_big*",    "env_texturetoggle",
											 "env_render",   "func_areaportalwindow",
											 "point_view*",  "func_traincontrols",
											 "multisource",  "vyr_plant*"};
} // namespace

// Warns about an entity that has a target but no output connected to anything. The listed classes
// are excused, and one connection anywhere in the chain is enough to stay silent.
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
			// The row gives the output's byte offset within the entity, so the member is reached
			// without knowing its class.
			const CBaseEntityOutput* output =
				reinterpret_cast<const CBaseEntityOutput*>(reinterpret_cast<const char*>(this) + field.fieldOffset);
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
