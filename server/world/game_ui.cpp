// "game_ui": map logic takes over one player's controls. While it holds them,
// the movement and attack keys fire outputs instead of moving the player.
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entityoutput.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "shared/movement/player_consts.h"

namespace
{
// Single bits, tested against the player's pressed and held masks, so the values must match the
// player's button layout.
enum : int
{
	kButtonAttack = 0x1,
	kButtonJump = 0x2,
	kButtonForward = 0x8,
	kButtonBack = 0x10,
	kButtonUse = 0x20,
	kButtonMoveLeft = 0x200,
	kButtonMoveRight = 0x400,
	kButtonAttack2 = 0x800,
};
constexpr int kHideWeaponSelection = 0x1;
} // namespace

// Activate binds one player and starts ControlThink, which then runs until Deactivate or until the
// player is gone. Presses fire once as events, while held keys drive four axis outputs that fire
// only on change. The orders of m_lastAxis, of the value array and of both axis pointer arrays
// must agree: x, y, attack, attack2.
class CGameUI : public CBaseEntity
{
public:
	QV_CLASS(CGameUI, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		SF_GAMEUI_FREEZE_PLAYER = 32,
		SF_GAMEUI_HIDE_WEAPON = 64,
		SF_GAMEUI_USE_DEACTIVATES = 128,
		SF_GAMEUI_JUMP_DEACTIVATES = 256,
	};

	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data) { Deactivate(data.pActivator); }
	void ControlThink();

	// A cosine, not an angle: 0 lets the player look up to 90 degrees away from the entity, 0.5 up
	// to 60. At -1 or below the view test is off.
	float m_flFieldOfView = 0.0f;
	CHandle<CBaseCombatWeapon> m_hSaveWeapon;
	// Makes the next think fire all four axes even if they have not changed, so a new user's
	// starting values reach the outputs.
	bool m_bForceUpdate = false;
	CHandle<CBasePlayer> m_player;

	COutputEvent m_playerOn;
	COutputEvent m_playerOff;
	COutputEvent m_pressedMoveLeft;
	COutputEvent m_pressedMoveRight;
	COutputEvent m_pressedForward;
	COutputEvent m_pressedBack;
	COutputEvent m_pressedAttack;
	COutputEvent m_pressedAttack2;
	COutputFloat m_xaxis;
	COutputFloat m_yaxis;
	COutputFloat m_attackaxis;
	COutputFloat m_attack2axis;

private:
	void Deactivate(CBaseEntity* activator);
	// Changes one bit and keeps the rest: with 0x9 set, showing the weapon selection again leaves
	// 0x8.
	void SetHideWeaponBit(CBasePlayer* player, bool hide)
	{
		const int bits = player->m_Local.m_iHideHUD;
		player->SetLocal(player->m_Local.m_iHideHUD, hide ? bits | kHideWeaponSelection : bits & ~kHideWeaponSelection);
	}
	// The axis values fired last, so only changes fire again.
	float m_lastAxis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

DATA_BEGIN(CGameUI)
DATA_KEYFIELD(m_flFieldOfView, FIELD_FLOAT, "FieldOfView")
DATA_FIELD(m_hSaveWeapon, FIELD_EHANDLE)
DATA_FIELD(m_bForceUpdate, FIELD_BOOLEAN)
DATA_FIELD(m_player, FIELD_EHANDLE)
DATA_AUTO_ARRAY(m_lastAxis, FIELD_FLOAT)
DATA_THINKFUNC(ControlThink)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_OUTPUT(m_playerOn, "PlayerOn")
DATA_OUTPUT(m_playerOff, "PlayerOff")
DATA_OUTPUT(m_pressedMoveLeft, "PressedMoveLeft")
DATA_OUTPUT(m_pressedMoveRight, "PressedMoveRight")
DATA_OUTPUT(m_pressedForward, "PressedForward")
DATA_OUTPUT(m_pressedBack, "PressedBack")
DATA_OUTPUT(m_pressedAttack, "PressedAttack")
DATA_OUTPUT(m_pressedAttack2, "PressedAttack2")
DATA_OUTPUT(m_xaxis, "XAxis")
DATA_OUTPUT(m_yaxis, "YAxis")
DATA_OUTPUT(m_attackaxis, "AttackAxis")
DATA_OUTPUT(m_attack2axis, "Attack2Axis")
DATA_END()

QV_ENTITY_FACTORY(game_ui, CGameUI);

void CGameUI::InputActivate(InputData& data)
{
	CBaseEntity* activator = data.pActivator;
	// The first player keeps control. A request from anyone else is dropped until that player is
	// released, while the same player may activate again and fires PlayerOn again.
	if (m_player.Get() && m_player.Get() != activator)
		return;
	if (activator && activator->IsPlayer())
	{
		auto* player = static_cast<CBasePlayer*>(activator);
		m_player = player;
		m_playerOn.FireOutput(player, this);
		SetThink(&CGameUI::ControlThink);
		SetNextThink(Now());
		if (m_spawnflags & SF_GAMEUI_FREEZE_PLAYER)
			player->AddFlag(FL_UICONTROL);
		if (m_spawnflags & SF_GAMEUI_HIDE_WEAPON)
		{
			SetHideWeaponBit(player, true);
			if (CBaseCombatWeapon* weapon = player->GetActiveWeapon())
			{
				// Saved before the active weapon is cleared, as Deactivate needs it to hand the
				// same weapon back. With no weapon out, the handle is left as it was.
				m_hSaveWeapon = weapon;
				weapon->Holster(nullptr);
				player->ClearActiveWeapon();
				player->HideViewModels();
			}
		}
	}
	m_bForceUpdate = true;
}

// Undoes what InputActivate did, using the same spawn flags. Only the player in control can be
// released, so an input fired by another activator, or by none, does nothing.
void CGameUI::Deactivate(CBaseEntity* activator)
{
	CBasePlayer* player = m_player.Get();
	if (!player || player != activator)
		return;
	if (m_spawnflags & SF_GAMEUI_FREEZE_PLAYER)
		player->RemoveFlag(FL_UICONTROL);
	if (m_spawnflags & SF_GAMEUI_HIDE_WEAPON)
	{
		SetHideWeaponBit(player, false);
		if (CBaseCombatWeapon* saved = m_hSaveWeapon.Get())
		{
			player->Weapon_Switch(saved);
			m_hSaveWeapon = nullptr;
		}
		// Runs whether or not a weapon was saved, so a weapon the player holds by now is drawn
		// too.
		if (CBaseCombatWeapon* active = player->GetActiveWeapon())
			active->Deploy();
	}
	m_playerOff.FireOutput(player, this);
	COutputFloat* axes[4] = {&m_xaxis, &m_yaxis, &m_attackaxis, &m_attack2axis};
	for (int i = 0; i < 4; ++i)
	{
		// Every axis is sent back to 0, changed or not, so map logic driven by them does not keep
		// running after the player leaves.
		axes[i]->Set(0.0f, player, this);
		m_lastAxis[i] = 0.0f;
	}
	// Cleared after the outputs have fired; from here on another player can activate.
	m_player = nullptr;
	SetNextThink(-1.0f);
}

void CGameUI::ControlThink()
{
	CBasePlayer* player = m_player.Get();
	// The handle reads null once the player entity is gone. Thinking just stops: no PlayerOff and
	// no axis resets are sent in that case.
	if (!player)
	{
		SetNextThink(-1.0f);
		return;
	}
	if (m_flFieldOfView > -1.0f)
	{
		Vector toEntity = GetAbsOrigin() - player->WorldSpaceCenter();
		NormalizeVector(toEntity);
		Vector forward;
		player->EyeVectors(&forward);
		// Both vectors have length 1, so the dot product is the cosine of the angle between the
		// view and the entity. Looking straight at it gives 1, looking directly away gives -1.
		if (DotProduct(toEntity, forward) < m_flFieldOfView)
		{
			Deactivate(player);
			return;
		}
	}
	player->AddFlag(FL_ATCONTROLS);
	// Scheduled before the key tests on purpose: Deactivate sets the next think to -1, and
	// scheduling after it would start the think again.
	SetNextThink(Now());

	const int pressed = player->m_afButtonPressed;
	// Tested before the press outputs, so a key that ends control fires no other output in that
	// think.
	if (((pressed & kButtonUse) && (m_spawnflags & SF_GAMEUI_USE_DEACTIVATES)) ||
		((pressed & kButtonJump) && (m_spawnflags & SF_GAMEUI_JUMP_DEACTIVATES)))
	{
		Deactivate(player);
		return;
	}

	const struct
	{
		int button;
		COutputEvent* output;
	} presses[] = {
		{kButtonMoveRight, &m_pressedMoveRight}, {kButtonMoveLeft, &m_pressedMoveLeft},
		{kButtonForward, &m_pressedForward},     {kButtonBack, &m_pressedBack},
		{kButtonAttack, &m_pressedAttack},       {kButtonAttack2, &m_pressedAttack2},
	};
	for (const auto& press : presses)
	{
		if (pressed & press.button)
			press.output->FireOutput(player, this);
	}

	// Held keys, not new presses: the axes follow a key for as long as it is down.
	const int held = player->m_nButtons;
	// Right wins over left and forward over back when both are held. Holding right sends 1 once,
	// and letting go sends 0 once.
	const float values[4] = {
		(held & kButtonMoveRight) ? 1.0f : ((held & kButtonMoveLeft) ? -1.0f : 0.0f),
		(held & kButtonForward) ? 1.0f : ((held & kButtonBack) ? -1.0f : 0.0f),
		(held & kButtonAttack) ? 1.0f : 0.0f,
		(held & kButtonAttack2) ? 1.0f : 0.0f,
	};
	COutputFloat* axes[4] = {&m_xaxis, &m_yaxis, &m_attackaxis, &m_attack2axis};
	for (int i = 0; i < 4; ++i)
	{
		if (m_bForceUpdate || values[i] != m_lastAxis[i])
		{
			axes[i]->Set(values[i], player, this);
			m_lastAxis[i] = values[i];
		}
	}
	m_bForceUpdate = false;
}
