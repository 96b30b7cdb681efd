/*
 * Draws sprite quads for the glow overlays on one process-wide linked list. Activating an overlay
 * lists it and destroying it takes it off. Each draw turns the light's direction from the eye into
 * a measured visibility, then into the size, colour and corners of each sprite, which a mesh
 * builder sends out as a quad. Active sky directions are measured first by UpdateSkyOverlays,
 * because the scene's draw multiplies that result in when pixel visibility is available. The list
 * walks that may delete an overlay read the next slot beforehand, as the destructor rewires the
 * links.
 */
#include "client/effects/glow_overlay.h"

#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/mempool/libraryowned.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "shared/entry/gamesystem.h"

extern ConVar r_drawsprites;
extern ConVar mat_wireframe;
extern ConVar building_cubemaps;

// Used by the trace-based fade in UpdateGlowObstruction: the time a full fade takes, with 0 for an
// instant one.
ConVar cl_sun_decay_rate("cl_sun_decay_rate", "0.05", 0x4000);
ConVar cl_ShowSunVectors("cl_ShowSunVectors", "0", 0);

namespace
{
constexpr float kSkyTraceLength = 56755.84f;
constexpr int kSurfaceSky = 0x4;

// The listed overlays, in the order they were first activated, each at a 16-bit slot that a
// removed one frees for the next. The list outlives every entity that embeds an overlay, even
// those released while the library unloads.
class CGlowOverlayList
{
public:
	// Both the end-of-chain mark and the limit on slots: the usable ones run from 0 to 0xFFFE.
	static constexpr uint16_t kInvalid = 0xFFFF;
	// The overlay's slot at the tail; kInvalid when every slot is taken.
	uint16_t AddToTail(CGlowOverlay* overlay)
	{
		// Freed slots are reused last freed first, before the vector grows: after slots 0 and then
		// 2 are removed, the next add takes 2 and the one after it 0.
		uint16_t slot = m_free;
		if (slot != kInvalid)
			m_free = m_nodes[slot].next;
		else
		{
			if (m_nodes.size() >= kInvalid)
				return kInvalid;
			slot = static_cast<uint16_t>(m_nodes.size());
			m_nodes.emplace_back();
		}
		// Taken after emplace_back, which may move the nodes and would leave an earlier reference
		// dangling.
		Node& node = m_nodes[slot];
		node.overlay = overlay;
		node.prev = m_tail;
		node.next = kInvalid;
		if (m_tail != kInvalid)
			m_nodes[m_tail].next = slot;
		else
			m_head = slot;
		m_tail = slot;
		return slot;
	}
	// Only the slot's own overlay leaves it (a slot from before a purge may be another's now).
	void Remove(uint16_t slot, const CGlowOverlay* overlay)
	{
		if (slot >= m_nodes.size() || m_nodes[slot].overlay != overlay)
			return;
		Node& node = m_nodes[slot];
		if (node.prev != kInvalid)
			m_nodes[node.prev].next = node.next;
		else
			m_head = node.next;
		if (node.next != kInvalid)
			m_nodes[node.next].prev = node.prev;
		else
			m_tail = node.prev;
		// With the overlay cleared, a second Remove of the same slot fails the test at the top and
		// leaves the free chain intact.
		node.overlay = nullptr;
		node.prev = kInvalid;
		// From here next links the free chain, not the draw order, so a walk that reads it after a
		// removal would wander into free slots.
		node.next = m_free;
		m_free = slot;
	}
	uint16_t Head() const { return m_head; }
	uint16_t Next(uint16_t slot) const { return m_nodes[slot].next; }
	CGlowOverlay* At(uint16_t slot) const { return m_nodes[slot].overlay; }
	// Forgets the nodes without deleting the overlays they point to; their owner must have dealt
	// with those already.
	void Purge()
	{
		m_nodes.clear();
		m_head = m_tail = m_free = kInvalid;
	}

private:
	struct Node
	{
		CGlowOverlay* overlay = nullptr;
		uint16_t prev = kInvalid;
		uint16_t next = kInvalid;
	};
	std::vector<Node> m_nodes;
	uint16_t m_head = kInvalid, m_tail = kInvalid, m_free = kInvalid;
};

// Built at the first call, so an overlay activated during static initialisation finds a list
// whatever the order of the files.
CGlowOverlayList& List()
{
	static CGlowOverlayList* list = LibraryOwned(new CGlowOverlayList);
	return *list;
}

// Linear from a..b onto c..d, held at the ends outside that range. The target may run downwards:
// halfway between 150 and 70 is 110. a and b must differ, as their difference is the divisor.
float RemapClamped(float value, float a, float b, float c, float d)
{
	float t = (value - a) / (b - a);
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	return c + (d - c) * t;
}

Vector GlowOverlayNormalized(Vector v)
{
	NormalizeVector(v);
	return v;
}

// Whether a line from the eye towards the sky reaches it: hidden when it stops short on anything
// but the sky.
bool SkyTraceHitSky(const Vector& direction, bool* stoppedShort)
{
	*stoppedShort = false;
	// Without a trace service both answers are false, which UpdateGlowObstruction reads as a line
	// that ran free, so the light is seen.
	if (!enginetrace)
		return false;
	Ray ray;
	ray.Init(CurrentViewOrigin(), CurrentViewOrigin() + direction * kSkyTraceLength);
	CTraceFilterSimple filter(nullptr, 0);
	TraceResult trace;
	enginetrace->TraceRay(ray, 0x1, &filter, &trace);
	*stoppedShort = trace.fraction < 1.0f;
	return trace.fraction < 1.0f && (trace.surface.flags & kSurfaceSky) != 0;
}

class CGlowOverlaySystem final : public CAutoGameSystem
{
public:
	// Whatever is still listed goes to delete, so an overlay embedded in another object must have
	// been destroyed before this runs.
	void LevelShutdownPostEntity() override { CGlowOverlay::DeleteAllListed(); }
};
CGlowOverlaySystem g_GlowOverlaySystem;

CLIENTEFFECT_GROUP(PrecacheEffectGlow, "sun/overlay", "sprites/light_glow02_add_noz")
} // namespace

CGlowOverlay::~CGlowOverlay()
{
	if (m_ListIndex != 0xFFFF)
		List().Remove(m_ListIndex, this);
}

// Deactivate clears the flag but keeps the slot, so an overlay switched back on keeps its place in
// the drawing order. If the list was full the index stays 0xFFFF and a later call tries again.
void CGlowOverlay::Activate()
{
	m_bActivated = true;
	if (m_ListIndex == 0xFFFF)
		m_ListIndex = List().AddToTail(this);
}

int CGlowOverlay::ListedCount()
{
	int count = 0;
	const CGlowOverlayList& list = List();
	for (uint16_t i = list.Head(); i != CGlowOverlayList::kInvalid; i = list.Next(i))
		++count;
	return count;
}

void CGlowOverlay::DeleteAllListed()
{
	CGlowOverlayList& list = List();
	for (uint16_t i = list.Head(); i != CGlowOverlayList::kInvalid;)
	{
		// The delete frees slot i through the destructor. It must not also delete the overlay in
		// the next slot, which is already held here.
		const uint16_t next = list.Next(i);
		delete list.At(i);
		i = next;
	}
	// The destructors have emptied the chain by now; this drops the freed slots as well, so
	// numbering starts again at 0.
	list.Purge();
}

void CGlowOverlay::DrawOverlays()
{
	QV_PROFILE_BUDGET("CGlowOverlay::DrawOverlays()", "Unaccounted");
	CGlowOverlayList& list = List();
	for (uint16_t i = list.Head(); i != CGlowOverlayList::kInvalid;)
	{
		const uint16_t next = list.Next(i);
		CGlowOverlay* overlay = list.At(i);
		// An inactive overlay is passed over without asking ShouldDraw, so it neither ages nor
		// gets deleted while switched off.
		if (overlay->m_bActivated)
		{
			if (overlay->ShouldDraw())
				overlay->Draw();
			else
				delete overlay;
		}
		i = next;
	}
}

namespace
{
class CFirstLeafAt final : public ISpatialLeafEnumerator
{
public:
	bool EnumerateLeaf(int leaf, intptr_t) override
	{
		found = leaf;
		// False ends the enumeration, so the first leaf reported is the one kept.
		return false;
	}
	int found = -1;
};

// The area of the leaf that holds the point, -1 when none does.
int AreaOfPoint(const Vector& point)
{
	ISpatialQuery* tree = engine ? engine->GetBSPTreeQuery() : nullptr;
	if (!tree)
		return -1;
	CFirstLeafAt first;
	// Both corners are the point itself, which makes the box query a point query.
	tree->EnumerateLeavesInBox(point, point, &first, 0);
	return first.found < 0 ? -1 : engine->GetLeavesArea(&first.found, 1);
}
} // namespace

void CGlowOverlay::DrawSkyboxOverlays(int skyArea)
{
	CGlowOverlayList& list = List();
	for (uint16_t i = list.Head(); i != CGlowOverlayList::kInvalid; i = list.Next(i))
	{
		CGlowOverlay* overlay = list.At(i);
		// Only the scene's own drawing asks ShouldDraw, once a frame: a fading overlay ages there.
		if (overlay->m_bActivated && !overlay->m_bDirectional && AreaOfPoint(overlay->m_vPos) == skyArea)
			overlay->Draw();
	}
}

void CGlowOverlay::UpdateSkyOverlays(float farDistance)
{
	const CGlowOverlayList& list = List();
	for (uint16_t i = list.Head(); i != CGlowOverlayList::kInvalid; i = list.Next(i))
	{
		CGlowOverlay* overlay = list.At(i);
		if (overlay->m_bActivated && overlay->m_bDirectional && overlay->m_bInSky)
			overlay->UpdateSkyGlowObstruction(farDistance);
	}
}

// Worked out at the first call and kept. The cosine is about 0.766, so the whole fade lies between
// that dot and 1.
float CGlowOverlay::VisibilityThreshold()
{
	// The edge of the fade: a sprite 40 degrees or more off the view shows nothing.
	static const float threshold = std::cos(40.0f * 3.14159265358979f / 180.0f);
	return threshold;
}

// Towards the centre of the view a sprite shrinks and brightens. Halfway through the fade, at a
// dot near 0.883, a sprite of size 1 gets a width of 110 and half its brightness. The obstruction
// scale is multiplied in here, so it must be up to date before the call.
void CGlowOverlay::CalcSpriteColorAndSize(float dot, CGlowSprite* sprite, float* width, float* height, Vector* color)
{
	const float c40 = VisibilityThreshold();
	*width = RemapClamped(dot, c40, 1.0f, sprite->m_flHorzSize * 150.0f, sprite->m_flHorzSize * 70.0f);
	*height = RemapClamped(dot, c40, 1.0f, sprite->m_flVertSize * 150.0f, sprite->m_flVertSize * 70.0f);
	const float brightness = RemapClamped(dot, c40, 1.0f, 0.0f, 1.0f) * m_flGlowObstructionScale;
	*color = sprite->m_vColor * brightness;
}

void CGlowOverlay::CalcBasis(const Vector& direction, float width, float height, Vector& centre, Vector& up,
							 Vector& right)
{
	// The quad stands 100 units from the eye however far the light is, so its size on screen does
	// not depend on the light's distance.
	centre = CurrentViewOrigin() + direction * 100.0f;
	right = GlowOverlayNormalized(CrossProduct(direction, Vector(0.0f, 0.0f, 1.0f)));
	up = GlowOverlayNormalized(CrossProduct(right, direction));
	// These are half extents, since the corners lie at centre plus and minus each. Looking along
	// (1, 0, 0), right is (0, -1, 0) and up is (0, 0, 1) before scaling.
	right *= width;
	up *= height;
}

// With pixel visibility the measured fraction is used directly. Otherwise the light is judged seen
// or hidden, and the scale moves towards 1 or 0 by one step per call.
void CGlowOverlay::UpdateGlowObstruction(const Vector& direction)
{
	PixelVisQueryParams params;
	if (PixelVis_IsAvailable())
	{
		if (m_bInSky)
		{
			// Just inside the far plane, so that the proxy is not cut away by it. The product with
			// the sky scale hides the light when either measurement finds it covered.
			params.Init(CurrentViewOrigin() + m_vDirection * (CurrentViewFarZ() * 0.999f), m_flProxyRadius, true);
			m_flGlowObstructionScale = PixelVis_FractionVisible(params, &m_queryHandle) * m_flSkyObstructionScale;
		}
		else
		{
			params.Init(m_vPos, m_flProxyRadius, false);
			m_flGlowObstructionScale = PixelVis_FractionVisible(params, &m_queryHandle);
		}
		return;
	}
	bool seen;
	if (m_bInSky)
	{
		bool stoppedShort;
		const bool sky = SkyTraceHitSky(direction, &stoppedShort);
		seen = !stoppedShort || sky;
	}
	else
	{
		params.Init(m_vPos, m_flProxyRadius, false);
		// Taken as yes or no here: a partly covered light counts as hidden and fades out.
		seen = PixelVis_FractionVisible(params, &m_queryHandle) >= 1.0f;
	}
	const float rate = cl_sun_decay_rate.GetFloat();
	// A frame time of 0.01 at the rate 0.05 steps by 0.2, a full fade in five frames. Rate 0 steps
	// the whole way at once instead of dividing by zero.
	const float step = rate != 0.0f ? ClientFrameTime() / rate : 1.0f;
	// While cubemaps are built the scale jumps to its end value, so a captured image does not hold
	// a half-finished fade.
	if (seen)
		m_flGlowObstructionScale =
			building_cubemaps.GetInt() ? 1.0f : std::fmin(1.0f, m_flGlowObstructionScale + step);
	else
		m_flGlowObstructionScale =
			building_cubemaps.GetInt() ? 0.0f : std::fmax(0.0f, m_flGlowObstructionScale - step);
}

void CGlowOverlay::UpdateSkyGlowObstruction(float farDistance)
{
	bool stoppedShort;
	const bool sky = SkyTraceHitSky(m_vDirection, &stoppedShort);
	if (PixelVis_IsAvailable())
	{
		PixelVisQueryParams params;
		// Uses the far distance handed in, not the current view's, to place the proxy just inside
		// that limit.
		params.Init(CurrentViewOrigin() + m_vDirection * (farDistance * 0.999f), m_flProxyRadius, true);
		m_flSkyObstructionScale = PixelVis_FractionVisible(params, &m_queryHandle);
		return;
	}
	m_flSkyObstructionScale = sky ? 1.0f : 0.0f;
}

void CGlowOverlay::Draw()
{
	if (!r_drawsprites.GetInt() || !materials)
		return;
	Vector direction = m_bDirectional ? m_vDirection : m_vPos - CurrentViewOrigin();
	NormalizeVector(direction);
	const float dot = DotProduct(direction, CurrentViewForward());
	// Runs before the colours are worked out, and also when the light is off to the side, so the
	// fade keeps pace while no sprite shows.
	UpdateGlowObstruction(direction);
	if (m_flGlowObstructionScale == 0.0f)
		return;
	for (int i = 0; i < m_nSprites && i < 4; ++i)
	{
		CGlowSprite& sprite = m_Sprites[i];
		float width = 0.0f, height = 0.0f;
		Vector color;
		CalcSpriteColorAndSize(dot, &sprite, &width, &height, &color);
		// By the base sizing, a light 40 degrees or more off the view has brightness 0 and is
		// dropped here, before any mesh is locked.
		if (color.LengthSqr() < 0.00001f)
			continue;
		Vector centre, up, right;
		CalcBasis(direction, width, height, centre, up, right);
		// Up and right are perpendicular, so the length of their sum is the half diagonal: half
		// extents of 30 and 40 give a radius of 50.
		if (CullSphereToCurrentView(centre, (up + right).Length()))
			continue;
		// Looked up at the first draw and kept in the sprite; a material the owner has set is left
		// alone.
		if (!sprite.m_pMaterial)
			sprite.m_pMaterial =
				materials->LookupMaterial("sprites/light_glow02_add_noz", TEXTURE_GROUP_CLIENT_EFFECTS, true);
		// In order around the edge, as the quad's two triangles need, and matching the texture
		// coordinates below index by index.
		const Vector corners[4] = {centre - right + up, centre + right + up, centre + right - up,
								   centre - right - up};
		const float texCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
		CMeshBuilder mesh;
		mesh.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, sprite.m_pMaterial), MATERIAL_QUADS, 1);
		for (int c = 0; c < 4; ++c)
		{
			mesh.Color4f(color.x, color.y, color.z, 1.0f);
			mesh.TexCoord2f(0, texCoords[c][0], texCoords[c][1]);
			mesh.Position3fv(&corners[c].x);
			mesh.AdvanceVertex();
		}
		mesh.End(false, true);
		// The same corners go out a second time in red, over the sprite just drawn.
		if (mat_wireframe.GetInt())
		{
			IMaterial* wire = materials->LookupMaterial("debug/debugwireframevertexcolor", TEXTURE_GROUP_OTHER);
			materials->Bind(wire, nullptr);
			CMeshBuilder outline;
			outline.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, wire), MATERIAL_QUADS, 1);
			for (int c = 0; c < 4; ++c)
			{
				outline.Color4f(1.0f, 0.0f, 0.0f, 1.0f);
				outline.Position3fv(&corners[c].x);
				outline.AdvanceVertex();
			}
			outline.End(false, true);
		}
	}
}
