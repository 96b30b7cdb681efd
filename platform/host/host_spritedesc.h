#pragma once
// Sprite descriptions: the host has no sprite files, so a sprite "NAME.vmt"
// (or any sprite name) takes its frame count and size from the text
// "materials/NAME.sdesc" of the game folder when there is one:
//
//   frames N        how many frames the sprite has (1..4096)
//   size W H        its width and height in units (0..8192)
//
// One record a line; "//" starts a comment. A line that does not read is
// reported with the file and line and skipped.
struct HostSpriteDesc
{
	int frames = 1;
	float width = 0.0f;
	float height = 0.0f;
};

// False when a line was refused (what did read is kept in out).
bool HostSpriteDesc_Parse(const char* fileName, const char* text, HostSpriteDesc& out);
