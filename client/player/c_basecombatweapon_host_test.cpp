// The client weapon and view model under the host, on weapon_client_demo once
// the server has given its player the SMG1, with the tests' own gun made on the
// client (the tests' script, predicted): the weapon's steps on the host
// clock, its receive tables, what draws and what the HUD is told for local,
// remote and NPC owners, and the view model's lag, parity, cycle, events and
// drawing (with the picture of a quick turn).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/effects.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hud_crosshair.h"
#include "client/hud/hud_history_resource.h"
#include "client/hud/weapon_selection.h"
#include "client/player/c_ai_basenpc.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/engine_client.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/activities.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/weapon_parse_test_util.h"

EXTERN_RECV_TABLE(DT_LocalWeaponData);
EXTERN_RECV_TABLE(DT_BaseViewModel);

namespace
{
// The test gun as the client makes it, predicted, with a fire rate a row may change.
class TestGun : public C_BaseCombatWeapon
{
public:
	TestGun()
	{
		m_szClassName = "weapon_testgun";
		InitializeAsClientEntity(nullptr, 0);
	}
	bool IsPredicted() const override { return true; }
	float GetFireRate() override { return rate; }
	// Leans the view model's first pose parameter, as a weapon with a moving part would.
	void AdjustViewModelPoses(C_BaseViewModel*, float* poses) override
	{
		++adjusted;
		poses[0] = 0.75f;
	}
	float rate = 0.1f;
	int adjusted = 0;
};

void SetClock(float now, float frameTime = 0.015f)
{
	g_engineGlobals->curtime = now;
	g_engineGlobals->frametime = frameTime;
}

// Plays of a wave (by part of its path) the client made since the mark.
int ClientPlays(size_t from, const char* wavePart)
{
	const auto& plays = ClientTestHost().ClientEngineSound().m_plays;
	int count = 0;
	for (size_t i = from; i < plays.size(); ++i)
		count += plays[i].wave.find(wavePart) != std::string::npos;
	return count;
}
size_t PlayMark() { return ClientTestHost().ClientEngineSound().m_plays.size(); }

class WeaponTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		s_level = new ClientLevel("weapon_client_demo");
		s_ticked = false;
	}
	static void TearDownTestSuite()
	{
		delete s_level;
		s_level = nullptr;
	}
	void SetUp() override
	{
		ASSERT_TRUE(s_level && s_level->Started());
		// The server gives the player the SMG1 on tick 8; the tests' gun, which no server has,
		// has its models loaded here.
		if (!s_ticked)
		{
			qv::LogCapture quiet;
			ClientTestHost().RunTicks(40);
			for (const char* model : {"models/weapons/v_testgun.mdl", "models/weapons/w_testgun.mdl"})
				ClientTestHost().Engine().PrecacheModel(model, true);
			s_ticked = true;
		}
		m_player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(m_player, nullptr);
		m_saved = *g_engineGlobals;
		m_gun = new TestGun;
		m_gun->Spawn();
		m_gun->SetOwner(m_player);
		m_gun->SetModel(m_gun->GetViewModel());
		m_ammo = m_gun->GetPrimaryAmmoType();
		m_savedAmmo = m_player->m_iAmmo[m_ammo];
		m_savedButtons = m_player->m_nButtons;
		m_savedPressed = m_player->m_afButtonPressed;
		m_savedWater = m_player->GetWaterLevel();
	}
	void TearDown() override
	{
		if (!m_player)
			return;
		m_player->m_iAmmo[m_ammo] = m_savedAmmo;
		m_player->m_nButtons = m_savedButtons;
		m_player->m_afButtonPressed = m_savedPressed;
		m_player->SetWaterLevel(m_savedWater);
		m_gun->Release();
		*g_engineGlobals = m_saved;
	}
	// One command's weapon frame at time now with these buttons.
	void Frame(float now, int buttons, bool pressed = false)
	{
		SetClock(now);
		m_player->m_nButtons = buttons;
		m_player->m_afButtonPressed = pressed ? buttons : 0;
		m_gun->ItemPostFrame();
	}

	static ClientLevel* s_level;
	static bool s_ticked;
	C_BasePlayer* m_player = nullptr;
	TestGun* m_gun = nullptr;
	ClientGlobals m_saved;
	int m_ammo = -1, m_savedAmmo = 0, m_savedButtons = 0, m_savedPressed = 0, m_savedWater = 0;
};
ClientLevel* WeaponTest::s_level = nullptr;
bool WeaponTest::s_ticked = false;

TEST_F(WeaponTest, TheScriptFillsTheGunAtSpawn)
{
	EXPECT_EQ(m_gun->m_iClip1, 30);
	EXPECT_EQ(m_gun->m_iClip2, -1) << "no second clip";
	EXPECT_GE(m_ammo, 0) << "SMG1 is a real type";
	EXPECT_EQ(m_gun->GetSecondaryAmmoType(), -1);
	EXPECT_STREQ(m_gun->GetShootSound(SINGLE), "Weapon_TestGun.Single");
	EXPECT_STREQ(m_gun->GetShootSound(NUM_SHOOT_SOUND_TYPES), "") << "a kind outside the table";
	EXPECT_NE(m_gun->m_iViewModelIndex, 0);
	EXPECT_NE(m_gun->m_iWorldModelIndex, 0);
	EXPECT_STREQ(m_gun->GetDeathNoticeName(), "GetDeathNoticeName not implemented on client yet");
}

TEST_F(WeaponTest, AScriptWithoutAClipCountsItsAmmunitionInTheWeapon)
{
	const WeaponInfoHandle handle = FindOrCreateWeaponInfo("weapon_test_noclip");
	ASSERT_TRUE(ReadWeaponDataFromText("weapon_test_noclip", "WeaponData { default_clip 12 primary_ammo SMG1 }",
									   GetWeaponInfo(handle)));
	TestGun* gun = new TestGun;
	gun->m_szClassName = "weapon_test_noclip";
	gun->Spawn();
	EXPECT_EQ(gun->m_iClip1, -1);
	EXPECT_EQ(gun->m_iPrimaryAmmoCount, 12);
	EXPECT_FALSE(gun->UsesClipsForAmmo1());
	gun->Release();
}

TEST_F(WeaponTest, ClipsArriveMinusOne)
{
	RecvTable& table = REFERENCE_RECV_TABLE(DT_LocalWeaponData);
	for (int i = 0; i < table.m_nProps; ++i)
	{
		RecvProp& prop = table.m_pProps[i];
		const std::string name = prop.m_pVarName;
		if (name != "m_iClip1" && name != "m_iClip2")
			continue;
		for (int wire : {0, 1, 31})
		{
			RecvProxyInput data{};
			data.m_pRecvProp = &prop;
			data.m_Value.m_Int = wire;
			prop.m_ProxyFn(&data, m_gun, reinterpret_cast<char*>(m_gun) + prop.m_Offset);
			EXPECT_EQ(name == "m_iClip1" ? m_gun->m_iClip1 : m_gun->m_iClip2, wire - 1) << name << " " << wire;
		}
	}
}

TEST_F(WeaponTest, AttackStepsOnTheHostClock)
{
	m_player->SetWaterLevel(0);
	m_player->m_iAmmo[m_ammo] = 0;
	m_gun->m_flNextPrimaryAttack = 10.0f;

	// A held attack at ten a second: one shot per command as each refire time comes.
	Frame(10.0f, BUTTON_ATTACK, true);
	EXPECT_EQ(m_gun->m_iClip1, 29);
	EXPECT_FLOAT_EQ(m_gun->m_flNextPrimaryAttack, 10.1f);
	EXPECT_EQ(m_gun->GetActivity(), ACT_VM_PRIMARYATTACK);
	Frame(10.05f, BUTTON_ATTACK);
	EXPECT_EQ(m_gun->m_iClip1, 29) << "before the refire time";
	Frame(10.1f, BUTTON_ATTACK);
	EXPECT_EQ(m_gun->m_iClip1, 28);

	// A rate of 0 gives one shot however late the attack comes.
	m_gun->rate = 0.0f;
	m_gun->m_flNextPrimaryAttack = 9.0f;
	Frame(11.0f, BUTTON_ATTACK);
	EXPECT_EQ(m_gun->m_iClip1, 27);

	// Fully under water a gun that cannot fire there clicks and waits 0.2 s.
	m_player->SetWaterLevel(3);
	size_t mark = PlayMark();
	Frame(12.0f, BUTTON_ATTACK);
	EXPECT_EQ(m_gun->m_iClip1, 27);
	EXPECT_FLOAT_EQ(m_gun->m_flNextPrimaryAttack, 12.2f);
	EXPECT_EQ(ClientPlays(mark, "testgun/empty"), 1);
	m_player->SetWaterLevel(0);

	// An empty clip: "empty" and fire-on-empty; the next command tries to reload or switch,
	// which with no ammunition and nothing to switch to does neither.
	m_gun->m_iClip1 = 0;
	mark = PlayMark();
	Frame(13.0f, BUTTON_ATTACK);
	EXPECT_TRUE(m_gun->m_bFireOnEmpty);
	EXPECT_EQ(ClientPlays(mark, "testgun/empty"), 1);
	Frame(13.1f, BUTTON_ATTACK);
	EXPECT_FALSE(m_gun->m_bFireOnEmpty) << "ReloadOrSwitchWeapons clears it";
	EXPECT_FALSE(m_gun->m_bInReload);
	// Held on: "empty" again, never within half a second of the last.
	for (float t = 13.2f; t < 14.0f; t += 0.05f)
		Frame(t, BUTTON_ATTACK);
	EXPECT_EQ(ClientPlays(mark, "testgun/empty"), 2) << "at 13.0 and at 13.55 or later";

	// With ammunition the next try reloads: a second of ACT_VM_RELOAD, then the clip is full.
	m_player->m_iAmmo[m_ammo] = 45;
	m_gun->m_bFireOnEmpty = true;
	Frame(20.0f, BUTTON_ATTACK);
	EXPECT_TRUE(m_gun->m_bInReload);
	EXPECT_EQ(m_gun->GetActivity(), ACT_VM_RELOAD);
	const float done = m_gun->m_flNextPrimaryAttack;
	EXPECT_NEAR(done - 20.0f, 1.0f, 0.11f);
	Frame(done, 0);
	EXPECT_FALSE(m_gun->m_bInReload);
	EXPECT_EQ(m_gun->m_iClip1, 30);
	EXPECT_EQ(m_player->m_iAmmo[m_ammo], 15);
}

TEST_F(WeaponTest, SetActivityFitsTheSequenceIntoTheDurationAtMostTwelveTimesOver)
{
	struct Row
	{
		int activity;
		float duration;
		float rate;
	} rows[] = {
		{ACT_VM_RELOAD, 0.02f, 12.0f}, // 1 s into 0.02 s would be 50
		{ACT_VM_RELOAD, 0.5f, 2.0f},
		{ACT_VM_RELOAD, 0.0f, 1.0f},
		{ACT_VM_RELOAD, -1.0f, 1.0f},
	};
	for (const Row& row : rows)
	{
		m_gun->SetActivity(row.activity, row.duration);
		EXPECT_FLOAT_EQ(m_gun->GetPlaybackRate(), row.rate) << row.duration;
		EXPECT_EQ(m_gun->GetActivity(), row.activity);
		EXPECT_EQ(m_gun->GetCycle(), 0.0f);
	}
	// No sequence for the activity: the idle one plays.
	m_gun->SetActivity(ACT_VM_SECONDARYATTACK, 1.0f);
	EXPECT_EQ(m_gun->GetSequence(), m_gun->SelectWeightedSequence(ACT_VM_IDLE));
}

TEST_F(WeaponTest, AFollowingWeaponsRenderBoxIsItsOwnersGrownForwardSidewaysAndUp)
{
	Vector ownMins, ownMaxs;
	m_gun->GetRenderBounds(ownMins, ownMaxs);
	m_gun->Equip(m_player);
	Vector mins, maxs, ownerMins, ownerMaxs, boxMins, boxMaxs;
	m_gun->GetRenderBounds(mins, maxs);
	m_player->GetRenderBounds(ownerMins, ownerMaxs);
	m_player->WorldSpaceAABB(&boxMins, &boxMaxs);
	const Vector offset = m_player->GetRenderOrigin() - (boxMins + boxMaxs) * 0.5f;
	EXPECT_EQ(mins, ownerMins + offset + Vector(0, -20, 0));
	EXPECT_EQ(maxs, ownerMaxs + offset + Vector(20, 20, 15));
	EXPECT_NE(maxs - mins, ownMaxs - ownMins + Vector(20, 40, 15)) << "the owner's box, not the gun's own";
}

TEST_F(WeaponTest, DeployingGivesThePlayerTheScriptsAnimationSuffix)
{
	char saved[sizeof(m_player->m_szAnimExtension)];
	memcpy(saved, m_player->m_szAnimExtension, sizeof(saved));
	m_player->SetAnimationExtension("");
	ASSERT_TRUE(m_gun->Deploy());
	EXPECT_STREQ(m_player->m_szAnimExtension, "smg2");
	EXPECT_STREQ(m_player->m_szAnimExtension, m_gun->GetAnimPrefix());
	memcpy(m_player->m_szAnimExtension, saved, sizeof(saved));
}

TEST_F(WeaponTest, LineTracersLeaveTheOwnersWeaponAsEffects)
{
	TraceResult trace;
	trace.endpos = Vector(100, 0, 0);
	const struct
	{
		int type;
		bool owned;
		const char* wanted; // the start of the effect line; null: no tracer
	} rows[] = {
		{1, true, "effect Tracer ent=%d attachment=0 at 100.0 0.0 0.0"}, // the owner's, no attachment
		{4, true, "effect Tracer ent=%d attachment=0 at 100.0 0.0 0.0"},
		{2, true, nullptr},
		{1, false, "effect Tracer ent=%d attachment=0 at 100.0 0.0 0.0"}, // the weapon's own
	};
	for (const auto& row : rows)
	{
		m_gun->SetOwner(row.owned ? m_player : nullptr);
		TempEntsLog().clear();
		m_gun->MakeTracer(Vector(0, 0, 0), trace, row.type);
		int tracers = 0;
		std::string line;
		for (const std::string& l : TempEntsLog())
			if (l.rfind("effect Tracer", 0) == 0)
			{
				++tracers;
				line = l;
			}
		if (!row.wanted)
		{
			EXPECT_EQ(tracers, 0) << row.type;
			continue;
		}
		char wanted[128];
		snprintf(wanted, sizeof(wanted), row.wanted, row.owned ? m_player->entindex() : m_gun->entindex());
		ASSERT_EQ(tracers, 1) << row.type << " " << row.owned;
		EXPECT_EQ(line, wanted);
	}
	m_gun->SetOwner(m_player);
}

TEST_F(WeaponTest, CrosshairChoiceByFieldOfViewStateAndTextures)
{
	auto* crosshair = dynamic_cast<CHudCrosshair*>(gHUD.FindElement("CHudCrosshair"));
	ASSERT_NE(crosshair, nullptr);
	CHudTexture fallback;
	CHudTexture* const savedDefault = crosshair->m_pDefaultCrosshair;
	crosshair->m_pDefaultCrosshair = &fallback;
	FileWeaponInfo_t& record = *GetWeaponInfo(m_gun->GetWeaponFileInfoHandle());
	const FileWeaponInfo_t saved = record;
	CHudTexture plain, autoaim, zoomed;
	const int savedFov = m_player->m_Local.m_iFOV;
	m_gun->m_hOwner = m_player->GetRefEHandle();

	struct Row
	{
		int fov;
		int state;
		bool hasPlain, hasAutoaim, hasZoomed;
		CHudTexture* expected; // null: the default comes back
		bool white;
	} rows[] = {
		{90, WEAPON_IS_ACTIVE, true, true, true, &plain, false},   // exactly 90 is not zoomed
		{110, WEAPON_IS_ONTARGET, true, true, true, &autoaim, false},
		{90, WEAPON_IS_ONTARGET, true, false, true, &plain, false}, // no autoaim texture
		{80, WEAPON_IS_ACTIVE, true, true, true, &zoomed, true},
		{90, WEAPON_IS_ACTIVE, false, true, true, nullptr, false},
		{80, WEAPON_IS_ACTIVE, true, true, false, nullptr, false},
	};
	for (const Row& row : rows)
	{
		record.m_pIcons[4] = row.hasPlain ? &plain : nullptr;
		record.m_pIcons[5] = row.hasAutoaim ? &autoaim : nullptr;
		record.m_pIcons[6] = row.hasZoomed ? &zoomed : nullptr;
		record.m_pIcons[7] = nullptr;
		m_player->m_Local.m_iFOV = row.fov;
		m_gun->m_iState = row.state;
		crosshair->SetCrosshair(nullptr, Color(0, 0, 0, 0));
		m_gun->DrawCrosshair();
		if (!row.expected)
		{
			EXPECT_EQ(crosshair->GetCurrentCrosshair(), &fallback) << row.fov;
			EXPECT_EQ(crosshair->GetCrosshairColor(), Color(255, 255, 255, 255)) << row.fov;
			continue;
		}
		EXPECT_EQ(crosshair->GetCurrentCrosshair(), row.expected) << row.fov << " state " << row.state;
		EXPECT_EQ(crosshair->GetCrosshairColor()[3], 255);
		if (row.white)
			EXPECT_EQ(crosshair->GetCrosshairColor(), Color(255, 255, 255, 255));
		else
			EXPECT_EQ(crosshair->GetCrosshairColor()[0], gHUD.m_clrNormal[0]);
	}
	crosshair->m_pDefaultCrosshair = savedDefault;
	record = saved;
	m_player->m_Local.m_iFOV = savedFov;
}

TEST_F(WeaponTest, WhatDrawsForLocalRemoteAndNPCOwners)
{
	C_BasePlayer* remote = new C_BasePlayer;
	remote->InitializeAsClientEntity(nullptr, 0);
	C_AI_BaseNPC* npc = new C_AI_BaseNPC;
	npc->InitializeAsClientEntity(nullptr, 0);
	const int savedHide = m_player->m_Local.m_iHideHUD;

	struct Row
	{
		C_BaseEntity* owner;
		int state;
		bool draws;
		int shadow;
	} rows[] = {
		{m_player, WEAPON_IS_ACTIVE, true, SHADOW_CAST_NONE},
		{m_player, WEAPON_IS_ONTARGET, false, SHADOW_CAST_NONE},
		{m_player, WEAPON_IS_CARRIED_BY_PLAYER, false, SHADOW_CAST_NONE},
		{remote, WEAPON_IS_ACTIVE, true, SHADOW_CAST_RENDER_TO_TEXTURE},
		{remote, WEAPON_IS_CARRIED_BY_PLAYER, false, SHADOW_CAST_NONE},
		{npc, WEAPON_IS_ACTIVE, true, SHADOW_CAST_RENDER_TO_TEXTURE},
		{nullptr, WEAPON_NOT_CARRIED, true, SHADOW_CAST_RENDER_TO_TEXTURE},
	};
	for (const Row& row : rows)
	{
		if (row.owner)
			m_gun->m_hOwner = row.owner->GetRefEHandle();
		else
			m_gun->m_hOwner.Term();
		m_gun->m_iState = row.state;
		EXPECT_EQ(m_gun->ShouldDraw(), row.draws) << row.state;
		EXPECT_EQ(m_gun->GetShadowCastType(), row.shadow) << row.state;
	}
	// The local player's active gun passes, but draws nothing: it takes its world model and hides
	// the crosshair (and with it the quick info).
	m_gun->m_hOwner = m_player->GetRefEHandle();
	m_gun->m_iState = WEAPON_IS_ACTIVE;
	m_player->m_Local.m_iHideHUD = 0;
	EXPECT_TRUE(m_gun->IsActiveByLocalPlayer());
	ASSERT_NE(m_gun->GetModel(), nullptr);
	ASSERT_GT(m_gun->GetModelIndex(), 0);
	EXPECT_EQ(m_gun->DrawModel(1), 0);
	EXPECT_EQ(m_player->m_Local.m_iHideHUD & 0x100, 0x100);
	EXPECT_STREQ(modelinfo->GetModelName(m_gun->GetModel()), "models/weapons/w_testgun.mdl");
	m_gun->m_iState = WEAPON_IS_ONTARGET;
	EXPECT_FALSE(m_gun->IsActiveByLocalPlayer());
	// No world model: never drawn.
	m_gun->m_iWorldModelIndex = 0;
	m_gun->m_hOwner = npc->GetRefEHandle();
	EXPECT_FALSE(m_gun->ShouldDraw());

	m_player->m_Local.m_iHideHUD = savedHide;
	remote->Release();
	npc->Release();
}

TEST_F(WeaponTest, APickupNoticeOnlyForAChangeFromNotCarried)
{
	// The selection hands each pickup on to the pickup history.
	auto* history = dynamic_cast<CHudHistoryResource*>(gHUD.FindElement("CHudHistoryResource"));
	ASSERT_NE(history, nullptr);
	ASSERT_NE(GetHudWeaponSelection(), nullptr);
	m_gun->m_hOwner = m_player->GetRefEHandle();
	struct Row
	{
		int previous, state;
		bool restored;
		int notices;
	} rows[] = {
		{WEAPON_NOT_CARRIED, WEAPON_IS_CARRIED_BY_PLAYER, false, 1},
		{WEAPON_NOT_CARRIED, WEAPON_IS_ACTIVE, false, 1},
		{WEAPON_IS_CARRIED_BY_PLAYER, WEAPON_IS_ACTIVE, false, 0},
		{WEAPON_NOT_CARRIED, WEAPON_NOT_CARRIED, false, 0},
		{WEAPON_NOT_CARRIED, WEAPON_IS_ACTIVE, true, 0}, // the first update after a restore
	};
	for (const Row& row : rows)
	{
		history->Reset();
		history->m_bSkipNextPaint = false;
		const size_t mark = PlayMark();
		m_gun->m_iPreviousState = row.previous;
		m_gun->m_iState = row.state;
		m_gun->m_bRestoredFromSave = row.restored;
		m_gun->OnDataChanged(UPDATE_KIND_CHANGED);
		EXPECT_EQ(history->m_iCurrentSlot, row.notices) << row.previous << "->" << row.state;
		EXPECT_EQ(ClientPlays(mark, "gunpickup"), row.notices) << row.previous << "->" << row.state;
		EXPECT_EQ(m_gun->m_iPreviousState, row.state);
		EXPECT_FALSE(m_gun->m_bRestoredFromSave) << "cleared by the first update";
	}
	// A restore marks only the local player's weapons.
	m_gun->OnRestore();
	EXPECT_TRUE(m_gun->m_bRestoredFromSave);
	m_gun->m_hOwner.Term();
	m_gun->m_bRestoredFromSave = false;
	m_gun->OnRestore();
	EXPECT_FALSE(m_gun->m_bRestoredFromSave);
	history->Reset();

	// Out of the player's view of the network an active weapon is only carried.
	m_gun->m_iState = WEAPON_IS_ACTIVE;
	m_gun->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
	EXPECT_EQ(m_gun->m_iState, WEAPON_IS_CARRIED_BY_PLAYER);
	m_gun->m_iState = WEAPON_IS_ONTARGET;
	m_gun->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
	EXPECT_EQ(m_gun->m_iState, WEAPON_IS_ONTARGET);
}

// The client predicts its player alone: a weapon of a predicted class in his hands, eligible
// as a networked entity becomes, goes on as the server sends it.
TEST_F(WeaponTest, APredictedWeaponInTheLocalPlayersHandsIsNotPredicted)
{
	ConVar* predict = HostCvar().FindVar("cl_predict");
	ASSERT_NE(predict, nullptr);
	predict->SetValueString("1");
	m_gun->m_hOwner = m_player->GetRefEHandle();
	ASSERT_TRUE(m_gun->IsCarriedByLocalPlayer() && m_gun->IsPredicted());
	m_gun->SetPredictionEligible(true);
	m_gun->OnDataChanged(UPDATE_KIND_CHANGED);
	m_gun->UpdatePredictionState("PostDataUpdate");
	EXPECT_FALSE(m_gun->GetPredictable());
	EXPECT_EQ(m_gun->GetPredictionSlot(0), nullptr) << "no prediction storage";
	m_gun->m_hOwner.Term();
	predict->ResetToDefault();
}

TEST_F(WeaponTest, UntrustedIndexesSelectNothing)
{
	// A view-model index from the network outside 0-1 names none of the owner's view models.
	m_gun->m_hOwner = m_player->GetRefEHandle();
	for (int index : {2, -1, 1000})
	{
		m_gun->m_nViewModelIndex = index;
		EXPECT_EQ(m_gun->GetOwnerViewModel(), nullptr) << index;
	}
	m_gun->m_nViewModelIndex = 0;
	// An ammunition type outside the table counts as none.
	m_gun->m_iPrimaryAmmoType = 77;
	m_gun->m_iClip1 = 0;
	EXPECT_FALSE(m_gun->HasPrimaryAmmo());
	EXPECT_EQ(m_player->GetAmmoCount(77), 0);
}

// --- the view model ------------------------------------------------------------------------------

// A view model a test may mark as interpolated this frame, as the frame's interpolation would.
class TestViewModel : public C_BaseViewModel
{
public:
	void MarkInterpolated() { m_bReadyToDraw = true; }
	// Blended by its colour's alpha.
	void SetAlpha(uint8_t alpha)
	{
		m_nRenderMode = 1;
		SetRenderColor(255, 255, 255, alpha);
	}
};

class ViewModelTest : public WeaponTest
{
protected:
	void SetUp() override
	{
		WeaponTest::SetUp();
		m_viewModel = new TestViewModel;
		m_viewModel->InitializeAsClientEntity(nullptr, 0);
		m_viewModel->SetModel(m_gun->GetViewModel());
	}
	void TearDown() override
	{
		if (m_viewModel)
			m_viewModel->Release();
		WeaponTest::TearDown();
	}
	TestViewModel* m_viewModel = nullptr;
};

TEST_F(ViewModelTest, TheActiveWeaponSetsTheViewModelsPosesForItsBones)
{
	const CHandleBase active = m_player->m_hActiveWeapon;
	m_player->m_hActiveWeapon = m_gun->GetRefEHandle();
	float poses[STUDIO_MAX_POSE_PARAMS] = {};
	C_BaseAnimating* animating = m_viewModel;
	animating->GetPoseParameters(poses);
	EXPECT_EQ(poses[0], 0.75f);
	m_gun->adjusted = 0;
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	m_viewModel->SetupBones(bones, STUDIO_MAX_BONES, 0x7FF00, g_engineGlobals->curtime + 1.0f);
	EXPECT_GE(m_gun->adjusted, 1) << "bone setup blends with the weapon's poses";
	m_player->m_hActiveWeapon = active;
}

TEST_F(ViewModelTest, ParityWrapsAtEight)
{
	for (int parity = 0; parity < 8; ++parity)
	{
		m_viewModel->m_nAnimationParity = parity;
		m_viewModel->PlayViewModelSequence(1);
		EXPECT_EQ(m_viewModel->AnimationParity(), (parity + 1) % 8);
		EXPECT_EQ(m_viewModel->LastDrawnParity(), m_viewModel->AnimationParity());
		EXPECT_EQ(m_viewModel->GetCycle(), 0.0f);
	}
}

TEST_F(ViewModelTest, LagAndPitchShift)
{
	struct Row
	{
		float frameTime;
		QAngle angles;
		Vector lagged;	  // m_vecLaggedForward before
		Vector origin;	  // expected origin from (0, 0, 0)
		Vector laggedAfter;
	} rows[] = {
		// No frame time: the lagged forward stays however far the view is from it.
		{0.0f, QAngle(10, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), Vector(0, 1, 0)},
		// Pitch 0, a forward already caught up: nothing moves.
		{0.1f, QAngle(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 0), Vector(1, 0, 0)},
		// Half a frame's catch-up of a quarter turn: behind the view by five times the difference.
		{0.1f, QAngle(0, 90, 0), Vector(1, 0, 0), Vector(5, -5, 0), Vector(0.7071f, 0.7071f, 0)},
		// A half turn moves x by 2: too far to follow, it snaps (the difference still shifts).
		{0.1f, QAngle(0, 180, 0), Vector(1, 0, 0), Vector(10, 0, 0), Vector(-1, 0, 0)},
	};
	for (const Row& row : rows)
	{
		SetClock(1.0f, row.frameTime);
		m_viewModel->SetLaggedForward(row.lagged);
		Vector origin(0, 0, 0);
		QAngle angles = row.angles;
		m_viewModel->ApplyViewModelLag(origin, angles, QAngle(0, row.angles.y, 0));
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_NEAR(origin[i], row.origin[i], 0.01f) << "yaw " << row.angles.y << " axis " << i;
			EXPECT_NEAR(m_viewModel->LaggedForward()[i], row.laggedAfter[i], 0.01f) << "yaw " << row.angles.y;
		}
	}
	// The pitch shift alone: 190 counts as -170, 0 adds nothing.
	struct PitchRow
	{
		float pitch, equivalent;
	} pitches[] = {{190.0f, -170.0f}, {-190.0f, 170.0f}, {0.0f, 0.0f}, {30.0f, 30.0f}};
	SetClock(1.0f, 0.0f);
	for (const PitchRow& row : pitches)
	{
		Vector origin(0, 0, 0), expected(0, 0, 0);
		QAngle angles(row.pitch, 0, 0);
		m_viewModel->ApplyViewModelLag(origin, angles, QAngle(row.pitch, 0, 0));
		Vector forward, right, up;
		AnglesToVectors(QAngle(row.pitch, 0, 0), &forward, &right, &up);
		expected = forward * (-row.equivalent * 0.035f) + right * (-row.equivalent * 0.03f) +
				   up * (-row.equivalent * 0.02f);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(origin[i], expected[i], 1e-3f) << row.pitch;
	}
}

TEST_F(ViewModelTest, CycleAfterElapsedTime)
{
	struct Row
	{
		float elapsed, rate;
		bool looping;
		float cycle;
	} rows[] = {
		{2.25f, 1.0f, true, 0.25f}, {2.25f, 1.0f, false, 0.999f}, {0.5f, 1.0f, false, 0.5f},
		{-1.0f, 1.0f, true, 0.0f},	{1.0f, 1.0f, true, 0.0f},	 {0.25f, 2.0f, false, 0.5f},
	};
	for (const Row& row : rows)
		EXPECT_FLOAT_EQ(C_BaseViewModel::CycleAfter(row.elapsed, row.rate, row.looping), row.cycle)
			<< row.elapsed << (row.looping ? " looping" : "");
}

TEST_F(ViewModelTest, AParityChangeRestartsTheCycleUntilDrawn)
{
	SetClock(5.0f);
	m_viewModel->SetCycle(0.6f);
	m_viewModel->m_nAnimationParity = 3;
	m_viewModel->m_nLastDrawnParity = 2;
	m_viewModel->RestartOnParityChange();
	EXPECT_EQ(m_viewModel->GetCycle(), 0.0f);
	EXPECT_FLOAT_EQ(m_viewModel->GetAnimTime(), 5.0f);
	EXPECT_EQ(m_viewModel->LastDrawnParity(), 2) << "drawing records it, not the restart";
	m_viewModel->SetCycle(0.6f);
	m_viewModel->m_nLastDrawnParity = 3;
	m_viewModel->RestartOnParityChange();
	EXPECT_FLOAT_EQ(m_viewModel->GetCycle(), 0.6f);
}

TEST_F(ViewModelTest, ABlendOfZeroDrawsNothingAndKeepsTheParity)
{
	SetClock(6.0f);
	m_viewModel->m_nAnimationParity = 5;
	m_viewModel->m_nLastDrawnParity = 4;
	m_viewModel->MarkInterpolated();
	m_viewModel->SetAlpha(0);
	m_viewModel->ComputeFxBlend();
	ASSERT_TRUE(m_viewModel->WasInterpolatedThisFrame());
	EXPECT_EQ(m_viewModel->DrawModel(1), 0);
	EXPECT_EQ(m_viewModel->LastDrawnParity(), 4);
	m_viewModel->SetAlpha(255);
	m_viewModel->ComputeFxBlend();
	m_viewModel->MarkInterpolated();
	CHostModelRender& models = ClientTestHost().ModelRender();
	models.BeginFrame(6.0f);
	EXPECT_NE(m_viewModel->DrawModel(1), 0);
	EXPECT_EQ(m_viewModel->LastDrawnParity(), 5);
	ASSERT_EQ(models.m_draws.size(), 1u);
	EXPECT_EQ(models.m_draws[0].renderGroup, RENDER_GROUP_VIEWMODEL_OPAQUE);
}

TEST_F(ViewModelTest, SoundEventsGoToTheLocalPlayerAlone)
{
	m_viewModel->m_hOwner = m_player->GetRefEHandle();
	for (int event : {14, 5004})
	{
		const size_t mark = PlayMark();
		m_viewModel->FireEvent(Vector(), QAngle(), event, "Weapon_TestGun.Bolt");
		const auto& plays = ClientTestHost().ClientEngineSound().m_plays;
		ASSERT_EQ(plays.size(), mark + 1) << event;
		EXPECT_NE(plays.back().wave.find("testgun/bolt"), std::string::npos);
		EXPECT_EQ(plays.back().entity, m_player->entindex());
		EXPECT_EQ(plays.back().recipients, std::vector<int>{m_player->entindex()}) << event;
	}
	// Without an owner a sound event is the active weapon's to handle; with none it is dropped.
	m_viewModel->m_hOwner.Term();
	const CHandleBase active = m_player->m_hActiveWeapon;
	m_player->m_hActiveWeapon.Term();
	const size_t mark = PlayMark();
	m_viewModel->FireEvent(Vector(), QAngle(), 5004, "Weapon_TestGun.Bolt");
	EXPECT_EQ(PlayMark(), mark);
	m_player->m_hActiveWeapon = active;
}

// "m_hWeapon" received: another weapon shown restarts the animation at once, the same one again
// does not.
TEST_F(ViewModelTest, TheSameWeaponAgainDoesNotRestartTheCycle)
{
	RecvTable& table = REFERENCE_RECV_TABLE(DT_BaseViewModel);
	RecvProp* weaponProp = nullptr;
	for (int i = 0; i < table.m_nProps; ++i)
		if (table.m_pProps[i].m_pVarName && std::string(table.m_pProps[i].m_pVarName) == "m_hWeapon")
			weaponProp = &table.m_pProps[i];
	ASSERT_NE(weaponProp, nullptr);
	auto receive = [&](CHandleBase handle)
	{
		RecvProxyInput data{};
		data.m_pRecvProp = weaponProp;
		data.m_Value.m_Type = DPT_Int;
		// On the wire: the entry in 11 bits, then the serial number.
		data.m_Value.m_Int = handle.IsValid()
								 ? handle.GetEntryIndex() | ((handle.GetSerialNumber() & 0x3FF) << 11)
								 : 0x1FFFFF;
		weaponProp->m_ProxyFn(&data, m_viewModel, reinterpret_cast<char*>(m_viewModel) + weaponProp->m_Offset);
	};
	// The test's gun is the client's own: only "none" goes over the wire.
	m_viewModel->m_hWeapon = m_gun->GetRefEHandle();
	SetClock(7.0f);
	m_viewModel->SetCycle(0.4f);
	m_viewModel->SetAnimTime(3.0f);
	receive(CHandleBase());
	EXPECT_EQ(m_viewModel->GetShownWeapon(), nullptr);
	EXPECT_EQ(m_viewModel->GetCycle(), 0.0f);
	EXPECT_FLOAT_EQ(m_viewModel->GetAnimTime(), 7.0f);
	SetClock(8.0f);
	m_viewModel->SetCycle(0.4f);
	m_viewModel->SetAnimTime(3.0f);
	receive(CHandleBase());
	EXPECT_FLOAT_EQ(m_viewModel->GetCycle(), 0.4f) << "none again";
	EXPECT_FLOAT_EQ(m_viewModel->GetAnimTime(), 3.0f);
}

TEST_F(ViewModelTest, FieldOfViewConversionsAreInverse)
{
	EXPECT_NEAR(C_BaseViewModel::FovRatio(90.0f, 90.0f), 1.0f, 1e-6f);
	EXPECT_NEAR(C_BaseViewModel::FovRatio(90.0f, 53.13f), 2.0f, 1e-3f);
	EXPECT_EQ(C_BaseViewModel::FovRatio(90.0f, 0.0f), 0.0f);
}

// Thirty frames of a quick turn: the eye (white) turns on the spot and the view
// model's lagged origin (yellow) swings out behind it and comes back.
TEST_F(ViewModelTest, AQuickTurnPicture)
{
	m_viewModel->m_hWeapon = m_gun->GetRefEHandle();
	m_viewModel->SetLaggedForward(Vector(1, 0, 0));
	CGuiRaster picture(320, 320);
	const Vector eye(0, 0, 64);
	const auto toPixel = [](const Vector& p, int& x, int& y) {
		x = 160 + static_cast<int>(p.y * -8.0f);
		y = 160 - static_cast<int>(p.x * 8.0f);
	};
	float yaw = 0.0f;
	float largest = 0.0f;
	for (int frame = 0; frame < 30; ++frame)
	{
		SetClock(8.0f + frame * 0.015f, 0.015f);
		yaw = frame < 10 ? yaw + 15.0f : yaw; // 150 degrees in ten frames, then still
		const QAngle angles(0, yaw, 0);
		m_viewModel->PlaceViewModel(m_player, eye, angles);
		const Vector offset = m_viewModel->GetLocalOrigin() - eye;
		largest = std::max(largest, offset.Length());
		Vector forward;
		AnglesToVectors(angles, &forward, nullptr, nullptr);
		int x0, y0, x1, y1;
		toPixel(forward * 16.0f, x0, y0);
		toPixel(Vector(0, 0, 0), x1, y1);
		picture.DrawLine(x1, y1, x0, y0, Color(255, 255, 255, 255), 120);
		toPixel(offset, x0, y0);
		picture.Dot(x0, y0, 2, Color(255, 220, 0, 255), 255);
	}
	const Vector settled = m_viewModel->GetLocalOrigin() - eye;
	EXPECT_GT(largest, 2.0f) << "the model swings out during the turn";
	EXPECT_LT(settled.Length(), largest) << "and comes back once the view stops";
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/viewmodel_lag.png").c_str()));
}
} // namespace

namespace
{
// --- the player's share ------------------------------------------------------------------------

// A predicted weapon that counts the frames it is given.
class CountingGun : public TestGun
{
public:
	void MaintainIdealActivity() override { ++ideal; }
	void ItemPostFrame() override { ++post; }
	void ItemBusyFrame() override { ++busy; }
	bool IsPredicted() const override { return predicted; }
	int ideal = 0, post = 0, busy = 0;
	bool predicted = true;
};

TEST_F(WeaponTest, APlayerSpawnsWithTheBaseGamesState)
{
	C_BasePlayer* player = new C_BasePlayer;
	player->InitializeAsClientEntity(nullptr, 0);
	player->m_iHealth = 3;
	player->m_lifeState = 2;
	player->Spawn();
	EXPECT_EQ(player->GetHealth(), 100);
	EXPECT_EQ(player->m_lifeState, 0);
	EXPECT_EQ(player->GetCameraZone(), -1);
	EXPECT_FLOAT_EQ(player->m_Local.m_flStepSize, 18.0f) << "sv_stepsize";
	EXPECT_EQ(player->BloodColor(), 247);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_WALK);
	EXPECT_EQ(player->GetFlags() & 0x80, 0x80);
	EXPECT_STREQ(modelinfo->GetModelName(player->GetModel()), "models/characters/pelko_ardane.mdl");
	player->Release();
}

// The post-think gives a live player without a sequence the first one and runs
// its animation on to the current time; a dead player's stays as it was.
TEST_F(WeaponTest, ThePostThinkStartsALivePlayersAnimationAndAdvancesIt)
{
	C_BasePlayer* player = new C_BasePlayer;
	player->InitializeAsClientEntity(nullptr, 0);
	player->Spawn();
	for (const bool alive : {true, false})
	{
		SCOPED_TRACE(alive ? "alive" : "dead");
		player->m_lifeState = alive ? 0 : 2;
		player->SetSequence(-1);
		player->SetCycle(0.0f);
		const float start = g_engineGlobals->curtime;
		player->SetAnimTime(start);
		g_engineGlobals->curtime = start + 0.1f;
		player->PostThink();
		EXPECT_EQ(player->GetSequence(), alive ? 0 : -1);
		if (alive)
		{
			// The idle "breathe" runs 21 frames at 10 a second: a tenth of a second is a twentieth of it.
			EXPECT_NEAR(player->GetCycle(), 0.05f, 1e-4f);
			EXPECT_FLOAT_EQ(player->GetAnimTime(), start + 0.1f);
		}
		else
		{
			EXPECT_EQ(player->GetCycle(), 0.0f);
			EXPECT_FLOAT_EQ(player->GetAnimTime(), start);
		}
	}
	player->Release();
}

TEST_F(WeaponTest, ItemFramesWaitForTheNextAttackAndAPredictedWeapon)
{
	CountingGun* gun = new CountingGun;
	const CHandleBase active = m_player->m_hActiveWeapon;
	const float nextAttack = m_player->m_flNextAttack;
	m_player->m_hActiveWeapon = gun->GetRefEHandle();
	struct Row
	{
		float now;
		bool predicted;
		int ideal, post, busy;
	} rows[] = {
		{9.0f, true, 0, 0, 1},	// before the next attack: the busy frame only
		{11.0f, true, 1, 1, 0}, // after it
		{11.0f, false, 0, 0, 0}, // a weapon the client does not predict waits for the server
	};
	for (const Row& row : rows)
	{
		gun->ideal = gun->post = gun->busy = 0;
		gun->predicted = row.predicted;
		m_player->m_flNextAttack = 10.0f;
		SetClock(row.now);
		m_player->ItemPreFrame();
		m_player->ItemPostFrame();
		EXPECT_EQ(gun->ideal, row.ideal) << row.now;
		EXPECT_EQ(gun->post, row.post) << row.now;
		EXPECT_EQ(gun->busy, row.busy) << row.now;
	}
	// The post frame places the view models at the eye first.
	if (auto* viewModel = dynamic_cast<C_BaseViewModel*>(m_player->GetViewModel(0)))
	{
		viewModel->SetLocalOrigin(Vector(999, 999, 999));
		m_player->ItemPostFrame();
		EXPECT_LT((viewModel->GetLocalOrigin() - m_player->EyePosition()).Length(), 40.0f);
	}
	else
		ADD_FAILURE() << "the server gives the player view model 0";
	m_player->m_hActiveWeapon = active;
	m_player->m_flNextAttack = nextAttack;
	gun->Release();
}

TEST_F(WeaponTest, TheMuzzleIsTheShownModelsAttachment)
{
	C_AI_BaseNPC* npc = new C_AI_BaseNPC;
	npc->InitializeAsClientEntity(nullptr, 0);
	m_gun->m_hOwner = npc->GetRefEHandle();
	Vector origin;
	QAngle angles;
	// The view model's description has a "muzzle"; the world model's has none. The angles
	// are the shooter's either way, not the attachment's.
	npc->SetLocalAngles(QAngle(10, 37, 0));
	m_gun->SetLocalAngles(QAngle(0, -90, 0));
	EXPECT_TRUE(m_gun->GetShootPosition(origin, angles));
	EXPECT_EQ(angles, npc->GetRenderAngles());
	m_gun->SetModel(m_gun->GetWorldModel());
	EXPECT_FALSE(m_gun->GetShootPosition(origin, angles));
	EXPECT_EQ(origin, m_gun->GetRenderOrigin());
	npc->Release();
}
} // namespace

namespace
{
TEST_F(WeaponTest, GoingDormantHolstersOnlyAWeaponTheLocalPlayerDoesNotCarry)
{
	C_AI_BaseNPC* npc = new C_AI_BaseNPC;
	npc->InitializeAsClientEntity(nullptr, 0);
	for (C_BaseEntity* owner : {static_cast<C_BaseEntity*>(npc), static_cast<C_BaseEntity*>(m_player)})
	{
		m_gun->m_hOwner = owner->GetRefEHandle();
		m_gun->SetDormant(false);
		m_gun->m_bInReload = true;
		m_gun->SetDormant(true);
		EXPECT_EQ(m_gun->m_bInReload, owner == m_player) << "holstering ends a reload";
		m_gun->SetDormant(false);
	}
	npc->Release();
}
} // namespace

// A view model arriving from the network draws its material proxies' random value from the
// engine's stream, as every entity that arrives does; none carries a value of its own.
TEST(ViewModelFromTheServer, DrawsItsProxyValueFromTheEnginesStream)
{
	ClientLevel level("office1");
	ASSERT_TRUE(level.Started());
	ClientTestHost().RunTicks(2);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	int seen = 0;
	for (int index = 0; index < 2; ++index)
	{
		C_BaseEntity* viewModel = player->GetViewModel(index);
		if (!viewModel)
			continue;
		++seen;
		const float value = viewModel->m_flProxyRandomValue;
		EXPECT_GE(value, 0.0f) << index;
		EXPECT_LE(value, 1.0f) << index;
		EXPECT_NE(value, index == 1 ? 0.75f : 0.25f) << "a drawn value, not one of its own";
	}
	EXPECT_GE(seen, 1);
}
