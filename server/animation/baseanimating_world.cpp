// The animated entity's links to the world: its lighting origin, fire and
// dissolving, effect positions on attachments, the hand-off of a dying body to
// a client-side ragdoll, and the saving of its inverse-kinematics state.
#include <cstdio>

#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseanimating.h"
#include "server/effects/entityflame.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "shared/animation/activities.h"
#include "shared/animation/bone_ik.h"

// Resolves names set in the level into entity handles when entities activate, and marks network
// state changed when a handle is assigned or cleared. Burning and dissolving share one pattern:
// create a separate effect entity, attach it through SetEffectEntity and set a flag on the body.
// The ragdoll path writes the render effect and force for the client, then sets FL_TRANSRAGDOLL,
// which makes CanBecomeRagdoll refuse a second hand-off, and schedules the entity's removal.
DATA_BEGIN(CInfoLightingRelative)
DATA_KEYFIELD(m_strLightingLandmark, FIELD_STRING, "LightingLandmark")
DATA_FIELD(m_hLightingLandmark, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(info_lighting_relative, CInfoLightingRelative);

namespace
{
const int kBaseanimatingWorldFlagNPC = 0x2000;

// Saves an owned CIKState pointer as one bool. It holds no data of its own, so the single instance
// below can serve any field that uses it.
class CIKSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t& fieldInfo, ISave* save) override
	{
		// pField is the address of the pointer member, hence the double pointer; the bool records
		// whether that member is set.
		bool exists = *static_cast<CIKState**>(fieldInfo.pField) != nullptr;
		save->WriteBool(&exists);
	}
	// The state's contents are rebuilt every bone setup, so only its existence is kept.
	void Restore(const SaveRestoreFieldInfo_t& fieldInfo, IRestore* restore) override
	{
		bool exists = false;
		restore->ReadBool(&exists);
		CIKState*& state = *static_cast<CIKState**>(fieldInfo.pField);
		// The field owns its state, so the old one is freed before the pointer is overwritten;
		// deleting null does nothing.
		delete state;
		state = exists ? new CIKState : nullptr;
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override
	{
		CIKState** states = static_cast<CIKState**>(fieldInfo.pField);
		for (int i = 0; i < Count(fieldInfo); ++i)
			if (states[i])
				return false;
		return true;
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override
	{
		CIKState** states = static_cast<CIKState**>(fieldInfo.pField);
		for (int i = 0; i < Count(fieldInfo); ++i)
		{
			delete states[i];
			states[i] = nullptr;
		}
	}

private:
	static int Count(const SaveRestoreFieldInfo_t& fieldInfo)
	{
		// A field without a type description, or with a size of zero or less, counts as one
		// pointer.
		return fieldInfo.pTypeDesc && fieldInfo.pTypeDesc->fieldSize > 0 ? fieldInfo.pTypeDesc->fieldSize : 1;
	}
};

CIKSaveRestoreOps g_IKSaveRestoreOps;
} // namespace

ISaveRestoreOps* GetIKSaveRestoreOps() { return &g_IKSaveRestoreOps; }

// --- lighting origin ---------------------------------------------------------------------------------------

void CInfoLightingRelative::Activate()
{
	BaseClass::Activate();
	if (m_strLightingLandmark)
	{
		CBaseEntity* landmark = gEntList.FindEntityByName(nullptr, m_strLightingLandmark);
		if (!landmark)
			DevWarning("%s: Could not find lighting landmark '%s'!\n", GetClassname(), STRING(m_strLightingLandmark));
		// Assigned even when the search failed, so a handle left from earlier is cleared rather
		// than kept.
		m_hLightingLandmark = landmark;
		NetworkStateChanged();
	}
	else if (m_hLightingLandmark.Get())
	{
		m_hLightingLandmark = nullptr;
		NetworkStateChanged();
	}
}

void CBaseAnimating::SetLightingOrigin(CBaseEntity* entity)
{
	// Setting the same entity again returns here and causes no network update.
	if (m_hLightingOrigin.Get() == entity)
		return;
	m_hLightingOrigin = entity;
	NetworkStateChanged();
}

void CBaseAnimating::SetLightingOriginByName(string_t name)
{
	if (!name)
	{
		SetLightingOrigin(nullptr);
		return;
	}
	CBaseEntity* found = gEntList.FindEntityByName(nullptr, name);
	if (!found)
	{
		DevWarning("%s: Could not find info_lighting_relative '%s'!\n", GetClassname(), STRING(name));
		SetLightingOrigin(nullptr);
		return;
	}
	// The entity must really be a CInfoLightingRelative. A wrong type leaves the current origin in
	// place, while an empty or unknown name clears it.
	if (!dynamic_cast<CInfoLightingRelative*>(found))
	{
		DevWarning("%s: Specified entity '%s' must be a info_lighting_relative!\n", found->GetClassname(),
				   STRING(found->GetEntityName()));
		return;
	}
	SetLightingOrigin(found);
}

void CBaseAnimating::InputSetLightingOriginHack(InputData& data)
{
	string_t name = STRING_NONE;
	if (data.value.FieldType() == FIELD_STRING)
	{
		name = data.value.StringID();
	}
	else
	{
		// Other value types are turned into text and pooled, because a string_t needs storage that
		// outlives this call.
		const char* text = data.value.ToString();
		if (text && text[0])
			name = AllocPooledString(text);
	}
	// A string_t can be set and still point at empty text. Both forms become STRING_NONE, so they
	// clear the origin without a name search or a warning.
	if (name && !STRING(name)[0])
		name = STRING_NONE;
	SetLightingOriginByName(name);
}

void CBaseAnimating::Activate()
{
	BaseClass::Activate();
	SetLightingOriginByName(m_iszLightingOrigin);
}

// --- fire and dissolve ------------------------------------------------------------------------------------

void CBaseAnimating::Ignite(float lifetime, bool npcOnly, float size, bool calledByLevelDesigner)
{
	if (IsOnFire())
		return;
	if (npcOnly && !IsNPC())
		return;
	// When code rather than the level asks, an NPC burns only if IsSpecialCreature answers true;
	// the Ignite input skips this test.
	if (!calledByLevelDesigner && IsNPC())
	{
		CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(this);
		if (npc && !npc->IsSpecialCreature())
			return;
	}
	if (CEntityFlame* flame = CEntityFlame::Create(this, true))
	{
		flame->SetLifetime(lifetime);
		AddFlag(FL_ONFIRE);
		SetEffectEntity(flame);
		// A size of 0, as InputIgnite passes, leaves the flame at the size it was created with.
		if (size > 0.0f)
			flame->SetSize(size);
	}
	m_OnIgnite.FireOutput(this, this);
}

void CBaseAnimating::InputIgnite(InputData&) { Ignite(30.0f, false, 0.0f, true); }

bool CBaseAnimating::Dissolve(const char* materialName, float startTime, bool npcOnly, int dissolveType)
{
	if ((npcOnly && !(GetFlags() & kBaseanimatingWorldFlagNPC)) || IsDissolving())
		return false;
	// Filled in by Create. A false result therefore does not mean failure: the entity may be
	// dissolving without a ragdoll having been made.
	bool ragdollCreated = false;
	if (CEntityDissolve* dissolve =
			CEntityDissolve::Create(this, materialName, startTime, dissolveType, &ragdollCreated))
	{
		SetEffectEntity(dissolve);
		AddFlag(FL_DISSOLVING);
		m_flDissolveStartTime = startTime;
	}
	return ragdollCreated;
}

// --- effect positions --------------------------------------------------------------------------------------

void CBaseAnimating::GetDispatchEffectPosition(const char* point, Vector* origin, QAngle* angles)
{
	int attachment = 0;
	// Text that starts with a number names an attachment, so "3" gives attachment 3. Text such as
	// "eyes" converts nothing and goes to the base class, as does any text when there is no model.
	if (GetStudioHeader() && point && sscanf(point, "%d", &attachment) == 1)
	{
		if (!GetAttachment(attachment, *origin, *angles))
			Msg("ERROR: Mapmaker tried to spawn DispatchEffect %s, but %s has no attachment %d\n", point,
				STRING(GetModelName()), attachment);
		return;
	}
	BaseClass::GetDispatchEffectPosition(point, origin, angles);
}

// --- ragdoll hand-off ----------------------------------------------------------------------------------------

bool CBaseAnimating::CanBecomeRagdoll()
{
	if (GetFlags() & FL_TRANSRAGDOLL)
		return false;
	// Needs at least one sequence with the ACT_DIERAGDOLL activity; without a model header the
	// loop does not run and the answer is false.
	const StudioHdr* header = GetStudioHeader();
	for (int i = 0; header && i < StudioHeader_SequenceCount(header); ++i)
		if (GetSequenceActivity(i) == ACT_DIERAGDOLL)
			return true;
	return false;
}

bool CBaseAnimating::IsRagdoll() { return m_nRenderFX == kDrawFxRagdoll; }

bool CBaseAnimating::BecomeRagdollOnClient(const Vector& force)
{
	if (!CanBecomeRagdoll())
		return false;
	VPhysicsDestroyObject();
	AddSolidFlags(SOLIDF_NOT_SOLID);
	NetworkSet(m_nRenderFX, static_cast<int>(kDrawFxRagdoll));
	Vector applied;
	ModifyRagdollForce(force, applied);
	NetworkSet(m_vecForce, applied);
	// The client builds the ragdoll from the force bone, the force and the last bones.
	SetParent(nullptr);
	AddFlag(FL_TRANSRAGDOLL);
	SetMoveType(MOVETYPE_NONE);
	SetThink(nullptr);
	// The entity stays for two more seconds, giving clients time to receive the ragdoll state, and
	// then removes itself through SUB_Remove.
	SetNextThink(Now() + 2.0f);
	SetThink(&CBaseEntity::SUB_Remove);
	return true;
}
