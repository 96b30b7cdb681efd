#pragma once
// The map's "ai_speechfilter": a designer's damper on chosen allies' idle
// speech and greetings. It attaches itself to the player allies its subject
// names, at activation and as matching entities are made later.
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"

// "ai_speechfilter": quietens the allies its subject names.
class CAI_SpeechFilter : public CBaseEntity, public IEntityListener
{
public:
	QV_CLASS(CAI_SpeechFilter, CBaseEntity);
	DATA_DECLARE();

	CAI_SpeechFilter() : CBaseEntity(true) {}

	void Spawn() override;
	void Activate() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	void OnEntitySpawned(CBaseEntity* entity) override;

	float GetIdleModifier() const { return m_flIdleModifier; }
	bool NeverSayHello() const { return m_bNeverSayHello; }

	string_t m_iszSubject = STRING_NONE;
	float m_flIdleModifier = 1.0f;
	bool m_bNeverSayHello = false;

private:
	void AttachToEntity(CBaseEntity* entity);
};
