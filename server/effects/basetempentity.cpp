/*
 * Links each temporary-entity instance into one global list as it is constructed and sends an
 * instance to clients through the engine's playback call. The te_tester entity works from that
 * list: its static Create stores a lowercased name fragment and an end time before spawning it,
 * Spawn picks the first instance whose name contains the fragment, and Think plays that instance
 * about once a second until the time is up. The free functions at the end turn an origin and view
 * angles into flattened axes, raised points and traced placements.
 */
#include "server/effects/basetempentity.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/effects/tempent_tester.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"

// --- the base and its list -------------------------------------------------------------------

namespace
{
// Null by constant initialization, so instances that are globals in other source files can link
// themselves in whatever order their constructors run.
CBaseTempEntity* s_pTempEntities = nullptr;
} // namespace

SEND_TABLE_BEGIN(CBaseTempEntity, DT_BaseTempEntity)
SEND_TABLE_END()

ServerClass g_CBaseTempEntity_ClassReg("CBaseTempEntity", &REFERENCE_SEND_TABLE(DT_BaseTempEntity));

// Pushes onto the head: m_pNext takes the old head before the body replaces it, so building A, B,
// C gives the list C, B, A. The name pointer is kept, not copied, and must outlive the instance.
CBaseTempEntity::CBaseTempEntity(const char* name) : m_pszName(name), m_pNext(s_pTempEntities)
{
	s_pTempEntities = this;
}

ServerClass* CBaseTempEntity::GetServerClass() { return &g_CBaseTempEntity_ClassReg; }

const char* CBaseTempEntity::GetNetworkClassName() { return "CBaseTempEntity"; }

bool CBaseTempEntity::NetworkClassDeclared() { return false; }

const char* CBaseTempEntity::GetName() const { return m_pszName ? m_pszName : "Unnamed"; }

CBaseTempEntity* CBaseTempEntity::GetList() { return s_pTempEntities; }

void CBaseTempEntity::Test(const Vector&, const QAngle&)
{
	Msg("%s\n", GetName());
	CBroadcastRecipientFilter filter;
	Create(filter, 0.0f);
}

void CBaseTempEntity::Create(IRecipientFilter& filter, float delay)
{
	// The call is virtual, so a derived kind goes out under its own class ID and table. Without an
	// engine or a class the event is dropped silently.
	ServerClass* serverClass = GetServerClass();
	if (engine && serverClass)
		engine->PlaybackTempEntity(filter, delay, this, serverClass->m_pTable, serverClass->m_ClassID);
}

void PrecacheAllTempEntities()
{
	for (CBaseTempEntity* te = CBaseTempEntity::GetList(); te; te = te->GetNext())
		te->Precache();
}

// Pitch is removed from ahead only: pitch 60 at yaw 0 gives a forward of length 0.5 along x,
// stretched back to (1, 0, 0). The right vector is passed on as computed.
void TempEntTestAxes(const QAngle& angles, Vector& ahead, Vector& right)
{
	Vector forward, up;
	AnglesToVectors(angles, &forward, &right, &up);
	ahead = forward;
	ahead.z = 0.0f;
	NormalizeVector(ahead);
}

// --- the tester ------------------------------------------------------------------------------

namespace
{
// Names and fragments come from a client's console: both are cut to their buffers and always terminated.
constexpr size_t kNameBuffer = 128;

// Needs a size of at least 1, since the terminator is written even when no character fits. The
// unsigned char cast keeps tolower defined for bytes above 127.
void LowerCopy(char* out, size_t size, const char* text)
{
	size_t i = 0;
	for (; text[i] && i + 1 < size; ++i)
		out[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
	out[i] = '\0';
}
} // namespace

QV_ENTITY_FACTORY(te_tester, CTempEntTester);

CTempEntTester* CTempEntTester::Create(const Vector& origin, const QAngle& angles, const char* lifetime,
									   const char* name)
{
	if (!lifetime || !lifetime[0] || !name || !name[0])
	{
		Msg("Usage:  te <lifetime> <entname>\n");
		return nullptr;
	}
	// Whole seconds as atoi reads them, without its overflow: a huge number is just long.
	const long seconds = strtol(lifetime, nullptr, 10);
	float life = static_cast<float>(seconds);
	// Text that is no number reads as 0 and so lasts 1 second; 5000 is cut to 1000.
	life = life < 1.0f ? 1.0f : (life > 1000.0f ? 1000.0f : life);
	const float endTime = Now() + life;

	char lowered[kNameBuffer];
	LowerCopy(lowered, sizeof(lowered), name);

	// Created without spawning, because Spawn already searches by m_szSearchName.
	CTempEntTester* tester =
		dynamic_cast<CTempEntTester*>(CBaseEntity::CreateNoSpawn("te_tester", origin, angles, nullptr));
	if (!tester)
		return nullptr;
	LowerCopy(tester->m_szSearchName, sizeof(tester->m_szSearchName), lowered);
	tester->m_flEndTime = endTime;
	DispatchSpawn(tester);
	return tester;
}

void CTempEntTester::Spawn()
{
	AddEffects(EFFECTF_NODRAW);
	m_pTested = nullptr;
	for (CBaseTempEntity* te = CBaseTempEntity::GetList(); te; te = te->GetNext())
	{
		char lowered[kNameBuffer];
		LowerCopy(lowered, sizeof(lowered), te->GetName());
		// The fragment may sit anywhere in the name; among several matches the most recently built
		// instance wins.
		if (strstr(lowered, m_szSearchName))
		{
			m_pTested = te;
			break;
		}
	}
	if (m_pTested)
	{
		// A think at time 0 never comes: a tester made in a level's first tick plays in its second.
		const float now = Now();
		SetNextThink(now > 0.0f ? now : (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f));
		return;
	}
	DevMsg("Couldn't find temp entity '%s'\n", m_szSearchName);
	UTIL_Remove(this);
}

void CTempEntTester::Think()
{
	if (m_pTested)
	{
		// Plays before the time is checked, so even the shortest lifetime gets a play.
		m_pTested->Test(GetLocalOrigin(), GetLocalAngles());
		SetNextThink(Now() + 1.0f);
		if (Now() < m_flEndTime)
			return;
	}
	UTIL_Remove(this);
}

Vector TempEntTestPoint(const Vector& origin, const QAngle& angles, float ahead, float right)
{
	Vector forward, side;
	TempEntTestAxes(angles, forward, side);
	return origin + Vector(0.0f, 0.0f, 24.0f) + forward * ahead + side * right;
}

Vector TempEntTracedPlacement(const Vector& origin, const QAngle& angles)
{
	Vector ahead, right;
	TempEntTestAxes(angles, ahead, right);
	const Vector start = TempEntTestPoint(origin, angles, 50.0f, 0.0f);
	TraceResult trace;
	// With nothing in the way the result is the far end: from (0, 0, 0) at yaw 0, that is (1074,
	// 0, 24).
	UTIL_TraceLine(start, start + ahead * 1024.0f, 0x400B, static_cast<const IHandleEntity*>(nullptr), 0, &trace);
	return trace.endpos;
}

void TempEntBroadcast(CBaseTempEntity& te)
{
	CBroadcastRecipientFilter filter;
	te.Create(filter, 0.0f);
}
