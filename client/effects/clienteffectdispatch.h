#pragma once
// Effects addressed by name: each is a callback registered once at start-up,
// looked up without regard to letter case, the first match winning. The server's
// effect-dispatch event names one by its index in the "EffectDispatch" table.
#include "client/effects/c_basetempentity.h"
#include "shared/effects/effect_data.h"

class IStringTable;

// The engine's "EffectDispatch" table, once it has made it.
extern IStringTable* EffectDispatchStringTable;

typedef void (*ClientEffectCallback)(const CEffectData& data);

struct ClientEffectEntry
{
	ClientEffectEntry(const char* name, ClientEffectCallback callback);

	const char* m_pEffectName;
	ClientEffectCallback m_pFunction;
	ClientEffectEntry* m_pNext;
};

// The registry, newest registration first.
extern ClientEffectEntry* g_ClientEffectList;

// Registers a callback under a name; the name must be unique in any letter case.
#define QV_CLIENT_EFFECT(name, callback) static ClientEffectEntry g_ClientEffect_##callback(name, callback)

// Runs the effect registered under the name; a name nobody registered says so once.
void DispatchEffectToCallback(const char* name, const CEffectData& data);

// The server's named effect: the record arrives, the name is looked up by index.
class C_TEEffectDispatch : public C_BaseTempEntity
{
public:
	C_TEEffectDispatch() = default;
	const char* GetNetworkClassName() override { return "C_TEEffectDispatch"; }
	ClientClass* GetClientClass() override;
	void PostDataUpdate(DataUpdateKind updateType) override;

	CEffectData m_EffectData;
};

// The one instance the engine fills with each received dispatch.
C_TEEffectDispatch& TEEffectDispatch();
