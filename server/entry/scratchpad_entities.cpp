/*
 * Draws entities into a debug pad as box outlines with optional text. ScratchPad_PlotWorld walks
 * the entity list, picks a colour for players and another for the rest, and hands each wanted
 * entity to ScratchPad_PlotEntity with the same flags, which there choose the label. A null pad
 * makes both do nothing.
 */
#include "server/entry/scratchpad_entities.h"

#include <cstdio>
#include <cstring>

#include "brodel1/scratchpad/scratchpad3d.h"
#include "platform/engine/engine_server.h"
#include "server/entry/engine_interfaces.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/player/player.h"

void ScratchPad_PlotEntity(IScratchPad3D* pad, int flags, CBaseEntity* entity, const Vector& colour)
{
	if (!pad || !entity)
		return;
	Vector mins, maxs;
	entity->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	pad->PlotBoxOutline(mins, maxs, colour);

	char label[512] = "";
	if (flags & SPWORLD_EDICTS)
		snprintf(label, sizeof(label), "edict: %d", entity->entindex());
	if (flags & SPWORLD_CLASSNAMES)
	{
		// Appends after any edict text, giving for example "edict: 3, class: door".
		const size_t used = strlen(label);
		snprintf(label + used, sizeof(label) - used, "%sclass: %s", used ? ", " : "",
				 entity->GetClassname() ? entity->GetClassname() : "");
	}
	if (!label[0])
		return;
	ScratchPadTextParams params;
	params.pos = (mins + maxs) * 0.5f;
	params.letterSize = 2.0f;
	pad->PlotText(label, params);
}

void ScratchPad_PlotWorld(IScratchPad3D* pad, int flags)
{
	if (!pad)
		return;
	pad->SetRenderState(0, 0);
	if ((flags & SPWORLD_WORLD) && engine)
		engine->DrawMapToScratchPad(pad, 0);
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		// Players are tested first, so SPWORLD_ENTITIES alone leaves them out.
		if (ToBasePlayer(entity))
		{
			if (flags & SPWORLD_PLAYERS)
				ScratchPad_PlotEntity(pad, flags, entity, Vector(1.0f, 0.5f, 0.0f));
		}
		else if (flags & SPWORLD_ENTITIES)
		{
			ScratchPad_PlotEntity(pad, flags, entity, Vector(0.3f, 0.3f, 1.0f));
		}
	}
}
