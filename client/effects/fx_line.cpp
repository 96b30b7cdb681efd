/*
 * Draws short-lived lines, tracers, quads and boxes by writing their vertices into the material
 * system's dynamic mesh. The creators at the end make an effect and hand it to the effects list;
 * from then on each Draw both renders it and moves its age on, and IsActive reads that age. An
 * effect owns one reference to its material, taken by name here or handed over by the caller, and
 * gives it back once, in Destroy or in its destructor. Lines are widened across the direction of
 * sight, so the current view must be set before they are drawn. The two lines drawn at once keep
 * no state and leave the material's references alone.
 */
#include "client/effects/fx_line.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/material_system.h"

// Any value but 0 draws a tracer as a core with a wider, dimmer quad around it and keeps it from
// getting thinner than half a pixel. 0 draws a single quad of the plain width.
ConVar tracer_extra("tracer_extra", "1", 0);

namespace
{
// Each result that is not null carries one reference, which the holder has to return through
// ReleaseMaterial. Null comes back for a null name, without a material system, or when the lookup
// gives nothing.
IMaterial* FindEffectMaterial(const char* name)
{
	if (!materials || !name)
		return nullptr;
	IMaterial* material = materials->LookupMaterial(name, TEXTURE_GROUP_CLIENT_EFFECTS);
	if (material)
		material->AddReference();
	return material;
}

// Clears the caller's pointer as well, so a destructor that runs after Destroy does not release
// the same reference twice.
void ReleaseMaterial(IMaterial*& material)
{
	if (material)
		material->ReleaseReference();
	material = nullptr;
}

// Across the segment as the view sees it, unit length (zero when the view looks along it).
Vector SideOf(const Vector& a, const Vector& b)
{
	// At right angles to both the segment and the line of sight. With the view at the origin, a =
	// (100, 0, 0) and b = (100, 0, 10), the product is (0, 1000, 0) and the side (0, 1, 0). A zero
	// side gives a quad without width, which shows nothing.
	Vector side = CrossProduct(b - a, b - CurrentViewOrigin());
	NormalizeVector(side);
	return side;
}

struct Corner
{
	Vector position;
	float u, v;
};

// One quad: the four corners in order, each with the side as its normal and the colour.
void EmitQuad(CMeshBuilder& builder, const Corner (&corners)[4], const Vector& normal, unsigned char r,
			  unsigned char g, unsigned char b, unsigned char a)
{
	// The corners must go round the edge of the quad, not across it. The caller has already called
	// Begin with room for the quad.
	for (const Corner& c : corners)
	{
		builder.Position3f(c.position.x, c.position.y, c.position.z);
		builder.Normal3fv(&normal.x);
		builder.Color4ub(r, g, b, a);
		builder.TexCoord2f(0, c.u, c.v);
		// Closes the vertex: what was set since the last advance belongs to it.
		builder.AdvanceVertex();
	}
}

// The material is bound before the mesh is asked for. Callers must check for null, which is the
// answer when there is no material system.
IMesh* BindAndTakeMesh(IMaterial* material)
{
	if (!materials)
		return nullptr;
	materials->Bind(material);
	return materials->DynamicMeshFor(true);
}

// Clamps first, so a value out of range cannot wrap round in the cast, then truncates: 0.5 gives
// 127, and 1 or more gives 255.
unsigned char Byte(float unit) { return static_cast<unsigned char>(std::min(std::max(unit, 0.0f), 1.0f) * 255.0f); }
} // namespace

// --- the moving line --------------------------------------------------------------------------------

CFXLine::CFXLine(const char* name, const FXLineParams& data) : CClientSideEffect(name), m_FXData(data)
{
	// The line starts at age zero whatever the caller left in the data. The copied material
	// pointer brings the caller's reference with it.
	m_FXData.m_flLifetime = 0.0f;
}

CFXLine::~CFXLine() { ReleaseMaterial(m_FXData.m_pMaterial); }

void CFXLine::Destroy()
{
	// Released before the base class takes over; nothing of the line is touched afterwards.
	ReleaseMaterial(m_FXData.m_pMaterial);
	CClientSideEffect::Destroy();
}

void CFXLine::Update(double frameTime)
{
	const float dt = static_cast<float>(frameTime);
	m_FXData.m_vecStart += m_FXData.m_vecStartVelocity * dt;
	m_FXData.m_vecEnd += m_FXData.m_vecEndVelocity * dt;
	m_FXData.m_flLifetime += dt;
}

void CFXLine::Draw(double frameTime)
{
	// Ages the line before anything can return early, so it runs out even when there is no mesh to
	// draw into.
	Update(frameTime);
	const FXLineParams& d = m_FXData;
	// The share of the life used up. Without a die time it is 1, which gives the end values and
	// avoids a division by zero. The last draw can go past 1, and then the width overshoots while
	// alpha is clamped: at 1.05, a scale from 2 to 4 gives 4.1.
	const float f = d.m_flDieTime > 0.0f ? d.m_flLifetime / d.m_flDieTime : 1.0f;
	const float w = d.m_flStartScale + f * (d.m_flEndScale - d.m_flStartScale);
	const float alpha = std::min(std::max(d.m_flStartAlpha + f * (d.m_flEndAlpha - d.m_flStartAlpha), 0.0f), 1.0f);
	// Start minus end, the reverse of SideOf, so this side points the other way. Using SideOf here
	// would mirror the texture across the line.
	Vector side = CrossProduct(d.m_vecStart - d.m_vecEnd, d.m_vecEnd - CurrentViewOrigin());
	NormalizeVector(side);
	IMesh* mesh = BindAndTakeMesh(d.m_pMaterial);
	if (!mesh)
		return;
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	// The scale reaches out on both sides, so the line is 2 × w wide.
	const Corner corners[4] = {{d.m_vecStart - side * w, 1, 1},
							   {d.m_vecStart + side * w, 0, 1},
							   {d.m_vecEnd + side * w, 0, 0},
							   {d.m_vecEnd - side * w, 1, 0}};
	EmitQuad(builder, corners, side, 255, 255, 255, Byte(alpha));
	builder.End(false, true);
}

// --- the tracer --------------------------------------------------------------------------------------

CFXDiscreetLine::CFXDiscreetLine(const char* name, const Vector& start, const Vector& direction, float velocity,
								 float length, float clipLength, float width, float life, const char* material)
	: CClientSideEffect(name), m_pMaterial(FindEffectMaterial(material)), m_flLife(life), m_vecStart(start),
	  m_vecDirection(direction), m_flVelocity(velocity), m_flClipLength(clipLength), m_flWidth(width),
	  m_flLength(length)
{
}

CFXDiscreetLine::~CFXDiscreetLine() { ReleaseMaterial(m_pMaterial); }

void CFXDiscreetLine::Destroy()
{
	ReleaseMaterial(m_pMaterial);
	CClientSideEffect::Destroy();
}

void CFXDiscreetLine::Update(double frameTime)
{
	// The time that has passed places the streak, while the remaining life decides when it ends.
	// Neither looks at the other, so a tracer can reach its clip length and stay in the list until
	// its life is over.
	m_flTime += static_cast<float>(frameTime);
	m_flLife -= static_cast<float>(frameTime);
}

void CFXDiscreetLine::Draw(double frameTime)
{
	Update(frameTime);
	// The tail waits at the start until the head has run a full length. At velocity 1000 and
	// length 200, the head is at 100 and the tail at 0 after 0.1 s; after 0.5 s they are at 500
	// and 300.
	float head = std::max(m_flTime * m_flVelocity, 0.0f);
	float tail = std::max(head - m_flLength, 0.0f);
	if (head == 0.0f && tail == 0.0f)
		return;
	// A clip length of 0 means no limit. Otherwise both ends stop there: with 400 in the case
	// above, the head stays at 400 while the tail catches up, and the streak shrinks to nothing.
	if (m_flClipLength != 0.0f)
	{
		head = std::min(head, m_flClipLength);
		tail = std::min(tail, m_flClipLength);
	}
	// The part of the texture shown, so a partly emerged or clipped streak is cut off rather than
	// squeezed: 400 to 300 with length 200 gives 0.5. The 0.01 only keeps a zero length from
	// dividing by zero.
	const float extent = std::fabs(head - tail) / (m_flLength != 0.0f ? m_flLength : 0.01f);
	const Vector h = m_vecStart + m_vecDirection * head;
	const Vector t = m_vecStart + m_vecDirection * tail;
	const Vector side = SideOf(t, h);
	IMesh* mesh = BindAndTakeMesh(m_pMaterial);
	if (!mesh)
		return;
	CMeshBuilder builder;
	// Dims through the colour; alpha stays at 255. The width w goes to each side.
	auto quad = [&](float w, unsigned char grey)
	{
		const Corner corners[4] = {{t - side * w, 1, 0}, {t + side * w, 0, 0}, {h + side * w, 0, extent},
								   {h - side * w, 1, extent}};
		EmitQuad(builder, corners, side, grey, grey, grey, 255);
	};
	if (tracer_extra.GetInt() != 0)
	{
		// Never thinner than half a pixel: a tracer far off is widened to that and dimmed instead.
		// A tail behind the view plane projects below half a pixel too; one on the plane is wide.
		const float depth = DotProduct(t - CurrentViewOrigin(), CurrentViewForward());
		// At least half a pixel even if the screen width is 0, because the widening below divides
		// by it.
		const float halfScreen = static_cast<float>(std::max(ScreenWidth(), 1)) * 0.5f;
		const float pixels = depth != 0.0f ? m_flWidth / depth * halfScreen : 1.0f;
		float k = 1.0f;
		float w = m_flWidth;
		if (pixels < 0.5f)
		{
			// Width 1 at depth 4000 on a screen 1920 wide covers 0.24 pixels, so k is 0.296 and
			// the width becomes 0.5 × 4000 / 960, about 2.08. Below half a pixel, k stays between
			// 0.25 and 0.4.
			k = std::min(std::max((pixels - 0.25f) * 0.4f + 0.3f, 0.25f), 1.0f);
			w = 0.5f * depth / halfScreen;
		}
		// The count must match the two quads that follow: the core, then one twice as wide at
		// about a quarter of its brightness.
		builder.Begin(mesh, MATERIAL_QUADS, 2);
		quad(w, static_cast<unsigned char>(k * 255.0f));
		quad(w * 2.0f, static_cast<unsigned char>(k * 64.0f));
	}
	else
	{
		builder.Begin(mesh, MATERIAL_QUADS, 1);
		quad(m_flWidth, 255);
	}
	builder.End(false, true);
}

// --- the still line ----------------------------------------------------------------------------------

CFXStaticLine::CFXStaticLine(const char* name, const Vector& start, const Vector& end, float scale, float life,
							 const char* material, unsigned int flags)
	: CClientSideEffect(name), m_pMaterial(FindEffectMaterial(material)), m_vecStart(start), m_vecEnd(end),
	  m_nFlags(flags), m_flLife(life), m_flHalfWidth(scale / 2.0f)
{
}

CFXStaticLine::~CFXStaticLine() { ReleaseMaterial(m_pMaterial); }

void CFXStaticLine::Destroy()
{
	ReleaseMaterial(m_pMaterial);
	CClientSideEffect::Destroy();
}

void CFXStaticLine::Draw(double frameTime)
{
	Update(frameTime);
	// The constructor halved the scale, so here the scale is the full width: a scale of 4 reaches
	// 2 to each side.
	const Vector side = SideOf(m_vecStart, m_vecEnd) * m_flHalfWidth;
	// Texture corners for start - side, start + side, end + side, end - side; a horizontal flip wins.
	static const float kPlain[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
	// Differs from kPlain in both u and v, which turns the texture by half a turn; kHorizontal
	// differs in u alone.
	static const float kVertical[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	static const float kHorizontal[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
	const float(*uv)[2] = (m_nFlags & FXSTATICLINE_FLIP_HORIZONTAL) ? kHorizontal
						  : (m_nFlags & FXSTATICLINE_FLIP_VERTICAL)	? kVertical
																	: kPlain;
	IMesh* mesh = BindAndTakeMesh(m_pMaterial);
	if (!mesh)
		return;
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	const Corner corners[4] = {{m_vecStart - side, uv[0][0], uv[0][1]},
							   {m_vecStart + side, uv[1][0], uv[1][1]},
							   {m_vecEnd + side, uv[2][0], uv[2][1]},
							   {m_vecEnd - side, uv[3][0], uv[3][1]}};
	EmitQuad(builder, corners, side, 255, 255, 255, 255);
	builder.End(false, true);
}

// --- the quad ----------------------------------------------------------------------------------------

CFXQuad::CFXQuad(const FXQuadData& data) : CClientSideEffect("Quad"), m_FXData(data) {}

CFXQuad::~CFXQuad() { ReleaseMaterial(m_FXData.m_pMaterial); }

void CFXQuad::Destroy()
{
	ReleaseMaterial(m_FXData.m_pMaterial);
	CClientSideEffect::Destroy();
}

void CFXQuad::Draw(double frameTime)
{
	QV_PROFILE_BUDGET("FX_Quad::Draw", "Particle/Effect Rendering");
	Update(frameTime);
	// Not const, because the yaw is written back and carried into the next frame.
	FXQuadData& d = m_FXData;
	const float f = d.m_flDieTime > 0.0f ? d.m_flLifetime / d.m_flDieTime : 1.0f;
	// Size and alpha bend their progress separately, so a quad can grow on one curve and fade on
	// another. Without its flag each one runs linearly.
	const float fs = (d.m_uiFlags & FXQUAD_BIAS_SCALE) ? BiasCurve(f, d.m_flScaleBias) : f;
	const float fa = (d.m_uiFlags & FXQUAD_BIAS_ALPHA) ? BiasCurve(f, d.m_flAlphaBias) : f;
	const float scale = d.m_flStartScale + fs * (d.m_flEndScale - d.m_flStartScale);
	const float alpha = std::min(std::max(d.m_flStartAlpha + fa * (d.m_flEndAlpha - d.m_flStartAlpha), 0.0f), 1.0f);
	// Kept in [0, 360) through the 16-bit angle units.
	const float turned = d.m_flYaw + static_cast<float>(frameTime) * d.m_flDeltaYaw;
	// The mask wraps in both directions: 370 degrees becomes 67356 units, then 1820, which is
	// about 10 degrees; -10 becomes 63716, about 350. One unit is about 0.0055 degrees.
	const int units = static_cast<int>(turned * (65536.0f / 360.0f)) & 0xFFFF;
	d.m_flYaw = static_cast<float>(units) * (360.0f / 65536.0f);

	Vector normal = d.m_vecNormal;
	NormalizeVector(normal);
	Vector right, up;
	VectorToBasis(normal, right, up);
	const float yaw = d.m_flYaw * static_cast<float>(M_PI) / 180.0f;
	const float quarter = static_cast<float>(M_PI) / 2.0f;
	// Half the scale, so the scale is the full length of a side. u below is the same vector a
	// quarter turn on: with scale 10 and yaw 0, r is 5 along right and u is 5 against up.
	const Vector r = (right * std::cos(yaw) - up * std::sin(yaw)) * (scale * 0.5f);
	const Vector u = (right * std::cos(yaw + quarter) - up * std::sin(yaw + quarter)) * (scale * 0.5f);
	IMesh* mesh = BindAndTakeMesh(d.m_pMaterial);
	if (!mesh)
		return;
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	const Corner corners[4] = {{d.m_vecOrigin + r - u, 1, 1},
							   {d.m_vecOrigin - r - u, 0, 1},
							   {d.m_vecOrigin - r + u, 0, 0},
							   {d.m_vecOrigin + r + u, 1, 0}};
	EmitQuad(builder, corners, normal, Byte(d.m_Color.x), Byte(d.m_Color.y), Byte(d.m_Color.z), Byte(alpha));
	builder.End(false, true);
}

// --- the cube ------------------------------------------------------------------------------------------

FX_Cube::FX_Cube(const Vector& mins, const Vector& maxs, const Vector& colour, float life, const char* material)
	: CClientSideEffect("FX_Cube"), m_vecMins(mins), m_vecMaxs(maxs), m_vecColor{colour.x, colour.y, colour.z},
	  m_flLife(life), m_pMaterial(FindEffectMaterial(material))
{
}

// The cube does not override Destroy, so its material is released here.
FX_Cube::~FX_Cube() { ReleaseMaterial(m_pMaterial); }

void FX_Cube::Draw(double frameTime)
{
	IMesh* mesh = BindAndTakeMesh(m_pMaterial);
	if (mesh)
	{
		// Lit from one fixed direction, so each face shows its own shade.
		Vector light(-1.0f, -2.0f, -3.0f);
		// About (-0.27, -0.53, -0.80) once normalized. The brightness of two opposite faces adds
		// up to 1: the top gets 0.90 and the bottom 0.10, +x 0.63 and -x 0.37.
		NormalizeVector(light);
		const Vector& lo = m_vecMins;
		const Vector& hi = m_vecMaxs;
		// The bits of the index choose the high side: 1 for x, 2 for y, 4 for z. Corner 5 is
		// therefore (hi.x, lo.y, hi.z).
		auto corner = [&](int i) { return Vector(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
		struct Face
		{
			int corners[4]; // strip order, the outside facing the viewer
			Vector normal;
			float brightness;
		} const faces[6] = {
			{{0, 4, 2, 6}, Vector(-1, 0, 0), (light.x + 1.0f) * 0.5f},
			{{1, 3, 5, 7}, Vector(1, 0, 0), 0.5f - light.x * 0.5f},
			{{0, 1, 4, 5}, Vector(0, -1, 0), (light.y + 1.0f) * 0.5f},
			{{2, 6, 3, 7}, Vector(0, 1, 0), 0.5f - light.y * 0.5f},
			{{0, 2, 1, 3}, Vector(0, 0, -1), (light.z + 1.0f) * 0.5f},
			{{4, 5, 6, 7}, Vector(0, 0, 1), 0.5f - light.z * 0.5f},
		};
		// Each face has its own Begin and End, so that one strip does not run on into the next.
		// Four corners make the two triangles.
		for (const Face& face : faces)
		{
			CMeshBuilder builder;
			builder.Begin(mesh, MATERIAL_TRIANGLE_STRIP, 2);
			for (int i : face.corners)
			{
				const Vector p = corner(i);
				builder.Position3f(p.x, p.y, p.z);
				builder.Normal3fv(&face.normal.x);
				builder.Color4ub(Byte(m_vecColor[0] * face.brightness), Byte(m_vecColor[1] * face.brightness),
								 Byte(m_vecColor[2] * face.brightness), 255);
				builder.AdvanceVertex();
			}
			builder.End(false, true);
		}
	}
	// Outside the mesh check, so the cube expires even when it cannot be drawn. Unlike the other
	// effects, it ages after drawing.
	m_flLife -= static_cast<float>(frameTime);
}

// --- lines drawn at once -----------------------------------------------------------------------------

void FX_DrawLine(const Vector& start, const Vector& end, float halfWidth, IMaterial* material, unsigned char r,
				 unsigned char g, unsigned char b, unsigned char a)
{
	// The width given is half the line's. The material is only used here, so the caller keeps its
	// reference.
	const Vector side = SideOf(start, end) * halfWidth;
	IMesh* mesh = BindAndTakeMesh(material);
	if (!mesh)
		return;
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	const Corner corners[4] = {{start - side, 1, 1}, {start + side, 0, 1}, {end + side, 0, 0}, {end - side, 1, 0}};
	EmitQuad(builder, corners, side, r, g, b, a);
	builder.End(false, true);
}

void FX_DrawLineFade(const Vector& start, const Vector& end, float halfWidth, IMaterial* material, unsigned char r,
					 unsigned char g, unsigned char b, unsigned char a, float fadeLength)
{
	const Vector along = end - start;
	const float length = along.Length();
	// Also the value for a line of no length, where the division below is skipped. For a length of
	// 100, a fade of 10 gives 0.1 and 0.9, while a fade of 50 is held to 0.25 and 0.75.
	float f1 = 0.25f;
	if (length > 0.0f)
		f1 = std::min(std::max(fadeLength / length, 0.0f), 0.25f);
	const float f2 = 1.0f - f1;
	const Vector pa = start + along * f1;
	const Vector pb = start + along * f2;
	const Vector side = SideOf(start, end) * halfWidth;
	IMesh* mesh = BindAndTakeMesh(material);
	if (!mesh)
		return;
	// Two points at the tips and two rows of three between them: middle, minus side, plus side.
	// The shape narrows to a point at each end, and v follows the distance along the line.
	const struct
	{
		Vector position;
		float u, v;
		bool lit;
	} vertices[8] = {{start, 0.5f, 0.0f, false}, {pa, 0.5f, f1, true},	  {pa - side, 1.0f, f1, true},
					 {pa + side, 0.0f, f1, true}, {pb, 0.5f, f2, true},	  {pb - side, 1.0f, f2, true},
					 {pb + side, 0.0f, f2, true}, {end, 0.5f, 1.0f, false}};
	// Two triangles for each tip and four for the body between the rows, 8 in all, as Begin is
	// told below. The numbers index the vertices above, so the two tables must change together.
	static const uint16_t kTriangles[24] = {0, 2, 1, 0, 1, 3, 7, 4, 5, 7, 6, 4, 1, 4, 6, 1, 6, 3, 1, 5, 4, 1, 2, 5};
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_TRIANGLES, 8);
	for (const auto& v : vertices)
	{
		builder.Position3f(v.position.x, v.position.y, v.position.z);
		// The tips have neither colour nor alpha, and the blend across each tip's triangles makes
		// the fade.
		if (v.lit)
			builder.Color4ub(r, g, b, a);
		else
			builder.Color4ub(0, 0, 0, 0);
		builder.TexCoord2f(0, v.u, v.v);
		builder.AdvanceVertex();
	}
	for (uint16_t index : kTriangles)
		builder.FastIndex(index);
	builder.End(false, true);
}

// --- the creators --------------------------------------------------------------------------------------

namespace
{
// A full list drops the effect: kept nowhere, it would leak.
void FX_AddOrDelete(CClientSideEffect* effect)
{
	// Once added, the effect belongs to the list and must not be deleted here. When it is refused,
	// the delete also gives back its material reference through the destructor.
	if (!g_pEffectsList->AddEffect(effect))
		delete effect;
}
} // namespace

// Takes over the reference in data.m_pMaterial whether or not the list has room, so the caller
// needs a new reference for each line.
void FX_AddLine(const FXLineParams& data) { FX_AddOrDelete(new CFXLine("Line", data)); }

IMaterial* FX_FindReferencedMaterial(const char* name) { return FindEffectMaterial(name); }

void FX_AddStaticLine(const Vector& start, const Vector& end, float scale, float life, const char* material,
					  unsigned int flags)
{
	FX_AddOrDelete(new CFXStaticLine("StaticLine", start, end, scale, life, material, flags));
}

void FX_AddDiscreetLine(const Vector& start, const Vector& direction, float velocity, float length, float clipLength,
						float scale, float life, const char* material)
{
	// The scale is passed as the width, which the tracer applies to both sides, so the streak is
	// twice as wide as the scale.
	FX_AddOrDelete(new CFXDiscreetLine("Line", start, direction, velocity, length, clipLength, scale, life, material));
}

void FX_AddCube(const Vector& mins, const Vector& maxs, const Vector& colour, float life, const char* material)
{
	FX_AddOrDelete(new FX_Cube(mins, maxs, colour, life, material));
}

void FX_AddCenteredCube(const Vector& centre, float halfSize, const Vector& colour, float life, const char* material)
{
	// A centre of (0, 0, 64) with half size 8 gives the box from (-8, -8, 56) to (8, 8, 72).
	const Vector half(halfSize, halfSize, halfSize);
	FX_AddCube(centre - half, centre + half, colour, life, material);
}

// As with FX_AddLine, the reference in the data passes to the quad. The lifetime is copied as it
// stands, so the data should arrive with it at 0 for a full life.
void FX_AddQuad(const FXQuadData& data) { FX_AddOrDelete(new CFXQuad(data)); }

void FX_AddQuad(const Vector& origin, const Vector& normal, float startSize, float endSize, float sizeBias,
				float startAlpha, float endAlpha, float alphaBias, float yaw, float deltaYaw, const Vector& color,
				float lifeTime, const char* material, unsigned int flags)
{
	FXQuadData data;
	// This reference goes to the quad with the data, so it is not released here, even if the list
	// is full.
	data.m_pMaterial = FindEffectMaterial(material);
	data.m_vecOrigin = origin;
	data.m_vecNormal = normal;
	data.m_flStartScale = startSize;
	data.m_flEndScale = endSize;
	data.m_flScaleBias = sizeBias;
	data.m_flStartAlpha = startAlpha;
	data.m_flEndAlpha = endAlpha;
	data.m_flAlphaBias = alphaBias;
	data.m_flYaw = yaw;
	data.m_flDeltaYaw = deltaYaw;
	data.m_Color = color;
	// m_flLifetime keeps its default of 0, so the quad starts at the beginning of its life.
	data.m_flDieTime = lifeTime;
	data.m_uiFlags = flags;
	FX_AddQuad(data);
}
