/*
 * Switches a window's visibility together with its mouse and keyboard input, and cuts the engine's
 * level path down to a bare name.
 */
#include "client/hud/viewport_frames.h"

#include "client/entry/engine_interfaces.h"
#include "client/panex/frame.h"
#include "platform/engine/engine_client.h"

bool ShowInputFrame(panex::Frame* frame, bool show, bool keyboard)
{
	if (frame->IsVisible() == show)
		return false;
	if (show)
		frame->Activate();
	else
		frame->SetVisible(false);
	frame->SetMouseInputEnabled(show);
	if (keyboard)
		frame->SetKeyboardInputEnabled(show);
	return true;
}

std::string LevelBaseName()
{
	std::string name = engine ? engine->GetLevelName() : "";
	const size_t slash = name.find_last_of("/\\");
	if (slash != std::string::npos)
		name.erase(0, slash + 1);
	// Searched after the folder is gone, so a dot in a folder name cuts nothing.
	const size_t dot = name.rfind('.');
	if (dot != std::string::npos)
		name.erase(dot);
	return name;
}
