#pragma once
// The engine's console-variable registry, as the game libraries reach it.

class ConCommandBase;
class ConVar;

#define VENGINE_CVAR_INTERFACE_VERSION "VEngineCvar002"

class ICvar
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

protected:
	~ICvar() = default;
};
