#pragma once
// The base game's rules, installed for every single-player level: skill-scaled
// damage, auto-aim and ammunition, its own collision groups, the super physics
// gun mode and the pacing of what dying NPCs drop for the player.
#include "server/entity/sendprop.h"
#include "server/player/singleplay_gamerules.h"

class CKestrune2 : public CSingleplayRules
{
public:
	typedef CSingleplayRules BaseClass;

	CKestrune2();

	bool ShouldCollide(int collisionGroup0, int collisionGroup1) override;
	int DefaultFOV() override { return 75; }
	float GetAmmoDamage(CBaseEntity* attacker, CBaseEntity* victim, int ammoIndex) override;
	void Think() override;
	const char* GetGameDescription() override { return "Kestrune 2"; }
	bool ShouldAutoAim(CBasePlayer* player, EdictSlot* target) override;
	float GetAutoAimScale(CBasePlayer* player) override;
	bool ShouldUseRobustRadiusDamage(CBaseEntity* entity) override;
	void PlayerSpawn(CBasePlayer*) override {}
	void PlayerThink(CBasePlayer*) override {}
	bool ClientCommand(const char* command, CBaseEntity* player) override;
	float AdjustPlayerDamageInflicted(float damage) override;
	void AdjustPlayerDamageTaken(CTakeDamageInfo* info) override;
	float GetAmmoQuantityScale(int ammoIndex) override;
	void InitDefaultAIRelationships() override;
	const char* AIClassText(int classType) override;

	// Dying NPCs ask whether to leave health or a grenade for the player, and note it when they do.
	bool ShouldNPCDropHealth(CBaseEntity* player);
	bool ShouldNPCDropGrenade(CBaseCombatCharacter* player);
	void NoteNPCDroppedHealth();
	void NoteNPCDroppedGrenade();

	bool MegaPhysgun() const { return m_bMegaPhysgun; }

private:
	QV_SEND_TABLE_ACCESS(DT_KR2GameRules);

	void SetMegaPhysgun(bool on);

	bool m_bMegaPhysgun = false;
	float m_flLastHealthDropTime = 0.0f;
	float m_flLastGrenadeDropTime = 0.0f;
};

// The installed rules as the base game's, or null.
inline CKestrune2* KR2GameRules() { return dynamic_cast<CKestrune2*>(g_gameRules); }
