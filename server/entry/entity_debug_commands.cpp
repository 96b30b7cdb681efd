/*
 * Implements the console commands that inspect, rename, fire and remove entities, and the drawing
 * for picker mode and the mass report. A command finds its player and its words through the
 * engine, picks entities by name, by class or by the player's view, then acts on them or flips
 * bits in their m_debugOverlays. Those bits are the link to drawing: commands set them, and the
 * entity's own overlay drawing reads them later. Picker mode is the one state kept here, as a flag
 * and a player index shared by the command, the reset and the draw function.
 */
#include "server/entry/entity_debug_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/physics_engine.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/client.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "shared/physics/props_data.h"
#include "server/player/player.h"
#include "server/world/basetoggle.h"
#include "shared/entity/datadesc.h"

namespace
{
// The cheat flag: these commands and settings work only with cheats on.
constexpr int kDebugCommandFlags = 0x4000;
// These values must match the bits of the commands below: 0x1 is ent_text, 0x4 ent_bbox, 0x8
// ent_pivot. 0x80 has no command of its own here and is set through ai_debug_los.
constexpr int kOverlayText = 0x1;
constexpr int kOverlayBox = 0x4;
constexpr int kOverlayPivot = 0x8;
constexpr int kOverlayBlocksLos = 0x80;

bool g_pickerOn = false;
// An entity index rather than a pointer, so the player is looked up afresh on each draw. -1 stands
// for no player.
int g_pickerPlayer = -1;

int EntityDebugCommandsArgc() { return engine ? engine->Cmd_Argc() : 0; }
// A missing argument reads as an empty string, never null, so callers can test the first character
// and pass the result straight to string functions.
const char* EntityDebugCommandsArgv(int i) { return engine && i < engine->Cmd_Argc() ? engine->Cmd_Argv(i) : ""; }

void PrintToPlayer(CBasePlayer* player, const char* text) { UTIL_ClientPrint(player, PRINT_TO_CONSOLE, text); }

// Prefers the entity's own name, then its class, then an empty string, so the result can go
// straight to a %s.
const char* NameOrClass(CBaseEntity* entity)
{
	if (entity->GetEntityName() != STRING_NONE)
		return STRING(entity->GetEntityName());
	return entity->GetClassname() ? entity->GetClassname() : "";
}

// Compares whole words without regard to case: "LOBBY" matches an entity named "lobby", but "lob"
// does not. An entity without a name can still match by class.
bool NameOrClassIs(CBaseEntity* entity, const char* word)
{
	const char* className = entity->GetClassname();
	return (entity->GetEntityName() != STRING_NONE && !strcasecmp(STRING(entity->GetEntityName()), word)) ||
		   (className && !strcasecmp(className, word));
}

// The first entity in list order named or of the class given; what the player looks at for none.
CBaseEntity* FirstNamedOrLookedAt(CBasePlayer* player, const char* word)
{
	// An empty word means no argument was typed. Without a player there is no view to pick from,
	// so the answer is null and callers must check for it.
	if (!word[0])
		return player ? FindEntityPlayerLooksAt(player) : nullptr;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		if (NameOrClassIs(entity, word))
			return entity;
	return nullptr;
}

// Flips the bits on what the first argument selects, so the same command given twice restores the
// earlier state. It does nothing when no player issued it, since the overlay needs a player to be
// drawn for.
void ToggleBitCommand(int bits)
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	DebugOverlay_SetDebugPlayerIndex(player->entindex());
	ToggleDebugOverlayBits(player, EntityDebugCommandsArgv(1), bits);
}

// NAME serves both as the variable and, stringized, as the console name. The lambda captures
// nothing because BIT is pasted in as a constant, which lets it convert to a plain function
// pointer.
#define QV_BIT_COMMAND(NAME, BIT, HELP)                                                                                \
	ConCommand NAME(#NAME, [] { ToggleBitCommand(BIT); }, HELP, kDebugCommandFlags)

const char kPickHelp[] = "\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ";
const char kBoxHelp[] = "Displays the total bounding box for the given entity(s) in green.  Some entites will also "
						"display entity specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument "
						"picks what player is looking at ";

QV_BIT_COMMAND(ent_name, 0x2, nullptr);
QV_BIT_COMMAND(ent_text, 0x1,
			   "Displays text debugging information about the given entity(ies) on top of the entity (See Overlay "
			   "Text)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ");
QV_BIT_COMMAND(ent_bbox, 0x4,
			   "Displays the movement bounding box for the given entity(ies) in orange.  Some entites will also "
			   "display entity specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks "
			   "what player is looking at ");
QV_BIT_COMMAND(ent_absbox, 0x20, kBoxHelp);
QV_BIT_COMMAND(ent_rbox, 0x40, kBoxHelp);
QV_BIT_COMMAND(ent_pivot, 0x8,
			   "Displays the pivot for the given entity(ies).\n\t(y=up=green, z=forward=blue, x=left=red). "
			   "\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ");
QV_BIT_COMMAND(ent_messages, 0x10,
			   "Toggles input/output message display for the selected entity(ies).  The name of the entity will be "
			   "displayed as well as any messages that it sends or receives.\n\tArguments:   \t{entity_name} / "
			   "{class_name} / no argument picks what player is looking at");

void CC_EntRemove()
{
	CBaseEntity* entity = FirstNamedOrLookedAt(UTIL_GetCommandClient(), EntityDebugCommandsArgv(1));
	if (!entity)
		return;
	// Printed before the removal, while the entity can still be asked for its class.
	Msg("Removed %s\n", entity->GetClassname() ? entity->GetClassname() : "");
	UTIL_Remove(entity);
}
ConCommand ent_remove("ent_remove", CC_EntRemove,
					  "Removes the given entity(s)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks "
					  "what player is looking at ",
					  kDebugCommandFlags);

void CC_EntRemoveAll()
{
	// Unlike ent_remove, this needs a word and does not fall back to what the player looks at.
	if (EntityDebugCommandsArgc() < 2)
	{
		Msg("Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name}\n");
		return;
	}
	const char* word = EntityDebugCommandsArgv(1);
	int removed = 0;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		// Name and class both count: an info_target named "handle_dummy" goes together with the
		// entities of class handle_dummy and is included in the total.
		if (!NameOrClassIs(entity, word))
			continue;
		UTIL_Remove(entity);
		++removed;
	}
	if (removed)
		Msg("Removed %d %s's\n", removed, word);
	else
		Msg("No %s found.\n", word);
}
ConCommand ent_remove_all("ent_remove_all", CC_EntRemoveAll,
						  "Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name} ",
						  kDebugCommandFlags);

void CC_EntSetName()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (EntityDebugCommandsArgc() < 2)
	{
		PrintToPlayer(player, "Usage:\n   ent_setname <new name> <entity name>\n");
		return;
	}
	// The new name comes first and the entity second: "ent_setname lobby door" renames door to
	// lobby. With just the new name, the entity the player looks at is renamed.
	CBaseEntity* entity = FirstNamedOrLookedAt(player, EntityDebugCommandsArgv(2));
	if (!entity)
		return;
	Msg("Set the name of %s to %s\n", entity->GetClassname() ? entity->GetClassname() : "", EntityDebugCommandsArgv(1));
	entity->SetName(AllocPooledString(EntityDebugCommandsArgv(1)));
}
ConCommand ent_setname("ent_setname", CC_EntSetName,
					   "Sets the targetname of the given entity(s)\n\tArguments:   \t{new entity name} {entity_name} / "
					   "{class_name} / no argument picks what player is looking at ",
					   kDebugCommandFlags);

// The text "ent_dump" shows for one key field; empty for what it leaves out.
void KeyFieldText(CBaseEntity* entity, const fielddesc_t& field, char* text, size_t size)
{
	// Cleared first because several cases below write nothing, and the caller takes an empty text
	// to mean the field is skipped.
	text[0] = '\0';
	variant_t value;
	// Field offsets count in bytes from the start of the entity, hence the char pointer. The
	// variant then reads the value according to the field's type.
	value.Set(field.fieldType, reinterpret_cast<const char*>(entity) + field.fieldOffset);
	switch (field.fieldType)
	{
	case FIELD_FLOAT:
		// Zero is left out; 2.5 is shown as "2.50".
		if (value.Float() != 0.0f)
			snprintf(text, size, "%.2f", value.Float());
		break;
	case FIELD_STRING:
		snprintf(text, size, "%s", value.String() ? value.String() : "");
		break;
	case FIELD_INTEGER:
		if (value.Int() != 0)
			snprintf(text, size, "%d", value.Int());
		break;
	case FIELD_EHANDLE:
		// A handle is shown as its target's name, so a handle that is empty or points at an
		// unnamed entity leaves the text empty.
		if (CBaseEntity* target = value.Entity().Get(); target && target->GetEntityName() != STRING_NONE)
			snprintf(text, size, "%s", STRING(target->GetEntityName()));
		break;
	default:
		break;
	}
}

void DumpEntity(CBaseEntity* entity)
{
	// Each map describes the fields of one class; following baseMap adds those of its base
	// classes, the most derived class first.
	for (datadesc_t* map = entity->GetDataDescMap(); map; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			if (!(field.flags & (FDESC_KEY | FDESC_OUTPUT)) || !field.externalName)
				continue;
			// The entity was asked for by name, so repeating it adds nothing; the parent's name is
			// left out as well.
			if (!strcasecmp(field.externalName, "targetname") || !strcasecmp(field.externalName, "parentname"))
				continue;
			char text[512];
			KeyFieldText(entity, field, text, sizeof(text));
			if (text[0])
				Msg("  %s: %s\n", field.externalName, text);
		}
	}
}

void CC_EntDump()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	if (EntityDebugCommandsArgc() < 2)
	{
		PrintToPlayer(player, "Usage:\n   ent_dump <entity name>\n");
		return;
	}
	bool found = false;
	// Goes on from the previous match, so entities sharing a name are all dumped. Unlike
	// ent_remove, the lookup here is by name and not by class.
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, EntityDebugCommandsArgv(1)); entity;
		 entity = gEntList.FindEntityByName(entity, EntityDebugCommandsArgv(1)))
	{
		found = true;
		DumpEntity(entity);
	}
	if (!found)
		PrintToPlayer(player, "ent_dump: no such entity");
}
ConCommand ent_dump("ent_dump", CC_EntDump, "Usage:\n   ent_dump <entity name>\n", kDebugCommandFlags);

// Sends the external names of the fields carrying the flag to the player, base classes included.
// The format must hold exactly one %s, which receives the name.
void PrintFieldsWithFlag(CBasePlayer* player, CBaseEntity* entity, int flag, const char* format)
{
	for (datadesc_t* map = entity->GetDataDescMap(); map; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			if (!(field.flags & flag) || !field.externalName)
				continue;
			char line[256];
			snprintf(line, sizeof(line), format, field.externalName);
			PrintToPlayer(player, line);
		}
	}
}

void CC_EntInfo()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	if (EntityDebugCommandsArgc() < 2)
	{
		PrintToPlayer(player, "Usage:\n   ent_info <class name>\n");
		return;
	}
	// The field tables are reached through an instance, so one is made just to be read. It is not
	// spawned here.
	CBaseEntity* entity = CreateEntityByName(EntityDebugCommandsArgv(1));
	if (!entity)
	{
		char line[256];
		snprintf(line, sizeof(line), "no such entity %s\n", EntityDebugCommandsArgv(1));
		PrintToPlayer(player, line);
		return;
	}
	// Two passes, so the outputs form one block ahead of the inputs.
	PrintFieldsWithFlag(player, entity, FDESC_OUTPUT, "  output: %s\n");
	PrintFieldsWithFlag(player, entity, FDESC_INPUT, "  input: %s\n");
	// Removed at once rather than queued, so the command leaves the entity count as it found it.
	UTIL_RemoveImmediate(entity);
}
ConCommand ent_info("ent_info", CC_EntInfo, "Usage:\n   ent_info <class name>\n", kDebugCommandFlags);

void CC_FireTarget()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	const char* target = EntityDebugCommandsArgv(1);
	// Without a name the looked-at entity is used directly and the command ends there; with one,
	// the named targets are fired. Either way the player is both activator and caller.
	if (!target[0])
	{
		CBaseEntity* entity = FindEntityPlayerLooksAt(player);
		if (entity && !entity->IsMarkedForDeletion())
		{
			// The tick is cut to its last three digits: tick 12345 prints as [345]. Without engine
			// globals it prints [000].
			Msg("[%03d] Found: %s, firing\n", g_engineGlobals ? g_engineGlobals->tickcount % 1000 : 0,
				NameOrClass(entity));
			entity->Use(player, player, USEMODE_TOGGLE, 0.0f);
		}
		return;
	}
	FireTargetsByName(target, player, player, USEMODE_TOGGLE, 0.0f);
}
ConCommand firetarget("firetarget", CC_FireTarget, nullptr, kDebugCommandFlags);

// There is one picker for the whole server: a second player's command turns off the mode the first
// turned on. Issued without a player it stores -1, which leaves no view to pick from.
void CC_Picker()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	g_pickerOn = !g_pickerOn;
	g_pickerPlayer = player ? player->entindex() : -1;
	if (player)
		DebugOverlay_SetDebugPlayerIndex(g_pickerPlayer);
}
ConCommand picker("picker", CC_Picker,
				  "Toggles 'picker' mode.  When picker is on, the bounding box, pivot and debugging text is displayed "
				  "for whatever entity the player is looking at.\n\tArguments:\tfull - enables all debug information",
				  kDebugCommandFlags);

void CC_ShowResponseCriteria()
{
	CBasePlayer* player = UTIL_GetCommandClient();
	// Passing the previous entity back continues the search, so each match gets its own block of
	// output.
	for (CBaseEntity* entity = FindEntityForDebug(player, EntityDebugCommandsArgv(1), nullptr); entity;
		 entity = FindEntityForDebug(player, EntityDebugCommandsArgv(1), entity))
	{
		Msg("----------------------------------------------\n");
		Msg("RESPONSE CRITERIA FOR: %s (%s)\n", entity->GetClassname() ? entity->GetClassname() : "",
			NameOrClass(entity));
		// A fresh set for each entity, so one entity's criteria do not leak into the next. The
		// local player's criteria are added after the entity's own.
		AI_CriteriaSet set;
		entity->AppendResponseCriteria(set);
		if (CBasePlayer* local = UTIL_GetLocalPlayer())
			local->ModifyOrAppendPlayerCriteria(set);
		set.DebugPrint();
	}
}
ConCommand ent_show_response_criteria(
	"ent_show_response_criteria", CC_ShowResponseCriteria,
	"Print, to the console, an entity's current criteria set used to select responses.\n\tArguments:   "
	"\t{entity_name} / {class_name} / no argument picks what player is looking at ",
	kDebugCommandFlags);

// Runs when the setting changes and walks the entities once: 2 marks everything, 1 marks solid
// entities, other values clear the mark. An entity created afterwards is not marked by this pass.
void OnDebugLosChanged(ConVar* var, const char*)
{
	const int mode = var->GetInt();
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		const bool mark = mode == 2 || (mode == 1 && entity->CollisionProp()->IsSolid());
		if (mark)
			entity->m_debugOverlays |= kOverlayBlocksLos;
		else
			entity->m_debugOverlays &= ~kOverlayBlocksLos;
	}
}
ConVar ai_debug_los("ai_debug_los", "0", kDebugCommandFlags,
					"NPC Line-Of-Sight debug mode. If 1, solid entities that block NPC LOC will be highlighted with "
					"white bounding boxes. If 2, it'll show non-solid entities that would do it if they were solid.",
					OnDebugLosChanged);
} // namespace

void ResetPickerState()
{
	g_pickerOn = false;
	g_pickerPlayer = -1;
}

void DrawPickedEntityOverlays()
{
	if (!g_pickerOn)
		return;
	// Looked up on each call, so a player who has left gives null and nothing is drawn.
	CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(g_pickerPlayer));
	CBaseEntity* picked = player ? FindEntityPlayerLooksAt(player) : nullptr;
	if (!picked)
		return;
	// The picked entity draws as if its text, box and pivot bits were set, whatever they are.
	const int saved = picked->m_debugOverlays;
	picked->m_debugOverlays = kOverlayText | kOverlayBox | kOverlayPivot;
	picked->DrawDebugGeometryOverlays();
	// Put back so that picking leaves no trace: bits set by commands such as ent_name survive, and
	// the overlays vanish once the player looks away.
	picked->m_debugOverlays = saved;
}

void DrawMassReport()
{
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		// Entities without a physics object have no mass to report and are skipped.
		const IPhysicsObject* physics = entity->VPhysicsGetObject();
		if (!physics)
			continue;
		const float mass = physics->GetMass();
		char text[512];
		// Pounds are the kilograms times 2.2, so 10 kg reads "10.00 kg / 22.00 lb". An entity
		// without a model shows an empty name before the colon.
		snprintf(text, sizeof(text), "%s: Mass: %.2f kg / %.2f lb (%s)",
				 entity->GetModelName() != STRING_NONE ? STRING(entity->GetModelName()) : "", mass, mass * 2.2f,
				 MassName(mass));
		DebugOverlay_EntityText(entity->entindex(), 0, text, 0.0f, 255, 255, 255, 255);
	}
}
