// "ai_citizen_response_system": the level's one entity that has the citizen
// nearest the player remark on the gunship being hit or brought down and on a
// vital character's death, each request spoken within four seconds or never,
// and no more than one remark every fifteen seconds.
#include "server/npc_allies/citizen_response_system.h"

#include <cfloat>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"

namespace
{
constexpr float REQUEST_LIFETIME = 4.0f;
constexpr float RESPONSE_INTERVAL = 15.0f;
constexpr float THINK_INTERVAL = 0.1f;
constexpr float SPEAKER_RANGE_SQR = 768.0f * 768.0f;

// Indexed by the response enum in the class, so the two must keep the same order.
const char* const CitizenResponseConcepts[CCitizenResponseSystem::NUM_RESPONSES] = {
	"TLK_CITIZEN_RESPONSE_SHOT_GUNSHIP",
	"TLK_CITIZEN_RESPONSE_KILLED_GUNSHIP",
	"TLK_VITALNPC_DIED",
};

// Set by Spawn and by OnRestore. As an EHANDLE it reads null once its entity is gone, which lets
// another system take the place.
EHANDLE CitizenResponseSystemHandle;

// The citizen nearest the player's centre, strictly within range; the first found among equals.
CNPC_Citizen* NearestCitizen(CBasePlayer* player)
{
	CNPC_Citizen* nearest = nullptr;
	float nearestSqr = SPEAKER_RANGE_SQR;
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "npc_citizen"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "npc_citizen"))
	{
		auto* citizen = dynamic_cast<CNPC_Citizen*>(entity);
		const float distSqr = (entity->WorldSpaceCenter() - player->WorldSpaceCenter()).LengthSqr();
		// The strict comparison does two jobs: a citizen exactly 768 units away is out of range,
		// and of two at equal distance the first found is kept. At 767 units the square is 588289
		// against 589824, so that citizen counts.
		if (citizen && distSqr < nearestSqr)
		{
			nearest = citizen;
			nearestSqr = distSqr;
		}
	}
	return nearest;
}
} // namespace

DATA_BEGIN(CCitizenResponseSystem)
DATA_ARRAY(m_flResponseAddedTime, FIELD_TIME, CCitizenResponseSystem::NUM_RESPONSES)
DATA_FIELD(m_flNextResponseTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_VOID, "ResponseVitalNPC", InputResponseVitalNPC)
DATA_THINKFUNC(ResponseThink)
DATA_END()

QV_ENTITY_FACTORY(ai_citizen_response_system, CCitizenResponseSystem);

CCitizenResponseSystem* FindCitizenResponseSystem()
{
	return dynamic_cast<CCitizenResponseSystem*>(CitizenResponseSystemHandle.Get());
}

void CCitizenResponseSystem::Spawn()
{
	if (CitizenResponseSystemHandle.Get() && CitizenResponseSystemHandle.Get() != this)
	{
		Warning("Multiple citizen response systems in level.\n");
		UTIL_Remove(this);
		return;
	}
	CitizenResponseSystemHandle = this;
	AddSolidFlags(SOLIDF_NOT_SOLID);
	AddEffects(EFFECTF_NODRAW);
	SetThink(&CCitizenResponseSystem::ResponseThink);
	m_flNextResponseTime = 0.0f;
}

void CCitizenResponseSystem::OnRestore()
{
	BaseClass::OnRestore();
	// The handle is not among the saved fields, so a restored system has to register itself again
	// or FindCitizenResponseSystem would not find it.
	CitizenResponseSystemHandle = this;
}

void CCitizenResponseSystem::QueueResponse(int slot)
{
	if (slot < 0 || slot >= NUM_RESPONSES)
		return;
	// Asking again for a waiting slot overwrites its time and so starts its four seconds afresh. A
	// time of zero marks an empty slot.
	m_flResponseAddedTime[slot] = Now();
	SetNextThink(Now() + THINK_INTERVAL);
}

void CCitizenResponseSystem::InputResponseVitalNPC(InputData&) { QueueResponse(RESPONSE_VITAL_NPC_DIED); }

// Slots are tried in enum order, so the lowest waiting slot speaks first. Suppose the last remark
// was at 90, which bars the next until after 105. A request made at 100 lapses after 104 and is
// dropped, while one made at 102 is kept pending and can be spoken just after 105.
void CCitizenResponseSystem::ResponseThink()
{
	if (!g_engineGlobals || g_engineGlobals->maxClients != 1)
		return;
	bool pending = false;
	for (int slot = 0; slot < NUM_RESPONSES; ++slot)
	{
		if (m_flResponseAddedTime[slot] == 0.0f)
			continue;
		// Age is tested before the interval, so a stale request is cleared even while remarks are
		// barred.
		if (Now() > m_flResponseAddedTime[slot] + REQUEST_LIFETIME)
		{
			m_flResponseAddedTime[slot] = 0.0f;
			continue;
		}
		if (Now() <= m_flNextResponseTime)
		{
			pending = true;
			continue;
		}
		CBasePlayer* player = UTIL_GetLocalPlayer();
		CNPC_Citizen* speaker = player ? NearestCitizen(player) : nullptr;
		// With no speaker in range, or a refusal, the slot keeps its time but does not set
		// pending. It is tried again only if another request brings a think before it lapses.
		if (speaker && speaker->SpeakWhenPermitted(CitizenResponseConcepts[slot]))
		{
			m_flResponseAddedTime[slot] = 0.0f;
			m_flNextResponseTime = Now() + RESPONSE_INTERVAL;
			break;
		}
	}
	if (pending)
		SetNextThink(Now() + THINK_INTERVAL);
}
