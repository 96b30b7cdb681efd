/*
 * Looks up the console variables that input states read, and switches between states registered
 * under names. A state fetches its variables once, at construction, and ValueOf later reads a
 * missing one as 0. The manager holds bare pointers, so an owner has to unregister a state before
 * destroying it. Callers share one manager, built at the first request for it.
 */
#include "client/game_layer/qv_inputstate.h"

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/convar_registry.h"

namespace
{
ConVar* FindInputVar(const char* name) { return cvar ? cvar->FindVar(name) : nullptr; }
} // namespace

// Nothing here repeats these lookups: a state built while cvar is still null is left with null
// pointers, even if the console appears later.
CQVInputState::CQVInputState()
	: m_pAngleSpeedKey(FindInputVar("cl_anglespeedkey")),
	  m_pYawSpeed(FindInputVar("cl_yawspeed")),
	  m_pPitchSpeed(FindInputVar("cl_pitchspeed")),
	  m_pPitchDown(FindInputVar("cl_pitchdown")),
	  m_pPitchUp(FindInputVar("cl_pitchup")),
	  m_pSideSpeed(FindInputVar("cl_sidespeed")),
	  m_pUpSpeed(FindInputVar("cl_upspeed")),
	  m_pForwardSpeed(FindInputVar("cl_forwardspeed")),
	  m_pBackSpeed(FindInputVar("cl_backspeed")),
	  m_pLookSpring(FindInputVar("lookspring")),
	  m_pLookStrafe(FindInputVar("lookstrafe")),
	  m_pJoystick(FindInputVar("joystick")),
	  m_pMouseYaw(FindInputVar("m_yaw")),
	  m_pMousePitch(FindInputVar("m_pitch"))
{
}

float CQVInputState::ValueOf(const ConVar* var) { return var ? var->GetFloat() : 0.0f; }

bool QVInputStateManager::RegisterState(const char* name, CQVInputState* state)
{
	if (!name || !state)
		return false;
	// emplace leaves an existing entry alone and reports false in second.
	return m_States.emplace(name, state).second;
}

bool QVInputStateManager::SetState(const char* name)
{
	CQVInputState* next = FindState(name);
	if (!next)
		return false;
	// Exit runs while the old state is still current, Enter once the new one is. Setting the
	// current name again exits and re-enters the same state.
	if (m_pCurrent)
		m_pCurrent->Exit();
	m_pCurrent = next;
	m_CurrentName = name;
	next->Enter();
	return true;
}

CQVInputState* QVInputStateManager::FindState(const char* name) const
{
	// A null name must stop here, because find would build a std::string from it.
	if (!name)
		return nullptr;
	auto found = m_States.find(name);
	return found == m_States.end() ? nullptr : found->second;
}

void QVInputStateManager::UnregisterState(CQVInputState* state)
{
	// The search goes by pointer, so a state registered under two names loses both. erase hands
	// back the next iterator, which keeps the loop valid.
	for (auto it = m_States.begin(); it != m_States.end();)
		it = it->second == state ? m_States.erase(it) : std::next(it);
	if (m_pCurrent == state)
	{
		m_pCurrent = nullptr;
		m_CurrentName.clear();
	}
}

QVInputStateManager* GetInputStateManager()
{
	static QVInputStateManager manager;
	return &manager;
}
