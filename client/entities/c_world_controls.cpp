/*
 * Takes level-wide settings from the server's control entities and passes them on to the client
 * systems that use them. Receive tables fill the members from the network; OnDataChanged then
 * hands water distances to the view renderer, shadow settings to the shadow manager and the
 * ragdoll limit to the retirement code. Point cameras instead link themselves into a list for
 * others to walk, from construction to destruction. The proxy-toggle entity registers itself in a
 * global pointer, which a console command reads to check the value received.
 */
#include "client/entities/c_world_controls.h"
#include "client/view/clientshadowmgr.h"

#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/iviewrender.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

namespace
{
// Not owned: the entity's constructor sets it and its destructor clears it.
C_Test_ProxyToggle_Networkable* g_pProxyToggle = nullptr;

// The point cameras; the level's end forgets them before their entities go.
C_EntityClassList<C_PointCamera> g_PointCameraList;

// Compares the received value with the command's argument and raises an Error on a difference,
// such as 4 received and 5 wanted. A match prints nothing. The argument goes through atoi, so text
// that is not a number counts as 0.
void CC_Test_ProxyToggle_EnsureValue()
{
	// The count includes the command's own name, so one parameter makes 2.
	if (!engine || engine->Cmd_Argc() < 2)
	{
		Error("Test_ProxyToggle_EnsureValue: requires value parameter.");
		return;
	}
	if (!g_pProxyToggle)
	{
		Error("Test_ProxyToggle_EnsureValue: object doesn't exist on the client.");
		return;
	}
	const int wanted = atoi(engine->Cmd_Argv(1));
	if (g_pProxyToggle->m_WithProxy != wanted)
		Error("Test_ProxyToggle_EnsureValue: value (%d) doesn't match wanted value (%d).", g_pProxyToggle->m_WithProxy,
			  wanted);
}
ConCommand Test_ProxyToggle_EnsureValue("Test_ProxyToggle_EnsureValue", CC_Test_ProxyToggle_EnsureValue);
} // namespace

QV_CLIENT_CLASS_IMPL(C_WaterLODControl, DT_WaterLODControl, CWaterLODControl);
// There is no "baseclass" entry here, so no base entity data such as a position is received, just
// the two distances.
RECV_TABLE_BEGIN(C_WaterLODControl, DT_WaterLODControl)
RecvPropFloat(RECV_MEMBER(m_flCheapWaterStartDistance)), RecvPropFloat(RECV_MEMBER(m_flCheapWaterEndDistance)),
RECV_TABLE_END()

void C_WaterLODControl::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Without a view renderer the distances stay in the members and reach it with a later update,
	// if one comes.
	if (!view)
		return;
	view->SetCheapWaterStartDistance(m_flCheapWaterStartDistance);
	view->SetCheapWaterEndDistance(m_flCheapWaterEndDistance);
}

QV_CLIENT_CLASS_IMPL(C_ShadowControl, DT_ShadowControl, CShadowControl);
// The colour travels as a single integer, which the proxy splits into the channels of the color32.
RECV_TABLE_BEGIN(C_ShadowControl, DT_ShadowControl)
RecvPropVector(RECV_MEMBER(m_shadowDirection)), RecvPropInt(RECV_MEMBER(m_shadowColor), 0, RecvProxy_IntToColor32),
	RecvPropFloat(RECV_MEMBER(m_flShadowMaxDist)),
RECV_TABLE_END()

void C_ShadowControl::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	CClientShadowMgr* shadows = ClientShadowMgr();
	shadows->SetShadowDirection(m_shadowDirection);
	shadows->SetShadowColor(m_shadowColor.r, m_shadowColor.g, m_shadowColor.b);
	shadows->SetShadowDistance(m_flShadowMaxDist);
}

QV_CLIENT_CLASS_IMPL(C_PointCamera, DT_PointCamera, CPointCamera);
// Unlike the control entities above, a camera includes the base entity's table, because its place
// in the level matters.
RECV_TABLE_BEGIN(C_PointCamera, DT_PointCamera)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_FOV)), RecvPropFloat(RECV_MEMBER(m_Resolution)), RecvPropInt(RECV_MEMBER(m_bFogEnable)),
	RecvPropInt(RECV_MEMBER(m_FogColor), 0, RecvProxy_IntToColor32), RecvPropFloat(RECV_MEMBER(m_flFogStart)),
	RecvPropFloat(RECV_MEMBER(m_flFogEnd)), RecvPropInt(RECV_MEMBER(m_bActive)),
	RecvPropInt(RECV_MEMBER(m_bUseScreenAspectRatio)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_RagdollManager, DT_RagdollManager, CRagdollManager);
RECV_TABLE_BEGIN(C_RagdollManager, DT_RagdollManager)
RecvPropInt(RECV_MEMBER(m_iMaxRagdollCount)),
RECV_TABLE_END()

RECV_TABLE_BEGIN(C_Test_ProxyToggle_Networkable, DT_ProxyToggle_ProxiedData)
RecvPropInt(RECV_MEMBER(m_WithProxy)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_Test_ProxyToggle_Networkable, DT_ProxyToggle, CTest_ProxyToggle_Networkable);
// Both nested tables have offset 0, so m_WithProxy is written into this same object though it
// arrives one table deeper. Properties are matched with the server's by name, so "blah" has to
// stay as the server spells it.
RECV_TABLE_BEGIN(C_Test_ProxyToggle_Networkable, DT_ProxyToggle)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropDataTable("blah", 0, 0, &REFERENCE_RECV_TABLE(DT_ProxyToggle_ProxiedData)),
RECV_TABLE_END()

C_PointCamera::C_PointCamera()
{
	// Linking at the head keeps the newest camera first and needs no walk.
	m_pNext = g_PointCameraList.m_pClassList;
	g_PointCameraList.m_pClassList = this;
}

// Walks the links instead of the cameras, so the head is unlinked in the same way as any other. If
// the level's end has already emptied the list, the loop finds nothing and changes nothing.
C_PointCamera::~C_PointCamera()
{
	for (C_PointCamera** link = &g_PointCameraList.m_pClassList; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

C_PointCamera* GetPointCameraList() { return g_PointCameraList.m_pClassList; }

void C_RagdollManager::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// The limit is a global that stays in force after the manager is gone.
	g_RagdollRetirement.m_maxRagdollsOverride = m_iMaxRagdollCount;
}

C_Test_ProxyToggle_Networkable::C_Test_ProxyToggle_Networkable() { g_pProxyToggle = this; }

C_Test_ProxyToggle_Networkable::~C_Test_ProxyToggle_Networkable()
{
	// With two test entities alive, the end of the older one must not clear the pointer to the
	// newer.
	if (g_pProxyToggle == this)
		g_pProxyToggle = nullptr;
}

C_Test_ProxyToggle_Networkable* ProxyToggleInstance() { return g_pProxyToggle; }
