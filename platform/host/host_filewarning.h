#pragma once
// How the host reports a problem with one line of a file it reads from the game
// folder (maps, world boxes, command and input scripts, model descriptions, surface
// properties): "FILE:LINE: WHAT", one form for all of them, so an editor or a
// person can jump to the line.
#include <string>

// TEXT with every byte that is not printable ASCII written as \xNN, so junk from a
// damaged file stays one readable line.
std::string HostPrintable(const std::string& text);

// Warns "FILE:LINE: WHAT" (WHAT formatted as printf does, without the line's end),
// everything made printable.
void HostFileWarning(const std::string& file, int line, const char* format, ...)
	__attribute__((format(printf, 3, 4)));
