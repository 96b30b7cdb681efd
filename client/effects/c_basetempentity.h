#pragma once
// A one-off event the server sends without a lasting entity. Each kind is a
// class whose one shared instance takes the event's fields and performs the
// effect in PostDataUpdate; the two base kinds are instead made one object an
// event and kept on the dynamic list until they say they have expired.
#include "client/entry/dt_recv.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/iclientnetworkable.h"

EXTERN_RECV_TABLE(DT_BaseTempEntity);

class C_BaseTempEntity : public IClientUnknown, public IClientNetworkable
{
public:
	C_BaseTempEntity();
	~C_BaseTempEntity() override;
	C_BaseTempEntity(const C_BaseTempEntity&) = delete;
	C_BaseTempEntity& operator=(const C_BaseTempEntity&) = delete;

	// IHandleEntity / IClientUnknown: a temporary entity is nothing in the world.
	void SetRefHandle(const CHandleBase&) override {}
	const CHandleBase& GetRefHandle() const override;
	ICollideable* GetCollideable() override { return nullptr; }
	IClientNetworkable* GetClientNetworkable() override { return this; }
	IClientRenderable* GetClientRenderable() override { return nullptr; }
	IClientEntity* GetIClientEntity() override { return nullptr; }
	C_BaseEntity* GetBaseEntity() override { return nullptr; }
	IClientThinkable* GetClientThinkable() override { return nullptr; }
	virtual int NetworkClassDeclared() { return 0; }
	virtual const char* GetNetworkClassName() { return "C_BaseTempEntity"; }
	// A temporary entity is never dormant.
	virtual void SetDormant(bool) {}

	// The engine's creation of a base-kind object: it joins the dynamic list.
	virtual bool Init(int entityIndex, int serialNumber);
	virtual void Precache() {}
	// Whether a dynamic object may be deleted at the next prune.
	virtual bool IsExpired() { return false; }
	// One further query of the interface: no temporary entity answers yes.
	virtual bool AnswersQuery(int) { return false; }

	// IClientNetworkable
	IClientUnknown* GetIClientUnknown() override { return this; }
	void Release() override {}
	ClientClass* GetClientClass() override;
	void NotifyShouldTransmit(TransmitChange) override {}
	void OnPreDataChanged(DataUpdateKind) override {}
	void OnDataChanged(DataUpdateKind) override {}
	void PreDataUpdate(DataUpdateKind) override {}
	void PostDataUpdate(DataUpdateKind) override {}
	bool IsDormant() override { return false; }
	int entindex() const override { return 0; }
	void ReceiveMessage(int, CBitBufferReader&) override {}
	void* GetDataTableBasePtr() override { return this; }

	C_BaseTempEntity* GetNext() const { return m_pNextTempEnt; }
	C_BaseTempEntity* GetNextDynamic() const { return m_pNextDynamicTempEnt; }

	static C_BaseTempEntity* GetClassList();
	static C_BaseTempEntity* GetDynamicList();
	// Precache on every object ever built, once each.
	static void PrecacheAll();
	// Deletes every dynamic object (a level's start, the library's end).
	static void ClearDynamicList();
	// Deletes the dynamic objects that have expired; the kept ones end in reverse order.
	static void PruneDynamicList();

private:
	C_BaseTempEntity* m_pNextTempEnt = nullptr;
	C_BaseTempEntity* m_pNextDynamicTempEnt = nullptr;
};

// A kind with one shared instance: the engine's create-event operation hands
// that instance out for every event of the kind.
#define QV_TEMP_ENTITY_CLASS_IMPL(clientClassName, tableName, serverClassName, instance)                              \
	EXTERN_RECV_TABLE(tableName);                                                                                      \
	static IClientNetworkable* CreateEvent_##clientClassName() { return &(instance); }                                 \
	ClientClass g_##clientClassName##_ClassReg(#serverClassName, nullptr, CreateEvent_##clientClassName,              \
											   &REFERENCE_RECV_TABLE(tableName));                                      \
	ClientClass* clientClassName::GetClientClass() { return &g_##clientClassName##_ClassReg; }
