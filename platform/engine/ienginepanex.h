#pragma once
// The engine's bridge to its GUI library, "VEnginePanex001": the root panels
// under which the client library builds its panels.
#include "platform/engine/panex/panex_types.h"

#define VENGINE_PANEX_VERSION "VEnginePanex001"

// The roots, by type number.
enum PanexRoot_t
{
	PANEX_ROOT_GAMELAYER = 1, // the game layer's screens
	PANEX_ROOT_CLIENT = 2,    // the HUD and the client's own panels
	PANEX_ROOT_TOOLS = 3,     // frame-rate, network graph and debug panels
};

class IEnginePanex
{
public:
	// The root of that type; kNoPanel for an unknown type.
	virtual panex::PanelHandle GetPanel(int type) = 0;

protected:
	~IEnginePanex() = default;
};
