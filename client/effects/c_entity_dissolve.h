#pragma once
// An energy dissolve on the client: parented to the entity it dissolves, it
// covers that entity's hitboxes with sparks and glows, throws lightning arcs to
// nearby surfaces, tints the entity towards black and fades it out. A plain
// dissolve makes a ragdoll float upward through a physics motion controller.
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"
#include "platform/engine/physics_engine.h"

struct Matrix3x4;
struct StudioBBox;
class IPhysicsMotionController;

class C_EntityDissolve : public C_BaseEntity, public IMotionEvent
{
public:
	QV_CLIENT_CLASS();
	C_EntityDissolve();
	~C_EntityDissolve() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	bool ShouldDraw() override { return true; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	int DrawModel(int flags) override;
	void UpdateOnRemove() override;

	// The floating of a plain dissolve's ragdoll, for one object and step.
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;
	using C_BaseEntity::Simulate;

	float FadeInFraction() const;
	float FadeOutFraction() const;
	float ModelFadeFraction() const;

	void EnsureEmitter();
	void ScheduleArcs();
	void ShootArc(const Matrix3x4& bone, bool randomDirection, float yaw);
	void DrawArcBeam(const Vector& start, const Vector& end, C_BaseEntity* parent);
	// A hitbox's centre and its two axes across the view, each as long as the box reaches along it.
	static void HitboxViewExtents(const StudioBBox* box, const Matrix3x4& bone, const Vector& viewOrigin,
								  Vector& centre, Vector& axisA, Vector& axisB);

	IPhysicsMotionController* FloatController() const { return m_pFloatController; }

	// Networked.
	float m_flStartTime = 0.0f;
	float m_flFadeOutStart = 0.0f;
	float m_flFadeOutLength = 0.0f;
	float m_flFadeOutModelStart = 0.0f;
	float m_flFadeOutModelLength = 0.0f;
	float m_flFadeInStart = 0.0f;
	float m_flFadeInLength = 0.0f;
	int m_nDissolveType = 0;

	// Set to nothing by the ragdoll code; no drawing reads them.
	int m_nMagnitude = 0;
	uint8_t m_bCoreExplode = 0;

	// Client-only.
	CSmartPtr<CSimpleEmitter> m_pSparkEmitter;
	float m_flNextArcTime = 0.0f;
	// A dissolve the client made for itself is not the server's, and goes when it is done.
	bool m_bServerOwned = true;
	IPhysicsMotionController* m_pFloatController = nullptr;
	bool m_bFinished = false;

private:
	C_BaseEntity* Parent() const;
	void SetupFloat(C_BaseEntity* parent);
};
