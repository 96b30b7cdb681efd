#pragma once
// Scripted panel animations: named events read from script files move panels'
// variables along curves and queue timed follow-up commands; the owner
// advances the controller with its clock once a frame.
#include "brodel1/containers/utlsymbol.h"
#include "brodel1/containers/utlvector.h"
#include "client/panex/panel.h"


namespace panex
{
// 3 x^2 - 2 x^3: eases in and out between 0 and 1.
float SmoothCurve(float x);

class AnimationController : public Panel
{
	PANEX_DECLARE_CLASS(AnimationController, Panel);

public:
	enum Interpolator
	{
		INTERPOLATOR_LINEAR,
		INTERPOLATOR_ACCEL,
		INTERPOLATOR_DEACCEL,
		INTERPOLATOR_PULSE,
		INTERPOLATOR_FLICKER,
		INTERPOLATOR_SIMPLESPLINE,
	};
	enum CommandKind
	{
		CMD_ANIMATE,
		CMD_RUNEVENT,
		CMD_STOPEVENT,
		CMD_STOPANIMATION,
		CMD_STOPPANELANIMATIONS,
		CMD_SETFONT,
		CMD_SETTEXTURE,
		CMD_SETSTRING,
	};
	struct Value
	{
		float a, b, c, d;
	};
	struct Alignment
	{
		bool aligned;
		SymbolId relativePanel;
		int corner;
	};

	explicit AnimationController(Panel* parent);

	// Replaces the events; clearRunning also drops what is running.
	bool LoadScript(const char* path, bool clearRunning = false);
	// Remembers the script file, to be read by a later reload, without reading it.
	void SetScriptFile(const char* path);
	void ReloadScript();
	bool ReadScriptFile(const char* path);
	// Appends the text's events; false at the first error, keeping what was read.
	bool ParseScript(const char* text);

	bool RunEvent(const char* eventName);
	void Advance(float now);
	void FinishAll();
	void DropAll();
	void SetReloadBeforeEachEvent(bool state) { m_bReloadBeforeEachEvent = state; }

	// From code: replaces any animation of the panel's variable, whoever started it.
	void AnimateVariable(Panel* panel, const char* variable, float target, float delay, float duration,
						 int interpolator = INTERPOLATOR_LINEAR);
	void AnimateVariable(Panel* panel, const char* variable, Color target, float delay, float duration,
						 int interpolator = INTERPOLATOR_LINEAR);


	float GetCurrentTime() const { return m_flCurrentTime; }
	int CountEvents() const { return m_Events.Count(); }
	int CountRunningAnimations() const { return m_Running.Count(); }
	int CountQueuedCommands() const { return m_Queue.Count(); }

private:
	struct ScriptCommand
	{
		int kind;
		SymbolId name;
		SymbolId variable;
		SymbolId value;
		Value target;
		float start;
		int interpolator;
		float parameter;
		float duration;
		Alignment align;
	};
	struct AnimationEvent
	{
		SymbolId name;
		float length;
		CUtlVector<ScriptCommand> commands;
	};
	struct RunningAnimation
	{
		HPanel panel;
		SymbolId event;
		SymbolId variable;
		bool started;
		Value startValue;
		Value endValue;
		int interpolator;
		float parameter;
		float startTime;
		float endTime;
		Alignment align;
	};
	struct QueuedCommand
	{
		int kind;
		SymbolId event;
		SymbolId name;
		SymbolId variable;
		SymbolId value;
		float fireTime;
	};

	bool ParseCommand(const char*& text, AnimationEvent& event, const char* eventName);
	void ParseValue(const char* token, ScriptCommand& command);
	float ParseCoordinate(const char* token, int screenSize, Alignment* align);
	void StopEvent(SymbolId event);
	void ProcessQueue(bool all);
	void ExecuteQueued(const QueuedCommand& command);
	void UpdateRunning(bool all);
	void StartAnimation(Panel* panel, const char* variable, const Value& target, float delay, float duration,
						int interpolator);
	Value Interpolate(const RunningAnimation& animation) const;
	Value ReadVariable(Panel* panel, SymbolId variable, const Alignment& align);
	void WriteVariable(Panel* panel, SymbolId variable, const Value& value, const Alignment& align);
	void GetAlignmentOffset(const Alignment& align, int& x, int& y);
	Panel* FindDescendant(SymbolId name);
	Panel* FindDirectChild(SymbolId name);

	bool m_bReloadBeforeEachEvent;
	float m_flCurrentTime;
	CUtlVector<AnimationEvent*> m_Events;
	CUtlVector<RunningAnimation> m_Running;
	CUtlVector<QueuedCommand> m_Queue;
	SymbolId m_Position, m_Size, m_FgColor, m_BgColor, m_XPos, m_YPos, m_Wide, m_Tall;
	SymbolId m_ScriptFile;
	ISchemeData* m_pParseScheme = nullptr;
	int m_iParseWide = 0, m_iParseTall = 0;

public:
	~AnimationController() override;
};

// Created without a parent or script on first use; code animates the panels it passes.
AnimationController* GetGlobalAnimationController();
} // namespace panex
