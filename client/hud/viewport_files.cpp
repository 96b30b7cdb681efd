/*
 * Turns a map's overview keys and description bytes into values the panels can use directly, and
 * checks file names by their text alone, without looking at the disk.
 */
#include "client/hud/viewport_files.h"

#include <cmath>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"

OverviewDescription ReadOverviewDescription(KeyValues* file)
{
	OverviewDescription out;
	if (!file)
		return out;
	out.material = file->GetString("material");
	// The position is read as whole numbers, and the height is always 0.
	out.origin = Vector(static_cast<float>(file->GetInt("pos_x")), static_cast<float>(file->GetInt("pos_y")), 0.0f);
	out.scale = file->GetFloat("scale", 1.0f);
	// Every position is divided by the scale: 0 or a value that is no number takes the plain scale.
	if (out.scale == 0.0f || !std::isfinite(out.scale))
		out.scale = 1.0f;
	out.rotate = file->GetInt("rotate") != 0;
	out.zoom = file->GetFloat("zoom", 1.0f);
	if (!std::isfinite(out.zoom) || out.zoom <= 0.0f)
		out.zoom = 1.0f;
	return out;
}

bool DecodeMapDescription(const uint8_t* bytes, size_t size, std::u16string& wide, std::string& narrow)
{
	wide.clear();
	narrow.clear();
	if (bytes && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
	{
		// Starts behind the two mark bytes and drops an odd last byte: 7 bytes give the units at 2
		// and 4.
		for (size_t i = 2; i + 1 < size; i += 2)
		{
			const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
			if (unit == 0)
				break; // the text ends at its terminator, as the widget reads it
			wide.push_back(unit);
		}
		return true;
	}
	if (bytes)
		narrow.assign(reinterpret_cast<const char*>(bytes), size);
	const size_t end = narrow.find('\0');
	if (end != std::string::npos)
		narrow.resize(end);
	return false;
}

bool IsPlainGameFileName(const char* name)
{
	if (!name || !*name || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
		return false;
	// Goes through the name part by part, with either slash as separator. Only a part that is
	// exactly ".." is refused: "a/../b" fails, "a..b" passes.
	for (const char* p = name; *p;)
	{
		const char* end = p + std::strcspn(p, "/\\");
		if (end - p == 2 && p[0] == '.' && p[1] == '.')
			return false;
		p = *end ? end + 1 : end;
	}
	return true;
}
