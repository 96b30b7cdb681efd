// Collision of the host's models: the world model and the brush models are
// built from the boxes of the map's world file, each time those change.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/host/host_services.h"

namespace
{
// Water, slime and lava: the world's boxes with these are fluids, not solids.
constexpr int kFluidContents = 0x4030;
constexpr int kSolidContents = 0x1;

std::string Number(int value) { return std::to_string(value); }

// The name must be longer than the ending itself, so a bare ".bsp" is not a world. The comparison
// minds the case.
bool IsWorldName(const char* name)
{
	std::string text = name ? name : "";
	return text.size() > 4 && text.compare(text.size() - 4, 4, ".bsp") == 0;
}

} // namespace

// Turns "*12" into 12. Zero means no brush model, and is the answer for null, for a name without
// the star, for a star alone and for any character that is not a digit.
int CHostModelInfo::BrushNumberOfName(const char* name)
{
	if (!name || name[0] != '*')
		return 0;
	int number = 0;
	for (const char* c = name + 1; *c; ++c)
	{
		// The limit is tested before the next digit is added, so a long run of digits ends here
		// with 0 instead of growing on.
		if (*c < '0' || *c > '9' || number > CHostEngineTrace::kMaxBrushModel)
			return 0;
		number = number * 10 + (*c - '0');
	}
	return number;
}

void CHostModelInfo::ReleaseCollision(Collision& collision)
{
	if (m_physics)
		for (PhysicsShape* solid : collision.solids)
			m_physics->DestroyCollide(solid);
	collision.solids.clear();
	collision.keyText.clear();
	// The record points into the solids and the text just cleared, so it is reset with them. The
	// generation is left alone, which lets a failed build be remembered.
	collision.record = PhysModelCollide_t();
}

// Builds the collision of the world or of one brush model and keeps it by name until the trace's
// generation changes. Null means there is nothing to collide with.
CHostModelInfo::Collision* CHostModelInfo::BuildBrushCollision(int modelIndex, const std::string& name)
{
	if (!m_trace || !m_physics)
		return nullptr;
	Collision& collision = m_collisions[name];
	// An entry of the current generation without solids is an earlier attempt that found nothing,
	// so it answers null without building again.
	if (collision.generation == m_trace->Generation())
		return collision.solids.empty() ? nullptr : &collision;
	ReleaseCollision(collision);
	// Set before the work starts, so that each early return below also counts as this generation's
	// answer.
	collision.generation = m_trace->Generation();

	std::vector<PhysicsShape::Box> solid;
	std::vector<const CHostEngineTrace::WorldBox*> fluids;
	int contents = 0;
	int surface = 0;
	if (IsWorldName(name.c_str()))
	{
		for (const CHostEngineTrace::WorldBox& box : m_trace->World())
		{
			// Fluids are tested first: a box with contents 0x21 shares bit 0x20 with 0x4030 and
			// becomes a fluid, although it has the solid bit too.
			if (box.contents & kFluidContents)
				fluids.push_back(&box);
			else if (box.contents & kSolidContents)
				solid.push_back({box.mins, box.maxs});
		}
		contents = kSolidContents;
	}
	else
	{
		int number = BrushNumberOfName(name.c_str());
		for (const CHostEngineTrace::BrushBox& brush : m_trace->BrushBoxes())
		{
			if (brush.model != number)
				continue;
			solid.push_back({brush.box.mins, brush.box.maxs});
			// A brush model may have several boxes; its contents are the bits of them all
			// together.
			contents |= brush.box.contents;
			if (!surface && brush.box.surfaceProps > 0)
				surface = brush.box.surfaceProps;
		}
	}
	if (solid.empty() && fluids.empty())
		return nullptr;
	// Piece 0 is the solid part; a world of water alone still gets one, far below everything.
	if (solid.empty())
		solid.push_back({Vector(-1, -1, -65537), Vector(1, 1, -65535)});
	// The solid part goes in first because the text below calls it index 0, and an index is a
	// place in this list.
	collision.solids.push_back(m_physics->BoxesToCollide(solid));
	collision.keyText = "solid { \"index\" \"0\" \"contents\" \"" + Number(contents) + "\"";
	// A brush's physics is made of what its faces are made of (the first box that names a surface).
	if (surface > 0)
		collision.keyText += std::string(" \"surfaceprop\" \"") + m_physics->GetPropName(surface) + "\"";
	collision.keyText += " }\n";
	for (const CHostEngineTrace::WorldBox* box : fluids)
	{
		// Taken before the push, so it is the place the new piece will get: the first fluid is 1,
		// the next 2. A top at z = 64 is written as the plane "0 0 1 64.000000".
		int index = static_cast<int>(collision.solids.size());
		collision.solids.push_back(m_physics->BBoxToCollide(box->mins, box->maxs));
		// The water's surface is the box's top.
		collision.keyText += "fluid { \"index\" \"" + Number(index) + "\" \"surfaceprop\" \"water\" \"contents\" \"" +
							 Number(box->contents) + "\" \"surfaceplane\" \"0 0 1 " + std::to_string(box->maxs.z) + "\" }\n";
	}
	for (PhysicsShape* piece : collision.solids)
	{
		// One failed piece gives up the whole collision, since the indices in the text would no
		// longer match the list.
		if (!piece)
		{
			ReleaseCollision(collision);
			return nullptr;
		}
	}
	// The record is filled last: it holds bare pointers into the list and the text, and adding to
	// either could move their storage.
	collision.record.solidCount = static_cast<unsigned short>(collision.solids.size());
	collision.record.solids = collision.solids.data();
	collision.record.pKeyValues = collision.keyText.c_str();
	return &collision;
}

// Unlike the brush models, a studio model does not depend on the world's boxes, so it is built
// once per name and not rebuilt when the map changes.
CHostModelInfo::Collision* CHostModelInfo::BuildStudioCollision(int modelIndex, const std::string& name)
{
	auto found = m_collisions.find(name);
	if (found != m_collisions.end())
		return found->second.solids.empty() ? nullptr : &found->second;
	// The entry is made before the checks, so a model without boxes is found empty next time and
	// answers null at once.
	Collision& collision = m_collisions[name];
	const DescribedExtras* extras = m_physics ? Extras(GetModel(modelIndex)) : nullptr;
	if (!extras || extras->boxes.empty())
		return nullptr;
	int pieces = 0;
	// Each box carries the number of its piece, and the highest number sets the count. Boxes
	// numbered 0 and 2 make three pieces with piece 1 empty; if no shape comes back for it, the
	// model gets no collision at all.
	for (const auto& box : extras->boxes)
		pieces = std::max(pieces, box.first + 1);
	std::vector<std::vector<PhysicsShape::Box>> byPiece(static_cast<size_t>(pieces));
	for (const auto& box : extras->boxes)
		byPiece[static_cast<size_t>(box.first)].push_back(box.second);
	for (size_t i = 0; i < byPiece.size(); ++i)
	{
		PhysicsShape* piece = m_physics->BoxesToCollide(byPiece[i]);
		if (!piece)
		{
			Warning("%s: collision piece %d has no boxes; the model has no collision\n", name.c_str(),
					static_cast<int>(i));
			ReleaseCollision(collision);
			return nullptr;
		}
		collision.solids.push_back(piece);
	}
	// A description that lists no solids gets one per piece, with the model's mass and surface.
	bool hasSolid = false;
	// This pass only looks for a "solid" block. The parser comes from the physics and has to be
	// handed back to it.
	IPhysicsKeyParser* parser = m_physics->VPhysicsKeyParserCreate(extras->collisionKeys.c_str());
	for (; !parser->Finished() && !hasSolid; parser->SkipBlock())
		hasSolid = std::string(parser->GetCurrentBlockName()) == "solid";
	m_physics->VPhysicsKeyParserDestroy(parser);
	if (!hasSolid)
	{
		for (int i = 0; i < pieces; ++i)
		{
			collision.keyText += "solid { \"index\" \"" + Number(i) + "\" \"surfaceprop\" \"" + extras->surfaceProp + "\"";
			// The mass is shared evenly: 30 over three pieces writes 10.000000 for each. Without a
			// positive mass the key is left out.
			if (extras->mass > 0.0f)
				collision.keyText += " \"mass\" \"" + std::to_string(extras->mass / static_cast<float>(pieces)) + "\"";
			collision.keyText += " }\n";
		}
	}
	collision.keyText += extras->collisionKeys;
	collision.record.solidCount = static_cast<unsigned short>(collision.solids.size());
	collision.record.solids = collision.solids.data();
	collision.record.pKeyValues = collision.keyText.c_str();
	return &collision;
}

// Type 1 is the world or a brush model and type 3 a studio model; other types have no collision.
// The record stays owned here, and a brush model's is refilled when it is asked for after the
// world has changed.
PhysModelCollide_t* CHostModelInfo::GetVCollide(int modelIndex)
{
	const model_t* model = GetModel(modelIndex);
	int type = model ? GetModelType(model) : 0;
	Collision* collision = nullptr;
	if (type == 1)
		collision = BuildBrushCollision(modelIndex, GetModelName(model));
	else if (type == 3)
		collision = BuildStudioCollision(modelIndex, GetModelName(model));
	return collision ? &collision->record : nullptr;
}

const char* CHostModelInfo::GetModelKeyValueText(const model_t* model)
{
	const DescribedExtras* extras = Extras(model);
	return extras ? extras->modelKeys.c_str() : "";
}

// Gives the joined bounds and contents of one brush model, or null if it has no boxes. The pointer
// leads into a list that is rebuilt with the world, so it must not be kept.
const CHostModelInfo::BrushSummary* CHostModelInfo::BrushModelSummary(int number) const
{
	if (!m_trace || number <= 0)
		return nullptr;
	// Bounds are asked for every entity every frame: summed once per world, not per call.
	if (m_brushSummaryTrace != m_trace || m_brushSummaryGeneration != m_trace->Generation())
	{
		m_brushSummaries.clear();
		for (const CHostEngineTrace::BrushBox& brush : m_trace->BrushBoxes())
		{
			if (brush.model <= 0)
				continue;
			// The list is indexed by model number, so numbers that are skipped leave entries with
			// a box count of zero, which the end of the method turns into null.
			if (static_cast<size_t>(brush.model) >= m_brushSummaries.size())
				m_brushSummaries.resize(static_cast<size_t>(brush.model) + 1);
			BrushSummary& summary = m_brushSummaries[static_cast<size_t>(brush.model)];
			for (int k = 0; k < 3; ++k)
			{
				// The first box sets the bounds outright. Compared with a start of 0 instead, a
				// box from 100 to 200 would give a minimum of 0.
				summary.mins[k] = !summary.boxes || brush.box.mins[k] < summary.mins[k] ? brush.box.mins[k]
																						: summary.mins[k];
				summary.maxs[k] = !summary.boxes || brush.box.maxs[k] > summary.maxs[k] ? brush.box.maxs[k]
																						: summary.maxs[k];
			}
			summary.contents |= brush.box.contents;
			// Counted only after the three axes are done, because the test above takes a count of
			// zero to mean the first box.
			++summary.boxes;
		}
		m_brushSummaryTrace = m_trace;
		m_brushSummaryGeneration = m_trace->Generation();
	}
	if (static_cast<size_t>(number) >= m_brushSummaries.size() || !m_brushSummaries[static_cast<size_t>(number)].boxes)
		return nullptr;
	return &m_brushSummaries[static_cast<size_t>(number)];
}

int CHostModelInfo::GetModelContents(int modelIndex)
{
	const model_t* model = GetModel(modelIndex);
	if (!model || GetModelType(model) != 1 || !m_trace)
		return 0;
	// The world is answered here, before the summaries, which leave out model numbers of zero and
	// below.
	if (IsWorldName(GetModelName(model)))
		return kSolidContents;
	const BrushSummary* summary = BrushModelSummary(BrushNumberOf(model));
	return summary ? summary->contents : 0;
}

void CHostModelInfo::GetModelBounds(const model_t* model, Vector& mins, Vector& maxs) const
{
	// Both are cleared first, so each path that finds no bounds leaves an empty box at the origin.
	mins.Init();
	maxs.Init();
	// Every drawn entity's bounds are asked for several times a frame: a studio model whose
	// header and extras are known answers from them at once.
	if (const HeaderLookup* known = KnownLookup(model); known && known->extrasFound)
	{
		if (known->extras && known->extras->hasBounds)
		{
			mins = known->extras->mins;
			maxs = known->extras->maxs;
		}
		return;
	}
	const int type = GetModelType(model);
	if (type == 3)
	{
		// Described models are loaded when first asked for; bounds come with them.
		const DescribedExtras* extras = const_cast<CHostModelInfo*>(this)->Extras(model);
		if (extras && extras->hasBounds)
		{
			mins = extras->mins;
			maxs = extras->maxs;
		}
		return;
	}
	if (type == 2)
	{
		// A sprite stands as a box as wide as it is on both flat axes.
		const HostSpriteDesc& sprite = SpriteDescription(model);
		// A sprite 32 wide and 64 high reaches from (-16, -16, -32) to (16, 16, 32).
		maxs.Init(sprite.width * 0.5f, sprite.width * 0.5f, sprite.height * 0.5f);
		mins = -maxs;
		return;
	}
	if (const BrushSummary* summary = model ? BrushModelSummary(BrushNumberOf(model)) : nullptr)
	{
		mins = summary->mins;
		maxs = summary->maxs;
	}
}

// Lists each material once, in the order the boxes first name it, and skips boxes without one. The
// count and the lookup below both use this list, so their indices agree.
std::vector<std::string> CHostModelInfo::BrushMaterialNames(const model_t* model) const
{
	std::vector<std::string> names;
	const int number = model && m_trace && GetModelType(model) == 1 ? BrushNumberOf(model) : 0;
	if (!number)
		return names;
	for (const CHostEngineTrace::BrushBox& brush : m_trace->BrushBoxes())
		if (brush.model == number && !brush.material.empty() &&
			std::find(names.begin(), names.end(), brush.material) == names.end())
			names.push_back(brush.material);
	return names;
}

int CHostModelInfo::GetModelMaterialCount(const model_t* model) const
{
	return static_cast<int>(BrushMaterialNames(model).size());
}

// Fills all count places of the caller's array. With two names and a count of 4, the last two
// become null; with a count of 1, the second name is left out.
void CHostModelInfo::GetModelMaterials(const model_t* model, int count, IMaterial** materials)
{
	const std::vector<std::string> names = BrushMaterialNames(model);
	for (int i = 0; i < count; ++i)
		materials[i] = m_materials && i < static_cast<int>(names.size())
						   ? m_materials->LookupMaterial(names[i].c_str(), TEXTURE_GROUP_OTHER)
						   : nullptr;
}
