#pragma once
// "point_template": names up to sixteen template entities and spawns a fresh
// copy of the whole group on "ForceSpawn".
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "server/entity/pointentity.h"

struct template_t
{
	DATA_DECLARE_PLAIN();

	int iTemplateIndex = -1;
	VMatrix matEntityToTemplate;
};

class CPointTemplate : public CLogicalEntity
{
public:
	QV_CLASS(CPointTemplate, CLogicalEntity);
	DATA_DECLARE();

	static const int kMaxTemplates = 16;

	void Spawn() override;
	void Precache() override;
	virtual void PrecacheTemplates();

	void CollectTemplateEntities();
	int GetNumTemplateEntities() const { return m_hTemplateEntities.Count(); }
	CBaseEntity* GetTemplateEntity(int index) const;
	void AddTemplate(CBaseEntity* entity, const char* mapData, int length);
	void FinishTemplateGroup();
	bool ShouldRemoveTemplateEntities() const { return (m_spawnflags & 1) == 0; }
	bool AllowNameFixup() const { return (m_spawnflags & 2) == 0; }
	int GetNumTemplates() const { return m_hTemplates.Count(); }
	int GetTemplateIndexForTemplate(int index) const { return m_hTemplates[index].iTemplateIndex; }

	bool CreateInstance(const Vector& origin, const QAngle& angles, CUtlVector<CBaseEntity*>* newEntities);
	void InputForceSpawn(InputData& data);

	// The text a template is made from: fixed up for the current instance when its group needs it.
	const char* TemplateText(int templateNumber);

	string_t m_iszTemplateEntityNames[kMaxTemplates];
	CUtlVector<CBaseEntity*> m_hTemplateEntities;
	CUtlVector<template_t> m_hTemplates;
	COutputEvent m_pOutputOnSpawned;
};
