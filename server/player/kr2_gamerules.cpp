/*
 * Answers the rule questions of the base game from the skill level, console variables and one
 * global state, and hands what it does not decide to the parent rules. Each think copies the
 * global "super_phys_gun" into a flag, which steers collisions and reaches clients through a proxy
 * entity whose data pointer is swapped for the rules object. Drops by dying NPCs take two calls: a
 * query that rolls the dice without starting any wait, and a note, made after the drop, that does.
 */
#include "server/player/kr2_gamerules.h"

#include <initializer_list>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/server_clock.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/kr2_gamerules_shared.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/baseentity.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/gamerules_proxy.h"
#include "server/player/player.h"
#include "server/player/voice_gamemgr.h"

QV_GAME_RULES_CLASS(CKestrune2);

namespace
{
// The capability bit by which an NPC refuses blasts that look round what shields it.
constexpr unsigned kCapNoRobustRadiusDamage = 0x80000000u;

// Damage of these kinds (crush, fall, drowning, poison, victim-dependent rounds) ignores the skill.
const int kDamageTakenExempt = 0x40024021;
// Ammunition whose damage depends on the victim rather than on who fired it.
const int kDamageVictimDependent = 0x40000000;

// The variable of skill 1, 2 or 3, none at any other skill.
const ConVar* BySkill(int level, const ConVar& easy, const ConVar& medium, const ConVar* hard)
{
	switch (level)
	{
	case SKILL_EASY:
		return &easy;
	case SKILL_MEDIUM:
		return &medium;
	case SKILL_HARD:
		// A pointer, unlike the other two, so that a caller without a variable for skill 3 can
		// pass null and have it treated like an unknown skill.
		return hard;
	default:
		return nullptr;
	}
}

class CKestrune2Proxy final : public CGameRulesProxy
{
public:
	QV_CLASS(CKestrune2Proxy, CGameRulesProxy);
	QV_SERVER_CLASS();
};

// The rules' table is read from the rules object itself, whichever proxy carries it.
void* SendProxy_KR2GameRules(const SendProp*, const void*, const void*, CSendProxyRecipients* recipients, int)
{
	recipients->SetAllRecipients();
	// The sent field's offset is counted from a CKestrune2, so the pointer must be of exactly that
	// type; with other rules installed the cast gives null.
	return dynamic_cast<CKestrune2*>(g_gameRules);
}

// Everybody may hear everybody in this game.
class CVoiceGameMgrHelper final : public IVoiceGameMgrHelper
{
public:
	bool CanPlayerHearPlayer(CBasePlayer*, CBasePlayer*) override { return true; }
};
CVoiceGameMgrHelper g_VoiceGameMgrHelper;
} // namespace

QV_ENTITY_FACTORY(kr2_gamerules, CKestrune2Proxy);

SEND_TABLE_BEGIN(CKestrune2, DT_KR2GameRules)
SendPropBool(SEND_MEMBER(m_bMegaPhysgun)), SEND_TABLE_END()

											EXTERN_SEND_TABLE(DT_GameRulesProxy);

// Two nested tables: the base proxy's at offset 0, and the rules' table, whose data comes from
// SendProxy_KR2GameRules instead of from the entity.
QV_SERVER_CLASS_IMPL(CKestrune2Proxy, DT_Kestrune2Proxy)
SEND_TABLE_BEGIN(CKestrune2Proxy, DT_Kestrune2Proxy)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_GameRulesProxy)),
	SendPropDataTable("kr2_gamerules_data", 0, &REFERENCE_SEND_TABLE(DT_KR2GameRules), SendProxy_KR2GameRules),
	SEND_TABLE_END()

		IVoiceGameMgrHelper* g_pVoiceGameMgrHelper = &g_VoiceGameMgrHelper;

CKestrune2::CKestrune2() { SetMegaPhysgun(false); }

void CKestrune2::SetMegaPhysgun(bool on)
{
	// Think calls this every time with the current state; without this test the proxy would be
	// marked as changed on each think.
	if (on == m_bMegaPhysgun)
		return;
	NotifyRulesProxyChanged();
	m_bMegaPhysgun = on;
}

bool CKestrune2::ShouldCollide(int collisionGroup0, int collisionGroup1)
{
	// A negative rule means the shared table has no opinion and the parent decides; 0 forbids the
	// collision and a positive value allows it.
	const int rule = KR2CollisionPairRule(collisionGroup0, collisionGroup1, m_bMegaPhysgun);
	return rule < 0 ? BaseClass::ShouldCollide(collisionGroup0, collisionGroup1) : rule != 0;
}

float CKestrune2::GetAmmoDamage(CBaseEntity* attacker, CBaseEntity* victim, int ammoIndex)
{
	CAmmoDef* ammo = GetAmmoDef();
	// Comes before the victim-dependent test, so a player's shot at an NPC takes the player damage
	// and the skill scale even with such ammunition.
	if (attacker && attacker->IsPlayer() && victim && victim->IsNPC())
		return AdjustPlayerDamageInflicted(static_cast<float>(ammo->PlrDamage(ammoIndex)));
	if (ammo->DamageType(ammoIndex) & kDamageVictimDependent)
	{
		// A missing victim counts as no player and gets the NPC damage.
		bool victimIsPlayer = victim && victim->IsPlayer();
		return static_cast<float>(victimIsPlayer ? ammo->PlrDamage(ammoIndex) : ammo->NPCDamage(ammoIndex));
	}
	return BaseClass::GetAmmoDamage(attacker, victim, ammoIndex);
}

void CKestrune2::Think()
{
	BaseClass::Think();
	int index = GlobalEntity_GetIndex("super_phys_gun");
	// A global that has no entry yet gives a negative index, which counts as off and keeps the
	// state from being looked up.
	SetMegaPhysgun(index >= 0 && GlobalEntity_GetState(index) == GLOBAL_ON);
}

bool CKestrune2::ShouldAutoAim(CBasePlayer*, EdictSlot*) { return sk_allow_autoaim.GetInt() != 0; }

float CKestrune2::GetAutoAimScale(CBasePlayer*)
{
	// No variable is passed for skill 3, so auto-aim has scale 0 there, as at an unknown skill.
	const ConVar* scale = BySkill(GetSkillLevel(), sk_autoaim_scale1, sk_autoaim_scale2, nullptr);
	return scale ? scale->GetFloat() : 0.0f;
}

bool CKestrune2::ShouldUseRobustRadiusDamage(CBaseEntity* entity)
{
	if (sv_robust_explosions.GetInt() == 0 || !entity || !entity->IsNPC())
		return false;
	// An NPC may refuse the robust blast through its capability bits.
	const CAI_BaseNPC* npc = dynamic_cast<const CAI_BaseNPC*>(entity);
	// The refusing bit is the sign bit of a 32-bit int, hence the unsigned cast. An entity that
	// says it is an NPC but is no CAI_BaseNPC has no bits to ask and gets the robust blast.
	return !npc || (static_cast<unsigned>(npc->CapabilitiesGet()) & kCapNoRobustRadiusDamage) == 0;
}

bool CKestrune2::ClientCommand(const char* command, CBaseEntity* player)
{
	if (BaseClass::ClientCommand(command, player))
		return true;
	CBasePlayer* owner = ToBasePlayer(player);
	return owner && owner->ClientCommand(command);
}

float CKestrune2::AdjustPlayerDamageInflicted(float damage)
{
	const ConVar* scale =
		BySkill(GetSkillLevel(), sk_dmg_inflict_scale1, sk_dmg_inflict_scale2, &sk_dmg_inflict_scale3);
	return scale ? damage * scale->GetFloat() : damage;
}

void CKestrune2::AdjustPlayerDamageTaken(CTakeDamageInfo* info)
{
	// One shared bit is enough: 0x40000002 & 0x40024021 leaves 0x40000000, so that damage stays
	// unscaled although 0x2 alone would be scaled.
	if (!info || (info->GetDamageType() & kDamageTakenExempt))
		return;
	const ConVar* scale = BySkill(GetSkillLevel(), sk_dmg_take_scale1, sk_dmg_take_scale2, &sk_dmg_take_scale3);
	if (scale)
		info->SetDamage(info->GetDamage() * scale->GetFloat());
}

float CKestrune2::GetAmmoQuantityScale(int)
{
	const ConVar* scale = BySkill(GetSkillLevel(), sk_ammo_qty_scale1, sk_ammo_qty_scale2, &sk_ammo_qty_scale3);
	// An unknown skill gives 0 here, while the two damage methods leave their value unchanged.
	return scale ? scale->GetFloat() : 0.0f;
}

// --- what dying NPCs leave for the player -------------------------------------------

bool CKestrune2::ShouldNPCDropHealth(CBaseEntity* player)
{
	// Despite its name the field holds the moment from which the next drop is allowed, as
	// NoteNPCDroppedHealth stores it.
	if (!player || m_flLastHealthDropTime > Now())
		return false;
	// A player without a maximum health has no share of it missing.
	if (player->GetMaxHealth() <= 0)
		return false;
	float roll = enginerandom->RandomFloat(0.0f, 1.0f);
	float share = static_cast<float>(player->GetHealth()) / static_cast<float>(player->GetMaxHealth());
	// At 60 of 100 health the share is 0.6 and the roll must exceed 0.9, about one chance in ten.
	// From two thirds of full health upwards the bound is 1 or more and nothing drops.
	return roll > 1.5f * share;
}

// Grenades go only to a player who carries fewer than the most allowed, one time in three.
bool CKestrune2::ShouldNPCDropGrenade(CBaseCombatCharacter* player)
{
	if (!player || m_flLastGrenadeDropTime > Now())
		return false;
	const int grenade = GetAmmoDef()->Index("grenade");
	if (player->GetAmmoCount(grenade) >= GetAmmoDef()->MaxCarry(grenade))
		return false;
	return enginerandom->RandomInt(0, 2) == 0;
}

void CKestrune2::NoteNPCDroppedHealth() { m_flLastHealthDropTime = Now() + sk_plr_health_drop_time.GetFloat(); }

void CKestrune2::NoteNPCDroppedGrenade()
{
	// Grenades have their own wait, so a health drop does not delay them.
	m_flLastGrenadeDropTime = Now() + sk_plr_grenade_drop_time.GetFloat();
}

void ClientGamePrecache()
{
	for (const char* model :
		 {"models/characters/pelko_ardane.mdl", "models/gibs/agibs.mdl", "models/weapons/v_hands.mdl"})
		CBaseEntity::PrecacheModel(model);
	// Script sounds take a different precache call from models, so a new name must join the
	// matching list.
	for (const char* sound : {"HUDQuickInfo.LowAmmo", "HUDQuickInfo.LowHealth", "FX_AntlionImpact.ShellImpact",
							  "Missile.ShotDown", "Bullets.DefaultNearmiss", "Bullets.GunshipNearmiss",
							  "Bullets.StriderNearmiss", "Geiger.BeepHigh", "Geiger.BeepLow"})
		CBaseEntity::PrecacheScriptSound(sound);
}
