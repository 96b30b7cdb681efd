/*
 * Lays out a studio model as one block of bytes from the bones, animations, sequences and other
 * parts held in a builder object. The add methods only fill lists; Build does the layout in one
 * pass over them. A table is reserved at its full size before its rows are filled, and data of
 * varying length goes behind it, linked by an offset in the row. One growing image is handed to
 * the helpers that write animation streams, rule errors and locks. The bone scales are worked out
 * over the animations before the first one is encoded, because the streams hold steps of those
 * scales.
 */
#include "platform/host/host_studiomodel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <strings.h>

#include "brodel1/math/mathlib.h"
#include "platform/engine/studio.h"

using namespace studio;

namespace
{
// The model image under construction. Records are written at fixed places and
// point at later data by offsets, so positions are kept as indices, never pointers.
class CImage
{
public:
	std::vector<unsigned char> data;

	size_t Size() const { return data.size(); }
	// Pads with zero bytes up to the next multiple of to, which must not be 0. A size of 10
	// aligned to 4 becomes 12.
	void Align(size_t to)
	{
		while (data.size() % to)
			data.push_back(0);
	}
	// Room for count records of size bytes, 4-byte aligned; answers where they start.
	size_t Reserve(size_t size, size_t count = 1)
	{
		Align(4);
		size_t at = data.size();
		// The new bytes are zero, and Build relies on it: fields it does not write read as 0, and
		// text copied into fixed buffers is already terminated. Growing may move the storage, so
		// an address into data taken before this call is dead after it.
		data.resize(at + size * count, 0);
		return at;
	}
	// This and the writers below overwrite bytes that must already be reserved; they never grow
	// the image. Copying bytes instead of casting the pointer keeps them valid at places that are
	// not aligned for the type.
	void Int(size_t at, int32_t value) { memcpy(&data[at], &value, sizeof(value)); }
	void Float(size_t at, float value) { memcpy(&data[at], &value, sizeof(value)); }
	void Short(size_t at, int16_t value) { memcpy(&data[at], &value, sizeof(value)); }
	void Word(size_t at, uint16_t value) { memcpy(&data[at], &value, sizeof(value)); }
	void Vec(size_t at, const Vector& v)
	{
		Float(at, v.x);
		Float(at + 4, v.y);
		Float(at + 8, v.z);
	}
	void Quat(size_t at, const Quaternion& q)
	{
		for (int i = 0; i < 4; ++i)
			Float(at + 4 * i, q[i]);
	}
	// Rows first, twelve floats in 48 bytes: m[1][2] lands at 4 * (1 * 4 + 2) = 24.
	void Matrix(size_t at, const Matrix3x4& m)
	{
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 4; ++c)
				Float(at + 4 * (r * 4 + c), m[r][c]);
	}
	// The offset of 'to' from 'from', as the records store it.
	void Offset(size_t at, size_t from, size_t to) { Int(at, static_cast<int32_t>(to) - static_cast<int32_t>(from)); }
	// Appends the text and a zero byte without aligning, so an empty text still takes one byte and
	// has a place of its own. The next Reserve restores the alignment. Equal texts are stored
	// again, not shared.
	size_t String(const std::string& text)
	{
		size_t at = data.size();
		data.insert(data.end(), text.begin(), text.end());
		data.push_back(0);
		return at;
	}
	// A name field of the record at 'record'.
	void Name(size_t record, int field, const std::string& text) { Offset(record + field, record, String(text)); }
};

// The comparison is exact: keys that differ in the last bit count as movement, and the channel is
// then written as streams instead of one raw value.
bool SameVector(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameEuler(const RadianEuler& a, const RadianEuler& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The scales, the stream bases and the rotation stored in the bone record all come through this
// conversion. They have to agree, since a stream holds differences from that stored rotation.
RadianEuler EulerOf(const Quaternion& q)
{
	RadianEuler e;
	QuaternionToRadianEuler(q, e);
	return e;
}

// 16-bit half float: the exponent rebased by 112, the mantissa cut to 10 bits.
uint16_t ToHalf(float value)
{
	// 1.0 has exponent 127, which becomes 15 and gives 0x3C00. Exponents up to 112 lie below
	// 2^-14, the smallest normal half, and keep just their sign. Infinity and NaN have exponent
	// 255 and so end as the largest half, 65504. The mantissa is cut, not rounded.
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
	int exponent = static_cast<int>((bits >> 23) & 0xFF);
	uint32_t mantissa = bits & 0x7FFFFF;
	if (exponent <= 112)
		return sign; // too small: zero
	if (exponent - 112 > 30)
		return static_cast<uint16_t>(sign | 0x7BFF); // too large: the largest half
	return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

// Maps -1..1 onto 0..limit. With scale and bias 32768, -1 gives 0, 0 gives 32768 and 1 gives
// 65536, which the limit brings down to 65535; without it the cast would wrap to 0.
uint16_t ToUnit(float v, float scale, float bias, long limit)
{
	long q = std::lround(v * scale + bias);
	return static_cast<uint16_t>(std::max(0L, std::min(limit, q)));
}

// Run-length value stream: runs of (valid, total) followed by the stored values;
// a run header of (0, 0) ends the stream.
std::vector<int16_t> EncodeStream(const std::vector<int16_t>& values)
{
	std::vector<int16_t> out;
	size_t i = 0;
	while (i < values.size())
	{
		// Kept as an index, because the pushes below may move the vector before the header is
		// filled in.
		size_t header = out.size();
		out.push_back(0);
		int valid = 1, total = 1;
		out.push_back(values[i]);
		size_t j = i + 1;
		// First the values that change from one frame to the next are stored, then repeats of the
		// last one are only counted. {1, 2, 2, 3} becomes 0x0302, 1, 2, 0x0101, 3, 0: two stored
		// values cover three frames, then one covers one. The total has a single byte, hence the
		// limit of 255; longer input continues in a new run.
		while (j < values.size() && total < 255 && values[j] != values[j - 1])
		{
			out.push_back(values[j++]);
			++valid;
			++total;
		}
		while (j < values.size() && total < 255 && values[j] == values[j - 1])
		{
			++j;
			++total;
		}
		uint16_t packed = static_cast<uint16_t>(valid | (total << 8));
		memcpy(&out[header], &packed, sizeof(packed));
		i = j;
	}
	// A run stores at least one value, so its header is never 0 and cannot be taken for this end
	// mark.
	out.push_back(0);
	return out;
}

int16_t Quantise(float value, float scale)
{
	// An axis that never leaves its base has scale 0, and dividing by it would give no usable
	// number.
	if (scale <= 0.0f)
		return 0;
	long q = std::lround(value / scale);
	// The range is kept symmetric, so the farthest distance fits in both directions and rounding
	// cannot push it past 16 bits.
	return static_cast<int16_t>(std::max(-32767L, std::min(32767L, q)));
}

// The size of one stored step on each axis, in position units and in radians. One set serves a
// bone in all its animations.
struct BoneScales
{
	Vector position, rotation;
};

// Per bone and axis, the largest animated distance from the default over every
// animation, spread over the 16-bit range.
std::vector<BoneScales> ComputeScales(const CHostStudioModelBuilder& m)
{
	std::vector<BoneScales> scales(m.m_bones.size());
	for (const auto& anim : m.m_animations)
	{
		// A delta animation holds differences, so its distances count from zero; others count from
		// the bone's default. WriteAnimationData picks its bases by the same rule, and the two
		// must change together or streams would be clipped or read back at the wrong size.
		bool delta = (anim.flags & kAnimDelta) != 0;
		for (const auto& track : anim.tracks)
		{
			if (track.bone < 0 || track.bone >= static_cast<int>(m.m_bones.size()))
				continue;
			const auto& bone = m.m_bones[track.bone];
			Vector basePos = delta ? Vector() : bone.position;
			RadianEuler baseRot = delta ? RadianEuler() : EulerOf(bone.rotation);
			// If a bone gets at most 10 units away on an axis, the scale is 10 / 32767, and -10 is
			// stored as -32767. One animation with a wide movement therefore makes the steps
			// coarser for the bone's other animations too.
			for (const Vector& p : track.positions)
				for (int a = 0; a < 3; ++a)
					scales[track.bone].position[a] =
						std::max(scales[track.bone].position[a], std::fabs(p[a] - basePos[a]) / 32767.0f);
			for (const RadianEuler& r : track.rotations)
				for (int a = 0; a < 3; ++a)
					scales[track.bone].rotation[a] =
						std::max(scales[track.bone].rotation[a], std::fabs(r[a] - baseRot[a]) / 32767.0f);
		}
	}
	return scales;
}

// Writes the streams of three axes and their offsets into the slots at 'slots'
// (each offset counts from 'base'; 0 for an axis that never leaves zero).
void WriteStreams(CImage& image, size_t slots, size_t base, const std::vector<std::vector<int16_t>>& axes)
{
	for (int a = 0; a < 3; ++a)
	{
		// Offset 0 stands for no stream. It cannot be confused with a real one, because the slots
		// lie at or after base and the streams come after the slots.
		bool any = std::any_of(axes[a].begin(), axes[a].end(), [](int16_t v) { return v != 0; });
		if (!any)
			continue;
		std::vector<int16_t> stream = EncodeStream(axes[a]);
		image.Align(2);
		size_t at = image.Size();
		image.data.resize(at + stream.size() * 2);
		memcpy(&image.data[at], stream.data(), stream.size() * 2);
		// The offset has 16 signed bits, so a stream must start less than 32768 bytes after base.
		image.Short(slots + 2 * a, static_cast<int16_t>(at - base));
	}
}

// The per-bone records of one animation, chained in bone order; answers the
// first record's position (0 when the animation moves no bone).
size_t WriteAnimationData(CImage& image, const CHostStudioModelBuilder& m,
						  const CHostStudioModelBuilder::Animation& anim, const std::vector<BoneScales>& scales)
{
	// Tracks for bones outside the model are left out here, since the code below indexes bones and
	// scales without a check.
	std::vector<const CHostStudioModelBuilder::Track*> tracks;
	for (const auto& track : anim.tracks)
		if (track.bone >= 0 && track.bone < static_cast<int>(m.m_bones.size()))
			tracks.push_back(&track);
	std::sort(tracks.begin(), tracks.end(), [](auto* a, auto* b) { return a->bone < b->bone; });
	bool delta = (anim.flags & kAnimDelta) != 0;
	size_t first = 0, previous = 0;
	for (const auto* track : tracks)
	{
		const auto& bone = m.m_bones[track->bone];
		const BoneScales& scale = scales[track->bone];
		Vector basePos = delta ? Vector() : bone.position;
		RadianEuler baseRot = delta ? RadianEuler() : EulerOf(bone.rotation);
		// Frames past the last key repeat it, so a track with one key holds still for the whole
		// animation. Neither helper may be called on an empty list, where size() - 1 would wrap;
		// hasPos and hasRot are tested first for that reason.
		auto framePos = [&](int f) { return track->positions[std::min<size_t>(f, track->positions.size() - 1)]; };
		auto frameRot = [&](int f) { return track->rotations[std::min<size_t>(f, track->rotations.size() - 1)]; };
		bool hasPos = !track->positions.empty(), hasRot = !track->rotations.empty();
		bool posVaries = false, rotVaries = false;
		// With one frame this loop does not run, so nothing varies and the channels can be written
		// raw.
		for (int f = 1; f < anim.frames; ++f)
		{
			posVaries |= hasPos && !SameVector(framePos(f), framePos(0));
			rotVaries |= hasRot && !SameEuler(frameRot(f), frameRot(0));
		}
		// A channel that stays at the bone's default carries no data, as compiled models leave it out.
		hasPos = hasPos && (posVaries || !SameVector(framePos(0), basePos));
		// A channel that moves is kept even if it starts at the default. One that holds still is
		// kept only if it rests somewhere else.
		hasRot = hasRot && (rotVaries || !SameEuler(frameRot(0), baseRot));
		if (!hasPos && !hasRot)
			continue;
		int flags = delta ? kAnimRecordDelta : 0;
		// If the rotation moves and the position rests off its default, both become streams. The
		// resting one costs little: 30 equal frames take a header, one value and the end mark per
		// axis.
		bool rawRot = hasRot && !rotVaries, rawPos = hasPos && !posVaries;
		// A raw value sits in place of both stream triples, so a record is either raw or streamed.
		if ((rawRot || rawPos) && (rotVaries || posVaries))
			rawRot = rawPos = false;
		if (rawRot)
			flags |= kAnimRawRot;
		if (rawPos)
			flags |= kAnimRawPos;
		if (hasRot && !rawRot)
			flags |= kAnimAnimRot;
		if (hasPos && !rawPos)
			flags |= kAnimAnimPos;

		size_t record = image.Reserve(kAnimRecordHeader);
		// The bone number has one byte, which limits this format to bones 0..255.
		image.data[record] = static_cast<unsigned char>(track->bone);
		image.data[record + 1] = static_cast<unsigned char>(flags);
		if (rawRot)
		{
			// Only three components are stored, with the sign of w in the top bit of the third
			// word; its size has to follow from unit length, hence the normalising. The third
			// component gives up a bit for this and uses scale 16384. No rotation, (0, 0, 0, 1),
			// becomes 32768, 32768, 16384.
			Quaternion q;
			RadianEulerToQuaternion(frameRot(0), q);
			QuaternionNormalize(q);
			size_t at = image.Reserve(6);
			image.Word(at, ToUnit(q.x, 32768.0f, 32768.0f, 65535));
			image.Word(at + 2, ToUnit(q.y, 32768.0f, 32768.0f, 65535));
			image.Word(at + 4, static_cast<uint16_t>(ToUnit(q.z, 16384.0f, 16384.0f, 32767) | (q.w < 0 ? 0x8000 : 0)));
		}
		if (rawPos)
		{
			// Grows the data directly instead of through Reserve, whose alignment would put two
			// bytes between a 6-byte raw rotation and this position. The value is the position
			// itself, not its distance from the base as in the streams.
			size_t at = image.data.size();
			image.data.resize(at + 6);
			for (int a = 0; a < 3; ++a)
				image.Word(at + 2 * a, ToHalf(framePos(0)[a]));
		}
		if (flags & (kAnimAnimRot | kAnimAnimPos))
		{
			// Both offset triples are placed before any stream, rotation first and position right
			// behind it, so they sit at fixed places after the record header. Streams written in
			// between would push the second triple away.
			size_t rotTriple = 0, posTriple = 0;
			if (flags & kAnimAnimRot)
				rotTriple = image.Reserve(6);
			if (flags & kAnimAnimPos)
			{
				posTriple = image.data.size();
				image.data.resize(posTriple + 6);
			}
			if (flags & kAnimAnimRot)
			{
				std::vector<std::vector<int16_t>> axes(3);
				// One value per animation frame, whatever the number of keys, because frameRot
				// repeats the last key. Each triple is also the base its stream offsets count
				// from.
				for (int f = 0; f < anim.frames; ++f)
					for (int a = 0; a < 3; ++a)
						axes[a].push_back(Quantise(frameRot(f)[a] - baseRot[a], scale.rotation[a]));
				WriteStreams(image, rotTriple, rotTriple, axes);
			}
			if (flags & kAnimAnimPos)
			{
				std::vector<std::vector<int16_t>> axes(3);
				for (int f = 0; f < anim.frames; ++f)
					for (int a = 0; a < 3; ++a)
						axes[a].push_back(Quantise(framePos(f)[a] - basePos[a], scale.position[a]));
				WriteStreams(image, posTriple, posTriple, axes);
			}
		}
		image.Align(4);
		// Place 0 belongs to the file header, so it can stand for no record yet. Later records are
		// linked from the one before by a signed 16-bit distance, which means a record with its
		// streams must stay below 32768 bytes. The last record keeps 0 in its link and ends the
		// chain.
		if (first == 0)
			first = record;
		else
			image.Short(previous + 2, static_cast<int16_t>(record - previous));
		previous = record;
	}
	return first;
}

// The errors of one rule as six streams, three for position and three for rotation angles, with
// scales of their own instead of the bone's. The list must not be empty, because the last error is
// found at size() - 1; Build checks this before calling.
void WriteCompressedErrors(CImage& image, size_t rule, const CHostStudioModelBuilder::IKRule& ik, int frames)
{
	// The block is the six scales followed by six 2-byte stream offsets, which are the 12 bytes
	// added here.
	size_t block = image.Reserve(kIKCompressedOffsets + 12);
	std::vector<std::vector<int16_t>> axes(6);
	float scales[6] = {};
	std::vector<RadianEuler> angles;
	for (const auto& e : ik.errors)
		angles.push_back(EulerOf(e.rotation));
	for (size_t f = 0; f < ik.errors.size(); ++f)
		for (int a = 0; a < 3; ++a)
		{
			scales[a] = std::max(scales[a], std::fabs(ik.errors[f].position[a]) / 32767.0f);
			scales[3 + a] = std::max(scales[3 + a], std::fabs(angles[f][a]) / 32767.0f);
		}
	for (int f = 0; f < frames; ++f)
	{
		// A list shorter than the animation repeats its last error, so the streams cover every
		// frame.
		size_t i = std::min<size_t>(f, ik.errors.size() - 1);
		for (int a = 0; a < 3; ++a)
		{
			axes[a].push_back(Quantise(ik.errors[i].position[a], scales[a]));
			axes[3 + a].push_back(Quantise(angles[i][a], scales[3 + a]));
		}
	}
	for (int a = 0; a < 6; ++a)
		image.Float(block + kIKCompressedScales + 4 * a, scales[a]);
	// The first half is position, the second rotation, with slots 6 bytes apart. Both count their
	// offsets from the start of the block, unlike bone records, where a triple counts from itself.
	for (int half = 0; half < 2; ++half)
	{
		std::vector<std::vector<int16_t>> triple(axes.begin() + 3 * half, axes.begin() + 3 * half + 3);
		WriteStreams(image, block + kIKCompressedOffsets + 6 * half, block, triple);
	}
	image.Offset(rule + kIKRuleCompressedIndex, rule, block);
}

// A table of lock records; answers where it starts.
size_t WriteLocks(CImage& image, const std::vector<CHostStudioModelBuilder::IKLock>& locks)
{
	// Serves the locks of a sequence and those of the whole model. An empty list still answers a
	// place, so the count stored by the caller decides whether anything is there.
	size_t table = image.Reserve(kIKLockSize, locks.size());
	for (size_t i = 0; i < locks.size(); ++i)
	{
		size_t rec = table + i * kIKLockSize;
		image.Int(rec + kIKLockChain, locks[i].chain);
		image.Float(rec + kIKLockPosWeight, locks[i].posWeight);
		image.Float(rec + kIKLockLocalQWeight, locks[i].localQWeight);
	}
	return table;
}

// Used for bones whose flags are -1. A bone is marked when it, or a bone below it, carries a
// hitbox or an attachment, because a child's frame is built on its parents'. With bones 0, 1 and 2
// in a chain, a hitbox on 2 marks all three and an attachment on 1 marks 0 and 1.
int DefaultBoneFlags(const CHostStudioModelBuilder& m, int bone)
{
	int flags = 0x400; // used by vertices
	auto markChain = [&](int b, int mark, int target)
	{
		// Climbs from b towards the root and stops at the first number outside the model, so a bad
		// bone marks nothing past that point. Parents must not form a loop, or the climb would not
		// end.
		for (; b >= 0 && b < static_cast<int>(m.m_bones.size()); b = m.m_bones[b].parent)
			if (b == target)
				return mark;
		return 0;
	};
	for (const auto& set : m.m_hitboxSets)
		for (const auto& box : set.hitboxes)
			flags |= markChain(box.bone, 0x100, bone);
	for (const auto& a : m.m_attachments)
		flags |= markChain(a.bone, kBoneUsedByAttachment, bone);
	return flags;
}
} // namespace

// The answer is the sequence's place in the list, which is what AddEvent takes. Other fields keep
// their defaults, and a null label becomes an empty one.
int CHostStudioModelBuilder::AddSequence(const char* label, int flags)
{
	Sequence s;
	s.label = label ? label : "";
	s.flags = flags;
	m_sequences.push_back(s);
	return static_cast<int>(m_sequences.size()) - 1;
}

void CHostStudioModelBuilder::AddEvent(int sequence, int event, int type, const char* options, float cycle,
									   const char* name)
{
	// An index that names no sequence is ignored without a message. Null texts become empty ones
	// below, since a std::string cannot be made from a null pointer.
	if (sequence < 0 || sequence >= static_cast<int>(m_sequences.size()))
		return;
	m_sequences[sequence].events.push_back(Event{event, type, cycle, options ? options : "", name ? name : ""});
}

// Changes nothing in the builder, so it can be called again after more parts are added. Header
// fields hold places counted from the start of the image, while most record fields count from
// their own record. An empty list still gets a place in the header, next to a count of 0.
std::vector<unsigned char> CHostStudioModelBuilder::Build() const
{
	CImage image;
	// Must come first: the header has to lie at 0, and the header writes below use their field
	// constants as places in the image.
	image.Reserve(kHdrSize);
	// Copies one character less than the field holds; the last byte stays 0 from Reserve and ends
	// a name that was cut.
	strncpy(reinterpret_cast<char*>(&image.data[kHdrName]), m_name.c_str(), kHdrNameLength - 1);
	image.Vec(kHdrEyePosition, m_eyePosition);
	image.Float(kHdrMass, m_mass);
	image.Int(kHdrContents, m_contents);
	image.Int(kHdrFlags, m_flags);
	image.Int(kHdrSkinCount, m_skinCount);
	const int boneCount = static_cast<int>(m_bones.size());

	// Bones, their procedural records and the name-sorted index.
	size_t bones = image.Reserve(kBoneSize, m_bones.size());
	image.Int(kHdrBoneCount, boneCount);
	image.Int(kHdrBoneIndex, static_cast<int32_t>(bones));
	// Each bone's frame in model space, kept because later children are built on it.
	std::vector<Matrix3x4> rest(m_bones.size());
	for (int i = 0; i < boneCount; ++i)
	{
		const Bone& b = m_bones[i];
		size_t at = bones + static_cast<size_t>(i) * kBoneSize;
		image.Int(at + kBoneParent, b.parent);
		image.Vec(at + kBonePosition, b.position);
		image.Quat(at + kBoneQuaternion, b.rotation);
		RadianEuler e = EulerOf(b.rotation);
		image.Vec(at + kBoneRotation, Vector(e.x, e.y, e.z));
		image.Quat(at + kBoneAlignment, b.rotation);
		image.Int(at + kBoneFlags, b.flags == -1 ? DefaultBoneFlags(*this, i) : b.flags);
		image.Int(at + kBonePhysicsBone, b.physicsBone);
		image.Int(at + kBoneContents, b.contents);
		// The reference transform: the inverse of the bone's rest frame in model space.
		Matrix3x4 local, inverse;
		QuaternionToMatrixWithPosition(b.rotation, b.position, local);
		// Parents have to come before their children in the list. A bone whose parent is itself or
		// a later one is placed like a root here, since that parent's frame is not worked out yet.
		if (b.parent >= 0 && b.parent < i)
			ConcatTransforms(rest[b.parent], local, rest[i]);
		else
			rest[i] = local;
		MatrixInvertRigid(rest[i], inverse);
		image.Matrix(at + kBonePoseToBone, inverse);
	}
	for (int i = 0; i < boneCount; ++i)
	{
		const Bone& b = m_bones[i];
		size_t at = bones + static_cast<size_t>(i) * kBoneSize;
		image.Name(at, kBoneName, b.name);
		image.Name(at, kBoneSurfaceProp, b.surfaceProp);
		// Types 1 and 2 have a record of their own behind the table; for other values the type and
		// offset in the bone stay 0. Type 1 holds six positions of 12 bytes and six rotations of
		// 16.
		if (b.procType == 1)
		{
			size_t proc = image.Reserve(kAxisInterpSize);
			image.Int(proc + kAxisInterpControl, b.procControl);
			image.Int(proc + kAxisInterpAxis, b.procAxis);
			for (int s = 0; s < 6; ++s)
			{
				image.Vec(proc + kAxisInterpPositions + 12 * s, b.procPositions[s]);
				image.Quat(proc + kAxisInterpRotations + 16 * s, b.procRotations[s]);
			}
			image.Int(at + kBoneProcType, 1);
			image.Offset(at + kBoneProcIndex, at, proc);
		}
		else if (b.procType == 2)
		{
			size_t proc = image.Reserve(kQuatInterpSize);
			// The trigger table follows its record and is found by an offset from that record, not
			// from the bone.
			size_t triggers = image.Reserve(kTriggerSize, b.triggers.size());
			image.Int(proc + kQuatInterpControl, b.procControl);
			image.Int(proc + kQuatInterpTriggerCount, static_cast<int32_t>(b.triggers.size()));
			image.Offset(proc + kQuatInterpTriggerIndex, proc, triggers);
			for (size_t t = 0; t < b.triggers.size(); ++t)
			{
				size_t tr = triggers + t * kTriggerSize;
				image.Float(tr + kTriggerSharpness, b.triggers[t].sharpness);
				image.Quat(tr + kTriggerRotation, b.triggers[t].trigger);
				image.Vec(tr + kTriggerPosition, b.triggers[t].position);
				image.Quat(tr + kTriggerTarget, b.triggers[t].target);
			}
			image.Int(at + kBoneProcType, 2);
			image.Offset(at + kBoneProcIndex, at, proc);
		}
	}
	// Sorts bone numbers, not bones, so the numbers used elsewhere stay valid. Bones "Spine",
	// "arm" and "Head" give the bytes 1, 2, 0. Case is ignored, so a search through this table has
	// to compare the same way.
	std::vector<int> byName(m_bones.size());
	std::iota(byName.begin(), byName.end(), 0);
	std::sort(byName.begin(), byName.end(),
			  [&](int a, int b) { return strcasecmp(m_bones[a].name.c_str(), m_bones[b].name.c_str()) < 0; });
	size_t nameIndex = image.Reserve(1, byName.size());
	for (size_t i = 0; i < byName.size(); ++i)
		image.data[nameIndex + i] = static_cast<unsigned char>(byName[i]);
	image.Int(kHdrBoneTableByNameIndex, static_cast<int32_t>(nameIndex));

	// Controllers.
	size_t controllers = image.Reserve(kControllerSize, m_controllers.size());
	image.Int(kHdrBoneControllerCount, static_cast<int32_t>(m_controllers.size()));
	image.Int(kHdrBoneControllerIndex, static_cast<int32_t>(controllers));
	for (size_t i = 0; i < m_controllers.size(); ++i)
	{
		size_t at = controllers + i * kControllerSize;
		image.Int(at + kControllerBone, m_controllers[i].bone);
		image.Int(at + kControllerType, m_controllers[i].type);
		image.Float(at + kControllerStart, m_controllers[i].start);
		image.Float(at + kControllerEnd, m_controllers[i].end);
		image.Int(at + kControllerInput, m_controllers[i].input);
	}

	// Hitbox sets.
	size_t sets = image.Reserve(kHitboxSetSize, m_hitboxSets.size());
	image.Int(kHdrHitboxSetCount, static_cast<int32_t>(m_hitboxSets.size()));
	image.Int(kHdrHitboxSetIndex, static_cast<int32_t>(sets));
	for (size_t i = 0; i < m_hitboxSets.size(); ++i)
	{
		const HitboxSet& set = m_hitboxSets[i];
		size_t at = sets + i * kHitboxSetSize;
		// The boxes of a set are reserved in one piece before their names are added; otherwise the
		// names would break up the table.
		size_t boxes = image.Reserve(kHitboxSize, set.hitboxes.size());
		image.Int(at + kHitboxSetCount, static_cast<int32_t>(set.hitboxes.size()));
		image.Offset(at + kHitboxSetIndex, at, boxes);
		for (size_t h = 0; h < set.hitboxes.size(); ++h)
		{
			size_t box = boxes + h * kHitboxSize;
			image.Int(box + kHitboxBone, set.hitboxes[h].bone);
			image.Int(box + kHitboxGroup, set.hitboxes[h].group);
			image.Vec(box + kHitboxMins, set.hitboxes[h].mins);
			image.Vec(box + kHitboxMaxs, set.hitboxes[h].maxs);
			image.Name(box, kHitboxName, set.hitboxes[h].name);
		}
		image.Name(at, kHitboxSetName, set.name);
	}

	// Animations: descriptions, per-bone data, movements and rules.
	std::vector<BoneScales> scales = ComputeScales(*this);
	// Fills in fields of the bone table reserved near the start. The streams cannot be read back
	// without these numbers, so they must be the same scales that WriteAnimationData is given
	// below.
	for (int i = 0; i < boneCount; ++i)
	{
		size_t at = bones + static_cast<size_t>(i) * kBoneSize;
		image.Vec(at + kBonePosScale, scales[i].position);
		image.Vec(at + kBoneRotScale, scales[i].rotation);
	}
	size_t anims = image.Reserve(kAnimSize, m_animations.size());
	image.Int(kHdrLocalAnimCount, static_cast<int32_t>(m_animations.size()));
	image.Int(kHdrLocalAnimIndex, static_cast<int32_t>(anims));
	for (size_t i = 0; i < m_animations.size(); ++i)
	{
		const Animation& anim = m_animations[i];
		size_t at = anims + i * kAnimSize;
		// Target 0 is the start of the image, so this stores minus at: a reader adds it to the
		// record's address to get back to the header.
		image.Offset(at + kAnimBasePtr, at, 0);
		image.Float(at + kAnimFps, anim.fps);
		image.Int(at + kAnimFlags, anim.flags);
		image.Int(at + kAnimFrameCount, anim.frames);
		size_t data = WriteAnimationData(image, *this, anim, scales);
		// Without a record to point at, the offset stays 0 instead of leading to the header.
		if (data)
			image.Offset(at + kAnimDataIndex, at, data);
		// An animation that names no bone has no data; one whose bones all rest does.
		if (anim.tracks.empty())
			image.Int(at + kAnimFlags, anim.flags | kAnimNoData);
		size_t moves = image.Reserve(kMovementSize, anim.movements.size());
		image.Int(at + kAnimMovementCount, static_cast<int32_t>(anim.movements.size()));
		image.Offset(at + kAnimMovementIndex, at, moves);
		for (size_t k = 0; k < anim.movements.size(); ++k)
		{
			const Movement& mv = anim.movements[k];
			size_t rec = moves + k * kMovementSize;
			image.Int(rec + kMovementEndFrame, mv.endFrame);
			image.Float(rec + kMovementStartSpeed, mv.startSpeed);
			image.Float(rec + kMovementEndSpeed, mv.endSpeed);
			image.Float(rec + kMovementYaw, mv.yaw);
			image.Vec(rec + kMovementDirection, mv.direction);
			image.Vec(rec + kMovementPosition, mv.position);
		}
		size_t rules = image.Reserve(kIKRuleSize, anim.ikRules.size());
		image.Int(at + kAnimIKRuleCount, static_cast<int32_t>(anim.ikRules.size()));
		image.Offset(at + kAnimIKRuleIndex, at, rules);
		for (size_t k = 0; k < anim.ikRules.size(); ++k)
		{
			const IKRule& r = anim.ikRules[k];
			size_t rec = rules + k * kIKRuleSize;
			image.Int(rec + kIKRuleType, r.type);
			image.Int(rec + kIKRuleChain, r.chain);
			image.Int(rec + kIKRuleBone, r.bone);
			image.Int(rec + kIKRuleSlot, r.slot);
			image.Float(rec + kIKRuleHeight, r.height);
			image.Float(rec + kIKRuleRadius, r.radius);
			image.Float(rec + kIKRuleFloor, r.floor);
			image.Vec(rec + kIKRulePosition, r.position);
			image.Quat(rec + kIKRuleRotation, r.rotation);
			image.Float(rec + kIKRuleStart, r.start);
			image.Float(rec + kIKRulePeak, r.peak);
			image.Float(rec + kIKRuleTail, r.tail);
			image.Float(rec + kIKRuleEnd, r.end);
			image.Int(rec + kIKRuleFirstFrame, r.firstFrame);
			// A rule gets a compressed block or a plain table, each with an offset field of its
			// own; without errors both stay 0. The block is spread over the animation's frames,
			// while the table has one row per error given.
			if (!r.errors.empty() && r.compressed)
			{
				WriteCompressedErrors(image, rec, r, anim.frames);
			}
			else if (!r.errors.empty())
			{
				size_t table = image.Reserve(kIKErrorSize, r.errors.size());
				for (size_t e = 0; e < r.errors.size(); ++e)
				{
					// A row is the position in 12 bytes, then the rotation.
					image.Vec(table + e * kIKErrorSize, r.errors[e].position);
					image.Quat(table + e * kIKErrorSize + 12, r.errors[e].rotation);
				}
				image.Offset(rec + kIKRuleErrorIndex, rec, table);
			}
			image.Name(rec, kIKRuleAttachment, r.attachment);
		}
		image.Name(at, kAnimName, anim.name);
	}

	// Sequences with their grids, keys, weights, events, layers, locks and text.
	size_t seqs = image.Reserve(kSeqSize, m_sequences.size());
	image.Int(kHdrLocalSeqCount, static_cast<int32_t>(m_sequences.size()));
	image.Int(kHdrLocalSeqIndex, static_cast<int32_t>(seqs));
	for (size_t i = 0; i < m_sequences.size(); ++i)
	{
		const Sequence& s = m_sequences[i];
		size_t at = seqs + i * kSeqSize;
		image.Offset(at + kSeqBasePtr, at, 0);
		image.Int(at + kSeqFlags, s.flags);
		// The number is written as -1 for every sequence; the activity itself is carried by its
		// name, stored at the end of this loop.
		image.Int(at + kSeqActivity, -1);
		image.Int(at + kSeqActivityWeight, s.activityWeight);
		image.Vec(at + kSeqBBMin, s.bbMin);
		image.Vec(at + kSeqBBMax, s.bbMax);
		// The two blend axes lie side by side in the record, four bytes apart for each field.
		for (int k = 0; k < 2; ++k)
		{
			image.Int(at + kSeqGroupSize + 4 * k, s.groupSize[k]);
			image.Int(at + kSeqParamIndex + 4 * k, s.paramIndex[k]);
			image.Float(at + kSeqParamStart + 4 * k, s.paramStart[k]);
			image.Float(at + kSeqParamEnd + 4 * k, s.paramEnd[k]);
		}
		image.Float(at + kSeqFadeInTime, s.fadeInTime);
		image.Float(at + kSeqFadeOutTime, s.fadeOutTime);
		image.Int(at + kSeqEntryNode, s.entryNode);
		image.Int(at + kSeqExitNode, s.exitNode);
		image.Int(at + kSeqNodeFlags, s.nodeFlags);

		// A sequence has at least one cell, even when a group size is 0. A 3 by 1 grid with two
		// blend entries gets three cells, the last of them animation 0.
		size_t cells = static_cast<size_t>(std::max(1, s.groupSize[0] * s.groupSize[1]));
		size_t grid = image.Reserve(2, cells);
		for (size_t c = 0; c < cells; ++c)
			image.Short(grid + 2 * c, static_cast<int16_t>(c < s.blend.size() ? s.blend[c] : 0));
		image.Int(at + kSeqBlendCount, static_cast<int32_t>(cells));
		image.Offset(at + kSeqBlendIndex, at, grid);
		// Without keys the offset stays 0, which sets this apart from the lists that get a place
		// even when empty.
		if (!s.poseKeys.empty())
		{
			size_t keys = image.Reserve(4, s.poseKeys.size());
			for (size_t k = 0; k < s.poseKeys.size(); ++k)
				image.Float(keys + 4 * k, s.poseKeys[k]);
			image.Offset(at + kSeqPoseKeyIndex, at, keys);
		}
		// One weight for every bone of the model, since the table carries no count. Bones past the
		// end of the given list get the full weight 1.
		size_t weights = image.Reserve(4, m_bones.size());
		for (size_t b = 0; b < m_bones.size(); ++b)
			image.Float(weights + 4 * b, b < s.boneWeights.size() ? s.boneWeights[b] : 1.0f);
		image.Offset(at + kSeqWeightListIndex, at, weights);

		size_t events = image.Reserve(kEventSize, s.events.size());
		image.Int(at + kSeqEventCount, static_cast<int32_t>(s.events.size()));
		image.Offset(at + kSeqEventIndex, at, events);
		for (size_t e = 0; e < s.events.size(); ++e)
		{
			const Event& ev = s.events[e];
			size_t rec = events + e * kEventSize;
			image.Float(rec + kEventCycle, ev.cycle);
			image.Int(rec + kEventNumber, ev.event);
			image.Int(rec + kEventType, ev.type);
			// Options sit inside the record, cut to the field with a zero byte left at the end.
			// The event's name has no such limit, as it is stored outside and linked.
			strncpy(reinterpret_cast<char*>(&image.data[rec + kEventOptions]), ev.options.c_str(),
					kEventOptionsLength - 1);
			image.Name(rec, kEventName, ev.name);
			image.Align(4);
		}
		size_t layers = image.Reserve(kAutoLayerSize, s.autoLayers.size());
		image.Int(at + kSeqAutoLayerCount, static_cast<int32_t>(s.autoLayers.size()));
		image.Offset(at + kSeqAutoLayerIndex, at, layers);
		for (size_t l = 0; l < s.autoLayers.size(); ++l)
		{
			const AutoLayer& a = s.autoLayers[l];
			size_t rec = layers + l * kAutoLayerSize;
			image.Int(rec + kAutoLayerSequence, a.sequence);
			image.Int(rec + kAutoLayerFlags, a.flags);
			image.Float(rec + kAutoLayerStart, a.start);
			image.Float(rec + kAutoLayerPeak, a.peak);
			image.Float(rec + kAutoLayerTail, a.tail);
			image.Float(rec + kAutoLayerEnd, a.end);
		}
		size_t locks = WriteLocks(image, s.ikLocks);
		image.Int(at + kSeqIKLockCount, static_cast<int32_t>(s.ikLocks.size()));
		image.Offset(at + kSeqIKLockIndex, at, locks);
		if (!s.keyValues.empty())
		{
			// The text carries its size; the model does not terminate it.
			size_t text = image.Size();
			image.data.insert(image.data.end(), s.keyValues.begin(), s.keyValues.end());
			image.Offset(at + kSeqKeyValueIndex, at, text);
			image.Int(at + kSeqKeyValueSize, static_cast<int32_t>(s.keyValues.size()));
		}
		image.Name(at, kSeqLabel, s.label);
		image.Name(at, kSeqActivityName, s.activityName);
	}

	// Attachments, pose parameters, body groups, flexes, chains and locks.
	size_t attachments = image.Reserve(kAttachmentSize, m_attachments.size());
	image.Int(kHdrLocalAttachmentCount, static_cast<int32_t>(m_attachments.size()));
	image.Int(kHdrLocalAttachmentIndex, static_cast<int32_t>(attachments));
	for (size_t i = 0; i < m_attachments.size(); ++i)
	{
		size_t at = attachments + i * kAttachmentSize;
		image.Int(at + kAttachmentFlags, m_attachments[i].flags);
		image.Int(at + kAttachmentBone, m_attachments[i].bone);
		// Angles and origin are joined into one 3 by 4 matrix, the form in which the record keeps
		// them.
		Matrix3x4 local;
		AnglesToMatrixWithPosition(m_attachments[i].angles, m_attachments[i].origin, local);
		image.Matrix(at + kAttachmentLocal, local);
		image.Name(at, kAttachmentName, m_attachments[i].name);
	}
	size_t poses = image.Reserve(kPoseParamSize, m_poseParameters.size());
	image.Int(kHdrLocalPoseParamCount, static_cast<int32_t>(m_poseParameters.size()));
	image.Int(kHdrLocalPoseParamIndex, static_cast<int32_t>(poses));
	for (size_t i = 0; i < m_poseParameters.size(); ++i)
	{
		size_t at = poses + i * kPoseParamSize;
		image.Int(at + kPoseParamFlags, m_poseParameters[i].flags);
		image.Float(at + kPoseParamStart, m_poseParameters[i].start);
		image.Float(at + kPoseParamEnd, m_poseParameters[i].end);
		image.Float(at + kPoseParamLoop, m_poseParameters[i].loop);
		image.Name(at, kPoseParamName, m_poseParameters[i].name);
	}
	size_t parts = image.Reserve(kBodyPartSize, m_bodyGroups.size());
	image.Int(kHdrBodyPartCount, static_cast<int32_t>(m_bodyGroups.size()));
	image.Int(kHdrBodyPartIndex, static_cast<int32_t>(parts));
	// The product of the counts so far, so that one number can hold a choice for every group.
	// Counts 2, 3 and 4 give bases 1, 2 and 6, and picks 1, 2 and 3 add up to 1 + 4 + 18 = 23. A
	// given base replaces the stored value but not the running product, and a count of 0
	// multiplies by 1 so it cannot wipe the product out.
	int base = 1;
	for (size_t i = 0; i < m_bodyGroups.size(); ++i)
	{
		size_t at = parts + i * kBodyPartSize;
		image.Int(at + kBodyPartCount, m_bodyGroups[i].count);
		image.Int(at + kBodyPartBase, m_bodyGroups[i].base >= 0 ? m_bodyGroups[i].base : base);
		base *= std::max(1, m_bodyGroups[i].count);
		image.Name(at, kBodyPartName, m_bodyGroups[i].name);
	}
	size_t descs = image.Reserve(kFlexDescSize, m_flexDescs.size());
	image.Int(kHdrFlexDescCount, static_cast<int32_t>(m_flexDescs.size()));
	image.Int(kHdrFlexDescIndex, static_cast<int32_t>(descs));
	// The record begins with its name field, hence field 0.
	for (size_t i = 0; i < m_flexDescs.size(); ++i)
		image.Name(descs + i * kFlexDescSize, 0, m_flexDescs[i]);
	size_t flexes = image.Reserve(kFlexControllerSize, m_flexControllers.size());
	image.Int(kHdrFlexControllerCount, static_cast<int32_t>(m_flexControllers.size()));
	image.Int(kHdrFlexControllerIndex, static_cast<int32_t>(flexes));
	for (size_t i = 0; i < m_flexControllers.size(); ++i)
	{
		size_t at = flexes + i * kFlexControllerSize;
		image.Int(at + kFlexControllerLink, -1); // the library links it to its registry on first use
		image.Float(at + kFlexControllerMin, m_flexControllers[i].min);
		image.Float(at + kFlexControllerMax, m_flexControllers[i].max);
		image.Name(at, kFlexControllerType, m_flexControllers[i].type);
		image.Name(at, kFlexControllerName, m_flexControllers[i].name);
	}
	size_t rules = image.Reserve(kFlexRuleSize, m_flexRules.size());
	image.Int(kHdrFlexRuleCount, static_cast<int32_t>(m_flexRules.size()));
	image.Int(kHdrFlexRuleIndex, static_cast<int32_t>(rules));
	for (size_t i = 0; i < m_flexRules.size(); ++i)
	{
		const FlexRule& rule = m_flexRules[i];
		size_t at = rules + i * kFlexRuleSize;
		size_t ops = image.Reserve(kFlexOpSize, rule.ops.size());
		image.Int(at + kFlexRuleTarget, rule.target);
		image.Int(at + kFlexRuleOpCount, static_cast<int32_t>(rule.ops.size()));
		image.Offset(at + kFlexRuleOpIndex, at, ops);
		for (size_t o = 0; o < rule.ops.size(); ++o)
		{
			image.Int(ops + o * kFlexOpSize, rule.ops[o].op);
			// Operation 1 carries a number, the others an index. Both use the same four bytes, so
			// a reader must look at the operation first.
			if (rule.ops[o].op == 1)
				image.Float(ops + o * kFlexOpSize + 4, rule.ops[o].value);
			else
				image.Int(ops + o * kFlexOpSize + 4, rule.ops[o].index);
		}
	}
	size_t chains = image.Reserve(kIKChainSize, m_ikChains.size());
	image.Int(kHdrIKChainCount, static_cast<int32_t>(m_ikChains.size()));
	image.Int(kHdrIKChainIndex, static_cast<int32_t>(chains));
	for (size_t i = 0; i < m_ikChains.size(); ++i)
	{
		size_t at = chains + i * kIKChainSize;
		// Links lie behind the whole chain table, and the count and offset in the chain's row lead
		// to them.
		size_t links = image.Reserve(kIKLinkSize, m_ikChains[i].links.size());
		image.Int(at + kIKChainLinkCount, static_cast<int32_t>(m_ikChains[i].links.size()));
		image.Offset(at + kIKChainLinkIndex, at, links);
		for (size_t l = 0; l < m_ikChains[i].links.size(); ++l)
		{
			image.Int(links + l * kIKLinkSize + kIKLinkBone, m_ikChains[i].links[l].bone);
			image.Vec(links + l * kIKLinkSize + kIKLinkKneeDir, m_ikChains[i].links[l].kneeDir);
		}
		image.Name(at, kIKChainName, m_ikChains[i].name);
	}
	size_t autoLocks = WriteLocks(image, m_autoplayLocks);
	image.Int(kHdrLocalIKAutoplayLockCount, static_cast<int32_t>(m_autoplayLocks.size()));
	image.Int(kHdrLocalIKAutoplayLockIndex, static_cast<int32_t>(autoLocks));

	// Transition nodes.
	size_t nodeNames = image.Reserve(4, m_nodes.size());
	image.Int(kHdrLocalNodeCount, static_cast<int32_t>(m_nodes.size()));
	image.Int(kHdrLocalNodeNameIndex, static_cast<int32_t>(nodeNames));
	// A square table with one byte for each pair of nodes: three nodes take nine bytes.
	size_t transitions = image.Reserve(1, m_nodes.size() * m_nodes.size());
	image.Int(kHdrLocalTransitionIndex, static_cast<int32_t>(transitions));
	// Entries beyond the square are ignored, and missing ones stay 0.
	for (size_t i = 0; i < m_transitions.size() && i < m_nodes.size() * m_nodes.size(); ++i)
		image.data[transitions + i] = m_transitions[i];
	// These names are stored as places from the start of the image, not from a record as Name
	// does. The text is appended before Int runs, and Int finds its target by index, so a move of
	// the storage does no harm.
	for (size_t i = 0; i < m_nodes.size(); ++i)
		image.Int(nodeNames + 4 * i, static_cast<int32_t>(image.String(m_nodes[i])));

	size_t includes = image.Reserve(kIncludeModelSize, m_includes.size());
	image.Int(kHdrIncludeModelCount, static_cast<int32_t>(m_includes.size()));
	image.Int(kHdrIncludeModelIndex, static_cast<int32_t>(includes));
	for (size_t i = 0; i < m_includes.size(); ++i)
	{
		image.Name(includes + i * kIncludeModelSize, kIncludeModelLabel, m_includes[i].label);
		image.Name(includes + i * kIncludeModelSize, kIncludeModelFile, m_includes[i].file);
	}

	image.Int(kHdrSurfacePropIndex, static_cast<int32_t>(image.String(m_surfaceProp)));
	image.Align(4);
	// Links inside are offsets and never addresses, so the bytes can be copied elsewhere as a
	// whole.
	return image.data;
}
