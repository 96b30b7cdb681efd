/*
 * Reads a map's entity text into area-portal boxes and point lights, then works out a portal's
 * plane or a light's share at a point. Both searches use the same block walk: each pair fills
 * state kept for the current entity, and the closing brace tests that state, adds a result if it
 * is complete and resets it. Keys may therefore come in any order within an entity, and results
 * found before broken text are kept. The plane and share functions keep no state between calls.
 */
#include "platform/host/world/host_areaportals.h"
#include "platform/host/world/host_lights.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Entity text tokens: braces, quoted strings (to the closing quote or the
// end), bare words; "//" comments and blanks between them.
class CTokenReader
{
public:
	explicit CTokenReader(const char* text) : m_text(text ? text : "") {}
	bool Next(std::string& token)
	{
		for (;;)
		{
			while (*m_text && static_cast<unsigned char>(*m_text) <= ' ')
				++m_text;
			if (m_text[0] == '/' && m_text[1] == '/')
			{
				while (*m_text && *m_text != '\n')
					++m_text;
				continue;
			}
			break;
		}
		if (!*m_text)
			return false;
		if (*m_text == '{' || *m_text == '}')
		{
			token.assign(m_text++, 1);
			return true;
		}
		if (*m_text == '"')
		{
			const char* start = ++m_text;
			while (*m_text && *m_text != '"')
				++m_text;
			token.assign(start, static_cast<size_t>(m_text - start));
			if (*m_text)
				++m_text;
			return true;
		}
		const char* start = m_text;
		// Stops at a brace or quote as well as a blank, so classname{ gives two tokens. The
		// unsigned cast keeps bytes above 127 from counting as blanks where char is signed.
		while (static_cast<unsigned char>(*m_text) > ' ' && *m_text != '{' && *m_text != '}' && *m_text != '"')
			++m_text;
		token.assign(start, static_cast<size_t>(m_text - start));
		return true;
	}

private:
	const char* m_text;
};

// Accepts a number with text after it, so "4x" reads as 4. The result is written even when the
// answer is false, so callers pass a scratch variable.
bool ReadInt(const std::string& text, long low, long high, long& out)
{
	char* end = nullptr;
	errno = 0;
	out = std::strtol(text.c_str(), &end, 10);
	return end != text.c_str() && errno == 0 && out >= low && out <= high;
}

// Parts that are missing stay 0, and infinite or NaN parts become 0: "1e99 nan" gives 0 0 0.
Vector ReadOrigin(const std::string& text)
{
	float v[3] = {0.0f, 0.0f, 0.0f};
	const char* p = text.c_str();
	for (float& component : v)
	{
		char* end = nullptr;
		float value = std::strtof(p, &end);
		if (end == p)
			break;
		component = std::isfinite(value) ? value : 0.0f;
		p = end;
	}
	return Vector(v[0], v[1], v[2]);
}

// Each block of key-value pairs in turn: onKey for every pair, onEnd at the closing brace.
// Text that does not read ends the walk there (a block left open gets no onEnd).
template <class OnKey, class OnEnd> void ReadEntityBlocks(const char* text, OnKey onKey, OnEnd onEnd)
{
	CTokenReader reader(text);
	std::string token, key, value;
	while (reader.Next(token) && token == "{")
	{
		bool closed = false;
		while (reader.Next(key))
		{
			if (key == "}")
			{
				closed = true;
				break;
			}
			// Tokens arrive without their quotes, so a quoted brace counts as a brace here. Pairs
			// already handed to onKey stay handed over.
			if (key == "{" || !reader.Next(value) || value == "{" || value == "}")
				return;
			onKey(key, value);
		}
		if (!closed)
			return;
		onEnd();
	}
}

struct PortalEntity
{
	bool isPortal = false;
	long portal = -1;
	long model = -1;
	Vector origin;
};

// Leaves mins and maxs untouched when no box belongs to the model.
bool BrushBounds(const std::vector<CHostEngineTrace::BrushBox>& brushes, long model, Vector& mins, Vector& maxs)
{
	bool found = false;
	for (const CHostEngineTrace::BrushBox& brush : brushes)
	{
		if (brush.model != model)
			continue;
		if (!found)
		{
			mins = brush.box.mins;
			maxs = brush.box.maxs;
			found = true;
			continue;
		}
		for (int i = 0; i < 3; ++i)
		{
			mins[i] = std::min(mins[i], brush.box.mins[i]);
			maxs[i] = std::max(maxs[i], brush.box.maxs[i]);
		}
	}
	return found;
}
} // namespace

std::vector<HostPortalBox> HostAreaPortals_Find(const char* entityText,
												const std::vector<CHostEngineTrace::BrushBox>& brushes)
{
	std::vector<HostPortalBox> portals;
	PortalEntity entity;
	ReadEntityBlocks(
		entityText,
		[&](const std::string& key, const std::string& value)
		{
			// A value that fails its check leaves the field at -1, or at what an earlier pair set.
			// "*2" is read from after the star.
			long number = 0;
			if (!strcasecmp(key.c_str(), "classname"))
				entity.isPortal = !strcasecmp(value.c_str(), "func_areaportal") ||
								  !strcasecmp(value.c_str(), "func_areaportalwindow");
			else if (!strcasecmp(key.c_str(), "portalnumber") && ReadInt(value, 0, INT32_MAX, number))
				entity.portal = number;
			else if (!strcasecmp(key.c_str(), "model") && value.size() > 1 && value[0] == '*' &&
					 ReadInt(value.substr(1), 1, CHostEngineTrace::kMaxBrushModel, number))
				entity.model = number;
			else if (!strcasecmp(key.c_str(), "origin"))
				entity.origin = ReadOrigin(value);
		},
		[&]()
		{
			HostPortalBox box;
			if (entity.isPortal && entity.portal >= 0 && BrushBounds(brushes, entity.model, box.mins, box.maxs))
			{
				box.portal = static_cast<int32_t>(entity.portal);
				// Brush boxes are relative to the entity: -8..8 along x with origin 100 becomes
				// 92..108.
				box.mins += entity.origin;
				box.maxs += entity.origin;
				portals.push_back(box);
			}
			// Without this reset the next entity would inherit this one's number, model and
			// origin.
			entity = PortalEntity();
		});
	return portals;
}

void HostAreaPortals_Plane(const HostPortalBox& box, const Vector& viewOrigin, Vector* normal, float* distance)
{
	int axis = 0;
	// The strict comparison keeps the lower axis on a tie. Extents 16, 64, 128 choose x.
	for (int i = 1; i < 3; ++i)
		if (box.maxs[i] - box.mins[i] < box.maxs[axis] - box.mins[axis])
			axis = i;
	Vector centre = (box.mins + box.maxs) * 0.5f;
	Vector n(0, 0, 0);
	// A viewer level with the centre gets the positive side. With centre 100 and the viewer at
	// -300, the normal is -1 and the distance -100, which puts the viewer 400 in front.
	n[axis] = viewOrigin[axis] >= centre[axis] ? 1.0f : -1.0f;
	*normal = n;
	*distance = n[axis] * centre[axis];
}

// --- the map's point lights (read with the same entity-text reader) ----------------------------------

std::vector<HostPointLight> HostLights_Find(const char* entityText)
{
	std::vector<HostPointLight> lights;
	bool isLight = false, hasOrigin = false;
	HostPointLight light;
	float rgbb[4] = {255.0f, 255.0f, 255.0f, 200.0f};
	ReadEntityBlocks(
		entityText,
		[&](const std::string& key, const std::string& value)
		{
			if (!strcasecmp(key.c_str(), "classname"))
				isLight = !strcasecmp(value.c_str(), "light") || !strcasecmp(value.c_str(), "light_spot");
			else if (!strcasecmp(key.c_str(), "origin"))
			{
				light.origin = ReadOrigin(value);
				hasOrigin = true;
			}
			else if (!strcasecmp(key.c_str(), "_light"))
			{
				const char* p = value.c_str();
				for (float& part : rgbb)
				{
					char* end = nullptr;
					const float v = std::strtof(p, &end);
					if (end == p)
						break;
					part = std::isfinite(v) ? std::clamp(v, 0.0f, 255.0f) : 0.0f;
					p = end;
				}
			}
		},
		[&]()
		{
			if (isLight && hasOrigin)
			{
				// One division scales the colour to 0..1, the other the brightness: 255 at
				// brightness 200 gives about 0.784.
				const float k = rgbb[3] / 255.0f / 255.0f;
				light.colour = Vector(rgbb[0] * k, rgbb[1] * k, rgbb[2] * k);
				lights.push_back(light);
			}
			isLight = hasOrigin = false;
			light = HostPointLight();
			rgbb[0] = rgbb[1] = rgbb[2] = 255.0f;
			rgbb[3] = 200.0f;
		});
	return lights;
}

Vector HostLight_Share(const HostPointLight& light, const Vector& point, const Vector* normal)
{
	const Vector d = light.origin - point;
	// The floor of 1 keeps the divisions below finite at the light itself.
	const float distSq = std::max(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f);
	float weight = 10000.0f / distSq;
	if (normal)
	{
		// Gives a true cosine only for a normal of unit length; surfaces facing away are cut to 0
		// next.
		const float cosine = (d.x * normal->x + d.y * normal->y + d.z * normal->z) / std::sqrt(distSq);
		weight *= std::max(cosine, 0.0f);
	}
	return light.colour * weight;
}
