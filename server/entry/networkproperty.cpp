/*
 * Ties one entity to its edict in the engine and answers the engine's questions by passing them to
 * the entity, or with null, 0 or an empty string while there is none. The visibility record is
 * rebuilt lazily, when the entity's dirty flag is set, and the cluster tests read it. Change marks
 * end up in the edict's state flags, either at once or when the timer calls FireEvent.
 */
#include "server/entry/networkproperty.h"

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"

CServerNetworkProperty::CServerNetworkProperty() { Init(nullptr); }

CServerNetworkProperty::~CServerNetworkProperty()
{
	// Init registered this object as the timer's callback, so its updates have to end before the
	// object is gone.
	DetachEdict();
	m_TimerEvent.StopUpdates();
}

void CServerNetworkProperty::Init(CBaseEntity* entity)
{
	m_pOuter = entity;
	// The edict pointer is dropped without telling the engine, so a linked edict has to go through
	// DetachEdict first.
	m_pPev = nullptr;
	m_bPendingStateChange = false;
	m_TimerEvent.Init(&g_TimedEventMgr, this);
}

IHandleEntity* CServerNetworkProperty::GetEntityHandle() { return m_pOuter; }

ServerClass* CServerNetworkProperty::GetServerClass()
{
	return m_pOuter ? m_pOuter->GetServerClass() : nullptr;
}

int CServerNetworkProperty::GetEFlags() const { return m_pOuter ? m_pOuter->GetEFlags() : 0; }

void CServerNetworkProperty::AddEFlags(int flags)
{
	if (m_pOuter)
		m_pOuter->AddEFlags(flags);
}

const char* CServerNetworkProperty::GetClassName() const { return m_pOuter ? m_pOuter->GetClassname() : ""; }

void CServerNetworkProperty::Release()
{
	// What touches the entity ends its touch while the entity is still whole;
	// deletion is deferred to here, so no touch list is being walked.
	CBaseEntity::PhysicsRemoveAllTouchLinks(m_pOuter);
	delete m_pOuter;
}

int CServerNetworkProperty::AreaNum() const
{
	// The query is const, but the area number may be stale until the lazy rebuild has run.
	const_cast<CServerNetworkProperty*>(this)->RecomputePVSInformation();
	return m_PVSInfo.m_nAreaNum;
}

void CServerNetworkProperty::AttachEdict(EdictSlot* requiredEdict)
{
	if (!requiredEdict && engine)
		requiredEdict = engine->CreateEdict(-1);
	m_pPev = requiredEdict;
	if (!m_pPev)
		return;
	// PlayerOfEdict casts m_pUnk back to IServerUnknown, so it must be stored as that base.
	m_pPev->m_pUnk = m_pOuter ? static_cast<IServerUnknown*>(m_pOuter) : nullptr;
	// A plain assignment, so a change mark left in the slot is wiped as well.
	m_pPev->m_fStateFlags = m_pOuter ? FL_EDICT_FULL : 0;
}

void CServerNetworkProperty::DetachEdict()
{
	if (!m_pPev)
		return;
	// The slot is emptied before the engine takes it back. Clearing m_pPev last makes a second
	// call, such as the destructor's, do nothing.
	m_pPev->m_pUnk = nullptr;
	m_pPev->m_pNetworkable = nullptr;
	m_pPev->m_fStateFlags = 0;
	if (engine)
		engine->RemoveEdict(m_pPev);
	m_pPev = nullptr;
}

int CServerNetworkProperty::entindex() const { return m_pPev ? m_pPev->m_EdictIndex : -1; }

void CServerNetworkProperty::RecomputePVSInformation()
{
	if (!m_pOuter || !(m_pOuter->GetEFlags() & EFLAG_DIRTY_PVS_INFORMATION))
		return;
	m_pOuter->RemoveEFlags(EFLAG_DIRTY_PVS_INFORMATION);
	if (engine && m_pPev)
		engine->BuildEntityClusterList(m_pPev, &m_PVSInfo);
}

bool CServerNetworkProperty::IsInClusters(const unsigned char* pvs, int pvsSize) const
{
	// A negative count means there is no cluster list, and the head node is tested instead.
	if (m_PVSInfo.m_nClusterCount < 0)
		return engine && engine->CheckHeadnodeVisible(m_PVSInfo.m_nHeadNode, pvs, pvsSize);
	const uint16_t* clusters = m_PVSInfo.m_pClusters ? m_PVSInfo.m_pClusters : m_PVSInfo.m_pClustersInline;
	for (int i = m_PVSInfo.m_nClusterCount - 1; i >= 0; --i)
	{
		int cluster = clusters[i];
		// One bit per cluster: cluster 19 is bit 3 of byte 2, so pvsSize must be at least 3 or it
		// counts as unseen.
		if ((cluster >> 3) < pvsSize && (pvs[cluster >> 3] & (1 << (cluster & 7))))
			return true;
	}
	return false;
}

bool CServerNetworkProperty::IsInPVS(const EdictSlot*, const void* pvs, int pvsSize)
{
	RecomputePVSInformation();
	return pvs && IsInClusters(static_cast<const unsigned char*>(pvs), pvsSize);
}

bool CServerNetworkProperty::IsInPVS(const TransmitCheck* info)
{
	bool connected = false;
	for (int i = 0; i < info->m_AreasNetworked && !connected; ++i)
	{
		int area = info->m_Areas[i];
		// A second area of 0 means the entity lies in one area only. The loop ends at the first
		// connected area, and with no areas the answer is false.
		connected = engine && (engine->CheckAreasConnected(area, m_PVSInfo.m_nAreaNum) ||
							   (m_PVSInfo.m_nAreaNum2 && engine->CheckAreasConnected(area, m_PVSInfo.m_nAreaNum2)));
	}
	return connected && IsInClusters(info->m_PVS, info->m_nPVSSize);
}

void CServerNetworkProperty::SetUpdateInterval(float seconds)
{
	if (seconds == 0.0f)
	{
		m_TimerEvent.StopUpdates();
		return;
	}
	m_TimerEvent.SetUpdateInterval(seconds);
}

void CServerNetworkProperty::NetworkStateChanged()
{
	if (m_TimerEvent.m_bRegistered)
	{
		// Ten changes within one interval leave a single pending mark, which FireEvent moves to
		// the edict.
		m_bPendingStateChange = true;
		return;
	}
	if (m_pPev)
		m_pPev->m_fStateFlags |= FL_EDICT_CHANGED;
}

void CServerNetworkProperty::FireEvent()
{
	if (!m_bPendingStateChange)
		return;
	if (m_pPev)
		m_pPev->m_fStateFlags |= FL_EDICT_CHANGED;
	m_bPendingStateChange = false;
}
