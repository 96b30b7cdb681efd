// What happens to a player's health: hits scaled by where they land and soaked
// by armour, the screen and sound of a hit, the "player_hurt" event, the suit's
// spoken reports, damage that goes on over time, drowning, the geiger counter,
// dying, the pause for the player's input after death, and suicide.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/game_events.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_client.h"
#include "server/player/player.h"
#include "server/world/sentences.h"
#include "server/world/world.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/physics/contents.h"

// Traced hits enter at TraceAttack, which scales them and hands them to AddMultiDamage;
// OnTakeDamage applies refusals and armour before the base class takes the health, then reports
// the hit. The bits kept in m_bitsDamageType link the rest: CheckTimeBasedDamage counts them down,
// WaterMove swaps drowning for recovery and DeathSound picks its sound from them. SetSuitUpdate
// only queues a report, and CheckSuitUpdate speaks one at a time. Dying needs OnKilled and
// Event_Dying; the think set by the latter walks the life state from dying to dead to respawnable.
ConVar sk_player_head("sk_player_head", "2");
ConVar sk_player_chest("sk_player_chest", "1");
ConVar sk_player_stomach("sk_player_stomach", "1");
ConVar sk_player_arm("sk_player_arm", "1");
ConVar sk_player_leg("sk_player_leg", "1");
ConVar player_old_armor("player_old_armor", "0");

namespace
{
constexpr int DMG_SONIC = 0x200;
constexpr int DMG_SHOCK = 0x100;
constexpr int DMG_DROWN = 0x4000;
constexpr int DMG_PARALYZE = 0x8000;
constexpr int DMG_NERVEGAS = 0x10000;
constexpr int DMG_POISON = 0x20000;
constexpr int DMG_RADIATION = 0x40000;
constexpr int DMG_DROWNRECOVER = 0x80000;
constexpr int DMG_ACID = 0x100000;
constexpr int DMG_PLASMA = 0x1000000;
// The kinds of damage that go on over time, and the test for them (kinds 0 to 6).
constexpr int kTimeBasedKinds = 8;
// Bits 15 to 21, which DMG_PARALYZE << i reaches for i from 0 to 6; the same i indexes
// m_rgbTimeBasedDamage.
constexpr int kTimeBasedMask = 0x3F8000;
// These two are such indexes: 0x8000 << 2 is DMG_POISON and 0x8000 << 4 is DMG_DROWNRECOVER.
constexpr int kPoisonRecovery = 2;
constexpr int kDrownRecovery = 4;
// Armour never soaks falls, drowning, poison or radiation.
constexpr int kArmourIgnores = 0x64020;
// An NPC with this capability cannot hit the player unless it hates it.
constexpr int kCapNoHitPlayer = 0x10000000;
constexpr int kOverlayBuddha = 0x2000000;
constexpr int FL_INWATER = 0x200;
constexpr int LIFESTATE_RESPAWNABLE = 3;
constexpr int kChannelStatic = 6;
constexpr float kSuitUpdateTime = 3.5f;
constexpr float kSuitFirstUpdateTime = 0.1f;
constexpr int kSuitRepeatSlots = 32;
constexpr int kSuitPlayListSize = 4;
constexpr float kAirTime = 7.0f;
constexpr int kDrownRate = 10;

// The default takes in both legs, groups 6 and 7. TraceAttack asks only for groups 1 to 7, so a
// hit on group 0 keeps its damage unscaled.
const ConVar& HitGroupScale(int hitGroup)
{
	switch (hitGroup)
	{
	case 1:
		return sk_player_head;
	case 2:
		return sk_player_chest;
	case 3:
		return sk_player_stomach;
	case 4:
	case 5:
		return sk_player_arm;
	default:
		return sk_player_leg;
	}
}
} // namespace

// --- hits --------------------------------------------------------------------------------------

void CBasePlayer::TraceAttack(const CTakeDamageInfo& inputInfo, const Vector& direction, TraceResult* trace)
{
	if (m_takedamage == DAMAGEABLE_NO)
		return;
	CBaseEntity* attacker = inputInfo.GetAttacker();
	if (attacker && attacker->IsNPC())
	{
		CAI_BaseNPC* npc = static_cast<CAI_BaseNPC*>(attacker);
		if ((npc->CapabilitiesGet() & kCapNoHitPlayer) && npc->GetRelationshipDisposition(this) != D_HT)
			return;
	}
	// Asked here as well as in OnTakeDamage, so that a refused hit draws no blood and leaves
	// m_LastHitGroup alone.
	if (attacker && attacker->IsPlayer() && g_gameRules &&
		!g_gameRules->PlayerCanTakeDamage(this, attacker))
		return;

	m_LastHitGroup = trace->hitgroup;
	// The caller's info is const, so the scaling is done on a copy: 20 points to the head at the
	// default scale of 2 become 40.
	CTakeDamageInfo info = inputInfo;
	if (trace->hitgroup >= 1 && trace->hitgroup <= 7)
		info.ScaleDamage(HitGroupScale(trace->hitgroup).GetFloat());

	// Armour has not been counted yet, so the blood shows the scaled hit and not the health it
	// will cost.
	SpawnBlood(trace->endpos, direction, BloodColor(), info.GetDamage());
	TraceBleed(info.GetDamage(), direction, trace, info.GetDamageType());
	AddMultiDamage(info, this);
}

// Returns 0 for a hit that is refused, otherwise the base class's result. The order matters:
// refusals come before armour is spent, and armour before the base class lowers the health.
int CBasePlayer::OnTakeDamage(const CTakeDamageInfo& inputInfo)
{
	CTakeDamageInfo info = inputInfo;
	// A non-number would poison the armour sums and the damage carried over between hits.
	if (std::isnan(info.GetDamage()))
		info.SetDamage(0.0f);
	// Kept from before the hit because the suit reports at the end compare old health with new.
	float healthBefore = static_cast<float>(GetHealth());

	// The mask tested here also holds DMG_RADIATION, so radiation does not reach a passenger
	// either.
	if (IServerVehicle* vehicle = GetVehicle())
	{
		// The vehicle shields its passenger from blasts; other hits it scales.
		if (info.GetDamageType() & 0x40040)
			return 0;
		info.ScaleDamage(vehicle->PassengerDamageModifier(info));
	}
	if (GetFlags() & FL_GODMODE)
		return 0;
	// Judged on the damage before armour: a hit that would bring health to zero or less sets it to
	// 1 and goes no further.
	if ((m_debugOverlays & kOverlayBuddha) && GetHealth() - info.GetDamage() <= 0.0f)
	{
		SetHealth(1);
		return 0;
	}
	if (info.GetDamage() == 0.0f)
		return 0;

	// The armour points spent for each point of damage stopped. Old armour spends half as many,
	// and a blast in multiplayer doubles the price.
	float bonus = player_old_armor.GetBool() ? 0.5f : 1.0f;
	if ((info.GetDamageType() & DMG_BLAST) && g_gameRules && g_gameRules->IsMultiplayer())
		bonus *= 2.0f;
	if (GetLifeState() != LIFESTATE_ALIVE)
		return 0;
	if (g_gameRules && !g_gameRules->PlayerCanTakeDamage(this, info.GetAttacker()))
		return 0;

	// Taken before armour, so the suit's trivial and major tests below weigh the hit as it
	// arrived.
	m_lastDamageAmount = DamageAsInt(info.GetDamage());

	// With a bonus of 1, a hit of 50 asks health for 10 and armour for 40, so 100 armour drops to
	// 60. With only 20 armour left, all 20 go and health pays 50 - 20 = 30.
	if (m_ArmorValue != 0 && !(info.GetDamageType() & kArmourIgnores))
	{
		float damage = info.GetDamage();
		float taken = damage * 0.2f;
		float armourUsed = (damage - taken) * bonus;
		// Under the new rule even a tiny hit costs a point: damage 1 would use 0.8, which the cast
		// below would cut to nothing.
		if (!player_old_armor.GetBool() && armourUsed < 1.0f)
			armourUsed = 1.0f;
		if (armourUsed > static_cast<float>(m_ArmorValue))
		{
			// Dividing by the bonus turns armour points back into damage: at a bonus of 2, the
			// last 20 points stop only 10.
			taken = damage - static_cast<float>(m_ArmorValue) / bonus;
			m_DmgSave = static_cast<float>(m_ArmorValue);
			SetArmorValue(0);
		}
		else
		{
			m_DmgSave = armourUsed;
			SetArmorValue(m_ArmorValue - static_cast<int>(armourUsed));
		}
		info.SetDamage(taken);
	}

	// From here on the hit has counted; a zero from the base class skips the totals, the effects
	// and the suit.
	int taken = BaseClass::OnTakeDamage(info);
	if (!taken)
		return 0;

	CBaseEntity* inflictor = info.GetInflictor();
	if (inflictor && inflictor->edict())
		m_DmgOrigin = inflictor->GetAbsOrigin();
	m_DmgTake += static_cast<float>(DamageAsInt(info.GetDamage()));
	int type = info.GetDamageType();
	// A zero counter makes CheckTimeBasedDamage load the full length again, so fresh exposure
	// restarts the countdown instead of running out with the old one.
	for (int i = 0; i < kTimeBasedKinds; ++i)
	{
		if (type & (DMG_PARALYZE << i))
			m_rgbTimeBasedDamage[i] = 0;
	}
	DamageEffect(info.GetDamage(), type);

	// Health is read after the hit here: 20 points that leave the player at 80 are trivial, while
	// the same 20 that leave 60 are not.
	bool trivial = GetHealth() > 75 || m_lastDamageAmount < 5;
	bool major = m_lastDamageAmount > 25;
	bool critical = GetHealth() < 30;
	m_bitsDamageType |= type;
	m_bitsHUDDamage = -1;

	// The suit names each kind of hurt, most pressing first.
	bool found = true;
	int remaining = type;
	// Each branch clears the bits it handled, even if it says nothing. A pass that recognises none
	// leaves found false, which ends the loop when unknown bits remain. Damage that goes on over
	// time is reported even when trivial.
	while ((!trivial || (type & kTimeBasedMask)) && found && remaining)
	{
		found = false;
		if (remaining & DMG_CLUB)
		{
			if (major)
				SetSuitUpdate("!VUX_DMG4", false, 30);
			remaining &= ~DMG_CLUB;
			found = true;
		}
		if (remaining & (DMG_FALL | DMG_CRUSH))
		{
			SetSuitUpdate(major ? "!VUX_DMG5" : "!VUX_DMG4", false, 30);
			remaining &= ~(DMG_FALL | DMG_CRUSH);
			found = true;
		}
		if (remaining & DMG_BULLET)
		{
			if (m_lastDamageAmount > 5)
				SetSuitUpdate("!VUX_DMG6", false, 30);
			remaining &= ~DMG_BULLET;
			found = true;
		}
		if (remaining & DMG_SLASH)
		{
			SetSuitUpdate(major ? "!VUX_DMG1" : "!VUX_DMG0", false, 30);
			remaining &= ~DMG_SLASH;
			found = true;
		}
		if (remaining & DMG_SONIC)
		{
			if (major)
				SetSuitUpdate("!VUX_DMG2", false, 60);
			remaining &= ~DMG_SONIC;
			found = true;
		}
		if (remaining & (DMG_POISON | DMG_PARALYZE))
		{
			if (remaining & DMG_POISON)
			{
				// The loss is banked so that CheckTimeBasedDamage can give it back. The sum is
				// made in 64 bits and capped, so it cannot overflow the counter.
				m_nPoisonDmg = static_cast<int>(std::min<int64_t>(INT32_MAX, int64_t(m_nPoisonDmg) + DamageAsInt(info.GetDamage())));
				// Restarts the two-second wait, so recovery does not begin right after the dose.
				m_tbdPrev = Now();
				m_rgbTimeBasedDamage[kPoisonRecovery] = 0;
			}
			SetSuitUpdate("!VUX_DMG3", false, 60);
			remaining &= ~(DMG_POISON | DMG_PARALYZE);
			found = true;
		}
		if (remaining & DMG_ACID)
		{
			SetSuitUpdate("!VUX_DET1", false, 60);
			remaining &= ~DMG_ACID;
			found = true;
		}
		if (remaining & DMG_NERVEGAS)
		{
			SetSuitUpdate("!VUX_DET0", false, 60);
			remaining &= ~DMG_NERVEGAS;
			found = true;
		}
		if (remaining & DMG_RADIATION)
		{
			SetSuitUpdate("!VUX_DET2", false, 60);
			remaining &= ~DMG_RADIATION;
			found = true;
		}
		if (remaining & DMG_SHOCK)
		{
			remaining &= ~DMG_SHOCK;
			found = true;
		}
	}

	QAngle punch = m_Local.m_vecPunchAngle;
	punch.x = -2.0f;
	SetPunchAngle(punch);

	// Catches the heavy hit that brings a player down from 75 or more; the 1800 seconds of
	// suppression keep these lines rare.
	if (!trivial && major && healthBefore >= 75.0f)
	{
		SetSuitUpdate("!VUX_MED1", false, 1800);
		SetSuitUpdate("!VUX_HEAL7", false, 1800);
	}
	if (!trivial && critical && healthBefore < 75.0f)
	{
		// Health from 20 to 29 gets no line of its own here, but may still get the one-in-four
		// warning below.
		if (GetHealth() < 6)
			SetSuitUpdate("!VUX_HLTH3", false, 600);
		else if (GetHealth() < 20)
			SetSuitUpdate("!VUX_HLTH2", false, 600);
		if (EngineRandomInt(0, 3) == 0 && healthBefore < 50.0f)
			SetSuitUpdate("!VUX_DMG7", false, 300);
	}
	if ((type & kTimeBasedMask) && healthBefore < 75.0f)
	{
		if (healthBefore < 50.0f)
		{
			if (EngineRandomInt(0, 3) == 0)
				SetSuitUpdate("!VUX_DMG7", false, 300);
		}
		else
		{
			SetSuitUpdate("!VUX_HLTH1", false, 600);
		}
	}
	if (type & DMG_BLAST)
		OnDamagedByExplosion(info);
	return taken;
}

int CBasePlayer::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// Recorded before the base call, so if that call leads to death, DeathSound can already see
	// this hit's type.
	m_bitsDamageType |= info.GetDamageType();
	if (!BaseClass::OnTakeDamage_Alive(info))
		return 0;
	CBaseEntity* attacker = info.GetAttacker();
	if (!attacker)
		return 0;

	if (CBaseEntity* inflictor = info.GetInflictor())
	{
		// Aiming 10 units below the inflictor's centre tilts the line down towards it, so the push
		// away from it gains some lift.
		Vector direction = inflictor->WorldSpaceCenter() - Vector(0.0f, 0.0f, 10.0f) - WorldSpaceCenter();
		NormalizeVector(direction);
		// Only a walking player is pushed, and an attacker that is a trigger volume does not push
		// at all.
		if (GetMoveType() == MOVETYPE_WALK && !(attacker->GetSolidFlags() & SOLIDF_TRIGGER))
		{
			Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins();
			float volume = size.x * size.y * size.z;
			// The push shrinks as the player's box grows: at a volume of 73728, a ForceDamage of
			// 20 gives 100. An empty box takes the flat 1000 rather than dividing by zero.
			float force = volume > 0.0f ? info.ForceDamage() * 73728.0f / volume * 5.0f : 1000.0f;
			if (force > 1000.0f)
				force = 1000.0f;
			Vector impulse = direction * -force;
			// Only the upward part is limited; a push downwards keeps its strength.
			if (impulse.z > 250.0f)
				impulse.z = 250.0f;
			SetAbsVelocity(GetAbsVelocity() + impulse);
		}
	}

	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_hurt") : nullptr)
	{
		event->SetInt("userid", GetUserID());
		// Listeners get 0 for a killing hit, not the negative health left behind.
		event->SetInt("health", GetHealth() > 0 ? GetHealth() : 0);
		event->SetInt("priority", 5);
		CBasePlayer* attackingPlayer = ToBasePlayer(attacker);
		event->SetInt("attacker", attackingPlayer ? attackingPlayer->GetUserID() : 0);
		gameeventmanager->FireEvent(event);
	}
	if (attacker->IsNPC())
		CSoundEnt::InsertSound(1, GetAbsOrigin(), 512, 0.5f, this);
	return 1;
}

// The first match wins, so a hit that both crushes and carries a bullet fades the screen but makes
// no bullet sound.
void CBasePlayer::DamageEffect(float damage, int damageType)
{
	if (damageType & DMG_CRUSH)
		UTIL_ScreenFade(this, color32{128, 0, 0, 128}, 1.0f, 0.1f, FFADE_IN);
	else if (damageType & DMG_DROWN)
		UTIL_ScreenFade(this, color32{0, 0, 128, 128}, 1.0f, 0.1f, FFADE_IN);
	else if (damageType & DMG_SLASH)
		SpawnBlood(EyePosition(), vec3_origin, BloodColor(), damage);
	else if (damageType & DMG_PLASMA)
	{
		UTIL_ScreenFade(this, color32{0, 0, 255, 100}, 0.2f, 0.4f, FFADE_MODULATE);
		EmitSound("Player.PlasmaDamage");
	}
	else if (damageType & DMG_SONIC)
		EmitSound("Player.SonicDamage");
	else if (damageType & DMG_BULLET)
		EmitSound("Flesh.BulletImpact");
}

// The damage tested is what armour let through. From 30 points up the distance does not matter;
// below that, only a blast within 240 units changes the player's sound.
void CBasePlayer::OnDamagedByExplosion(const CTakeDamageInfo& info)
{
	CBaseEntity* inflictor = info.GetInflictor();
	bool close = inflictor && (inflictor->GetAbsOrigin() - GetAbsOrigin()).Length() <= 240.0f;
	int preset;
	if (info.GetDamage() >= 30.0f)
		preset = EngineRandomInt(35, 37);
	else if (close)
		preset = EngineRandomInt(32, 34);
	else
		return;
	if (enginesound)
	{
		CSingleUserRecipientFilter user(this);
		enginesound->SetPlayerDSP(user, preset, false);
	}
}

int CBasePlayer::TakeHealth(float health, int damageType)
{
	if (m_takedamage == DAMAGEABLE_NO)
		return 0;
	// Healing clears the given kinds except those that go on over time, which must run out in
	// CheckTimeBasedDamage. A type of 0 clears nothing.
	m_bitsDamageType &= ~(damageType & ~kTimeBasedMask);
	return BaseClass::TakeHealth(health, damageType);
}

// OnTakeDamage holds a buddha player at 1 health, which is the value tested here.
void CBasePlayer::DrawDebugGeometryOverlays()
{
	// Buddha at the brink: a red cross before the eyes.
	if ((m_debugOverlays & kOverlayBuddha) && GetHealth() == 1)
	{
		Vector forward, right, up;
		EyeVectors(&forward, &right, &up);
		const Vector centre = EyePosition() + forward * 10.0f;
		DebugOverlay_Line(centre - right * 8.0f - up * 8.0f, centre + right * 8.0f + up * 8.0f, 255, 0, 0, false, 0.0f);
		DebugOverlay_Line(centre - right * 8.0f + up * 8.0f, centre + right * 8.0f - up * 8.0f, 255, 0, 0, false, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

// --- the suit ----------------------------------------------------------------------------------

void CBasePlayer::SetSuitUpdate(const char* name, bool group, int suppression)
{
	if (!IsSuitEquipped() || (g_gameRules && g_gameRules->IsMultiplayer()))
		return;
	if (!name)
	{
		for (int32_t& entry : m_rgSuitPlayList)
			entry = 0;
		return;
	}
	// A group is kept as minus one more than its group index (so group 0 is not the empty entry), a
	// sentence as its index; an unknown name queues nothing.
	int index;
	if (group)
	{
		const int groupIndex = SentenceGroupIdFromName(name);
		if (groupIndex < 0)
			return;
		// Group 3 is stored as -4, and CheckSuitUpdate turns -4 back into 3.
		index = -(groupIndex + 1);
	}
	else
	{
		// The lookup wants the name without its leading mark; CheckSuitUpdate puts the mark back
		// before playing.
		index = engine ? engine->SentenceIndexFromName(name[0] == '!' ? name + 1 : name) : -1;
		if (index < 0)
			return;
	}

	int chosen = -1;
	int empty = -1;
	for (int i = 0; i < kSuitRepeatSlots; ++i)
	{
		if (m_rgiSuitNoRepeat[i] == index)
		{
			if (m_rgflSuitNoRepeatTime[i] >= Now())
				return; // said too recently
			// The time has run out, so the slot is freed and reused; this keeps a report from
			// filling two slots.
			m_rgiSuitNoRepeat[i] = 0;
			m_rgflSuitNoRepeatTime[i] = 0.0f;
			chosen = i;
			break;
		}
		if (m_rgiSuitNoRepeat[i] == 0)
			empty = i;
	}
	if (suppression)
	{
		// With the table full, a random slot is overwritten, and the report it held may then be
		// heard again early.
		if (chosen < 0)
			chosen = empty >= 0 ? empty : EngineRandomInt(0, kSuitRepeatSlots - 1);
		m_rgiSuitNoRepeat[chosen] = index;
		m_rgflSuitNoRepeatTime[chosen] = Now() + static_cast<float>(suppression);
	}

	// The list is a ring, so a fifth report waiting with four unsaid replaces the oldest.
	m_rgSuitPlayList[m_iSuitPlayNext] = index;
	m_iSuitPlayNext = (m_iSuitPlayNext + 1) % kSuitPlayListSize;
	// A time still ahead is left alone, so new reports cannot keep putting off speech. Zero means
	// the suit was idle, and the first line then comes after 0.1 seconds instead of 3.5.
	if (m_flSuitUpdate <= Now())
		m_flSuitUpdate = Now() + (m_flSuitUpdate == 0.0f ? kSuitFirstUpdateTime : kSuitUpdateTime);
}

void CBasePlayer::CheckSuitUpdate()
{
	if (!IsSuitEquipped())
		return;
	// Runs ahead of the multiplayer test, so the counter works there although the suit does not
	// speak.
	UpdateGeigerCounter();
	if (g_gameRules && g_gameRules->IsMultiplayer())
		return;
	if (Now() < m_flSuitUpdate || m_flSuitUpdate <= 0.0f)
		return;
	for (int i = 0; i < kSuitPlayListSize; ++i)
	{
		// The next slot to write is also the oldest, so the search speaks in order: with reports
		// in 0 and 1 it looks at 2, 3, then 0.
		int slot = (m_iSuitPlayNext + i) % kSuitPlayListSize;
		int entry = m_rgSuitPlayList[slot];
		if (entry == 0)
			continue;
		m_rgSuitPlayList[slot] = 0;
		if (entry < 0)
		{
			PlaySuitSentenceGroup(this, -entry - 1);
		}
		else if (const char* name = engine ? engine->SentenceNameFromIndex(entry) : nullptr)
		{
			char sentence[80];
			snprintf(sentence, sizeof(sentence), "!%s", name);
			UTIL_EmitSoundSuit(edict(), sentence);
		}
		m_flSuitUpdate = Now() + kSuitUpdateTime;
		return;
	}
	// Nothing was left to say; zero marks the suit idle for SetSuitUpdate.
	m_flSuitUpdate = 0.0f;
}

void CBasePlayer::SetGeigerRange(float range)
{
	// Keeps the nearest source reported since the last reset.
	if (range <= m_flGeigerRange)
		m_flGeigerRange = range;
}

void CBasePlayer::UpdateGeigerCounter()
{
	if (Now() < m_flGeigerDelay)
		return;
	m_flGeigerDelay = Now() + 0.25f;
	float scaled = m_flGeigerRange * 0.25f;
	// The reading must fit the one byte sent: 600 units give 150, and 1020 or more give 255.
	int range = scaled < 0.0f ? 0 : (scaled > 255.0f ? 255 : static_cast<int>(scaled));
	// A vehicle makes the source seem four times as far. Readings from 64 up would pass 255, so
	// they stop there.
	if (m_hVehicle.Get())
		range = range < 64 ? range * 4 : 255;
	if (range != m_iGeigerRangePrev)
	{
		m_iGeigerRangePrev = range;
		CSingleUserRecipientFilter filter(this);
		filter.MakeReliable();
		UserMessageBegin(filter, "Geiger");
		WRITE_BYTE(range);
		MessageEnd();
	}
	// SetGeigerRange can only lower the range, so without this occasional reset the counter would
	// go on reading a source the player has left.
	if (EngineRandomInt(0, 3) == 0)
		m_flGeigerRange = 1000.0f;
}

// --- damage over time and water ---------------------------------------------------------------

void CBasePlayer::CheckTimeBasedDamage()
{
	if (!(m_bitsDamageType & kTimeBasedMask))
		return;
	// The absolute difference also lets a tick through when the stored time lies two seconds or
	// more ahead of the clock.
	if (std::fabs(Now() - m_tbdPrev) < 2.0f)
		return;
	m_tbdPrev = Now();

	for (int i = 0; i < kTimeBasedKinds; ++i)
	{
		int bit = DMG_PARALYZE << i;
		if (!(m_bitsDamageType & bit))
			continue;
		int length = 2;
		if (i == kPoisonRecovery || i == kDrownRecovery)
		{
			int32_t& taken = i == kPoisonRecovery ? m_nPoisonDmg : m_idrowndmg;
			int32_t& restored = i == kPoisonRecovery ? m_nPoisonRestored : m_idrownrestored;
			if (restored < taken)
			{
				// A loss of 25 comes back as 10, 10 and 5 on successive ticks. The restored total
				// then equals the loss, and nothing more is given.
				int heal = taken - restored < 10 ? taken - restored : 10;
				TakeHealth(static_cast<float>(heal), 0);
				restored += heal;
			}
			length = i == kPoisonRecovery ? 9 : 4;
		}
		// The first tick loads the length and later ones count it down, so a length of 2 clears
		// the bit on the third tick.
		if (m_rgbTimeBasedDamage[i])
		{
			if (--m_rgbTimeBasedDamage[i] == 0)
				m_bitsDamageType &= ~bit;
		}
		else
			m_rgbTimeBasedDamage[i] = static_cast<uint8_t>(length);
	}
}

void CBasePlayer::WaterMove()
{
	if (GetMoveType() == MOVETYPE_NOCLIP && !GetMoveParent())
	{
		m_AirFinished = Now() + kAirTime;
		return;
	}
	if (GetHealth() < 0)
		return;

	if (GetWaterLevel() != 3 || CanBreatheUnderwater())
	{
		// Tested before the air is refilled, so the gasp is heard only when the breath had already
		// run out.
		if (m_AirFinished < Now())
			EmitSound("Player.DrownStart");
		m_AirFinished = Now() + kAirTime;
		m_nDrownDmgRate = kDrownRate;
		// Repeated on each call while health is still owed, which holds the countdown at its start
		// until all of it has been returned.
		if (m_idrowndmg > m_idrownrestored)
		{
			// The breath comes back: the lost health returns over time.
			m_bitsDamageType = (m_bitsDamageType & ~DMG_DROWN) | DMG_DROWNRECOVER;
			m_rgbTimeBasedDamage[kDrownRecovery] = 0;
		}
	}
	else
	{
		// Going under stops the recovery, but what is still owed stays in the two totals for the
		// next breath.
		m_bitsDamageType &= ~DMG_DROWNRECOVER;
		m_rgbTimeBasedDamage[kDrownRecovery] = 0;
		if (m_AirFinished < Now() && !(GetFlags() & FL_GODMODE))
		{
			if (m_PainFinished < Now())
			{
				// Surfacing has set the rate to 10, so 10 + 1 is cut back to 10; a lower rate
				// would climb by one with each hit.
				m_nDrownDmgRate = m_nDrownDmgRate + 1 < kDrownRate ? m_nDrownDmgRate + 1 : kDrownRate;
				CBaseEntity* world = GetWorldEntity();
				OnTakeDamage(CTakeDamageInfo(world, world, static_cast<float>(m_nDrownDmgRate), DMG_DROWN));
				m_PainFinished = Now() + 1.0f;
				m_idrowndmg += m_nDrownDmgRate;
			}
		}
		else
			m_bitsDamageType &= ~DMG_DROWN;
	}

	int level = GetWaterLevel();
	if (level == 3)
	{
		// The flag makes the looping sound start once on going under and stop once on coming up.
		if (!m_bPlayerUnderwater)
		{
			EmitSound("Player.AmbientUnderWater");
			SetPlayerUnderwater(true);
		}
		return;
	}
	if (m_bPlayerUnderwater)
	{
		StopSound("Player.AmbientUnderWater");
		SetPlayerUnderwater(false);
	}
	if (level == 0)
	{
		// FL_INWATER remembers the last state, so wading sounds only on the way in or out and not
		// on every call.
		if (GetFlags() & FL_INWATER)
		{
			EmitSound("Player.Wade");
			RemoveFlag(FL_INWATER);
		}
	}
	else if (!(GetFlags() & FL_INWATER))
	{
		if (m_nWaterType == CONTAINS_WATER)
			EmitSound("Player.Wade");
		AddFlag(FL_INWATER);
	}
}

// --- death -------------------------------------------------------------------------------------

void CBasePlayer::OnKilled(const CTakeDamageInfo& info)
{
	// The rules are told first, while the weapon is still in hand and the life state has not yet
	// changed.
	if (g_gameRules)
		g_gameRules->PlayerKilled(this, info);
	ClearUseEntity();
	if (CSound* sound = m_iPlayerSound >= 0 ? CSoundEnt::SoundPointerForIndex(m_iPlayerSound) : nullptr)
		sound->Reset();
	// Health of -150 becomes 0, while -40 is kept.
	if (GetHealth() < -99)
		SetHealth(0);
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->Holster();

	SetAnimation(PLAYER_DIE);
	if (g_gameRules)
		SetViewOffset(g_gameRules->GetViewVectors()->m_vDeadViewHeight);
	SetLifeState(LIFESTATE_DYING);
	SetNetworked(pl.deadflag, true);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetGroundEntity(nullptr);

	// Reports still waiting are dropped, or the suit could go on with them after death.
	if (IsSuitEquipped() && g_gameRules && !g_gameRules->IsMultiplayer())
		SetSuitUpdate(nullptr, false, 0);
	SetFOV(this, 0, 0.0f);
	if (FlashlightIsOn())
		FlashlightTurnOff();
	// PlayerDeathThink measures its waits of 3 and 5 seconds from this time.
	NetworkSet(m_flDeathTime, Now());
	// The player no longer counts as standing in its navigation area.
	if (CNavArea* area = NavMeshInstance ? NavMeshInstance->FindAreaById(m_lastNavAreaId) : nullptr)
	{
		// Teams share two counters by odd and even number; the test below keeps a counter from
		// going under zero.
		const int team = GetTeamNumber() % 2;
		if (area->m_occupantCount[team] > 0)
			--area->m_occupantCount[team];
	}
	m_lastNavAreaId = 0;

	BaseClass::OnKilled(info);
}

void CBasePlayer::Event_Dying()
{
	DeathSound();
	if (IsInAVehicle())
		LeaveVehicle();
	QAngle angles = GetLocalAngles();
	// Only the heading is kept, so the body does not stay pitched or rolled.
	SetLocalAngles(QAngle(0.0f, angles.y, 0.0f));
	SetThink(&CBasePlayer::PlayerDeathThink);
	SetNextThink(Now() + 0.1f);
	BaseClass::Event_Dying();
}

void CBasePlayer::DeathSound()
{
	// The bits gather over several hits, so a fall still recorded there decides the sound even if
	// something else killed the player.
	EmitSound((m_bitsDamageType & DMG_FALL) ? "Player.FallGib" : "Player.Death");
	if (IsSuitEquipped())
		PlaySuitSentenceGroupByName(this, "VUX_DEAD");
}

void CBasePlayer::PlayerDeathThink()
{
	// Set again first, so that each early return below still leads to another think.
	SetNextThink(Now() + 0.1f);
	if (GetFlags() & FL_ONGROUND)
	{
		Vector velocity = GetAbsVelocity();
		float speed = velocity.Length();
		if (speed - 20.0f <= 0.0f)
			SetAbsVelocity(vec3_origin);
		else
			SetAbsVelocity(velocity * ((speed - 20.0f) / speed));
	}
	// Packing takes the weapons away, so later thinks do not repeat it.
	if (HasWeapons())
		PackDeadPlayerItems();

	if (GetModelIndex() && !IsSequenceFinished() && GetLifeState() == LIFESTATE_DYING)
	{
		StudioFrameAdvance();
		// An animation that does not finish can hold the player here for about 6 seconds at most,
		// 60 thinks at 0.1 apart.
		if (++m_iRespawnFrames < 60)
			return;
	}
	if (GetLifeState() == LIFESTATE_DYING)
		SetLifeState(LIFESTATE_DEAD);
	SetPlaybackRate(0.0f);
	AddEffects(EFFECTF_NOINTERP);

	bool pressed = (m_nButtons & ~BUTTON_SCORE) != 0;
	if (GetLifeState() == LIFESTATE_DEAD)
	{
		// The buttons must be let go first; otherwise a key held at the moment of death would
		// count as the wish to respawn.
		if (!pressed && (!g_gameRules || g_gameRules->PlayerCanRespawn(this)))
			SetLifeState(LIFESTATE_RESPAWNABLE);
		return;
	}

	bool multiplayer = g_gameRules && g_gameRules->IsMultiplayer();
	if (multiplayer && Now() > m_flDeathTime + 3.0f && !IsObserver())
		StartObserverMode(m_iObserverLastMode);
	if (!pressed)
	{
		// In multiplayer the respawn may come without a press, 5 seconds after death; if the
		// setting is missing, the player waits.
		ConVar* force = cvar ? cvar->FindVar("mp_forcerespawn") : nullptr;
		if (!(multiplayer && force && force->GetInt() > 0 && Now() > m_flDeathTime + 5.0f))
			return;
	}

	m_nButtons = 0;
	m_iRespawnFrames = 0;
	// The think is taken off before the respawn, so one set during the respawn is not wiped out
	// here.
	SetThink(nullptr);
	SetNextThink(-1.0f);
	RespawnPlayer(this, !IsObserver());
}

void CBasePlayer::PackDeadPlayerItems()
{
	if (g_gameRules)
	{
		// The rules must see the weapons and ammunition before RemoveAllItems takes them.
		g_gameRules->DeadPlayerWeapons(this);
		g_gameRules->DeadPlayerAmmo(this);
	}
	RemoveAllItems(true);
}

void CBasePlayer::RemoveAllItems(bool removeSuit)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
	{
		ResetAutoaim();
		weapon->Holster();
	}
	// Forgotten before the weapons go, so the player does not keep a last weapon that was removed.
	Weapon_SetLast(nullptr);
	RemoveAllWeapons();
	RemoveAllAmmo();
	if (removeSuit && IsSuitEquipped())
		SetLocal(m_Local.m_bWearingSuit, false);
	UpdateClientData();
}

void CBasePlayer::CommitSuicide()
{
	if (GetLifeState() != LIFESTATE_ALIVE || Now() < m_flNextSuicideTime)
		return;
	m_flNextSuicideTime = Now() + 5.0f;
	// Health is set directly instead of through OnTakeDamage, so neither god mode nor armour
	// stands in the way; both death steps must therefore be called here.
	SetHealth(0);
	OnKilled(CTakeDamageInfo(this, this, 0.0f, DMG_NEVERGIB));
	Event_Dying();
}

void CBasePlayer::InputSetHealth(InputData& data)
{
	// A value that is not an integer counts as 0 and so asks for all the health.
	int health = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	if (health > GetHealth())
		TakeHealth(static_cast<float>(health - GetHealth()), DMG_GENERIC);
	else if (health < GetHealth())
	{
		// Armour does not soak up a health the map sets.
		int armour = m_ArmorValue;
		// Going from 80 to 30 takes 50 points, of which 100 armour would let only 10 through.
		SetArmorValue(0);
		TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(GetHealth() - health), DMG_GENERIC));
		SetArmorValue(armour);
	}
}
