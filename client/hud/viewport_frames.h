#pragma once
// What the viewport's windows share: showing and hiding an input window, and the
// running level's short name.
#include <string>

namespace panex
{
class Frame;
} // namespace panex

// Shows (activated, taking the mouse and, when asked, the keyboard) or hides the window;
// false when it already was as asked, and nothing changed.
bool ShowInputFrame(panex::Frame* frame, bool show, bool keyboard);
// The engine's level name without folder and extension ("maps/office1.bsp" gives "office1").
std::string LevelBaseName();
