/*
 * Chooses what a delayed broadcast shows by looking ahead in a history of game events. Events
 * heard are copied into m_history under the current tick, while viewers see m_directorTick, which
 * lies the delay behind; the records between the two are their future. The director also ranks
 * players and cameras and fires the ranks as events, which it hears again and stores like the
 * rest. When a shot runs out, BeginNextShot follows a cameraman, films a death or hurt, or falls
 * back on the ranks. Nothing is recorded or directed until SetRelayServer has bound a relay.
 */
#include "server/entry/krtv_director.h"

#include <algorithm>
#include <cmath>

#include "brodel1/containers/utlsortedtree.h"
#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/krtv.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/entry/gamesystem.h"
#include "shared/physics/contents.h"

extern ConVar r_visualizetraces;

namespace
{
ConVar tv_delay("tv_delay", "10", 0, "MirefoldTV broadcast delay in seconds");

constexpr int kMaxCameras = 64;
constexpr int kMaxPlayers = 32;
constexpr float kNoTarget = 100000.0f;

struct KRTVHistory
{
	int tick = 0;
	int priority = -1;
	IGameEvent* event = nullptr;
};

// Only ticks are compared, so records of one tick count as equal and the tree has to hold
// duplicates.
bool KRTVHistoryLess(const KRTVHistory& a, const KRTVHistory& b) { return a.tick < b.tick; }

typedef CUtlSortedTree<KRTVHistory, unsigned short> HistoryTree;
typedef HistoryTree::IndexType_t HistoryIndex;

int TimeToTicks(float seconds)
{
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	// Adding 0.5 rounds to the nearest tick for times that are not negative: at 0.015 a tick, 2
	// seconds give 133.3 and so 133 ticks, 8 seconds 533.
	return static_cast<int>(seconds / interval + 0.5f);
}

// The closing nullptr marks the end, as GetRelayedEventNames hands out a bare pointer without a
// count.
const char* g_relayedEvents[] = {"krtv_status",   "krtv_chat",   "player_connect", "player_disconnect",
								 "player_team",   "player_info", "server_cvar",    "player_death",
								 "player_chat",   "round_start", "round_end",      nullptr};

float StandingEyeHeight()
{
	const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr;
	return view ? view->m_vView.z : 64.0f;
}

Vector EyeDirection(CBasePlayer* player)
{
	Vector forward;
	AnglesToVectors(player->EyeAngles(), &forward, nullptr, nullptr);
	NormalizeVector(forward);
	return forward;
}

// Q is seen from P: between 4 and 1024 units away, and nothing solid in between.
bool SeesPlayer(const Vector& from, CBasePlayer* player, float& distance)
{
	const Vector& to = player->GetAbsOrigin();
	distance = (to - from).Length();
	if (distance < 4.0f || distance > 1024.0f)
		return false;
	TraceResult trace;
	// The target himself is passed to the filter, or the line that ends inside him could count as
	// blocked.
	CTraceFilterSimple filter(player, 0);
	UTIL_TraceLine(from, to, HITS_SOLID, &filter, &trace);
	if (r_visualizetraces.GetInt() != 0)
		DebugOverlay_RaisedLine(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
	return trace.fraction == 1.0f;
}

// One object is listener, game system and engine interface at once. m_nextShotTick has two uses:
// it ends the running shot, and while a new one is chosen it bounds the stretch of history
// searched.
class CKRTVDirector final : public IGameEventListener2, public CBaseGameSystem, public IKRTVDirector
{
public:
	CKRTVDirector() : m_history(0, 0, KRTVHistoryLess) {}
	~CKRTVDirector() override { RemoveAllHistory(); }

	// --- the engine's side ---------------------------------------------------------------------
	bool HasRelayServer() override { return m_relay != nullptr; }
	IKRTVRelayServer* GetRelayServer() override { return m_relay; }
	int GetShownTick() override { return m_directorTick; }
	int GetViewEntity() override { return m_viewEntity; }
	Vector GetViewOrigin() override { return m_viewOrigin; }
	float GetDelaySeconds() override { return m_delay; }
	const char** GetRelayedEventNames() override { return g_relayedEvents; }

	void SetRelayServer(IKRTVRelayServer* server) override
	{
		// The history goes first, so a new relay gets no shots made from what was heard for
		// another. m_relay stays null until the client check has passed, which keeps the director
		// idle on failure.
		RemoveAllHistory();
		m_relay = nullptr;
		if (!server)
			return;
		// Client slots count from 0 and player entities from 1: slot 3 is player 4.
		m_relayClient = ToBasePlayer(UTIL_PlayerByIndex(server->GetClientSlot() + 1));
		if (!m_relayClient || !m_relayClient->PlayerData()->relay)
		{
			Error("Couldn't find KRTV client player.");
			return;
		}
		m_relay = server;
		if (gameeventmanager)
		{
			// The listeners stay registered after unbinding; OnGameEvent drops what arrives while
			// m_relay is null.
			for (const char* name :
				 {"player_hurt", "player_death", "krtv_cameraman", "krtv_rank_entity", "krtv_rank_camera"})
				gameeventmanager->AddListener(this, name, true);
		}
	}

	// --- the game system's side ----------------------------------------------------------------
	// The relay's own events must be declared, or the director has nothing to direct.
	bool Init() override
	{
		return gameeventmanager && gameeventmanager->LoadEventsFromFile("resource/krtvevents.res") > 0;
	}
	void Shutdown() override
	{
		RemoveAllHistory();
		if (gameeventmanager)
			gameeventmanager->RemoveListener(this);
	}
	void LevelInitPostEntity() override
	{
		m_cameraCount = 0;
		for (CBaseEntity* camera = gEntList.FindEntityByClassname(nullptr, "point_viewcontrol");
			 camera && m_cameraCount < kMaxCameras;
			 camera = gEntList.FindEntityByClassname(camera, "point_viewcontrol"))
		{
			m_cameras[m_cameraCount] = camera;
			m_cameraTargets[m_cameraCount] = gEntList.FindEntityByName(nullptr, camera->m_target, nullptr, camera);
			++m_cameraCount;
		}
		m_viewEntity = 0;
		m_viewOrigin = Vector(0, 0, 0);
		// Zero makes a shot due at once, as m_directorTick is never below 0, and a ranking due
		// from tick 1 on.
		m_nextShotTick = 0;
		m_nextRankTick = 0;
	}
	void FrameUpdatePostEntityThink() override
	{
		if (!m_relay)
			return;
		// m_directorTick must be brought up to date before the shot test below reads it.
		ReadDelaySetting();
		// The strict comparison adds a tick between rankings: at 0.015 a tick, a ranking at tick
		// 100 stores 133 and the next runs at 134.
		if (m_nextRankTick < CurrentTick())
		{
			m_nextRankTick = CurrentTick() + TimeToTicks(0.5f);
			// RankPlayers collects m_players, which RankCameras then reuses, so this order
			// matters.
			RankPlayers();
			RankCameras();
		}
		if (m_nextShotTick <= m_directorTick)
			BeginNextShot();
	}

	// --- events heard --------------------------------------------------------------------------
	void FireGameEvent(IGameEvent* event) override { OnGameEvent(event); }

	virtual void OnGameEvent(IGameEvent* event)
	{
		if (!m_relay || !gameeventmanager || !event)
			return;
		KRTVHistory record;
		record.tick = CurrentTick();
		// Without a priority the record gets -1, and PickBestEvent takes only values above 0; it
		// can still count as a rank or a cameraman record.
		record.priority = event->GetInt("priority", -1);
		// The history needs its own copy because it is read long after this call; the copy is
		// freed when its record is removed.
		record.event = gameeventmanager->DuplicateEvent(event);
		m_history.Insert(record);
	}

	// --- choosing shots ------------------------------------------------------------------------
	virtual void BeginNextShot()
	{
		// 90 seconds is also the longest delay ReadDelaySetting allows, so the records from
		// m_directorTick on survive.
		RemoveHistoryBefore(std::max(0, CurrentTick() - TimeToTicks(90.0f)));
		if (m_cameraman > 0)
		{
			TrackCameraman();
			return;
		}
		if (FindActiveCameraman())
			return;
		// The shot is planned for 8 seconds, then shortened to end where a cameraman takes over
		// within them.
		m_nextShotTick = m_directorTick + TimeToTicks(8.0f);
		for (HistoryIndex i = FirstAtOrAfter(m_directorTick); i != Invalid(); i = m_history.Next(i))
		{
			const KRTVHistory& record = m_history.Element(i);
			if (record.tick >= m_nextShotTick)
				break;
			if (IsEvent(record, "krtv_cameraman") && record.event->GetBool("active"))
			{
				m_nextShotTick = record.tick;
				break;
			}
		}
		const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
		// With less than 2 seconds left the running shot goes on until the cameraman starts;
		// FindActiveCameraman then finds his record, since it searches from m_nextShotTick. At
		// 0.015 a tick, 133 ticks are 1.995 seconds and too short, while 134 pass.
		if (static_cast<float>(m_nextShotTick - m_directorTick) * interval < 2.0f)
			return;
		if (const KRTVHistory* best = PickBestEvent())
			ShotFromEvent(*best);
		else
			BeginRandomShot();
	}

	virtual void BeginRandomShot()
	{
		// This has to come before the choice: BestRanked sums ranks only up to m_nextShotTick, so
		// the shortened shot is judged by its own 4 seconds.
		m_nextShotTick = std::min(m_nextShotTick, m_directorTick + TimeToTicks(4.0f));
		if (EngineRandomFloat(0.0f, 1.0f) > 0.33f)
			BeginBestPlayerChase();
		else
			BeginBestCameraShot();
	}

	virtual void BeginBestCameraShot()
	{
		if (m_cameraCount == 0)
			return;
		int target = 0;
		const int winner = BestRanked("krtv_rank_camera", m_cameraCount, target);
		// RankCameras fires nothing for a camera that sees nobody, so there may be no winner; a
		// chase is tried then.
		if (winner >= 0)
			SendFixedCameraShot(winner, target);
		else
			BeginBestPlayerChase();
	}

	virtual void BeginBestPlayerChase()
	{
		int target = 0;
		const int winner = BestRanked("krtv_rank_entity", kMaxPlayers, target);
		if (winner < 0)
			return;
		IGameEvent* shot = gameeventmanager ? gameeventmanager->CreateEvent("krtv_chase", true) : nullptr;
		if (!shot)
			return;
		shot->SetInt("target1", winner);
		shot->SetInt("target2", target);
		shot->SetInt("offset", static_cast<int>(StandingEyeHeight()));
		shot->SetInt("distance", 112);
		shot->SetInt("theta", 30);
		shot->SetInt("phi", 30);
		m_viewEntity = winner;
		Broadcast(shot);
	}

	virtual void SendFixedCameraShot(int camera, int target)
	{
		if (camera < 0 || camera >= m_cameraCount || !m_cameras[camera])
			return;
		const Vector& from = m_cameras[camera]->GetAbsOrigin();
		// A camera with nothing to look at keeps its own heading.
		QAngle angles = m_cameras[camera]->GetAbsAngles();
		if (CBaseEntity* aim = m_cameraTargets[camera])
			VectorToAngles(aim->GetAbsOrigin() - from, angles);
		else
			target = 0;
		// This view follows no entity, so m_viewEntity is cleared and m_viewOrigin set; a chase
		// changes only the entity.
		m_viewEntity = 0;
		m_viewOrigin = from;
		IGameEvent* shot = gameeventmanager ? gameeventmanager->CreateEvent("krtv_fixed", true) : nullptr;
		if (!shot)
			return;
		shot->SetInt("posx", static_cast<int>(from.x));
		shot->SetInt("posy", static_cast<int>(from.y));
		shot->SetInt("posz", static_cast<int>(from.z));
		shot->SetInt("theta", static_cast<int>(angles.x));
		shot->SetInt("phi", static_cast<int>(angles.y));
		shot->SetInt("target", target);
		Broadcast(shot);
	}

	virtual void ReadDelaySetting()
	{
		m_delay = std::clamp(tv_delay.GetFloat(), 1.0f, 90.0f);
		// At 0.015 a tick, a delay of 10 seconds is 667 ticks: at tick 1000 viewers see 333, and
		// up to tick 667 they see tick 0.
		m_directorTick = std::max(0, CurrentTick() - TimeToTicks(m_delay));
	}

	// --- ranking -------------------------------------------------------------------------------
	virtual void RankPlayers()
	{
		CollectActivePlayers();
		for (int i = 0; i < m_playerCount; ++i)
		{
			CBasePlayer* player = m_players[i];
			// The player's view direction reversed: another player's forward matches it fully when
			// the two look in opposite directions.
			const Vector facing = -EyeDirection(player);
			int n = 0, target = 0;
			float best = 0.0f, sum = 0.0f;
			Vector directions(0, 0, 0);
			for (int k = 0; k < m_playerCount; ++k)
			{
				float distance;
				if (k == i || !SeesPlayer(player->GetAbsOrigin(), m_players[k], distance))
					continue;
				++n;
				const Vector forward = EyeDirection(m_players[k]);
				// Maps the dot product from -1..1 to 0..1; the square then favours nearly opposite
				// views: 1 stays 1, a right angle gives 0.25.
				const float half = (1.0f + DotProduct(forward, facing)) * 0.5f;
				const float facingness = half * half;
				if (facingness > best)
				{
					best = facingness;
					target = m_players[k]->entindex();
				}
				sum += facingness / std::sqrt(distance);
				directions += forward;
			}
			// directions.Length() / n is 1 when all players seen look the same way and shrinks as
			// their views scatter. One player face to face at 200 units gives 1 / sqrt(200), about
			// 0.071. With nobody seen the division by zero is avoided, and a rank of 0 is still
			// fired.
			const float rank = n > 0 ? sum * directions.Length() / static_cast<float>(n) : sum;
			IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("krtv_rank_entity", true) : nullptr;
			if (!event)
				continue;
			event->SetInt("index", player->entindex());
			event->SetFloat("rank", rank);
			event->SetInt("target", target);
			// The director listens to this event itself, so the rank comes back through
			// FireGameEvent and enters the history at the current tick.
			gameeventmanager->FireEvent(event);
		}
	}

	virtual void RankCameras()
	{
		for (int c = 0; c < m_cameraCount; ++c)
		{
			if (!m_cameras[c])
				continue;
			const Vector& from = m_cameras[c]->GetAbsOrigin();
			int n = 0, target = 0;
			float nearest = kNoTarget, sum = 0.0f;
			Vector toCamera(0, 0, 0);
			for (int k = 0; k < m_playerCount; ++k)
			{
				float distance;
				if (!SeesPlayer(from, m_players[k], distance))
					continue;
				++n;
				if (distance < nearest)
				{
					nearest = distance;
					target = m_players[k]->entindex();
				}
				Vector towards = from - m_players[k]->GetAbsOrigin();
				NormalizeVector(towards);
				// 1 when the player looks straight at the camera, 0 when straight away from it.
				const float looking = (1.0f + DotProduct(towards, EyeDirection(m_players[k]))) * 0.5f;
				sum += looking * looking / std::sqrt(distance);
				toCamera += towards;
			}
			if (n == 0)
				continue;
			IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("krtv_rank_camera", true) : nullptr;
			if (!event)
				continue;
			// toCamera adds unit vectors, so its length over n is 1 for players who all lie in one
			// direction from the camera and near 0 for two on opposite sides.
			event->SetFloat("rank", toCamera.Length() / static_cast<float>(n) * sum);
			event->SetInt("index", c);
			event->SetInt("target", target);
			gameeventmanager->FireEvent(event);
		}
	}

	// --- the cameraman -------------------------------------------------------------------------
	virtual bool FindActiveCameraman()
	{
		// BeginNextShot runs once m_nextShotTick is reached, so this covers the ticks shown from
		// then up to the present one.
		for (HistoryIndex i = FirstAtOrAfter(m_nextShotTick); i != Invalid(); i = m_history.Next(i))
		{
			const KRTVHistory& record = m_history.Element(i);
			if (record.tick > m_directorTick)
				break;
			if (!IsEvent(record, "krtv_cameraman") || !record.event->GetBool("active"))
				continue;
			m_cameraman = m_viewEntity = record.event->GetInt("index");
			m_nextShotTick = m_directorTick + 1;
			// Sent directly and not through Broadcast, which would free an event the history still
			// owns.
			m_relay->BroadcastEvent(record.event);
			return true;
		}
		return false;
	}

	virtual void TrackCameraman()
	{
		m_nextShotTick = m_directorTick + 1;
		for (HistoryIndex i = FirstAtOrAfter(m_directorTick); i != Invalid(); i = m_history.Next(i))
		{
			const KRTVHistory& record = m_history.Element(i);
			m_nextShotTick = record.tick + 1;
			if (IsEvent(record, "krtv_cameraman") && !record.event->GetBool("active") &&
				record.event->GetInt("index") == m_cameraman)
			{
				// The release can be found before viewers reach it; m_nextShotTick already stands
				// one tick past it, so no new shot begins earlier.
				m_cameraman = 0;
				break;
			}
		}
	}

	virtual void CollectActivePlayers()
	{
		m_playerCount = 0;
		const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
		for (int i = 1; i <= maxClients && m_playerCount < kMaxPlayers; ++i)
		{
			CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
			// Life state 0 means alive; the dead and the observers are neither ranked nor counted
			// as seen.
			if (player && player->GetLifeState() == 0 && !player->IsObserver())
				m_players[m_playerCount++] = player;
		}
	}

	// --- events to shots -----------------------------------------------------------------------
	virtual const KRTVHistory* PickBestEvent()
	{
		const KRTVHistory* best[4] = {};
		int priority[4] = {};
		int windowEnd[4];
		int windows = 0;
		for (int w = 0; w < 4; ++w)
		{
			// The windows all start at m_directorTick and end 2, 4, 6 and 8 seconds later, so an
			// early record counts in each open one. A window reaching past the planned end stays
			// shut with priority 0: with 300 ticks to go at 0.015 a tick, only those ending at 133
			// and 267 are used.
			windowEnd[w] = m_directorTick + TimeToTicks(2.0f * static_cast<float>(w + 1));
			if (windowEnd[w] > m_nextShotTick)
				break;
			windows = w + 1;
		}
		if (windows > 0)
		{
			for (HistoryIndex i = FirstAtOrAfter(m_directorTick); i != Invalid(); i = m_history.Next(i))
			{
				const KRTVHistory& record = m_history.Element(i);
				if (record.tick > windowEnd[windows - 1])
					break;
				for (int w = 0; w < windows; ++w)
				{
					// The strict comparison keeps the first of two equal priorities, and the start
					// value 0 shuts out priorities of 0 and below.
					if (record.tick <= windowEnd[w] && record.priority > priority[w])
					{
						priority[w] = record.priority;
						best[w] = &record;
					}
				}
			}
		}
		if (priority[0] == 0 && priority[1] == 0 && priority[2] == 0)
			return nullptr;
		// This takes the best of the first 4 seconds unless something better follows. With a 5 at
		// +100 and a 7 at +300 the priorities are 5, 5, 7, 7: this test fails and the last line
		// returns the 5. Its shot ends at +233, with the 7 still ahead.
		if (priority[1] >= priority[0] && priority[1] >= priority[2] && priority[1] >= priority[3])
			return best[1];
		// True only when the first window alone is open, since a second open one ranks at least as
		// high.
		if (priority[0] > priority[1] && priority[0] > priority[2])
			return best[0];
		if (priority[2] > priority[3])
			return best[2];
		return priority[0] > 0 ? best[0] : nullptr;
	}

	virtual void ShotFromEvent(const KRTVHistory& record)
	{
		// Other kinds of event make no shot even with a priority; the running one then stays until
		// m_nextShotTick.
		if (!IsEvent(record, "player_death") && !IsEvent(record, "player_hurt"))
			return;
		CBasePlayer* victim = UTIL_PlayerByUserId(record.event->GetInt("userid"));
		if (!victim)
			return;
		CBasePlayer* attacker = UTIL_PlayerByUserId(record.event->GetInt("attacker"));
		IGameEvent* shot = gameeventmanager ? gameeventmanager->CreateEvent("krtv_chase", true) : nullptr;
		if (!shot)
			return;
		CBasePlayer* first = victim;
		if (attacker && attacker != victim)
		{
			CBasePlayer* second = attacker;
			// About a third of the draws put the attacker first and make the victim the second
			// target.
			if (EngineRandomFloat(0.0f, 1.0f) > 0.66f)
				std::swap(first, second);
			shot->SetInt("target2", second->entindex());
			shot->SetInt("theta", EngineRandomFloat(0.0f, 1.0f) > 0.5f ? 40 : -40);
			shot->SetInt("phi", -30);
		}
		else
		{
			shot->SetInt("target2", 0);
			shot->SetInt("theta", 0);
			shot->SetInt("phi", 20);
		}
		shot->SetInt("target1", first->entindex());
		shot->SetInt("offset", static_cast<int>(StandingEyeHeight()));
		shot->SetFloat("distance", 96.0f);
		// The shot ends 2 seconds after its event if that comes sooner: an event at +100 cuts a
		// planned 533 ticks to 233.
		m_nextShotTick = std::min(m_nextShotTick, record.tick + TimeToTicks(2.0f));
		m_viewEntity = first->entindex();
		Broadcast(shot);
	}

private:
	static HistoryIndex Invalid() { return HistoryTree::InvalidIndex(); }

	static bool IsEvent(const KRTVHistory& record, const char* name)
	{
		return record.event && !Q_strcasecmp(record.event->GetName(), name);
	}

	HistoryIndex FirstAtOrAfter(int tick) const
	{
		HistoryIndex i = m_history.First();
		while (i != Invalid() && m_history.Element(i).tick < tick)
			i = m_history.Next(i);
		return i;
	}

	// The entry of the ranking events of one kind with the largest running sum within the shot's
	// window; -1 when none. Ties go to the first to reach the sum; target is its last raising event's.
	int BestRanked(const char* eventName, int entries, int& target)
	{
		// Sized by the larger of the two limits, so it also holds the kMaxPlayers entries of a
		// chase.
		float sums[kMaxCameras] = {};
		float best = -1.0f;
		int winner = -1;
		for (HistoryIndex i = FirstAtOrAfter(m_directorTick); i != Invalid(); i = m_history.Next(i))
		{
			const KRTVHistory& record = m_history.Element(i);
			if (record.tick >= m_nextShotTick)
				break;
			if (!IsEvent(record, eventName))
				continue;
			const int index = record.event->GetInt("index");
			if (index < 0 || index >= entries)
				continue;
			sums[index] += record.event->GetFloat("rank");
			// The ranks fired here are not negative, so sums never fall and the running best is
			// the final one. Ranks of 0.3, 0.3 for entry 1 and 0.5 for entry 2 make entry 1 win
			// with 0.6. Starting from -1 lets a rank of 0 win too.
			if (sums[index] > best)
			{
				best = sums[index];
				winner = index;
				target = record.event->GetInt("target");
			}
		}
		return winner;
	}

	void Broadcast(IGameEvent* shot)
	{
		m_relay->BroadcastEvent(shot);
		// The shot is freed here, so callers must not touch it after Broadcast.
		gameeventmanager->FreeEvent(shot);
	}

	void RemoveHistoryBefore(int tick)
	{
		// The tree is sorted by tick, so the first record young enough ends the loop. Each round
		// starts again from First(), as the removed index can't be stepped from.
		for (HistoryIndex i = m_history.First(); i != Invalid() && m_history.Element(i).tick < tick; i = m_history.First())
		{
			if (gameeventmanager)
				gameeventmanager->FreeEvent(m_history.Element(i).event);
			m_history.Remove(i);
		}
	}

	void RemoveAllHistory()
	{
		// The events are freed while the tree is still whole, because the records hold only plain
		// pointers to them.
		for (HistoryIndex i = m_history.First(); i != Invalid(); i = m_history.Next(i))
			if (gameeventmanager)
				gameeventmanager->FreeEvent(m_history.Element(i).event);
		m_history.RemoveAll();
	}

	IKRTVRelayServer* m_relay = nullptr;
	float m_delay = 30.0f;
	int m_directorTick = 0;
	int m_viewEntity = 0;
	Vector m_viewOrigin;
	// Entity index of the cameraman being followed, 0 for none; while it is set, BeginNextShot
	// only tracks him.
	int m_cameraman = 0;
	CBasePlayer* m_relayClient = nullptr;
	int m_nextShotTick = 0;
	int m_nextRankTick = 0;
	int m_cameraCount = 0;
	CBaseEntity* m_cameras[kMaxCameras] = {};
	CBaseEntity* m_cameraTargets[kMaxCameras] = {};
	int m_playerCount = 0;
	CBasePlayer* m_players[kMaxPlayers] = {};
	HistoryTree m_history;
};
CKRTVDirector g_KRTVDirector;
} // namespace

IGameSystem* KRTVDirectorSystem() { return &g_KRTVDirector; }
IKRTVDirector* KRTVDirector() { return &g_KRTVDirector; }
// Requests by interface name get the same object that KRTVDirectorSystem returns, so both work on
// one state.
QV_INTERFACE_GLOBAL(CKRTVDirector, IKRTVDirector, QV_VERSION_KRTV_DIRECTOR, g_KRTVDirector);
