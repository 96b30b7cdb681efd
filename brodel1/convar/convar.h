#pragma once
// Console variables and commands. Both are global objects built by static
// initialisers long before the engine's console exists; each library keeps its
// own list of them and hands them to the console through an accessor once the
// engine interface is bound.
#include <cstdint>

class ConCommandBase;
class ConVar;

// Flags the library itself interprets; every other bit goes to the console unchanged.
#define FCVAR_NONE 0
#define FCVAR_UNLINKED 0x1
#define FCVAR_SERVER_LIBRARY 0x4
#define FCVAR_NEVER_AS_STRING 0x1000
#define FCVAR_REAPPLY_DEFAULT 0x2000

// The suggestion table belongs to the engine's console; this is its shape here.
#define COMMAND_COMPLETION_MAXITEMS 64
#define COMMAND_COMPLETION_ITEM_LENGTH 64

typedef void (*ConCommandFn)();
typedef int (*ConCommandCompletionFn)(const char* partial,
									  char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
typedef void (*ConVarChangeFn)(ConVar* var, const char* oldValue);

class IConCommandBaseAccessor
{
public:
	// Hands one base to the engine's console; answers true.
	virtual bool RegisterConCommandBase(ConCommandBase* base) = 0;
	// A registered variable took a new value; the console may hand it to the
	// variables of the same name that other libraries declare.
	virtual void OnConVarChanged(ConVar* var) {}

protected:
	~IConCommandBaseAccessor() = default;
};

class ConCommandBase
{
public:
	virtual ~ConCommandBase();

	virtual bool IsCommand() const;
	virtual bool IsFlagSet(int flags) const;
	virtual void AddFlags(int flags);
	virtual const char* GetName() const;
	virtual const char* GetHelpText() const;
	virtual bool IsRegistered() const;

	ConCommandBase* NextLink() const { return m_pNext; }
	void SetNextLink(ConCommandBase* next) { m_pNext = next; }

	static ConCommandBase* ListHead();
	static void PushOnList(ConCommandBase* base);
	static void LinkToConsole(IConCommandBaseAccessor* accessor);
	static ConCommandBase* FindByName(const char* name);
	static void DropFlaggedFromList(int flags);
	// new[] copy; the caller frees it with delete[].
	static char* DuplicateText(const char* text);

	ConCommandBase(const ConCommandBase&) = delete;
	ConCommandBase& operator=(const ConCommandBase&) = delete;

protected:
	// Only variables and commands exist; the console relies on that.
	ConCommandBase();
	ConCommandBase(const char* name, const char* helpText = nullptr, int flags = 0);
	virtual void Create(const char* name, const char* helpText, int flags);
	virtual void Init();

	ConCommandBase* m_pNext;
	bool m_bRegistered;
	const char* m_pszName;
	const char* m_pszHelpString;
	int32_t m_nFlags;

	static ConCommandBase* s_pConCommandBases;
	static IConCommandBaseAccessor* s_pAccessor;
};

class ConCommand : public ConCommandBase
{
public:
	ConCommand(const char* name, ConCommandFn callback, const char* helpText = nullptr, int flags = 0,
			   ConCommandCompletionFn completionFunc = nullptr);
	~ConCommand() override;

	bool IsCommand() const override;

	virtual int AutoCompleteSuggest(const char* partial,
									char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
	virtual bool CanAutoComplete();
	virtual void Dispatch();

protected:
	using ConCommandBase::Create;
	virtual void Create(const char* name, ConCommandFn callback, const char* helpText, int flags,
						ConCommandCompletionFn completionFunc);

private:
	ConCommandFn m_fnCommandCallback;
	ConCommandCompletionFn m_fnCompletionCallback;
	bool m_bHasCompletionCallback;
};

class ConVar : public ConCommandBase
{
public:
	ConVar(const char* name, const char* defaultValue, int flags = 0);
	ConVar(const char* name, const char* defaultValue, int flags, const char* helpString);
	ConVar(const char* name, const char* defaultValue, int flags, const char* helpString, bool hasMin, float min,
		   bool hasMax, float max);
	ConVar(const char* name, const char* defaultValue, int flags, const char* helpString, ConVarChangeFn callback);
	ConVar(const char* name, const char* defaultValue, int flags, const char* helpString, bool hasMin, float min,
		   bool hasMax, float max, ConVarChangeFn callback);
	~ConVar() override;

	bool IsCommand() const override;
	bool IsFlagSet(int flags) const override;
	void AddFlags(int flags) override;
	const char* GetName() const override;
	const char* GetHelpText() const override;
	bool IsRegistered() const override;

	virtual void SetValueInt(int value);
	virtual void SetValueFloat(float value);
	virtual void SetValueString(const char* value);

	float GetFloat() const { return m_pParent->m_fValue; }
	int GetInt() const { return m_pParent->m_nValue; }
	bool GetBool() const { return GetInt() != 0; }
	const char* GetString() const;

	void ResetToDefault();
	const char* DefaultText() const;
	bool QueryMinimum(float& minimum) const;
	bool QueryMaximum(float& maximum) const;
	void SetChangeCallback(ConVarChangeFn callback);

	static void ResetAllToDefault();
	static void ResetFlaggedToDefault(int flags);

protected:
	virtual void InternalSetValue(const char* value);
	virtual void InternalSetFloatValue(float value);
	virtual void InternalSetIntValue(int value);
	virtual bool ClampValue(float& value);
	virtual void ChangeStringValue(const char* text);
	void TellConsoleOfChange();

	using ConCommandBase::Create;
	virtual void Create(const char* name, const char* defaultValue, int flags, const char* helpString, bool hasMin,
						float min, bool hasMax, float max, ConVarChangeFn callback);

private:
	ConVar* m_pParent;
	const char* m_pszDefaultValue;
	char* m_pszString;
	int32_t m_StringLength;
	float m_fValue;
	int32_t m_nValue;
	bool m_bHasMin;
	float m_fMinVal;
	bool m_bHasMax;
	float m_fMaxVal;
	ConVarChangeFn m_fnChangeCallback;
};

// The numeric part of a text as the C library's atof reads decimal forms:
// leading white space, sign, digits with an optional point, an optional exponent.
double ConVar_ParseNumber(const char* text);
