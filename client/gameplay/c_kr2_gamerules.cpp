/*
 * Decides which collision groups meet under the base game's rules and lets the server switch the
 * strong mode that alters some pairs. The rules object is made by its registered name, while a
 * separate proxy entity receives the nested table and redirects it into that object.
 */
#include "client/gameplay/c_kr2_gamerules.h"

#include "client/entry/client_util.h"
#include "shared/gameplay/kr2_gamerules_shared.h"

static_assert(sizeof(C_Kestrune2::m_bMegaPhysgun) == 1, "the strong-mode flag travels as one byte");

bool C_Kestrune2::ShouldCollide(int group0, int group1)
{
	// A negative rule means the game has no say and the base table decides; otherwise 0 keeps the
	// pair apart and any other value makes it collide.
	const int rule = KR2CollisionPairRule(group0, group1, m_bMegaPhysgun);
	return rule < 0 ? C_GameRules::ShouldCollide(group0, group1) : rule != 0;
}

C_GameRules* CreateKestrune2Rules() { return new C_Kestrune2; }

namespace
{
CGameRulesRegister g_Kestrune2Rules("CKestrune2", [] { CreateKestrune2Rules(); });

// The rules' table goes into the rules object, not into the proxy; while no
// base-game rules exist its values have nowhere to go and are dropped.
void RecvProxy_KR2GameRules(const RecvProp*, void** out, void*, int) { *out = KR2GameRules(); }

C_BaseEntity* CreateKestrune2ProxyByName() { return new C_Kestrune2Proxy; }
// The comma expression exists to run Add during static initialization; the bool merely holds its
// result.
const bool s_proxyMapped = (GetClassMap().Add("kr2_gamerules", "CKestrune2Proxy",
											  static_cast<int>(sizeof(C_Kestrune2Proxy)), CreateKestrune2ProxyByName),
							true);
} // namespace

_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

RECV_TABLE_BEGIN(C_Kestrune2, DT_KR2GameRules)
RecvPropInt(RECV_MEMBER(m_bMegaPhysgun)), RECV_TABLE_END()

EXTERN_RECV_TABLE(DT_GameRulesProxy);

QV_CLIENT_CLASS_IMPL(C_Kestrune2Proxy, DT_Kestrune2Proxy, CKestrune2Proxy);
RECV_TABLE_BEGIN(C_Kestrune2Proxy, DT_Kestrune2Proxy)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_GameRulesProxy)),
	RecvPropDataTable("kr2_gamerules_data", 0, 0, &REFERENCE_RECV_TABLE(DT_KR2GameRules), RecvProxy_KR2GameRules),
	RECV_TABLE_END()

_Pragma("GCC diagnostic pop")
