/*
 * Holds the beam service's state and splits its work between creating, updating and drawing. Beams
 * sit in a fixed array and are linked through their next pointers; trail nodes have a free list of
 * their own, from which a follow beam takes nodes while it is drawn. UpdateBeam places a beam's
 * ends, and drawing then reads the result. A beam entity takes the same path with a local beam
 * that SetupBeam fills, so a change to SetupBeam or UpdateBeam affects both sources.
 */
#pragma once
// The beam service's class, shared by its pool and drawing files.
#include "client/effects/viewrenderbeams.h"

class CViewRenderBeams final : public IViewRenderBeams
{
public:
	CViewRenderBeams();
	~CViewRenderBeams() override;
	// The list heads point into this object's own array, so a copy would hold pointers into the
	// original.
	CViewRenderBeams(const CViewRenderBeams&) = delete;
	CViewRenderBeams& operator=(const CViewRenderBeams&) = delete;

	void InitBeams() override;
	void ShutdownBeams() override;
	void ClearBeams() override;
	void UpdateTempEntBeams() override;
	void DrawBeam(Beam_t* beam) override;
	// Ends in the Beam_t overload, after building a beam from the entity.
	void DrawBeam(C_Beam* beam) override;
	void KillBeamsOfEntity(C_BaseEntity* entity) override;
	// An entity number of 0x3005 means entity 5, attachment 3. The default for kind is on the
	// interface alone, and default arguments follow the static type, so a call through this class
	// must pass it.
	void CreateBeamEnts(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
						float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
						int startFrame, float frameRate, float r, float g, float b, int kind) override;
	Beam_t* CreateBeamEnts(BeamInfo_t& info) override;
	void CreateBeamEntPoint(int startEnt, const Vector* start, int endEnt, const Vector* end, int modelIndex,
							int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength,
							float amplitude, float brightness, float speed, int startFrame, float frameRate, float r,
							float g, float b) override;
	Beam_t* CreateBeamEntPoint(BeamInfo_t& info) override;
	void CreateBeamPoints(const Vector& start, const Vector& end, int modelIndex, int haloIndex, float haloScale,
						  float life, float width, float endWidth, float fadeLength, float amplitude, float brightness,
						  float speed, int startFrame, float frameRate, float r, float g, float b) override;
	Beam_t* CreateBeamPoints(BeamInfo_t& info) override;
	void CreateBeamRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
						float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
						int startFrame, float frameRate, float r, float g, float b, int flags) override;
	Beam_t* CreateBeamRing(BeamInfo_t& info) override;
	void CreateBeamRingPoint(const Vector& centre, float startRadius, float endRadius, int modelIndex, int haloIndex,
							 float haloScale, float life, float width, float endWidth, float fadeLength,
							 float amplitude, float brightness, float speed, int startFrame, float frameRate, float r,
							 float g, float b, int flags) override;
	Beam_t* CreateBeamRingPoint(BeamInfo_t& info) override;
	void CreateBeamCircle(int kind, const Vector& start, const Vector& end, int modelIndex, int haloIndex,
						  float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
						  float brightness, float speed, int startFrame, float frameRate, float r, float g,
						  float b) override;
	Beam_t* CreateBeamCircle(BeamInfo_t& info) override;
	void CreateBeamFollow(int startEnt, int modelIndex, int haloIndex, float haloScale, float life, float width,
						  float endWidth, float fadeLength, float r, float g, float b, float brightness) override;
	Beam_t* CreateBeamFollow(BeamInfo_t& info) override;
	void FreeBeam(Beam_t* beam) override;
	void UpdateBeamInfo(Beam_t* beam, BeamInfo_t& info) override;

	// Sets up a beam from a record (kind, model, points, widths, segments); shared with the beam
	// entity's one-off beam.
	static void SetupBeam(Beam_t* beam, const BeamInfo_t& info);
	// One update of a beam; false when it ended or could not place its ends.
	bool UpdateBeam(Beam_t* beam, float frameTime);

	int ActiveCount() const;
	// Counts nodes whether free or in use: taking one from the free list while drawing does not
	// change it.
	int NodeCount() const { return m_nNumBeamTrails; }
	int FreeNodes() const;

private:
	Beam_t* BeamAlloc(bool renderable);
	void BeamFree(Beam_t* beam);
	Beam_t* CreateGenericBeam(BeamInfo_t& info);
	// Both ends on entities, then the colour and frames, then one update.
	Beam_t* FinishEntityBeam(Beam_t* beam, const BeamInfo_t& info);
	// A beam of that kind between the two entities of the record, from where they stand.
	Beam_t* CreateBetweenEntities(BeamInfo_t& info, int kind);
	void SetBeamAttributes(Beam_t* beam, const BeamInfo_t& info);
	bool RecomputeBeamEndpoints(Beam_t* beam);
	// Takes the address of the head pointer so that the head itself can be unlinked; the caller
	// must read the head again afterwards.
	void FreeDeadTrails(BeamTrail_t** trail);
	// color includes the beam's brightness, srcColor does not; the halo uses the latter.
	void DrawBeamWithHalo(Beam_t* beam, int frame, int renderMode, const float* color, const float* srcColor,
						  const model_t* sprite, const model_t* halo);
	void DrawLaser(Beam_t* beam, int frame, int renderMode, const float* color, const model_t* sprite);
	void DrawTesla(Beam_t* beam, int frame, int renderMode, const float* color, const model_t* sprite);
	void DrawBeamFollowTrail(Beam_t* beam, int frame, int renderMode, const float* color, const model_t* sprite,
							 float frameTime);

	static constexpr int kMaxBeams = 128;
	// The beams are stored inside the service, so their addresses hold as long as it does. Each
	// carries 129 noise floats, which makes about 66 KB for the noise of all 128.
	Beam_t m_Beams[kMaxBeams];
	// Both lists use Beam_t::next, so a beam can be on only one of them at a time.
	Beam_t* m_pActiveBeams = nullptr;
	Beam_t* m_pFreeBeams = nullptr;
	BeamTrail_t* m_pBeamTrails = nullptr;
	// Free nodes and a beam's trail share the node's next link, so a node must leave this list
	// before it joins a trail.
	BeamTrail_t* m_pFreeTrails = nullptr;
	int m_nNumBeamTrails = 0;
};
