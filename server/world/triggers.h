#pragma once
// The base of every brush volume that notices who enters and leaves: who may
// touch it (spawn flags, then a filter), who is inside, the three touch
// outputs and the switch.
#include "brodel1/containers/utlvector.h"
#include "server/entity/entityoutput.h"
#include "server/world/basetoggle.h"

class ConVar;
extern ConVar showtriggers;

// Who a trigger admits (bits of its spawn flags).
enum
{
	SF_TRIGGER_ALLOW_CLIENTS = 0x01,
	SF_TRIGGER_ALLOW_NPCS = 0x02,
	SF_TRIGGER_ALLOW_PUSHABLES = 0x04,
	SF_TRIGGER_ALLOW_PHYSICS = 0x08,
	SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS = 0x10,
	SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES = 0x20,
	SF_TRIGGER_ALLOW_ALL = 0x40,
	SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES = 0x200,
};

class CBaseTrigger : public CBaseToggle
{
public:
	QV_CLASS(CBaseTrigger, CBaseToggle);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	int DrawDebugTextOverlays() override;
	void StartTouch(CBaseEntity* other) override;
	void EndTouch(CBaseEntity* other) override;

	virtual void Enable();
	virtual void Disable();
	virtual void Toggle();
	virtual bool PassesTriggerFilters(CBaseEntity* other);

	void InitTrigger();
	bool IsTouching(CBaseEntity* other) const;
	CBaseEntity* GetTouchedEntityOfType(const char* className) const;
	bool IsEnabled() const { return CollisionProp()->IsSolidFlagSet(SOLIDF_TRIGGER); }

	void InputEnable(InputData&) { Enable(); }
	void InputDisable(InputData&) { Disable(); }
	void InputToggle(InputData&) { Toggle(); }

	bool m_bDisabled = false;
	string_t m_iFilterName;
	EHANDLE m_hFilter;
	COutputEvent m_OnStartTouch;
	COutputEvent m_OnEndTouch;
	COutputEvent m_OnEndTouchAll;
	CUtlVector<EHANDLE> m_hTouchingEntities;

private:
	// Touches are evaluated again at once after the volume switches.
	void Relink();
};

// Fires "OnTrigger" for an admitted toucher, then waits its "wait" seconds
// (0 counts as 0.2) or, with a negative wait, removes itself.
class CTriggerMultiple : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerMultiple, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override;
	void MultiTouch(CBaseEntity* other);
	void ActivateMultiTrigger(CBaseEntity* activator);
	void MultiWaitOver();

	COutputEvent m_OnTrigger;
};

// Admission: the spawn-flag gate (who may touch), the ally and vehicle rules,
// then the filter entity, if any.
bool TriggerAdmits(int spawnFlags, CBaseEntity* filter, CBaseEntity* other);
// The class-name match of the trigger family: case ignored, a "*" in the
// pattern matches the rest of the name.
bool TriggerClassMatches(const char* className, const char* pattern);
// Walks every trigger-like entity ("showtriggers_toggle").
bool IsTriggerVolume(CBaseEntity* entity);
