#pragma once
// The symbols and schedule texts one NPC class declares beyond its parent's.
// The class keeps one of these as a static and calls EnsureLoaded whenever an
// instance is constructed: the definition runs once per level (whenever the
// schedule manager's load count has moved) and its outcome is remembered.
#include <vector>

#include "server/ai/ai_default_schedules.h"

class CAI_ClassScheduleIdSpace;
class CAI_LocalIdSpace;

// An activity an NPC class declares: its registry id (a new private one for a new name), entered into the
// NPC activity name table so that its name prints and resolves.
int AI_DeclarePrivateActivity(const char* name);

class CAI_ClassSchedules
{
public:
	CAI_ClassSchedules(const char* className, CAI_ClassScheduleIdSpace* space, CAI_ClassScheduleIdSpace* parentSpace,
					   std::vector<AI_DefaultSymbol> schedules, std::vector<AI_DefaultSymbol> tasks,
					   std::vector<AI_DefaultSymbol> conditions, std::vector<const char*> texts);

	// Defines the class for this level unless that is done. Once its definition has
	// run the class counts as loaded whatever it reported (a schedule that failed
	// to compile is then simply not found).
	bool EnsureLoaded();
	// The same, but the class counts as loaded only when every symbol and text of its definition went in.
	bool EnsureLoadedWhole();
	// The same for a behavior class, whose loader is its own: run once per
	// schedule-manager generation; the class counts as loaded afterwards whatever
	// the loader reported (a schedule that failed to compile is then simply not found).
	bool EnsureBehaviorLoaded(bool (*loader)());
	// A behavior class's loader: binds the class's space, adds its symbols and parses its texts, stopping at
	// the first failure; the loaded flag records the result.
	bool Load();
	bool AreLoaded() const { return m_loaded; }
	// Adds one class condition to a class space; a full condition set skips it with a developer warning,
	// printed for a behavior's loader (printed) or a warning at every level (alwaysWarn); a refused add is false.
	static bool AddClassCondition(CAI_ClassScheduleIdSpace* space, const AI_DefaultSymbol& symbol,
								  const char* className, bool printed = false, bool alwaysWarn = false);
	// Classes whose overflowing conditions are reported at every developer level, not only to developers.
	void WarnOfConditionOverflowAlways() { m_alwaysWarnOfOverflow = true; }
	// A class with squad slots of its own names them in its squad-slot space, chained to the base's.
	void SetSquadSlots(CAI_LocalIdSpace* space, std::vector<AI_DefaultSymbol> slots);

private:
	// behavior: the loader of a behavior class, which prints a condition it cannot add.
	bool Define(bool behavior);

	const char* m_className;
	CAI_ClassScheduleIdSpace* m_space;
	CAI_ClassScheduleIdSpace* m_parentSpace;
	std::vector<AI_DefaultSymbol> m_schedules;
	std::vector<AI_DefaultSymbol> m_tasks;
	std::vector<AI_DefaultSymbol> m_conditions;
	std::vector<const char*> m_texts;
	CAI_LocalIdSpace* m_squadSlotSpace = nullptr;
	std::vector<AI_DefaultSymbol> m_squadSlots;
	int m_loadCount = -1;
	bool m_loaded = true;
	bool m_alwaysWarnOfOverflow = false;
};
