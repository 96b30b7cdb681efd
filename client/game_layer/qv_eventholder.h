#pragma once
// The named map events that have happened in the current level. The server's
// event trigger announces them with "QV_BoolEvent"; dialogue files test them.
#include <string>
#include <unordered_set>

#include "client/game_layer/qv_listenermanager.h"

class CQV_EventHolder final : public CQVGameLayerListener
{
public:
	// Listens for "QV_BoolEvent" across levels and starts with no events.
	void Register();
	void FireGameEvent(IGameEvent* event) override;
	// Without regard to case.
	bool HasEvent(const char* name) const;
	void ClearEvents() { m_Events.clear(); }
	size_t EventCount() const { return m_Events.size(); }

private:
	std::unordered_set<std::string> m_Events; // lower-cased
};

CQV_EventHolder* GetEventHolder();
