// "ai_relationship": a map entity that makes a set of subjects (NPCs or players)
// feel a disposition toward a set of targets, on input, at level start, and for
// every matching entity that spawns while it is active; a revert gives back what
// the first pair felt before.
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Limit for each of the two lists; gathering stops as soon as either one holds this many.
constexpr int kMaxHandled = 256;
// Stands in m_iPreviousDisposition until a first pair has been seen.
constexpr int kNeverApplied = -1;
} // namespace

// Works on every pair of a subject and a target. The entity listens for spawns exactly while it is
// active, and it keeps a single set of previous values for all pairs together.
class CAI_Relationship : public CLogicalEntity, public IEntityListener
{
public:
	QV_CLASS(CAI_Relationship, CLogicalEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	void OnEntitySpawned(CBaseEntity* entity) override;

	void ApplyRelationship();
	void InputApplyRelationship(InputData&) { ApplyRelationship(); }
	void InputRevertRelationship(InputData&);

private:
	bool Matches(CBaseEntity* entity, string_t names) const
	{
		// The map may give either an entity's name or its class name.
		return entity->NameMatches(names) || entity->ClassMatches(names);
	}
	// Measures from this entity, not between subject and target; a radius of 0 means no limit.
	// Squares are compared to avoid a root: at radius 100, something 150 away gives 22500 against
	// 10000 and is out.
	bool WithinRadius(CBaseEntity* entity) const
	{
		return m_flRadius == 0.0f ||
			   (entity->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= m_flRadius * m_flRadius;
	}
	// False (after its message) when either list comes out empty.
	bool Gather(std::vector<CBaseCombatCharacter*>& subjects, std::vector<CBaseCombatCharacter*>& targets);
	bool ListsFull(const std::vector<CBaseCombatCharacter*>& a, const std::vector<CBaseCombatCharacter*>& b) const;
	void SetListening(bool listening);

	string_t m_iszSubject = STRING_NONE;
	int32_t m_iDisposition = 0;
	int32_t m_iRank = 0;
	bool m_fStartActive = false;
	float m_flRadius = 0.0f;
	bool m_bReciprocal = false;
	bool m_bIsActive = false;
	// Taken from the first pair that an apply finds. Later applies leave them alone, since by then
	// the pair already feels what this entity gave it.
	int32_t m_iPreviousDisposition = kNeverApplied;
	int32_t m_iPreviousRank = 0;
};

QV_ENTITY_FACTORY(ai_relationship, CAI_Relationship);

// The active flag is saved so that OnRestore can tell whether to listen again, and
// ApplyRelationship is listed as a think because it schedules itself.
DATA_BEGIN(CAI_Relationship)
DATA_KEYFIELD(m_iszSubject, FIELD_STRING, "subject")
DATA_KEYFIELD(m_iDisposition, FIELD_INTEGER, "disposition")
DATA_KEYFIELD(m_iRank, FIELD_INTEGER, "rank")
DATA_KEYFIELD(m_fStartActive, FIELD_BOOLEAN, "StartActive")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_bReciprocal, FIELD_BOOLEAN, "reciprocal")
DATA_FIELD(m_bIsActive, FIELD_BOOLEAN)
DATA_FIELD(m_iPreviousDisposition, FIELD_INTEGER)
DATA_FIELD(m_iPreviousRank, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "ApplyRelationship", InputApplyRelationship)
DATA_INPUTFUNC(FIELD_VOID, "RevertRelationship", InputRevertRelationship)
DATA_THINKFUNC(ApplyRelationship)
DATA_END()

void CAI_Relationship::Spawn()
{
	m_bIsActive = false;
	if (m_iszSubject == STRING_NONE)
	{
		DevWarning("ai_relationship '%s' with no subject specified, removing.\n", GetDebugName());
		UTIL_Remove(this);
	}
	else if (m_target == STRING_NONE)
	{
		DevWarning("ai_relationship '%s' with no target specified, removing.\n", GetDebugName());
		UTIL_Remove(this);
	}
}

void CAI_Relationship::Activate()
{
	if (m_fStartActive)
	{
		ApplyRelationship();
		// Cleared so that another Activate does not switch the relationship back on after a
		// revert.
		m_fStartActive = false;
	}
	BaseClass::Activate();
}

void CAI_Relationship::OnRestore()
{
	BaseClass::OnRestore();
	// The flag comes back with the saved fields, but the place on the listener list has to be
	// taken again. SetListening would return at once here, because the flag is already true.
	if (m_bIsActive)
		gEntList.AddListenerEntity(this);
}

void CAI_Relationship::UpdateOnRemove()
{
	// The listener list must not keep a pointer to an entity that is going away.
	gEntList.RemoveListenerEntity(this);
	BaseClass::UpdateOnRemove();
}

// A newcomer on either side causes a full pass over all pairs; those that already have the wanted
// values are skipped there.
void CAI_Relationship::OnEntitySpawned(CBaseEntity* entity)
{
	if (Matches(entity, m_target) || Matches(entity, m_iszSubject))
		ApplyRelationship();
}

void CAI_Relationship::SetListening(bool listening)
{
	// Keeps repeated applies from adding this entity to the list twice.
	if (listening == m_bIsActive)
		return;
	if (listening)
		gEntList.AddListenerEntity(this);
	else
		gEntList.RemoveListenerEntity(this);
	m_bIsActive = listening;
}

// Asked before each entity, which adds at most one entry, so neither list grows beyond
// kMaxHandled.
bool CAI_Relationship::ListsFull(const std::vector<CBaseCombatCharacter*>& a,
								 const std::vector<CBaseCombatCharacter*>& b) const
{
	if (a.size() < kMaxHandled && b.size() < kMaxHandled)
		return false;
	DevMsg("Too many entities handled by ai_relationship %s\n", GetDebugName());
	return true;
}

// Collects players first, then NPCs. An entity goes into one list at most, with the subject match
// tried first, so nobody is paired with itself even when both names fit.
bool CAI_Relationship::Gather(std::vector<CBaseCombatCharacter*>& subjects, std::vector<CBaseCombatCharacter*>& targets)
{
	// Player indexes start at 1, and a slot without a player gives null.
	for (int i = 1; i <= g_engineGlobals->maxClients; ++i)
	{
		if (ListsFull(subjects, targets))
			break;
		auto* player = static_cast<CBasePlayer*>(UTIL_PlayerByIndex(i));
		if (!player)
			continue;
		// Unlike an NPC, a player out of reach as a subject can still be a target.
		if (Matches(player, m_iszSubject) && WithinRadius(player))
			subjects.push_back(player);
		else if (Matches(player, m_target))
			targets.push_back(player);
	}
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		if (ListsFull(subjects, targets))
			break;
		// A subject match settles the matter even out of reach. With subject "guard*", target "*"
		// and radius 100, a guard 150 away lands in neither list.
		if (Matches(npc, m_iszSubject))
		{
			if (WithinRadius(npc))
				subjects.push_back(npc);
		}
		else if (Matches(npc, m_target))
		{
			targets.push_back(npc);
		}
	}
	// Checked before the targets, so when both lists are empty only the subject message is
	// printed.
	if (subjects.empty())
	{
		DevMsg(2, "ai_relationship '%s' finds no subject(s) called: %s\n", GetDebugName(), STRING(m_iszSubject));
		return false;
	}
	if (targets.empty())
	{
		DevMsg(2, "ai_relationship '%s' finds no target(s) called: %s\n", GetDebugName(), STRING(m_target));
		return false;
	}
	return true;
}

void CAI_Relationship::ApplyRelationship()
{
	// The player may not be in yet at level start: look again next frame.
	if (g_engineGlobals->maxClients <= 1 && !UTIL_GetLocalPlayer())
	{
		// The pass below still runs now, so NPC pairs do not wait for the player; the think adds a
		// later try.
		SetThink(&CAI_Relationship::ApplyRelationship);
		SetNextThink(g_engineGlobals->curtime);
	}
	// Comes before the search, so that the entity listens even if no pair exists yet and a later
	// spawn can complete one.
	SetListening(true);

	std::vector<CBaseCombatCharacter*> subjects, targets;
	if (!Gather(subjects, targets))
		return;
	for (CBaseCombatCharacter* subject : subjects)
	{
		for (CBaseCombatCharacter* target : targets)
		{
			const int disposition = subject->GetRelationshipDisposition(target);
			const int rank = subject->GetRelationshipPriority(target);
			// Must be read before the change below. The pair counts as the first even if it
			// already has the wanted values.
			if (m_iPreviousDisposition == kNeverApplied)
			{
				m_iPreviousDisposition = disposition;
				m_iPreviousRank = rank;
			}
			// This skips the reciprocal entry too: if the subject already feels this way, the
			// target is left as it is.
			if (disposition == m_iDisposition && rank == m_iRank)
				continue;
			subject->AddEntityRelationship(target, m_iDisposition, m_iRank);
			if (m_bReciprocal)
				target->AddEntityRelationship(subject, m_iDisposition, m_iRank);
		}
	}
}

void CAI_Relationship::InputRevertRelationship(InputData&)
{
	// A revert on an inactive entity does nothing and prints nothing.
	if (!m_bIsActive)
		return;
	// Active, but no pair was ever found, so there is nothing to give back; listening still ends
	// below.
	if (m_iPreviousDisposition == kNeverApplied)
	{
		DevMsg(2, "ai_relationship cannot revert changes before they are applied!\n");
	}
	else
	{
		std::vector<CBaseCombatCharacter*> subjects, targets;
		// The lists are built anew, so the revert reaches whoever matches now, newcomers included.
		if (Gather(subjects, targets))
		{
			for (CBaseCombatCharacter* subject : subjects)
			{
				for (CBaseCombatCharacter* target : targets)
				{
					// Each pair gets the first pair's values. If that was hate at rank 2, a guard
					// who spawned later and never hated the target ends with hate at rank 2 as
					// well.
					subject->AddEntityRelationship(target, m_iPreviousDisposition, m_iPreviousRank);
					if (m_bReciprocal)
						target->AddEntityRelationship(subject, m_iPreviousDisposition, m_iPreviousRank);
				}
			}
		}
	}
	SetListening(false);
}
