// Area portals that doors and inputs open and close, and window portals that
// close once the viewer is too far for the window to be seen.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/engine/engine_server.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/world/func_areaportalbase.h"

namespace
{
// Ends of a doubly linked list of the existing portals, in order of construction. The constructor
// and destructor maintain it; the two free functions below walk it.
CFuncAreaPortalBase* g_firstPortal = nullptr;
CFuncAreaPortalBase* g_lastPortal = nullptr;
} // namespace

DATA_BEGIN(CFuncAreaPortalBase)
DATA_KEYFIELD(m_portalNumber, FIELD_INTEGER, "portalnumber")
DATA_END()

CFuncAreaPortalBase::CFuncAreaPortalBase()
{
	// Appends at the tail; the first portal also becomes the head.
	m_previousPortal = g_lastPortal;
	if (g_lastPortal)
		g_lastPortal->m_nextPortal = this;
	else
		g_firstPortal = this;
	g_lastPortal = this;
}

CFuncAreaPortalBase::~CFuncAreaPortalBase()
{
	// Joins the neighbours to each other. A missing neighbour means this portal was an end of the
	// list, so the head or tail moves instead.
	if (m_previousPortal)
		m_previousPortal->m_nextPortal = m_nextPortal;
	else
		g_firstPortal = m_nextPortal;
	if (m_nextPortal)
		m_nextPortal->m_previousPortal = m_previousPortal;
	else
		g_lastPortal = m_previousPortal;
}

// Opens or closes the func_areaportal entities whose target matches the name, ignoring case.
// Window portals are skipped by the class check.
void UseAreaPortalsTargeting(CBaseEntity* user, string_t name, bool open)
{
	if (name == STRING_NONE)
		return;
	for (CFuncAreaPortalBase* portal = g_firstPortal; portal;)
	{
		// Taken first: a portal's use may end it.
		CFuncAreaPortalBase* next = portal->m_nextPortal;
		if (portal->ClassMatches("func_areaportal") && portal->m_target != STRING_NONE &&
			Q_strcasecmp(STRING(portal->m_target), STRING(name)) == 0)
			portal->Use(user, user, open ? USEMODE_ON : USEMODE_OFF, 0.0f);
		portal = next;
	}
}

// Clears one capability bit and keeps the rest of the base class's.
int CFuncAreaPortalBase::ObjectCaps() { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }

// Opens or closes the portal by which side of its plane the viewer is on, and returns whether it
// may be seen through. Subclasses call this first and narrow a true result further.
bool CFuncAreaPortalBase::UpdateVisibility(const Vector& origin, float)
{
	if (m_portalNumber == -1)
		return false;
	Vector normal;
	float distance = 0.0f;
	// Without an engine or a plane, the result is true and no state is sent, which leaves the
	// decision to the subclass.
	if (!engine || !engine->GetAreaPortalPlane(origin, m_portalNumber, &normal, &distance))
		return true;
	// The 80 units keep the portal open for a viewer slightly behind the plane. With normal
	// (1,0,0) and distance 100, x = 30 gives 10 and is open; x = 20 gives 0 and is closed.
	bool open = normal.Dot(origin) - distance + 80.0f > 0.0f;
	engine->SetAreaPortalState(m_portalNumber, open);
	return open;
}

void UpdateAllAreaPortalVisibility(const Vector& origin, float fovDistanceAdjustFactor)
{
	// The link is read after the call, so an override of UpdateVisibility must not delete its own
	// portal.
	for (CFuncAreaPortalBase* portal = g_firstPortal; portal; portal = portal->m_nextPortal)
		portal->UpdateVisibility(origin, fovDistanceAdjustFactor);
}

// --- func_areaportal -----------------------------------------------------------------------

class CAreaPortal : public CFuncAreaPortalBase
{
public:
	QV_CLASS(CAreaPortal, CFuncAreaPortalBase);
	DATA_DECLARE();

	void Spawn() override
	{
		AddEffects(0x50);
		Precache();
	}
	// Spawn calls this too, which is how the starting state reaches the engine.
	void Precache() override { SendState(); }
	int UpdateTransmitState() override { return SetTransmitState(16); }
	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "StartOpen") == 0)
		{
			// Any nonzero number becomes 1, because InputToggle compares with exactly 1. The value
			// is only stored here, not sent.
			m_state = std::atoi(value) != 0 ? 1 : 0;
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	bool UpdateVisibility(const Vector& origin, float factor) override
	{
		// A portal closed by the viewer's position stays closed, whatever m_state says; m_state
		// itself is not changed.
		if (!BaseClass::UpdateVisibility(origin, factor))
			return false;
		// The base class may just have opened the portal because of the viewer's position. Sending
		// m_state afterwards keeps a portal shut by a door or an input closed.
		SendState();
		return m_state != 0;
	}
	void Use(CBaseEntity*, CBaseEntity*, UseMode useType, float) override
	{
		// Only on and off act; other use types are ignored.
		if (useType == USEMODE_ON)
			SetState(1);
		else if (useType == USEMODE_OFF)
			SetState(0);
	}
	void SetState(int state)
	{
		m_state = state;
		SendState();
	}
	void SendState()
	{
		// A portal the map compiler gave no number has nothing to tell the engine.
		if (engine && m_portalNumber >= 0)
			engine->SetAreaPortalState(m_portalNumber, m_state);
	}

	void InputOpen(InputData&) { SetState(1); }
	void InputClose(InputData&) { SetState(0); }
	void InputToggle(InputData&) { SetState(m_state == 1 ? 0 : 1); }

	// The state asked for by the map, inputs or doors, 1 open and 0 closed, kept apart from the
	// viewer test. Portals start open unless StartOpen says otherwise.
	int m_state = 1;
};

DATA_BEGIN(CAreaPortal)
DATA_FIELD(m_state, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "Open", InputOpen)
DATA_INPUTFUNC(FIELD_VOID, "Close", InputClose)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
// A portal "turned on" blocks the view.
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputClose)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputOpen)
DATA_END()

QV_ENTITY_FACTORY(func_areaportal, CAreaPortal);

// --- func_areaportalwindow -----------------------------------------------------------------

class CFuncAreaPortalWindow : public CFuncAreaPortalBase
{
public:
	QV_CLASS(CFuncAreaPortalWindow, CFuncAreaPortalBase);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		Precache();
		if (engine && m_portalNumber >= 0)
			engine->SetAreaPortalState(m_portalNumber, 1);
	}
	void Activate() override
	{
		BaseClass::Activate();
		if (m_iBackgroundBModelName != STRING_NONE)
		{
			if (CBaseEntity* background = gEntList.FindEntityByName(nullptr, m_iBackgroundBModelName))
			{
				// Takes over the background entity's model index for clients and hides the entity
				// itself.
				NetworkSet(m_iBackgroundModelIndex, background->GetModelIndex());
				background->AddEffects(EFFECTF_NODRAW);
			}
		}
		if (m_target != STRING_NONE)
		{
			if (CBaseEntity* window = gEntList.FindEntityByName(nullptr, m_target))
			{
				// The portal takes the window entity's model and position, then hides it, so the
				// portal stands in its place. If no entity has that name, the portal keeps its
				// own.
				if (window->GetModelName() != STRING_NONE)
					SetModel(STRING(window->GetModelName()));
				SetAbsOrigin(window->GetAbsOrigin());
				window->AddEffects(EFFECTF_NODRAW);
			}
		}
	}
	bool UpdateVisibility(const Vector& origin, float factor) override
	{
		// The distance test can only close a portal the base class left open.
		if (!BaseClass::UpdateVisibility(origin, factor))
			return false;
		// The distance from the viewer to the window's box, in the window's own space.
		Vector local;
		CollisionProp()->WorldToCollisionSpace(origin, &local);
		const Vector& mins = CollisionProp()->OBBMins();
		const Vector& maxs = CollisionProp()->OBBMaxs();
		float squared = 0.0f;
		for (int axis = 0; axis < 3; ++axis)
		{
			// Per axis, how far the viewer is beyond the box; 0 between its faces. With a box from
			// (-50,-5,-50) to (50,5,50) and a viewer at (80,45,0), this gives 30, 40 and 0, so the
			// distance is 50. Inside the box it is 0.
			float outside = local[axis] < mins[axis] ? mins[axis] - local[axis]
												   : (local[axis] > maxs[axis] ? local[axis] - maxs[axis] : 0.0f);
			squared += outside * outside;
		}
		// The factor scales the distance before the comparison, so a smaller one keeps the window
		// open from farther away. The extra 10 units delay closing until just past the fade
		// distance: with 500 and a factor of 1, it closes beyond 510.
		bool open = std::sqrt(squared) * factor <= m_flFadeDist + 10.0f;
		if (engine)
			engine->SetAreaPortalState(m_portalNumber, open);
		return open;
	}

	float m_flFadeStartDist = 0.0f;
	float m_flFadeDist = 0.0f;
	float m_flTranslucencyLimit = 0.0f;
	string_t m_iBackgroundBModelName;
	int m_iBackgroundModelIndex = -1;
};

DATA_BEGIN(CFuncAreaPortalWindow)
DATA_KEYFIELD(m_flFadeStartDist, FIELD_FLOAT, "FadeStartDist")
DATA_KEYFIELD(m_flFadeDist, FIELD_FLOAT, "FadeDist")
DATA_KEYFIELD(m_flTranslucencyLimit, FIELD_FLOAT, "TranslucencyLimit")
DATA_KEYFIELD(m_iBackgroundBModelName, FIELD_STRING, "BackgroundBModel")
DATA_FIELD(m_iBackgroundModelIndex, FIELD_INTEGER)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);

// The fade distances, translucency limit and background model index are sent to clients; the
// server's own visibility test uses only m_flFadeDist.
QV_SERVER_CLASS_IMPL(CFuncAreaPortalWindow, DT_FuncAreaPortalWindow)
SEND_TABLE_BEGIN(CFuncAreaPortalWindow, DT_FuncAreaPortalWindow)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flFadeDist), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flFadeStartDist), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flTranslucencyLimit), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_iBackgroundModelIndex), 11, 0),
SEND_TABLE_END()

QV_ENTITY_FACTORY(func_areaportalwindow, CFuncAreaPortalWindow);
