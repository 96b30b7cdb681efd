#pragma once
#include "platform/quenlib/quenlib_api.h"

// The process's command line, set once by the host from its own arguments.
// Switches begin with '-' or '+'; a switch's value is the argument after it.
class ICommandLine
{
public:
	virtual void CreateCmdLine(int argc, const char* const* argv) = 0;
	virtual void CreateCmdLine(const char* commandLine) = 0;
	virtual const char* GetCmdLine() const = 0;
	// The switch's value when present (the empty text when it has none), else null.
	virtual const char* CheckParm(const char* name, const char** value = nullptr) const = 0;
	virtual bool HasParm(const char* name) const = 0;
	virtual const char* ParmValue(const char* name, const char* defaultValue = nullptr) const = 0;
	virtual int ParmValue(const char* name, int defaultValue) const = 0;
	virtual float ParmValue(const char* name, float defaultValue) const = 0;
	virtual int ParmCount() const = 0;
	virtual const char* GetParm(int index) const = 0;

protected:
	~ICommandLine() = default;
};

QUENLIB_API ICommandLine* CommandLine();
