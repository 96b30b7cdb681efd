#include "client/entities/c_env_detail_controller.h"

#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"

namespace
{
C_EnvDetailController* g_pDetailController = nullptr;

C_BaseEntity* MakeDetailController() { return new C_EnvDetailController; }
// A map may place one on the client too.
const bool g_DetailControllerMapped =
	(GetClassMap().Add("env_detail_controller", "CEnvDetailController",
					   static_cast<int>(sizeof(C_EnvDetailController)), MakeDetailController),
	 true);
} // namespace

// The server sends the two distances and nothing of the entity base.
QV_CLIENT_CLASS_IMPL(C_EnvDetailController, DT_DetailController, CEnvDetailController);
RECV_TABLE_BEGIN(C_EnvDetailController, DT_DetailController)
RecvPropFloat(RECV_MEMBER(m_flFadeStartDist)), RecvPropFloat(RECV_MEMBER(m_flFadeEndDist)),
RECV_TABLE_END()

C_EnvDetailController::C_EnvDetailController() { g_pDetailController = this; }

C_EnvDetailController::~C_EnvDetailController()
{
	if (g_pDetailController == this)
		g_pDetailController = nullptr;
}

C_EnvDetailController* GetDetailController() { return g_pDetailController; }
