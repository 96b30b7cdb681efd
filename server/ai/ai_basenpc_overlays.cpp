// What an NPC draws for its debug-overlay bits: boxes, lines and cones in the
// world, and the text lines over its head.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vector.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_shot.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_impact.h"
#include "server/player/player.h"
#include "server/animation/basecombatweapon.h"

// Draws an NPC's debug state from the bits in m_debugOverlays, in two passes that share no local
// state. The geometry pass puts boxes, lines and cone triangles in the world, and it also carries
// out the zap and kill bits, so it can change the NPC as well as show it. The text pass stacks
// lines over the NPC, carrying a running line number on from the base class and returning it. The
// small helpers above them turn states, move types, entities and activities into printable names.
ConVar ai_no_select_box("ai_no_select_box", "0");
extern ConVar ai_shot_stats;

namespace
{
// These masks are tested independently, so several can be on at once. In the text pass,
// kOverlayAllTasks and kOverlayConditions have no effect unless kOverlayText is set too, because
// that pass returns early without it.
constexpr int kOverlayText = 0x1;
constexpr int kOverlayNearestNode = 0x2000;
constexpr int kOverlayRoute = OVERLAY_NPC_ROUTE_BIT;
constexpr int kOverlayEnemyMemory = 0x20000;
constexpr int kOverlayConditions = 0x40000;
constexpr int kOverlaySquadText = 0x80000;
constexpr int kOverlayAllTasks = 0x100000;
constexpr int kOverlayFocusLines = 0x200000;
constexpr int kOverlayViewCone = 0x400000;

// Gives nullptr for a state it doesn't know, and the caller then leaves out the whole "Stat" line.
// The dead state is matched by its constant, apart from the table, which covers only 0 to 5.
const char* StateName(int state)
{
	static const char* const kNames[] = {"None", "Idle", "Alert", "Combat", "Scripted", "PlayDead"};
	if (state >= 0 && state < 6)
		return kNames[state];
	return state == NPC_STATE_DEAD ? "Dead" : nullptr;
}

// The table is shifted by one because the lowest type is -1: -1 gives "None", 0 gives "Ground" and
// 3 gives "Climb". Anything outside that range gives nullptr, and the caller skips the line.
const char* MoveTypeName(int navType)
{
	static const char* const kNames[] = {"None", "Ground", "Jump", "Fly", "Climb"};
	return navType >= -1 && navType <= 3 ? kNames[navType + 1] : nullptr;
}

// Prefers the entity's own name and falls back to its class name when it has none. The entity is
// dereferenced at once, so callers check for null first.
const char* NameOrClass(CBaseEntity* entity)
{
	string_t name = entity->GetEntityName();
	return name != STRING_NONE ? STRING(name) : entity->GetClassname();
}

// Turns a missing name into an empty string, since the result goes straight to a %s in snprintf,
// which must not get a null pointer.
const char* ActivityName(int activity)
{
	const char* name = CAI_BaseNPC::GetActivityName(activity);
	return name ? name : "";
}

// A triangle of the view cone: from the eye out to 200 units along the direction, 40 up and 40 down.
void ConeTriangle(const Vector& eye, const Vector& direction, int r, int g, int b)
{
	const Vector far = eye + direction * 200.0f;
	DebugOverlay_Triangle(eye, far + Vector(0, 0, 40), far - Vector(0, 0, 40), r, g, b, 50, false, 0.0f);
}
} // namespace

void CAI_BaseNPC::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & OVERLAY_NPC_ZAP_BIT)
	{
		VacateSquadSlot();
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			Weapon_Drop(weapon);
		SetHealth(0);
		UTIL_Remove(this);
	}
	if (m_debugOverlays & OVERLAY_NPC_KILL_BIT)
	{
		// One use: the bit clears itself before the damage, which may remove the NPC.
		m_debugOverlays &= ~OVERLAY_NPC_KILL_BIT;
		// With one client slot the local player is named as attacker, if there is one; otherwise
		// the NPC counts as its own attacker.
		CBaseEntity* attacker = this;
		if (g_engineGlobals && g_engineGlobals->maxClients == 1)
		{
			if (CBasePlayer* player = UTIL_GetLocalPlayer())
				attacker = player;
		}
		// The damage equals the NPC's current health, so it follows the normal damage path instead
		// of setting health directly.
		TakeDamage(CTakeDamageInfo(this, attacker, static_cast<float>(GetHealth()), 0));
		// Nothing below may run after this, since the NPC may already be gone.
		return;
	}

	if ((m_debugOverlays & kOverlayRoute) && m_pNavigator)
		m_pNavigator->DrawDebugRoute();
	if ((m_debugOverlays & kOverlayRoute) && m_pNavigator && m_pMotor && IsMoving())
	{
		// The motor's yaw is in degrees while cos and sin take radians. The line runs from the
		// body's centre to half the hull width, so a hull 32 units wide gives a line of 16.
		const float yaw = m_pMotor->GetIdealYaw() * static_cast<float>(M_PI / 180.0);
		const Vector& centre = WorldSpaceCenter();
		const float reach = AI_HullWidth(GetHullType()) * 0.5f;
		DebugOverlay_Line(centre, centre + Vector(std::cos(yaw), std::sin(yaw), 0.0f) * reach, 255, 255, 255, true,
						  0.0f);
	}

	// No overlay bit governs this box: it shows whenever AI isn't disabled and the ideal schedule
	// is one of the two forced-go schedules. Both are compared as global schedule ids.
	if (!(m_nDebugBits & bits_debugDisableAI) && (m_IdealSchedule == GetGlobalScheduleId(SCHED_FORCED_GO) ||
												 m_IdealSchedule == GetGlobalScheduleId(SCHED_FORCED_GO_RUN)))
		DebugOverlay_Box(m_vecLastPosition, Vector(-5, -5, -5), Vector(5, 5, 5), 255, 0, 255, 0, 0.0f);

	if ((m_debugOverlays & OVERLAY_NPC_SELECTED_BIT) && !ai_no_select_box.GetBool())
		DebugOverlay_Box(GetAbsOrigin(), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), 255, 0, 0, 20, 0.0f);

	if ((m_debugOverlays & kOverlayNearestNode) && m_pPathfinder && m_pPathfinder->GetNetwork())
	{
		// The lookup can yield no node, in which case no box is drawn. The node's position is
		// asked for by hull type, so it is the spot for this NPC's size.
		if (CAI_Node* node = m_pPathfinder->GetNetwork()->GetNode(m_pPathfinder->GetNearestNodeToNPC()))
			DebugOverlay_Box(node->GetPosition(GetHullType()), Vector(-10, -10, -10), Vector(10, 10, 10), 255, 255,
							 255, 0, 0.0f);
	}

	if (m_debugOverlays & kOverlayViewCone)
	{
		const Vector eye = EyePosition();
		// m_flFieldOfView is the cosine of half the view angle: 0.5 gives 60 degrees to each side,
		// 120 in all. The clamp matters because acos returns NaN outside -1 to 1.
		const float halfAngle = std::acos(std::max(-1.0f, std::min(1.0f, m_flFieldOfView)));
		const Vector body = BodyDirection2D();
		const float bodyYaw = std::atan2(body.y, body.x);
		for (float side : {-1.0f, 1.0f})
		{
			const float yaw = bodyYaw + side * halfAngle;
			ConeTriangle(eye, Vector(std::cos(yaw), std::sin(yaw), 0.0f), 255, 0, 0);
		}
		ConeTriangle(eye, body, 0, 255, 0);
		DebugOverlay_Box(eye, Vector(-2, -2, -2), Vector(2, 2, 2), 0, 255, 0, 128, 0.0f);
	}

	if ((m_debugOverlays & kOverlayEnemyMemory) && m_pEnemies)
	{
		CAI_Enemies::Iterator it;
		for (AI_EnemyInfo_t* record = m_pEnemies->GetFirst(&it); record; record = m_pEnemies->GetNext(&it))
		{
			CBaseEntity* entity = record->hEnemy.Get();
			// The remembered entity may no longer exist while its record remains, so such records
			// are passed over.
			if (!entity)
				continue;
			const bool unreachable = IsUnreachable(entity);
			// Enemy is tested before target, so an entity that is both is labelled as the enemy.
			std::string label = entity == GetEnemy()	? "Current Enemy"
								: entity == GetTarget() ? "Current Target"
														: "Other Memory";
			if (unreachable)
				label += " (Unreachable)";
			if (record->bEludedMe)
				label += " (Eluded)";
			// The label can carry both suffixes but there is one colour, so the order decides:
			// unreachable, then eluded, then enemy, then target. An enemy that is both unreachable
			// and eluded is drawn green; the pale red is left for other memories.
			int r = 255, g = 100, b = 100;
			if (unreachable)
				r = 0, g = 255, b = 0;
			else if (record->bEludedMe)
				r = 0, g = 0, b = 255;
			else if (entity == GetEnemy())
				r = 255, g = 0, b = 0;
			else if (entity == GetTarget())
				r = 255, g = 0, b = 255;
			const Vector& known = record->vLastKnownLocation;
			// A player standing within 10 units of the remembered spot gets the arrow; everyone
			// else, and a player who has moved away from it, gets a box at the remembered spot.
			if (entity->IsPlayer() && (entity->GetAbsOrigin() - known).Length() < 10.0f)
			{
				// An arrow ahead of the player's eyes, where the player would see it.
				CBaseCombatCharacter* player = entity->GetCombatCharacter();
				const Vector ahead = player ? player->BodyDirection2D() : Vector(1, 0, 0);
				const Vector tip = entity->EyePosition() + ahead * 10.0f;
				// The two strokes meet at the tip, one coming down from 5 units above and one from
				// 5 units behind it.
				DebugOverlay_Line(tip + Vector(0, 0, 5), tip, r, g, b, false, 0.0f);
				DebugOverlay_Line(tip - ahead * 5.0f, tip, r, g, b, false, 0.0f);
				DebugOverlay_Text(tip, label.c_str(), 0.0f);
			}
			else
			{
				DebugOverlay_Box(known, entity->CollisionProp()->OBBMins(), entity->CollisionProp()->OBBMaxs(), r, g,
								 b, 0, 0.0f);
				DebugOverlay_Text(known, label.c_str(), 0.0f);
			}
		}
	}

	if (m_debugOverlays & kOverlayFocusLines)
	{
		if (CBaseEntity* enemy = GetEnemy())
			DebugOverlay_Line(EyePosition(), enemy->EyePosition(), 255, 0, 0, true, 0.0f);
		if (CBaseEntity* target = GetTarget())
			DebugOverlay_Line(EyePosition(), target->EyePosition(), 0, 0, 255, true, 0.0f);
	}

	// The pathfinder gets the whole bit mask and picks out for itself what to draw.
	if (m_pPathfinder)
		m_pPathfinder->DrawDebugGeometryOverlays(m_debugOverlays);
	BaseClass::DrawDebugGeometryOverlays();
}

// Returns the next free line number, so an overriding class can go on writing below these lines.
int CAI_BaseNPC::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	char text[512];
	// Captures line by reference, so each call moves the next text down one row. Write through
	// this lambda, or the count falls out of step and rows overlap.
	auto write = [&](const char* words) { EntityText(line++, words, 0.0f); };

	// This block comes before the kOverlayText test, so squad text works alone. With both bits
	// set, health appears twice.
	if (m_debugOverlays & kOverlaySquadText)
	{
		snprintf(text, sizeof(text), "Health: %i", GetHealth());
		write(text);
		if (CAI_Squad* squad = GetSquad())
			snprintf(text, sizeof(text), "Squad: %s%s\n", squad->GetName(), squad->IsLeader(this) ? " (LEADER)" : "");
		else
			snprintf(text, sizeof(text), "Squad:  - \n");
		write(text);
		if (CBaseEntity* enemy = GetEnemy())
			snprintf(text, sizeof(text), "Enemy: %s\n", NameOrClass(enemy));
		else
			snprintf(text, sizeof(text), "Enemy:  - \n");
		write(text);
		snprintf(text, sizeof(text), "Slot:  %s \n", SquadSlotName(GetMySquadSlot()));
		write(text);
	}

	if (!(m_debugOverlays & kOverlayText))
		return line;

	snprintf(text, sizeof(text), "Health: %i  (DACC:%1.2f)", GetHealth(), m_flDamageAccumulator);
	write(text);
	if (const char* state = StateName(m_NPCState))
	{
		snprintf(text, sizeof(text), "Stat: %s, ", state);
		write(text);
	}
	if (m_pNavigator)
	{
		if (const char* move = MoveTypeName(GetNavType()))
		{
			snprintf(text, sizeof(text), "Move: %s, ", move);
			write(text);
		}
	}
	if (CAI_Schedule* schedule = GetCurSchedule())
	{
		if (CAI_BehaviorBase* behavior = GetRunningBehavior())
		{
			snprintf(text, sizeof(text), "Behv: %s, ", behavior->GetName());
			write(text);
		}
		snprintf(text, sizeof(text), "Schd: %s, ", schedule->GetName() ? schedule->GetName() : "Unknown");
		write(text);
		if (m_debugOverlays & kOverlayAllTasks)
		{
			// The running task is set between arrows. With iCurTask at 1, the second row reads
			// "->name<-" after its indent, and the first row carries the "Task:" heading.
			for (int i = 0; i < schedule->NumTasks(); ++i)
			{
				const bool current = i == m_ScheduleState.iCurTask;
				snprintf(text, sizeof(text), "%s%s%s%s", i == 0 ? "Task:" : "       ", current ? "->" : "   ",
						 TaskName(schedule->GetTaskList()[i].iTask), current ? "<-" : "");
				write(text);
			}
		}
		else if (const ScheduleTask* task = GetTask())
		{
			snprintf(text, sizeof(text), "Task: %s (#%d), ", TaskName(task->iTask), m_ScheduleState.iCurTask);
			write(text);
		}
		else
		{
			write("Task: None");
		}
	}

	// Reset is ruled out first, so an NPC whose activity is ACT_RESET shows "RESET" even when its
	// ideal activity is invalid.
	if (m_Activity != ACT_RESET && (m_Activity == ACT_INVALID || m_IdealActivity == ACT_INVALID))
		write("Actv: INVALID");
	else if (m_Activity == ACT_RESET)
		write("Actv: RESET");
	else
	{
		// A translation may pick among the model's sequences at random: the current one first.
		const int current = NPC_TranslateActivity(m_Activity);
		// The ideal activity passes through the weapon's translation before the NPC's own, while
		// the current one gets only the NPC's. The raw current activity is printed last, in square
		// brackets.
		const int ideal = NPC_TranslateActivity(Weapon_TranslateActivity(m_IdealActivity));
		snprintf(text, sizeof(text), "Actv: %s (%s) [%s]\n", ActivityName(current), ActivityName(ideal),
				 ActivityName(m_Activity));
		write(text);
	}

	if (m_debugOverlays & kOverlayConditions)
	{
		bool any = false;
		for (int condition = 0; condition < MAX_CONDITIONS; ++condition)
		{
			if (!m_Conditions.IsBitSet(condition))
				continue;
			// The bit index is local, while ConditionName is given an id offset by AI_GLOBAL_BASE.
			snprintf(text, sizeof(text), "Cond: %s\n", ConditionName(AI_GLOBAL_BASE + condition));
			write(text);
			any = true;
		}
		if (!any)
			write("(no conditions)");
	}

	if (GetFlags() & FL_FLY)
		write("HAS FL_FLY");
	// Nothing recorded yet is no schedule to look for (and no missing one to report each frame).
	const auto scheduleName = [](int globalId) {
		CAI_Schedule* schedule = globalId != -1 ? g_AI_SchedulesManager.GetScheduleByGlobalId(globalId) : nullptr;
		return schedule && schedule->GetName() ? schedule->GetName() : "Unknown";
	};
	snprintf(text, sizeof(text), "Intr: %s (%s)\n", scheduleName(m_iInterruptedSchedule),
			 m_szInterruptText ? m_szInterruptText : "");
	write(text);
	snprintf(text, sizeof(text), "Fail: %s (%s)\n", scheduleName(m_iFailedSchedule), m_szFailText ? m_szFailText : "");
	write(text);
	if (HasCondition(COND_ENEMY_TOO_FAR))
		write("Enemy too far to attack");

	const Vector& velocity = GetLocalVelocity();
	const QAngle& spin = GetLocalAngularVelocity();
	if (velocity != vec3_origin || spin != vec3_angle)
	{
		snprintf(text, sizeof(text), "Vel %.1f %.1f %.1f   Ang: %.1f %.1f %.1f\n", velocity.x, velocity.y, velocity.z,
				 spin.x, spin.y, spin.z);
		write(text);
	}

	if (ai_shot_stats.GetBool())
	{
		// Exactly -1 means there is no hit percentage to show.
		if (m_flShotHitPercent != -1.0f)
		{
			snprintf(text, sizeof(text), "Cur Accuracy: %.1f", m_flShotHitPercent);
			write(text);
		}
		// The cast finds shot counts only on NPCs whose class also derives from CShotStatistics,
		// and gives null for the rest. Requiring more than zero shots keeps the division valid: 3
		// hits out of 12 prints 25.0.
		const CShotStatistics* stats = dynamic_cast<const CShotStatistics*>(this);
		if (stats && stats->m_nTotalShots > 0)
		{
			snprintf(text, sizeof(text), "Act Accuracy: %.1f",
					 static_cast<float>(stats->m_nTotalHits) / static_cast<float>(stats->m_nTotalShots) * 100.0f);
			write(text);
		}
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		CBaseEntity* enemy = GetEnemy();
		if (weapon && enemy)
		{
			const Vector spread = GetAttackSpread(weapon, enemy);
			// spread.x is treated as the sine of half the cone angle, so the arcsine is doubled
			// and turned into degrees: about 0.087 prints as a cone of 10.0. The clamp keeps asin
			// within its domain.
			const float cone =
				2.0f * std::asin(std::max(-1.0f, std::min(1.0f, spread.x))) * static_cast<float>(180.0 / M_PI);
			snprintf(text, sizeof(text), "Cone %.1f, Bias %.2f", cone, GetSpreadBias(weapon, enemy));
			write(text);
		}
	}

	CBaseEntity* goal = GetGoalEnt();
	// The goal entity is named only while the navigator's current goal is a path corner.
	if (goal && m_pNavigator && m_pNavigator->GetGoalType() == GOALTYPE_PATHCORNER)
	{
		snprintf(text, sizeof(text), "Pathcorner/goal ent: %s", NameOrClass(goal));
		write(text);
	}
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		contactstress_t stress;
		snprintf(text, sizeof(text), "Stress: %.2f", PhysContactStress(physics, this, &stress));
		write(text);
	}
	if (GetSquad() && GetSquad()->IsLeader(this))
		write("**Squad Leader**");
	return line;
}
