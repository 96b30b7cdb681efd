#include "client/effects/glow_overlay.h"

#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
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

ConVar cl_sun_decay_rate("cl_sun_decay_rate", "0.05", 0x4000);
ConVar cl_ShowSunVectors("cl_ShowSunVectors", "0", 0);

namespace
{
constexpr float kSkyTraceLength = 56755.84f;
constexpr int kSurfaceSky = 0x4;

// The listed overlays by index; a removed one leaves a null slot for the next. The list outlives
// every entity that embeds an overlay, even those released while the library unloads.
std::vector<CGlowOverlay*>& List()
{
	static std::vector<CGlowOverlay*>* list = new std::vector<CGlowOverlay*>;
	return *list;
}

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
	void LevelShutdownPostEntity() override { CGlowOverlay::DeleteAllListed(); }
};
CGlowOverlaySystem g_GlowOverlaySystem;

CLIENTEFFECT_GROUP(PrecacheEffectGlow, "sun/overlay", "sprites/light_glow02_add_noz")
} // namespace

CGlowOverlay::~CGlowOverlay()
{
	if (m_ListIndex != 0xFFFF && m_ListIndex < List().size())
		List()[m_ListIndex] = nullptr;
}

void CGlowOverlay::Activate()
{
	m_bActivated = true;
	if (m_ListIndex != 0xFFFF)
		return;
	std::vector<CGlowOverlay*>& list = List();
	for (size_t i = 0; i < list.size(); ++i)
		if (!list[i])
		{
			list[i] = this;
			m_ListIndex = static_cast<uint16_t>(i);
			return;
		}
	list.push_back(this);
	m_ListIndex = static_cast<uint16_t>(list.size() - 1);
}

int CGlowOverlay::ListedCount()
{
	int count = 0;
	for (CGlowOverlay* overlay : List())
		count += overlay ? 1 : 0;
	return count;
}

void CGlowOverlay::DeleteAllListed()
{
	std::vector<CGlowOverlay*>& list = List();
	for (size_t i = 0; i < list.size(); ++i)
		if (CGlowOverlay* overlay = list[i])
			delete overlay;
	list.clear();
}

void CGlowOverlay::DrawOverlays()
{
	QV_PROFILE_BUDGET("CGlowOverlay::DrawOverlays()", "Unaccounted");
	std::vector<CGlowOverlay*>& list = List();
	for (size_t i = 0; i < list.size(); ++i)
	{
		CGlowOverlay* overlay = list[i];
		if (!overlay || !overlay->m_bActivated)
			continue;
		if (overlay->ShouldDraw())
			overlay->Draw();
		else
			delete overlay;
	}
}

void CGlowOverlay::UpdateSkyOverlays(float farDistance)
{
	for (CGlowOverlay* overlay : List())
		if (overlay && overlay->m_bActivated && overlay->m_bDirectional && overlay->m_bInSky)
			overlay->UpdateSkyGlowObstruction(farDistance);
}

void CGlowOverlay::CalcSpriteColorAndSize(float dot, CGlowSprite* sprite, float* width, float* height, Vector* color)
{
	const float c40 = std::cos(40.0f * 3.14159265358979f / 180.0f);
	*width = RemapClamped(dot, c40, 1.0f, sprite->m_flHorzSize * 150.0f, sprite->m_flHorzSize * 70.0f);
	*height = RemapClamped(dot, c40, 1.0f, sprite->m_flVertSize * 150.0f, sprite->m_flVertSize * 70.0f);
	const float brightness = RemapClamped(dot, c40, 1.0f, 0.0f, 1.0f) * m_flGlowObstructionScale;
	*color = sprite->m_vColor * brightness;
}

void CGlowOverlay::CalcBasis(const Vector& direction, float width, float height, Vector& centre, Vector& up,
							 Vector& right)
{
	centre = CurrentViewOrigin() + direction * 100.0f;
	right = GlowOverlayNormalized(CrossProduct(direction, Vector(0.0f, 0.0f, 1.0f)));
	up = GlowOverlayNormalized(CrossProduct(right, direction));
	right *= width;
	up *= height;
}

void CGlowOverlay::UpdateGlowObstruction(const Vector& direction)
{
	PixelVisQueryParams params;
	if (PixelVis_IsAvailable())
	{
		if (m_bInSky)
		{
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
		seen = PixelVis_FractionVisible(params, &m_queryHandle) >= 1.0f;
	}
	const float rate = cl_sun_decay_rate.GetFloat();
	const float step = rate > 0.0f ? ClientFrameTime() / rate : 1.0f;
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
	UpdateGlowObstruction(direction);
	if (m_flGlowObstructionScale == 0.0f)
		return;
	for (int i = 0; i < m_nSprites && i < 4; ++i)
	{
		CGlowSprite& sprite = m_Sprites[i];
		float width = 0.0f, height = 0.0f;
		Vector color;
		CalcSpriteColorAndSize(dot, &sprite, &width, &height, &color);
		if (color.LengthSqr() < 0.00001f)
			continue;
		Vector centre, up, right;
		CalcBasis(direction, width, height, centre, up, right);
		if (CullSphereToCurrentView(centre, (up + right).Length()))
			continue;
		if (!sprite.m_pMaterial)
			sprite.m_pMaterial =
				materials->FindMaterial("sprites/light_glow02_add_noz", TEXTURE_GROUP_CLIENT_EFFECTS, true);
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
		if (mat_wireframe.GetInt())
		{
			IMaterial* wire = materials->FindMaterial("debug/debugwireframevertexcolor", TEXTURE_GROUP_OTHER);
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
