/*
 * Turns lists of macro rows into per-class tables of field names, types, offsets and flags that
 * other code can walk at run time. The declare macros give a class a static table header and
 * befriend the templates that fill it. A begin macro, rows and DATA_END expand to one DataMapInit
 * specialisation, which a static object runs at library start to attach the rows. Readers then go
 * through a table's rows and follow baseMap to the next table. Prediction tables use the same
 * structs but are built inside GetPredictionDescMap on its first call.
 */
#pragma once
// Data-description tables: each class describes its member fields once, as
// data, and generic code (key values, save/restore, inputs, outputs and the
// function tables) interprets the table. A class's table lists only its own
// fields and chains to the table of its nearest base that has one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class CBaseEntity;
class ISaveRestoreOps;
struct InputData;
struct datadesc_t;

// Values follow position, so a type inserted in the middle renumbers the ones after it. A row's
// type tells readers how to interpret the bytes at its offset.
enum fieldtype_t : int32_t
{
	// Also the type of rows with no data member behind them: the placeholder row that opens each
	// data table and the function-table rows.
	FIELD_VOID = 0,
	FIELD_FLOAT,
	FIELD_STRING,
	FIELD_VECTOR,
	FIELD_QUATERNION,
	FIELD_INTEGER,
	FIELD_BOOLEAN,
	FIELD_SHORT,
	FIELD_CHARACTER,
	FIELD_COLOR32,
	// The row describes a nested object through its own table in td, so its layout comes from
	// there and not from an element size.
	FIELD_EMBEDDED,
	// The row's pSaveRestoreOps handles the member. Outputs use this type too, told apart by
	// FDESC_OUTPUT.
	FIELD_CUSTOM,
	FIELD_CLASSPTR,
	FIELD_EHANDLE,
	FIELD_EDICT,
	FIELD_POSITION_VECTOR,
	FIELD_TIME,
	FIELD_TICK,
	FIELD_MODELNAME,
	FIELD_SOUNDNAME,
	FIELD_INPUT,
	FIELD_FUNCTION,
	FIELD_VMATRIX,
	FIELD_VMATRIX_WORLDSPACE,
	FIELD_MATRIX3X4_WORLDSPACE,
	FIELD_INTERVAL,
	FIELD_MODELINDEX,
	FIELD_MATERIALINDEX,
	// Stays last so that it equals the number of types before it, 28 at present, with FIELD_VOID
	// counted as 0.
	FIELD_TYPECOUNT
};

// Single bits that rows combine. For example, a saved map key is 0x02 | 0x04 = 0x06.
// FDESC_NETWORKED at 0x100 does not fit in a byte, which is why the flags are 16 bits wide here
// and in fielddesc_t.
enum : uint16_t
{
	FDESC_GLOBAL = 0x01,
	FDESC_SAVE = 0x02,
	FDESC_KEY = 0x04,
	FDESC_INPUT = 0x08,
	FDESC_OUTPUT = 0x10,
	// Marks a row that pairs a function's name with its pointer. Such a row has offset 0 without
	// meaning the member at offset 0, so code that reads members has to test the flags first.
	FDESC_FUNCTIONTABLE = 0x20,
	// The member is a pointer to the nested object, so a reader must follow it before applying the
	// offsets in td.
	FDESC_PTR = 0x40,
	// A prediction field that the network tables carry: compared with what arrived, not kept across commands.
	FDESC_NETWORKED = 0x100,
};

// Input handlers and function-table members share one member-function slot;
// think, touch and use callbacks are stored in it through a cast and cast back.
typedef void (CBaseEntity::*inputfunc_t)(InputData& data);

// Moves any member-function pointer of an entity class into the shared slot and back.
template <class F> inline inputfunc_t ToInputFunc(F func)
{
	// The copy below is only right when source and slot have equal size. On a compiler where
	// member-pointer sizes vary by class, this stops the build instead of cutting a pointer short.
	static_assert(sizeof(F) == sizeof(inputfunc_t), "member-function pointers share one size");
	inputfunc_t out;
	// Copies the representation unchanged, so no adjustment for a derived class happens here.
	// DATA_FUNCTION_RAW therefore casts to a CBaseEntity member pointer first and passes the
	// result in.
	memcpy(&out, &func, sizeof(out));
	return out;
}

// The inverse of ToInputFunc. F cannot be deduced from the argument and has to be named by the
// caller. It must be the type the pointer had when it was stored, because the slot keeps no record
// of the signature and a call through another type is undefined.
template <class F> inline F FromInputFunc(inputfunc_t func)
{
	static_assert(sizeof(F) == sizeof(inputfunc_t), "member-function pointers share one size");
	F out;
	memcpy(&out, &func, sizeof(out));
	return out;
}

// One row of a table. The macros below fill rows by position, so adding, removing or reordering a
// member here means changing each row macro and the placeholder row in QV_DATADESC_COMMON to
// match.
struct fielddesc_t
{
	fieldtype_t fieldType;
	// The member's or function's identifier, made by stringising the macro argument. Renaming the
	// member in code therefore changes this text as well.
	const char* fieldName;
	// Bytes from the start of the class whose table holds the row. A base table's offsets count
	// from the base subobject, not from the derived class.
	int32_t fieldOffset;
	// Left at 0 by every row macro in this header.
	int32_t fieldOffset2;
	int16_t fieldSize; // element count; nested objects for FIELD_EMBEDDED
	uint16_t flags;
	// The name used from outside for a map key, input or output. It is null in rows that have no
	// such name, so a search by name has to allow for null.
	const char* externalName;
	ISaveRestoreOps* pSaveRestoreOps;
	// Set in input-handler and function-table rows, and null in rows that describe a member.
	inputfunc_t inputFunc;
	// Set just for embedded rows. It points at the nested class's static header, whose address is
	// valid even before that class's rows have been attached.
	datadesc_t* td;
	// For plain and custom members this is the whole member; for embedded rows it is one object. A
	// float[4] gives fieldSize 4 and 16 bytes here, while four nested objects of 24 bytes give
	// fieldSize 4 and 24 here, with element i at fieldOffset + i * 24.
	int32_t fieldSizeInBytes;
	// The macros leave this null and override_count 0, so a freshly built row overrides nothing.
	fielddesc_t* override_field;
	int32_t override_count;
	// The allowed difference when a predicted value is compared. It is 0 except in rows made by
	// DATA_PRED_NETWORKED_FIELD_TOL.
	float fieldTolerance;
};

// The header of one class's table. The begin macros and the prediction macros initialise it by
// position with seven values, so a change to its members has to be carried into each of them.
struct datadesc_t
{
	// For a data table this is null until the class's initialiser has run, and stays null if the
	// class lists no rows. Loop on dataNumFields, which is 0 in both cases.
	fielddesc_t* dataDesc;
	int32_t dataNumFields;
	const char* dataClassName;
	// The next table to search, or null at the end of the chain. It is set from the address of a
	// static object, so the chain is already linked before any initialiser has attached rows.
	datadesc_t* baseMap;
	// This and the two members after it start at 0 in each table built here, meaning that nothing
	// has been worked out for the table yet.
	uint8_t chains_validated;
	uint8_t packed_offsets_computed;
	int32_t packed_size;
};

// The in-memory size of one element of a field type (0 for void, embedded and custom).
int FieldElementSize(fieldtype_t type);
// Whether an entry's byte size agrees with its type and count; warns when not.
bool DataDesc_CheckFieldSize(const fielddesc_t& field);

// Applies one map key to the first key entry of one table that takes it.
bool ParseKeyvalue(void* object, fielddesc_t* fields, int fieldCount, const char* key, const char* value);

// The field name of the first function-table row holding the function, most derived table first; null for none.
const char* FunctionNameFromDescription(datadesc_t* map, inputfunc_t function);
const char* UTIL_FunctionToName(datadesc_t* map, inputfunc_t function);
// The result is in the shared slot form. Pass it through FromInputFunc with the callback's real
// type before storing or calling it as a think, touch or use function.
inputfunc_t UTIL_FunctionFromName(datadesc_t* map, const char* name);

// --- declaring tables -----------------------------------------------------------

#define DATA_DECLARE_PLAIN()                                                                                           \
	static datadesc_t m_DataMap;                                                                                       \
	template <typename T> friend void DataMapAccess(T*, datadesc_t** p);                                               \
	template <typename T> friend datadesc_t* DataMapInit(T*);

// Pairs with DATA_BEGIN, which defines both the table and the override. The override lets code
// holding only a base pointer reach the most derived table. A class that omits this macro reports
// its nearest base's table instead.
#define DATA_DECLARE()                                                                                                 \
	DATA_DECLARE_PLAIN()                                                                                               \
	virtual datadesc_t* GetDataDescMap() override;

// For the root class, whose GetDataDescMap is introduced rather than overridden.
#define DATA_DECLARE_ROOT()                                                                                            \
	DATA_DECLARE_PLAIN()                                                                                               \
	virtual datadesc_t* GetDataDescMap();

// Reads a class's table through a friend template, so it works even where m_DataMap is not public.
// The first argument only selects T and may be null. For a class with no table of its own,
// T::m_DataMap names the inherited one.
template <typename T> inline void DataMapAccess(T*, datadesc_t** p) { *p = &T::m_DataMap; }

// Declared without a general definition; each begin macro supplies the specialisation for its
// class. Calling it for a class that has no begin macro compiles but fails at link time.
template <typename T> datadesc_t* DataMapInit(T*);

// A static object per class whose constructor fills the class's table when the library starts.
struct CDataDescInitialiser
{
	// The work is done by the call itself, and the returned table is dropped. Order between source
	// files is not fixed, so another static object's constructor must not rely on a table already
	// having its rows.
	explicit CDataDescInitialiser(datadesc_t* (*init)()) { init(); }
};

// Opens the function and the row array, and leaves both open for DATA_END to close. The
// specialisation is declared first because the helper above its definition already calls it. The
// first row is a placeholder that keeps the array from being empty when a class lists no fields.
// The class name is pasted into identifiers, so it has to be a plain name without a scope.
// classNameTypedef lets the row macros find the class without being told it.
#define QV_DATADESC_COMMON(className)                                                                                  \
	template <> datadesc_t* DataMapInit<className>(className*);                                                        \
	namespace                                                                                                          \
	{                                                                                                                  \
	datadesc_t* QvDataDescInit_##className() { return DataMapInit<className>(nullptr); }                               \
	CDataDescInitialiser g_DataDescInit_##className(QvDataDescInit_##className);                                       \
	}                                                                                                                  \
	template <> datadesc_t* DataMapInit<className>(className*)                                                         \
	{                                                                                                                  \
		typedef className classNameTypedef;                                                                            \
		_Pragma("GCC diagnostic push")                                                                                 \
			_Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t dataDesc[] = {                 \
				{FIELD_VOID, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0.0f},

// For a class that starts its own chain, so baseMap is null. It defines no GetDataDescMap and
// pairs with DATA_DECLARE_PLAIN, which suits nested objects without virtual functions.
#define DATA_BEGIN_PLAIN(className)                                                                                    \
	datadesc_t className::m_DataMap = {nullptr, 0, #className, nullptr, 0, 0, 0};                                      \
	QV_DATADESC_COMMON(className)

// Here BaseClass is a macro parameter, so the base is given at the point of use and the class
// needs no typedef for it. That base must have or inherit an m_DataMap.
#define DATA_BEGIN_PLAIN_DERIVED(className, BaseClass)                                                                 \
	datadesc_t className::m_DataMap = {nullptr, 0, #className, &BaseClass::m_DataMap, 0, 0, 0};                        \
	QV_DATADESC_COMMON(className)

// Pairs with DATA_DECLARE_ROOT. It ends the chain like DATA_BEGIN_PLAIN and adds the virtual
// accessor that derived classes override.
#define DATA_BEGIN_ROOT(className)                                                                                     \
	datadesc_t* className::GetDataDescMap() { return &m_DataMap; }                                                     \
	DATA_BEGIN_PLAIN(className)

// The class must name its base as BaseClass (QV_CLASS).
#define DATA_BEGIN(className)                                                                                          \
	datadesc_t* className::GetDataDescMap() { return &m_DataMap; }                                                     \
	datadesc_t className::m_DataMap = {nullptr, 0, #className, &className::BaseClass::m_DataMap, 0, 0, 0};             \
	QV_DATADESC_COMMON(className)

// Closes the array and attaches it without the placeholder. Three listed fields make four rows, so
// dataNumFields becomes 3 and dataDesc points at row 1. With no listed fields the array holds just
// the placeholder, the test fails, and the header keeps null and 0. The diagnostic pop matches the
// push in QV_DATADESC_COMMON, so the begin and end macros must be used in pairs.
#define DATA_END()                                                                                                     \
	}                                                                                                                  \
	;                                                                                                                  \
	_Pragma("GCC diagnostic pop") if (sizeof(dataDesc) > sizeof(dataDesc[0]))                                          \
	{                                                                                                                  \
		classNameTypedef::m_DataMap.dataNumFields = static_cast<int32_t>(sizeof(dataDesc) / sizeof(dataDesc[0])) - 1;  \
		classNameTypedef::m_DataMap.dataDesc = &dataDesc[1];                                                           \
	}                                                                                                                  \
	return &classNameTypedef::m_DataMap;                                                                               \
	}

// Needed in each derived class that uses DATA_BEGIN. Without it BaseClass resolves to the typedef
// inherited from the parent, which names the grandparent, and the chain would silently skip the
// parent's table.
#define QV_CLASS(className, baseClassName)                                                                             \
	typedef baseClassName BaseClass;                                                                                   \
	typedef className ThisClass;

// Defines no BaseClass, so a root class cannot use DATA_BEGIN or DATA_PRED_END, which both refer
// to one.
#define QV_CLASS_ROOT(className) typedef className ThisClass;

// Works only where classNameTypedef is in scope, that is, between a begin and an end macro. Entity
// classes are not standard-layout types, which is why those macros silence the compiler's offsetof
// warning.
#define QV_FIELD_OFFSET(name) static_cast<int32_t>(offsetof(classNameTypedef, name))
// The null pointer is never followed, because sizeof does not evaluate its operand. For an array
// member this is the size of the whole array.
#define QV_FIELD_BYTES(name) static_cast<int32_t>(sizeof(((classNameTypedef*)nullptr)->name))

// The common row for a plain member. For an int m_n at offset 24, a count of 1 gives the name
// "m_n", offset 24 and 4 bytes. The count and the byte size come from different sources, so a
// wrong type or count shows up as a mismatch between them.
#define QV_FIELD(name, fieldtype, count, flags, mapname)                                                               \
	{fieldtype, #name,   QV_FIELD_OFFSET(name), 0,       count, flags, mapname, nullptr,                               \
	 nullptr,   nullptr, QV_FIELD_BYTES(name),  nullptr, 0,     0.0f},

#define DATA_FIELD(name, fieldtype) QV_FIELD(name, fieldtype, 1, FDESC_SAVE, nullptr)
#define DATA_KEYFIELD(name, fieldtype, mapname) QV_FIELD(name, fieldtype, 1, FDESC_SAVE | FDESC_KEY, mapname)
// Settable from the map but without FDESC_SAVE, so the save flag must come from another row if the
// value has to survive a restore.
#define DATA_KEYFIELD_NOT_SAVED(name, fieldtype, mapname) QV_FIELD(name, fieldtype, 1, FDESC_KEY, mapname)
// Adds FDESC_GLOBAL on top of the save flag, so the member is still an ordinary saved field as
// well.
#define DATA_GLOBAL_FIELD(name, fieldtype) QV_FIELD(name, fieldtype, 1, FDESC_GLOBAL | FDESC_SAVE, nullptr)
#define DATA_GLOBAL_KEYFIELD(name, fieldtype, mapname)                                                                 \
	QV_FIELD(name, fieldtype, 1, FDESC_GLOBAL | FDESC_SAVE | FDESC_KEY, mapname)
// The count is written by hand and has to match the member's declaration. Three FIELD_FLOAT
// elements need a 12-byte member. Prefer DATA_AUTO_ARRAY where the member is a one-dimensional
// array, since its count follows the declaration.
#define DATA_ARRAY(name, fieldtype, count) QV_FIELD(name, fieldtype, count, FDESC_SAVE, nullptr)
// Takes the count from the member: float[4] gives 16 / 4 = 4. Only the outer dimension is divided
// out, so float[3][4] gives 48 / 16 = 3, not 12. The cast to int16_t limits the count to 32767.
#define DATA_AUTO_ARRAY(name, fieldtype)                                                                               \
	QV_FIELD(name, fieldtype,                                                                                          \
			 static_cast<int16_t>(sizeof(((classNameTypedef*)nullptr)->name) /                                         \
								  sizeof(((classNameTypedef*)nullptr)->name[0])),                                      \
			 FDESC_SAVE, nullptr)

// The ops argument is evaluated when the row array is built at library start, so the pointer has
// to be obtainable that early.
#define DATA_CUSTOM_FIELD(name, ops)                                                                                   \
	{FIELD_CUSTOM, #name,   QV_FIELD_OFFSET(name), 0,       1, FDESC_SAVE, nullptr, ops,                               \
	 nullptr,      nullptr, QV_FIELD_BYTES(name),  nullptr, 0, 0.0f},
#define DATA_CUSTOM_KEYFIELD(name, ops, mapname)                                                                       \
	{FIELD_CUSTOM,                                                                                                     \
	 #name,                                                                                                            \
	 QV_FIELD_OFFSET(name),                                                                                            \
	 0,                                                                                                                \
	 1,                                                                                                                \
	 FDESC_SAVE | FDESC_KEY,                                                                                           \
	 mapname,                                                                                                          \
	 ops,                                                                                                              \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 QV_FIELD_BYTES(name),                                                                                             \
	 nullptr,                                                                                                          \
	 0,                                                                                                                \
	 0.0f},

// Nested objects: the byte size is one object's size, the distance between elements.
#define QV_EMBEDDED_TYPE(name)                                                                                         \
	std::remove_pointer_t<std::remove_all_extents_t<decltype(((classNameTypedef*)nullptr)->name)>>
// For a single nested object held by value. The nested class needs a table of its own, and its
// m_DataMap must be accessible from the owner's DataMapInit, which is a friend of the owner but
// not of the nested class.
#define DATA_EMBEDDED(name)                                                                                            \
	{FIELD_EMBEDDED,                                                                                                   \
	 #name,                                                                                                            \
	 QV_FIELD_OFFSET(name),                                                                                            \
	 0,                                                                                                                \
	 1,                                                                                                                \
	 FDESC_SAVE,                                                                                                       \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 &QV_EMBEDDED_TYPE(name)::m_DataMap,                                                                               \
	 static_cast<int32_t>(sizeof(QV_EMBEDDED_TYPE(name))),                                                             \
	 nullptr,                                                                                                          \
	 0,                                                                                                                \
	 0.0f},
// QV_EMBEDDED_TYPE strips the pointer, so the byte size is that of the object pointed to. A
// pointer to a 40-byte object records 40, not the size of the pointer.
#define DATA_EMBEDDED_PTR(name)                                                                                        \
	{FIELD_EMBEDDED,                                                                                                   \
	 #name,                                                                                                            \
	 QV_FIELD_OFFSET(name),                                                                                            \
	 0,                                                                                                                \
	 1,                                                                                                                \
	 FDESC_SAVE | FDESC_PTR,                                                                                           \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 &QV_EMBEDDED_TYPE(name)::m_DataMap,                                                                               \
	 static_cast<int32_t>(sizeof(QV_EMBEDDED_TYPE(name))),                                                             \
	 nullptr,                                                                                                          \
	 0,                                                                                                                \
	 0.0f},
// For an array of nested objects held by value. The total size is divided by the size of the
// innermost element type, so four 24-byte objects give 96 / 24 = 4, and a multi-dimensional array
// counts all its elements.
#define DATA_EMBEDDED_AUTO_ARRAY(name)                                                                                 \
	{FIELD_EMBEDDED,                                                                                                   \
	 #name,                                                                                                            \
	 QV_FIELD_OFFSET(name),                                                                                            \
	 0,                                                                                                                \
	 static_cast<int16_t>(sizeof(((classNameTypedef*)nullptr)->name) / sizeof(QV_EMBEDDED_TYPE(name))),                \
	 FDESC_SAVE,                                                                                                       \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 &QV_EMBEDDED_TYPE(name)::m_DataMap,                                                                               \
	 static_cast<int32_t>(sizeof(QV_EMBEDDED_TYPE(name))),                                                             \
	 nullptr,                                                                                                          \
	 0,                                                                                                                \
	 0.0f},

// A class's prediction description: the fields a predicting client keeps,
// outside the class's own data description and chained to its base's.
//   DATA_PRED_BEGIN(CMyEntity) DATA_PRED_FIELD(FIELD_FLOAT, m_flValue) DATA_PRED_END()
#define DATA_PRED_BEGIN(className)                                                                                     \
	datadesc_t* className::GetPredictionDescMap()                                                                      \
	{                                                                                                                  \
		typedef className classNameTypedef;                                                                            \
		static const char* const predName = #className;                                                                \
		_Pragma("GCC diagnostic push")                                                                                 \
			_Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t predDesc[] = {

// The type comes first and the name second, the reverse of DATA_FIELD. Flags are 0, so the row is
// marked neither as saved nor as networked and describes state that only prediction tracks.
#define DATA_PRED_FIELD(fieldtype, name)                                                                               \
	{fieldtype, #name, QV_FIELD_OFFSET(name), 0, 1, 0, nullptr, nullptr, nullptr, nullptr, QV_FIELD_BYTES(name),       \
	 nullptr,   0,     0.0f},
#define DATA_PRED_NETWORKED_FIELD(fieldtype, name)                                                                     \
	{fieldtype, #name,   QV_FIELD_OFFSET(name), 0, 1, FDESC_NETWORKED, nullptr, nullptr, nullptr, nullptr,             \
	 QV_FIELD_BYTES(name), nullptr, 0,         0.0f},
// A networked field of count elements, or one the client compares within a tolerance.
#define DATA_PRED_NETWORKED_ARRAY(fieldtype, name, count)                                                              \
	{fieldtype, #name,   QV_FIELD_OFFSET(name), 0, count, FDESC_NETWORKED, nullptr, nullptr, nullptr, nullptr,         \
	 QV_FIELD_BYTES(name), nullptr, 0,         0.0f},
// The tolerance goes into fieldTolerance. The plain networked row leaves that at 0.0f, which
// allows no difference.
#define DATA_PRED_NETWORKED_FIELD_TOL(fieldtype, name, tolerance)                                                      \
	{fieldtype, #name,   QV_FIELD_OFFSET(name), 0, 1, FDESC_NETWORKED, nullptr, nullptr, nullptr, nullptr,             \
	 QV_FIELD_BYTES(name), nullptr, 0,         tolerance},
// A class whose prediction description has no fields of its own, chained to its base's.
#define DATA_PRED_NONE(className)                                                                                      \
	datadesc_t* className::GetPredictionDescMap()                                                                      \
	{                                                                                                                  \
		static datadesc_t predMap = {nullptr, 0, #className, BaseClass::GetPredictionDescMap(), 0, 0, 0};             \
		return &predMap;                                                                                               \
	}

// Builds the header once, on the first call, and returns the same one afterwards. The base call is
// qualified, so it runs the base's version rather than dispatching back here, and the base's table
// exists before this one links to it. There is no placeholder row, so the count is the full array
// length, and a class without fields uses DATA_PRED_NONE instead. predName carries the class name
// over from DATA_PRED_BEGIN, as this macro takes no argument.
#define DATA_PRED_END()                                                                                                \
	}                                                                                                                  \
	;                                                                                                                  \
	_Pragma("GCC diagnostic pop") static datadesc_t predMap = {                                                        \
		predDesc,                                                                                                      \
		static_cast<int32_t>(sizeof(predDesc) / sizeof(predDesc[0])),                                                  \
		predName,                                                                                                      \
		BaseClass::GetPredictionDescMap(),                                                                             \
		0,                                                                                                             \
		0,                                                                                                             \
		0};                                                                                                            \
	return &predMap;                                                                                                   \
	}

// Function-table entries let saved games store callbacks by name.
#define DATA_FUNCTION_RAW(function, func_type)                                                                         \
	{FIELD_VOID, #function, 0,                                                                                         \
	 0,          1,         FDESC_FUNCTIONTABLE,                                                                       \
	 nullptr,    nullptr,   ToInputFunc(static_cast<func_type>(&classNameTypedef::function)),                          \
	 nullptr,    0,         nullptr,                                                                                   \
	 0,          0.0f},
// Expands to the same row as DATA_THINKFUNC, as both describe a member function with no arguments.
// The static_cast inside picks the matching overload, rejects a wrong signature and adjusts the
// pointer from the derived class to CBaseEntity, so CBaseEntity must be fully defined at the point
// of use.
#define DATA_FUNCTION(function) DATA_FUNCTION_RAW(function, void (CBaseEntity::*)())
#define DATA_THINKFUNC(function) DATA_FUNCTION_RAW(function, void (CBaseEntity::*)())
// For callbacks that receive one other entity. Code that gets the pointer back must convert it
// with this same signature, because the row does not record which of these macros made it.
#define DATA_ENTITYFUNC(function) DATA_FUNCTION_RAW(function, void (CBaseEntity::*)(CBaseEntity*))
// UseMode is not declared in this header, so its declaration has to be visible wherever this macro
// is used.
#define DATA_USEFUNC(function)                                                                                         \
	DATA_FUNCTION_RAW(function, void (CBaseEntity::*)(CBaseEntity*, CBaseEntity*, UseMode, float))

// Inputs: a field set by the input's value, or a handler that receives it.
#define DATA_INPUT(name, fieldtype, inputname)                                                                         \
	{fieldtype,                                                                                                        \
	 #name,                                                                                                            \
	 QV_FIELD_OFFSET(name),                                                                                            \
	 0,                                                                                                                \
	 1,                                                                                                                \
	 FDESC_INPUT | FDESC_SAVE | FDESC_KEY,                                                                             \
	 inputname,                                                                                                        \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 QV_FIELD_BYTES(name),                                                                                             \
	 nullptr,                                                                                                          \
	 0,                                                                                                                \
	 0.0f},
// A field an input writes straight, under a name of its own, that the save leaves to another row.
#define DATA_INPUT_NOT_SAVED(name, fieldtype, inputname) QV_FIELD(name, fieldtype, 1, FDESC_INPUT | FDESC_KEY, inputname)
// A field an input writes straight whose map key and save are another row's (flags 0x08 alone).
#define DATA_INPUT_ONLY(name, fieldtype, inputname) QV_FIELD(name, fieldtype, 1, FDESC_INPUT, inputname)
// The row's type describes the value the handler expects, not a member, and the offset and byte
// size are 0. Readers recognise it by a non-null inputFunc. The handler already has the slot's
// signature, so a static_cast to inputfunc_t is enough and ToInputFunc is not needed. The row
// carries neither the save nor the key flag.
#define DATA_INPUTFUNC(fieldtype, inputname, inputfunc)                                                                \
	{fieldtype, #inputfunc, 0,                                                                                         \
	 0,         1,          FDESC_INPUT,                                                                               \
	 inputname, nullptr,    static_cast<inputfunc_t>(&classNameTypedef::inputfunc),                                    \
	 nullptr,   0,          nullptr,                                                                                   \
	 0,         0.0f},

// Outputs are custom fields whose operations save their connections.
ISaveRestoreOps* GetEventsSaveDataOps();
// The key flag makes the output's external name usable as a map key, and the save flag hands its
// connections to the shared operations. GetEventsSaveDataOps is called while the library's static
// objects are still being constructed, so it must not depend on another file's static object being
// ready.
#define DATA_OUTPUT(name, outputname)                                                                                  \
	{FIELD_CUSTOM,                                                                                                     \
	 #name,                                                                                                            \
	 QV_FIELD_OFFSET(name),                                                                                            \
	 0,                                                                                                                \
	 1,                                                                                                                \
	 FDESC_OUTPUT | FDESC_SAVE | FDESC_KEY,                                                                            \
	 outputname,                                                                                                       \
	 GetEventsSaveDataOps(),                                                                                           \
	 nullptr,                                                                                                          \
	 nullptr,                                                                                                          \
	 QV_FIELD_BYTES(name),                                                                                             \
	 nullptr,                                                                                                          \
	 0,                                                                                                                \
	 0.0f},
