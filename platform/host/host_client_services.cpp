/*
 * Answers the client's calls for engine services and keeps a record of what the client asked to
 * have drawn. Leaf queries, world lists and water tests share one grid, which Leaves() rebuilds
 * when the world changes. Each view starts in SetCurrentView, which hands its eye and angles to
 * the engine client for culling and opens a record; the world lists, drawn renderables and fades
 * that follow go into the latest record. DrawModel works the same way for models, with the face
 * weights coming back through a callback during the draw. Afterwards the records are turned into
 * text lines, or HostPaintModels and HostPaintWorldPanels put them into a picture using the
 * material system's view matrix.
 */
#include "platform/host/host_client_services.h"
#include "platform/engine/world_surfaces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <tuple>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_voices.h"
#include "platform/host/world/host_trace.h"
#include "brodel1/studio/studio.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/engine/studio.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/viewsetup.h"

// Adapts the engine client's leaf grid to the spatial query interface. It asks Leaves() on each
// call instead of holding the grid, so a query made after a world change sees the rebuilt leaves.
class CHostEngineClient::CTreeQuery final : public ISpatialQuery
{
public:
	explicit CTreeQuery(CHostEngineClient& engine) : m_engine(engine) {}
	int LeafCount() const override { return m_engine.Leaves().LeafCount(); }
	bool EnumerateLeavesInBox(const Vector& mins, const Vector& maxs, ISpatialLeafEnumerator* enumerator,
							  intptr_t context) override
	{
		// Asked for by every renderable that moved, each frame: the leaves go to the enumerator
		// as they are found.
		return m_engine.Leaves().VisitLeavesInBox(mins, maxs, [&](int leaf)
												  { return enumerator->EnumerateLeaf(leaf, context); });
	}
	bool EnumerateLeavesInSphere(const Vector& centre, float radius, ISpatialLeafEnumerator* enumerator,
								 intptr_t context) override
	{
		// Here the leaves are collected first and visited afterwards, so the enumerator runs when
		// the grid's search is already over. The result is false if the enumerator stopped early,
		// as it is for a box.
		std::vector<int> leaves;
		m_engine.Leaves().LeavesInSphere(centre, radius, leaves);
		return Visit(leaves, enumerator, context);
	}
	// The cells of the box that bounds the whole sweep: coarse, but never misses a leaf.
	bool EnumerateLeavesAlongRay(const Vector& start, const Vector& end, const Vector& extents,
								 ISpatialLeafEnumerator* enumerator, intptr_t context) override
	{
		// The sweep's bounds are the two end points' bounds grown by the extents on both sides. On
		// one axis, a start of 100, an end of 0 and an extent of 16 give -16 to 116. A long
		// diagonal ray therefore also reports leaves well away from its line, and callers must do
		// their own finer test.
		Vector mins, maxs;
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(start[axis], end[axis]) - extents[axis];
			maxs[axis] = std::max(start[axis], end[axis]) + extents[axis];
		}
		return EnumerateLeavesInBox(mins, maxs, enumerator, context);
	}

private:
	// False when the enumerator ended the walk.
	static bool Visit(const std::vector<int>& leaves, ISpatialLeafEnumerator* enumerator, intptr_t context)
	{
		for (int leaf : leaves)
			if (!enumerator->EnumerateLeaf(leaf, context))
				return false;
		return true;
	}
	CHostEngineClient& m_engine;
};

// The query gets a reference to an engine client that is still being constructed, which works
// because it stores the reference and calls nothing yet. The destructor is defaulted here, below
// CTreeQuery's definition, so that the type is complete when it is deleted.
CHostEngineClient::CHostEngineClient(CHostGui& gui) : m_gui(gui), m_treeQuery(new CTreeQuery(*this)) {}
CHostEngineClient::~CHostEngineClient() = default;

void CHostEngineClient::GetScreenSize(int& wide, int& tall) { m_gui.GetScreenSize(wide, tall); }

float CHostEngineClient::GetScreenAspectRatio()
{
	int wide = 0, tall = 0;
	GetScreenSize(wide, tall);
	// The casts keep the division from being a whole-number one: 1920 by 1080 gives about 1.78,
	// not 1. A screen without height answers 4:3, so nobody divides by zero.
	return tall > 0 ? static_cast<float>(wide) / static_cast<float>(tall) : 4.0f / 3.0f;
}

// Builds the leaf grid on demand. The world's generation number tells whether the kept grid still
// matches; without a world the generation is -1 and the grid is built from an empty list. The same
// object is refilled, so anything a caller took from it, such as leaf numbers or water boxes,
// belongs to the old world once the generation moves.
const CHostLeafGrid& CHostEngineClient::Leaves()
{
	const int generation = m_world ? m_world->Generation() : -1;
	if (generation != m_leavesGeneration)
	{
		static const std::vector<HostWorldBox> none;
		m_leaves.Build(m_world ? m_world->World() : none);
		m_leavesGeneration = generation;
	}
	return m_leaves;
}

ISpatialQuery* CHostEngineClient::GetBSPTreeQuery() { return m_treeQuery.get(); }

// Treats each box as six faces and writes those that reach into the sphere to out, until max faces
// are found. Both inner loops test the count as well, so a box whose faces fill the array stops at
// once and nothing is written past its end.
int CHostEngineClient::GetIntersectingSurfaces(const Vector& centre, float radius, bool, WorldSurfaceInfo* out,
											   int max)
{
	if (!m_world || !out || max <= 0)
		return 0;
	int count = 0;
	for (const HostWorldBox& box : m_world->World())
	{
		// Boxes without the lowest contents bit contribute no faces.
		if (!(box.contents & 1))
			continue;
		for (int axis = 0; axis < 3 && count < max; ++axis)
		{
			for (int side = 0; side < 2 && count < max; ++side)
			{
				const float plane = side ? box.maxs[axis] : box.mins[axis];
				// The face's nearest point to the centre decides whether it reaches into the sphere.
				Vector nearest = centre;
				// Clamping the centre to the box and then forcing the face's own axis onto its
				// plane gives the nearest point of that face. For a box from 0 to 64 and a centre
				// of (32, 32, 70), the top face's point is (32, 32, 64), 6 away, and the bottom's
				// is (32, 32, 0), 70 away; a radius of 10 takes the top alone.
				for (int k = 0; k < 3; ++k)
					nearest[k] = std::min(std::max(centre[k], box.mins[k]), box.maxs[k]);
				nearest[axis] = plane;
				if ((nearest - centre).Length() > radius)
					continue;
				WorldSurfaceInfo& face = out[count++];
				face.normal = Vector(0, 0, 0);
				face.normal[axis] = side ? 1.0f : -1.0f;
				// The plane is stored so that the normal times a point on it equals dist. A lower
				// face at 16 has a normal of -1 on its axis, so its dist is -16.
				face.dist = side ? plane : -plane;
				// The other two axes in cyclic order: for axis 1 they are 2 and 0. The two arrays
				// below walk round the face's rectangle, one corner per index.
				const int u = (axis + 1) % 3, v = (axis + 2) % 3;
				const float us[4] = {box.mins[u], box.maxs[u], box.maxs[u], box.mins[u]};
				const float vs[4] = {box.mins[v], box.mins[v], box.maxs[v], box.maxs[v]};
				face.numVerts = 4;
				for (int i = 0; i < 4; ++i)
				{
					face.verts[i][axis] = plane;
					face.verts[i][u] = us[i];
					face.verts[i][v] = vs[i];
				}
				// Wound so the face's middle is on the inner side of its first edge.
				const Vector middle = (face.verts[0] + face.verts[2]) * 0.5f;
				const Vector edge = CrossProduct(face.normal, face.verts[0] - face.verts[1]);
				if (DotProduct(edge, middle) - DotProduct(edge, face.verts[0]) < 0.0f)
				{
					// Exchanging the second and fourth corners reverses the direction round the
					// face and leaves the first corner in place.
					std::swap(face.verts[1], face.verts[3]);
				}
			}
		}
		if (count >= max)
			break;
	}
	return count;
}

// Measures from the view origin that SetCurrentView stored last. A box that contains the origin
// has a distance of 0, since the clamp then changes nothing.
bool CHostEngineClient::IsBoxInViewCluster(const Vector& mins, const Vector& maxs)
{
	// The nearest point of the box to the view: the leaves within reach are the cluster's.
	Vector nearest;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float v = m_viewOrigin[axis];
		nearest[axis] = v < mins[axis] ? mins[axis] : (v > maxs[axis] ? maxs[axis] : v);
	}
	return (nearest - m_viewOrigin).Length() <= m_viewClusterRadius;
}

CSentenceData* CHostEngineClient::GetSentence(const void* audioSource)
{
	return m_voices ? m_voices->Sentence(audioSource) : nullptr;
}

float CHostEngineClient::GetSentenceLength(const void* audioSource)
{
	return m_voices ? m_voices->Length(audioSource) : 0.0f;
}

// Answers -1 when no sentence list is attached, so a caller has to test the index before using it.
int CHostEngineClient::SentenceIndexFromName(const char* name)
{
	return m_sentences ? m_sentences->SentenceIndexFromName(name) : -1;
}

// True means the box can be skipped. That takes one plane with all eight corners on its outer
// side, so a box outside the view near a corner of the frustum may still be kept, but one that
// reaches into it is not dropped. There is no near or far limit here.
bool CHostEngineClient::CullBox(const Vector& mins, const Vector& maxs)
{
	// Asked for every renderable every frame, mostly of one view: its basis is made once.
	const QAngle& angles = m_cullAngles;
	// The basis depends on the angles alone, because the origin is subtracted from the box on each
	// call. A view that moves without turning keeps its basis. The made flag is needed because the
	// first view's angles could equal the initial ones.
	if (!m_cullBasisMade || angles.x != m_cullBasisAngles.x || angles.y != m_cullBasisAngles.y ||
		angles.z != m_cullBasisAngles.z)
	{
		Vector forward, right, up;
		AnglesToVectors(angles, &forward, &right, &up);
		// Inward normals of the four side planes of a 90-degree frustum through the view origin.
		m_cullNormals[0] = forward + right;
		// The normals are not of unit length, which is enough because only the sign of the product
		// is used. A point 10 ahead and 20 to the left gives 10 - 20 = -10 against forward +
		// right, so it lies outside.
		m_cullNormals[1] = forward - right;
		m_cullNormals[2] = forward + up;
		m_cullNormals[3] = forward - up;
		m_cullBasisAngles = angles;
		m_cullBasisMade = true;
	}
	// A corner less the origin is, axis by axis, the box's bound less the origin's: taken once.
	const Vector low = mins - m_viewOrigin, high = maxs - m_viewOrigin;
	for (const Vector& normal : m_cullNormals)
	{
		bool anyInside = false;
		for (int corner = 0; corner < 8 && !anyInside; ++corner)
		{
			// The corner number's three bits choose the low or high bound on x, y and z: corner 5,
			// binary 101, takes high x, low y and high z.
			const Vector offset((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
								(corner & 4) ? high.z : low.z);
			anyInside = DotProduct(offset, normal) >= 0.0f;
		}
		if (!anyInside)
			return true;
	}
	return false;
}

// Returns true when the command was handled here, false to let others try it. args must hold at
// least the command's name, which is compared without regard to case.
bool CHostEngineClient::RunCommand(const std::vector<std::string>& args)
{
	const std::string& name = args[0];
	if (strcasecmp(name.c_str(), "pause") == 0)
	{
		// "pause" alone toggles, "pause 1" pauses and "pause 0" resumes. A word that is not a
		// number reads as 0 and resumes as well.
		m_paused = args.size() > 1 ? atoi(args[1].c_str()) != 0 : !m_paused;
		return true;
	}
	if (strcasecmp(name.c_str(), "host_timescale") == 0)
	{
		if (args.size() > 1)
			m_hostTimescale = static_cast<float>(atof(args[1].c_str()));
		else
			Msg("\"host_timescale\" = \"%g\"\n", m_hostTimescale);
		return true;
	}
	if (strcasecmp(name.c_str(), "toggleconsole") == 0 || strcasecmp(name.c_str(), "escape") == 0)
	{
		// These two are not acted on here; the name is kept in the order of arrival for whoever
		// reads m_consoleCommands.
		m_consoleCommands.push_back(name);
		return true;
	}
	return false;
}

// The command is recorded without a line end and handed to the console with one, so that the next
// text added starts a new command. Null is recorded as an empty command.
void CHostEngineClient::ClientCmd(const char* text)
{
	m_commands.emplace_back(text ? text : "");
	HostConsole().AddText((m_commands.back() + "\n").c_str());
}

const char* CHostEngineClient::Key_LookupBinding(const char* binding)
{
	return m_bindingLookup && binding ? m_bindingLookup(binding) : nullptr;
}

void CHostEngineClient::GetUILanguage(char* dest, int destLen)
{
	// snprintf cuts a name that is too long and still terminates it, so dest is a proper string
	// whenever destLen is at least 1.
	if (dest && destLen > 0)
		std::snprintf(dest, static_cast<size_t>(destLen), "%s", m_uiLanguage.c_str());
}

// The command is recorded whether or not a handler is set. A handler runs before this returns,
// with the recorded text.
void CHostEngineClient::ServerCmd(const char* text, bool reliable)
{
	m_serverCommands.emplace_back(text ? text : "");
	if (m_serverCommandHandler)
		m_serverCommandHandler(m_serverCommands.back().c_str());
}

void CHostEngineClient::Con_NPrintf(int line, const char* format, ...)
{
	char text[8192];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Msg("notify %d: %s\n", line, text);
}

void CHostEngineClient::Con_NXPrintf(const con_nprint_t* info, const char* format, ...)
{
	char text[8192];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	// The text is formatted before this test, so a null info loses just the position, time and
	// colour, not the message.
	if (!info)
	{
		Msg("notify: %s\n", text);
		return;
	}
	Msg("notify %d (%.1f s, %.2f %.2f %.2f): %s\n", info->index, info->time_to_live, info->color[0], info->color[1],
		info->color[2], text);
}

// Entity numbers run from 1 to m_maxClients; outside that range, or with no place to write, info
// is left untouched and the answer is false. Otherwise it is reset first, so no field of an
// earlier query survives.
bool CHostEngineClient::QueryPlayerInfo(int entityIndex, player_info_t* info)
{
	if (!info || entityIndex < 1 || entityIndex > m_maxClients)
		return false;
	*info = player_info_t();
	// Entity 1 is "Player" and entity 3 is "Player3". The first format takes no number, and
	// snprintf ignores the spare argument.
	std::snprintf(info->name, sizeof(info->name), entityIndex == 1 ? "Player" : "Player%d", entityIndex);
	info->userID = entityIndex;
	if (entityIndex == 1)
		info->customFiles[0] = m_customSoundChecksum;
	std::snprintf(info->guid, sizeof(info->guid), "QVHOST:%d", entityIndex);
	// One bit per player, with entity 1 on the lowest: entity 3 tests the mask 4. The 32-bit masks
	// cover entity numbers up to 32.
	const uint32_t bit = 1u << (entityIndex - 1);
	info->fakeplayer = (m_fakePlayers & bit) != 0;
	info->isRelay = (m_relayPlayers & bit) != 0;
	return true;
}

// Save memory is the server's kind: zero-filled, never shorter than one byte.
void* CHostEngineClient::SaveAllocMemory(size_t count, size_t size)
{
	return calloc(count ? count : 1, size ? size : 1);
}
// Counterpart of SaveAllocMemory: the block came from calloc, so it has to go back through free
// and not through delete.
void CHostEngineClient::SaveFreeMemory(void* memory) { free(memory); }

void CHostEngineClient::Key_Event(int keyCode, bool down)
{
	m_keyEvents.emplace_back(keyCode, down);
	if (m_keyEventHandler)
		m_keyEventHandler(keyCode, down);
}

int CHostEngineClient::Cmd_Argc() { return HostConsole().Argc(); }
const char* CHostEngineClient::Cmd_Argv(int index) { return HostConsole().Argv(index); }

namespace
{
// Copies the bytes instead of casting the pointer, so the offset needs no alignment and no
// aliasing rule is broken.
int32_t ReadInt(const unsigned char* at) { int32_t v; std::memcpy(&v, at, sizeof(v)); return v; }

// Bone positions with their parents, and attachment positions, from the model's header as the
// host laid it out.
void ReadSkeleton(const StudioHdr* header, const std::vector<Matrix3x4>& bones, CHostModelDraw& draw)
{
	using namespace studio;
	// The offsets stored in the header are in bytes from the header's own start, hence the byte
	// pointer for all the arithmetic below.
	const auto* base = reinterpret_cast<const unsigned char*>(header);
	// The smaller of the model's bone count and the matrices supplied, so that neither array is
	// read past its end.
	const int count = std::min(ReadInt(base + kHdrBoneCount), static_cast<int32_t>(bones.size()));
	const int boneIndex = ReadInt(base + kHdrBoneIndex);
	for (int i = 0; i < count; ++i)
	{
		// The fourth column of a 3x4 bone matrix is its translation. Positions and parents are
		// appended together, so one index serves both lists; HostPaintModels relies on that.
		draw.bonePositions.emplace_back(bones[i][0][3], bones[i][1][3], bones[i][2][3]);
		draw.boneParents.push_back(ReadInt(base + boneIndex + i * kBoneSize + kBoneParent));
	}
	const int attachments = ReadInt(base + kHdrLocalAttachmentCount);
	const int attachmentIndex = ReadInt(base + kHdrLocalAttachmentIndex);
	for (int i = 0; i < attachments; ++i)
	{
		const unsigned char* record = base + attachmentIndex + i * kAttachmentSize;
		const int bone = ReadInt(record + kAttachmentBone);
		// An attachment on a bone outside the range read above is left out. The attachments list
		// can therefore be shorter than the model's, and its index is not the model's attachment
		// number.
		if (bone < 0 || bone >= count)
			continue;
		// Only the position is kept: the translation column of the bone's matrix times the local
		// one, each sum in ConcatTransforms' order (the first two products, the third, then the
		// bone's own translation), so the same floats as the whole product's column.
		float local[3][4];
		std::memcpy(&local[0][0], record + kAttachmentLocal, sizeof(local));
		const Matrix3x4& onBone = bones[bone];
		float position[3];
		// With an unturned bone at (10, 0, 0) and a local offset of (0, 0, 5) the result is (10,
		// 0, 5).
		for (int row = 0; row < 3; ++row)
			position[row] = onBone[row][0] * local[0][3] + onBone[row][1] * local[1][3] + onBone[row][2] * local[2][3] +
							onBone[row][3];
		draw.attachments.emplace_back(position[0], position[1], position[2]);
	}
}
} // namespace

// One line per recorded draw, in the order the draws finished. A draw whose model has no name, or
// that is made without model info, shows "?" in its place.
std::vector<std::string> CHostModelRender::ModelLines(int frame) const
{
	std::vector<std::string> out;
	for (const CHostModelDraw& draw : m_draws)
	{
		const char* name = m_modelInfo && draw.model ? m_modelInfo->GetModelName(draw.model) : nullptr;
		char line[384];
		snprintf(line, sizeof(line), "draw: frame %d model %s entity %d origin %.1f %.1f %.1f angles %.1f %.1f %.1f",
				 frame, name && name[0] ? name : "?", draw.entityIndex, static_cast<double>(draw.origin.x),
				 static_cast<double>(draw.origin.y), static_cast<double>(draw.origin.z),
				 static_cast<double>(draw.angles.x), static_cast<double>(draw.angles.y),
				 static_cast<double>(draw.angles.z));
		out.emplace_back(line);
	}
	return out;
}

// Answers 0 for a draw without a model and 1 for any other. A normal draw takes a record, fills in
// the call's values, then lets the renderable set up its bones and face, and finally moves the
// record to the end of the list if other models were drawn meanwhile.
int CHostModelRender::DrawModel(const ModelDrawInfo& info)
{
	if (!info.model)
		return 0;
	// A silhouette drawn into a shadow texture: counted, not among the frame's draws.
	if (info.flags & kDrawIntoShadowTexture)
	{
		// Tests clear and read this record; left alone it keeps only its newer half.
		if (!m_keepRecords)
			return 1;
		// When the list is full its oldest half goes in one step, which keeps its size bounded
		// without shifting the whole list on each further draw.
		if (m_shadowDraws.size() >= kKeptShadowDraws)
			m_shadowDraws.erase(m_shadowDraws.begin(), m_shadowDraws.begin() + kKeptShadowDraws / 2);
		m_shadowDraws.push_back(info.renderable);
		return 1;
	}
	// The record is made in its place in the frame's list; every value is this draw's own.
	TakeFrameRecord(m_draws, m_spareDraws);
	// By place, not by reference: the game's steps below could draw another model.
	const size_t slot = m_draws.size() - 1;
	{
		CHostModelDraw& draw = m_draws[slot];
		draw.entityIndex = info.entityIndex;
		draw.model = info.model;
		draw.flags = info.flags;
		if (info.origin)
			draw.origin = *info.origin;
		if (info.angles)
			draw.angles = *info.angles;
		draw.skin = info.skin;
		draw.body = info.body;
		draw.hitboxSet = info.hitboxSet;
		draw.lightingOffset = info.lightingOffset != nullptr;
		draw.renderGroup = info.renderGroup;
	}
	if (info.renderable)
	{
		// Every bone any consumer uses, as many as a model may have.
		constexpr int kMaxBones = 128;
		constexpr int kAllBones = 0x0007FF00;
		// One buffer for every draw: the bones are read back into the record at once.
		m_bones.resize(kMaxBones);
		const bool bones = info.renderable->SetupBones(m_bones.data(), kMaxBones, kAllBones, m_time);
		m_draws[slot].bones = bones;
		// Without bones there is no use for the header, so a renderable whose SetupBones failed
		// keeps a record without a skeleton.
		const StudioHdr* header = m_modelInfo && bones ? m_modelInfo->GetStudiomodel(info.model) : nullptr;
		if (header)
			ReadSkeleton(header, m_bones, m_draws[slot]);
		// The face is asked for while the model is drawn; what it hands back lands in this record.
		m_drawing = &m_draws[slot];
		info.renderable->ComputeFlexWeights();
		// Between draws this is null, and SetFlexWeights and SetViewTarget then ignore their
		// callers. It also must not outlive this step, because the rotation below and later draws
		// can move the records.
		m_drawing = nullptr;
	}
	// A model drawn while this one was being drawn finished first, so its record comes first.
	if (m_draws.size() != slot + 1)
		std::rotate(m_draws.begin() + static_cast<std::ptrdiff_t>(slot),
					m_draws.begin() + static_cast<std::ptrdiff_t>(slot) + 1, m_draws.end());
	// The rotation has put this draw's record last in either case. With this draw in slot 2 and
	// one nested draw in slot 3, the two change places.
	const CHostModelDraw& draw = m_draws.back();
	if (m_printFlex && !draw.flex.empty())
		PrintFlexChanges(draw);
	return 1;
}

// Copies count values into the record being drawn; the caller's arrays are not kept. Without
// delayed weights the smoothed list is emptied, so it cannot hold values from an earlier call.
void CHostModelRender::SetFlexWeights(int count, const float* weights, const float* delayedWeights)
{
	if (!m_drawing || !weights || count <= 0)
		return;
	m_drawing->flex.assign(weights, weights + count);
	if (delayedWeights)
		m_drawing->flexSmoothed.assign(delayedWeights, delayedWeights + count);
	else
		m_drawing->flexSmoothed.clear();
}

void CHostModelRender::SetViewTarget(const Vector& target)
{
	if (!m_drawing)
		return;
	m_drawing->hasViewTarget = true;
	m_drawing->viewTarget = target;
}

// Compares with the weights last printed for this entity, not with those of the last draw, so a
// slow drift adds up: from 0, steps of 0.02 stay quiet at 0.02 and 0.04 and print at 0.06. An
// entity starts from zeros, which means a face at rest prints nothing at first.
void CHostModelRender::PrintFlexChanges(const CHostModelDraw& draw)
{
	std::vector<float>& printed = m_printedFlex[draw.entityIndex];
	printed.resize(draw.flex.size(), 0.0f);
	bool moved = false;
	for (size_t i = 0; i < draw.flex.size(); ++i)
		moved = moved || std::fabs(draw.flex[i] - printed[i]) > 0.05f;
	if (!moved)
		return;
	// Stored only when a line is printed; updating it on each draw would let a slow movement pass
	// unnoticed.
	printed = draw.flex;
	const StudioHdr* header = m_modelInfo ? m_modelInfo->GetStudiomodel(draw.model) : nullptr;
	std::string line = "client: flex " + std::to_string(draw.entityIndex);
	for (size_t i = 0; i < draw.flex.size(); ++i)
	{
		// A weight that has no description in the header is shown under its index instead of a
		// name.
		const StudioFlexDesc* desc = header ? StudioHeader_FlexDesc(header, static_cast<int>(i)) : nullptr;
		char item[160];
		snprintf(item, sizeof(item), " %s=%.2f", desc ? StudioFlexDesc_Name(desc) : std::to_string(i).c_str(),
				 draw.flex[i]);
		line += item;
	}
	Msg("%s\n", line.c_str());
}

void CHostEngineClient::DebugDrawPhysCollide(const PhysicsShape* collide, const char*, const Matrix3x4& transform,
											 const uint8_t* rgba)
{
	if (!collide)
		return;
	char line[128];
	// The line holds the colour and the transform's translation; null rgba is written as 0 0 0.
	snprintf(line, sizeof(line), "wireframe %d %d %d at %g %g %g", rgba ? rgba[0] : 0, rgba ? rgba[1] : 0,
			 rgba ? rgba[2] : 0, transform[0][3], transform[1][3], transform[2][3]);
	m_wireframes.emplace_back(line);
}

// Handles are counted upwards, and DestroyInstance does not give its number back, so a stale
// handle does not come to mean another renderable. 0xFFFF is the answer for failure, which is why
// the count stops before reaching it.
unsigned short CHostModelRender::CreateInstance(IClientRenderable* renderable)
{
	constexpr int kMaxInstances = 0xFFFF;
	if (!renderable || m_nextInstance >= kMaxInstances)
		return 0xFFFF;
	const auto instance = static_cast<unsigned short>(m_nextInstance++);
	m_instances[instance] = renderable;
	return instance;
}

void CHostModelRender::DestroyInstance(unsigned short instance) { m_instances.erase(instance); }

// Points an existing handle at another renderable, for instance when its owner has been replaced.
// An unknown handle or a null renderable changes nothing and answers false.
bool CHostModelRender::ChangeInstance(unsigned short instance, IClientRenderable* renderable)
{
	auto it = m_instances.find(instance);
	if (it == m_instances.end() || !renderable)
		return false;
	it->second = renderable;
	return true;
}

// A decal for a handle that is not live leaves no record.
void CHostModelRender::AddDecal(unsigned short instance, const Ray&, const Vector&, int decalIndex, int body)
{
	if (m_keepRecords && m_instances.count(instance))
		m_decals.push_back("decal " + std::to_string(instance) + " index " + std::to_string(decalIndex) + " body " +
						   std::to_string(body));
}

void CHostModelRender::RemoveAllDecals(unsigned short instance)
{
	if (m_keepRecords && m_instances.count(instance))
		m_decals.push_back("decals " + std::to_string(instance) + " removed");
}

namespace
{
// A brush box's face as one surface: texture and lightmap coordinates run 0..1 across the
// box's two largest sides.
class HostBrushSurface final : public IBrushSurface
{
public:
	HostBrushSurface(const Vector& mins, const Vector& maxs, IMaterial* material)
		: m_mins(mins), m_size(maxs - mins), m_material(material)
	{
		int thinnest = 0;
		for (int i = 1; i < 3; ++i)
			thinnest = m_size[i] < m_size[thinnest] ? i : thinnest;
		// The two axes other than the thinnest, in ascending order. A box of 64 by 128 by 8 is
		// thinnest on z, giving x and y; one thinnest on y gives x and z. On a tie the earlier
		// axis counts as the thinnest.
		m_u = thinnest == 0 ? 1 : 0;
		m_v = thinnest == 2 ? 1 : 2;
	}
	void ComputeTextureCoordinate(const Vector& worldPos, Vector2D& texCoord) override
	{
		texCoord.x = Fraction(worldPos, m_u);
		texCoord.y = Fraction(worldPos, m_v);
	}
	void ComputeLightmapCoordinate(const Vector& worldPos, Vector2D& lightmapCoord) override
	{
		ComputeTextureCoordinate(worldPos, lightmapCoord);
	}
	IMaterial* GetMaterial() override { return m_material; }
	// The box's face across its thinnest side, through its middle, as one quad of the bound material.
	void DrawFace(IMaterialSystem* materials) const
	{
		IMesh* mesh = materials->DynamicMeshFor(true);
		if (!mesh)
			return;
		// The three axis numbers add up to 3, so taking away the two in use leaves the thin one: 3
		// - 0 - 2 = 1.
		const int thin = 3 - m_u - m_v;
		Vector corners[4];
		const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
		for (int i = 0; i < 4; ++i)
		{
			corners[i] = m_mins;
			corners[i][m_u] += us[i] * m_size[m_u];
			corners[i][m_v] += vs[i] * m_size[m_v];
			corners[i][thin] += 0.5f * m_size[thin];
		}
		MeshWriteDesc desc;
		mesh->SetPrimitiveType(MATERIAL_QUADS);
		mesh->LockMesh(4, 6, desc);
		// The lock may offer less room than asked for, or no positions. The mesh is still locked
		// then, so it has to be unlocked, with zero vertices and indices, before leaving.
		if (desc.maxVertices < 4 || desc.maxIndices < 6 || !desc.position)
		{
			mesh->UnlockMesh(0, 0, desc);
			return;
		}
		for (int i = 0; i < 4; ++i)
		{
			// The strides count bytes from one vertex to the next, so the step is made on a byte
			// pointer and the result turned back into floats.
			float* p = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(desc.position) + i * desc.positionStride);
			p[0] = corners[i].x;
			p[1] = corners[i].y;
			p[2] = corners[i].z;
			if (desc.color)
				for (int c = 0; c < 4; ++c)
					desc.color[i * desc.colorStride + c] = 255;
			if (desc.texCoord[0])
			{
				float* t = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(desc.texCoord[0]) +
													i * desc.texCoordStride[0]);
				t[0] = us[i];
				t[1] = vs[i];
			}
		}
		// Two triangles that share the diagonal from corner 0 to corner 2. The mesh's vertices may
		// start further on in a shared buffer, so firstVertex is added: with 100 they become 100,
		// 101, 102, 100, 102, 103.
		static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
		if (desc.indices)
			for (int i = 0; i < 6; ++i)
				desc.indices[i] = static_cast<uint16_t>(desc.firstVertex + kIndices[i]);
		mesh->UnlockMesh(4, 6, desc);
		mesh->Draw();
	}

private:
	float Fraction(const Vector& p, int axis) const
	{
		// Where the point lies between the box's two sides: with a minimum of 16 and a size of 64,
		// 48 gives 0.5. An axis without thickness answers 0 in place of a division by zero, and a
		// point outside the box falls outside 0..1.
		return m_size[axis] > 0.0f ? (p[axis] - m_mins[axis]) / m_size[axis] : 0.0f;
	}
	Vector m_mins, m_size;
	IMaterial* m_material;
	int m_u = 1, m_v = 2;
};
} // namespace

// Offers each of the model's boxes to the brush renderer first and draws it here if that declines.
// The record counts both outcomes and is stored even when the model has no boxes or there is no
// world.
void CHostClientRenderServices::RenderView::DrawBrushModel(IClientEntity* entity, const model_t* model,
														   const Vector& origin, const QAngle& angles, bool translucent)
{
	CHostBrushDraw draw;
	draw.entityIndex = entity ? entity->entindex() : 0;
	draw.model = model;
	draw.origin = origin;
	draw.angles = angles;
	draw.translucent = translucent;
	draw.blend = blend;
	if (world && modelInfo && model)
	{
		const char* name = modelInfo->GetModelName(model);
		// "*3" gives 3; a name without the star, or no name, gives 0.
		const int number = name && name[0] == '*' ? std::atoi(name + 1) : 0;
		for (int boxIndex : world->BrushBoxesOf(number))
		{
			const CHostEngineTrace::BrushBox& brush = world->BrushBoxes()[static_cast<size_t>(boxIndex)];
			if (brush.material.empty())
				continue;
			IMaterial* material =
				materials ? materials->LookupMaterial(brush.material.c_str(), TEXTURE_GROUP_OTHER) : nullptr;
			// The surface lives on the stack for this one box, so a renderer must not keep the
			// pointer after its call returns.
			HostBrushSurface surface(brush.box.mins + origin, brush.box.maxs + origin, material);
			bool rendererDrew = false;
			if (brushRenderer)
			{
				// Raised just for the renderer's call and lowered before DrawFace, so that the
				// quads drawn below are not marked as the renderer's.
				if (hostMaterials)
					hostMaterials->m_brushSurfaceDraws = true;
				// The renderer answers true to leave the surface to the engine, so false means it
				// has drawn it. With no renderer set, the engine's path is taken.
				rendererDrew = !brushRenderer->RenderBrushModelSurface(entity, &surface);
				if (hostMaterials)
					hostMaterials->m_brushSurfaceDraws = false;
			}
			if (rendererDrew)
			{
				++draw.surfacesByRenderer;
				continue;
			}
			// Counted even when no material was found, in which case nothing is drawn.
			++draw.surfacesByEngine;
			if (materials && material)
			{
				materials->Bind(material, entity ? entity->GetClientRenderable() : nullptr);
				surface.DrawFace(materials);
			}
		}
	}
	brushDraws.push_back(draw);
}

void CHostClientRenderServices::Effects::DecalShoot(int decalIndex, int entityIndex, const model_t*, const Vector&,
													const QAngle&, const Vector& position, const Vector* surfaceAxis,
													int flags)
{
	char axis[96] = "";
	if (surfaceAxis)
		snprintf(axis, sizeof(axis), " axis %g %g %g", surfaceAxis->x, surfaceAxis->y, surfaceAxis->z);
	char line[224];
	snprintf(line, sizeof(line), "decal %d ent %d at %g %g %g%s flags %d", decalIndex, entityIndex, position.x,
			 position.y, position.z, axis, flags);
	if (keepRecords)
		decals.emplace_back(line);
	// The shot is kept whatever keepRecords says, because TakeDecalLines builds the frame's report
	// from these and not from the decals list.
	Shot shot;
	shot.decalIndex = decalIndex;
	shot.entityIndex = entityIndex;
	shot.position = position;
	shot.brushShot = true;
	shot.hasAxis = surfaceAxis != nullptr;
	if (surfaceAxis)
		shot.axis = *surfaceAxis;
	shot.flags = flags;
	shots.push_back(shot);
}

void CHostClientRenderServices::Effects::PlayerDecalShoot(IMaterial* material, int player, int entityIndex,
														  const model_t*, const Vector&, const QAngle&,
														  const Vector& position, uint8_t, uint8_t, uint8_t, uint8_t)
{
	const std::string name = material ? material->GetName() : "?";
	char line[256];
	snprintf(line, sizeof(line), "playerdecal %s player %d ent %d at %g %g %g", name.c_str(), player, entityIndex,
			 position.x, position.y, position.z);
	if (keepRecords)
		decals.emplace_back(line);
	Shot shot;
	shot.entityIndex = entityIndex;
	shot.position = position;
	// Having a material name makes TakeDecalLines print it instead of looking up a decal index,
	// which this kind of shot does not have.
	shot.material = name;
	shots.push_back(shot);
}

// Hands over the shots since the last call and empties the list, so a shot is reported once.
std::vector<std::string> CHostClientRenderServices::Effects::TakeDecalLines(int frame)
{
	std::vector<std::string> out;
	for (const Shot& shot : shots)
	{
		const char* name = !shot.material.empty() ? shot.material.c_str()
						   : engine							? engine->DecalName(shot.decalIndex)
															: nullptr;
		char line[320];
		int used = snprintf(line, sizeof(line), "draw: frame %d decal %s entity %d at %.1f %.1f %.1f", frame,
							name ? name : "?", shot.entityIndex, shot.position.x, shot.position.y, shot.position.z);
		// snprintf returns the length it wanted, not what fitted. Without this test a cut line
		// would make the remaining size wrap round to a huge number and the next write land past
		// the buffer. It is repeated after the axis for the same reason.
		if (shot.brushShot && used > 0 && static_cast<size_t>(used) < sizeof(line))
		{
			if (shot.hasAxis)
				used += snprintf(line + used, sizeof(line) - used, " axis %.2f %.2f %.2f", shot.axis.x, shot.axis.y,
								 shot.axis.z);
			if (used > 0 && static_cast<size_t>(used) < sizeof(line))
				snprintf(line + used, sizeof(line) - used, " flags %d", shot.flags);
		}
		out.emplace_back(line);
	}
	shots.clear();
	return out;
}

int32_t CHostClientRenderServices::Effects::DecalIndexFromName(const char* name)
{
	return engine ? engine->PrecacheDecal(name, false) : -1;
}

// Looks for the light with this key first, then for one that has died, then adds a new one; null
// means that 32 lights are alive. The light comes back reset apart from its key, so the caller has
// to fill in everything else, dieTime included.
DynamicLight* CHostClientRenderServices::Effects::Alloc(std::vector<DynamicLight>& list, int32_t key)
{
	constexpr size_t kMaxLights = 32;
	if (list.capacity() < kMaxLights)
		list.reserve(kMaxLights); // the lights handed out stay where they are
	DynamicLight* free = nullptr;
	for (DynamicLight& light : list)
	{
		if (light.key == key)
		{
			light = DynamicLight();
			light.key = key;
			return &light;
		}
		// The dead light is only remembered and the search goes on, since the key may still turn
		// up later in the list. Taking it at once could leave two lights with one key.
		if (!free && light.dieTime < time)
			free = &light;
	}
	if (!free)
	{
		if (list.size() >= kMaxLights)
			return nullptr;
		list.emplace_back();
		free = &list.back();
	}
	*free = DynamicLight();
	free->key = key;
	return free;
}

// Searches the plain lights before the entity lights, so with the same key in both the plain one
// is returned. The pointer leads into the list and its contents change if Alloc reuses the light.
const DynamicLight* CHostClientRenderServices::Effects::Find(int32_t key) const
{
	for (const std::vector<DynamicLight>* list : {&lights, &entityLights})
		for (const DynamicLight& light : *list)
			if (light.key == key && light.dieTime > time)
				return &light;
	return nullptr;
}

// Gives out plain lights only, at most max of them. With a null out the answer is 0.
int CHostClientRenderServices::Effects::GetActiveLights(const DynamicLight** out, int max)
{
	int count = 0;
	for (const DynamicLight& light : lights)
		if (light.dieTime > time && count < max && out)
			out[count++] = &light;
	return count;
}

std::vector<std::string> CHostClientRenderServices::Effects::LightLines(int frame) const
{
	std::vector<std::string> out;
	for (const std::vector<DynamicLight>* list : {&lights, &entityLights})
		for (const DynamicLight& light : *list)
		{
			if (light.dieTime < time)
				continue;
			char line[256];
			snprintf(line, sizeof(line), "draw: frame %d light %d origin %.1f %.1f %.1f radius %g colour %d %d %d %d die %g",
					 frame, light.key, light.origin.x, light.origin.y, light.origin.z, light.radius, light.red,
					 light.green, light.blue, light.exponent, light.dieTime);
			out.emplace_back(line);
		}
	return out;
}

// Paints each panel into a transparent picture of its own, then carries its pixels through the
// world onto the screen. Depth is not tested: panels are laid over one another in the order of the
// list.
void HostPaintWorldPanels(CGuiRaster& raster, const CHostMaterialSystem& materials, CGuiSurface& surface)
{
	constexpr int kLargestPanel = 4096;
	const std::array<float, 16> view = materials.ViewMatrix();
	const int wide = raster.Wide(), tall = raster.Tall();
	for (const CGuiWorldPanelDraw& draw : surface.WorldPanels())
	{
		// A panel without pixels or above the size limit is passed over. This also keeps the edge
		// lengths below from being divided by zero.
		if (draw.pixelWide < 1 || draw.pixelTall < 1 || draw.pixelWide > kLargestPanel ||
			draw.pixelTall > kLargestPanel)
			continue;
		CGuiRaster panel(draw.pixelWide, draw.pixelTall, Color(0, 0, 0, 0));
		surface.PaintPanelInto(draw.panel, panel);
		// Samples close enough that neighbours land at most about a screen pixel apart.
		const float pw = static_cast<float>(draw.pixelWide), pt = static_cast<float>(draw.pixelTall);
		const HostScreenPoint corners[4] = {HostProjectPoint(view, CGuiSurface::WorldPoint(draw, 0, 0), wide, tall),
											HostProjectPoint(view, CGuiSurface::WorldPoint(draw, pw, 0), wide, tall),
											HostProjectPoint(view, CGuiSurface::WorldPoint(draw, 0, pt), wide, tall),
											HostProjectPoint(view, CGuiSurface::WorldPoint(draw, pw, pt), wide, tall)};
		// The largest ratio of an edge's length on the screen to its length in panel pixels.
		// Starting at 1 means a panel that appears smaller is still fully sampled, and edges with
		// a hidden end do not count.
		float stretch = 1.0f;
		for (auto [a, b, pixels] : {std::make_tuple(0, 1, pw), std::make_tuple(2, 3, pw), std::make_tuple(0, 2, pt),
									std::make_tuple(1, 3, pt)})
			if (corners[a].visible && corners[b].visible)
				stretch = std::max(stretch, std::hypot(static_cast<float>(corners[a].x - corners[b].x),
													   static_cast<float>(corners[a].y - corners[b].y)) /
												pixels);
		// Samples per panel pixel along each axis. A panel 100 pixels wide that covers 200 on the
		// screen has a stretch of 2, so k is 3 and samples land about two thirds of a pixel apart.
		// The cap of 8 limits the work, as it grows with k squared; it takes hold above a stretch
		// of about 5.3.
		const int k = std::min(8, static_cast<int>(std::ceil(stretch * 1.5f)));
		for (int sy = 0; sy < draw.pixelTall * k; ++sy)
			for (int sx = 0; sx < draw.pixelWide * k; ++sx)
			{
				// Whole-number division sends k neighbouring samples to the same panel pixel,
				// while the position below uses each sample's own centre.
				const Color colour = panel.Pixel(sx / k, sy / k);
				if (colour.a() == 0)
					continue;
				const HostScreenPoint p = HostProjectPoint(
					view, CGuiSurface::WorldPoint(draw, (sx + 0.5f) / k, (sy + 0.5f) / k), wide, tall);
				if (p.visible)
					raster.Dot(p.x, p.y, 0, Color(colour.r(), colour.g(), colour.b(), 255), colour.a());
			}
	}
}

// Draws each recorded model as lines from its bones to their parents, with a small cross at each
// attachment. The bones were read in DrawModel, but they are placed with the view matrix of the
// moment this is called.
void HostPaintModels(CGuiRaster& raster, const CHostMaterialSystem& materials, const CHostModelRender& models)
{
	const std::array<float, 16> view = materials.ViewMatrix();
	const int wide = raster.Wide(), tall = raster.Tall();
	const Color bone(230, 220, 150, 255), attachment(120, 230, 255, 255);
	for (const CHostModelDraw& draw : models.m_draws)
	{
		for (size_t i = 0; i < draw.bonePositions.size(); ++i)
		{
			const int parent = draw.boneParents[i];
			// A bone whose parent is not in the list, such as a root with a negative one, has no
			// line of its own.
			if (parent < 0 || static_cast<size_t>(parent) >= draw.bonePositions.size())
				continue;
			const HostScreenPoint a = HostProjectPoint(view, draw.bonePositions[parent], wide, tall);
			const HostScreenPoint b = HostProjectPoint(view, draw.bonePositions[i], wide, tall);
			if (a.visible && b.visible)
				raster.DrawLine(a.x, a.y, b.x, b.y, bone, 255);
		}
		// A model of one bone has no line to show: its bone is a dot.
		if (draw.bonePositions.size() == 1)
		{
			const HostScreenPoint p = HostProjectPoint(view, draw.bonePositions[0], wide, tall);
			if (p.visible)
				raster.Dot(p.x, p.y, 2, bone, 255);
		}
		for (const Vector& point : draw.attachments)
		{
			const HostScreenPoint p = HostProjectPoint(view, point, wide, tall);
			if (!p.visible)
				continue;
			raster.DrawLine(p.x - 3, p.y - 3, p.x + 3, p.y + 3, attachment, 255);
			raster.DrawLine(p.x - 3, p.y + 3, p.x + 3, p.y - 3, attachment, 255);
		}
	}
}

// --- the view renderer's record ---

namespace
{
// Whether a box lies wholly outside the view's frustum (the four sides and the eye's plane).
bool CullBoxToView(const HostViewRecord& view, const Vector& mins, const Vector& maxs)
{
	// Unlike the engine client's CullBox, this uses the planes kept in the view's record, which
	// follow its real field of view. It is just as cautious: a box goes only when all its corners
	// are outside one and the same plane.
	for (const Vector& normal : view.cullNormals)
	{
		bool anyInside = false;
		for (int corner = 0; corner < 8 && !anyInside; ++corner)
		{
			const Vector point((corner & 1) ? maxs.x : mins.x, (corner & 2) ? maxs.y : mins.y,
							   (corner & 4) ? maxs.z : mins.z);
			anyInside = DotProduct(point - view.origin, normal) >= 0.0f;
		}
		if (!anyInside)
			return true;
	}
	return false;
}

// Zero for a point inside the box. Each of mins has to be no greater than its maxs, as std::clamp
// requires.
float DistanceToBox(const Vector& point, const Vector& mins, const Vector& maxs)
{
	Vector nearest;
	for (int axis = 0; axis < 3; ++axis)
		nearest[axis] = std::clamp(point[axis], mins[axis], maxs[axis]);
	return (nearest - point).Length();
}
} // namespace

void CHostClientRenderServices::RenderView::ViewSetupVis(bool novis, int count, const Vector* origins)
{
	// With novis or a negative count the range is empty, so origins is not read and the earlier
	// list is cleared.
	visOrigins.assign(origins, origins + (novis || count < 0 ? 0 : count));
	if (keepEvents)
		events.push_back(novis ? "vis none" : "vis " + std::to_string(count));
}

void CHostClientRenderServices::RenderView::SetCurrentView(const viewsetup_t& view, int viewId, int drawFlags)
{
	// A view set up without pass flags and set up again before any world list or draw (a scene's
	// setup, then its first pass) is one view: the new one takes its record. Otherwise a record of
	// its own, an earlier frame's lists' storage lent.
	const bool sameView = !views.empty() && views.back().flags == 0 && !views.back().built && views.back().drawn.empty();
	HostViewRecord& record = sameView ? views.back() : TakeFrameRecord(views, spareViews);
	if (sameView)
		record.ResetKeepingBuffers();
	record.id = viewId;
	record.flags = drawFlags;
	record.origin = view.origin;
	record.angles = view.angles;
	record.fov = view.fov;
	// A view without height counts as square, which keeps the division below and the planes
	// finite.
	record.aspect = view.height > 0 ? static_cast<float>(view.width) / static_cast<float>(view.height) : 1.0f;
	record.farZ = view.zFar;
	// The frustum's planes through the eye, for every box culled in this view.
	Vector forward, right, up;
	AnglesToVectors(record.angles, &forward, &right, &up);
	// fov is the full horizontal angle in degrees, so half of it in radians gives the side slope.
	// The vertical slope follows from the shape: 90 degrees at 16:9 gives 1 across and 0.5625 up.
	const float tanX = std::tan(record.fov * 0.5f * 3.14159265f / 180.0f);
	const float tanY = record.aspect > 0.0f ? tanX / record.aspect : tanX;
	// For a point at depth d and r to the right, the side planes test d * tanX + r and d * tanX -
	// r. At 90 degrees a point 10 ahead and 12 to the right gives 10 - 12 = -2 and is outside. The
	// plain forward plane drops what lies behind the eye.
	const Vector normals[5] = {forward, forward * tanX + right, forward * tanX - right, forward * tanY + up,
							   forward * tanY - up};
	std::copy(std::begin(normals), std::end(normals), record.cullNormals);
	if (keepEvents)
		events.push_back("view " + std::to_string(viewId));
	// The engine's culling looks from the view being drawn. The player's view angles stay his own:
	// a drawn view carries the punch, and fed back into the next command it would never wear off.
	if (engine)
	{
		// CullBox compares these angles with those of its kept basis and rebuilds it when they
		// differ, so nothing has to be reset here.
		engine->m_viewOrigin = view.origin;
		engine->m_cullAngles = view.angles;
	}
	// A view that asks for it starts cleared; what is drawn from here on is placed from its eye:
	// world to view space, x right, y up, z back from the eye.
	if (materials)
	{
		if (view.clearColor || view.clearDepth)
			materials->ClearBuffers(view.clearColor, view.clearDepth);
		// Written row by row, with the translation in the last column. The eye itself maps to 0,
		// 0, 0 and a point 10 ahead of it to z = -10.
		const float m[16] = {right.x,	right.y,	right.z,	-DotProduct(right, view.origin),
							 up.x,		up.y,		up.z,		-DotProduct(up, view.origin),
							 -forward.x, -forward.y, -forward.z, DotProduct(forward, view.origin),
							 0.0f,		0.0f,		0.0f,		1.0f};
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadMatrix(m);
	}
}

void CHostClientRenderServices::RenderView::Push2DView(const viewsetup_t&)
{
	if (keepEvents)
		events.push_back("2d");
}

// Lists the leaves the current view reaches, nearest first, with the water volume of each beside
// it. SetCurrentView has to come first; without a view or an engine the list is empty.
void CHostClientRenderServices::RenderView::BuildWorldLists(WorldLeafList* info, bool, int)
{
	worldLeaves.clear();
	worldWater.clear();
	if (engine && !views.empty())
	{
		const HostViewRecord& view = views.back();
		const CHostLeafGrid& grid = engine->Leaves();
		std::vector<std::pair<float, int>>& reached = m_reachedLeaves;
		// The leaves depend on the grid and the view alone: a view that stands still (as most
		// frames' do) over the same grid reaches the same leaves, in the same order.
		float key[kReachedViewFloats];
		// The key is everything the leaf test below reads from the view: the origin, the five
		// planes and the far distance. If the test comes to use another value, it has to join the
		// key, or a changed view would get the old leaves.
		std::memcpy(key, &view.origin.x, sizeof(float) * 3);
		for (int side = 0; side < 5; ++side)
			std::memcpy(key + 3 + side * 3, &view.cullNormals[side].x, sizeof(float) * 3);
		key[kReachedViewFloats - 1] = view.farZ;
		// A grid whose build number is 0 cannot be told from another, so its leaves are worked out
		// again each time. The floats are compared as bytes; 0 and -0 count as different, which
		// costs one more pass and nothing else.
		if (!m_reachedKept || grid.BuildId() == 0 || m_reachedBuild != grid.BuildId() ||
			std::memcmp(key, m_reachedView, sizeof(key)) != 0)
		{
			reached.clear();
			for (int leaf = 0; leaf < grid.LeafCount(); ++leaf)
			{
				Vector mins, maxs;
				grid.LeafBounds(leaf, mins, maxs);
				// The leaf that holds the eye has distance 0 and so sorts to the front. The stable
				// sort keeps leaves at equal distance in the order of their numbers, which makes
				// the list repeatable.
				const float distance = DistanceToBox(view.origin, mins, maxs);
				if (distance <= view.farZ && !CullBoxToView(view, mins, maxs))
					reached.emplace_back(distance, leaf);
			}
			std::stable_sort(reached.begin(), reached.end(), [](const std::pair<float, int>& a,
																const std::pair<float, int>& b) { return a.first < b.first; });
			std::memcpy(m_reachedView, key, sizeof(key));
			m_reachedBuild = grid.BuildId();
			m_reachedKept = true;
		}
		for (const auto& entry : reached)
		{
			// Leaf numbers are stored in 16 bits, so they have to stay below 65536.
			worldLeaves.push_back(static_cast<uint16_t>(entry.second));
			worldWater.push_back(static_cast<int16_t>(grid.WaterVolume(entry.second)));
		}
		// Tells SetCurrentView to give the next view a record of its own, and DrawWorldLists not
		// to replace this view's leaves.
		views.back().built = true;
		views.back().leaves = static_cast<int>(worldLeaves.size());
		views.back().leafList = worldLeaves;
	}
	// The caller gets pointers into this object's own vectors. They hold until the next
	// BuildWorldLists, which refills them.
	info->m_LeafCount = static_cast<int>(worldLeaves.size());
	info->m_pLeafList = worldLeaves.data();
	info->m_pLeafFogVolume = worldWater.data();
	if (keepEvents)
		events.push_back("world-list " + std::to_string(worldLeaves.size()));
}

void CHostClientRenderServices::RenderView::DrawWorldLists(const WorldLeafList& info, unsigned int flags, float)
{
	char line[64];
	// A pass that draws the list an earlier pass built reaches its leaves too.
	if (!views.empty() && !views.back().built && info.m_pLeafList)
	{
		views.back().leaves = info.m_LeafCount;
		views.back().leafList.assign(info.m_pLeafList, info.m_pLeafList + info.m_LeafCount);
	}
	if (!keepEvents)
		return;
	std::snprintf(line, sizeof(line), "world %d 0x%x", info.m_LeafCount, flags);
	events.push_back(line);
}

bool CHostClientRenderServices::RenderView::LeafHasTranslucentSurfaces(const WorldLeafList& info, int sortIndex,
																	   unsigned int flags)
{
	// A fog volume index below zero means the leaf has no water. sortIndex is a place in the list,
	// not a leaf number, and is checked before either array is read.
	return (flags & 0x8) && sortIndex >= 0 && sortIndex < info.m_LeafCount && info.m_pLeafFogVolume &&
		   info.m_pLeafFogVolume[sortIndex] >= 0;
}

void CHostClientRenderServices::RenderView::DrawTranslucentSurfaces(const WorldLeafList& info, int sortIndex,
																	 unsigned int)
{
	// A place outside the list is recorded as leaf -1 instead of being read.
	const int leaf = sortIndex >= 0 && sortIndex < info.m_LeafCount ? info.m_pLeafList[sortIndex] : -1;
	if (keepEvents)
		events.push_back("translucent-world " + std::to_string(leaf));
}

// Tests against the list built last, whichever view it was for. Leaves are numbers here, not
// places in the list, and a count of 0 answers false.
bool CHostClientRenderServices::RenderView::AreAnyLeavesVisible(const int* leaves, int count)
{
	for (int i = 0; i < count; ++i)
		if (std::find(worldLeaves.begin(), worldLeaves.end(), leaves[i]) != worldLeaves.end())
			return true;
	return false;
}

void CHostClientRenderServices::RenderView::ViewDrawFade(const uint8_t* rgba, IMaterial* material)
{
	if (keepEvents)
	{
		char line[96];
		std::snprintf(line, sizeof(line), "fade %d %d %d %d %s", rgba[0], rgba[1], rgba[2], rgba[3],
					  material ? material->GetName() : "none");
		events.push_back(line);
	}
	// The screen fade goes over the scene drawn last (the overlay material's quad is no fade).
	const char* name = material ? material->GetName() : "";
	const bool screenFade =
		!std::strcmp(name, "debug/debugtranslucentsinglecolor") || !std::strcmp(name, "engine/modulatesinglecolor");
	if (screenFade && !views.empty())
		for (int i = 0; i < 4; ++i)
			views.back().fade[i] = rgba[i];
}

void CHostClientRenderServices::RenderView::NoteRenderableDrawn(IClientRenderable* renderable, int group)
{
	if (!renderable || views.empty())
		return;
	// The position is copied at the time of the draw, so the record does not depend on the
	// renderable living on or staying where it is.
	views.back().drawn.push_back({renderable->GetRenderOrigin(), group});
}

void CHostClientRenderServices::RenderView::SetViewModelProjection(float fov, float, float)
{
	if (!keepEvents)
		return;
	char line[48];
	std::snprintf(line, sizeof(line), "viewmodel-projection %.1f", fov);
	events.push_back(line);
}

namespace
{
// The value of a key in the map text's first block (the worldspawn); empty when not there.
std::string WorldspawnValue(const std::string& text, const char* key)
{
	// Only the text up to the first closing brace is searched, so a value in this block must not
	// contain one.
	const size_t open = text.find('{');
	const size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
	if (close == std::string::npos)
		return std::string();
	std::vector<std::string> tokens;
	for (size_t at = open + 1; at < close;)
	{
		const size_t start = text.find('"', at);
		if (start == std::string::npos || start >= close)
			break;
		const size_t end = text.find('"', start + 1);
		if (end == std::string::npos || end >= close)
			break;
		tokens.push_back(text.substr(start + 1, end - start - 1));
		at = end + 1;
	}
	// Quoted strings alternate between key and value, and stepping by two keeps a value that reads
	// like the key from matching. In "classname" "worldspawn" "watermaterial" "water/x" the key is
	// found at 2 and the value returned from 3. A repeated key gives its first value, and a last
	// key without a value is ignored.
	for (size_t i = 0; i + 1 < tokens.size(); i += 2)
		if (tokens[i] == key)
			return tokens[i + 1];
	return std::string();
}
} // namespace

// Picks the water the eye is in, or else the nearest water the current view can see. When there is
// none, info keeps the defaults it was just given.
void CHostClientRenderServices::RenderView::GetVisibleFogVolume(const Vector& eye, FogVolumeInView* info)
{
	*info = FogVolumeInView();
	if (!engine)
		return;
	const CHostLeafGrid& grid = engine->Leaves();
	const std::vector<HostWorldBox>& water = grid.WaterBoxes();
	int best = -1;
	float bestDistance = 0.0f;
	bool inside = false;
	for (size_t i = 0; i < water.size(); ++i)
	{
		const HostWorldBox& box = water[i];
		// An eye exactly at the surface is above the water.
		if (IsPointInBox(eye, box.mins, box.maxs) && eye.z < box.maxs.z)
		{
			best = static_cast<int>(i);
			bestDistance = 0.0f;
			inside = true;
			break;
		}
		const float distance = DistanceToBox(eye, box.mins, box.maxs);
		// Before the first view there is no frustum to test against, so the nearest water counts
		// wherever it lies.
		if (!views.empty() && (distance > views.back().farZ || CullBoxToView(views.back(), box.mins, box.maxs)))
			continue;
		if (best < 0 || distance < bestDistance)
		{
			best = static_cast<int>(i);
			bestDistance = distance;
		}
	}
	if (best < 0)
		return;
	// The index refers to the grid's water boxes, the same numbering DoesBoxTouchWaterVolume
	// takes, and is good until the grid is rebuilt.
	info->m_nVisibleFogVolume = best;
	info->m_nVisibleFogVolumeLeaf = grid.LeafAt(eye);
	info->m_bEyeInFogVolume = inside;
	info->m_flDistanceToWater = bestDistance;
	info->m_flWaterHeight = water[best].maxs.z;
	if (materials)
	{
		// The map names its water in the worldspawn block; a map that does not gets the default
		// name.
		std::string name = WorldspawnValue(engine->m_mapEntities, "watermaterial");
		if (name.empty())
			name = "water/default";
		info->m_pFogVolumeMaterial = materials->LookupMaterial(name.c_str(), "World textures", false);
	}
}

void CHostClientRenderServices::RenderView::SetFogVolumeState(int fogVolume, bool inFog)
{
	if (keepEvents)
		events.push_back("fog-volume " + std::to_string(fogVolume) + (inFog ? " in" : " out"));
}

void CHostClientRenderServices::RenderView::GetAreaBits(uint8_t* bits, int bytes)
{
	// A caller asking for more bytes than are stored gets zeros for the rest, so its whole buffer
	// is written.
	for (int i = 0; i < bytes; ++i)
		bits[i] = i < static_cast<int>(sizeof(areaBits)) ? areaBits[i] : 0;
}

void CHostClientRenderServices::RenderView::SetAreaBits(const uint8_t* bits, int bytes)
{
	int set = 0;
	for (int i = 0; i < static_cast<int>(sizeof(areaBits)); ++i)
	{
		// Bytes beyond a short input are cleared, so no area stays set from an earlier call; bytes
		// beyond the stored size are dropped. A single byte of 0x05 leaves two areas set and is
		// recorded as "area-bits 2".
		areaBits[i] = i < bytes ? bits[i] : 0;
		for (int bit = 0; bit < 8; ++bit)
			set += (areaBits[i] >> bit) & 1;
	}
	if (keepEvents)
		events.push_back("area-bits " + std::to_string(set));
}

bool CHostClientRenderServices::RenderView::IsSkyboxVisibleFromPoint(const Vector&)
{
	return engine && engine->m_hasSkyCamera;
}

bool CHostClientRenderServices::RenderView::DoesBoxTouchWaterVolume(const Vector& mins, const Vector& maxs,
																	int fogVolume)
{
	if (!engine)
		return false;
	const std::vector<HostWorldBox>& water = engine->Leaves().WaterBoxes();
	// An index from an older grid may be out of range after a rebuild, and it then answers false.
	if (fogVolume < 0 || fogVolume >= static_cast<int>(water.size()))
		return false;
	return BoxesOverlap(mins, maxs, water[fogVolume].mins, water[fogVolume].maxs);
}

std::vector<std::string> CHostClientRenderServices::RenderView::ViewLines(int frame) const
{
	std::vector<std::string> lines;
	for (const HostViewRecord& view : views)
	{
		char line[256];
		std::snprintf(line, sizeof(line),
					  "view: frame %d id %d flags 0x%04x origin %.0f %.0f %.0f angles %.0f %.0f %.0f fov %.1f leaves %d "
					  "opaque %d translucent %d viewmodel %d",
					  frame, view.id, view.flags, view.origin.x, view.origin.y, view.origin.z, view.angles.x,
					  view.angles.y, view.angles.z, view.fov, view.leaves, view.Count(0), view.Count(1), view.Count(3));
		std::string text = line;
		// A fade is told only when its alpha is above 0, so a view without a visible one has the
		// plain line.
		if (view.fade[3] > 0)
			text += " fade " + std::to_string(view.fade[0]) + " " + std::to_string(view.fade[1]) + " " +
					std::to_string(view.fade[2]) + " " + std::to_string(view.fade[3]);
		lines.push_back(text);
	}
	return lines;
}

// The light at a point is the even base level plus each point light's share. clamp limits rgb
// alone: a base of 0.6 and a share of 0.7 give 1.3, or 1 when clamped. The six samples keep their
// full values.
void CHostEngineClient::LightingAtPoint(const Vector& point, const Vector* normal, bool clamp, float* rgb,
										Vector* sixSamples)
{
	Vector total(m_light, m_light, m_light);
	for (const HostPointLight& light : m_pointLights)
		total += HostLight_Share(light, point, normal);
	for (int i = 0; i < 3; ++i)
		rgb[i] = clamp ? std::min(std::max(total[i], 0.0f), 1.0f) : total[i];
	if (!sixSamples)
		return;
	// The samples follow this order: +x, -x, +y, -y, +z, -z. sixSamples must have room for all
	// six, and each takes its own axis as the normal in place of the caller's.
	static const Vector axes[6] = {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0),
								   Vector(0, -1, 0), Vector(0, 0, 1), Vector(0, 0, -1)};
	for (int side = 0; side < 6; ++side)
	{
		Vector sample(m_light, m_light, m_light);
		for (const HostPointLight& light : m_pointLights)
			sample += HostLight_Share(light, point, &axes[side]);
		sixSamples[side] = sample;
	}
}
