#pragma once
// The toolkit in the client's life: started by the client's start-up, the
// client's permanent panels made under the engine's roots and destroyed at
// shutdown, the loading indicator set before each frame is drawn, the cursor
// read and moved through the toolkit, the viewport laid out by a game system,
// and the console command "cl_panelanimation".
#include "platform/engine/panex/panex_types.h"

class IGameSystem;
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

namespace panex
{
class IInputInternal;
class Panel;
}

// False when a toolkit interface, the engine's internal input or the client's
// root panel is missing.
bool Panex_Startup(InterfaceFactoryFn appSystemFactory);
void Panex_CreateGlobalPanels();
// Destroys the permanent panels in the reverse order, the game layer's and
// the viewport's, and closes the toolkit.
void Panex_Shutdown();
// Shows the loading picture while the engine draws its loading image (not in a
// demo) and the paused one while it is paused (not in a screenshot or a demo).
void Panex_PreRender();
void GetPanexCursorPos(int& x, int& y);
// Nothing in text mode.
void SetPanexCursorPos(int x, int y);

// The client's root panel: the engine's GUI panel of kind 2, none when it has none.
panex::PanelHandle GetClientRootPanel();
// The panel below the client's root with that name (any case), depth first; null when none.
panex::Panel* FindPanelBelowClientRoot(const char* name);
// Around the GUI's life: just before start-up fetches the root panel, and first at shutdown.
void PrepareClientRootPanel();
void ReleaseClientRootPanel();
// The engine's input as the client's input code feeds it; null before start-up.
panex::IInputInternal* GetInputInternal();
// Lays the client mode's viewport out when the game systems start.
IGameSystem* ViewportClientSystem();
