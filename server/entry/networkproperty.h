#pragma once
// The entity's face towards the engine's networking: its edict link, the
// engine's questions about it, its visibility record, and the marks that its
// network state changed (at once, or batched to a fixed update interval).
#include "platform/engine/iservernetworkable.h"
#include "server/entry/timedeventmgr.h"

class CBaseEntity;
struct TransmitCheck;

class CServerNetworkProperty : public IServerNetworkable, public IEventRegisterCallback
{
public:
	CServerNetworkProperty();
	~CServerNetworkProperty() override;
	CServerNetworkProperty(const CServerNetworkProperty&) = delete;
	CServerNetworkProperty& operator=(const CServerNetworkProperty&) = delete;

	// IServerNetworkable
	IHandleEntity* GetEntityHandle() override;
	ServerClass* GetServerClass() override;
	int GetEFlags() const override;
	void AddEFlags(int flags) override;
	EdictSlot* GetEdict() const override { return m_pPev; }
	const char* GetClassName() const override;
	void Release() override;
	int AreaNum() const override;
	CBaseNetworkable* GetBaseNetworkable() override { return nullptr; }
	CBaseEntity* GetBaseEntity() override { return m_pOuter; }
	VisClusters* GetPVSInfo() override { return &m_PVSInfo; }

	void Init(CBaseEntity* entity);
	// Takes the given edict, or a new one from the engine when null.
	void AttachEdict(EdictSlot* requiredEdict = nullptr);
	void DetachEdict();
	int entindex() const;
	CBaseEntity* GetOuter() const { return m_pOuter; }

	void RecomputePVSInformation();
	bool IsInPVS(const EdictSlot* receiver, const void* pvs, int pvsSize);
	// Whether the client the snapshot is for can see the entity: an area it has
	// joins the entity's, and a cluster of the entity is in its visible set.
	bool IsInPVS(const TransmitCheck* info);

	// Batches change marks to one per interval; 0 marks at once again.
	void SetUpdateInterval(float seconds);
	void NetworkStateChanged();
	bool HasPendingChange() const { return m_bPendingStateChange; }

	// IEventRegisterCallback
	void FireEvent() override;

private:
	bool IsInClusters(const unsigned char* pvs, int pvsSize) const;

	CBaseEntity* m_pOuter = nullptr;
	EdictSlot* m_pPev = nullptr;
	VisClusters m_PVSInfo;
	TimedEventRegistration m_TimerEvent;
	bool m_bPendingStateChange = false;
};
