#pragma once
// What the host knows of a sprite: the host has no sprite files, so a sprite
// "NAME.vmt" takes its frame count ("$frames") and size ("$width", "$height",
// in units) from its material file "materials/NAME.vmt" when there is one.
struct HostSpriteDesc
{
	int frames = 1;
	float width = 0.0f;
	float height = 0.0f;
};
