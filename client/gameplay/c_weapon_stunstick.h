#pragma once
// Two small effects of the base game's weapons that the client draws alone: the
// stun stick's glowing tip and crackling arcs while it is switched on, and the
// glowing trail behind a flying crossbow bolt, measured from the bolt's
// movement since the last frame.
#include "client/gameplay/c_basekrcombatweapon.h"
#include "client/player/c_basecombatcharacter.h"

class C_WeaponStunStick final : public C_BaseKRBludgeonWeapon
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_WeaponStunStick);
	datadesc_t* GetPredictionDescMap() override;

	int ChooseRenderGroup() override { return 1; }
	// The tip's two glows while switched on, then the weapon.
	int DrawModel(int flags) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	// One frame in six (on average) an arc from the tip while switched on.
	void ClientThink() override;

	uint8_t m_bActive = 0;

private:
	// Attachment 1 pulled back one unit along its own forward direction.
	void TipPosition(Vector& tip);
};

class C_CrossbowBolt final : public C_BaseCombatCharacter
{
public:
	QV_CLIENT_CLASS();
	static const char* ClassName() { return "C_CrossbowBolt"; }

	int ChooseRenderGroup() override { return 2; }
	// The model in the normal pass; in the pass whose flags have the sign bit, the trail of
	// the last frame's movement, refreshing the measure once a frame. Always 1 then.
	int DrawModel(int flags) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	// A new frame: the next trail pass measures again.
	void ClientThink() override { m_bUpdated = false; }

	Vector m_vecLastOrigin;
	bool m_bUpdated = false;
};
