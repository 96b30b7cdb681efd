// Surface properties: a table that always starts with "default", extended by
// scripts of named blocks:
//   metal { base default  density 2700  gamematerial M  impacthard "Metal.ImpactHard" }
// Names and values may be quoted; "//" starts a comment. A block for a name
// that exists already updates that surface.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"
#include "platform/quenlib/qstrings.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_filewarning.h"

namespace
{
// The largest index is therefore 32766, which still fits the signed 16-bit surfaceProps that a
// trace result carries.
constexpr int kMaxSurfaces = 0x7FFF; // indices travel as 16-bit values

// Splits a script into tokens in one forward pass. It keeps only a pointer into the caller's
// null-terminated text, so that text must outlive the reader, and each Next() overwrites m_token.
class CSurfaceScriptReader
{
public:
	explicit CSurfaceScriptReader(const char* text) : m_cursor(text) {}

	enum Kind
	{
		End,
		Word,
		Open,
		Close,
		Bad,
	};
	// The next token; its text in m_token. m_line is the token's line.
	Kind Next()
	{
		for (;;)
		{
			while (*m_cursor == ' ' || *m_cursor == '\t' || *m_cursor == '\r' || *m_cursor == '\n')
			{
				// Newlines are counted only here. Comment skipping stops in front of the newline
				// and quoted text may not span lines, so no line is missed.
				if (*m_cursor == '\n')
					++m_line;
				++m_cursor;
			}
			if (m_cursor[0] == '/' && m_cursor[1] == '/')
			{
				while (*m_cursor && *m_cursor != '\n')
					++m_cursor;
				continue;
			}
			break;
		}
		m_token.clear();
		if (!*m_cursor)
			return End;
		if (*m_cursor == '{' || *m_cursor == '}')
			return *m_cursor++ == '{' ? Open : Close;
		if (*m_cursor == '"')
		{
			// The closing quote must be on the same line, so a forgotten quote is reported where
			// it was opened instead of swallowing later blocks. There are no escape sequences. On
			// failure the cursor stays put.
			const char* end = std::strchr(m_cursor + 1, '"');
			const char* newline = std::strchr(m_cursor + 1, '\n');
			if (!end || (newline && newline < end))
			{
				m_error = "unterminated quoted text";
				return Bad;
			}
			m_token.assign(m_cursor + 1, end);
			m_cursor = end + 1;
			return Word;
		}
		const char* start = m_cursor;
		// A bare word also ends at a brace or quote, so metal{ gives a word and an Open. A "//"
		// inside a word does not end it: a//b is one word.
		while (*m_cursor && !std::strchr(" \t\r\n{}\"", *m_cursor))
			++m_cursor;
		m_token.assign(start, m_cursor);
		return Word;
	}

	std::string m_token;
	int m_line = 1;
	const char* m_error = "";

private:
	const char* m_cursor;
};

// Accepts a finite number that fills the whole text; "2700kg" and "" fail. On failure out is
// untouched, so a surface keeps the value it had.
bool ParseNumber(const std::string& text, float& out)
{
	char* end = nullptr;
	// strtof sets errno on a range error but never clears it, so an older error would otherwise
	// reject a good number.
	errno = 0;
	float value = std::strtof(text.c_str(), &end);
	if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
		return false;
	out = value;
	return true;
}
} // namespace

// Creates entry 0 of both tables. SurfaceAt falls back on surface 0 and InternString returns 0 for
// no sound, so neither entry may ever be removed or moved.
CHostPhysics::CHostPhysics()
{
	m_strings.emplace_back(""); // string 0: no sound
	Surface standard;
	standard.name = "default";
	surfacedata_t& d = standard.data;
	d.physics.friction = 0.8f;
	d.physics.elasticity = 0.25f;
	d.physics.density = 2000.0f;
	d.physics.thickness = 0.0f;
	d.physics.dampening = 0.0f;
	d.audio.reflectivity = 0.66f;
	d.audio.hardnessFactor = 1.0f;
	d.audio.roughnessFactor = 1.0f;
	d.audio.roughThreshold = 0.5f;
	d.audio.hardThreshold = 0.5f;
	d.audio.hardVelocityThreshold = 0.0f;
	d.game.maxSpeedFactor = 1.0f;
	d.game.jumpFactor = 1.0f;
	d.game.material = 'C';
	m_surfaces.push_back(standard);
}

// An index out of range, including the -1 that GetSurfaceIndex returns for an unknown name, reads
// as surface 0.
const CHostPhysics::Surface& CHostPhysics::SurfaceAt(int index) const
{
	return index >= 0 && index < static_cast<int>(m_surfaces.size()) ? m_surfaces[index] : m_surfaces[0];
}

// Compares without regard to case and returns the first match, or -1 for a null or unknown name.
int CHostPhysics::GetSurfaceIndex(const char* surfacePropName) const
{
	if (!surfacePropName)
		return -1;
	for (size_t i = 0; i < m_surfaces.size(); ++i)
		if (Q_strcasecmp(m_surfaces[i].name.c_str(), surfacePropName) == 0)
			return static_cast<int>(i);
	return -1;
}

void CHostPhysics::GetPhysicsProperties(int surfaceDataIndex, float* density, float* thickness, float* friction,
										float* elasticity) const
{
	const surfacephysicsparams_t& p = SurfaceAt(surfaceDataIndex).data.physics;
	if (density)
		*density = p.density;
	if (thickness)
		*thickness = p.thickness;
	if (friction)
		*friction = p.friction;
	if (elasticity)
		*elasticity = p.elasticity;
}

// Points into the table itself, so a write through it changes the surface for everyone. With an
// index out of range that surface is "default".
surfacedata_t* CHostPhysics::GetSurfaceData(int surfaceDataIndex)
{
	return &const_cast<Surface&>(SurfaceAt(surfaceDataIndex)).data;
}

const char* CHostPhysics::GetString(unsigned short stringTableIndex) const
{
	return stringTableIndex < m_strings.size() ? m_strings[stringTableIndex].c_str() : "";
}

const char* CHostPhysics::GetPropName(int surfaceDataIndex) const { return SurfaceAt(surfaceDataIndex).name.c_str(); }

// The old table goes first, so a null array or a size of zero or less leaves it empty.
void CHostPhysics::SetWorldMaterialIndexTable(const int* mapArray, int mapSize)
{
	m_worldMaterials.clear();
	if (!mapArray || mapSize <= 0)
		return;
	if (mapSize > kMaxWorldMaterials)
	{
		Warning("SetWorldMaterialIndexTable: %d entries, only the first %d are kept\n", mapSize, kMaxWorldMaterials);
		mapSize = kMaxWorldMaterials;
	}
	m_worldMaterials.assign(mapArray, mapArray + mapSize);
}

void CHostPhysics::GetPhysicsParameters(int surfaceDataIndex, surfacephysicsparams_t* paramsOut) const
{
	if (paramsOut)
		*paramsOut = SurfaceAt(surfaceDataIndex).data.physics;
}

// Returns the index of an equal string, case included, or appends the text. The search starts at 1
// because entry 0 stands for empty text.
uint16_t CHostPhysics::InternString(const std::string& text)
{
	if (text.empty())
		return 0;
	for (size_t i = 1; i < m_strings.size(); ++i)
		if (m_strings[i] == text)
			return static_cast<uint16_t>(i);
	// Stops at 65535 entries, so the last index handed out is 65534 and fits uint16_t.
	if (m_strings.size() >= 0xFFFF)
	{
		Warning("surface properties: string table full; \"%s\" dropped\n", text.c_str());
		return 0;
	}
	m_strings.push_back(text);
	return static_cast<uint16_t>(m_strings.size() - 1);
}

// Returns how many blocks were stored, updates included. A syntax error ends the parse but keeps
// the blocks already stored; a bad value or unknown key costs only a warning.
int CHostPhysics::ParseSurfaceData(const char* fileName, const char* textFile)
{
	if (!textFile)
		return 0;
	// fileName is pointed at this string's buffer below, so the string has to live until the
	// function returns.
	const std::string shown = fileName ? HostShownPath(fileName) : "(surface properties)";
	fileName = shown.c_str();
	CSurfaceScriptReader reader(textFile);
	int defined = 0;
	auto fail = [&](const char* what)
	{
		HostFileWarning(fileName, reader.m_line, "%s; the rest of the file is ignored", what);
		return defined;
	};

	for (;;)
	{
		CSurfaceScriptReader::Kind kind = reader.Next();
		if (kind == CSurfaceScriptReader::End)
			return defined;
		if (kind == CSurfaceScriptReader::Bad)
			return fail(reader.m_error);
		if (kind != CSurfaceScriptReader::Word)
			return fail("expected a surface name");
		std::string name = reader.m_token;
		if (reader.Next() != CSurfaceScriptReader::Open)
			return fail("expected { after the surface name");

		// The block edits a copy, so one cut short by an error changes nothing in the table. A new
		// name starts from the current "default", including changes made by earlier blocks.
		int index = GetSurfaceIndex(name.c_str());
		Surface surface = index >= 0 ? m_surfaces[index] : m_surfaces[0];
		// An update keeps the stored spelling: a block METAL changes "metal" and leaves its name
		// as it is.
		surface.name = index >= 0 ? m_surfaces[index].name : name;
		for (;;)
		{
			kind = reader.Next();
			if (kind == CSurfaceScriptReader::Close)
				break;
			if (kind == CSurfaceScriptReader::Bad)
				return fail(reader.m_error);
			if (kind != CSurfaceScriptReader::Word)
				return fail(kind == CSurfaceScriptReader::End ? "end of file inside a surface block"
															  : "expected a key");
			std::string key = reader.m_token;
			// Saved now because the value may stand on a later line, and warnings should point at
			// the key.
			int keyLine = reader.m_line;
			kind = reader.Next();
			if (kind == CSurfaceScriptReader::Bad)
				return fail(reader.m_error);
			if (kind != CSurfaceScriptReader::Word)
				return fail("expected a value after the key");
			// Refers to the reader's own token, so it is good only until the next call to Next().
			const std::string& value = reader.m_token;

			surfacedata_t& d = surface.data;
			// Pairs each key with a field of this block's copy; the pointers must not be kept
			// beyond this pass.
			struct NumberKey
			{
				const char* name;
				float* field;
			} numbers[] = {
				{"friction", &d.physics.friction},
				{"elasticity", &d.physics.elasticity},
				{"density", &d.physics.density},
				{"thickness", &d.physics.thickness},
				{"dampening", &d.physics.dampening},
				{"audioreflectivity", &d.audio.reflectivity},
				{"audiohardnessfactor", &d.audio.hardnessFactor},
				{"audioroughnessfactor", &d.audio.roughnessFactor},
				{"scraperoughthreshold", &d.audio.roughThreshold},
				{"impacthardthreshold", &d.audio.hardThreshold},
				{"audiohardminvelocity", &d.audio.hardVelocityThreshold},
				{"maxspeedfactor", &d.game.maxSpeedFactor},
				{"jumpfactor", &d.game.jumpFactor},
			};
			struct SoundKey
			{
				const char* name;
				uint16_t* field;
			} sounds[] = {
				{"stepleft", &d.sounds.stepleft},         {"stepright", &d.sounds.stepright},
				{"impactsoft", &d.sounds.impactSoft},     {"impacthard", &d.sounds.impactHard},
				{"scrapesmooth", &d.sounds.scrapeSmooth}, {"scraperough", &d.sounds.scrapeRough},
				{"bulletimpact", &d.sounds.bulletImpact}, {"rolling", &d.sounds.rolling},
				{"break", &d.sounds.breakSound},          {"strain", &d.sounds.strainSound},
			};

			bool known = false;
			if (Q_strcasecmp(key.c_str(), "base") == 0)
			{
				known = true;
				int base = GetSurfaceIndex(value.c_str());
				// Replaces all data, including keys read earlier in the block: "density 2700 base
				// default" ends with the density of "default". So base belongs first.
				if (base >= 0)
					d = m_surfaces[base].data;
				else
					HostFileWarning(fileName, keyLine, "unknown base surface \"%s\"", value.c_str());
			}
			for (const NumberKey& n : numbers)
			{
				if (known || Q_strcasecmp(key.c_str(), n.name) != 0)
					continue;
				known = true;
				if (!ParseNumber(value, *n.field))
					HostFileWarning(fileName, keyLine, "\"%s\" needs a number, not \"%s\"", key.c_str(),
							value.c_str());
			}
			for (const SoundKey& s : sounds)
			{
				if (known || Q_strcasecmp(key.c_str(), s.name) != 0)
					continue;
				known = true;
				*s.field = InternString(value);
			}
			if (!known && Q_strcasecmp(key.c_str(), "gamematerial") == 0)
			{
				known = true;
				float number = 0.0f;
				// A single character that is not a digit is stored as its code, so M and 77 mean
				// the same, while 7 is the number 7. Fractions are cut off. The uint8_t cast keeps
				// characters above 127 from turning negative.
				if (value.size() == 1 && !(value[0] >= '0' && value[0] <= '9'))
					d.game.material = static_cast<uint8_t>(value[0]);
				else if (ParseNumber(value, number) && number >= 0.0f && number <= 65535.0f)
					d.game.material = static_cast<uint16_t>(number);
				else
					HostFileWarning(fileName, keyLine, "bad game material \"%s\"", value.c_str());
			}
			if (!known && Q_strcasecmp(key.c_str(), "climbable") == 0)
			{
				known = true;
				float number = 0.0f;
				// Text that is not a number counts as 0 here, without a warning.
				d.game.climbable = ParseNumber(value, number) && number != 0.0f ? 1 : 0;
			}
			if (!known)
				DevWarning("%s:%d: unknown surface key \"%s\"\n", fileName, keyLine, HostPrintable(key).c_str());
		}

		if (index >= 0)
		{
			m_surfaces[index] = surface;
		}
		else
		{
			// Only a new name needs room; updates still work when the table is full.
			if (static_cast<int>(m_surfaces.size()) >= kMaxSurfaces)
				return fail("too many surfaces");
			m_surfaces.push_back(surface);
		}
		++defined;
	}
}
