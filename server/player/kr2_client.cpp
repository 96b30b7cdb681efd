#include "server/player/kr2_client.h"

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"

QV_ENTITY_FACTORY(bodyque, CCorpse);

EXTERN_SEND_TABLE(DT_BaseAnimating);
QV_SERVER_CLASS_IMPL(CCorpse, DT_Corpse)
SEND_TABLE_BEGIN(CCorpse, DT_Corpse)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropInt(SEND_MEMBER(m_nReferencePlayer), 10, PROPF_UNSIGNED), SEND_TABLE_END()

namespace
{
EHANDLE g_hBodyQueueHead;
} // namespace

CCorpse* BodyQueueHead() { return static_cast<CCorpse*>(g_hBodyQueueHead.Get()); }

void InitBodyQueue()
{
	// The corpses are created, not spawned: they stay out of sight until a body is
	// copied into one.
	CCorpse* head = dynamic_cast<CCorpse*>(CreateEntityByName("bodyque"));
	g_hBodyQueueHead = head;
	if (!head)
		return;
	CBaseEntity* previous = head;
	for (int i = 0; i < 3; ++i)
	{
		CBaseEntity* corpse = CreateEntityByName("bodyque");
		if (!corpse)
			break;
		previous->SetOwnerEntity(corpse);
		previous = corpse;
	}
	previous->SetOwnerEntity(head);
}

void CopyToBodyQueue(CBaseAnimating* entity)
{
	if (!entity || entity->IsEffectActive(EFFECTF_NODRAW))
		return;
	// A ring broken by something removing one of its corpses ends at the gap.
	CCorpse* head = BodyQueueHead();
	if (!head)
		return;
	head->CopyAnimationDataFrom(entity);
	head->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_DEFAULT);
	head->SetAbsVelocity(entity->GetAbsVelocity());
	head->ClearFlags();
	const int32_t index = entity->entindex();
	if (head->m_nReferencePlayer != index)
	{
		head->m_nReferencePlayer = index;
		head->NetworkStateChanged();
	}
	head->SetLocalAngles(entity->GetAbsAngles());
	UTIL_SetOrigin(head, entity->GetAbsOrigin());
	UTIL_SetSize(head, entity->CollisionProp()->OBBMins(), entity->CollisionProp()->OBBMaxs());
	g_hBodyQueueHead = head->GetOwnerEntity();
}

void RespawnPlayer(CBasePlayer* player, bool copyCorpse)
{
	if (!player || !g_engineGlobals)
		return;
	if (!g_engineGlobals->coop && !g_engineGlobals->deathmatch)
	{
		// Single player: the level comes back from the last saved game.
		if (engine)
			engine->ServerCommand("reload\n");
		return;
	}
	if (copyCorpse)
		player->CreateCorpse();
	player->Spawn();
}
