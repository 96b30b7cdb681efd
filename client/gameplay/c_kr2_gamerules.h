#pragma once
// The base game's rules on the client: the collision pairs of the game's own
// groups, one of which the physics cannon's strong mode changes; the server sets
// that mode through the rules proxy entity, whose nested table is decoded into
// the rules object.
#include <cstdint>

#include "client/entry/c_gamerules.h"
#include "client/entry/dt_recv.h"

class C_Kestrune2 : public C_SingleplayRules
{
public:
	QV_RECV_TABLE_ACCESS(DT_KR2GameRules);
	~C_Kestrune2() override = default;

	bool ShouldCollide(int group0, int group1) override;
	// A question the client never asks of these rules; always false.
	virtual bool AnswersExtraQuery(int /*what*/) { return false; }

	bool MegaPhysgun() const { return m_bMegaPhysgun; }

	// The physics cannon's strong mode: what it throws passes through the player.
	bool m_bMegaPhysgun = false;
};

// Makes the base game's rules the current rules.
C_GameRules* CreateKestrune2Rules();

// The base game's rules as such, or null when other rules (or none) are in force.
inline C_Kestrune2* KR2GameRules() { return dynamic_cast<C_Kestrune2*>(GameRules()); }

class C_Kestrune2Proxy final : public C_GameRulesProxy
{
public:
	QV_CLIENT_CLASS();
	static const char* ClassName() { return "C_Kestrune2Proxy"; }
};
