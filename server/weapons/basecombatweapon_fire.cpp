// What a weapon does in a player's hands: the empty click, the base primary
// attack, reloading from the carried ammunition, deploying and holstering, and
// the activities that drive the weapon and the player's view model. The item
// frame itself is shared with the client (shared/gameplay/basecombatweapon_fire.cpp).
#include <algorithm>

#include "platform/brodel0/dbg.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/eventqueue.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "shared/entry/usercmd.h"

namespace
{
// NPCs hear an empty click as a sound of combat.
constexpr int kSoundCombat = 1;
// Five degrees, in radians: how far the player's aim may be bent toward a target.
constexpr float kAutoaimFiveDegrees = 0.0872665f;
constexpr float kMaxBulletRange = 56755.84f;
// The tracer kinds of the ammunition table that draw a line.
constexpr int kTracerLine = 1;
constexpr int kTracerLineAndWhiz = 4;
} // namespace

// --- ammunition ---------------------------------------------------------------------------------------

bool CBaseCombatWeapon::HasPrimaryAmmo()
{
	// A loaded clip is enough on its own. An empty clip does not settle the matter: the owner's
	// reserve decides, so a weapon that only needs reloading still has ammunition.
	if (UsesClipsForAmmo1() && m_iClip1 > 0)
		return true;
	if (CBaseCombatCharacter* owner = GetOwner())
		return owner->GetAmmoCount(m_iPrimaryAmmoType) > 0;
	// With no owner there is no reserve to ask, so the rounds stored in the weapon itself count.
	return m_iPrimaryAmmoCount > 0;
}

bool CBaseCombatWeapon::HasSecondaryAmmo()
{
	if (UsesClipsForAmmo2() && m_iClip2 > 0)
		return true;
	if (CBaseCombatCharacter* owner = GetOwner())
		return owner->GetAmmoCount(m_iSecondaryAmmoType) > 0;
	// Unlike the primary kind, no count kept in the weapon is consulted when there is no owner.
	return false;
}

bool CBaseCombatWeapon::HasAnyAmmo()
{
	// A weapon that uses neither kind can never run out, so it counts as supplied; otherwise
	// DefaultDeploy could refuse to draw it.
	if (!UsesPrimaryAmmo() && !UsesSecondaryAmmo())
		return true;
	return HasPrimaryAmmo() || HasSecondaryAmmo();
}

bool CBaseCombatWeapon::HasAmmo()
{
	// This differs from HasAnyAmmo: a weapon flagged as selectable when empty passes whatever it
	// holds, and one that needs ammunition passes only in a player's hands.
	if ((m_iPrimaryAmmoType == -1 && m_iSecondaryAmmoType == -1) || (GetWeaponFlags() & ITEM_FLAG_SELECTONEMPTY))
		return true;
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return false;
	return m_iClip1 > 0 || player->GetAmmoCount(m_iPrimaryAmmoType) > 0 || m_iClip2 > 0 ||
		   player->GetAmmoCount(m_iSecondaryAmmoType) > 0;
}

// --- view model and activities -------------------------------------------------------------------------

CBaseViewModel* CBaseCombatWeapon::GetOwnerViewModel() const
{
	CBasePlayer* player = GetPlayerOwner();
	// Null for a weapon with no owner or in an NPC's hand, so callers must check before using it.
	return player ? player->GetViewModel(m_nViewModelIndex) : nullptr;
}

void CBaseCombatWeapon::SetViewModel()
{
	if (CBaseViewModel* viewModel = GetOwnerViewModel())
		viewModel->SetWeaponModel(GetViewModel(m_nViewModelIndex), this);
}

void CBaseCombatWeapon::SendViewModelAnim(int sequence)
{
	// A negative sequence is a lookup that found nothing; the view model then keeps what it is
	// playing.
	if (sequence < 0)
		return;
	CBaseViewModel* viewModel = GetOwnerViewModel();
	if (!viewModel)
		return;
	// The model has to be in place first, because a sequence number only has meaning within one
	// model.
	SetViewModel();
	viewModel->PlaySequence(sequence);
}

bool CBaseCombatWeapon::IsViewModelSequenceFinished()
{
	// After a reset, or with no valid activity, there is no animation to wait for.
	if (m_Activity == ACT_RESET || m_Activity == ACT_INVALID)
		return true;
	CBaseViewModel* viewModel = GetOwnerViewModel();
	// Without a view model the answer is no, so something waiting for the end goes on waiting.
	// Transitions are not caught by this: SendWeaponAnim starts them only when a view model is
	// showing.
	return viewModel && viewModel->IsSequenceFinished();
}

float CBaseCombatWeapon::GetViewModelSequenceDuration()
{
	CBaseViewModel* viewModel = GetOwnerViewModel();
	if (!viewModel)
		return 0.0f;
	SetViewModel();
	return viewModel->SequenceDuration();
}

bool CBaseCombatWeapon::SendWeaponAnim(int activity)
{
	// With no model loaded, or no sequence for the activity, the call fails before it has changed
	// anything, and the current animation and idle time stand.
	const int ideal = GetStudioHeader() ? SelectWeightedSequence(activity) : -1;
	if (ideal < 0)
		return false;
	// The goal is recorded before a transition is chosen, so that MaintainIdealActivity knows what
	// to play once the transition ends.
	m_IdealActivity = activity;
	m_nIdealSequence = ideal;
	const int transition = FindTransitionSequence(GetSequence(), ideal);
	// A draw goes straight to its own sequence. For the rest, a transition is played first only if
	// the weapon is visible and the model has an in-between sequence that is not already the goal.
	if (activity != ACT_VM_DRAW && IsWeaponVisible() && transition >= 0 && transition != ideal)
	{
		m_Activity = ACT_TRANSITION;
		ResetSequence(transition);
	}
	else
	{
		m_Activity = activity;
		ResetSequence(ideal);
	}
	SendViewModelAnim(GetSequence());
	// The idle animation may not start until the sequence just set, transition or goal, has run
	// its length.
	SetWeaponIdleTime(Now() + SequenceDuration());
	return true;
}

void CBaseCombatWeapon::MaintainIdealActivity()
{
	if (m_Activity != ACT_TRANSITION)
		return;
	if (m_Activity == m_IdealActivity && GetSequence() == m_nIdealSequence)
		return;
	// Asking for the goal again starts from the transition's sequence, so SendWeaponAnim either
	// reaches the goal or takes one more step toward it.
	if (IsViewModelSequenceFinished())
		SendWeaponAnim(m_IdealActivity);
}

bool CBaseCombatWeapon::HasWeaponIdleTimeElapsed() { return Now() > m_flTimeWeaponIdle; }

void CBaseCombatWeapon::WeaponIdle()
{
	if (HasWeaponIdleTimeElapsed())
		SendWeaponAnim(ACT_VM_IDLE);
}

void CBaseCombatWeapon::SetIdealActivity(int activity, float duration)
{
	// If the activity has no sequence the idle one stands in, yet the activity recorded below is
	// still the one asked for. With neither available nothing changes.
	int sequence = SelectWeightedSequence(activity);
	if (sequence < 0)
		sequence = SelectWeightedSequence(ACT_VM_IDLE);
	if (sequence < 0)
		return;
	ResetSequence(sequence);
	m_Activity = activity;
	SetCycle(0.0f);
	ResetSequenceInfo();
	// The rate fits the sequence into the duration: 2 seconds of animation in 0.5 runs at 4 times
	// speed. In 0.1 it would need 20, which is cut to 12, so it then takes longer than asked. A
	// duration of zero or less means normal speed.
	if (duration > 0.0f)
		SetPlaybackRate(std::min(SequenceDuration(sequence) / duration, 12.0f));
	else
		SetPlaybackRate(1.0f);
}

int CBaseCombatWeapon::ActivityOverride(int baseAct, bool* required)
{
	const acttable_t* table = ActivityList();
	for (int i = 0; i < ActivityListCount(); ++i)
	{
		// The first matching row wins. When none matches, the activity comes back unchanged and
		// the flag is not written, so a caller that reads it must set it beforehand.
		if (table[i].baseAct == baseAct)
		{
			if (required)
				*required = table[i].required;
			return table[i].weaponAct;
		}
	}
	return baseAct;
}

// --- deploying and holstering ----------------------------------------------------------------------------

bool CBaseCombatWeapon::Deploy()
{
	return DefaultDeploy(GetViewModel(), GetWorldModel(), GetDrawActivity(), GetAnimPrefix());
}

bool CBaseCombatWeapon::DefaultDeploy(const char*, const char*, int activity, const char* animPrefix)
{
	// An empty weapon that may be switched away from refuses to come out, before the player or the
	// view model has been touched.
	if (!HasAnyAmmo() && AllowsAutoSwitchFrom())
		return false;
	if (CBasePlayer* player = GetPlayerOwner())
	{
		if (player->GetLifeState() != LIFESTATE_ALIVE)
			return false;
		player->SetAnimationExtension(animPrefix);
		SetViewModel();
		// The animation must start before the times below are set: they read the length of the
		// current sequence, and earlier that would be the old one.
		SendWeaponAnim(activity);
		player->NetworkSet(player->m_flNextAttack, Now() + SequenceDuration());
	}
	const float next = Now() + SequenceDuration();
	NetworkSet(m_flNextPrimaryAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);
	SetWeaponVisible(true);
	// A holster just before this may have left its hide event in the queue; if it fired now it
	// would hide the weapon that has just been drawn.
	g_EventQueue.CancelEventsForTarget(this, "HideWeapon");
	return true;
}

bool CBaseCombatWeapon::Holster(CBaseCombatWeapon*)
{
	// Putting the weapon away abandons a reload in progress, and clearing the think stops anything
	// the weapon had scheduled for itself.
	m_bInReload = false;
	SetThink(nullptr);
	SendWeaponAnim(ACT_VM_HOLSTER);
	// There is something to wait for only if the holster animation itself is now playing. If it is
	// missing, or a transition was started instead, the delay is zero and the weapon is hidden at
	// once.
	const float delay = m_Activity == ACT_VM_HOLSTER ? SequenceDuration() : 0.0f;
	if (CBaseCombatCharacter* owner = GetOwner())
		owner->NetworkSet(owner->m_flNextAttack, Now() + delay);
	if (delay <= 0.0f)
		SetWeaponVisible(false);
	else
		g_EventQueue.AddEventForEntity(this, "HideWeapon", delay, nullptr, this);
	return true;
}

void CBaseCombatWeapon::SetWeaponVisible(bool visible)
{
	CBaseViewModel* viewModel = GetOwnerViewModel();
	if (visible)
	{
		RemoveEffects(EFFECTF_NODRAW);
		if (viewModel)
		{
			viewModel->RemoveEffects(EFFECTF_NODRAW);
			viewModel->UpdateTransmitState();
		}
		// Entities that are not drawn are normally not sent to clients, so the transmit state is
		// worked out again once the weapon shows.
		UpdateTransmitState();
	}
	else
	{
		AddEffects(EFFECTF_NODRAW);
		if (viewModel)
			viewModel->AddEffects(EFFECTF_NODRAW);
	}
}

bool CBaseCombatWeapon::IsWeaponVisible()
{
	// Only a player's view model can show the weapon drawn; an NPC's weapon never counts as visible.
	CBaseViewModel* viewModel = GetOwnerViewModel();
	return viewModel && !viewModel->IsEffectActive(EFFECTF_NODRAW);
}

// --- firing -----------------------------------------------------------------------------------------------

void CBaseCombatWeapon::PrimaryAttack()
{
	// An empty clip turns the attack into a reload, with no sound, animation or change to the
	// attack times from here.
	if (UsesClipsForAmmo1() && m_iClip1 == 0)
	{
		Reload();
		return;
	}
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	WeaponSound(SINGLE);
	player->DoMuzzleFlash();
	SendWeaponAnim(GetPrimaryAttackActivity());
	player->SetAnimation(PLAYER_ATTACK1);

	// As many shots as refire intervals have passed since the last one; the next attack
	// time moves past now even when the ammunition then fires fewer. A rate that cannot
	// bring the time past now (none, negative, or too small to move it) counts one shot.
	const float now = Now();
	// Weapons without a clip fire straight from the player's reserve.
	const int available = UsesClipsForAmmo1() ? m_iClip1 : player->GetAmmoCount(m_iPrimaryAmmoType);
	int shots = 0;
	if (m_flNextPrimaryAttack <= now)
	{
		// Despite its name the rate is the time between shots. At 0.1, with the next attack due at
		// 10.0 and the clock at 10.25, the time moves to 10.1, 10.2 and 10.3, which makes three
		// shots. With two rounds left only two fire, but the next attack still waits for 10.3.
		const float rate = GetFireRate();
		for (;;)
		{
			const float before = m_flNextPrimaryAttack;
			NetworkSet(m_flNextPrimaryAttack, m_flNextPrimaryAttack + rate);
			++shots;
			// Written as a negation so that a rate that is not a number also ends the loop.
			if (!(rate > 0.0f) || m_flNextPrimaryAttack > now || m_flNextPrimaryAttack == before)
				break;
		}
	}
	// A negative count is treated as none, so the subtraction below can never add rounds.
	shots = std::min(shots, std::max(available, 0));
	if (UsesClipsForAmmo1())
		NetworkSet(m_iClip1, m_iClip1 - shots);
	else
		player->RemoveAmmo(shots, m_iPrimaryAmmoType);

	FirePlayerBullets(player, shots, kAutoaimFiveDegrees);

	if (m_iClip1 == 0 && player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		player->SetSuitUpdate("!VUX_AMO0", false, 0);
	AddViewKick();
}

void CBaseCombatWeapon::FirePlayerBullets(CBasePlayer* player, int shots, float autoaimCone)
{
	// The source, direction and spread are taken once, so all shots of one call share the same aim
	// however many intervals they make up for.
	BulletFireInfo_t info;
	info.m_iShots = shots;
	info.m_vecSrc = player->Weapon_ShootPosition();
	info.m_vecDirShooting = player->GetAutoaimVector(autoaimCone);
	info.m_vecSpread = player->GetAttackSpread(this, nullptr);
	info.m_flDistance = kMaxBulletRange;
	info.m_iAmmoType = m_iPrimaryAmmoType;
	info.m_iTracerFreq = 2;
	info.m_flDamageForceScale = 1.0f;
	player->FireBullets(info);
}

// --- reloading --------------------------------------------------------------------------------------------

// The weapon's reload animation and the player's.
void CBaseCombatWeapon::StartReloadShow(int activity)
{
	SendWeaponAnim(activity);
	if (CBasePlayer* player = GetPlayerOwner())
		player->SetAnimation(PLAYER_RELOAD);
}

void CBaseCombatWeapon::FinishReload()
{
	if (!GetOwner())
		return;
	FillClipsFromReserve();
	// A weapon loaded one round at a time ends its reload state after each fill; for others the
	// flag is left as it is here.
	if (m_bReloadsSingly)
		m_bInReload = false;
}

// --- sounds and tracers -----------------------------------------------------------------------------------

void CBaseCombatWeapon::WeaponSound(int soundType, float soundTime)
{
	const char* name = GetShootSound(soundType);
	SoundScriptParameters params;
	// A sound type with no name, or a name with no sound entry, is silent, not an error.
	if (!name[0] || !GetParametersForSound(name, params, nullptr))
		return;
	if (params.play_to_owner_only)
	{
		CBasePlayer* player = GetPlayerOwner();
		if (!player)
			return;
		CSingleUserRecipientFilter filter(player);
		// The owner's client has already played a predicted sound itself, and these rules keep it
		// from hearing the sound twice.
		if (IsPredicted())
			filter.UsePredictionRules();
		EmitSound(filter, player->entindex(), name, nullptr, soundTime);
		return;
	}
	CBaseCombatCharacter* owner = GetOwner();
	// The owner is the source when there is one. StopWeaponSound depends on this choice and must
	// look for the sound on the same entity.
	CBaseEntity* source = owner ? static_cast<CBaseEntity*>(owner) : this;
	CPASAttenuationFilter filter(source, params.soundlevel);
	if (IsPredicted())
		filter.UsePredictionRules();
	EmitSound(filter, source->entindex(), name, nullptr, soundTime);
	// An empty click can be heard by NPCs within 500 units for 0.2 seconds. A sound meant for the
	// owner alone has returned above and alerts no one.
	if (owner && soundType == EMPTY)
		CSoundEnt::InsertSound(kSoundCombat, owner->GetAbsOrigin(), 500, 0.2f, owner);
}

void CBaseCombatWeapon::StopWeaponSound(int soundType)
{
	const char* name = GetShootSound(soundType);
	if (!name[0])
		return;
	if (CBaseCombatCharacter* owner = GetOwner())
	{
		owner->StopSound(name);
		return;
	}
	// A sound only the owner hears was never played without one.
	SoundScriptParameters params;
	if (GetParametersForSound(name, params, nullptr) && params.play_to_owner_only)
		return;
	StopSound(name);
}

void CBaseCombatWeapon::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner)
	{
		BaseClass::MakeTracer(source, trace, tracerType);
		return;
	}
	if (tracerType != kTracerLine && tracerType != kTracerLineAndWhiz)
		return;
	// With no game rules in place the game counts as single player, and the tracer is tied to the
	// owner, not to the weapon.
	const bool multiplayer = g_gameRules && g_gameRules->IsMultiplayer();
	if (multiplayer)
		UTIL_Tracer(source, trace.endpos, entindex(), 0, 0.0f, true, GetTracerType());
	else
		UTIL_Tracer(source, trace.endpos, owner->entindex(), -1, 0.0f, true, GetTracerType());
}
