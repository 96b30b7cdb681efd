// "monster_generic": an NPC that only shows its model and runs the base
// schedules; what the samples place.
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

class CGenericNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CGenericNPC, CAI_BaseNPC);
	void Spawn() override;
	void Precache() override;
	int Classify() override { return 0; }
};
QV_ENTITY_FACTORY(monster_generic, CGenericNPC);

void CGenericNPC::Precache()
{
	BaseClass::Precache();
	if (!IsMarkedForDeletion() && GetModelName() != STRING_NONE)
		PrecacheModel(STRING(GetModelName()));
}

void CGenericNPC::Spawn()
{
	Precache();
	if (IsMarkedForDeletion())
		return;
	if (GetModelName() != STRING_NONE)
		SetModel(STRING(GetModelName()));
	UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_STEP);
	if (GetHealth() <= 0)
		SetHealth(8);
	SetViewOffset(Vector(0, 0, 64));
	CapabilitiesAdd(0x801); // walks and opens doors; a plain body uses no squad
	InitializeNPC();
}
