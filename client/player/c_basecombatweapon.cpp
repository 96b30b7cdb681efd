// The client weapon's networked state, its script record and what it does
// outside the item frames: precache and spawn, taking an owner, deploying and
// holstering, the animations it sends to its view model, its sounds and tracers.
#include "client/player/c_basecombatweapon.h"

#include <algorithm>
#include <cstddef>

#include "brodel1/math/collision.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_descfield.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/weapon_selection.h"
#include "client/player/c_basecombatcharacter.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "shared/sound/soundparams.h"
#include "shared/animation/activities.h"
#include "shared/effects/util_tracer.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/ammodef.h"

namespace
{

// These bits belong to different words: the solid type, the solid flags, the entity flags and the
// effects. Two of them are both 0x80 yet cannot stand in for each other.
constexpr int kSolidBBox = 2;
constexpr int kSolidFlagTrigger = 0x8;
constexpr int kSolidFlagUseTriggerBounds = 0x80;
constexpr int kFlagStaticProp = 0x40000;
constexpr int kEffectItemBlink = 0x80;
} // namespace

QV_ENTITY_FACTORY(game_weapon_manager, CGameWeaponManager);

EXTERN_RECV_TABLE(DT_BaseAnimating);

// The clip counts travel one higher than they are, and the proxy takes the one off again: a clip
// of -1, meaning none, arrives as 0, and an empty clip arrives as 1.
RECV_TABLE_BEGIN(C_BaseCombatWeapon, DT_LocalWeaponData)
RecvPropIntMinusOne(RECV_MEMBER(m_iClip1), RecvProxy_IntSubOne),
	RecvPropIntMinusOne(RECV_MEMBER(m_iClip2), RecvProxy_IntSubOne), RecvPropInt(RECV_MEMBER(m_iPrimaryAmmoType)),
	RecvPropInt(RECV_MEMBER(m_iSecondaryAmmoType)), RecvPropInt(RECV_MEMBER(m_nViewModelIndex)), RECV_TABLE_END()

	RECV_TABLE_BEGIN(C_BaseCombatWeapon, DT_LocalActiveWeaponData)
		RecvPropFloat(RECV_MEMBER(m_flNextPrimaryAttack)),
	RecvPropFloat(RECV_MEMBER(m_flNextSecondaryAttack)), RecvPropInt(RECV_MEMBER(m_nNextThinkTick)),
	RecvPropFloat(RECV_MEMBER(m_flTimeWeaponIdle)), RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BaseCombatWeapon, DT_BaseCombatWeapon, CBaseCombatWeapon);
RECV_TABLE_BEGIN(C_BaseCombatWeapon, DT_BaseCombatWeapon)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropDataTable("LocalWeaponData", 0, 0, &REFERENCE_RECV_TABLE(DT_LocalWeaponData)),
	RecvPropDataTable("LocalActiveWeaponData", 0, 0, &REFERENCE_RECV_TABLE(DT_LocalActiveWeaponData)),
	RecvPropInt(RECV_MEMBER(m_iViewModelIndex)), RecvPropInt(RECV_MEMBER(m_iWorldModelIndex)),
	RecvPropInt(RECV_MEMBER(m_iState)), RecvPropEHandle(RECV_MEMBER(m_hOwner), RecvProxy_IntToEHandle),
	RECV_TABLE_END()

	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

		datadesc_t* C_BaseCombatWeapon::GetPredictionDescMap()
{
	// Fields marked as networked can be compared with what the server sends; those marked 0 are
	// only carried along by prediction. The three times allow a difference of 0.001, so rounding
	// on the way does not count as a wrong prediction.
	constexpr uint16_t kNetworked = FDESC_NETWORKED;
	constexpr uint16_t kModel = FDESC_NETWORKED | FDESC_MODELINDEX;
	// The array is static because the map below keeps a pointer to it after the call returns.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_nNextThinkTick, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_EHANDLE, m_hOwner, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iState, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iViewModelIndex, kModel),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iWorldModelIndex, kModel),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_flNextPrimaryAttack, kNetworked, 0.001f),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_flNextSecondaryAttack, kNetworked, 0.001f),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_flTimeWeaponIdle, kNetworked, 0.001f),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iPrimaryAmmoType, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iSecondaryAmmoType, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iClip1, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iClip2, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_nViewModelIndex, kNetworked),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_BOOLEAN, m_bInReload, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_BOOLEAN, m_bFireOnEmpty, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_flNextEmptySoundTime, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_Activity, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_fFireDuration, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iszName, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_BOOLEAN, m_bFiresUnderwater, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_fMinRange1, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_fMinRange2, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_fMaxRange1, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_FLOAT, m_fMaxRange2, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_BOOLEAN, m_bReloadsSingly, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_BOOLEAN, m_bRemoveable, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iPrimaryAmmoCount, 0),
		DESC_FIELD(C_BaseCombatWeapon, FIELD_INTEGER, m_iSecondaryAmmoCount, 0),
	};
	// Built on the first call and shared by every weapon. The field count comes from the array's
	// size, and the base class's map is linked in so that its fields are covered too.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "CBaseCombatWeapon",
							 C_BaseAnimating::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

// Ends the silencing of the offsetof warning, which the field tables above would raise for a class
// with virtual methods.
_Pragma("GCC diagnostic pop")

	C_BaseCombatWeapon::C_BaseCombatWeapon()
{
	// With both handles invalid the weapon starts without an owner, and IsLocked takes a null
	// asker for the absent locker.
	m_hOwner.Term();
	m_hLocker.Term();
}

// --- precache and spawn ---------------------------------------------------------------------------

bool C_BaseCombatWeapon::Init(int entityIndex, int serialNumber)
{
	// Spawn sets a model and flags on the entity, so it runs only once the base class has
	// initialized it.
	if (!C_BaseAnimating::Init(entityIndex, serialNumber))
		return false;
	Spawn();
	return true;
}

void C_BaseCombatWeapon::Precache()
{
	// Setting -1 first means that a failed script or an empty ammunition name leaves the weapon
	// with no type, which HasAnyAmmo accepts as needing no ammunition.
	m_iPrimaryAmmoType = m_iSecondaryAmmoType = -1;
	const char* name = GetWeaponClassName();
	// Loading sets the handle through which GetWpnData finds the record, so everything below
	// depends on it. On failure the method stops here and leaves the model indices as they were.
	if (!LoadWeaponScript(filesystem, name, &m_hWeaponInfo, GetScriptKey()))
	{
		Msg("Error reading weapon data file for: %s\n", name);
		return;
	}
	const FileWeaponInfo_t& info = GetWpnData();
	// An empty name means the weapon uses no such ammunition and is silent; a name that the
	// ammunition table lacks also gives -1 but is reported.
	if (info.m_szAmmo1[0])
	{
		m_iPrimaryAmmoType = GetAmmoDef()->Index(info.m_szAmmo1);
		if (m_iPrimaryAmmoType == -1)
			Msg("ERROR: Weapon (%s) using undefined primary ammo type (%s)\n", name, info.m_szAmmo1);
	}
	if (info.m_szAmmo2[0])
	{
		m_iSecondaryAmmoType = GetAmmoDef()->Index(info.m_szAmmo2);
		if (m_iSecondaryAmmoType == -1)
			Msg("ERROR: Weapon (%s) using undefined secondary ammo type (%s)\n", name, info.m_szAmmo2);
	}
	WeaponHudResource::LoadWeaponIcons(m_hWeaponInfo);
	m_iViewModelIndex = modelinfo ? modelinfo->GetModelIndex(GetViewModel()) : 0;
	m_iWorldModelIndex = modelinfo ? modelinfo->GetModelIndex(GetWorldModel()) : 0;
	for (int kind = 0; kind < NUM_SHOOT_SOUND_TYPES; ++kind)
	{
		// Sound kinds the script leaves empty are skipped.
		if (GetShootSound(kind)[0])
			PrecacheScriptSound(GetShootSound(kind));
	}
}

void C_BaseCombatWeapon::Spawn()
{
	// Precache must come first, since the world model's name set below is read from the script
	// record it loads.
	Precache();
	SetSolid(kSolidBBox);
	m_flNextEmptySoundTime = 0.0f;
	RemoveFlag(kFlagStaticProp);
	m_iState = WEAPON_NOT_CARRIED;
	m_nViewModelIndex = 0;
	SetSpawnClips(*this);
	SetModel(GetWorldModel());
	// The flag and the bloat work as a pair: the flag turns on separate trigger bounds, and the
	// bloat makes them larger than the collision box so the weapon is easier to touch.
	m_Collision.m_usSolidFlags |= kSolidFlagUseTriggerBounds;
	m_Collision.m_flTriggerBloat = 36.0f;
	AddEffects(kEffectItemBlink);
}

// Grows the box in place and ignores both points of the line. A box from (-16 -16 0) to (16 16 32)
// becomes (-16 -36 0) to (36 36 47); the low x and z sides stay put.
void C_BaseCombatWeapon::NearestPointOnLine(Vector& mins, Vector& maxs, const Vector&, const Vector&) const
{
	maxs.x += 20.0f;
	mins.y -= 20.0f;
	maxs.y += 20.0f;
	maxs.z += 15.0f;
}

// --- owner ------------------------------------------------------------------------------------------

C_BaseCombatCharacter* C_BaseCombatWeapon::GetOwner() const
{
	// Yields null when the owner has gone and also when the owner is not a combat character.
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwner);
	return owner ? owner->MyCombatCharacterPointer() : nullptr;
}

void C_BaseCombatWeapon::SetOwner(C_BaseCombatCharacter* owner)
{
	if (owner)
		m_hOwner = owner->GetRefEHandle();
	else
		m_hOwner.Term();
}

C_BasePlayer* C_BaseCombatWeapon::GetPlayerOwner() const
{
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwner);
	// The cast relies on every entity that answers IsPlayer being a C_BasePlayer.
	return owner && owner->IsPlayer() ? static_cast<C_BasePlayer*>(owner) : nullptr;
}

C_BaseViewModel* C_BaseCombatWeapon::GetOwnerViewModel() const
{
	C_BasePlayer* player = GetPlayerOwner();
	// Null for a weapon that lies loose or is carried by an NPC, so each caller has to handle
	// having no view model.
	return player ? dynamic_cast<C_BaseViewModel*>(player->GetViewModel(m_nViewModelIndex)) : nullptr;
}

void C_BaseCombatWeapon::Equip(C_BaseCombatCharacter* owner)
{
	SetAbsOrigin(Vector());
	// A carried weapon must no longer act as a trigger that others can touch.
	m_Collision.m_usSolidFlags &= ~kSolidFlagTrigger;
	SetParent(owner);
	AddEffects(EFFECTF_BONEMERGE);
	// GetOwner and GetPlayerOwner read the handle set here; m_hOwnerEntity below is a separate
	// field and has to be kept in step.
	SetOwner(owner);
	UpdateVisibility();
	m_hOwnerEntity = owner ? owner->GetRefEHandle() : CHandleBase();
	// Both attacks are free from this moment; deploying later moves them past the draw animation.
	m_flNextPrimaryAttack = m_flNextSecondaryAttack = ClientCurTime();
	SetLocalVelocity(Vector());
	SetNextClientThink(-1.0f);
	// SendWeaponAnim picks sequences from the weapon's own model and passes their numbers to the
	// view model, so a player's weapon must carry the view model. Other owners show the world
	// model.
	SetModel(owner && owner->IsPlayer() ? GetViewModel() : GetWorldModel());
}

void C_BaseCombatWeapon::UpdateWeaponState(C_BasePlayer* player)
{
	// Only the active weapon can be on target; a null player gives the plain carried state.
	if (!player || player->GetActiveWeapon() != this)
		m_iState = WEAPON_IS_CARRIED_BY_PLAYER;
	else
		m_iState = player->m_fOnTarget ? WEAPON_IS_ONTARGET : WEAPON_IS_ACTIVE;
}

void C_BaseCombatWeapon::Lock(float seconds, C_BaseEntity* locker)
{
	// A new lock replaces the earlier one, both its time and its holder.
	m_flUnlockTime = ClientCurTime() + seconds;
	if (locker)
		m_hLocker = locker->GetRefEHandle();
	else
		m_hLocker.Term();
}

bool C_BaseCombatWeapon::IsLocked(C_BaseEntity* asker) const
{
	// A lock of 2 seconds set by A at time 10 shuts out B at 11 but never A, and ends for everyone
	// at 12 because the comparison is strict. A null asker matches only a lock that was set
	// without a locker.
	const bool askerIsLocker = asker ? m_hLocker == asker->GetRefEHandle() : !m_hLocker.IsValid();
	return m_flUnlockTime > ClientCurTime() && !askerIsLocker;
}

// --- ammunition ---------------------------------------------------------------------------------------

int C_BaseCombatWeapon::OwnerAmmo(int ammoType) const
{
	C_BaseCombatCharacter* owner = GetOwner();
	// A type of -1 gives 0 here, through the index check in GetAmmoCount.
	return owner ? owner->GetAmmoCount(ammoType) : 0;
}

bool C_BaseCombatWeapon::HasPrimaryAmmo()
{
	// Loaded rounds count first, then the owner's reserve. The weapon's own m_iPrimaryAmmoCount
	// matters only while nobody carries it.
	if (UsesClipsForAmmo1() && m_iClip1 > 0)
		return true;
	if (GetOwner())
		return OwnerAmmo(m_iPrimaryAmmoType) >= 1;
	return m_iPrimaryAmmoCount >= 1;
}

bool C_BaseCombatWeapon::HasSecondaryAmmo()
{
	if (UsesClipsForAmmo2() && m_iClip2 > 0)
		return true;
	// Unlike the primary kind, a weapon without an owner has secondary ammunition only if its clip
	// holds some.
	return GetOwner() && OwnerAmmo(m_iSecondaryAmmoType) > 0;
}

bool C_BaseCombatWeapon::HasAnyAmmo()
{
	// A weapon with neither type never runs dry; without this rule DefaultDeploy and the owner's
	// switch check could turn it away as empty.
	if (m_iPrimaryAmmoType < 0 && m_iSecondaryAmmoType < 0)
		return true;
	return HasPrimaryAmmo() || HasSecondaryAmmo();
}

bool C_BaseCombatWeapon::HasAmmo()
{
	// Differs from HasAnyAmmo in two ways: the script flag lets an empty weapon pass, and
	// otherwise a player must own it, so an NPC's weapon with an ammunition type gives false.
	if ((m_iPrimaryAmmoType == -1 && m_iSecondaryAmmoType == -1) || (GetWeaponFlags() & ITEM_FLAG_SELECTONEMPTY))
		return true;
	C_BasePlayer* player = GetPlayerOwner();
	if (!player)
		return false;
	return m_iClip1 > 0 || player->GetAmmoCount(m_iPrimaryAmmoType) > 0 || m_iClip2 > 0 ||
		   player->GetAmmoCount(m_iSecondaryAmmoType) > 0;
}

// --- animations ---------------------------------------------------------------------------------------

void C_BaseCombatWeapon::SetViewModel()
{
	if (C_BaseViewModel* viewModel = GetOwnerViewModel())
		viewModel->AttachWeaponModel(GetViewModel(m_nViewModelIndex), this);
}

void C_BaseCombatWeapon::SendViewModelAnim(int sequence)
{
	// Only a predicted weapon in a player's hands drives the view model from here; a negative
	// sequence means there is nothing to play.
	if (!IsPredicted() || sequence < 0 || !GetPlayerOwner())
		return;
	C_BaseViewModel* viewModel = GetOwnerViewModel();
	if (!viewModel)
		return;
	// The sequence number belongs to this weapon's model, so the model must be attached before the
	// sequence is played.
	SetViewModel();
	viewModel->PlayViewModelSequence(sequence);
}

bool C_BaseCombatWeapon::IsViewModelSequenceFinished()
{
	C_BaseViewModel* viewModel = GetOwnerViewModel();
	// Having no view model counts as finished, so MaintainIdealActivity does not wait for an
	// animation that nobody shows.
	return !viewModel || viewModel->IsSequenceFinished();
}

bool C_BaseCombatWeapon::SendWeaponAnim(int activity)
{
	// When the model has no sequence for the activity, the method returns false before changing
	// any state, and the current animation carries on.
	const int ideal = SelectWeightedSequence(activity);
	if (ideal < 0)
		return false;
	m_IdealActivity = activity;
	m_nIdealSequence = ideal;
	int direction = 0;
	const int transition = FindTransitionSequence(GetSequence(), ideal, &direction);
	// The move goes by way of a transition only when the weapon is visible, is not being drawn,
	// and has a connecting sequence other than the target itself. If sequence 3 reaches 7 through
	// 5, then 5 plays now, m_Activity says ACT_TRANSITION, and the ideal fields remember 7 for
	// MaintainIdealActivity.
	const bool viaTransition = activity != ACT_VM_DRAW && IsWeaponVisible() && transition >= 0 && transition != ideal;
	const int played = viaTransition ? transition : ideal;
	SetSequence(played);
	SetCycle(0.0f);
	ResetSequenceInfo();
	m_Activity = viaTransition ? ACT_TRANSITION : activity;
	SendViewModelAnim(played);
	// The idle time is set to the end of the sequence just started, so WeaponIdle does not cut it
	// short.
	SetWeaponIdleTime(ClientCurTime() + SequenceDuration(played));
	return true;
}

void C_BaseCombatWeapon::MaintainIdealActivity()
{
	if (m_Activity != ACT_TRANSITION)
		return;
	// If the goal is itself a transition and its sequence is already playing, sending it again
	// would restart it without end.
	if (m_IdealActivity == ACT_TRANSITION && GetSequence() == m_nIdealSequence)
		return;
	// Sending the goal again from the connecting sequence plays either the next step towards it or
	// the goal itself.
	if (IsViewModelSequenceFinished())
		SendWeaponAnim(m_IdealActivity);
}

bool C_BaseCombatWeapon::HasWeaponIdleTimeElapsed() { return ClientCurTime() > m_flTimeWeaponIdle; }

void C_BaseCombatWeapon::WeaponIdle()
{
	// Each idle animation moves the idle time on by its own length, so calling this every frame
	// restarts idle only after the last one has run out.
	if (HasWeaponIdleTimeElapsed())
		SendWeaponAnim(ACT_VM_IDLE);
}

void C_BaseCombatWeapon::SetActivity(int activity, float duration)
{
	int sequence = SelectWeightedSequence(activity);
	// Falls back to the idle sequence, though m_Activity below still records the activity that was
	// asked for.
	if (sequence < 0)
		sequence = SelectWeightedSequence(ACT_VM_IDLE);
	if (sequence < 0)
		return;
	SetSequence(sequence);
	SetCycle(0.0f);
	ResetSequenceInfo();
	m_Activity = activity;
	// The rate fits the sequence into the duration: 2 seconds of animation in 0.5 play at 4 times
	// speed. In 0.1 they would need 20 and are held at 12. A duration of zero or less plays at
	// normal speed.
	SetPlaybackRate(duration > 0.0f ? std::min(SequenceDuration(sequence) / duration, 12.0f) : 1.0f);
}

int C_BaseCombatWeapon::ActivityOverride(int baseAct, bool* required)
{
	const acttable_t* table = ActivityList();
	// The first matching row wins. With no table or no match the activity comes back unchanged and
	// required is not written, so the caller must give it a value beforehand.
	for (int i = 0; table && i < ActivityListCount(); ++i)
	{
		if (table[i].baseAct != baseAct)
			continue;
		if (required)
			*required = table[i].required;
		return table[i].weaponAct;
	}
	return baseAct;
}

int C_BaseCombatWeapon::GetRandomBurst()
{
	// Without the engine's random stream the burst is simply the shortest one.
	return enginerandom ? enginerandom->RandomInt(GetMinBurst(), GetMaxBurst()) : GetMinBurst();
}

const ProficiencySpread* C_BaseCombatWeapon::GetProficiencyValues()
{
	// Static, so the returned pointer stays valid after the call; the single zero entry is what a
	// weapon class gets unless it supplies its own table.
	static const ProficiencySpread kNone[1] = {{0.0f, 0.0f}};
	return kNone;
}

// --- deploy and holster ---------------------------------------------------------------------------------

bool C_BaseCombatWeapon::Deploy()
{
	return DefaultDeploy(GetViewModel(), GetWorldModel(), GetDrawActivity(), GetAnimPrefix());
}

bool C_BaseCombatWeapon::DefaultDeploy(const char*, const char*, int activity, const char* animPrefix)
{
	// An empty weapon is refused only if the script lets the game switch away from it; one that
	// forbids this can still be drawn empty.
	if (!HasAnyAmmo() && AllowsAutoSwitchFrom())
		return false;
	if (C_BasePlayer* player = GetPlayerOwner())
	{
		// A life state other than 0 means the player is not alive, and then nothing has been
		// changed yet.
		if (player->m_lifeState != 0)
			return false;
		player->SetAnimationExtension(animPrefix);
		SetViewModel();
		// This must come before the durations are read, because it changes the current sequence. A
		// draw of 0.8 seconds started at time 10 holds the player's and the weapon's attacks until
		// 10.8.
		SendWeaponAnim(activity);
		player->m_flNextAttack = ClientCurTime() + SequenceDuration(GetSequence());
	}
	m_flNextPrimaryAttack = m_flNextSecondaryAttack = ClientCurTime() + SequenceDuration(GetSequence());
	SetWeaponVisible(true);
	return true;
}

bool C_BaseCombatWeapon::Holster(C_BaseCombatWeapon*)
{
	// Putting the weapon away abandons a reload in progress.
	m_bInReload = false;
	SetNextClientThink(-1.0f);
	SendWeaponAnim(ACT_VM_HOLSTER);
	// The owner waits only if the holster sequence itself is playing; when the model lacks one, or
	// a transition plays instead, the delay is 0. In Weapon_Switch a successful Deploy by a player
	// then replaces this time with the length of the draw.
	const float delay = m_Activity == ACT_VM_HOLSTER ? SequenceDuration(GetSequence()) : 0.0f;
	if (C_BaseCombatCharacter* owner = GetOwner())
		owner->m_flNextAttack = ClientCurTime() + delay;
	return true;
}

void C_BaseCombatWeapon::SetWeaponVisible(bool visible)
{
	// The weapon and its view model are separate entities with their own effects, so both flags
	// change together where a view model exists.
	C_BaseViewModel* viewModel = GetOwnerViewModel();
	if (visible)
	{
		RemoveEffects(EFFECTF_NODRAW);
		if (viewModel)
			viewModel->RemoveEffects(EFFECTF_NODRAW);
	}
	else
	{
		AddEffects(EFFECTF_NODRAW);
		if (viewModel)
			viewModel->AddEffects(EFFECTF_NODRAW);
	}
}

bool C_BaseCombatWeapon::IsWeaponVisible()
{
	C_BaseViewModel* viewModel = GetOwnerViewModel();
	// Only the view model is asked, so a weapon without one counts as not visible, and
	// SendWeaponAnim then plays its sequences without transitions.
	return viewModel && !viewModel->IsEffectActive(EFFECTF_NODRAW);
}

// --- sounds and tracers -----------------------------------------------------------------------------------

void C_BaseCombatWeapon::WeaponSound(int soundType, float soundTime)
{
	const char* name = GetShootSound(soundType);
	SoundScriptParameters params;
	// Kinds the script leaves empty, and names without sound parameters, are passed over silently.
	if (!name[0] || !GetParametersForSound(name, params, nullptr))
		return;
	C_BaseCombatCharacter* owner = GetOwner();
	if (params.play_to_owner_only)
	{
		C_BasePlayer* player = GetPlayerOwner();
		// A sound meant for the owner alone is not played at all when no player holds the weapon.
		if (!player)
			return;
		CSingleUserRecipientFilter filter(player);
		filter.UsePredictionRules();
		EmitSound(filter, player->entindex(), name, nullptr, soundTime);
		return;
	}
	// The sound comes from the owner when there is one, and StopWeaponSound chooses its entity by
	// the same rule so that it finds the sound again.
	C_BaseEntity* source = owner ? static_cast<C_BaseEntity*>(owner) : this;
	CPASAttenuationFilter filter(source, params.soundlevel);
	EmitSound(filter, source->entindex(), name, &source->GetAbsOrigin(), soundTime);
}

void C_BaseCombatWeapon::StopWeaponSound(int soundType)
{
	const char* name = GetShootSound(soundType);
	if (!name[0])
		return;
	if (C_BaseCombatCharacter* owner = GetOwner())
		owner->StopSound(name);
	else
		StopSound(name);
}

void C_BaseCombatWeapon::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	C_BaseCombatCharacter* owner = GetOwner();
	if (!owner)
	{
		C_BaseAnimating::MakeTracer(source, trace, tracerType);
		return;
	}
	// With an owner only types 1 and 4 draw a tracer; they differ only in the flag passed to
	// UTIL_Tracer.
	if (tracerType != 1 && tracerType != 4)
		return;
	const bool multiplayer = GameRules() && GameRules()->IsMultiplayer();
	// In multiplayer the tracer is tied to the weapon entity with attachment 0, otherwise to the
	// owner with -1. Absent game rules count as single player.
	const int entity = multiplayer ? entindex() : owner->entindex();
	const int attachment = multiplayer ? 0 : -1;
	const char* name = GetTracerType();
	UTIL_Tracer(source, trace.endpos, entity, attachment, 0.0f, tracerType == 4, name);
}

// --- the script record ----------------------------------------------------------------------------------

const char* C_BaseCombatWeapon::GetViewModel(int) const { return GetWpnData().m_szViewModel; }
// The getters here read the script record, so their values depend on Precache having loaded it.
const char* C_BaseCombatWeapon::GetWorldModel() const { return GetWpnData().m_szWorldModel; }
const char* C_BaseCombatWeapon::GetAnimPrefix() const { return GetWpnData().m_szAnimPrefix; }
int C_BaseCombatWeapon::GetMaxClip1() const { return GetWpnData().m_iMaxClip1; }
int C_BaseCombatWeapon::GetMaxClip2() const { return GetWpnData().m_iMaxClip2; }
int C_BaseCombatWeapon::GetDefaultClip1() const { return GetWpnData().m_iDefaultClip1; }
int C_BaseCombatWeapon::GetDefaultClip2() const { return GetWpnData().m_iDefaultClip2; }
int C_BaseCombatWeapon::GetWeight() const { return GetWpnData().m_iWeight; }
bool C_BaseCombatWeapon::AllowsAutoSwitchTo() const { return GetWpnData().m_bAutoSwitchTo; }
bool C_BaseCombatWeapon::AllowsAutoSwitchFrom() const { return GetWpnData().m_bAutoSwitchFrom; }
int C_BaseCombatWeapon::GetWeaponFlags() const { return GetWpnData().m_iFlags; }
int C_BaseCombatWeapon::GetSlot() const { return GetWpnData().m_iSlot; }
int C_BaseCombatWeapon::GetPosition() const { return GetWpnData().m_iPosition; }
// This is the class name; the name shown to players comes from GetPrintName.
const char* C_BaseCombatWeapon::GetName() { return GetWeaponClassName(); }

const unsigned char* C_BaseCombatWeapon::GetScriptKey()
{
	C_GameRules* rules = GameRules();
	// Precache hands this key to the script loader, so the game rules should exist before weapons
	// spawn if their scripts need one; without rules it is null.
	return rules ? rules->GetScriptKey() : nullptr;
}
const char* C_BaseCombatWeapon::GetPrintName() const { return GetWpnData().m_szPrintName; }

const char* C_BaseCombatWeapon::GetShootSound(int soundType) const
{
	// An unknown kind gives an empty string and not null, so callers can test the first character
	// without a null check.
	if (soundType < 0 || soundType >= NUM_SHOOT_SOUND_TYPES)
		return "";
	return GetWpnData().m_aShootSounds[soundType];
}

const CHudTexture* C_BaseCombatWeapon::GetIcon(int which) const
{
	if (which < 0 || which >= NUM_WEAPON_ICONS)
		return nullptr;
	// The record stores icons untyped; Precache has them loaded through LoadWeaponIcons, and
	// callers must still expect null for an index outside the table.
	return static_cast<const CHudTexture*>(GetWpnData().m_pIcons[which]);
}
