/*
 * Turns an effect name and its record into a network message for a set of players. The free
 * DispatchEffect picks the players by the record's origin and passes on to the CTempEntsSystem
 * method, which swaps the name for its string table index, copies the record into one shared
 * temporary entity and has that entity send itself. Names without a usable index are dropped, with
 * one warning per level for each. The send table at the top fixes the range and precision of every
 * field that travels.
 */
#include "server/effects/effect_dispatch.h"

#include <set>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/engine/stringtable.h"
#include "server/effects/basetempentity.h"
#include "server/effects/temp_entities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_game.h"
#include "shared/entry/gamesystem.h"

// --- the record's table ----------------------------------------------------------------------

SEND_TABLE_BEGIN(CEffectData, DT_EffectData)
SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vOrigin, 0), 17, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vOrigin, 1), 17, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vOrigin, 2), 17, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vStart, 0), 17, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vStart, 1), 17, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vStart, 2), 17, 0, -16384.0f, 16384.0f),
	SendPropQAngles(SEND_MEMBER(m_vAngles), 7), SendPropVector(SEND_MEMBER(m_vNormal), 0, PROPF_NORMAL),
	SendPropInt(SEND_MEMBER(m_fFlags), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flMagnitude), 12, PROPF_ROUNDDOWN, 0.0f, 1023.0f),
	SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nAttachmentIndex), 5, PROPF_UNSIGNED),
	SendPropIntMinusOne(SEND_MEMBER(m_nSurfaceProp), 8, SendProxy_ShortAddOne),
	SendPropInt(SEND_MEMBER(m_iEffectName), 10, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nMaterial), 16, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nDamageType), 32, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nHitBox), 11, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nEntIndex), 11, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nColor), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flRadius), 10, PROPF_ROUNDDOWN, 0.0f, 1023.0f),
SEND_TABLE_END()

// --- the temporary entity that carries it ----------------------------------------------------

namespace
{
class CTEEffectDispatch : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	explicit CTEEffectDispatch(const char* name) : CBaseTempEntity(name) {}

	CEffectData m_EffectData;
};
} // namespace

QV_SERVER_CLASS_IMPL(CTEEffectDispatch, DT_TEEffectDispatch)
SEND_TABLE_BEGIN(CTEEffectDispatch, DT_TEEffectDispatch)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropDataTable("m_EffectData", static_cast<int>(offsetof(CTEEffectDispatch, m_EffectData)),
					  &REFERENCE_SEND_TABLE(DT_EffectData)),
SEND_TABLE_END()

namespace
{
// The one instance, overwritten by each dispatch, so nothing may rely on its contents after
// Create.
CTEEffectDispatch g_TEEffectDispatch("EffectDispatch");

// The names a full table could not take this level, each warned about once.
std::set<std::string>& RefusedNames()
{
	// A function-local static is built on first use, so it exists whatever order the global
	// objects are constructed in.
	static std::set<std::string> s_names;
	return s_names;
}

// Exists for its level hook. Clearing the set lets a name be warned about again in the next level;
// the set never decides whether a name is tried, since each dispatch asks the table anew.
class CRefusedNamesReset : public CAutoGameSystem
{
public:
	CRefusedNamesReset() = default;
	void LevelInitPreEntity() override { RefusedNames().clear(); }
};
CRefusedNamesReset g_RefusedNamesReset;
} // namespace

void CTempEntsSystem::DispatchEffect(IRecipientFilter& filter, float, const Vector&, const char* name,
									 const CEffectData& data)
{
	// Leaves before the name is added, so an effect stopped here takes no place in the table.
	if (!FilterOutPredictingPlayer(filter))
		return;
	// A null name becomes an empty one, because building the std::string for the set from a null
	// pointer would be undefined.
	const char* effect = name ? name : "";
	const int index = g_pStringTableEffectDispatch ? g_pStringTableEffectDispatch->AddString(effect) : -1;
	// A full table answers an index that is no name's: the client would run some other effect.
	if (index < 0 || index >= (1 << 10))
	{
		// insert reports true only for a name not yet in the set, which limits the warning to the
		// first refusal.
		if (RefusedNames().insert(effect).second)
			DevWarning("The effect name table is full; \"%s\" is not sent this level\n", effect);
		return;
	}
	// The record is copied first and the index written after it; the other way round, the copy
	// would replace the index with whatever the caller's record held. The caller's own record
	// stays unchanged.
	g_TEEffectDispatch.m_EffectData = data;
	g_TEEffectDispatch.m_EffectData.m_iEffectName = index;
	g_TEEffectDispatch.Create(filter, 0.0f);
}

void DispatchEffect(const char* name, const CEffectData& data)
{
	// Chooses the players whose potentially audible set takes in the effect's origin.
	CPASFilter filter(data.m_vOrigin);
	g_pTempEntsSystem->DispatchEffect(filter, 0.0f, data.m_vOrigin, name, data);
}
