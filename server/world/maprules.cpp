// The map's rule entities: score, end of game, HUD text, players in a zone,
// equipment and teams, each gated by an optional master; and point messages,
// text at a spot shown to a nearby player.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_messages.h"
#include "server/entity/collisionproperty.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/maprules.h"
#include "shared/entity/text_values.h"
#include "shared/movement/player_consts.h"

namespace
{
// Without engine globals the count is 1, so the zone loop looks at one slot and game_text takes
// its single-player path.
int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

CBasePlayer* AsPlayer(CBaseEntity* entity)
{
	return entity && entity->IsPlayer() ? static_cast<CBasePlayer*>(entity) : nullptr;
}

constexpr int kHumanHull = 0;
constexpr int kSmallCentredHull = 1;
// Characters without the terminator; the buffer in DrawOverlay adds one for it, and longer text is
// cut at 511.
constexpr int kMaxMessageText = 511;
} // namespace

// --- the rule entity bases -------------------------------------------------------------------

class CRuleEntity : public CBaseEntity
{
public:
	QV_CLASS(CRuleEntity, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		AddEffects(EFFECTF_NODRAW);
	}
	// An unset master lets everyone through, a null activator included. Otherwise the named master
	// decides for this activator. Derived classes have to ask for themselves; nothing in the base
	// does it for them.
	bool CanFireForActivator(CBaseEntity* activator)
	{
		return !m_iszMaster || UTIL_IsMasterTriggered(m_iszMaster, activator);
	}

	string_t m_iszMaster;
};

DATA_BEGIN(CRuleEntity)
DATA_KEYFIELD(m_iszMaster, FIELD_STRING, "master")
DATA_END()

class CRulePointEntity : public CRuleEntity
{
public:
	QV_CLASS(CRulePointEntity, CRuleEntity);
	DATA_DECLARE();

	// Keys are applied before spawning, so clearing the score here also wipes a value read from
	// the map. A derived class that fills m_Score from a key has to carry it across this call.
	void Spawn() override
	{
		BaseClass::Spawn();
		m_ModelName = STRING_NONE;
		m_Score = 0;
	}

	int m_Score = 0;
};

DATA_BEGIN(CRulePointEntity)
DATA_FIELD(m_Score, FIELD_INTEGER)
DATA_END()

// The volume keeps its brush for traces while it is invisible and not solid.
class CRuleBrushEntity : public CRuleEntity
{
public:
	QV_CLASS(CRuleBrushEntity, CRuleEntity);

	void Spawn() override
	{
		// The model is set up first so that the base class has the last word on solidity, movement
		// and visibility.
		UseOwnModel(this);
		BaseClass::Spawn();
	}
};

// --- game_score ------------------------------------------------------------------------------

class CGameScore : public CRulePointEntity
{
public:
	QV_CLASS(CGameScore, CRulePointEntity);
	DATA_DECLARE();

	enum
	{
		SF_SCORE_NEGATIVE = 0x1,
		SF_SCORE_TEAM = 0x2,
	};

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "points") == 0)
		{
			m_Score = atoi(value);
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		// The base Spawn sets m_Score to 0, so the points from the map are held in a local and put
		// back: with "points" at 5, m_Score goes 5, 0, 5.
		const int score = m_Score;
		BaseClass::Spawn();
		m_Score = score;
	}
	void Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) override { Award(activator); }
	void InputApplyScore(InputData& data) { Award(data.pActivator); }

private:
	// Shared by Use and ApplyScore. An activator that is missing, not a player or refused by the
	// master scores nothing. One flag chooses between the team's score and the player's own; the
	// other is passed on to the score call as its permission for negative scores.
	void Award(CBaseEntity* activator)
	{
		if (!CanFireForActivator(activator) || !AsPlayer(activator))
			return;
		const bool allowNegative = (m_spawnflags & SF_SCORE_NEGATIVE) != 0;
		if (m_spawnflags & SF_SCORE_TEAM)
			activator->AddTeamScoreIfPlayer(m_Score, allowNegative);
		else
			activator->AddScoreIfPlayer(m_Score, allowNegative);
	}
};

DATA_BEGIN(CGameScore)
DATA_INPUTFUNC(FIELD_VOID, "ApplyScore", InputApplyScore)
DATA_END()

QV_ENTITY_FACTORY(game_score, CGameScore);

// --- game_end --------------------------------------------------------------------------------

class CGameEnd : public CRulePointEntity
{
public:
	QV_CLASS(CGameEnd, CRulePointEntity);
	DATA_DECLARE();

	void Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) override
	{
		if (CanFireForActivator(activator) && g_gameRules)
			g_gameRules->EndMultiplayerGame();
	}
	void InputGameEnd(InputData&)
	{
		if (g_gameRules)
			g_gameRules->EndMultiplayerGame();
	}
};

DATA_BEGIN(CGameEnd)
DATA_INPUTFUNC(FIELD_VOID, "EndGame", InputGameEnd)
DATA_END()

QV_ENTITY_FACTORY(game_end, CGameEnd);

// --- game_text -------------------------------------------------------------------------------

class CGameText : public CRulePointEntity
{
public:
	QV_CLASS(CGameText, CRulePointEntity);
	DATA_DECLARE();

	enum
	{
		SF_TEXT_ALL_PLAYERS = 0x1,
	};

	// Each colour key holds several numbers in one text and fills four separate bytes, so it is
	// read here and not through the data table. Other keys go to the base class.
	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "color") == 0)
		{
			ReadColour(value, m_textParms.r1, m_textParms.g1, m_textParms.b1, m_textParms.a1);
			return true;
		}
		if (Q_strcasecmp(keyName, "color2") == 0)
		{
			ReadColour(value, m_textParms.r2, m_textParms.g2, m_textParms.b2, m_textParms.a2);
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) override { Display(activator); }
	void InputDisplay(InputData& data) { Display(data.pActivator); }

	const HudTextParams& TextParams() const { return m_textParms; }

	string_t m_iszMessage;
	HudTextParams m_textParms;

private:
	// Up to four integers (red, green, blue, alpha); missing ones are 0, each kept to its low byte.
	static void ReadColour(const char* text, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a)
	{
		int values[4] = {0, 0, 0, 0};
		UTIL_StringToIntArray(values, 4, text);
		// Masking wraps and does not clamp: "300 128 0" gives red 44 (300 - 256), green 128, blue
		// 0 and alpha 0.
		r = static_cast<uint8_t>(values[0] & 0xFF);
		g = static_cast<uint8_t>(values[1] & 0xFF);
		b = static_cast<uint8_t>(values[2] & 0xFF);
		a = static_cast<uint8_t>(values[3] & 0xFF);
	}
	// Chooses the audience in order: everyone if the flag is set, else the local player in a
	// one-slot game, else the activator if it is a client. A master that refuses stops all three.
	// An unset message is sent as empty text.
	void Display(CBaseEntity* activator)
	{
		if (!CanFireForActivator(activator))
			return;
		const char* text = m_iszMessage ? STRING(m_iszMessage) : "";
		if (m_spawnflags & SF_TEXT_ALL_PLAYERS)
		{
			UTIL_HudMessageAll(m_textParms, text);
			return;
		}
		// One player slot: the single player reads it, whoever set it off.
		if (MaxClients() == 1)
		{
			if (CBasePlayer* player = UTIL_GetLocalPlayer())
				UTIL_HudMessage(player, m_textParms, text);
			return;
		}
		if (activator && activator->IsNetClient())
			UTIL_HudMessage(AsPlayer(activator), m_textParms, text);
	}
};

// The text record is saved field by field, as every saved format is, never as a struct's bytes.
DATA_BEGIN(CGameText)
DATA_KEYFIELD(m_iszMessage, FIELD_STRING, "message")
DATA_KEYFIELD(m_textParms.x, FIELD_FLOAT, "x")
DATA_KEYFIELD(m_textParms.y, FIELD_FLOAT, "y")
DATA_KEYFIELD(m_textParms.effect, FIELD_INTEGER, "effect")
DATA_FIELD(m_textParms.r1, FIELD_CHARACTER)
DATA_FIELD(m_textParms.g1, FIELD_CHARACTER)
DATA_FIELD(m_textParms.b1, FIELD_CHARACTER)
DATA_FIELD(m_textParms.a1, FIELD_CHARACTER)
DATA_FIELD(m_textParms.r2, FIELD_CHARACTER)
DATA_FIELD(m_textParms.g2, FIELD_CHARACTER)
DATA_FIELD(m_textParms.b2, FIELD_CHARACTER)
DATA_FIELD(m_textParms.a2, FIELD_CHARACTER)
DATA_KEYFIELD(m_textParms.fadeinTime, FIELD_FLOAT, "fadein")
DATA_KEYFIELD(m_textParms.fadeoutTime, FIELD_FLOAT, "fadeout")
DATA_KEYFIELD(m_textParms.holdTime, FIELD_FLOAT, "holdtime")
DATA_KEYFIELD(m_textParms.fxTime, FIELD_FLOAT, "fxtime")
DATA_KEYFIELD(m_textParms.channel, FIELD_INTEGER, "channel")
DATA_INPUTFUNC(FIELD_VOID, "Display", InputDisplay)
DATA_END()

QV_ENTITY_FACTORY(game_text, CGameText);

// --- game_zone_player ------------------------------------------------------------------------

class CGamePlayerZone : public CRuleBrushEntity
{
public:
	QV_CLASS(CGamePlayerZone, CRuleBrushEntity);
	DATA_DECLARE();

	// Sorts each connected player into inside or outside and fires one output per player, with
	// that player as activator. The totals follow after the loop with the original activator.
	// Three players with two inside give OnPlayerInZone twice, OnPlayerOutZone once, then counts
	// of 2 and 1. Empty slots count on neither side.
	void InputCountPlayersInZone(InputData& data)
	{
		if (!CanFireForActivator(data.pActivator))
			return;
		int inside = 0;
		int outside = 0;
		for (int i = 1; i <= MaxClients(); ++i)
		{
			CBasePlayer* player = AsPlayer(UTIL_PlayerByIndex(i));
			if (!player)
				continue;
			const int hull = (player->GetFlags() & FL_DUCKING) ? kSmallCentredHull : kHumanHull;
			if (HullStartsInside(player->GetAbsOrigin(), hull))
			{
				++inside;
				m_OnPlayerInZone.FireOutput(player, this);
			}
			else
			{
				++outside;
				m_OnPlayerOutZone.FireOutput(player, this);
			}
		}
		m_PlayersInCount.Set(inside, data.pActivator, this);
		m_PlayersOutCount.Set(outside, data.pActivator, this);
	}

	COutputEvent m_OnPlayerInZone;
	COutputEvent m_OnPlayerOutZone;
	// The hull swept where it stands against the zone's own model, which no other trace sees.
	bool HullStartsInside(const Vector& origin, int hull)
	{
		TraceResult trace;
		// Start and end are the same point, so the trace covers no distance and startsolid alone
		// tells whether the hull overlaps the zone.
		UTIL_TraceAgainstEntity(origin, origin, AI_HullMins(hull), AI_HullMaxs(hull), this, 0, &trace);
		return trace.startsolid;
	}
	COutputInt m_PlayersInCount;
	COutputInt m_PlayersOutCount;
};

DATA_BEGIN(CGamePlayerZone)
DATA_INPUTFUNC(FIELD_VOID, "CountPlayersInZone", InputCountPlayersInZone)
DATA_OUTPUT(m_OnPlayerInZone, "OnPlayerInZone")
DATA_OUTPUT(m_OnPlayerOutZone, "OnPlayerOutZone")
DATA_OUTPUT(m_PlayersInCount, "PlayersInCount")
DATA_OUTPUT(m_PlayersOutCount, "PlayersOutCount")
DATA_END()

QV_ENTITY_FACTORY(game_zone_player, CGamePlayerZone);

// --- game_player_equip -----------------------------------------------------------------------

class CGamePlayerEquip : public CRulePointEntity
{
public:
	QV_CLASS(CGamePlayerEquip, CRulePointEntity);
	DATA_DECLARE();

	enum
	{
		SF_EQUIP_USE_ONLY = 0x1,
	};
	static constexpr int kMaxItems = 32;

	// Every key the entity itself does not know names an item; one class may
	// stand under several keys that differ after a '#'.
	bool KeyValue(const char* keyName, const char* value) override
	{
		// The base class goes first so that real keys such as "master" are not stored as items.
		if (BaseClass::KeyValue(keyName, value))
			return true;
		char className[256];
		UTIL_StripToken(keyName, className, sizeof(className));
		// Slots fill from the front and this class does not free them, which keeps the list
		// without gaps; Equip relies on that when it stops at the first empty name. Once all 32
		// are taken, a further key is reported as not handled.
		for (int i = 0; i < kMaxItems; ++i)
		{
			if (m_weaponNames[i])
				continue;
			m_weaponNames[i] = AllocPooledString(className);
			const int count = atoi(value);
			// A count below 1, or text that atoi reads as 0, still gives one item.
			m_weaponCount[i] = count < 1 ? 1 : count;
			return true;
		}
		return false;
	}
	void Touch(CBaseEntity* other) override
	{
		if (!CanFireForActivator(other) || (m_spawnflags & SF_EQUIP_USE_ONLY))
			return;
		Equip(other);
	}
	void Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) override { Equip(activator); }

	string_t m_weaponNames[kMaxItems] = {};
	int m_weaponCount[kMaxItems] = {};

private:
	void Equip(CBaseEntity* entity)
	{
		CBasePlayer* player = AsPlayer(entity);
		if (!player)
			return;
		for (int i = 0; i < kMaxItems && m_weaponNames[i]; ++i)
		{
			for (int given = 0; given < m_weaponCount[i]; ++given)
				player->GiveNamedItem(STRING(m_weaponNames[i]), 0);
		}
	}
};

DATA_BEGIN(CGamePlayerEquip)
DATA_AUTO_ARRAY(m_weaponNames, FIELD_STRING)
DATA_AUTO_ARRAY(m_weaponCount, FIELD_INTEGER)
DATA_END()

QV_ENTITY_FACTORY(game_player_equip, CGamePlayerEquip);

// --- game_player_team ------------------------------------------------------------------------

class CGamePlayerTeam : public CRulePointEntity
{
public:
	QV_CLASS(CGamePlayerTeam, CRulePointEntity);

	enum
	{
		SF_TEAM_FIRE_ONCE = 0x1,
		SF_TEAM_KILL = 0x2,
		SF_TEAM_GIB = 0x4,
	};

	// The team change needs a player, a team master and the game rules; lacking one of them, that
	// step is skipped. Fire-once removal follows either way, as long as the entity's own master
	// let the activator through.
	void Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) override
	{
		if (!CanFireForActivator(activator))
			return;
		if (CBasePlayer* player = AsPlayer(activator))
		{
			if (CBaseEntity* master = TeamMaster(activator); master && g_gameRules)
				g_gameRules->ChangePlayerTeam(player, master->GetTeamName(), (m_spawnflags & SF_TEAM_KILL) != 0,
											  (m_spawnflags & SF_TEAM_GIB) != 0);
		}
		if (m_spawnflags & SF_TEAM_FIRE_ONCE)
			UTIL_Remove(this);
	}

private:
	// Several entities may share the target name, so the search goes on from each hit until one is
	// a game_team_master. Null means that no target was set or that no such entity was found.
	CBaseEntity* TeamMaster(CBaseEntity* activator)
	{
		if (!m_target)
			return nullptr;
		for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, m_target, activator); e;
			 e = gEntList.FindEntityByName(e, m_target, activator))
		{
			if (e->ClassMatches("game_team_master"))
				return e;
		}
		return nullptr;
	}
};

QV_ENTITY_FACTORY(game_player_team, CGamePlayerTeam);

// --- point_message ---------------------------------------------------------------------------

namespace
{
// The messages DrawMessageEntities walks. Activate adds an entry and UpdateOnRemove takes it out.
// Handles are held instead of pointers, so an entry whose entity is gone reads as null.
CUtlVector<EHANDLE> g_MessageEntities;
} // namespace

class CMessageEntity : public CPointEntity
{
public:
	QV_CLASS(CMessageEntity, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_MESSAGE_DISABLED = 0x1,
	};
	static constexpr float kThinkInterval = 0.1f;

	void Spawn() override
	{
		BaseClass::Spawn();
		SetThink(&CMessageEntity::MessageThink);
		SetNextThink(Now() + kThinkInterval);
		// Hidden until a think, the first 0.1 s from now, has measured the distance to the player.
		m_drawText = false;
		m_bDeveloperOnly = false;
		m_bEnabled = !(m_spawnflags & SF_MESSAGE_DISABLED);
	}
	void Activate() override
	{
		BaseClass::Activate();
		g_MessageEntities.AddToTail(EHANDLE(this));
	}
	void UpdateOnRemove() override
	{
		const int found = g_MessageEntities.Find(EHANDLE(this));
		if (found >= 0)
			g_MessageEntities.Remove(found);
		BaseClass::UpdateOnRemove();
	}
	void MessageThink()
	{
		// Scheduled before the early return, otherwise one think without a player would stop the
		// thinking for good.
		SetNextThink(Now() + kThinkInterval);
		CBasePlayer* player = UTIL_GetLocalPlayer();
		// A player nobody may target keeps the text as it stood.
		if (!player || (player->GetFlags() & FL_NOTARGET))
			return;
		// Measured from the player's eyes to the entity, with the limit included: at radius 100, a
		// distance of exactly 100 still shows the text. The result is kept for DrawOverlay, which
		// does no measuring of its own.
		m_drawText = (player->EyePosition() - GetAbsOrigin()).Length() <= static_cast<float>(m_radius);
	}
	void DrawOverlay()
	{
		// Being in range and being enabled are separate: a disabled message goes on measuring, so
		// enabling it can show the text at once.
		if (!m_drawText || !m_bEnabled)
			return;
		if (m_bDeveloperOnly && GetDeveloperLevel() == 0)
			return;
		char text[kMaxMessageText + 1];
		// The map's text goes in as an argument and not as the format, so a percent sign in it is
		// printed as it stands.
		snprintf(text, sizeof(text), "%s", m_messageText ? STRING(m_messageText) : "");
		EntityText(0, text, 0.0f, 255, 255, 255, 255);
	}
	void InputEnable(InputData&) { m_bEnabled = true; }
	void InputDisable(InputData&) { m_bEnabled = false; }

	int m_radius = 0;
	string_t m_messageText;
	bool m_bDeveloperOnly = false;
	bool m_drawText = false;
	bool m_bEnabled = true;
};

DATA_BEGIN(CMessageEntity)
DATA_KEYFIELD(m_radius, FIELD_INTEGER, "radius")
DATA_KEYFIELD(m_messageText, FIELD_STRING, "message")
DATA_KEYFIELD(m_bDeveloperOnly, FIELD_BOOLEAN, "developeronly")
DATA_FIELD(m_drawText, FIELD_BOOLEAN)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_THINKFUNC(MessageThink)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(point_message, CMessageEntity);

void DrawMessageEntities()
{
	// Runs from the end because Remove shifts the entries after i down by one, while those still
	// to be visited keep their indices. With three entries and entry 1 stale, 2 is drawn, 1 is
	// removed and 0 is still 0.
	for (int i = g_MessageEntities.Count() - 1; i >= 0; --i)
	{
		// The cast holds because CMessageEntity::Activate is the one place that adds entries.
		auto* message = static_cast<CMessageEntity*>(g_MessageEntities[i].Get());
		if (!message)
		{
			g_MessageEntities.Remove(i);
			continue;
		}
		message->DrawOverlay();
	}
}
