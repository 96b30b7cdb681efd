// Save and restore of the base entity: the data-description chain, the think
// contexts' save form, and the placement fix-ups after a restore.
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/saverestoredata.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entity/saverestore_range.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"

namespace
{
typedef CUtlVector<thinkfunc_t> ThinkContexts;

// The contexts as a counted array of their names and ticks; then, per context,
// whether it has a callback and, when it has, the callback by name.
class CThinkContextsSaveDataOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		ContextOps()->Save(info, save);
		ThinkContexts& contexts = *static_cast<ThinkContexts*>(info.pField);
		datadesc_t* map = static_cast<CBaseEntity*>(info.pOwner)->GetDataDescMap();
		for (int i = 0; i < contexts.Count(); ++i)
		{
			inputfunc_t callback = ToInputFunc(contexts[i].m_pfnThink);
			// A callback without a name cannot come back: it is saved as none, so the reader stays aligned.
			bool hasCallback = contexts[i].m_pfnThink != nullptr;
			if (hasCallback && !UTIL_FunctionToName(map, callback))
			{
				Warning("Invalid function pointer in entity!\n");
				hasCallback = false;
			}
			save->WriteBool(&hasCallback, 1);
			if (hasCallback)
				save->WriteFunction(map, "m_pfnThink", &callback, 1);
		}
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		ContextOps()->Restore(info, restore);
		ThinkContexts& contexts = *static_cast<ThinkContexts*>(info.pField);
		datadesc_t* map = static_cast<CBaseEntity*>(info.pOwner)->GetDataDescMap();
		for (int i = 0; i < contexts.Count(); ++i)
		{
			bool hasCallback = false;
			restore->ReadBool(&hasCallback, 1, 0);
			contexts[i].m_pfnThink = nullptr;
			if (!hasCallback)
				continue;
			SaveRecordHeader header;
			restore->ReadHeader(&header);
			inputfunc_t callback = nullptr;
			restore->ReadFunction(map, &callback, 1, static_cast<uint16_t>(header.size));
			contexts[i].m_pfnThink = FromInputFunc<BASEPTR>(callback);
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		return static_cast<ThinkContexts*>(info.pField)->Count() == 0;
	}

private:
	static ISaveRestoreOps* ContextOps() { return GetUtlVectorDataOps<ThinkContexts, FIELD_EMBEDDED>(); }
};
CThinkContextsSaveDataOps g_ThinkContextsSaveDataOps;
} // namespace

ISaveRestoreOps* GetThinkContextsSaveDataOps() { return &g_ThinkContextsSaveDataOps; }

void RestoreRangeWarning(const char* owner, const char* fieldName, int value, int first, int last, int now)
{
	DevWarning("%s: restored %s %d is out of range (%d..%d); it becomes %d\n", owner, fieldName, value, first, last,
			   now);
}

int CBaseEntity::Save(ISave& save) { return save.WriteAll(this, GetDataDescMap()) ? 1 : 0; }

int CBaseEntity::Restore(IRestore& restore)
{
	m_Collision.DestroyPartitionHandle();
	int status = restore.ReadAll(this, GetDataDescMap()) ? 1 : 0;
	// The name came back with the fields, past SetName: the name search's index learns it here.
	gEntList.EntityNameChanged(this);

	// A damaged save must not leave a kind of life, damage, movement or solidity there is none of.
	const char* owner = GetDebugName();
	// One past dead: a player waiting to respawn.
	RestoreInRange(owner, "m_lifeState", m_lifeState, LIFESTATE_ALIVE, LIFESTATE_DEAD + 1, int(LIFESTATE_ALIVE));
	RestoreInRange(owner, "m_takedamage", m_takedamage, DAMAGEABLE_NO, DAMAGEABLE_YES, int(DAMAGEABLE_NO));
	RestoreInRange(owner, "m_MoveType", m_MoveType, MOVETYPE_NONE, MOVETYPE_CUSTOM, int(MOVETYPE_NONE));
	RestoreInRange(owner, "m_MoveCollide", m_MoveCollide, COLLIDEMODE_DEFAULT, COLLIDEMODE_FLY_SLIDE,
				   int(COLLIDEMODE_DEFAULT));
	int solid = m_Collision.GetSolid();
	if (!RestoreInRange(owner, "m_Solid", solid, SHAPE_NONE, SHAPE_VPHYSICS, int(SHAPE_NONE)))
		m_Collision.SetSolid(SHAPE_NONE);

	// Positions were saved relative to the landmark; a child's are relative to its parent already.
	CSaveLevelInfo* info = restore.GetGameSaveRestoreInfo();
	Vector offset = info ? info->modelSpaceOffset : Vector(0, 0, 0);
	if (info && info->useLandmark && !m_pParent.Get())
		offset += info->landmarkOffset;
	MatrixSetColumn(m_vecAbsOrigin, 3, m_rgflCoordinateFrame);
	if (offset != Vector(0, 0, 0))
	{
		m_vecOrigin += offset;
		NetworkStateChanged();
	}
	RemoveEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
	m_Collision.MarkSurroundingBoundsDirty();

	if (edict() && m_nModelIndex != 0 && m_ModelName && STRING(m_ModelName)[0] && restore.GetPrecacheMode())
	{
		// Setting the model again sets its bounds: the saved ones stand.
		Vector mins = m_Collision.OBBMins();
		Vector maxs = m_Collision.OBBMaxs();
		if (PrecacheModel(STRING(m_ModelName)) < 0)
		{
			Warning("Restore: %s (%s) names a model that cannot be loaded: %s\n", GetDebugName(), GetClassname(),
					STRING(m_ModelName));
		}
		else
		{
			SetModel(STRING(m_ModelName));
			if (mins.x <= maxs.x && mins.y <= maxs.y && mins.z <= maxs.z)
				UTIL_SetSize(this, mins, maxs);
			else
				Warning("Restore: %s (%s) has backwards bounds; its model's stand\n", GetDebugName(), GetClassname());
		}
	}

	if (CBaseEntity* ground = m_hGroundEntity.Get())
		ground->AddGroundLink(this);
	if (IsEffectActive(EFFECTF_NOINTERP))
		gEntList.AddPostClientMessageEntity(this);
	return status;
}
