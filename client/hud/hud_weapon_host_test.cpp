// The weapon HUD under the host on weapon_client_demo: the crosshair and the
// weapon and vehicle elements, the weapon selection's bucket walks, commands,
// keys, fading and drawing, the weapons' icons, the ammunition displays, the
// pickup history, the quick info and the zoom overlay (with its picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/gameplay/c_prop_vehicle.h"
#include "client/gameplay/c_prop_vehicle_seats.h"
#include "client/hud/hud.h"
#include "client/hud/hud_ammo.h"
#include "client/hud/hud_crosshair.h"
#include "client/hud/hud_history_resource.h"
#include "client/hud/hud_menu.h"
#include "client/hud/hud_quickinfo.h"
#include "client/hud/hud_test_util.h"
#include "client/hud/hud_weaponselection.h"
#include "client/panex/animationcontroller.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/iclientvehicle.h"
#include "client/player/input.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/weapon_parse_test_util.h"

namespace
{
CGuiSurface& Surface() { return ClientTestHost().Gui().Surface(); }

// Gives null both when the HUD has no element of that name and when the element is of another
// type, so one null check in a test covers both cases.
template <class T> T* Element(const char* name) { return dynamic_cast<T*>(gHUD.FindElement(name)); }

// Moves only the game's clock. The animation controller keeps its own time, so a test that looks
// at animated values has to advance that as well. The fixture puts the globals back after each
// test.
void SetClock(float now, float frameTime = 0.015f)
{
	g_engineGlobals->curtime = now;
	g_engineGlobals->frametime = frameTime;
}

// The list of plays only grows while a test runs, so its size now is the index of the first sound
// played afterwards. CommandMark does the same for the engine's client commands.
size_t PlayMark() { return ClientTestHost().ClientEngineSound().m_plays.size(); }

// Plays of a wave (by part of its path) since the mark.
int Plays(size_t from, const char* wavePart)
{
	const auto& plays = ClientTestHost().ClientEngineSound().m_plays;
	int count = 0;
	for (size_t i = from; i < plays.size(); ++i)
		count += plays[i].wave.find(wavePart) != std::string::npos;
	return count;
}
void Console(const char* line) { HostConsole().ExecuteLine(line); }
size_t CommandMark() { return ClientTestHost().EngineClient().m_commands.size(); }
std::vector<std::string> CommandsSince(size_t mark)
{
	const auto& commands = ClientTestHost().EngineClient().m_commands;
	// The clamp keeps the start iterator within the list if it is shorter than the mark; the
	// result is then empty.
	return std::vector<std::string>(commands.begin() + std::min(mark, commands.size()), commands.end());
}

// A weapon of the test gun's script in a bucket and position a row chooses.
class FakeWeapon : public C_BaseCombatWeapon
{
public:
	FakeWeapon(int bucket, int position, bool selectable = true, bool visible = true)
		: bucket(bucket), position(position), selectable(selectable), visible(visible)
	{
		m_szClassName = "weapon_testgun";
		InitializeAsClientEntity(nullptr, 0);
		Spawn();
	}
	int GetSlot() const override { return bucket; }
	int GetPosition() const override { return position; }
	// A weapon hidden from the selection also counts as not selectable, whatever its selectable
	// flag says.
	bool CanBeSelected() override { return selectable && visible; }
	bool VisibleInWeaponSelection() override { return visible; }
	const char* GetPrintName() const override { return printName ? printName : C_BaseCombatWeapon::GetPrintName(); }
	// The answer 0 means the weapon took the key, and 1 passes it on. The binding must match
	// keptBinding exactly, case included, and a null binding is always passed on.
	int KeyInput(int, int, const char* binding) override { return keptBinding && binding && !std::strcmp(binding, keptBinding) ? 0 : 1; }
	// An index as a networked weapon has one (the history tells weapons apart by it); the
	// client's own entities have none, so it is given back before the weapon goes.
	void SetIndex(int index) { m_nEntityIndex = index; }
	void Release() override
	{
		m_nEntityIndex = -1;
		C_BaseCombatWeapon::Release();
	}
	int bucket, position;
	bool selectable, visible;
	const char* printName = nullptr;
	const char* keptBinding = nullptr; // the key the weapon takes for itself
};

// Puts weapons in the local player's hands for a test and gives his own back after.
class Carried
{
public:
	Carried(C_BasePlayer* player, std::vector<FakeWeapon*> weapons, C_BaseCombatWeapon* active = nullptr)
		: m_player(player), m_weapons(std::move(weapons))
	{
		// The player's whole weapon array is saved and then emptied, so his own weapons cannot
		// turn up in a bucket walk. The weapons given are placed from slot 0 without gaps and
		// there must be no more than MAX_WEAPONS of them. This object owns them from here on and
		// releases them in its destructor.
		std::copy(std::begin(player->m_hMyWeapons), std::end(player->m_hMyWeapons), m_saved);
		m_savedActive = player->m_hActiveWeapon;
		for (CHandleBase& handle : player->m_hMyWeapons)
			handle.Term();
		for (size_t i = 0; i < m_weapons.size(); ++i)
			player->m_hMyWeapons[i] = m_weapons[i]->GetRefEHandle();
		SetActive(active);
	}
	~Carried()
	{
		// The player's own handles go back before the fake weapons are released, so no slot of his
		// refers to a weapon while it is being removed.
		std::copy(std::begin(m_saved), std::end(m_saved), m_player->m_hMyWeapons);
		m_player->m_hActiveWeapon = m_savedActive;
		for (FakeWeapon* weapon : m_weapons)
			weapon->Release();
	}
	// One more weapon in the next free slot, released with the others.
	void Add(FakeWeapon* weapon)
	{
		// The count of weapons is the next free slot because the constructor filled the array from
		// 0 without gaps.
		m_player->m_hMyWeapons[m_weapons.size()] = weapon->GetRefEHandle();
		m_weapons.push_back(weapon);
	}
	void SetActive(C_BaseCombatWeapon* active)
	{
		if (active)
			m_player->m_hActiveWeapon = active->GetRefEHandle();
		else
			m_player->m_hActiveWeapon.Term();
	}

private:
	C_BasePlayer* m_player;
	std::vector<FakeWeapon*> m_weapons;
	CHandleBase m_saved[C_BaseCombatCharacter::MAX_WEAPONS];
	CHandleBase m_savedActive;
};

// The input system as the weapon HUD sees it: the weapon it asks for and the buttons it clears.
class RecordingInput final : public CInput
{
public:
	// Takes the place of the global input for as long as the object lives. The old pointer is
	// stored before the body overwrites the global, and the destructor puts it back, so objects of
	// this kind must end in the reverse order of their creation.
	RecordingInput() : m_saved(input) { input = this; }
	~RecordingInput() override { input = m_saved; }
	void MakeWeaponSelection(C_BaseEntity* weapon) override { selected.push_back(weapon); }
	void ClearInputButton(int bits) override { cleared |= bits; }
	std::vector<C_BaseEntity*> selected;
	int cleared = 0;

private:
	CInput* m_saved;
};

// One level is loaded for the whole suite, so the player, the HUD elements and the host are shared
// by all the tests. SetUp brings them to a known state and TearDown returns what it saved; a test
// that changes other fields of a shared element has to put them back itself.
class WeaponHudTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		s_level = new ClientLevel("weapon_client_demo");
		qv::LogCapture quiet;
		ClientTestHost().RunTicks(40);
	}
	static void TearDownTestSuite()
	{
		delete s_level;
		s_level = nullptr;
	}
	void SetUp() override
	{
		ASSERT_TRUE(s_level && s_level->Started());
		player = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer());
		ASSERT_NE(player, nullptr);
		selection = Element<CHudWeaponSelection>("CHudWeaponSelection");
		ASSERT_NE(selection, nullptr);
		// The whole globals structure is copied before any test moves the clock, which lets
		// TearDown undo every SetClock in one assignment.
		m_saved = *g_engineGlobals;
		m_hide = player->m_Local.m_iHideHUD;
		m_health = player->m_iHealth;
		m_suit = player->m_Local.m_bWearingSuit;
		m_life = player->m_lifeState;
		// Common ground for every test: no hide bits, the suit on, the player alive with health
		// above 0. A test that wants an element hidden sets its own bit afterwards.
		player->m_Local.m_iHideHUD = 0;
		player->m_Local.m_bWearingSuit = true;
		player->m_lifeState = 0;
		if (player->m_iHealth <= 0)
			player->m_iHealth = 100;
		selection->HideSelection();
		selection->m_hSelectedWeapon.Term();
		// The idle time is counted from this moment, so a selection that was last used long ago
		// does not start to fade in the next test.
		selection->m_flSelectionTime = g_engineGlobals->curtime;
		gHUD.m_iKeyBits = 0;
	}
	void TearDown() override
	{
		// TearDown runs even when an assertion in SetUp has failed, and then there may be no
		// player and nothing saved to give back.
		if (!player)
			return;
		selection->HideSelection();
		selection->m_hSelectedWeapon.Term();
		player->m_Local.m_iHideHUD = m_hide;
		player->m_iHealth = m_health;
		player->m_Local.m_bWearingSuit = m_suit;
		player->m_lifeState = m_life;
		player->m_hVehicle.Term();
		player->m_KR2Local.m_bZooming = 0;
		player->SetCurrentPanel(CHandleBase());
		// The fast switch test leaves the variable at 1; with it on, the slot commands of the next
		// test would ask for a weapon at once and never open the selection.
		if (ConVar* var = cvar->FindVar("hud_fastswitch"))
			var->SetValueInt(0);
		gHUD.m_iKeyBits = 0;
		*g_engineGlobals = m_saved;
	}

	static ClientLevel* s_level;
	C_BaseKRPlayer* player = nullptr;
	CHudWeaponSelection* selection = nullptr;

private:
	ClientGlobals m_saved;
	int m_hide = 0, m_health = 0, m_life = 0;
	bool m_suit = false;
};
ClientLevel* WeaponHudTest::s_level = nullptr;

// ---- crosshair, weapon and vehicle elements ----

TEST_F(WeaponHudTest, TheCrosshairStartsEmptyAndComesBackAsTheDefaultInWhite)
{
	// Before its scheme is applied the element does not know the default yet.
	CHudCrosshair fresh("CHudCrosshair");
	fresh.ResetCrosshair();
	EXPECT_EQ(fresh.GetCurrentCrosshair(), nullptr);
	EXPECT_EQ(fresh.GetCrosshairColor(), Color(255, 255, 255, 255));
	// The fresh element is a local with the same name as the HUD's own. It is taken out of the HUD
	// before the lookup below, which has to find the real one, and before it goes out of scope.
	gHUD.RemoveHudElement(&fresh);

	auto* crosshair = Element<CHudCrosshair>("CHudCrosshair");
	auto* weaponHud = Element<CHudWeapon>("CHudWeapon");
	ASSERT_NE(crosshair, nullptr);
	ASSERT_NE(weaponHud, nullptr);
	CHudTexture* fallback = gHUD.GetIcon("crosshair_default");
	ASSERT_NE(fallback, nullptr);

	// A weapon's zoomed crosshair, then every weapon holstered: the default in white.
	CHudTexture zoomed;
	crosshair->SetCrosshair(&zoomed, Color(10, 20, 30, 255));
	Carried none(player, {});
	// With no weapon in hand, painting the weapon element is what resets the crosshair. It also
	// takes the shared crosshair element off the local texture before that goes out of scope.
	weaponHud->Paint();
	EXPECT_EQ(crosshair->GetCurrentCrosshair(), fallback);
	EXPECT_EQ(crosshair->GetCrosshairColor(), Color(255, 255, 255, 255));

	// The server's weapon hide bit keeps the weapon element (and so the weapon) from choosing.
	EXPECT_TRUE(weaponHud->ShouldDraw());
	player->m_Local.m_iHideHUD = HUD_HIDE_WEAPONS;
	EXPECT_FALSE(weaponHud->ShouldDraw());
}

// A driveable vehicle for the HUD: its ammunition and animation flags set by the test.
class TestVehicle final : public C_PropVehicleDriveable
{
public:
	TestVehicle() { InitializeAsClientEntity(nullptr, 0); }
	void DrawVehicleHud() override { ++hudDraws; }
	int VehicleAmmoType() override { return ammoType; }
	int VehicleAmmoClip() override { return clip; }
	// A negative clip stands for a vehicle without clips. The defaults give 5 rounds in the clip
	// and 40 carried, and a test sets ammoType to -1 for a vehicle with no ammunition at all.
	bool VehicleAmmoUsesClips() override { return clip >= 0; }
	int VehicleAmmoCount() override { return carried; }
	int hudDraws = 0;
	int ammoType = 1, clip = 5, carried = 40;
};

TEST_F(WeaponHudTest, TheVehicleHudWaitsForTheEnterAndExitAnimations)
{
	auto* vehicleHud = Element<CHudVehicle>("CHudVehicle");
	ASSERT_NE(vehicleHud, nullptr);
	EXPECT_FALSE(vehicleHud->ShouldDraw()) << "in no vehicle";
	TestVehicle* vehicle = new TestVehicle;
	player->m_hVehicle = vehicle->GetRefEHandle();
	struct Row
	{
		// The rows go through all four combinations of the two flags. Only the one with neither
		// animation running draws.
		bool entering, exiting, draws;
	} rows[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
	for (const Row& row : rows)
	{
		vehicle->m_bEnterAnimOn = row.entering;
		vehicle->m_bExitAnimOn = row.exiting;
		EXPECT_EQ(vehicleHud->ShouldDraw(), row.draws) << row.entering << row.exiting;
	}
	// The element draws nothing by its own choice here: its Paint hands over to the vehicle's
	// DrawVehicleHud, which the test vehicle counts.
	vehicleHud->Paint();
	EXPECT_EQ(vehicle->hudDraws, 1);
	player->m_Local.m_iHideHUD = HUD_HIDE_VEHICLE_CROSSHAIR;
	EXPECT_FALSE(vehicleHud->ShouldDraw());
	player->m_Local.m_iHideHUD = 0;

	// A seat that is no driveable vehicle keeps nothing waiting while its rider climbs in.
	auto* pod = new C_PropVehiclePrisonerPod;
	pod->InitializeAsClientEntity(nullptr, 0);
	pod->m_bEnterAnimOn = true;
	player->m_hVehicle = pod->GetRefEHandle();
	EXPECT_TRUE(vehicleHud->ShouldDraw());
	// The handle is cleared before the entities are released, so the player is in no vehicle when
	// they go.
	player->m_hVehicle.Term();
	pod->Release();
	vehicle->Release();
}

// ---- bucket walks ----

TEST_F(WeaponHudTest, BucketWalksTakeTheLowestPositionAndTiesGoToTheLaterWeapon)
{
	// The array order matters here. GetFirstInBucket and GetNextInBucket settle equal positions in
	// favour of the later weapon, c, whereas GetWeaponInBucket returns the earlier one, b.
	// GetFirstInBucket also counts weapons that are visible but not selectable, such as d, and
	// GetNextInBucket does not.
	FakeWeapon* a = new FakeWeapon(1, 3);
	FakeWeapon* b = new FakeWeapon(1, 1);
	FakeWeapon* c = new FakeWeapon(1, 1); // same place as b, later in the array
	FakeWeapon* d = new FakeWeapon(1, 0, false); // not selectable: first, not next
	FakeWeapon* e = new FakeWeapon(2, 0, true, false); // hidden from the selection
	FakeWeapon* f = new FakeWeapon(5, 19);
	Carried carried(player, {a, b, c, d, e, f});

	EXPECT_EQ(selection->GetFirstInBucket(1), d);
	// With d moved from position 0 to 2 the lowest position in bucket 1 is 1, which b and c share.
	d->position = 2;
	EXPECT_EQ(selection->GetFirstInBucket(1), c) << "equal positions: the later weapon";
	EXPECT_EQ(selection->GetFirstInBucket(2), nullptr) << "not visible in the selection";
	struct Row
	{
		// The position is an inclusive lower bound. In bucket 1, asking from 1 gives c at 1;
		// asking from 2 passes over d, which stands at 2 but is not selectable, and gives a at 3;
		// asking from 4 finds nothing.
		int bucket, position;
		C_BaseCombatWeapon* expected;
	} rows[] = {
		{1, 0, c}, {1, 1, c}, {1, 2, a}, {1, 3, a}, {1, 4, nullptr}, {2, 0, nullptr},
		{5, 19, f}, {5, 20, nullptr}, {6, 0, nullptr}, {0, 0, nullptr},
	};
	for (const Row& row : rows)
		EXPECT_EQ(selection->GetNextInBucket(row.bucket, row.position), row.expected)
			<< row.bucket << "/" << row.position;
	// The array order breaks ties, not the entity.
	EXPECT_EQ(selection->GetWeaponInBucket(1, 1), b) << "the first carried weapon of the place";
}

TEST_F(WeaponHudTest, NextAndPreviousFollowBucketThenPositionAndWrap)
{
	FakeWeapon* w10 = new FakeWeapon(1, 0);
	FakeWeapon* w12 = new FakeWeapon(1, 2);
	FakeWeapon* w30 = new FakeWeapon(3, 0);
	FakeWeapon* w30b = new FakeWeapon(3, 0); // an equal key: the earlier one stays
	FakeWeapon* w40 = new FakeWeapon(4, 0, false);
	// The weapons are carried out of order on purpose of the check: the walk has to follow bucket
	// and position, not the array. The array only decides between w30 and w30b, which share a
	// place.
	Carried carried(player, {w12, w30, w10, w30b, w40});
	struct Row
	{
		// Both searches are strict, so a weapon at the given place is not its own neighbour: from
		// 3/0 there is no next one and the previous is w12. The place need not hold a weapon, as
		// 2/5 shows, and -1/-1 and 6/20 lie before the first and after the last.
		int bucket, position;
		C_BaseCombatWeapon* next;
		C_BaseCombatWeapon* previous;
	} rows[] = {
		{-1, -1, w10, nullptr}, {1, 0, w12, nullptr}, {1, 2, w30, w10}, {3, 0, nullptr, w12},
		{6, 20, nullptr, w30}, {2, 5, w30, w12},
	};
	for (const Row& row : rows)
	{
		EXPECT_EQ(selection->FindNextWeapon(row.bucket, row.position), row.next) << row.bucket << "/" << row.position;
		EXPECT_EQ(selection->FindPreviousWeapon(row.bucket, row.position), row.previous)
			<< row.bucket << "/" << row.position;
	}

	// Cycling from the active weapon opens the selection; from the last it wraps to the first.
	carried.SetActive(w30);
	size_t mark = PlayMark();
	Console("invnext");
	EXPECT_TRUE(selection->IsSelectionOpen());
	// The walk starts at the active w30. Nothing has a greater place, since w30b only equals it
	// and w40 cannot be selected, so the search starts over and finds w10.
	EXPECT_EQ(selection->GetSelectedWeapon(), w10);
	EXPECT_EQ(Plays(mark, "moveselect"), 1);
	Console("invprev");
	EXPECT_EQ(selection->GetSelectedWeapon(), w30) << "back over the start wraps to the last";
	Console("invnext");
	EXPECT_EQ(selection->GetSelectedWeapon(), w10);
	Console("invnext");
	EXPECT_EQ(selection->GetSelectedWeapon(), w12);
}

TEST_F(WeaponHudTest, CyclingWithNothingSelectableIsSilent)
{
	FakeWeapon* w = new FakeWeapon(2, 0, false);
	// The weapon in hand is the only one carried and cannot be selected, so neither direction has
	// a candidate, not even after wrapping round.
	Carried carried(player, {w}, w);
	const size_t mark = PlayMark();
	Console("invnext");
	Console("invprev");
	EXPECT_FALSE(selection->IsSelectionOpen());
	EXPECT_EQ(Plays(mark, "moveselect"), 0);
}

// ---- slot commands, keys, attack ----

TEST_F(WeaponHudTest, SlotCommandsWithTheHudMenuOpenAndClosed)
{
	FakeWeapon* p0 = new FakeWeapon(1, 0);
	FakeWeapon* p4 = new FakeWeapon(1, 4);
	// Carried with the higher position first, so that marking p0 on the first press shows the
	// order by position.
	Carried carried(player, {p4, p0});
	auto* menu = Element<CHudMenu>("CHudMenu");
	ASSERT_NE(menu, nullptr);

	struct Row
	{
		// The number in the command is one more than the bucket: "slot2" opens bucket 1. The rows
		// build on each other, because the selection stays open and keeps its mark from one row to
		// the next; that is why the same command marks p0, then p4, then p0 again. "slot8" makes
		// no sound and leaves the mark, yet the idle time still restarts.
		const char* command;
		bool menuOpen;
		bool open;
		C_BaseCombatWeapon* marked;
		int moveSounds;
		bool timeSet;
	} rows[] = {
		{"slot2", false, true, p0, 1, true},
		{"slot2", false, true, p4, 1, true},  // the same bucket steps on
		{"slot2", false, true, p0, 1, true},  // and wraps to its first
		{"slot1", false, true, p0, 1, true},  // an empty bucket: only the sound
		{"slot7", false, true, p0, 1, true},  // bucket 6 holds nothing
		{"slot0", false, true, p0, 1, true},
		{"slot8", false, true, p0, 0, true},  // past the buckets: nothing at all
		{"slot2", true, true, p0, 0, false},  // the menu takes the key
	};
	for (const Row& row : rows)
	{
		menu->m_bMenuDisplayed = menu->m_bMenuTakesInput = row.menuOpen;
		// The clock moves a second on before each command. Otherwise a selection time that was set
		// again could not be told from one left alone.
		SetClock(g_engineGlobals->curtime + 1.0f);
		const float before = selection->m_flSelectionTime;
		const size_t mark = PlayMark();
		Console(row.command);
		EXPECT_EQ(selection->IsSelectionOpen(), row.open) << row.command;
		EXPECT_EQ(selection->GetSelectedWeapon(), row.marked) << row.command;
		EXPECT_EQ(Plays(mark, "moveselect"), row.moveSounds) << row.command;
		if (row.timeSet)
			EXPECT_EQ(selection->m_flSelectionTime, g_engineGlobals->curtime) << row.command;
		else
			EXPECT_EQ(selection->m_flSelectionTime, before) << row.command;
	}
	menu->m_bMenuDisplayed = menu->m_bMenuTakesInput = false;
	// A menu that takes the keys closes the selection.
	menu->m_bMenuDisplayed = menu->m_bMenuTakesInput = true;
	// ShouldDraw does more than answer: it is the call that closes the selection when a menu takes
	// the keys, so it has to come before the check that the selection is closed.
	EXPECT_FALSE(selection->ShouldDraw());
	EXPECT_FALSE(selection->IsSelectionOpen());
	menu->m_bMenuDisplayed = menu->m_bMenuTakesInput = false;
}

TEST_F(WeaponHudTest, FastSwitchAsksForTheWeaponAtOnce)
{
	cvar->FindVar("hud_fastswitch")->SetValueInt(1);
	FakeWeapon* a = new FakeWeapon(1, 0);
	FakeWeapon* b = new FakeWeapon(1, 3);
	FakeWeapon* c = new FakeWeapon(3, 0);
	Carried carried(player, {a, b, c});
	struct Row
	{
		// Buckets are again one below the number in the command. With a at 1/0 in hand "slot2"
		// finds b at 1/3, and with b in hand it wraps to a. "slot4" finds only c, which is already
		// in hand, so nothing is asked for and nothing is denied.
		C_BaseCombatWeapon* active;
		const char* command;
		C_BaseCombatWeapon* asked; // null: none asked for
		int denied;
	} rows[] = {
		{a, "slot2", b, 0},        // the next of the active weapon's bucket
		{b, "slot2", a, 0},        // wraps inside the bucket
		{c, "slot4", nullptr, 0},  // the bucket's only weapon is active
		{a, "slot3", nullptr, 1},  // an empty bucket
		{c, "slot6", nullptr, 1},
	};
	for (const Row& row : rows)
	{
		// A new recorder for each row, so that the list of weapons asked for starts empty.
		RecordingInput recording;
		carried.SetActive(row.active);
		const size_t mark = PlayMark();
		Console(row.command);
		EXPECT_FALSE(selection->IsSelectionOpen()) << row.command;
		if (row.asked)
			EXPECT_EQ(recording.selected, std::vector<C_BaseEntity*>{row.asked}) << row.command;
		else
			EXPECT_TRUE(recording.selected.empty()) << row.command;
		EXPECT_EQ(Plays(mark, "denyselect"), row.denied) << row.command;
	}
	// An empty bucket whose next weapon (past it) is the active one: nothing, not even a denial.
	{
		RecordingInput recording;
		FakeWeapon* only = new FakeWeapon(4, 0);
		// This inner set saves the outer one's handles and gives them back at the end of the
		// block, so the two can be nested.
		Carried alone(player, {only}, only);
		const size_t mark = PlayMark();
		// Called directly with the bucket index, so 3 is the bucket that "slot4" means. It is
		// empty, and the next weapon after it is the one at 4/0, which is already in hand. In the
		// row for "slot3" above, the next weapon was not the active one and a denial was heard.
		selection->FastSwitch(3);
		EXPECT_TRUE(recording.selected.empty());
		EXPECT_EQ(Plays(mark, "denyselect"), 0);
	}
}

TEST_F(WeaponHudTest, TheCancelKeyAndCancelSelect)
{
	FakeWeapon* w = new FakeWeapon(1, 0);
	Carried carried(player, {w});
	// Closed: the key is the engine's, and "cancelselect" runs "escape".
	EXPECT_EQ(selection->KeyInput(1, 27, "cancelselect"), 1);
	size_t mark = CommandMark();
	selection->CancelSelection();
	EXPECT_EQ(CommandsSince(mark), std::vector<std::string>{"escape"});

	struct Row
	{
		// An answer of 0 means the selection took the key and closed; 1 leaves the key to the
		// others. The binding is matched without regard to case, and a key with no binding is let
		// through.
		const char* binding;
		int answer;
		bool stillOpen;
	} rows[] = {{"CancelSelect", 0, false}, {"+attack", 1, true}, {nullptr, 1, true}};
	for (const Row& row : rows)
	{
		Console("slot2");
		ASSERT_TRUE(selection->IsSelectionOpen());
		EXPECT_EQ(selection->KeyInput(0, 27, row.binding), row.answer) << (row.binding ? row.binding : "none");
		EXPECT_EQ(selection->IsSelectionOpen(), row.stillOpen);
		// The client mode asks the selection first.
		if (row.stillOpen)
		{
			// This also closes the selection again, so that "slot2" in the next row opens it from
			// the closed state.
			EXPECT_EQ(g_pClientMode->KeyInput(1, 27, "cancelselect"), 0);
		}
	}
	// Past the selection the weapon in hand may take a key.
	w->keptBinding = "+reload";
	carried.SetActive(w);
	EXPECT_EQ(g_pClientMode->KeyInput(1, 82, "+reload"), 0);
	EXPECT_EQ(g_pClientMode->KeyInput(1, 70, "+use"), 1);
	// The flag belongs to the host that all tests share, so it is set back right after the check.
	ClientTestHost().EngineClient().m_consoleVisible = true;
	EXPECT_EQ(g_pClientMode->KeyInput(1, 82, "+reload"), 1) << "the console on screen takes the key";
	ClientTestHost().EngineClient().m_consoleVisible = false;
	carried.SetActive(nullptr);
	EXPECT_EQ(g_pClientMode->KeyInput(1, 82, "+reload"), 1) << "no weapon in hand";

	// Open: "cancelselect" closes it with its sound and forgets the mark.
	Console("slot2");
	mark = PlayMark();
	// Command and sound marks are taken after the selection is open. Unlike the closed case at the
	// start of the test, no "escape" may be sent now.
	const size_t commands = CommandMark();
	selection->CancelSelection();
	EXPECT_FALSE(selection->IsSelectionOpen());
	EXPECT_EQ(selection->GetSelectedWeapon(), nullptr);
	EXPECT_EQ(Plays(mark, "hudoff"), 1);
	EXPECT_TRUE(CommandsSince(commands).empty());
}

TEST_F(WeaponHudTest, AnAttackConfirmsTheOpenSelectionInsteadOfFiring)
{
	FakeWeapon* w = new FakeWeapon(1, 0);
	FakeWeapon* empty = new FakeWeapon(1, 1);
	Carried carried(player, {w, empty});
	struct Row
	{
		// Off a panel either attack button picks the marked weapon: the key bit is taken away,
		// both attack buttons are cleared in the input and the selection is cancelled. While the
		// player uses a panel screen the secondary attack is left alone, and the primary one only
		// dismisses the selection, without asking for a weapon and clearing only its own button.
		bool onPanel;
		int keys;
		int keysAfter;
		int cleared;
		bool asked;
		const char* command; // the client command run, or null
	} rows[] = {
		{false, BUTTON_ATTACK, 0, BUTTON_ATTACK | BUTTON_ATTACK2, true, "cancelselect\n"},
		{false, BUTTON_ATTACK2, 0, BUTTON_ATTACK | BUTTON_ATTACK2, true, "cancelselect\n"},
		{false, BUTTON_JUMP, BUTTON_JUMP, 0, false, nullptr},
		{true, BUTTON_ATTACK2, BUTTON_ATTACK2, 0, false, nullptr}, // the panel screen keeps it
		{true, BUTTON_ATTACK, 0, BUTTON_ATTACK, false, "cancelselect\n"},
	};
	C_BaseEntity* screen = new C_BaseEntity;
	screen->InitializeAsClientEntity(nullptr, 0);
	for (const Row& row : rows)
	{
		Console("slot2");
		// Each row has to start with the mark on w. The HideSelection at the end of the row before
		// sees to that, because "slot2" with the selection still open would step on to the other
		// weapon.
		ASSERT_EQ(selection->GetSelectedWeapon(), w);
		if (row.onPanel)
			player->SetCurrentPanel(screen->GetRefEHandle());
		else
			player->SetCurrentPanel(CHandleBase());
		RecordingInput recording;
		// ProcessInput reads the pressed buttons from this shared field and removes those it uses,
		// so a button left in it still reaches the rest of the HUD.
		gHUD.m_iKeyBits = row.keys;
		const size_t mark = CommandMark();
		const size_t sounds = PlayMark();
		selection->ProcessInput();
		EXPECT_EQ(gHUD.m_iKeyBits, row.keysAfter) << row.keys << " panel " << row.onPanel;
		EXPECT_EQ(recording.cleared, row.cleared) << row.keys << " panel " << row.onPanel;
		EXPECT_EQ(recording.selected.size(), row.asked ? 1u : 0u) << row.keys << " panel " << row.onPanel;
		EXPECT_EQ(Plays(sounds, "common/select"), row.asked ? 1 : 0);
		const std::vector<std::string> sent = CommandsSince(mark);
		if (row.command)
			EXPECT_EQ(sent, std::vector<std::string>{row.command}) << row.keys;
		else
			EXPECT_TRUE(sent.empty()) << row.keys;
		selection->HideSelection();
	}
	// The player lets go of the panel before the entity behind the handle is released.
	player->SetCurrentPanel(CHandleBase());
	screen->Release();

	// A weapon that cannot be selected is refused and the selection stays open.
	Console("slot2");
	// The weapon is marked while it can still be selected and loses that afterwards, so the
	// refusal has to come from ConfirmSelection itself.
	selection->SetSelectedWeapon(empty);
	empty->selectable = false;
	RecordingInput recording;
	const size_t sounds = PlayMark();
	selection->ConfirmSelection();
	EXPECT_TRUE(recording.selected.empty());
	EXPECT_EQ(Plays(sounds, "denyselect"), 1);
	EXPECT_TRUE(selection->IsSelectionOpen());
}

TEST_F(WeaponHudTest, TheOpenSelectionFadesAfterFiveSecondsAndClosesAfterSixAndAHalf)
{
	FakeWeapon* w = new FakeWeapon(1, 0);
	Carried carried(player, {w});
	SetClock(100.0f);
	Console("slot2");
	ASSERT_TRUE(selection->IsSelectionOpen());
	// Created after the selection was opened; what it recorded until then is dropped by the Clear
	// in each row, so a row sees only what its own OnThink started.
	SequenceLog sequences;
	struct Row
	{
		// Both limits are strict: at exactly 5 seconds nothing happens, and at exactly 6.5 the
		// menu is still fading. Each sequence is started once, on the first think past its limit,
		// so the rows depend on their order: at 6.5 the fade from the 5.01 row is under way and is
		// not started again.
		float idle;
		bool fading, open;
		const char* started; // null: none
	} rows[] = {
		{5.0f, false, true, nullptr},
		{5.01f, true, true, "FadeOutWeaponSelectionMenu"},
		{6.5f, true, true, nullptr},
		{6.51f, false, false, "CloseWeaponSelectionMenu"},
		// Closed, it stays quiet however long nothing happens.
		{8.0f, false, false, nullptr},
		{60.0f, false, false, nullptr},
	};
	for (const Row& row : rows)
	{
		sequences.Clear();
		SetClock(100.0f + row.idle);
		selection->OnThink();
		EXPECT_EQ(selection->m_bFadingOut, row.fading) << row.idle;
		EXPECT_EQ(selection->IsSelectionOpen(), row.open) << row.idle;
		const std::vector<std::string> started = sequences.Started();
		if (row.started)
			EXPECT_EQ(started, std::vector<std::string>{row.started}) << row.idle;
		else
			EXPECT_TRUE(started.empty()) << row.idle;
	}
	// Activity while it fades brings it back.
	SetClock(200.0f);
	Console("slot2");
	// An idle time of 5.5 seconds lies between the two limits, so the menu is fading but still
	// open.
	SetClock(205.5f);
	selection->OnThink();
	ASSERT_TRUE(selection->m_bFadingOut);
	sequences.Clear();
	Console("slot2");
	// The command only renews the selection time. The next think finds the menu fading although it
	// was just used, stops the fade and starts the opening sequence.
	selection->OnThink();
	EXPECT_FALSE(selection->m_bFadingOut);
	EXPECT_EQ(sequences.Started(), std::vector<std::string>{"OpenWeaponSelectionMenu"});
}

// ---- drawing ----

struct DrawnChar
{
	char c;
	int x, y;
};

// The characters the selection drew since the mark (the names and box numbers).
std::vector<DrawnChar> CharsSince(size_t mark, panex::HFont font)
{
	std::vector<DrawnChar> out;
	const auto& log = Surface().DrawLog();
	for (size_t i = mark; i < log.size(); ++i)
	{
		const CGuiDrawCommand& command = log[i];
		if (command.kind != CGuiDrawCommand::kText || command.font != font)
			continue;
		const std::u16string text = Surface().TextOf(command);
		int x = command.x0;
		for (char16_t c : text)
		{
			out.push_back({static_cast<char>(c), x, command.y0});
			// A text command holds only the place of its first character, so the others are worked
			// out by adding up the widths. The result is the same whether a line is drawn as one
			// text or character by character.
			x += Surface().GetCharacterWidth(font, c);
		}
	}
	return out;
}

TEST_F(WeaponHudTest, ATwoLineNameIsCentredLineByLineAndTextScanCutsIt)
{
	FakeWeapon* w = new FakeWeapon(0, 0);
	w->printName = "Long Barrel\nGun";
	Carried carried(player, {w});
	Console("slot1");
	ASSERT_EQ(selection->GetSelectedWeapon(), w);
	selection->m_flTextScan = 1.0f;
	const panex::HFont font = selection->m_hTextFont;
	// The width of one character serves for all of them in the sums below, so the expected places
	// hold for a font in which these characters are equally wide.
	const int charWide = Surface().GetCharacterWidth(font, 'x');
	const int tall = Surface().GetFontTall(font);
	size_t mark = Surface().DrawLog().size();
	selection->Paint();
	std::vector<DrawnChar> drawn = CharsSince(mark, font);
	// "Long Barrel" has 11 characters and "Gun" has 3; the line break itself is not drawn. The
	// second line therefore starts at index 11.
	ASSERT_EQ(drawn.size(), 14u);
	const int boxWide = static_cast<int>(selection->m_flLargeBoxWide);
	// One large box and five small ones with their gaps, centred as a row in the panel. The weapon
	// is in bucket 0, so its large box is the leftmost one and starts where the row does.
	const int total = static_cast<int>((selection->m_flSmallBoxSize + selection->m_flBoxGap) * 5 + boxWide);
	const int boxX = (selection->GetWide() - total) / 2;
	EXPECT_EQ(drawn[0].x, boxX + (boxWide - 11 * charWide) / 2) << "the first line under the box's middle";
	EXPECT_EQ(drawn[0].y, static_cast<int>(selection->m_flTextYPos));
	EXPECT_EQ(drawn[11].c, 'G');
	EXPECT_EQ(drawn[11].x, boxX + (boxWide - 3 * charWide) / 2) << "the second line centred on its own";
	EXPECT_EQ(drawn[11].y, drawn[0].y + static_cast<int>(1.1f * tall));

	selection->m_flTextScan = 0.5f;
	mark = Surface().DrawLog().size();
	selection->Paint();
	drawn = CharsSince(mark, font);
	EXPECT_EQ(drawn.size(), 7u) << "half of the 14 characters";
	// The element is the HUD's own and the fixture does not reset this field.
	selection->m_flTextScan = 1.0f;
}

// ---- icons ----

TEST_F(WeaponHudTest, WeaponIconsFromTheTextureListOrTheFallBacks)
{
	FileWeaponInfo_t& gun = *GetWeaponInfo(FindWeaponInfoHandle("weapon_testgun"));
	// The weapon information is shared by every weapon of this script, so a full copy is kept and
	// put back once the checks on it are done.
	const FileWeaponInfo_t saved = gun;
	// LoadWeaponIcons does nothing for information marked as loaded, so the mark is taken off to
	// make it read the list again.
	gun.m_bHudLoaded = false;
	WeaponHudResource::LoadWeaponIcons(FindWeaponInfoHandle("weapon_testgun"));
	ASSERT_NE(gun.m_pIcons[4], nullptr) << "the crosshair";
	EXPECT_EQ(gun.m_pIcons[6], gun.m_pIcons[4]) << "no zoom: the crosshair";
	// The fallbacks form a chain: slot 7 takes slot 6, and slot 6 has itself taken slot 4, so here
	// all three hold the same crosshair.
	EXPECT_EQ(gun.m_pIcons[7], gun.m_pIcons[6]) << "no zoomed autoaim: the zoomed crosshair";
	EXPECT_NE(gun.m_pIcons[5], nullptr) << "the autoaim";
	EXPECT_STREQ(static_cast<const CHudTexture*>(gun.m_pIcons[1])->szShortName, "weapon");
	EXPECT_STREQ(static_cast<const CHudTexture*>(gun.m_pIcons[0])->szShortName, "weapon_s");
	EXPECT_STREQ(static_cast<const CHudTexture*>(gun.m_pIcons[2])->szShortName, "ammo");
	EXPECT_EQ(gun.m_pIcons[3], nullptr) << "no ammo2 in the list";

	// Loaded once: a second call changes nothing.
	gun.m_pIcons[4] = nullptr;
	// The cleared slot stays null, which shows that the call returned without reading the list
	// again.
	WeaponHudResource::LoadWeaponIcons(FindWeaponInfoHandle("weapon_testgun"));
	EXPECT_EQ(gun.m_pIcons[4], nullptr);

	// Without the pickup history a weapon's own weapon and ammunition icons are not made.
	auto* history = Element<CHudHistoryResource>("CHudHistoryResource");
	ASSERT_NE(history, nullptr);
	// The element is only taken out of the HUD's list and is added again straight after the load,
	// before anything is checked, so a failure cannot leave the other tests without it.
	gHUD.RemoveHudElement(history);
	gun.m_bHudLoaded = false;
	// Emptied first, so that an icon left over from the earlier load is not taken for one made
	// now.
	for (const void*& icon : gun.m_pIcons)
		icon = nullptr;
	WeaponHudResource::LoadWeaponIcons(FindWeaponInfoHandle("weapon_testgun"));
	gHUD.AddHudElement(history);
	EXPECT_NE(gun.m_pIcons[4], nullptr);
	for (int i : {0, 1, 2, 3})
		EXPECT_EQ(gun.m_pIcons[i], nullptr) << i;
	gun = saved;

	// A weapon without a texture list shows the HUD's own icons.
	const WeaponInfoHandle bare = FindOrCreateWeaponInfo("weapon_test_nolist");
	ASSERT_TRUE(ReadWeaponDataFromText("weapon_test_nolist", "WeaponData { bucket 1 }", GetWeaponInfo(bare)));
	WeaponHudResource::LoadWeaponIcons(bare);
	const FileWeaponInfo_t& info = *GetWeaponInfo(bare);
	// Both weapon slots fall back to the same icon and the ammunition slot to another. The
	// crosshair slot has no fallback and stays null.
	EXPECT_EQ(info.m_pIcons[0], gHUD.GetIcon("selection"));
	EXPECT_EQ(info.m_pIcons[1], gHUD.GetIcon("selection"));
	EXPECT_EQ(info.m_pIcons[2], gHUD.GetIcon("bucket1"));
	EXPECT_NE(info.m_pIcons[0], nullptr);
	EXPECT_EQ(info.m_pIcons[4], nullptr);
}

// ---- ammunition ----

class AmmoTest : public WeaponHudTest
{
protected:
	void SetUp() override
	{
		WeaponHudTest::SetUp();
		ammo = Element<CHudAmmo>("CHudAmmo");
		secondary = Element<CHudSecondaryAmmo>("CHudSecondaryAmmo");
		ASSERT_NE(ammo, nullptr);
		ASSERT_NE(secondary, nullptr);
		gun = new FakeWeapon(2, 1);
		type = gun->GetPrimaryAmmoType();
		ASSERT_GE(type, 0);
		// The player's reserve of this type is saved because the tests overwrite it. The type must
		// be valid before it is used as an index, hence the assertion above.
		m_savedAmmo = player->m_iAmmo[type];
		// Created after the last assertion of SetUp, so a non-null carried also tells TearDown
		// that type and the saved reserve are valid.
		carried.reset(new Carried(player, {gun}, gun));
		gun->SetOwner(player);
		// The gun needs its owner, since a reload takes its rounds from this player's reserve.
		gun->m_hOwner = player->GetRefEHandle();
	}
	void TearDown() override
	{
		if (carried)
		{
			player->m_iAmmo[type] = m_savedAmmo;
			carried.reset();
		}
		WeaponHudTest::TearDown();
	}
	CHudAmmo* ammo = nullptr;
	CHudSecondaryAmmo* secondary = nullptr;
	FakeWeapon* gun = nullptr;
	int type = -1;
	std::unique_ptr<Carried> carried;

private:
	int m_savedAmmo = 0;
};

TEST_F(AmmoTest, ClipAndReserveThroughFireAndReload)
{
	ammo->Reset();
	SequenceLog sequences;
	struct Row
	{
		// Each row is compared with the one before it. A fall to 0 starts the empty sequence in
		// place of the decreased one, and a number that stays the same starts nothing. On the
		// reload the clip goes from 0 to 30 and the reserve from 60 to 30, so both numbers start a
		// sequence, the clip's first.
		const char* what;
		int clip, reserve;
		std::vector<std::string> started;
		int shown, shown2;
	} rows[] = {
		{"a shot", 29, 60, {"AmmoDecreased"}, 29, 60},
		{"the last shot", 0, 60, {"AmmoEmpty"}, 0, 60},
		{"the reload", 30, 30, {"AmmoIncreased", "Ammo2Decreased"}, 30, 30},
		{"nothing", 30, 30, {}, 30, 30},
		{"a box picked up", 30, 90, {"Ammo2Increased"}, 30, 90},
		{"the reserve spent", 30, 0, {"Ammo2Empty"}, 30, 0},
	};
	gun->m_iClip1 = 30;
	player->m_iAmmo[type] = 60;
	// This first think gives the display 30 and 60 to compare the first row with. What it starts
	// is dropped by the Clear in the loop.
	ammo->OnThink();
	for (const Row& row : rows)
	{
		sequences.Clear();
		gun->m_iClip1 = row.clip;
		player->m_iAmmo[type] = row.reserve;
		ammo->OnThink();
		EXPECT_EQ(sequences.Started(), row.started) << row.what;
		EXPECT_EQ(ammo->m_iNumber, row.shown) << row.what;
		EXPECT_EQ(ammo->m_iSecondNumber, row.shown2) << row.what;
	}
}

TEST_F(AmmoTest, APredictedShotAndReloadOfTheGun)
{
	ammo->Reset();
	gun->m_iClip1 = 1;
	player->m_iAmmo[type] = 45;
	ammo->OnThink();
	SequenceLog sequences;
	SetClock(50.0f);
	// The next attack time lies before the clock's 50, so the gun may fire at once. Its one round
	// goes and the clip is empty.
	gun->m_flNextPrimaryAttack = 0.0f;
	gun->PrimaryAttack();
	ASSERT_EQ(gun->m_iClip1, 0);
	ammo->OnThink();
	EXPECT_EQ(sequences.Started(), std::vector<std::string>{"AmmoEmpty"});
	EXPECT_EQ(ammo->m_iSecondNumber, 45) << "the reserve stays";
	sequences.Clear();
	gun->FinishReload();
	ammo->OnThink();
	EXPECT_EQ(sequences.Started(), (std::vector<std::string>{"AmmoIncreased", "Ammo2Decreased"}));
	EXPECT_EQ(ammo->m_iNumber, 30);
	// The clip of 30 is filled from the reserve: 45 - 30 = 15.
	EXPECT_EQ(ammo->m_iSecondNumber, 15);
}

TEST_F(AmmoTest, NewWeaponsVehiclesAndUnlimitedAmmunition)
{
	ammo->Reset();
	SequenceLog sequences;
	// Two weapons with equal clips: switching still says the weapon changed.
	FakeWeapon* other = new FakeWeapon(2, 2);
	carried->Add(other);
	Carried& both = *carried;
	// Both weapons use the same ammunition type, so with equal clips neither number changes on the
	// switch, and only the sequences about the weapon itself are left to be started.
	gun->m_iClip1 = other->m_iClip1 = 12;
	ammo->OnThink();
	sequences.Clear();
	both.SetActive(other);
	ammo->OnThink();
	EXPECT_EQ(sequences.Started(), (std::vector<std::string>{"WeaponUsesClips", "WeaponChanged"}));

	// A weapon without a clip shows its carried count and 0.
	const WeaponInfoHandle noclip = FindOrCreateWeaponInfo("weapon_test_hud_noclip");
	ASSERT_TRUE(ReadWeaponDataFromText("weapon_test_hud_noclip",
									   "WeaponData { clip_size -1 default_clip 12 primary_ammo SMG1 }",
									   GetWeaponInfo(noclip)));
	other->m_hWeaponInfo = noclip;
	other->m_iClip1 = -1;
	player->m_iAmmo[type] = 17;
	// Back to the gun for one think, so the display holds a clip of 12 and a reserve of 17 when
	// the weapon without a clip comes up.
	both.SetActive(gun);
	ammo->OnThink();
	sequences.Clear();
	both.SetActive(other);
	ammo->OnThink();
	// The first number goes from 12, the gun's clip, to 17, the carried count, which reads as an
	// increase. The second goes from 17 to 0, which reads as empty. Then come the change to a
	// weapon without clips and the change of weapon.
	EXPECT_EQ(sequences.Started(), (std::vector<std::string>{"AmmoIncreased", "Ammo2Empty", "WeaponDoesNotUseClips",
															 "WeaponChanged"}));
	EXPECT_EQ(ammo->m_iNumber, 17);
	EXPECT_EQ(ammo->m_iSecondNumber, 0);
	EXPECT_FALSE(ammo->m_bShowSecondNumber);
	other->m_hWeaponInfo = gun->m_hWeaponInfo;

	// In a vehicle: the vehicle's ammunition; the secondary display hides.
	TestVehicle* vehicle = new TestVehicle;
	// From here on the numbers come from the vehicle, although a weapon is still in the player's
	// hands.
	player->m_hVehicle = vehicle->GetRefEHandle();
	sequences.Clear();
	ammo->OnThink();
	secondary->OnThink();
	EXPECT_EQ(ammo->m_iNumber, 5);
	EXPECT_EQ(ammo->m_iSecondNumber, 40);
	EXPECT_TRUE(ammo->IsPaintBackgroundEnabled());
	EXPECT_FALSE(secondary->IsPaintBackgroundEnabled());
	EXPECT_EQ(sequences.Started().back(), "WeaponChanged");
	vehicle->ammoType = -1;
	ammo->OnThink();
	EXPECT_FALSE(ammo->IsPaintBackgroundEnabled()) << "a vehicle without ammunition";
	player->m_hVehicle.Term();
	vehicle->Release();
	ammo->OnThink();
	EXPECT_TRUE(ammo->IsPaintBackgroundEnabled());
}

TEST_F(AmmoTest, UnlimitedAmmunitionCountsAs999)
{
	// A type of unlimited carry, added to this program's table once.
	int unlimited = GetAmmoDef()->Index("HudTestUnlimited");
	// The ammunition table outlives the test, so a repeated run in the same program finds the type
	// and does not add it twice.
	if (unlimited < 0)
	{
		GetAmmoDef()->AddAmmoTypeByValue("HudTestUnlimited", 0, 0, 1, 1, AMMO_UNLIMITED_CARRY, 0.0f, 0);
		unlimited = GetAmmoDef()->Index("HudTestUnlimited");
	}
	ASSERT_GE(unlimited, 0);
	gun->m_iPrimaryAmmoType = unlimited;
	gun->m_iClip1 = 3;
	// Reset reads the current weapon by itself, so the numbers can be checked without a think. The
	// reserve of the unlimited type is never set here; 999 is shown in its place.
	ammo->Reset();
	EXPECT_EQ(ammo->m_iNumber, 3);
	EXPECT_EQ(ammo->m_iSecondNumber, 999);
}

// ---- pickup history ----

class HistoryTest : public WeaponHudTest
{
protected:
	void SetUp() override
	{
		WeaponHudTest::SetUp();
		history = Element<CHudHistoryResource>("CHudHistoryResource");
		ASSERT_NE(history, nullptr);
		history->Reset();
		// After a Reset the element drops pickups until its next paint. The tests add entries
		// without painting first, so the flag has to be cleared after every Reset, here and in the
		// tests.
		history->m_bSkipNextPaint = false;
		// Height and gap decide how many rows fit, and some tests change them, so both are saved
		// for TearDown.
		m_tall = history->GetTall();
		m_gap = history->m_flHistoryGap;
		SetClock(300.0f);
	}
	void TearDown() override
	{
		if (history)
		{
			history->SetSize(history->GetWide(), m_tall);
			history->m_flHistoryGap = m_gap;
			history->Reset();
		}
		WeaponHudTest::TearDown();
	}
	CHudHistoryResource* history = nullptr;

private:
	int m_tall = 0;
	float m_gap = 0;
};

void Denied(CHudHistoryResource* history, int ammoIndex)
{
	uint8_t bytes[4];
	CBitBufferWriter writer(bytes, sizeof(bytes));
	// The message is just the ammunition type as a 16-bit number. It is handed straight to the
	// element's handler and does not go through the message dispatch.
	writer.WriteShort(ammoIndex);
	CBitBufferReader reader(bytes, sizeof(bytes));
	history->MsgFunc_AmmoDenied(reader);
}

TEST_F(HistoryTest, WeaponsOnceRefusalsAndTheirSlots)
{
	FakeWeapon* w = new FakeWeapon(1, 0);
	FakeWeapon* v = new FakeWeapon(1, 1);
	// Two different indices, because the history would otherwise take the two weapons for the same
	// one.
	w->SetIndex(1502);
	v->SetIndex(1503);
	Carried carried(player, {w, v});
	// Ammunition whose type index happens to equal the weapon's entity index is no weapon.
	history->AddAmmoToHistory(1502, 7);
	history->AddWeaponToHistory(w);
	history->AddWeaponToHistory(w);
	// One slot for the ammunition with id 1502 and one for the weapon with index 1502. Equal ids
	// only count as the same entry when the kind is the same too.
	ASSERT_EQ(history->m_iCurrentSlot, 2) << "the same weapon entity is listed once";
	history->Reset();
	history->m_bSkipNextPaint = false;
	history->AddWeaponToHistory(w);
	history->AddWeaponToHistory(v);
	ASSERT_EQ(history->m_iCurrentSlot, 2);

	// A refusal, then a second refusal of the type restarts only its shorter timer.
	Denied(history, 3);
	ASSERT_EQ(history->m_PickupHistory.size(), 3u);
	EXPECT_EQ(history->m_PickupHistory[2].type, CHudHistoryResource::HISTSLOT_AMMODENIED);
	// A refusal is shown for 2.5 seconds from the clock's 300. The second one at 301 moves the end
	// to 303.5 and takes no new slot.
	EXPECT_FLOAT_EQ(history->m_PickupHistory[2].DisplayTime, 302.5f);
	SetClock(301.0f);
	Denied(history, 3);
	EXPECT_EQ(history->m_iCurrentSlot, 3);
	EXPECT_FLOAT_EQ(history->m_PickupHistory[2].DisplayTime, 303.5f);

	// Ammunition of the refused type takes the note's slot.
	history->AddAmmoToHistory(3, 20);
	EXPECT_EQ(history->m_PickupHistory.size(), 3u);
	EXPECT_EQ(history->m_PickupHistory[2].type, CHudHistoryResource::HISTSLOT_AMMO);
	EXPECT_EQ(history->m_PickupHistory[2].iCount, 20);
	// A pickup is shown for 5 seconds: 301 + 5 = 306. It takes over the refusal's slot, so the
	// list still has three entries.
	EXPECT_FLOAT_EQ(history->m_PickupHistory[2].DisplayTime, 306.0f);
	// A refusal while that ammunition shows is dropped; an amount of 0 is nothing.
	Denied(history, 3);
	history->AddAmmoToHistory(4, 0);
	EXPECT_EQ(history->m_iCurrentSlot, 3);
}

TEST_F(HistoryTest, TheListWrapsToTheBottomRowWhenThePanelIsFull)
{
	history->SetSize(history->GetWide(), 100);
	history->m_flHistoryGap = 42;
	// With a gap of 42 the slots 0, 1 and 2 lie 0, 42 and 84 up the panel, within its height of
	// 100. A fourth would lie at 126, so that entry goes to slot 0 and replaces the oldest one.
	const int slots[] = {0, 1, 2, 0};
	for (int i = 0; i < 4; ++i)
	{
		history->AddAmmoToHistory(i + 1, 5);
		// m_iCurrentSlot is the slot for the next entry, so the one just used is one less.
		EXPECT_EQ(history->m_iCurrentSlot - 1, slots[i]) << "entry " << i;
		EXPECT_EQ(history->m_PickupHistory[slots[i]].iId, i + 1) << "entry " << i;
	}
}

TEST_F(HistoryTest, EntriesFadeAndGoOnTheHostClock)
{
	FakeWeapon* w = new FakeWeapon(2, 1);
	Carried carried(player, {w});
	w->m_hOwner = player->GetRefEHandle();
	const int type = w->GetPrimaryAmmoType();
	history->AddAmmoToHistory(type, 25);
	struct Row
	{
		// The opacity is 80 for each second left of the five, cut off at 255. At an age of 1.75
		// that is 3.25 * 80 = 260, shown as 255; at 1.9 it is 3.1 * 80 = 248, and at 4.0 it is 80.
		// At 5.0 no time is left and the entry is removed.
		float age;
		int alpha; // -1: gone
	} rows[] = {{0.0f, 255}, {1.75f, 255}, {1.9f, 248}, {2.0f, 240}, {4.0f, 80}, {5.0f, -1}};
	for (const Row& row : rows)
	{
		SetClock(300.0f + row.age);
		const size_t mark = Surface().DrawLog().size();
		history->Paint();
		const auto& log = Surface().DrawLog();
		// Stays -1 when the paint draws no text, which is how a row recognises that the entry is
		// gone.
		int alpha = -1;
		for (size_t i = mark; i < log.size(); ++i)
			if (log[i].kind == CGuiDrawCommand::kText)
				alpha = log[i].color.a();
		EXPECT_EQ(alpha, row.alpha) << row.age;
	}
	EXPECT_EQ(history->m_iCurrentSlot, 0) << "the empty list starts again at the bottom";
}

TEST_F(HistoryTest, TheFullNoteStandsWhereTheAmountStands)
{
	FakeWeapon* w = new FakeWeapon(2, 1);
	Carried carried(player, {w});
	const int type = w->GetPrimaryAmmoType();
	// With fonts of equal height, centring by the wrong one would give the same place and the
	// comparison below would prove nothing.
	ASSERT_NE(Surface().GetFontTall(history->m_hTextFont), Surface().GetFontTall(history->m_hNumberFont))
		<< "the two fonts must differ in height for this to tell";
	struct Drawn
	{
		int iconY = -1, textX = -1, textY = -1;
		panex::HFont font = panex::kInvalidFont;
	};
	auto paint = [this]
	{
		const size_t mark = Surface().DrawLog().size();
		history->Paint();
		Drawn drawn;
		const auto& log = Surface().DrawLog();
		// Only the first icon and the first text after the mark are kept; they belong to the one
		// entry in the list.
		for (size_t i = mark; i < log.size(); ++i)
			if (log[i].kind == CGuiDrawCommand::kTexturedRect && drawn.iconY < 0)
				drawn.iconY = log[i].y0;
			else if (log[i].kind == CGuiDrawCommand::kText && drawn.textY < 0)
			{
				drawn.textX = log[i].x0;
				drawn.textY = log[i].y0;
				drawn.font = log[i].font;
			}
		return drawn;
	};
	// The same bottom row, once with an amount and once with the refusal of that type.
	history->AddAmmoToHistory(type, 25);
	const Drawn amount = paint();
	history->Reset();
	history->m_bSkipNextPaint = false;
	Denied(history, type);
	const Drawn full = paint();
	// Both paints must have drawn a text at all, or two places of -1 would compare as equal.
	ASSERT_GE(amount.textY, 0);
	ASSERT_GE(full.textY, 0);
	EXPECT_EQ(amount.font, history->m_hNumberFont);
	EXPECT_EQ(full.font, history->m_hTextFont);
	EXPECT_EQ(full.iconY, amount.iconY);
	EXPECT_EQ(full.textX, amount.textX);
	EXPECT_EQ(full.textY, amount.textY) << "the note is centred by the number font, not its own";

	// A scaled gap and inset that are not whole: each place is worked out whole and then cut.
	history->Reset();
	history->m_bSkipNextPaint = false;
	history->m_flHistoryGap = 12.8f;
	// The fixture restores the gap but not the inset, so the test keeps the inset itself and puts
	// it back before the first assertion that could end the test.
	const float inset = history->m_flIconInset;
	history->m_flIconInset = 28.6f;
	history->AddAmmoToHistory(type, 25);
	history->AddAmmoToHistory(type, 5);
	const size_t mark = Surface().DrawLog().size();
	history->Paint();
	history->m_flIconInset = inset;
	// These point into the surface's own log, so nothing more may be drawn while they are in use.
	std::vector<const CGuiDrawCommand*> icons;
	for (size_t i = mark; i < Surface().DrawLog().size(); ++i)
		if (Surface().DrawLog()[i].kind == CGuiDrawCommand::kTexturedRect)
			icons.push_back(&Surface().DrawLog()[i]);
	ASSERT_EQ(icons.size(), 2u);
	const int wide = history->GetWide(), tall = history->GetTall();
	const int iconWide = icons[1]->x1 - icons[1]->x0;
	// Painted outside the host's frame, the places are the panel's own.
	EXPECT_EQ(icons[1]->y0, static_cast<int>(tall - 2 * 12.8f)) << "the second row";
	EXPECT_EQ(icons[1]->x0, static_cast<int>(wide - iconWide - 28.6f));
}

TEST_F(HistoryTest, ARemovedWeaponStopsTheLaterRowsAndAResetDropsTheSpawnPickups)
{
	FakeWeapon* w = new FakeWeapon(1, 0);
	FakeWeapon* gone = new FakeWeapon(1, 1);
	w->SetIndex(1500);
	gone->SetIndex(1501);
	// The other weapon is not in the player's hands, so this object does not own it and the test
	// releases it itself below.
	Carried carried(player, {w});
	history->AddWeaponToHistory(gone);
	history->AddWeaponToHistory(w);
	auto drawnRows = [this]
	{
		const size_t mark = Surface().DrawLog().size();
		history->Paint();
		int rows = 0;
		for (size_t i = mark; i < Surface().DrawLog().size(); ++i)
			rows += Surface().DrawLog()[i].kind == CGuiDrawCommand::kTexturedRect;
		return rows;
	};
	EXPECT_EQ(drawnRows(), 2);
	gone->Release();
	// The removed weapon was reported first and has the bottom row. The paint stops there, so the
	// second weapon, which still exists, is missing from this one frame as well.
	EXPECT_EQ(drawnRows(), 0) << "the first row's weapon is gone: that frame draws nothing after it";

	// A reset drops what is reported until the next paint, which draws nothing.
	history->Reset();
	history->AddAmmoToHistory(2, 30);
	history->AddWeaponToHistory(w);
	EXPECT_EQ(history->m_iCurrentSlot, 0);
	// The skipped paint is also what ends the skipping: the same ammunition that was dropped
	// before it is accepted after it.
	EXPECT_EQ(drawnRows(), 0);
	history->AddAmmoToHistory(2, 30);
	EXPECT_EQ(history->m_iCurrentSlot, 1);
}

// ---- quick info and zoom ----

TEST_F(WeaponHudTest, QuickInfoWarningsAndTheirSounds)
{
	auto* info = Element<CHUDQuickInfo>("CHUDQuickInfo");
	ASSERT_NE(info, nullptr);
	info->VidInit();
	ASSERT_NE(info->m_icon_c, nullptr);
	FakeWeapon* w = new FakeWeapon(2, 1);
	Carried carried(player, {w}, w);
	w->m_iClip1 = 30;
	player->m_iHealth = 30;
	// A first paint at a health of 30, above the limit, so that the first row is seen as a fall
	// into the warning.
	info->Paint();
	struct Row
	{
		// The limit is 25, itself included. The sound comes only on entering the warning, so 10
		// after 25 is silent, 26 ends the warning, and 20 sounds again. The rows depend on their
		// order.
		int health;
		bool warning;
		int sounds;
	} health[] = {{25, true, 1}, {10, true, 0}, {26, false, 0}, {20, true, 1}};
	for (const Row& row : health)
	{
		player->m_iHealth = row.health;
		const size_t mark = PlayMark();
		info->Paint();
		EXPECT_EQ(info->m_bHealthWarning, row.warning) << row.health;
		EXPECT_EQ(Plays(mark, "warning"), row.sounds) << row.health;
	}
	struct AmmoRow
	{
		// 8 of 30 is about 0.27 and 7 of 30 about 0.23, so the first two rows stand on either side
		// of a quarter. A clip size of 1 or less never warns, not even when the clip is empty.
		int clip, clipSize;
		bool low;
	} ammo[] = {{8, 30, false}, {7, 30, true}, {0, 30, true}, {0, 1, false}, {1, 1, false}, {0, 0, false},
				{3, -1, false}};
	for (const AmmoRow& row : ammo)
		EXPECT_EQ(CHUDQuickInfo::IsAmmoLow(row.clip, row.clipSize), row.low) << row.clip << "/" << row.clipSize;
	EXPECT_FLOAT_EQ(CHUDQuickInfo::AmmoGaugeEmptyFraction(0, 0), 0.0f) << "no clip size: a full gauge";
	EXPECT_FLOAT_EQ(CHUDQuickInfo::AmmoGaugeEmptyFraction(-1, -1), 0.0f);
	EXPECT_FLOAT_EQ(CHUDQuickInfo::AmmoGaugeEmptyFraction(15, 30), 0.5f);

	// The gun's clip of 30 warns at 7, once.
	w->m_iClip1 = 8;
	// A paint with 8 rounds settles the state without a warning before the mark is taken. The
	// health warning from the last row already had its sound, so the one counted below belongs to
	// the ammunition.
	info->Paint();
	EXPECT_FALSE(info->m_bAmmoWarning);
	size_t mark = PlayMark();
	w->m_iClip1 = 7;
	info->Paint();
	w->m_iClip1 = 6;
	info->Paint();
	EXPECT_TRUE(info->m_bAmmoWarning);
	EXPECT_EQ(Plays(mark, "warning"), 1);
}

TEST_F(WeaponHudTest, QuickInfoDimsFadesForTheZoomAndComesBack)
{
	auto* info = Element<CHUDQuickInfo>("CHUDQuickInfo");
	ASSERT_NE(info, nullptr);
	panex::AnimationController* animations = HudAnimationController();
	ASSERT_NE(animations, nullptr);
	FakeWeapon* w = new FakeWeapon(2, 1);
	Carried carried(player, {w}, w);
	info->VidInit();
	SetClock(400.0f);
	// The last event, the game clock and the animations' clock all start at 400 with full opacity,
	// so the idle time and the fades below can be reckoned from one point.
	info->m_flLastEventTime = 400.0f;
	info->SetAlpha(255);
	animations->Advance(400.0f);

	auto alphaAt = [&](float time)
	{
		// Advances the animations alone, without a think, so reading a value half way through a
		// fade cannot start another one.
		animations->Advance(time);
		return info->GetAlpha();
	};
	// The game clock and the animations' clock move together, as in a frame.
	auto think = [&](float time)
	{
		SetClock(time);
		animations->Advance(time);
		info->OnThink();
	};
	think(401.0f);
	EXPECT_FALSE(info->m_bDimmed) << "exactly one second is not idle yet";
	think(401.1f);
	EXPECT_TRUE(info->m_bDimmed);
	// The fade runs from 255 to 64 over two seconds from 401.1, so half way at 402.1 the value is
	// about 159. It ends at 403.1, before the next reading.
	EXPECT_NEAR(alphaAt(402.1f), (255 + 64) / 2, 2) << "half way down over 2 s";
	EXPECT_EQ(alphaAt(403.2f), 64);

	// A change brings it back to 255 over half a second.
	player->m_iHealth -= 1;
	SetClock(403.3f);
	// The paint is what notices the changed health and renews the time of the last event; the
	// think after it then starts the way back. Half of the half second later, at 403.55, the
	// opacity is again about 159.
	info->Paint();
	think(403.3f);
	EXPECT_FALSE(info->m_bDimmed);
	EXPECT_NEAR(alphaAt(403.55f), (64 + 255) / 2, 2);
	EXPECT_EQ(alphaAt(403.9f), 255);

	// Zooming fades it to 0 over a quarter of a second.
	player->m_KR2Local.m_bZooming = 1;
	think(404.0f);
	EXPECT_TRUE(info->m_bFadedOut);
	// Half of the quarter second, so half of 255.
	EXPECT_NEAR(alphaAt(404.125f), 128, 2);
	EXPECT_EQ(alphaAt(404.3f), 0);
	player->m_KR2Local.m_bZooming = 0;
	think(405.0f);
	EXPECT_FALSE(info->m_bFadedOut);
	EXPECT_NEAR(alphaAt(405.25f), 128, 2) << "back over half a second";
	EXPECT_EQ(alphaAt(405.6f), 255);
}

// The zoom's circles (radius of the first, as drawn) and its dashes since the mark.
struct ZoomDrawn
{
	int circles = 0;
	int firstRadius = -1;
	int alpha = -1;
	std::vector<int> dashXs;
};

ZoomDrawn ZoomDrawnSince(size_t mark, int centreX)
{
	ZoomDrawn out;
	const auto& log = Surface().DrawLog();
	for (size_t i = mark; i < log.size(); ++i)
	{
		const CGuiDrawCommand& command = log[i];
		if (command.kind == CGuiDrawCommand::kPolyLine)
		{
			// The first number stored for a line is the x of its first point. The distance from
			// the centre is the radius as long as the circle starts at its rightmost point. Only
			// the first circle is measured, while the opacity kept is that of the last one.
			if (out.circles++ == 0)
				out.firstRadius = Surface().Points()[command.dataStart] - centreX;
			out.alpha = command.color.a();
		}
		else if (command.kind == CGuiDrawCommand::kFilledRect)
		{
			out.dashXs.push_back(command.x0);
		}
	}
	return out;
}

TEST_F(WeaponHudTest, TheZoomReticleGrowsShrinksAndFades)
{
	auto* zoom = Element<CHudZoom>("CHudZoom");
	ASSERT_NE(zoom, nullptr);
	zoom->Init();
	// Fixed sizes take the place of the layout's, so the radii and dash places below can be given
	// as plain numbers.
	zoom->m_flCircle1Radius = 66;
	zoom->m_flDashGap = 16;
	const int centre = zoom->GetWide() / 2;
	SetClock(500.0f);
	player->m_KR2Local.m_bZooming = 1;
	struct Row
	{
		// The reticle grows from 0 to its full 66 in 0.4 seconds while the opacity rises to 64. On
		// release the opacity drops at once to 16 and runs out over another 0.4 seconds while the
		// radius shrinks only to half: at 501.2 the scale is 0.75, which gives 49.5, and the
		// opacity is 8. After that nothing is drawn.
		float time;
		bool zooming;
		int radius; // -1: nothing drawn
		int alpha;
	} rows[] = {
		{500.0f, true, 0, 0},      {500.2f, true, 33, 32},  {500.4f, true, 66, 64}, {501.0f, true, 66, 64},
		{501.0f, false, 66, 16},   {501.2f, false, 49, 8},  {501.39f, false, 33, 0}, {501.45f, false, -1, -1},
	};
	for (const Row& row : rows)
	{
		SetClock(row.time);
		player->m_KR2Local.m_bZooming = row.zooming;
		const size_t mark = Surface().DrawLog().size();
		zoom->Paint();
		const ZoomDrawn drawn = ZoomDrawnSince(mark, centre);
		if (row.radius < 0)
		{
			EXPECT_EQ(drawn.circles, 0) << row.time;
			continue;
		}
		EXPECT_EQ(drawn.circles, 2) << row.time;
		EXPECT_NEAR(drawn.firstRadius, row.radius, 1) << row.time;
		EXPECT_NEAR(drawn.alpha, row.alpha, 1) << row.time;
	}

	// At scale 0 the first dash sits at the centre and the rest keep a tenth of the gap.
	SetClock(600.0f);
	player->m_KR2Local.m_bZooming = 0;
	// A paint without the zoom comes first, so that the next one sees the zoom begin at 600 and
	// starts from scale 0.
	zoom->Paint();
	player->m_KR2Local.m_bZooming = 1;
	const size_t mark = Surface().DrawLog().size();
	zoom->Paint();
	const ZoomDrawn drawn = ZoomDrawnSince(mark, centre);
	ASSERT_GE(drawn.dashXs.size(), 6u);
	EXPECT_EQ(drawn.dashXs[0], centre);
	// A tenth of the gap of 16 is 1.6, so the second and third dashes stand 4.8 and 6.4 pixels
	// from the centre, cut to whole pixels. The dashes are drawn in pairs, and the even entries
	// are the ones that run to the right; the last of these is at size() - 2.
	EXPECT_EQ(drawn.dashXs[2], static_cast<int>(centre + 3 * 16 * 0.1f));
	EXPECT_EQ(drawn.dashXs[4], static_cast<int>(centre + 4 * 16 * 0.1f));
	EXPECT_LT(drawn.dashXs[drawn.dashXs.size() - 2], zoom->GetWide()) << "the row reaches the screen's edge";
	EXPECT_GE(drawn.dashXs[drawn.dashXs.size() - 2], zoom->GetWide() - 2);

	// A layout with no dash gap still ends the row.
	zoom->m_flDashGap = 0;
	const size_t gapless = Surface().DrawLog().size();
	zoom->Paint();
	// At most two dashes for each pixel of the width and one more pair: the row has to advance
	// even when the gap gives it no distance.
	EXPECT_LE(ZoomDrawnSince(gapless, centre).dashXs.size(), 2u * (zoom->GetWide() + 1));

	// A gap of under a pixel between dashes still runs the row out to the edge.
	zoom->m_flDashGap = 2;
	const size_t narrow = Surface().DrawLog().size();
	// The clock still stands at 600, so the scale is still 0 and the dashes are 2 * 0.1 = 0.2
	// pixels apart.
	zoom->Paint();
	const ZoomDrawn close = ZoomDrawnSince(narrow, centre);
	ASSERT_GE(close.dashXs.size(), 2u);
	EXPECT_GE(close.dashXs[close.dashXs.size() - 2], zoom->GetWide() - 2) << "the row reaches the screen's edge";
	zoom->m_flDashGap = 16;
	player->m_KR2Local.m_bZooming = 0;
}

// The zoom half grown in over the screen: build/bin/shots/zoom_overlay.png.
TEST_F(WeaponHudTest, TheZoomOverlayPicture)
{
	auto* zoom = Element<CHudZoom>("CHudZoom");
	ASSERT_NE(zoom, nullptr);
	zoom->Init();
	SetClock(700.0f);
	player->m_KR2Local.m_bZooming = 1;
	// This paint marks the start of the zoom at 700. Without it the frame at 700.2 would be the
	// first one of the zoom and show the reticle at scale 0, not half way through its 0.4 seconds.
	zoom->Paint();
	SetClock(700.2f);
	g_engineGlobals->curtime = 700.2f;
	// One whole frame at the half-way time: the HUD shows its elements, and every shown one paints.
	gHUD.Think();
	// Think decides which elements are shown, and the frame after it paints only those, so the
	// overlay must be visible by now to be in the picture.
	ASSERT_TRUE(zoom->IsVisible());
	ClientTestHost().Gui().RunFrame();
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	const std::string path = qv::BinaryDir() + "/bin/shots/zoom_overlay.png";
	EXPECT_TRUE(ClientTestHost().Gui().WriteScreenshot(
		path.c_str(), [&materials](CGuiRaster& raster) { HostPaintDraws(raster, materials); }));
	player->m_KR2Local.m_bZooming = 0;
}
} // namespace
