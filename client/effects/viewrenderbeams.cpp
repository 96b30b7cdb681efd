/*
 * Creates, updates and frees beams from a fixed pool, with a second pool of nodes for their
 * trails; both hang on linked free lists that ClearBeams builds. The creation calls with loose
 * parameters pack them into a BeamInfo_t and pass it to the record forms, which take a beam, fill
 * it in and, where it is tied to entities, run a first update. UpdateTempEntBeams then walks the
 * active list once a frame, refreshing endpoints, noise and bounds of living beams and returning
 * expired ones to the pool. InitBeams has to run before a trail node can be handed out.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/viewrenderbeams_internal.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/midpointnoise.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "platform/quenlib/commandline.h"

namespace
{
CViewRenderBeams g_ViewRenderBeams;

// Without the engine's random source the result is the low bound, so callers still get a value in
// range.
float EngineRandom(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }

// Strongly waving beams get more segments. A length of 400 gives 103 segments at amplitude 0.5 or
// more and 33 below it; a length of zero still gives 3.
int SegmentsFor(const Vector& delta, float amplitude)
{
	const float length = delta.Length();
	return amplitude >= 0.5f ? static_cast<int>(length * 0.25f + 3.0f) : static_cast<int>(length * 0.075f + 3.0f);
}

const model_t* ModelOf(int index) { return modelinfo && index >= 0 ? modelinfo->GetModel(index) : nullptr; }

// A name, when given, wins over the index the caller passed.
int IndexOfName(const char* name, int fallback)
{
	return name && modelinfo ? modelinfo->GetModelIndex(name) : fallback;
}

// Entity numbers arrive packed: the low 12 bits are the entity index and the next 4 the
// attachment. 0x2005 means entity 5, attachment 2.
C_BaseEntity* EntityOfNumber(int number) { return g_EntityList.GetBaseEntity(number & 0xFFF); }
int AttachmentOfNumber(int number) { return (number >> 12) & 0xF; }

bool HasModel(C_BaseEntity* entity) { return entity && entity->GetModel(); }

// Whether a box around two points may be seen: it must lie in the view's potentially visible
// set, and with the full test outside no frustum plane as well.
bool CullBeam(const Vector& start, const Vector& end, bool pvsOnly)
{
	Vector mins, maxs;
	for (int i = 0; i < 3; ++i)
	{
		mins[i] = std::min(start[i], end[i]);
		maxs[i] = std::max(start[i], end[i]);
		// A beam lying along an axis would give a box with no thickness, so a flat side is widened
		// by one unit.
		if (mins[i] == maxs[i])
			maxs[i] += 1.0f;
	}
	// With no engine to ask, the beam counts as visible.
	if (!engine)
		return true;
	if (!engine->IsBoxInViewCluster(mins, maxs))
		return false;
	// Creating a beam uses the visible-set test alone, since the view may still turn towards it;
	// the per-frame update adds the frustum test.
	return pvsOnly || !engine->CullBox(mins, maxs);
}

} // namespace

IViewRenderBeams* beams = &g_ViewRenderBeams;

void Noise_Divide(float* noise, int count, float scale) { FillMidpointNoise(noise, count, scale); }

int ViewBeams_ActiveCount() { return g_ViewRenderBeams.ActiveCount(); }
int ViewBeams_TrailNodeCount() { return g_ViewRenderBeams.NodeCount(); }
int ViewBeams_FreeTrailNodes() { return g_ViewRenderBeams.FreeNodes(); }

// --- the pooled beam --------------------------------------------------------------------

void Beam_t::Reset()
{
	// Leaves next alone, so the caller does the linking. Fields such as die, width and colour also
	// keep their old values until setup writes them.
	m_Mins = m_Maxs = Vector();
	kind = 0;
	flags = 0;
	// Only forgets the nodes. They must be back on the free list first, or the whole list rebuilt
	// afterwards as ClearBeams does.
	trail = nullptr;
	// The handle is dropped without telling the leaf system, so DestroyRenderable has to come
	// before Reset.
	m_hRenderHandle = INVALID_CLIENT_RENDER_HANDLE;
	calculatedNoise = false;
	m_queryHandleHalo = nullptr;
	m_haloProxySize = 0.0f;
	numAttachments = 0;
	for (int i = 0; i < MAX_BEAM_ENTS; ++i)
	{
		entity[i] = CHandleBase();
		attachmentIndex[i] = 0;
	}
	std::memset(rgNoise, 0, sizeof(rgNoise));
}

const Vector& Beam_t::GetRenderOrigin()
{
	// One static vector serves all beams: the returned reference holds only until the next call,
	// on whichever beam. Copy it to keep it.
	static Vector origin;
	origin = attachment[0];
	// A ring's attachments lie on opposite sides of it, so its origin is the point halfway between
	// them.
	if (kind == BEAMKIND_RING || kind == BEAMKIND_RINGPOINT)
		origin += delta * 0.5f;
	return origin;
}

const QAngle& Beam_t::GetRenderAngles()
{
	// The bounds are worked out along the world axes, so a beam reports no rotation.
	static const QAngle zero;
	return zero;
}

int Beam_t::DrawModel(int)
{
	// Drawing goes back through the service, which holds the beam code; the flags argument is not
	// used and the result is 0 whatever was drawn.
	beams->DrawBeam(this);
	return 0;
}

void Beam_t::ComputeBounds()
{
	// The bounds are relative to GetRenderOrigin, so each kind has to measure from the same point
	// that function returns for it.
	switch (kind)
	{
	case BEAMKIND_DISK:
	case BEAMKIND_CYLINDER:
	{
		// For disks and cylinders delta.z holds the radius rather than a direction. It is cut to
		// whole units: 50.7 becomes 50.
		const float r = static_cast<float>(static_cast<int>(delta.z));
		m_Mins = Vector(-r, -r, -r);
		m_Maxs = Vector(r, r, r);
		break;
	}
	case BEAMKIND_RING:
	case BEAMKIND_RINGPOINT:
	{
		const float r = static_cast<float>(static_cast<int>(delta.Length() * 0.5f));
		m_Mins = Vector(-r, -r, -r);
		m_Maxs = Vector(r, r, r);
		break;
	}
	case BEAMKIND_SPLINE:
	{
		// Starting from an empty box at the origin takes in attachment 0 itself; the loop then
		// stretches the box over the others.
		m_Mins = m_Maxs = Vector();
		for (int i = 1; i < numAttachments; ++i)
		{
			const Vector d = attachment[i] - attachment[0];
			for (int j = 0; j < 3; ++j)
			{
				m_Mins[j] = std::min(m_Mins[j], d[j]);
				m_Maxs[j] = std::max(m_Maxs[j], d[j]);
			}
		}
		break;
	}
	default:
		for (int j = 0; j < 3; ++j)
		{
			// One corner is the start point. A delta of (10, -5, 0) gives mins (0, -5, 0) and maxs
			// (10, 0, 0).
			m_Mins[j] = std::min(0.0f, delta[j]);
			m_Maxs[j] = std::max(0.0f, delta[j]);
		}
		break;
	}
	// Trail nodes hold world positions, so they are brought into the beam's space before they
	// widen the box.
	const Vector origin = GetRenderOrigin();
	for (BeamTrail_t* node = trail; node; node = node->next)
	{
		const Vector d = node->org - origin;
		for (int j = 0; j < 3; ++j)
		{
			m_Mins[j] = std::min(m_Mins[j], d[j]);
			m_Maxs[j] = std::max(m_Maxs[j], d[j]);
		}
	}
}

// --- the service --------------------------------------------------------------------------

CViewRenderBeams::CViewRenderBeams() = default;
// The instance is a global, so this runs as late as library unload or process exit.
CViewRenderBeams::~CViewRenderBeams() { ShutdownBeams(); }

void CViewRenderBeams::InitBeams()
{
	// 2048 trail nodes unless the command line says otherwise, and never fewer than 512:
	// "-particles 100" still gives 512.
	int nodes = 2048;
	if (ICommandLine* line = CommandLine())
	{
		if (line->HasParm("-particles"))
			nodes = std::max(line->ParmValue("-particles", 0), 512);
	}
	// Releasing the old array first lets InitBeams be called again. The new count must be stored
	// before ClearBeams, which links exactly that many nodes.
	delete[] m_pBeamTrails;
	m_pBeamTrails = new BeamTrail_t[static_cast<size_t>(nodes)];
	m_nNumBeamTrails = nodes;
	ClearBeams();
}

void CViewRenderBeams::ShutdownBeams()
{
	// The leaf system may be gone when the library unloads.
	if (!CClientLeafSystem::IsDestroyed())
		for (Beam_t* beam = m_pActiveBeams; beam; beam = beam->next)
			if (beam->RenderHandle() != INVALID_CLIENT_RENDER_HANDLE && ClientLeafSystem())
				ClientLeafSystem()->DestroyRenderable(beam->RenderHandle());
	// The beams live inside the object, so the node array is the only memory to give back. With
	// the pointers nulled, a second call, such as the destructor's, does nothing more.
	m_pActiveBeams = nullptr;
	delete[] m_pBeamTrails;
	m_pBeamTrails = nullptr;
	m_pFreeTrails = nullptr;
	m_nNumBeamTrails = 0;
}

void CViewRenderBeams::ClearBeams()
{
	// The leaf system must let go of the renderables first, because Reset below wipes the handles.
	for (Beam_t* beam = m_pActiveBeams; beam; beam = beam->next)
		if (beam->RenderHandle() != INVALID_CLIENT_RENDER_HANDLE && ClientLeafSystem())
			ClientLeafSystem()->DestroyRenderable(beam->RenderHandle());
	m_pActiveBeams = nullptr;
	m_pFreeBeams = nullptr;
	// Each beam is pushed on the front, so counting down leaves the list in array order with beam
	// 0 at its head.
	for (int i = kMaxBeams - 1; i >= 0; --i)
	{
		m_Beams[i].Reset();
		m_Beams[i].next = m_pFreeBeams;
		m_pFreeBeams = &m_Beams[i];
	}
	m_pFreeTrails = nullptr;
	// Every node is linked in again, including those still held by beams, which is why no trail is
	// freed one by one above.
	for (int i = m_nNumBeamTrails - 1; i >= 0; --i)
	{
		m_pBeamTrails[i].next = m_pFreeTrails;
		m_pFreeTrails = &m_pBeamTrails[i];
	}
}

int CViewRenderBeams::ActiveCount() const
{
	int count = 0;
	for (Beam_t* beam = m_pActiveBeams; beam; beam = beam->next)
		++count;
	return count;
}

int CViewRenderBeams::FreeNodes() const
{
	int count = 0;
	for (BeamTrail_t* node = m_pFreeTrails; node; node = node->next)
		++count;
	return count;
}

// Moves the head of the free list to the front of the active list. Returns null when all the beams
// are in use; no older beam is pushed out to make room.
Beam_t* CViewRenderBeams::BeamAlloc(bool renderable)
{
	Beam_t* beam = m_pFreeBeams;
	if (!beam)
		return nullptr;
	m_pFreeBeams = beam->next;
	beam->next = m_pActiveBeams;
	m_pActiveBeams = beam;
	// A beam that is not renderable gets the invalid handle, which the rest of the service checks
	// before it calls the leaf system.
	if (renderable && ClientLeafSystem())
		ClientLeafSystem()->CreateRenderable(beam, RENDER_GROUP_TRANSLUCENT);
	else
		beam->RenderHandle() = INVALID_CLIENT_RENDER_HANDLE;
	return beam;
}

// The caller must have unlinked the beam from the active list, because next is overwritten here to
// chain it into the free list. The trail goes first, as Reset forgets it.
void CViewRenderBeams::BeamFree(Beam_t* beam)
{
	FreeDeadTrails(&beam->trail);
	if (beam->RenderHandle() != INVALID_CLIENT_RENDER_HANDLE && ClientLeafSystem())
		ClientLeafSystem()->DestroyRenderable(beam->RenderHandle());
	beam->Reset();
	beam->next = m_pFreeBeams;
	m_pFreeBeams = beam;
}

void CViewRenderBeams::FreeBeam(Beam_t* beam)
{
	// Walks by the address of each link, so removing the first beam needs no special case. A beam
	// that isn't on the active list is ignored.
	for (Beam_t** link = &m_pActiveBeams; *link; link = &(*link)->next)
	{
		if (*link != beam)
			continue;
		*link = beam->next;
		// FreeDeadTrails returns only nodes whose time is past, so the whole trail is dated back a
		// second before BeamFree runs.
		for (BeamTrail_t* node = beam->trail; node; node = node->next)
			node->die = ClientCurTime() - 1.0f;
		BeamFree(beam);
		return;
	}
}

// Moves expired nodes to the free list and keeps the rest in order. The caller's head pointer
// changes when leading nodes go. A node whose die time equals the current time stays.
void CViewRenderBeams::FreeDeadTrails(BeamTrail_t** trail)
{
	const float now = ClientCurTime();
	while (*trail)
	{
		BeamTrail_t* node = *trail;
		if (node->die < now)
		{
			*trail = node->next;
			node->next = m_pFreeTrails;
			m_pFreeTrails = node;
		}
		else
			trail = &node->next;
	}
}

void CViewRenderBeams::SetupBeam(Beam_t* beam, const BeamInfo_t& info)
{
	// Without a model nothing is filled in, and the beam keeps the die time CreateGenericBeam gave
	// it.
	const model_t* model = ModelOf(info.modelIndex);
	if (!model)
		return;
	beam->kind = info.kind < 0 ? BEAMKIND_POINTS : info.kind;
	beam->modelIndex = info.modelIndex;
	beam->haloIndex = info.haloIndex;
	beam->haloScale = info.haloScale;
	beam->frame = 0.0f;
	beam->frameRate = 0.0f;
	// A model that reports no frames is drawn as one frame.
	beam->frameCount = std::max(1, modelinfo->GetModelFrameCount(model));
	// The phase starts from the clock times the speed, so a speed of 0 starts it at zero.
	// UpdateBeam then advances it by the frame time.
	beam->freq = ClientCurTime() * info.speed;
	beam->die = ClientCurTime() + info.life;
	beam->width = info.width;
	beam->endWidth = info.endWidth;
	beam->fadeLength = info.fadeLength;
	beam->amplitude = info.amplitude;
	beam->brightness = info.brightness;
	beam->speed = info.speed;
	beam->life = info.life;
	// Flags start empty; those in the record are added later by SetBeamAttributes.
	beam->flags = 0;
	beam->attachment[0] = info.start;
	beam->attachment[1] = info.end;
	beam->delta = info.end - info.start;
	// -1 asks for a count worked out from length and amplitude.
	beam->segments = info.segments == -1 ? SegmentsFor(beam->delta, beam->amplitude) : info.segments;
}

void CViewRenderBeams::SetBeamAttributes(Beam_t* beam, const BeamInfo_t& info)
{
	beam->frame = static_cast<float>(info.startFrame);
	beam->frameRate = info.frameRate;
	// Flags are added, never cleared, so that entity flags set beforehand survive. A caller that
	// wants a clean set must zero them first.
	beam->flags |= info.flags;
	beam->r = info.red;
	beam->g = info.green;
	beam->b = info.blue;
}

Beam_t* CViewRenderBeams::CreateGenericBeam(BeamInfo_t& info)
{
	Beam_t* beam = BeamAlloc(info.renderable);
	if (!beam)
		return nullptr;
	// Should setup fail, the beam dies at the next update.
	beam->die = ClientCurTime();
	// The beam is already on the active list at this point. The caller gets null, and the next
	// unpaused update takes the beam back into the pool.
	if (info.modelIndex < 0)
		return nullptr;
	SetupBeam(beam, info);
	return beam;
}

Beam_t* CViewRenderBeams::FinishEntityBeam(Beam_t* beam, const BeamInfo_t& info)
{
	// Set outright, then SetBeamAttributes adds the record's own flags. A missing entity leaves an
	// empty handle.
	beam->flags = FBEAM_STARTENTITY | FBEAM_ENDENTITY;
	beam->entity[0] = info.startEntity ? info.startEntity->GetRefEHandle() : CHandleBase();
	beam->attachmentIndex[0] = info.startAttachment;
	beam->entity[1] = info.endEntity ? info.endEntity->GetRefEHandle() : CHandleBase();
	beam->attachmentIndex[1] = info.endAttachment;
	SetBeamAttributes(beam, info);
	// A frame time of 0 fetches the entities' points at once without moving the phase. The result
	// is ignored: the beam is returned even if an end could not be found.
	UpdateBeam(beam, 0.0f);
	return beam;
}

Beam_t* CViewRenderBeams::CreateBetweenEntities(BeamInfo_t& info, int kind)
{
	// A timed beam needs a model on both entities. A life of 0 skips this check.
	if (info.life != 0.0f && (!HasModel(info.startEntity) || !HasModel(info.endEntity)))
		return nullptr;
	// From the world's origin: the first update takes the entities' points.
	info.start = info.end = Vector();
	Beam_t* beam = CreateGenericBeam(info);
	if (!beam)
		return nullptr;
	// Replaces the kind that setup took from the record.
	beam->kind = kind;
	return FinishEntityBeam(beam, info);
}

Beam_t* CViewRenderBeams::CreateBeamEnts(BeamInfo_t& info)
{
	return CreateBetweenEntities(info, info.kind < 0 ? BEAMKIND_POINTS : info.kind);
}

Beam_t* CViewRenderBeams::CreateBeamEntPoint(BeamInfo_t& info)
{
	// A null entity is fine here, since that end is then a fixed point, but an entity that is
	// given must have a model.
	if (info.life != 0.0f && ((info.startEntity && !HasModel(info.startEntity)) ||
							  (info.endEntity && !HasModel(info.endEntity))))
		return nullptr;
	info.modelIndex = IndexOfName(info.modelName, info.modelIndex);
	info.haloIndex = IndexOfName(info.haloName, info.haloIndex);
	Beam_t* beam = CreateGenericBeam(info);
	if (!beam)
		return nullptr;
	beam->kind = BEAMKIND_POINTS;
	// The flags now say which ends follow an entity; an end without its flag keeps the point
	// copied from the record.
	beam->flags = 0;
	if (info.startEntity)
	{
		beam->flags |= FBEAM_STARTENTITY;
		beam->entity[0] = info.startEntity->GetRefEHandle();
		beam->attachmentIndex[0] = info.startAttachment;
		info.start = Vector();
	}
	if (info.endEntity)
	{
		beam->flags |= FBEAM_ENDENTITY;
		beam->entity[1] = info.endEntity->GetRefEHandle();
		beam->attachmentIndex[1] = info.endAttachment;
		info.end = Vector();
	}
	SetBeamAttributes(beam, info);
	// Must be set before UpdateBeam, because the endpoint search treats a lost entity differently
	// for a lasting beam.
	if (info.life == 0.0f)
		beam->flags |= FBEAM_FOREVER;
	UpdateBeam(beam, 0.0f);
	return beam;
}

Beam_t* CViewRenderBeams::CreateBeamPoints(BeamInfo_t& info)
{
	// A timed beam outside the visible set is not made at all. A life of 0 skips the test but does
	// not add FBEAM_FOREVER here, so such a beam needs that flag in the record to outlast the next
	// update.
	if (info.life != 0.0f && !CullBeam(info.start, info.end, true))
		return nullptr;
	info.modelIndex = IndexOfName(info.modelName, info.modelIndex);
	info.haloIndex = IndexOfName(info.haloName, info.haloIndex);
	Beam_t* beam = CreateGenericBeam(info);
	if (!beam)
		return nullptr;
	SetBeamAttributes(beam, info);
	return beam;
}

Beam_t* CViewRenderBeams::CreateBeamRing(BeamInfo_t& info) { return CreateBetweenEntities(info, BEAMKIND_RING); }

Beam_t* CViewRenderBeams::CreateBeamRingPoint(BeamInfo_t& info)
{
	// The beam starts as a single point at the centre. Attachment 2 keeps that centre, from which
	// UpdateBeam spreads the two ends when the radii differ.
	info.start = info.end = info.centre;
	Beam_t* beam = CreateGenericBeam(info);
	if (!beam)
		return nullptr;
	beam->kind = BEAMKIND_RINGPOINT;
	beam->startRadius = info.startRadius;
	beam->endRadius = info.endRadius;
	beam->attachment[2] = info.centre;
	SetBeamAttributes(beam, info);
	return beam;
}

// Start and end are used as given, without entities. For a disk or cylinder the z difference
// between them serves as the radius in ComputeBounds.
Beam_t* CViewRenderBeams::CreateBeamCircle(BeamInfo_t& info)
{
	Beam_t* beam = CreateGenericBeam(info);
	if (!beam)
		return nullptr;
	beam->kind = info.kind;
	SetBeamAttributes(beam, info);
	return beam;
}

Beam_t* CViewRenderBeams::CreateBeamFollow(BeamInfo_t& info)
{
	// Overwrites the caller's record: the real start comes from the entity in the update below,
	// and a speed of 1 makes the phase begin at the current time.
	info.start = info.end = Vector();
	info.speed = 1.0f;
	Beam_t* beam = CreateGenericBeam(info);
	if (!beam)
		return nullptr;
	beam->kind = BEAMKIND_FOLLOW;
	beam->flags = FBEAM_STARTENTITY;
	beam->entity[0] = info.startEntity ? info.startEntity->GetRefEHandle() : CHandleBase();
	beam->attachmentIndex[0] = info.startAttachment;
	// The record's start frame and frame rate are not used for this kind.
	beam->frame = 0.0f;
	beam->frameRate = 1.0f;
	beam->flags |= info.flags;
	beam->r = info.red;
	beam->g = info.green;
	beam->b = info.blue;
	UpdateBeam(beam, 0.0f);
	return beam;
}

// Moves and recolours an existing beam. Kind, model, widths, die time and segment count stay as
// they were, and flags can only be added.
void CViewRenderBeams::UpdateBeamInfo(Beam_t* beam, BeamInfo_t& info)
{
	beam->attachment[0] = info.start;
	beam->attachment[1] = info.end;
	beam->delta = info.end - info.start;
	SetBeamAttributes(beam, info);
}

// --- the parameter forms --------------------------------------------------------------------

namespace
{
// Fills the fields the parameter forms share. Entities, points, kind, flags and radii keep the
// defaults of BeamInfo_t until the caller sets them.
BeamInfo_t ParameterRecord(int modelIndex, int haloIndex, float haloScale, float life, float width, float endWidth,
						   float fadeLength, float amplitude, float brightness, float speed, int startFrame,
						   float frameRate, float r, float g, float b)
{
	BeamInfo_t info;
	info.modelIndex = modelIndex;
	info.haloIndex = haloIndex;
	info.haloScale = haloScale;
	info.life = life;
	info.width = width;
	info.endWidth = endWidth;
	info.fadeLength = fadeLength;
	info.amplitude = amplitude;
	info.brightness = brightness;
	info.speed = speed;
	info.startFrame = startFrame;
	info.frameRate = frameRate;
	info.red = r;
	info.green = g;
	info.blue = b;
	return info;
}
} // namespace

void CViewRenderBeams::CreateBeamEnts(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale,
									  float life, float width, float endWidth, float fadeLength, float amplitude,
									  float brightness, float speed, int startFrame, float frameRate, float r, float g,
									  float b, int kind)
{
	BeamInfo_t info = ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude,
									  brightness, speed, startFrame, frameRate, r, g, b);
	info.kind = kind;
	// The same packed number yields both the entity and its attachment.
	info.startEntity = EntityOfNumber(startEnt);
	info.startAttachment = AttachmentOfNumber(startEnt);
	info.endEntity = EntityOfNumber(endEnt);
	info.endAttachment = AttachmentOfNumber(endEnt);
	CreateBeamEnts(info);
}

void CViewRenderBeams::CreateBeamEntPoint(int startEnt, const Vector* start, int endEnt, const Vector* end,
										  int modelIndex, int haloIndex, float haloScale, float life, float width,
										  float endWidth, float fadeLength, float amplitude, float brightness,
										  float speed, int startFrame, float frameRate, float r, float g, float b)
{
	BeamInfo_t info = ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude,
									  brightness, speed, startFrame, frameRate, r, g, b);
	// A positive number names an entity, and nothing is created if it doesn't exist. Zero or less
	// means a fixed point, with the world's origin standing in for a null pointer.
	if (startEnt > 0)
	{
		info.startEntity = EntityOfNumber(startEnt);
		info.startAttachment = AttachmentOfNumber(startEnt);
		if (!info.startEntity)
			return;
	}
	else
		info.start = start ? *start : Vector();
	if (endEnt > 0)
	{
		info.endEntity = EntityOfNumber(endEnt);
		info.endAttachment = AttachmentOfNumber(endEnt);
		if (!info.endEntity)
			return;
	}
	else
		info.end = end ? *end : Vector();
	CreateBeamEntPoint(info);
}

void CViewRenderBeams::CreateBeamPoints(const Vector& start, const Vector& end, int modelIndex, int haloIndex,
										float haloScale, float life, float width, float endWidth, float fadeLength,
										float amplitude, float brightness, float speed, int startFrame, float frameRate,
										float r, float g, float b)
{
	BeamInfo_t info = ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude,
									  brightness, speed, startFrame, frameRate, r, g, b);
	info.start = start;
	info.end = end;
	CreateBeamPoints(info);
}

void CViewRenderBeams::CreateBeamRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale,
									  float life, float width, float endWidth, float fadeLength, float amplitude,
									  float brightness, float speed, int startFrame, float frameRate, float r, float g,
									  float b, int flags)
{
	BeamInfo_t info = ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude,
									  brightness, speed, startFrame, frameRate, r, g, b);
	info.startEntity = EntityOfNumber(startEnt);
	info.startAttachment = AttachmentOfNumber(startEnt);
	info.endEntity = EntityOfNumber(endEnt);
	info.endAttachment = AttachmentOfNumber(endEnt);
	info.flags = flags;
	CreateBeamRing(info);
}

void CViewRenderBeams::CreateBeamRingPoint(const Vector& centre, float startRadius, float endRadius, int modelIndex,
										   int haloIndex, float haloScale, float life, float width, float endWidth,
										   float fadeLength, float amplitude, float brightness, float speed,
										   int startFrame, float frameRate, float r, float g, float b, int flags)
{
	BeamInfo_t info = ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude,
									  brightness, speed, startFrame, frameRate, r, g, b);
	info.centre = centre;
	info.startRadius = startRadius;
	info.endRadius = endRadius;
	info.flags = flags;
	CreateBeamRingPoint(info);
}

void CViewRenderBeams::CreateBeamCircle(int kind, const Vector& start, const Vector& end, int modelIndex,
										int haloIndex, float haloScale, float life, float width, float endWidth,
										float fadeLength, float amplitude, float brightness, float speed,
										int startFrame, float frameRate, float r, float g, float b)
{
	BeamInfo_t info = ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude,
									  brightness, speed, startFrame, frameRate, r, g, b);
	info.kind = kind;
	info.start = start;
	info.end = end;
	CreateBeamCircle(info);
}

void CViewRenderBeams::CreateBeamFollow(int startEnt, int modelIndex, int haloIndex, float haloScale, float life,
										float width, float endWidth, float fadeLength, float r, float g, float b,
										float brightness)
{
	// The life is passed a second time as the amplitude. The speed of 0 doesn't last, as
	// CreateBeamFollow sets it to 1.
	BeamInfo_t info =
		ParameterRecord(modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, life, brightness, 0.0f, 0,
						0.0f, r, g, b);
	info.startEntity = EntityOfNumber(startEnt);
	info.startAttachment = AttachmentOfNumber(startEnt);
	CreateBeamFollow(info);
}

// --- updating --------------------------------------------------------------------------------

bool BeamGetAttachmentPoint(C_BaseEntity* entity, int attachment, bool useHitboxes, Vector& point)
{
	// Tries the most exact point first: hitbox centre, then attachment, then the middle of a
	// player's box, then the render origin. An existing entity therefore always yields a point,
	// and false means there is no entity.
	if (!entity)
		return false;
	// In this mode the attachment number is read as a hitbox index; if that fails, the same number
	// is tried as an attachment.
	if (useHitboxes)
		if (C_BaseAnimating* animating = entity->GetBaseAnimating())
			if (animating->GetHitboxWorldCentre(attachment, point))
				return true;
	QAngle angles;
	if (attachment > 0 && entity->GetAttachment(attachment, point, angles))
		return true;
	if (entity->IsPlayer())
	{
		Vector mins, maxs;
		entity->WorldSpaceAABB(&mins, &maxs);
		point = (mins + maxs) * 0.5f;
		return true;
	}
	point = entity->GetRenderOrigin();
	return true;
}

bool CViewRenderBeams::RecomputeBeamEndpoints(Beam_t* beam)
{
	if (beam->flags & FBEAM_STARTENTITY)
	{
		C_BaseEntity* start = g_EntityList.GetBaseEntityFromHandle(beam->entity[0]);
		// The visible flag is not cleared here once set, so a beam that loses its start entity
		// goes on from the last known point. Unless it lasts forever, it also stops looking for
		// the entity.
		if (BeamGetAttachmentPoint(start, beam->attachmentIndex[0], (beam->flags & FBEAM_USE_HITBOXES) != 0,
								   beam->attachment[0]))
			beam->flags |= FBEAM_STARTVISIBLE;
		else if (!(beam->flags & FBEAM_FOREVER))
			beam->flags &= ~FBEAM_STARTENTITY;
		// The start has never been found, so there is no point to draw from.
		if (!(beam->flags & FBEAM_STARTVISIBLE))
			return false;
	}
	if (beam->flags & FBEAM_ENDENTITY)
	{
		C_BaseEntity* end = g_EntityList.GetBaseEntityFromHandle(beam->entity[1]);
		if (BeamGetAttachmentPoint(end, beam->attachmentIndex[1], (beam->flags & FBEAM_USE_HITBOXES) != 0,
								   beam->attachment[1]))
		{
			beam->flags |= FBEAM_ENDVISIBLE;
			return true;
		}
		// Losing the end is stricter than losing the start: a timed beam dies now, while a lasting
		// one keeps its flag and looks again at the next update.
		if (!(beam->flags & FBEAM_FOREVER))
		{
			beam->flags &= ~FBEAM_ENDENTITY;
			beam->die = ClientCurTime();
		}
		return false;
	}
	return true;
}

bool CViewRenderBeams::UpdateBeam(Beam_t* beam, float frameTime)
{
	if (beam->modelIndex < 0)
	{
		beam->die = ClientCurTime();
		return false;
	}
	// With noise made only once, the phase runs 1 to 2 times as fast, at random, in place of a
	// changing shape.
	if (beam->flags & FBEAM_ONLYNOISEONCE)
		beam->freq += frameTime * EngineRandom(1.0f, 2.0f);
	else
		beam->freq += frameTime;
	// Both ends of the noise are pinned to zero, so the displacement vanishes where the beam meets
	// its endpoints.
	beam->rgNoise[0] = beam->rgNoise[NOISE_DIVISIONS] = 0.0f;
	// Noise is made anew on each update unless the flag asks for one shape, which calculatedNoise
	// then protects.
	if (beam->amplitude != 0.0f && (!(beam->flags & FBEAM_ONLYNOISEONCE) || !beam->calculatedNoise))
	{
		// Half a sine wave over the length: 0 at the start and 1 in the middle.
		if (beam->flags & FBEAM_SINENOISE)
			for (int i = 0; i < NOISE_DIVISIONS; ++i)
				beam->rgNoise[i] = std::sin(static_cast<float>(i) * 3.14159265358979f / NOISE_DIVISIONS);
		else
			Noise_Divide(beam->rgNoise, NOISE_DIVISIONS, 1.0f);
		beam->calculatedNoise = true;
	}
	if (beam->flags & (FBEAM_STARTENTITY | FBEAM_ENDENTITY))
	{
		if (!RecomputeBeamEndpoints(beam))
			return false;
		// The ends may have moved, so the values derived from them are worked out again.
		beam->delta = beam->attachment[1] - beam->attachment[0];
		beam->segments = SegmentsFor(beam->delta, beam->amplitude);
	}
	// A point whose entity is gone falls back on the one before it, which closes the gap in the
	// curve. Going upwards matters, as point i - 1 must already be up to date.
	if (beam->kind == BEAMKIND_SPLINE)
		for (int i = 1; i < beam->numAttachments && i < MAX_BEAM_ENTS; ++i)
		{
			C_BaseEntity* entity = g_EntityList.GetBaseEntityFromHandle(beam->entity[i]);
			if (!BeamGetAttachmentPoint(entity, beam->attachmentIndex[i], (beam->flags & FBEAM_USE_HITBOXES) != 0,
										beam->attachment[i]))
				beam->attachment[i] = beam->attachment[i - 1];
		}
	if (beam->kind == BEAMKIND_RINGPOINT && beam->endRadius != beam->startRadius)
	{
		// The radius runs from start to end as the life runs out. From 10 to 50 with a life of 2 s
		// and 0.5 s left, frac is 0.25 and the radius 10 + 0.75 × 40 = 40, which puts the ends 20
		// units either side of the centre on x.
		const float remaining = beam->die - ClientCurTime();
		float frac = remaining < beam->life && beam->life > 0.0f ? remaining / beam->life : 1.0f;
		frac = std::clamp(frac, 0.0f, 1.0f);
		const float radius = beam->startRadius + (1.0f - frac) * (beam->endRadius - beam->startRadius);
		const Vector& centre = beam->attachment[2];
		beam->attachment[0] = centre - Vector(radius * 0.5f, 0.0f, 0.0f);
		beam->attachment[1] = centre + Vector(radius * 0.5f, 0.0f, 0.0f);
		beam->delta = beam->attachment[1] - beam->attachment[0];
		beam->segments = SegmentsFor(beam->delta, beam->amplitude);
	}
	// Only point-to-point beams are tested against the view. One that is out of sight keeps its
	// old t for now but stays alive.
	if (beam->kind == BEAMKIND_POINTS && !CullBeam(beam->attachment[0], beam->attachment[1], false))
		return false;
	// t is the phase as a share of phase plus time left: 0.5 with 1.5 s to go gives 0.25, and it
	// reaches 1 at the die time. The test keeps a sum of zero from dividing.
	const float s = (beam->die - ClientCurTime()) + beam->freq;
	beam->t = s != 0.0f ? beam->freq / s : 1.0f;
	// A fade length of 0 means the full length, taken once at the first update that gets this far
	// and kept even if the beam later stretches.
	if (beam->fadeLength == 0.0f)
		beam->fadeLength = beam->delta.Length();
	return true;
}

void CViewRenderBeams::UpdateTempEntBeams()
{
	const float frameTime = ClientFrameTime();
	// A frame time of 0 means the game is paused, so beams neither move nor expire.
	if (!m_pActiveBeams || frameTime == 0.0f)
		return;
	const float now = ClientCurTime();
	Beam_t** link = &m_pActiveBeams;
	while (*link)
	{
		Beam_t* beam = *link;
		if ((beam->flags & FBEAM_FOREVER) || now < beam->die)
		{
			// The result is ignored on purpose of the die time alone: a beam that failed its
			// update stays listed until that time passes. Bounds come second because they read the
			// new endpoints, and the leaf system is told last.
			UpdateBeam(beam, frameTime);
			beam->ComputeBounds();
			if (beam->RenderHandle() != INVALID_CLIENT_RENDER_HANDLE && ClientLeafSystem())
				ClientLeafSystem()->MarkRenderableDirty(beam->RenderHandle());
			link = &beam->next;
			continue;
		}
		*link = beam->next;
		BeamFree(beam);
	}
}

// Only beams that start at the entity are affected; one that merely ends there is left to
// RecomputeBeamEndpoints.
void CViewRenderBeams::KillBeamsOfEntity(C_BaseEntity* entity)
{
	if (!entity)
		return;
	const CHandleBase handle = entity->GetRefEHandle();
	const float now = ClientCurTime();
	Beam_t** link = &m_pActiveBeams;
	while (*link)
	{
		Beam_t* beam = *link;
		if (beam->entity[0] != handle)
		{
			link = &beam->next;
			continue;
		}
		// The beam stops tracking entities and holds its last points. A follow beam lives on this
		// way until its die time, so its trail can run out.
		beam->flags &= ~(FBEAM_STARTENTITY | FBEAM_ENDENTITY);
		if (beam->kind == BEAMKIND_FOLLOW)
		{
			link = &beam->next;
			continue;
		}
		beam->die = now - 0.1f;
		// The nodes are dated into the past so that BeamFree hands back the whole trail.
		for (BeamTrail_t* node = beam->trail; node; node = node->next)
			node->die = now - 0.1f;
		*link = beam->next;
		BeamFree(beam);
	}
}
