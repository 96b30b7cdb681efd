// Developer entities and commands that exercise entity networking: a handle
// sent to the client together with the entity it names, a proxy that switches
// a whole sub-table on and off, a spinning entity, and a random spawner.
// Argument errors end the program (the host's fatal error).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/quenlib/random.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/world.h"

namespace
{
// Test commands carry the console's cheat flag.
constexpr int kTestCommandFlags = 0x4000;

// Without an engine the count is 0, so a command that needs arguments takes its missing-argument
// path.
int Argc() { return engine ? engine->Cmd_Argc() : 0; }
const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }

// An argument error ends the program, but only for the server's own console or its host: another
// client's typing ends nothing but is told.
void ArgumentError(const char* message)
{
	// The message is passed as an argument to "%s" because it can contain typed text, as in
	// Test_CreateEntity, and a percent sign there must not be read as a format.
	if (UTIL_IsCommandIssuedByServerAdmin())
		Error("%s", message);
	Warning("%s\n", message);
}

template <class T> T* CreateChecked(const char* className)
{
	CBaseEntity* entity = CreateEntityByName(className);
	// The cast of a null pointer is null, so callers get null both when nothing was created and
	// when the class is wrong; only the second case warns here.
	T* typed = dynamic_cast<T*>(entity);
	if (entity && !typed)
		Warning("classname %s used to create wrong class type\n", className);
	return typed;
}
} // namespace

EXTERN_SEND_TABLE(DT_BaseEntity);

// --- a handle and the entity it names ------------------------------------------------

class CHandleDummy : public CBaseEntity
{
public:
	QV_CLASS(CHandleDummy, CBaseEntity);
};
QV_ENTITY_FACTORY(handle_dummy, CHandleDummy);

// Carries a networked handle to another entity. The flag beside it, networked too, decides whether
// that other entity is sent along with this one.
class CHandleTest : public CBaseEntity
{
public:
	QV_CLASS(CHandleTest, CBaseEntity);
	QV_SERVER_CLASS();

	// Always sent, but decided for each snapshot: the edict's always-send state
	// would mark this entity alone, and the entity its handle names must come too.
	int UpdateTransmitState() override { return SetTransmitState(0); }
	int ShouldTransmit(const TransmitCheck*) override { return FL_EDICT_ALWAYS; }

	// While the handle is to be sent, so is the entity it names.
	void SetTransmit(TransmitCheck* info, bool always) override
	{
		// An entity already marked for this snapshot is not walked again, and neither is the one
		// its handle names.
		if (info->m_pTransmitEdict->Get(entindex()))
			return;
		BaseClass::SetTransmit(info, always);
		if (m_bSendHandle)
		{
			// The named entity may have been removed since the handle was set; Get then gives null
			// and only this entity is sent.
			if (CBaseEntity* other = m_Handle.Get())
				other->SetTransmit(info, always);
		}
	}

	EHANDLE m_Handle;
	// Starts off, so the client first receives a handle whose entity is not sent along with it.
	bool m_bSendHandle = false;
};
QV_ENTITY_FACTORY(handle_test, CHandleTest);

QV_SERVER_CLASS_IMPL(CHandleTest, DT_HandleTest)
SEND_TABLE_BEGIN(CHandleTest, DT_HandleTest)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)), SendPropEHandle(SEND_MEMBER(m_Handle)),
	SendPropInt(SEND_MEMBER(m_bSendHandle)),
	SEND_TABLE_END()

		namespace
{
	// A handle and not a pointer: once the entity is removed it reads as null, and the command
	// creates a new one.
	EHANDLE g_HandleTest;

	// The first run creates the pair and stores the test entity. Each later run flips the flag
	// while that entity lives: the second run starts sending the named entity, the third stops it
	// again.
	void CC_Test_EHandle()
	{
		if (CHandleTest* test = static_cast<CHandleTest*>(g_HandleTest.Get()))
		{
			test->m_bSendHandle = !test->m_bSendHandle;
			// The flag was written directly, so the change has to be announced for networking.
			test->NetworkStateChanged();
			return;
		}
		CHandleTest* test = CreateChecked<CHandleTest>("handle_test");
		CHandleDummy* dummy = CreateChecked<CHandleDummy>("handle_dummy");
		if (!test || !dummy)
			return;
		// The handle is filled in before the spawn, so the entity already names its partner when
		// it enters the level.
		test->NetworkSet(test->m_Handle, dummy);
		DispatchSpawn(test);
		g_HandleTest = test;
		Msg("Created EHANDLE test entity. Run this command again to transmit the second ent.\n");
	}
	ConCommand Test_EHandle("Test_EHandle", CC_Test_EHandle, "", kTestCommandFlags);
} // namespace

// --- a proxy that switches a sub-table ------------------------------------------------------

namespace
{
// Read by SendProxy_TestToggle. It starts off, so the sub-table is withheld until the console
// command turns it on.
bool g_bEnableProxy = false;
} // namespace

class CTest_ProxyToggle_Networkable;
// The entity that Test_ProxyToggle_SetValue acts on, null while there is none. It is declared
// ahead of the class because the constructor and destructor maintain it.
static CTest_ProxyToggle_Networkable* g_pProxyToggle = nullptr;

class CTest_ProxyToggle_Networkable : public CBaseEntity
{
public:
	QV_CLASS(CTest_ProxyToggle_Networkable, CBaseEntity);
	QV_SERVER_CLASS();

	// The newest entity takes over the pointer from any earlier one.
	CTest_ProxyToggle_Networkable() { g_pProxyToggle = this; }
	~CTest_ProxyToggle_Networkable() override
	{
		// Only the entity currently pointed to clears the pointer: after creating A and then B,
		// deleting A leaves B reachable.
		if (g_pProxyToggle == this)
			g_pProxyToggle = nullptr;
	}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	int m_WithProxy = 1241;
};
QV_ENTITY_FACTORY(test_proxytoggle, CTest_ProxyToggle_Networkable);

namespace
{
// Decides for the whole sub-table. Returning the data lets it go to the recipients; otherwise the
// recipient list is emptied and null returned, so no client gets it. The const_cast is there only
// because the proxy's return type is not const.
void* SendProxy_TestToggle(const SendProp*, const void*, const void* data, CSendProxyRecipients* recipients, int)
{
	if (g_bEnableProxy)
		return const_cast<void*>(data);
	recipients->ClearAllRecipients();
	return nullptr;
}
} // namespace

// The switched value has a table of its own, so the proxy on "blah" can withhold it while the base
// class properties in DT_ProxyToggle are still sent.
SEND_TABLE_BEGIN(CTest_ProxyToggle_Networkable, DT_ProxyToggle_ProxiedData)
SendPropInt(SEND_MEMBER(m_WithProxy)),
	SEND_TABLE_END()

		QV_SERVER_CLASS_IMPL(CTest_ProxyToggle_Networkable, DT_ProxyToggle)
			SEND_TABLE_BEGIN(CTest_ProxyToggle_Networkable, DT_ProxyToggle)
				SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropDataTable("blah", 0, &REFERENCE_SEND_TABLE(DT_ProxyToggle_ProxiedData), SendProxy_TestToggle),
	SEND_TABLE_END()

		namespace
{
	void CC_Test_ProxyToggle_EnableProxy()
	{
		// The count includes the command's own name, so below 2 means no argument was typed.
		if (Argc() < 2)
		{
			ArgumentError("Test_ProxyToggle_EnableProxy: requires parameter (0 or 1).");
			return;
		}
		// Any nonzero number switches the proxy on. Text that is not a number reads as 0 and
		// switches it off.
		g_bEnableProxy = atoi(Argv(1)) != 0;
	}
	ConCommand Test_ProxyToggle_EnableProxy("Test_ProxyToggle_EnableProxy", CC_Test_ProxyToggle_EnableProxy, "",
											kTestCommandFlags);

	void CC_Test_ProxyToggle_SetValue()
	{
		if (Argc() < 2)
		{
			ArgumentError("Test_ProxyToggle_SetValue: requires value parameter.");
			return;
		}
		// Null before the first such entity is created and again after the current one is
		// destroyed.
		if (!g_pProxyToggle)
		{
			ArgumentError("Test_ProxyToggle_SetValue: no entity present.");
			return;
		}
		int value = atoi(Argv(1));
		// An unchanged value is not announced, so repeating the command causes no network update.
		if (g_pProxyToggle->m_WithProxy != value)
		{
			g_pProxyToggle->m_WithProxy = value;
			g_pProxyToggle->NetworkStateChanged();
		}
	}
	ConCommand Test_ProxyToggle_SetValue("Test_ProxyToggle_SetValue", CC_Test_ProxyToggle_SetValue, "",
										 kTestCommandFlags);
} // namespace

// --- a spinning entity ---------------------------------------------------------------------------

class CTestTraceline : public CBaseEntity
{
public:
	QV_CLASS(CTestTraceline, CBaseEntity);
	QV_SERVER_CLASS();
	DATA_DECLARE();

	void Spawn() override
	{
		m_clrRender = color32{255, 255, 255, 255};
		NetworkStateChanged();
		SetThink(&CTestTraceline::Spin);
		// At once; a level starts at tick 0, which no think runs on, so then on its first tick.
		SetNextThink(g_engineGlobals->curtime > 0.0f ? g_engineGlobals->curtime : g_engineGlobals->interval_per_tick);
	}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	// Sets the angles from the clock and not from the previous angles, so a missed or late think
	// does not shift the motion.
	void Spin()
	{
		// Constructed on the first call, so the variable does not exist until one of these
		// entities has run its think.
		static ConVar traceline_spin("traceline_spin", "1");
		if (traceline_spin.GetInt())
		{
			float t = g_engineGlobals->curtime;
			float s = sinf(t);
			QAngle angles = GetLocalAngles();
			// The sine cubed lies between -1 and 1, so this swings between 90 and 270 degrees,
			// with 180 at time 0.
			angles.x = (s * s * s + 2.0f) * 90.0f;
			// Ten degrees a second, a full turn every 36 seconds.
			angles.y = t * 10.0f;
			SetLocalAngles(angles);
		}
		// Asked for again even with traceline_spin at 0, so that setting it back to 1 resumes the
		// motion.
		SetNextThink(g_engineGlobals->curtime);
	}
};
QV_ENTITY_FACTORY(test_traceline, CTestTraceline);

DATA_BEGIN(CTestTraceline)
DATA_THINKFUNC(Spin)
DATA_END()

QV_SERVER_CLASS_IMPL(CTestTraceline, DT_TestTraceline)
SEND_TABLE_BEGIN(CTestTraceline, DT_TestTraceline)
SendPropInt(SEND_MEMBER(m_clrRender), 32, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecOrigin), 19, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 0), 19, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 1), 19, 0, -16384.0f, 16384.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 2), 19, 0, -16384.0f, 16384.0f),
	SendPropEHandle("moveparent", static_cast<int>(offsetof(CTestTraceline, m_hMoveParent))),
	SEND_TABLE_END()

	// --- the random spawner ----------------------------------------------------------------------

	namespace
{
	// A kind of entity the spawner can make; no kind registers itself in this program.
	struct RandomEntityKind
	{
		// Makes one entity of this kind and returns it; the spawner keeps the result only as a
		// handle.
		CBaseEntity* (*create)();
		RandomEntityKind* next;
	};
	// Head of a linked list that the init command copies into an array, so a kind can be picked by
	// random index. While it is null the array stays empty and Test_SpawnRandomEntities stops with
	// a warning.
	RandomEntityKind* g_pRandomKinds = nullptr;
	std::vector<RandomEntityKind*> g_RandomKindArray;
	std::vector<EHANDLE> g_RandomSlots;

	// There can never be more live entities than entity-list slots.
	constexpr int kMaxRandomSlots = NUM_ENT_ENTRIES;

	void CC_Test_InitRandomEntitySpawner()
	{
		// Rebuilt from nothing, so running the command twice does not list a kind twice.
		g_RandomKindArray.clear();
		for (RandomEntityKind* kind = g_pRandomKinds; kind; kind = kind->next)
			g_RandomKindArray.push_back(kind);
		int slots = Argc() >= 2 ? atoi(Argv(1)) : 100;
		// Without an argument there are 100 slots. An argument of -5 becomes 0, and one above the
		// limit becomes kMaxRandomSlots.
		slots = slots < 0 ? 0 : (slots > kMaxRandomSlots ? kMaxRandomSlots : slots);
		g_RandomSlots.assign(static_cast<size_t>(slots), EHANDLE());
		Msg("Test_InitRandomEntitySpawner: created %d slots.\n", slots);
	}
	ConCommand Test_InitRandomEntitySpawner("Test_InitRandomEntitySpawner", CC_Test_InitRandomEntitySpawner, "",
											kTestCommandFlags);

	void CC_Test_SpawnRandomEntities()
	{
		if (Argc() < 3)
		{
			ArgumentError("Test_SpawnRandomEntities <min # entities> <max # entities> missing arguments.");
			return;
		}
		// Also true after an init with 0 slots. The check keeps the index range below from
		// becoming 0 to -1.
		if (g_RandomSlots.empty())
		{
			ArgumentError("Test_SpawnRandomEntities: not initialized (call Test_InitRandomEntitySpawner frst).");
			return;
		}
		if (g_RandomKindArray.empty())
		{
			Warning("Test_SpawnRandomEntities: no entity kinds to spawn.\n");
			return;
		}
		// A count of zero or less spawns nothing, as the loop does not run.
		int count = RandomInt(atoi(Argv(1)), atoi(Argv(2)));
		for (int i = 0; i < count; ++i)
		{
			// A reference, so the new entity is stored back into the slot. The same slot can come
			// up twice in one run, in which case the earlier entity is replaced; a count of 10 may
			// therefore leave fewer than 10 new ones.
			EHANDLE& slot =
				g_RandomSlots[static_cast<size_t>(RandomInt(0, static_cast<int>(g_RandomSlots.size()) - 1))];
			// The old occupant is removed at once, before its replacement is created, so a slot
			// never accounts for two live entities.
			if (CBaseEntity* old = slot.Get())
				UTIL_RemoveImmediate(old);
			RandomEntityKind* kind =
				g_RandomKindArray[static_cast<size_t>(RandomInt(0, static_cast<int>(g_RandomKindArray.size()) - 1))];
			slot = kind->create();
		}
	}
	ConCommand Test_SpawnRandomEntities("Test_SpawnRandomEntities", CC_Test_SpawnRandomEntities, "", kTestCommandFlags);

	void CC_Test_RandomizeInPVS()
	{
		if (Argc() < 2)
		{
			ArgumentError("Test_RandomizeInPVS <percentage chance to change>");
			return;
		}
		int percent = atoi(Argv(1));
		for (EHANDLE& slot : g_RandomSlots)
		{
			CBaseEntity* entity = slot.Get();
			// The change happens only when the roll is below the percentage: 50 changes on rolls 0
			// to 49, and 0 changes nothing. Empty slots are skipped before any roll.
			if (!entity || RandomInt(0, 100) >= percent)
				continue;
			// Flips visibility, so repeated runs make entities vanish and come back.
			if (entity->IsEffectActive(EFFECTF_NODRAW))
				entity->RemoveEffects(EFFECTF_NODRAW);
			else
				entity->AddEffects(EFFECTF_NODRAW);
		}
	}
	ConCommand Test_RandomizeInPVS("Test_RandomizeInPVS", CC_Test_RandomizeInPVS, "", kTestCommandFlags);

	void CC_Test_RemoveAllRandomEntities()
	{
		for (EHANDLE& slot : g_RandomSlots)
		{
			// The slots keep their handles, which read as null once the entities are gone, so they
			// can be filled again without a new init.
			if (CBaseEntity* entity = slot.Get())
				UTIL_Remove(entity);
		}
	}
	ConCommand Test_RemoveAllRandomEntities("Test_RemoveAllRandomEntities", CC_Test_RemoveAllRandomEntities, "",
											kTestCommandFlags);

	void CC_Test_CreateEntity()
	{
		if (Argc() < 2)
		{
			ArgumentError("Test_CreateEntity: requires entity classname argument.");
			return;
		}
		if (!CreateEntityByName(Argv(1)))
		{
			char message[300];
			// Cuts a long class name so that the text and its terminator fit in the 300 bytes.
			snprintf(message, sizeof(message), "Test_CreateEntity( %s ) failed.", Argv(1));
			ArgumentError(message);
		}
	}
	ConCommand Test_CreateEntity("Test_CreateEntity", CC_Test_CreateEntity, "", kTestCommandFlags);

	void CC_Test_RandomPlayerPosition()
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
		{
			ArgumentError("Test_RandomPlayerPosition: no local player entity.");
			return;
		}
		CWorld* world = GetWorldEntity();
		if (!world)
		{
			ArgumentError("Test_RandomPlayerPosition: no world entity.");
			return;
		}
		const Vector& mins = world->WorldMins();
		const Vector& maxs = world->WorldMaxs();
		// Each axis is drawn separately within the world's bounds. Using named values fixes the
		// order of the draws as x, y, z; inside the constructor call the order of evaluation would
		// be up to the compiler, and the same random sequence could give different points.
		const float x = RandomFloat(mins.x, maxs.x);
		const float y = RandomFloat(mins.y, maxs.y);
		const float z = RandomFloat(mins.z, maxs.z);
		player->SetTestPosition(Vector(x, y, z));
	}
	ConCommand Test_RandomPlayerPosition("Test_RandomPlayerPosition", CC_Test_RandomPlayerPosition, "",
										 kTestCommandFlags);
} // namespace
