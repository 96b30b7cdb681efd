// The client player's networked data under the host: the tables the server
// sends its own player, the field of view and its blends, the ammunition
// pickups, and the combat character's ammunition and weapon switching.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_host_test_util.h"
#include "client/gameplay/c_prop_vehicle_seats.h"
#include "client/hud/hud.h"
#include "client/hud/hud_history_resource.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/dt_recv.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "shared/entity/datadesc.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/weapon_parse.h"
#include "shared/movement/player_consts.h"

EXTERN_RECV_TABLE(DT_Local);
EXTERN_RECV_TABLE(DT_BasePlayer);
extern ConVar sv_gravity;

namespace
{
const RecvProp* FindProp(const RecvTable& table, const char* name)
{
	for (int i = 0; i < table.m_nProps; ++i)
		if (std::strcmp(table.m_pProps[i].m_pVarName ? table.m_pProps[i].m_pVarName : "", name) == 0)
			return &table.m_pProps[i];
	return nullptr;
}

double default_fov_value()
{
	ConVar* var = cvar ? cvar->FindVar("default_fov") : nullptr;
	return var ? var->GetInt() : -1;
}

// Hands one received integer to the local data's proxy, as a network update does.
void Receive(CPlayerLocalData& local, const char* name, int value)
{
	const RecvProp* prop = FindProp(REFERENCE_RECV_TABLE(DT_Local), name);
	ASSERT_NE(prop, nullptr) << name;
	RecvProxyInput data;
	data.m_pRecvProp = prop;
	data.m_Value.m_Type = DPT_Int;
	data.m_Value.m_Int = value;
	prop->m_ProxyFn(&data, &local, reinterpret_cast<char*>(&local) + prop->m_Offset);
}

void CheckLocalPlayerData()
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("movement_demo");
	ASSERT_TRUE(level.Started());
	HostConsole().ExecuteLine("sv_cheats 1");
	// Crouched under the movement sample's beam.
	host.SetCommandScript("200 cmd setpos 0 600 0\n201-300 forward 320 buttons duck,forward\n", "duck.cmds");
	host.RunTicks(300);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	EXPECT_TRUE(player->IsLocalPlayer());
	EXPECT_EQ(player->entindex(), 1);
	const int defaultFov = std::stoi(host.Clients().Value(1, 1, "localdata.m_Local.m_iDefaultFOV"));
	EXPECT_GT(defaultFov, 0);

	struct Row
	{
		const char* what;
		double client;
		double expected;
	};
	// Built through a function: the values are of every arithmetic type.
	auto row = [](const char* what, double client, double expected) { return Row{what, client, expected}; };
	const Row cases[] = {
		row("health", player->m_iHealth, 100),
		row("move type", player->GetMoveType(), MOVETYPE_WALK),
		row("dead", player->pl.deadflag, 0),
		row("camera zone", player->GetCameraZone(), std::stoi(host.Clients().Value(1, 1, "m_intCameraZone"))),
		row("on ground", (player->GetFlags() & FL_ONGROUND) != 0, 1),
		row("ducking flag", (player->GetFlags() & FL_DUCKING) != 0, 1),
		row("ducked", player->m_Local.m_bDucked, 1),
		row("step size", player->m_Local.m_flStepSize, 18),
		row("auto movement", player->m_Local.m_bAllowAutoMovement, 1),
		row("default fov", player->m_Local.m_iDefaultFOV, defaultFov),
		row("default_fov follows it", default_fov_value(), defaultFov),
		row("no fog far clip", player->m_Local.m_fog.farz, -1),
		row("no 3D sky", player->m_Local.m_skybox3d.area, 255),
		row("water level", player->GetWaterLevel(), 0),
		row("lagged movement", player->m_flLaggedMovementValue, 1),
	};
	for (const auto& c : cases)
		EXPECT_NEAR(c.client, c.expected, 0.01) << c.what;
	EXPECT_EQ(player->GetGroundEntity(), ClientEntityList().GetBaseEntity(0)) << "standing on the world";
	// The eye height arrives in 10 bits over 0..128.
	EXPECT_NEAR(player->GetViewOffset().z, 28.0f, 128.0f / 1023.0f) << "ducked eyes";
}

TEST(ClientPlayerData, TheLocalPlayerHoldsWhatTheServerSendsItsOwnClient)
{
	CheckLocalPlayerData();
	EXPECT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr) << "cleared when the level's player went";
}

TEST(ClientPlayerData, AFieldOfViewChangeBlendsFromTheViewInEffectAndANewDefaultCutsTheBlend)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr) << "no level runs";
	HostConsole().ExecuteLine("default_fov 75");
	CPlayerLocalData local;
	local.m_flFOVRate = 0.5f;
	Receive(local, "m_iFOV", 40);
	EXPECT_EQ(local.m_iFOV, 40);
	EXPECT_EQ(local.m_iFOVStart, 75) << "from the default, not from 0";
	EXPECT_EQ(local.m_flFOVRate, 0.5f);
	Receive(local, "m_iFOV", 60);
	EXPECT_EQ(local.m_iFOVStart, 40) << "from the view asked for before";
	Receive(local, "m_iDefaultFOV", 90);
	EXPECT_EQ(local.m_flFOVRate, 0.0f) << "the next change is immediate";
	local.m_flFOVRate = 0.5f;
	Receive(local, "m_iDefaultFOV", 90);
	EXPECT_EQ(local.m_flFOVRate, 0.5f) << "the same default again changes nothing";
}

TEST(ClientPlayerData, PredictionComparesThePlayersNetworkedFieldsDownToItsRecords)
{
	C_BasePlayer* player = new C_BasePlayer;
	datadesc_t* map = player->GetPredictionDescMap();
	ASSERT_STREQ(map->dataClassName, "C_BasePlayer");
	ASSERT_NE(map->baseMap, nullptr);
	EXPECT_STREQ(map->baseMap->dataClassName, "C_BaseCombatCharacter");
	ASSERT_NE(map->baseMap->baseMap, nullptr);
	EXPECT_STREQ(map->baseMap->baseMap->dataClassName, "C_BaseAnimating") << "its sequence, cycle and parities";
	ASSERT_NE(map->baseMap->baseMap->baseMap, nullptr);
	EXPECT_STREQ(map->baseMap->baseMap->baseMap->dataClassName, "C_BaseEntity");
	const fielddesc_t& local = map->dataDesc[0];
	EXPECT_EQ(local.fieldType, FIELD_EMBEDDED);
	ASSERT_NE(local.td, nullptr);
	int networked = 0, kept = 0;
	for (int i = 0; i < local.td->dataNumFields; ++i)
		(local.td->dataDesc[i].flags & 0x100 ? networked : kept) += 1;
	EXPECT_EQ(networked, 17);
	EXPECT_EQ(kept, 2) << "the step side and the old buttons are only carried";
	// The player's own fields that are only carried include the impulse and the physics time.
	std::map<std::string, bool> fields; // name -> networked
	for (int i = 0; i < map->dataNumFields; ++i)
		if (map->dataDesc[i].fieldName)
			fields[map->dataDesc[i].fieldName] = (map->dataDesc[i].flags & 0x100) != 0;
	for (const char* carried : {"m_nButtons", "m_flWaterJumpTime", "m_nImpulse", "m_flStepSoundTime",
								"m_flSwimSoundTime", "m_vecLadderNormal", "m_flPhysics", "m_szAnimExtension"})
	{
		ASSERT_EQ(fields.count(carried), 1u) << carried;
		EXPECT_FALSE(fields[carried]) << carried;
	}
	const fielddesc_t& ammo = map->baseMap->dataDesc[0];
	EXPECT_STREQ(ammo.fieldName, "m_iAmmo");
	EXPECT_EQ(ammo.fieldSize, 32);
	EXPECT_EQ(map->baseMap->dataDesc[3].fieldSize, 48) << "the carried weapons";
	delete player;
}

// Every update ends with the player's visibility: a render mode the server sends takes it out of
// the leaf system and back, though no setter of the client saw the change.
TEST(ClientPlayerData, EachUpdateRefreshesThePlayersVisibility)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("office1");
	ASSERT_TRUE(level.Started());
	HostConsole().ExecuteLine("sv_cheats 1");
	host.RunTicks(2);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(player->IsInLeafSystem()) << "seen from the game's camera";
	HostConsole().ExecuteLine("cmd ent_fire player addoutput \"rendermode 10\"");
	host.RunTicks(2);
	EXPECT_EQ(player->GetRenderMode(), 10);
	EXPECT_FALSE(player->IsInLeafSystem()) << "drawn in no way";
	HostConsole().ExecuteLine("cmd ent_fire player addoutput \"rendermode 0\"");
	host.RunTicks(2);
	EXPECT_EQ(player->GetRenderMode(), 0);
	EXPECT_TRUE(player->IsInLeafSystem());
	HostConsole().ExecuteLine("sv_cheats 0");
}

TEST(ClientPlayerData, ThePlaceNameIsReceivedWithinItsEighteenBytes)
{
	const RecvProp* prop = FindProp(REFERENCE_RECV_TABLE(DT_BasePlayer), "m_szLastPlaceName");
	ASSERT_NE(prop, nullptr);
	EXPECT_EQ(prop->m_StringBufferSize, 18);
	C_BasePlayer* player = new C_BasePlayer;
	const char* const longName = "The Fourth Floor Copier Room";
	RecvProxyInput data;
	data.m_pRecvProp = prop;
	data.m_Value.m_Type = DPT_String;
	data.m_Value.m_pString = longName;
	prop->m_ProxyFn(&data, player, reinterpret_cast<char*>(player) + prop->m_Offset);
	EXPECT_EQ(std::string(player->m_szLastPlaceName), std::string(longName, 17)) << "cut, and ended";
	delete player;
}

TEST(ClientPlayerData, ReplicatedSettingsKeepTheServersValues)
{
	ClientTestHost();
	// Both libraries declare "sv_gravity"; the server registers first and its default stands
	// for the client's movement too.
	ConVar* registered = cvar->FindVar("sv_gravity");
	ASSERT_NE(registered, nullptr);
	EXPECT_STREQ(registered->DefaultText(), "600");
	EXPECT_EQ(sv_gravity.GetFloat(), 600.0f) << "the client's movement reads the one value";
	ConVar* developer = cvar->FindVar("developer");
	ASSERT_NE(developer, nullptr);
	EXPECT_STREQ(developer->GetHelpText(), "Set developer message level") << "the host's own";
}

TEST(ClientPlayerData, AZoomedViewTurnsTheMouseSlower)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("movement_demo");
	host.RunTicks(2);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	HostConsole().ExecuteLine("sensitivity 3");
	HostConsole().ExecuteLine("zoom_sensitivity_ratio 1");
	const int defaultFov = player->m_Local.m_iDefaultFOV;
	ASSERT_GT(defaultFov, 30);
	struct Case
	{
		int fov;
		float factor;
		float sensitivity;
	};
	const Case cases[] = {
		{0, 0.0f, 0.0f},                                           // the default view leaves the console's
		{30, 0.0f, 30.0f / static_cast<float>(defaultFov) * 3.0f}, // zoomed in
		{2, 0.0f, 5.0f / static_cast<float>(defaultFov) * 3.0f},   // never below the narrowest view
		{30, 0.5f, 1.5f},                                          // the HUD's factor stands for the zoom
	};
	for (const Case& c : cases)
	{
		player->m_Local.m_iFOV = c.fov;
		gHUD.m_flMouseSensitivityFactor = c.factor;
		player->PostDataUpdate(UPDATE_KIND_CHANGED);
		EXPECT_FLOAT_EQ(gHUD.m_flMouseSensitivity, c.sensitivity) << c.fov << " " << c.factor;
	}
	player->m_Local.m_iFOV = 0;
	gHUD.m_flMouseSensitivityFactor = 0.0f;
	player->PostDataUpdate(UPDATE_KIND_CHANGED);
}

TEST(ClientPlayerData, FieldOfViewRatio)
{
	ClientTestHost();
	HostConsole().ExecuteLine("default_fov 75");
	const struct
	{
		int fov, defaultFov;
		float ratio;
	} cases[] = {
		{45, 90, 0.5f}, {90, 90, 1.0f}, {45, 0, 1.0f}, {0, 75, 1.0f}, {0, 150, 0.5f}, {20, -5, 1.0f},
	};
	for (const auto& c : cases)
	{
		C_BasePlayer* player = new C_BasePlayer;
		player->m_Local.m_iFOV = c.fov;
		player->m_Local.m_iDefaultFOV = c.defaultFov;
		EXPECT_EQ(player->GetFOV(), c.fov ? c.fov : 75.0f);
		EXPECT_FLOAT_EQ(player->GetFOVRatio(), c.ratio) << c.fov << " over " << c.defaultFov;
		delete player;
	}
}

TEST(ClientPlayerData, OnlyAmmunitionGainsArePickups)
{
	int32_t before[C_BaseCombatCharacter::MAX_AMMO_TYPES] = {};
	int32_t after[C_BaseCombatCharacter::MAX_AMMO_TYPES] = {};
	before[3] = 10;
	after[3] = 30; // a gain of 20
	before[4] = 50;
	after[4] = 10; // a loss
	after[31] = 1; // the last type
	C_BasePlayer::AmmoPickup pickups[C_BaseCombatCharacter::MAX_AMMO_TYPES];
	ASSERT_EQ(C_BasePlayer::AmmoPickups(before, after, pickups, C_BaseCombatCharacter::MAX_AMMO_TYPES), 2);
	EXPECT_EQ(pickups[0].type, 3);
	EXPECT_EQ(pickups[0].amount, 20);
	EXPECT_EQ(pickups[1].type, 31);
	EXPECT_EQ(pickups[1].amount, 1);
}

// A weapon whose answers a test sets.
class TestWeapon : public C_BaseCombatWeapon
{
public:
	TestWeapon() { InitializeAsClientEntity(nullptr, 0); }
	bool HasAnyAmmo() override { return hasAmmo; }
	bool CanDeploy() override { return canDeploy; }
	bool CanHolster() override { return canHolster; }
	bool Deploy() override
	{
		++deploys;
		return true;
	}
	bool Holster(C_BaseCombatWeapon*) override { return holsters; }
	bool IsWeaponVisible() override { return visible; }

	bool hasAmmo = true, canDeploy = true, canHolster = true, holsters = true, visible = true;
	int deploys = 0;
};

class CombatCharacterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_character = new C_BaseCombatCharacter;
		m_character->InitializeAsClientEntity(nullptr, 0);
		m_pistol = GetAmmoDef()->Index("Pistol");
		m_buckshot = GetAmmoDef()->Index("Buckshot");
		ASSERT_GT(m_pistol, 0);
		ASSERT_GT(m_buckshot, 0);
		HostConsole().ExecuteLine("sk_max_pistol -2"); // unlimited
		HostConsole().ExecuteLine("sk_max_buckshot 30");
	}
	void TearDown() override
	{
		HostConsole().ExecuteLine("sk_max_pistol 0");
		HostConsole().ExecuteLine("sk_max_buckshot 0");
		m_character->Release();
		for (TestWeapon* weapon : m_weapons)
			weapon->Release();
	}
	TestWeapon* Weapon()
	{
		m_weapons.push_back(new TestWeapon);
		return m_weapons.back();
	}
	void Hold(TestWeapon* weapon) { m_character->m_hActiveWeapon = weapon->GetRefEHandle(); }

	C_BaseCombatCharacter* m_character = nullptr;
	std::vector<TestWeapon*> m_weapons;
	int m_pistol = -1, m_buckshot = -1;
};

TEST_F(CombatCharacterTest, AmmunitionCounts)
{
	m_character->SetAmmoCount(3, m_buckshot);
	m_character->SetAmmoCount(7, m_pistol);
	EXPECT_EQ(m_character->GetAmmoCount(m_pistol), C_BaseCombatCharacter::UNLIMITED_AMMO_COUNT);
	EXPECT_EQ(m_character->GetAmmoCount("pistol"), C_BaseCombatCharacter::UNLIMITED_AMMO_COUNT) << "by name";
	m_character->RemoveAmmo(5, m_pistol);
	EXPECT_EQ(m_character->m_iAmmo[m_pistol], 7) << "an unlimited type loses nothing";
	m_character->RemoveAmmo(5, "Buckshot");
	EXPECT_EQ(m_character->GetAmmoCount(m_buckshot), 0) << "never below 0";
	m_character->SetAmmoCount(3, m_buckshot);
	m_character->RemoveAmmo(-2, m_buckshot);
	EXPECT_EQ(m_character->GetAmmoCount(m_buckshot), 3) << "a negative count takes nothing";
	for (int index : {-1, 32, 1000, -7})
	{
		EXPECT_EQ(m_character->GetAmmoCount(index), 0) << index;
		m_character->SetAmmoCount(9, index);
		m_character->RemoveAmmo(1, index);
	}
	EXPECT_EQ(m_character->GetAmmoCount("NoSuchAmmo"), 0);
	m_character->RemoveAllAmmo();
	EXPECT_EQ(m_character->m_iAmmo[m_pistol], 0);
	EXPECT_EQ(m_character->GetAmmoCount(m_buckshot), 0);
}

TEST_F(CombatCharacterTest, WeaponSwitching)
{
	TestWeapon* held = Weapon();
	TestWeapon* next = Weapon();
	Hold(held);
	ASSERT_EQ(m_character->GetActiveWeapon(), held);

	// The weapon in hand and visible: nothing happens.
	EXPECT_FALSE(m_character->Weapon_Switch(held));
	EXPECT_EQ(held->deploys, 0);
	held->visible = false;
	EXPECT_TRUE(m_character->Weapon_Switch(held)) << "an unseen weapon in hand is deployed again";
	EXPECT_EQ(held->deploys, 1);

	// A weapon in hand that will not holster keeps the switch from happening.
	held->holsters = false;
	EXPECT_FALSE(m_character->Weapon_Switch(next));
	EXPECT_EQ(m_character->GetActiveWeapon(), held);
	held->holsters = true;
	held->canHolster = false;
	EXPECT_FALSE(m_character->Weapon_CanSwitchTo(next));
	held->canHolster = true;

	// An empty weapon: only when its type is unlimited or some of it is carried.
	next->hasAmmo = false;
	EXPECT_FALSE(m_character->Weapon_CanSwitchTo(next)) << "no ammunition type at all";
	next->m_iPrimaryAmmoType = m_buckshot;
	EXPECT_FALSE(m_character->Weapon_CanSwitchTo(next)) << "none of it carried";
	next->m_iPrimaryAmmoType = m_pistol;
	EXPECT_TRUE(m_character->Weapon_CanSwitchTo(next)) << "unlimited carry";
	next->canDeploy = false;
	EXPECT_FALSE(m_character->Weapon_CanSwitchTo(next));
	next->canDeploy = true;

	EXPECT_TRUE(m_character->Weapon_Switch(next));
	EXPECT_EQ(m_character->GetActiveWeapon(), next);
	EXPECT_EQ(next->deploys, 1);
	EXPECT_FALSE(m_character->Weapon_Switch(nullptr));
}

TEST_F(CombatCharacterTest, APlayerSeatedWhereItsWeaponsAreNotUsedCannotSwitch)
{
	auto* player = new C_BasePlayer;
	player->InitializeAsClientEntity(nullptr, 0);
	auto* pod = new C_PropVehiclePrisonerPod;
	pod->InitializeAsClientEntity(nullptr, 0);
	TestWeapon* weapon = Weapon();
	EXPECT_TRUE(player->Weapon_CanSwitchTo(weapon)) << "on foot";
	player->m_hVehicle = pod->GetRefEHandle();
	EXPECT_FALSE(player->Weapon_CanSwitchTo(weapon)) << "the pod's rider keeps to the pod";
	EXPECT_FALSE(player->Weapon_Switch(weapon));
	EXPECT_EQ(weapon->deploys, 0);
	player->m_hVehicle.Term();
	EXPECT_TRUE(player->Weapon_Switch(weapon));
	player->Release();
	pod->Release();
}

TEST_F(CombatCharacterTest, OwnsThisTypeFindsTheFirstCarriedWeaponOfThatExactName)
{
	TestWeapon* a = Weapon();
	TestWeapon* b = Weapon();
	a->m_szClassName = "weapon_pistol";
	b->m_szClassName = "weapon_pistol";
	m_character->m_hMyWeapons[5] = b->GetRefEHandle();
	m_character->m_hMyWeapons[9] = a->GetRefEHandle();
	EXPECT_EQ(m_character->Weapon_OwnsThisType("weapon_pistol"), b);
	EXPECT_EQ(m_character->Weapon_OwnsThisType("WEAPON_PISTOL"), nullptr) << "letter case counts";
	EXPECT_EQ(m_character->Weapon_OwnsThisType("weapon_pistol", 1), nullptr) << "another sub-type";
	EXPECT_EQ(m_character->GetWeapon(48), nullptr);
	EXPECT_EQ(m_character->GetWeapon(-1), nullptr);
}
} // namespace

namespace
{
// A weapon with a record of its own, whose flags may say it tells its own ammunition pickups.
class CQuietPickupWeapon : public TestWeapon
{
public:
	explicit CQuietPickupWeapon(const char* recordName) { m_hWeaponInfo = LookupWeaponInfoHandle(recordName); }
	void SetFlags(int flags) { GetWeaponInfoFromHandle(m_hWeaponInfo)->m_iFlags = flags; }
};
} // namespace

TEST(ClientPlayerData, TheAreasReachTheViewAndAWeaponThatTellsItsOwnPickupsKeepsThemOutOfTheHistory)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("movement_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(5);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	uint8_t bits[32] = {};
	host.ClientRender().renderView.GetAreaBits(bits, sizeof(bits));
	EXPECT_EQ(0, std::memcmp(bits, player->m_Local.m_chAreaBits, sizeof(bits))) << "the server's areas, not all";
	int areas = 0;
	for (uint8_t byte : bits)
		areas += __builtin_popcount(byte);
	EXPECT_EQ(areas, 1) << "the one area the player stands in";

	auto* history = dynamic_cast<CHudHistoryResource*>(gHUD.FindElement("CHudHistoryResource"));
	ASSERT_NE(history, nullptr);
	const int pistol = GetAmmoDef()->Index("Pistol");
	ASSERT_GT(pistol, 0);
	// Two weapons of the pistol's rounds: the first one carried decides.
	CQuietPickupWeapon* weapons[2] = {new CQuietPickupWeapon("qv_test_first_pistol"),
									   new CQuietPickupWeapon("qv_test_second_pistol")};
	int slots[2];
	int slot = 0;
	for (int i = 0; i < 2; ++i)
	{
		weapons[i]->m_iPrimaryAmmoType = pistol;
		while (slot < player->WeaponCount() && player->m_hMyWeapons[slot].IsValid())
			++slot;
		ASSERT_LT(slot, player->WeaponCount());
		slots[i] = slot;
		player->m_hMyWeapons[slot] = weapons[i]->GetRefEHandle();
	}
	const int32_t savedAmmo = player->m_iAmmo[pistol];
	const int quiet = ITEM_FLAG_NOAMMOPICKUPS;
	struct
	{
		int first, second;
		bool shown;
	} rows[] = {{0, 0, true}, {quiet, 0, false}, {0, quiet, true}};
	for (const auto& row : rows)
	{
		weapons[0]->SetFlags(row.first);
		weapons[1]->SetFlags(row.second);
		history->m_PickupHistory.clear();
		history->m_iCurrentSlot = 0;
		history->m_bSkipNextPaint = false;
		player->OnPreDataChanged(UPDATE_KIND_CHANGED);
		player->m_iAmmo[pistol] += 5;
		player->OnDataChanged(UPDATE_KIND_CHANGED);
		int shown = 0;
		for (const CHudHistoryResource::HistoryItem& item : history->m_PickupHistory)
			shown += item.type == CHudHistoryResource::HISTSLOT_AMMO && item.iId == pistol;
		EXPECT_EQ(shown, row.shown ? 1 : 0) << "flags " << row.first << " then " << row.second;
	}
	player->m_iAmmo[pistol] = savedAmmo;
	for (int i = 0; i < 2; ++i)
	{
		player->m_hMyWeapons[slots[i]] = CHandleBase();
		weapons[i]->Release();
	}
}


// The first update of the local player starts its eyes where the engine looks and the
// stairs smoothing at its feet; later updates leave both to the view and the commands.
TEST(ClientPlayerData, TheFirstUpdateTakesTheEnginesViewAndTheFeetHeight)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("movement_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(2);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const QAngle eyes = player->EyeAngles();
	const float smoothed = player->m_flOldPlayerZ;
	host.EngineClient().m_viewAngles = QAngle(20, 135, 0);
	player->m_flOldPlayerZ = smoothed - 40.0f;

	player->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_EQ(player->EyeAngles(), eyes);
	EXPECT_EQ(player->m_flOldPlayerZ, smoothed - 40.0f);

	player->PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(player->EyeAngles(), QAngle(20, 135, 0));
	EXPECT_EQ(player->m_flOldPlayerZ, player->GetLocalOrigin().z);
	player->SetEyeAngles(eyes);
}
