// Collision key text: named blocks of quoted or bare key-value pairs,
//   solid { "index" "0" "mass" "50" "surfaceprop" "wood" }
//   fluid { "index" "1" "surfaceprop" "water" "surfaceplane" "0 0 1 64" }
//   ragdollconstraint { "parent" "0" "child" "1" "xmin" "-30" "xmax" "30" "xfriction" "5" }
//   vehicle { "wheelsperaxle" "2" engine { "maxspeed" "40" "gear" "3.2" boost { "force" "1" } } axle { ... } }
// "//" starts a comment. A block nested in a block is skipped whole, but for
// custom and vehicle blocks, which read their nested blocks; a block that does
// not close ends the text (the keys read so far count).
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"
#include "platform/quenlib/qstrings.h"

namespace
{
// Text with no number, or one out of range or not finite, gives 0. A leading number is enough, so
// "5abc" gives 5.
float ToFloat(const char* text)
{
	char* end = nullptr;
	errno = 0;
	float value = std::strtof(text, &end);
	return end != text && errno == 0 && std::isfinite(value) ? value : 0.0f;
}

// Base 0 lets the text choose its base: "0x20" gives 32 and "010" gives 8. The explicit range
// check matters where long is wider than int; anything outside it gives 0, not a clamped value.
int ToInt(const char* text)
{
	char* end = nullptr;
	errno = 0;
	long value = std::strtol(text, &end, 0);
	if (end == text || errno != 0 || value < -2147483647L || value > 2147483647L)
		return 0;
	return static_cast<int>(value);
}

void CopyText(char* out, size_t size, const char* text) { Q_strncpy(out, text, static_cast<int>(size)); }

// All three numbers must read and be finite, or the whole vector is zero: "1 2" gives 0 0 0, not 1
// 2 0.
Vector ToVector(const char* text)
{
	float v[3] = {0, 0, 0};
	if (sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]) != 3 || !std::isfinite(v[0]) || !std::isfinite(v[1]) ||
		!std::isfinite(v[2]))
		return Vector(0, 0, 0);
	return Vector(v[0], v[1], v[2]);
}

// Compares exactly, relying on ReadTree having turned keys to lower case.
bool IsVehicleBlock(const std::string& name)
{
	for (const char* block : {"body", "engine", "boost", "steering", "axle", "wheel", "suspension"})
		if (name == block)
			return true;
	return false;
}

// One key of a "vehicle" block, where path names the blocks it lies in; false
// when the key is not one of the vehicle's.
bool ReadVehicleKey(vehicleparams_t& params, const std::vector<std::string>& path, const std::string& key,
					const char* value)
{
	// The outermost block selects the part of the vehicle and the second one a part within it, as
	// in engine then boost. Anything deeper is refused, which sends the key to the caller's
	// handler.
	const std::string block = path.empty() ? std::string() : path[0];
	const std::string inner = path.size() > 1 ? path[1] : std::string();
	if (path.size() > 2)
		return false;
	if (block.empty())
	{
		if (key == "wheelsperaxle")
			params.wheelsPerAxle = ToInt(value);
		else
			return false;
		return true;
	}
	if (block == "body" && inner.empty())
	{
		if (key == "masscenteroverride")
			params.body.massCenterOverride = ToVector(value);
		else if (key == "massoverride")
			params.body.massOverride = ToFloat(value);
		else
			return false;
		return true;
	}
	if (block == "engine")
	{
		vehicle_engineparams_t& engine = params.engine;
		if (inner == "boost")
		{
			if (key == "force")
				engine.boostForce = ToFloat(value);
			else if (key == "duration")
				engine.boostDuration = ToFloat(value);
			else if (key == "delay")
				engine.boostDelay = ToFloat(value);
			else
				return false;
			return true;
		}
		if (!inner.empty())
			return false;
		if (key == "horsepower")
			engine.horsepower = ToFloat(value);
		else if (key == "maxrpm")
			engine.maxRPM = ToFloat(value);
		else if (key == "maxspeed")
			engine.maxSpeed = ToFloat(value);
		else if (key == "maxreversespeed")
			engine.maxRevSpeed = ToFloat(value);
		else if (key == "throttletime")
			engine.throttleTime = ToFloat(value);
		else if (key == "axleratio")
			engine.axleRatio = ToFloat(value);
		else if (key == "shiftuprpm")
			engine.shiftUpRPM = ToFloat(value);
		else if (key == "shiftdownrpm")
			engine.shiftDownRPM = ToFloat(value);
		else if (key == "gear")
		{
			// Each "gear" key appends a ratio, so the order in the text is the order of the gears.
			// A gear past the limit still counts as recognised and does not reach the handler.
			if (engine.gearCount < vehicle_engineparams_t::kMaxGears)
				engine.gearRatio[engine.gearCount++] = ToFloat(value);
			else
				Warning("vehicle script: more than %d gears, \"%s\" is dropped\n", vehicle_engineparams_t::kMaxGears,
						value);
		}
		else
			return false;
		return true;
	}
	if (block == "steering" && inner.empty())
	{
		if (key == "degrees")
			params.steering.degrees = ToFloat(value);
		else if (key == "steeringrestfactor")
			params.steering.steeringRestFactor = ToFloat(value);
		else if (key == "dustcloud")
			params.steering.dustCloud = ToInt(value) != 0;
		else
			return false;
		return true;
	}
	if (block == "axle")
	{
		// The count runs past the limit while the text is being read, so it must be checked before
		// it is used as an index. Answering true keeps the dropped axle's keys from the handler
		// too.
		if (params.axleCount < 1 || params.axleCount > vehicleparams_t::kMaxAxles)
			return true; // an axle the controller does not take
		// Keys belong to the axle opened last, which ParseVehicle counted when its block began.
		vehicle_axleparams_t& axle = params.axles[params.axleCount - 1];
		if (inner == "wheel")
		{
			if (key == "radius")
				axle.wheelRadius = ToFloat(value);
			else if (key == "mass")
				axle.wheelMass = ToFloat(value);
			else
				return false;
			return true;
		}
		if (inner == "suspension")
		{
			if (key == "springconstant")
				axle.springConstant = ToFloat(value);
			else if (key == "springdamping")
				axle.springDamping = ToFloat(value);
			else if (key == "travel")
				axle.wheelTravel = ToFloat(value);
			else
				return false;
			return true;
		}
		if (!inner.empty())
			return false;
		if (key == "offset")
			axle.offset = ToVector(value);
		else if (key == "wheeloffset")
			axle.wheelOffset = ToVector(value);
		else if (key == "torquefactor")
			axle.torqueFactor = ToFloat(value);
		else if (key == "brakefactor")
			axle.brakeFactor = ToFloat(value);
		else
			return false;
		return true;
	}
	return false;
}

// Walks the text once, block by block. The parser always stands inside the block whose name it
// reports; each parse or skip call reads that block to its end and moves to the next, so a caller
// looks at the name, picks one matching call and repeats until Finished. A null output still
// consumes the block.
class CHostKeyParser final : public IPhysicsKeyParser
{
public:
	CHostKeyParser(CHostPhysics& physics, const char* text) : m_physics(physics), m_cursor(text ? text : "")
	{
		// Enters the first block at once, so the name and Finished are right before any parse
		// call.
		NextBlock();
	}

	// The pointer is into the parser's own string, which the next parse or skip call changes; copy
	// the name to keep it longer.
	const char* GetCurrentBlockName() override { return m_blockName.c_str(); }
	bool Finished() override { return m_blockName.empty(); }

	void ParseSolid(solid_t* solid, IVPhysicsKeyHandler* handler) override
	{
		// Defaults go in before the pairs are read, so values from the text override them. Keys
		// recognised below are not passed to the handler; it sees just the rest.
		if (handler && solid)
			handler->SetDefaults(solid);
		ReadPairs(
			[&](const std::string& key, const std::string& value)
			{
				if (!solid)
					return;
				const char* v = value.c_str();
				if (key == "index")
					solid->index = ToInt(v);
				else if (key == "name")
					CopyText(solid->name, sizeof(solid->name), v);
				else if (key == "parent")
					CopyText(solid->parent, sizeof(solid->parent), v);
				else if (key == "surfaceprop")
					CopyText(solid->surfaceprop, sizeof(solid->surfaceprop), v);
				else if (key == "mass")
					solid->params.mass = ToFloat(v);
				else if (key == "inertia")
					solid->params.inertia = ToFloat(v);
				else if (key == "damping")
					solid->params.damping = ToFloat(v);
				else if (key == "rotdamping")
					solid->params.rotdamping = ToFloat(v);
				else if (key == "volume")
					solid->params.volume = ToFloat(v);
				else if (key == "drag")
					solid->params.dragCoefficient = ToFloat(v);
				else if (handler)
					handler->ParseKeyValue(solid, key.c_str(), v);
			});
	}

	void ParseFluid(PhysFluid_t* fluid, IVPhysicsKeyHandler* handler) override
	{
		if (handler && fluid)
			handler->SetDefaults(fluid);
		ReadPairs(
			[&](const std::string& key, const std::string& value)
			{
				if (!fluid)
					return;
				const char* v = value.c_str();
				if (key == "index")
					fluid->index = ToInt(v);
				else if (key == "surfaceprop")
					CopyText(fluid->surfaceprop, sizeof(fluid->surfaceprop), v);
				else if (key == "damping")
					fluid->params.damping = ToFloat(v);
				else if (key == "contents")
					fluid->params.contents = ToInt(v);
				else if (key == "surfaceplane")
				{
					float plane[4] = {0, 0, 0, 0};
					// The plane is replaced only when all four numbers read and are finite;
					// otherwise the value set before stays.
					if (sscanf(v, "%f %f %f %f", &plane[0], &plane[1], &plane[2], &plane[3]) == 4 &&
						std::isfinite(plane[0]) && std::isfinite(plane[1]) && std::isfinite(plane[2]) &&
						std::isfinite(plane[3]))
						fluid->params.surfacePlane = Vector4D(plane[0], plane[1], plane[2], plane[3]);
				}
				else if (handler)
					handler->ParseKeyValue(fluid, key.c_str(), v);
			});
	}

	// Here the key is a surface name and the value its slot: "wood" "3" stores wood's surface
	// index in table[3]. The table needs room for kMaxWorldMaterials entries, and slots the text
	// does not name keep their contents.
	void ParseSurfaceTable(int* table, IVPhysicsKeyHandler*) override
	{
		ReadPairs(
			[&](const std::string& key, const std::string& value)
			{
				int slot = ToInt(value.c_str());
				if (!table)
					return;
				if (slot < 0 || slot >= CHostPhysics::kMaxWorldMaterials)
				{
					Warning("collision key text: material number %d is outside 0..%d\n", slot,
							CHostPhysics::kMaxWorldMaterials - 1);
					return;
				}
				table[slot] = m_physics.GetSurfaceIndex(key.c_str());
			});
	}

	void ParseCustom(void* data, IVPhysicsKeyHandler* handler) override
	{
		if (handler)
			handler->SetDefaults(data);
		// The path is dropped, so the handler gets keys from nested blocks as one flat run. A
		// nested block shows up as its name with an empty value.
		ReadTree(
			[&](const std::vector<std::string>&, const std::string& key, const std::string& value)
			{
				if (handler)
					handler->ParseKeyValue(data, key.c_str(), value.c_str());
			});
	}

	void ParseVehicle(vehicleparams_t* params, IVPhysicsKeyHandler* handler) override
	{
		// The reset comes before the handler's defaults, or it would wipe them out.
		if (params)
		{
			*params = vehicleparams_t();
			if (handler)
				handler->SetDefaults(params);
		}
		ReadTree(
			[&](const std::vector<std::string>& path, const std::string& key, const std::string& value)
			{
				if (!params)
					return;
				// A known block's name only marks its opening and is kept from the handler; names
				// of unknown blocks go on to it with an empty value.
				if (value.empty() && IsVehicleBlock(key))
				{
					// Each "axle" block opens the next axle; more than the controller takes are read and dropped.
					if (path.empty() && key == "axle")
						++params->axleCount;
					return;
				}
				if (!ReadVehicleKey(*params, path, key, value.c_str()) && handler)
					handler->ParseKeyValue(params, key.c_str(), value.c_str());
			});
		// The count is cut back only after the whole block is read. Cutting it as each axle opens
		// would make the keys of a surplus axle overwrite the last one kept.
		if (params && params->axleCount > vehicleparams_t::kMaxAxles)
		{
			Warning("vehicle script: %d axles, only the first %d are used\n", params->axleCount,
					vehicleparams_t::kMaxAxles);
			params->axleCount = vehicleparams_t::kMaxAxles;
		}
	}

	void ParseRagdollConstraint(constraint_ragdollparams_t* constraint, IVPhysicsKeyHandler* handler) override
	{
		if (constraint)
		{
			*constraint = constraint_ragdollparams_t();
			if (handler)
				handler->SetDefaults(constraint);
		}
		ReadPairs(
			[&](const std::string& key, const std::string& value)
			{
				if (!constraint)
					return;
				const char* v = value.c_str();
				if (key == "parent")
					constraint->parentIndex = ToInt(v);
				else if (key == "child")
					constraint->childIndex = ToInt(v);
				else if (key.size() > 1 && key[0] >= 'x' && key[0] <= 'z')
				{
					// The first letter picks the axis and the rest the limit: "xmin" sets
					// minRotation of axis 0, "zfriction" sets torque of axis 2. Any other ending
					// goes to the handler under its full key.
					constraint_axislimit_t& axis = constraint->axes[key[0] - 'x'];
					const std::string rest = key.substr(1);
					if (rest == "min")
						axis.minRotation = ToFloat(v);
					else if (rest == "max")
						axis.maxRotation = ToFloat(v);
					else if (rest == "friction")
						axis.torque = ToFloat(v);
					else if (handler)
						handler->ParseKeyValue(constraint, key.c_str(), v);
				}
				else if (handler)
					handler->ParseKeyValue(constraint, key.c_str(), v);
			});
	}

	void SkipBlock() override
	{
		// Uses the same walk as the other calls, so the cursor ends up at the next block just as
		// it does after a parse.
		ReadPairs([](const std::string&, const std::string&) {});
	}

private:
	// Quoted text is always a Word, so a quoted brace is a value and does not open or close a
	// block.
	enum Kind
	{
		End,
		Word,
		Open,
		Close,
	};

	// Leaves the cursor just past the token. At the end of the text it stays put, so further calls
	// keep answering End.
	Kind Next(std::string& token)
	{
		for (;;)
		{
			while (*m_cursor == ' ' || *m_cursor == '\t' || *m_cursor == '\r' || *m_cursor == '\n')
				++m_cursor;
			if (m_cursor[0] == '/' && m_cursor[1] == '/')
			{
				while (*m_cursor && *m_cursor != '\n')
					++m_cursor;
				continue;
			}
			break;
		}
		token.clear();
		if (!*m_cursor)
			return End;
		if (*m_cursor == '{' || *m_cursor == '}')
			return *m_cursor++ == '{' ? Open : Close;
		if (*m_cursor == '"')
		{
			// A quote that is never closed takes the rest of the text as its word, and the cursor
			// then rests on the terminator, not past it.
			const char* end = std::strchr(m_cursor + 1, '"');
			if (!end)
				end = m_cursor + std::strlen(m_cursor);
			token.assign(m_cursor + 1, end);
			m_cursor = *end ? end + 1 : end;
			return Word;
		}
		const char* start = m_cursor;
		// A "//" inside a bare word is part of that word; comments are recognised only where a
		// token could start.
		while (*m_cursor && !std::strchr(" \t\r\n{}\"", *m_cursor))
			++m_cursor;
		token.assign(start, m_cursor);
		return Word;
	}

	// Moves to the next "name {"; the name is empty at the end.
	void NextBlock()
	{
		// Clearing first means that reaching the end leaves the name empty, which is what Finished
		// tests.
		m_blockName.clear();
		std::string token;
		for (;;)
		{
			Kind kind = Next(token);
			if (kind == End)
				return;
			// Stray braces between blocks are stepped over. A word followed by something other
			// than an opening brace is dropped together with that token.
			if (kind != Word)
				continue;
			std::string name = token;
			kind = Next(token);
			if (kind == Open)
			{
				for (char& c : name)
					c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
				// A block with an empty quoted name needs some name, since an empty one would read
				// as the end of the text.
				m_blockName = name.empty() ? std::string("unnamed") : name;
				return;
			}
		}
	}

	// Reads the current block's pairs (keys lower case) up to its closing brace,
	// then moves to the next block.
	template <typename Handle> void ReadPairs(Handle handle)
	{
		// With no current block there is nothing to read, so calls after the end do nothing.
		if (m_blockName.empty())
			return;
		std::string key, value;
		for (;;)
		{
			Kind kind = Next(key);
			if (kind == End || kind == Close)
				break;
			if (kind == Open)
			{
				SkipNested();
				continue;
			}
			kind = Next(value);
			// The word before this brace was a nested block's name, not a key; it is dropped with
			// the block's contents.
			if (kind == Open)
			{
				SkipNested();
				continue;
			}
			// A key followed by the closing brace or the end has no value: it is dropped, and the
			// block ends here because that brace is already consumed.
			if (kind != Word)
				break;
			// Only keys are lowered; values keep their case for names and text.
			for (char& c : key)
				c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
			handle(key, value);
		}
		NextBlock();
	}

	// Reads the current block with every block nested in it; each pair goes to
	// handle with the names of the nested blocks it lies in (outermost first). A
	// nested block's name first arrives as a key with an empty value.
	template <typename Handle> void ReadTree(Handle handle)
	{
		if (m_blockName.empty())
			return;
		// For engine { boost { "force" "1" } } the handler gets engine with an empty path, then
		// boost under engine, then force = 1 under engine, boost.
		std::vector<std::string> path;
		std::string key, value;
		for (;;)
		{
			Kind kind = Next(key);
			if (kind == End)
				break;
			if (kind == Close)
			{
				if (path.empty())
					break;
				path.pop_back();
				continue;
			}
			if (kind == Open)
			{
				// A nested block without a name still takes a place in the path, so that its
				// closing brace removes this entry and not its parent's.
				path.emplace_back();
				continue;
			}
			for (char& c : key)
				c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
			kind = Next(value);
			if (kind == Open)
			{
				// Called before the name is pushed, so the path is that of the enclosing block.
				// ParseVehicle relies on this to count only the axles at the top level.
				handle(path, key, std::string());
				path.push_back(key);
				continue;
			}
			if (kind != Word)
			{
				// A key without a value: the brace after it still closes its block.
				if (kind == End || path.empty())
					break;
				path.pop_back();
				continue;
			}
			handle(path, key, value);
		}
		NextBlock();
	}

	// Expects the opening brace to be consumed already, hence the starting depth of 1. Returns
	// early if the text ends first.
	void SkipNested()
	{
		std::string token;
		int depth = 1;
		while (depth > 0)
		{
			Kind kind = Next(token);
			if (kind == End)
				return;
			depth += kind == Open ? 1 : (kind == Close ? -1 : 0);
		}
	}

	CHostPhysics& m_physics;
	// Points into the caller's text, which is not copied and so must outlive the parser.
	const char* m_cursor;
	std::string m_blockName;
};
} // namespace

// The caller owns the parser and hands it back to VPhysicsKeyParserDestroy.
IPhysicsKeyParser* CHostPhysics::VPhysicsKeyParserCreate(const char* keyData)
{
	return new CHostKeyParser(*this, keyData);
}

// The cast holds only for parsers made by VPhysicsKeyParserCreate.
void CHostPhysics::VPhysicsKeyParserDestroy(IPhysicsKeyParser* parser) { delete static_cast<CHostKeyParser*>(parser); }
