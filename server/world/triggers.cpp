// The trigger volume base, and the everyday volumes built on it: repeatable
// and one-shot triggers, the look trigger, the remover, the push volume, the
// teleporter, the gravity changer and the fixed-camera zone.
#include "server/world/triggers.h"

#include <cctype>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/filters.h"

namespace
{
bool TriggersIsClass(const CBaseEntity* entity, const char* className)
{
	return std::strcmp(entity->GetClassname(), className) == 0;
}

bool IsPlayerAlly(CBaseEntity* npc)
{
	auto* ai = dynamic_cast<CAI_BaseNPC*>(npc);
	return ai && ai->IsPlayerAlly();
}
// The vehicle a player sits in, or null.
CBaseEntity* PlayerVehicle(CBaseEntity* player)
{
	auto* client = dynamic_cast<CBasePlayer*>(player);
	return client ? client->GetVehicleEntity() : nullptr;
}
} // namespace

bool TriggerClassMatches(const char* className, const char* pattern)
{
	// An entity without a class name matches an empty pattern or one that begins with a star.
	if (!className || !className[0])
		return !pattern[0] || pattern[0] == '*';
	for (; *pattern; ++pattern, ++className)
	{
		// A star accepts whatever is left, and pattern text after it is ignored: "trigger_*"
		// matches "trigger_push".
		if (*pattern == '*')
			return true;
		// The casts matter because tolower is undefined for negative char values. A name shorter
		// than the pattern fails here on its terminator, so the loop does not run past its end.
		if (std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*className)))
			return false;
	}
	// Without a star the whole name must be used up, so "trigger" does not match "trigger_push".
	return *className == '\0';
}

// Read when a volume sets itself up, so a later change does not affect volumes already spawned.
// The toggle command at the end flips those.
ConVar showtriggers("showtriggers", "0", 0x4000, "Shows trigger brushes");

// --- the base -----------------------------------------------------------------------------

DATA_BEGIN(CBaseTrigger)
DATA_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername")
DATA_FIELD(m_hFilter, FIELD_EHANDLE)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_OUTPUT(m_OnStartTouch, "OnStartTouch")
DATA_OUTPUT(m_OnEndTouch, "OnEndTouch")
DATA_OUTPUT(m_OnEndTouchAll, "OnEndTouchAll")
DATA_END()
QV_ENTITY_FACTORY(trigger, CBaseTrigger);

void CBaseTrigger::Spawn()
{
	int flags = m_spawnflags;
	// TriggerAdmits checks the broad class flags before the narrowing ones. An allies-only volume
	// without the NPC flag would turn its allies away, so the broad flag is added here, and
	// likewise for clients.
	if (flags & SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS)
		flags |= SF_TRIGGER_ALLOW_NPCS;
	if (flags & (SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES | SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES))
		flags |= SF_TRIGGER_ALLOW_CLIENTS;
	if (flags != m_spawnflags)
	{
		m_spawnflags = flags;
		NetworkStateChanged();
	}
	BaseClass::Spawn();
}

void CBaseTrigger::InitTrigger()
{
	SetSolid(GetParent() ? SHAPE_VPHYSICS : SHAPE_BSP);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	// The trigger bit follows the stored setting, so a volume set to start disabled has its shape
	// but does not act as a trigger.
	if (m_bDisabled)
		RemoveSolidFlags(SOLIDF_TRIGGER);
	else
		AddSolidFlags(SOLIDF_TRIGGER);
	SetMoveType(MOVETYPE_NONE);
	// A volume without a usable model warns and stays without one instead of ending the game.
	UseOwnModel(this);
	if (!showtriggers.GetInt())
		AddEffects(EFFECTF_NODRAW);
	m_hTouchingEntities.Purge();
}

int CBaseTrigger::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & 0x1)
		EntityText(line++, IsEnabled() ? "State: Enabled" : "State: Disabled", 0.0f, 255, 255, 255, 255);
	return line;
}

void CBaseTrigger::Activate()
{
	if (m_iFilterName != STRING_NONE)
		m_hFilter = dynamic_cast<CBaseFilter*>(gEntList.FindEntityByName(nullptr, m_iFilterName));
	BaseClass::Activate();
}

void CBaseTrigger::Relink()
{
	// Touch links the volume no longer refreshes end at the next untouch check.
	SetCheckUntouch(true);
	TouchTriggersAfterMove();
}

void CBaseTrigger::Enable()
{
	// Recorded even when the volume is already enabled, since InitTrigger reads this field to
	// decide the starting state.
	m_bDisabled = false;
	if (!IsEnabled())
	{
		AddSolidFlags(SOLIDF_TRIGGER);
		Relink();
	}
}

void CBaseTrigger::Disable()
{
	m_bDisabled = true;
	if (IsEnabled())
	{
		RemoveSolidFlags(SOLIDF_TRIGGER);
		Relink();
	}
}

void CBaseTrigger::Toggle()
{
	if (IsEnabled())
		RemoveSolidFlags(SOLIDF_TRIGGER);
	else
		AddSolidFlags(SOLIDF_TRIGGER);
	Relink();
}

bool TriggerAdmits(int flags, CBaseEntity* filterEntity, CBaseEntity* other)
{
	// The first stage: one matching kind is enough to pass. The later stages can only turn away
	// what this one let in.
	bool classAdmitted = (flags & SF_TRIGGER_ALLOW_ALL) ||
						 ((flags & SF_TRIGGER_ALLOW_CLIENTS) && (other->GetFlags() & FL_CLIENT)) ||
						 ((flags & SF_TRIGGER_ALLOW_NPCS) && (other->GetFlags() & FL_NPC)) ||
						 ((flags & SF_TRIGGER_ALLOW_PUSHABLES) && TriggersIsClass(other, "func_pushable")) ||
						 ((flags & SF_TRIGGER_ALLOW_PHYSICS) && other->GetMoveType() == MOVETYPE_VPHYSICS);
	if (!classAdmitted)
		return false;
	bool isPlayer = other->IsPlayer();
	// Players skip the ally test, so an allies-only volume that also allows clients still admits
	// them.
	if ((flags & SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS) && !isPlayer)
	{
		if (!other->IsNPC() || !IsPlayerAlly(other))
			return false;
	}
	if (isPlayer && (flags & (SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES | SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES)))
	{
		bool inVehicle = PlayerVehicle(other) != nullptr;
		if ((flags & SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES) && !inVehicle)
			return false;
		if ((flags & SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES) && inVehicle)
			return false;
	}
	// The filter entity has the last word. A null entity, or one that is not a filter, fails the
	// cast and leaves the flags to decide.
	if (auto* filter = dynamic_cast<CBaseFilter*>(filterEntity))
		return filter->PassesFilter(other);
	return true;
}

bool CBaseTrigger::PassesTriggerFilters(CBaseEntity* other) { return TriggerAdmits(m_spawnflags, m_hFilter.Get(), other); }

void CBaseTrigger::StartTouch(CBaseEntity* other)
{
	if (!PassesTriggerFilters(other))
		return;
	// The list holds just the entities that passed the filters, and EndTouch relies on that.
	m_hTouchingEntities.AddToTail(EHANDLE(other));
	m_OnStartTouch.FireOutput(other, this);
}

void CBaseTrigger::EndTouch(CBaseEntity* other)
{
	// Looks in the list instead of running the filters again, so an entity that no longer passes
	// them still leaves properly, and one that was refused ends without an output.
	int index = m_hTouchingEntities.Find(EHANDLE(other));
	if (index == -1)
		return;
	m_hTouchingEntities.Remove(index);
	m_OnEndTouch.FireOutput(other, this);
	bool anyLeft = false;
	// Runs backwards because removing an entry shifts those after it. Handles to entities that no
	// longer exist are dropped, or they would hold back OnEndTouchAll.
	for (int i = m_hTouchingEntities.Count() - 1; i >= 0; --i)
	{
		if (m_hTouchingEntities[i].Get())
			anyLeft = true;
		else
			m_hTouchingEntities.Remove(i);
	}
	if (!anyLeft)
		m_OnEndTouchAll.FireOutput(other, this);
}

bool CBaseTrigger::IsTouching(CBaseEntity* other) const
{
	EHANDLE handle(other);
	for (int i = 0; i < m_hTouchingEntities.Count(); ++i)
	{
		if (m_hTouchingEntities[i].ToInt() == handle.ToInt())
			return true;
	}
	return false;
}

CBaseEntity* CBaseTrigger::GetTouchedEntityOfType(const char* className) const
{
	for (int i = 0; i < m_hTouchingEntities.Count(); ++i)
	{
		CBaseEntity* entity = m_hTouchingEntities[i].Get();
		// The null test skips entities removed while still listed. Of several matches, the one
		// that has been listed longest is returned.
		if (entity && TriggerClassMatches(entity->GetClassname(), className))
			return entity;
	}
	return nullptr;
}

bool IsTriggerVolume(CBaseEntity* entity)
{
	// The motion trigger has a different base class, so the cast misses it and it is recognised by
	// name. The entity must not be null.
	return dynamic_cast<CBaseTrigger*>(entity) || TriggersIsClass(entity, "trigger_vphysics_motion") ||
		   TriggersIsClass(entity, "trigger_transition");
}

namespace
{
void CC_ShowTriggersToggle()
{
	const char* pattern = engine && engine->Cmd_Argc() > 1 ? engine->Cmd_Argv(1) : "";
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (!IsTriggerVolume(entity))
			continue;
		// An empty pattern selects each volume, but TriggerClassMatches would reject named
		// entities for it, so it is tested first.
		if (pattern[0] && !TriggerClassMatches(entity->GetClassname(), pattern))
			continue;
		// Volumes flip one by one, so a mix of shown and hidden ones swaps over and does not
		// become uniform.
		if (entity->IsEffectActive(EFFECTF_NODRAW))
		{
			entity->RemoveEffects(EFFECTF_NODRAW);
			// Whether an entity is sent to clients can depend on its being drawn, so that is
			// worked out again once it is visible.
			entity->UpdateTransmitState();
		}
		else
			entity->AddEffects(EFFECTF_NODRAW);
	}
}
ConCommand showtriggers_toggle("showtriggers_toggle", CC_ShowTriggersToggle, "Toggle show triggers", 0x4000);
} // namespace
