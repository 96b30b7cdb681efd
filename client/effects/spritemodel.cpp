/*
 * Fills a sprite record from its material and draws its frames as flat quads in screen pixels.
 * LoadMaterial stores the size, frame count and extents that the drawing methods later read. A
 * draw first cuts the quad to the requested part, then clips it to the scissor, and only then sets
 * the frame and builds the mesh. The scissor is one rectangle shared by all sprites and stays in
 * force until it is disabled.
 */
#include "client/effects/spritemodel.h"

#include <algorithm>
#include <string>

#include "client/effects/meshbuilder.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"

namespace
{
constexpr int kSpriteModel = 2;

IMaterialVar* Var(IMaterial* material, const char* name)
{
	if (!material)
		return nullptr;
	bool found = false;
	IMaterialVar* var = material->FindMaterialVariable(name, &found, false);
	return found ? var : nullptr;
}

struct Scissor
{
	bool on = false;
	int x = 0, y = 0, w = 0, h = 0;
} g_scissor;
} // namespace

bool CClientSpriteModel::LoadMaterial(const char* name)
{
	// Cleared before any check, so a failed load leaves no material and later draws return early.
	m_material = nullptr;
	if (!materials || !name || !name[0])
		return false;
	std::string materialName = name;
	// A dot counts as an extension only after the last slash: "sprites/glow.vmt" becomes
	// "sprites/glow", while "v1.2/glow" stays whole.
	const size_t dot = materialName.find_last_of('.');
	const size_t slash = materialName.find_last_of("/\\");
	if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
		materialName.resize(dot);
	IMaterial* material = materials->LookupMaterial(materialName.c_str(), TEXTURE_GROUP_CLIENT_EFFECTS, true);
	if (!material || material->IsMissingMaterial())
		return false;
	m_material = material;
	m_width = material->GetMappingWidth();
	m_height = material->GetMappingHeight();
	m_numFrames = material->GetNumAnimationFrames();
	float ox = 0.5f, oy = 0.5f;
	m_originCode = 0;
	if (IMaterialVar* origin = Var(material, "$spriteorigin"))
	{
		m_originCode = origin->GetInt();
		// Without a vector the origin stays at the centre, 0.5 by 0.5, whatever the integer code
		// says.
		if (origin->GetType() == MATERIAL_VAR_TYPE_VECTOR)
		{
			float values[4] = {0.5f, 0.5f, 0.0f, 0.0f};
			origin->GetVector(values, 2);
			ox = values[0];
			oy = values[1];
		}
	}
	const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
	// For a 64 x 32 sprite with a centred origin this gives up 16, down -16, left -32 and right
	// 32; up minus down is always the height.
	m_up = oy * h;
	m_down = oy * h - h;
	m_left = -ox * w;
	m_right = w - ox * w;
	return true;
}

void CClientSpriteModel::ReleaseMaterial() { m_material = nullptr; }

void CClientSpriteModel::SetMaterialFrame(float frame)
{
	if (IMaterialVar* var = Var(m_material, "$frame"))
		var->SetFloat(frame);
}

void CClientSpriteModel::SetMaterialRenderMode(int mode)
{
	// The state is rebuilt only when the mode changes, so setting the same mode each frame costs a
	// lookup.
	if (IMaterialVar* var = Var(m_material, "$spriteRenderMode"))
		if (var->GetInt() != mode)
		{
			var->SetInt(mode);
			m_material->RebuildStateSnapshots();
		}
}

int CClientSpriteModel::ReadOrientation() const
{
	IMaterialVar* var = Var(m_material, "$spriteorientation");
	return var ? var->GetInt() : 0;
}

void CClientSpriteModel::SetAdditiveBlend(bool additive) { SetMaterialRenderMode(additive ? 5 : 2); }

void CClientSpriteModel::SetTint(float r, float g, float b)
{
	// The fraction is dropped, so GetTint returns 127 after a tint of 127.9.
	m_colour[0] = static_cast<int32_t>(r);
	m_colour[1] = static_cast<int32_t>(g);
	m_colour[2] = static_cast<int32_t>(b);
}

void CClientSpriteModel::GetTint(float* rgb) const
{
	for (int i = 0; i < 3; ++i)
		rgb[i] = static_cast<float>(m_colour[i]);
}

void CClientSpriteModel::DrawFrame2D(int frame, int x, int y, const SpriteRect* sub) const
{
	DrawFrame2DSized2D(frame, x, y, m_width, m_height, sub);
}

void CClientSpriteModel::DrawFrame2DSized2D(int frame, int x, int y, int w, int h, const SpriteRect* sub) const
{
	if (!m_material || !materials)
		return;
	float s0 = 0.0f, t0 = 0.0f, s1 = 1.0f, t1 = 1.0f;
	// An empty or inverted part is ignored and the whole frame is drawn; a proper part that misses
	// the frame draws nothing.
	if (sub && sub->left < sub->right && sub->top < sub->bottom)
	{
		SpriteRect frameRect;
		frameRect.right = w;
		frameRect.bottom = h;
		SpriteRect part;
		if (!IntersectRects(*sub, frameRect, part))
			return;
		// With a part given, w and h limit it instead of scaling it: the quad takes the size of
		// the cut part.
		w = part.right - part.left;
		h = part.bottom - part.top;
		SubRectTexCoords(part, m_width, m_height, s0, t0, s1, t1);
	}
	float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
	float x1 = x0 + static_cast<float>(w), y1 = y0 + static_cast<float>(h);
	if (g_scissor.on && !ClipQuadToScissor(x0, y0, x1, y1, s0, t0, s1, t1))
		return;
	if (IMaterialVar* var = Var(m_material, "$frame"))
		var->SetFloat(static_cast<float>(frame));
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, m_material);
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	const float corners[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
	for (const auto& c : corners)
	{
		builder.Color4ub(static_cast<unsigned char>(m_colour[0]), static_cast<unsigned char>(m_colour[1]),
						 static_cast<unsigned char>(m_colour[2]), 255);
		builder.TexCoord2f(0, c[2], c[3]);
		builder.Position3f(c[0], c[1], 0.0f);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}

CClientSpriteModel* SpriteRecordOf(const model_t* model)
{
	if (!model || !modelinfo || modelinfo->GetModelType(model) != kSpriteModel)
		return nullptr;
	return modelinfo->GetSpriteRecord(model);
}

void EnableSpriteScissor(int x, int y, int w, int h)
{
	const int wide = ScreenWidth(), tall = ScreenHeight();
	// The corner is clamped first because the size is limited to the room left: on a 640 wide
	// screen, x 600 and w 100 give a width of 40.
	g_scissor.x = std::clamp(x, 0, wide);
	g_scissor.y = std::clamp(y, 0, tall);
	g_scissor.w = std::clamp(w, 0, wide - g_scissor.x);
	g_scissor.h = std::clamp(h, 0, tall - g_scissor.y);
	g_scissor.on = true;
}

void DisableSpriteScissor() { g_scissor = Scissor(); }

bool RectHasArea(const SpriteRect& rect) { return rect.left < rect.right && rect.top < rect.bottom; }

bool IntersectRects(const SpriteRect& a, const SpriteRect& b, SpriteRect& out)
{
	out.left = std::max(a.left, b.left);
	out.top = std::max(a.top, b.top);
	out.right = std::min(a.right, b.right);
	out.bottom = std::min(a.bottom, b.bottom);
	return RectHasArea(out);
}

bool ClipQuadToScissor(float& x0, float& y0, float& x1, float& y1, float& s0, float& t0, float& s1, float& t1)
{
	const float left = static_cast<float>(g_scissor.x), top = static_cast<float>(g_scissor.y);
	const float right = left + static_cast<float>(g_scissor.w), bottom = top + static_cast<float>(g_scissor.h);
	// Quads that merely touch an edge count as outside. Empty quads leave here too, which keeps
	// the divisions below from dividing by zero.
	if (x1 <= x0 || y1 <= y0 || x0 >= right || x1 <= left || y0 >= bottom || y1 <= top)
		return false;
	// The slopes are taken before any edge moves. A quad from 0 to 100 with s from 0 to 1, cut at
	// left 25, gets s0 0.25.
	const float ds = (s1 - s0) / (x1 - x0), dt = (t1 - t0) / (y1 - y0);
	if (x0 < left)
	{
		s0 += (left - x0) * ds;
		x0 = left;
	}
	if (x1 > right)
	{
		s1 -= (x1 - right) * ds;
		x1 = right;
	}
	if (y0 < top)
	{
		t0 += (top - y0) * dt;
		y0 = top;
	}
	if (y1 > bottom)
	{
		t1 -= (y1 - bottom) * dt;
		y1 = bottom;
	}
	return true;
}

void SubRectTexCoords(const SpriteRect& sub, int width, int height, float& s0, float& t0, float& s1, float& t1)
{
	const float w = width > 0 ? static_cast<float>(width) : 1.0f;
	const float h = height > 0 ? static_cast<float>(height) : 1.0f;
	// Half a texel inward keeps filtering from blending in neighbours: texels 0 to 32 of 64 give
	// 0.5/64 to 31.5/64.
	s0 = (static_cast<float>(sub.left) + 0.5f) / w;
	s1 = (static_cast<float>(sub.right) - 0.5f) / w;
	t0 = (static_cast<float>(sub.top) + 0.5f) / h;
	t1 = (static_cast<float>(sub.bottom) - 0.5f) / h;
}
