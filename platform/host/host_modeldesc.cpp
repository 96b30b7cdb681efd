/*
 * Turns the text description of a model into the data of a CHostStudioModelBuilder, line by line.
 * A line is split into tokens and offered to the record handlers in turn until one knows its first
 * word. A malformed line costs a warning and is dropped, while an unknown name or an overfull
 * table ends the read and resets the builder. Bones and flex names must stand above their uses;
 * names of animations, sequences, pose parameters, chains and nodes are queued and looked up after
 * the last line. Only then are the keys spread into per-frame tracks.
 */
#include "platform/host/host_modeldesc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/studio.h"
#include "platform/host/host_studiomodel.h"
#include "platform/host/host_filewarning.h"

namespace
{
using Model = CHostStudioModelBuilder;
using Tokens = std::vector<std::string>;

// Limits of the model format the game relies on.
const size_t kMaxBones = 128;
// The refusal messages spell these limits out as text ("more than 24 pose parameters"), as does
// the 1-4096 in the animation option message, so a changed limit needs its message changed too.
const size_t kMaxPoseParameters = 24;
const size_t kMaxControllers = 4;
const size_t kMaxFlexControllers = 64;
// A transition cell holds a node index plus one in an unsigned char, so 255 nodes, stored as 1 to
// 255 with 0 left for an unset cell, is the most that fits.
const size_t kMaxNodes = 255;
// Limits that keep a description's model a sensible size.
const int kMaxFrames = 4096;
// Applies to columns and rows separately, so a blend has at most 64 * 64 = 4096 cells and the
// product cannot overflow an int.
const int kMaxGroupSize = 64;
const int kMaxCollisionPieces = 64;
// Counted separately for the collision keys and the model keys.
const size_t kMaxKeyText = 65536;

// The pose of one bone at one keyed frame. The rotation stays as angles in radians, not a
// quaternion, because BuildTracks blends it component by component.
struct Key
{
	Vector position;
	RadianEuler rotation;
};

// Succeeds only if the whole token is one finite number: "1.5x", an empty token, "inf" and "1e99"
// all fail. out is written even on failure, so pass a local where an old value must survive.
bool Number(const std::string& token, float& out)
{
	char* end = nullptr;
	// strtof sets errno on a range error but does not clear it on success, so a stale error would
	// make a good number fail.
	errno = 0;
	out = std::strtof(token.c_str(), &end);
	return end && *end == '\0' && end != token.c_str() && errno == 0 && std::isfinite(out);
}

// Base 0 lets the token choose its base: "0x10" is 16 and "010" is 8. The range is symmetric, so
// -2147483648 is refused. Unlike in Number, out keeps its value on failure.
bool Integer(const std::string& token, int& out)
{
	char* end = nullptr;
	errno = 0;
	long value = std::strtol(token.c_str(), &end, 0);
	if (!end || *end != '\0' || end == token.c_str() || errno != 0 || value < -2147483647L || value > 2147483647L)
		return false;
	out = static_cast<int>(value);
	return true;
}

// count numbers from t[first] on.
bool Numbers(const Tokens& t, size_t first, size_t count, float* out)
{
	// Extra tokens are accepted here; a record that wants an exact count checks t.size() itself.
	// On failure out may already hold the first few numbers.
	if (t.size() < first + count)
		return false;
	for (size_t i = 0; i < count; ++i)
		if (!Number(t[first + i], out[i]))
			return false;
	return true;
}

// angles are pitch, yaw and roll in degrees. For a record that lists a position and then angles,
// the caller passes v + 3.
Quaternion RotationOf(const float angles[3])
{
	Quaternion q;
	AnglesToQuaternion(QAngle(angles[0], angles[1], angles[2]), q);
	return q;
}

RadianEuler EulerOfDegrees(const float angles[3]) { return RadianEuler(QAngle(angles[0], angles[1], angles[2])); }

// Case is ignored here and in the name lookups below, so "Spine" and "spine" are the same bone.
bool Is(const std::string& token, const char* word) { return strcasecmp(token.c_str(), word) == 0; }

// Splits a line into tokens (double quotes group blanks; "//" ends the line);
// rest is the raw text after the first token.
Tokens Tokenize(const std::string& line, std::string& rest)
{
	Tokens tokens;
	rest.clear();
	size_t i = 0;
	while (i < line.size())
	{
		while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
			++i;
		// The comment mark counts only where a token would start: a//b stays one token, and a
		// quoted "//x" is kept.
		if (i >= line.size() || line.compare(i, 2, "//") == 0)
			break;
		// Exactly one token is stored when the second is about to start, so rest is set at most
		// once. It keeps the quotes: for collisionkeys "mass" "5" the tokens are bare words, but
		// rest is "mass" "5".
		if (tokens.size() == 1)
		{
			rest = line.substr(i);
			while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
				rest.pop_back();
		}
		std::string token;
		if (line[i] == '"')
		{
			// A quote cannot be escaped inside quotes, and without a closing quote the token runs
			// to the end of the line. An empty pair of quotes still gives an empty token, so it
			// counts as an argument.
			for (++i; i < line.size() && line[i] != '"'; ++i)
				token += line[i];
			if (i < line.size())
				++i;
		}
		else
		{
			while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
				token += line[i++];
		}
		tokens.push_back(token);
	}
	return tokens;
}

// Holds the state of reading one description. The record handlers share a contract: known tells
// whether the first word was theirs, and false is returned only after Refuse, when the read must
// stop. A skipped line returns true with known set, so no later handler tries it. Lines such as
// key or event belong to the last animation or sequence added, so line order matters. The builder
// is held by reference and must outlive the reader.
class CModelDescReader
{
public:
	CModelDescReader(const char* fileName, Model& model) : m_file(fileName ? fileName : "(model)"), m_model(model) {}

	bool Read(const char* text)
	{
		// Null text is read as empty, and an empty description counts as success.
		const char* cursor = text ? text : "";
		while (*cursor)
		{
			++m_line;
			const char* end = strchr(cursor, '\n');
			size_t length = end ? static_cast<size_t>(end - cursor) : strlen(cursor);
			std::string rest;
			Tokens t = Tokenize(std::string(cursor, length), rest);
			// Steps over the newline if there is one. The last line may end at the terminator
			// instead, and stepping past that would read beyond the text.
			cursor += length + (end ? 1 : 0);
			if (!t.empty() && !Line(t, rest))
				return false;
		}
		return Resolve();
	}

private:
	// Resolve uses these values as indexes into its table of kind names, so both lists must keep
	// the same order.
	enum Kind
	{
		kAnimation,
		kSequence,
		kPoseParameter,
		kChain,
		kNode,
	};
	// A name used before its record may exist; resolved when the whole file is read.
	struct Reference
	{
		Kind kind;
		std::string name;
		// The line that used the name, kept because m_line already stands at the last line when
		// the lookup is made.
		int line;
		// Receives the index of the record found. It reaches its target through indexes, not
		// references, because the vectors may have grown and moved since it was queued.
		std::function<void(int)> apply;
	};

	// A line that does not read is reported and skipped; reading goes on.
	bool Skip(const char* why)
	{
		HostFileWarning(m_file.c_str(), m_line, "%s; line skipped", why);
		return true;
	}
	// The result is false in all cases, so a handler can return it directly to stop the read. The
	// line is a parameter because Resolve reports lines read earlier.
	bool Refuse(int line, const std::string& why)
	{
		HostFileWarning(m_file.c_str(), line, "%s; the model is not loaded", why.c_str());
		return false;
	}
	// Actions later run in the order they are queued here, which the transition record depends on.
	void Later(Kind kind, const std::string& name, std::function<void(int)> apply)
	{
		m_references.push_back(Reference{kind, name, m_line, std::move(apply)});
	}
	// Gives -1 for a bone not read yet. Bones are looked up at once and not queued, so their
	// records must come before the lines that name them.
	int Bone(const std::string& name) const
	{
		for (size_t i = 0; i < m_model.m_bones.size(); ++i)
			if (strcasecmp(m_model.m_bones[i].name.c_str(), name.c_str()) == 0)
				return static_cast<int>(i);
		return -1;
	}
	// A bone named on a line; a name the model lacks refuses the model.
	bool BoneNamed(const std::string& name, int& bone)
	{
		bone = Bone(name);
		return bone >= 0 || Refuse(m_line, "no bone named \"" + name + "\"");
	}
	// Compares the string member chosen by field. Where records share a name, the first one wins.
	template <class T> static int Find(const std::vector<T>& records, const std::string& name, std::string T::*field)
	{
		for (size_t i = 0; i < records.size(); ++i)
			if (strcasecmp((records[i].*field).c_str(), name.c_str()) == 0)
				return static_cast<int>(i);
		return -1;
	}

	bool Line(const Tokens& t, const std::string& rest);
	bool FlexRule(const Tokens& t);
	int FlexDesc(const std::string& name) const
	{
		for (size_t i = 0; i < m_model.m_flexDescs.size(); ++i)
			if (strcasecmp(m_model.m_flexDescs[i].c_str(), name.c_str()) == 0)
				return static_cast<int>(i);
		return -1;
	}
	bool CollisionLine(const Tokens& t, const std::string& rest, bool& known);
	bool Header(const Tokens& t, bool& known);
	bool BoneLine(const Tokens& t);
	bool ProceduralLine(const Tokens& t, bool& known);
	bool TableLine(const Tokens& t, bool& known);
	bool AnimationLine(const Tokens& t, bool& known);
	bool SequenceLine(const Tokens& t, const std::string& rest, bool& known);
	bool Resolve();
	void BuildTracks();

	std::string m_file;
	Model& m_model;
	// Counts from 1 once reading starts; empty and comment lines count too.
	int m_line = 0;
	// The bone that trigger lines attach to, -1 until a procquat is read. It is an index because
	// later bone records can move the vector.
	int m_procQuatBone = -1;
	// Per animation, per bone, the keys by frame.
	std::vector<std::map<int, std::map<int, Key>>> m_keys;
	std::vector<Reference> m_references;
};

bool CModelDescReader::Line(const Tokens& t, const std::string& rest)
{
	bool known = false;
	if (!CollisionLine(t, rest, known))
		return false;
	if (!known && !Header(t, known))
		return false;
	if (!known && !ProceduralLine(t, known))
		return false;
	if (!known && !TableLine(t, known))
		return false;
	if (!known && !AnimationLine(t, known))
		return false;
	if (!known && !SequenceLine(t, rest, known))
		return false;
	// Reached only when all the handlers disowned the word. An unknown record is warned about but
	// does not stop the read.
	if (!known)
		Skip("unknown record");
	return true;
}

// bounds MINS MAXS | box [PIECE] MINS MAXS | collisionkeys TEXT | modelkeys TEXT
bool CModelDescReader::CollisionLine(const Tokens& t, const std::string& rest, bool& known)
{
	known = true;
	float v[6];
	if (Is(t[0], "bounds"))
	{
		// Corners are compared axis by axis and may be equal, so a flat box passes.
		if (t.size() != 7 || !Numbers(t, 1, 6, v) || v[0] > v[3] || v[1] > v[4] || v[2] > v[5])
			return Skip("expected the minimum and maximum corners, the minimum below the maximum");
		m_model.m_hasBounds = true;
		m_model.m_boundsMins = Vector(v[0], v[1], v[2]);
		m_model.m_boundsMaxs = Vector(v[3], v[4], v[5]);
	}
	else if (Is(t[0], "box"))
	{
		int piece = 0;
		// The token count tells whether a piece is given: with 7 tokens the corners start at t[1]
		// and the piece is 0, with 8 the piece is t[1] and the corners start at t[2].
		size_t first = t.size() == 8 ? 2 : 1;
		if ((t.size() != 7 && t.size() != 8) || (t.size() == 8 && (!Integer(t[1], piece) || piece < 0)) ||
			!Numbers(t, first, 6, v) || v[0] > v[3] || v[1] > v[4] || v[2] > v[5])
			return Skip("expected [piece] and the minimum and maximum corners, the minimum below the maximum");
		if (piece >= kMaxCollisionPieces)
			return Skip("a piece number above the limit of the collision model");
		m_model.m_collisionBoxes.push_back({piece, Vector(v[0], v[1], v[2]), Vector(v[3], v[4], v[5])});
	}
	else if (Is(t[0], "collisionkeys") || Is(t[0], "modelkeys"))
	{
		std::string& text = Is(t[0], "collisionkeys") ? m_model.m_collisionKeys : m_model.m_modelKeys;
		// These lines add up over the file, unlike the keyvalues of a sequence, where a new line
		// replaces the old one.
		if (text.size() + rest.size() > kMaxKeyText)
			return Skip("the model's key text is full");
		text += rest;
		text += '\n';
	}
	else
	{
		known = false;
	}
	return true;
}

// Tests each record in its full shape first; the test on the bare words near the end then catches
// those that were known but malformed. Numbers go into locals, so a bad line leaves the earlier
// value in place, while a good repeated line overrides it.
bool CModelDescReader::Header(const Tokens& t, bool& known)
{
	known = true;
	float v[3];
	int value;
	if (Is(t[0], "model") && t.size() == 2)
		m_model.m_name = t[1];
	else if (Is(t[0], "eyeposition") && t.size() == 4 && Numbers(t, 1, 3, v))
		m_model.m_eyePosition = Vector(v[0], v[1], v[2]);
	else if (Is(t[0], "mass") && t.size() == 2 && Number(t[1], v[0]))
		m_model.m_mass = v[0];
	else if (Is(t[0], "surfaceprop") && t.size() == 2)
		m_model.m_surfaceProp = t[1];
	else if (Is(t[0], "contents") && t.size() == 2 && Integer(t[1], value))
		m_model.m_contents = value;
	else if (Is(t[0], "skins") && t.size() == 2 && Integer(t[1], value) && value >= 1)
		m_model.m_skinCount = value;
	else if (Is(t[0], "bone"))
		return BoneLine(t);
	else if (Is(t[0], "model") || Is(t[0], "eyeposition") || Is(t[0], "mass") || Is(t[0], "surfaceprop") ||
			 Is(t[0], "contents") || Is(t[0], "skins"))
		Skip("expected its value (a name or numbers; skins at least 1)");
	else
		known = false;
	return true;
}

// bone NAME PARENT X Y Z PITCH YAW ROLL [flags N] [physicsbone N] [surfaceprop S] [contents N]
bool CModelDescReader::BoneLine(const Tokens& t)
{
	float v[6];
	// Nine tokens are the word, the name, the parent and six numbers; the options follow in pairs.
	if (t.size() < 9 || !Numbers(t, 3, 6, v))
	{
		Skip("expected bone NAME PARENT x y z pitch yaw roll");
		return true;
	}
	if (Bone(t[1]) >= 0)
		return Refuse(m_line, "a second bone named \"" + t[1] + "\"");
	if (m_model.m_bones.size() >= kMaxBones)
		return Refuse(m_line, "more than 128 bones");
	Model::Bone bone;
	bone.name = t[1];
	if (!Is(t[2], "-1") && !Is(t[2], "none"))
	{
		// Only bones already added are found, so a parent has a lower index than its child and a
		// bone cannot be its own parent.
		bone.parent = Bone(t[2]);
		if (bone.parent < 0)
			return Refuse(m_line, "parent \"" + t[2] + "\" is not a bone defined before \"" + t[1] + "\"");
	}
	bone.position = Vector(v[0], v[1], v[2]);
	bone.rotation = RotationOf(v + 3);
	// The bone is added only after this loop, so one bad option drops the whole bone, and a later
	// line that names it then refuses the model.
	for (size_t i = 9; i < t.size(); i += 2)
	{
		int value = 0;
		if (i + 1 >= t.size())
		{
			Skip("an option without its value");
			return true;
		}
		if (Is(t[i], "surfaceprop"))
			bone.surfaceProp = t[i + 1];
		else if (!Integer(t[i + 1], value))
			return Skip("an option's value is not an integer");
		else if (Is(t[i], "flags"))
			bone.flags = value;
		else if (Is(t[i], "physicsbone"))
			bone.physicsBone = value;
		else if (Is(t[i], "contents"))
			bone.contents = value;
		else
			return Skip("unknown bone option");
	}
	m_model.m_bones.push_back(bone);
	return true;
}

// procaxis BONE CONTROL AXIS, then six x y z pitch yaw roll (+X, -X, +Y, -Y, +Z, -Z)
// procquat BONE CONTROL; trigger SHARPNESS pitch yaw roll x y z pitch yaw roll
bool CModelDescReader::ProceduralLine(const Tokens& t, bool& known)
{
	known = true;
	int bone, control, axis;
	if (Is(t[0], "procaxis"))
	{
		float v[36];
		// 40 tokens are the word, two bones, the axis and 6 * 6 numbers.
		if (t.size() != 40 || !Integer(t[3], axis) || axis < 0 || axis > 2 || !Numbers(t, 4, 36, v))
			return Skip("expected procaxis BONE CONTROL AXIS (0-2) and six positions with angles");
		if (!BoneNamed(t[1], bone) || !BoneNamed(t[2], control))
			return false;
		Model::Bone& b = m_model.m_bones[bone];
		b.procType = 1;
		b.procControl = control;
		b.procAxis = axis;
		// Flags of -1 are replaced by 0x400 before the bit is added: -1 has all bits set, so
		// or-ing into it would change nothing.
		b.flags = (b.flags == -1 ? 0x400 : b.flags) | studio::kBoneAlwaysProcedural;
		for (int s = 0; s < 6; ++s)
		{
			// Each of the six entries takes six numbers. Entry 2 (+Y), for example, has its
			// position in v[12] to v[14] and its angles in v[15] to v[17].
			b.procPositions[s] = Vector(v[6 * s], v[6 * s + 1], v[6 * s + 2]);
			b.procRotations[s] = RotationOf(v + 6 * s + 3);
		}
	}
	else if (Is(t[0], "procquat"))
	{
		if (t.size() != 3)
			return Skip("expected procquat BONE CONTROL");
		if (!BoneNamed(t[1], bone) || !BoneNamed(t[2], control))
			return false;
		Model::Bone& b = m_model.m_bones[bone];
		b.procType = 2;
		b.procControl = control;
		b.flags = (b.flags == -1 ? 0x400 : b.flags) | studio::kBoneAlwaysProcedural;
		// Trigger lines go to this bone until the next procquat, whatever other records stand
		// between.
		m_procQuatBone = bone;
	}
	else if (Is(t[0], "trigger"))
	{
		float v[10];
		if (t.size() != 11 || !Numbers(t, 1, 10, v))
			return Skip("expected trigger SHARPNESS pitch yaw roll x y z pitch yaw roll");
		if (m_procQuatBone < 0)
			return Skip("a trigger without a procquat bone before it");
		// v[0] is the sharpness, v[1] to v[3] the trigger angles, v[4] to v[6] the position and
		// v[7] to v[9] the target angles.
		Model::ProceduralTrigger trigger;
		trigger.sharpness = v[0];
		trigger.trigger = RotationOf(v + 1);
		trigger.position = Vector(v[4], v[5], v[6]);
		trigger.target = RotationOf(v + 7);
		m_model.m_bones[m_procQuatBone].triggers.push_back(trigger);
	}
	else
	{
		known = false;
	}
	return true;
}

// Reads the records that fill the model's tables. An entry is checked before it is pushed, so a
// skipped line leaves nothing half-made behind. The order in the file becomes the index by which
// other data refers to an entry.
bool CModelDescReader::TableLine(const Tokens& t, bool& known)
{
	known = true;
	float v[6];
	if (Is(t[0], "controller"))
	{
		static const char* const kTypes[] = {"x", "y", "z", "xr", "yr", "zr"};
		Model::Controller c;
		c.type = 0;
		// A named type becomes one bit by its place in kTypes: "y" gives 1 << 1 = 2 and "zr" gives
		// 1 << 5 = 32. Any other word must be the type as an integer. The size test guards t[2],
		// as the token count is checked only afterwards.
		for (int k = 0; k < 6 && t.size() > 2; ++k)
			if (Is(t[2], kTypes[k]))
				c.type = 1 << k;
		if (t.size() != 6 || (c.type == 0 && !Integer(t[2], c.type)) || !Numbers(t, 3, 2, v) || !Integer(t[5], c.input))
			return Skip("expected controller BONE TYPE START END INPUT");
		if (m_model.m_controllers.size() >= kMaxControllers)
			return Refuse(m_line, "more than 4 bone controllers");
		if (!BoneNamed(t[1], c.bone))
			return false;
		c.start = v[0];
		c.end = v[1];
		m_model.m_controllers.push_back(c);
	}
	else if (Is(t[0], "attachment"))
	{
		if ((t.size() != 9 && !(t.size() == 10 && Is(t[9], "worldalign"))) || !Numbers(t, 3, 6, v))
			return Skip("expected attachment NAME BONE x y z pitch yaw roll [worldalign]");
		Model::Attachment a;
		if (!BoneNamed(t[2], a.bone))
			return false;
		a.name = t[1];
		a.origin = Vector(v[0], v[1], v[2]);
		a.angles = QAngle(v[3], v[4], v[5]);
		a.flags = t.size() == 10 ? studio::kAttachmentWorldAlign : 0;
		m_model.m_attachments.push_back(a);
	}
	else if (Is(t[0], "poseparam"))
	{
		Model::PoseParameter p;
		if (!((t.size() == 4 || (t.size() == 6 && Is(t[4], "loop") && Number(t[5], p.loop))) && Numbers(t, 2, 2, v)))
			return Skip("expected poseparam NAME START END [loop PERIOD]");
		if (m_model.m_poseParameters.size() >= kMaxPoseParameters)
			return Refuse(m_line, "more than 24 pose parameters");
		p.name = t[1];
		p.start = v[0];
		p.end = v[1];
		m_model.m_poseParameters.push_back(p);
	}
	else if (Is(t[0], "bodygroup"))
	{
		Model::BodyGroup g;
		if (!((t.size() == 3 || (t.size() == 5 && Is(t[3], "base") && Integer(t[4], g.base) && g.base >= 0)) &&
			  Integer(t[2], g.count) && g.count >= 1))
			return Skip("expected bodygroup NAME COUNT [base N]");
		g.name = t[1];
		m_model.m_bodyGroups.push_back(g);
	}
	else if (Is(t[0], "hitboxset"))
	{
		if (t.size() != 2)
			return Skip("expected hitboxset NAME");
		m_model.m_hitboxSets.push_back(Model::HitboxSet{t[1], {}});
	}
	else if (Is(t[0], "hitbox"))
	{
		Model::Hitbox h;
		if ((t.size() != 9 && t.size() != 10) || !Integer(t[2], h.group) || !Numbers(t, 3, 6, v))
			return Skip("expected hitbox BONE GROUP minx miny minz maxx maxy maxz [NAME]");
		if (!BoneNamed(t[1], h.bone))
			return false;
		h.mins = Vector(v[0], v[1], v[2]);
		h.maxs = Vector(v[3], v[4], v[5]);
		h.name = t.size() == 10 ? t[9] : "";
		// A hitbox belongs to the last hitboxset read. If there is none yet, a set named "default"
		// is made to hold it.
		if (m_model.m_hitboxSets.empty())
			m_model.m_hitboxSets.push_back(Model::HitboxSet{"default", {}});
		m_model.m_hitboxSets.back().hitboxes.push_back(h);
	}
	else if (Is(t[0], "flexdesc"))
	{
		if (t.size() != 2)
			return Skip("expected flexdesc NAME");
		m_model.m_flexDescs.push_back(t[1]);
	}
	else if (Is(t[0], "flexcontroller"))
	{
		if (t.size() != 5 || !Numbers(t, 3, 2, v))
			return Skip("expected flexcontroller TYPE NAME MIN MAX");
		if (m_model.m_flexControllers.size() >= kMaxFlexControllers)
			return Refuse(m_line, "more than 64 flex controllers");
		m_model.m_flexControllers.push_back(Model::FlexController{t[1], t[2], v[0], v[1]});
	}
	else if (Is(t[0], "flexrule"))
		return FlexRule(t);
	else if (Is(t[0], "ikchain"))
	{
		if ((t.size() != 5 && !(t.size() == 9 && Is(t[5], "knee"))) || (t.size() == 9 && !Numbers(t, 6, 3, v)))
			return Skip("expected ikchain NAME HIP KNEE FOOT [knee x y z]");
		Model::IKChain chain;
		chain.name = t[1];
		// Links are stored in the order hip, knee, foot, and the optional knee direction goes into
		// the first. The chain is pushed only once all three bones are found.
		for (int link = 0; link < 3; ++link)
		{
			Model::IKLink l;
			if (!BoneNamed(t[2 + link], l.bone))
				return false;
			chain.links.push_back(l);
		}
		if (t.size() == 9)
			chain.links[0].kneeDir = Vector(v[0], v[1], v[2]);
		m_model.m_ikChains.push_back(chain);
	}
	else if (Is(t[0], "ikautolock"))
	{
		if (t.size() != 4 || !Numbers(t, 2, 2, v))
			return Skip("expected ikautolock CHAIN POSWEIGHT ROTATIONWEIGHT");
		size_t lock = m_model.m_autoplayLocks.size();
		// Chain 0 is a placeholder until Resolve puts in the real index.
		m_model.m_autoplayLocks.push_back(Model::IKLock{0, v[0], v[1]});
		Later(kChain, t[1], [this, lock](int chain) { m_model.m_autoplayLocks[lock].chain = chain; });
	}
	else if (Is(t[0], "includemodel"))
	{
		if (t.size() != 3)
			return Skip("expected includemodel LABEL FILE");
		m_model.m_includes.push_back(Model::IncludedModel{t[1], t[2]});
	}
	else if (Is(t[0], "node"))
	{
		if (t.size() != 2)
			return Skip("expected node NAME");
		if (m_model.m_nodes.size() >= kMaxNodes)
			return Refuse(m_line, "more than 255 transition nodes");
		m_model.m_nodes.push_back(t[1]);
	}
	else if (Is(t[0], "transition"))
	{
		if (t.size() != 4)
			return Skip("expected transition FROM TO NEXT");
		// The three names are resolved by separate actions, so this shared pair carries the first
		// two results to the third. They must be queued in this order, or the third would use the
		// -1 values.
		auto cell = std::make_shared<std::pair<int, int>>(-1, -1);
		Later(kNode, t[1], [cell](int n) { cell->first = n; });
		Later(kNode, t[2], [cell](int n) { cell->second = n; });
		Later(kNode, t[3],
			  [this, cell](int next)
			  {
				  size_t count = m_model.m_nodes.size();
				  // All nodes are known by now, so the size is final and further transitions leave
				  // it unchanged. With 3 nodes, going from node 0 to node 2 by way of node 1 sets
				  // cell 0 * 3 + 2 = 2 to the value 2.
				  m_model.m_transitions.resize(count * count, 0);
				  m_model.m_transitions[cell->first * count + cell->second] = static_cast<unsigned char>(next + 1);
			  });
	}
	else
	{
		known = false;
	}
	return true;
}

// animation NAME [fps F] [frames N] [delta], then its key, movement, ikrule and ikerror lines.
bool CModelDescReader::AnimationLine(const Tokens& t, bool& known)
{
	known = true;
	float v[10];
	if (Is(t[0], "animation"))
	{
		if (t.size() < 2)
			return Skip("expected animation NAME [fps F] [frames N] [delta]");
		Model::Animation anim;
		anim.name = t[1];
		for (size_t i = 2; i < t.size(); ++i)
		{
			if (Is(t[i], "delta"))
				anim.flags |= studio::kAnimDelta;
			else if (Is(t[i], "fps") && i + 1 < t.size() && Number(t[i + 1], anim.fps) && anim.fps >= 0.0f)
				++i;
			else if (Is(t[i], "frames") && i + 1 < t.size() && Integer(t[i + 1], anim.frames) && anim.frames >= 1 &&
					 anim.frames <= kMaxFrames)
				++i;
			else
				return Skip("bad animation option (fps >= 0, frames 1-4096, delta)");
		}
		m_model.m_animations.push_back(anim);
		// Pushed together with the animation, so m_keys[a] belongs to m_animations[a]. BuildTracks
		// relies on this pairing, which also means the builder must come in without animations.
		m_keys.emplace_back();
		return true;
	}
	bool animationRecord = Is(t[0], "key") || Is(t[0], "movement") || Is(t[0], "ikrule") || Is(t[0], "ikerror");
	if (!animationRecord)
	{
		known = false;
		return true;
	}
	if (m_model.m_animations.empty())
		return Skip("an animation record before any animation");
	Model::Animation& anim = m_model.m_animations.back();
	int frame = 0;
	if (Is(t[0], "key"))
	{
		// Frames count from 0, so in an animation of 30 frames the last valid key is at 29. The
		// frame count must therefore be known before the keys.
		if (t.size() != 9 || !Integer(t[2], frame) || frame < 0 || frame >= anim.frames || !Numbers(t, 3, 6, v))
			return Skip("expected key BONE FRAME x y z pitch yaw roll, the frame inside the animation");
		int bone;
		if (!BoneNamed(t[1], bone))
			return false;
		// Keys may come in any frame order, and a second key for the same bone and frame replaces
		// the first. A bone gets its entry only along with a key, so the inner map is never empty.
		m_keys.back()[bone][frame] = Key{Vector(v[0], v[1], v[2]), EulerOfDegrees(v + 3)};
	}
	else if (Is(t[0], "movement"))
	{
		Model::Movement m;
		if (t.size() != 11 || !Integer(t[1], m.endFrame) || m.endFrame < 0 || m.endFrame >= anim.frames ||
			!Numbers(t, 2, 9, v))
			return Skip("expected movement ENDFRAME startspeed endspeed yaw dx dy dz x y z");
		m.startSpeed = v[0];
		m.endSpeed = v[1];
		m.yaw = v[2];
		m.direction = Vector(v[3], v[4], v[5]);
		m.position = Vector(v[6], v[7], v[8]);
		anim.movements.push_back(m);
	}
	else if (Is(t[0], "ikrule"))
	{
		Model::IKRule r;
		if (t.size() < 8 || !Integer(t[1], r.type) || !Integer(t[3], r.slot) || !Numbers(t, 4, 4, v))
			return Skip("expected ikrule TYPE CHAIN SLOT START PEAK TAIL END [options]");
		r.start = v[0];
		r.peak = v[1];
		r.tail = v[2];
		r.end = v[3];
		for (size_t i = 8; i < t.size(); ++i)
		{
			float value;
			// This option takes no value, so it is tested before the check that a value follows;
			// the tests after that check can read t[i + 1]. An unknown bone fails the first "bone"
			// test and falls through to the second, which refuses the model.
			if (Is(t[i], "compressed"))
				r.compressed = true;
			else if (i + 1 >= t.size())
				return Skip("an ikrule option without its value");
			else if (Is(t[i], "bone") && (r.bone = Bone(t[i + 1])) >= 0)
				++i;
			else if (Is(t[i], "attachment"))
				r.attachment = t[++i];
			else if (Is(t[i], "height") && Number(t[i + 1], value))
			{
				r.height = value;
				++i;
			}
			else if (Is(t[i], "radius") && Number(t[i + 1], value))
			{
				r.radius = value;
				++i;
			}
			else if (Is(t[i], "floor") && Number(t[i + 1], value))
			{
				r.floor = value;
				++i;
			}
			else if (Is(t[i], "bone"))
				return Refuse(m_line, "no bone named \"" + t[i + 1] + "\"");
			else
				return Skip("unknown ikrule option");
		}
		// Both indexes are taken before the push, so ruleIndex is the place where the new rule
		// lands.
		size_t animIndex = m_model.m_animations.size() - 1, ruleIndex = anim.ikRules.size();
		anim.ikRules.push_back(r);
		Later(kChain, t[2],
			  [this, animIndex, ruleIndex](int chain)
			  { m_model.m_animations[animIndex].ikRules[ruleIndex].chain = chain; });
	}
	else
	{
		if (t.size() != 8 || !Integer(t[1], frame) || frame < 0 || frame >= anim.frames || !Numbers(t, 2, 6, v))
			return Skip("expected ikerror FRAME x y z pitch yaw roll");
		if (anim.ikRules.empty())
			return Skip("an ikerror before any ikrule");
		Model::IKRule& r = anim.ikRules.back();
		// Errors are stored one per frame without gaps, so only the first frame number is kept.
		// After frames 4, 5 and 6, the next must be 4 + 3 = 7.
		if (r.errors.empty())
			r.firstFrame = frame;
		else if (frame != r.firstFrame + static_cast<int>(r.errors.size()))
			return Skip("ikerror frames must follow each other");
		r.errors.push_back(Model::IKError{Vector(v[0], v[1], v[2]), RotationOf(v + 3)});
	}
	return true;
}

// A sequence line opens a sequence, and the other records here change the last one opened. Names
// of animations, pose parameters, chains, nodes and other sequences are queued, so they may be
// defined further down; bones are looked up at once.
bool CModelDescReader::SequenceLine(const Tokens& t, const std::string& rest, bool& known)
{
	known = true;
	float v[6];
	if (Is(t[0], "sequence"))
	{
		if (t.size() < 2)
			return Skip("expected sequence LABEL [options]");
		Model::Sequence s;
		s.label = t[1];
		for (size_t i = 2; i < t.size(); ++i)
		{
			static const std::pair<const char*, int> kFlags[] = {{"loop", studio::kSeqLooping},
																 {"delta", studio::kSeqDelta},
																 {"autoplay", studio::kSeqAutoplay},
																 {"post", studio::kSeqPost},
																 {"realtime", studio::kSeqRealtime},
																 {"replaceable", studio::kSeqMayBeReplaced}};
			bool flag = false;
			for (const auto& f : kFlags)
				if (Is(t[i], f.first))
				{
					s.flags |= f.second;
					flag = true;
				}
			if (flag)
				continue;
			if (Is(t[i], "activity") && i + 2 < t.size() && Integer(t[i + 2], s.activityWeight))
			{
				s.activityName = t[i + 1];
				i += 2;
			}
			else if ((Is(t[i], "fadein") || Is(t[i], "fadeout")) && i + 1 < t.size() && Number(t[i + 1], v[0]))
			{
				(Is(t[i], "fadein") ? s.fadeInTime : s.fadeOutTime) = v[0];
				++i;
			}
			else
			{
				return Skip("bad sequence option (loop, delta, autoplay, post, realtime, activity NAME WEIGHT, "
							"fadein S, fadeout S)"),
					   true;
			}
		}
		m_model.m_sequences.push_back(s);
		return true;
	}
	// A word missing here is reported as unknown even if a branch below handles it. The final else
	// takes what no branch claims, so a word listed here without its own branch would overwrite
	// keyValues.
	static const char* const kRecords[] = {"anim",      "blend",  "blendparam", "posekeys", "event",    "bbox",
										   "autolayer", "iklock", "weight",     "nodes",    "keyvalues"};
	bool sequenceRecord = false;
	for (const char* record : kRecords)
		sequenceRecord |= Is(t[0], record);
	if (!sequenceRecord)
	{
		known = false;
		return true;
	}
	if (m_model.m_sequences.empty())
		return Skip("a sequence record before any sequence");
	size_t si = m_model.m_sequences.size() - 1;
	Model::Sequence& s = m_model.m_sequences[si];
	if (Is(t[0], "anim") || Is(t[0], "blend"))
	{
		// An anim line is read as a blend of one column and one row, with its name at t[1]. A
		// blend 3 2 line needs 3 * 2 = 6 names after the sizes, 9 tokens in all.
		int columns = 1, rows = 1;
		size_t first = 1;
		if (Is(t[0], "blend"))
		{
			if (t.size() < 4 || !Integer(t[1], columns) || !Integer(t[2], rows) || columns < 1 || rows < 1 ||
				columns > kMaxGroupSize || rows > kMaxGroupSize)
				return Skip("expected blend COLUMNS ROWS and that many animation names");
			first = 3;
		}
		if (t.size() != first + static_cast<size_t>(columns * rows))
			return Skip("expected one animation name per blend cell");
		s.groupSize[0] = columns;
		s.groupSize[1] = rows;
		s.blend.assign(static_cast<size_t>(columns * rows), 0);
		for (size_t c = 0; c < s.blend.size(); ++c)
			Later(kAnimation, t[first + c], [this, si, c](int a) { m_model.m_sequences[si].blend[c] = a; });
	}
	else if (Is(t[0], "blendparam"))
	{
		int axis;
		if (t.size() != 5 || !Integer(t[1], axis) || axis < 0 || axis > 1 || !Numbers(t, 3, 2, v))
			return Skip("expected blendparam AXIS (0 or 1) POSEPARAM START END");
		s.paramStart[axis] = v[0];
		s.paramEnd[axis] = v[1];
		Later(kPoseParameter, t[2], [this, si, axis](int p) { m_model.m_sequences[si].paramIndex[axis] = p; });
	}
	else if (Is(t[0], "posekeys"))
	{
		int axis;
		if (t.size() < 3 || !Integer(t[1], axis) || axis < 0 || axis > 1)
			return Skip("expected posekeys AXIS values...");
		// Both axes share one array with a row of columns slots each, which is why an axis may not
		// have more keys than there are columns. After blend 3 2, the keys of axis 1 start at slot
		// 3: its two values fill slots 3 and 4, and slot 5 stays 0.
		size_t columns = static_cast<size_t>(s.groupSize[0]);
		size_t row = static_cast<size_t>(axis) * columns;
		if (t.size() - 2 != static_cast<size_t>(s.groupSize[axis]) || t.size() - 2 > columns)
			return Skip("expected one key per column of that axis (blend before posekeys)");
		if (s.poseKeys.size() < row + columns)
			s.poseKeys.resize(row + columns, 0.0f);
		for (size_t k = 2; k < t.size(); ++k)
			if (!Number(t[k], s.poseKeys[row + k - 2]))
				return Skip("a pose key is not a number");
	}
	else if (Is(t[0], "event"))
	{
		Model::Event e;
		if (t.size() < 3 || !Number(t[1], e.cycle))
			return Skip("expected event CYCLE NUMBER-or-NAME [client] [options]");
		// A token that is not an integer is taken as the event's name. This assigns the type, so
		// it must come before the client bit is or-ed in.
		if (!Integer(t[2], e.event))
		{
			e.name = t[2];
			e.type = studio::kEventNamed;
		}
		size_t i = 3;
		if (i < t.size() && Is(t[i], "client"))
		{
			e.type |= studio::kEventClient;
			++i;
		}
		// The remaining tokens are joined by single blanks; quotes around them are already gone.
		for (; i < t.size(); ++i)
			e.options += (e.options.empty() ? "" : " ") + t[i];
		s.events.push_back(e);
	}
	else if (Is(t[0], "bbox"))
	{
		if (t.size() != 7 || !Numbers(t, 1, 6, v))
			return Skip("expected bbox minx miny minz maxx maxy maxz");
		s.bbMin = Vector(v[0], v[1], v[2]);
		s.bbMax = Vector(v[3], v[4], v[5]);
	}
	else if (Is(t[0], "autolayer"))
	{
		Model::AutoLayer layer;
		if (t.size() < 6 || !Numbers(t, 2, 4, v))
			return Skip("expected autolayer SEQUENCE START PEAK TAIL END [spline] [xfade] [noscale]");
		for (size_t i = 6; i < t.size(); ++i)
		{
			if (Is(t[i], "spline"))
				layer.flags |= 0x40;
			else if (Is(t[i], "xfade"))
				layer.flags |= 0x80;
			else if (Is(t[i], "noscale"))
				layer.flags |= 0x200;
			else
				return Skip("unknown autolayer option");
		}
		layer.start = v[0];
		layer.peak = v[1];
		layer.tail = v[2];
		layer.end = v[3];
		size_t li = s.autoLayers.size();
		s.autoLayers.push_back(layer);
		Later(kSequence, t[1], [this, si, li](int q) { m_model.m_sequences[si].autoLayers[li].sequence = q; });
	}
	else if (Is(t[0], "iklock"))
	{
		if (t.size() != 4 || !Numbers(t, 2, 2, v))
			return Skip("expected iklock CHAIN POSWEIGHT ROTATIONWEIGHT");
		size_t li = s.ikLocks.size();
		s.ikLocks.push_back(Model::IKLock{0, v[0], v[1]});
		Later(kChain, t[1], [this, si, li](int c) { m_model.m_sequences[si].ikLocks[li].chain = c; });
	}
	else if (Is(t[0], "weight"))
	{
		int bone;
		if (t.size() != 3 || !Number(t[2], v[0]))
			return Skip("expected weight BONE W");
		if (!BoneNamed(t[1], bone))
			return false;
		// The list grows only as far as the highest bone named, and bones passed over get weight
		// 1. If the first line names bone 5, bones 0 to 4 are filled with 1.
		if (s.boneWeights.size() <= static_cast<size_t>(bone))
			s.boneWeights.resize(static_cast<size_t>(bone) + 1, 1.0f);
		s.boneWeights[bone] = v[0];
	}
	else if (Is(t[0], "nodes"))
	{
		if (t.size() != 3 && !(t.size() == 4 && Is(t[3], "reverse")))
			return Skip("expected nodes ENTRY EXIT [reverse]");
		s.nodeFlags = t.size() == 4 ? 1 : 0;
		// Node numbers are stored one above their index in m_nodes, as in the transition table, so
		// the first node is 1.
		Later(kNode, t[1], [this, si](int n) { m_model.m_sequences[si].entryNode = n + 1; });
		Later(kNode, t[2], [this, si](int n) { m_model.m_sequences[si].exitNode = n + 1; });
	}
	else
	{
		// Only keyvalues gets here. The raw text is used because the tokens have lost their
		// quotes.
		s.keyValues = rest;
	}
	return true;
}

// Runs once all records exist. Queued names are looked up in file order, and the first one not
// found refuses the model, so tracks are built only when all names are resolved.
bool CModelDescReader::Resolve()
{
	for (const Reference& ref : m_references)
	{
		int index = -1;
		switch (ref.kind)
		{
		case kAnimation:
			index = Find(m_model.m_animations, ref.name, &Model::Animation::name);
			break;
		case kSequence:
			index = Find(m_model.m_sequences, ref.name, &Model::Sequence::label);
			break;
		case kPoseParameter:
			index = Find(m_model.m_poseParameters, ref.name, &Model::PoseParameter::name);
			break;
		case kChain:
			index = Find(m_model.m_ikChains, ref.name, &Model::IKChain::name);
			break;
		case kNode:
			for (size_t i = 0; i < m_model.m_nodes.size() && index < 0; ++i)
				if (strcasecmp(m_model.m_nodes[i].c_str(), ref.name.c_str()) == 0)
					index = static_cast<int>(i);
			break;
		}
		static const char* const kKinds[] = {"animation", "sequence", "pose parameter", "ik chain", "node"};
		if (index < 0)
			return Refuse(ref.line, std::string("no ") + kKinds[ref.kind] + " named \"" + ref.name + "\"");
		ref.apply(index);
	}
	BuildTracks();
	return true;
}

// Each keyed bone gets a value per frame: keys hold before the first and after
// the last, and frames between two keys move evenly from one to the other.
void CModelDescReader::BuildTracks()
{
	for (size_t a = 0; a < m_model.m_animations.size(); ++a)
	{
		Model::Animation& anim = m_model.m_animations[a];
		for (const auto& bone : m_keys[a])
		{
			Model::Track track;
			track.bone = bone.first;
			const std::map<int, Key>& keys = bone.second;
			for (int f = 0; f < anim.frames; ++f)
			{
				// The first key at or after frame f, or end if f lies past the last key.
				auto next = keys.lower_bound(f);
				Key key;
				if (next == keys.end())
				{
					// Stepping back from end is valid because a bone listed in m_keys has at least
					// one key.
					key = std::prev(next)->second;
				}
				else if (next->first == f || next == keys.begin())
				{
					key = next->second;
				}
				else
				{
					// Here f lies strictly between two keys, so the divisor below is at least 2.
					// With x = 0 at frame 2 and x = 8 at frame 6, frame 3 gives t = 1 / 4 and x =
					// 2. Angles blend the same way per component, with no wrap at a full turn.
					auto previous = std::prev(next);
					float t =
						static_cast<float>(f - previous->first) / static_cast<float>(next->first - previous->first);
					key.position = previous->second.position * (1.0f - t) + next->second.position * t;
					for (int k = 0; k < 3; ++k)
						key.rotation[k] = previous->second.rotation[k] * (1.0f - t) + next->second.rotation[k] * t;
				}
				// One entry is added per frame from 0 on, so a track is as long as its animation
				// and is indexed by frame.
				track.positions.push_back(key.position);
				track.rotations.push_back(key.rotation);
			}
			anim.tracks.push_back(track);
		}
	}
}
} // namespace

// "flexrule DESC OP ...": the descriptor, then the rule's steps in order: "const V",
// "controller NAME", "desc NAME", "add", "sub", "mul", "div". Names come before the rule.
bool CModelDescReader::FlexRule(const Tokens& t)
{
	if (t.size() < 3)
		return Skip("expected flexrule DESC OP ...");
	Model::FlexRule rule;
	rule.target = FlexDesc(t[1]);
	if (rule.target < 0)
		return Refuse(m_line, "no flexdesc named \"" + t[1] + "\"");
	static const char* const kPlain[] = {"add", "sub", "mul", "div"};
	for (size_t i = 2; i < t.size(); ++i)
	{
		Model::FlexOp op;
		bool plain = false;
		for (int k = 0; k < 4; ++k)
			if (Is(t[i], kPlain[k]))
			{
				// The plain steps become 4 to 7 and take no operand. For "controller lift const
				// 0.5 mul" the rule gets three steps: op 2 with the index of lift, the constant
				// 0.5, and op 6.
				op.op = 4 + k;
				plain = true;
			}
		if (!plain)
		{
			if (i + 1 >= t.size())
				return Skip("a flexrule step lacks its operand");
			// Moves on to the operand, so from here the step's word is t[i - 1] and the loop
			// continues after the operand.
			const std::string& operand = t[++i];
			if (Is(t[i - 1], "const"))
			{
				// A constant sets only the value and leaves op.op at its default; the other steps
				// set op.op themselves.
				if (!Number(operand, op.value))
					return Skip("expected const NUMBER");
			}
			else if (Is(t[i - 1], "controller"))
			{
				op.op = 2;
				op.index = Find(m_model.m_flexControllers, operand, &Model::FlexController::name);
				if (op.index < 0)
					return Refuse(m_line, "no flexcontroller named \"" + operand + "\"");
			}
			else if (Is(t[i - 1], "desc"))
			{
				op.op = 3;
				op.index = FlexDesc(operand);
				if (op.index < 0)
					return Refuse(m_line, "no flexdesc named \"" + operand + "\"");
			}
			else
				return Skip("unknown flexrule step");
		}
		rule.ops.push_back(op);
	}
	// Added only when all steps have been read, so a skipped line leaves no part of its rule
	// behind.
	m_model.m_flexRules.push_back(rule);
	return true;
}

// Returns true even if lines were skipped with warnings. False means the model was refused; the
// builder is then a new one made from the name alone, which may be the name given by a model line
// read before the refusal.
bool HostModelDesc_Parse(const char* fileName, const char* text, CHostStudioModelBuilder& model)
{
	CModelDescReader reader(fileName, model);
	if (reader.Read(text))
		return true;
	// The temporary is built in full before the assignment, so m_name is still intact while its
	// characters are read.
	model = CHostStudioModelBuilder(model.m_name.c_str());
	return false;
}
