#pragma once
// Outputs when the ground under a player turns to or from a chosen material;
// the player's movement reports each change of ground material here.
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CBasePlayer;

class CEnvPlayerSurfaceTrigger : public CPointEntity
{
public:
	QV_CLASS(CEnvPlayerSurfaceTrigger, CPointEntity);
	DATA_DECLARE();

	~CEnvPlayerSurfaceTrigger() override;
	void Spawn() override;
	void OnRestore() override;

	// Every live trigger hears of a new ground material (a surface property's
	// one-character code); code 0, no material, says nothing.
	static void ReportPlayerSurface(CBasePlayer* player, char material);

	void OnPlayerMaterial(CBasePlayer* player, int code);
	void UpdateMaterialThink();
	void InputDisable(InputData&) { m_bDisabled = true; }
	void InputEnable(InputData&) { m_bDisabled = false; }

	int m_iTargetGameMaterial = 0;
	int m_iCurrentGameMaterial = 0;
	bool m_bDisabled = false;
	COutputEvent m_OnSurfaceChangedToTarget;
	COutputEvent m_OnSurfaceChangedFromTarget;

private:
	void Enlist();
};
