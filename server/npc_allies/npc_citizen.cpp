/*
 * Gives a citizen its look, sets it up at spawn and answers events, damage and map inputs about
 * its weapons and roles. Precache runs ChooseModel first, because that settles m_Type, on which
 * both the expression type and the list of models to precache depend. The head index, the head
 * file and the spawn flags are the state these steps share, and the random-head flags are used up
 * by the first choice. Spawn sets squad name, health and train posture before InitializeNPC, and
 * reads squad membership after it. The lookup tables at the top are indexed by the enums in the
 * class.
 */
#include "server/npc_allies/npc_citizen.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/commandline.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/activity_saveops.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/scenes/scenecache.h"
#include "server/weapons/weapon_rpg.h"
#include "shared/animation/activities.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"

// Read when a citizen spawns, so a change affects later spawns and not those already in the level.
ConVar sk_citizen_health("sk_citizen_health", "0");
ConVar npc_citizen_explosive_resist("npc_citizen_explosive_resist", "0");
extern ConVar sk_healthkit;
extern ConVar sk_healthvial;
extern ConVar npc_citizen_auto_player_squad;

namespace
{
constexpr int CLASS_PLAYER_ALLY = 2;
constexpr int CLASS_CITIZEN_PASSIVE = 7;
constexpr int SF_NPC_CHEAP_MODEL = 0x10;
constexpr int CAP_MOVE_GROUND = 0x1;
constexpr int DAMAGE_BLAST = 0x40;
// Burn damage that also carries this bit blackens the body as well as hurting it.
constexpr int DAMAGE_BURN = 0x8;
constexpr int DAMAGE_SCORCHING = 0x10000000;

// Used as printf formats by FolderOf. Only the rebel entry has a %s, so a medic rebel gets
// "Group03m" and a plain one "Group03", while medics of other types look like their fellows. The
// null entry is CT_UNIQUE, whose model is not built from a folder.
const char* const CitizenTypeFolders[CNPC_Citizen::NUM_CITIZEN_TYPES] = {"Group01", "Group01", "Group02",
																		 "Group03%s", nullptr};

// The position in this table is what m_iHead stores, and m_iHead is saved, so reordering would
// give restored citizens a different head number. The first letter of each name also serves as the
// gender in ChooseRandomHead: nine begin with m and six with f.
const char* const CitizenHeads[CNPC_Citizen::NUM_HEADS] = {
	"male_01.mdl",	 "male_02.mdl",	  "female_01.mdl", "male_03.mdl", "female_02.mdl",
	"male_04.mdl",	 "female_03.mdl", "male_05.mdl",   "female_04.mdl", "male_06.mdl",
	"female_06.mdl", "male_07.mdl",	  "female_07.mdl", "male_08.mdl", "male_09.mdl",
};

// Searched from the top, and the first fragment found in the map name wins. Fragments must be
// lower case because the map name is lowered before the search.
const struct
{
	const char* fragment;
	int type;
} MapNameCitizenTypes[] = {
	{"trainstation", 1}, {"canals", 2}, {"town", 2}, {"coast", 2}, {"prison", 1}, {"v48", 3}, {"citadel", 1},
};

// Rows are scared, normal and angry; columns are idle, alert and combat. ExpressionScene subtracts
// one from both of its numbers to index it.
const char* const CitizenExpressionScenes[3][3] = {
	{"scenes/Expressions/citizen_scared_idle_01.vcd", "scenes/Expressions/citizen_scared_alert_01.vcd",
	 "scenes/Expressions/citizen_scared_combat_01.vcd"},
	{"scenes/Expressions/citizen_normal_idle_01.vcd", "scenes/Expressions/citizen_normal_alert_01.vcd",
	 "scenes/Expressions/citizen_normal_combat_01.vcd"},
	{"scenes/Expressions/citizen_angry_idle_01.vcd", "scenes/Expressions/citizen_angry_alert_01.vcd",
	 "scenes/Expressions/citizen_angry_combat_01.vcd"},
};

const char* const CitizenExpressionNames[CNPC_Citizen::NUM_CITIZEN_EXPRESSIONS] = {"Unassigned", "Scared", "Normal",
																				 "Angry"};
constexpr int AE_CITIZEN_FOOTSTEP_LEFT = 2050;
constexpr int AE_CITIZEN_FOOTSTEP_RIGHT = 2051;
constexpr int OVERLAY_TEXT_BIT = 0x1;

// Map keys choose the type and expression. A type outside the table is read as unassigned rather than
// indexing past it; an expression outside it is kept (it has no scenes), and only its debug name is guarded.
int SafeType(int type) { return type >= 0 && type < CNPC_Citizen::NUM_CITIZEN_TYPES ? type : CNPC_Citizen::CT_DEFAULT; }
// Guards the debug name table alone; the stored expression type is left as the map gave it.
int SafeExpression(int expression)
{
	return expression >= 0 && expression < CNPC_Citizen::NUM_CITIZEN_EXPRESSIONS ? expression
																				   : CNPC_Citizen::CIT_EXP_UNASSIGNED;
}

// Returns an empty string for CT_UNIQUE, so callers turn that type away before they build a path.
std::string FolderOf(int type, bool medic)
{
	const char* folder = CitizenTypeFolders[SafeType(type)];
	if (!folder)
		return "";
	char text[32];
	std::snprintf(text, sizeof(text), folder, medic ? "m" : "");
	return text;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
	return Q_strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}
} // namespace

// Fields that must survive a save have to be listed here, and those declared as key fields can
// also be set by the map. m_szHeadFile is not listed; ChooseModel clears it and fills it again
// when it runs.
DATA_BEGIN(CNPC_Citizen)
DATA_CUSTOM_FIELD(m_nInspectActivity, CActivityDataOps::GetInstance())
DATA_FIELD(m_flNextFearSoundTime, FIELD_TIME)
DATA_FIELD(m_flStopManhackFlinch, FIELD_TIME)
DATA_FIELD(m_fNextInspectTime, FIELD_TIME)
DATA_FIELD(m_flPlayerHealTime, FIELD_TIME)
DATA_FIELD(m_flNextHealthSearchTime, FIELD_TIME)
DATA_FIELD(m_flAllyHealTime, FIELD_TIME)
DATA_FIELD(m_flPlayerGiveAmmoTime, FIELD_TIME)
DATA_KEYFIELD(m_iszAmmoSupply, FIELD_STRING, "ammosupply")
DATA_KEYFIELD(m_iAmmoAmount, FIELD_INTEGER, "ammoamount")
DATA_FIELD(m_bShouldPatrol, FIELD_BOOLEAN)
DATA_FIELD(m_iszOriginalSquad, FIELD_STRING)
DATA_FIELD(m_flTimeJoinedPlayerSquad, FIELD_TIME)
DATA_FIELD(m_bWasInPlayerSquad, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeLastCloseToPlayer, FIELD_TIME)
DATA_EMBEDDED(m_AutoSummonTimer)
DATA_FIELD(m_vAutoSummonAnchor, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_Type, FIELD_INTEGER, "citizentype")
DATA_KEYFIELD(m_ExpressionType, FIELD_INTEGER, "expressiontype")
DATA_FIELD(m_iHead, FIELD_INTEGER)
DATA_FIELD(m_flTimePlayerStare, FIELD_TIME)
DATA_FIELD(m_flTimeNextHealStare, FIELD_TIME)
DATA_OUTPUT(m_OnJoinedPlayerSquad, "OnJoinedPlayerSquad")
DATA_OUTPUT(m_OnLeftPlayerSquad, "OnLeftPlayerSquad")
DATA_OUTPUT(m_OnFollowOrder, "OnFollowOrder")
DATA_OUTPUT(m_OnStationOrder, "OnStationOrder")
DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")
DATA_FIELD(m_hSavedFollowGoalEnt, FIELD_EHANDLE)
DATA_FIELD(m_bDontUseSemaphore, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "StartPatrolling", InputStartPatrolling)
DATA_INPUTFUNC(FIELD_VOID, "StopPatrolling", InputStopPatrolling)
DATA_INPUTFUNC(FIELD_STRING, "GiveWeapon", InputGiveWeapon)
DATA_INPUTFUNC(FIELD_VOID, "SetCommandable", InputSetCommandable)
DATA_INPUTFUNC(FIELD_VOID, "SetMedicOn", InputSetMedicOn)
DATA_INPUTFUNC(FIELD_VOID, "SetMedicOff", InputSetMedicOff)
DATA_INPUTFUNC(FIELD_VOID, "SetAmmoResupplierOn", InputSetAmmoResupplierOn)
DATA_INPUTFUNC(FIELD_VOID, "SetAmmoResupplierOff", InputSetAmmoResupplierOff)
DATA_INPUTFUNC(FIELD_VOID, "SpeakIdleResponse", InputSpeakIdleResponse)
DATA_USEFUNC(CommanderUse)
DATA_USEFUNC(SimpleUse)
DATA_END()

QV_ENTITY_FACTORY(npc_citizen, CNPC_Citizen);

// Gives null outside the table, which includes -1, the value of m_iHead before a head is known.
const char* CNPC_Citizen::HeadFile(int head) { return head >= 0 && head < NUM_HEADS ? CitizenHeads[head] : nullptr; }

// A name such as "D1_Canals_05" is lowered, matches "canals" and gives type 2. A null or empty
// name matches no fragment and falls to CT_DOWNTRODDEN, and text past the first 256 characters is
// not searched.
int CNPC_Citizen::TypeForMapName(const char* mapName)
{
	std::string lower(mapName ? mapName : "");
	if (lower.size() > 256)
		lower.resize(256);
	// The character goes through unsigned char because tolower is undefined for negative values,
	// which a plain char may hold.
	std::transform(lower.begin(), lower.end(), lower.begin(),
				   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	for (const auto& row : MapNameCitizenTypes)
		if (lower.find(row.fragment) != std::string::npos)
			return row.type;
	return CT_DOWNTRODDEN;
}

// Expression 3 in state 2 reads row 2, column 1, the angry alert scene. An unassigned expression,
// or a state other than 1 to 3, gives null.
const char* CNPC_Citizen::ExpressionScene(int expressionType, int state)
{
	if (expressionType < CIT_EXP_SCARED || expressionType > CIT_EXP_ANGRY || state < 1 || state > 3)
		return nullptr;
	return CitizenExpressionScenes[expressionType - 1][state - 1];
}

string_t CNPC_Citizen::GetModelName() const
{
	const string_t name = BaseClass::GetModelName();
	if (name == STRING_NONE)
		return name;
	// The old generic citizen models stand for "choose a head".
	const char* text = STRING(name);
	// Matching is by prefix and ignores case. The paths ChooseModel builds begin with
	// "models/Humans/" and match none of these, so a model already chosen is not taken for a
	// generic one on a later run.
	for (const char* generic : {"models/v48_", "models/male", "models/female", "models/citizen"})
		if (StartsWithNoCase(text, generic))
			return STRING_NONE;
	return name;
}

// Picks at random among the heads least used by other citizens, so that faces repeat as little as
// possible. It records the index and file name and leaves the full path to ChooseModel.
bool CNPC_Citizen::ChooseRandomHead()
{
	char gender = 0;
	// With both gender flags set, male wins.
	if (m_spawnflags & SF_CITIZEN_RANDOM_HEAD_MALE)
		gender = 'm';
	else if (m_spawnflags & SF_CITIZEN_RANDOM_HEAD_FEMALE)
		gender = 'f';
	// The flags are spent here. If they stayed, a second run of ChooseModel would roll a new head
	// for the same citizen.
	RemoveSpawnFlags(SF_CITIZEN_RANDOM_HEAD | SF_CITIZEN_RANDOM_HEAD_MALE | SF_CITIZEN_RANDOM_HEAD_FEMALE);
	if (m_spawnflags & SF_NPC_CHEAP_MODEL)
	{
		// False tells ChooseModel to stop at once, so this fixed model is kept and no head is
		// recorded.
		m_ModelName = AllocPooledString("models/humans/male_cheaple.mdl");
		return false;
	}

	int uses[NUM_HEADS] = {};
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		auto* other = dynamic_cast<CNPC_Citizen*>(npc);
		// Citizens with no known head hold -1, which must not index the counts.
		if (other && other != this && other->m_iHead >= 0 && other->m_iHead < NUM_HEADS)
			++uses[other->m_iHead];
	}
	int candidates[NUM_HEADS];
	int count = 0;
	for (int head = 0; head < NUM_HEADS; ++head)
		if (!gender || CitizenHeads[head][0] == gender)
			candidates[count++] = head;
	// After sorting, the least used heads come first, and the loop below counts how many tie with
	// the first. Four candidates used 1, 0, 0 and 2 times sort to 0, 0, 1, 2, so least becomes 2
	// and the random index is 0 or 1.
	std::stable_sort(candidates, candidates + count, [&](int a, int b) { return uses[a] < uses[b]; });
	int least = 0;
	while (least < count && uses[candidates[least]] == uses[candidates[0]])
		++least;
	m_iHead = candidates[EngineRandomInt(0, least - 1)];
	Q_strncpy(m_szHeadFile, CitizenHeads[m_iHead], sizeof(m_szHeadFile));
	m_ModelName = STRING_NONE;
	return true;
}

// Turns the map's settings into a final model path. A random-head flag, an empty model or a
// generic one leads to a random head; otherwise the head file of the given model is kept and moved
// into the folder of the citizen's type. A rebel given "models/Humans/Group01/male_07.mdl" ends
// with "models/Humans/Group03/male_07.mdl" and head 11.
void CNPC_Citizen::ChooseModel()
{
	// A resource-list run needs every citizen look named once, whichever citizens the map holds.
	static bool s_listedEveryHead = false;
	if (!s_listedEveryHead && CommandLine() && CommandLine()->HasParm("-makereslists"))
	{
		s_listedEveryHead = true;
		for (int type = CT_DOWNTRODDEN; type <= CT_REBEL; ++type)
			PrecacheModelsOfType(type);
	}
	// Comes before the map name test below, so a type outside the table, say 9, becomes CT_DEFAULT
	// and is then decided by the map name.
	m_Type = SafeType(m_Type);
	m_szHeadFile[0] = '\0';
	bool chose = false;
	if ((m_spawnflags & (SF_CITIZEN_RANDOM_HEAD | SF_CITIZEN_RANDOM_HEAD_MALE | SF_CITIZEN_RANDOM_HEAD_FEMALE)) ||
		GetModelName() == STRING_NONE)
	{
		if (!ChooseRandomHead())
			return;
		chose = true;
	}
	if (m_Type == CT_DEFAULT)
		m_Type = TypeForMapName(g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "");

	if (!chose)
	{
		if (GetModelName() == STRING_NONE)
			return;
		const char* model = STRING(GetModelName());
		const char* slash = std::strrchr(model, '/');
		Q_strncpy(m_szHeadFile, slash ? slash + 1 : model, sizeof(m_szHeadFile));
		// A head already known is kept. A file that is not in the table leaves -1, and such a
		// citizen does not count when others choose their heads.
		if (m_iHead == -1)
			for (int head = 0; head < NUM_HEADS; ++head)
				if (Q_strcasecmp(CitizenHeads[head], m_szHeadFile) == 0)
					m_iHead = head;
		// A path that ends in a slash has no file name to build from.
		if (!m_szHeadFile[0])
			return;
	}
	// A unique citizen keeps the model it was given; the steps above have only noted its head.
	if (m_Type == CT_UNIQUE)
		return;
	char model[256];
	std::snprintf(model, sizeof(model), "models/Humans/%s/%s", FolderOf(m_Type, IsMedic()).c_str(), m_szHeadFile);
	m_ModelName = AllocPooledString(model);
	UpdateTransmitState();
}

// Must follow ChooseModel, which replaces the default type. Downtrodden and refugee citizens draw
// scared or normal, and rebels may also draw angry. A type set by the map is kept, and a unique
// citizen without one stays unassigned and so has no expression scenes.
void CNPC_Citizen::PickExpressionType()
{
	if (m_ExpressionType != CIT_EXP_UNASSIGNED)
		return;
	if (m_Type == CT_DOWNTRODDEN || m_Type == CT_REFUGEE)
		m_ExpressionType = EngineRandomInt(1, 2);
	else if (m_Type == CT_REBEL)
		m_ExpressionType = EngineRandomInt(1, 3);
}

// Names every head in the type's folder: 15 models for most types and 30 for rebels, whose medics
// have a folder of their own.
void CNPC_Citizen::PrecacheModelsOfType(int type)
{
	type = SafeType(type);
	if (type == CT_UNIQUE)
		return;
	char model[256];
	for (const bool medic : {false, true})
	{
		if (medic && type != CT_REBEL)
			break;
		for (const char* head : CitizenHeads)
		{
			std::snprintf(model, sizeof(model), "models/Humans/%s/%s", FolderOf(type, medic).c_str(), head);
			PrecacheModel(model);
		}
	}
}

void CNPC_Citizen::Precache()
{
	ChooseModel();
	PickExpressionType();
	// Covers all the heads of the type, not just the one this citizen wears.
	PrecacheModelsOfType(m_Type);
	if (NameMatches("dolp"))
		PrecacheModel("models/props_canal/dolppipe.mdl");
	PrecacheModel("models/chefhat.mdl");
	PrecacheScriptSound("NPC_Citizen.FootstepLeft");
	PrecacheScriptSound("NPC_Citizen.FootstepRight");
	PrecacheScriptSound("NPC_Citizen.Die");
	PrecacheInstancedScene("scenes/Expressions/CitizenIdle.vcd");
	PrecacheInstancedScene("scenes/Expressions/CitizenAlert_loop.vcd");
	PrecacheInstancedScene("scenes/Expressions/CitizenCombat_loop.vcd");
	for (int state = 1; state <= 3; ++state)
		for (int expression = CIT_EXP_SCARED; expression <= CIT_EXP_ANGRY; ++expression)
			PrecacheInstancedScene(ExpressionScene(expression, state));
	BaseClass::Precache();
}

void CNPC_Citizen::Spawn()
{
	BaseClass::Spawn();
	if (npc_citizen_auto_player_squad.GetBool())
	{
		// A map that overfills the player's squad loses the extra members here.
		CAI_Squad* squad = g_AI_SquadManager.FindSquad("player_squad");
		// More than three members means the four places of MAX_PLAYER_SQUAD are taken, so a fifth
		// citizen loses its squad name.
		if (squad && Q_strcasecmp(GetSquadName(), "player_squad") == 0 && squad->NumMembers() > 3)
			m_SquadName = STRING_NONE;
		ForcePlayerSquadCheck();
	}
	// The skin is set at spawn; the ammo resupplier inputs change the flag later without setting a
	// skin.
	if (m_spawnflags & SF_CITIZEN_AMMORESUPPLIER)
		SetSkin(2);
	m_bShouldPatrol = false;
	// The fraction is cut off, so 40.9 gives 40.
	SetHealth(static_cast<int>(sk_citizen_health.GetFloat()));
	CBaseEntity* parent = GetMoveParent();
	if (parent && parent->ClassMatches("func_tracktrain"))
	{
		// A passenger sits or stands still until the train lets it off.
		CapabilitiesRemove(CAP_MOVE_GROUND);
		SetMoveType(MOVETYPE_NONE);
		SetSequence(LookupSequence(NameMatches("citizen_train_2") ? "d1_t01_TrainRide_Sit_Idle" : "d1_t01_TrainRide_Stand"));
		SetIdealActivity(ACT_DO_NOT_DISTURB);
	}
	m_flStopManhackFlinch = -1.0f;
	SetStateExpressions("scenes/expressions/citizenidle.vcd", "scenes/expressions/citizenalert_loop.vcd",
						"scenes/expressions/citizencombat_loop.vcd", nullptr);
	// Taken after the squad check above, so a citizen turned away from a full player squad
	// remembers no squad rather than that one.
	m_iszOriginalSquad = m_SquadName;
	m_flNextHealthSearchTime = Now();
	if (auto* launcher = dynamic_cast<CWeaponRPG*>(GetActiveWeapon()))
	{
		CapabilitiesRemove(bits_CAP_USE_SHOT_REGULATOR);
		launcher->StopGuiding();
	}
	m_flTimePlayerStare = FLT_MAX;
	InitializeNPC();
	SetUse(&CNPC_Citizen::CommanderUse);
	// Read after InitializeNPC so that any squad membership set up during that call is seen.
	m_bWasInPlayerSquad = IsInPlayerSquad();
	m_ActBusyBehavior.m_bUseRenderBoundsForCollision = (m_spawnflags & SF_CITIZEN_USE_RENDER_BOUNDS) != 0;
}

// Asks the global states on each call, so citizens change sides as soon as a state is switched,
// with nothing to update on them.
int CNPC_Citizen::Classify()
{
	if (GlobalStateOn("tamber_precriminal") || GlobalStateOn("citizens_passive"))
		return CLASS_CITIZEN_PASSIVE;
	return CLASS_PLAYER_ALLY;
}

// Before the player is wanted the townspeople are on his side, though they stand aside from the fighting.
bool CNPC_Citizen::IsPlayerAlly(CBasePlayer* player)
{
	// Both tests matter: when citizens are passive through "citizens_passive" alone, the base
	// class decides.
	if (Classify() == CLASS_CITIZEN_PASSIVE && GlobalStateOn("tamber_precriminal"))
		return true;
	return BaseClass::IsPlayerAlly(player);
}

// Burning blackens the body only when both bits are present. The damage is changed on a copy,
// because the caller's info is const.
int CNPC_Citizen::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	if ((info.GetDamageType() & (DAMAGE_BURN | DAMAGE_SCORCHING)) == (DAMAGE_BURN | DAMAGE_SCORCHING))
		DarkenRenderColor(6, 75);
	CTakeDamageInfo copy = info;
	CAI_Squad* squad = GetSquad();
	CBaseEntity* inflictor = info.GetInflictor();
	// The first squad member whose health does not exceed the blast's damage records the
	// inflictor, and members hit by it afterwards take half. With a blast of 60 and members at 40
	// health, the first takes 60 and the second 30. A member hit before anyone has recorded the
	// blast takes it in full.
	if (squad && (info.GetDamageType() & DAMAGE_BLAST) && inflictor && npc_citizen_explosive_resist.GetBool())
	{
		// A blast that killed one squad mate is half as hard on the rest.
		if (squad->IsSquadInflictor(inflictor))
			copy.ScaleDamage(0.5f);
		else if (GetHealth() <= info.GetDamage())
			squad->SetSquadInflictor(inflictor);
	}
	return BaseClass::OnTakeDamage_Alive(copy);
}

// Shotgun poses are replaced by SMG and rifle ones. A replacement is returned as it is and does
// not pass through the base class's translation.
int CNPC_Citizen::NPC_TranslateActivity(int activity)
{
	switch (activity)
	{
	case ACT_MELEE_ATTACK1: return ACT_MELEE_ATTACK_SWING;
	case ACT_RANGE_ATTACK_SHOTGUN_LOW: return ACT_RANGE_ATTACK_SMG1_LOW;
	case ACT_IDLE_ANGRY_SHOTGUN: return ACT_IDLE_ANGRY_SMG1;
	case ACT_WALK_AIM_SHOTGUN: return ACT_WALK_AIM_RIFLE;
	case ACT_RUN_AIM_SHOTGUN: return ACT_RUN_AIM_RIFLE;
	default: return BaseClass::NPC_TranslateActivity(activity);
	}
}

bool CNPC_Citizen::ShouldLookForBetterWeapon()
{
	if (!BaseClass::ShouldLookForBetterWeapon())
		return false;
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// An armed citizen on the move is refused for now without touching the search time, so it may
	// be asked again soon.
	if (weapon && IsMoving())
		return false;
	if (GlobalStateOn("tamber_precriminal") || (weapon && (Q_strcasecmp(weapon->GetClassname(), "weapon_ar2") == 0 ||
															 Q_strcasecmp(weapon->GetClassname(), "weapon_rpg") == 0)))
	{
		// Puts the next search out of reach. This holds for the whole precriminal state, armed or
		// not, and for those who carry the AR2 or the rocket launcher.
		m_flNextWeaponSearchTime = FLT_MAX;
		return false;
	}
	if (!weapon)
		return true;
	// The squad's one shotgun is kept for 20 or 30 seconds before its owner looks again. With two
	// or more in the squad, the owner may look at once.
	if (Q_strcasecmp(weapon->GetClassname(), "weapon_shotgun") == 0 && NumWeaponsInSquad("weapon_shotgun") <= 1)
	{
		m_flNextWeaponSearchTime = Now() + (EngineRandomInt(0, 1) ? 30.0f : 20.0f);
		return false;
	}
	return true;
}

// Requires a single-player game, a citizen free of scripts and forced marches, no flag against
// commanding it, and a player it likes. It looks at the present moment, so the answer can change
// from one think to the next.
bool CNPC_Citizen::IsEligibleForPlayerSquad()
{
	if (!g_engineGlobals || g_engineGlobals->maxClients != 1)
		return false;
	if (m_NPCState == NPC_STATE_SCRIPT || m_NPCState == NPC_STATE_PRONE)
		return false;
	if (m_spawnflags & SF_CITIZEN_NOT_COMMANDABLE)
		return false;
	if (m_bInAScript || IsCurSchedule(SCHED_FORCED_GO) || IsCurSchedule(SCHED_FORCED_GO_RUN))
		return false;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	return player && GetRelationshipDisposition(player) == D_LI;
}

// Creates the new weapon before dropping the old one, so a wrong class name costs the citizen
// nothing but a warning.
void CNPC_Citizen::InputGiveWeapon(InputData& data)
{
	const char* className = data.value.String();
	if (!className || !className[0])
		return;
	CBaseEntity* created = Weapon_Create(className);
	auto* weapon = dynamic_cast<CBaseCombatWeapon*>(created);
	if (!weapon)
	{
		// The name may create an entity that is not a weapon; it is removed so that it does not
		// stay in the level.
		if (created)
			UTIL_Remove(created);
		Warning("Couldn't create weapon specified in citizen %s's GiveWeapon input: %s\n",
				GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "", className);
		return;
	}
	if (CBaseCombatWeapon* active = GetActiveWeapon())
		Weapon_Drop(active);
	// A citizen named "bob" gets "bob_weapon", a name by which the map can refer to the weapon.
	if (GetEntityName() != STRING_NONE)
	{
		char name[256];
		std::snprintf(name, sizeof(name), "%s_weapon", STRING(GetEntityName()));
		weapon->SetName(AllocPooledString(name));
	}
	Weapon_Equip(weapon);
	// Runs after the equipping, since it looks at the weapon in hand.
	EquipDolpsPipeIfNamed();
}

void CNPC_Citizen::PickupItem(CBaseEntity* item)
{
	if (!item)
		return;
	// The negative start value marks an unknown item, so a kit whose convar is zero is still
	// recognised.
	float health = -1.0f;
	if (Q_strcasecmp(item->GetClassname(), "item_healthkit") == 0)
		health = sk_healthkit.GetFloat();
	else if (Q_strcasecmp(item->GetClassname(), "item_healthvial") == 0)
		health = sk_healthvial.GetFloat();
	if (health < 0.0f)
	{
		DevMsg("Citizen doesn't know how to pick up %s!\n", item->GetClassname());
		return;
	}
	// The item is used up only when TakeHealth reports a gain; otherwise it stays where it is.
	if (TakeHealth(health, 0) > 0)
	{
		RemoveAllDecals();
		UTIL_Remove(item);
	}
}

void CNPC_Citizen::Activate()
{
	BaseClass::Activate();
	EquipDolpsPipeIfNamed();
}

// Looks the event up by name and registers it if it is not yet known. Its number is found at run
// time and cannot be a case label, which is why HandleCitizenEvent tests it ahead of the switch.
int CNPC_Citizen::PackageEvent()
{
	const int number = EventList_FindNumber("AE_CITIZEN_GET_PACKAGE");
	return number >= 0 ? number : EventList_AddModelPrivateEvent("AE_CITIZEN_GET_PACKAGE");
}

void CNPC_Citizen::HandleCitizenEvent(animevent_t* event)
{
	if (event->event == PackageEvent())
	{
		auto* package = dynamic_cast<CBaseCombatWeapon*>(Weapon_Create("weapon_citizenpackage"));
		if (!package)
			return;
		if (GetEntityName() != STRING_NONE)
		{
			char name[256];
			std::snprintf(name, sizeof(name), "%s_weapon", STRING(GetEntityName()));
			package->SetName(AllocPooledString(name));
		}
		Weapon_Equip(package);
		return;
	}
	switch (event->event)
	{
	case AE_CITIZEN_FOOTSTEP_LEFT: EmitSound("NPC_Citizen.FootstepLeft", event->eventtime); return;
	case AE_CITIZEN_FOOTSTEP_RIGHT: EmitSound("NPC_Citizen.FootstepRight", event->eventtime); return;
	// Goes to the base class's handler by name, passing over the citizen's own HandleAnimEvent
	// override.
	default: BaseClass::HandleAnimEvent(event); return;
	}
}

void CNPC_Citizen::PickupWeapon(CBaseCombatWeapon* weapon)
{
	BaseClass::PickupWeapon(weapon);
	SpeakWhenPermitted("TLK_NEWWEAPON");
}

// When the citizen is left with no weapon, the regulator keeps its last settings; the base class
// is told either way.
void CNPC_Citizen::OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon)
{
	// A new weapon brings its own bursts and rests.
	if (newWeapon)
	{
		GetShotRegulator().SetBurstShotCountRange(newWeapon->GetMinBurst(), newWeapon->GetMaxBurst());
		GetShotRegulator().SetRestInterval(newWeapon->GetMinRestTime(), newWeapon->GetMaxRestTime());
	}
	BaseClass::OnChangeActiveWeapon(oldWeapon, newWeapon);
}

const char* CNPC_Citizen::SelectRandomExpressionForState(NPC_STATE state)
{
	return ExpressionScene(m_ExpressionType, state);
}

// Returns the next free line, so a derived class can go on writing below this text.
int CNPC_Citizen::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[64];
		std::snprintf(text, sizeof(text), "Expression type: %s", CitizenExpressionNames[SafeExpression(m_ExpressionType)]);
		EntityText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

void CNPC_Citizen::SetSpawnFlag(int flag, bool on)
{
	if (on)
		AddSpawnFlags(flag);
	else
		RemoveSpawnFlags(flag);
}

void CNPC_Citizen::InputSetMedicOn(InputData&) { SetSpawnFlag(SF_CITIZEN_MEDIC, true); }
void CNPC_Citizen::InputSetMedicOff(InputData&) { SetSpawnFlag(SF_CITIZEN_MEDIC, false); }
void CNPC_Citizen::InputSetAmmoResupplierOn(InputData&) { SetSpawnFlag(SF_CITIZEN_AMMORESUPPLIER, true); }
void CNPC_Citizen::InputSetAmmoResupplierOff(InputData&) { SetSpawnFlag(SF_CITIZEN_AMMORESUPPLIER, false); }
void CNPC_Citizen::InputSpeakIdleResponse(InputData&) { SpeakWhenPermitted("TLK_ANSWER", nullptr, true); }
