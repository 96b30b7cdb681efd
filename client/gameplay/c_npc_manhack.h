#pragma once
// The manhack's engine and blade sounds, sliding to the pitches the server
// sets, and the rollermine's crackling arcs and glows while it is open.
#include "client/player/c_ai_basenpc.h"

class CSoundPatch;

class C_NPC_Manhack : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_NPC_Manhack);
	static const char* ClassName() { return "C_NPC_Manhack"; }
	~C_NPC_Manhack() override;
	// Named for the saved game; no fields of its own.
	datadesc_t* GetDataDescMap() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	// Starts the patches still missing, silent, rising to 0.7 in 2 s; only with both pitches set.
	void SoundInit();
	void SoundShutdown();

	CSoundPatch* m_pEngineSound1 = nullptr;
	CSoundPatch* m_pEngineSound2 = nullptr;
	CSoundPatch* m_pBladeSound = nullptr;
	// Below 0: the engines are off (the wire carries one more).
	int32_t m_nEnginePitch1 = -1;
	int32_t m_nEnginePitch2 = -1;
	float m_flEnginePitch1Time = 0.0f;
	float m_flEnginePitch2Time = 0.0f;
};

class C_RollerMine : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_RollerMine);
	static const char* ClassName() { return "C_RollerMine"; }

	int ChooseRenderGroup() override { return 1; }
	int DrawModel(int flags) override;
	// The arc, the glows: only while open, active and not paused. True when drawn.
	bool DrawEffects();

	uint8_t m_bIsOpen = 0;
	float m_flActiveTime = 0.0f;
};

// The arc's end attachment for a start a and a draw b (both 0..10): b, or a neighbour of a
// (wrapped into 0..10) when the two are equal; side picks which neighbour (0 below, 1 above).
int RollerArcEnd(int a, int b, int side);
