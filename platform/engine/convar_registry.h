#pragma once
// The engine's console-variable registry, as the game libraries reach it.

class ConCommandBase;
class ConVar;

#define QV_VERSION_CONVAR_REGISTRY "VEngineCvar002"

class IConVarRegistry
{
public:
	// Adds a variable or command to the console; the console may rewrite the
	// base's next link to chain it with the others.
	virtual void RegisterConCommandBase(ConCommandBase* base) = 0;
	// A value the console already holds for the name (for example from the
	// engine's command line), or null.
	virtual const char* GetCommandLineValue(const char* name) = 0;
	// The registered variable of that name (case-insensitive), or null.
	virtual ConVar* FindVar(const char* name) = 0;
	// A library's variable took a new value: a variable of the same name that
	// another library declares takes it too, so the console holds one value a name.
	virtual void ConVarChanged(ConVar* var) = 0;

protected:
	~IConVarRegistry() = default;
};
