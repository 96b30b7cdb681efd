#pragma once
#include <cstdint>

#define INTERFACENAME_NETWORKSTRINGTABLESERVER "VEngineServerStringTable001"
#define INVALID_STRING_INDEX 0xFFFF

class IStringTable;

// Called for a string as it reaches the client: its index, its text and its user data (may be null).
typedef void (*pfnStringChanged)(void* object, IStringTable* table, int32_t stringNumber, const char* newString,
								 const void* newData);

class IStringTable
{
public:
	virtual const char* GetTableName() const = 0;
	virtual int32_t GetTableId() const = 0;
	virtual int32_t GetNumStrings() const = 0;
	virtual int32_t GetMaxStrings() const = 0;
	// Answers the index of the string (an existing one keeps its index and gets
	// the new user data), or INVALID_STRING_INDEX when the table is full.
	virtual int32_t AddString(const char* value, int32_t userDataLength = -1, const void* userData = nullptr) = 0;
	virtual const char* GetString(int32_t index) = 0;
	virtual void SetStringUserData(int32_t index, int32_t length, const void* userData) = 0;
	virtual const void* GetStringUserData(int32_t index, int32_t* length) = 0;
	virtual int32_t FindStringIndex(const char* value) = 0;
	// The client's view of the table: the callback hears every string the table
	// holds when it is installed, then each new one as it is added.
	virtual void SetStringChangedCallback(void* object, pfnStringChanged changeFunc) = 0;

protected:
	~IStringTable() = default;
};

class IStringTableSet
{
public:
	virtual IStringTable* CreateStringTable(const char* tableName, int32_t maxEntries) = 0;
	virtual IStringTable* FindTable(const char* tableName) const = 0;
	virtual IStringTable* GetTable(int32_t tableId) const = 0;
	virtual int32_t GetNumTables() const = 0;

protected:
	~IStringTableSet() = default;
};
