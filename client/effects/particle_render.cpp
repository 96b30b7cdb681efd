// How a binding draws: matrices set up for view-space particles, one bind and
// one locked mesh per material page, and the walk that keeps each list roughly
// ordered back to front.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "client/effects/meshbuilder.h"
#include "client/effects/particlemgr.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientmode.h"
#include "client/view/rendertexture.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/random.h"

extern ConVar r_drawparticles;
extern ConVar mat_wireframe;

namespace
{
void ReadMatrix(MatrixStackMode mode, VMatrix& out) { materials->GetMatrix(mode, out.Base()); }

// Callers must keep the input within 0 to 1, as nothing is clamped here. An input of 1.0 gives
// 254.9 and rounds to 255; 0.5 gives 127.45 and rounds to 127.
unsigned char ColorByte(float c) { return static_cast<unsigned char>(static_cast<int>(std::lround(c * 254.9f))); }
} // namespace

// Column 3 is the translation, and the bottom row is ignored, so there is no divide by w. The two
// vectors must be different objects: out.x is written before in.x is read for the next two rows.
void TransformParticle(const VMatrix& m, const Vector& in, Vector& out)
{
	out.x = m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z + m.m[0][3];
	out.y = m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z + m.m[1][3];
	out.z = m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z + m.m[2][3];
}

// NaN and infinities become 0 and the rest is held within 1e9 either way, so keys can always be
// compared. With whole set the fraction is cut towards zero: -12.7 and -12.2 both give -12, and
// such near neighbours no longer swap places.
float ParticleSortKey(float viewZ, bool whole)
{
	if (!std::isfinite(viewZ))
		return 0.0f;
	const float limit = 1e9f;
	const float key = viewZ < -limit ? -limit : (viewZ > limit ? limit : viewZ);
	return whole ? std::trunc(key) : key;
}

// Points ahead of the viewer have negative z, so depth is -z. With near 10, far 30 and z -20 the
// fade is (20 - 10) / (30 - 10) = 0.5. The division is reached only for a depth above near and not
// above far, so the divisor cannot be zero.
float GetAlphaDistanceFade(const Vector& viewPos, float nearDistance, float farDistance)
{
	const float depth = -viewPos.z;
	if (depth > farDistance)
		return 1.0f;
	if (depth > nearDistance)
		return (depth - nearDistance) / (farDistance - nearDistance);
	return 0.0f;
}

// --- the draw --------------------------------------------------------------------------

void CParticleEffectBinding::SetupDrawMatrices(VMatrix& savedModel, VMatrix& savedView)
{
	CParticleMgr& mgr = *m_pParticleMgr;
	if (HasFlag(EFFECT_DRAW_IN_VIEW_SPACE))
	{
		// Both stacks are read before they are cleared below, because RestoreDrawMatrices puts
		// these copies back.
		ReadMatrix(MATERIAL_VIEW, savedView);
		ReadMatrix(MATERIAL_MODEL, savedModel);
		// The simulation gets the view through this matrix while both stacks become identity, so
		// vertices must reach the mesh already in view space. A stack left in place would
		// transform them a second time.
		mgr.m_mModelView = savedView;
		materials->EnableViewOverride(true);
		materials->SetViewOverrideMatrix(savedView.Base());
		materials->MatrixMode(MATERIAL_MODEL);
		materials->LoadIdentity();
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadIdentity();
	}
	else
		mgr.m_mModelView.Identity();
	// The local transform stands on the right, so it acts on a position first and the view second.
	// The result lives on the manager and is overwritten by the next binding that draws.
	if (HasFlag(EFFECT_LOCAL_TRANSFORM_IN_VIEW) && !m_bLocalSpaceTransformIdentity)
		mgr.m_mModelView = mgr.m_mModelView * m_LocalSpaceTransform;
	if (m_pSim)
		m_pSim->StartRender(mgr.m_mModelView);
}

void CParticleEffectBinding::RestoreDrawMatrices(const VMatrix& savedModel, const VMatrix& savedView)
{
	// The copies hold real matrices only in view-space mode, so this flag must not change between
	// setup and restore.
	if (!HasFlag(EFFECT_DRAW_IN_VIEW_SPACE))
		return;
	materials->EnableViewOverride(false);
	materials->MatrixMode(MATERIAL_MODEL);
	materials->LoadMatrix(savedModel.Base());
	materials->MatrixMode(MATERIAL_VIEW);
	materials->LoadMatrix(savedView.Base());
}

int CParticleEffectBinding::DrawModel(int)
{
	QV_PROFILE_BUDGET("CParticleEffectBinding::DrawModel", "Particle/Effect Rendering");
	if (!r_drawparticles.GetInt() || !m_pParticleMgr || !materials)
		return 0;
	if (g_pClientMode && !g_pClientMode->ShouldDrawParticles())
		return 0;
	// Set before the empty check, so a binding without particles still counts as drawn when
	// SimulateUndrawnEffects copies the flag.
	SetFlag(EFFECT_DRAWN_THIS_FRAME, true);
	if (m_nActiveParticles == 0)
		return 1;

	VMatrix savedModel, savedView;
	savedModel.Identity();
	savedView.Identity();
	SetupDrawMatrices(savedModel, savedView);
	// One roll serves all lists of this draw. On a hit the walk gathers keys for SortParticles;
	// otherwise it only swaps neighbours, which is also what happens without the random interface.
	const bool sortFrame = enginerandom && enginerandom->RandomInt(0, 8) == 0;
	// A binding drawn in several views of one frame sees the frame's time once.
	float frameTime = 0.0f;
	if (m_FrameCode != m_pParticleMgr->FrameCode())
	{
		m_FrameCode = m_pParticleMgr->FrameCode();
		frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	}
	for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
	{
		// A page that refracts sees what was drawn behind it so far.
		const CEffectMaterial* list = m_Materials[i];
		const IMaterial* page = list->m_pPageCell ? list->m_pPageCell->m_pMaterial : nullptr;
		if (page && page->NeedsFrameBufferTexture())
			UpdateRefractTexture();
		DrawMaterialParticles(sortFrame, m_Materials[i], frameTime, false);
	}
	if (mat_wireframe.GetInt())
		for (unsigned short i = m_Materials.Head(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
			DrawMaterialParticles(sortFrame, m_Materials[i], frameTime, true);
	RestoreDrawMatrices(savedModel, savedView);
	return 1;
}

// The builder is left open for the walk to fill, and DrawMaterialParticles ends it. The
// sub-texture is not set here, since GetFirst and GetNext set it per particle. The page stays in
// the draw record even when the wireframe material is bound instead.
void CParticleEffectBinding::StartDrawMaterial(CEffectMaterial* material, float frameTime,
														CMeshBuilder& builder, ParticleDraw& draw, bool wireframe)
{
	IMaterial* page = material->m_pPageCell ? material->m_pPageCell->m_pMaterial : nullptr;
	if (wireframe)
		materials->Bind(materials->LookupMaterial("debug/debugparticlewireframe", TEXTURE_GROUP_OTHER), nullptr);
	else
		materials->Bind(page, m_pParticleMgr);
	IMesh* mesh = materials->DynamicMeshFor(true);
	builder.Begin(mesh, MATERIAL_QUADS, CParticleRenderIterator::kLockedQuads);
	draw.m_pMeshBuilder = &builder;
	draw.m_pPageMaterial = page;
	draw.m_flFrameTime = frameTime;
}

// The effect drives the loop: it pulls particles from the iterator and hands back a sort key for
// each. The return value counts the whole binding, not just this list.
int CParticleEffectBinding::DrawMaterialParticles(bool sortFrame, CEffectMaterial* material, float frameTime,
												  bool wireframe)
{
	CMeshBuilder builder;
	ParticleDraw draw;
	StartDrawMaterial(material, frameTime, builder, draw, wireframe);
	// The pool holds no more, so this cannot happen; the sort keys have room for no more.
	if (m_nActiveParticles > MAX_TOTAL_PARTICLES)
		Error("CParticleEffectBinding::DrawMaterialParticles: too many particles (%d should be less than %d)",
			  m_nActiveParticles, MAX_TOTAL_PARTICLES);
	CParticleRenderIterator iterator(this, material, &draw, &builder, nullptr, sortFrame);
	if (m_pSim)
		m_pSim->RenderParticles(&iterator);
	// This has to follow the walk, because key number n belongs to the nth particle in the order
	// walked. The quads are already written by then, so the new order shows from the next draw.
	if (sortFrame)
		SortParticles(material, iterator.SortKeys(), iterator.SortKeyCount(), iterator.MinSortKey(),
					  iterator.MaxSortKey());
	// Draws the last batch, which may be partly filled; GetNext has already drawn the full ones.
	builder.End(false, true);
	return m_nActiveParticles;
}

// --- the walk and the sort --------------------------------------------------------------

CParticleRenderIterator::CParticleRenderIterator(CParticleEffectBinding* binding, CEffectMaterial* material,
												 ParticleDraw* draw, CMeshBuilder* builder, IMesh* mesh,
												 bool sortFrame)
	: m_pBinding(binding), m_pMaterialList(material), m_pDraw(draw), m_pMeshBuilder(builder), m_pMesh(mesh),
	  m_bSortFrame(sortFrame)
{
}

// The list is a ring whose head is a sentinel and not a particle, so a head that points to itself
// means empty. The sub-texture is published here so that the quad functions use the right texture
// coordinates.
const Particle* CParticleRenderIterator::GetFirst()
{
	Particle* head = &m_pMaterialList->m_Particles;
	m_pCurParticle = head->m_pNext;
	if (m_pCurParticle == head)
		return nullptr;
	m_pDraw->m_pSubTexture = m_pCurParticle->m_pSubTexture;
	return m_pCurParticle;
}

// The key passed in belongs to the particle handed out last, not to the one about to be returned.
const Particle* CParticleRenderIterator::GetNext(float sortKey)
{
	Particle* head = &m_pMaterialList->m_Particles;
	if (!m_pCurParticle || m_pCurParticle == head)
		return nullptr;
	if (++m_nBatchedParticles == kBatchSize)
	{
		// Drawn now, and begun again for the next batch.
		IMesh* mesh = materials->DynamicMeshFor(true);
		m_pMeshBuilder->End(false, true);
		m_pMeshBuilder->Begin(mesh, MATERIAL_QUADS, kLockedQuads);
		m_nBatchedParticles = 0;
	}
	// Taken before the swap below, which points the current particle back at its predecessor.
	// Reading it afterwards would walk that predecessor again.
	Particle* next = m_pCurParticle->m_pNext;
	if (m_bSortFrame)
	{
		if (sortKey < m_flMinSortKey)
			m_flMinSortKey = sortKey;
		if (sortKey > m_flMaxSortKey)
			m_flMaxSortKey = sortKey;
		if (m_nSortKeys < MAX_TOTAL_PARTICLES)
			m_SortKeys[m_nSortKeys++] = sortKey;
	}
	else if (m_pCurParticle->m_pPrev != head && m_flLastSortKey > sortKey)
	{
		// One step towards the head: swap with the particle before it.
		Particle* particle = m_pCurParticle;
		// Keys should rise from the head, which puts the farthest first. With -10, -30, -20 the
		// second moves ahead of the first, then the third does too, giving -30, -20, -10. The last
		// key stays at -10 throughout, because that particle is still the one just before the
		// next.
		Particle* before = particle->m_pPrev;
		before->m_pPrev->m_pNext = particle;
		particle->m_pPrev = before->m_pPrev;
		before->m_pNext = particle->m_pNext;
		particle->m_pNext->m_pPrev = before;
		particle->m_pNext = before;
		before->m_pPrev = particle;
	}
	else
		m_flLastSortKey = sortKey;
	m_pCurParticle = next;
	if (next == head)
		return nullptr;
	m_pDraw->m_pSubTexture = next->m_pSubTexture;
	return next;
}

// A single bucket pass, so the cost grows linearly, but particles that share a bucket keep their
// earlier order. Particles beyond keyCount are left in place and end up behind the sorted ones.
void SortParticles(CEffectMaterial* material, const float* keys, int keyCount, float minKey, float maxKey)
{
	constexpr int kBuckets = 32;
	Particle buckets[kBuckets];
	for (Particle& bucket : buckets)
		bucket.m_pPrev = bucket.m_pNext = &bucket;
	Particle* head = &material->m_Particles;
	const float range = maxKey - minKey;
	int taken = 0;
	for (Particle* p = head->m_pNext; p != head && taken < keyCount; ++taken)
	{
		Particle* next = p->m_pNext;
		p->m_pPrev->m_pNext = p->m_pNext;
		p->m_pNext->m_pPrev = p->m_pPrev;
		int bucket = 31;
		// The largest key has share 1 and lands in bucket 0, a share of 0.5 lands in 31 - 15 = 16,
		// and the smallest stays in 31. If all keys are equal the range is 0, so they share bucket
		// 31 and nothing is reordered.
		const float share = range > 0.0f ? (keys[taken] - minKey) / range : 0.0f;
		if (share > 0.0f && share <= 1.0f)
			bucket = 31 - static_cast<int>(31.9999f * share);
		bucket = bucket < 0 ? 0 : (bucket > 31 ? 31 : bucket);
		Particle* b = &buckets[bucket];
		p->m_pNext = b->m_pNext;
		p->m_pPrev = b;
		b->m_pNext->m_pPrev = p;
		b->m_pNext = p;
		p = next;
	}
	for (Particle& bucket : buckets)
	{
		// Buckets are emptied from 0 up and each particle goes to the head, so bucket 31, the
		// farthest, ends in front. Filling reversed each bucket and this reverses it back. The
		// ring heads are on the stack, so none may still hold particles on return.
		while (bucket.m_pNext != &bucket)
		{
			Particle* p = bucket.m_pNext;
			bucket.m_pNext = p->m_pNext;
			p->m_pNext->m_pPrev = &bucket;
			p->m_pNext = head->m_pNext;
			p->m_pPrev = head;
			head->m_pNext->m_pPrev = p;
			head->m_pNext = p;
		}
	}
}

// --- quads -------------------------------------------------------------------------------

namespace
{
void EmitQuad(ParticleDraw* draw, const Vector& pos, const float corners[4][2], unsigned char r, unsigned char g,
			  unsigned char b, unsigned char a)
{
	const PMaterialRecord* t = draw->m_pSubTexture;
	// Without a sub-texture the quad spans the full 0 to 1 range. The lower corners take the
	// largest V, so V runs downwards on screen.
	const float uv[4][2] = {{t ? t->m_flUMin : 0.0f, t ? t->m_flVMax : 1.0f},
							{t ? t->m_flUMin : 0.0f, t ? t->m_flVMin : 0.0f},
							{t ? t->m_flUMax : 1.0f, t ? t->m_flVMin : 0.0f},
							{t ? t->m_flUMax : 1.0f, t ? t->m_flVMax : 1.0f}};
	CMeshBuilder& mesh = *draw->m_pMeshBuilder;
	for (int i = 0; i < 4; ++i)
	{
		mesh.Position3f(pos.x + corners[i][0], pos.y + corners[i][1], pos.z);
		mesh.Color4ub(r, g, b, a);
		mesh.TexCoord2f(0, uv[i][0], uv[i][1]);
		mesh.AdvanceVertex();
	}
}
} // namespace

void RenderParticle_ColorSize(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha, float size)
{
	if (alpha < 0.001f || !draw->m_pMeshBuilder)
		return;
	// The size is half an edge: a size of 4 gives a quad 8 units wide.
	const float corners[4][2] = {{-size, -size}, {-size, size}, {size, size}, {size, -size}};
	EmitQuad(draw, pos, corners, ColorByte(color.x), ColorByte(color.y), ColorByte(color.z), ColorByte(alpha));
}

void RenderParticle_ColorSizeAngle(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha,
								   float size, float roll)
{
	if (alpha < 0.001f || !draw->m_pMeshBuilder)
		return;
	// These are the corners of the unrotated quad turned anticlockwise by roll, in radians. At
	// roll 0 the sine is 0 and the cosine 1, which gives the same four corners, in the same order,
	// as RenderParticle_ColorSize.
	const float a = std::sin(roll), c = std::cos(roll);
	const float corners[4][2] = {{size * (a - c), size * (-a - c)},
								 {size * (-a - c), size * (c - a)},
								 {size * (c - a), size * (a + c)},
								 {size * (a + c), size * (a - c)}};
	EmitQuad(draw, pos, corners, ColorByte(color.x), ColorByte(color.y), ColorByte(color.z), ColorByte(alpha));
}

void RenderParticle_Color255Size(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha, float size)
{
	// Colour and alpha are on a 0 to 255 scale here, so the cut-off is where alpha would round to
	// 0.
	if (alpha < 0.5f || !draw->m_pMeshBuilder)
		return;
	auto byte = [](float v) { return static_cast<unsigned char>(static_cast<int>(std::lround(v))); };
	const float corners[4][2] = {{-size, -size}, {-size, size}, {size, size}, {size, -size}};
	EmitQuad(draw, pos, corners, byte(color.x), byte(color.y), byte(color.z), byte(alpha));
}
